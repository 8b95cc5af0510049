#include "qelLinkedBuffer.h"
#include "qelTestLinkedBufferModel.h"
#include "qelTestVirtualSlot.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using namespace QELLIB;

namespace
{
// Bytes that differ from their neighbours and from 0, so a shifted copy shows.
std::vector<uint8> pattern(uint32 size, uint8 seed = 1)
{
    std::vector<uint8> bytes(size);
    for (uint32 i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8>(seed + i * 7 + (i >> 8) + 1);
        if (bytes[i] == 0)
        {
            bytes[i] = 0x5A;
        }
    }
    return bytes;
}

// Up to count bytes from offset, as many as read delivers.
std::vector<uint8> readBack(const qelLinkedBuffer& buffer, uint32 count, uint64 offset)
{
    std::vector<uint8> out(count);
    out.resize(buffer.read(out.data(), count, offset));
    return out;
}

std::vector<uint8> slice(const std::vector<uint8>& bytes, std::size_t first, std::size_t count)
{
    return std::vector<uint8>(bytes.begin() + first, bytes.begin() + first + count);
}

// Counts the calls that write, reserve and resize must make through the virtual table.
class Spy : public qelLinkedBuffer
{
public:
    uint64 getCapacity() const override
    {
        ++capacityCalls;
        return qelLinkedBuffer::getCapacity();
    }
    bool reserve(uint64 capacity) override
    {
        reserved.push_back(capacity);
        return qelLinkedBuffer::reserve(capacity);
    }

    mutable int capacityCalls = 0;
    std::vector<uint64> reserved;
};
} // namespace

TEST(qelLinkedBuffer, NewBufferIsEmpty)
{
    const qelLinkedBuffer buffer;
    EXPECT_EQ(0u, buffer.getSize());
    EXPECT_EQ(0u, buffer.getCapacity());
    EXPECT_EQ(1024u, buffer.getDefaultBlockSize());
    uint8 byte = 9;
    EXPECT_EQ(0u, buffer.read(&byte, 1, 0));
    EXPECT_EQ(9, byte);
}

TEST(qelLinkedBuffer, VirtualOrder)
{
    typedef qelLinkedBuffer B;
    const std::ptrdiff_t slots[] = {
        qeltest::slotOf(&B::clear),   qeltest::slotOf(&B::getSize),  qeltest::slotOf(&B::getCapacity),
        qeltest::slotOf(&B::read),    qeltest::slotOf(&B::write),    qeltest::slotOf(&B::reserve),
        qeltest::slotOf(&B::resize),  qeltest::slotOf(&B::getDefaultBlockSize),
        qeltest::slotOf(&B::setDefaultBlockSize),
    };
    for (std::size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); ++i)
    {
        EXPECT_EQ(2 + static_cast<std::ptrdiff_t>(i), slots[i]) << "operation " << i; // after the destructors
    }
}

TEST(qelLinkedBuffer, WritesGrowByWholeBlocksAndReadBackAcrossThem)
{
    qelLinkedBuffer small;
    const std::vector<uint8> ten = pattern(10);
    EXPECT_TRUE(small.write(ten.data(), 10, 0));
    EXPECT_EQ(1024u, small.getCapacity());
    EXPECT_EQ(10u, small.getSize());
    EXPECT_EQ(ten, readBack(small, 20, 0)); // short read: only what is in use
    EXPECT_TRUE(readBack(small, 20, 10).empty());

    qelLinkedBuffer large;
    const std::vector<uint8> bytes = pattern(3000);
    EXPECT_TRUE(large.write(bytes.data(), 3000, 0));
    EXPECT_EQ(3072u, large.getCapacity());
    EXPECT_EQ(3000u, large.getSize());
    EXPECT_EQ(slice(bytes, 1020, 8), readBack(large, 8, 1020)); // first block into the second
    EXPECT_EQ(bytes, readBack(large, 4000, 0));
    EXPECT_EQ(slice(bytes, 2047, 953), readBack(large, 4000, 2047));

    // Overwriting inside the data keeps the size.
    const std::vector<uint8> patch = pattern(100, 77);
    EXPECT_TRUE(large.write(patch.data(), 100, 1000));
    EXPECT_EQ(3000u, large.getSize());
    EXPECT_EQ(patch, readBack(large, 100, 1000));
    EXPECT_EQ(slice(bytes, 1100, 10), readBack(large, 10, 1100));
}

