#include "qelBinarySerializer.h"
#include "qelException.h"
#include "qelMemoryBuffer.h"
#include "qelString.h"
#include "qelTime.h"
#include "qelVariant.h"

#include "qelTestThrown.h"
#include "qelTestVirtualSlot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
std::vector<uint8> sequence(uint32 n, uint8 first = 1)
{
    std::vector<uint8> bytes(n);
    for (uint32 i = 0; i < n; ++i)
    {
        bytes[i] = static_cast<uint8>(first + i);
    }
    return bytes;
}

std::vector<uint8> contentOf(const qelBinarySerializer& s, uint32 n)
{
    const uint8* first = s.getBufferC();
    return first == nullptr ? std::vector<uint8>() : std::vector<uint8>(first, first + n);
}

// Reads n bytes and expects the serializer's exception, leaving destination and position alone.
void expectReadThrows(qelBinarySerializer& s, uint32 n)
{
    uint8 target[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    const uint32 remaining = s.getRemainingSize();
    qeltest::expectThrown(qeltest::thrownBy([&] { s.deserializeData(target, n); }),
                          "Unable to desialize data. Buffer is too small", ".\\qelBinarySerializer", 188);
    EXPECT_EQ(0xAA, target[0]);
    EXPECT_EQ(remaining, s.getRemainingSize());
}

// Reads are bounded by the capacity: this is the capacity minus the read position.
uint32 readableBytes(const qelBinarySerializer& s)
{
    qelBinarySerializer probe;
    probe = s;
    uint32 n = 0;
    uint8 byte = 0;
    try
    {
        for (;;)
        {
            probe.deserialize(byte);
            ++n;
        }
    }
    catch (const qelException&)
    {
    }
    return n;
}
} // namespace

TEST(qelBinarySerializer, NewSerializerHoldsNothing)
{
    qelBinarySerializer s;
    EXPECT_EQ(0u, s.getSize());
    EXPECT_EQ(0u, s.getRemainingSize());
    EXPECT_EQ(nullptr, s.getBufferC());
    EXPECT_EQ(nullptr, s.getBuffer());
    expectReadThrows(s, 1);
    s.deserializeData(nullptr, 0); // a read of nothing fits a capacity of 0
}

// Growth: the capacity stays above the size after every write, one chunk at a time.
TEST(qelBinarySerializer, GrowthByChunks)
{
    struct Case
    {
        uint32 chunk; // 0: leave the default
        std::vector<uint32> writes;
        uint32 size;
        uint32 capacity;
    };
    const Case cases[] = {
        {0, {1}, 1, 1024},
        {0, {1023}, 1023, 1024},
        {0, {1024}, 1024, 2048}, // fills exactly, so it grows again
        {0, {3000}, 3000, 3072},
        {0, {0}, 0, 1024}, // a write of nothing into no buffer allocates a chunk
        {0, {1, 1023}, 1024, 2048},
        {0, {512, 512, 1}, 1025, 2048},
        {10, {5, 5}, 10, 20},
        {10, {25}, 25, 30},
        {7, {1, 1, 1, 1, 1, 1, 1}, 7, 14},
    };
    for (const Case& c : cases)
    {
        qelBinarySerializer s;
        if (c.chunk != 0)
        {
            s.setAllocationChunk(c.chunk);
        }
        uint8 first = 1;
        std::vector<uint8> written;
        for (uint32 n : c.writes)
        {
            const std::vector<uint8> bytes = sequence(n, first);
            s.serializeData(bytes.data(), n);
            written.insert(written.end(), bytes.begin(), bytes.end());
            first = static_cast<uint8>(first + n);
        }
        EXPECT_EQ(c.size, s.getSize()) << "chunk " << c.chunk << ", first write " << c.writes[0];
        EXPECT_EQ(c.capacity, readableBytes(s)) << "chunk " << c.chunk << ", first write " << c.writes[0];
        EXPECT_EQ(written, contentOf(s, c.size));
    }
}

