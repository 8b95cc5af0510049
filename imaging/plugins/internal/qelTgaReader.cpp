/*
 * Decodes TGA images of types 1, 2, 3, 9, 10 and 11 into packed texels. A TgaStream first parses
 * and checks the 18-byte header, skips the identification field and reads any colour map, all
 * through a BlockReader that buffers the file in 64 KiB blocks. decode() then fills the texels
 * through decodePlain or decodeRunLength, with toTexel turning each stored value into red, green,
 * blue, alpha or gray bytes. readTgaStream returns the texels in file row order in a new
 * TgaTexture. readTgaImage decodes into a qelNativeImage's buffer and flips the rows there.
 */
#include "internal/qelTgaReader.h"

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
// The fixed header comes before the identification field, the colour map and the pixels, in that
// order.
constexpr size_t HEADER_SIZE = 18;
// BlockReader keeps one block of this size inline; requests at least this large skip the block.
constexpr size_t BLOCK_SIZE = 64 * 1024;

struct TgaHeader
{
    uint8 idLength;
    uint8 colorMapType;
    uint8 imageType;
    uint16 colorMapLength;
    uint8 colorMapEntrySize;
    uint16 width;
    uint16 height;
    uint8 pixelDepth;
};

// 16-bit fields are little-endian, so header bytes 12 and 13 holding 0x20 0x01 give a width of
// 0x0120, that is 288.
TgaHeader parseHeader(const unsigned char* bytes)
{
    TgaHeader header;
    header.idLength = bytes[0];
    header.colorMapType = bytes[1];
    header.imageType = bytes[2];
    header.colorMapLength = static_cast<uint16>(bytes[5] | bytes[6] << 8);
    header.colorMapEntrySize = bytes[7];
    header.width = static_cast<uint16>(bytes[12] | bytes[13] << 8);
    header.height = static_cast<uint16>(bytes[14] | bytes[15] << 8);
    header.pixelDepth = bytes[16];
    return header;
}

// Reads the stream in blocks, so that decoding never pays a library call per pixel.
class BlockReader
{
public:
    explicit BlockReader(FILE* file) : mFile(file) {}

    // Exactly count bytes into out; false when the stream ends first.
    bool read(unsigned char* out, size_t count)
    {
        // Buffered bytes are used first. The rest is either read straight from the file when it is
        // at least a block, with the block then left empty, or served after a refill through
        // recursion, which stops when fill() finds nothing. Example: with 100 buffered and 300
        // asked, 100 are copied, the block is refilled, and 200 come from it.
        const size_t buffered = mEnd - mPos;
        if (count <= buffered)
        {
            std::memcpy(out, mBlock + mPos, count);
            mPos += count;
            return true;
        }
        std::memcpy(out, mBlock + mPos, buffered);
        mPos = mEnd;
        out += buffered;
        count -= buffered;
        if (count >= BLOCK_SIZE)
        {
            return std::fread(out, 1, count, mFile) == count;
        }
        if (!fill())
        {
            return false;
        }
        return read(out, count);
    }

    // One byte; false at the end of the stream.
    bool readByte(unsigned char& byte)
    {
        // A failed refill leaves mPos and mEnd at 0, so the next call tries the file again.
        if (mPos == mEnd && !fill())
        {
            return false;
        }
        byte = mBlock[mPos++];
        return true;
    }

    bool skip(size_t count)
    {
        // Skipped bytes go through read() in pieces of at most 256, so they are taken from the
        // block like any others; a stream that ends early fails the skip.
        unsigned char scratch[256];
        while (count > 0)
        {
            const size_t step = count < sizeof(scratch) ? count : sizeof(scratch);
            if (!read(scratch, step))
            {
                return false;
            }
            count -= step;
        }
        return true;
    }

private:
    bool fill()
    {
        // Callers reach here only when the block is used up. A result of 0 bytes from fread,
        // whether at the end or on an error, returns false.
        mPos = 0;
        mEnd = std::fread(mBlock, 1, BLOCK_SIZE, mFile);
        return mEnd > 0;
    }

