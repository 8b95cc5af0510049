/*
 * Exercises qelMemoryBuffer, an owned byte block with a size, through allocation, copying,
 * appending, comparison, typed reads and its length-prefixed serialized form. A replaced nothrow
 * array new sits under every buffer allocation. It lets tests measure the largest request through
 * qeltest::largestAllocationIn, and make allocations fail after a set count through
 * FailingAllocations. The ByteSerializer test store records the size of each write and read, so
 * the read tests can check that a length taken from the data grows the block only as bytes
 * actually arrive. The aliasing tests feed a buffer its own bytes and rely on AddressSanitizer to
 * catch reads of a released block.
 */
#include "qelMemory.h"
#include "qelMemoryBuffer.h"
#include "qelString.h"
#include "qelTestAllocations.h"
#include "qelTestByteSerializer.h"

#include "qelTestVirtualSlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

using namespace QELLIB;
using qeltest::ByteSerializer;
using qeltest::largestAllocationIn;
using qeltest::OutOfData;
using qeltest::REFUSED_ABOVE;

// Allocation failure on demand. The buffers allocate with new (std::nothrow) uint8[n]; this
// replacement forwards to the ordinary array new (so the sanitizers still pair it with delete[]).
// A test can arm it to let a set number of allocations through before failing; it is per thread and
// off outside its scope, as the replacement serves the whole test program. It notes each request
// for qeltest::largestAllocationIn itself: under the sanitizers the array new it forwards to is
// theirs, which never reaches the program's replaced plain new.
namespace
{
// Counts the allocations still allowed: each successful one lowers a positive value, 0 makes every
// further request fail, and -1 is never changed.
thread_local int tAllocationsBeforeFailure = -1; // -1: never fail
// Number of requests refused by the counter since the last FailingAllocations was armed; requests
// refused by the allocation record are not counted here.
thread_local int tFailedAllocations = 0;

// Scoped arming of the counter. For example, FailingAllocations(1) lets the first allocation
// through, which drops the counter to 0, then refuses the second and every later one until
// destruction resets it to -1. It cannot be copied, so one object owns each armed scope.
class FailingAllocations
{
public:
    explicit FailingAllocations(int allowed)
    {
        tAllocationsBeforeFailure = allowed;
        // Arming also resets the failure count, so failed() reports only what happened within this
        // scope.
        tFailedAllocations = 0;
    }
    // Disarms the counter but keeps tFailedAllocations, so failed() is meaningful only while the
    // object lives.
    ~FailingAllocations() { tAllocationsBeforeFailure = -1; }
    int failed() const { return tFailedAllocations; }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};
} // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    // A request the record refuses returns null before the counter is consulted, so it neither
    // uses up an allowed allocation nor counts as an armed failure.
    if (!qeltest::noteAllocation(size))
    {
        return nullptr;
    }
    if (tAllocationsBeforeFailure == 0)
    {
        ++tFailedAllocations;
        return nullptr;
    }
    // Only a positive counter is lowered; -1 stays disarmed for good.
    if (tAllocationsBeforeFailure > 0)
    {
        --tAllocationsBeforeFailure;
    }
    // The throwing array new is called and its bad_alloc is turned into null, since a nothrow new
    // must not throw; a real shortage therefore looks like an armed failure but is not counted.
    try
    {
        return ::operator new[](size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

namespace
{
// Text to bytes with no terminator: "abc" gives three bytes.
std::vector<uint8> bytes(const std::string& text)
{
    return std::vector<uint8>(text.begin(), text.end());
}

std::vector<uint8> bytesOf(const qelMemoryBuffer& buffer)
{
    // Size 0 returns early, so a buffer with no allocation never forms a range from a null
    // pointer; a zero-length allocation also yields an empty vector.
    if (buffer.getSize() == 0)
    {
        return {};
    }
    return std::vector<uint8>(buffer.getBuffer(), buffer.getBuffer() + buffer.getSize());
}

// A buffer holding exactly these bytes (a zero-length allocation for none).
qelMemoryBuffer bufferOf(const std::vector<uint8>& data)
{
    qelMemoryBuffer buffer;
    // An empty vector may pass a null pointer with size 0, which set accepts.
    EXPECT_TRUE(buffer.set(data.data(), static_cast<uint32>(data.size())));
    return buffer;
}

// The 4-byte size field laid out as serializeTo writes it, in host byte order, so a test can put
// any claimed length in front of the data.
std::vector<uint8> serializedSize(uint32 size)
{
    std::vector<uint8> out(4);
    std::memcpy(out.data(), &size, 4);
    return out;
}

// Bytes that do not repeat with a period of 256, so a chunk placed at the wrong offset shows. Byte
// 0 is 0, but byte 256 is (256*131 + 1) mod 256 = 1, because the i / 251 term adds 1.
std::vector<uint8> pattern(std::size_t size)
{
    std::vector<uint8> out(size);
    for (std::size_t i = 0; i < size; ++i)
    {
        out[i] = static_cast<uint8>(i * 131 + i / 251);
    }
    return out;
}

std::string textOf(const qelString& s)
{
    // Takes the length from the qelString rather than scanning for a terminator, so the comparison
    // sees exactly what toString produced.
    return std::string(s.c_str(), s.size());
}

// The reads of a buffer after its size: the first asks for at most 64 KiB, every later one for
// at most as many bytes as have arrived, so a forged size never allocates more than twice what
// the data holds (or 64 KiB).
void expectBoundedGrowth(const std::vector<uint32>& reads)
{
    ASSERT_GE(reads.size(), 2u);
    EXPECT_EQ(4u, reads[0]);
    EXPECT_LE(reads[1], 65536u);
    // Running total of the data bytes read. For 300000 bytes the reads may be 65536, 65536, 131072
    // and the remaining 37856, each no larger than the 65536, 131072 and 262144 bytes that came
    // before it.
    uint64 arrived = reads[1];
    for (std::size_t i = 2; i < reads.size(); ++i)
    {
        EXPECT_LE(reads[i], arrived) << "read " << i;
        arrived += reads[i];
    }
}
} // namespace

TEST(qelMemoryBuffer, NewBufferHasNoAllocation)
{
    qelMemoryBuffer buffer;
    // A default buffer has no allocation, so set without a size has no target and fails instead of
    // writing.
    EXPECT_EQ(nullptr, buffer.getBuffer());
    EXPECT_EQ(0u, buffer.getSize());
    const uint8 data[1] = {7};
    EXPECT_FALSE(buffer.set(data)); // nothing to copy into
    EXPECT_EQ(nullptr, buffer.getBuffer());
    EXPECT_EQ("", textOf(buffer.toString()));
}

TEST(qelMemoryBuffer, AllocationsHaveExactlyTheSize)
{
    // Size 0 shows that the sized constructor and allocate still give a non-null zero-length
    // block, unlike the default constructor and clear, which leave null.
    for (uint32 size : {0u, 1u, 7u, 65536u})
    {
        SCOPED_TRACE(size);
        qelMemoryBuffer sized(size);
        EXPECT_EQ(size, sized.getSize());
        EXPECT_NE(nullptr, sized.getBuffer()); // also a zero-length allocation

        qelMemoryBuffer held = bufferOf(bytes("abc"));
        // allocate discards the old three bytes and gives a fresh block of the requested size.
        EXPECT_TRUE(held.allocate(size));
        EXPECT_EQ(size, held.getSize());
        EXPECT_NE(nullptr, held.getBuffer());

        held.clear();
        EXPECT_EQ(nullptr, held.getBuffer());
        EXPECT_EQ(0u, held.getSize());
    }
}

TEST(qelMemoryBuffer, ReallocateKeepsThePrefix)
{
    struct Case
    {
        std::string before;
        uint32 size;
        std::string kept;
    };
    // The last column is what must survive: a shrink keeps the prefix and a growth keeps all old
    // bytes. Bytes past the old size are not compared, because their values are not set.
    const Case cases[] = {
        {"abcdef", 0, ""}, {"abcdef", 3, "abc"}, {"abcdef", 6, "abcdef"}, {"abcdef", 9, "abcdef"}, {"", 4, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.before + " to " + std::to_string(c.size));
        qelMemoryBuffer buffer = bufferOf(bytes(c.before));
        EXPECT_TRUE(buffer.reallocate(c.size));
        ASSERT_EQ(c.size, buffer.getSize());
        EXPECT_NE(nullptr, buffer.getBuffer());
        EXPECT_EQ(bytes(c.kept), std::vector<uint8>(buffer.getBuffer(), buffer.getBuffer() + c.kept.size()));
    }

    // Reallocating a buffer that never had an allocation simply allocates.
    qelMemoryBuffer fresh;
    EXPECT_TRUE(fresh.reallocate(5));
    EXPECT_EQ(5u, fresh.getSize());
}

TEST(qelMemoryBuffer, SetResizesAndCopies)
{
    const std::vector<uint8> data = bytes("xyz12");
    // Pairs smaller, equal and larger old sizes with new sizes 0, 2 and 5, showing that set
    // replaces the size rather than keeping the old one.
    for (const std::string& before : {std::string(), std::string("ab"), std::string("abcdefgh")})
    {
        SCOPED_TRACE(before);
        for (uint32 n : {0u, 2u, 5u})
        {
            qelMemoryBuffer buffer = bufferOf(bytes(before));
            EXPECT_TRUE(buffer.set(data.data(), n));
            EXPECT_EQ(std::vector<uint8>(data.begin(), data.begin() + n), bytesOf(buffer));
            EXPECT_NE(nullptr, buffer.getBuffer());
        }
    }
    // A zero-byte set may name no data at all.
    qelMemoryBuffer empty;
    EXPECT_TRUE(empty.set(nullptr, 0));
    EXPECT_TRUE(empty.set(nullptr));
    EXPECT_EQ(0u, empty.getSize());

    // set(data) fills the allocation it finds and keeps the size.
    qelMemoryBuffer three(3);
    // Copies getSize() bytes, here three of the five available in data.
    EXPECT_TRUE(three.set(data.data()));
    EXPECT_EQ(bytes("xyz"), bytesOf(three));
}

TEST(qelMemoryBuffer, AddAppends)
{
    struct Case
    {
        std::vector<uint8> first;
        std::vector<uint8> second;
    };
    // The 70000-byte case crosses 65536, the first chunk size of the serialization reads; the
    // empty halves check appending nothing and appending to nothing.
    const Case cases[] = {
        {bytes("ab"), bytes("cde")},
        {bytes(""), bytes("x")},
        {bytes("x"), bytes("")},
        {pattern(70000), pattern(3)},
    };
    for (const Case& c : cases)
    {
        qelMemoryBuffer buffer = bufferOf(c.first);
        const qelMemoryBuffer other = bufferOf(c.second);
        EXPECT_TRUE(buffer.add(other));
        std::vector<uint8> expected = c.first;
        expected.insert(expected.end(), c.second.begin(), c.second.end());
        EXPECT_EQ(expected, bytesOf(buffer));
        // Appending leaves the source buffer unchanged.
        EXPECT_EQ(c.second, bytesOf(other));
    }

    qelMemoryBuffer none;
    EXPECT_TRUE(none.add(qelMemoryBuffer()));
    EXPECT_EQ(0u, none.getSize());
}

// Sources inside the buffer itself: each must be read before its allocation is released
// (AddressSanitizer reports a read of the released one).
class qelMemoryBufferAliasing : public ::testing::Test
{
protected:
    // Declared before mBuffer so it is initialized first, since mBuffer's initializer reads it.
    const std::vector<uint8> mInitial = bytes("abcdefgh");
    qelMemoryBuffer mBuffer = bufferOf(mInitial);
};

TEST_F(qelMemoryBufferAliasing, SetFromItsOwnBytes)
{
    struct Case
    {
        uint32 offset;
        uint32 count;
    };
    // Offsets 8 and 5 with count 0 pass a pointer one past the end or inside the block with
    // nothing to copy; both must give an empty buffer.
    const Case cases[] = {{0, 8}, {0, 3}, {1, 7}, {3, 2}, {7, 1}, {8, 0}, {5, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.count));
        qelMemoryBuffer buffer = bufferOf(mInitial);
        EXPECT_TRUE(buffer.set(buffer.getBuffer() + c.offset, c.count));
        EXPECT_EQ(std::vector<uint8>(mInitial.begin() + c.offset, mInitial.begin() + c.offset + c.count),
                  bytesOf(buffer));
    }
}

TEST_F(qelMemoryBufferAliasing, DropTheFirstByteUntilEmpty)
{
    // Each round sets the buffer from its own second byte, shrinking by one, until the last round
    // sets zero bytes from one past the end.
    for (std::size_t left = mInitial.size(); left > 0; --left)
    {
        ASSERT_TRUE(mBuffer.set(mBuffer.getBuffer() + 1, mBuffer.getSize() - 1));
        EXPECT_EQ(std::vector<uint8>(mInitial.end() - (left - 1), mInitial.end()), bytesOf(mBuffer));
    }
}

TEST_F(qelMemoryBufferAliasing, SetWithoutResizeFromItself)
{
    // set without a size copies the whole block onto itself, so source and target are the same
    // bytes.
    EXPECT_TRUE(mBuffer.set(mBuffer.getBuffer()));
    EXPECT_EQ(mInitial, bytesOf(mBuffer));
}

TEST_F(qelMemoryBufferAliasing, AddToItselfRepeatsTheOldContents)
{
    // The old eight bytes are appended to themselves, so the source must be read from the old
    // block before the growth releases or overwrites it.
    EXPECT_TRUE(mBuffer.add(mBuffer));
    std::vector<uint8> twice = mInitial;
    twice.insert(twice.end(), mInitial.begin(), mInitial.end());
    EXPECT_EQ(twice, bytesOf(mBuffer));

    qelMemoryBuffer five = bufferOf(bytes("12345"));
    EXPECT_TRUE(five.add(five));
    EXPECT_EQ(bytes("1234512345"), bytesOf(five));
}

TEST_F(qelMemoryBufferAliasing, AssignmentToItselfKeepsTheBytes)
{
    const qelMemoryBuffer& same = mBuffer;
    // Self-assignment through a reference: the operator must not release the block before copying
    // from it.
    mBuffer = same;
    EXPECT_EQ(mInitial, bytesOf(mBuffer));
}

TEST(qelMemoryBuffer, CopiesAreDeep)
{
    qelMemoryBuffer original = bufferOf(bytes("abc"));
    qelMemoryBuffer constructed(original);
    qelMemoryBuffer assigned = bufferOf(bytes("longer text"));
    assigned = original;
    // Writing through the original after both copies proves that each copy has its own block.
    original[0] = 'z';
    EXPECT_EQ(bytes("abc"), bytesOf(constructed));
    EXPECT_EQ(bytes("abc"), bytesOf(assigned));
    EXPECT_NE(original.getBuffer(), constructed.getBuffer());

    // From an empty buffer: size 0 on a zero-length allocation.
    const qelMemoryBuffer empty;
    // Copying an empty buffer allocates a zero-length block, unlike default construction.
    qelMemoryBuffer fromEmpty(empty);
    EXPECT_EQ(0u, fromEmpty.getSize());
    EXPECT_NE(nullptr, fromEmpty.getBuffer());
    assigned = empty;
    EXPECT_EQ(0u, assigned.getSize());
    EXPECT_NE(nullptr, assigned.getBuffer());
}

TEST(qelMemoryBuffer, IndexReadsAndWritesInPlace)
{
    qelMemoryBuffer buffer = bufferOf(bytes("abc"));
    buffer[1] = 'X';
    const qelMemoryBuffer& view = buffer;
    EXPECT_EQ('X', view[1]);
    // The const operator[] returns a reference into the same storage, not a copy.
    EXPECT_EQ(&buffer.getBuffer()[2], &view[2]);
}

TEST(qelMemoryBuffer, EqualAndDifferent)
{
    // A zero-length allocation is compared against no allocation, and both count as empty.
    const qelMemoryBuffer zeroLength(0);
    struct Case
    {
        qelMemoryBuffer a;
        qelMemoryBuffer b;
        bool equal;
        bool different;
    };
    // Each case is checked in both operand orders. A size mismatch alone makes buffers different,
    // as abc against abcd shows, and so does an empty buffer against a non-empty one.
    const Case cases[] = {
        {qelMemoryBuffer(), qelMemoryBuffer(), false, false}, // two empty buffers are neither
        {zeroLength, qelMemoryBuffer(), false, false},
        {bufferOf(bytes("abc")), bufferOf(bytes("abc")), true, false},
        {bufferOf(bytes("abc")), bufferOf(bytes("abd")), false, true},
        {bufferOf(bytes("abc")), bufferOf(bytes("abcd")), false, true},
        {qelMemoryBuffer(), bufferOf(bytes("a")), false, true},
        {bufferOf({0, 1}), bufferOf({0, 1}), true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(c.equal, c.a == c.b);
        EXPECT_EQ(c.equal, c.b == c.a);
        EXPECT_EQ(c.different, c.a != c.b);
        EXPECT_EQ(c.different, c.b != c.a);
    }
}

TEST(qelMemoryBuffer, ToStringStopsAtZeroOrTheEnd)
{
    struct Case
    {
        std::vector<uint8> data;
        std::string text;
    };
    // Bytes at or above 0x80 pass through unchanged, and a leading zero gives empty text.
    const Case cases[] = {
        {{'a', 'b', 0, 'c'}, "ab"}, {{'x', 'y'}, "xy"}, {{}, ""}, {{0, 'a'}, ""}, {{0xFF, 0x80, 0}, "\xFF\x80"},
    };
    for (const Case& c : cases)
    {
        // The allocation ends right after the bytes: reading on for a terminator is reported
        // by AddressSanitizer.
        EXPECT_EQ(c.text, textOf(bufferOf(c.data).toString()));
    }
    EXPECT_EQ("", textOf(qelMemoryBuffer().toString()));
}

TEST(qelMemoryBuffer, TypedReadsNeedTheExactSize)
{
    // Sizes 0 to 9 cover every typed width plus one byte past the widest.
    for (uint32 size = 0; size <= 9; ++size)
    {
        SCOPED_TRACE(size);
        const std::vector<uint8> data(size, 0x41);
        const qelMemoryBuffer buffer = bufferOf(data);
        // 0x41 repeated is non-zero in every type, so a read at the wrong size shows.
        EXPECT_EQ(size == 1, buffer.toUInt8() != 0);
        EXPECT_EQ(size == 1, buffer.toSInt8() != 0);
        EXPECT_EQ(size == 2, buffer.toUInt16() != 0);
        EXPECT_EQ(size == 2, buffer.toSInt16() != 0);
        EXPECT_EQ(size == 4, buffer.toUInt32() != 0);
        EXPECT_EQ(size == 4, buffer.toSInt32() != 0);
        EXPECT_EQ(size == 4, buffer.toFloat32() != 0.0F);
        EXPECT_EQ(size == 8, buffer.toUInt64() != 0);
        EXPECT_EQ(size == 8, buffer.toSInt64() != 0);
        EXPECT_EQ(size == 8, buffer.toFloat64() != 0.0);
    }
    // Typed reads from a buffer with no allocation give zero.
    EXPECT_EQ(0u, qelMemoryBuffer().toUInt32());
    EXPECT_EQ(0.0, qelMemoryBuffer().toFloat64());
}

TEST(qelMemoryBuffer, TypedReadsInHostByteOrder)
{
    // The expected values assume a little-endian host, where the first byte is the lowest:
    // {1,0,0,0} reads as 1 at 32 bits, and toUInt16 gives 0 because the size is 4.
    const qelMemoryBuffer one = bufferOf({0x01, 0x00, 0x00, 0x00});
    EXPECT_EQ(1u, one.toUInt32());
    EXPECT_EQ(1, one.toSInt32());
    EXPECT_EQ(0u, one.toUInt16());

    const qelMemoryBuffer ff1 = bufferOf({0xFF});
    EXPECT_EQ(255u, ff1.toUInt8());
    EXPECT_EQ(-1, ff1.toSInt8());
    const qelMemoryBuffer pair = bufferOf({0x34, 0x12});
    EXPECT_EQ(0x1234u, pair.toUInt16());
    EXPECT_EQ(-1, bufferOf({0xFF, 0xFF}).toSInt16());
    EXPECT_EQ(MAX_UINT64, bufferOf(std::vector<uint8>(8, 0xFF)).toUInt64());
    EXPECT_EQ(-1, bufferOf(std::vector<uint8>(8, 0xFF)).toSInt64());
    // Only the top byte is set, which gives the smallest signed 64-bit value and shows that the
    // sign bit comes from the last byte.
    EXPECT_EQ(MIN_SINT64, bufferOf({0, 0, 0, 0, 0, 0, 0, 0x80}).toSInt64());
    EXPECT_EQ(1.0F, bufferOf({0x00, 0x00, 0x80, 0x3F}).toFloat32());
    EXPECT_EQ(1.0, bufferOf({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}).toFloat64());
    EXPECT_EQ(-2.5, bufferOf({0, 0, 0, 0, 0, 0, 0x04, 0xC0}).toFloat64());
}

TEST(qelMemoryBuffer, SerializedForm)
{
    struct Case
    {
        qelMemoryBuffer buffer;
        std::vector<uint8> form;
        std::vector<uint32> writes;
    };
    // Each form is the 4-byte size in host order followed by the bytes. The writes column lists
    // the sizes passed to the store: an empty buffer writes only its size, and a non-empty one
    // writes its data in a single call.
    const Case cases[] = {
        {qelMemoryBuffer(), {0, 0, 0, 0}, {4}},
        {qelMemoryBuffer(0), {0, 0, 0, 0}, {4}},
        {bufferOf(bytes("abc")), {3, 0, 0, 0, 'a', 'b', 'c'}, {4, 3}},
        {bufferOf({0, 0xFF}), {2, 0, 0, 0, 0, 0xFF}, {4, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(&c - cases);
        ByteSerializer store;
        c.buffer.serializeTo(store);
        EXPECT_EQ(c.form, store.bytes);
        EXPECT_EQ(c.writes, store.writeSizes());
    }
}

TEST(qelMemoryBuffer, ReadsBackExactlyWhatWasWritten)
{
    // Sizes around the first read and the later growth steps.
    for (std::size_t size : {0, 1, 3, 65535, 65536, 65537, 131072, 200000})
    {
        SCOPED_TRACE(size);
        const std::vector<uint8> data = pattern(size);
        ByteSerializer store;
        bufferOf(data).serializeTo(store);
        store.serialize(static_cast<uint32>(0xC0FFEE)); // what follows must still be in step

        qelMemoryBuffer buffer = bufferOf(bytes("previous"));
        // Deserializing into a buffer that already holds bytes must replace them, not append.
        buffer.deserializeFrom(store);
        EXPECT_EQ(data, bytesOf(buffer));
        EXPECT_EQ(size, buffer.getSize());
        EXPECT_NE(nullptr, buffer.getBuffer());
        // Position 4 + size shows that the read took exactly the announced bytes, leaving the
        // marker next.
        EXPECT_EQ(4 + size, store.readPosition());
        uint32 after = 0;
        store.deserialize(after);
        EXPECT_EQ(0xC0FFEEu, after);
    }
}

TEST(qelMemoryBuffer, ReadGrowsWithTheArrivingBytes)
{
    const std::vector<uint8> data = pattern(300000);
    ByteSerializer store;
    bufferOf(data).serializeTo(store);
    qelMemoryBuffer buffer;
    buffer.deserializeFrom(store);
    ASSERT_EQ(data, bytesOf(buffer));

    const std::vector<uint32> reads = store.readSizes();
    // When that many bytes are announced, the first data read is a full 64 KiB chunk.
    EXPECT_EQ(65536u, reads.at(1));
    expectBoundedGrowth(reads);
    // The reads after the size field must add up to the data exactly, so no byte is read twice or
    // skipped.
    uint64 arrived = 0;
    for (std::size_t i = 1; i < reads.size(); ++i)
    {
        arrived += reads[i];
    }
    EXPECT_EQ(data.size(), arrived);
}

// The record sees the buffers' own allocations, or the bound below would hold for any code, and it
// refuses what no case here needs.
TEST(qelMemoryBuffer, AllocationRecordSeesTheBuffers)
{
    // A 1000-byte buffer must show up as the largest request made inside the lambda.
    EXPECT_EQ(1000u, largestAllocationIn([] { qelMemoryBuffer sized(1000); }));
    // A size one past REFUSED_ABOVE is still recorded and then refused, so the buffer ends without
    // an allocation.
    EXPECT_EQ(REFUSED_ABOVE + 1, largestAllocationIn([] {
                  qelMemoryBuffer refused(static_cast<uint32>(REFUSED_ABOVE + 1));
                  EXPECT_EQ(nullptr, refused.getBuffer());
              }));
}

TEST(qelMemoryBuffer, ForgedSizeOverFewBytesLeavesItEmpty)
{
    struct Case
    {
        uint32 claimed;
        std::size_t present;
    };
    // Bounds checked below: 200000 claimed over 150000 present may allocate up to 300000,
    // 0x80000000 over 70000 up to 140000, and 0xFFFFFFFF over 3 only 65536.
    const Case cases[] = {
        {0xFFFFFFFFu, 3}, {0xFFFFFFFFu, 0}, {0x80000000u, 70000}, {65536, 65535}, {200000, 150000}, {1, 0},
    };
    // Each case runs both with and without the store's partialReads setting.
    for (bool partialReads : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.claimed) + " over " + std::to_string(c.present));
            std::vector<uint8> input = serializedSize(c.claimed);
            const std::vector<uint8> present = pattern(c.present);
            input.insert(input.end(), present.begin(), present.end());
            ByteSerializer store;
            store.partialReads = partialReads;
            store.load(input);

            // The old contents must be gone after the throw: a forged size leaves the buffer empty
            // with no allocation, unlike an unreadable size field.
            qelMemoryBuffer buffer = bufferOf(bytes("previous"));
            const std::size_t largest =
                largestAllocationIn([&] { EXPECT_THROW(buffer.deserializeFrom(store), OutOfData); });
            EXPECT_EQ(0u, buffer.getSize());
            EXPECT_EQ(nullptr, buffer.getBuffer());
            expectBoundedGrowth(store.readSizes());
            // Bounded reads are not enough: the block itself must grow with them.
            EXPECT_LE(largest, std::max<std::size_t>(65536, 2 * c.present));
        }
    }
}

TEST(qelMemoryBuffer, UnreadableSizeLeavesItUnchanged)
{
    ByteSerializer store;
    // Only two of the four size bytes are present, so the read fails before the buffer is touched.
    store.load({3, 0});
    qelMemoryBuffer buffer = bufferOf(bytes("abc"));
    EXPECT_THROW(buffer.deserializeFrom(store), OutOfData);
    EXPECT_EQ(bytes("abc"), bytesOf(buffer));
}

TEST(qelMemoryBuffer, ReadingAnEmptyBufferReadsOnlyTheSize)
{
    ByteSerializer store;
    // The trailing 'x' must stay unread: a zero size leads to no data read, yet a zero-length
    // block still replaces "abc".
    store.load({0, 0, 0, 0, 'x'});
    qelMemoryBuffer buffer = bufferOf(bytes("abc"));
    buffer.deserializeFrom(store);
    EXPECT_EQ(0u, buffer.getSize());
    EXPECT_NE(nullptr, buffer.getBuffer());
    EXPECT_EQ(std::vector<uint32>{4}, store.readSizes());
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
using qeltest::slotOf;

TEST(qelMemoryBuffer, VirtualOrder)
{
    typedef qelMemoryBuffer B;
    // clear is the first of the listed virtual functions, and each listed operation must sit in
    // the slot after the previous one, in the order given; the check is built only for x86-64 with
    // GCC or Clang.
    const std::ptrdiff_t first = slotOf(&B::clear);
    ASSERT_GE(first, 2); // after the two destructor entries
    const std::ptrdiff_t slots[] = {
        slotOf(static_cast<const uint8* (B::*)() const>(&B::getBuffer)),
        slotOf(static_cast<uint8* (B::*)()>(&B::getBuffer)),
        slotOf(&B::allocate),
        slotOf(&B::reallocate),
        slotOf(&B::getSize),
        slotOf(static_cast<bool (B::*)(const uint8*, uint32)>(&B::set)),
        slotOf(static_cast<bool (B::*)(const uint8*)>(&B::set)),
        slotOf(&B::add),
        slotOf(&B::toString),
        slotOf(&B::toUInt8),
        slotOf(&B::toSInt8),
        slotOf(&B::toUInt16),
        slotOf(&B::toSInt16),
        slotOf(&B::toUInt32),
        slotOf(&B::toSInt32),
        slotOf(&B::toUInt64),
        slotOf(&B::toSInt64),
        slotOf(&B::toFloat32),
        slotOf(&B::toFloat64),
    };
    for (std::size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); ++i)
    {
        EXPECT_EQ(first + 1 + static_cast<std::ptrdiff_t>(i), slots[i]) << "operation " << i;
    }
}
#endif

// Compile-time rules: the buffer is a qelISerializable and has a virtual destructor, and its size
// constructor is explicit, so a uint32 never turns into a buffer implicitly.
static_assert(std::is_base_of<qelISerializable, qelMemoryBuffer>::value, "buffers serialize themselves");
static_assert(std::has_virtual_destructor<qelMemoryBuffer>::value, "buffers are destroyed through their class");
static_assert(!std::is_convertible<uint32, qelMemoryBuffer>::value, "a size is no buffer");

// Every failed allocation shows as the documented false result and state.
TEST(qelMemoryAllocationFailure, AllocateAndConstructionLeaveItEmpty)
{
    qelMemoryBuffer buffer = bufferOf(bytes("abc"));
    {
        // With the counter at 0, both allocate(4) and the sized constructor fail, giving two
        // counted failures; the failed allocate leaves the buffer with no allocation instead of
        // keeping "abc".
        FailingAllocations failing(0);
        EXPECT_FALSE(buffer.allocate(4));
        qelMemoryBuffer sized(4);
        EXPECT_EQ(0u, sized.getSize());
        EXPECT_EQ(nullptr, sized.getBuffer());
        EXPECT_EQ(2, failing.failed());
    }
    EXPECT_EQ(0u, buffer.getSize());
    EXPECT_EQ(nullptr, buffer.getBuffer());
}

TEST(qelMemoryAllocationFailure, ChangesLeaveItUnchanged)
{
    const std::vector<uint8> initial = bytes("abcdef");
    qelMemoryBuffer buffer = bufferOf(initial);
    const qelMemoryBuffer other = bufferOf(bytes("xyz"));
    // The block address is kept to prove that no failed call replaced it.
    const uint8* const allocation = buffer.getBuffer();
    {
        // Every change below fails for want of an allocation, and the assignment from other must
        // also leave the old six bytes and block in place.
        FailingAllocations failing(0);
        EXPECT_FALSE(buffer.reallocate(10));
        EXPECT_FALSE(buffer.set(other.getBuffer(), 3));
        EXPECT_FALSE(buffer.add(other));
        EXPECT_FALSE(buffer.add(buffer));
        buffer = other;
        EXPECT_FALSE(buffer.set(buffer.getBuffer() + 1, 2)); // the copy of the source fails
    }
    {
        FailingAllocations failing(1); // the source copy succeeds, the new allocation fails
        EXPECT_FALSE(buffer.set(buffer.getBuffer() + 1, 2));
        EXPECT_EQ(1, failing.failed());
    }
    EXPECT_EQ(initial, bytesOf(buffer));
    EXPECT_EQ(allocation, buffer.getBuffer());
}

TEST(qelMemoryAllocationFailure, ReadLeavesItEmpty)
{
    const std::vector<uint8> data = pattern(100000);
    // With allowed 0, the allocation after the size field fails, so only that one read happens.
    // With allowed 1, the first 65536-byte chunk is allocated and read, then growing for the
    // remaining 34464 bytes fails, giving two reads. Neither case throws.
    for (int allowed : {0, 1})
    {
        SCOPED_TRACE(allowed); // the first allocation fails, or the first growth
        ByteSerializer store;
        bufferOf(data).serializeTo(store);
        qelMemoryBuffer buffer = bufferOf(bytes("abc"));
        {
            FailingAllocations failing(allowed);
            buffer.deserializeFrom(store);
        }
        EXPECT_EQ(0u, buffer.getSize());
        EXPECT_EQ(nullptr, buffer.getBuffer());
        EXPECT_EQ(allowed == 0 ? 1u : 2u, store.readSizes().size());
    }
}

TEST(qelMemoryAllocationFailure, SwapChangesNothing)
{
    uint8 first[4] = {1, 2, 3, 4};
    uint8 second[4] = {5, 6, 7, 8};
    {
        FailingAllocations failing(0);
        // swap reports false when its allocation fails, and neither array is changed.
        EXPECT_FALSE(qelMemory::swap(first, second, 4));
    }
    EXPECT_EQ(1, first[0]);
    EXPECT_EQ(5, second[0]);
}
