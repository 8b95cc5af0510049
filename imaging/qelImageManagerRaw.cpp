// The image manager's raw pixel files: headerless pixels in a stated component order and row order,
// moved whole into and out of a native image's buffer.

#include "qelFiles.h"
#include "qelImageManager.h"
#include "qelMemory.h"
#include "qelMemoryBuffer.h"
#include "qelNativeImage.h"
#include "qelPlatformFs.h"

#include <cstring>
#include <memory>
#include <new>

namespace QELLIB
{
namespace imaging
{
namespace
{
const uint64 kMaxFileSize = 0xFFFFFFFFu;

// The native image's mode and depth for a file order; false for an order outside the table.
bool layoutOf(ComponentOrder order, qelImage::Mode& mode, unsigned char& bitsPerPixel)
{
    switch (order)
    {
    case ComponentOrder::Grayscale:
        mode = qelImage::Mode::Grayscale;
        bitsPerPixel = 8;
        return true;
    case ComponentOrder::Rgb:
    case ComponentOrder::Bgr:
        mode = qelImage::Mode::Rgb;
        bitsPerPixel = 24;
        return true;
    case ComponentOrder::Rgba:
    case ComponentOrder::Bgra:
        mode = qelImage::Mode::Rgb;
        bitsPerPixel = 32;
        return true;
    default:
        return false;
    }
}

bool swapsRedAndBlue(ComponentOrder order)
{
    return order == ComponentOrder::Bgr || order == ComponentOrder::Bgra;
}

// Copies size bytes of pixels, the first and third byte of each exchanged when asked; exchanging
// twice gives the bytes back, so one copy serves both directions.
void copyPixels(const uint8* from, uint8* to, uint32 size, uint32 bytesPerPixel, bool swap)
{
    if (!swap)
    {
        std::memcpy(to, from, size);
        return;
    }
    const uint32 end = size - size % bytesPerPixel;
    if (bytesPerPixel == 3)
    {
        for (uint32 i = 0; i < end; i += 3)
        {
            to[i] = from[i + 2];
            to[i + 1] = from[i + 1];
            to[i + 2] = from[i];
        }
        return;
    }
    for (uint32 i = 0; i < end; i += 4)
    {
        to[i] = from[i + 2];
        to[i + 1] = from[i + 1];
        to[i + 2] = from[i];
        to[i + 3] = from[i + 3];
    }
}

// Exchanges the first and third byte of every whole pixel in place.
void swapRedAndBlue(uint8* pixels, uint32 size, uint32 bytesPerPixel)
{
    const uint32 end = size - size % bytesPerPixel;
    for (uint32 i = 0; i < end; i += bytesPerPixel)
    {
        const uint8 first = pixels[i];
        pixels[i] = pixels[i + 2];
        pixels[i + 2] = first;
    }
}

// Turns the rows upside down; a pair whose temporary cannot be had stays in place.
void flipRows(uint8* pixels, uint32 rowSize, uint32 height)
{
    for (uint32 r = 0; r < height / 2; ++r)
    {
        qelMemory::swap(pixels + static_cast<size_t>(r) * rowSize,
                        pixels + static_cast<size_t>(height - 1 - r) * rowSize, rowSize);
    }
}
} // namespace

bool qelImageManager::loadRawImage(const char* path, ComponentOrder order, FileOrientation orientation, uint32 width,
                                   uint32 height, qelNativeImage& image)
{
    if (path == nullptr)
    {
        return false;
    }
    const uint64 fileSize = qelFiles::getFileSize(path);
    qelImage::Mode mode;
    unsigned char bitsPerPixel = 0;
    if (fileSize == 0 || fileSize > kMaxFileSize || !layoutOf(order, mode, bitsPerPixel))
    {
        return false;
    }
    // In 64 bits: a product that wraps in 32 must not match a short file.
    const uint32 bytesPerPixel = bitsPerPixel / 8u;
    if (static_cast<uint64>(width) * bytesPerPixel * height != fileSize)
    {
        return false;
    }
    // Read straight into the image's buffer through the stdio stand-in (a folder is refused): a
    // second whole-file buffer would double the memory touched.
    std::unique_ptr<platform::fs::StdFile> file = platform::fs::StdFile::open(path, "rb");
    if (!file || !image.create(mode, bitsPerPixel, width, height) || image.getWidth() != width ||
        image.getHeight() != height)
    {
        return false;
    }
    qelMemoryBuffer& pixels = image.getImageBuffer();
    const uint32 size = pixels.getSize();
    if (size != fileSize || file->read(pixels.getBuffer(), size) != size)
    {
        return false;
    }
    if (swapsRedAndBlue(order))
    {
        swapRedAndBlue(pixels.getBuffer(), size, bytesPerPixel);
    }
    if (orientation == FileOrientation::bottom_to_top)
    {
        flipRows(pixels.getBuffer(), width * bytesPerPixel, height);
    }
    return true;
}

bool qelImageManager::saveRawImage(const char* path, ComponentOrder order, FileOrientation orientation,
                                   qelNativeImage& image)
{
    const uint32 bits = image.getBitsPerPixel();
    const bool agree = (bits == 8 && order == ComponentOrder::Grayscale) ||
                       (bits == 24 && (order == ComponentOrder::Rgb || order == ComponentOrder::Bgr)) ||
                       (bits == 32 && (order == ComponentOrder::Rgba || order == ComponentOrder::Bgra));
    const qelMemoryBuffer& pixels = image.getImageBuffer();
    const uint32 bytesPerPixel = bits / 8u;
    const uint32 width = image.getWidth();
    const uint32 height = image.getHeight();
    // The buffer must hold the rows the size says, or the row exchanges would pass its end.
    if (path == nullptr || !agree ||
        static_cast<uint64>(width) * bytesPerPixel * height != static_cast<uint64>(pixels.getSize()))
    {
        return false;
    }
    const uint32 size = pixels.getSize();
    std::unique_ptr<uint8[]> copy(new (std::nothrow) uint8[size == 0 ? 1 : size]);
    if (!copy)
    {
        return false;
    }
    if (size != 0)
    {
        copyPixels(pixels.getBuffer(), copy.get(), size, bytesPerPixel, swapsRedAndBlue(order));
        if (orientation == FileOrientation::bottom_to_top)
        {
            flipRows(copy.get(), width * bytesPerPixel, height);
        }
    }
    std::unique_ptr<platform::fs::StdFile> file = platform::fs::StdFile::open(path, "wb");
    if (!file)
    {
        return false;
    }
    const bool written = file->write(copy.get(), size) == size;
    // Small writes on Linux fail only at the close: both count.
    const bool closed = file->close();
    return written && closed;
}
} // namespace imaging
} // namespace QELLIB
