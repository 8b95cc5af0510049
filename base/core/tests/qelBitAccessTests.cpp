/*
 * Tests two bit views over caller-owned bytes. qelBitAdaptor reads and writes bit n as bit n % 8
 * of byte n / 8 and ignores any index, buffer or size that falls outside. qelBitAccumulator
 * derives from it and adds a cursor that getBit, setBit, insertBit and assignment from bool act
 * on. Copies of either point at the same bytes, so a write through one shows in all. cursorOf
 * locates a cursor by writing one bit through a redirected copy into zeroed scratch memory and
 * searching for it.
 */
#include "qelBitAccumulator.h"
#include "qelBitAdaptor.h"
#include "qelTestVirtualSlot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <vector>

using namespace QELLIB;

namespace
{
// The cursor of an accumulator as a bit number: a copy (same cursor) pointed at a zeroed scratch
// buffer of the same size sets the bit under it.
uint32 cursorOf(const qelBitAccumulator& accumulator)
{
    // One byte beyond the view is allocated and scanned too, so a bit written just past the copy's
    // size would still be found.
    std::vector<uint8> scratch(accumulator.getBufferSize() + 1u, 0);
    // The copy keeps the cursor but is redirected to scratch, so the probe write never touches the
    // caller's bytes.
    qelBitAccumulator probe(accumulator);
    probe.setBuffer(scratch.data(), accumulator.getBufferSize());
    probe.setBit(true);
    for (uint32 i = 0; i < scratch.size() * 8u; ++i)
    {
        if (qelBitAdaptor::getBit(i, scratch.data(), static_cast<uint32>(scratch.size())))
        {
            return i;
        }
    }
    return 0xFFFFFFFFu; // no bit written: the cursor is outside the buffer
}
} // namespace

TEST(qelBitAdaptor, BuffersAndCopiesAddressTheSameBytes)
{
    uint8 bytes[4] = {};
    // A default adaptor starts with no buffer and size 0, and its getters can be called on a
    // constant.
    const qelBitAdaptor blank;
    EXPECT_EQ(nullptr, blank.getBuffer());
    EXPECT_EQ(0u, blank.getBufferSize());

    qelBitAdaptor adaptor(bytes, 4);
    EXPECT_EQ(bytes, adaptor.getBuffer());
    EXPECT_EQ(4u, adaptor.getBufferSize());

    // Copy construction and assignment take the pointer, not the bytes: bit 3 lands as 0x08 in
    // byte 0, bit 31 as 0x80 in byte 3, and the original reads both.
    qelBitAdaptor constructed(adaptor);
    qelBitAdaptor assigned;
    EXPECT_EQ(&assigned, &(assigned = adaptor));
    constructed.setBit(3, true);
    assigned.setBit(31, true);
    EXPECT_EQ(0x08, bytes[0]);
    EXPECT_EQ(0x80, bytes[3]);
    EXPECT_TRUE(adaptor.getBit(3));
    EXPECT_TRUE(adaptor.getBit(31));

    // Over bytes 1 and 2 only: byte 3 (bits 16 to 23 of the view) lies outside.
    adaptor.setBuffer(bytes + 1, 2);
    EXPECT_EQ(bytes + 1, adaptor.getBuffer());
    EXPECT_EQ(2u, adaptor.getBufferSize());
    EXPECT_FALSE(adaptor.getBit(23));
    // Index 0 now means bit 0 of bytes[1], and byte 0 keeps its earlier 0x08.
    adaptor.setBit(0, true);
    EXPECT_EQ(0x01, bytes[1]);
    EXPECT_EQ(0x08, bytes[0]);
}

TEST(qelBitAdaptor, IndexedBitsStayInsideTheSize)
{
    // Two bytes in use, a guard byte behind them.
    uint8 bytes[3] = {0x00, 0x00, 0x5A};
    qelBitAdaptor adaptor(bytes, 2);
    // Bit 9 is byte 9 / 8 = 1 with mask 1 << (9 % 8) = 0x02.
    adaptor.setBit(9, true);
    EXPECT_EQ(0x00, bytes[0]);
    EXPECT_EQ(0x02, bytes[1]);
    EXPECT_TRUE(adaptor.getBit(9));
    EXPECT_FALSE(adaptor.getBit(8));

    EXPECT_FALSE(adaptor.getBit(16)); // would be bit 0 of the guard, which is 0 anyway
    EXPECT_FALSE(adaptor.getBit(17)); // bit 1 of the guard is set, yet outside
    // Each out-of-range index, up to the largest, is set and then cleared; no write may reach the
    // guard and every read stays false.
    for (uint32 index : {16u, 17u, 23u, 24u, 0xFFFFFFFFu})
    {
        adaptor.setBit(index, true);
        adaptor.setBit(index, false);
        EXPECT_FALSE(adaptor.getBit(index)) << index;
    }
    // The guard 0x5A is unchanged, so no write went past byte 1.
    EXPECT_EQ(0x5A, bytes[2]);

    // Clearing leaves the byte's other bits.
    bytes[0] = 0xFF;
    // Clearing bit 4 of 0xFF takes away mask 0x10 and leaves 0xEF.
    adaptor.setBit(4, false);
    EXPECT_EQ(0xEF, bytes[0]);
    adaptor.setBit(4, true);
    EXPECT_EQ(0xFF, bytes[0]);
}

