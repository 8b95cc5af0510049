// Writes a small file, then prints its MD5, SHA-1 and CRC-32 digests.
#include "qelBufferOutputStream.h"
#include "qelCrc32HashFunction.h"
#include "qelException.h"
#include "qelFileInputStream.h"
#include "qelFileOutputStream.h"
#include "qelFiles.h"
#include "qelIHashFunction.h"
#include "qelMd5HashFunction.h"
#include "qelSha1HashFunction.h"
#include "qelString.h"
#include "qelStringConverter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace QELLIB;

// The digest of the whole file in hexadecimal; a stream per call, as each hash reads to the end.
static qelString digestOf(const char* path, hash::qelIHashFunction& function)
{
    qelFileInputStream in(path); // throws qelException if it cannot open
    uint8 digest[20] = {};       // large enough for SHA-1, the longest
    qelBufferOutputStream out(digest, sizeof(digest));
    function.setInputStream(&in);
    function.setOutputStream(&out);
    function.hash();
    return qelStringConverter::toHex(digest, out.size());
}

int main()
{
    // A new folder of our own under the system's temporary folder, removed at the end.
    std::string folder = (std::filesystem::temp_directory_path() / "qelHashFile.XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
    {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string path = folder + "/fox.txt";
    int result = 0;
    try
    {
        const char* text = "The quick brown fox jumps over the lazy dog";
        {
            qelFileOutputStream file(path.c_str());
            file.write(reinterpret_cast<const uint8*>(text), static_cast<uint32>(std::strlen(text)));
            file.flush();
        } // closed here
        std::printf("fox.txt: %llu bytes\n", static_cast<unsigned long long>(qelFiles::getFileSize(path.c_str())));

        hash::qelMd5HashFunction md5;
        hash::qelSha1HashFunction sha1;
        hash::qelCrc32HashFunction crc32;
        std::printf("MD5    %s\n", digestOf(path.c_str(), md5).c_str());   // 9e107d9d372bb682...
        std::printf("SHA-1  %s\n", digestOf(path.c_str(), sha1).c_str());  // 2fd4e1c67a2d28fc...
        std::printf("CRC-32 %s\n", digestOf(path.c_str(), crc32).c_str()); // 414fa339
    }
    catch (const qelException& error) // not a std::exception: catch it by its own type
    {
        std::fprintf(stderr, "error: %s\n", error.getDescription());
        result = 1;
    }
    std::filesystem::remove_all(folder);
    return result;
}
