#pragma once
// The bitmap file's two headers (14-byte file header, 40-byte info header) as the BMP plug-ins and
// screen capture read and write them: field by field, little-endian, whatever the host's order.
// Not installed.

#include "qelTypes.h"

#include <cstring>

namespace QELLIB
{
namespace imaging
{
namespace internal
{
namespace bmp
{
constexpr uint32 HEADERS_SIZE = 54;
constexpr uint32 INFO_HEADER_SIZE = 40;
constexpr uint16 FILE_TYPE = 0x4D42; // "BM"
constexpr uint32 COMPRESSION_NONE = 0;
constexpr uint32 COMPRESSION_BITFIELDS = 3;

// Field offsets from the start of the file.
constexpr uint32 AT_TYPE = 0;
constexpr uint32 AT_FILE_SIZE = 2;
constexpr uint32 AT_PIXEL_OFFSET = 10;
constexpr uint32 AT_HEADER_SIZE = 14;
constexpr uint32 AT_WIDTH = 18;
constexpr uint32 AT_HEIGHT = 22;
constexpr uint32 AT_PLANES = 26;
constexpr uint32 AT_BIT_COUNT = 28;
constexpr uint32 AT_COMPRESSION = 30;
constexpr uint32 AT_IMAGE_SIZE = 34;
constexpr uint32 AT_X_PELS = 38;
constexpr uint32 AT_Y_PELS = 42;
constexpr uint32 AT_COLORS_USED = 46;
constexpr uint32 AT_COLORS_IMPORTANT = 50;

inline uint16 read16(const unsigned char* at)
{
    return static_cast<uint16>(at[0] | at[1] << 8);
}

inline uint32 read32(const unsigned char* at)
{
    return static_cast<uint32>(at[0]) | static_cast<uint32>(at[1]) << 8 | static_cast<uint32>(at[2]) << 16 |
           static_cast<uint32>(at[3]) << 24;
}

inline void write16(unsigned char* at, uint16 value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

inline void write32(unsigned char* at, uint32 value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
    at[2] = static_cast<unsigned char>(value >> 16);
    at[3] = static_cast<unsigned char>(value >> 24);
}

// The 14-byte file header: "BM", the file size, two reserved zeros, the pixel offset.
inline void writeFileHeader(unsigned char* file, uint32 fileSize, uint32 pixelOffset)
{
    write16(file + AT_TYPE, FILE_TYPE);
    write32(file + AT_FILE_SIZE, fileSize);
    write32(file + 6, 0);
    write32(file + AT_PIXEL_OFFSET, pixelOffset);
}

// Bytes of one row padded to a multiple of 4; in 64 bits, so no width wraps it.
inline uint64 paddedRowSize(uint64 width, uint32 bytesPerPixel)
{
    return (width * bytesPerPixel + 3) & ~uint64(3);
}
// One row of width pixels between the file's order (blue, green, red[, alpha]) and the image's
// (red, green, blue[, alpha]): the same swap both ways. 1 and 2 bytes per pixel are copied.
inline void convertRow(const unsigned char* from, unsigned char* to, uint32 width, uint32 bytesPerPixel)
{
    switch (bytesPerPixel)
    {
    case 3:
        for (uint32 x = 0; x < width; ++x, from += 3, to += 3)
        {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
        break;
    case 4:
        for (uint32 x = 0; x < width; ++x, from += 4, to += 4)
        {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = from[3];
        }
        break;
    default:
        std::memcpy(to, from, static_cast<size_t>(width) * bytesPerPixel);
        break;
    }
}

// Rows pass through a stripe of about this many bytes between a file and an image.
constexpr uint64 STRIPE_BYTES = 256 * 1024;

// Whole rows of rowSize bytes in one stripe: at least 1, at most rows.
inline uint64 stripeRows(uint64 rowSize, uint64 rows)
{
    const uint64 fit = rowSize == 0 ? rows : STRIPE_BYTES / rowSize;
    return fit < 1 ? 1 : (fit > rows ? rows : fit);
}
} // namespace bmp
} // namespace internal
} // namespace imaging
} // namespace QELLIB