TEST(qelBinarySerializer, ChunkZeroIsIgnoredAndClearKeepsTheChunk)
{
    qelBinarySerializer s;
    s.setAllocationChunk(16);
    s.setAllocationChunk(0);
    s.serialize(uint8(1));
    EXPECT_EQ(16u, readableBytes(s));
    s.clearData();
    EXPECT_EQ(0u, s.getSize());
    EXPECT_EQ(nullptr, s.getBufferC());
    s.serialize(uint8(1));
    EXPECT_EQ(16u, readableBytes(s));
}

TEST(qelBinarySerializer, TypedValuesAreTheirRawBytesAndReadBack)
{
    qelBinarySerializer s;
    s.serialize(uint32(258));
    s.serialize(true);
    s.serialize(1.0f);
    s.serialize(1.0);
    const uint16 pair[2] = {1, 2};
    s.serialize(pair, 2);
    const std::vector<uint8> expected = {0x02, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x80, 0x3F, 0,   0,
                                         0,    0,    0,    0,    0xF0, 0x3F, 0x01, 0x00, 0x02, 0x00};
    EXPECT_EQ(expected, contentOf(s, s.getSize()));

    uint32 u = 0;
    bool b = false;
    float32 f = 0;
    float64 d = 0;
    uint16 back[2] = {0, 0};
    s.deserialize(u);
    EXPECT_EQ(17u, s.getRemainingSize());
    s.deserialize(b);
    s.deserialize(f);
    s.deserialize(d);
    s.deserialize(back, 2);
    EXPECT_EQ(258u, u);
    EXPECT_TRUE(b);
    EXPECT_EQ(1.0f, f);
    EXPECT_EQ(1.0, d);
    EXPECT_EQ(2, back[1]);
    EXPECT_EQ(0u, s.getRemainingSize());

    // Writing on after reading leaves the read position where it is.
    s.serialize(sint8(-3));
    EXPECT_EQ(1u, s.getRemainingSize());
    sint8 c = 0;
    s.deserialize(c);
    EXPECT_EQ(-3, c);
}

// Reads are bounded by the capacity, not by the size; unwritten bytes read as 0.
TEST(qelBinarySerializer, ReadsAreBoundedByTheCapacity)
{
    qelBinarySerializer s;
    const std::vector<uint8> ten = sequence(10);
    s.serializeData(ten.data(), 10);

    std::vector<uint8> twenty(20, 0xEE);
    s.deserializeData(twenty.data(), 20);
    EXPECT_EQ(ten, std::vector<uint8>(twenty.begin(), twenty.begin() + 10));
    EXPECT_EQ(std::vector<uint8>(10, 0), std::vector<uint8>(twenty.begin() + 10, twenty.end()));
    EXPECT_EQ(0u, s.getRemainingSize()); // read position 20 is past the size 10

    qelBinarySerializer fresh;
    fresh.serializeData(ten.data(), 10);
    expectReadThrows(fresh, 1025);
    std::vector<uint8> all(1024, 0xEE);
    fresh.deserializeData(all.data(), 1024);
    EXPECT_EQ(std::vector<uint8>(1014, 0), std::vector<uint8>(all.begin() + 10, all.end()));
    expectReadThrows(fresh, 1);
    fresh.deserializeData(all.data(), 0);
}

// Lengths taken from data must not wrap the bound: read position + n in 32 bits would pass.
TEST(qelBinarySerializer, CraftedLengthsNeitherWrapNorCopy)
{
    qelBinarySerializer s;
    s.serialize(uint64(7));
    uint64 seven = 0;
    s.deserialize(seven);
    expectReadThrows(s, 0xFFFFFFFCu); // 8 + n wraps to 4
    expectReadThrows(s, 0xFFFFFFF8u); // wraps to exactly 0

    // A string whose length field claims nearly 4 GiB, with 3 bytes behind it.
    qelBinarySerializer text;
    text.serialize(uint32(0xFFFFFFF0u));
    text.serialize(reinterpret_cast<const uint8*>("abc"), 3);
    qelBinarySerializer loaded;
    loaded.loadData(text.getBufferC(), text.getSize());
    qelString target("previous");
    EXPECT_THROW(target.deserializeFrom(loaded), qelException);
    EXPECT_STREQ("previous", target.c_str());

    // A write whose end passes 4294967295 is dropped before a byte is read from its source.
    qelBinarySerializer w;
    const std::vector<uint8> ten = sequence(10);
    w.serializeData(ten.data(), 10);
    w.serializeData(ten.data(), 0xFFFFFFFFu);
    w.serializeData(ten.data(), 0xFFFFFFF6u);
    EXPECT_EQ(10u, w.getSize());
    EXPECT_EQ(1024u, readableBytes(w));
    EXPECT_EQ(ten, contentOf(w, 10));
}

