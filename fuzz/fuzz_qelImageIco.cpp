// Prints the headers of an icon file holding the input: printHeader must read nothing past what
// it read from the file (its buffer is zeroed, so the rest prints as 0), whatever the counts and
// sizes claim. The printing itself goes to /dev/null.

#include "qelImageLoaderICO.h"
#include "qelPlatformFs.h"
#include "internal/qelFuzzInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace QELLIB;

namespace
{
std::string gFolder;
std::string gNative;
std::string gLibrary;

// The scratch folder is made once per process and goes with it.
void removeScratch()
{
    ::unlink(gNative.c_str());
    ::rmdir(gFolder.c_str());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, 1) < 0)
    {
        std::abort();
    }
    ::close(null);
    gFolder = qelfuzz::makeScratchFolder();
    gNative = gFolder + "/input.ico";
    gLibrary = platform::fs::toLibraryPath(gNative);
    std::atexit(removeScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(gNative.c_str(), "wb");
    if (file == nullptr || (size != 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
    {
        std::abort();
    }
    imaging::qelImageLoaderICO().printHeader(gLibrary.c_str());
    std::fflush(stdout);
    return 0;
}
