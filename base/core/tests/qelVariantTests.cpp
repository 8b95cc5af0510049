// qelVariant: storing, reading texts and times, parsing, accepting texts, comparing, copying and
// the virtual interface. The number-to-number conversions are in qelVariantConversionTests.cpp,
// the serialized form in qelVariantSerializationTests.cpp.

#include "qelVariant.h"

#include "qelTestVirtualSlot.h"
#include "qelTestZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
// The only time layout setString recognizes: other separators or an unpadded hour stay a String
// (see SetStringParsesTheText).
const char* const TIME_TEXT = "2010/07/04 09:05:00";

int formatOf(const qelVariant& variant)
{
    return variant.getFormat().getValue();
}

// Copies text.size() characters, so a text with an embedded NUL is not cut short.
std::string textOf(const qelVariant& variant)
{
    const qelString text = variant.getString();
    return std::string(text.c_str(), text.size());
}

// Time texts are read in the local calendar: pin it to UTC without daylight saving.
class VariantTest : public qeltest::ZoneTest
{
};

// ---- storing and the text and time formats ----

TEST_F(VariantTest, NewVariantIsUInt8Zero)
{
    // A new variant's getTime gives the current time, so it is bracketed between two now() calls.
    const qelTime before = qelTime::now();
    const qelVariant variant;
    EXPECT_EQ(qelVariantFormat::UInt8, formatOf(variant));
    EXPECT_EQ("0", textOf(variant));
    EXPECT_FALSE(variant.getBool());
    const qelTime time = variant.getTime();
    EXPECT_TRUE(before <= time && time <= qelTime::now());
}

TEST_F(VariantTest, EachSetterStoresItsFormatAndText)
{
    struct Row
    {
        qelVariant variant;
        int format;
        const char* text;
    };
    qelVariant v;
    // Floats print in a short form: 0.1F prints "0.1" rather than the float's longer expansion,
    // and 1e20 prints "1e+20". Time 0 prints as the epoch in the fixture's zone.
    const Row rows[] = {
        {qelVariant(true), qelVariantFormat::Bool, "true"},
        {qelVariant(false), qelVariantFormat::Bool, "false"},
        {qelVariant(uint8(200)), qelVariantFormat::UInt8, "200"},
        {qelVariant(sint8(-100)), qelVariantFormat::SInt8, "-100"},
        {qelVariant(uint16(65535)), qelVariantFormat::UInt16, "65535"},
        {qelVariant(sint16(-32768)), qelVariantFormat::SInt16, "-32768"},
        {qelVariant(uint32(4000000000U)), qelVariantFormat::UInt32, "4000000000"},
        {qelVariant(sint32(-7)), qelVariantFormat::SInt32, "-7"},
        {qelVariant(MAX_UINT64), qelVariantFormat::UInt64, "18446744073709551615"},
        {qelVariant(MIN_SINT64), qelVariantFormat::SInt64, "-9223372036854775808"},
        {qelVariant(0.5F), qelVariantFormat::Float32, "0.5"},
        {qelVariant(0.1F), qelVariantFormat::Float32, "0.1"},
        {qelVariant(1e20), qelVariantFormat::Float64, "1e+20"},
        {qelVariant(-2.5), qelVariantFormat::Float64, "-2.5"},
        {qelVariant(qelTime(0)), qelVariantFormat::Time, "1970/01/01 00:00:00"},
        {qelVariant("abc"), qelVariantFormat::String, "abc"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.format, formatOf(row.variant));
        EXPECT_EQ(row.text, textOf(row.variant));
    }
}

