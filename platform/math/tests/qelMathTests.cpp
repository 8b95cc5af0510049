/*
 * Checks the matrix store and the rotation helper against their contracts. Resizes must yield
 * zeroed elements or an empty matrix, including products that overflow 32 bits. Copies must be
 * deep and compare by element count and values only, and fill and repeated clear must behave on
 * empty storage. Every quarter turn must map pixels one to one inside the turned bounds, 270 must
 * undo 90, two 90s must equal 180, and any other angle must leave the outputs untouched.
 */
#include "qelMathUtils.h"
#include "qelMatrixT.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace QELLIB;

namespace
{
struct SizeCase
{
    uint32 width;
    uint32 height;
    // taken is what setSize must return; size is the getSize() expected afterwards, 0 whenever
    // taken is false.
    bool taken;
    uint32 size;
};

// Products are formed in 64 bits: 65536 x 65536 is 4,294,967,296, one past UINT32_MAX, and
// 0xFFFFFFFF x 2 would wrap to 0xFFFFFFFE in 32 bits, a count a 32-bit product would have
// accepted.
const SizeCase SIZE_CASES[] = {
    {3, 4, true, 12},
    {1, 1, true, 1},
    {0, 5, false, 0},
    {5, 0, false, 0},
    {0, 0, false, 0},
    {65536, 65536, false, 0},   // 2^32 elements: one past the limit
    {0xFFFFFFFFu, 2, false, 0}, // the product would wrap in 32 bits
    {0xFFFFFFFFu, 0xFFFFFFFFu, false, 0},
};
} // namespace

TEST(qelMatrixT, SetSizeGivesZeroedElementsOrNothing)
{
    for (const SizeCase& c : SIZE_CASES)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        qelMatrixT<unsigned char> matrix;
        // Starts each case from a 2 x 2 matrix of sevens, so a failed resize must show size 0 and
        // a successful one must not keep any old 7.
        ASSERT_TRUE(matrix.setSize(2, 2));
        matrix.fill(7);
        EXPECT_EQ(c.taken, matrix.setSize(c.width, c.height));
        ASSERT_EQ(c.size, matrix.getSize());
        for (uint32 i = 0; i < matrix.getSize(); ++i)
        {
            EXPECT_EQ(0, matrix[i]);
        }
    }
}

TEST(qelMatrixT, CopiesAreDeepAndCompareByElements)
{
    qelMatrixT<unsigned char> original;
    ASSERT_TRUE(original.setSize(4, 3));
    for (uint32 i = 0; i < original.getSize(); ++i)
    {
        // Element i holds i * 20, so element 5 holds 100.
        original[i] = static_cast<unsigned char>(i * 20);
    }
    qelMatrixT<unsigned char> copy(original);
    EXPECT_TRUE(copy == original);
    EXPECT_FALSE(copy != original);
    copy[5] = 1;
    // The original still holds 100 after the copy changed, so the two do not share storage.
    EXPECT_EQ(100, original[5]);
    EXPECT_TRUE(copy != original);

    qelMatrixT<unsigned char> assigned;
    assigned = original;
    EXPECT_TRUE(assigned == original);
    const qelMatrixT<unsigned char>& self = assigned;
    // Self-assignment goes through a reference; operator= skips copyFrom here, which clears first
    // and would lose the elements.
    assigned = self;
    EXPECT_EQ(12u, assigned.getSize());
    EXPECT_TRUE(assigned == original);

    // Same values in another shape still compare by count and values only.
    qelMatrixT<unsigned char> reshaped;
    // Same 12 elements as the 4 x 3 original; no shape is stored, so the two compare equal.
    ASSERT_TRUE(reshaped.setSize(3, 4));
    for (uint32 i = 0; i < reshaped.getSize(); ++i)
    {
        reshaped[i] = original[i];
    }
    EXPECT_TRUE(reshaped == original);

    qelMatrixT<unsigned char> shorter;
    ASSERT_TRUE(shorter.setSize(11, 1));
    // 11 elements against 12: unequal on the count alone, before any value is compared.
    EXPECT_TRUE(shorter != original);

    qelMatrixT<unsigned char> empty;
    EXPECT_TRUE(empty == qelMatrixT<unsigned char>());
    // copyFrom returns right after clear for a size of 0, so assigning an empty matrix empties the
    // target.
    assigned = empty;
    EXPECT_EQ(0u, assigned.getSize());
}

