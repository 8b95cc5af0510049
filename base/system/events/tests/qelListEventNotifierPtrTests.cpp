// The list of notifier pointers: a member of the list family with its own INDEX, holding
// pointers it never owns. The family's behaviour is tested with the core lists; here what this
// element type relies on.

#include "qelIComparator.h"
#include "qelISortable.h"
#include "qelListEventNotifierPtr.h"
#include "qelListVoidPtr.h"
#include "qelTestVirtualSlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

using namespace QELLIB;

namespace
{
using INDEX = qelListEventNotifierPtr::INDEX;

// These checks run at compile time, so a change to the list's base class, element type or INDEX
// breaks the build instead of a test.
static_assert(std::is_base_of<qelISortable, qelListEventNotifierPtr>::value, "a sortable list");
static_assert(std::is_same<qelEventNotifier*&, decltype(std::declval<qelListEventNotifierPtr&>()[0])>::value,
              "holds notifier pointers");
static_assert(!std::is_same<INDEX, qelListVoidPtr::INDEX>::value, "its own INDEX");
// INDEX holds nothing but the 32-bit field index, which is why the tests can build one from a
// plain number, as INDEX(1).
static_assert(std::is_same<uint32, decltype(INDEX::index)>::value && sizeof(INDEX) == 4, "a 32-bit position");

// A concrete notifier that carries a number, so the tests can read a list's order back as plain
// ints. onEvent does nothing because no event is ever sent.
class Numbered : public qelEventNotifier
{
public:
    int number = 0;
    void onEvent(qelEvent*) override {}
};

// Notifiers 0 to 5 on the stack of the test: a list that deleted one would show as a bad free.
class qelListEventNotifierPtrTest : public ::testing::Test
{
protected:
    // Notifier i carries number i, so numbersOf reports the array position of each stored pointer.
    qelListEventNotifierPtrTest()
    {
        for (int i = 0; i < kCount; ++i)
        {
            mNotifiers[i].number = i;
        }
    }

    // The same i always yields the same address, and the identity comparisons in the tests depend
    // on that.
    qelEventNotifier* at(int i) { return &mNotifiers[i]; }

    // Numbers are added in the given order, and repeats are added again: {0, 1, 2, 1} gives four
    // elements with at(1) twice.
    qelListEventNotifierPtr listOf(std::initializer_list<int> numbers)
    {
        qelListEventNotifierPtr list;
        for (int i : numbers)
        {
            list.add(at(i));
        }
        return list;
    }

    static std::vector<int> numbersOf(const qelListEventNotifierPtr& list)
    {
        std::vector<int> numbers;
        for (uint32 i = 0; i < list.size(); ++i)
        {
            // The cast back to Numbered is valid because every pointer these tests store comes
            // from at().
            numbers.push_back(static_cast<const Numbered*>(list[i])->number);
        }
        return numbers;
    }

    static constexpr int kCount = 6;
    Numbered mNotifiers[kCount];
};

TEST_F(qelListEventNotifierPtrTest, AddsFindsAndErasesByIdentity)
{
    qelListEventNotifierPtr list = listOf({0, 1, 2, 1});
    // Inserting at position 1 shifts the old elements 1 to 3 right. Position 9 lies past the end,
    // so the next add fails and the list stays as it is.
    EXPECT_TRUE(list.add(at(3), INDEX(1)));
    EXPECT_FALSE(list.add(at(4), INDEX(9)));
    EXPECT_EQ((std::vector<int>{0, 3, 1, 2, 1}), numbersOf(list));

    // The index starts at 7 so the test can show that find overwrites it: with the match on
    // success and with 0 on a miss (see the check after the failed find).
    INDEX found(7);
    EXPECT_TRUE(list.find(at(1), found));
    EXPECT_EQ(2u, found.index);
    // Starting from position 3 skips the first at(1), at position 2, and finds the second one at
    // 4.
    EXPECT_TRUE(list.find(at(1), INDEX(3), found));
    EXPECT_EQ(4u, found.index);
    EXPECT_FALSE(list.find(at(5), found));
    EXPECT_EQ(0u, found.index);
    EXPECT_FALSE(list.contains(at(5)));

    // A notifier with the same contents is another element.
    Numbered twin;
    // twin has the same number as at(1) but a different address, so contains and erase, which
    // compare pointers, do not match it.
    twin.number = 1;
    EXPECT_FALSE(list.contains(&twin));
    EXPECT_FALSE(list.erase(&twin));

    // Only the first match, at position 2, is removed, and the later at(1) stays at the end.
    EXPECT_TRUE(list.erase(at(1)));
    EXPECT_EQ((std::vector<int>{0, 3, 2, 1}), numbersOf(list));
    EXPECT_TRUE(list.erase(INDEX(0)));
    // After the erase at position 0, three elements remain, so position 3 is past the end.
    EXPECT_FALSE(list.erase(INDEX(3)));
    EXPECT_EQ((std::vector<int>{3, 2, 1}), numbersOf(list));
}

TEST_F(qelListEventNotifierPtrTest, IndexOperatorReadsAndWritesThePointer)
{
    qelListEventNotifierPtr list = listOf({0, 1});
    EXPECT_EQ(at(1), list[1]);
    // The assignment writes through the returned reference, which replaces the stored pointer.
    list[0] = at(4);
    EXPECT_EQ((std::vector<int>{4, 1}), numbersOf(list));
    const qelListEventNotifierPtr& view = list;
    EXPECT_EQ(at(4), view[0]);
    EXPECT_EQ(at(1), view.get(INDEX(1)));
    EXPECT_EQ(0, mNotifiers[0].number) << "the notifier itself is untouched";
}

TEST_F(qelListEventNotifierPtrTest, UniqueKeepsFirstOccurrencesInOrder)
{
    // The repeated 2s at positions 2 and 5 and the 0 at position 4 are removed, and the survivors
    // keep their order, giving 2, 0, 1.
    qelListEventNotifierPtr list = listOf({2, 0, 2, 1, 0, 2});
    list.unique();
    EXPECT_EQ((std::vector<int>{2, 0, 1}), numbersOf(list));
}

TEST_F(qelListEventNotifierPtrTest, SortOrdersByAddress)
{
    // Copies of the pointers in an order unrelated to the array's.
    qelListEventNotifierPtr list = listOf({4, 1, 5, 0, 3, 2});
    std::vector<qelEventNotifier*> expected;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        expected.push_back(list[i]);
    }
    // std::less gives a total order over pointers, so the expected order is well defined.
    std::sort(expected.begin(), expected.end(), std::less<qelEventNotifier*>());
    list.sort();
    std::vector<qelEventNotifier*> sorted;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        sorted.push_back(list[i]);
    }
    EXPECT_EQ(expected, sorted);
}

