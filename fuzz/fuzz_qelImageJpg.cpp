// Runs any bytes through the JPEG loader's loadFile over a memory stream exactly as long as the
// input, and through both forms of checkHeader. The load must end (false or true) without a crash;
// a true leaves a 24-bit Rgb image of the frame's size holding width * height * 3 bytes. Both
// checkHeader forms must agree with a JFIF 1.01 test written here, and the stream form must leave
// the stream at its start. Any mismatch aborts, so the fuzzer reports it like a crash.
//
// A frame of more than MAX_PIXELS pixels is not loaded: the loader allocates the whole image (and
// libjpeg its buffers) from the frame header before it reads a pixel, and that size, not the
// loader, would end the run at the fuzzer's memory limit.
//
// Input: a whole JPEG file, as loadFile reads it.

#include "qelImageLoaderJPG.h"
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
// Start of image, APP0 of 16 bytes, "JFIF\0", version 1.01, any density, no thumbnail.
bool isJfif101(const uint8_t* data, std::size_t size)
{
    static const uint8_t start[13] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01};
    return size >= 20 && std::memcmp(data, start, sizeof start) == 0 && data[18] == 0 && data[19] == 0;
}

constexpr uint64_t MAX_PIXELS = 1u << 24;

// The size in the first start-of-frame marker (C0 to CF but C4, C8 and CC), or false when none is
// found. The segments are walked as libjpeg walks them: bytes up to an FF, fill FFs and FF 00 pairs
// before a marker are skipped, and a length below 2 skips no data.
bool frameSize(const uint8_t* data, std::size_t size, uint32_t& width, uint32_t& height)
{
    std::size_t at = 2;
    for (;;)
    {
        while (at < size && data[at] != 0xFF)
        {
            ++at;
        }
        while (at < size && data[at] == 0xFF)
        {
            ++at;
        }
        if (at >= size)
        {
            return false;
        }
        const uint8_t marker = data[at++];
        // FF 00 is no marker; restart markers and TEM have no length.
        if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
        {
            continue;
        }
        if (at + 2 > size)
        {
            return false;
        }
        const std::size_t length = static_cast<std::size_t>(data[at]) << 8 | data[at + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        {
            // Length, precision, height, width.
            if (at + 7 > size)
            {
                return false;
            }
            height = static_cast<uint32_t>(data[at + 3]) << 8 | data[at + 4];
            width = static_cast<uint32_t>(data[at + 5]) << 8 | data[at + 6];
            return true;
        }
        at += length < 2 ? 2 : length;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu)
    {
        return 0;
    }
    // A copy of exactly the input's length: checkHeader must stay within it.
    std::unique_ptr<uint8_t[]> bytes = qelfuzz::exactCopy(data, size);
    const bool jfif = isJfif101(bytes.get(), size);
    qelfuzz::check(qelImageLoaderJPG::checkHeader(size == 0 ? nullptr : bytes.get(), static_cast<uint32>(size)) ==
                   jfif);
    // fmemopen refuses an empty buffer on older C libraries.
    if (size == 0)
    {
        return 0;
    }

    FILE* file = fmemopen(bytes.get(), size, "rb");
    qelfuzz::check(file != nullptr);
    qelfuzz::check(qelImageLoaderJPG::checkHeader(file) == jfif);
    qelfuzz::check(std::ftell(file) == 0);
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    const bool framed = frameSize(bytes.get(), size, frameWidth, frameHeight);
    if (framed && static_cast<uint64_t>(frameWidth) * frameHeight > MAX_PIXELS)
    {
        std::fclose(file);
        return 0;
    }

    qelImageLoaderJPG loader;
    qelNativeImage image;
    const bool loaded = loader.loadFile(file, image);
    std::fclose(file);
    if (!loaded)
    {
        return 0;
    }
    qelfuzz::check(size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8);
    qelfuzz::check(image.getMode() == qelImage::Mode::Rgb && image.getBitsPerPixel() == 24);
    const uint32_t width = image.getWidth();
    const uint32_t height = image.getHeight();
    qelfuzz::check(width != 0 && height != 0);
    qelfuzz::check(image.getImageBuffer().getSize() == static_cast<uint64_t>(width) * height * 3);
    // libjpeg reads its size from the first frame header and refuses a second one or a size of 0.
    qelfuzz::check(framed && frameWidth == width && frameHeight == height);
    return 0;
}
