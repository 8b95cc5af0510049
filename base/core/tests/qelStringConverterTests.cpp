/*
 * Tests for qelStringConverter's static conversions, each checked against an outside reference
 * where one exists. Numbers-to-text results must match a classic-locale std::ostringstream byte
 * for byte. Text-to-number results must match std::istringstream extraction, with zero wherever
 * the read fails. CSV fields are read back by a small local record reader, and the rest (format,
 * masks, hex, printable bytes, 16-bit units, UTF-8) are compared with literal tables. bytesOf and
 * textOf carry bytes between qelString and std::string with their exact length, so embedded NULs
 * and high bytes survive the comparison, and the tests share no state beyond their constant
 * tables.
 */
#include "qelStringConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

using namespace QELLIB;
using C = qelStringConverter;

namespace
{
// Builds the std::string from c_str and size rather than from c_str alone, so a NUL inside the
// text or a wrong size shows up as a mismatch, and gtest can print both sides.
std::string bytesOf(const qelString& text)
{
    return std::string(text.c_str(), text.size());
}

// Appends one char at a time, so a NUL in the middle of the bytes becomes part of the qelString,
// which the NUL tests at the end of the file depend on.
qelString textOf(const std::string& bytes)
{
    qelString text;
    for (char c : bytes)
    {
        text += c;
    }
    return text;
}

// What a stream in the classic locale writes.
template <typename T>
std::string streamed(T value)
{
    std::ostringstream stream;
    // The classic locale fixes '.' as the decimal point and turns off digit grouping, so the
    // reference text does not depend on the global locale of the test process.
    stream.imbue(std::locale::classic());
    // An 8-bit integer streamed as is would come out as a character, so callers promote those with
    // + or int() before calling.
    stream << value;
    return stream.str();
}

// What a stream in the classic locale reads, 0 on failure.
template <typename T>
T extracted(const std::string& text)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    // Since C++11 a failed extraction stores 0, or the type's maximum or minimum on overflow, so
    // returning T(0) explicitly is what maps an out-of-range read such as "70000" into uint16 to
    // 0.
    T value = 0;
    stream >> value;
    return stream.fail() ? T(0) : value;
}

// One table row: name labels a failure, call produces the text only when the row is checked, and
// expected holds the exact bytes.
struct TextCase
{
    const char* name;
    std::function<qelString()> call;
    std::string expected;
};

void expectTexts(const std::vector<TextCase>& cases)
{
    for (const TextCase& c : cases)
    {
        // EXPECT rather than ASSERT, so every row is checked and each failing row is reported by
        // its name.
        EXPECT_EQ(c.expected, bytesOf(c.call())) << c.name;
    }
}
} // namespace

// ---- numbers to text ----

TEST(qelStringConverterToString, GivesTheStreamTexts)
{
    // The expected texts follow a stream's default of six significant digits: 1234567.0 becomes
    // 1.23457e+06 because seven digits do not fit, and 0.00001 switches to exponent form while
    // 0.0001 does not. The float32 0.1 prints as 0.1 because its widened value rounds to 0.1 at
    // six digits.
    expectTexts({
        {"uint8 65 is a number, not 'A'", [] { return C::toString(uint8(65)); }, "65"},
        {"uint8 max", [] { return C::toString(MAX_UINT8); }, "255"},
        {"sint8 -1", [] { return C::toString(sint8(-1)); }, "-1"},
        {"sint8 min", [] { return C::toString(MIN_SINT8); }, "-128"},
        {"uint16 max", [] { return C::toString(MAX_UINT16); }, "65535"},
        {"sint16 min", [] { return C::toString(MIN_SINT16); }, "-32768"},
        {"uint32 max", [] { return C::toString(MAX_UINT32); }, "4294967295"},
        {"sint32 min", [] { return C::toString(MIN_SINT32); }, "-2147483648"},
        {"int 0", [] { return C::toString(0); }, "0"},
        {"unsigned int", [] { return C::toString(7u); }, "7"},
        {"uint64 max", [] { return C::toString(MAX_UINT64); }, "18446744073709551615"},
        {"sint64 min", [] { return C::toString(MIN_SINT64); }, "-9223372036854775808"},
        {"float64 0.5", [] { return C::toString(0.5); }, "0.5"},
        {"float64 2", [] { return C::toString(2.0); }, "2"},
        {"float64 123456", [] { return C::toString(123456.0); }, "123456"},
        {"float64 0.0001", [] { return C::toString(0.0001); }, "0.0001"},
        {"float64 0.00001", [] { return C::toString(0.00001); }, "1e-05"},
        {"float64 1234567", [] { return C::toString(1234567.0); }, "1.23457e+06"},
        {"float64 -0", [] { return C::toString(-0.0); }, "-0"},
        {"float64 max", [] { return C::toString(MAX_FLOAT64); }, "1.79769e+308"},
        {"float64 inf", [] { return C::toString(std::numeric_limits<float64>::infinity()); }, "inf"},
        {"float64 -inf", [] { return C::toString(-std::numeric_limits<float64>::infinity()); }, "-inf"},
        {"float64 nan", [] { return C::toString(std::numeric_limits<float64>::quiet_NaN()); }, "nan"},
        {"float64 -nan", [] { return C::toString(-std::numeric_limits<float64>::quiet_NaN()); }, "-nan"},
        {"float32 0.1 widened", [] { return C::toString(0.1f); }, "0.1"},
        {"float32 16777216", [] { return C::toString(16777216.0f); }, "1.67772e+07"},
        {"float32 min", [] { return C::toString(MIN_FLOAT32); }, "1.17549e-38"},
    });
}

// Each value is compared as bytes and as a string: a text built with a wrong length or a stray
// byte would pass one check and not the other.
template <typename T>
void expectStreamText(T value)
{
    // Unary + promotes 8-bit values to int, so the stream writes digits; wider types pass through
    // unchanged.
    const std::string expected = streamed(+value);
    const qelString text = C::toString(value);
    // ASSERT ends the test at the first mismatch, since the loops below check well over a hundred
    // thousand values and would otherwise report each one.
    ASSERT_EQ(expected, bytesOf(text)) << +value;
    ASSERT_TRUE(text == qelString(expected.c_str())) << +value;
}

