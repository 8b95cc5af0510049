/*
 * Builds a Windows bitmap from an Rgb image in memory. The headers go into a stack array, with a
 * 256-entry gray palette for 8 bits or three RGB565 masks for 16 bits. The rows are then converted
 * bottom row first into a heap stripe holding several rows, and written out one stripe at a time.
 * Every check and both allocations come before the file is opened. A failing write ends the row
 * loop, but the close still runs and its result counts too.
 */
#include "qelImageSaverBMP.h"

#include "qelListString.h"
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
// 256 palette entries of 4 bytes each, written only for 8-bit files.
constexpr uint32 PALETTE_SIZE = 1024;
// Three 4-byte masks, written only for 16-bit files.
constexpr uint32 MASKS_SIZE = 12;
// Written into both resolution fields only for 8- and 16-bit files; 24- and 32-bit files get 0
// there.
constexpr uint32 PELS_PER_METRE = 2835;
// RGB565, the order qelNativeImage stores 16-bit pixels in.
constexpr uint32 RED_MASK_565 = 0xF800;
constexpr uint32 GREEN_MASK_565 = 0x07E0;
constexpr uint32 BLUE_MASK_565 = 0x001F;
} // namespace

qelImageSaverBMP::qelImageSaverBMP()
{
}

qelImageSaverBMP::qelImageSaverBMP(const qelImageSaverBMP& other) : qelImageSaver(other)
{
}

qelImageSaverBMP::~qelImageSaverBMP()
{
}

qelImageSaverBMP& qelImageSaverBMP::operator=(const qelImageSaverBMP& other)
{
    qelImageSaver::operator=(other);
    return *this;
}

const char* qelImageSaverBMP::getName()
{
    return "BMP image saver v1.0";
}

void qelImageSaverBMP::getManagedExtentions(qelListString& extensions)
{
    extensions.clear();
    extensions.add(qelString("bmp"));
}

