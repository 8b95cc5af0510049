#include "qelAnsiPrinterMain.h"

#include "qelAnsi.h"
#include "qelConsoleCommands.h"
#include "qelFiles.h"
#include "qelPlatformFs.h"
#include "qelPlatformShell.h"

using namespace QELLIB;

namespace
{
// The path goes out as it is, never through a format: it may hold any text, '%' included.
void printNotFound(const char* path)
{
    platform::fs::StdFile& out = platform::fs::StdFile::standardOutput();
    out.writeText("File not found: \"");
    out.writeText(path);
    out.writeText("\"\n");
}

void printFile(const char* path)
{
    // A local object, so it is gone before the pause and also when the print function throws.
    console::qelConsoleCommands commands;
    console::qelAnsi::printAnsiFile(path, &commands);
}
} // namespace

int runAnsiPrinter(int argc, char** argv)
{
    if (argc != 2)
    {
        platform::fs::StdFile::standardOutput().writeText("Usage: qelAnsiPrinter [ansi file]\n");
        return ANSI_PRINTER_USAGE;
    }
    const char* path = argv[1];
    if (!qelFiles::fileExists(path))
    {
        printNotFound(path);
        return ANSI_PRINTER_NOT_FOUND;
    }
    printFile(path);
    platform::shell::pause();
    return ANSI_PRINTER_PRINTED;
}
