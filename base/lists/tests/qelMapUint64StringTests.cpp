// The map from 64-bit keys to strings: insert-or-replace, unsigned key order, misses that leave
// the output alone, and copies that share nothing.

#include "qelMapUint64String.h"
#include "qelTestVirtualSlot.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

using namespace QELLIB;

// Applications are compiled against these exact signatures: nothing const, set takes a non-const
// string.
static_assert(
    std::is_same<decltype(&qelMapUint64String::containsKey), bool (qelMapUint64String::*)(const uint64&)>::value,
    "containsKey is not const");
static_assert(
    std::is_same<decltype(&qelMapUint64String::get), bool (qelMapUint64String::*)(const uint64&, qelString&)>::value,
    "get is not const");
static_assert(std::is_same<decltype(&qelMapUint64String::getKeys), qelListUInt64 (qelMapUint64String::*)()>::value,
              "getKeys returns a list by value and is not const");
static_assert(
    std::is_same<decltype(&qelMapUint64String::set), void (qelMapUint64String::*)(const uint64&, qelString&)>::value,
    "set takes a non-const string");
static_assert(std::has_virtual_destructor<qelMapUint64String>::value, "the destructor is virtual");

namespace
{
// Copies the keys into a std::vector so that EXPECT_EQ can compare them with a braced list and
// print both sides on failure; the order is whatever getKeys answers, and the tests expect it
// ascending.
std::vector<uint64> keysOf(qelMapUint64String& map)
{
    // Taken once before the loop: getKeys answers a list by value, so calling it per index would
    // build the whole list again on every step.
    const qelListUInt64 keys = map.getKeys();
    std::vector<uint64> result;
    for (uint32 i = 0; i < keys.size(); ++i)
    {
        result.push_back(keys[i]);
    }
    return result;
}

// The string under key, or "<missing>" on a miss.
std::string textAt(qelMapUint64String& map, uint64 key)
{
    // The marker lets a miss be told apart from a stored empty string: on a miss get leaves its
    // output as it was, so the marker comes back unchanged.
    qelString value("<missing>");
    map.get(key, value);
    return value.c_str();
}

// A map holding 1 'one', 2 'two', 3 'three'.
class MapOfThree : public ::testing::Test
{
protected:
    // Inserts out of key order (2, 3, then 1), so a test reading keys back as 1, 2, 3 checks that
    // getKeys sorts rather than keeping insertion order.
    MapOfThree()
    {
        // set takes a non-const qelString reference, so each value needs a named variable; a
        // temporary would not bind to it.
        qelString one("one");
        qelString two("two");
        qelString three("three");
        map.set(2, two);
        map.set(3, three);
        map.set(1, one);
    }

    qelMapUint64String map;
};
} // namespace

// Covers the lowest key, a small one and the top of the range; remove and clear on an empty map
// must simply do nothing.
TEST(MapUint64String, NewMapHasNothing)
{
    qelMapUint64String map;
    qelString value("untouched");
    for (const uint64 key : {uint64{0}, uint64{1}, MAX_UINT64})
    {
        EXPECT_FALSE(map.containsKey(key)) << key;
        // The output is checked after every miss, so a write by get on any of the three keys is
        // caught.
        EXPECT_FALSE(map.get(key, value)) << key;
        EXPECT_STREQ("untouched", value.c_str());
    }
    EXPECT_TRUE(map.getKeys().empty());
    map.remove(0);
    map.clear();
    EXPECT_TRUE(map.getKeys().empty());
}

