// How a list keeps its elements: growth, insertion, erasure and rearrangement move the elements that
// change place and copy none; growth is geometric. And derived lists that replace an operation:
// the list's own operations, also those defined inline in the header, call the replacement.

#include "qelIComparator.h"
#include "qelListDouble.h"
#include "qelListInt.h"
#include "qelListString.h"
#include "qelListT.h"
#include "qelListUInt8.h"
#include "qelString.h"
#include "internal/qelListStorage.h"
#include "internal/qelListTImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qeltest
{
// An element that counts its copies and moves.
struct Counted
{
    int id = 0;
    static long copies;
    static long moves;

    Counted(int i = 0) : id(i) {}
    Counted(const Counted& other) : id(other.id) { ++copies; }
    Counted(Counted&& other) noexcept : id(other.id)
    {
        other.id = -1;
        ++moves;
    }
    Counted& operator=(const Counted& other)
    {
        id = other.id;
        ++copies;
        return *this;
    }
    Counted& operator=(Counted&& other) noexcept
    {
        id = other.id;
        other.id = -1;
        ++moves;
        return *this;
    }
    bool operator==(const Counted& other) const { return id == other.id; }
    bool operator!=(const Counted& other) const { return id != other.id; }
    bool operator<(const Counted& other) const { return id < other.id; }

    static void reset()
    {
        copies = 0;
        moves = 0;
    }
};
long Counted::copies = 0;
long Counted::moves = 0;

class CountedList : public QELLIB::qelListT<CountedList, Counted>
{
public:
    CountedList() {}
    CountedList(const CountedList& other) : qelListT(other) {}
    ~CountedList() override {}
    CountedList& operator=(const CountedList& other)
    {
        qelListT::operator=(other);
        return *this;
    }
};
} // namespace qeltest

namespace QELLIB
{
template class qelListT<qeltest::CountedList, qeltest::Counted>;
} // namespace QELLIB

using namespace QELLIB;
using qeltest::Counted;
using qeltest::CountedList;

namespace
{
std::vector<int> idsOf(const CountedList& list)
{
    std::vector<int> ids;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        ids.push_back(list[i].id);
    }
    return ids;
}

CountedList countedList(int count)
{
    CountedList list;
    for (int i = 0; i < count; ++i)
    {
        list.add(Counted(i));
    }
    return list;
}

std::vector<int> range(int count)
{
    std::vector<int> ids;
    for (int i = 0; i < count; ++i)
    {
        ids.push_back(i);
    }
    return ids;
}
} // namespace

// add(value) of one of the list's own elements appends that value, also when the list is full and
// the add moves the elements to new storage before the old one is released.
template <class L, class T>
void expectAddsOwnElement(T (*valueAt)(uint32))
{
    for (uint32 count : {1u, 2u, 3u, 4u, 7u, 8u, 16u, 100u, 128u})
    {
        for (bool last : {false, true})
        {
            SCOPED_TRACE(std::to_string(count) + (last ? " elements, the last added" : " elements, the first added"));
            L list;
            for (uint32 i = 0; i < count; ++i)
            {
                list.add(valueAt(i));
            }
            const std::vector<T>& storage = QELLIB::internal::ListStorage<L, T>::of(list);
            // Powers of two fill the storage exactly, so the add below grows it.
            const bool full = storage.size() == storage.capacity();
            EXPECT_EQ((count & (count - 1)) == 0, full);
            const uint32 source = last ? count - 1 : 0;
            EXPECT_TRUE(list.add(list[source]));
            ASSERT_EQ(count + 1, list.size());
            for (uint32 i = 0; i < count; ++i)
            {
                EXPECT_EQ(valueAt(i), list[i]) << "at " << i;
            }
            EXPECT_EQ(valueAt(source), list[count]);
        }
    }
}

TEST(qelListStorage, AddingOwnElementAppendsItsValueWhileGrowing)
{
    {
        SCOPED_TRACE("qelListUInt8");
        expectAddsOwnElement<qelListUInt8, uint8>([](uint32 i) { return static_cast<uint8>(i * 37 + 1); });
    }
    {
        SCOPED_TRACE("qelListInt");
        expectAddsOwnElement<qelListInt, int>([](uint32 i) { return static_cast<int>(i * 7919) - 5000; });
    }
    {
        SCOPED_TRACE("qelListDouble");
        expectAddsOwnElement<qelListDouble, float64>([](uint32 i) { return 0.5 + i * 1.25; });
    }
}