    FILE* mFile;
    size_t mPos = 0;
    size_t mEnd = 0;
    unsigned char mBlock[BLOCK_SIZE];
};

// How one stored pixel value becomes a texel.
enum class PixelKind
{
    MapIndex, // 1 byte, an index into the 24-bit colour map
    Bgr16,    // 2 bytes, x1555
    Bgr24,
    Bgra32,
    Gray8,
    GrayAlpha16,
};

// How many bytes one pixel takes in the file. For MapIndex and Bgr16 this differs from the 3 texel
// bytes the pixel becomes.
size_t storedBytes(PixelKind kind)
{
    switch (kind)
    {
    case PixelKind::MapIndex:
    case PixelKind::Gray8:
        return 1;
    case PixelKind::Bgr16:
    case PixelKind::GrayAlpha16:
        return 2;
    case PixelKind::Bgr24:
        return 3;
    case PixelKind::Bgra32:
        return 4;
    }
    return 0;
}

// Turns one stored value into its texel; false for an index past the colour map.
bool toTexel(PixelKind kind, const unsigned char* in, const unsigned char* map, size_t mapEntries, unsigned char* out)
{
    switch (kind)
    {
    case PixelKind::MapIndex:
    {
        // Map entries are 3 bytes stored blue, green, red, so entry n starts at byte 3n and is
        // reversed.
        if (in[0] >= mapEntries)
        {
            return false;
        }
        const unsigned char* entry = map + in[0] * 3u;
        out[0] = entry[2];
        out[1] = entry[1];
        out[2] = entry[0];
        return true;
    }
    case PixelKind::Bgr16:
    {
        // Little-endian value with red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4; the
        // top bit is unused and each level is shifted left by 3. Bytes 0x1F 0x7C give 0x7C1F, so
        // red 31, green 0, blue 31 and the texel 248, 0, 248.
        const unsigned value = in[0] + 256u * in[1];
        out[0] = static_cast<unsigned char>(((value >> 10) & 0x1F) << 3);
        out[1] = static_cast<unsigned char>(((value >> 5) & 0x1F) << 3);
        out[2] = static_cast<unsigned char>((value & 0x1F) << 3);
        return true;
    }
    case PixelKind::Bgr24:
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        return true;
    case PixelKind::Bgra32:
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
        return true;
    case PixelKind::Gray8:
        out[0] = in[0];
        return true;
    case PixelKind::GrayAlpha16:
        out[0] = in[0];
        out[1] = in[1];
        return true;
    }
    return false;
}

// Uncompressed pixels: the whole block read at once, then converted in place where the texel is
// the stored value reordered (stored and texel sizes then match).
bool decodePlain(BlockReader& reader, PixelKind kind, const unsigned char* map, size_t mapEntries, size_t pixels,
                 int components, unsigned char* texels)
{
    // Bgr24, Bgra32, Gray8 and GrayAlpha16 store exactly their texel size, so they are read
    // straight into the texels. Only the two colour kinds then need blue and red swapped.
    const size_t stored = storedBytes(kind);
    if (stored == static_cast<size_t>(components))
    {
        if (!reader.read(texels, pixels * stored))
        {
            return false;
        }
        if (kind == PixelKind::Bgr24 || kind == PixelKind::Bgra32)
        {
            unsigned char* texel = texels;
            for (size_t i = 0; i < pixels; ++i, texel += stored)
            {
                const unsigned char blue = texel[0];
                texel[0] = texel[2];
                texel[2] = blue;
            }
        }
        return true;
    }
    // MapIndex and Bgr16 grow to 3 bytes per pixel, so they pass through a chunk on the stack:
    // 3072 pixels per read for MapIndex, 1536 for Bgr16.
    unsigned char chunk[3 * 1024];
    const size_t perChunk = sizeof(chunk) / stored;
    unsigned char* out = texels;
    for (size_t done = 0; done < pixels;)
    {
        const size_t count = pixels - done < perChunk ? pixels - done : perChunk;
        if (!reader.read(chunk, count * stored))
        {
            return false;
        }
        for (size_t i = 0; i < count; ++i, out += components)
        {
            // A colour-map index out of range fails the whole decode, with the texels left partly
            // written.
            if (!toTexel(kind, chunk + i * stored, map, mapEntries, out))
            {
                return false;
            }
        }
        done += count;
    }
    return true;
}

