/*
 * Tests of the serializer interface, run through the test's ByteSerializer, which records each
 * call's direction, address and size and keeps the bytes it was given. The typed tests take every
 * value type through qelISerializer's single-value and array overloads. They check that each call
 * becomes exactly one run of the value's own bytes, with no count written and, for arrays, the
 * caller's pointer passed on. Further tests pin the stored byte layout, the 32-bit array byte
 * count and how a bool read is made valid. They also cover separate read and write positions, a
 * two-field object round trip, and, on x86-64 GCC or Clang builds, the order of the virtual table
 * entries.
 */
#include "qelAbstractSerializer.h"
#include "qelISerializable.h"
#include "qelISerializer.h"
#include "qelTestByteSerializer.h"

#include "qelTestVirtualSlot.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

using namespace QELLIB;
using qeltest::ByteSerializer;
using qeltest::OutOfData;

namespace
{
// Gives a different value per index for each numeric type: i = 3 gives 3*37 - 50 = 61, while i = 0
// gives -50, which the cast wraps to 206 for uint8.
template <typename T>
T sampleValue(int i)
{
    return static_cast<T>(i * 37 - 50);
}

// Odd indexes give true and even ones false. The generic cast would make nearly every index true,
// since i*37 - 50 is never zero, so neighbouring values could not be told apart.
template <>
bool sampleValue<bool>(int i)
{
    return i % 2 == 1;
}

// Copies the object representation of count values, the raw host bytes a serializer is expected to
// store unchanged.
template <typename T>
std::vector<uint8> bytesOf(const T* values, std::size_t count)
{
    const uint8* first = reinterpret_cast<const uint8*>(values);
    return std::vector<uint8>(first, first + count * sizeof(T));
}
} // namespace

// Every typed operation goes through the interface, as serializable objects call it.
template <typename T>
class qelAbstractSerializerTyped : public ::testing::Test
{
};

// Eleven types, one for each pair of write and read overloads the interface declares.
typedef ::testing::Types<float64, float32, sint64, sint32, sint16, sint8, uint64, uint32, uint16, uint8, bool>
    qelSerializedTypes;
TYPED_TEST_SUITE(qelAbstractSerializerTyped, qelSerializedTypes);

TYPED_TEST(qelAbstractSerializerTyped, SingleValueIsOneRunOfItsOwnBytes)
{
    typedef TypeParam T;
    ByteSerializer store;
    qelISerializer& serializer = store;
    const T value = sampleValue<T>(3);
    // Goes through the interface reference, so the overload chosen is the interface's virtual one
    // for T.
    serializer.serialize(value);

    ASSERT_EQ(1u, store.calls.size());
    EXPECT_TRUE(store.calls[0].write);
    EXPECT_EQ(sizeof(T), store.calls[0].size);
    EXPECT_EQ(bytesOf(&value, 1), store.bytes);
}

TYPED_TEST(qelAbstractSerializerTyped, ArrayIsOneRunWithoutCount)
{
    typedef TypeParam T;
    ByteSerializer store;
    qelISerializer& serializer = store;
    const T values[3] = {sampleValue<T>(1), sampleValue<T>(2), sampleValue<T>(5)};
    serializer.serialize(values, 3);

    // One call for the whole array, and its size is the values alone, with no length prefix.
    ASSERT_EQ(1u, store.calls.size());
    EXPECT_EQ(static_cast<const void*>(values), store.calls[0].address);
    EXPECT_EQ(3 * sizeof(T), store.calls[0].size);
    EXPECT_EQ(bytesOf(values, 3), store.bytes);
}

