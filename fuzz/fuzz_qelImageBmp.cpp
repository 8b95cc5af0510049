// Runs any bytes through the BMP loader's decoder and its 32-to-24-bit conversion, each over a
// buffer exactly as long as the input, so a read past the end shows under the sanitizer. A decoded
// image must have the file's size and depth, hold width * height * bytes per pixel bytes and the
// file's pixels (bottom-up rows, blue and red swapped); a converted file must hold as many bytes as
// its file size field says, the source's pixels less their fourth byte and zero padding. A refused
// conversion leaves the target as it was. Any mismatch aborts, so the fuzzer reports it like a
// crash.
//
// Input: a whole bitmap file, as the decoder and the conversion receive it, but for its file size
// field, which is set to the input's length first: the decoder refuses any other, so nearly every
// mutation would end there.

#include "qelImageLoaderBMP.h"
#include "qelMemoryBuffer.h"
#include "qelNativeImage.h"
#include "internal/qelFuzzImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
// Little-endian fields, read here on their own rather than through the library's helpers.
void checkDecoded(const uint8_t* file, const qelNativeImage& image)
{
    const uint32_t width = qelfuzz::littleEndian32(file + 18);
    const uint32_t height = qelfuzz::littleEndian32(file + 22);
    const uint32_t bytesPerPixel = qelfuzz::littleEndian16(file + 28) / 8;
    const uint32_t pixelOffset = qelfuzz::littleEndian32(file + 10);
    qelfuzz::check(image.getMode() == qelImage::Mode::Rgb);
    qelfuzz::check(image.getWidth() == width && image.getHeight() == height);
    qelfuzz::check(image.getBitsPerPixel() == bytesPerPixel * 8);
    const qelMemoryBuffer& buffer = image.getImageBuffer();
    const uint64_t imageRow = static_cast<uint64_t>(width) * bytesPerPixel;
    qelfuzz::check(buffer.getSize() == imageRow * height);
    const uint64_t fileRow = (imageRow + 3) / 4 * 4;
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t* from = file + pixelOffset + (height - 1 - y) * fileRow;
        const uint8_t* to = buffer.getBuffer() + y * imageRow;
        for (uint32_t x = 0; x < width; ++x, from += bytesPerPixel, to += bytesPerPixel)
        {
            if (bytesPerPixel >= 3)
            {
                qelfuzz::check(to[0] == from[2] && to[1] == from[1] && to[2] == from[0]);
                qelfuzz::check(bytesPerPixel == 3 || to[3] == from[3]);
            }
            else
            {
                qelfuzz::check(std::memcmp(to, from, bytesPerPixel) == 0);
            }
        }
    }
}

void checkConverted(const qelMemoryBuffer& source, const qelMemoryBuffer& target)
{
    const uint8_t* from = source.getBuffer();
    const uint8_t* to = target.getBuffer();
    qelfuzz::check(to != nullptr && target.getSize() >= 54);
    qelfuzz::check(qelfuzz::littleEndian32(to + 2) == target.getSize());
    qelfuzz::check(qelfuzz::littleEndian16(to + 28) == 24);
    const uint32_t width = qelfuzz::littleEndian32(from + 18);
    const uint32_t height = qelfuzz::littleEndian32(from + 22);
    const uint64_t rowSize = (static_cast<uint64_t>(width) * 3 + 3) / 4 * 4;
    qelfuzz::check(qelfuzz::littleEndian32(to + 34) == rowSize * height);
    qelfuzz::check(target.getSize() == 54 + rowSize * height);
    // Every other header byte as in the source.
    for (uint32_t i = 0; i < 54; ++i)
    {
        const bool rewritten = (i >= 2 && i < 6) || (i >= 28 && i < 30) || (i >= 34 && i < 38);
        qelfuzz::check(rewritten || to[i] == from[i]);
    }
    const uint8_t* in = from + 54;
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t* row = to + 54 + y * rowSize;
        for (uint32_t x = 0; x < width; ++x, in += 4)
        {
            qelfuzz::check(std::memcmp(row + x * 3, in, 3) == 0);
        }
        for (uint64_t pad = static_cast<uint64_t>(width) * 3; pad < rowSize; ++pad)
        {
            qelfuzz::check(row[pad] == 0);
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
    // A copy of exactly the input's length (the decoder must stay within it), its size field set.
    std::unique_ptr<uint8_t[]> file = qelfuzz::bmpCopy(data, size);
    const uint32 length = static_cast<uint32>(size);

    qelImageLoaderBMP loader;
    qelNativeImage image;
    if (loader.loadBuffer(size == 0 ? nullptr : file.get(), length, image))
    {
        qelfuzz::check(size >= 54 && qelfuzz::littleEndian16(file.get()) == 0x4D42 &&
                       qelfuzz::littleEndian32(file.get() + 2) == length);
        checkDecoded(file.get(), image);
    }

    qelMemoryBuffer source;
    qelfuzz::check(source.set(file.get(), length));
    qelMemoryBuffer target;
    const uint8 marker[3] = {0xA5, 0x5A, 0xC3};
    qelfuzz::check(target.set(marker, sizeof marker));
    if (qelImageLoaderBMP::convert32bppTo24bpp(source, target))
    {
        qelfuzz::check(size >= 54 && qelfuzz::littleEndian16(file.get() + 28) == 32);
        checkConverted(source, target);
    }
    else
    {
        qelfuzz::check(target.getSize() == sizeof marker &&
                       std::memcmp(target.getBuffer(), marker, sizeof marker) == 0);
    }
    return 0;
}