// count copies of one texel of N bytes: a fixed-size copy the compiler turns into plain stores.
template <size_t N>
unsigned char* repeatTexel(const unsigned char* texel, size_t count, unsigned char* out)
{
    for (size_t i = 0; i < count; ++i, out += N)
    {
        std::memcpy(out, texel, N);
    }
    return out;
}

// Run-length packets until the texels are full; what a packet holds past the end is dropped.
bool decodeRunLength(BlockReader& reader, PixelKind kind, const unsigned char* map, size_t mapEntries, size_t pixels,
                     int components, unsigned char* texels)
{
    const size_t stored = storedBytes(kind);
    // Holds the longest raw packet: 128 values of at most 4 bytes each.
    unsigned char values[128 * 4];
    unsigned char* out = texels;
    size_t done = 0;
    while (done < pixels)
    {
        unsigned char packet;
        if (!reader.readByte(packet))
        {
            return false;
        }
        // The low 7 bits hold the count minus 1, so 1 to 128. The high bit marks a run of one
        // value; otherwise that many raw values follow. With 10 pixels left, 0x85 gives a run of
        // 6, and 0x7F gives a raw packet of 128 cut to 10.
        const size_t count = (packet & 0x7Fu) + 1u;
        const size_t kept = pixels - done < count ? pixels - done : count;
        if (packet & 0x80u)
        {
            unsigned char texel[4];
            if (!reader.read(values, stored) || !toTexel(kind, values, map, mapEntries, texel))
            {
                return false;
            }
            switch (components)
            {
            case 1:
                out = repeatTexel<1>(texel, kept, out);
                break;
            case 2:
                out = repeatTexel<2>(texel, kept, out);
                break;
            case 3:
                out = repeatTexel<3>(texel, kept, out);
                break;
            default:
                out = repeatTexel<4>(texel, kept, out);
                break;
            }
        }
        else
        {
            // Only the kept values are read; the rest of a final raw packet stays unread.
            if (!reader.read(values, kept * stored))
            {
                return false;
            }
            for (size_t i = 0; i < kept; ++i, out += components)
            {
                if (!toTexel(kind, values + i * stored, map, mapEntries, out))
                {
                    return false;
                }
            }
        }
        done += kept;
    }
    return true;
}

void printError(const char* format, const char* text, int number)
{
    platform::fs::StdFile& err = platform::fs::StdFile::standardError();
    if (text != nullptr)
    {
        err.print(format, text);
    }
    else
    {
        err.print(format, number);
    }
}
// A stream whose header, identification field and colour map were read and passed every test:
// what its texels are, and their decoding.
class TgaStream
{
public:
    // The reader's block is kept on the heap; a failed allocation leaves mReader null, which
    // open() refuses.
    explicit TgaStream(FILE* file) : mReader(new (std::nothrow) BlockReader(file)) {}

