// The image manager's raw pixel files: headerless pixels in a stated component order and row order,
// moved whole into and out of a native image's buffer.

#include "qelFiles.h"
#include "qelImageManager.h"
#include "qelMemoryBuffer.h"
#include "qelNativeImage.h"
#include "qelPlatformFs.h"

#include <algorithm>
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

// Exchanges the first and third byte of every pixel in place.
template <uint32 N>
void swapRedAndBlue(uint8* pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i, pixels += N)
    {
        const uint8 first = pixels[0];
        pixels[0] = pixels[2];
        pixels[2] = first;
    }
}

// Exchanges two rows of pixels, the first and third byte of each pixel exchanged on the way.
template <uint32 N>
void swapRowsRedAndBlue(uint8* a, uint8* b, size_t count)
{
    for (size_t i = 0; i < count; ++i, a += N, b += N)
    {
        uint8 held[N];
        std::memcpy(held, a, N);
        a[0] = b[2];
        a[1] = b[1];
        a[2] = b[0];
        if (N == 4)
        {
            a[3] = b[N - 1];
        }
        b[0] = held[2];
        b[1] = held[1];
        b[2] = held[0];
        if (N == 4)
        {
            b[3] = held[N - 1];
        }
    }
}

// Turns the rows of a block upside down, exchanging the first and third byte of every pixel when
// asked; the middle row of an odd count is only exchanged in itself.
void finishBlock(uint8* rows, uint32 rowCount, uint32 width, uint32 bytesPerPixel, bool swap, bool upsideDown)
{
    const size_t rowSize = static_cast<size_t>(width) * bytesPerPixel;
    if (!upsideDown)
    {
        if (swap)
        {
            if (bytesPerPixel == 3)
            {
                swapRedAndBlue<3>(rows, static_cast<size_t>(width) * rowCount);
            }
            else
            {
                swapRedAndBlue<4>(rows, static_cast<size_t>(width) * rowCount);
            }
        }
        return;
    }
    for (uint32 r = 0; r < rowCount / 2; ++r)
    {
        uint8* top = rows + r * rowSize;
        uint8* bottom = rows + (rowCount - 1 - r) * rowSize;
        if (!swap)
        {
            std::swap_ranges(top, top + rowSize, bottom);
        }
        else if (bytesPerPixel == 3)
        {
            swapRowsRedAndBlue<3>(top, bottom, width);
        }
        else
        {
            swapRowsRedAndBlue<4>(top, bottom, width);
        }
    }
    if (swap && rowCount % 2 == 1)
    {
        uint8* middle = rows + (rowCount / 2) * rowSize;
        if (bytesPerPixel == 3)
        {
            swapRedAndBlue<3>(middle, width);
        }
        else
        {
            swapRedAndBlue<4>(middle, width);
        }
    }
}

// Rows read at a time: a block this large is still in the cache when its rows are put in order.
constexpr size_t BLOCK_BYTES = 128 * 1024;

// Reads height rows of the file into the pixel buffer in blocks, each block then put in place
// while it is still cached: the red and blue bytes exchanged when asked and, for a file stored
// bottom row first, the block's rows written from the bottom of the image up and turned over.
bool readRows(platform::fs::StdFile& file, uint8* pixels, uint32 width, uint32 height, uint32 bytesPerPixel, bool swap,
              bool bottomUp)
{
    const size_t rowSize = static_cast<size_t>(width) * bytesPerPixel;
    if (!swap && !bottomUp)
    {
        const size_t size = rowSize * height;
        return file.read(pixels, size) == size;
    }
    const uint32 blockRows = static_cast<uint32>(std::max<size_t>(1, BLOCK_BYTES / rowSize));
    for (uint32 done = 0; done < height;)
    {
        const uint32 rows = std::min(blockRows, height - done);
        // File rows done .. done + rows - 1 are image rows done .. (top down) or, bottom up,
        // height - 1 - done .. height - done - rows, which start at row height - done - rows.
        uint8* block = pixels + static_cast<size_t>(bottomUp ? height - done - rows : done) * rowSize;
        const size_t size = rowSize * rows;
        if (file.read(block, size) != size)
        {
            return false;
        }
        finishBlock(block, rows, width, bytesPerPixel, swap, bottomUp);
        done += rows;
    }
    return true;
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
    if (pixels.getSize() != fileSize)
    {
        return false;
    }
    return readRows(*file, pixels.getBuffer(), width, height, bytesPerPixel, swapsRedAndBlue(order),
                    orientation == FileOrientation::bottom_to_top);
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
        // Row by row into the row the file's orientation gives it.
        const size_t rowSize = static_cast<size_t>(width) * bytesPerPixel;
        const bool bottomUp = orientation == FileOrientation::bottom_to_top;
        for (uint32 r = 0; r < height; ++r)
        {
            copyPixels(pixels.getBuffer() + r * rowSize, copy.get() + (bottomUp ? height - 1 - r : r) * rowSize,
                       static_cast<uint32>(rowSize), bytesPerPixel, swapsRedAndBlue(order));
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
