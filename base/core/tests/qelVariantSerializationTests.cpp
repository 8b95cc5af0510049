// The variant's serialized form: a format byte, then the cell, the string's form or the time's;
// unknown codes and serializers that run dry.

#include "qelVariant.h"

#include "qelTestByteSerializer.h"
#include "qelTestZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using namespace QELLIB;
using qeltest::ByteSerializer;
using qeltest::OutOfData;

namespace
{
// Returns the format as a plain int, so a failed EXPECT_EQ prints the two format codes.
int formatOf(const qelVariant& variant)
{
    return variant.getFormat().getValue();
}

// Copies text.size() characters instead of stopping at the first NUL, so the whole stored text is
// compared.
std::string textOf(const qelVariant& variant)
{
    const qelString text = variant.getString();
    return std::string(text.c_str(), text.size());
}

// Serializes into a fresh store and returns everything written, with nothing read back.
std::vector<uint8> bytesOf(const qelVariant& variant)
{
    ByteSerializer store;
    variant.serializeTo(store);
    return store.bytes;
}

// The fixture's zone setting matters in AStringCanHoldATimeText, where a time text must give the
// raw time 1278234300.
class VariantSerialization : public qeltest::ZoneTest
{
};

TEST_F(VariantSerialization, WritesTheCodeThenTheValue)
{
    struct Row
    {
        const char* label;
        qelVariant variant;
        std::vector<uint8> bytes;
    };
    // Each row is one code byte and then the value. Numbers take an 8-byte little-endian cell:
    // signed values are sign-extended (sint32 -2 is FE then seven FF), unsigned values are
    // zero-extended, and a float32 fills only the low four bytes (1.0F is 00 00 80 3F). A string
    // is a 4-byte little-endian length and its characters with no terminator. A time is its 8-byte
    // raw value. A default variant writes as UInt8 zero.
    const Row rows[] = {
        {"sint8 -1", qelVariant(sint8(-1)), {0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"uint16 65535", qelVariant(uint16(65535)), {0x03, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
        {"float32 1.0", qelVariant(1.0F), {0x09, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0}},
        {"float64 1.0", qelVariant(1.0), {0x0A, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"bool true", qelVariant(true), {0x00, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"uint8 0", qelVariant(), {0x01, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"sint32 -2", qelVariant(sint32(-2)), {0x06, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"uint32 258", qelVariant(uint32(258)), {0x05, 0x02, 0x01, 0, 0, 0, 0, 0, 0}},
        {"string ab", qelVariant("ab"), {0x0B, 0x02, 0, 0, 0, 'a', 'b'}},
        {"string empty", qelVariant(""), {0x0B, 0, 0, 0, 0}},
        {"time", qelVariant(qelTime(0x0102030405ULL)), {0x0C, 0x05, 0x04, 0x03, 0x02, 0x01, 0, 0, 0}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(row.bytes, bytesOf(row.variant));

        // Read back over a variant that owns a text: same format, same value.
        ByteSerializer store;
        store.load(row.bytes);
        qelVariant back("previous");
        back.deserializeFrom(store);
        // The reader must consume exactly the bytes written, no more and no fewer.
        EXPECT_EQ(row.bytes.size(), store.readPosition());
        EXPECT_EQ(formatOf(row.variant), formatOf(back));
        // Equality alone can hold across formats, so the text is compared as well.
        EXPECT_TRUE(back == row.variant);
        EXPECT_EQ(textOf(row.variant), textOf(back));
    }
}

TEST_F(VariantSerialization, OneByteCodeAndOneCellRun)
{
    ByteSerializer store;
    qelVariant(uint16(1)).serializeTo(store);
    // The code byte and the whole 8-byte cell each go in one write, not byte by byte, and reading
    // back uses the same two runs.
    EXPECT_EQ((std::vector<uint32>{1, 8}), store.writeSizes());
    qelVariant back;
    back.deserializeFrom(store);
    EXPECT_EQ((std::vector<uint32>{1, 8}), store.readSizes());
}

TEST_F(VariantSerialization, UnknownCodeConsumesOneByteAndClears)
{
    // 13 is the first code past Time (0x0C); 100 and 255 lie further out.
    for (uint8 code : {uint8(13), uint8(100), uint8(255)})
    {
        SCOPED_TRACE(int(code));
        ByteSerializer store;
        store.load({code, 0x11, 0x22});
        qelVariant variant("owned text"); // freed, not leaked
        variant.deserializeFrom(store);
        // Only the code byte is taken; the trailing 0x11 0x22 stay unread.
        EXPECT_EQ(1U, store.readPosition());
        // The variant falls back to the default UInt8 zero, whatever it held before.
        EXPECT_EQ(qelVariantFormat::UInt8, formatOf(variant));
        EXPECT_EQ("0", textOf(variant));
    }
}

TEST_F(VariantSerialization, ABoolCellReadBackMayHoldAnything)
{
    ByteSerializer store;
    // A cell of 256 has a zero low byte and a 1 in the second byte, a value no Bool setter would
    // store.
    store.load({0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0}); // Bool, cell 256
    qelVariant variant;
    variant.deserializeFrom(store);
    ASSERT_EQ(qelVariantFormat::Bool, formatOf(variant));
    // getBool looks at the whole cell: 256 is nonzero, so it reads true.
    EXPECT_TRUE(variant.getBool());
    EXPECT_EQ("true", textOf(variant));
    EXPECT_EQ(255, variant.getUInt8()); // the cell clamped as an unsigned number
    EXPECT_EQ(256U, variant.getUInt64());
    EXPECT_EQ(0.0, variant.getFloat64()); // the low byte
    EXPECT_EQ(0.0F, variant.getFloat32());
    // Compared with an unsigned number the cells decide, and 256 matches uint16 256.
    EXPECT_TRUE(variant == qelVariant(uint16(256)));
}

TEST_F(VariantSerialization, AStringCanHoldATimeText)
{
    ByteSerializer store;
    // The string's own serializer builds the payload, and the test only adds the String code 0x0B
    // in front.
    qelString("2010/07/04 09:05:00").serializeTo(store);
    std::vector<uint8> bytes{0x0B};
    bytes.insert(bytes.end(), store.bytes.begin(), store.bytes.end());
    store.load(bytes);
    qelVariant variant;
    variant.deserializeFrom(store);
    // Deserializing does not parse the text, so the variant stays a String even though setString
    // would turn this text into a Time.
    ASSERT_EQ(qelVariantFormat::String, formatOf(variant));
    // getTime parses the stored text: 2010/07/04 09:05:00 in the fixture's zone is 1278234300.
    EXPECT_EQ(1278234300U, variant.getTime().getRawTime());
    // Compared with the Time it names: the texts are equal.
    EXPECT_TRUE(variant == qelVariant(qelTime(1278234300)));
}

TEST_F(VariantSerialization, ASerializerThatRunsDryLeavesAValidVariant)
{
    struct Row
    {
        const char* label;
        std::vector<uint8> bytes;
        int formatAfter;
    };
    // Each row stops at a different point: before the code, inside the cell, inside the string
    // length, inside the string characters, and inside the time.
    const Row rows[] = {
        {"no code", {}, qelVariantFormat::String}, // nothing read: unchanged
        {"short cell", {0x07, 0x01, 0x02}, qelVariantFormat::UInt8},
        {"short string length", {0x0B, 0x05, 0x00}, qelVariantFormat::String},
        {"short string data", {0x0B, 0x05, 0, 0, 0, 'a', 'b'}, qelVariantFormat::String},
        {"short time", {0x0C, 0x01, 0x02, 0x03}, qelVariantFormat::Time},
    };
    // Every row runs twice, with partialReads off and on, and both runs must end the same way.
    for (bool partialReads : {false, true})
    {
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(row.label) + (partialReads ? " (partial reads)" : ""));
            ByteSerializer store;
            store.partialReads = partialReads;
            store.load(row.bytes);
            qelVariant variant("before");
            // The serializer's OutOfData leaves deserializeFrom uncaught, and the variant must
            // still be left in the listed format.
            EXPECT_THROW(variant.deserializeFrom(store), OutOfData);
            EXPECT_EQ(row.formatAfter, formatOf(variant));
            // Only the cleared UInt8 rows have a fixed text, "0"; the String and Time rows check
            // only the format.
            if (row.formatAfter == qelVariantFormat::UInt8)
            {
                EXPECT_EQ("0", textOf(variant));
            }
            // Still a working variant: it copies, changes and frees cleanly.
            const qelVariant copy(variant);
            EXPECT_TRUE(copy == variant);
            variant = qelVariant("after");
            EXPECT_EQ("after", textOf(variant));
        }
    }
}
} // namespace