TEST_F(VariantTest, SetOverloadsAndAssignmentsReachTheirSetters)
{
    qelVariant v("abc");
    // sint8('a') stores the number 97, and it prints as a number, not a character.
    v.set(sint8('a'));
    EXPECT_EQ(qelVariantFormat::SInt8, formatOf(v));
    EXPECT_EQ("97", textOf(v));
    v.set(uint16(7));
    EXPECT_EQ(qelVariantFormat::UInt16, formatOf(v));
    // The qelString overload parses like setString, so "FALSE" becomes a Bool.
    v.set(qelString("FALSE"));
    EXPECT_EQ(qelVariantFormat::Bool, formatOf(v));
    // 86400 seconds is one day past the epoch, which prints as 1970/01/02 00:00:00.
    v.set(qelTime(86400));
    EXPECT_EQ(qelVariantFormat::Time, formatOf(v));
    EXPECT_EQ("1970/01/02 00:00:00", textOf(v));
    v.set(1.5F);
    EXPECT_EQ(qelVariantFormat::Float32, formatOf(v));

    // Each assignment returns the variant itself, checked by address.
    qelVariant& same = (v = sint64(-3));
    EXPECT_EQ(&v, &same);
    EXPECT_EQ(qelVariantFormat::SInt64, formatOf(v));
    // A text of digits is not parsed into a number and stays a String.
    v = "12";
    EXPECT_EQ(qelVariantFormat::String, formatOf(v));
    EXPECT_EQ("12", textOf(v));
    v = uint32(9);
    EXPECT_EQ(qelVariantFormat::UInt32, formatOf(v));
    v = qelTime(0);
    EXPECT_EQ(qelVariantFormat::Time, formatOf(v));
    v = true;
    EXPECT_EQ(qelVariantFormat::Bool, formatOf(v));

    // get(T&) stores the matching getter.
    const qelVariant source(sint32(-300));
    // The starting values differ from the expected ones, so each check shows the variable was
    // overwritten.
    uint8 u8 = 9;
    sint8 s8 = 9;
    bool b = true;
    float32 f = 0;
    qelString text;
    qelTime time(5);
    source.get(u8);
    source.get(s8);
    source.get(b);
    source.get(f);
    source.get(text);
    qelVariant(qelTime(60)).get(time);
    EXPECT_EQ(0, u8);
    EXPECT_EQ(-128, s8);
    EXPECT_FALSE(b);
    EXPECT_EQ(-300.0F, f);
    EXPECT_TRUE(text == "-300");
    EXPECT_EQ(60U, time.getRawTime());
}

