#include "qelBitsPacker.h"
#include "qelBoolPacker.h"
#include "qelIPacker.h"
#include "qelTestVirtualSlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

using namespace QELLIB;

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kTwo63 = 9223372036854775808.0;
const uint64 kIndefinite = 0x8000000000000000ULL;

// An 8-byte word at an odd address, between guard bytes that no packer may touch.
class Word
{
public:
    explicit Word(uint64 initial)
    {
        std::memset(mBytes, 0xC7, sizeof(mBytes));
        std::memcpy(at(), &initial, 8);
    }
    uint8* at() { return mBytes + 1; }
    uint64 value() const
    {
        uint64 word;
        std::memcpy(&word, mBytes + 1, 8);
        return word;
    }
    bool guardsIntact() const
    {
        if (mBytes[0] != 0xC7)
        {
            return false;
        }
        for (std::size_t i = 9; i < sizeof(mBytes); ++i)
        {
            if (mBytes[i] != 0xC7)
            {
                return false;
            }
        }
        return true;
    }

private:
    uint8 mBytes[17];
};

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

struct FieldCase
{
    uint8 offset;
    uint8 count;
    double scaling;
    bool isSigned;
    uint64 initial;
    double value;
    uint64 expectedWord;
    double expectedRead;
};

void checkCases(const FieldCase* cases, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
    {
        const FieldCase& c = cases[i];
        Word word(c.initial);
        qelBitsPacker packer(word.at(), c.offset, c.count, c.scaling, c.isSigned);
        EXPECT_EQ(&packer, &(packer = c.value)) << "case " << i;
        EXPECT_EQ(c.expectedWord, word.value()) << std::hex << "case " << i;
        EXPECT_TRUE(sameBits(c.expectedRead, static_cast<double>(packer)))
            << "case " << i << ": " << static_cast<double>(packer);
        EXPECT_TRUE(word.guardsIntact()) << "case " << i;
    }
}
} // namespace

