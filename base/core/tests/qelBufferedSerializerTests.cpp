#include "qelBufferedSerializer.h"
#include "qelMemoryBuffer.h"
#include "qelString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace QELLIB;

namespace
{
// Everything the serializer holds, read through its linked buffer.
std::vector<uint8> contents(const qelBufferedSerializer& serializer)
{
    const qelLinkedBuffer* buffer = serializer.getLinkedBuffer();
    std::vector<uint8> bytes(static_cast<std::size_t>(buffer->getSize()));
    if (!bytes.empty())
    {
        bytes.resize(buffer->read(bytes.data(), static_cast<uint32>(bytes.size()), 0));
    }
    return bytes;
}

std::vector<uint8> counting(uint32 size)
{
    std::vector<uint8> bytes(size);
    for (uint32 i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8>(i * 13 + 1);
    }
    return bytes;
}
} // namespace

TEST(qelBufferedSerializer, NewSerializerIsEmpty)
{
    const qelBufferedSerializer serializer;
    EXPECT_EQ(0u, serializer.getSize());
    EXPECT_EQ(0u, serializer.getRemainingSize());
    ASSERT_NE(nullptr, serializer.getLinkedBuffer());
    EXPECT_EQ(0u, serializer.getLinkedBuffer()->getCapacity());
    EXPECT_EQ(1024u, serializer.getLinkedBuffer()->getDefaultBlockSize());
}

TEST(qelBufferedSerializer, TypedValuesRoundTripAsRawBytes)
{
    qelBufferedSerializer serializer;
    const uint16 pair[] = {1, 2};
    serializer.serialize(static_cast<uint32>(258));
    serializer.serialize(true);
    serializer.serialize(1.0f);
    serializer.serialize(pair, 2);
    serializer.serialize(-2.5);
    const std::vector<uint8> expected = {0x02, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x80, 0x3F, 0x01, 0x00,
                                         0x02, 0x00, 0,    0,    0,    0,    0,    0,    0x04, 0xC0};
    EXPECT_EQ(expected, contents(serializer));
    EXPECT_EQ(21u, serializer.getSize());
    EXPECT_EQ(21u, serializer.getRemainingSize());

    uint32 number = 0;
    bool flag = false;
    float32 single = 0;
    uint16 readPair[2] = {};
    float64 dbl = 0;
    serializer.deserialize(number);
    serializer.deserialize(flag);
    serializer.deserialize(single);
    serializer.deserialize(readPair, 2);
    serializer.deserialize(dbl);
    EXPECT_EQ(258u, number);
    EXPECT_TRUE(flag);
    EXPECT_EQ(1.0f, single);
    EXPECT_EQ(1, readPair[0]);
    EXPECT_EQ(2, readPair[1]);
    EXPECT_EQ(-2.5, dbl);
    EXPECT_EQ(0u, serializer.getRemainingSize());

    // Serializable objects go through the same bytes.
    qelBufferedSerializer objects;
    qelString("text").serializeTo(objects);
    qelString back;
    back.deserializeFrom(objects);
    EXPECT_STREQ("text", back.c_str());
}

TEST(qelBufferedSerializer, WriteAndReadOffsetsAreIndependent)
{
    qelBufferedSerializer serializer;
    serializer.serialize(static_cast<uint32>(0x11111111));
    serializer.serialize(static_cast<uint32>(0x22222222));
    uint32 value = 0;
    serializer.deserialize(value);
    EXPECT_EQ(0x11111111u, value);
    EXPECT_EQ(4u, serializer.getRemainingSize());

    serializer.serialize(static_cast<uint32>(0x33333333));
    serializer.deserialize(value);
    EXPECT_EQ(0x22222222u, value);
    serializer.deserialize(value);
    EXPECT_EQ(0x33333333u, value);
    EXPECT_EQ(12u, serializer.getSize());
    EXPECT_EQ(0u, serializer.getRemainingSize());
}