TEST(qelLinkedBuffer, ReadLeavesTheUndeliveredPartOfTheDestination)
{
    qelLinkedBuffer buffer;
    const uint8 three[] = {1, 2, 3};
    ASSERT_TRUE(buffer.write(three, 3, 0));
    uint8 out[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(2u, buffer.read(out, 6, 1));
    const uint8 expected[] = {2, 3, 9, 9, 9, 9};
    EXPECT_EQ(0, std::memcmp(expected, out, 6));
    EXPECT_EQ(0u, buffer.read(nullptr, 3, 0));
    EXPECT_EQ(0u, buffer.read(out, 0, 0));
}

TEST(qelLinkedBuffer, GapsFollowTheWalkAndReadAsZero)
{
    // A write of 0 bytes still reserves up to its offset.
    qelLinkedBuffer empty;
    EXPECT_TRUE(empty.write(nullptr, 0, 5000));
    EXPECT_EQ(5120u, empty.getCapacity());
    EXPECT_EQ(0u, empty.getSize());

    qelLinkedBuffer buffer;
    const std::vector<uint8> ten = pattern(10);
    ASSERT_TRUE(buffer.write(ten.data(), 10, 0));
    // Offset 2000 lies past the first block and the walk enters the second at 10, not 1024:
    // nothing holds 2000 - 10, so the block is appended and nothing written.
    EXPECT_FALSE(buffer.write(ten.data(), 10, 2000));
    EXPECT_EQ(2048u, buffer.getCapacity());
    EXPECT_EQ(10u, buffer.getSize());

    // A write past the size inside the first block leaves a gap of zero bytes.
    const uint8 five[] = {5, 5, 5, 5, 5};
    EXPECT_TRUE(buffer.write(five, 5, 100));
    EXPECT_EQ(105u, buffer.getSize());
    std::vector<uint8> expected = ten;
    expected.resize(100, 0);
    expected.insert(expected.end(), five, five + 5);
    EXPECT_EQ(expected, readBack(buffer, 200, 0));
}

TEST(qelLinkedBuffer, OffsetsPastAPartlyUsedBlockLandInTheNext)
{
    qelLinkedBuffer buffer;
    const std::vector<uint8> ten = pattern(10);
    ASSERT_TRUE(buffer.write(ten.data(), 10, 0));
    ASSERT_TRUE(buffer.reserve(2048));
    // 1030 is past the first block's 1024; the second is entered at 10, so 1030 is its byte 1020.
    const uint8 four[] = {4, 3, 2, 1};
    EXPECT_TRUE(buffer.write(four, 4, 1030));
    EXPECT_EQ(10u + 1024u, buffer.getSize());
    EXPECT_EQ(std::vector<uint8>(four, four + 4), readBack(buffer, 10, 1030));
    EXPECT_TRUE(readBack(buffer, 1, 10).empty()); // the first block ends its data at 10
    // Offsets 10 to 1023 belong to the first block; 1024 is the second's byte 1014.
    const std::vector<uint8> tail = {0, 0, 0, 0, 0, 0, 4, 3, 2, 1};
    EXPECT_EQ(tail, readBack(buffer, 20, 1024));

    // Shrinking keeps the used sizes before the new end: 1030 leaves 10 + 6.
    EXPECT_TRUE(buffer.resize(1030));
    EXPECT_EQ(16u, buffer.getSize());
    EXPECT_EQ(ten, readBack(buffer, 10, 0));
}

TEST(qelLinkedBuffer, ResizeWithinTheCapacity)
{
    qelLinkedBuffer buffer;
    const std::vector<uint8> ten = pattern(10);
    ASSERT_TRUE(buffer.write(ten.data(), 10, 0));
    EXPECT_TRUE(buffer.resize(5));
    EXPECT_EQ(5u, buffer.getSize());
    EXPECT_EQ(slice(ten, 0, 5), readBack(buffer, 10, 0));

    EXPECT_FALSE(buffer.resize(1025));
    EXPECT_EQ(5u, buffer.getSize());

    // Growing across blocks fills those before the new end, so the size is the one asked; the
    // bytes never written read as zero.
    ASSERT_TRUE(buffer.reserve(3072));
    EXPECT_TRUE(buffer.resize(2500));
    EXPECT_EQ(2500u, buffer.getSize());
    std::vector<uint8> expected = ten; // resize(5) kept the bytes behind the end
    expected.resize(2500, 0);
    EXPECT_EQ(expected, readBack(buffer, 3000, 0));
    EXPECT_EQ(3072u, buffer.getCapacity()); // no block freed or added

    EXPECT_TRUE(buffer.resize(0));
    EXPECT_EQ(0u, buffer.getSize());
    EXPECT_EQ(3072u, buffer.getCapacity());
    EXPECT_TRUE(buffer.resize(3072));
    EXPECT_EQ(3072u, buffer.getSize());

    qelLinkedBuffer none;
    EXPECT_TRUE(none.resize(0));
    EXPECT_FALSE(none.resize(1));
}

TEST(qelLinkedBuffer, ReserveAndTheDefaultBlockSize)
{
    qelLinkedBuffer buffer;
    EXPECT_TRUE(buffer.reserve(0));
    EXPECT_EQ(0u, buffer.getCapacity());
    EXPECT_TRUE(buffer.reserve(1));
    EXPECT_EQ(1024u, buffer.getCapacity());
    EXPECT_TRUE(buffer.reserve(1024));
    EXPECT_EQ(1024u, buffer.getCapacity());

    buffer.setDefaultBlockSize(100);
    EXPECT_EQ(100u, buffer.getDefaultBlockSize());
    EXPECT_TRUE(buffer.reserve(1224));
    EXPECT_EQ(1224u, buffer.getCapacity());

    // 0 would make blocks that add nothing: ignored, and reserve still ends.
    buffer.setDefaultBlockSize(0);
    EXPECT_EQ(100u, buffer.getDefaultBlockSize());
    EXPECT_TRUE(buffer.reserve(1225));
    EXPECT_EQ(1324u, buffer.getCapacity());

    // Data runs across blocks of both sizes.
    const std::vector<uint8> bytes = pattern(1300);
    EXPECT_TRUE(buffer.write(bytes.data(), 1300, 0));
    EXPECT_EQ(bytes, readBack(buffer, 2000, 0));

    buffer.clear();
    EXPECT_EQ(0u, buffer.getSize());
    EXPECT_EQ(0u, buffer.getCapacity());
    EXPECT_EQ(100u, buffer.getDefaultBlockSize());
}

TEST(qelLinkedBuffer, RequestsThatWouldWrapReserveNothing)
{
    qelLinkedBuffer buffer;
    const uint8 two[] = {1, 2};
    struct Case
    {
        uint32 count;
        uint64 offset;
    };
    const Case cases[] = {
        {2, MAX_UINT64},     // the end would wrap to 1
        {2, MAX_UINT64 - 1}, // wraps to 0
        {1, MAX_UINT64 - 1}, // ends at 2^64 - 1: more blocks than the chain can index
        {0, MAX_UINT64},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(buffer.write(two, c.count, c.offset)) << c.count << " at " << c.offset;
        EXPECT_EQ(0u, buffer.getCapacity());
    }
    EXPECT_FALSE(buffer.reserve(MAX_UINT64));
    EXPECT_EQ(0u, buffer.getCapacity());

    // A null source with bytes to copy is refused before anything is reserved.
    EXPECT_FALSE(buffer.write(nullptr, 4, 0));
    EXPECT_EQ(0u, buffer.getCapacity());
}

TEST(qelLinkedBuffer, CallsGoThroughTheVirtualTable)
{
    Spy spy;
    const uint8 ten[10] = {};
    ASSERT_TRUE(spy.write(ten, 10, 0));
    EXPECT_EQ(std::vector<uint64>{10}, spy.reserved);
    EXPECT_GE(spy.capacityCalls, 2); // write's test and reserve's loop

    spy.capacityCalls = 0;
    ASSERT_TRUE(spy.write(ten, 10, 5)); // fits: no reserve
    EXPECT_EQ(1u, spy.reserved.size());
    EXPECT_EQ(1, spy.capacityCalls);

    spy.capacityCalls = 0;
    EXPECT_TRUE(spy.resize(3));
    EXPECT_EQ(1, spy.capacityCalls);
}

TEST(qelLinkedBuffer, CopiesAreDeepAndIndependent)
{
    std::unique_ptr<qelLinkedBuffer> source(new qelLinkedBuffer);
    source->setDefaultBlockSize(300);
    const std::vector<uint8> bytes = pattern(1000);
    ASSERT_TRUE(source->write(bytes.data(), 1000, 0));
    ASSERT_TRUE(source->resize(900));

    qelLinkedBuffer constructed(*source);
    qelLinkedBuffer assigned;
    const std::vector<uint8> other = pattern(5000, 3);
    ASSERT_TRUE(assigned.write(other.data(), 5000, 0)); // freed by the assignment
    assigned = *source;
    for (qelLinkedBuffer* copy : {&constructed, &assigned})
    {
        EXPECT_EQ(900u, copy->getSize());
        EXPECT_EQ(1200u, copy->getCapacity());
        EXPECT_EQ(300u, copy->getDefaultBlockSize());
        EXPECT_EQ(slice(bytes, 0, 900), readBack(*copy, 2000, 0));
        // The bytes behind the size were copied too: growing shows the same in both.
        ASSERT_TRUE(copy->resize(1000));
        EXPECT_EQ(bytes, readBack(*copy, 2000, 0));
    }

    const uint8 mark[] = {0xEE, 0xEE};
    ASSERT_TRUE(constructed.write(mark, 2, 10));
    EXPECT_EQ(slice(bytes, 10, 2), readBack(*source, 2, 10));
    EXPECT_EQ(slice(bytes, 10, 2), readBack(assigned, 2, 10));
    constructed.clear();
    EXPECT_EQ(900u, source->getSize());

    source.reset();
    EXPECT_EQ(bytes, readBack(assigned, 2000, 0));

    const qelLinkedBuffer& itself = assigned;
    assigned = itself;
    EXPECT_EQ(bytes, readBack(assigned, 2000, 0));
    EXPECT_EQ(1200u, assigned.getCapacity());
}

// Random operations against the rules applied literally: the cached locating, running sums and
// resize must give the same bytes, sizes and results, also across gaps, shrinks and mixed block
// sizes.
TEST(qelLinkedBuffer, MatchesTheLiteralRulesUnderRandomOperations)
{
    std::mt19937 random(20240611);
    auto below = [&random](uint32 bound) { return static_cast<uint32>(random() % bound); };
    const uint32 blockSizes[] = {1024, 100, 7, 333, 2048};
    const std::vector<uint8> source = pattern(4096, 11);

    for (int round = 0; round < 4; ++round)
    {
        qelLinkedBuffer buffer;
        qeltest::LinkedBufferModel model;
        for (int step = 0; step < 600; ++step)
        {
            const uint32 op = below(100);
            if (op < 45)
            {
                const uint32 count = below(1500);
                const uint64 offset = below(op < 35 ? static_cast<uint32>(model.size()) + 1 : 6000);
                const uint32 at = below(4096 - count);
                ASSERT_EQ(model.write(source.data() + at, count, offset), buffer.write(source.data() + at, count, offset))
                    << "write " << count << " at " << offset;
            }
            else if (op < 75)
            {
                const uint32 count = below(1500);
                const uint64 offset = below(static_cast<uint32>(model.capacity()) + 50);
                std::vector<uint8> expected(count, 0xCC);
                std::vector<uint8> actual(count, 0xCC);
                ASSERT_EQ(model.read(expected.data(), count, offset), buffer.read(actual.data(), count, offset));
                ASSERT_EQ(expected, actual) << "read " << count << " at " << offset;
            }
            else if (op < 85)
            {
                const uint64 size = below(static_cast<uint32>(model.capacity()) + 200);
                ASSERT_EQ(model.resize(size), buffer.resize(size)) << "resize " << size;
            }
            else if (op < 93)
            {
                const uint64 capacity = below(static_cast<uint32>(model.capacity()) + 2000);
                ASSERT_EQ(model.reserve(capacity), buffer.reserve(capacity));
            }
            else if (op < 98)
            {
                const uint32 size = blockSizes[below(5)];
                model.setDefaultBlockSize(size);
                buffer.setDefaultBlockSize(size);
            }
            else if (op < 99)
            {
                model.clear();
                buffer.clear();
            }
            else
            {
                qelLinkedBuffer copy(buffer);
                buffer = copy;
            }
            ASSERT_EQ(model.size(), buffer.getSize()) << "step " << step;
            ASSERT_EQ(model.capacity(), buffer.getCapacity()) << "step " << step;
        }
        // Every offset up to the capacity reads as the walk says.
        for (uint64 offset = 0; offset <= model.capacity(); offset += 3)
        {
            uint8 expected[5] = {};
            uint8 actual[5] = {};
            ASSERT_EQ(model.read(expected, 5, offset), buffer.read(actual, 5, offset)) << offset;
            ASSERT_EQ(0, std::memcmp(expected, actual, 5)) << offset;
        }
    }
}
