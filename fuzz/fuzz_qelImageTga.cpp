// Runs any bytes through the TGA reader (readTgaStream, compiled into this program) over a memory
// stream exactly as long as the input, then copies a texture as the TGA loader does. The reader's
// texture is checked against a decoder written here from the file format: format and components
// by image type and depth, width * height * components texels holding the file's pixels. A null
// result is checked too: a file the decoder here reads whole must be accepted. Any mismatch aborts, so the fuzzer
// reports it like a crash.
//
// Input: a whole TGA file, as readTgaStream reads it.

#include "qelNativeImage.h"
#include "internal/qelFuzzImage.h"
#include "internal/qelTgaReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
// The file's pixels as the reader should give them; false when the file is refused.
class Decoder
{
public:
    Decoder(const uint8_t* data, std::size_t size) : mData(data), mSize(size) {}

    bool decode()
    {
        if (mSize < 18)
        {
            return false;
        }
        const uint8_t* h = mData;
        const uint32_t type = h[2];
        mDepth = h[16];
        mWidth = qelfuzz::littleEndian16(h + 12);
        mHeight = qelfuzz::littleEndian16(h + 14);
        mMapped = type == 1 || type == 9;
        const bool trueColor = type == 2 || type == 10;
        const bool gray = type == 3 || type == 11;
        if (!mMapped && !trueColor && !gray)
        {
            return false;
        }
        if (gray)
        {
            mComponents = mDepth == 8 ? 1 : 2;
            mFormat = mDepth == 8 ? TGA_FORMAT_LUMINANCE : TGA_FORMAT_LUMINANCE_ALPHA;
            mStored = mComponents;
        }
        else
        {
            mComponents = mDepth > 24 ? 4 : 3;
            mFormat = mDepth > 24 ? TGA_FORMAT_RGBA : TGA_FORMAT_RGB;
            if (mMapped && (h[1] == 0 || h[7] != 24 || mDepth != 8))
            {
                return false;
            }
            if (trueColor && mDepth != 15 && mDepth != 16 && mDepth != 24 && mDepth != 32)
            {
                return false;
            }
            mStored = mMapped ? 1 : (mDepth + 1) / 8;
        }
        const uint64_t pixels = static_cast<uint64_t>(mWidth) * mHeight;
        mTexelBytes = pixels * mComponents;
        mAt = 18 + static_cast<std::size_t>(h[0]);
        if (h[1] != 0)
        {
            mMap = mData + mAt;
            mMapEntries = qelfuzz::littleEndian16(h + 5);
            mAt += static_cast<std::size_t>(mMapEntries) * ((h[7] + 7u) / 8u); // whole bytes per entry
        }
        if (mAt > mSize)
        {
            return false;
        }
        // Too few bytes left for every pixel (a packet holds at most 128): refused before the texels
        // are touched, so that a small file declaring a large picture stays quick.
        const uint64_t left = mSize - mAt;
        if (type >= 9 ? left * 128 < pixels : left < pixels * static_cast<uint64_t>(mStored))
        {
            return false;
        }
        mTexels.resize(static_cast<std::size_t>(mTexelBytes));
        uint8_t* out = mTexels.data();
        std::size_t done = 0;
        while (done < pixels)
        {
            std::size_t count = 1;
            bool repeat = false;
            if (type >= 9)
            {
                if (mAt >= mSize)
                {
                    return false;
                }
                const uint8_t packet = mData[mAt++];
                count = (packet & 0x7Fu) + 1u;
                repeat = (packet & 0x80u) != 0;
            }
            if (count > pixels - done)
            {
                count = static_cast<std::size_t>(pixels - done);
            }
            for (std::size_t i = 0; i < count; ++i, out += mComponents)
            {
                if ((!repeat || i == 0) && !nextTexel(out))
                {
                    return false;
                }
                if (repeat && i > 0)
                {
                    std::memcpy(out, out - mComponents, static_cast<std::size_t>(mComponents));
                }
            }
            done += count;
        }
        return true;
    }