TEST_F(VariantTest, SetStringParsesTheText)
{
    struct Row
    {
        const char* text;
        int format;
        const char* printed;
    };
    // Only true and false, in any letter case, become a Bool; "1", "0", "yes", a trailing space or
    // joined words stay a String. Times are accepted only inside the calendar range, from 1970 up
    // to 3000/12/31 23:59:59.
    const Row rows[] = {
        {"true", qelVariantFormat::Bool, "true"},
        {"tRuE", qelVariantFormat::Bool, "true"},
        {"FALSE", qelVariantFormat::Bool, "false"},
        {"yes", qelVariantFormat::String, "yes"},
        {"1", qelVariantFormat::String, "1"},
        {"0", qelVariantFormat::String, "0"},
        {"", qelVariantFormat::String, ""},
        {"true ", qelVariantFormat::String, "true "},
        {"truefalse", qelVariantFormat::String, "truefalse"},
        {TIME_TEXT, qelVariantFormat::Time, TIME_TEXT},
        {"2010/13/01 00:00:00", qelVariantFormat::Time, "2011/01/01 00:00:00"},
        {"3000/12/31 23:59:59", qelVariantFormat::Time, "3000/12/31 23:59:59"},
        // Well shaped but outside the calendar range: the time refuses it, so it stays a text.
        {"3001/01/01 00:00:00", qelVariantFormat::String, "3001/01/01 00:00:00"},
        {"1969/12/31 23:59:59", qelVariantFormat::String, "1969/12/31 23:59:59"},
        {"2010-07-04 09:05:00", qelVariantFormat::String, "2010-07-04 09:05:00"},
        {"2010/07/04 9:05:00", qelVariantFormat::String, "2010/07/04 9:05:00"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        // Every row starts from a UInt32, so a row that ends as a String must still replace the
        // format.
        qelVariant variant(uint32(5));
        variant.setString(row.text);
        EXPECT_EQ(row.format, formatOf(variant));
        EXPECT_EQ(row.printed, textOf(variant));
        // The constructors and the qelString form parse the same way.
        EXPECT_EQ(row.format, formatOf(qelVariant(row.text)));
        EXPECT_EQ(row.format, formatOf(qelVariant(qelString(row.text))));
    }
}

// A null text is ignored by a String but turns any other format into an empty String.
TEST_F(VariantTest, NullTextKeepsAStringAndEmptiesAnythingElse)
{
    qelVariant text("abc");
    text.setString(static_cast<const char*>(nullptr));
    EXPECT_EQ(qelVariantFormat::String, formatOf(text));
    EXPECT_EQ("abc", textOf(text));

    // The loop takes each variant by value, so every pass changes its own copy.
    for (qelVariant other : {qelVariant(uint32(5)), qelVariant(qelTime(0)), qelVariant(2.0)})
    {
        other.setString(static_cast<const char*>(nullptr));
        EXPECT_EQ(qelVariantFormat::String, formatOf(other));
        EXPECT_EQ("", textOf(other));
    }
    // Even a variant built from a null text is a String.
    EXPECT_EQ(qelVariantFormat::String, formatOf(qelVariant(static_cast<const char*>(nullptr))));
}

TEST_F(VariantTest, StringReadsThroughTheConverterUnclamped)
{
    const qelVariant text("300");
    EXPECT_EQ(44, text.getUInt8()); // the low byte of 300, not 255
    EXPECT_EQ(300, text.getUInt16());
    EXPECT_EQ(300U, text.getUInt64());
    // getBool on a String goes through the uint8 conversion: "300" gives 44, which is nonzero, so
    // true. "256" gives 0 below, so false.
    EXPECT_TRUE(text.getBool());
    EXPECT_EQ(300.0F, text.getFloat32());

    const qelVariant zeroByte("256");
    EXPECT_FALSE(zeroByte.getBool()); // toUInt8 gives 0
    EXPECT_EQ(256, zeroByte.getSInt16());

    const qelVariant negative("-2.75");
    // -2.75 read as sint32 is truncated toward zero, to -2.
    EXPECT_EQ(-2, negative.getSInt32());
    EXPECT_EQ(-2.75, negative.getFloat64());
    const qelVariant word("yes");
    // A text that is no number reads as false and zero.
    EXPECT_FALSE(word.getBool());
    EXPECT_EQ(0, word.getSInt64());
    EXPECT_EQ(0.0, word.getFloat64());
}

// A Time reads as zero in every number format; only its text and getTime show the value.
TEST_F(VariantTest, TimeReadsAsZeroAndStringsAsTheTimeTheyName)
{
    const qelVariant time(qelTime(1278234300)); // 2010/07/04 09:05:00 UTC
    EXPECT_FALSE(time.getBool());
    EXPECT_EQ(0, time.getUInt8());
    EXPECT_EQ(0U, time.getUInt64());
    EXPECT_EQ(0, time.getSInt64());
    EXPECT_EQ(0.0F, time.getFloat32());
    EXPECT_EQ(0.0, time.getFloat64());
    EXPECT_EQ(TIME_TEXT, textOf(time));
    EXPECT_EQ(1278234300U, time.getTime().getRawTime());

    // A String whose text no time takes reads as the current time; one holding a time text is
    // made by deserializing (qelVariantSerializationTests.cpp).
    const qelTime before = qelTime::now();
    // Both fall back to the current time: the String because no time takes the out-of-range text,
    // the number because it is no time at all.
    const qelTime outOfRange = qelVariant("3001/01/01 00:00:00").getTime();
    const qelTime number = qelVariant(uint8(3)).getTime();
    const qelTime after = qelTime::now();
    EXPECT_TRUE(before <= outOfRange && outOfRange <= after);
    EXPECT_TRUE(before <= number && number <= after);
}

// ---- accept and fromString ----

struct AcceptRow
{
    const char* label;
    qelVariant variant;
    const char* text;
    // Whether accept and fromString both take the text.
    bool accepted;
    int formatAfter; // after fromString, when accepted
};

TEST_F(VariantTest, AcceptAndFromStringTakeOnlyTextsThatPrintBack)
{
    // A text is taken only if the variant would print it back unchanged: "007", "+7", " 7" and
    // "7.0" are refused though their values fit, and Float64 refuses "1.0" because it prints "1".
    // "0.1234567" is refused because its printed form differs. A String variant takes "true" as a
    // Bool and a time text as a Time, but refuses "TRUE" because a Bool prints "true" and refuses
    // month 13 because the carried date prints differently.
    const AcceptRow rows[] = {
        {"uint8", qelVariant(uint8(9)), "255", true, qelVariantFormat::UInt8},
        {"uint8", qelVariant(uint8(9)), "0", true, qelVariantFormat::UInt8},
        {"uint8", qelVariant(uint8(9)), "300", false, 0},
        {"uint8", qelVariant(uint8(9)), "256", false, 0},
        {"uint8", qelVariant(uint8(9)), "-1", false, 0},
        {"uint8", qelVariant(uint8(9)), "007", false, 0},
        {"uint8", qelVariant(uint8(9)), "+7", false, 0},
        {"uint8", qelVariant(uint8(9)), " 7", false, 0},
        {"uint8", qelVariant(uint8(9)), "7.0", false, 0},
        {"uint8", qelVariant(uint8(9)), "", false, 0},
        {"uint8", qelVariant(uint8(9)), "true", false, 0},
        {"sint8", qelVariant(sint8(1)), "-128", true, qelVariantFormat::SInt8},
        {"sint8", qelVariant(sint8(1)), "-129", false, 0},
        {"sint16", qelVariant(sint16(1)), "-32768", true, qelVariantFormat::SInt16},
        {"uint32", qelVariant(uint32(1)), "4294967295", true, qelVariantFormat::UInt32},
        {"uint32", qelVariant(uint32(1)), "4294967296", false, 0},
        {"uint64", qelVariant(uint64(1)), "18446744073709551615", true, qelVariantFormat::UInt64},
        {"uint64", qelVariant(uint64(1)), "18446744073709551616", false, 0},
        {"sint64", qelVariant(sint64(1)), "-9223372036854775808", true, qelVariantFormat::SInt64},
        {"bool", qelVariant(true), "false", true, qelVariantFormat::Bool},
        {"bool", qelVariant(false), "true", true, qelVariantFormat::Bool},
        {"bool", qelVariant(true), "FALSE", false, 0},
        {"bool", qelVariant(true), "0", false, 0},
        {"bool", qelVariant(true), "1", false, 0},
        {"float64", qelVariant(2.0), "0.5", true, qelVariantFormat::Float64},
        {"float64", qelVariant(2.0), "1e+20", true, qelVariantFormat::Float64},
        {"float64", qelVariant(2.0), "-3", true, qelVariantFormat::Float64},
        {"float64", qelVariant(2.0), "1.0", false, 0},
        {"float64", qelVariant(2.0), "0.1234567", false, 0},
        {"float64", qelVariant(2.0), "nan", false, 0},
        {"float32", qelVariant(2.0F), "0.1", true, qelVariantFormat::Float32},
        {"float32", qelVariant(2.0F), "3.4e+38", true, qelVariantFormat::Float32},
        {"float32", qelVariant(2.0F), "1e+39", false, 0},
        {"string", qelVariant("x"), "abc", true, qelVariantFormat::String},
        {"string", qelVariant("x"), "", true, qelVariantFormat::String},
        {"string", qelVariant("x"), "true", true, qelVariantFormat::Bool},
        {"string", qelVariant("x"), "false", true, qelVariantFormat::Bool},
        {"string", qelVariant("x"), "TRUE", false, 0},
        {"string", qelVariant("x"), TIME_TEXT, true, qelVariantFormat::Time},
        {"string", qelVariant("x"), "2010/13/01 00:00:00", false, 0},
        {"time", qelVariant(qelTime(0)), TIME_TEXT, true, qelVariantFormat::Time},
        {"time", qelVariant(qelTime(0)), "2010/13/01 00:00:00", false, 0},
        {"time", qelVariant(qelTime(0)), "3001/01/01 00:00:00", false, 0},
        {"time", qelVariant(qelTime(0)), "abc", false, 0},
    };
    for (const AcceptRow& row : rows)
    {
        SCOPED_TRACE(std::string(row.label) + " '" + row.text + "'");
        // The state is recorded first, to show that accept never changes the variant.
        const int formatBefore = formatOf(row.variant);
        const std::string textBefore = textOf(row.variant);

        EXPECT_EQ(row.accepted, row.variant.accept(row.text));
        EXPECT_EQ(formatBefore, formatOf(row.variant));
        EXPECT_EQ(textBefore, textOf(row.variant));

        // fromString works on a copy, so the table's variant stays as it was.
        qelVariant target(row.variant);
        EXPECT_EQ(row.accepted, target.fromString(row.text));
        if (row.accepted)
        {
            EXPECT_EQ(row.formatAfter, formatOf(target));
            EXPECT_EQ(row.text, textOf(target));
        }
        else
        {
            // A refused fromString leaves both the format and the text as they were.
            EXPECT_EQ(formatBefore, formatOf(target));
            EXPECT_EQ(textBefore, textOf(target));
        }
    }
}

// Unlike setString, where a null text empties a non-String, accept and fromString refuse null and
// leave every format untouched.
TEST_F(VariantTest, NullTextIsNeverAccepted)
{
    for (qelVariant variant :
         {qelVariant(uint8(3)), qelVariant("abc"), qelVariant(true), qelVariant(qelTime(0)), qelVariant(1.5)})
    {
        const int format = formatOf(variant);
        const std::string text = textOf(variant);
        EXPECT_FALSE(variant.accept(nullptr));
        EXPECT_FALSE(variant.fromString(nullptr));
        EXPECT_EQ(format, formatOf(variant));
        EXPECT_EQ(text, textOf(variant));
    }
}

// ---- comparison ----

TEST_F(VariantTest, EqualityAcrossFormats)
{
    const float64 nan = std::numeric_limits<float64>::quiet_NaN();
    struct Row
    {
        qelVariant a;
        qelVariant b;
        bool equal;
    };
    // The rows fix equality across formats. Signed values compare as numbers (sint8 -1 equals
    // sint64 -1, but uint8 255 does not equal sint8 -1). Two Float64 values compare by bits: NaN
    // equals itself and 0.0 differs from -0.0. A Float32 against a Float64 gives the opposite
    // results in the NaN and zero rows. A String is compared as the format its text parses to.
    const Row rows[] = {
        {qelVariant(true), qelVariant(uint64(1)), true},
        {qelVariant(true), qelVariant(uint16(2)), false}, // unsigned class: the cells
        {qelVariant(true), qelVariant(sint8(1)), false},  // "true" against "1"
        {qelVariant(sint16(-1)), qelVariant(sint32(-1)), true},
        {qelVariant(sint8(-1)), qelVariant(sint64(-1)), true},
        {qelVariant(uint8(255)), qelVariant(sint8(-1)), false},
        {qelVariant(uint8(7)), qelVariant(sint8(7)), true}, // both print "7"
        {qelVariant(0.5F), qelVariant(0.5), true},
        {qelVariant(0.1F), qelVariant(0.1), false}, // as numbers: the float is not 0.1
        {qelVariant(nan), qelVariant(nan), true},
        {qelVariant(static_cast<float32>(nan)), qelVariant(nan), false},
        {qelVariant(0.0), qelVariant(-0.0), false},
        {qelVariant(0.0F), qelVariant(-0.0), true},
        {qelVariant(uint32(7)), qelVariant("7"), true},
        {qelVariant(uint8(1)), qelVariant(1.0), true},
        {qelVariant(sint32(-2)), qelVariant(-2.0F), true},
        {qelVariant(uint8(1)), qelVariant(1.5), false},
        {qelVariant("abc"), qelVariant("abc"), true},
        {qelVariant("abc"), qelVariant("abd"), false},
        {qelVariant(qelTime(5)), qelVariant(qelTime(5)), true},
        {qelVariant(qelTime(5)), qelVariant(qelTime(6)), false},
        {qelVariant(qelTime(0)), qelVariant(uint8(0)), false},
        {qelVariant(true), qelVariant("true"), true}, // the text parses to Bool
        {qelVariant(false), qelVariant(0.0), false},  // "false" against "0"
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.a.getFormat().toString() + std::string(" ") + textOf(row.a) + " vs " +
                     row.b.getFormat().toString() + " " + textOf(row.b));
        // Each pair is checked both ways, and != must be the exact negation of ==.
        EXPECT_EQ(row.equal, row.a == row.b);
        EXPECT_EQ(row.equal, row.b == row.a);
        EXPECT_EQ(!row.equal, row.a != row.b);
    }
}

