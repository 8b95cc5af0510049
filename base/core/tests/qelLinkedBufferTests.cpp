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
        qeltest::slotOf(&B::clear),
        qeltest::slotOf(&B::getSize),
        qeltest::slotOf(&B::getCapacity),
        qeltest::slotOf(&B::read),
        qeltest::slotOf(&B::write),
        qeltest::slotOf(&B::reserve),
        qeltest::slotOf(&B::resize),
        qeltest::slotOf(&B::getDefaultBlockSize),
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
                ASSERT_EQ(model.write(source.data() + at, count, offset),
                          buffer.write(source.data() + at, count, offset))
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

// Writing on where the last write ended takes a shortcut (append) that must leave what write
// would: a plain byte vector is the model, with pieces around the block size and block sizes that
// do and do not divide the pieces.
TEST(qelLinkedBuffer, PiecesWrittenOnMatchAPlainVector)
{
    struct Case
    {
        uint32 blockSize;
        uint32 piece;
    };
    const Case cases[] = {
        {1024, 1},    {1024, 7},    {1024, 63},   {1024, 64},   {1024, 65},   {1024, 1000}, {1024, 1023},
        {1024, 1024}, {1024, 1025}, {1024, 2047}, {1024, 2048}, {1024, 3000}, {100, 64},    {100, 99},
        {100, 101},   {7, 3},       {7, 64},      {64, 64},     {64, 65},
    };
    const std::vector<uint8> source = pattern(7000, 21);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "blocks of " << c.blockSize << ", pieces of " << c.piece);
        for (bool viaAppend : {false, true})
        {
            SCOPED_TRACE(viaAppend ? "append first" : "write only");
            qelLinkedBuffer buffer;
            qeltest::LinkedBufferModel blocks;
            buffer.setDefaultBlockSize(c.blockSize);
            blocks.setDefaultBlockSize(c.blockSize);
            std::vector<uint8> model;
            uint32 at = 0;
            while (model.size() + c.piece <= 6000)
            {
                const uint8* piece = source.data() + at;
                const uint64 offset = model.size();
                uint8* target = viaAppend ? buffer.append(c.piece, offset) : nullptr;
                if (target != nullptr)
                {
                    std::memcpy(target, piece, c.piece);
                }
                else
                {
                    ASSERT_TRUE(buffer.write(piece, c.piece, offset)) << offset;
                }
                blocks.write(piece, c.piece, offset);
                model.insert(model.end(), piece, piece + c.piece);
                at = (at + 13) % 900;
                ASSERT_EQ(model.size(), buffer.getSize());
                ASSERT_EQ(blocks.capacity(), buffer.getCapacity()) << offset;
            }
            EXPECT_EQ(model, readBack(buffer, 7000, 0));
            // Piecewise reads from every block boundary on see the same bytes.
            for (uint64 offset = 0; offset < model.size(); offset += c.blockSize)
            {
                ASSERT_EQ(slice(model, offset, model.size() - offset), readBack(buffer, 7000, offset)) << offset;
            }
        }
    }
}

