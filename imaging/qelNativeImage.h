#pragma once
// The packed image: all pixels in one byte buffer that callers may also reach directly (the file
// loaders and savers, screen capture, the raw file functions and the image serializer do).
//
// Buffer layout: rows from the top down, each row from left to right, no padding; pixel (x, y)
// starts at byte (x + y * width) * bytes per pixel, and the buffer holds exactly
// width * height * bytes per pixel bytes. A pixel's encoding depends on the bytes per pixel alone:
//   1  a gray level (an opaque gray keeps its level, any other colour stores its gray level)
//   2  RGB565, least significant byte first
//   3  red, green, blue (read back opaque)
//   4  red, green, blue, alpha
// Other byte counts have no encoding: reads leave the colour unchanged, writes write nothing. Pixel
// access outside the image, or past the end of a buffer a caller has shrunk, is ignored likewise.
//
// Empty (no buffer, mode Rgb, 0 bytes per pixel, 0 x 0) after construction and after a failed
// create; only create changes the size, mode or bytes per pixel. Copies are deep.

#include "qelImage.h"
#include "qelMemoryBuffer.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace imaging
{
class QEL_API qelNativeImage : public qelImage
{
public:
    qelNativeImage(); // empty
    // Deep; when the pixels cannot be copied the copy is empty.
    qelNativeImage(const qelNativeImage& other);
    ~qelNativeImage() override;
    // Deep; when the pixels cannot be copied this image is left empty.
    qelNativeImage& operator=(const qelNativeImage& other);

    uint32 getWidth() const override;
    uint32 getHeight() const override;
    Mode getMode() const override;
    unsigned char getBitsPerPixel() const override; // bytes per pixel * 8
    // Bytes per pixel: 1 for Grayscale, else bitsPerPixel / 8 (remainder dropped; Indexed is taken
    // as Rgb, without a palette). Allocates width * height * bytes per pixel uninitialised bytes;
    // false, leaving the image empty, when that is above 4,294,967,295 or cannot be allocated.
    bool create(Mode mode, unsigned char bitsPerPixel, uint32 width, uint32 height) override;
    void getColor(uint32 x, uint32 y, qelColor& color) const override;
    void setColor(uint32 x, uint32 y, const qelColor& color) override;
    // setColor on every pixel, in buffer order.
    void clear(const qelColor& color) override;

    // The pixel buffer itself; a caller must not change its size.
    virtual qelMemoryBuffer& getImageBuffer();
    virtual const qelMemoryBuffer& getImageBuffer() const;

    // Same mode, bytes per pixel and size, then the buffers' ==: two empty images are not equal.
    bool operator==(const qelNativeImage& other) const;
    // Other mode, bytes per pixel or size, else the buffers' !=: two empty images are not different.
    bool operator!=(const qelNativeImage& other) const;

private:
    // Frees the buffer: mode Rgb, 0 bytes per pixel, 0 x 0.
    void unload();
    // Where pixel (x, y) starts in the buffer; false when it is outside the image, past the buffer's
    // end or the bytes per pixel have no encoding.
    bool pixelOffset(uint32 x, uint32 y, uint32& offset) const;
    // How many whole pixels the buffer holds, at most width * height.
    uint32 storedPixels() const;

    qelMemoryBuffer mBuffer;
    Mode mMode;
    uint8 mBytesPerPixel;
    uint32 mWidth;
    uint32 mHeight;
};
} // namespace imaging
} // namespace QELLIB