    int width() const { return static_cast<int>(mWidth); }
    int height() const { return static_cast<int>(mHeight); }
    int format() const { return mFormat; }
    int components() const { return mComponents; }
    const std::vector<uint8_t>& texels() const { return mTexels; }

private:
    bool nextTexel(uint8_t* out)
    {
        if (mSize - mAt < static_cast<std::size_t>(mStored))
        {
            return false;
        }
        const uint8_t* in = mData + mAt;
        mAt += static_cast<std::size_t>(mStored);
        if (mMapped)
        {
            if (in[0] >= mMapEntries)
            {
                return false;
            }
            const uint8_t* entry = mMap + in[0] * 3;
            out[0] = entry[2];
            out[1] = entry[1];
            out[2] = entry[0];
        }
        else if (mFormat == TGA_FORMAT_RGB && mStored == 2)
        {
            const uint32_t value = qelfuzz::littleEndian16(in);
            out[0] = static_cast<uint8_t>(((value >> 10) & 0x1F) << 3);
            out[1] = static_cast<uint8_t>(((value >> 5) & 0x1F) << 3);
            out[2] = static_cast<uint8_t>((value & 0x1F) << 3);
        }
        else if (mFormat == TGA_FORMAT_RGB || mFormat == TGA_FORMAT_RGBA)
        {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            if (mComponents == 4)
            {
                out[3] = in[3];
            }
        }
        else
        {
            std::memcpy(out, in, static_cast<std::size_t>(mComponents));
        }
        return true;
    }

    const uint8_t* mData;
    std::size_t mSize;
    std::size_t mAt = 0;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mDepth = 0;
    bool mMapped = false;
    int mFormat = 0;
    int mComponents = 0;
    int mStored = 0;
    const uint8_t* mMap = nullptr;
    uint32_t mMapEntries = 0;
    uint64_t mTexelBytes = 0;
    std::vector<uint8_t> mTexels;
};

// The loader decodes the same stream straight into an image: on success it holds every texel of
// the texture, rows flipped.
void checkLoaderImage(uint8_t* bytes, std::size_t size, const TgaTexture& texture)
{
    FILE* file = fmemopen(bytes, size, "rb");
    qelfuzz::check(file != nullptr);
    qelNativeImage image;
    const bool loaded = readTgaImage(file, image);
    std::fclose(file);
    if (!loaded)
    {
        qelfuzz::check(texture.format == TGA_FORMAT_LUMINANCE_ALPHA);
        return;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(texture.width) * static_cast<std::size_t>(texture.components);
    qelfuzz::check(image.getImageBuffer().getSize() == rowBytes * static_cast<std::size_t>(texture.height));
    for (int k = 0; rowBytes != 0 && k < texture.height; ++k)
    {
        qelfuzz::check(std::memcmp(image.getImageBuffer().getBuffer() + (texture.height - 1 - k) * rowBytes,
                                   texture.texels + k * rowBytes, rowBytes) == 0);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // fmemopen refuses an empty buffer on older C libraries.
    if (size == 0)
    {
        return 0;
    }
    // A header declaring more than 16 MiB of texels makes the reader allocate them before it reads a
    // pixel, which under the address sanitizer costs far more than the decoding: such inputs are
    // left out here, which also keeps the decoder here small.
    if (size >= 18 && static_cast<uint64_t>(qelfuzz::littleEndian16(data + 12)) * qelfuzz::littleEndian16(data + 14) *
                              (data[16] > 24 ? 4 : 3) >
                          16u << 20)
    {
        return 0;
    }
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    std::memcpy(bytes.get(), data, size);
    FILE* file = fmemopen(bytes.get(), size, "rb");
    qelfuzz::check(file != nullptr);
    const std::unique_ptr<TgaTexture> texture(readTgaStream(file));
    std::fclose(file);

    Decoder decoder(bytes.get(), size);
    const bool decoded = decoder.decode();
    if (!texture)
    {
        qelfuzz::check(!decoded);
        return 0;
    }
    // Accepted: the header must name a known type and depth, whatever the size.
    qelfuzz::check(size >= 18);
    const uint64_t texelBytes = static_cast<uint64_t>(texture->width) * static_cast<uint64_t>(texture->height) *
                                static_cast<uint64_t>(texture->components);
    qelfuzz::check(texture->width == static_cast<int>(qelfuzz::littleEndian16(bytes.get() + 12)));
    qelfuzz::check(texture->height == static_cast<int>(qelfuzz::littleEndian16(bytes.get() + 14)));
    qelfuzz::check(texelBytes <= 0xFFFFFFFFu);
    qelfuzz::check(texture->texels != nullptr);
    qelfuzz::check(decoded);
    qelfuzz::check(texture->format == decoder.format() && texture->components == decoder.components());
    qelfuzz::check(texelBytes == decoder.texels().size());
    qelfuzz::check(texelBytes == 0 || std::memcmp(texture->texels, decoder.texels().data(), texelBytes) == 0);
    checkLoaderImage(bytes.get(), size, *texture);
    return 0;
}