TEST(qelBufferedSerializer, ShortAndEmptyReadsAreSilent)
{
    qelBufferedSerializer serializer;
    const std::vector<uint8> eight = counting(8);
    serializer.serialize(eight.data(), 8);

    uint8 half[4] = {};
    serializer.deserialize(half, 4);
    EXPECT_EQ(0, std::memcmp(eight.data(), half, 4));
    EXPECT_EQ(4u, serializer.getRemainingSize());
    serializer.deserialize(half, 4);
    EXPECT_EQ(0, std::memcmp(eight.data() + 4, half, 4));
    EXPECT_EQ(0u, serializer.getRemainingSize());

    // Nothing left: no exception, no move, the destination untouched.
    uint32 value = 0xABCDABCD;
    EXPECT_NO_THROW(serializer.deserialize(value));
    EXPECT_EQ(0xABCDABCDu, value);
    serializer.serialize(static_cast<uint8>(0x77));
    uint8 next = 0;
    serializer.deserialize(next);
    EXPECT_EQ(0x77, next); // the read offset had stayed at 8

    // A short read delivers what there is, keeps the rest of the destination and advances by
    // the full request; the remaining size then stays 0 instead of wrapping.
    qelBufferedSerializer shortOne;
    shortOne.serialize(eight.data(), 6);
    uint64 wide = 0xFFFFFFFFFFFFFFFFull;
    shortOne.deserialize(wide);
    uint8 raw[8];
    std::memcpy(raw, &wide, 8);
    EXPECT_EQ(0, std::memcmp(eight.data(), raw, 6));
    EXPECT_EQ(0xFF, raw[6]);
    EXPECT_EQ(0xFF, raw[7]);
    EXPECT_EQ(6u, shortOne.getSize());
    EXPECT_EQ(0u, shortOne.getRemainingSize());
    shortOne.serialize(static_cast<uint16>(0x0909));
    EXPECT_EQ(0u, shortOne.getRemainingSize()); // size 8, read offset 8
    shortOne.serialize(static_cast<uint8>(1));
    EXPECT_EQ(1u, shortOne.getRemainingSize());
}

TEST(qelBufferedSerializer, OffsetsNeverWrap)
{
    // A crafted length field: reading that many bytes delivers the 4 that exist and moves the
    // read offset as far as it goes, not round to the start.
    qelBufferedSerializer serializer;
    serializer.serialize(static_cast<uint32>(0xFFFFFFFF));
    const uint8 payload[] = {'a', 'b', 'c', 'd'};
    serializer.serialize(payload, 4);
    uint32 length = 0;
    serializer.deserialize(length);
    ASSERT_EQ(0xFFFFFFFFu, length);
    std::vector<uint8> destination(16, 0);
    serializer.deserializeData(destination.data(), length); // only 4 bytes are ever copied
    EXPECT_EQ(0, std::memcmp(payload, destination.data(), 4));
    EXPECT_EQ(0u, serializer.getRemainingSize());
    uint8 byte = 0x42;
    serializer.deserialize(byte); // a wrapped offset would deliver a byte of the length field
    EXPECT_EQ(0x42, byte);

    // A write the write offset cannot reach the end of is dropped before anything is touched.
    qelBufferedSerializer writer;
    writer.serialize(static_cast<uint8>(7));
    writer.serializeData(payload, 0xFFFFFFFF);
    EXPECT_EQ(1u, writer.getSize());
    EXPECT_EQ(1024u, writer.getLinkedBuffer()->getCapacity());
    writer.serialize(static_cast<uint8>(8));
    EXPECT_EQ((std::vector<uint8>{7, 8}), contents(writer));
}

TEST(qelBufferedSerializer, LoadAndClear)
{
    qelBufferedSerializer serializer;
    serializer.serialize(static_cast<uint32>(5));
    const std::vector<uint8> bytes = counting(3000);
    serializer.loadData(bytes.data(), 3000);
    EXPECT_EQ(3000u, serializer.getSize());
    EXPECT_EQ(3000u, serializer.getRemainingSize());
    EXPECT_EQ(bytes, contents(serializer));
    std::vector<uint8> back(3000);
    serializer.deserialize(back.data(), 3000);
    EXPECT_EQ(bytes, back);
    serializer.serialize(static_cast<uint8>(0xEE)); // writes go on after the loaded bytes
    EXPECT_EQ(3001u, serializer.getSize());
    EXPECT_EQ(1u, serializer.getRemainingSize());

    for (const uint8* data : {static_cast<const uint8*>(nullptr), bytes.data()})
    {
        serializer.loadData(data, data == nullptr ? 10 : 0);
        EXPECT_EQ(0u, serializer.getSize());
        EXPECT_EQ(0u, serializer.getLinkedBuffer()->getCapacity());
        serializer.serialize(static_cast<uint8>(1));
        EXPECT_EQ(std::vector<uint8>{1}, contents(serializer)); // write offset back at 0
    }

    serializer.clearData();
    EXPECT_EQ(0u, serializer.getSize());
    EXPECT_EQ(0u, serializer.getRemainingSize());
    EXPECT_EQ(0u, serializer.getLinkedBuffer()->getCapacity());
    serializer.serialize(static_cast<uint8>(2));
    uint8 value = 0;
    serializer.deserialize(value);
    EXPECT_EQ(2, value);
}

