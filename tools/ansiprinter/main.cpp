#include "qelAnsiPrinterMain.h"

int main(int argc, char** argv)
{
    // g++ unwinds only when a handler exists: without this one an exception from the print function
    // would end the program with the commands object never destroyed. Rethrown once unwound, it
    // still ends the program as an uncaught exception.
    try
    {
        return runAnsiPrinter(argc, argv);
    }
    catch (...)
    {
        throw;
    }
}