// The shortcut applies only right where the last write ended, inside the block it ended in; every
// other change moves or ends that place.
TEST(qelLinkedBuffer, AppendOnlyWhereTheLastWriteEnded)
{
    const std::vector<uint8> bytes = pattern(3000);
    qelLinkedBuffer buffer;
    EXPECT_EQ(nullptr, buffer.append(4, 0)); // nothing written yet
    ASSERT_TRUE(buffer.write(bytes.data(), 10, 0));
    EXPECT_EQ(nullptr, buffer.append(0, 10));
    EXPECT_EQ(nullptr, buffer.append(4, 11));
    EXPECT_EQ(nullptr, buffer.append(4, 9));
    EXPECT_EQ(nullptr, buffer.append(1015, 10)); // one past the block
    EXPECT_EQ(10u, buffer.getSize());
    EXPECT_EQ(1024u, buffer.getCapacity());

    uint8* target = buffer.append(1014, 10); // up to the block's end
    ASSERT_NE(nullptr, target);
    std::memcpy(target, bytes.data() + 10, 1014);
    EXPECT_EQ(1024u, buffer.getSize());
    EXPECT_EQ(nullptr, buffer.append(1, 1024)); // the block is full: write appends the next
    ASSERT_TRUE(buffer.write(bytes.data() + 1024, 6, 1024));
    EXPECT_EQ(2048u, buffer.getCapacity());
    target = buffer.append(20, 1030);
    ASSERT_NE(nullptr, target);
    std::memcpy(target, bytes.data() + 1030, 20);
    EXPECT_EQ(slice(bytes, 0, 1050), readBack(buffer, 3000, 0));

    struct Case
    {
        const char* change;
        void (*apply)(qelLinkedBuffer& buffer);
        uint64 end; // where the shortcut applies afterwards, 0 for nowhere
    };
    static const uint8 mark[] = {0xEE, 0xEE, 0xEE};
    const Case cases[] = {
        {"a read",
         [](qelLinkedBuffer& b) {
             uint8 out[8];
             b.read(out, 8, 3);
         },
         1050},
        {"a reserve", [](qelLinkedBuffer& b) { b.reserve(5000); }, 1050},
        {"a write of nothing", [](qelLinkedBuffer& b) { b.write(mark, 0, 7); }, 1050},
        {"an overwrite", [](qelLinkedBuffer& b) { b.write(mark, 3, 100); }, 103},
        {"a write past a gap", [](qelLinkedBuffer& b) { b.write(mark, 3, 1060); }, 1063},
        {"a write that fails", [](qelLinkedBuffer& b) { b.write(nullptr, 3, 1050); }, 1050},
        {"a resize", [](qelLinkedBuffer& b) { b.resize(1050); }, 0},
        {"an assignment", [](qelLinkedBuffer& b) { b = qelLinkedBuffer(b); }, 0},
        {"a clear", [](qelLinkedBuffer& b) { b.clear(); }, 0},
    };
    const uint8 two[] = {0x11, 0x22};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        qelLinkedBuffer changed(buffer);
        ASSERT_TRUE(changed.write(bytes.data() + 1040, 10, 1040)); // ends at 1050 again
        qelLinkedBuffer twin(changed);
        c.apply(changed);
        c.apply(twin);
        if (c.end == 0)
        {
            EXPECT_EQ(nullptr, changed.append(2, 1050));
            EXPECT_EQ(nullptr, changed.append(2, changed.getSize()));
            continue;
        }
        // Where the shortcut applies it leaves what write leaves.
        uint8* at = changed.append(2, c.end);
        ASSERT_NE(nullptr, at);
        std::memcpy(at, two, 2);
        ASSERT_TRUE(twin.write(two, 2, c.end));
        EXPECT_EQ(twin.getSize(), changed.getSize());
        EXPECT_EQ(twin.getCapacity(), changed.getCapacity());
        EXPECT_EQ(readBack(twin, 6000, 0), readBack(changed, 6000, 0));
        EXPECT_EQ(readBack(twin, 6000, 1024), readBack(changed, 6000, 1024));
    }
}

// Blocks come from reused memory and are not cleared when made: whatever a gap, a resize or a
// copy exposes must still read as zero, exactly as the literal rules (zero-filled blocks) say.
TEST(qelLinkedBuffer, ExposedBytesReadAsZeroOverReusedMemory)
{
    struct Case
    {
        const char* steps;
        void (*apply)(qelLinkedBuffer& buffer, qeltest::LinkedBufferModel& model, const std::vector<uint8>& bytes);
    };
    const Case cases[] = {
        {"a gap inside the block",
         [](qelLinkedBuffer& b, qeltest::LinkedBufferModel& m, const std::vector<uint8>& bytes) {
             for (uint64 at : {0, 10, 500})
             {
                 b.write(bytes.data(), 10, at);
                 m.write(bytes.data(), 10, at);
             }
         }},
        {"growing after pieces",
         [](qelLinkedBuffer& b, qeltest::LinkedBufferModel& m, const std::vector<uint8>& bytes) {
             for (uint64 at = 0; at < 300; at += 64)
             {
                 b.write(bytes.data() + at, 64, at);
                 m.write(bytes.data() + at, 64, at);
             }
             b.reserve(5000);
             m.reserve(5000);
             b.resize(4500);
             m.resize(4500);
         }},
        {"shrinking, then growing over written bytes",
         [](qelLinkedBuffer& b, qeltest::LinkedBufferModel& m, const std::vector<uint8>& bytes) {
             b.write(bytes.data(), 2000, 0);
             m.write(bytes.data(), 2000, 0);
             for (uint64 size : {5, 3000, 1500, 3072})
             {
                 b.resize(size);
                 m.resize(size);
             }
         }},
        {"a write past a partly used block",
         [](qelLinkedBuffer& b, qeltest::LinkedBufferModel& m, const std::vector<uint8>& bytes) {
             b.write(bytes.data(), 10, 0);
             m.write(bytes.data(), 10, 0);
             b.reserve(4096);
             m.reserve(4096);
             b.write(bytes.data(), 4, 1030);
             m.write(bytes.data(), 4, 1030);
             b.resize(4000);
             m.resize(4000);
         }},
        {"a write of nothing far out, then growing",
         [](qelLinkedBuffer& b, qeltest::LinkedBufferModel& m, const std::vector<uint8>&) {
             b.write(nullptr, 0, 5000);
             m.write(nullptr, 0, 5000);
             b.resize(5000);
             m.resize(5000);
         }},
        {"growing a copy",
         [](qelLinkedBuffer& b, qeltest::LinkedBufferModel& m, const std::vector<uint8>& bytes) {
             b.write(bytes.data(), 700, 0);
             m.write(bytes.data(), 700, 0);
             b.reserve(3000);
             m.reserve(3000);
             const qelLinkedBuffer copy(b);
             b = copy;
             b.resize(2900);
             m.resize(2900);
         }},
        {"odd block sizes",
         [](qelLinkedBuffer& b, qeltest::LinkedBufferModel& m, const std::vector<uint8>& bytes) {
             for (uint32 size : {7u, 100u, 333u})
             {
                 b.setDefaultBlockSize(size);
                 m.setDefaultBlockSize(size);
                 const uint64 at = m.size() + 3;
                 b.write(bytes.data(), 5, at);
                 m.write(bytes.data(), 5, at);
             }
             b.resize(b.getCapacity());
             m.resize(m.capacity());
         }},
    };
    const std::vector<uint8> bytes = pattern(3000, 5);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.steps);
        // Leave bytes other than zero behind in memory the next blocks are likely carved from.
        {
            qelLinkedBuffer dirty;
            const std::vector<uint8> ones(1 << 16, 0xA5);
            ASSERT_TRUE(dirty.write(ones.data(), static_cast<uint32>(ones.size()), 0));
            std::vector<uint8> heap(1 << 16, 0xA5);
            volatile uint8 sink = heap[100];
            (void)sink;
        }
        qelLinkedBuffer buffer;
        qeltest::LinkedBufferModel model;
        c.apply(buffer, model, bytes);
        ASSERT_EQ(model.size(), buffer.getSize());
        ASSERT_EQ(model.capacity(), buffer.getCapacity());
        for (uint64 offset = 0; offset <= model.capacity(); ++offset)
        {
            uint8 expected[3] = {0xCC, 0xCC, 0xCC};
            uint8 actual[3] = {0xCC, 0xCC, 0xCC};
            ASSERT_EQ(model.read(expected, 3, offset), buffer.read(actual, 3, offset)) << offset;
            ASSERT_EQ(0, std::memcmp(expected, actual, 3)) << offset;
        }
    }
}

