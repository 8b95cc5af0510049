/*
 * Checks qelMemorySerializer over a caller-owned byte block of fixed capacity, where it tracks a
 * write size and a separate read position. Each test wraps the block in a CallerBuffer, whose
 * guard bytes on both sides are checked when it is destroyed, so any write past the capacity fails
 * the test at the end of its scope. The cases cover writes dropped when they do not fit, reads
 * bounded by capacity rather than size, and lengths that would wrap in 32 bits. They also cover
 * clearing, loading, appending with overlap, copies that share the block, and the virtual-table
 * order.
 */
#include "qelException.h"
#include "qelMemorySerializer.h"
#include "qelString.h"

#include "qelTestThrown.h"
#include "qelTestVirtualSlot.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QELLIB;

namespace
{
// Eight guard bytes of a fixed value sit before and after the capacity.
constexpr uint32 GUARD = 8;
constexpr uint8 GUARD_BYTE = 0xC5;

// A caller's buffer of `capacity` bytes with guard bytes on both sides that must never change.
class CallerBuffer
{
public:
    // Guard bytes take GUARD_BYTE and the capacity takes fill, so untouched capacity bytes can be
    // recognized as well.
    explicit CallerBuffer(uint32 capacity, uint8 fill = 0x11)
        : mBytes(capacity + 2 * GUARD, GUARD_BYTE), mCapacity(capacity)
    {
        for (uint32 i = 0; i < capacity; ++i)
        {
            mBytes[GUARD + i] = fill;
        }
    }
    // The guard check runs when the buffer leaves scope, so the buffer must outlive every
    // serializer that uses it.
    ~CallerBuffer()
    {
        for (uint32 i = 0; i < GUARD; ++i)
        {
            EXPECT_EQ(GUARD_BYTE, mBytes[i]) << "guard before the buffer";
            EXPECT_EQ(GUARD_BYTE, mBytes[GUARD + mCapacity + i]) << "guard after the buffer";
        }
    }
    uint8* data() { return mBytes.data() + GUARD; }
    std::vector<uint8> content() const
    {
        return std::vector<uint8>(mBytes.begin() + GUARD, mBytes.begin() + GUARD + mCapacity);
    }

private:
    std::vector<uint8> mBytes;
    uint32 mCapacity;
};

std::vector<uint8> sequence(uint32 n, uint8 first = 1)
{
    std::vector<uint8> bytes(n);
    for (uint32 i = 0; i < n; ++i)
    {
        bytes[i] = static_cast<uint8>(first + i);
    }
    return bytes;
}

void expectReadThrows(qelMemorySerializer& s, uint32 n)
{
    // A failed read must leave the target untouched and the read position unchanged.
    uint8 target[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    const uint32 remaining = s.getRemainingSize();
    // The thrown message and origin are compared exactly as they stand.
    qeltest::expectThrown(qeltest::thrownBy([&] { s.deserializeData(target, n); }),
                          "Unable to desialize data. Buffer is too small", ".\\qelMemorySerializer", 171);
    EXPECT_EQ(0xAA, target[0]);
    EXPECT_EQ(remaining, s.getRemainingSize());
}
} // namespace

TEST(qelMemorySerializer, WithoutBufferReadsThrowAndWritesAreDropped)
{
    qelMemorySerializer s;
    EXPECT_EQ(nullptr, s.getBuffer());
    // With no block, a write is dropped and the size stays 0, and a nonzero read throws;
    // zero-length reads and writes with null pointers, clearing and loading do nothing.
    s.serialize(uint32(5));
    EXPECT_EQ(0u, s.getSize());
    expectReadThrows(s, 1);
    s.deserializeData(nullptr, 0);
    s.serializeData(nullptr, 0);
    s.clearData();
    s.loadData(reinterpret_cast<const uint8*>("abc"), 3);
    EXPECT_EQ(0u, s.getSize());

    // A null buffer has no bytes, whatever capacity comes with it.
    qelMemorySerializer none(nullptr, 16);
    none.serialize(uint8(1));
    EXPECT_EQ(0u, none.getSize());
    expectReadThrows(none, 1);
}

// Writes fill the caller's buffer exactly and drop what does not fit.
TEST(qelMemorySerializer, WritesFitTheCapacity)
{
    struct Case
    {
        std::vector<uint32> writes;
        uint32 size;
    };
    // For {10, 7, 6}: bytes 1..10 land at 0..9, the 7 bytes 11..17 would need 17 and are dropped
    // whole, then bytes 18..23 fill 10..15 for size 16.
    const Case cases[] = {
        {{16}, 16}, {{4, 4, 8}, 16}, {{16, 1}, 16}, {{10, 7, 6}, 16}, // 7 is dropped, 6 still fits
        {{17}, 0},  {{0, 0}, 0},
    };
    for (const Case& c : cases)
    {
        CallerBuffer buffer(16);
        qelMemorySerializer s(buffer.data(), 16);
        std::vector<uint8> expected(16, 0x11);
        uint8 first = 1;
        uint32 at = 0;
        for (uint32 n : c.writes)
        {
            const std::vector<uint8> bytes = sequence(n, first);
            s.serializeData(bytes.data(), n);
            // Mirrors the rule under test: a write lands only when all of it fits, never in part,
            // and the value counter below still advances for dropped writes.
            if (n <= 16 - at)
            {
                std::copy(bytes.begin(), bytes.end(), expected.begin() + at);
                at += n;
            }
            first = static_cast<uint8>(first + n);
        }
        EXPECT_EQ(c.size, s.getSize()) << "first write " << c.writes[0];
        EXPECT_EQ(expected, buffer.content()) << "first write " << c.writes[0];
    }
}

TEST(qelMemorySerializer, ReadsAreBoundedByTheCapacity)
{
    CallerBuffer buffer(16);
    qelMemorySerializer s(buffer.data(), 16);
    // What the buffer held before is readable at once, although the size is 0.
    uint32 word = 0;
    // The read is limited by the capacity, so the four fill bytes at position 0 are read before
    // any write.
    s.deserialize(word);
    EXPECT_EQ(0x11111111u, word);
    EXPECT_EQ(0u, s.getRemainingSize()); // position 4 past size 0: no wrap

    // Writes start at position 0, independent of the read position; on a little-endian host the
    // bytes are 01..08.
    s.serialize(uint64(0x0807060504030201ull));
    EXPECT_EQ(8u, s.getSize());
    EXPECT_EQ(4u, s.getRemainingSize());
    uint8 rest[12] = {};
    // Reads 12 bytes from position 4 up to the capacity: 05..08, then eight untouched 0x11 bytes.
    s.deserialize(rest, 12);
    EXPECT_EQ(5, rest[0]);
    EXPECT_EQ(0x11, rest[11]);
    expectReadThrows(s, 1);
    s.deserializeData(rest, 0);

    // A fresh view of the same block starts reading at 0: 17 bytes exceed the capacity, while 16
    // do not.
    qelMemorySerializer again(buffer.data(), 16);
    expectReadThrows(again, 17);
    uint8 all[16];
    again.deserialize(all, 16);
    EXPECT_EQ(1, all[0]);
}

// Lengths taken from data must not wrap the bounds: position + n in 32 bits would pass.
TEST(qelMemorySerializer, CraftedLengthsNeitherWrapNorCopy)
{
    CallerBuffer buffer(16);
    qelMemorySerializer s(buffer.data(), 16);
    uint64 skipped = 0;
    // Moves the read position to 8, so the crafted lengths below wrap when added to it.
    s.deserialize(skipped);
    expectReadThrows(s, 0xFFFFFFFCu); // 8 + n wraps to 4
    expectReadThrows(s, 0xFFFFFFF8u); // wraps to 0

    // size 4 + 0xFFFFFFFF wraps to 3, which "fits": dropped without reading the source.
    const std::vector<uint8> four = sequence(4);
    s.serializeData(four.data(), 4);
    s.serializeData(four.data(), 0xFFFFFFFFu);
    s.serializeData(four.data(), 0xFFFFFFFDu);
    EXPECT_EQ(4u, s.getSize());

    // A string whose length field claims nearly 4 GiB, with 3 bytes behind it.
    CallerBuffer textBuffer(16, 0);
    qelMemorySerializer text(textBuffer.data(), 16);
    // Writes a length field followed by three bytes; qelString must reject it and keep its old
    // text.
    text.serialize(uint32(0xFFFFFFF0u));
    text.serialize(reinterpret_cast<const uint8*>("abc"), 3);
    qelString target("previous");
    EXPECT_THROW(target.deserializeFrom(text), qelException);
    EXPECT_STREQ("previous", target.c_str());
}

TEST(qelMemorySerializer, ClearZeroesTheWholeCapacity)
{
    CallerBuffer buffer(16);
    qelMemorySerializer s(buffer.data(), 16);
    s.serialize(uint16(7));
    uint8 byte = 0;
    s.deserialize(byte);
    // Clearing after a 2-byte write and a 1-byte read resets the size and read position to 0 and
    // zeroes all 16 bytes, not only the two written.
    s.clearData();
    EXPECT_EQ(0u, s.getSize());
    EXPECT_EQ(0u, s.getRemainingSize());
    EXPECT_EQ(std::vector<uint8>(16, 0), buffer.content());
    s.serialize(uint8(9));
    s.deserialize(byte);
    EXPECT_EQ(9, byte); // read position back at 0
}

TEST(qelMemorySerializer, LoadDataKeepsWhatFits)
{
    struct Case
    {
        uint32 loaded;
        uint32 size;
    };
    const Case cases[] = {{20, 16}, {16, 16}, {5, 5}, {0, 0}};
    const std::vector<uint8> twenty = sequence(20);
    for (const Case& c : cases)
    {
        CallerBuffer buffer(16);
        qelMemorySerializer s(buffer.data(), 16);
        s.serialize(uint32(1));
        s.loadData(twenty.data(), c.loaded);
        EXPECT_EQ(c.size, s.getSize()) << c.loaded;
        std::vector<uint8> expected(twenty.begin(), twenty.begin() + c.size);
        expected.resize(16, 0); // the rest is cleared
        EXPECT_EQ(expected, buffer.content()) << c.loaded;
        uint8 first = 0xEE;
        // The read position is back at 0 after loading, even when nothing was loaded and the first
        // byte is a cleared 0.
        s.deserialize(first);
        EXPECT_EQ(expected[0], first);
    }

    CallerBuffer buffer(16);
    qelMemorySerializer s(buffer.data(), 16);
    // A null source with a nonzero length loads nothing, yet the block is still cleared.
    s.loadData(nullptr, 5);
    EXPECT_EQ(0u, s.getSize());
    EXPECT_EQ(std::vector<uint8>(16, 0), buffer.content());
}

// Bytes from the caller's buffer itself: moved to the start, then the rest is zeroed.
TEST(qelMemorySerializer, LoadDataFromItsOwnBytes)
{
    CallerBuffer buffer(16);
    const std::vector<uint8> sixteen = sequence(16);
    qelMemorySerializer s(buffer.data(), 16);
    s.serializeData(sixteen.data(), 16);
    s.loadData(buffer.data() + 3, 10);
    std::vector<uint8> expected(sixteen.begin() + 3, sixteen.begin() + 13);
    expected.resize(16, 0);
    EXPECT_EQ(10u, s.getSize());
    EXPECT_EQ(expected, buffer.content());

    // Loading the block onto itself at full capacity keeps every byte.
    s.loadData(buffer.data(), 16);
    EXPECT_EQ(16u, s.getSize());
    EXPECT_EQ(expected, buffer.content());
}

// += writes the other's whole buffer, its capacity, whatever its size.
TEST(qelMemorySerializer, AppendWritesTheOthersCapacity)
{
    CallerBuffer otherBuffer(4, 0x22);
    qelMemorySerializer other(otherBuffer.data(), 4);
    other.serialize(uint8(0x33)); // size 1, capacity 4

    CallerBuffer buffer(16);
    qelMemorySerializer s(buffer.data(), 16);
    s.serialize(uint16(0x4444));
    // Appends all four of other's bytes, 0x33 and its three untouched 0x22 fill bytes, for a size
    // of 2 + 4 = 6.
    s += other;
    EXPECT_EQ(6u, s.getSize());
    const std::vector<uint8> content = buffer.content();
    EXPECT_EQ(std::vector<uint8>({0x44, 0x44, 0x33, 0x22, 0x22, 0x22}),
              std::vector<uint8>(content.begin(), content.begin() + 6));
    s += other;
    s += other;
    EXPECT_EQ(14u, s.getSize());
    s += other; // 14 + 4 does not fit
    EXPECT_EQ(14u, s.getSize());

    s += qelMemorySerializer();
    EXPECT_EQ(14u, s.getSize());
}

// A source overlapping the target (two views of one buffer, or the serializer itself) is read
// as it was before the write.
TEST(qelMemorySerializer, AppendFromOverlappingBytes)
{
    CallerBuffer buffer(32);
    const std::vector<uint8> eight = sequence(8);
    qelMemorySerializer whole(buffer.data(), 32);
    whole.serializeData(eight.data(), 8);
    // head views the first 8 bytes, so appending it copies bytes 0..7 to 8..15. The 16-byte view
    // then copies 0..15 to 16..31, giving size 32 with the 8-byte sequence repeated.
    qelMemorySerializer head(buffer.data(), 8);
    whole += head;
    whole += qelMemorySerializer(buffer.data(), 16);
    EXPECT_EQ(32u, whole.getSize());
    for (uint32 i = 0; i < 32; ++i)
    {
        EXPECT_EQ(eight[i % 8], buffer.content()[i]) << i;
    }

    // Itself: its capacity fits only while nothing is written, and the bytes stay as they are.
    CallerBuffer own(8, 0x66);
    qelMemorySerializer self(own.data(), 8);
    // Size 0 plus capacity 8 fits, so the 8 bytes are written onto themselves; the second time, 8
    // + 8 exceeds 8 and the write is dropped.
    self += self;
    EXPECT_EQ(8u, self.getSize());
    EXPECT_EQ(std::vector<uint8>(8, 0x66), own.content());
    self += self;
    EXPECT_EQ(8u, self.getSize());
}

TEST(qelMemorySerializer, CopiesShareTheBufferWithTheirOwnPositions)
{
    CallerBuffer buffer(16);
    qelMemorySerializer s(buffer.data(), 16);
    s.serialize(uint16(0x0201));
    uint8 byte = 0;
    s.deserialize(byte);

    // A copy takes the pointer, size and read position, then moves on its own: writing through it
    // sets byte 2, while the original's size stays 2.
    qelMemorySerializer copy(s);
    EXPECT_EQ(s.getBuffer(), copy.getBuffer());
    EXPECT_EQ(2u, copy.getSize());
    EXPECT_EQ(1u, copy.getRemainingSize());
    copy.serialize(uint8(3));
    EXPECT_EQ(2u, s.getSize());
    EXPECT_EQ(3, buffer.content()[2]);

    CallerBuffer otherBuffer(4);
    qelMemorySerializer assigned(otherBuffer.data(), 4);
    // Assignment replaces the view of the other block with the copy's pointer, size 3 and read
    // position 1, so the next read returns byte 1, which is 0x02 on a little-endian host.
    assigned = copy;
    EXPECT_EQ(buffer.data(), assigned.getBuffer());
    EXPECT_EQ(3u, assigned.getSize());
    EXPECT_EQ(2u, assigned.getRemainingSize());
    assigned.deserialize(byte);
    EXPECT_EQ(2, byte);
    const qelMemorySerializer& constant = assigned;
    EXPECT_EQ(buffer.data(), constant.getBuffer());
}

// Other libraries are compiled against this virtual-table order.
TEST(qelMemorySerializer, FurtherVirtualOperationsFollowTheDataOperations)
{
    using qeltest::slotOf;
    // Each slot must be exactly one past the previous one: serializeData, deserializeData, then
    // the non-const and const getBuffer.
    const auto data = slotOf(&qelMemorySerializer::deserializeData);
    const auto buffer = slotOf(static_cast<uint8* (qelMemorySerializer::*)()>(&qelMemorySerializer::getBuffer));
    const auto constBuffer =
        slotOf(static_cast<const uint8* (qelMemorySerializer::*)() const>(&qelMemorySerializer::getBuffer));
    EXPECT_EQ(slotOf(&qelMemorySerializer::serializeData) + 1, data);
    EXPECT_EQ(data + 1, buffer);
    EXPECT_EQ(buffer + 1, constBuffer);
}
