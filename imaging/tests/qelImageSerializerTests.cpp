// The image serializer: its formats and their list, where each format puts the data bits, writes and
// reads at and past the capacity end, capacities beyond 32 bits, the caller's image changing under
// the serializer, choosing the least visible format, and typed values through the serializer.

#include "qelColor.h"
#include "qelImageSerializer.h"
#include "qelImageSerializerFormat.h"
#include "qelListImageSerializerFormat.h"
#include "qelMemoryBuffer.h"
#include "qelNativeImage.h"
#include "qelString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
using Mode = qelImage::Mode;
using Format = qelImageSerializerFormat;

// Every format with the bits it uses: bits per pixel, the data bits of the red, green and blue
// bytes, and the byte its cursor starts at.
struct FormatRow
{
    int format;
    const char* name;
    uint32 bitsPerPixel;
    uint8 masks[3];
    uint32 firstByte;
};

const FormatRow FORMATS[] = {
    {Format::BPP1RED, "BPP1RED", 1, {1, 0, 0}, 0},    {Format::BPP1GREEN, "BPP1GREEN", 1, {0, 1, 0}, 1},
    {Format::BPP1BLUE, "BPP1BLUE", 1, {0, 0, 1}, 2},  {Format::BPP3, "BPP3", 3, {1, 1, 1}, 0},
    {Format::BPP6, "BPP6", 6, {3, 3, 3}, 0},          {Format::BPP9, "BPP9", 9, {7, 7, 7}, 0},
    {Format::BPP12, "BPP12", 12, {15, 15, 15}, 0},    {Format::BPP15, "BPP15", 15, {31, 31, 31}, 0},
    {Format::BPP18, "BPP18", 18, {63, 63, 63}, 0},    {Format::BPP21, "BPP21", 21, {127, 127, 127}, 0},
    {Format::BPP24, "BPP24", 24, {255, 255, 255}, 0},
};

// A small deterministic generator, so every run sees the same pixels and data.
struct Lcg
{
    uint32 state;

    uint8 next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<uint8>(state >> 24);
    }
};

std::vector<uint8> randomBytes(uint32 count, uint32 seed)
{
    Lcg lcg{seed};
    std::vector<uint8> bytes(count);
    for (uint8& byte : bytes)
    {
        byte = lcg.next();
    }
    return bytes;
}

std::vector<uint8> bytesOf(const qelNativeImage& image)
{
    const qelMemoryBuffer& buffer = image.getImageBuffer();
    if (buffer.getSize() == 0)
    {
        return {};
    }
    return std::vector<uint8>(buffer.getBuffer(), buffer.getBuffer() + buffer.getSize());
}

void setBytes(qelNativeImage& image, const std::vector<uint8>& bytes)
{
    ASSERT_EQ(image.getImageBuffer().getSize(), bytes.size());
    for (uint32 i = 0; i < bytes.size(); ++i)
    {
        image.getImageBuffer()[i] = bytes[i];
    }
}

// A 24-bit Rgb image of random pixels.
void makeImage(qelNativeImage& image, uint32 width, uint32 height, uint32 seed)
{
    ASSERT_TRUE(image.create(Mode::Rgb, 24, width, height));
    setBytes(image, randomBytes(width * height * 3, seed));
}

Format formatOf(int value)
{
    return Format(value);
}

void setFormat(qelImageSerializer& serializer, int value)
{
    Format format(value);
    serializer.setFormat(format);
}

std::vector<int> valuesOf(const qelListImageSerializerFormat& list)
{
    std::vector<int> values;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        values.push_back(list.get(i).getValue());
    }
    return values;
}

// The choice written out directly: candidates in value order, totals of the data bits,
// ties to the larger capacity.
bool referenceBest(const std::vector<uint8>& triples, uint64 pixels, uint32 size, int& best)
{
    bool found = false;
    uint64 bestTotal = 0;
    uint64 bestCapacity = 0;
    for (const FormatRow& row : FORMATS)
    {
        const uint64 capacity = pixels * row.bitsPerPixel;
        if (capacity < size)
        {
            continue;
        }
        uint64 total = 0;
        for (size_t i = 0; i < triples.size(); ++i)
        {
            total += triples[i] & row.masks[i % 3];
        }
        if (!found || total < bestTotal || (total == bestTotal && capacity > bestCapacity))
        {
            found = true;
            best = row.format;
            bestTotal = total;
            bestCapacity = capacity;
        }
    }
    return found;
}
} // namespace