// ---- copies ----

TEST_F(VariantTest, CopiesAreDeep)
{
    // The source lives on the heap and is deleted, so a copy that shared its text would fail the
    // check at the end.
    qelVariant* source = new qelVariant("abc");
    const qelVariant copy(*source);
    qelVariant assigned(uint8(1));
    assigned = *source;
    source->setString("other");
    EXPECT_EQ("abc", textOf(copy));
    EXPECT_EQ("abc", textOf(assigned));
    delete source;
    EXPECT_EQ("abc", textOf(copy));

    qelVariant time(qelTime(100));
    qelVariant timeCopy(time);
    // Changing the original time must not reach the copy.
    time.setTime(qelTime(200));
    EXPECT_EQ(100U, timeCopy.getTime().getRawTime());

    // Between owned formats and back to numbers; ASan sees any leak or double free.
    qelVariant v(qelTime(0));
    v = qelVariant("text");
    EXPECT_EQ("text", textOf(v));
    v = timeCopy;
    EXPECT_EQ(100U, v.getTime().getRawTime());
    v = qelVariant(-1.5);
    EXPECT_EQ(qelVariantFormat::Float64, formatOf(v));
    EXPECT_EQ(-1.5, v.getFloat64());
}

TEST_F(VariantTest, SelfAssignmentKeepsTheValue)
{
    // Covers an owned text, a time and a plain number.
    for (qelVariant variant : {qelVariant("abc"), qelVariant(qelTime(42)), qelVariant(sint16(-4))})
    {
        const int format = formatOf(variant);
        const std::string text = textOf(variant);
        qelVariant& alias = variant;
        // Assigning through an alias is a self-assignment, and it must leave the value as it was.
        variant = alias;
        EXPECT_EQ(format, formatOf(variant));
        EXPECT_EQ(text, textOf(variant));
    }
    // A String variant given its own text keeps it.
    qelVariant text("own text");
    // getString gives a qelString whose text then replaces the variant's own, and it must come
    // through intact.
    text.setString(text.getString());
    EXPECT_EQ("own text", textOf(text));
}

