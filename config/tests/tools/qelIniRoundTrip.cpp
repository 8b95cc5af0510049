// Loads an INI file, sets one parameter, adds a section with one parameter and saves it in place,
// for the configparser round trip (qelIniConfigparser.py).
//   qelIniRoundTrip FILE SECTION NAME VALUE NEW-SECTION NEW-NAME NEW-VALUE
// Exit status: 0 done, 1 usage, 2 not loaded, 3 setParam refused, 4 creation refused, 5 not saved.

#include "qelIniFileHandler.h"

#include <cstdio>

using namespace QELLIB::config;

int main(int argc, char** argv)
{
    if (argc != 8)
    {
        std::fprintf(stderr, "usage: %s FILE SECTION NAME VALUE NEW-SECTION NEW-NAME NEW-VALUE\n", argv[0]);
        return 1;
    }
    qelIniFileHandler handler;
    INIFILE* file = handler.loadIni(argv[1]);
    if (file == nullptr)
    {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 2;
    }
    int status = 0;
    if (!handler.setParam(argv[2], argv[3], file, argv[4]))
    {
        status = 3;
    }
    else if (handler.createParam(argv[6], argv[7], handler.createSection(argv[5], file)) == nullptr)
    {
        status = 4;
    }
    else if (!handler.saveIni(argv[1], file))
    {
        status = 5;
    }
    handler.freeMem(file);
    if (status != 0)
    {
        std::fprintf(stderr, "failed with status %d\n", status);
    }
    return status;
}