TYPED_TEST(qelAbstractSerializerTyped, ReadsBackWhatWasWrittenAndTouchesOnlyTheTarget)
{
    typedef TypeParam T;
    ByteSerializer store;
    qelISerializer& serializer = store;
    const T written[2] = {sampleValue<T>(4), sampleValue<T>(7)};
    serializer.serialize(written[0]);
    serializer.serialize(written, 2);
    // Cleared so that the call indexes below count only the reads.
    store.calls.clear();

    // Guard bytes on both sides of the variable show a read of the wrong width.
    alignas(8) uint8 area[8 + sizeof(T) + 8];
    std::memset(area, 0xA5, sizeof(area));
    // Placement new puts T at offset 8, with eight guard bytes on each side; alignas(8) on the
    // area keeps that offset aligned for every listed type.
    T* single = new (area + 8) T(sampleValue<T>(0));
    serializer.deserialize(*single);
    EXPECT_EQ(written[0], *single);
    for (std::size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(0xA5, area[i]);
        EXPECT_EQ(0xA5, area[8 + sizeof(T) + i]);
    }
    ASSERT_EQ(1u, store.calls.size());
    EXPECT_FALSE(store.calls[0].write);
    EXPECT_EQ(sizeof(T), store.calls[0].size);
    // A bool read may pass through a separate byte before it becomes a valid bool, so only the
    // other types must be filled in place.
    if (!std::is_same<T, bool>::value)
    {
        EXPECT_EQ(static_cast<void*>(single), store.calls[0].address); // filled in place
    }

    T values[2] = {sampleValue<T>(0), sampleValue<T>(0)};
    serializer.deserialize(values, 2);
    EXPECT_EQ(written[0], values[0]);
    EXPECT_EQ(written[1], values[1]);
    ASSERT_EQ(2u, store.calls.size());
    EXPECT_EQ(2 * sizeof(T), store.calls[1].size);
    // Three values written and three read, so nothing is left.
    EXPECT_EQ(0u, serializer.getRemainingSize());
}

TYPED_TEST(qelAbstractSerializerTyped, EmptyArrayHandsOnARunOfZeroBytes)
{
    typedef TypeParam T;
    ByteSerializer store;
    qelISerializer& serializer = store;
    T values[1] = {sampleValue<T>(1)};
    // A count of 0 still reaches the store as one call each way, with size 0, and the target is
    // left untouched.
    serializer.serialize(values, 0);
    serializer.deserialize(values, 0);

    ASSERT_EQ(2u, store.calls.size());
    EXPECT_EQ(0u, store.calls[0].size);
    EXPECT_EQ(0u, store.calls[1].size);
    EXPECT_TRUE(store.bytes.empty());
    EXPECT_EQ(sampleValue<T>(1), values[0]);
}

TYPED_TEST(qelAbstractSerializerTyped, ReadPastTheDataPassesTheSerializersException)
{
    typedef TypeParam T;
    ByteSerializer store;
    qelISerializer& serializer = store;
    // One byte short of a value: the store throws, the exception passes through the interface, and
    // the target keeps its old value.
    store.load(std::vector<uint8>(sizeof(T) - 1, 0));
    T value = sampleValue<T>(1);
    EXPECT_THROW(serializer.deserialize(value), OutOfData);
    EXPECT_EQ(sampleValue<T>(1), value);
}