TEST(qelBufferedSerializer, CopiesShareNothing)
{
    qelBufferedSerializer source;
    const std::vector<uint8> bytes = counting(1500);
    source.serialize(bytes.data(), 1500);
    uint8 first[10] = {};
    source.deserialize(first, 10);

    qelBufferedSerializer constructed(source);
    qelBufferedSerializer assigned;
    assigned.serialize(static_cast<uint64>(99));
    assigned = source;
    for (qelBufferedSerializer* copy : {&constructed, &assigned})
    {
        EXPECT_EQ(bytes, contents(*copy));
        EXPECT_EQ(1490u, copy->getRemainingSize()); // the read offset came along
        uint8 next = 0;
        copy->deserialize(next);
        EXPECT_EQ(bytes[10], next);
        copy->serialize(static_cast<uint8>(0xAB)); // and the write offset
        EXPECT_EQ(1501u, copy->getSize());
        EXPECT_NE(source.getLinkedBuffer(), copy->getLinkedBuffer());
    }
    EXPECT_EQ(1500u, source.getSize());
    EXPECT_EQ(1490u, source.getRemainingSize());

    constructed.clearData();
    assigned.loadData(bytes.data(), 2);
    EXPECT_EQ(bytes, contents(source));

    const qelBufferedSerializer& itself = source;
    source = itself;
    EXPECT_EQ(bytes, contents(source));
    EXPECT_EQ(1490u, source.getRemainingSize());
}

TEST(qelBufferedSerializer, LargeDataKeepsItsBytesAcrossBlocks)
{
    qelBufferedSerializer serializer;
    qelMemoryBuffer buffer(100000);
    for (uint32 i = 0; i < buffer.getSize(); ++i)
    {
        buffer[i] = static_cast<uint8>(i ^ (i >> 9));
    }
    buffer.serializeTo(serializer);
    EXPECT_EQ(100004u, serializer.getSize());
    qelMemoryBuffer back;
    back.deserializeFrom(serializer);
    EXPECT_TRUE(back == buffer);
    EXPECT_EQ(0u, serializer.getRemainingSize());
}

// Pieces written one after the other go through a shortcut while they stay in one block: reads in
// between, copies and loads must see the same bytes a plain vector holds, for pieces around the
// block size.
TEST(qelBufferedSerializer, PiecesOfManySizesMatchAPlainVector)
{
    const uint32 sizes[] = {1, 3, 63, 64, 65, 1000, 1023, 1024, 1025, 2047, 2048, 2049, 4000};
    const std::vector<uint8> source = counting(9000);
    for (uint32 size : sizes)
    {
        SCOPED_TRACE(::testing::Message() << "pieces of " << size);
        qelBufferedSerializer serializer;
        std::vector<uint8> model;
        uint32 readOffset = 0;
        int piece = 0;
        for (uint32 at = 0; model.size() + size <= 9000; at = (at + 7) % 1000, ++piece)
        {
            serializer.serialize(source.data() + at, size);
            model.insert(model.end(), source.begin() + at, source.begin() + at + size);
            ASSERT_EQ(model.size(), serializer.getSize());
            if (piece % 3 == 2)
            {
                std::vector<uint8> back(size, 0xCC);
                serializer.deserialize(back.data(), size);
                ASSERT_EQ(std::vector<uint8>(model.begin() + readOffset, model.begin() + readOffset + size), back);
                readOffset += size;
            }
            ASSERT_EQ(model.size() - readOffset, serializer.getRemainingSize());
        }
        EXPECT_EQ(model, contents(serializer));
        // Filled from the start: every block but the last is full.
        EXPECT_EQ((model.size() + 1023) / 1024 * 1024, serializer.getLinkedBuffer()->getCapacity());

        // A copy writes on where the original stood; neither sees the other's pieces.
        qelBufferedSerializer copy(serializer);
        std::vector<uint8> copyModel = model;
        for (int i = 0; i < 3; ++i)
        {
            copy.serialize(source.data() + i, size);
            copyModel.insert(copyModel.end(), source.begin() + i, source.begin() + i + size);
            serializer.serialize(source.data() + 50 + i, size);
            model.insert(model.end(), source.begin() + 50 + i, source.begin() + 50 + i + size);
        }
        EXPECT_EQ(copyModel, contents(copy));
        EXPECT_EQ(model, contents(serializer));

        // After a load, pieces go on after the loaded bytes.
        serializer.loadData(source.data(), 1500);
        serializer.serialize(source.data() + 100, size);
        std::vector<uint8> loaded(source.begin(), source.begin() + 1500);
        loaded.insert(loaded.end(), source.begin() + 100, source.begin() + 100 + size);
        EXPECT_EQ(loaded, contents(serializer));
    }
}

// A null piece is refused and an empty one stores nothing, also where the block has room left.
TEST(qelBufferedSerializer, NullPiecesAndEmptyPiecesChangeNothing)
{
    qelBufferedSerializer serializer;
    const std::vector<uint8> bytes = counting(100);
    serializer.serialize(bytes.data(), 10);
    serializer.serializeData(nullptr, 5); // refused by the buffer: the offset stays
    serializer.serializeData(bytes.data(), 0);
    serializer.serializeData(nullptr, 0);
    serializer.serialize(bytes.data() + 10, 10);
    EXPECT_EQ(std::vector<uint8>(bytes.begin(), bytes.begin() + 20), contents(serializer));
    EXPECT_EQ(1024u, serializer.getLinkedBuffer()->getCapacity());
}