TEST(qelStringConverterToString, EveryNarrowValueAndEveryDigitCount)
{
    // v runs as int from -128 to 255, so the casts reach every 8-bit pattern for both signed and
    // unsigned types.
    for (int v = MIN_SINT8; v <= MAX_UINT8; ++v)
    {
        expectStreamText(static_cast<sint8>(v));
        expectStreamText(static_cast<uint8>(v));
    }
    // Likewise -32768 to 65535 covers every 16-bit pattern in both types.
    for (int v = MIN_SINT16; v <= MAX_UINT16; ++v)
    {
        expectStreamText(static_cast<sint16>(v));
        expectStreamText(static_cast<uint16>(v));
    }
    // Either side of every power of ten, and its negation, in every wide type.
    for (uint64 power = 1;; power *= 10)
    {
        // For power 1 the first value is 0; each power yields three neighbouring values around a
        // change in digit count.
        for (uint64 v : {power - 1, power, power + 1})
        {
            expectStreamText(static_cast<uint32>(v));
            expectStreamText(static_cast<sint32>(v));
            // 0 - v wraps in uint64 to 2^64 - v, so the narrowing casts give negative values and
            // truncated bit patterns, not only small positives.
            expectStreamText(static_cast<sint32>(0 - v));
            expectStreamText(v);
            expectStreamText(static_cast<sint64>(v));
            expectStreamText(static_cast<sint64>(0 - v));
        }
        // Tested before the multiply, so power never overflows: 10^18 is not above
        // 1844674407370955161, so 10^19 is reached and tested, and then the loop stops.
        if (power > MAX_UINT64 / 10)
        {
            break;
        }
    }
}

TEST(qelStringConverterToString, MatchesAStreamOverRandomValues)
{
    // A fixed seed makes any failure reproducible with the bits printed in the message.
    std::mt19937_64 random(20240131);
    for (int i = 0; i < 20000; ++i)
    {
        const uint64 bits = random();
        float64 d;
        // memcpy reinterprets the random bits as a double without breaking aliasing rules, so
        // subnormals, infinities and NaNs of either sign all come up.
        std::memcpy(&d, &bits, sizeof(d));
        const uint32 low = static_cast<uint32>(bits);
        float32 f;
        std::memcpy(&f, &low, sizeof(f));
        // Short decimal values also, where rounding at the sixth digit matters.
        const float64 decimal = static_cast<float64>(static_cast<sint64>(bits % 2000001) - 1000000) / 1000.0;
        ASSERT_EQ(streamed(d), bytesOf(C::toString(d))) << bits;
        ASSERT_EQ(streamed(f), bytesOf(C::toString(f))) << low;
        ASSERT_EQ(streamed(decimal), bytesOf(C::toString(decimal))) << decimal;
        ASSERT_EQ(streamed(static_cast<sint64>(bits)), bytesOf(C::toString(static_cast<sint64>(bits))));
        ASSERT_EQ(streamed(static_cast<sint32>(bits)), bytesOf(C::toString(static_cast<sint32>(bits))));
        // int() promotes the 8-bit value so the stream writes its digits and not a character.
        ASSERT_EQ(streamed(int(static_cast<sint8>(bits))), bytesOf(C::toString(static_cast<sint8>(bits))));
    }
}

TEST(qelStringConverterToString, MatchesAStreamAroundTheSixthDigitsRounding)
{
    // Mantissas at, just below and just above the midpoints of the sixth digit, where the rounding
    // carries into a new digit, and plain ones, over every decade a double's six digits are found
    // by one scaling and a few beyond on each side.
    const float64 mantissas[] = {
        1.0,      1.000005,         1.0000049999999, 1.0000050000001, 1.234565,  1.2345649999999, 1.2345650000001,
        9.999995, 9.9999949999999,  9.9999950000001, 9.99999,         9.9999999, 9.9999996,       1.5,
        2.5,      3.14159265358979, 5.0000050000001, 7.77777};
    // Decades from -22 to 32, so both exponent-form ranges and the plain-digit range in between
    // are covered.
    for (int decade = -22; decade <= 32; ++decade)
    {
        for (const float64 mantissa : mantissas)
        {
            // The product is rarely exact, so the two neighbours computed next make sure values on
            // both sides of each intended midpoint are tested.
            const float64 value = mantissa * std::pow(10.0, decade);
            // nextafter toward 0 and toward HUGE_VAL give the adjacent doubles below and above a
            // positive value.
            const float64 values[] = {value, std::nextafter(value, 0.0), std::nextafter(value, HUGE_VAL)};
            for (const float64 v : values)
            {
                SCOPED_TRACE(v);
                ASSERT_EQ(streamed(v), bytesOf(C::toString(v)));
                // The negations check that the sign does not change the digits chosen.
                ASSERT_EQ(streamed(-v), bytesOf(C::toString(-v)));
            }
        }
    }
    // Exact ties go to the even digit.
    const float64 ties[] = {1234565.0, 1234575.0, 100000.5, 100001.5, 999999.5,
                            9999995.0, 0.1234565, 1e-17,    9e26,     1e27};
    // 1234565.0 is exactly representable, so its sixth digit is a true tie, and by the rule above
    // it prints as 1.23456e+06 rather than 1.23457e+06.
    for (const float64 v : ties)
    {
        SCOPED_TRACE(v);
        ASSERT_EQ(streamed(v), bytesOf(C::toString(v)));
    }
    // Spread evenly over the decades rather than over the bit patterns.
    std::mt19937_64 random(20241215);
    // A mantissa in [1, 10) times a power of ten drawn from -20..30 gives each decade an equal
    // share, which random bit patterns would not.
    std::uniform_real_distribution<float64> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> decade(-20, 30);
    for (int i = 0; i < 20000; ++i)
    {
        const float64 v = mantissa(random) * std::pow(10.0, decade(random));
        SCOPED_TRACE(v);
        ASSERT_EQ(streamed(v), bytesOf(C::toString(v)));
        // The float32 cast stays in range because the largest value, below 1e31, is far under
        // float32's maximum.
        ASSERT_EQ(streamed(static_cast<float32>(v)), bytesOf(C::toString(static_cast<float32>(v))));
    }
}