TEST(qelImageSerializerFormat, NamesValuesAndList)
{
    const Format table;
    ASSERT_EQ(table.getNumValues(), 11);
    for (int i = 0; i < 11; ++i)
    {
        SCOPED_TRACE(FORMATS[i].name);
        EXPECT_EQ(table.getValues()[i], FORMATS[i].format);
        EXPECT_EQ(FORMATS[i].format, i);
        EXPECT_STREQ(formatOf(i).toString(), FORMATS[i].name);
        Format parsed;
        parsed = FORMATS[i].name;
        EXPECT_EQ(parsed.getValue(), i);
    }
    EXPECT_STREQ(formatOf(11).toString(), "");
    EXPECT_STREQ(formatOf(-1).toString(), "");
    EXPECT_EQ(Format().getValue(), Format::BPP1RED);

    // Held by value; equality and order are the format values.
    qelListImageSerializerFormat list;
    list.add(Format(Format::BPP24));
    list.add(Format(Format::BPP1RED));
    list.add(Format(Format::BPP6));
    qelListImageSerializerFormat copy(list);
    EXPECT_TRUE(copy == list);
    list.sort();
    EXPECT_EQ(valuesOf(list), (std::vector<int>{Format::BPP1RED, Format::BPP6, Format::BPP24}));
    EXPECT_FALSE(copy == list);
    qelListImageSerializerFormat::INDEX found;
    EXPECT_TRUE(list.find(Format(Format::BPP6), found));
    EXPECT_EQ(found.index, 1u);
    EXPECT_FALSE(list.contains(Format(Format::BPP3)));
}

TEST(qelImageSerializer, NewSerializerHasNoImage)
{
    qelImageSerializer serializer;
    EXPECT_EQ(serializer.getFormat().getValue(), Format::BPP3);
    EXPECT_EQ(serializer.getSize(), 0u);
    EXPECT_EQ(serializer.getRemainingSize(), 0u);
    const uint8 data[3] = {1, 2, 3};
    serializer.serializeData(data, 3);
    serializer.loadData(data, 3);
    uint8 read[3] = {9, 9, 9};
    serializer.deserializeData(read, 3);
    EXPECT_EQ(std::vector<uint8>(read, read + 3), std::vector<uint8>(3, 0));
}

// Each format changes only its own bits, counts its capacity in bits and reads back what it wrote.
TEST(qelImageSerializer, EveryFormatWritesOnlyItsBitsAndReadsThemBack)
{
    for (const FormatRow& row : FORMATS)
    {
        SCOPED_TRACE(row.name);
        qelNativeImage image;
        makeImage(image, 10, 7, 17);
        const std::vector<uint8> before = bytesOf(image);
        qelImageSerializer serializer;
        setFormat(serializer, row.format);
        serializer.setImage(&image);
        EXPECT_EQ(serializer.getSize(), 70u * row.bitsPerPixel);
        EXPECT_EQ(qelImageSerializer::getSize(image, formatOf(row.format)), 70u * row.bitsPerPixel);
        EXPECT_EQ(serializer.getRemainingSize(), 70u * row.bitsPerPixel);

        const std::vector<uint8> data = randomBytes(8, 99);
        serializer.serializeData(data.data(), 8);
        EXPECT_EQ(serializer.getRemainingSize(), 70u * row.bitsPerPixel - 64);
        // Reading leaves the remaining size alone: it counts from the write cursor.
        std::vector<uint8> read(8, 0xAA);
        serializer.deserializeData(read.data(), 8);
        EXPECT_EQ(read, data);
        EXPECT_EQ(serializer.getRemainingSize(), 70u * row.bitsPerPixel - 64);

        const std::vector<uint8> after = bytesOf(image);
        for (size_t i = 0; i < after.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ((after[i] ^ before[i]) & ~row.masks[i % 3], 0);
        }
        EXPECT_NE(after, before);

        // The first data bit sits in bit 0 of the format's first byte.
        qelNativeImage black;
        ASSERT_TRUE(black.create(Mode::Rgb, 24, 2, 2));
        setBytes(black, std::vector<uint8>(12, 0));
        serializer.setImage(&black);
        serializer.serialize(static_cast<uint8>(1));
        std::vector<uint8> expected(12, 0);
        expected[row.firstByte] = 1;
        EXPECT_EQ(bytesOf(black), expected);
    }
}

