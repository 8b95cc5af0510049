// Readers of serialized objects over outside data: a length field is a claim, not a size, so what
// a reader allocates and asks for stays bounded by the bytes that actually arrive.

#include "qelBinarySerializer.h"
#include "qelBufferedSerializer.h"
#include "qelException.h"
#include "qelMemoryBuffer.h"
#include "qelMemorySerializer.h"
#include "qelString.h"
#include "qelTestByteSerializer.h"
#include "qelVariant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace QELLIB;
using qeltest::ByteSerializer;
using qeltest::OutOfData;

namespace
{
std::vector<uint8> withLength(uint32 claimed, const std::string& bytes, uint8 prefix = 0, bool hasPrefix = false)
{
    std::vector<uint8> form;
    if (hasPrefix)
    {
        form.push_back(prefix);
    }
    for (int i = 0; i < 4; ++i)
    {
        form.push_back(static_cast<uint8>(claimed >> (8 * i)));
    }
    form.insert(form.end(), bytes.begin(), bytes.end());
    return form;
}

uint32 largestRead(const ByteSerializer& store)
{
    const std::vector<uint32> sizes = store.readSizes();
    return sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
}
} // namespace

// A claimed length near 4 GiB in front of three bytes: the reader asks for a first piece, not for
// the claim, and the serializer's exception passes with the old text kept.
TEST(qelSerializedReaders, StringClaimIsReadInPiecesThatGrowWithTheData)
{
    const uint32 claims[] = {0xFFFFFFFFu, 0xFFFFFFF0u, 0x80000000u, 70000u};
    for (uint32 claim : claims)
    {
        ByteSerializer store;
        store.load(withLength(claim, "abc"));
        qelString text("kept");
        EXPECT_THROW(text.deserializeFrom(store), OutOfData) << claim;
        EXPECT_STREQ("kept", text.c_str());
        EXPECT_LE(largestRead(store), 64u * 1024) << claim;

        qelBinarySerializer binary;
        const std::vector<uint8> form = withLength(claim, "abc");
        binary.loadData(form.data(), static_cast<uint32>(form.size()));
        EXPECT_THROW(text.deserializeFrom(binary), qelException) << claim;
        EXPECT_STREQ("kept", text.c_str());
    }

    // Over a variant's text too.
    ByteSerializer store;
    store.load(withLength(0xFFFFFFFFu, "abc", 11, true));
    qelVariant variant;
    EXPECT_THROW(variant.deserializeFrom(store), OutOfData);
    EXPECT_LE(largestRead(store), 64u * 1024);
}

// A text longer than the first piece arrives whole, in pieces at most doubling what has arrived,
// and a NUL anywhere still ends the text while all bytes are consumed.
TEST(qelSerializedReaders, LongStringsArriveWhole)
{
    std::string long200k(200000, 'x');
    for (std::size_t i = 0; i < long200k.size(); ++i)
    {
        long200k[i] = static_cast<char>('a' + i % 26);
    }
    ByteSerializer store;
    qelString(long200k.c_str()).serializeTo(store);
    qelString("tail").serializeTo(store);
    qelString read;
    qelString next;
    read.deserializeFrom(store);
    next.deserializeFrom(store);
    EXPECT_EQ(long200k.size(), read.size());
    EXPECT_TRUE(read == long200k.c_str());
    EXPECT_STREQ("tail", next.c_str());
    EXPECT_EQ((std::vector<uint32>{4, 65536, 65536, 68928, 4, 4}), store.readSizes());

    std::string withNul = long200k;
    withNul[150000] = '\0';
    ByteSerializer cut;
    cut.load(withLength(static_cast<uint32>(withNul.size()), withNul));
    read.deserializeFrom(cut);
    EXPECT_EQ(150000u, read.size());
    EXPECT_EQ(0u, cut.getRemainingSize());
}

// A serializer that reads short without a word (the buffered one) leaves the rest of the block as
// it was: zero, never stale heap bytes that would end up in the text.
TEST(qelSerializedReaders, ShortSilentReadGivesOnlyTheDeliveredBytes)
{
    // Dirty the heap the block is likely to come from.
    {
        std::vector<uint8> dirt(40001, 'Z');
        volatile uint8 sink = dirt[100];
        (void)sink;
    }
    qelBufferedSerializer buffered;
    const std::vector<uint8> form = withLength(40000, "abc");
    buffered.loadData(form.data(), static_cast<uint32>(form.size()));
    qelString text("kept");
    text.deserializeFrom(buffered);
    EXPECT_STREQ("abc", text.c_str());
    EXPECT_EQ(3u, text.size());

    // The memory buffer keeps the claimed size; what did not arrive reads as zero.
    qelBufferedSerializer again;
    again.loadData(form.data(), static_cast<uint32>(form.size()));
    qelMemoryBuffer buffer;
    buffer.deserializeFrom(again);
    ASSERT_EQ(40000u, buffer.getSize());
    EXPECT_EQ(0, std::memcmp("abc", buffer.getBuffer(), 3));
    const uint8* rest = buffer.getBuffer() + 3;
    EXPECT_TRUE(std::all_of(rest, rest + 39997, [](uint8 b) { return b == 0; }));
}

// The memory buffer and the variant's number cell over the bounded serializers: crafted claims
// fail with the serializer's exception and leave nothing half-read behind.
TEST(qelSerializedReaders, BufferAndVariantOverBoundedSerializers)
{
    std::vector<uint8> form = withLength(0xFFFFFFF8u, "abcdefgh");
    qelMemorySerializer memory(form.data(), static_cast<uint32>(form.size()));
    qelMemoryBuffer buffer;
    buffer.set(reinterpret_cast<const uint8*>("old"), 3);
    EXPECT_THROW(buffer.deserializeFrom(memory), qelException);
    EXPECT_EQ(0u, buffer.getSize());

    const std::vector<uint8> cell = {3, 1, 2, 3}; // SInt64 code, then only half a cell
    qelBinarySerializer binary(cell.data(), static_cast<uint32>(cell.size()));
    qelVariant variant;
    variant.setString("before");
    EXPECT_THROW(variant.deserializeFrom(binary), qelException);
    EXPECT_NE(11, variant.getFormat().getValue());
}