// ---- text to numbers ----

namespace
{
// The expected result of one text read into each integer width, signed and unsigned.
struct IntegerCase
{
    const char* text;
    uint8 u8;
    sint8 s8;
    uint16 u16;
    sint16 s16;
    uint32 u32;
    sint32 s32;
    uint64 u64;
    sint64 s64;
};

// Worked examples: "-129" read as uint16 wraps to 65407 (0xFF7F), whose low byte 0x7F gives 127
// for both 8-bit forms. "40000" fails as sint16, so s8 is 0, while its uint16 value 0x9C40 leaves
// 64 for u8. "1e5" gives 1 because an integer read stops at the 'e'.
const IntegerCase INTEGER_CASES[] = {
    {"42", 42, 42, 42, 42, 42, 42, 42, 42},
    {"  42abc", 42, 42, 42, 42, 42, 42, 42, 42},
    {"\t\n\v\f\r 9", 9, 9, 9, 9, 9, 9, 9, 9},
    {"+7", 7, 7, 7, 7, 7, 7, 7, 7},
    {"007", 7, 7, 7, 7, 7, 7, 7, 7},
    {"1,5", 1, 1, 1, 1, 1, 1, 1, 1},
    {"3.9", 3, 3, 3, 3, 3, 3, 3, 3},
    {"1e5", 1, 1, 1, 1, 1, 1, 1, 1},
    {"-0", 0, 0, 0, 0, 0, 0, 0, 0},
    {"abc", 0, 0, 0, 0, 0, 0, 0, 0},
    {"", 0, 0, 0, 0, 0, 0, 0, 0},
    {"   ", 0, 0, 0, 0, 0, 0, 0, 0},
    {"0x1F", 0, 0, 0, 0, 0, 0, 0, 0},
    {"- 5", 0, 0, 0, 0, 0, 0, 0, 0},
    {"+-5", 0, 0, 0, 0, 0, 0, 0, 0},
    {"-", 0, 0, 0, 0, 0, 0, 0, 0},
    // The 8-bit forms keep the low byte of a 16-bit read, without a range check.
    {"300", 44, 44, 300, 300, 300, 300, 300, 300},
    {"256", 0, 0, 256, 256, 256, 256, 256, 256},
    {"200", 200, -56, 200, 200, 200, 200, 200, 200},
    {"-129", 127, 127, 65407, -129, 4294967167U, -129, 18446744073709551487ULL, -129},
    {"40000", 64, 0, 40000, 0, 40000, 40000, 40000, 40000},
    {"65535", 255, 0, 65535, 0, 65535, 65535, 65535, 65535},
    {"70000", 0, 0, 0, 0, 70000, 70000, 70000, 70000},
    // An unsigned read negates modulo 2^width; signed limits are exact.
    {"-1", 255, -1, 65535, -1, 4294967295U, -1, 18446744073709551615ULL, -1},
    {"-32768", 0, 0, 32768, -32768, 4294934528U, -32768, 18446744073709518848ULL, -32768},
    {"-65535", 1, 0, 1, 0, 4294901761U, -65535, 18446744073709486081ULL, -65535},
    {"-65536", 0, 0, 0, 0, 4294901760U, -65536, 18446744073709486080ULL, -65536},
    {"2147483647", 0, 0, 0, 0, 2147483647U, 2147483647, 2147483647ULL, 2147483647LL},
    {"2147483648", 0, 0, 0, 0, 2147483648U, 0, 2147483648ULL, 2147483648LL},
    {"-2147483648", 0, 0, 0, 0, 2147483648U, MIN_SINT32, 18446744071562067968ULL, -2147483648LL},
    {"-2147483649", 0, 0, 0, 0, 2147483647U, 0, 18446744071562067967ULL, -2147483649LL},
    {"4294967295", 0, 0, 0, 0, 4294967295U, 0, 4294967295ULL, 4294967295LL},
    {"4294967296", 0, 0, 0, 0, 0, 0, 4294967296ULL, 4294967296LL},
    {"9223372036854775808", 0, 0, 0, 0, 0, 0, 9223372036854775808ULL, 0},
    {"-9223372036854775808", 0, 0, 0, 0, 0, 0, 9223372036854775808ULL, MIN_SINT64},
    {"18446744073709551615", 0, 0, 0, 0, 0, 0, MAX_UINT64, 0},
    {"18446744073709551616", 0, 0, 0, 0, 0, 0, 0, 0},
    {"99999999999999999999999999", 0, 0, 0, 0, 0, 0, 0, 0},
};
} // namespace

TEST(qelStringConverterToInteger, ReadsLikeAStreamAndKeepsZeroOnFailure)
{
    for (const IntegerCase& c : INTEGER_CASES)
    {
        // Each text goes through both the const char* and the qelString overload, and the two must
        // agree.
        const qelString text(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.u8, C::toUInt8(c.text));
        EXPECT_EQ(c.u8, C::toUInt8(text));
        EXPECT_EQ(c.s8, C::toSInt8(c.text));
        EXPECT_EQ(c.s8, C::toSInt8(text));
        EXPECT_EQ(c.u16, C::toUInt16(c.text));
        EXPECT_EQ(c.u16, C::toUInt16(text));
        EXPECT_EQ(c.s16, C::toSInt16(c.text));
        EXPECT_EQ(c.s16, C::toSInt16(text));
        EXPECT_EQ(c.u32, C::toUInt32(c.text));
        EXPECT_EQ(c.u32, C::toUInt32(text));
        // toUnsignedLong and toUnsignedInt are held to the 32-bit column, as toLong and toInt are
        // below.
        EXPECT_EQ(c.u32, C::toUnsignedLong(c.text));
        EXPECT_EQ(c.u32, C::toUnsignedLong(text));
        EXPECT_EQ(c.u32, C::toUnsignedInt(c.text));
        EXPECT_EQ(c.u32, C::toUnsignedInt(text));
        EXPECT_EQ(c.s32, C::toSInt32(c.text));
        EXPECT_EQ(c.s32, C::toSInt32(text));
        EXPECT_EQ(c.s32, C::toLong(c.text));
        EXPECT_EQ(c.s32, C::toLong(text));
        EXPECT_EQ(c.s32, C::toInt(c.text));
        EXPECT_EQ(c.s32, C::toInt(text));
        EXPECT_EQ(c.u64, C::toUInt64(c.text));
        EXPECT_EQ(c.u64, C::toUInt64(text));
        EXPECT_EQ(c.s64, C::toSInt64(c.text));
        EXPECT_EQ(c.s64, C::toSInt64(text));
    }
}

