// A number variant read in another number format: clamping in the source's own signedness,
// floating sources clamped then truncated (Bool not truncated), the fixed NaN results and the
// floating conversions. One table through the variant's getters.

#include "qelVariant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

using namespace QELLIB;

namespace
{
constexpr float64 TWO_TO_63 = 9223372036854775808.0;
constexpr float64 TWO_TO_64 = 18446744073709551616.0;
constexpr float64 NaN = std::numeric_limits<float64>::quiet_NaN();
constexpr float64 INF = std::numeric_limits<float64>::infinity();
// Half a float32 unit above MAX_FLOAT32: from here on a float64 rounds to an infinity.
constexpr float64 FLOAT32_HALFWAY = 340282356779733661637539395458142568448.0;

// The value a getter returned, kept in the getter's format so that it compares by its exact bits.
qelVariant readAs(const qelVariant& source, int format)
{
    switch (format)
    {
    case qelVariantFormat::Bool:
        return qelVariant(source.getBool());
    case qelVariantFormat::UInt8:
        return qelVariant(source.getUInt8());
    case qelVariantFormat::SInt8:
        return qelVariant(source.getSInt8());
    case qelVariantFormat::UInt16:
        return qelVariant(source.getUInt16());
    case qelVariantFormat::SInt16:
        return qelVariant(source.getSInt16());
    case qelVariantFormat::UInt32:
        return qelVariant(source.getUInt32());
    case qelVariantFormat::SInt32:
        return qelVariant(source.getSInt32());
    case qelVariantFormat::UInt64:
        return qelVariant(source.getUInt64());
    case qelVariantFormat::SInt64:
        return qelVariant(source.getSInt64());
    case qelVariantFormat::Float32:
        return qelVariant(source.getFloat32());
    case qelVariantFormat::Float64:
        return qelVariant(source.getFloat64());
    default:
        ADD_FAILURE() << "not a number format: " << format;
        return qelVariant();
    }
}

std::string describe(const qelVariant& value)
{
    return std::string(value.getFormat().toString()) + " " + value.getString().c_str();
}

struct Case
{
    const char* label;
    qelVariant source;
    qelVariant expected; // its format is the getter's
};

std::ostream& operator<<(std::ostream& out, const Case& row)
{
    return out << row.label << ": " << describe(row.source) << " as " << describe(row.expected);
}

const Case CASES[] = {
    // Signed sources never wrap into unsigned targets.
    {"sint8 -1 as uint8", qelVariant(sint8(-1)), qelVariant(uint8(0))},
    {"sint8 -1 as uint64", qelVariant(sint8(-1)), qelVariant(uint64(0))},
    {"sint8 -1 as sint64", qelVariant(sint8(-1)), qelVariant(sint64(-1))},
    {"sint8 -1 as bool", qelVariant(sint8(-1)), qelVariant(false)},
    {"sint8 -1 as float64", qelVariant(sint8(-1)), qelVariant(-1.0)},
    {"sint8 -128 as uint16", qelVariant(MIN_SINT8), qelVariant(uint16(0))},
    {"sint32 -5 as uint16", qelVariant(sint32(-5)), qelVariant(uint16(0))},
    {"sint64 min as sint32", qelVariant(MIN_SINT64), qelVariant(MIN_SINT32)},
    {"sint64 min as uint64", qelVariant(MIN_SINT64), qelVariant(uint64(0))},
    {"sint64 max as uint64", qelVariant(MAX_SINT64), qelVariant(uint64(MAX_SINT64))},
    {"sint64 -1 as float32", qelVariant(sint64(-1)), qelVariant(-1.0F)},
    {"sint16 -3 as bool", qelVariant(sint16(-3)), qelVariant(false)},
    {"sint16 3 as bool", qelVariant(sint16(3)), qelVariant(true)},
    // Unsigned sources are compared as unsigned: the top bit is no sign.
    {"uint64 max as sint64", qelVariant(MAX_UINT64), qelVariant(MAX_SINT64)},
    {"uint64 max as uint32", qelVariant(MAX_UINT64), qelVariant(MAX_UINT32)},
    {"uint64 max as sint8", qelVariant(MAX_UINT64), qelVariant(MAX_SINT8)},
    {"uint64 max as bool", qelVariant(MAX_UINT64), qelVariant(true)},
    {"uint64 max as float64", qelVariant(MAX_UINT64), qelVariant(TWO_TO_64)},
    {"uint64 max as float32", qelVariant(MAX_UINT64), qelVariant(static_cast<float32>(TWO_TO_64))},
    {"uint32 2 as bool", qelVariant(uint32(2)), qelVariant(true)},
    {"uint32 300 as uint8", qelVariant(uint32(300)), qelVariant(uint8(255))},
    {"uint32 300 as sint8", qelVariant(uint32(300)), qelVariant(sint8(127))},
    {"uint16 65535 as sint16", qelVariant(MAX_UINT16), qelVariant(MAX_SINT16)},
    {"uint8 0 as bool", qelVariant(uint8(0)), qelVariant(false)},
    {"bool true as uint64", qelVariant(true), qelVariant(uint64(1))},
    {"bool true as float64", qelVariant(true), qelVariant(1.0)},
    {"bool false as float32", qelVariant(false), qelVariant(0.0F)},
    // Floating sources: clamped, then truncated toward zero.
    {"255.9 as uint8", qelVariant(255.9), qelVariant(uint8(255))},
    {"256.0 as uint8", qelVariant(256.0), qelVariant(uint8(255))},
    {"3.9 as uint8", qelVariant(3.9), qelVariant(uint8(3))},
    {"-0.5 as uint8", qelVariant(-0.5), qelVariant(uint8(0))},
    {"-0.99 as uint64", qelVariant(-0.99), qelVariant(uint64(0))},
    {"-1e300 as uint64", qelVariant(-1e300), qelVariant(uint64(0))},
    {"-128.9 as sint8", qelVariant(-128.9), qelVariant(sint8(-128))},
    {"-3.9 as sint8", qelVariant(-3.9), qelVariant(sint8(-3))},
    {"-129.0 as sint8", qelVariant(-129.0), qelVariant(MIN_SINT8)},
    {"1e10 as sint16", qelVariant(1e10), qelVariant(MAX_SINT16)},
    // Targets whose maximum has no exact float: the edge is an exact power of two.
    {"float32 2^32 as uint32", qelVariant(4294967296.0F), qelVariant(MAX_UINT32)},
    {"float32 2^31 as sint32", qelVariant(2147483648.0F), qelVariant(MAX_SINT32)},
    {"float32 -2^31 as sint32", qelVariant(-2147483648.0F), qelVariant(MIN_SINT32)},
    {"2^64 as uint64", qelVariant(TWO_TO_64), qelVariant(MAX_UINT64)},
    {"below 2^64 as uint64", qelVariant(std::nextafter(TWO_TO_64, 0.0)), qelVariant(uint64(0xFFFFFFFFFFFFF800ULL))},
    {"2^63 as uint64", qelVariant(TWO_TO_63), qelVariant(uint64(1) << 63)},
    {"2^63 as sint64", qelVariant(TWO_TO_63), qelVariant(MAX_SINT64)},
    {"below 2^63 as sint64", qelVariant(std::nextafter(TWO_TO_63, 0.0)), qelVariant(sint64(0x7FFFFFFFFFFFFC00LL))},
    {"-2^63 as sint64", qelVariant(-TWO_TO_63), qelVariant(MIN_SINT64)},
    {"below -2^63 as sint64", qelVariant(std::nextafter(-TWO_TO_63, -INF)), qelVariant(MIN_SINT64)},
    {"+inf as uint8", qelVariant(INF), qelVariant(uint8(255))},
    {"+inf as sint64", qelVariant(INF), qelVariant(MAX_SINT64)},
    {"-inf as sint64", qelVariant(-INF), qelVariant(MIN_SINT64)},
    {"-inf as uint32", qelVariant(-INF), qelVariant(uint32(0))},
    // A Bool target is clamped into [0, 1] and not truncated.
    {"0.5 as bool", qelVariant(0.5), qelVariant(true)},
    {"-0.5 as bool", qelVariant(-0.5), qelVariant(false)},
    {"-0.0 as bool", qelVariant(-0.0), qelVariant(false)},
    {"1e-300 as bool", qelVariant(1e-300), qelVariant(true)},
    {"float32 0.25 as bool", qelVariant(0.25F), qelVariant(true)},
    {"-inf as bool", qelVariant(-INF), qelVariant(false)},
    // NaN: the fixed results.
    {"nan as bool", qelVariant(NaN), qelVariant(true)},
    {"nan as uint8", qelVariant(NaN), qelVariant(uint8(0))},
    {"nan as sint8", qelVariant(NaN), qelVariant(sint8(0))},
    {"nan as uint16", qelVariant(NaN), qelVariant(uint16(0))},
    {"nan as sint16", qelVariant(NaN), qelVariant(sint16(0))},
    {"nan as uint32", qelVariant(NaN), qelVariant(uint32(0))},
    {"nan as sint32", qelVariant(NaN), qelVariant(MIN_SINT32)},
    {"nan as uint64", qelVariant(NaN), qelVariant(uint64(1) << 63)},
    {"nan as sint64", qelVariant(NaN), qelVariant(MIN_SINT64)},
    {"float32 nan as sint32", qelVariant(std::numeric_limits<float32>::quiet_NaN()), qelVariant(MIN_SINT32)},
    {"nan as float32", qelVariant(NaN), qelVariant(std::numeric_limits<float32>::quiet_NaN())},
    // Floating to floating: no clamping; beyond the float32 range an infinity.
    {"1e300 as float32", qelVariant(1e300), qelVariant(std::numeric_limits<float32>::infinity())},
    {"-1e300 as float32", qelVariant(-1e300), qelVariant(-std::numeric_limits<float32>::infinity())},
    {"max float32 as float32", qelVariant(static_cast<float64>(MAX_FLOAT32)), qelVariant(MAX_FLOAT32)},
    {"just below halfway as float32", qelVariant(std::nextafter(FLOAT32_HALFWAY, 0.0)), qelVariant(MAX_FLOAT32)},
    {"-just below halfway as float32", qelVariant(-std::nextafter(FLOAT32_HALFWAY, 0.0)), qelVariant(-MAX_FLOAT32)},
    {"halfway as float32", qelVariant(FLOAT32_HALFWAY), qelVariant(std::numeric_limits<float32>::infinity())},
    {"inf as float32", qelVariant(INF), qelVariant(std::numeric_limits<float32>::infinity())},
    {"0.1 as float32", qelVariant(0.1), qelVariant(0.1F)},
    {"float32 0.1 as float64", qelVariant(0.1F), qelVariant(static_cast<float64>(0.1F))},
    {"float32 -0.0 as float64", qelVariant(-0.0F), qelVariant(-0.0)},
    {"float32 inf as float64", qelVariant(std::numeric_limits<float32>::infinity()), qelVariant(INF)},
};

class VariantConversion : public testing::TestWithParam<Case>
{
};

TEST_P(VariantConversion, GetterGivesTheClampedValue)
{
    const Case& row = GetParam();
    const qelVariant actual = readAs(row.source, row.expected.getFormat());
    // Same format: equality of the cells, so floats compare by their bits.
    EXPECT_EQ(row.expected.getFormat().getValue(), actual.getFormat().getValue());
    EXPECT_TRUE(actual == row.expected) << "got " << describe(actual);
}

INSTANTIATE_TEST_SUITE_P(Table, VariantConversion, testing::ValuesIn(CASES));

// Every number format read in every number format: no getter may wrap (sanitizers catch an
// undefined cast on the way), and each result lies inside its range by construction of the type,
// so what is left to check is the sign: a negative source never reads as a positive number.
TEST(VariantConversionSweep, NegativeSourcesNeverTurnPositive)
{
    const qelVariant negatives[] = {qelVariant(sint8(-1)),  qelVariant(MIN_SINT16), qelVariant(MIN_SINT32),
                                    qelVariant(MIN_SINT64), qelVariant(-0.75F),     qelVariant(-1e300),
                                    qelVariant(-INF)};
    for (const qelVariant& source : negatives)
    {
        SCOPED_TRACE(describe(source));
        EXPECT_FALSE(source.getBool());
        EXPECT_EQ(0, source.getUInt8());
        EXPECT_EQ(0, source.getUInt16());
        EXPECT_EQ(0U, source.getUInt32());
        EXPECT_EQ(0U, source.getUInt64());
        EXPECT_LE(source.getSInt8(), 0);
        EXPECT_LE(source.getSInt16(), 0);
        EXPECT_LE(source.getSInt32(), 0);
        EXPECT_LE(source.getSInt64(), 0);
        EXPECT_LT(source.getFloat64(), 0.0);
    }
}
} // namespace
