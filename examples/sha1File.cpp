// Prints the SHA-1 digest of a file: the one named on the command line, or this program's own.
#include "qelBufferOutputStream.h"
#include "qelException.h"
#include "qelFileInputStream.h"
#include "qelSha1HashFunction.h"
#include "qelString.h"
#include "qelStringConverter.h"

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace QELLIB;
    const char* path = argc > 1 ? argv[1] : "/proc/self/exe";
    try
    {
        qelFileInputStream file(path); // throws qelException if it cannot open
        uint8 digest[20];
        qelBufferOutputStream out(digest, sizeof(digest));
        hash::qelSha1HashFunction sha1;
        sha1.setInputStream(&file);
        sha1.setOutputStream(&out);
        sha1.hash(); // reads the file to its end
        if (out.size() != sizeof(digest))
        {
            std::fprintf(stderr, "%s: no digest\n", path);
            return 1;
        }
        qelString hex = qelStringConverter::toHex(digest, sizeof(digest)); // 40 digits
        std::printf("SHA-1 %s  %s\n", hex.c_str(), path);
        return 0;
    }
    catch (const qelException& error) // not a std::exception: catch it by its own type
    {
        std::fprintf(stderr, "%s: %s\n", path, error.getDescription());
        return 1;
    }
}