TEST(qelImageSerializer, BitPlacementOfTheSmallCases)
{
    // 2 x 1 in BPP6: 0xB4 puts 00, 01, 11, 10 in the low bits of bytes 0 to 3.
    qelNativeImage image;
    ASSERT_TRUE(image.create(Mode::Rgb, 24, 2, 1));
    setBytes(image, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    qelImageSerializer serializer;
    setFormat(serializer, Format::BPP6);
    serializer.setImage(&image);
    EXPECT_EQ(serializer.getSize(), 12u);
    serializer.serialize(static_cast<uint8>(0xB4));
    EXPECT_EQ(bytesOf(image), (std::vector<uint8>{0xFC, 0xFD, 0xFF, 0xFE, 0xFF, 0xFF}));
    EXPECT_EQ(serializer.getRemainingSize(), 4u);
    uint8 value = 0;
    serializer.deserialize(value);
    EXPECT_EQ(value, 0xB4);

    // BPP1GREEN: bit 0 of byte 1, then of byte 4.
    ASSERT_TRUE(image.create(Mode::Rgb, 24, 3, 1));
    setBytes(image, std::vector<uint8>(9, 0));
    setFormat(serializer, Format::BPP1GREEN);
    serializer.setImage(&image);
    serializer.serializeData("\x03", 1);
    EXPECT_EQ(bytesOf(image), (std::vector<uint8>{0, 1, 0, 0, 1, 0, 0, 0, 0}));
}

// At the capacity end writes are dropped and reads give 0 bits, in every format, with the capacity
// ending inside a data byte or on its edge; nothing outside the pixel buffer is touched.
TEST(qelImageSerializer, EveryFormatAtItsCapacityEnd)
{
    const uint32 sizes[][2] = {{5, 3}, {1, 1}, {8, 1}, {3, 7}};
    for (const FormatRow& row : FORMATS)
    {
        for (const auto& size : sizes)
        {
            SCOPED_TRACE(std::string(row.name) + " " + std::to_string(size[0]) + " x " + std::to_string(size[1]));
            qelNativeImage image;
            makeImage(image, size[0], size[1], 5);
            const std::vector<uint8> before = bytesOf(image);
            const uint32 capacity = size[0] * size[1] * row.bitsPerPixel;
            qelImageSerializer serializer;
            setFormat(serializer, row.format);
            serializer.setImage(&image);
            ASSERT_EQ(serializer.getSize(), capacity);

            const uint32 count = capacity / 8 + 3;
            const std::vector<uint8> data = randomBytes(count, 41);
            serializer.serializeData(data.data(), count);
            EXPECT_EQ(serializer.getRemainingSize(), 0u);
            const std::vector<uint8> full = bytesOf(image);
            for (size_t i = 0; i < full.size(); ++i)
            {
                EXPECT_EQ((full[i] ^ before[i]) & ~row.masks[i % 3], 0);
            }
            // Past the end nothing more is written.
            serializer.serializeData(data.data(), count);
            EXPECT_EQ(bytesOf(image), full);
            EXPECT_EQ(serializer.getRemainingSize(), 0u);

            std::vector<uint8> expected(count, 0);
            for (uint32 bit = 0; bit < capacity; ++bit)
            {
                expected[bit / 8] |= static_cast<uint8>(data[bit / 8] & (1u << (bit % 8)));
            }
            std::vector<uint8> read(count, 0xAA);
            serializer.deserializeData(read.data(), count);
            EXPECT_EQ(read, expected);
            // Further reads give zeros.
            std::vector<uint8> more(4, 0xAA);
            serializer.deserializeData(more.data(), 4);
            EXPECT_EQ(more, std::vector<uint8>(4, 0));

            // Byte by byte through the typed operations: the same bits.
            serializer.clearData();
            std::vector<uint8> oneByOne(count, 0xAA);
            for (uint8& byte : oneByOne)
            {
                serializer.deserialize(byte);
            }
            EXPECT_EQ(oneByOne, expected);
        }
    }
}

TEST(qelImageSerializer, CursorsKeepTheirPlaceAcrossSetFormat)
{
    // BPP21 on 1 x 1: 16 bits leave the write cursor at byte 2, bit 2. BPP6 uses two bits of a
    // byte, so that cursor is past its last byte: nothing remains and writes are dropped.
    qelNativeImage image;
    makeImage(image, 1, 1, 3);
    qelImageSerializer serializer;
    setFormat(serializer, Format::BPP21);
    serializer.setImage(&image);
    serializer.serialize(static_cast<uint16>(0xFFFF));
    EXPECT_EQ(serializer.getRemainingSize(), 5u);
    setFormat(serializer, Format::BPP6);
    EXPECT_EQ(serializer.getSize(), 6u);
    EXPECT_EQ(serializer.getRemainingSize(), 0u);
    const std::vector<uint8> before = bytesOf(image);
    serializer.serialize(static_cast<uint8>(0));
    EXPECT_EQ(bytesOf(image), before);
    // clearData brings the cursors back to the format's first bit.
    serializer.clearData();
    EXPECT_EQ(serializer.getRemainingSize(), 6u);

    // BPP3 after 1 byte of BPP24 on 4 x 1: the cursor is at byte 1, the BPP3 position 1.
    makeImage(image, 4, 1, 3);
    setFormat(serializer, Format::BPP24);
    serializer.setImage(&image);
    serializer.serialize(static_cast<uint8>(0x5A));
    setFormat(serializer, Format::BPP3);
    EXPECT_EQ(serializer.getRemainingSize(), 11u);
    // The read cursor stayed at byte 0: BPP3 reads bit 0 of bytes 0 to 7.
    const std::vector<uint8> bytes = bytesOf(image);
    uint8 expected = 0;
    for (uint32 bit = 0; bit < 8; ++bit)
    {
        expected |= static_cast<uint8>((bytes[bit] & 1) << bit);
    }
    uint8 value = 0;
    serializer.deserialize(value);
    EXPECT_EQ(value, expected);
}

TEST(qelImageSerializer, LoadDataClearsTheDataBitsFirst)
{
    for (const FormatRow& row : FORMATS)
    {
        SCOPED_TRACE(row.name);
        qelNativeImage image;
        makeImage(image, 4, 4, 11);
        const std::vector<uint8> before = bytesOf(image);
        qelImageSerializer serializer;
        setFormat(serializer, row.format);
        serializer.setImage(&image);
        serializer.serialize(static_cast<uint32>(0x12345678));

        // Null data only clears the data bits, and the cursors.
        serializer.loadData(nullptr, 5);
        std::vector<uint8> cleared = before;
        for (size_t i = 0; i < cleared.size(); ++i)
        {
            cleared[i] = static_cast<uint8>(cleared[i] & ~row.masks[i % 3]);
        }
        EXPECT_EQ(bytesOf(image), cleared);
        EXPECT_EQ(serializer.getRemainingSize(), serializer.getSize());

        const uint8 data[2] = {0xC3, 0x81};
        serializer.loadData(data, 2);
        EXPECT_EQ(serializer.getRemainingSize(), serializer.getSize() - 16);
        uint8 read[2] = {0, 0};
        serializer.deserializeData(read, 2);
        EXPECT_EQ(read[0], 0xC3);
        EXPECT_EQ(read[1], 0x81);
        // Data bits beyond the data read as 0.
        uint8 rest = 0xAA;
        serializer.deserialize(rest);
        EXPECT_EQ(rest, 0);
    }
}

TEST(qelImageSerializer, CopiesShareTheImageCursorsAndFormat)
{
    qelNativeImage image;
    makeImage(image, 8, 8, 23);
    qelImageSerializer serializer;
    setFormat(serializer, Format::BPP9);
    serializer.setImage(&image);
    serializer.serialize(static_cast<uint8>(0x11));

    qelImageSerializer copy(serializer);
    EXPECT_EQ(copy.getFormat().getValue(), Format::BPP9);
    EXPECT_EQ(copy.getRemainingSize(), serializer.getRemainingSize());
    copy.serialize(static_cast<uint8>(0x22));
    qelImageSerializer assigned;
    assigned = copy;
    assigned.serialize(static_cast<uint8>(0x33));

    uint8 read[3] = {0, 0, 0};
    serializer.deserializeData(read, 3);
    EXPECT_EQ(std::vector<uint8>(read, read + 3), (std::vector<uint8>{0x11, 0x22, 0x33}));
}

// Capacities beyond 32 bits without memory: a 4-bit Rgb image has 0 bytes per pixel and no buffer.
TEST(qelImageSerializer, CapacitiesAreCountedIn64Bits)
{
    qelNativeImage image;
    ASSERT_TRUE(image.create(Mode::Rgb, 4, 20000, 10000));
    ASSERT_EQ(image.getBitsPerPixel(), 0);
    ASSERT_EQ(image.getImageBuffer().getSize(), 0u);

    EXPECT_EQ(qelImageSerializer::getSize(image, formatOf(Format::BPP1RED)), 200000000u);
    EXPECT_EQ(qelImageSerializer::getSize(image, formatOf(Format::BPP18)), 3600000000u);
    EXPECT_EQ(qelImageSerializer::getSize(image, formatOf(Format::BPP21)), 4200000000u);
    EXPECT_EQ(qelImageSerializer::getSize(image, formatOf(Format::BPP24)), MAX_UINT32);
    EXPECT_EQ(qelImageSerializer::getSize(image, formatOf(11)), 0u);

    EXPECT_EQ(valuesOf(qelImageSerializer::getAvailableFormats(image, 4000000000u)),
              (std::vector<int>{Format::BPP21, Format::BPP24}));
    EXPECT_EQ(valuesOf(qelImageSerializer::getAvailableFormats(image, MAX_UINT32)), (std::vector<int>{Format::BPP24}));

    // No pixel can be read: all black, so the largest capacity wins.
    Format format(Format::BPP3);
    EXPECT_TRUE(qelImageSerializer::getBestFormat(image, MAX_UINT32, format));
    EXPECT_EQ(format.getValue(), Format::BPP24);
    format = Format::BPP3;
    EXPECT_TRUE(qelImageSerializer::getBestFormat(image, 3600000001u, format));
    EXPECT_EQ(format.getValue(), Format::BPP24);
}

TEST(qelImageSerializer, AvailableFormats)
{
    qelNativeImage image;
    makeImage(image, 10, 10, 1);
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(valuesOf(qelImageSerializer::getAvailableFormats(image, 0)), all);
    EXPECT_EQ(valuesOf(qelImageSerializer::getAvailableFormats(image, 100)), all);
    EXPECT_EQ(valuesOf(qelImageSerializer::getAvailableFormats(image, 101)),
              (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(valuesOf(qelImageSerializer::getAvailableFormats(image, 301)), (std::vector<int>{4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(valuesOf(qelImageSerializer::getAvailableFormats(image, 2400)), (std::vector<int>{10}));
    EXPECT_TRUE(qelImageSerializer::getAvailableFormats(image, 2401).empty());

    // Width and height alone count, whatever the pixels.
    const struct
    {
        Mode::Enum mode;
        uint8 bits;
    } kinds[] = {{Mode::Grayscale, 8}, {Mode::Rgb, 16}, {Mode::Rgb, 32}, {Mode::Indexed, 24}, {Mode::Rgb, 4}};
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(static_cast<int>(kind.bits));
        qelNativeImage other;
        ASSERT_TRUE(other.create(kind.mode, kind.bits, 10, 10));
        EXPECT_EQ(valuesOf(qelImageSerializer::getAvailableFormats(other, 301)),
                  (std::vector<int>{4, 5, 6, 7, 8, 9, 10}));
    }
}

TEST(qelImageSerializer, BestFormatIsTheLeastVisible)
{
    struct Case
    {
        const char* what;
        uint32 width;
        uint32 height;
        std::vector<uint8> pixel; // every pixel
        uint32 size;
        bool found;
        int format;
    };
    const Case cases[] = {
        {"black, size 0", 4, 4, {0, 0, 0}, 0, true, Format::BPP24},
        {"black, size 1", 4, 4, {0, 0, 0}, 1, true, Format::BPP24},
        {"black, full BPP24", 4, 4, {0, 0, 0}, 384, true, Format::BPP24},
        {"black, too much", 4, 4, {0, 0, 0}, 385, false, Format::BPP9},
        {"white 1 x 1, size 1", 1, 1, {255, 255, 255}, 1, true, Format::BPP1RED},
        {"white 1 x 1, size 2", 1, 1, {255, 255, 255}, 2, true, Format::BPP3},
        {"odd red", 3, 3, {1, 0, 0}, 1, true, Format::BPP1GREEN},
        {"odd red and green", 3, 3, {1, 1, 0}, 9, true, Format::BPP1BLUE},
        {"0x80 everywhere", 2, 2, {0x80, 0x80, 0x80}, 0, true, Format::BPP21},
        {"0x80 everywhere, above BPP21", 2, 2, {0x80, 0x80, 0x80}, 85, true, Format::BPP24},
        {"0x02, 0x01, 0x02", 2, 2, {2, 1, 2}, 5, true, Format::BPP3},
        {"empty image", 0, 0, {}, 0, true, Format::BPP1RED},
        {"empty image, size 1", 0, 0, {}, 1, false, Format::BPP9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qelNativeImage image;
        ASSERT_TRUE(image.create(Mode::Rgb, 24, c.width, c.height));
        std::vector<uint8> bytes;
        for (uint32 i = 0; i < c.width * c.height; ++i)
        {
            bytes.insert(bytes.end(), c.pixel.begin(), c.pixel.end());
        }
        setBytes(image, bytes);
        Format format(Format::BPP9);
        EXPECT_EQ(qelImageSerializer::getBestFormat(image, c.size, format), c.found);
        EXPECT_EQ(format.getValue(), c.format);
        if (c.size == 0)
        {
            EXPECT_EQ(qelImageSerializer::getBestFormat(image).getValue(), c.format);
        }
        EXPECT_EQ(bytesOf(image), bytes);
    }

    // Random pictures against the choice written out.
    for (uint32 seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE(seed);
        qelNativeImage image;
        makeImage(image, 6 + seed % 5, 3 + seed % 4, seed);
        // Small values in some pictures, so that more than one format can win.
        std::vector<uint8> bytes = bytesOf(image);
        for (uint8& byte : bytes)
        {
            byte = static_cast<uint8>(seed % 2 == 0 ? byte & (seed % 8 == 0 ? 0xF0 : 0x0E) : byte);
        }
        setBytes(image, bytes);
        const uint64 pixels = static_cast<uint64>(image.getWidth()) * image.getHeight();
        for (uint32 size : {0u, 1u, 40u, 100u, 300u, 1000u})
        {
            SCOPED_TRACE(size);
            int expected = Format::BPP9;
            const bool expectedFound = referenceBest(bytes, pixels, size, expected);
            Format format(Format::BPP9);
            EXPECT_EQ(qelImageSerializer::getBestFormat(image, size, format), expectedFound);
            EXPECT_EQ(format.getValue(), expected);
        }
    }
}

// Images that are not 24-bit: the statics read them by colour, as their 24-bit conversion, and
// change nothing; setImage converts them in place.
TEST(qelImageSerializer, OtherImageKinds)
{
    const struct
    {
        const char* what;
        Mode::Enum mode;
        uint8 bits;
    } kinds[] = {{"8-bit gray", Mode::Grayscale, 8},
                 {"16-bit", Mode::Rgb, 16},
                 {"32-bit", Mode::Rgb, 32},
                 {"24-bit Indexed", Mode::Indexed, 24},
                 {"4-bit", Mode::Rgb, 4}};
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.what);
        qelNativeImage image;
        ASSERT_TRUE(image.create(kind.mode, kind.bits, 7, 5));
        setBytes(image, randomBytes(image.getImageBuffer().getSize(), 77));
        const std::vector<uint8> original = bytesOf(image);

        // What the conversion gives, colour by colour.
        qelNativeImage converted;
        ASSERT_TRUE(converted.create(Mode::Rgb, 24, 7, 5));
        for (uint32 y = 0; y < 5; ++y)
        {
            for (uint32 x = 0; x < 7; ++x)
            {
                qelColor color;
                image.getColor(x, y, color);
                converted.setColor(x, y, color);
            }
        }
        for (uint32 size : {0u, 1u, 35u, 36u, 200u, 840u, 841u})
        {
            SCOPED_TRACE(size);
            Format fromImage(Format::BPP9);
            Format fromConverted(Format::BPP9);
            EXPECT_EQ(qelImageSerializer::getBestFormat(image, size, fromImage),
                      qelImageSerializer::getBestFormat(converted, size, fromConverted));
            EXPECT_EQ(fromImage.getValue(), fromConverted.getValue());
        }
        EXPECT_EQ(bytesOf(image), original);

        // setImage replaces the image by that conversion, alpha lost.
        qelImageSerializer serializer;
        serializer.setImage(&image);
        EXPECT_EQ(image.getMode().getValue(), Mode::Rgb);
        EXPECT_EQ(image.getBitsPerPixel(), 24);
        EXPECT_EQ(bytesOf(image), bytesOf(converted));
        EXPECT_EQ(serializer.getSize(), 35u * 3);
        serializer.serialize(static_cast<uint16>(0xBEEF));
        uint16 value = 0;
        serializer.deserialize(value);
        EXPECT_EQ(value, 0xBEEF);
    }

    // An 8-bit gray image becomes gray triples.
    qelNativeImage gray;
    ASSERT_TRUE(gray.create(Mode::Grayscale, 8, 2, 1));
    setBytes(gray, {7, 200});
    qelImageSerializer serializer;
    serializer.setImage(&gray);
    EXPECT_EQ(bytesOf(gray), (std::vector<uint8>{7, 7, 7, 200, 200, 200}));
}

// The serializer takes the pixels afresh each time and works only on a 24-bit Rgb image of the
// size setImage saw, so re-creating or shrinking the image leaves nothing dangling.
TEST(qelImageSerializer, TheCallersImageChanging)
{
    struct Change
    {
        const char* what;
        Mode::Enum mode;
        uint8 bits;
        uint32 width;
        uint32 height;
        bool works;
    };
    const Change changes[] = {
        {"same again", Mode::Rgb, 24, 6, 4, true},
        {"8-bit", Mode::Grayscale, 8, 6, 4, false},
        {"16-bit", Mode::Rgb, 16, 6, 4, false},
        {"32-bit", Mode::Rgb, 32, 6, 4, false},
        {"24-bit Indexed", Mode::Indexed, 24, 6, 4, false},
        {"wider", Mode::Rgb, 24, 7, 4, false},
        {"narrower", Mode::Rgb, 24, 5, 4, false},
        {"same pixels, other shape", Mode::Rgb, 24, 4, 6, false},
        {"empty", Mode::Rgb, 24, 0, 0, false},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.what);
        qelNativeImage image;
        makeImage(image, 6, 4, 9);
        qelImageSerializer serializer;
        serializer.setImage(&image);
        serializer.serialize(static_cast<uint8>(0x42));

        ASSERT_TRUE(image.create(change.mode, change.bits, change.width, change.height));
        setBytes(image, randomBytes(image.getImageBuffer().getSize(), 8));
        const std::vector<uint8> before = bytesOf(image);
        const uint32 capacity = change.works ? 72u : 0u;
        EXPECT_EQ(serializer.getSize(), capacity);
        EXPECT_EQ(serializer.getRemainingSize(), change.works ? 64u : 0u);
        serializer.serialize(static_cast<uint8>(0x99));
        uint8 read[2] = {0xAA, 0xAA};
        serializer.deserializeData(read, 2);
        if (change.works)
        {
            EXPECT_EQ(read[1], 0x99);
            EXPECT_NE(bytesOf(image), before);
        }
        else
        {
            EXPECT_EQ(read[0], 0);
            EXPECT_EQ(read[1], 0);
            EXPECT_EQ(bytesOf(image), before);
            serializer.loadData(read, 2);
            serializer.clearData();
            EXPECT_EQ(bytesOf(image), before);
        }

        // setImage again takes the image as it is now.
        serializer.setImage(&image);
        EXPECT_EQ(serializer.getSize(), change.width * change.height * 3);
    }

    // A buffer shrunk behind the image's back is not used either.
    qelNativeImage image;
    makeImage(image, 4, 4, 2);
    qelImageSerializer serializer;
    serializer.setImage(&image);
    ASSERT_TRUE(image.getImageBuffer().reallocate(47));
    EXPECT_EQ(serializer.getSize(), 0u);
    serializer.serialize(static_cast<uint8>(0xFF));
    uint8 value = 0xAA;
    serializer.deserialize(value);
    EXPECT_EQ(value, 0);

    // No image after setImage(nullptr).
    makeImage(image, 4, 4, 2);
    serializer.setImage(&image);
    serializer.setImage(nullptr);
    const std::vector<uint8> before = bytesOf(image);
    EXPECT_EQ(serializer.getSize(), 0u);
    EXPECT_EQ(serializer.getRemainingSize(), 0u);
    serializer.serialize(static_cast<uint8>(0xFF));
    serializer.loadData(&value, 1);
    EXPECT_EQ(bytesOf(image), before);
}

TEST(qelImageSerializer, TypedValuesAndTextsPastTheHiddenData)
{
    qelNativeImage image;
    makeImage(image, 16, 16, 4);
    qelImageSerializer serializer;
    setFormat(serializer, Format::BPP6);
    serializer.setImage(&image);
    serializer.serialize(static_cast<float64>(3.25));
    serializer.serialize(static_cast<sint16>(-1234));
    serializer.serialize(true);
    const sint32 numbers[3] = {-1, 0, 7};
    serializer.serialize(numbers, 3);
    qelString("hidden text").serializeTo(serializer);

    float64 real = 0;
    sint16 small = 0;
    bool flag = false;
    sint32 readNumbers[3] = {0, 0, 0};
    qelString text;
    serializer.deserialize(real);
    serializer.deserialize(small);
    serializer.deserialize(flag);
    serializer.deserialize(readNumbers, 3);
    text.deserializeFrom(serializer);
    EXPECT_EQ(real, 3.25);
    EXPECT_EQ(small, -1234);
    EXPECT_TRUE(flag);
    EXPECT_EQ(std::vector<sint32>(readNumbers, readNumbers + 3), std::vector<sint32>(numbers, numbers + 3));
    EXPECT_STREQ(text.c_str(), "hidden text");

    // A stored length beyond the capacity (48 bytes here): zeros up to that length.
    qelNativeImage small8;
    makeImage(small8, 4, 4, 4);
    setFormat(serializer, Format::BPP24);
    serializer.setImage(&small8);
    // All data bits cleared, so the text ends after its one byte.
    serializer.loadData(nullptr, 0);
    serializer.serialize(static_cast<uint32>(1000));
    serializer.serialize(static_cast<uint8>('a'));
    qelMemoryBuffer buffer;
    buffer.deserializeFrom(serializer);
    ASSERT_EQ(buffer.getSize(), 1000u);
    EXPECT_EQ(buffer[0], 'a');
    for (uint32 i = 1; i < 1000; ++i)
    {
        ASSERT_EQ(buffer[i], 0) << i;
    }
    serializer.clearData();
    text.deserializeFrom(serializer);
    EXPECT_STREQ(text.c_str(), "a");
}