TEST(qelBinarySerializer, BuiltFromBytesIsReadUpToThoseBytes)
{
    const std::vector<uint8> ten = sequence(10);
    qelBinarySerializer s(ten.data(), 10);
    EXPECT_EQ(0u, s.getSize());
    EXPECT_EQ(0u, s.getRemainingSize());
    EXPECT_NE(ten.data(), s.getBufferC());
    std::vector<uint8> back(10);
    s.deserializeData(back.data(), 10);
    EXPECT_EQ(ten, back);
    EXPECT_EQ(0u, s.getRemainingSize()); // position 10, size 0: no wrap
    expectReadThrows(s, 1);

    // A write starts at position 0 and overwrites the bytes.
    qelBinarySerializer w(ten.data(), 10);
    w.serialize(uint8(0x55));
    EXPECT_EQ(1u, w.getSize());
    EXPECT_EQ(0x55, w.getBufferC()[0]);
    EXPECT_EQ(2, w.getBufferC()[1]);

    qelBinarySerializer none(nullptr, 10);
    EXPECT_EQ(nullptr, none.getBufferC());
    qelBinarySerializer empty(ten.data(), 0);
    EXPECT_EQ(nullptr, empty.getBufferC());
}

TEST(qelBinarySerializer, LoadDataReplacesTheContent)
{
    const std::vector<uint8> ten = sequence(10);
    qelBinarySerializer s;
    s.setAllocationChunk(3);
    s.serialize(uint64(99));
    s.loadData(ten.data(), 10);
    EXPECT_EQ(10u, s.getSize());
    EXPECT_EQ(10u, s.getRemainingSize());
    EXPECT_EQ(10u, readableBytes(s)); // capacity 10
    EXPECT_EQ(ten, contentOf(s, 10));

    // The chunk survives the load: the next write grows by 3.
    s.serialize(uint8(0));
    EXPECT_EQ(13u, readableBytes(s));

    s.loadData(nullptr, 10);
    EXPECT_EQ(0u, s.getSize());
    EXPECT_EQ(nullptr, s.getBufferC());
    s.loadData(ten.data(), 10);
    s.loadData(ten.data(), 0);
    EXPECT_EQ(0u, s.getSize());
    EXPECT_EQ(nullptr, s.getBufferC());
}

// Bytes from the serializer's own buffer: copied before the old buffer goes.
TEST(qelBinarySerializer, LoadAndWriteFromItsOwnBytes)
{
    const std::vector<uint8> ten = sequence(10);
    qelBinarySerializer s;
    s.serializeData(ten.data(), 10);
    s.loadData(s.getBufferC() + 2, 5);
    EXPECT_EQ(5u, s.getSize());
    EXPECT_EQ(std::vector<uint8>({3, 4, 5, 6, 7}), contentOf(s, 5));

    // A write whose source is the buffer itself, across a growth that moves it.
    qelBinarySerializer w;
    w.setAllocationChunk(4);
    w.serializeData(ten.data(), 6);
    for (int i = 0; i < 6; ++i)
    {
        w.serializeData(w.getBufferC(), w.getSize());
    }
    ASSERT_EQ(6u * 64, w.getSize());
    for (uint32 i = 0; i < w.getSize(); ++i)
    {
        ASSERT_EQ(ten[i % 6], w.getBufferC()[i]) << i;
    }
}