namespace
{
struct FloatCase
{
    const char* text;
    float32 f32;
    float64 f64;
};

// "1,5" gives 1 because only '.' is a decimal point in the classic locale, and "1e5e3" stops at
// the second 'e'. "3.5e38" is above float32's largest value, so only the float32 column fails to
// 0.
const FloatCase FLOAT_CASES[] = {
    {"1e5", 100000.0f, 100000.0},
    {".5", 0.5f, 0.5},
    {"5.", 5.0f, 5.0},
    {"5.e3", 5000.0f, 5000.0},
    {"1,5", 1.0f, 1.0},
    {"  -2.5x", -2.5f, -2.5},
    {"+.5e-1", 0.05f, 0.05},
    {"1E+2", 100.0f, 100.0},
    {"1.5.5", 1.5f, 1.5},
    {"1e5e3", 100000.0f, 100000.0},
    {"0.1", 0.1f, 0.1},
    {"abc", 0, 0},
    {"", 0, 0},
    {".", 0, 0},
    {"-.e5", 0, 0},
    {"0x1F", 0, 0},
    {"inf", 0, 0},
    {"nan", 0, 0},
    // Overflow fails the read (0); underflow is no failure and gives what the read rounds to.
    {"1e400", 0, 0},
    {"-1e400", 0, 0},
    {"3.5e38", 0, 3.5e38},
    {"1e-50", 0, 1e-50},
    {"1e-400", 0, 0},
    {"4.9406564584124654e-324", 0, 4.9406564584124654e-324},
};
} // namespace

TEST(qelStringConverterToFloat, ReadsLikeAStreamAndKeepsZeroOnFailure)
{
    for (const FloatCase& c : FLOAT_CASES)
    {
        const qelString text(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.f32, C::toFloat32(c.text));
        EXPECT_EQ(c.f32, C::toFloat32(text));
        EXPECT_EQ(c.f32, C::toFloat(c.text));
        EXPECT_EQ(c.f32, C::toFloat(text));
        EXPECT_EQ(c.f64, C::toFloat64(c.text));
        EXPECT_EQ(c.f64, C::toFloat64(text));
        EXPECT_EQ(c.f64, C::toDouble(c.text));
        EXPECT_EQ(c.f64, C::toDouble(text));
    }
    // EXPECT_EQ cannot tell -0.0 from 0.0 because they compare equal, so the sign of the result is
    // checked separately.
    EXPECT_TRUE(std::signbit(C::toFloat64("-0")));
}

namespace
{
// A stream fails on a number followed by 'e' without exponent digits, where the converter reads
// the number. Where they differ only so, the converter must give what the stream reads from the
// text cut before that 'e'.
template <typename F>
bool sameFloat(const std::string& text, F ours)
{
    F theirs = extracted<F>(text);
    // Comparing bits with memcmp makes -0 and +0 count as different, which operator== would not.
    if (std::memcmp(&theirs, &ours, sizeof(F)) == 0)
    {
        return true;
    }
    // For example "5e": the stream fails and gives 0 while the converter gives 5; the stream
    // reading "5" also gives 5, so the two count as matching.
    const std::size_t e = text.find_first_of("eE");
    if (e == std::string::npos)
    {
        return false;
    }
    theirs = extracted<F>(text.substr(0, e));
    return std::memcmp(&theirs, &ours, sizeof(F)) == 0;
}
} // namespace

TEST(qelStringConverterToNumber, MatchesAStreamOverRandomTexts)
{
    const std::string alphabet = " \t+-.0123456789eEx,";
    std::mt19937 random(7);
    for (int i = 0; i < 30000; ++i)
    {
        std::string text;
        // Lengths from 0 to 13, enough for texts that overflow uint32 as well as texts that fit,
        // plus the empty text.
        const int length = static_cast<int>(random() % 14);
        for (int k = 0; k < length; ++k)
        {
            // Mostly digits, so that long numbers and range limits come up.
            text += (random() % 3 == 0) ? alphabet[random() % alphabet.size()] : char('0' + random() % 10);
        }
        SCOPED_TRACE(text);
        // The 8-bit expectations take the low byte of a 16-bit extraction, the same rule
        // INTEGER_CASES states.
        ASSERT_EQ(static_cast<uint8>(extracted<uint16>(text)), C::toUInt8(text.c_str()));
        ASSERT_EQ(static_cast<sint8>(extracted<sint16>(text)), C::toSInt8(text.c_str()));
        ASSERT_EQ(extracted<uint16>(text), C::toUInt16(text.c_str()));
        ASSERT_EQ(extracted<sint16>(text), C::toSInt16(text.c_str()));
        ASSERT_EQ(extracted<uint32>(text), C::toUInt32(text.c_str()));
        ASSERT_EQ(extracted<sint32>(text), C::toSInt32(text.c_str()));
        ASSERT_EQ(extracted<uint64>(text), C::toUInt64(text.c_str()));
        ASSERT_EQ(extracted<sint64>(text), C::toSInt64(text.c_str()));
        ASSERT_TRUE(sameFloat(text, C::toFloat32(text.c_str())));
        ASSERT_TRUE(sameFloat(text, C::toFloat64(text.c_str())));
    }
}

