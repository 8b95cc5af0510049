// The SHA-1 working state: its flags, its two length halves and the overflow guard.

#include "qelTestHashSupport.h"
#include "internal/qelSha1Context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::hash;
using namespace qeltest;

namespace
{
// This is the SHA-1 hex of "abc", the same value as the "abc" row in the vector table.
constexpr const char* ABC_DIGEST = "a9993e364706816aba3e25717850c26c9cd0d89d";

// digest() fills 20 bytes and works on a const context, so it can be read at any point without
// changing the state.
std::string digestHex(const Sha1Context& context)
{
    std::vector<uint8> bytes(20);
    context.digest(bytes.data());
    return hexOf(bytes);
}

void feed(Sha1Context& context, const std::string& text)
{
    context.input(reinterpret_cast<const uint8*>(text.data()), text.size());
}

class Sha1ContextTest : public HashPathTest
{
protected:
    // Google Test builds a new fixture for each test, so every test starts with an unused context.
    Sha1Context context;
};

// result() succeeds on a context that has had no input and gives the digest of zero bytes.
TEST_P(Sha1ContextTest, FreshContextIsEmptyAndUnflagged)
{
    EXPECT_FALSE(context.isComputed());
    EXPECT_FALSE(context.isCorrupted());
    EXPECT_EQ(0u, context.lengthLow());
    EXPECT_EQ(0u, context.lengthHigh());
    ASSERT_TRUE(context.result());
    EXPECT_EQ("da39a3ee5e6b4b0d3255bfef95601890afd80709", digestHex(context));
}

TEST_P(Sha1ContextTest, InputInPiecesCountsBitsAndGivesTheDigest)
{
    // Pieces that straddle the 64-byte block in every way.
    const std::vector<uint8> data = patternBytes(300);
    // The running totals are 1, 63, 64, 128, 193, 196 and 300, which land before, on and past each
    // 64-byte boundary. The length is kept in bits, so the last check expects 8 × 300 = 2400.
    const size_t pieces[] = {1, 62, 1, 64, 65, 3, 104};
    size_t at = 0;
    for (size_t piece : pieces)
    {
        context.input(data.data() + at, piece);
        at += piece;
        EXPECT_EQ(8 * at, context.lengthLow());
    }
    ASSERT_EQ(data.size(), at);
    ASSERT_TRUE(context.result());
    EXPECT_TRUE(context.isComputed());
    EXPECT_EQ(hexOf(digestOf(HashAlgo::Sha1, data)), digestHex(context));
}

// A second result() call must succeed and must not pad or compress again.
TEST_P(Sha1ContextTest, ResultTwiceKeepsTheDigest)
{
    feed(context, "abc");
    ASSERT_TRUE(context.result());
    ASSERT_TRUE(context.result());
    EXPECT_EQ(ABC_DIGEST, digestHex(context));
    EXPECT_FALSE(context.isCorrupted());
}

TEST_P(Sha1ContextTest, InputAfterTheResultCorruptsAndIsIgnored)
{
    feed(context, "abc");
    ASSERT_TRUE(context.result());
    // Input after the result sets the corrupted flag and is dropped. The length stays at 24 bits
    // (3 bytes), result() then fails, and the "abc" digest stays readable.
    feed(context, "def");
    EXPECT_TRUE(context.isCorrupted());
    EXPECT_EQ(24u, context.lengthLow());
    EXPECT_FALSE(context.result());
    EXPECT_EQ(ABC_DIGEST, digestHex(context));
}

TEST_P(Sha1ContextTest, ResultOnACorruptedContextChangesNothing)
{
    feed(context, "abc");
    // high:low = 0xFFFFFFFF:0xFFFFFFF8 is 2^64 - 8 bits. The 8 bits of "d" reach 2^64, which no
    // longer fits, so the context is corrupted.
    context.setLength(0xFFFFFFFFu, 0xFFFFFFF8u);
    feed(context, "d"); // past 2^64 bits
    ASSERT_TRUE(context.isCorrupted());
    const std::string before = digestHex(context);
    const uint32 low = context.lengthLow();
    const uint32 high = context.lengthHigh();

    // On a corrupted context, result() fails and leaves the digest, the flags and both length
    // halves exactly as they were.
    EXPECT_FALSE(context.result());
    EXPECT_FALSE(context.isComputed());
    EXPECT_TRUE(context.isCorrupted());
    EXPECT_EQ(before, digestHex(context));
    EXPECT_EQ(low, context.lengthLow());
    EXPECT_EQ(high, context.lengthHigh());

    feed(context, "more"); // still refused
    EXPECT_EQ(before, digestHex(context));
}

TEST_P(Sha1ContextTest, NoBytesChangeNothingEvenAfterTheResult)
{
    feed(context, "abc");
    // A zero-length input with a null pointer changes nothing. After the result it also does not
    // set the corrupted flag.
    context.input(nullptr, 0);
    EXPECT_EQ(24u, context.lengthLow());
    ASSERT_TRUE(context.result());
    context.input(nullptr, 0);
    EXPECT_FALSE(context.isCorrupted());
    EXPECT_TRUE(context.isComputed());
    EXPECT_EQ(ABC_DIGEST, digestHex(context));
}

TEST_P(Sha1ContextTest, ResetClearsFlagsAndLength)
{
    feed(context, "abc");
    ASSERT_TRUE(context.result());
    feed(context, "x");
    ASSERT_TRUE(context.isCorrupted());
    // reset() clears both flags and both length halves, so the same context can hash "abc" again.
    context.reset();
    EXPECT_FALSE(context.isComputed());
    EXPECT_FALSE(context.isCorrupted());
    EXPECT_EQ(0u, context.lengthLow());
    EXPECT_EQ(0u, context.lengthHigh());
    feed(context, "abc");
    ASSERT_TRUE(context.result());
    EXPECT_EQ(ABC_DIGEST, digestHex(context));
}

// setLength on a fresh context, then input: the halves carry, and the padding writes high then low.
// The digests were computed independently (a Python SHA-1 with the length field set by hand).
TEST_P(Sha1ContextTest, LengthHalvesCarryAndEnterThePadding)
{
    struct Case
    {
        uint32 high;
        uint32 low;
        std::string input;
        uint32 highAfter;
        uint32 lowAfter;
        const char* digest;
    };
    // For example, 0xFFFFFFF8 plus 8 bits for "a" carries into high, giving 1:0. For "abc", 24
    // bits = 0x18, so the sum is 0x1_00000010. Seventy bytes are 560 bits = 0x230, which lands at
    // 1:0x228. The last row reaches 0xFFFFFFFF:0xFFFFFFF8 without overflowing.
    const std::vector<Case> cases = {
        {0, 0xFFFFFFF8u, "a", 1, 0, "bc264ed4744288f5898c9a2f190ce4d07779e0cf"},
        {0, 0xFFFFFFF8u, "abc", 1, 0x10, "98c1ce5e2206835b4ca4ce04adcae642abc4bdc9"},
        {0, 0xFFFFFFF8u, std::string(70, 'a'), 1, 0x228, "1dfdf8c400e43db517530e16d8427d994ccf7cd7"},
        {1, 0, "", 1, 0, "e1f400733164ed1642437ffce12ecd024ac97ef2"},
        {0x12345678u, 0x9ABCDEF0u, "", 0x12345678u, 0x9ABCDEF0u, "da297aa1cd4c88517583db0d71c073ea181b9da3"},
        {0xFFFFFFFFu, 0xFFFFFFF0u, "a", 0xFFFFFFFFu, 0xFFFFFFF8u, "e8b5d9a7ef7f799f5249bc32ad8a5fb771a89f09"},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << item.high << ":" << item.low << " + " << std::dec
                                        << item.input.size() << " bytes");
        Sha1Context fresh;
        // setLength changes only the counter. The padding then carries the set length, so the
        // digest differs from the same input hashed normally.
        fresh.setLength(item.high, item.low);
        feed(fresh, item.input);
        EXPECT_FALSE(fresh.isCorrupted());
        EXPECT_EQ(item.highAfter, fresh.lengthHigh());
        EXPECT_EQ(item.lowAfter, fresh.lengthLow());
        ASSERT_TRUE(fresh.result());
        EXPECT_EQ(item.digest, digestHex(fresh));
    }
}