TEST(qelBitAdaptor, NoBufferReadsFalseAndWritesNothing)
{
    // A null pointer with a nonzero size still counts as no buffer.
    qelBitAdaptor adaptor(nullptr, 16);
    adaptor.setBit(0, true);
    EXPECT_FALSE(adaptor.getBit(0));
    // The static forms take the bytes and size on each call and follow the same rule.
    EXPECT_FALSE(qelBitAdaptor::getBit(5, nullptr, 100));
    qelBitAdaptor::setBit(5, nullptr, 100, true);

    uint8 byte = 0xFF;
    // A real byte with size 0 is outside for every index, so the later clear must leave 0xFF.
    EXPECT_FALSE(qelBitAdaptor::getBit(0, &byte, 0)); // size 0
    qelBitAdaptor::setBit(0, &byte, 0, false);
    EXPECT_EQ(0xFF, byte);
}

TEST(qelBitAdaptor, OffsetsAndBitOrder)
{
    const struct
    {
        uint32 index;
        uint32 byteIndex;
        uint8 mask;
    } cases[] = {
        {0, 0, 0x01}, {7, 0, 0x80}, {8, 1, 0x01}, {13, 1, 0x20}, {0xFFFFFFFFu, 0x1FFFFFFFu, 0x80},
    };
    for (const auto& c : cases)
    {
        // byteIndex starts nonzero so the check shows that getOffsets writes it.
        uint32 byteIndex = 12345;
        uint8 mask = 0;
        // 0xFFFFFFFF gives byte 0x1FFFFFFF and mask 0x80: plain division and remainder, with no
        // wrap.
        qelBitAdaptor::getOffsets(c.index, byteIndex, mask);
        EXPECT_EQ(c.byteIndex, byteIndex) << c.index;
        EXPECT_EQ(c.mask, mask) << c.index;
    }

    // Bit n is bit n % 8 of byte n / 8: writing a word's bits one by one gives its little-endian bytes.
    const uint32 pattern = 0xC3A5F00Du;
    // Starting from 0x55 makes every byte mix set and cleared bits, so setBit is tested in both
    // directions.
    uint8 bytes[4] = {0x55, 0x55, 0x55, 0x55};
    qelBitAdaptor adaptor(bytes, 4);
    for (uint32 i = 0; i < 32; ++i)
    {
        adaptor.setBit(i, ((pattern >> i) & 1u) != 0);
    }
    // 0xC3A5F00D in little-endian order, low byte 0x0D first.
    const uint8 expected[4] = {0x0D, 0xF0, 0xA5, 0xC3};
    EXPECT_EQ(0, std::memcmp(expected, bytes, 4));
    for (uint32 i = 0; i < 32; ++i)
    {
        EXPECT_EQ(((pattern >> i) & 1u) != 0, adaptor.getBit(i)) << i;
    }
}