TEST(qelStringConverterIsNumeric, NeedsANumberAtTheStart)
{
    const struct
    {
        const char* text;
        bool numeric;
    } cases[] = {{"12", true}, {"12abc", true}, {"-3.5", true}, {" 4", true},  {".5", true},
                 {"", false},  {"abc", false},  {"-", false},   {"x12", false}};
    for (const auto& c : cases)
    {
        // The cases show that leading whitespace and a leading '.' are allowed, a lone sign is
        // not, and text after a leading number does not matter.
        EXPECT_EQ(c.numeric, C::isNumeric(c.text)) << c.text;
        EXPECT_EQ(c.numeric, C::isNumeric(qelString(c.text))) << c.text;
    }
}

// ---- CSV ----

namespace
{
// Reads one ';'-separated record as a CSV reader would: a quoted field runs to its closing quote,
// "" inside it is one quote, and separators and line breaks inside it belong to the field.
bool readRecord(const std::string& line, std::vector<std::string>& fields)
{
    // Cleared first, so a failed earlier call leaves nothing behind.
    fields.clear();
    std::size_t i = 0;
    for (;;)
    {
        std::string field;
        // A field is quoted only if its very first byte is a quote; a quote anywhere else in a
        // field makes the record invalid.
        if (i < line.size() && line[i] == '"')
        {
            ++i;
            for (;;)
            {
                if (i >= line.size())
                {
                    return false; // unclosed quote
                }
                if (line[i] == '"')
                {
                    // A doubled quote stays inside the field as one quote; a single quote closes
                    // the field.
                    if (i + 1 < line.size() && line[i + 1] == '"')
                    {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            // After the closing quote only a separator, a line break or the end may follow.
            if (i < line.size() && line[i] != ';' && line[i] != '\r' && line[i] != '\n')
            {
                return false; // text after the closing quote
            }
        }
        else
        {
            // An unquoted field ends at a separator or at either line-break byte.
            while (i < line.size() && line[i] != ';' && line[i] != '\r' && line[i] != '\n')
            {
                if (line[i] == '"')
                {
                    return false; // a bare quote in an unquoted field
                }
                field += line[i++];
            }
        }
        fields.push_back(field);
        if (i >= line.size() || line[i] != ';')
        {
            // The record ends at the end or at a line break, which must then end the text.
            return i >= line.size() || line.compare(i, std::string::npos, "\r\n") == 0;
        }
        // After a trailing ';' the loop runs once more and pushes an empty field, so "a;" reads as
        // "a" and "".
        ++i;
    }
}

struct CsvCase
{
    const char* value;
    const char* field;
};

// Values containing ';', a quote, '\r' or '\n' must come back quoted with inner quotes doubled, so
// a"b becomes "a""b". Values containing only commas or spaces stay unquoted, since ';' is the
// separator here.
const CsvCase CSV_CASES[] = {
    {"abc", "abc"},
    {"", ""},
    {"3.5", "3.5"},
    {"12abc", "12abc"},
    {"a,b", "a,b"},
    {" x ", " x "},
    {"a;b", "\"a;b\""},
    {"a\"b", "\"a\"\"b\""},
    {"\"", "\"\"\"\""},
    {"12;5", "\"12;5\""}, // a number with a separator is quoted, or it would split
    {"a\nb", "\"a\nb\""},
    {"a\rb", "\"a\rb\""},
    {"line\r\n", "\"line\r\n\""},
    {"\"q\";\r\n", "\"\"\"q\"\";\r\n\""},
};
} // namespace

TEST(qelStringConverterToCSV, QuotesWhatAReaderWouldSplit)
{
    for (const CsvCase& c : CSV_CASES)
    {
        // Both overloads must produce the same field.
        EXPECT_EQ(std::string(c.field), bytesOf(C::toCSV(c.value))) << c.value;
        EXPECT_EQ(std::string(c.field), bytesOf(C::toCSV(qelString(c.value)))) << c.value;
    }
}

TEST(qelStringConverterToCSV, FieldsReadBackAsTheValues)
{
    std::vector<std::string> values;
    std::string line;
    for (const CsvCase& c : CSV_CASES)
    {
        values.push_back(c.value);
        // A ';' goes before every field after the first, so the joined line has one separator
        // fewer than it has fields.
        if (values.size() > 1)
        {
            line += ';';
        }
        line += bytesOf(C::toCSV(c.value));

        // Each field alone also reads back as one field.
        std::vector<std::string> one;
        // The "\r\n" is added because readRecord accepts only the end of the line or an exact
        // "\r\n" after the last field; line breaks inside a quoted field do not end the record.
        ASSERT_TRUE(readRecord(bytesOf(C::toCSV(c.value)) + "\r\n", one)) << c.value;
        ASSERT_EQ(1u, one.size()) << c.value;
        EXPECT_EQ(std::string(c.value), one[0]);
    }
    std::vector<std::string> fields;
    // Read back as one record, the joined fields must give the values in order, so no field's
    // bytes spill into a neighbour.
    ASSERT_TRUE(readRecord(line + "\r\n", fields));
    EXPECT_EQ(values, fields);
}

// ---- formatting ----

namespace
{
// Reaching format through a pointer keeps the compiler's format checks away from the cases that
// are wrong on purpose.
qelString (*const formatUnchecked)(const char*, ...) = &C::format;
} // namespace

TEST(qelStringConverterFormat, FormatsUpTo10239Characters)
{
    // 10239 bytes is the longest result accepted; one more gives an empty text rather than a
    // shortened one.
    const std::string fits(10239, 'x');
    const std::string tooLong(10240, 'x');
    // "%10239d" pads 1 with 10238 spaces to exactly 10239 characters. "a%cb" with 0 gives only "a"
    // because the result ends at the written NUL. A null format gives empty text.
    expectTexts({
        {"plain", [] { return C::format("%d-%s", 7, "x"); }, "7-x"},
        {"sint32 and sint64", [] { return C::format("%d %lld", MIN_SINT32, static_cast<long long>(MIN_SINT64)); },
         "-2147483648 -9223372036854775808"},
        {"no arguments", [] { return C::format("100%%"); }, "100%"},
        {"empty format", [] { return formatUnchecked(""); }, ""},
        {"ends at a NUL", [] { return C::format("a%cb", 0); }, "a"},
        {"10239 characters", [&] { return C::format("%s", fits.c_str()); }, fits},
        {"10239 from a field width", [] { return C::format("%10239d", 1); }, std::string(10238, ' ') + "1"},
        {"10240 characters", [&] { return C::format("%s", tooLong.c_str()); }, ""},
        {"10240 by one more", [&] { return C::format("%s%c", fits.c_str(), 'y'); }, ""},
        {"far too long", [] { return C::format("%100000d", 1); }, ""},
        {"null format", [] { return formatUnchecked(nullptr); }, ""},
    });
}

TEST(qelStringConverterFormatMatch, ComparesShapesPositionByPosition)
{
    const struct
    {
        const char* mask;
        const char* text;
        bool matches;
    } cases[] = {
        {"0000/00/00", "2024/01/31", true},
        {"0000/00/00", "2024-01-31", false},
        {"0000/00/00", "2024/1/31", false},
        {"0000/00/00 00:00:00", "2024/01/31 23:59:59", true},
        {"Aa0", "xY7", true},
        {"Aa0", "x77", false},
        {"aA", "Zz", true},
        {"", "", true},
        {"0", "", false},
        {"", "0", false},
        {"0", "a", false},
        {"A", "5", false},
        {"A", "\xE9", false}, // bytes from 0x80 on are no letters
        {"0", "\xB2", false},
        {"\xE9", "\xE9", true}, // other mask bytes match themselves
        {"x-", "x-", true},
        {"x-", "x+", false},
        {"0", "00", false},
    };
    // From the cases: mask '0' takes an ASCII digit, and 'A' and 'a' each take an ASCII letter of
    // either case, so "aA" matches "Zz". Any other mask byte must equal the text byte, and the two
    // lengths must be equal, so "0" against "00" fails.
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.matches, C::formatMatch(c.mask, c.text)) << c.mask << " / " << c.text;
    }
}

// ---- hexadecimal ----

TEST(qelStringConverterToHex, WritesLowerCaseDigitsOfTheBitPattern)
{
    const uint8 bytes[] = {0x00, 0xFF, 0x1A};
    // The width comes from the type, two lowercase digits per byte: sint8 5 gives "05", an int
    // gives eight digits, and negative values show their two's-complement pattern, so sint32 -2
    // gives "fffffffe". The text overloads write the bytes before the NUL in order.
    expectTexts({
        {"uint8", [] { return C::toHex(uint8(0xAB)); }, "ab"},
        {"sint8 -1", [] { return C::toHex(sint8(-1)); }, "ff"},
        {"sint8 5", [] { return C::toHex(sint8(5)); }, "05"},
        {"uint16", [] { return C::toHex(uint16(0x1A)); }, "001a"},
        {"sint16 -1", [] { return C::toHex(sint16(-1)); }, "ffff"},
        {"uint32", [] { return C::toHex(uint32(0xDEADBEEF)); }, "deadbeef"},
        {"sint32 -2", [] { return C::toHex(sint32(-2)); }, "fffffffe"},
        {"int 255", [] { return C::toHex(255); }, "000000ff"},
        {"uint64 1", [] { return C::toHex(uint64(1)); }, "0000000000000001"},
        {"uint64 2^32", [] { return C::toHex(uint64(4294967296ULL)); }, "0000000100000000"},
        {"sint64 -1", [] { return C::toHex(sint64(-1)); }, "ffffffffffffffff"},
        {"bytes", [&] { return C::toHex(bytes, 2); }, "00ff"},
        {"three bytes", [&] { return C::toHex(bytes, 3); }, "00ff1a"},
        {"no bytes", [&] { return C::toHex(bytes, 0); }, ""},
        {"null, no bytes", [] { return C::toHex(static_cast<const uint8*>(nullptr), 0); }, ""},
        {"text", [] { return C::toHex("A\xFF"); }, "41ff"},
        {"qelString", [] { return C::toHex(qelString("A\xFF")); }, "41ff"},
        {"empty text", [] { return C::toHex(""); }, ""},
        {"null text", [] { return C::toHex(static_cast<const char*>(nullptr)); }, ""},
    });
}

// ---- printable text ----

TEST(qelStringConverterPrintable, AcceptsAsciiAndTheTableBytes)
{
    // The only bytes from 0x80 up that are not printable.
    const uint8 notPrintableHigh[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D, 0xA0, 0xFE, 0xFF};
    int printable = 0;
    for (int b = 0; b < 256; ++b)
    {
        const char c = static_cast<char>(b);
        // Bytes 32 to 126 are printable, so control bytes and 127 are not.
        bool expected = b >= 32 && b <= 126;
        if (b >= 0x80)
        {
            expected =
                std::find(std::begin(notPrintableHigh), std::end(notPrintableHigh), b) == std::end(notPrintableHigh);
        }
        EXPECT_EQ(expected, C::isPrintableCharacter(c)) << b;
        printable += C::isPrintableCharacter(c) ? 1 : 0;
    }
    // 95 ASCII bytes plus the 128 high bytes less the 8 listed above make 215.
    EXPECT_EQ(95 + 120, printable);
}

TEST(qelStringConverterPrintable, ReplacesTheOtherBytes)
{
    // 0x01, 0x00 and 0xFF are replaced; 0xE9 counts as printable and is kept.
    const uint8 mixed[] = {'a', 0x01, 'b', 0x00, 0xE9, 0xFF};
    // With '\0' as the replacement, the first replaced byte ends the text, so only "a" remains.
    // The replacement byte itself is written even when it is a high byte such as 0x80.
    expectTexts({
        {"dot", [&] { return C::toPrintableString(mixed, 3, '.'); }, "a.b"},
        {"all bytes", [&] { return C::toPrintableString(mixed, 6, '.'); }, "a.b.\xE9."},
        {"NUL cuts at the first unprintable byte", [&] { return C::toPrintableString(mixed, 6, '\0'); }, "a"},
        {"printable replacement bytes", [&] { return C::toPrintableString(mixed + 3, 3, '\x80'); }, "\x80\xE9\x80"},
        {"no bytes", [&] { return C::toPrintableString(mixed, 0, '.'); }, ""},
        {"null, no bytes", [] { return C::toPrintableString(nullptr, 0, '.'); }, ""},
    });
}

// ---- code pages ----

TEST(qelStringConverterUnicode, ToUnicodeWritesLittleEndianUnitsWithTheZeroUnit)
{
    // Each input byte becomes one 16-bit little-endian unit and a zero unit follows, so "AB" takes
    // 6 bytes and "" takes 2. Some bytes from 0x80 up map to units other than their own value, as
    // the third and fourth cases show.
    const struct
    {
        const char* text;
        std::vector<uint8> bytes;
    } cases[] = {
        {"AB", {0x41, 0x00, 0x42, 0x00, 0x00, 0x00}},
        {"", {0x00, 0x00}},
        {"\x80\xE9\x81", {0xAC, 0x20, 0xE9, 0x00, 0x81, 0x00, 0x00, 0x00}},
        {"\x9F", {0x78, 0x01, 0x00, 0x00}},
    };
    for (const auto& c : cases)
    {
        const qelMemoryBuffer buffer = C::toUnicode(c.text);
        ASSERT_EQ(c.bytes.size(), buffer.getSize()) << c.text;
        EXPECT_EQ(c.bytes, std::vector<uint8>(buffer.getBuffer(), buffer.getBuffer() + buffer.getSize())) << c.text;
        // Converting the buffer back must give the original text.
        EXPECT_EQ(std::string(c.text), bytesOf(C::fromUnicodeString(buffer)));
    }
    // A null text gives an empty buffer, without even the zero unit.
    EXPECT_EQ(0u, C::toUnicode(nullptr).getSize());
}

TEST(qelStringConverterUnicode, EveryByteRoundTrips)
{
    std::string all;
    // Byte 0 is left out because it would end the text.
    for (int b = 1; b < 256; ++b)
    {
        all += static_cast<char>(b);
    }
    const qelMemoryBuffer buffer = C::toUnicode(all.c_str());
    // 255 units plus the zero unit, two bytes each, make 512 bytes.
    ASSERT_EQ(2 * (all.size() + 1), buffer.getSize());
    EXPECT_EQ(all, bytesOf(C::fromUnicodeString(buffer)));
    // The pointer overload reads up to the zero unit and must agree with the buffer overload.
    EXPECT_EQ(all, bytesOf(C::fromUnicodeString(buffer.getBuffer())));
}

TEST(qelStringConverterUnicode, ReadsUnitsAtAnyAddressUpToTheZeroUnit)
{
    const struct
    {
        const char* name;
        std::vector<uint8> bytes;
        std::string text;
    } cases[] = {
        {"two units", {0x41, 0x00, 0x42, 0x00, 0x00, 0x00}, "AB"},
        {"stops at the zero unit", {0x41, 0x00, 0x00, 0x00, 0x42, 0x00, 0x00, 0x00}, "A"},
        {"a zero byte is no zero unit", {0x00, 0x01, 0x41, 0x00, 0x00, 0x00}, "?A"},
        {"outside the code page", {0x2D, 0x4E, 0x00, 0x01, 0xAC, 0x20, 0x00, 0x00}, "??\x80"},
        {"surrogate pair is one character", {0x3D, 0xD8, 0x00, 0xDE, 0x21, 0x00, 0x00, 0x00}, "?!"},
        {"empty", {0x00, 0x00}, ""},
    };
    for (const auto& c : cases)
    {
        // One byte in, so the units sit at odd addresses.
        std::vector<uint8> storage(c.bytes.size() + 1);
        // The data starts one byte into storage, so units are read from odd addresses.
        std::copy(c.bytes.begin(), c.bytes.end(), storage.begin() + 1);
        EXPECT_EQ(c.text, bytesOf(C::fromUnicodeString(storage.data() + 1))) << c.name;
    }
    EXPECT_EQ("", bytesOf(C::fromUnicodeString(static_cast<const uint8*>(nullptr))));
}

TEST(qelStringConverterUnicode, BufferIsReadNoFurtherThanItsWholeUnits)
{
    const struct
    {
        const char* name;
        std::vector<uint8> bytes;
        std::string text;
    } cases[] = {
        {"no zero unit", {0x41, 0x00, 0x42, 0x00}, "AB"},
        {"odd size", {0x41, 0x00, 0x42}, "A"},
        {"one byte", {0x41}, ""},
        {"zero unit inside", {0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, "A"},
    };
    for (const auto& c : cases)
    {
        qelMemoryBuffer buffer;
        // set returns false on failure, which would make the expectation below meaningless, hence
        // ASSERT.
        ASSERT_TRUE(buffer.set(c.bytes.data(), static_cast<uint32>(c.bytes.size())));
        EXPECT_EQ(c.text, bytesOf(C::fromUnicodeString(buffer))) << c.name;
    }
    // A default-constructed buffer and one allocated with size 0 must both give empty text.
    EXPECT_EQ("", bytesOf(C::fromUnicodeString(qelMemoryBuffer())));
    qelMemoryBuffer empty;
    ASSERT_TRUE(empty.allocate(0));
    EXPECT_EQ("", bytesOf(C::fromUnicodeString(empty)));
}

// ---- UTF-8 ----

TEST(qelStringConverterUTF8, CodeLengthsFollowTheLeadBits)
{
    const struct
    {
        uint8 lead;
        int length;
        bool code;
    } cases[] = {{0x00, 1, false}, {0x41, 1, false}, {0x7F, 1, false}, {0x80, 1, true}, {0xBF, 1, true},
                 {0xC3, 2, true},  {0xDF, 2, true},  {0xE2, 3, true},  {0xEF, 3, true}, {0xF0, 4, true},
                 {0xF7, 4, true},  {0xF8, 5, true},  {0xFB, 5, true},  {0xFC, 6, true}, {0xFF, 6, true}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.length, C::getUTF8CodeLength(c.lead)) << int(c.lead);
        EXPECT_EQ(c.code, C::isUTF8CodeChar(c.lead)) << int(c.lead);
    }
}

TEST(qelStringConverterUTF8, DecodesOneSequence)
{
    const struct
    {
        uint8 first;
        uint8 second;
        uint8 byte;
    } pairs[] = {{0xC3, 0xA9, 0xE9}, {0xC2, 0xA0, 0xA0}, {0xC4, 0x80, 0xC4}, {0x41, 0x42, 0x41}, {0xC3, 0xFF, 0x3F}};
    for (const auto& c : pairs)
    {
        EXPECT_EQ(c.byte, C::fromUTF8(c.first, c.second)) << int(c.first);
        EXPECT_EQ(c.byte, C::fromUTF8(c.first, &c.second, uint8('#'))) << int(c.first);
    }
    const uint8 next = 0x82;
    // A three-byte lead cannot be decoded from one following byte, so the given replacement is
    // returned.
    EXPECT_EQ('#', C::fromUTF8(uint8(0xE2), &next, uint8('#')));
    // With no following byte at all the result is 0.
    EXPECT_EQ(0, C::fromUTF8(uint8(0xC3), nullptr, uint8('#')));
}

TEST(qelStringConverterUTF8, DecodesTextToLatin1)
{
    const uint8 hash = '#';
    // Undecodable sequences become the replacement, a space by default; a null replacement drops
    // them. A continuation byte standing alone passes through unchanged.
    expectTexts({
        {"e acute", [] { return C::fromUTF8(qelString("\xC3\xA9")); }, "\xE9"},
        {"no-break space", [] { return C::fromUTF8(qelString("\xC2\xA0")); }, "\xA0"},
        {"outside Latin-1 keeps the lead", [] { return C::fromUTF8(qelString("\xC4\x80")); }, "\xC4"},
        {"euro, default replacement",
         [] {
             return C::fromUTF8(qelString("a\xE2\x82\xAC"
                                          "b"));
         },
         "a b"},
        {"euro, own replacement", [&] { return C::fromUTF8(qelString("\xE2\x82\xAC"), &hash); }, "#"},
        {"euro, null replacement", [] { return C::fromUTF8(qelString("\xE2\x82\xAC"), nullptr); }, ""},
        {"lone C3 at the end", [] { return C::fromUTF8(qelString("x\xC3")); }, "x@"},
        {"lone C2 at the end", [] { return C::fromUTF8(qelString("x\xC2")); }, "x"},
        {"cut four-byte sequence", [] { return C::fromUTF8(qelString("x\xF0\x9F")); }, "x "},
        {"continuation byte alone", [] { return C::fromUTF8(qelString("\x80")); }, "\x80"},
        {"C2 before NUL", [] { return C::fromUTF8(qelString("\xC2\x80\xC2")); }, "\x80"},
        {"plain ASCII", [] { return C::fromUTF8(qelString("abc")); }, "abc"},
        {"empty", [] { return C::fromUTF8(qelString()); }, ""},
    });
    // The default replacement is byte 32, a space.
    EXPECT_EQ(32, C::DEFAULT_UTF8_CHARACTER);
}

TEST(qelStringConverterUTF8, EncodesLatin1)
{
    // Bytes below 0x80 stay single and NUL gives empty text. Higher bytes become two: for 0xE9,
    // 0xC0 | (0xE9 >> 6) = 0xC3 and 0x80 | (0xE9 & 0x3F) = 0xA9.
    expectTexts({
        {"A", [] { return C::toUTF8(uint8(0x41)); }, "A"},
        {"NUL", [] { return C::toUTF8(uint8(0)); }, ""},
        {"0x7F", [] { return C::toUTF8(uint8(0x7F)); }, "\x7F"},
        {"0x80", [] { return C::toUTF8(uint8(0x80)); }, "\xC2\x80"},
        {"0xA0", [] { return C::toUTF8(uint8(0xA0)); }, "\xC2\xA0"},
        {"0xC0", [] { return C::toUTF8(uint8(0xC0)); }, "\xC3\x80"},
        {"0xE9", [] { return C::toUTF8(uint8(0xE9)); }, "\xC3\xA9"},
        {"0xFF", [] { return C::toUTF8(uint8(0xFF)); }, "\xC3\xBF"},
        {"text",
         [] {
             return C::toUTF8(qelString("a\xE9"
                                        "b"));
         },
         "a\xC3\xA9"
         "b"},
    });
}

TEST(qelStringConverterUTF8, Latin1RoundTrips)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
    {
        all += static_cast<char>(b);
    }
    const qelString encoded = C::toUTF8(textOf(all));
    // 127 single-byte ASCII characters plus 128 two-byte ones make 383 bytes.
    EXPECT_EQ(127u + 2u * 128u, encoded.size());
    EXPECT_EQ(all, bytesOf(C::fromUTF8(encoded)));
}

