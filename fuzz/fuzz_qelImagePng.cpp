// Runs any bytes through the PNG loader's loadFile over a memory stream exactly as long as the
// input. Whatever libpng makes of them, the load must end (false or true) without a crash; a true
// needs an 8-bit RGB or RGBA header whose size the image has, holding width * height * bytes per
// pixel bytes. Any mismatch aborts, so the fuzzer reports it like a crash.
//
// libpng refuses a chunk whose CRC does not match and zlib a stream whose Adler-32 does not, so a
// mutation of the bytes alone rarely gets past the first chunk it touches. The custom mutator below
// therefore mends what it broke: half the time it mutates the bytes and then recomputes every
// chunk's CRC; the other half it inflates the image data, mutates the scanlines (filter bytes and
// pixels), deflates them again into one IDAT chunk and sets the CRCs. The loader keeps all its
// checks. A header of more than MAX_PIXELS pixels is not loaded: the loader allocates the image
// before it reads a row, and that size, not the loader, would end the run at the memory limit.
//
// Input: a whole PNG file, as loadFile reads it.

#include "qelImageLoaderPNG.h"
#include "qelMemoryBuffer.h"
#include "qelNativeImage.h"
#include "internal/qelFuzzImage.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::imaging;

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace
{
constexpr uint64_t MAX_PIXELS = 1u << 24;
constexpr std::size_t SIGNATURE_SIZE = 8;
// Scanlines inflated for the mutator, at most; a larger image is mutated as bytes.
constexpr std::size_t MAX_RAW = 1u << 20;

struct Chunk
{
    std::size_t at; // of the length field
    uint32_t length;
};

// The whole chunks after the signature, up to the first that runs past the end.
std::vector<Chunk> chunksOf(const uint8_t* data, std::size_t size)
{
    std::vector<Chunk> chunks;
    std::size_t at = SIGNATURE_SIZE;
    while (at + 12 <= size)
    {
        const uint32_t length = qelfuzz::bigEndian32(data + at);
        if (length > size - at - 12)
        {
            break;
        }
        chunks.push_back({at, length});
        at += 12 + static_cast<std::size_t>(length);
    }
    return chunks;
}

void putBig32(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

void fixCrcs(uint8_t* data, std::size_t size)
{
    for (const Chunk& chunk : chunksOf(data, size))
    {
        const uint8_t* typed = data + chunk.at + 4;
        putBig32(data + chunk.at + 8 + chunk.length,
                 static_cast<uint32_t>(crc32(0, typed, static_cast<uInt>(4 + chunk.length))));
    }
}

bool isType(const uint8_t* data, const Chunk& chunk, const char* type)
{
    return std::memcmp(data + chunk.at + 4, type, 4) == 0;
}

// The image data's zlib stream inflated, or false when it is not whole or too large.
bool inflateAll(const std::vector<uint8_t>& stream, std::vector<uint8_t>& raw)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
    {
        return false;
    }
    raw.resize(MAX_RAW);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = raw.data();
    z.avail_out = static_cast<uInt>(raw.size());
    const int result = inflate(&z, Z_FINISH);
    raw.resize(raw.size() - z.avail_out);
    inflateEnd(&z);
    return result == Z_STREAM_END;
}

// The file with its IDAT chunks replaced by one holding the scanlines deflated at level; 0 when
// it would not fit maxSize.
std::size_t rebuild(uint8_t* data, std::size_t size, std::size_t maxSize, const std::vector<Chunk>& chunks,
                    const std::vector<uint8_t>& raw, int level)
{
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(raw.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK)
    {
        return 0;
    }
    std::vector<uint8_t> out(data, data + SIGNATURE_SIZE);
    bool written = false;
    for (const Chunk& chunk : chunks)
    {
        if (!isType(data, chunk, "IDAT"))
        {
            out.insert(out.end(), data + chunk.at, data + chunk.at + 12 + chunk.length);
        }
        else if (!written)
        {
            const std::size_t at = out.size();
            out.resize(at + 12 + packedSize);
            putBig32(&out[at], static_cast<uint32_t>(packedSize));
            std::memcpy(&out[at + 4], "IDAT", 4);
            std::memcpy(&out[at + 8], packed.data(), packedSize);
            written = true;
        }
    }
    // Bytes after the last whole chunk stay at the end.
    const std::size_t tail = chunks.empty() ? SIGNATURE_SIZE : chunks.back().at + 12 + chunks.back().length;
    out.insert(out.end(), data + tail, data + size);
    if (out.size() > maxSize)
    {
        return 0;
    }
    std::memcpy(data, out.data(), out.size());
    return out.size();
}

// The scanlines mutated; 0 when the file has no whole image data to inflate.
std::size_t mutateScanlines(uint8_t* data, std::size_t size, std::size_t maxSize, std::minstd_rand& random)
{
    const std::vector<Chunk> chunks = chunksOf(data, size);
    std::vector<uint8_t> stream;
    for (const Chunk& chunk : chunks)
    {
        if (isType(data, chunk, "IDAT"))
        {
            stream.insert(stream.end(), data + chunk.at + 8, data + chunk.at + 8 + chunk.length);
        }
    }
    std::vector<uint8_t> raw;
    if (stream.empty() || !inflateAll(stream, raw))
    {
        return 0;
    }
    const std::size_t rawSize = raw.size();
    raw.resize(std::max<std::size_t>(rawSize * 2, 64));
    raw.resize(LLVMFuzzerMutate(raw.data(), rawSize, raw.size()));
    return rebuild(data, size, maxSize, chunks, raw, static_cast<int>(random() % 10));
}
} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    std::minstd_rand random(seed);
    std::size_t mutated = 0;
    if (random() % 2 == 0)
    {
        mutated = mutateScanlines(data, size, maxSize, random);
    }
    if (mutated == 0)
    {
        mutated = LLVMFuzzerMutate(data, size, maxSize);
    }
    fixCrcs(data, mutated);
    return mutated;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // fmemopen refuses an empty buffer on older C libraries.
    if (size == 0)
    {
        return 0;
    }
    // The first header chunk after the signature (libpng lets unknown ancillary chunks come before
    // it): length, "IHDR", width, height, depth, colour type.
    std::size_t at = SIGNATURE_SIZE;
    while (at + 8 <= size && std::memcmp(data + at + 4, "IHDR", 4) != 0)
    {
        at += 12 + static_cast<std::size_t>(qelfuzz::bigEndian32(data + at));
    }
    if (at + 8 + 8 <= size &&
        static_cast<uint64_t>(qelfuzz::bigEndian32(data + at + 8)) * qelfuzz::bigEndian32(data + at + 12) > MAX_PIXELS)
    {
        return 0;
    }
    std::unique_ptr<uint8_t[]> bytes = qelfuzz::exactCopy(data, size);
    FILE* file = fmemopen(bytes.get(), size, "rb");
    qelfuzz::check(file != nullptr);
    qelImageLoaderPNG loader;
    qelNativeImage image;
    const bool loaded = loader.loadFile(file, image);
    std::fclose(file);
    if (!loaded)
    {
        return 0;
    }
    qelfuzz::check(at + 8 + 13 <= size);
    const uint8_t* header = bytes.get() + at + 8;
    const uint32_t width = qelfuzz::bigEndian32(header);
    const uint32_t height = qelfuzz::bigEndian32(header + 4);
    const uint8_t depth = header[8];
    const uint8_t colorType = header[9];
    qelfuzz::check(depth == 8 && (colorType == 2 || colorType == 6));
    const uint32_t bytesPerPixel = colorType == 2 ? 3 : 4;
    qelfuzz::check(image.getMode() == qelImage::Mode::Rgb);
    qelfuzz::check(image.getWidth() == width && image.getHeight() == height);
    qelfuzz::check(image.getBitsPerPixel() == bytesPerPixel * 8);
    qelfuzz::check(image.getImageBuffer().getSize() == static_cast<uint64_t>(width) * height * bytesPerPixel);
    return 0;
}
