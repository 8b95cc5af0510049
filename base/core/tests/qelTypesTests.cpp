/*
 * Checks that the library's fixed-width aliases and limit constants agree with std::numeric_limits
 * and with fixed byte sizes.
 */
#include "qelTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace QELLIB;

TEST(qelTypes, IntegerLimitsMatchTheirWidths)
{
    EXPECT_EQ(std::numeric_limits<uint8>::max(), MAX_UINT8);
    EXPECT_EQ(std::numeric_limits<uint16>::max(), MAX_UINT16);
    EXPECT_EQ(std::numeric_limits<uint32>::max(), MAX_UINT32);
    EXPECT_EQ(std::numeric_limits<uint64>::max(), MAX_UINT64);
    EXPECT_EQ(std::numeric_limits<sint8>::min(), MIN_SINT8);
    EXPECT_EQ(-128, MIN_SINT8);
    EXPECT_EQ(std::numeric_limits<sint16>::min(), MIN_SINT16);
    EXPECT_EQ(std::numeric_limits<sint32>::min(), MIN_SINT32);
    EXPECT_EQ(std::numeric_limits<sint64>::min(), MIN_SINT64);
    EXPECT_EQ(std::numeric_limits<sint64>::max(), MAX_SINT64);
    // All four unsigned minimums are expected to be zero, checked here as one sum.
    EXPECT_EQ(0u, MIN_UINT8 + MIN_UINT16 + MIN_UINT32 + MIN_UINT64);
}

TEST(qelTypes, FloatMinimumsAreTheSmallestPositiveNormals)
{
    // The float minimums are the smallest positive normal values, 2^-126 and 2^-1022, not the most
    // negative ones.
    EXPECT_GT(MIN_FLOAT32, 0.0F);
    EXPECT_GT(MIN_FLOAT64, 0.0);
    EXPECT_EQ(std::ldexp(1.0F, -126), MIN_FLOAT32);
    EXPECT_EQ(std::ldexp(1.0, -1022), MIN_FLOAT64);
    EXPECT_EQ(std::numeric_limits<float32>::max(), MAX_FLOAT32);
    EXPECT_EQ(std::numeric_limits<float64>::max(), MAX_FLOAT64);
}

TEST(qelTypes, WidthsAreFixed)
{
    EXPECT_EQ(1u, sizeof(bool));
    EXPECT_EQ(4u, sizeof(uint32));
    EXPECT_EQ(4u, sizeof(sint32));
    EXPECT_EQ(8u, sizeof(uint64));
    // sint8 must be plain char itself, not signed char; with MIN_SINT8 at -128, that char is
    // signed.
    EXPECT_TRUE((std::is_same<sint8, char>::value));
}