TEST(qelBinarySerializer, CopyIsReadFromItsStart)
{
    qelBinarySerializer source;
    source.setAllocationChunk(8);
    const std::vector<uint8> five = sequence(5);
    source.serializeData(five.data(), 5);
    uint8 skipped = 0;
    source.deserialize(skipped);

    qelBinarySerializer copy(source);
    EXPECT_EQ(0u, copy.getSize());
    EXPECT_EQ(0u, copy.getRemainingSize());
    EXPECT_NE(source.getBufferC(), copy.getBufferC());
    EXPECT_EQ(8u, readableBytes(copy)); // the other's whole allocation
    uint8 first = 0;
    copy.deserialize(first);
    EXPECT_EQ(1, first);

    // The copy's chunk is 1024, whatever the other's: capacity 8, a 9th byte grows by 1024.
    const std::vector<uint8> nine = sequence(9);
    qelBinarySerializer grown(source);
    grown.serializeData(nine.data(), 9);
    EXPECT_EQ(8u + 1024, readableBytes(grown));

    qelBinarySerializer empty;
    qelBinarySerializer copyOfEmpty(empty);
    EXPECT_EQ(nullptr, copyOfEmpty.getBufferC());
}

TEST(qelBinarySerializer, AssignmentTakesSizeAndReadPosition)
{
    qelBinarySerializer source;
    source.setAllocationChunk(8);
    const std::vector<uint8> five = sequence(5);
    source.serializeData(five.data(), 5);
    uint16 skipped = 0;
    source.deserialize(skipped);

    qelBinarySerializer target;
    target.setAllocationChunk(3);
    target.serialize(uint64(1));
    target = source;
    EXPECT_EQ(5u, target.getSize());
    EXPECT_EQ(3u, target.getRemainingSize());
    EXPECT_EQ(five, contentOf(target, 5));
    EXPECT_NE(source.getBufferC(), target.getBufferC());
    // Capacity 8 taken over, chunk 3 kept: 5 + 3 fills it exactly and grows to 11.
    target.serializeData(five.data(), 3);
    EXPECT_EQ(11u - 2, readableBytes(target));

    qelBinarySerializer& self = target;
    const uint8* before = target.getBufferC();
    target = self;
    EXPECT_EQ(before, target.getBufferC());
    EXPECT_EQ(8u, target.getSize());

    target = qelBinarySerializer();
    EXPECT_EQ(0u, target.getSize());
    EXPECT_EQ(0u, target.getRemainingSize());
    EXPECT_EQ(nullptr, target.getBufferC());
}

TEST(qelBinarySerializer, AppendKeepsOrGrowsToTheExactSum)
{
    const std::vector<uint8> four = sequence(4);
    const std::vector<uint8> six = sequence(6, 50);
    qelBinarySerializer other;
    other.serializeData(six.data(), 6);
    std::vector<uint8> ten = four;
    ten.insert(ten.end(), six.begin(), six.end());

    qelBinarySerializer written;
    written.serializeData(four.data(), 4);
    written += other;
    EXPECT_EQ(10u, written.getSize());
    EXPECT_EQ(1024u, readableBytes(written));
    EXPECT_EQ(ten, contentOf(written, 10));

    qelBinarySerializer loaded;
    loaded.loadData(four.data(), 4);
    loaded += other;
    EXPECT_EQ(10u, loaded.getSize());
    EXPECT_EQ(10u, readableBytes(loaded));
    EXPECT_EQ(ten, contentOf(loaded, 10));
    // Size equals capacity until the next write grows it by a chunk.
    loaded.serialize(uint8(0));
    EXPECT_EQ(10u + 1024, readableBytes(loaded));

    qelBinarySerializer empty;
    loaded += empty;
    EXPECT_EQ(11u, loaded.getSize());
}

// Appending to itself doubles the content, read after any reallocation.
TEST(qelBinarySerializer, AppendToItselfDoubles)
{
    const std::vector<uint8> four = sequence(4);
    std::vector<uint8> doubled = four;
    doubled.insert(doubled.end(), four.begin(), four.end());

    qelBinarySerializer fits;
    fits.serializeData(four.data(), 4);
    fits += fits;
    EXPECT_EQ(8u, fits.getSize());
    EXPECT_EQ(doubled, contentOf(fits, 8));

    qelBinarySerializer grows;
    grows.loadData(four.data(), 4);
    grows += grows;
    EXPECT_EQ(8u, grows.getSize());
    EXPECT_EQ(8u, readableBytes(grows));
    EXPECT_EQ(doubled, contentOf(grows, 8));
}