TEST(qelBitsPacker, WritesAndReadsFields)
{
    const uint64 ones = ~0ULL;
    const uint64 pattern = 0xA5A5A5A5A5A5A5A5ULL;
    const FieldCase cases[] = {
        // Unsigned, no scaling: cut toward zero.
        {4, 4, 1.0, false, 0x0F, 9.7, 0x9F, 9.0},
        // Signed with scaling 0.5, range -63.5 to 63.5; the flag is 1 for zero and positive.
        {0, 8, 0.5, true, 0, -10.3, 0x14, -10.0},
        {0, 8, 0.5, true, 0, 10.3, 0x94, 10.0},
        {0, 8, 0.5, true, 0, 0.0, 0x80, 0.0},
        {0, 8, 0.5, true, 0, -0.0, 0x80, 0.0},
        {0, 8, 0.5, true, 0, 100.0, 0xFF, 63.5},
        {0, 8, 0.5, true, 0, -100.0, 0x7F, -63.5},
        {0, 8, 0.5, false, 0xFF, -3.0, 0x00, 0.0}, // clamped to the minimum 0
        {0, 8, 0.5, false, 0, 1000.0, 0xFF, 127.5},
        // Scaling 1.0 neither clamps nor divides: an unsigned field takes the low bits of the
        // two's complement, a signed magnitude of 2^(count - 1) or more reaches into the flag.
        {4, 4, 1.0, false, 0x0F, -3.0, 0xDF, 13.0},
        {0, 4, 1.0, true, 0, 5.0, 0x0D, 5.0},
        {0, 4, 1.0, true, 0, -5.0, 0x05, -5.0},
        {0, 4, 1.0, true, 0, 9.0, 0x09, 1.0},
        {0, 4, 1.0, true, 0, -9.0, 0x09, 1.0},
        {0, 8, 1.0, false, 0, 300.0, 0x2C, 44.0},
        // A 2-byte word, the bits around the field kept.
        {3, 10, 0.25, false, ones, 100.3, 0xFFFFFFFFFFFFEC8FULL, 100.25},
        // A 4-byte word.
        {20, 12, 1.0, true, 0, -1000.0, 0x3E800000ULL, -1000.0},
        {20, 12, 1.0, true, 0, 1000.0, 0xBE800000ULL, 1000.0},
        // 8-byte words: only the field's bits change.
        {30, 4, 1.0, false, pattern, 5.0, (pattern & ~(0xFULL << 30)) | (5ULL << 30), 5.0},
        {8, 40, 1.0, false, pattern, 78187493530.0, (pattern & ~(0xFFFFFFFFFFULL << 8)) | (0x123456789AULL << 8),
         78187493530.0},
        {0, 64, 1.0, false, ones, 0.0, 0, 0.0}, // the mask of a 64-bit field is every bit
        {0, 64, 1.0, false, 0, 1e19, 10000000000000000000ULL, 1e19},
        {1, 63, 1.0, false, ones, 0.0, 1, 0.0},
    };
    checkCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Values that have no 64-bit integer are stored as the x86-64 conversion stores them, with no
// undefined conversion on the way (the sanitizer build checks that).
TEST(qelBitsPacker, OutOfRangeValuesAtScalingOne)
{
    const uint64 seed = 0x0123456789ABCDEFULL;
    const uint64 ones = ~0ULL;
    const FieldCase cases[] = {
        // Unsigned 8-byte word: [-2^63, 2^64) converts, anything else is the indefinite pattern.
        {0, 64, 1.0, false, seed, kNaN, kIndefinite, kTwo63},
        {0, 64, 1.0, false, seed, kInf, kIndefinite, kTwo63},
        {0, 64, 1.0, false, seed, -kInf, kIndefinite, kTwo63},
        {0, 64, 1.0, false, seed, 1e300, kIndefinite, kTwo63},
        {0, 64, 1.0, false, seed, -1e300, kIndefinite, kTwo63},
        {0, 64, 1.0, false, seed, 2.0 * kTwo63, kIndefinite, kTwo63},
        {0, 64, 1.0, false, seed, kTwo63, kIndefinite, kTwo63},
        {0, 64, 1.0, false, seed, 18446744073709549568.0, 0xFFFFFFFFFFFFF800ULL, 18446744073709549568.0},
        {0, 64, 1.0, false, seed, -1.0, ones, 18446744073709551616.0},
        {0, 64, 1.0, false, seed, -2.9, ones - 1, 18446744073709551616.0},
        {0, 64, 1.0, false, seed, -kTwo63, kIndefinite, kTwo63},
        {0, 64, 1.0, false, seed, -kTwo63 - 4096.0, kIndefinite, kTwo63},
        // Narrower words convert to a signed 64-bit integer first and keep its low bits.
        {0, 16, 1.0, false, ones, 1e19, 0xFFFFFFFFFFFF0000ULL, 0.0},
        {0, 16, 1.0, false, ones, kNaN, 0xFFFFFFFFFFFF0000ULL, 0.0},
        {0, 16, 1.0, false, ones, -kInf, 0xFFFFFFFFFFFF0000ULL, 0.0},
        {0, 16, 1.0, false, 0, -1.0, 0xFFFF, 65535.0},
        {0, 16, 1.0, false, 0, 70000.0, 0x1170, 4464.0},
        {0, 32, 1.0, false, 0, -kTwo63, 0, 0.0},
        // Signed fields: NaN is not negative; a negative infinity becomes a positive one.
        {0, 8, 1.0, true, 0, kNaN, 0x80, 0.0},
        {0, 8, 1.0, true, 0, -kInf, 0x00, -0.0},
        {0, 64, 1.0, true, 0, 1e300, kIndefinite, 0.0},
        {0, 64, 1.0, true, 0, -1e300, kIndefinite, 0.0},
        {0, 63, 1.0, true, 0, -1.0, 1, -1.0},
        // Scaled: NaN escapes the clamp, a zero scaling divides 0 by 0.
        {0, 8, 0.5, true, 0, kNaN, 0x80, 0.0},
        {0, 8, 0.0, false, 0, 5.0, 0, 0.0},
        {0, 64, 0.5, false, 0, 1e300, kIndefinite, 4611686018427387904.0},
    };
    checkCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Offsets and counts beyond the word change nothing outside it and read without fault.
TEST(qelBitsPacker, FieldsPastTheWordStayInsideIt)
{
    const struct
    {
        uint8 offset;
        uint8 count;
        uint64 changeable; // bits of the word the field may reach
    } cases[] = {
        {60, 10, 0xFULL << 60}, {63, 2, 1ULL << 63}, {32, 255, ~0ULL << 32},
        {0, 255, ~0ULL},        {64, 1, 0},          {64, 0, 0},
        {200, 200, 0},          {255, 255, 0},       {10, 0, 0},
    };
    const double values[] = {0.0, 1.0, -1.0, 12345.678, -1e300, kNaN, kInf};
    for (const auto& c : cases)
    {
        for (bool isSigned : {false, true})
        {
            for (double scaling : {1.0, 0.5})
            {
                for (double value : values)
                {
                    const uint64 initial = 0x5A5A5A5A5A5A5A5AULL;
                    Word word(initial);
                    qelBitsPacker packer(word.at(), c.offset, c.count, scaling, isSigned);
                    packer = value;
                    EXPECT_EQ(0u, (word.value() ^ initial) & ~c.changeable)
                        << int(c.offset) << "+" << int(c.count) << " value " << value;
                    EXPECT_TRUE(word.guardsIntact());
                    static_cast<void>(static_cast<double>(packer));
                }
            }
        }
    }
}

// A buffer of exactly the word's width is enough: the sanitizer build reports any byte beyond it.
TEST(qelBitsPacker, TouchesOnlyTheChosenWord)
{
    const struct
    {
        uint8 offset;
        uint8 count;
        uint8 width;
    } cases[] = {{0, 8, 1}, {7, 1, 1}, {4, 12, 2}, {0, 17, 4}, {16, 16, 4}, {30, 4, 8}, {0, 64, 8}};
    for (const auto& c : cases)
    {
        ASSERT_EQ(c.width, qelBitsPacker::getByteLength(c.offset, c.count));
        std::unique_ptr<uint8[]> bytes(new uint8[c.width]());
        qelBitsPacker packer(bytes.get(), c.offset, c.count, 1.0, false);
        packer = 1.0;
        EXPECT_EQ(1.0, static_cast<double>(packer));
        EXPECT_EQ(1u << (c.offset % 8), bytes[c.offset / 8]);
    }
}

TEST(qelBitsPacker, WordWidthsRangesAndScalings)
{
    const struct
    {
        uint8 offset;
        uint8 count;
        uint8 width;
    } widths[] = {{0, 0, 1},   {0, 8, 1},  {4, 4, 1},  {8, 1, 2},     {0, 16, 2},   {16, 1, 4},
                  {16, 16, 4}, {30, 4, 8}, {0, 33, 8}, {200, 100, 8}, {255, 255, 8}};
    for (const auto& w : widths)
    {
        EXPECT_EQ(w.width, qelBitsPacker::getByteLength(w.offset, w.count)) << int(w.offset) << "+" << int(w.count);
    }

    const struct
    {
        uint8 count;
        double scaling;
        bool isSigned;
        double minimum;
        double maximum;
    } ranges[] = {{8, 0.5, true, -63.5, 63.5},
                  {8, 0.5, false, 0.0, 127.5},
                  {8, 1.0, false, 0.0, 255.0},
                  {1, 1.0, false, 0.0, 1.0},
                  {1, 2.0, true, -0.0, 0.0},
                  {64, 1.0, false, 0.0, 18446744073709551616.0},
                  {12, 0.1, true, -204.70000000000002, 204.70000000000002}};
    for (const auto& r : ranges)
    {
        double minimum = 1.0;
        double maximum = -1.0;
        qelBitsPacker::getRanges(r.count, r.scaling, r.isSigned, minimum, maximum);
        EXPECT_EQ(r.minimum, minimum) << int(r.count) << " " << r.scaling;
        EXPECT_EQ(r.maximum, maximum) << int(r.count) << " " << r.scaling;
    }

    const struct
    {
        double minimum;
        double maximum;
        uint8 count;
        double scaling;
    } scalings[] = {
        {0, 255, 8, 1.0},  {-127, 127, 8, 1.0},   {-1, 2, 8, 0.0},    {0, 255, 0, 0.0},
        {-1, 1, 1, 0.0},   {0, 1, 1, 1.0},        {-1, 1, 2, 1.0},    {0, 1023.0, 10, 1.0},
        {kNaN, 1, 8, 0.0}, {-63.5, 63.5, 8, 0.5}, {0, 127.5, 8, 0.5}, {5, 10, 8, 0.0},
    };
    for (const auto& s : scalings)
    {
        EXPECT_EQ(s.scaling, qelBitsPacker::getScaling(s.minimum, s.maximum, s.count))
            << s.minimum << ".." << s.maximum << " in " << int(s.count);
    }
}

// A scaling from getScaling and the range from getRanges round-trip the ends of the range.
TEST(qelBitsPacker, ScalingFromARangeKeepsItsEnds)
{
    for (uint8 count : {2, 8, 12, 24, 40})
    {
        const double scaling = qelBitsPacker::getScaling(-1000.0, 1000.0, count);
        double minimum;
        double maximum;
        qelBitsPacker::getRanges(count, scaling, true, minimum, maximum);
        EXPECT_DOUBLE_EQ(1000.0, maximum) << int(count);
        Word word(0);
        qelBitsPacker packer(word.at(), 0, count, scaling, true);
        // Within one step: dividing by the scaling may cut the top step away.
        packer = 5000.0;
        EXPECT_NEAR(1000.0, static_cast<double>(packer), scaling) << int(count);
        packer = -5000.0;
        EXPECT_NEAR(-1000.0, static_cast<double>(packer), scaling) << int(count);
    }
}

TEST(qelBoolPacker, OneBitOfItsWord)
{
    uint8 bytes[3] = {0x00, 0x00, 0x77};
    qelBoolPacker flag(bytes, 9);
    EXPECT_EQ(&flag, &(flag = 2.5));
    EXPECT_EQ(0x00, bytes[0]);
    EXPECT_EQ(0x02, bytes[1]);
    EXPECT_EQ(1.0, static_cast<double>(flag));
    bytes[0] = 0xFF;
    bytes[1] = 0xFF;
    flag = 0.0;
    EXPECT_EQ(0xFF, bytes[0]);
    EXPECT_EQ(0xFD, bytes[1]);
    EXPECT_EQ(0.0, static_cast<double>(flag));
    EXPECT_EQ(0x77, bytes[2]);

    const struct
    {
        double value;
        bool set;
    } truth[] = {{kNaN, true}, {-0.0, false}, {0.0, false}, {-1.0, true}, {kInf, true}, {1e-300, true}};
    for (const auto& t : truth)
    {
        flag = t.set ? 0.0 : 1.0;
        flag = t.value;
        EXPECT_EQ(t.set ? 1.0 : 0.0, static_cast<double>(flag)) << t.value;
    }

    // Each offset of the 8-byte word changes its one bit; offsets past it change nothing.
    for (unsigned offset = 0; offset < 256; ++offset)
    {
        const uint64 initial = 0x3C3C3C3C3C3C3C3CULL;
        Word word(initial);
        qelBoolPacker packer(word.at(), static_cast<uint8>(offset));
        packer = 1.0;
        const uint64 bit = offset < 64 ? 1ULL << offset : 0;
        EXPECT_EQ(initial | bit, word.value()) << offset;
        EXPECT_EQ(offset < 64 ? 1.0 : 0.0, static_cast<double>(packer)) << offset;
        packer = 0.0;
        EXPECT_EQ(initial & ~bit, word.value()) << offset;
        EXPECT_TRUE(word.guardsIntact()) << offset;
    }
}

TEST(qelPackers, ViewsThroughTheInterfaceAndCopies)
{
    uint8 bytes[2] = {};
    qelBitsPacker low(bytes, 0, 4, 1.0, false);
    qelBoolPacker top(bytes, 15);
    qelIPacker* packers[] = {&low, &top};
    for (qelIPacker* packer : packers)
    {
        EXPECT_EQ(packer, &(*packer = 3.0));
    }
    EXPECT_EQ(0x03, bytes[0]);
    EXPECT_EQ(0x80, bytes[1]);
    EXPECT_EQ(3.0, static_cast<double>(*packers[0]));
    EXPECT_EQ(1.0, static_cast<double>(*packers[1]));

    // Copies look at the same word with the same field.
    qelBitsPacker copy(low);
    copy = 6.0;
    EXPECT_EQ(6.0, static_cast<double>(low));
    qelBitsPacker other(bytes + 1, 0, 3, 0.5, true);
    EXPECT_EQ(&copy, &(copy = other));
    copy = -1.5;
    EXPECT_EQ(0x83, bytes[1]); // magnitude 3, flag (bit 2) clear, bit 7 kept
    EXPECT_EQ(-1.5, static_cast<double>(other));

    qelBoolPacker flagCopy(top);
    flagCopy = 0.0;
    EXPECT_EQ(0.0, static_cast<double>(top));
    qelBoolPacker flagAssigned(bytes, 0);
    flagAssigned = qelBoolPacker(bytes, 3);
    flagAssigned = 1.0;
    EXPECT_EQ(0x0E, bytes[0]); // bit 3 beside the 6 written above; bit 0 untouched
}

TEST(qelPackers, WithoutABufferNothingHappens)
{
    qelBitsPacker bits(nullptr, 0, 8, 1.0, false);
    bits = 7.0;
    EXPECT_EQ(0.0, static_cast<double>(bits));
    qelBoolPacker flag(nullptr, 3);
    flag = 1.0;
    EXPECT_EQ(0.0, static_cast<double>(flag));
}

static_assert(std::is_abstract<qelIPacker>::value, "the packer interface is abstract");
static_assert(std::has_virtual_destructor<qelIPacker>::value, "packers are destroyed through the interface");
static_assert(std::is_base_of<qelIPacker, qelBitsPacker>::value && std::is_base_of<qelIPacker, qelBoolPacker>::value,
              "both packers implement the interface");

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
TEST(qelIPacker, VirtualOrder)
{
    using qeltest::slotOf;
    // After the two destructor entries.
    EXPECT_EQ(2, slotOf(static_cast<qelIPacker& (qelIPacker::*)(double)>(&qelIPacker::operator=)));
    EXPECT_EQ(3, slotOf(&qelIPacker::operator double));
}
#endif