bool qelImageSaverBMP::save(const char* path, const qelNativeImage& image)
{
    // Grayscale and Indexed images are refused even at 8 bits; an 8-bit Rgb image gets the gray
    // palette, so each byte is read back as a gray level.
    const uint32 bitCount = image.getBitsPerPixel();
    if (path == nullptr || image.getMode() != qelImage::Mode::Rgb ||
        (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32))
    {
        return false;
    }
    const uint32 bytesPerPixel = bitCount / 8;
    const uint32 width = image.getWidth();
    const uint32 height = image.getHeight();
    const uint64 imageRow = static_cast<uint64>(width) * bytesPerPixel;
    // A caller may have resized the pixel buffer; rows are read only from a whole one.
    if (image.getImageBuffer().getSize() != imageRow * height)
    {
        return false;
    }
    // Where the pixels start. With the 66 of the 16-bit case, 24 and 32 bits give 54 and 8 bits
    // give 54 + 1024 = 1078.
    const uint32 pixelOffset =
        bmp::HEADERS_SIZE + (bitCount == 8 ? PALETTE_SIZE : 0) + (bitCount == 16 ? MASKS_SIZE : 0);
    // Each file row is padded, so 3 pixels at 24 bits take 9 image bytes but 12 file bytes, and
    // the last 3 are zeroed below.
    const uint64 rowSize = bmp::paddedRowSize(width, bytesPerPixel);
    const uint64 imageSize = rowSize * height;
    // The file-size field is 32 bits wide, so a larger file is refused here, before anything is
    // written.
    if (pixelOffset + imageSize > 0xFFFFFFFFu)
    {
        return false;
    }
    const uint32 fileSize = static_cast<uint32>(pixelOffset + imageSize);
    // The rows go out through one reused stripe, so the file never sits whole in memory; both
    // buffers exist before the file is opened.
    const uint64 stripeRows = bmp::stripeRows(rowSize, height);
    std::unique_ptr<unsigned char[]> stripe(
        new (std::nothrow) unsigned char[static_cast<size_t>(stripeRows * rowSize)]);
    // Sized for the largest case, the palette. The 16-bit masks use only the first 12 bytes after
    // the headers, and 24/32 bits use none.
    unsigned char headers[bmp::HEADERS_SIZE + PALETTE_SIZE];
    if (!stripe)
    {
        return false;
    }
    const bool lowDepth = bitCount == 8 || bitCount == 16;
    bmp::writeFileHeader(headers, fileSize, pixelOffset);
    bmp::write32(headers + bmp::AT_HEADER_SIZE, bmp::INFO_HEADER_SIZE);
    bmp::write32(headers + bmp::AT_WIDTH, width);
    bmp::write32(headers + bmp::AT_HEIGHT, height);
    bmp::write16(headers + bmp::AT_PLANES, 1);
    bmp::write16(headers + bmp::AT_BIT_COUNT, static_cast<uint16>(bitCount));
    bmp::write32(headers + bmp::AT_COMPRESSION, bitCount == 16 ? bmp::COMPRESSION_BITFIELDS : bmp::COMPRESSION_NONE);
    bmp::write32(headers + bmp::AT_IMAGE_SIZE, static_cast<uint32>(imageSize));
    bmp::write32(headers + bmp::AT_X_PELS, lowDepth ? PELS_PER_METRE : 0);
    bmp::write32(headers + bmp::AT_Y_PELS, lowDepth ? PELS_PER_METRE : 0);
    // Only the 8-bit file declares its 256 palette entries; 0 in both fields for the other depths.
    bmp::write32(headers + bmp::AT_COLORS_USED, bitCount == 8 ? 256 : 0);
    bmp::write32(headers + bmp::AT_COLORS_IMPORTANT, bitCount == 8 ? 256 : 0);
    if (bitCount == 8)
    {
        unsigned char* entry = headers + bmp::HEADERS_SIZE;
        for (uint32 i = 0; i < 256; ++i, entry += 4)
        {
            // Entry i is the gray (i, i, i) with its fourth byte 0, so pixel value i reads as that
            // gray.
            entry[0] = entry[1] = entry[2] = static_cast<unsigned char>(i);
            entry[3] = 0;
        }
    }
    else if (bitCount == 16)
    {
        bmp::write32(headers + bmp::HEADERS_SIZE, RED_MASK_565);
        bmp::write32(headers + bmp::HEADERS_SIZE + 4, GREEN_MASK_565);
        bmp::write32(headers + bmp::HEADERS_SIZE + 8, BLUE_MASK_565);
    }

    std::unique_ptr<platform::fs::StdFile> stream = platform::fs::StdFile::open(path, "wb");
    if (!stream)
    {
        return false;
    }
    // Only the first pixelOffset bytes of headers are written, so the unused palette space of 16-,
    // 24- and 32-bit files never reaches the file.
    bool written = stream->write(headers, pixelOffset) == pixelOffset;
    // File row j holds image row height - 1 - j; padding bytes are 0.
    const unsigned char* pixels = image.getImageBuffer().getBuffer();
    const size_t pixelBytes = static_cast<size_t>(imageRow);
    for (uint32 j = 0; written && j < height;)
    {
        // The last stripe may be shorter. For example, height 10 with stripeRows 4 writes 4, 4 and
        // then 2 rows.
        const uint32 rows = static_cast<uint32>(std::min<uint64>(stripeRows, height - j));
        for (uint32 i = 0; i < rows; ++i)
        {
            unsigned char* row = stripe.get() + i * rowSize;
            // For a zero-width image there are no pixel bytes to convert, and each row is only
            // padding.
            if (pixelBytes != 0)
            {
                // convertRow fills the first pixelBytes bytes of the file row from image row
                // height - 1 - (j + i), so file row 0 comes from the image's last row.
                bmp::convertRow(pixels + (height - 1 - (j + i)) * pixelBytes, row, width, bytesPerPixel);
            }
            std::memset(row + pixelBytes, 0, static_cast<size_t>(rowSize) - pixelBytes);
        }
        const size_t bytes = static_cast<size_t>(rows * rowSize);
        written = stream->write(stripe.get(), bytes) == bytes;
        j += rows;
    }
    // Small writes on Linux fail only at the close: both count.
    const bool closed = stream->close();
    // The close runs even after a failed write, and a failure in either makes the save false.
    return written && closed;
}
} // namespace imaging
} // namespace QELLIB
