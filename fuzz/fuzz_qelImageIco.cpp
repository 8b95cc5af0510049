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
const qelfuzz::ScratchFile* gScratch = nullptr;
std::string gLibrary;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, 1) < 0)
    {
        std::abort();
    }
    ::close(null);
    static const qelfuzz::ScratchFile scratch("input.ico");
    gScratch = &scratch;
    gLibrary = platform::fs::toLibraryPath(scratch.native());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gScratch->write(data, size);
    imaging::qelImageLoaderICO().printHeader(gLibrary.c_str());
    std::fflush(stdout);
    return 0;
}