// Each add(value) copies its argument once; growing moves what the list holds, and the moves add
// up to less than twice the elements (a growth by a fixed step would move quadratically many).
TEST(qelListStorage, GrowingMovesTheElementsGeometrically)
{
    for (int count : {0, 1, 2, 3, 17, 1000, 100000})
    {
        SCOPED_TRACE(count);
        CountedList list;
        std::vector<Counted> values;
        for (int i = 0; i < count; ++i)
        {
            values.emplace_back(i);
        }
        Counted::reset();
        for (const Counted& value : values)
        {
            EXPECT_TRUE(list.add(value));
        }
        EXPECT_EQ(count, Counted::copies);
        EXPECT_LT(Counted::moves, 2L * count + 1);
        EXPECT_EQ(range(count), idsOf(list));
    }
}

// Inserting copies only what is inserted, erasing copies nothing; what shifts is moved.
TEST(qelListStorage, InsertingAndErasingMoveWhatShifts)
{
    const CountedList two = countedList(2);
    const struct
    {
        const char* name;
        void (*operation)(CountedList& list, const CountedList& two);
        long copies;
        std::vector<int> after;
    } cases[] = {
        {"add at 1",
         [](CountedList& l, const CountedList&) { EXPECT_TRUE(l.add(Counted(9), 1)); },
         1,
         {0, 9, 1, 2, 3, 4, 5, 6, 7}},
        {"add list at 1",
         [](CountedList& l, const CountedList& t) { EXPECT_TRUE(l.add(t, 1)); },
         2,
         {0, 0, 1, 1, 2, 3, 4, 5, 6, 7}},
        {"add list at 0",
         [](CountedList& l, const CountedList& t) { EXPECT_TRUE(l.add(t, 0)); },
         2,
         {0, 1, 0, 1, 2, 3, 4, 5, 6, 7}},
        {"erase index",
         [](CountedList& l, const CountedList&) { EXPECT_TRUE(l.erase(CountedList::INDEX(1))); },
         0,
         {0, 2, 3, 4, 5, 6, 7}},
        {"erase range",
         [](CountedList& l, const CountedList&) { EXPECT_TRUE(l.erase(CountedList::INDEX(0), 3)); },
         0,
         {3, 4, 5, 6, 7}},
        {"erase value",
         [](CountedList& l, const CountedList&) { EXPECT_TRUE(l.erase(Counted(5))); },
         0,
         {0, 1, 2, 3, 4, 6, 7}},
    };
    // With room to spare and without: 8 elements fill a capacity of 8 exactly.
    for (bool spare : {false, true})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (spare ? ", room to spare" : ", full"));
            CountedList list = countedList(spare ? 9 : 8);
            if (spare)
            {
                list.erase(CountedList::INDEX(8));
            }
            Counted::reset();
            c.operation(list, two);
            EXPECT_EQ(c.copies, Counted::copies);
            EXPECT_EQ(c.after, idsOf(list));
        }
    }
}

// Both sorts and reverse rearrange by moves.
TEST(qelListStorage, SortsAndReverseMoveTheElements)
{
    struct ByIdDescending : qelIComparator
    {
        int compare(const void* a, const void* b) const override
        {
            const int x = static_cast<const Counted*>(a)->id;
            const int y = static_cast<const Counted*>(b)->id;
            return x > y ? -1 : (y > x ? 1 : 0);
        }
    } descending;
    CountedList list;
    for (int i = 0; i < 1000; ++i)
    {
        list.add(Counted((i * 7919) % 1009));
    }
    std::vector<int> ids = idsOf(list);
    std::sort(ids.begin(), ids.end());

    Counted::reset();
    list.sort();
    EXPECT_EQ(ids, idsOf(list));
    list.reverse();
    std::reverse(ids.begin(), ids.end());
    EXPECT_EQ(ids, idsOf(list));
    list.sort();
    list.sort(descending);
    EXPECT_EQ(ids, idsOf(list));
    EXPECT_EQ(0, Counted::copies);
    EXPECT_LT(0, Counted::moves);
}