// ---- the text before the first NUL ----

TEST(qelStringConverterTextArguments, SeeOnlyTheBytesBeforeTheFirstNul)
{
    // The literal is split so that "\0" is not followed by digits, which would otherwise be read
    // as part of one octal escape.
    const qelString number = textOf(std::string("12\0"
                                                "34",
                                                5));
    const qelString quoted = textOf(std::string("a\0;b", 4));
    const qelString latin = textOf(std::string("\xE9\0\xE9", 3));
    // Each converter sees only "12", so hex gives "3132" and the number reads as 12.
    EXPECT_EQ(12u, C::toUInt32(number));
    EXPECT_EQ(12.0, C::toFloat64(number));
    EXPECT_EQ("3132", bytesOf(C::toHex(number)));
    // The ';' after the NUL is not seen, so "a" stays unquoted.
    EXPECT_EQ("a", bytesOf(C::toCSV(quoted)));
    EXPECT_EQ("\xC3\xA9", bytesOf(C::toUTF8(latin)));
    EXPECT_EQ("a", bytesOf(C::fromUTF8(textOf(std::string("a\0\xC3\xA9", 4)))));
    // A leading NUL leaves an empty text, which reads as 0.
    EXPECT_EQ(0u, C::toUInt32(textOf(std::string("\0"
                                                 "5",
                                                 2))));
}

// Checked at compile time, so a change to the class's copy operations breaks the build instead of
// a test run.
static_assert(std::is_copy_constructible<qelStringConverter>::value &&
                  std::is_copy_assignable<qelStringConverter>::value,
              "the converter has no state and copies freely");
static_assert(std::has_virtual_destructor<qelStringConverter>::value, "its one virtual operation");