    // False when refused; an unknown type is named on the standard error stream.
    bool open()
    {
        unsigned char headerBytes[HEADER_SIZE];
        if (!mReader || !mReader->read(headerBytes, sizeof(headerBytes)))
        {
            return false;
        }
        const TgaHeader header = parseHeader(headerBytes);
        const uint8 type = header.imageType;
        // Type 0 is refused without a message. Types 9, 10 and 11 are the run-length forms of 1
        // (mapped), 2 (true colour) and 3 (gray), which is why type >= 9 selects run-length.
        if (type == 0)
        {
            return false;
        }
        if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
        {
            printError("error: unknown TGA image type %i!\n", nullptr, type);
            return false;
        }
        const bool mapped = type == 1 || type == 9;
        const bool trueColor = type == 2 || type == 10;
        mRunLength = type >= 9;
        width = header.width;
        height = header.height;
        if (mapped || trueColor)
        {
            // Of the depths accepted below, only 32 gives alpha; 15 and 16 decode to 3 components.
            const bool alpha = header.pixelDepth > 24;
            format = alpha ? TGA_FORMAT_RGBA : TGA_FORMAT_RGB;
            components = alpha ? 4 : 3;
        }
        else
        {
            // A gray image of any depth other than 8 is taken as gray plus alpha, 2 stored bytes
            // per pixel.
            const bool plainGray = header.pixelDepth == 8;
            format = plainGray ? TGA_FORMAT_LUMINANCE : TGA_FORMAT_LUMINANCE_ALPHA;
            components = plainGray ? 1 : 2;
        }
        if (mapped)
        {
            // Mapped pixels must be 8-bit indexes into a present map of 24-bit entries, the only
            // map layout toTexel reads.
            if (header.colorMapType == 0 || header.colorMapEntrySize != 24 || header.pixelDepth != 8)
            {
                return false;
            }
            mKind = PixelKind::MapIndex;
        }
        else if (trueColor)
        {
            switch (header.pixelDepth)
            {
            case 15:
            case 16:
                mKind = PixelKind::Bgr16;
                break;
            case 24:
                mKind = PixelKind::Bgr24;
                break;
            case 32:
                mKind = PixelKind::Bgra32;
                break;
            default:
                return false;
            }
        }
        else
        {
            mKind = header.pixelDepth == 8 ? PixelKind::Gray8 : PixelKind::GrayAlpha16;
        }
        // Width and height are each at most 65535. A 65535 by 65535 image with 4 components needs
        // about 17 GB of texels and is refused, which keeps the size_t casts and the single
        // allocation below 32 bits.
        mPixels = static_cast<uint64>(header.width) * header.height;
        texelBytes = mPixels * static_cast<uint64>(components);
        if (texelBytes > 0xFFFFFFFFu || !mReader->skip(header.idLength))
        {
            return false;
        }
        // A map in a true-colour or gray file still has to be read so that the reader reaches the
        // pixels.
        if (header.colorMapType != 0)
        {
            // Whole bytes per entry: a 15-bit entry takes 2, as TGA writers store it.
            const size_t mapBytes = static_cast<size_t>(header.colorMapLength) * ((header.colorMapEntrySize + 7u) / 8u);
            mMap.reset(new (std::nothrow) unsigned char[mapBytes + 1]);
            if (!mMap || !mReader->read(mMap.get(), mapBytes))
            {
                return false;
            }
            mMapEntries = header.colorMapLength;
        }
        return true;
    }

    // Fills texelBytes bytes of texels, rows in file order.
    bool decode(unsigned char* texels)
    {
        // Must follow a successful open(); mPixels fits in size_t because open() capped
        // texelBytes.
        const size_t count = static_cast<size_t>(mPixels);
        return mRunLength ? decodeRunLength(*mReader, mKind, mMap.get(), mMapEntries, count, components, texels)
                          : decodePlain(*mReader, mKind, mMap.get(), mMapEntries, count, components, texels);
    }

    int width = 0;
    int height = 0;
    int format = 0;
    int components = 0;
    uint64 texelBytes = 0;

private:
    std::unique_ptr<BlockReader> mReader;
    PixelKind mKind = PixelKind::Gray8;
    bool mRunLength = false;
    uint64 mPixels = 0;
    std::unique_ptr<unsigned char[]> mMap;
    size_t mMapEntries = 0;
};

// The file opened for reading, or null after naming it on the standard error stream.
FILE* openTgaFile(const char* path)
{
    FILE* file = path != nullptr ? platform::fs::openCFile(path, "rb") : nullptr;
    if (file == nullptr)
    {
        printError("error: couldn't open \"%s\"!\n", path != nullptr ? path : "(null)", 0);
    }
    return file;
}
} // namespace