// Strings keep their texts whatever moves them.
TEST(qelListStorage, StringsSurviveGrowthShiftsAndSorts)
{
    std::vector<std::string> expected;
    qelListString list;
    for (int i = 0; i < 300; ++i)
    {
        // Long enough to live on the heap, so a lost or doubled buffer shows under AddressSanitizer.
        const std::string text = "text number " + std::to_string((i * 37) % 300) + " of a list that grows";
        list.add(qelString(text.c_str()));
        expected.push_back(text);
    }
    list.add(qelString("first"), 1);
    expected.insert(expected.begin() + 1, "first");
    list.erase(qelListString::INDEX(0));
    expected.erase(expected.begin());
    list.reverse();
    std::reverse(expected.begin(), expected.end());
    std::vector<std::string> texts;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        texts.push_back(list[i].c_str());
    }
    EXPECT_EQ(expected, texts);

    list.sort();
    std::sort(expected.begin(), expected.end());
    texts.clear();
    for (uint32 i = 0; i < list.size(); ++i)
    {
        texts.push_back(list.get(i).c_str());
    }
    EXPECT_EQ(expected, texts);
}

namespace
{
// Takes at most `limit` elements one by one: add(value) refuses the rest.
class CappedList : public qelListInt
{
public:
    explicit CappedList(uint32 limit) : mLimit(limit) {}
    bool add(const int& value) override { return qelListInt::size() < mLimit && qelListInt::add(value); }
    using qelListInt::add;

private:
    uint32 mLimit;
};

// Hides its last element from every operation that asks size() or reads through get().
class HidingList : public qelListInt
{
public:
    uint32 size() const override
    {
        const uint32 n = qelListInt::size();
        return n == 0 ? 0 : n - 1;
    }
    int& get(INDEX index) override { return qelListInt::get(index.index < size() ? index : INDEX(0)); }
    const int& get(INDEX index) const override { return qelListInt::get(index.index < size() ? index : INDEX(0)); }
};
} // namespace

// The calls are made on the objects themselves and through a reference to the base list: where an
// optimiser knows the class, it must still find the replacement and not the inline original.
TEST(qelListStorage, DerivedListsChangeTheCallersOfWhatTheyReplace)
{
    CappedList capped(2);
    qelListInt& cappedBase = capped;
    EXPECT_TRUE(capped.add(1));
    EXPECT_TRUE(cappedBase.add(2));
    EXPECT_FALSE(capped.add(3));
    EXPECT_FALSE(cappedBase.add(4));
    EXPECT_FALSE(capped.add(5, 0)); // add(value, 0) appends through add(value)
    EXPECT_FALSE(cappedBase.add(6, 0));
    EXPECT_EQ(2u, capped.size());
    CappedList out(1);
    EXPECT_FALSE(capped.subList(out, 0, 2)); // subList adds to out one by one
    EXPECT_EQ(1u, out.size());
    EXPECT_EQ(1, out[0]);

    HidingList hiding;
    for (int value : {7, 8, 9})
    {
        hiding.qelListInt::add(value);
    }
    const HidingList& view = hiding;
    qelListInt& hidingBase = hiding;
    using H = HidingList;
    using B = qelListInt;
    const struct
    {
        const char* name;
        bool (*check)(H& list, const H& view, B& base);
    } cases[] = {
        {"size", [](H& l, const H& v, B& b) { return l.size() == 2 && v.size() == 2 && b.size() == 2; }},
        {"[] reads get", [](H& l, const H& v, B& b) { return l[2] == 7 && v[2] == 7 && b[2] == 7 && l[1] == 8; }},
        {"find stops at size", [](H& l, const H&, B& b) { return !l.contains(9) && !b.contains(9) && l.contains(8); }},
        {"erase checks size", [](H& l, const H&, B& b) { return !l.erase(B::INDEX(2)) && !b.erase(B::INDEX(2)); }},
        {"add at checks size", [](H& l, const H&, B& b) { return !l.add(1, 3) && !b.add(1, 3); }},
        {"comparison by size",
         [](H& l, const H&, B&) {
             B two;
             two.add(7);
             two.add(8);
             return l == two && !(l < two) && l <= two;
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.check(hiding, view, hidingBase));
    }
    EXPECT_EQ(3u, hiding.qelListInt::size()); // nothing was changed by the refusals
}