TEST(MapUint64String, SetInsertsOrReplaces)
{
    qelMapUint64String map;
    qelString a("a");
    qelString b("b");
    qelString c("c");
    map.set(5, a);
    map.set(1, b);
    // The second set on key 5 replaces "a" with "c" and adds no second entry, so the keys read
    // back as {1, 5}.
    map.set(5, c);
    EXPECT_EQ((std::vector<uint64>{1, 5}), keysOf(map));
    EXPECT_EQ("c", textAt(map, 5));
    EXPECT_EQ("b", textAt(map, 1));

    // A longer text is replaced whole by a shorter one, in the map and in get's output.
    qelString longText("a rather longer text");
    qelString x("x");
    map.set(7, longText);
    map.set(7, x);
    // out starts much longer than the stored "x"; size 1 afterwards shows get replaces the whole
    // output instead of overwriting only its leading bytes.
    qelString out("previous output text");
    EXPECT_TRUE(map.get(7, out));
    EXPECT_STREQ("x", out.c_str());
    EXPECT_EQ(1U, out.size());
}

// Keys order as unsigned numbers: a signed order would put 2^63 and 2^64-1 first.
TEST(MapUint64String, KeysComeOutInUnsignedOrder)
{
    // Inserted in a scrambled order mixing both halves of the range; 2^63 - 1 and 2^63 sit on
    // either side of the top bit.
    const std::vector<uint64> inserted = {MAX_UINT64, 42, uint64{1} << 63, 0, (uint64{1} << 63) - 1, 1, MAX_UINT64 - 1};
    qelMapUint64String map;
    for (const uint64 key : inserted)
    {
        qelString value(std::to_string(key).c_str());
        map.set(key, value);
    }
    // Ascending as unsigned: 2^63 - 1 comes before 2^63, while a signed order would read 2^63 as
    // the most negative value and put it first.
    const std::vector<uint64> expected = {0, 1, 42, (uint64{1} << 63) - 1, uint64{1} << 63, MAX_UINT64 - 1, MAX_UINT64};
    EXPECT_EQ(expected, keysOf(map));
    for (const uint64 key : inserted)
    {
        EXPECT_TRUE(map.containsKey(key)) << key;
        EXPECT_EQ(std::to_string(key), textAt(map, key));
    }
    // Key 2 lies between the stored keys 1 and 42 but was never set.
    EXPECT_FALSE(map.containsKey(2));
}

