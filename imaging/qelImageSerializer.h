#pragma once
// A serializer whose storage is the pixels of a 24-bit Rgb native image: every data bit replaces one
// low-order bit of a colour byte, as the format says (qelImageSerializerFormat), so data hides in a
// picture and reads back from it. The image is the caller's and is not owned.
//
// Sizes and capacities are counted in bits, not bytes, computed in 64 bits and reported saturated
// at 4,294,967,295. Data bits go from the first byte, each byte from its least significant bit.
//
// The capacity is a hard limit: bits written past it are dropped and bits read past it are 0; no
// byte outside the pixel buffer is touched. So a string or buffer read back whose stored length
// passes the hidden data reads zeros up to that length, as over the buffered serializer.
//
// Every operation takes the pixel bytes from the image afresh and works only while the image is
// still a 24-bit Rgb image of the size setImage saw, its buffer whole: otherwise writes do nothing,
// reads give 0 bits and sizes are 0. Re-creating the image is therefore safe; call setImage again
// to use the new pixels. Copies work on the same image with the same cursors and format. No lock:
// one thread at a time.

#include "qelAbstractSerializer.h"
#include "qelImageSerializerFormat.h"
#include "qelListImageSerializerFormat.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace imaging
{
class qelNativeImage;

class QEL_API qelImageSerializer : public qelAbstractSerializer
{
public:
    // A cursor into the pixel bytes: bytes 3k, 3k + 1 and 3k + 2 are the red, green and blue of
    // pixel k; bit 0 is the least significant.
    struct BitOffset
    {
        uint64 byteOffset;
        uint8 bitIndex;
    };

    qelImageSerializer(); // no image, format BPP3, cursors as after clearData
    qelImageSerializer(const qelImageSerializer& other);
    ~qelImageSerializer() override;
    qelImageSerializer& operator=(const qelImageSerializer& other);

    // clearData, then works on image (null: no image). An image that is not 24-bit Rgb is replaced
    // in place by its 24-bit Rgb conversion (alpha lost); when that cannot be made it stays as it is
    // and the serializer does nothing with it.
    void setImage(qelNativeImage* image);
    qelImageSerializerFormat getFormat() const;
    // The format only: the cursors keep their byte and bit until clearData, loadData or setImage.
    void setFormat(qelImageSerializerFormat& format);

    // The image's capacity in the format; 0 without a usable image.
    uint32 getSize() const override;
    // getSize() minus the write cursor's position; 0 once that is at or past the capacity.
    uint32 getRemainingSize() const override;
    // Both cursors to the format's first data bit; the pixels stay as they are.
    void clearData() override;
    // clearData, clears the format's data bits in every pixel, clearData again, then writes the
    // bytes (nothing for null data or size 0).
    void loadData(const uint8* data, uint32 size) override;

    // Writes size * 8 bits at the write cursor; null data writes nothing.
    void serializeData(const void* data, uint32 size) override;
    // Reads size * 8 bits at the read cursor into data; null data reads nothing.
    void deserializeData(void* data, uint32 size) override;

    // width * height * the format's bits per pixel, from the width and height alone.
    static uint32 getSize(const qelNativeImage& image, const qelImageSerializerFormat& format);
    // The formats, in value order, whose capacity for the image is at least size bits.
    static qelListImageSerializerFormat getAvailableFormats(const qelNativeImage& image, const uint32& size);
    // Among the formats holding size bits, the one whose data bits in the image sum lowest (ties:
    // the larger capacity, then the earlier format); false, format unchanged, when none holds size.
    // An image that is not 24-bit is read by colour, as its 24-bit conversion, without making one.
    static bool getBestFormat(const qelNativeImage& image, const uint32& size, qelImageSerializerFormat& format);
    // The best format for size 0.
    static qelImageSerializerFormat getBestFormat(const qelNativeImage& image);

private:
    // The pixel bytes while the image is a 24-bit Rgb image of the remembered size, else null.
    uint8* checkImageFormat() const;
    // Clears the format's data bits in every pixel of the image.
    void normalizeImage();
    // The same for any image: one that is not 24-bit is left as it is.
    static void normalizeImage(qelNativeImage& image, const qelImageSerializerFormat& format);
    // A cursor whose bit is past the format's bits of its byte goes to the next data byte's bit 0.
    void normalizeOffset(BitOffset& offset) const;
    // Past count data bits of the cursor's byte (count ends at most at the byte's last data bit).
    void moveNextBit(BitOffset& offset, uint32 count) const;
    // How many data bits lie before the cursor.
    uint64 getAbsoluteBitOffset(const BitOffset& offset) const;
    // The last step of loadData: false for null or empty data.
    bool copyBuffer(const uint8* data, uint32 size);
    // Sum of the colour differences of all pixels (alpha ignored), saturated; 0 for other sizes.
    static uint32 getDistanceDiff(const qelNativeImage& a, const qelNativeImage& b);

    qelNativeImage* mImage;
    uint32 mWidth;
    uint32 mHeight;
    BitOffset mWriteOffset;
    BitOffset mReadOffset;
    qelImageSerializerFormat mFormat;
};
} // namespace imaging
} // namespace QELLIB
