// Reads an INI file, looks a value up, changes it and writes the file back.
#include "qelException.h"
#include "qelIniFileHandler.h"
#include "qelIniRecords.h"
#include "qelString.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace QELLIB;
using namespace QELLIB::config;

static void printSection(const INISECTION& section)
{
    for (uint32 p = 0; p < section.parameters.size(); ++p)
    {
        std::printf("[%s] %s = %s\n", section.name.c_str(), section.parameters[p]->name.c_str(),
                    section.parameters[p]->value.c_str());
    }
}

int main()
{
    // A new folder of our own under the system's temporary folder, removed at the end.
    std::string folder = (std::filesystem::temp_directory_path() / "qelIniFile.XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
    {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string path = folder + "/settings.ini";
    std::ofstream(path) << "owner=examples\n[server]\nhost=127.0.0.1\nport=8080\n[log]\nlevel=info\n";

    int result = 1;
    try
    {
        qelIniFileHandler ini;
        INIFILE* file = ini.loadIni(path.c_str()); // null when it cannot be opened
        qelString port;
        if (file != nullptr && ini.getParam("server", "port", file, port))
        {
            printSection(*file); // the global section (no name): the lines before the first header
            for (uint32 s = 0; s < file->sections.size(); ++s)
            {
                printSection(*file->sections[s]);
            }
            std::printf("server port: %s\n", port.c_str());

            // Changes stay in the tree until it is saved (lines end in CR LF).
            ini.setParam("server", "port", file, "9090");
            if (ini.saveIni(path.c_str(), file))
            {
                INIFILE* again = ini.loadIni(path.c_str());
                if (ini.getParam("server", "port", again, port)) // false for a null tree
                {
                    std::printf("saved and read back: server port %s\n", port.c_str());
                    result = 0;
                }
                ini.freeMem(again); // nothing for null
            }
        }
        ini.freeMem(file);
        if (result != 0)
        {
            std::fprintf(stderr, "%s: cannot read or write\n", path.c_str());
        }
    }
    catch (const qelException& error) // not a std::exception: catch it by its own type
    {
        std::fprintf(stderr, "error: %s\n", error.getDescription());
    }
    std::filesystem::remove_all(folder);
    return result;
}
