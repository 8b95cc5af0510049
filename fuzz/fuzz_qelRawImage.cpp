// Runs any bytes as a raw pixel file through the manager's loadRawImage and the planar image's load.
// A load that succeeds must hold exactly the file's pixels in the stated order and row order; one
// whose file size is not width * bytes per pixel * height (in 64 bits) must fail and leave the
// native image alone, and empty the planar image. Any mismatch aborts, so the fuzzer reports it
// like a crash.
//
// Input: byte 0 the order (0 to 4 in the table, 5 past it), byte 1 bit 0 the orientation, bit 1
// whether the manager gets the full 32-bit sizes of bytes 2 to 9 (little endian) rather than their
// values below 257 (the planar image always gets the small ones, as it allocates them); the rest is
// the file.

#include "qelColor.h"
#include "qelImageManager.h"
#include "qelNativeImage.h"
#include "qelRawImage.h"
#include "internal/qelFuzzImage.h"
#include "internal/qelFuzzInput.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
const qelfuzz::ScratchFile* gScratch = nullptr;

uint32_t bytesPerPixel(int order)
{
    switch (order)
    {
    case ComponentOrder::Grayscale:
        return 1;
    case ComponentOrder::Rgb:
    case ComponentOrder::Bgr:
        return 3;
    case ComponentOrder::Rgba:
    case ComponentOrder::Bgra:
        return 4;
    default:
        return 0;
    }
}

// The colour of one pixel's file bytes, read here on its own.
qelColor colorOf(int order, const uint8_t* b)
{
    switch (order)
    {
    case ComponentOrder::Grayscale:
        return qelColor(b[0], b[0], b[0], 255);
    case ComponentOrder::Rgb:
        return qelColor(b[0], b[1], b[2], 255);
    case ComponentOrder::Bgr:
        return qelColor(b[2], b[1], b[0], 255);
    case ComponentOrder::Rgba:
        return qelColor(b[0], b[1], b[2], b[3]);
    default:
        return qelColor(b[2], b[1], b[0], b[3]);
    }
}

void checkPixels(const qelImage& image, int order, bool bottomUp, const uint8_t* file, uint32_t width, uint32_t height)
{
    qelfuzz::check(image.getWidth() == width && image.getHeight() == height);
    const uint32_t bytes = bytesPerPixel(order);
    for (uint32_t r = 0; r < height; ++r)
    {
        const uint32_t y = bottomUp ? height - 1 - r : r;
        for (uint32_t x = 0; x < width; ++x)
        {
            qelColor color(9, 8, 7, 6);
            image.getColor(x, y, color);
            qelfuzz::check(color == colorOf(order, file + (static_cast<uint64_t>(r) * width + x) * bytes));
        }
    }
}

uint32_t word32(qelfuzz::Input& input)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
    {
        value |= static_cast<uint32_t>(input.byte()) << (8 * i);
    }
    return value;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const qelfuzz::ScratchFile scratch("input.raw");
    gScratch = &scratch;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qelfuzz::Input input(data, size);
    const int order = input.byte() % 6;
    const uint8_t flags = input.byte();
    const bool bottomUp = (flags & 1) != 0;
    const uint32_t fullWidth = word32(input);
    const uint32_t fullHeight = word32(input);
    const std::string file = input.bytes(size);
    gScratch->write(file.data(), file.size());
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file.data());
    const FileOrientation orientation = bottomUp ? FileOrientation::bottom_to_top : FileOrientation::top_to_bottom;

    // The manager, with a marked image that a refusal must leave alone.
    const uint32_t width = (flags & 2) != 0 ? fullWidth : fullWidth % 257;
    const uint32_t height = (flags & 2) != 0 ? fullHeight : fullHeight % 257;
    const uint64_t expected = static_cast<uint64_t>(width) * bytesPerPixel(order) * height;
    const bool fits = expected != 0 && expected == file.size();
    qelNativeImage image;
    qelfuzz::check(image.create(qelImage::Mode::Rgb, 24, 1, 1));
    image.setColor(0, 0, qelColor(1, 2, 3, 255));
    const qelNativeImage marked = image;
    const bool loaded = qelImageManager::getInstance().loadRawImage(gScratch->native().c_str(), order, orientation,
                                                                    width, height, image);
    qelfuzz::check(loaded == fits);
    if (loaded)
    {
        checkPixels(image, order, bottomUp, bytes, width, height);
    }
    else
    {
        qelfuzz::check(image == marked);
    }

    // The planar image, with the small sizes.
    const uint32_t planarWidth = fullWidth % 257;
    const uint32_t planarHeight = fullHeight % 257;
    qelRawImage planar;
    planar.createRaw(orientation, order, planarWidth, planarHeight);
    const uint64_t planarExpected = static_cast<uint64_t>(planarWidth) * bytesPerPixel(order) * planarHeight;
    planar.load(gScratch->native().c_str());
    if (planarExpected != 0 && planarExpected == file.size())
    {
        checkPixels(planar, order, bottomUp, bytes, planarWidth, planarHeight);
    }
    else
    {
        qelfuzz::check(planar == qelRawImage());
    }
    return 0;
}