TEST_P(Sha1ContextTest, MessageOf2To64BitsCorrupts)
{
    // The last byte that fits, then one too many.
    context.setLength(0xFFFFFFFFu, 0xFFFFFFF0u);
    // 0xFFFFFFFF:0xFFFFFFF0 plus 8 bits is still below 2^64. The next 8 bits ("b") reach 2^64 and
    // corrupt the context.
    feed(context, "a");
    EXPECT_FALSE(context.isCorrupted());
    feed(context, "b");
    EXPECT_TRUE(context.isCorrupted());
    EXPECT_FALSE(context.result());

    for (size_t size : {size_t(1), size_t(2), size_t(64), size_t(200)})
    {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        Sha1Context fresh;
        // Starting 8 bits short of 2^64, even one byte reaches the limit, and so does every larger
        // size.
        fresh.setLength(0xFFFFFFFFu, 0xFFFFFFF8u);
        const std::vector<uint8> data = patternBytes(size);
        fresh.input(data.data(), data.size());
        EXPECT_TRUE(fresh.isCorrupted());
        EXPECT_FALSE(fresh.isComputed());
        EXPECT_FALSE(fresh.result());
    }
}

// Only the two SHA-1 paths run this suite.
INSTANTIATE_TEST_SUITE_P(Paths, Sha1ContextTest,
                         testing::Values(HashPath{HashAlgo::Sha1, true}, HashPath{HashAlgo::Sha1, false}),
                         hashPathName);
} // namespace