// No stale heap bytes: what was allocated but never written reads as 0, across growth too.
TEST(qelBinarySerializer, UnwrittenBytesReadAsZero)
{
    qelBinarySerializer s;
    s.setAllocationChunk(5);
    std::vector<uint8> written;
    for (uint32 i = 0; i < 200; ++i)
    {
        const uint8 byte = static_cast<uint8>(0x80 | i);
        s.serialize(byte);
        written.push_back(byte);
        if (i % 37 == 0)
        {
            s.setAllocationChunk(1 + i % 11);
        }
    }
    const uint32 capacity = readableBytes(s);
    ASSERT_GT(capacity, s.getSize());
    std::vector<uint8> all(capacity, 0xEE);
    s.deserializeData(all.data(), capacity);
    EXPECT_EQ(written, std::vector<uint8>(all.begin(), all.begin() + 200));
    EXPECT_EQ(std::vector<uint8>(capacity - 200, 0), std::vector<uint8>(all.begin() + 200, all.end()));

    // An append that grows to the exact sum, then a chunk: the new chunk is zero too.
    qelBinarySerializer a;
    a.loadData(written.data(), 3);
    a += a;
    a.serialize(uint8(0xFF));
    std::vector<uint8> tail(1024 + 6, 0xEE);
    a.deserializeData(tail.data(), static_cast<uint32>(tail.size()));
    EXPECT_EQ(std::vector<uint8>(tail.size() - 7, 0), std::vector<uint8>(tail.begin() + 7, tail.end()));
}

TEST(qelBinarySerializer, SerializableObjectsRoundTrip)
{
    qelBinarySerializer s;
    const qelString text("abc");
    qelMemoryBuffer buffer;
    buffer.set(reinterpret_cast<const uint8*>("\x01\x02\x00\x03"), 4);
    const qelTime time(uint64(1700000000));
    qelVariant variant;
    variant.setString("text");
    text.serializeTo(s);
    buffer.serializeTo(s);
    time.serializeTo(s);
    variant.serializeTo(s);
    EXPECT_EQ(std::vector<uint8>({3, 0, 0, 0, 'a', 'b', 'c'}), contentOf(s, 7));

    // The bytes carried into another serializer read back as the same objects.
    qelBinarySerializer r;
    r.loadData(s.getBufferC(), s.getSize());
    qelString textBack;
    qelMemoryBuffer bufferBack;
    qelTime timeBack;
    qelVariant variantBack;
    textBack.deserializeFrom(r);
    bufferBack.deserializeFrom(r);
    timeBack.deserializeFrom(r);
    variantBack.deserializeFrom(r);
    EXPECT_EQ(text, textBack);
    EXPECT_TRUE(buffer == bufferBack);
    EXPECT_TRUE(time == timeBack);
    EXPECT_TRUE(variant == variantBack);
    EXPECT_EQ(0u, r.getRemainingSize());
    EXPECT_THROW(timeBack.deserializeFrom(r), qelException);
}

// Other libraries are compiled against this virtual-table order.
TEST(qelBinarySerializer, FurtherVirtualOperationsFollowTheDataOperations)
{
    using qeltest::slotOf;
    const auto data = slotOf(&qelBinarySerializer::deserializeData);
    const auto chunk = slotOf(&qelBinarySerializer::setAllocationChunk);
    const auto constBuffer = slotOf(&qelBinarySerializer::getBufferC);
    const auto buffer = slotOf(static_cast<uint8* (qelBinarySerializer::*)()>(&qelBinarySerializer::getBuffer));
    EXPECT_EQ(slotOf(&qelBinarySerializer::serializeData) + 1, data);
    EXPECT_EQ(data + 1, chunk);
    EXPECT_EQ(chunk + 1, constBuffer);
    EXPECT_EQ(constBuffer + 1, buffer);
}