TEST(qelMatrixT, FillAndClear)
{
    qelMatrixT<unsigned char> matrix;
    matrix.fill(9); // nothing to fill
    EXPECT_EQ(0u, matrix.getSize());
    ASSERT_TRUE(matrix.setSize(5, 5));
    matrix.fill(255);
    const qelMatrixT<unsigned char>& view = matrix;
    for (uint32 i = 0; i < view.getSize(); ++i)
    {
        EXPECT_EQ(255, view[i]);
    }
    matrix.clear();
    EXPECT_EQ(0u, matrix.getSize());
    // A second clear on empty storage changes nothing: a null pointer reset and size 0 again.
    matrix.clear();
    EXPECT_EQ(0u, matrix.getSize());
}

namespace
{
struct Size
{
    uint32 width;
    uint32 height;
};

// Square, both orientations of non-square shapes, and single rows and columns, so swapped
// dimensions and edges are exercised.
const Size IMAGE_SIZES[] = {{1, 1}, {3, 2}, {2, 3}, {5, 1}, {1, 4}, {7, 5}};
} // namespace

// Every quarter turn maps the pixels one to one onto the turned image; the turns compose.
TEST(qelMathUtils, RotatePointTurnsClockwiseOneToOne)
{
    for (const Size& size : IMAGE_SIZES)
    {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        for (sint32 angle : {90, 180, 270})
        {
            SCOPED_TRACE(angle);
            // Quarter turns swap width and height; only 180 keeps them.
            const bool swaps = angle != 180;
            const uint32 turnedWidth = swaps ? size.height : size.width;
            const uint32 turnedHeight = swaps ? size.width : size.height;
            std::set<std::pair<uint32, uint32>> targets;
            for (uint32 y = 0; y < size.height; ++y)
            {
                for (uint32 x = 0; x < size.width; ++x)
                {
                    uint32 outX = 0;
                    uint32 outY = 0;
                    ASSERT_TRUE(qelMathUtils::rotatePoint(size.width, size.height, angle, x, y, outX, outY));
                    EXPECT_LT(outX, turnedWidth);
                    EXPECT_LT(outY, turnedHeight);
                    targets.insert({outX, outY});
                }
            }
            // Each target lies inside the turned bounds and there are width * height distinct
            // ones, so the map is one to one and onto.
            EXPECT_EQ(size.width * size.height, targets.size());
        }

        for (uint32 y = 0; y < size.height; ++y)
        {
            for (uint32 x = 0; x < size.width; ++x)
            {
                uint32 x90 = 0, y90 = 0, back = 0, backY = 0, twice = 0, twiceY = 0, half = 0, halfY = 0;
                // Turns applied to the 90-turned image pass its dimensions, height x width.
                qelMathUtils::rotatePoint(size.width, size.height, 90, x, y, x90, y90);
                // 270 on the turned image undoes 90; 90 twice is 180.
                qelMathUtils::rotatePoint(size.height, size.width, 270, x90, y90, back, backY);
                EXPECT_EQ(x, back);
                EXPECT_EQ(y, backY);
                qelMathUtils::rotatePoint(size.height, size.width, 90, x90, y90, twice, twiceY);
                qelMathUtils::rotatePoint(size.width, size.height, 180, x, y, half, halfY);
                EXPECT_EQ(half, twice);
                EXPECT_EQ(halfY, twiceY);
            }
        }
    }

    // Clockwise: the top-left corner goes to the top-right, as ImageMagick's -rotate 90 does.
    uint32 outX = 0;
    uint32 outY = 0;
    // Traced: outX = height - 1 - y = 3 - 1 - 0 = 2, outY = x = 0.
    ASSERT_TRUE(qelMathUtils::rotatePoint(4, 3, 90, 0, 0, outX, outY));
    EXPECT_EQ(2u, outX);
    EXPECT_EQ(0u, outY);
}

TEST(qelMathUtils, OtherAnglesLeaveTheOutputs)
{
    // Angles are matched exactly, with no normalisation, so -90, 360, 450 and -270 fail even
    // though they name whole quarter turns.
    for (sint32 angle : {0, 45, 89, 91, -90, 360, 450, -270})
    {
        SCOPED_TRACE(angle);
        // Sentinel values that any write by rotatePoint would overwrite.
        uint32 outX = 77;
        uint32 outY = 88;
        EXPECT_FALSE(qelMathUtils::rotatePoint(4, 3, angle, 1, 1, outX, outY));
        EXPECT_EQ(77u, outX);
        EXPECT_EQ(88u, outY);
    }
}
