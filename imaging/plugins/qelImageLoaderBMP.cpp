/*
 * Decodes uncompressed bitmap files into Rgb images, either from a path or from bytes in memory,
 * and rewrites 32-bit bitmaps held in memory as 24-bit ones. Both decoding paths run the same
 * chain. readLayout tests the 54 header bytes against the data's length and fills a BmpLayout.
 * createImage then sizes the image to that layout. storeRows converts padded file rows into
 * unpadded image rows, flipping them vertically. load streams the rows through one reused stripe,
 * while loadBuffer converts them straight from the caller's buffer.
 */
#include "qelImageLoaderBMP.h"

#include "qelFiles.h"
#include "qelListString.h"
#include "qelMemoryBuffer.h"
#include "qelNativeImage.h"
#include "qelPlatformFs.h"
#include "internal/qelBmpLayout.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace QELLIB
{
namespace imaging
{
namespace bmp = internal::bmp;

namespace
{
// What the headers say, once they passed every test.
struct BmpLayout
{
    // 1, 2, 3 or 4: the bit count divided by 8.
    uint32 bytesPerPixel;
    uint32 width;
    uint32 height;
    // Where the rows start, taken from the file header.
    uint64 pixelOffset;
    uint64 rowSize; // padded
};

// Decoding's tests on the 54 header bytes of a file of size bytes.
bool readLayout(const unsigned char* headers, uint32 size, BmpLayout& layout)
{
    // A refusal before the final bounds test leaves layout unwritten.
    if (bmp::read16(headers + bmp::AT_TYPE) != bmp::FILE_TYPE)
    {
        return false;
    }
    const uint32 compression = bmp::read32(headers + bmp::AT_COMPRESSION);
    const uint16 bitCount = bmp::read16(headers + bmp::AT_BIT_COUNT);
    // Bit-field compression passes only with 16 or 32 bits; its masks are never read, and those
    // rows are converted like uncompressed ones.
    if (compression != bmp::COMPRESSION_NONE &&
        !(compression == bmp::COMPRESSION_BITFIELDS && (bitCount == 16 || bitCount == 32)))
    {
        return false;
    }
    // The header's size field must equal the data's length exactly; one byte more or fewer is
    // refused.
    if (bmp::read32(headers + bmp::AT_FILE_SIZE) != size)
    {
        return false;
    }
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    {
        return false;
    }
    // Read as signed, so a negative height, which marks top-down rows, fails the positivity test
    // just as zero does.
    const sint32 width = static_cast<sint32>(bmp::read32(headers + bmp::AT_WIDTH));
    const sint32 height = static_cast<sint32>(bmp::read32(headers + bmp::AT_HEIGHT));
    if (width <= 0 || height <= 0)
    {
        return false;
    }
    // Example: 24 bits gives 3 bytes per pixel; with pixelOffset 54, height 2 and a padded row of
    // 12 bytes, the final test needs a size of at least 78.
    layout.bytesPerPixel = bitCount / 8u;
    layout.width = static_cast<uint32>(width);
    layout.height = static_cast<uint32>(height);
    layout.pixelOffset = bmp::read32(headers + bmp::AT_PIXEL_OFFSET);
    layout.rowSize = bmp::paddedRowSize(layout.width, layout.bytesPerPixel);
    // 64 bits: a forged offset or size cannot wrap the sum back within the data.
    return layout.pixelOffset + layout.height * layout.rowSize <= size;
}

bool createImage(const BmpLayout& layout, qelNativeImage& image)
{
    // The size check matters as much as create's result: storeRows writes width * bytesPerPixel
    // bytes into each of height rows, so an image of any other size would not match those writes.
    return image.create(qelImage::Mode::Rgb, static_cast<unsigned char>(layout.bytesPerPixel * 8), layout.width,
                        layout.height) &&
           image.getWidth() == layout.width && image.getHeight() == layout.height;
}

// Stores count file rows, the first being file row first, into their image rows: the file's
// first row is the picture's bottom row.
void storeRows(const BmpLayout& layout, const unsigned char* rows, uint32 first, uint32 count, qelNativeImage& image)
{
    unsigned char* pixels = image.getImageBuffer().getBuffer();
    // Image rows carry no padding, while file rows advance by rowSize.
    const size_t imageRow = static_cast<size_t>(layout.width) * layout.bytesPerPixel;
    for (uint32 i = 0; i < count; ++i)
    {
        // Example: with height 4, first 2 and i 0, the file row lands in image row 4 - 1 - 2 = 1.
        bmp::convertRow(rows + i * layout.rowSize, pixels + (layout.height - 1 - (first + i)) * imageRow, layout.width,
                        layout.bytesPerPixel);
    }
}
} // namespace

qelImageLoaderBMP::qelImageLoaderBMP()
{
}

qelImageLoaderBMP::qelImageLoaderBMP(const qelImageLoaderBMP& other) : qelImageLoader(other)
{
}

qelImageLoaderBMP::~qelImageLoaderBMP()
{
}

qelImageLoaderBMP& qelImageLoaderBMP::operator=(const qelImageLoaderBMP& other)
{
    qelImageLoader::operator=(other);
    return *this;
}

const char* qelImageLoaderBMP::getName()
{
    return "BMP image loader v1.0";
}

void qelImageLoaderBMP::getManagedExtentions(qelListString& extensions)
{
    extensions.clear();
    extensions.add(qelString("bmp"));
}

bool qelImageLoaderBMP::load(const char* path, qelNativeImage& image)
{
    if (path == nullptr)
    {
        return false;
    }
    std::unique_ptr<platform::fs::StdFile> file = platform::fs::StdFile::open(path, "rb");
    if (!file)
    {
        return false;
    }
    // The length comes from the path, not from the open handle; it must be non-zero and fit the 32
    // bits that readLayout compares with the header's size field.
    const uint64 fileSize = qelFiles::getFileSize(path);
    if (fileSize == 0 || fileSize > 0xFFFFFFFFu)
    {
        return false;
    }
    // The headers are tested against the file's length before anything is allocated; the rows
    // then pass through one reused stripe, so the file never sits whole in memory.
    unsigned char headers[bmp::HEADERS_SIZE];
    BmpLayout layout;
    // The order matters: readLayout needs the 54 bytes, createImage needs the tested layout, and
    // the seek skips whatever lies between the headers and pixelOffset.
    if (file->read(headers, sizeof(headers)) != sizeof(headers) ||
        !readLayout(headers, static_cast<uint32>(fileSize), layout) || !createImage(layout, image) ||
        !file->seek(static_cast<sint64>(layout.pixelOffset), platform::fs::StdFile::SeekOrigin::Begin))
    {
        return false;
    }
    const uint64 stripeRows = bmp::stripeRows(layout.rowSize, layout.height);
    const size_t stripeBytes = static_cast<size_t>(stripeRows * layout.rowSize);
    // Allocated with nothrow, so a stripe beyond available memory becomes a false return rather
    // than an exception.
    std::unique_ptr<unsigned char[]> stripe(new (std::nothrow) unsigned char[stripeBytes]);
    if (!stripe)
    {
        return false;
    }
    for (uint32 row = 0; row < layout.height;)
    {
        // Example: height 10 with stripes of 4 rows reads 4, 4, then 2 rows; row tells storeRows
        // which file row each stripe starts at.
        const uint32 rows = static_cast<uint32>(std::min<uint64>(stripeRows, layout.height - row));
        const size_t bytes = static_cast<size_t>(rows * layout.rowSize);
        // A short read ends the load, and rows already stored stay in the image.
        if (file->read(stripe.get(), bytes) != bytes)
        {
            return false;
        }
        storeRows(layout, stripe.get(), row, rows, image);
        row += rows;
    }
    return true;
}

bool qelImageLoaderBMP::loadBuffer(const unsigned char* data, uint32 size, qelNativeImage& image)
{
    BmpLayout layout;
    // size is tested against the 54 header bytes before readLayout reads them; readLayout's bounds
    // test then keeps every row that storeRows reads within size.
    if (data == nullptr || size < bmp::HEADERS_SIZE || !readLayout(data, size, layout) || !createImage(layout, image))
    {
        return false;
    }
    storeRows(layout, data + layout.pixelOffset, 0, layout.height, image);
    return true;
}

unsigned char qelImageLoaderBMP::getRowPadding(unsigned char bytesPerPixel, uint32 width, uint32)
{
    // Computed in 64 bits. Example: width 5 at 3 bytes gives 15, 15 % 4 = 3, padding 1; width 4
    // gives 12, and the outer % 4 turns 4 - 0 into 0.
    const uint64 rowBytes = static_cast<uint64>(width) * bytesPerPixel;
    return static_cast<unsigned char>((4 - rowBytes % 4) % 4);
}

bool qelImageLoaderBMP::convert32bppTo24bpp(const qelMemoryBuffer& source, qelMemoryBuffer& target)
{
    const uint32 sourceSize = source.getSize();
    const unsigned char* from = source.getBuffer();
    // Only the bit count and dimensions are read; compression and pixelOffset go untested, and the
    // rows are read from right after the 54 header bytes.
    if (from == nullptr || sourceSize < bmp::HEADERS_SIZE || bmp::read16(from + bmp::AT_BIT_COUNT) != 32)
    {
        return false;
    }
    const sint32 width = static_cast<sint32>(bmp::read32(from + bmp::AT_WIDTH));
    const sint32 height = static_cast<sint32>(bmp::read32(from + bmp::AT_HEIGHT));
    if (width <= 0 || height <= 0)
    {
        return false;
    }
    const uint64 rowSize = bmp::paddedRowSize(static_cast<uint64>(width), 3);
    const uint64 imageSize = rowSize * static_cast<uint64>(height);
    // 32-bit rows need no padding, so the source must hold width * height * 4 bytes after the
    // headers; all three sizes are 64-bit, so the tests themselves cannot wrap.
    const uint64 sourceNeeded = bmp::HEADERS_SIZE + static_cast<uint64>(width) * static_cast<uint64>(height) * 4;
    if (imageSize + bmp::HEADERS_SIZE > 0xFFFFFFFFu || sourceNeeded > sourceSize)
    {
        return false;
    }
    const uint32 targetSize = static_cast<uint32>(imageSize + bmp::HEADERS_SIZE);
    // The same buffer is refused because the target is allocated before any source pixel is read.
    if (&target == &source || !target.allocate(targetSize) || target.getSize() != targetSize)
    {
        return false;
    }
    unsigned char* to = target.getBuffer();
    // The copied headers keep every other source field, such as pixelOffset and compression; only
    // bit count, image size and file size are rewritten.
    std::memcpy(to, from, bmp::HEADERS_SIZE);
    bmp::write16(to + bmp::AT_BIT_COUNT, 24);
    bmp::write32(to + bmp::AT_IMAGE_SIZE, static_cast<uint32>(imageSize));
    bmp::write32(to + bmp::AT_FILE_SIZE, targetSize);
    const unsigned char* in = from + bmp::HEADERS_SIZE;
    unsigned char* row = to + bmp::HEADERS_SIZE;
    const size_t pixelBytes = static_cast<size_t>(width) * 3;
    for (sint32 y = 0; y < height; ++y, row += rowSize)
    {
        unsigned char* out = row;
        // Each pixel keeps its first three bytes and drops the fourth.
        for (sint32 x = 0; x < width; ++x, in += 4, out += 3)
        {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
        // Clears the rowSize - width * 3 padding bytes at each row's end, for example 3 bytes for
        // width 3 when rowSize is 12.
        std::memset(row + pixelBytes, 0, static_cast<size_t>(rowSize) - pixelBytes);
    }
    return true;
}
} // namespace imaging
} // namespace QELLIB