// Random writes that mostly go on where the last one ended, each tried through append first,
// mixed with writes elsewhere, reads, resizes and reserves, against the rules applied literally.
TEST(qelLinkedBuffer, AppendMatchesTheLiteralRulesUnderRandomOperations)
{
    std::mt19937 random(20251215);
    auto below = [&random](uint32 bound) { return static_cast<uint32>(random() % bound); };
    const uint32 blockSizes[] = {1024, 64, 7, 100, 2048};
    const std::vector<uint8> source = pattern(4096, 29);

    for (int round = 0; round < 6; ++round)
    {
        qelLinkedBuffer buffer;
        qeltest::LinkedBufferModel model;
        uint64 end = 0; // where the last write ended
        int appended = 0;
        for (int step = 0; step < 800; ++step)
        {
            const uint32 op = below(100);
            if (op < 70)
            {
                const uint32 count = below(op < 50 ? 130 : 1500);
                const uint64 offset = op < 55 ? end : below(static_cast<uint32>(model.size()) + 1200);
                const uint32 at = below(4096 - count);
                const bool expected = model.write(source.data() + at, count, offset);
                uint8* target = buffer.append(count, offset);
                if (target != nullptr)
                {
                    std::memcpy(target, source.data() + at, count);
                    ASSERT_TRUE(expected);
                    ++appended;
                }
                else
                {
                    ASSERT_EQ(expected, buffer.write(source.data() + at, count, offset))
                        << "write " << count << " at " << offset;
                }
                if (count != 0)
                {
                    end = offset + count;
                }
            }
            else if (op < 85)
            {
                const uint32 count = below(300);
                const uint64 offset = below(static_cast<uint32>(model.capacity()) + 50);
                std::vector<uint8> expected(count, 0xCC);
                std::vector<uint8> actual(count, 0xCC);
                ASSERT_EQ(model.read(expected.data(), count, offset), buffer.read(actual.data(), count, offset));
                ASSERT_EQ(expected, actual) << "read " << count << " at " << offset;
            }
            else if (op < 90)
            {
                const uint64 size = below(static_cast<uint32>(model.capacity()) + 200);
                ASSERT_EQ(model.resize(size), buffer.resize(size)) << "resize " << size;
            }
            else if (op < 95)
            {
                const uint64 capacity = below(static_cast<uint32>(model.capacity()) + 3000);
                ASSERT_EQ(model.reserve(capacity), buffer.reserve(capacity));
            }
            else if (op < 99)
            {
                const uint32 size = blockSizes[below(5)];
                model.setDefaultBlockSize(size);
                buffer.setDefaultBlockSize(size);
            }
            else
            {
                const qelLinkedBuffer copy(buffer);
                buffer = copy;
            }
            ASSERT_EQ(model.size(), buffer.getSize()) << "step " << step;
            ASSERT_EQ(model.capacity(), buffer.getCapacity()) << "step " << step;
        }
        EXPECT_GT(appended, 100); // the shortcut was taken, not only refused
        for (uint64 offset = 0; offset <= model.capacity(); offset += 2)
        {
            uint8 expected[5] = {};
            uint8 actual[5] = {};
            ASSERT_EQ(model.read(expected, 5, offset), buffer.read(actual, 5, offset)) << offset;
            ASSERT_EQ(0, std::memcmp(expected, actual, 5)) << offset;
        }
    }
}
