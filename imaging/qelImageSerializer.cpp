/*
 * Hides bytes in the low bits of a 24-bit Rgb image's colour bytes and reads them back, as
 * qelImageSerializerFormat selects. layoutOf turns a format into bits per byte, byte stride and
 * first byte, and every cursor move, capacity and mask is derived from it, so a change of format
 * changes all of them together. serializeData and deserializeData take fast paths for whole bytes,
 * then finish through a bit accumulator, each with its own cursor into the shared pixel buffer.
 * The static helpers size, rank and compare images without a serializer object, and getBestFormat
 * ranks formats from one histogram of byte values.
 */
#include "qelImageSerializer.h"

#include "qelColor.h"
#include "qelImageManager.h"
#include "qelNativeImage.h"

#include <algorithm>
#include <cstring>

namespace QELLIB
{
namespace imaging
{
namespace
{
// Where a format's data bits sit: bitsPerByte low bits of every stride-th byte from firstByte.
struct Layout
{
    // Data bits one pixel holds; width * height times this is the capacity.
    uint8 bitsPerPixel;
    uint8 bitsPerByte;
    // Bytes the cursor advances after the last data bit of a byte: 3 goes to the same colour of
    // the next pixel, 1 to the next colour byte.
    uint8 stride;
    uint8 firstByte;
    // Per red, green and blue byte, the bits that carry data; normalizeImage clears them and
    // getBestFormat sums them.
    uint8 masks[3];
};

// An unknown format gets all zeros, so its capacity is 0 and reads and writes stop at their
// guards.
Layout layoutOf(int format)
{
    switch (format)
    {
    case qelImageSerializerFormat::BPP1RED:
        return {1, 1, 3, 0, {1, 0, 0}};
    case qelImageSerializerFormat::BPP1GREEN:
        return {1, 1, 3, 1, {0, 1, 0}};
    case qelImageSerializerFormat::BPP1BLUE:
        return {1, 1, 3, 2, {0, 0, 1}};
    case qelImageSerializerFormat::BPP3:
    case qelImageSerializerFormat::BPP6:
    case qelImageSerializerFormat::BPP9:
    case qelImageSerializerFormat::BPP12:
    case qelImageSerializerFormat::BPP15:
    case qelImageSerializerFormat::BPP18:
    case qelImageSerializerFormat::BPP21:
    case qelImageSerializerFormat::BPP24:
    {
        // BPPn values run consecutively from BPP3, so the offset plus 1 is the bits per byte: BPP9
        // (value 5) gives 3 bits, mask 7 and 9 bits per pixel.
        const uint8 bits = static_cast<uint8>(format - qelImageSerializerFormat::BPP3 + 1);
        const uint8 mask = static_cast<uint8>((1u << bits) - 1);
        return {static_cast<uint8>(bits * 3), bits, 1, 0, {mask, mask, mask}};
    }
    default:
        return {0, 0, 0, 0, {0, 0, 0}};
    }
}

// One data bit in bit 0 of every STEP-th byte from offset: whole data bytes while eight target
// bytes remain. Returns where the data stopped; offset follows.
template <uint32 STEP>
const uint8* writeBitZero(uint8* pixels, uint64 end, uint64& offset, const uint8* source, const uint8* sourceEnd)
{
    // Also covers a cursor already past the end, where end - offset would wrap around.
    if (offset >= end)
    {
        return source;
    }
    // Only whole data bytes whose eight target bytes at STEP spacing fit before end; with STEP 3
    // each needs 24 bytes, and the leftover bits go through the caller's bit loop.
    const uint64 bytes = std::min<uint64>(static_cast<uint64>(sourceEnd - source), (end - offset) / (8 * STEP));
    uint8* target = pixels + offset;
    for (uint64 i = 0; i < bytes; ++i, target += 8 * STEP)
    {
        const uint32 value = source[i];
        for (uint32 bit = 0; bit < 8; ++bit)
        {
            // Bit 0 is replaced and bits 1 to 7 are kept: data 0x05 with STEP 3 sets bit 0 of
            // target bytes 0, 3, 6, ... to 1, 0, 1, 0, 0, 0, 0, 0.
            target[bit * STEP] = static_cast<uint8>((target[bit * STEP] & 0xFE) | ((value >> bit) & 1));
        }
    }
    offset += bytes * 8 * STEP;
    return source + bytes;
}

template <uint32 STEP>
uint8* readBitZero(const uint8* pixels, uint64 end, uint64& offset, uint8* output, uint8* outputEnd)
{
    // Same bounds as writeBitZero; the cursor moves by the bytes read, so the caller's bit loop
    // resumes after them.
    if (offset >= end)
    {
        return output;
    }
    const uint64 bytes = std::min<uint64>(static_cast<uint64>(outputEnd - output), (end - offset) / (8 * STEP));
    const uint8* source = pixels + offset;
    for (uint64 i = 0; i < bytes; ++i, source += 8 * STEP)
    {
        uint32 value = 0;
        for (uint32 bit = 0; bit < 8; ++bit)
        {
            // Least significant bit first, the order writeBitZero stores.
            value |= static_cast<uint32>(source[bit * STEP] & 1) << bit;
        }
        output[i] = static_cast<uint8>(value);
    }
    offset += bytes * 8 * STEP;
    return output + bytes;
}

// Clamps 64-bit bit counts to what the uint32 interface can report.
uint32 saturated(uint64 value)
{
    return value > MAX_UINT32 ? MAX_UINT32 : static_cast<uint32>(value);
}

uint64 capacityOf(const qelNativeImage& image, int format)
{
    // Width and height only: the image's pixel depth plays no part.
    return static_cast<uint64>(image.getWidth()) * image.getHeight() * layoutOf(format).bitsPerPixel;
}

// The buffer of an image holding exactly width * height red, green, blue triples, else null.
const uint8* tripleBytes(const qelNativeImage& image)
{
    const qelMemoryBuffer& buffer = image.getImageBuffer();
    const uint64 expected = static_cast<uint64>(image.getWidth()) * image.getHeight() * 3;
    // An empty image also gives null, so every operation on it does nothing.
    if (image.getBitsPerPixel() != 24 || buffer.getSize() != expected || expected == 0)
    {
        return nullptr;
    }
    return buffer.getBuffer();
}

// The image replaced by its 24-bit Rgb conversion; false leaves it as it was.
bool toRgb24(qelNativeImage& image)
{
    // The conversion goes into a separate object, so a failure leaves image untouched.
    qelNativeImage converted;
    if (!qelImageManager::getInstance().convert(image, qelImage::Mode::Rgb, 24, converted))
    {
        return false;
    }
    image = converted;
    // A reported success still counts only when the result really has 24 bits per pixel.
    return image.getBitsPerPixel() == 24;
}

// How often each value occurs in the red, green and blue bytes; a pixel the image cannot give
// counts as black, as in its conversion.
struct Histogram
{
    uint64 counts[3][256];
};

// Counts come from the raw triples when the buffer is whole 24-bit data, otherwise from getColor
// per pixel; either way each pixel is counted once per channel.
void countValues(const qelNativeImage& image, Histogram& histogram)
{
    std::memset(histogram.counts, 0, sizeof(histogram.counts));
    const uint32 width = image.getWidth();
    const uint32 height = image.getHeight();
    const uint64 pixels = static_cast<uint64>(width) * height;
    const uint8* bytes = tripleBytes(image);
    if (bytes != nullptr)
    {
        for (uint64 i = 0; i < pixels; ++i, bytes += 3)
        {
            ++histogram.counts[0][bytes[0]];
            ++histogram.counts[1][bytes[1]];
            ++histogram.counts[2][bytes[2]];
        }
        return;
    }
    const uint8 bitsPerPixel = image.getBitsPerPixel();
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
    {
        // No encoding: no colour to read, all black.
        for (int channel = 0; channel < 3; ++channel)
        {
            histogram.counts[channel][0] = pixels;
        }
        return;
    }
    for (uint32 y = 0; y < height; ++y)
    {
        for (uint32 x = 0; x < width; ++x)
        {
            qelColor color;
            image.getColor(x, y, color);
            ++histogram.counts[0][color.getRed()];
            ++histogram.counts[1][color.getGreen()];
            ++histogram.counts[2][color.getBlue()];
        }
    }
}

// The sum of the format's data bits over all pixels.
uint64 dataBitsTotal(const Histogram& histogram, const Layout& layout)
{
    // Each value adds count * (value & mask): with mask 3, red bytes 6 and 1 give 2 + 1 = 3.
    uint64 total = 0;
    for (int channel = 0; channel < 3; ++channel)
    {
        const uint8 mask = layout.masks[channel];
        // Channels the format leaves unused, such as green and blue in BPP1RED, add nothing.
        if (mask == 0)
        {
            continue;
        }
        for (uint32 value = 0; value < 256; ++value)
        {
            total += histogram.counts[channel][value] * (value & mask);
        }
    }
    return total;
}
} // namespace

qelImageSerializer::qelImageSerializer()
    : mImage(nullptr), mWidth(0), mHeight(0), mWriteOffset{0, 0}, mReadOffset{0, 0},
      mFormat(qelImageSerializerFormat::BPP3)
{
    // clearData reads mFormat, so the initialiser sets it first; BPP3 puts both cursors at byte 0,
    // bit 0.
    clearData();
}

// The copy shares the same unowned image pointer; from then on each copy's cursors move
// independently.
qelImageSerializer::qelImageSerializer(const qelImageSerializer& other)
    : qelISerializer(other), qelAbstractSerializer(other), mImage(other.mImage), mWidth(other.mWidth),
      mHeight(other.mHeight), mWriteOffset(other.mWriteOffset), mReadOffset(other.mReadOffset), mFormat(other.mFormat)
{
}

qelImageSerializer::~qelImageSerializer()
{
}

qelImageSerializer& qelImageSerializer::operator=(const qelImageSerializer& other)
{
    if (this != &other)
    {
        qelAbstractSerializer::operator=(other);
        mImage = other.mImage;
        mWidth = other.mWidth;
        mHeight = other.mHeight;
        mWriteOffset = other.mWriteOffset;
        mReadOffset = other.mReadOffset;
        mFormat = other.mFormat;
    }
    return *this;
}

void qelImageSerializer::setImage(qelNativeImage* image)
{
    // Cursors reset from the current format's first byte before the image changes.
    clearData();
    mImage = image;
    mWidth = 0;
    mHeight = 0;
    if (image == nullptr)
    {
        return;
    }
    // The result of toRgb24 is not checked here: a failed conversion is caught later by
    // checkImageFormat.
    if (image->getMode() != qelImage::Mode::Rgb || image->getBitsPerPixel() != 24)
    {
        toRgb24(*image);
    }
    // The size is remembered so that checkImageFormat can notice a later resize of the image.
    mWidth = image->getWidth();
    mHeight = image->getHeight();
}

qelImageSerializerFormat qelImageSerializer::getFormat() const
{
    return mFormat;
}

void qelImageSerializer::setFormat(qelImageSerializerFormat& format)
{
    mFormat = format;
}

uint32 qelImageSerializer::getSize() const
{
    if (checkImageFormat() == nullptr)
    {
        return 0;
    }
    return getSize(*mImage, mFormat);
}

uint32 qelImageSerializer::getRemainingSize() const
{
    if (checkImageFormat() == nullptr)
    {
        return 0;
    }
    // Example: BPP3 on a 2x1 image has capacity 6; a write cursor at byte 1, bit 0 sits at
    // position 1, so 5 remain.
    const uint64 capacity = capacityOf(*mImage, mFormat);
    const uint64 position = getAbsoluteBitOffset(mWriteOffset);
    return position >= capacity ? 0 : saturated(capacity - position);
}

void qelImageSerializer::clearData()
{
    // The green and blue 1-bit formats start at byte 1 or 2, so the cursors begin on that colour
    // of pixel 0.
    const uint8 first = layoutOf(mFormat).firstByte;
    mWriteOffset = {first, 0};
    mReadOffset = {first, 0};
}

void qelImageSerializer::loadData(const uint8* data, uint32 size)
{
    // normalizeImage clears the format's data bits, so any bit not overwritten afterwards reads
    // back as 0.
    clearData();
    normalizeImage();
    clearData();
    copyBuffer(data, size);
}

void qelImageSerializer::serializeData(const void* data, uint32 size)
{
    uint8* pixels = checkImageFormat();
    const Layout layout = layoutOf(mFormat);
    // Nothing is written without a usable image, non-empty data and a format that carries bits.
    if (pixels == nullptr || data == nullptr || size == 0 || layout.bitsPerByte == 0)
    {
        return;
    }
    // The pixel buffer's byte count; no write below reaches it.
    const uint64 end = static_cast<uint64>(mWidth) * mHeight * 3;
    const uint8* source = static_cast<const uint8*>(data);
    const uint8* const sourceEnd = source + size;
    BitOffset& cursor = mWriteOffset;
    // A cursor whose bit index is beyond the current format's bits per byte, possible after
    // setFormat, first moves to the next data byte.
    normalizeOffset(cursor);

    // One bit per byte from bit 0: whole data bytes first.
    if (layout.bitsPerByte == 1 && cursor.bitIndex == 0)
    {
        // Both fast paths leave the cursor at bit 0, so the bit loop below resumes cleanly.
        source = layout.stride == 1 ? writeBitZero<1>(pixels, end, cursor.byteOffset, source, sourceEnd)
                                    : writeBitZero<3>(pixels, end, cursor.byteOffset, source, sourceEnd);
    }
    // All bits of every byte from bit 0: a copy.
    if (layout.bitsPerByte == 8 && cursor.bitIndex == 0 && cursor.byteOffset < end)
    {
        // BPP24 uses every bit of every colour byte, so the data is copied straight in, up to the
        // end of the buffer.
        const uint64 count = std::min<uint64>(static_cast<uint64>(sourceEnd - source), end - cursor.byteOffset);
        std::memcpy(pixels + cursor.byteOffset, source, static_cast<size_t>(count));
        source += count;
        cursor.byteOffset += count;
    }

    // The rest bit group by bit group, through an accumulator of the data's bits.
    uint32 pending = 0;
    uint32 pendingBits = 0;
    // Runs until the data and the accumulator are drained or the capacity ends; any bits left then
    // are dropped.
    while ((source != sourceEnd || pendingBits != 0) && cursor.byteOffset < end)
    {
        const uint32 room = static_cast<uint32>(layout.bitsPerByte - cursor.bitIndex);
        // A byte is loaded only when pending cannot fill the room, so pending stays below 16 bits.
        // Example BPP9 (room 3): load 8 bits, write 3 and 3, then the 2 left are fewer than 3, so
        // the next byte joins above them.
        if (pendingBits < room && source != sourceEnd)
        {
            pending |= static_cast<uint32>(*source++) << pendingBits;
            pendingBits += 8;
        }
        // Once the data is exhausted the last bits may fill less than the room, and the cursor
        // then stops mid-byte.
        const uint32 count = std::min(room, pendingBits);
        const uint32 valueMask = (1u << count) - 1;
        const uint32 mask = valueMask << cursor.bitIndex;
        uint8& target = pixels[cursor.byteOffset];
        // Only the chosen bits change; the rest of the colour byte is kept.
        target = static_cast<uint8>((target & ~mask) | ((pending & valueMask) << cursor.bitIndex));
        pending >>= count;
        pendingBits -= count;
        moveNextBit(cursor, count);
    }
}

void qelImageSerializer::deserializeData(void* data, uint32 size)
{
    // Returns before the zero fill: null data or size 0 writes nothing at all.
    if (data == nullptr || size == 0)
    {
        return;
    }
    uint8* output = static_cast<uint8*>(data);
    uint8* const outputEnd = output + size;
    const uint8* pixels = checkImageFormat();
    const Layout layout = layoutOf(mFormat);
    // Without a usable image or a format that carries bits, the whole output is zero-filled below.
    if (pixels != nullptr && layout.bitsPerByte != 0)
    {
        const uint64 end = static_cast<uint64>(mWidth) * mHeight * 3;
        BitOffset& cursor = mReadOffset;
        normalizeOffset(cursor);

        if (layout.bitsPerByte == 1 && cursor.bitIndex == 0)
        {
            output = layout.stride == 1 ? readBitZero<1>(pixels, end, cursor.byteOffset, output, outputEnd)
                                        : readBitZero<3>(pixels, end, cursor.byteOffset, output, outputEnd);
        }
        if (layout.bitsPerByte == 8 && cursor.bitIndex == 0 && cursor.byteOffset < end)
        {
            const uint64 count = std::min<uint64>(static_cast<uint64>(outputEnd - output), end - cursor.byteOffset);
            std::memcpy(output, pixels + cursor.byteOffset, static_cast<size_t>(count));
            output += count;
            cursor.byteOffset += count;
        }

        uint32 pending = 0;
        uint32 pendingBits = 0;
        while (output != outputEnd && cursor.byteOffset < end)
        {
            const uint32 room = static_cast<uint32>(layout.bitsPerByte - cursor.bitIndex);
            // Takes no more than completes the current output byte: BPP9 reads 3, 3, then 2 bits,
            // leaving the cursor at bit 2 of that colour byte.
            const uint32 count = std::min(room, 8 - pendingBits);
            const uint32 value =
                (static_cast<uint32>(pixels[cursor.byteOffset]) >> cursor.bitIndex) & ((1u << count) - 1);
            pending |= value << pendingBits;
            pendingBits += count;
            moveNextBit(cursor, count);
            if (pendingBits == 8)
            {
                *output++ = static_cast<uint8>(pending);
                pending = 0;
                pendingBits = 0;
            }
        }
        if (pendingBits != 0)
        {
            // The capacity ended inside this byte: its missing bits are 0.
            *output++ = static_cast<uint8>(pending);
        }
    }
    // Bytes past the capacity read as 0.
    if (output != outputEnd)
    {
        std::memset(output, 0, static_cast<size_t>(outputEnd - output));
    }
}

uint32 qelImageSerializer::getSize(const qelNativeImage& image, const qelImageSerializerFormat& format)
{
    return saturated(capacityOf(image, format));
}

qelListImageSerializerFormat qelImageSerializer::getAvailableFormats(const qelNativeImage& image, const uint32& size)
{
    qelListImageSerializerFormat formats;
    // A default-constructed enum object is used only for its list of values.
    const qelImageSerializerFormat table;
    const int* values = table.getValues();
    for (int i = 0; i < table.getNumValues(); ++i)
    {
        // Compared in 64 bits, so a capacity beyond the uint32 range still qualifies.
        if (capacityOf(image, values[i]) >= size)
        {
            formats.add(qelImageSerializerFormat(values[i]));
        }
    }
    return formats;
}

bool qelImageSerializer::getBestFormat(const qelNativeImage& image, const uint32& size,
                                       qelImageSerializerFormat& format)
{
    const qelImageSerializerFormat table;
    const int* values = table.getValues();
    bool found = false;
    int best = 0;
    uint64 bestTotal = 0;
    uint64 bestCapacity = 0;
    // Counting each byte value once gives every format's total from one pass over the pixels.
    Histogram histogram;
    bool counted = false;
    for (int i = 0; i < table.getNumValues(); ++i)
    {
        const uint64 capacity = capacityOf(image, values[i]);
        if (capacity < size)
        {
            continue;
        }
        // The histogram is built only once some format qualifies, so an image too small for size
        // is not scanned.
        if (!counted)
        {
            countValues(image, histogram);
            counted = true;
        }
        const uint64 total = dataBitsTotal(histogram, layoutOf(values[i]));
        // The strict comparisons keep the earlier format on a full tie. Example: a 2-pixel image
        // with red bytes 3 and 4 gives BPP1RED a total of 1, while BPP6 (mask 3) already gets 3 +
        // 0 from red alone.
        if (!found || total < bestTotal || (total == bestTotal && capacity > bestCapacity))
        {
            found = true;
            best = values[i];
            bestTotal = total;
            bestCapacity = capacity;
        }
    }
    if (found)
    {
        // format is written only on success, so the caller's value survives a failure.
        format = best;
    }
    return found;
}

qelImageSerializerFormat qelImageSerializer::getBestFormat(const qelNativeImage& image)
{
    qelImageSerializerFormat format(qelImageSerializerFormat::BPP1RED);
    // With size 0 every listed format's capacity qualifies, even for an empty image.
    getBestFormat(image, 0, format);
    return format;
}

uint8* qelImageSerializer::checkImageFormat() const
{
    // A change of mode or size since setImage disables the serializer until setImage is called
    // again.
    if (mImage == nullptr || mImage->getMode() != qelImage::Mode::Rgb || mImage->getWidth() != mWidth ||
        mImage->getHeight() != mHeight)
    {
        return nullptr;
    }
    // tripleBytes also rejects a depth or buffer size that no longer matches.
    return const_cast<uint8*>(tripleBytes(*mImage));
}

void qelImageSerializer::normalizeImage()
{
    if (checkImageFormat() != nullptr)
    {
        normalizeImage(*mImage, mFormat);
    }
}

void qelImageSerializer::normalizeImage(qelNativeImage& image, const qelImageSerializerFormat& format)
{
    uint8* bytes = const_cast<uint8*>(tripleBytes(image));
    if (bytes == nullptr)
    {
        return;
    }
    const Layout layout = layoutOf(format);
    // Complements of the masks: the data bits are cleared and the rest of each colour byte is
    // kept.
    const uint8 keep[3] = {static_cast<uint8>(~layout.masks[0]), static_cast<uint8>(~layout.masks[1]),
                           static_cast<uint8>(~layout.masks[2])};
    const uint64 pixels = static_cast<uint64>(image.getWidth()) * image.getHeight();
    for (uint64 i = 0; i < pixels; ++i, bytes += 3)
    {
        bytes[0] &= keep[0];
        bytes[1] &= keep[1];
        bytes[2] &= keep[2];
    }
}

void qelImageSerializer::normalizeOffset(BitOffset& offset) const
{
    const Layout layout = layoutOf(mFormat);
    // A format without data bits leaves the cursor untouched.
    if (layout.bitsPerByte != 0 && offset.bitIndex >= layout.bitsPerByte)
    {
        offset.bitIndex = 0;
        offset.byteOffset += layout.stride;
    }
}

void qelImageSerializer::moveNextBit(BitOffset& offset, uint32 count) const
{
    const Layout layout = layoutOf(mFormat);
    const uint32 bit = offset.bitIndex + count;
    // Example BPP9 (3 bits per byte): bit 1 plus count 2 reaches 3, so the cursor moves stride
    // bytes on to bit 0.
    if (bit >= layout.bitsPerByte)
    {
        offset.bitIndex = 0;
        offset.byteOffset += layout.stride;
    }
    else
    {
        offset.bitIndex = static_cast<uint8>(bit);
    }
}

uint64 qelImageSerializer::getAbsoluteBitOffset(const BitOffset& offset) const
{
    const Layout layout = layoutOf(mFormat);
    BitOffset cursor = offset;
    normalizeOffset(cursor);
    // One data bit per pixel, so the pixel index is the bit count whatever colour the cursor is
    // on: byte 5 in BPP1BLUE gives 1.
    if (layout.stride == 3)
    {
        return cursor.byteOffset / 3;
    }
    // Example BPP6 (2 bits per byte): byte 4, bit 1 gives 1 * 6 + 2 * 1 + 1 = 9 bits before the
    // cursor.
    return (cursor.byteOffset / 3) * layout.bitsPerPixel + layout.bitsPerByte * (cursor.byteOffset % 3) +
           cursor.bitIndex;
}

bool qelImageSerializer::copyBuffer(const uint8* data, uint32 size)
{
    if (data == nullptr || size == 0)
    {
        return false;
    }
    serializeData(data, size);
    return true;
}

uint32 qelImageSerializer::getDistanceDiff(const qelNativeImage& a, const qelNativeImage& b)
{
    const uint32 width = a.getWidth();
    const uint32 height = a.getHeight();
    // Images of different sizes give 0, the same result as identical images.
    if (width != b.getWidth() || height != b.getHeight())
    {
        return 0;
    }
    uint64 total = 0;
    for (uint32 y = 0; y < height; ++y)
    {
        for (uint32 x = 0; x < width; ++x)
        {
            qelColor first;
            qelColor second;
            a.getColor(x, y, first);
            b.getColor(x, y, second);
            for (uint8 channel = 0; channel < 3; ++channel)
            {
                // Example: colours (10, 0, 0) and (7, 5, 0) add 3 + 5 + 0 = 8.
                const int difference = static_cast<int>(first[channel]) - static_cast<int>(second[channel]);
                total += static_cast<uint64>(difference < 0 ? -difference : difference);
            }
        }
    }
    return saturated(total);
}
} // namespace imaging
} // namespace QELLIB