TEST(qelBitAccumulator, InsertWalksLowBitFirstAndStopsOnTheLastBit)
{
    uint8 bytes[2] = {0x00, 0x77}; // byte 1 lies outside the accumulator
    qelBitAccumulator accumulator(bytes, 1);
    EXPECT_EQ(0u, cursorOf(accumulator));
    // Each insert writes at the cursor and steps on until bit 7, where the cursor stops: eight
    // inserts give 0xFF and leave it on 7.
    for (int i = 0; i < 8; ++i)
    {
        accumulator.insertBit(true);
    }
    EXPECT_EQ(0xFF, bytes[0]);
    EXPECT_EQ(7u, cursorOf(accumulator));
    accumulator.insertBit(false); // rewrites bit 7, stays
    EXPECT_EQ(0x7F, bytes[0]);
    EXPECT_EQ(7u, cursorOf(accumulator));
    // The ninth insert leaves the byte outside the accumulator as 0x77.
    EXPECT_EQ(0x77, bytes[1]);

    // A pattern written bit by bit reads back after reset in the same order.
    uint8 two[2] = {};
    qelBitAccumulator writer(two, 2);
    const uint16 pattern = 0xB2E1;
    for (int i = 0; i < 16; ++i)
    {
        // 0xB2E1 written low bit first gives bytes 0xE1 and 0xB2.
        writer.insertBit(((pattern >> i) & 1) != 0);
    }
    EXPECT_EQ(0xE1, two[0]);
    EXPECT_EQ(0xB2, two[1]);
    // reset returns the cursor to bit 0 without clearing the bytes, which the read-back below
    // relies on.
    writer.reset();
    EXPECT_EQ(0u, cursorOf(writer));
    for (int i = 0; i < 16; ++i)
    {
        // getBit reads under the cursor and ++ steps it, so the loop walks the order insertBit
        // wrote.
        EXPECT_EQ(((pattern >> i) & 1) != 0, writer.getBit()) << i;
        ++writer;
    }
}

TEST(qelBitAccumulator, SetAndAssignKeepTheCursor)
{
    uint8 byte = 0;
    qelBitAccumulator accumulator(&byte, 1);
    accumulator.moveTo(2);
    // moveTo(2) followed by setBit(true) gives mask 0x04.
    accumulator.setBit(true);
    EXPECT_EQ(0x04, byte);
    EXPECT_TRUE(accumulator.getBit());
    // Assigning a bool writes the bit under the cursor and returns the accumulator; the cursor
    // stays on 2.
    EXPECT_EQ(&accumulator, &(accumulator = false));
    EXPECT_EQ(0x00, byte);
    EXPECT_EQ(&accumulator, &(accumulator = true));
    EXPECT_EQ(0x04, byte);
    EXPECT_EQ(2u, cursorOf(accumulator));

    // The adaptor's indexed forms are still there.
    accumulator.setBit(6, true);
    // Indexed bit 6 ignores the cursor: 0x04 | 0x40 = 0x44.
    EXPECT_TRUE(accumulator.getBit(6));
    EXPECT_EQ(0x44, byte);
}

TEST(qelBitAccumulator, CursorMovesStayInsideTheBuffer)
{
    uint8 bytes[3] = {};
    const qelBitAccumulator accumulator(bytes, 3); // moves work on a constant accumulator
    // Three bytes give bits 0 to 23, and every move clamps into that range instead of wrapping:
    // moveForward(0xFFFFFFFF) from 5 stops at 23, and moveBackward(21) from 20 stops at 0.
    const struct
    {
        const char* what;
        void (*move)(const qelBitAccumulator&);
        uint32 expected;
    } cases[] = {
        {"-- at the start", [](const qelBitAccumulator& a) { --a; }, 0},
        {"moveBackward at the start", [](const qelBitAccumulator& a) { a.moveBackward(5); }, 0},
        {"moveTo(13)", [](const qelBitAccumulator& a) { a.moveTo(13); }, 13},
        {"-- across a byte",
         [](const qelBitAccumulator& a) {
             a.moveTo(8);
             --a;
         },
         7},
        {"++ across a byte",
         [](const qelBitAccumulator& a) {
             a.moveTo(7);
             ++a;
         },
         8},
        {"moveForward",
         [](const qelBitAccumulator& a) {
             a.moveTo(3);
             a.moveForward(17);
         },
         20},
        {"moveForward to the end", [](const qelBitAccumulator& a) { a.moveForward(23); }, 23},
        {"moveForward past the end", [](const qelBitAccumulator& a) { a.moveForward(24); }, 23},
        {"moveForward by the most",
         [](const qelBitAccumulator& a) {
             a.moveTo(5);
             a.moveForward(0xFFFFFFFFu);
         },
         23},
        {"moveForward 0",
         [](const qelBitAccumulator& a) {
             a.moveTo(5);
             a.moveForward(0);
         },
         5},
        {"moveBackward",
         [](const qelBitAccumulator& a) {
             a.moveTo(20);
             a.moveBackward(13);
         },
         7},
        {"moveBackward past the start",
         [](const qelBitAccumulator& a) {
             a.moveTo(20);
             a.moveBackward(21);
         },
         0},
        {"++ on the last bit",
         [](const qelBitAccumulator& a) {
             a.moveTo(23);
             ++a;
         },
         23},
        {"moveTo the end", [](const qelBitAccumulator& a) { a.moveTo(24); }, 23},
        {"moveTo far past the end", [](const qelBitAccumulator& a) { a.moveTo(0xFFFFFFFFu); }, 23},
        {"-- after moveTo past the end",
         [](const qelBitAccumulator& a) {
             // moveTo(100) clamps to 23, so the step back lands on 22.
             a.moveTo(100);
             --a;
         },
         22},
    };
    for (const auto& c : cases)
    {
        // Each case works on a fresh copy reset to bit 0, so one case's moves never carry into the
        // next.
        qelBitAccumulator copy(accumulator);
        copy.reset();
        c.move(copy);
        EXPECT_EQ(c.expected, cursorOf(copy)) << c.what;
    }
    // ++ and -- return the same object, so they can be chained.
    EXPECT_EQ(&accumulator, &++accumulator);
    EXPECT_EQ(&accumulator, &--accumulator);
}