TEST(qelAbstractSerializer, StoresHostLittleEndianBytes)
{
    struct Case
    {
        const char* what;
        std::function<void(qelISerializer&)> write;
        std::vector<uint8> expected;
    };
    // Kept outside the lambdas and captured by reference because the array overload needs a
    // pointer that outlives the case table.
    const uint16 pair[2] = {1, 2};
    const Case cases[] = {
        {"uint32 258", [](qelISerializer& s) { s.serialize(uint32(258)); }, {0x02, 0x01, 0x00, 0x00}},
        {"true", [](qelISerializer& s) { s.serialize(true); }, {0x01}},
        {"false", [](qelISerializer& s) { s.serialize(false); }, {0x00}},
        {"float32 1.0", [](qelISerializer& s) { s.serialize(1.0F); }, {0x00, 0x00, 0x80, 0x3F}},
        {"float64 1.0", [](qelISerializer& s) { s.serialize(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"uint16 {1, 2}", [&pair](qelISerializer& s) { s.serialize(pair, 2); }, {0x01, 0x00, 0x02, 0x00}},
        {"sint16 -2", [](qelISerializer& s) { s.serialize(sint16(-2)); }, {0xFE, 0xFF}},
        {"char -1", [](qelISerializer& s) { s.serialize('\xFF'); }, {0xFF}},
        {"sint64 -2",
         [](qelISerializer& s) { s.serialize(sint64(-2)); },
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"uint64 2^32+1", [](qelISerializer& s) { s.serialize(uint64(0x100000001ULL)); }, {1, 0, 0, 0, 1, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ByteSerializer store;
        c.write(store);
        EXPECT_EQ(c.expected, store.bytes);
    }
}

TEST(qelAbstractSerializer, ArrayByteCountIsFormedIn32Bits)
{
    // 2^30 four-byte values are 2^32 bytes: the serializer receives the wrapped product, 0.
    ByteSerializer store;
    qelISerializer& serializer = store;
    const uint32 value = 7;
    serializer.serialize(&value, 0x40000000U);
    ASSERT_EQ(1u, store.calls.size());
    // The wrapped count still produces a call, with size 0 instead of a throw.
    EXPECT_EQ(0u, store.calls[0].size);
}

// A stored byte other than 0 or 1 must still give a valid bool; UBSan reports the load otherwise.
TEST(qelAbstractSerializer, BoolFromAnyStoredByteIsAValidBool)
{
    ByteSerializer store;
    qelISerializer& serializer = store;
    // The first byte feeds the single bool, and the next five, 0x00 0x02 0xFF 0x01 0x80, feed the
    // array as false, true, true, true, true.
    store.load({0x02, 0x00, 0x02, 0xFF, 0x01, 0x80});

    bool single = false;
    serializer.deserialize(single);
    EXPECT_TRUE(single);
    uint8 raw = 0;
    // Reads the stored byte itself, showing that 0x02 became 1 rather than staying a bool object
    // holding 2.
    std::memcpy(&raw, &single, 1);
    EXPECT_EQ(1, raw);

    bool values[5] = {true, false, false, false, false};
    serializer.deserialize(values, 5);
    // The array is still read as one run of five bytes, not element by element, and made valid
    // afterwards.
    ASSERT_EQ(2u, store.calls.size());
    EXPECT_EQ(1u, store.calls[0].size);
    EXPECT_EQ(5u, store.calls[1].size);
    const bool expected[5] = {false, true, true, true, true};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(expected[i], values[i]) << i;
    }
    uint8 rawValues[5];
    std::memcpy(rawValues, values, 5);
    EXPECT_EQ((std::vector<uint8>{0, 1, 1, 1, 1}), std::vector<uint8>(rawValues, rawValues + 5));
}

TEST(qelAbstractSerializer, BoolArrayStaysValidWhenTheReadFailsHalfWay)
{
    ByteSerializer store;
    qelISerializer& serializer = store;
    // The store hands over the two bytes it has and then throws. The first two elements become 1
    // and 0 from 0x07 and 0x00, and the last two keep false and true.
    store.partialReads = true;
    store.load({0x07, 0x00});

    bool values[4] = {false, true, false, true};
    EXPECT_THROW(serializer.deserialize(values, 4), OutOfData);
    uint8 raw[4];
    std::memcpy(raw, values, 4);
    EXPECT_EQ((std::vector<uint8>{1, 0, 0, 1}), std::vector<uint8>(raw, raw + 4));
}

TEST(qelAbstractSerializer, BoolKeepsItsValueWhenTheReadFails)
{
    ByteSerializer store;
    qelISerializer& serializer = store;
    bool value = true;
    // Nothing is loaded, so the read throws before any byte can reach the variable.
    EXPECT_THROW(serializer.deserialize(value), OutOfData);
    EXPECT_TRUE(value);
}

TEST(qelAbstractSerializer, WriteAndReadPositionsAreIndependent)
{
    ByteSerializer store;
    qelISerializer& serializer = store;
    serializer.serialize(uint16(0x1234));
    uint16 first = 0;
    // Reading starts at byte 0 even though writing has moved on, and the later write is appended
    // after the first two bytes, so three bytes are counted in all.
    serializer.deserialize(first);
    serializer.serialize(uint8(0x56));
    uint8 second = 0;
    serializer.deserialize(second);
    EXPECT_EQ(0x1234, first);
    EXPECT_EQ(0x56, second);
    EXPECT_EQ(3u, serializer.getSize());
}

namespace
{
// A serializable whose form is two fields; reading it back needs the writer's order.
class Pair : public virtual qelISerializable
{
public:
    sint32 number = 0;
    float64 ratio = 0;

    void serializeTo(qelISerializer& serializer) const override
    {
        serializer.serialize(number);
        serializer.serialize(ratio);
    }
    void deserializeFrom(qelISerializer& serializer) override
    {
        // The fields must be read in the order serializeTo wrote them, because the form has no
        // tags.
        serializer.deserialize(number);
        serializer.deserialize(ratio);
    }
};
} // namespace

TEST(qelISerializable, ObjectRoundTripsThroughAnAbstractSerializer)
{
    Pair written;
    written.number = -7;
    written.ratio = 0.25;
    ByteSerializer store;
    const qelISerializable& source = written;
    source.serializeTo(store);
    // 12 = 4 bytes of sint32 plus 8 of float64, with no padding or field markers between them.
    EXPECT_EQ(12u, store.getSize());

    Pair read;
    qelISerializable& target = read;
    target.deserializeFrom(store);
    EXPECT_EQ(-7, read.number);
    EXPECT_EQ(0.25, read.ratio);
}

// Nobody deletes a serializable through the interface; the serializer interface is deleted
// through its virtual destructor.
static_assert(!std::is_destructible<qelISerializable>::value, "qelISerializable's destructor is protected");
static_assert(!std::has_virtual_destructor<qelISerializable>::value, "qelISerializable has no virtual destructor");
static_assert(std::has_virtual_destructor<qelISerializer>::value, "qelISerializer has a virtual destructor");
static_assert(std::is_abstract<qelAbstractSerializer>::value, "serializeData and deserializeData are pure");
static_assert(std::is_base_of<qelISerializer, qelAbstractSerializer>::value, "qelAbstractSerializer is a serializer");

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
using qeltest::slotOf;

// Expands to the slot of T's array overload, then its single-value overload. The static_cast picks
// one member from the overload set so its address can be taken.
#define QEL_WRITE_SLOTS(T) \
    slotOf(static_cast<void (qelISerializer::*)(const T*, uint32)>(&qelISerializer::serialize)), \
        slotOf(static_cast<void (qelISerializer::*)(T)>(&qelISerializer::serialize))
#define QEL_READ_SLOTS(T) \
    slotOf(static_cast<void (qelISerializer::*)(T*, uint32)>(&qelISerializer::deserialize)), \
        slotOf(static_cast<void (qelISerializer::*)(T&)>(&qelISerializer::deserialize))

TEST(qelISerializer, VirtualTableKeepsTheInterfaceOrder)
{
    // Slots 0 and 1 are the two destructor entries.
    const std::vector<std::ptrdiff_t> slots = {
        slotOf(&qelISerializer::getSize),
        slotOf(&qelISerializer::getRemainingSize),
        slotOf(&qelISerializer::clearData),
        slotOf(&qelISerializer::loadData),
        QEL_WRITE_SLOTS(float64),
        QEL_WRITE_SLOTS(float32),
        QEL_WRITE_SLOTS(sint64),
        QEL_WRITE_SLOTS(sint32),
        QEL_WRITE_SLOTS(sint16),
        QEL_WRITE_SLOTS(sint8),
        QEL_WRITE_SLOTS(uint64),
        QEL_WRITE_SLOTS(uint32),
        QEL_WRITE_SLOTS(uint16),
        QEL_WRITE_SLOTS(uint8),
        QEL_WRITE_SLOTS(bool),
        QEL_READ_SLOTS(float64),
        QEL_READ_SLOTS(float32),
        QEL_READ_SLOTS(sint64),
        QEL_READ_SLOTS(sint32),
        QEL_READ_SLOTS(sint16),
        QEL_READ_SLOTS(sint8),
        QEL_READ_SLOTS(uint64),
        QEL_READ_SLOTS(uint32),
        QEL_READ_SLOTS(uint16),
        QEL_READ_SLOTS(uint8),
        QEL_READ_SLOTS(bool),
    };
    ASSERT_EQ(48u, slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i)
    {
        EXPECT_EQ(static_cast<std::ptrdiff_t>(i + 2), slots[i]) << "operation " << i;
    }

    // The abstract serializer's two pure methods must follow all 50 inherited slots and sit next
    // to each other, write first.
    const std::ptrdiff_t write = slotOf(&qelAbstractSerializer::serializeData);
    const std::ptrdiff_t read = slotOf(&qelAbstractSerializer::deserializeData);
    EXPECT_GE(write, 50);
    EXPECT_EQ(write + 1, read);

    // Having no virtual destructor, the serializable interface begins its table directly with
    // serializeTo and deserializeFrom.
    EXPECT_EQ(0, slotOf(&qelISerializable::serializeTo));
    EXPECT_EQ(1, slotOf(&qelISerializable::deserializeFrom));
}
#undef QEL_WRITE_SLOTS
#undef QEL_READ_SLOTS
#endif