TEST(MapUint64String, EmptyStringIsAnOrdinaryValue)
{
    qelMapUint64String map;
    // A default-constructed qelString; the map must hold it as a real entry, so containsKey is
    // true and getKeys lists key 0.
    qelString empty;
    map.set(0, empty);
    EXPECT_TRUE(map.containsKey(0));
    // out starts non-empty, so empty() afterwards shows get wrote the stored empty string into it.
    qelString out("not yet empty");
    EXPECT_TRUE(map.get(0, out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ((std::vector<uint64>{0}), keysOf(map));
}

// set keeps a copy and leaves its argument alone; get hands out a copy too.
TEST(MapUint64String, StoredStringsAreTheMapsOwn)
{
    qelMapUint64String map;
    qelString value("first");
    map.set(9, value);
    EXPECT_STREQ("first", value.c_str());

    value = "changed after set";
    EXPECT_EQ("first", textAt(map, 9));

    qelString out;
    ASSERT_TRUE(map.get(9, out));
    out.append(" and more");
    EXPECT_EQ("first", textAt(map, 9));
}

// The string class's assignment stores the text before a first NUL.
TEST(MapUint64String, StoresTheTextBeforeAFirstNul)
{
    qelMapUint64String map;
    // The NUL and the 'b' are appended one byte at a time, because building from a C string would
    // stop at the NUL; size 3 confirms all three bytes are in.
    qelString value("a");
    value += '\0';
    value += 'b';
    ASSERT_EQ(3U, value.size());
    map.set(1, value);
    // The argument keeps all three bytes: set leaves it alone even though its reference is
    // non-const.
    EXPECT_EQ(3U, value.size());
    // "zzzz" is longer than what comes back; size 1 shows both the stored and the returned text
    // are just "a".
    qelString out("zzzz");
    ASSERT_TRUE(map.get(1, out));
    EXPECT_STREQ("a", out.c_str());
    EXPECT_EQ(1U, out.size());
}

TEST_F(MapOfThree, RemoveTakesOnlyAPresentKey)
{
    // Absent keys below, between and above the stored ones; none of these removals may disturb the
    // three entries.
    map.remove(4);
    map.remove(0);
    map.remove(MAX_UINT64);
    EXPECT_EQ((std::vector<uint64>{1, 2, 3}), keysOf(map));

    map.remove(2);
    EXPECT_FALSE(map.containsKey(2));
    // After the removal get reports a miss and leaves "kept" in its output, as for a key that was
    // never set.
    qelString out("kept");
    EXPECT_FALSE(map.get(2, out));
    EXPECT_STREQ("kept", out.c_str());
    EXPECT_EQ((std::vector<uint64>{1, 3}), keysOf(map));
    EXPECT_EQ("three", textAt(map, 3));

    // A removed key can come back with a new string.
    qelString again("again");
    map.set(2, again);
    EXPECT_EQ("again", textAt(map, 2));
}

TEST_F(MapOfThree, ClearRemovesEverythingAndTheMapStaysUsable)
{
    map.clear();
    EXPECT_TRUE(map.getKeys().empty());
    // The int literals convert to uint64 at containsKey's parameter.
    for (const uint64 key : {1, 2, 3})
    {
        EXPECT_FALSE(map.containsKey(key)) << key;
    }
    qelString value("after");
    map.set(2, value);
    EXPECT_EQ((std::vector<uint64>{2}), keysOf(map));
}

// Each call answers a new list; changing it changes nothing in the map.
TEST_F(MapOfThree, GetKeysAnswersAListOfItsOwn)
{
    // The returned list is changed in both ways, cleared and then refilled with a new key, and
    // neither change may show in the map.
    qelListUInt64 keys = map.getKeys();
    keys.clear();
    keys.add(99);
    EXPECT_EQ((std::vector<uint64>{1, 2, 3}), keysOf(map));
    EXPECT_FALSE(map.containsKey(99));
}

TEST_F(MapOfThree, CopyIsIndependent)
{
    // The source lives on the heap so it can be destroyed further down while the copy is still
    // read and changed.
    auto source = std::make_unique<qelMapUint64String>(map);
    qelMapUint64String copy(*source);
    EXPECT_EQ((std::vector<uint64>{1, 2, 3}), keysOf(copy));
    EXPECT_EQ("two", textAt(copy, 2));

    qelString inCopy("in copy");
    qelString inSource("in source");
    // Each side changes differently: the copy adds 4 and replaces 1, the source adds 0 and drops
    // 3; each must then show only its own changes.
    copy.set(4, inCopy);
    copy.set(1, inCopy);
    source->set(0, inSource);
    source->remove(3);
    EXPECT_EQ((std::vector<uint64>{1, 2, 3, 4}), keysOf(copy));
    EXPECT_EQ("in copy", textAt(copy, 1));
    EXPECT_EQ("three", textAt(copy, 3));
    EXPECT_EQ((std::vector<uint64>{0, 1, 2}), keysOf(*source));
    EXPECT_EQ("one", textAt(*source, 1));

    // Destroying the source must leave the copy readable and changeable, so the copy may not point
    // into the source's storage.
    source.reset();
    EXPECT_EQ("two", textAt(copy, 2));
    copy.remove(2);
    EXPECT_EQ((std::vector<uint64>{1, 3, 4}), keysOf(copy));
}

TEST_F(MapOfThree, AssignmentReplacesAndIsIndependent)
{
    qelMapUint64String target;
    qelString old("old");
    target.set(2, old);
    // The target holds 2 and 50 beforehand; afterwards only 1, 2 and 3 are left, so assignment
    // replaces the contents instead of merging them.
    target.set(50, old);
    {
        qelMapUint64String source(map);
        // Assignment answers the target itself, so assignments can be chained.
        EXPECT_EQ(&target, &(target = source));
        EXPECT_EQ((std::vector<uint64>{1, 2, 3}), keysOf(target));
        EXPECT_EQ("two", textAt(target, 2));

        qelString changed("changed");
        source.set(2, changed);
        target.set(3, changed);
        // After assignment, writes to the source and to the target stay on their own side.
        EXPECT_EQ("two", textAt(target, 2));
        EXPECT_EQ("three", textAt(source, 3));

        // Assigning an empty map empties the target, and only the target.
        qelMapUint64String empty;
        // emptied starts as a copy of source, so assigning the empty map to it must not clear the
        // entries that source still holds.
        qelMapUint64String emptied(source);
        emptied = empty;
        EXPECT_TRUE(emptied.getKeys().empty());
        EXPECT_EQ((std::vector<uint64>{1, 2, 3}), keysOf(source));
    }
    // The source is gone; the target still reads and changes.
    EXPECT_EQ("changed", textAt(target, 3));
    target.remove(1);
    EXPECT_EQ((std::vector<uint64>{2, 3}), keysOf(target));
}

TEST_F(MapOfThree, SelfAssignmentKeepsEveryEntry)
{
    qelMapUint64String& same = map;
    // Self-assignment through a reference: an assignment that emptied the target before copying
    // from the source would lose every entry here.
    EXPECT_EQ(&map, &(map = same));
    EXPECT_EQ((std::vector<uint64>{1, 2, 3}), keysOf(map));
    EXPECT_EQ("one", textAt(map, 1));
    EXPECT_EQ("three", textAt(map, 3));
}

// A long random mix of operations over a small key range (so keys repeat), with the extremes in
// it, against std::map.
TEST(MapUint64String, AgreesWithStdMapOverRandomOperations)
{
    // A fixed seed repeats the same sequence of operations on every run, so the step number
    // printed on a failure can be reproduced.
    std::mt19937_64 engine(20240705);
    const std::vector<uint64> special = {0, 1, MAX_UINT64, MAX_UINT64 - 1, uint64{1} << 63, (uint64{1} << 63) - 1};
    auto drawKey = [&]() -> uint64 {
        // A pick below 6 (the size of special) takes an extreme key, 6 times in 40; otherwise the
        // key is one of 64 multiples of a fixed constant that wrap over the 64-bit range, so keys
        // repeat often.
        const uint64 pick = engine() % 40;
        return pick < special.size() ? special[pick] : (engine() % 64) * 0x0123456789ABCDEFULL;
    };
    qelMapUint64String map;
    std::map<uint64, std::string> model;
    for (int step = 0; step < 4000; ++step)
    {
        const uint64 key = drawKey();
        // Cases 0 and 1 both set, so inserts come twice as often as removals and the map grows
        // between clears.
        switch (engine() % 5)
        {
        case 0:
        case 1:
        {
            // Lengths run from 0 to 11, so empty values occur; the letter follows the step, so a
            // replacing value usually differs from the one before.
            const std::string text(engine() % 12, static_cast<char>('a' + step % 26));
            qelString value(text.c_str());
            map.set(key, value);
            model[key] = text;
            break;
        }
        case 2:
            map.remove(key);
            model.erase(key);
            break;
        case 3:
            ASSERT_EQ(model.count(key) == 1, map.containsKey(key)) << "step " << step;
            break;
        default:
        {
            const auto found = model.find(key);
            // textAt answers "<missing>" on a miss, so an absent key in the model is mapped to the
            // same marker.
            ASSERT_EQ(found == model.end() ? std::string("<missing>") : found->second, textAt(map, key))
                << "step " << step;
            break;
        }
        }
        // Clears both at steps 1499 and 2999, so clear is tested in the middle of use and the map
        // has to refill afterwards.
        if (step % 1500 == 1499)
        {
            map.clear();
            model.clear();
        }
        // Every 500 steps the whole key order is compared, and a copy of the map as it stands must
        // list the same keys.
        if (step % 500 == 499)
        {
            std::vector<uint64> expected;
            for (const auto& entry : model)
            {
                expected.push_back(entry.first);
            }
            ASSERT_EQ(expected, keysOf(map)) << "step " << step;
            qelMapUint64String copy(map);
            ASSERT_EQ(expected, keysOf(copy));
        }
    }
}

// Many entries, half of them removed and set again, then copied and assigned: removed entries'
// room is reused without disturbing the others, and every copy reads back the same.
TEST(MapUint64String, ManyEntriesSurviveRemovalReuseAndCopies)
{
    constexpr uint64 count = 20000;
    auto keyOf = [](uint64 i) { return i * 0x9E3779B97F4A7C15ULL; }; // spread over the whole range
    qelMapUint64String map;
    for (uint64 i = 0; i < count; ++i)
    {
        qelString value(("v" + std::to_string(i)).c_str());
        map.set(keyOf(i), value);
    }
    // Removes every odd i, 10000 of the 20000 entries.
    for (uint64 i = 1; i < count; i += 2)
    {
        map.remove(keyOf(i));
    }
    // Sets again the odd i with i % 4 == 1, 5000 keys with new texts; those with i % 4 == 3, such
    // as 3, stay removed.
    for (uint64 i = 1; i < count; i += 4)
    {
        qelString value(("again" + std::to_string(i)).c_str());
        map.set(keyOf(i), value);
    }
    qelMapUint64String copy(map);
    qelMapUint64String assigned;
    qelString filler("filler");
    // assigned is filled first, so the key check below also shows that assignment drops whatever
    // the target held before.
    for (uint64 i = 0; i < 100; ++i)
    {
        assigned.set(i, filler);
    }
    assigned = map;

    std::map<uint64, std::string> expected;
    for (uint64 i = 0; i < count; ++i)
    {
        // Mirrors the three loops above: even i keep "v" texts, i % 4 == 1 carry "again" texts, i
        // % 4 == 3 are absent, 15000 entries in all.
        if (i % 2 == 0)
        {
            expected[keyOf(i)] = "v" + std::to_string(i);
        }
        else if (i % 4 == 1)
        {
            expected[keyOf(i)] = "again" + std::to_string(i);
        }
    }
    std::vector<uint64> expectedKeys;
    for (const auto& entry : expected)
    {
        expectedKeys.push_back(entry.first);
    }
    for (qelMapUint64String* m : {&map, &copy, &assigned})
    {
        ASSERT_EQ(expectedKeys, keysOf(*m));
        for (const auto& entry : expected)
        {
            ASSERT_EQ(entry.second, textAt(*m, entry.first)) << entry.first;
        }
        ASSERT_FALSE(m->containsKey(keyOf(3)));
    }

    // Clearing the original must leave the copy's 15000 keys in place, and the cleared map must
    // still take new entries.
    map.clear();
    EXPECT_TRUE(map.getKeys().empty());
    EXPECT_EQ(expectedKeys, keysOf(copy));
    qelString after("after clear");
    map.set(keyOf(3), after);
    EXPECT_EQ("after clear", textAt(map, keyOf(3)));
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The virtual operations keep their slots: the destructor's two entries, then the six operations.
TEST(MapUint64String, VirtualOperationsKeepTheirOrder)
{
    using qeltest::slotOf;
    using M = qelMapUint64String;
    // Under the Itanium C++ ABI used by GCC and Clang on x86-64, a virtual destructor fills two
    // vtable entries (complete and deleting), so the six operations take indices 2 to 7 in the
    // order checked here.
    EXPECT_EQ(2, slotOf(&M::containsKey));
    EXPECT_EQ(3, slotOf(&M::get));
    EXPECT_EQ(4, slotOf(&M::clear));
    EXPECT_EQ(5, slotOf(&M::getKeys));
    EXPECT_EQ(6, slotOf(&M::set));
    EXPECT_EQ(7, slotOf(&M::remove));
}
#endif