TEST(qelBitAccumulator, CopiesTakeTheCursor)
{
    uint8 bytes[2] = {};
    qelBitAccumulator accumulator(bytes, 2);
    accumulator.moveTo(11);
    const qelBitAccumulator constructed(accumulator);
    qelBitAccumulator assigned;
    EXPECT_EQ(&assigned, &(assigned = accumulator));
    // Both copies carry the buffer, the size and cursor 11.
    for (const qelBitAccumulator* copy : {&constructed, static_cast<const qelBitAccumulator*>(&assigned)})
    {
        EXPECT_EQ(bytes, copy->getBuffer());
        EXPECT_EQ(2u, copy->getBufferSize());
        EXPECT_EQ(11u, cursorOf(*copy));
    }
    // Moving a copy leaves the original's cursor.
    ++constructed;
    // ++ on the constant copy moves only that copy's cursor.
    EXPECT_EQ(11u, cursorOf(accumulator));
}

TEST(qelBitAccumulator, WithoutBytesNothingIsReadOrWritten)
{
    // With no buffer every write and move is ignored and the read gives false.
    qelBitAccumulator none;
    none.insertBit(true);
    none = true;
    ++none;
    none.moveForward(100);
    none.moveTo(50);
    EXPECT_FALSE(none.getBit());

    // A null buffer with size 8 behaves the same even after a move to bit 9.
    qelBitAccumulator nullBuffer(nullptr, 8);
    nullBuffer.moveTo(9);
    nullBuffer.setBit(true);
    EXPECT_FALSE(nullBuffer.getBit());

    // A buffer swapped for a smaller one leaves the cursor outside: reads and writes do nothing
    // there, and the next step forward lands on the new last bit.
    uint8 bytes[4] = {};
    qelBitAccumulator accumulator(bytes, 4);
    accumulator.moveTo(29);
    // Shrinking to 2 bytes leaves the cursor on 29, beyond the new 16 bits; setBuffer does not
    // pull it back.
    accumulator.setBuffer(bytes, 2);
    accumulator.setBit(true);
    EXPECT_FALSE(accumulator.getBit());
    EXPECT_EQ(0u, bytes[3]);
    // Stepping from 29 clamps to the new last bit 15, which is mask 0x80 of bytes[1].
    ++accumulator;
    accumulator.setBit(true);
    EXPECT_EQ(0x80, bytes[1]);
}

static_assert(std::is_base_of<qelBitAdaptor, qelBitAccumulator>::value, "an accumulator is an adaptor");
static_assert(std::has_virtual_destructor<qelBitAdaptor>::value, "adaptors are destroyed through the base");

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Under the Itanium C++ ABI used by GCC and Clang on x86-64, the virtual destructor takes slots 0
// and 1, so the first declared virtual function is slot 2.
TEST(qelBitAdaptor, VirtualOrder)
{
    using qeltest::slotOf;
    // After the two destructor entries.
    EXPECT_EQ(2, slotOf(&qelBitAdaptor::setBuffer));
    EXPECT_EQ(3, slotOf(&qelBitAdaptor::getBuffer));
    EXPECT_EQ(4, slotOf(&qelBitAdaptor::getBufferSize));
    // getBit(uint32) and moveTo are expected to give -1 instead of a slot number.
    EXPECT_EQ(-1, slotOf(static_cast<bool (qelBitAdaptor::*)(uint32)>(&qelBitAdaptor::getBit)));
    // The accumulator's setBuffer and getBufferSize keep the base's slots 2 and 4.
    EXPECT_EQ(2, slotOf(&qelBitAccumulator::setBuffer));
    EXPECT_EQ(4, slotOf(&qelBitAccumulator::getBufferSize));
    EXPECT_EQ(-1, slotOf(&qelBitAccumulator::moveTo));
}
#endif
