/*
 * Keeps a packed image in one memory buffer, each pixel a fixed run of bytes whose encoding
 * depends only on the bytes per pixel. create sizes the buffer and records mode, depth and size.
 * pixelOffset and storedPixels bound each access by both the image size and the buffer's actual
 * size, which a caller may have changed. encodePixel serves both setColor and clear, so both store
 * a colour the same way, and unload sets the empty state that failed creates and copies fall back
 * to.
 */
#include "qelNativeImage.h"

#include "qelColor.h"
#include "internal/qelGrayLevel.h"

#include <algorithm>
#include <cstring>

namespace QELLIB
{
namespace imaging
{
namespace
{
// The largest byte count a buffer with a 32-bit size can hold; create refuses any image whose byte
// count is above it.
const uint64 kMaxBufferSize = 0xFFFFFFFFu;

// The bytes that store the colour at this many bytes per pixel; false when there is no encoding.
bool encodePixel(const qelColor& color, uint8 bytesPerPixel, uint8 pixel[4])
{
    // Two bytes hold RGB565, low byte first. Three and four bytes share one path because
    // getComponents fills all four bytes and callers use only the first bytesPerPixel of them.
    switch (bytesPerPixel)
    {
    case 1:
        pixel[0] = internal::grayLevelOf(color);
        return true;
    case 2:
    {
        const uint16 value = color.get16BppColor();
        pixel[0] = static_cast<uint8>(value);
        pixel[1] = static_cast<uint8>(value >> 8);
        return true;
    }
    case 3:
    case 4:
        color.getComponents(pixel[0], pixel[1], pixel[2], pixel[3]);
        return true;
    default:
        return false;
    }
}
} // namespace

qelNativeImage::qelNativeImage() : mMode(Mode::Rgb), mBytesPerPixel(0), mWidth(0), mHeight(0)
{
    // Sets the same empty state that a failed create leaves.
    unload();
}

qelNativeImage::qelNativeImage(const qelNativeImage& other)
    : qelImage(other), mBuffer(other.mBuffer), mMode(other.mMode), mBytesPerPixel(other.mBytesPerPixel),
      mWidth(other.mWidth), mHeight(other.mHeight)
{
    // A buffer copy that came out another size means the pixels could not be copied; the copy then
    // drops to empty rather than keep a size that its buffer cannot back.
    if (mBuffer.getSize() != other.mBuffer.getSize())
    {
        unload();
    }
}

qelNativeImage::~qelNativeImage()
{
    unload();
}

qelNativeImage& qelNativeImage::operator=(const qelNativeImage& other)
{
    if (this == &other)
    {
        return *this;
    }
    qelImage::operator=(other);
    mBuffer = other.mBuffer;
    // Mode, depth and size are taken only once the buffer copy is known to be whole; otherwise
    // this image is emptied.
    if (mBuffer.getSize() != other.mBuffer.getSize())
    {
        unload();
        return *this;
    }
    mMode = other.mMode;
    mBytesPerPixel = other.mBytesPerPixel;
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    return *this;
}

uint32 qelNativeImage::getWidth() const
{
    return mWidth;
}

uint32 qelNativeImage::getHeight() const
{
    return mHeight;
}

qelImage::Mode qelNativeImage::getMode() const
{
    return mMode;
}

unsigned char qelNativeImage::getBitsPerPixel() const
{
    return static_cast<unsigned char>(mBytesPerPixel * 8);
}

bool qelNativeImage::create(Mode mode, unsigned char bitsPerPixel, uint32 width, uint32 height)
{
    // Example: Rgb at 24 bits gives 3 bytes, at 12 bits 1 and at 4 bits 0; Grayscale is 1 byte
    // whatever the depth.
    const uint8 bytesPerPixel = mode == Mode::Grayscale ? 1 : static_cast<uint8>(bitsPerPixel / 8);
    // width * height fits in 64 bits; the byte count must fit in the buffer's 32-bit size.
    const uint64 pixels = static_cast<uint64>(width) * height;
    // Dividing the limit avoids forming a byte count beyond 64 bits. Example: 65536 x 65536 at 1
    // byte is 4,294,967,296 pixels, one over the limit, so create fails. With 0 bytes per pixel
    // the check is skipped and the size is 0.
    if (bytesPerPixel != 0 && pixels > kMaxBufferSize / bytesPerPixel)
    {
        unload();
        return false;
    }
    const uint32 size = static_cast<uint32>(pixels * bytesPerPixel);
    // The reported size is checked as well as the result, so a buffer that reports success at
    // another size also counts as a failure.
    if (!mBuffer.allocate(size) || mBuffer.getSize() != size)
    {
        unload();
        return false;
    }
    mMode = mode;
    mBytesPerPixel = bytesPerPixel;
    mWidth = width;
    mHeight = height;
    return true;
}

bool qelNativeImage::pixelOffset(uint32 x, uint32 y, uint32& offset) const
{
    if (x >= mWidth || y >= mHeight || mBytesPerPixel == 0 || mBytesPerPixel > 4)
    {
        return false;
    }
    // The size may have been changed through getImageBuffer: the whole pixel must lie inside.
    const uint64 end = (static_cast<uint64>(x) + static_cast<uint64>(y) * mWidth + 1) * mBytesPerPixel;
    if (end > mBuffer.getSize())
    {
        return false;
    }
    offset = static_cast<uint32>(end - mBytesPerPixel);
    return true;
}

uint32 qelNativeImage::storedPixels() const
{
    if (mBytesPerPixel == 0)
    {
        return 0;
    }
    // Example: a 4 x 4 image at 3 bytes whose buffer was cut to 10 bytes holds 3 whole pixels.
    const uint64 pixels = std::min<uint64>(static_cast<uint64>(mWidth) * mHeight, mBuffer.getSize() / mBytesPerPixel);
    return static_cast<uint32>(pixels);
}

void qelNativeImage::getColor(uint32 x, uint32 y, qelColor& color) const
{
    uint32 offset = 0;
    if (!pixelOffset(x, y, offset))
    {
        return;
    }
    const uint8* pixel = mBuffer.getBuffer() + offset;
    switch (mBytesPerPixel)
    {
    case 1:
        color.setGrayscale(pixel[0]);
        break;
    case 2:
        color.set16BppColor(static_cast<uint16>(pixel[0] | (pixel[1] << 8)));
        break;
    case 3:
        color.setComponents(pixel[0], pixel[1], pixel[2], 255);
        break;
    case 4:
        color.setComponents(pixel[0], pixel[1], pixel[2], pixel[3]);
        break;
    default:
        break;
    }
}

void qelNativeImage::setColor(uint32 x, uint32 y, const qelColor& color)
{
    uint32 offset = 0;
    uint8 pixel[4] = {0, 0, 0, 0};
    if (!pixelOffset(x, y, offset) || !encodePixel(color, mBytesPerPixel, pixel))
    {
        return;
    }
    // Only the first mBytesPerPixel bytes of the encoded pixel are copied, so the neighbouring
    // pixels are untouched.
    std::memcpy(mBuffer.getBuffer() + offset, pixel, mBytesPerPixel);
}

void qelNativeImage::clear(const qelColor& color)
{
    const uint32 pixels = storedPixels();
    uint8 pixel[4] = {0, 0, 0, 0};
    // Nothing happens on an empty image. Capping by storedPixels fills a shrunk buffer only as far
    // as its whole pixels.
    if (pixels == 0 || !encodePixel(color, mBytesPerPixel, pixel))
    {
        return;
    }
    if (mBytesPerPixel == 1)
    {
        std::memset(mBuffer.getBuffer(), pixel[0], pixels);
        return;
    }
    // Whole blocks of a pattern that holds a whole number of pixels of every size: the copies of a
    // constant size become plain vector stores, where a loop over 3-byte pixels would not.
    constexpr uint32 kPatternSize = 48;
    uint8 pattern[kPatternSize];
    for (uint32 i = 0; i < kPatternSize; ++i)
    {
        // 48 is a multiple of 2, 3 and 4, so the pattern repeats the pixel with no partial pixel
        // at its end.
        pattern[i] = pixel[i % mBytesPerPixel];
    }
    const uint64 size = static_cast<uint64>(pixels) * mBytesPerPixel;
    uint8* out = mBuffer.getBuffer();
    // Example: 100 pixels at 3 bytes are 300 bytes. Six 48-byte blocks cover 288, and the last
    // copy writes the remaining 12, four pixels.
    uint8* const blocksEnd = out + (size - size % kPatternSize);
    for (; out != blocksEnd; out += kPatternSize)
    {
        std::memcpy(out, pattern, kPatternSize);
    }
    std::memcpy(out, pattern, static_cast<size_t>(size % kPatternSize));
}

qelMemoryBuffer& qelNativeImage::getImageBuffer()
{
    return mBuffer;
}

const qelMemoryBuffer& qelNativeImage::getImageBuffer() const
{
    return mBuffer;
}

bool qelNativeImage::operator==(const qelNativeImage& other) const
{
    return mMode.getValue() == other.mMode.getValue() && mBytesPerPixel == other.mBytesPerPixel &&
           mWidth == other.mWidth && mHeight == other.mHeight && mBuffer == other.mBuffer;
}

bool qelNativeImage::operator!=(const qelNativeImage& other) const
{
    // The cheap header fields are compared before the buffers.
    if (mMode.getValue() != other.mMode.getValue() || mBytesPerPixel != other.mBytesPerPixel ||
        mWidth != other.mWidth || mHeight != other.mHeight)
    {
        return true;
    }
    return mBuffer != other.mBuffer;
}

void qelNativeImage::unload()
{
    mBuffer.clear();
    mMode = Mode::Rgb;
    mBytesPerPixel = 0;
    mWidth = 0;
    mHeight = 0;
}
} // namespace imaging
} // namespace QELLIB
