// Lists a folder, then reads a file that is not there and catches the library's exception.
#include "qelException.h"
#include "qelFileInputStream.h"
#include "qelFiles.h"
#include "qelListString.h"
#include "qelString.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main()
{
    using namespace QELLIB;
    // A new folder of our own under the system's temporary folder, removed at the end.
    std::string scratch = (std::filesystem::temp_directory_path() / "qelListFolder.XXXXXX").string();
    if (mkdtemp(scratch.data()) == nullptr)
    {
        std::perror("mkdtemp");
        return 1;
    }
    // In the library's own path form: "\tmp\qelListFolder.abc123" names /tmp/qelListFolder.abc123.
    qelString folder(scratch.c_str());
    folder.replace('/', '\\');

    int result = 0;
    const char* const files[] = {"b.txt", "a.txt", "c.log"};
    for (const char* name : files)
    {
        qelFiles::createFile(qelFiles::concat(folder.c_str(), name).c_str(), 16); // 16 zero bytes
    }

    qelListString names;
    qelFiles::getFiles(folder.c_str(), names); // ".", "..", then the names in byte order
    std::printf("%s holds:\n", folder.c_str());
    for (uint32 i = 0; i < names.size(); ++i)
    {
        std::printf("  %s\n", names[i].c_str());
    }

    try
    {
        qelFileInputStream in(qelFiles::concat(folder.c_str(), "missing.bin").c_str());
        std::printf("missing.bin opened, which it should not\n");
        result = 1;
    }
    catch (const qelException& error) // not a std::exception: catch it by its own type
    {
        std::printf("missing.bin: %s\n", error.getDescription()); // "Unable to create file input stream!"
    }

    qelFiles::deleteFolder(folder.c_str());
    return names.size() == 5 ? result : 1;
}