TgaTexture* readTgaFile(const char* path)
{
    FILE* file = openTgaFile(path);
    if (file == nullptr)
    {
        return nullptr;
    }
    // readTgaStream leaves the file open, so it is closed here whatever the result.
    TgaTexture* texture = readTgaStream(file);
    std::fclose(file);
    return texture;
}

TgaTexture* readTgaStream(FILE* file)
{
    if (file == nullptr)
    {
        return nullptr;
    }
    TgaStream stream(file);
    // The texture is owned here until decoding succeeds and is then handed to the caller, with
    // rows in file order rather than flipped.
    std::unique_ptr<TgaTexture> texture(new (std::nothrow) TgaTexture());
    if (!texture || !stream.open())
    {
        return nullptr;
    }
    texture->width = stream.width;
    texture->height = stream.height;
    texture->format = stream.format;
    texture->components = stream.components;
    // With zero texels the array is still non-null and decoding zero pixels succeeds, so an empty
    // image yields a texture.
    texture->texels = new (std::nothrow) unsigned char[static_cast<size_t>(stream.texelBytes)];
    if (texture->texels == nullptr || !stream.decode(texture->texels))
    {
        return nullptr;
    }
    return texture.release();
}

bool readTgaImage(FILE* file, qelNativeImage& image)
{
    if (file == nullptr)
    {
        return false;
    }
    TgaStream stream(file);
    if (!stream.open())
    {
        return false;
    }
    const uint32 width = static_cast<uint32>(stream.width);
    const uint32 height = static_cast<uint32>(stream.height);
    bool created;
    // Gray with alpha has no image mode here and is refused.
    switch (stream.format)
    {
    case TGA_FORMAT_RGB:
        created = image.create(qelImage::Mode::Rgb, 24, width, height);
        break;
    case TGA_FORMAT_RGBA:
        created = image.create(qelImage::Mode::Rgb, 32, width, height);
        break;
    case TGA_FORMAT_LUMINANCE:
        created = image.create(qelImage::Mode::Grayscale, 8, width, height);
        break;
    default:
        return false;
    }
    // decode() writes texelBytes bytes with rows packed, so the image buffer must be exactly that
    // size.
    if (!created || image.getWidth() != width || image.getHeight() != height ||
        image.getImageBuffer().getSize() != stream.texelBytes)
    {
        return false;
    }
    // Decoded where the image keeps it, then the rows flipped in place: the file's first row is
    // the picture's bottom row.
    unsigned char* pixels = image.getImageBuffer().getBuffer();
    // Returning here keeps height - 1 from wrapping to 0xFFFFFFFF and avoids a zero-byte row
    // buffer.
    if (stream.texelBytes == 0)
    {
        return true;
    }
    if (!stream.decode(pixels))
    {
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(stream.components);
    std::unique_ptr<unsigned char[]> spare(new (std::nothrow) unsigned char[rowBytes]);
    if (!spare)
    {
        return false;
    }
    // Swaps rows from the outside in: with height 5 it swaps 0 with 4 and 1 with 3, and row 2
    // stays.
    for (uint32 top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    {
        unsigned char* upper = pixels + top * rowBytes;
        unsigned char* lower = pixels + bottom * rowBytes;
        std::memcpy(spare.get(), upper, rowBytes);
        std::memcpy(upper, lower, rowBytes);
        std::memcpy(lower, spare.get(), rowBytes);
    }
    return true;
}

bool loadTgaFile(const char* path, qelNativeImage& image)
{
    FILE* file = openTgaFile(path);
    if (file == nullptr)
    {
        return false;
    }
    // The file is closed whether or not the image loaded.
    const bool loaded = readTgaImage(file, image);
    std::fclose(file);
    return loaded;
}
} // namespace imaging
} // namespace QELLIB
