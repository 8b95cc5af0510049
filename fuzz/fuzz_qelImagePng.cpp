// Runs any bytes through the PNG loader's loadFile over a memory stream exactly as long as the
// input. Whatever libpng makes of them, the load must end (false or true) without a crash; a true
// needs an 8-bit RGB or RGBA header whose size the image has, holding width * height * bytes per
// pixel bytes. Any mismatch aborts, so the fuzzer reports it like a crash.
//
// Input: a whole PNG file, as loadFile reads it.

#include "qelImageLoaderPNG.h"
#include "qelMemoryBuffer.h"
#include "qelNativeImage.h"
#include "internal/qelFuzzImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // fmemopen refuses an empty buffer on older C libraries.
    if (size == 0)
    {
        return 0;
    }
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    std::memcpy(bytes.get(), data, size);
    FILE* file = fmemopen(bytes.get(), size, "rb");
    qelfuzz::check(file != nullptr);
    qelImageLoaderPNG loader;
    qelNativeImage image;
    const bool loaded = loader.loadFile(file, image);
    std::fclose(file);
    if (!loaded)
    {
        return 0;
    }
    // The first header chunk after the signature (libpng lets ancillary chunks come before it):
    // length, "IHDR", width, height, depth, colour type.
    std::size_t at = 8;
    while (at + 8 <= size && std::memcmp(bytes.get() + at + 4, "IHDR", 4) != 0)
    {
        at += 12 + static_cast<std::size_t>(qelfuzz::bigEndian32(bytes.get() + at));
    }
    qelfuzz::check(at + 8 + 13 <= size);
    const uint8_t* header = bytes.get() + at + 8;
    const uint32_t width = qelfuzz::bigEndian32(header);
    const uint32_t height = qelfuzz::bigEndian32(header + 4);
    const uint8_t depth = header[8];
    const uint8_t colorType = header[9];
    qelfuzz::check(depth == 8 && (colorType == 2 || colorType == 6));
    const uint32_t bytesPerPixel = colorType == 2 ? 3 : 4;
    qelfuzz::check(image.getMode() == qelImage::Mode::Rgb);
    qelfuzz::check(image.getWidth() == width && image.getHeight() == height);
    qelfuzz::check(image.getBitsPerPixel() == bytesPerPixel * 8);
    qelfuzz::check(image.getImageBuffer().getSize() == static_cast<uint64_t>(width) * height * bytesPerPixel);
    return 0;
}