// A comparator receives the addresses of two elements, which are pointers to notifiers.
class ByNumberDescending : public qelIComparator
{
public:
    // Each argument is the address of a list slot, so it is dereferenced once to get the notifier
    // pointer. A larger number returns -1, which sorts larger numbers first: {1, 4, 0, 3} becomes
    // {4, 3, 1, 0}.
    int compare(const void* a, const void* b) const override
    {
        const int x = static_cast<const Numbered*>(*static_cast<qelEventNotifier* const*>(a))->number;
        const int y = static_cast<const Numbered*>(*static_cast<qelEventNotifier* const*>(b))->number;
        return x > y ? -1 : (x < y ? 1 : 0);
    }
};

TEST_F(qelListEventNotifierPtrTest, SortWithAComparatorSeesTheNotifiers)
{
    qelListEventNotifierPtr list = listOf({1, 4, 0, 3});
    list.sort(ByNumberDescending());
    EXPECT_EQ((std::vector<int>{4, 3, 1, 0}), numbersOf(list));
}

TEST_F(qelListEventNotifierPtrTest, CopiesHoldTheSamePointers)
{
    qelListEventNotifierPtr list = listOf({0, 1, 2});
    qelListEventNotifierPtr copy(list);
    EXPECT_TRUE(copy == list);
    qelListEventNotifierPtr assigned = listOf({5});
    assigned = list;
    EXPECT_TRUE(assigned == list);
    // Erasing from the copy leaves the source at three elements, so the two lists do not share
    // storage.
    copy.erase(at(1));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), numbersOf(list));
    EXPECT_TRUE(copy != list);
    // Equality compares position by position, so the same pointers in a different order are
    // unequal.
    EXPECT_FALSE(listOf({0, 1}) == listOf({1, 0}));
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
TEST_F(qelListEventNotifierPtrTest, VirtualOperationsFollowTheFamily)
{
    using qeltest::slotOf;
    using L = qelListEventNotifierPtr;
    using T = qelEventNotifier*;
    using B = qelListT<L, T>;
    // The slots are counted on the base qelListT<L, T>. The casts choose one overload where sort,
    // erase, add and operator[] have several.
    EXPECT_EQ(2, slotOf(static_cast<void (B::*)(const qelIComparator&)>(&B::sort)));
    EXPECT_EQ(3, slotOf(&B::clear));
    EXPECT_EQ(4, slotOf(static_cast<bool (B::*)(const T&)>(&B::erase)));
    EXPECT_EQ(12, slotOf(&B::contains));
    EXPECT_EQ(15, slotOf(static_cast<bool (B::*)(const T&)>(&B::add)));
    EXPECT_EQ(21, slotOf(&B::unique));
    EXPECT_EQ(31, slotOf(static_cast<T& (B::*)(uint32)>(&B::operator[])));
    EXPECT_EQ(33, slotOf(static_cast<void (B::*)()>(&B::sort)));
}
#endif
} // namespace
