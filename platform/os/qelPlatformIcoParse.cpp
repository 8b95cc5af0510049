#include "internal/qelPlatformIco.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace QELLIB
{
namespace platform
{
namespace internal
{
namespace
{
constexpr uint64 DIRECTORY_BYTES = 6;
constexpr uint64 ENTRY_BYTES = 16;
constexpr uint64 INFO_HEADER_BYTES = 40;
constexpr uint64 PNG_HEADER_BYTES = 33; // signature, then the IHDR chunk: length, type, 13 bytes, CRC
constexpr uint32 WHITE = 0x00FFFFFF;
const unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Chunks of a PNG icon are small; a larger one (text, profiles) is refused rather than held.
constexpr png_alloc_size_t PNG_CHUNK_LIMIT = 1u << 20;

uint16 le16(const unsigned char* at)
{
    return static_cast<uint16>(at[0] | (at[1] << 8));
}

uint32 le32(const unsigned char* at)
{
    return uint32(at[0]) | (uint32(at[1]) << 8) | (uint32(at[2]) << 16) | (uint32(at[3]) << 24);
}

uint32 be32(const unsigned char* at)
{
    return (uint32(at[0]) << 24) | (uint32(at[1]) << 16) | (uint32(at[2]) << 8) | uint32(at[3]);
}

// An entry that passed the checks: where its bytes are and what its header says.
struct Entry
{
    const unsigned char* data = nullptr;
    uint64 size = 0;
    sint32 width = 0;
    sint32 height = 0;
    uint32 depth = 0; // bits per pixel; 32 for PNG
    bool png = false;
    // BMP only: offsets inside data, palette entries, and whether the AND mask is there.
    uint64 paletteAt = 0;
    uint32 paletteCount = 0;
    uint64 imageAt = 0;
    uint64 imageStride = 0;
    uint64 maskAt = 0;
    uint64 maskStride = 0;
    bool hasMask = false;
};

// Bytes per row of a bottom-up DIB row, padded to 4 bytes.
uint64 dibStride(uint64 width, uint64 bits)
{
    return (width * bits + 31) / 32 * 4;
}

bool sideInRange(sint64 side)
{
    return side >= 1 && side <= ICO_MAX_SIDE;
}

bool checkPng(Entry& entry, sint32 directoryWidth, sint32 directoryHeight)
{
    const unsigned char* d = entry.data;
    if (entry.size < PNG_HEADER_BYTES || be32(d + 8) != 13 || std::memcmp(d + 12, "IHDR", 4) != 0)
    {
        return false;
    }
    const uint32 width = be32(d + 16);
    const uint32 height = be32(d + 20);
    if (!sideInRange(width) || !sideInRange(height) || sint32(width) != directoryWidth ||
        sint32(height) != directoryHeight)
    {
        return false;
    }
    entry.width = sint32(width);
    entry.height = sint32(height);
    entry.depth = 32;
    entry.png = true;
    return true;
}

bool checkBmp(Entry& entry, sint32 directoryWidth, sint32 directoryHeight)
{
    const unsigned char* d = entry.data;
    if (entry.size < INFO_HEADER_BYTES)
    {
        return false;
    }
    const uint64 headerBytes = le32(d);
    const sint64 width = static_cast<sint32>(le32(d + 4));
    const sint64 doubleHeight = static_cast<sint32>(le32(d + 8));
    const uint32 bits = le16(d + 14);
    const uint32 compression = le32(d + 16);
    const uint64 coloursUsed = le32(d + 32);
    if (headerBytes < INFO_HEADER_BYTES || headerBytes > entry.size || compression != 0 || doubleHeight % 2 != 0)
    {
        return false;
    }
    const sint64 height = doubleHeight / 2;
    if (!sideInRange(width) || !sideInRange(height) || width != directoryWidth || height != directoryHeight)
    {
        return false;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    {
        return false;
    }
    uint64 paletteCount = coloursUsed;
    if (bits <= 8)
    {
        const uint64 most = uint64(1) << bits;
        if (paletteCount == 0)
        {
            paletteCount = most;
        }
        if (paletteCount > most)
        {
            return false;
        }
    }
    // Above 8 bits a non-zero biClrUsed announces a table that is skipped.
    const uint64 paletteAt = headerBytes;
    const uint64 imageAt = paletteAt + paletteCount * 4;
    const uint64 imageStride = dibStride(uint64(width), bits);
    const uint64 maskAt = imageAt + imageStride * uint64(height);
    const uint64 maskStride = dibStride(uint64(width), 1);
    const uint64 end = maskAt + maskStride * uint64(height);
    // Every term is below 2^36, so none of the sums wraps.
    if (maskAt > entry.size)
    {
        return false;
    }
    entry.hasMask = end <= entry.size;
    if (!entry.hasMask && bits != 32)
    {
        return false;
    }
    entry.width = sint32(width);
    entry.height = sint32(height);
    entry.depth = bits;
    entry.png = false;
    entry.paletteAt = paletteAt;
    entry.paletteCount = bits <= 8 ? uint32(paletteCount) : 0;
    entry.imageAt = imageAt;
    entry.imageStride = imageStride;
    entry.maskAt = maskAt;
    entry.maskStride = maskStride;
    return true;
}

// The directory's entry count when the header is sound and the directory lies inside the bytes;
// 0 otherwise.
uint32 directoryCount(const unsigned char* bytes, uint64 size)
{
    if (bytes == nullptr || size < DIRECTORY_BYTES || le16(bytes) != 0 || le16(bytes + 2) != 1)
    {
        return 0;
    }
    const uint32 count = le16(bytes + 4);
    return DIRECTORY_BYTES + ENTRY_BYTES * count <= size ? count : 0;
}

// Entry index of the directory (directoryCount said it is there) when it is a candidate.
bool checkEntry(const unsigned char* bytes, uint64 size, uint32 index, Entry& entry)
{
    const unsigned char* record = bytes + DIRECTORY_BYTES + ENTRY_BYTES * index;
    const sint32 directoryWidth = record[0] == 0 ? 256 : record[0];
    const sint32 directoryHeight = record[1] == 0 ? 256 : record[1];
    const uint64 length = le32(record + 8);
    const uint64 offset = le32(record + 12);
    if (offset > size || length > size - offset)
    {
        return false;
    }
    entry = Entry();
    entry.data = bytes + offset;
    entry.size = length;
    if (length >= sizeof(PNG_SIGNATURE) && std::memcmp(entry.data, PNG_SIGNATURE, sizeof(PNG_SIGNATURE)) == 0)
    {
        return checkPng(entry, directoryWidth, directoryHeight);
    }
    return checkBmp(entry, directoryWidth, directoryHeight);
}

// The entry nearest width x height, then the deepest, then the first: false when none is a candidate.
bool chooseEntry(const unsigned char* bytes, uint64 size, sint32 width, sint32 height, Entry& chosen)
{
    const uint32 count = directoryCount(bytes, size);
    bool found = false;
    sint64 bestDistance = 0;
    for (uint32 i = 0; i < count; ++i)
    {
        Entry entry;
        if (!checkEntry(bytes, size, i, entry))
        {
            continue;
        }
        const sint64 dx = sint64(entry.width) - width;
        const sint64 dy = sint64(entry.height) - height;
        const sint64 distance = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
        if (!found || distance < bestDistance || (distance == bestDistance && entry.depth > chosen.depth))
        {
            chosen = entry;
            bestDistance = distance;
            found = true;
        }
    }
    return found;
}

// A BMP entry decoded at its own size, top row first. mask and image hold one byte per pixel (0 or
// 1); image is used by monochrome entries only (1 = white), colour by the others.
struct Decoded
{
    sint32 width = 0;
    sint32 height = 0;
    bool monochrome = false;
    std::vector<uint32> colour;
    std::vector<unsigned char> mask;
    std::vector<unsigned char> image;
};

void decodeBmp(const Entry& entry, Decoded& out)
{
    const size_t width = size_t(entry.width);
    const size_t height = size_t(entry.height);
    const unsigned char* palette = entry.data + entry.paletteAt;
    out.width = entry.width;
    out.height = entry.height;
    out.monochrome = entry.depth == 1;
    out.mask.assign(width * height, 0);
    if (out.monochrome)
    {
        out.image.assign(width * height, 0);
    }
    else
    {
        out.colour.assign(width * height, 0);
    }
    for (size_t y = 0; y < height; ++y)
    {
        const size_t stored = height - 1 - y; // rows are bottom-up
        const unsigned char* row = entry.data + entry.imageAt + entry.imageStride * stored;
        for (size_t x = 0; x < width; ++x)
        {
            uint32 colour = 0;
            uint32 alpha = 0;
            if (entry.depth <= 8)
            {
                const size_t bit = x * entry.depth;
                const uint32 shift = 8 - entry.depth - uint32(bit % 8);
                const uint32 index = (row[bit / 8] >> shift) & ((1u << entry.depth) - 1);
                colour = index < entry.paletteCount ? le32(palette + size_t(index) * 4) & WHITE : 0;
            }
            else
            {
                const unsigned char* pixel = row + x * (entry.depth / 8);
                colour = uint32(pixel[0]) | (uint32(pixel[1]) << 8) | (uint32(pixel[2]) << 16);
                alpha = entry.depth == 32 ? pixel[3] : 0;
            }
            if (out.monochrome)
            {
                out.image[y * width + x] = colour == WHITE ? 1 : 0;
            }
            else
            {
                out.colour[y * width + x] = colour | (alpha << 24);
            }
            if (entry.hasMask)
            {
                const unsigned char* maskRow = entry.data + entry.maskAt + entry.maskStride * stored;
                out.mask[y * width + x] = (maskRow[x / 8] >> (7 - x % 8)) & 1;
            }
            else
            {
                out.mask[y * width + x] = alpha == 0 ? 1 : 0;
            }
        }
    }
}

// Where libpng reads the entry's bytes from.
struct PngSource
{
    const unsigned char* data;
    size_t size;
    size_t at;
};

void readPngBytes(png_structp png, png_bytep out, size_t count)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->at)
    {
        png_error(png, "entry truncated");
    }
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
}

void failPng(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignorePngWarning(png_structp, png_const_charp)
{
}

// libpng reports errors by longjmp to the setjmp below, which must not skip a destructor: nothing
// here has one. rgba has room for width x height x 4 bytes, rows for height pointers, both made by
// the caller. True with rgba holding the pixels, top row first, as red, green, blue, alpha.
bool decodePngPixels(PngSource* source, uint32 width, uint32 height, unsigned char* rgba, png_bytep* rows)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failPng, ignorePngWarning);
    if (png == nullptr)
    {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_user_limits(png, ICO_MAX_SIDE, ICO_MAX_SIDE);
    png_set_chunk_malloc_max(png, PNG_CHUNK_LIMIT);
    png_set_read_fn(png, source, readPngBytes);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (uint32 y = 0; y < height; ++y)
    {
        rows[y] = rgba + size_t(y) * width * 4;
    }
    png_read_image(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The entry's pixels as red, green, blue, alpha bytes, top row first; null when libpng refused them.
// Not zeroed first: libpng writes every byte.
std::unique_ptr<unsigned char[]> decodePng(const Entry& entry)
{
    const size_t width = size_t(entry.width);
    const size_t height = size_t(entry.height);
    std::unique_ptr<unsigned char[]> rgba(new unsigned char[width * height * 4]);
    png_bytep rows[ICO_MAX_SIDE];
    PngSource source{entry.data, size_t(entry.size), 0};
    if (!decodePngPixels(&source, uint32(width), uint32(height), rgba.get(), rows))
    {
        rgba.reset();
    }
    return rgba;
}

// Sets bit x of a createIcon mask row.
void setMaskBit(unsigned char* row, size_t x)
{
    row[x / 8] = static_cast<unsigned char>(row[x / 8] | (0x80 >> (x % 8)));
}

// The decoded entry scaled to width x height: target x takes source floor(x * w / W), rows alike.
void scale(const Decoded& source, sint32 width, sint32 height, IcoPicture& picture)
{
    const size_t w = size_t(width);
    const size_t h = size_t(height);
    const size_t rowBytes = (w + 7) / 8;
    std::vector<size_t> fromX(w);
    for (size_t x = 0; x < w; ++x)
    {
        fromX[x] = size_t(uint64(x) * uint64(source.width) / w);
    }
    picture.width = width;
    picture.height = height;
    picture.colour.clear();
    picture.mask.assign(rowBytes * h * (source.monochrome ? 2 : 1), 0);
    if (!source.monochrome)
    {
        picture.colour.assign(w * h, 0);
    }
    for (size_t y = 0; y < h; ++y)
    {
        const size_t fromRow = size_t(uint64(y) * uint64(source.height) / h) * size_t(source.width);
        for (size_t x = 0; x < w; ++x)
        {
            const size_t from = fromRow + fromX[x];
            if (source.mask[from] != 0)
            {
                setMaskBit(&picture.mask[y * rowBytes], x);
            }
            if (source.monochrome)
            {
                if (source.image[from] != 0)
                {
                    setMaskBit(&picture.mask[(h + y) * rowBytes], x);
                }
            }
            else
            {
                picture.colour[y * w + x] = source.colour[from];
            }
        }
    }
}
// The same for a PNG entry's RGBA pixels: the mask is 1 where alpha is 0.
void scaleRgba(const unsigned char* rgba, sint32 sourceWidth, sint32 sourceHeight, sint32 width, sint32 height,
               IcoPicture& picture)
{
    const size_t w = size_t(width);
    const size_t h = size_t(height);
    const size_t rowBytes = (w + 7) / 8;
    picture.width = width;
    picture.height = height;
    picture.colour.assign(w * h, 0);
    picture.mask.assign(rowBytes * h, 0);
    for (size_t y = 0; y < h; ++y)
    {
        const unsigned char* row = rgba + size_t(uint64(y) * uint64(sourceHeight) / h) * size_t(sourceWidth) * 4;
        for (size_t x = 0; x < w; ++x)
        {
            const unsigned char* pixel = row + size_t(uint64(x) * uint64(sourceWidth) / w) * 4;
            picture.colour[y * w + x] =
                (uint32(pixel[3]) << 24) | (uint32(pixel[0]) << 16) | (uint32(pixel[1]) << 8) | pixel[2];
            if (pixel[3] == 0)
            {
                setMaskBit(&picture.mask[y * rowBytes], x);
            }
        }
    }
}
} // namespace

bool icoHasEntry(const unsigned char* bytes, uint64 size)
{
    const uint32 count = directoryCount(bytes, size);
    for (uint32 i = 0; i < count; ++i)
    {
        Entry entry;
        if (checkEntry(bytes, size, i, entry))
        {
            return true;
        }
    }
    return false;
}

int readIco(const unsigned char* bytes, uint64 size, sint32 width, sint32 height, IcoPicture& picture)
{
    Entry entry;
    if (!sideInRange(width) || !sideInRange(height) || !chooseEntry(bytes, size, width, height, entry))
    {
        return EINVAL;
    }
    try
    {
        if (entry.png)
        {
            const std::unique_ptr<unsigned char[]> rgba = decodePng(entry);
            if (!rgba)
            {
                return EINVAL;
            }
            scaleRgba(rgba.get(), entry.width, entry.height, width, height, picture);
            return 0;
        }
        Decoded decoded;
        decodeBmp(entry, decoded);
        scale(decoded, width, height, picture);
        return 0;
    }
    catch (const std::bad_alloc&)
    {
        return ENOMEM;
    }
}
} // namespace internal
} // namespace platform
} // namespace QELLIB
