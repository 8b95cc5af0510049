// Runs any bytes through the BMP loader's streaming load(path), which reads a file's headers and
// then its rows in stripes, and through loadBuffer over the same bytes. Both test the same headers
// against the same length, so they must accept the same files and, where they do, give the same
// image; a mismatch aborts, so the fuzzer reports it like a crash. The file is one scratch file,
// rewritten for each input, in a folder made once and removed when the process ends.
//
// Input: a whole bitmap file, but for its file size field, which is set to the input's length
// first: the loader refuses any other, so nearly every mutation would end there.

#include "qelImageLoaderBMP.h"
#include "qelNativeImage.h"
#include "qelPlatformFs.h"
#include "internal/qelFuzzImage.h"
#include "internal/qelFuzzInput.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
const qelfuzz::ScratchFile* gScratch = nullptr;
std::string gLibrary;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const qelfuzz::ScratchFile scratch("input.bmp");
    gScratch = &scratch;
    gLibrary = platform::fs::toLibraryPath(scratch.native());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu)
    {
        return 0;
    }
    std::unique_ptr<uint8_t[]> file = qelfuzz::bmpCopy(data, size);
    const uint32 length = static_cast<uint32>(size);
    gScratch->write(file.get(), size);

    qelImageLoaderBMP loader;
    qelNativeImage streamed;
    const bool fromFile = loader.load(gLibrary.c_str(), streamed);
    qelNativeImage buffered;
    const bool fromBuffer = loader.loadBuffer(size == 0 ? nullptr : file.get(), length, buffered);
    qelfuzz::check(fromFile == fromBuffer);
    if (fromFile)
    {
        qelfuzz::check(streamed.getWidth() != 0 && streamed.getHeight() != 0);
        qelfuzz::check(streamed == buffered);
    }
    return 0;
}
