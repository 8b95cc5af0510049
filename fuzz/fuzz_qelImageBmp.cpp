// Runs any bytes through the BMP loader's decoder and its 32-to-24-bit conversion, each over a
// buffer exactly as long as the input, so a read past the end shows under the sanitizer. A decoded
// image must have the file's size and depth, hold width * height * bytes per pixel bytes and the
// file's pixels (bottom-up rows, blue and red swapped); a converted file must hold as many bytes as
// its file size field says, the source's pixels less their fourth byte and zero padding. A refused
// conversion leaves the target as it was. Any mismatch aborts, so the fuzzer reports it like a
// crash.
//
// Input: a whole bitmap file, as the decoder and the conversion receive it.

#include "qelImageLoaderBMP.h"
#include "qelMemoryBuffer.h"
#include "qelNativeImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

// Little-endian fields, read here on their own rather than through the library's helpers.
uint32_t field16(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8;
}

uint32_t field32(const uint8_t* at)
{
    return field16(at) | field16(at + 2) << 16;
}

void checkDecoded(const uint8_t* file, const qelNativeImage& image)
{
    const uint32_t width = field32(file + 18);
    const uint32_t height = field32(file + 22);
    const uint32_t bytesPerPixel = field16(file + 28) / 8;
    const uint32_t pixelOffset = field32(file + 10);
    check(image.getMode() == qelImage::Mode::Rgb);
    check(image.getWidth() == width && image.getHeight() == height);
    check(image.getBitsPerPixel() == bytesPerPixel * 8);
    const qelMemoryBuffer& buffer = image.getImageBuffer();
    const uint64_t imageRow = static_cast<uint64_t>(width) * bytesPerPixel;
    check(buffer.getSize() == imageRow * height);
    const uint64_t fileRow = (imageRow + 3) / 4 * 4;
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t* from = file + pixelOffset + (height - 1 - y) * fileRow;
        const uint8_t* to = buffer.getBuffer() + y * imageRow;
        for (uint32_t x = 0; x < width; ++x, from += bytesPerPixel, to += bytesPerPixel)
        {
            if (bytesPerPixel >= 3)
            {
                check(to[0] == from[2] && to[1] == from[1] && to[2] == from[0]);
                check(bytesPerPixel == 3 || to[3] == from[3]);
            }
            else
            {
                check(std::memcmp(to, from, bytesPerPixel) == 0);
            }
        }
    }
}

void checkConverted(const qelMemoryBuffer& source, const qelMemoryBuffer& target)
{
    const uint8_t* from = source.getBuffer();
    const uint8_t* to = target.getBuffer();
    check(to != nullptr && target.getSize() >= 54);
    check(field32(to + 2) == target.getSize());
    check(field16(to + 28) == 24);
    const uint32_t width = field32(from + 18);
    const uint32_t height = field32(from + 22);
    const uint64_t rowSize = (static_cast<uint64_t>(width) * 3 + 3) / 4 * 4;
    check(field32(to + 34) == rowSize * height);
    check(target.getSize() == 54 + rowSize * height);
    // Every other header byte as in the source.
    for (uint32_t i = 0; i < 54; ++i)
    {
        const bool rewritten = (i >= 2 && i < 6) || (i >= 28 && i < 30) || (i >= 34 && i < 38);
        check(rewritten || to[i] == from[i]);
    }
    const uint8_t* in = from + 54;
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t* row = to + 54 + y * rowSize;
        for (uint32_t x = 0; x < width; ++x, in += 4)
        {
            check(std::memcmp(row + x * 3, in, 3) == 0);
        }
        for (uint64_t pad = static_cast<uint64_t>(width) * 3; pad < rowSize; ++pad)
        {
            check(row[pad] == 0);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu)
    {
        return 0;
    }
    // A copy of exactly the input's length: the decoder must stay within it.
    std::unique_ptr<uint8_t[]> file(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0)
    {
        std::memcpy(file.get(), data, size);
    }
    const uint32 length = static_cast<uint32>(size);

    qelImageLoaderBMP loader;
    qelNativeImage image;
    if (loader.loadBuffer(size == 0 ? nullptr : file.get(), length, image))
    {
        check(size >= 54 && field16(file.get()) == 0x4D42 && field32(file.get() + 2) == length);
        checkDecoded(file.get(), image);
    }

    qelMemoryBuffer source;
    check(source.set(file.get(), length));
    qelMemoryBuffer target;
    const uint8 marker[3] = {0xA5, 0x5A, 0xC3};
    check(target.set(marker, sizeof marker));
    if (qelImageLoaderBMP::convert32bppTo24bpp(source, target))
    {
        check(size >= 54 && field16(file.get() + 28) == 32);
        checkConverted(source, target);
    }
    else
    {
        check(target.getSize() == sizeof marker && std::memcmp(target.getBuffer(), marker, sizeof marker) == 0);
    }
    return 0;
}
