/*
 * Checks that qelMemoryBlock acts as a plain record of a buffer pointer, a capacity and a size,
 * filled in by hand through blockOf. Its copies point at the same bytes and free none of them, so
 * the test's own unique_ptr, vectors and arrays keep ownership of the memory. Equality looks at
 * all three fields. Ordering, in these cases, goes by size alone. qelMemory::swap is checked to
 * exchange exactly the requested number of bytes, and to succeed on a count of zero.
 */
#include "qelMemory.h"
#include "qelMemoryBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

using namespace QELLIB;

namespace
{
// Sets the public fields directly; the caller still owns buffer and must keep it alive while the
// block is used.
qelMemoryBlock blockOf(uint8* buffer, uint32 capacity, uint32 size)
{
    qelMemoryBlock block;
    block.buffer = buffer;
    block.capacity = capacity;
    block.size = size;
    return block;
}
} // namespace

TEST(qelMemoryBlock, NewBlockIsBlank)
{
    const qelMemoryBlock block;
    EXPECT_EQ(nullptr, block.buffer);
    EXPECT_EQ(0u, block.capacity);
    EXPECT_EQ(0u, block.size);
}

TEST(qelMemoryBlock, CopiesShareTheBytesAndFreeNothing)
{
    // Zero-initialised, so the byte written through a copy is the only change that can show up.
    std::unique_ptr<uint8[]> bytes(new uint8[8]());
    const qelMemoryBlock original = blockOf(bytes.get(), 8, 3);
    {
        const qelMemoryBlock constructed(original);
        qelMemoryBlock assigned;
        qelMemoryBlock& result = (assigned = original);
        EXPECT_EQ(&assigned, &result);
        for (const qelMemoryBlock* copy : {&constructed, static_cast<const qelMemoryBlock*>(&assigned)})
        {
            EXPECT_EQ(bytes.get(), copy->buffer);
            EXPECT_EQ(8u, copy->capacity);
            EXPECT_EQ(3u, copy->size);
        }
        // Written through a copy inside the scope, then read back through the original once both
        // copies are destroyed.
        constructed.buffer[2] = 42;
    }
    // Had a copy freed the bytes, AddressSanitizer reports this read and the unique_ptr's delete.
    EXPECT_EQ(42, original.buffer[2]);
}

TEST(qelMemoryBlock, ComparisonsAndOrder)
{
    uint8 area[2];
    struct Case
    {
        qelMemoryBlock a;
        qelMemoryBlock b;
        bool equal;
        bool aBeforeB;
        bool bBeforeA;
    };
    // With equal sizes, a different buffer or capacity orders neither way. The last row puts size
    // 0 before 0xFFFFFFFF despite its larger capacity, so sizes compare as unsigned.
    const Case cases[] = {
        {blockOf(area, 2, 1), blockOf(area, 2, 1), true, false, false},
        {qelMemoryBlock(), qelMemoryBlock(), true, false, false},
        {blockOf(area, 2, 1), blockOf(area + 1, 2, 1), false, false, false}, // same size, other bytes
        {blockOf(area, 2, 1), blockOf(area, 4, 1), false, false, false},     // capacity plays no part in <
        {blockOf(area, 2, 1), blockOf(area, 2, 2), false, true, false},
        {blockOf(area + 1, 9, 0), blockOf(area, 2, 0xFFFFFFFFu), false, true, false}, // unsigned sizes
    };
    for (const Case& c : cases)
    {
        // &c - cases is the row index, so a failure names its row.
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(c.equal, c.a == c.b);
        EXPECT_EQ(!c.equal, c.a != c.b);
        EXPECT_EQ(c.aBeforeB, c.a < c.b);
        EXPECT_EQ(c.bBeforeA, c.b < c.a);
    }
}

TEST(qelMemory, SwapExchangesTheAreas)
{
    for (uint32 size : {1u, 4u, 4096u, 1u << 20})
    {
        SCOPED_TRACE(size);
        // One guard byte past each area catches a swap that moves too much.
        std::vector<uint8> first(size + 1, 0xEE);
        std::vector<uint8> second(size + 1, 0xDD);
        for (uint32 i = 0; i < size; ++i)
        {
            first[i] = static_cast<uint8>(i);
            second[i] = static_cast<uint8>(~i);
        }
        const std::vector<uint8> firstBefore = first;
        const std::vector<uint8> secondBefore = second;
        EXPECT_TRUE(qelMemory::swap(first.data(), second.data(), size));
        // Exactly size bytes move: the byte after each area stays.
        EXPECT_TRUE(std::equal(first.begin(), first.end() - 1, secondBefore.begin()));
        EXPECT_TRUE(std::equal(second.begin(), second.end() - 1, firstBefore.begin()));
        EXPECT_EQ(0xEE, first[size]);
        EXPECT_EQ(0xDD, second[size]);
    }

    uint8 a[4] = {1, 2, 3, 4};
    uint8 b[4] = {5, 6, 7, 8};
    EXPECT_TRUE(qelMemory::swap(a, b, 4));
    EXPECT_EQ(0, std::memcmp(a, "\x05\x06\x07\x08", 4));
    EXPECT_EQ(0, std::memcmp(b, "\x01\x02\x03\x04", 4));
}

TEST(qelMemory, SwapOfNothingSucceeds)
{
    uint8 a[1] = {1};
    uint8 b[1] = {2};
    EXPECT_TRUE(qelMemory::swap(a, b, 0));
    EXPECT_EQ(1, a[0]);
    EXPECT_EQ(2, b[0]);
    // With a count of zero, null areas are accepted and swap still reports success.
    EXPECT_TRUE(qelMemory::swap(nullptr, nullptr, 0));
}

static_assert(std::has_virtual_destructor<qelMemoryBlock>::value && std::has_virtual_destructor<qelMemory>::value,
              "both are destroyed through their class");
static_assert(std::is_copy_assignable<qelMemory>::value, "qelMemory copies, carrying nothing");