// ---- the virtual interface ----

// Records the setters reached through their virtual slots.
class RecordingVariant : public qelVariant
{
public:
    using qelVariant::operator=;
    using qelVariant::setString;
    // Names of the overridden setters, in the order they were reached.
    std::vector<std::string> calls;

    // Each override records its name, then calls the base setter so the value is still stored.
    void setBool(const bool& value) override
    {
        calls.push_back("setBool");
        qelVariant::setBool(value);
    }
    void setUInt8(const uint8& value) override
    {
        calls.push_back("setUInt8");
        qelVariant::setUInt8(value);
    }
    void setFloat64(const float64& value) override
    {
        calls.push_back("setFloat64");
        qelVariant::setFloat64(value);
    }
    // Declaring this overload hides the base's other setString overloads, which the
    // using-declaration above brings back into scope.
    void setString(const char* text) override
    {
        calls.push_back("setString");
        qelVariant::setString(text);
    }
    void setTime(const qelTime& time) override
    {
        calls.push_back("setTime");
        qelVariant::setTime(time);
    }
};

TEST_F(VariantTest, SettersGoThroughTheirVirtualSlots)
{
    struct Row
    {
        void (*act)(RecordingVariant&);
        std::vector<std::string> calls;
    };
    // Parsing a text reaches the matching setter through its virtual slot after setString: "TRUE"
    // calls setBool and a time text calls setTime. The qelString overload and the assignments also
    // reach setString(const char*).
    const Row rows[] = {
        {[](RecordingVariant& v) { v.setString("TRUE"); }, {"setString", "setBool"}},
        {[](RecordingVariant& v) { v.setString(TIME_TEXT); }, {"setString", "setTime"}},
        {[](RecordingVariant& v) { v.setString("plain"); }, {"setString"}},
        {[](RecordingVariant& v) { v.setString(qelString("false")); }, {"setString", "setBool"}},
        {[](RecordingVariant& v) { v.set(uint8(1)); }, {"setUInt8"}},
        {[](RecordingVariant& v) { v.set(2.0); }, {"setFloat64"}},
        {[](RecordingVariant& v) { v.set(qelTime(0)); }, {"setTime"}},
        {[](RecordingVariant& v) { v = "x"; }, {"setString"}},
        {[](RecordingVariant& v) { v = true; }, {"setBool"}},
        {[](RecordingVariant& v) { v = qelString("y"); }, {"setString"}},
    };
    for (const Row& row : rows)
    {
        // A fresh variant per row, so each call list starts empty.
        RecordingVariant variant;
        row.act(variant);
        EXPECT_EQ(row.calls, variant.calls);
    }
}

TEST(VariantSlots, VirtualOperationsKeepTheirOrder)
{
    using qeltest::slotOf;
    using V = qelVariant;
    const std::ptrdiff_t first = slotOf(&V::getBool);
    // The virtual operations must fill consecutive slots in this order: getters, setters, the set
    // overloads, the get overloads, then the operator= overloads, each group from Time and texts
    // down to Bool where it has them.
    const std::ptrdiff_t slots[] = {
        slotOf(&V::getBool),
        slotOf(&V::getUInt8),
        slotOf(&V::getSInt8),
        slotOf(&V::getUInt16),
        slotOf(&V::getSInt16),
        slotOf(&V::getUInt32),
        slotOf(&V::getSInt32),
        slotOf(&V::getUInt64),
        slotOf(&V::getSInt64),
        slotOf(&V::getFloat32),
        slotOf(&V::getFloat64),
        slotOf(&V::getString),
        slotOf(&V::getTime),
        slotOf(&V::setBool),
        slotOf(&V::setUInt8),
        slotOf(&V::setSInt8),
        slotOf(&V::setUInt16),
        slotOf(&V::setSInt16),
        slotOf(&V::setUInt32),
        slotOf(&V::setSInt32),
        slotOf(&V::setUInt64),
        slotOf(&V::setSInt64),
        slotOf(&V::setFloat32),
        slotOf(&V::setFloat64),
        slotOf(static_cast<void (V::*)(const char*)>(&V::setString)),
        slotOf(static_cast<void (V::*)(const qelString&)>(&V::setString)),
        slotOf(&V::setTime),
        slotOf(static_cast<void (V::*)(const qelTime&)>(&V::set)),
        slotOf(static_cast<void (V::*)(const char*)>(&V::set)),
        slotOf(static_cast<void (V::*)(const qelString&)>(&V::set)),
        slotOf(static_cast<void (V::*)(const float64&)>(&V::set)),
        slotOf(static_cast<void (V::*)(const float32&)>(&V::set)),
        slotOf(static_cast<void (V::*)(const sint64&)>(&V::set)),
        slotOf(static_cast<void (V::*)(const uint64&)>(&V::set)),
        slotOf(static_cast<void (V::*)(const sint32&)>(&V::set)),
        slotOf(static_cast<void (V::*)(const uint32&)>(&V::set)),
        slotOf(static_cast<void (V::*)(const sint16&)>(&V::set)),
        slotOf(static_cast<void (V::*)(const uint16&)>(&V::set)),
        slotOf(static_cast<void (V::*)(const sint8&)>(&V::set)),
        slotOf(static_cast<void (V::*)(const uint8&)>(&V::set)),
        slotOf(static_cast<void (V::*)(const bool&)>(&V::set)),
        slotOf(static_cast<void (V::*)(qelTime&) const>(&V::get)),
        slotOf(static_cast<void (V::*)(qelString&) const>(&V::get)),
        slotOf(static_cast<void (V::*)(float64&) const>(&V::get)),
        slotOf(static_cast<void (V::*)(float32&) const>(&V::get)),
        slotOf(static_cast<void (V::*)(sint64&) const>(&V::get)),
        slotOf(static_cast<void (V::*)(uint64&) const>(&V::get)),
        slotOf(static_cast<void (V::*)(sint32&) const>(&V::get)),
        slotOf(static_cast<void (V::*)(uint32&) const>(&V::get)),
        slotOf(static_cast<void (V::*)(sint16&) const>(&V::get)),
        slotOf(static_cast<void (V::*)(uint16&) const>(&V::get)),
        slotOf(static_cast<void (V::*)(sint8&) const>(&V::get)),
        slotOf(static_cast<void (V::*)(uint8&) const>(&V::get)),
        slotOf(static_cast<void (V::*)(bool&) const>(&V::get)),
        slotOf(static_cast<V& (V::*)(const qelTime&)>(&V::operator=)),
        slotOf(static_cast<V& (V::*)(const char*)>(&V::operator=)),
        slotOf(static_cast<V& (V::*)(const qelString&)>(&V::operator=)),
        slotOf(static_cast<V& (V::*)(const float64&)>(&V::operator=)),
        slotOf(static_cast<V& (V::*)(const float32&)>(&V::operator=)),
        slotOf(static_cast<V& (V::*)(const sint64&)>(&V::operator=)),
        slotOf(static_cast<V& (V::*)(const uint64&)>(&V::operator=)),
        slotOf(static_cast<V& (V::*)(const sint32&)>(&V::operator=)),
        slotOf(static_cast<V& (V::*)(const uint32&)>(&V::operator=)),
        slotOf(static_cast<V& (V::*)(const sint16&)>(&V::operator=)),
        slotOf(static_cast<V& (V::*)(const uint16&)>(&V::operator=)),
        slotOf(static_cast<V& (V::*)(const sint8&)>(&V::operator=)),
        slotOf(static_cast<V& (V::*)(const uint8&)>(&V::operator=)),
        slotOf(static_cast<V& (V::*)(const bool&)>(&V::operator=)),
    };
    // getBool itself must be virtual, or the offsets below mean nothing.
    ASSERT_GE(first, 0);
    for (std::size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); ++i)
    {
        EXPECT_EQ(first + static_cast<std::ptrdiff_t>(i), slots[i]) << "operation " << i;
    }
    // slotOf gives -1 for these, so copy assignment, fromString, accept and == must stay
    // non-virtual.
    EXPECT_EQ(-1, slotOf(static_cast<V& (V::*)(const V&)>(&V::operator=)));
    EXPECT_EQ(-1, slotOf(&V::fromString));
    EXPECT_EQ(-1, slotOf(&V::accept));
    EXPECT_EQ(-1, slotOf(&V::operator==));
}
} // namespace
