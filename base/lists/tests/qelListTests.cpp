// The design of the typed lists, checked on each of the sixteen lists of numbers.

#include "qelTestLists.h"

#include "qelRandom.h"
#include "internal/qelRandomSeams.h"
#include "internal/qelReverseComparator.h"

#include "qelTestVirtualSlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace QELLIB;
using qeltest::ElementOf;
using qeltest::listOf;
using qeltest::numbersOf;
using qeltest::NumericComparator;

namespace
{
// An empty typed fixture: TYPED_TEST_SUITE below runs each TYPED_TEST once for every list type in
// qeltest::NumberLists, with TypeParam set to that list.
template <class L>
class NumberList : public ::testing::Test
{
};
TYPED_TEST_SUITE(NumberList, qeltest::NumberLists);

// A separate alias gives the death tests their own suite name ending in DeathTest, which Google
// Test runs ahead of the other suites; the type list is the same.
template <class L>
using NumberListDeathTest = NumberList<L>;
TYPED_TEST_SUITE(NumberListDeathTest, qeltest::NumberLists);

// Takes the vector by value and returns it sorted, so two lists can be compared as collections of
// values whatever order they hold them in.
std::vector<double> sorted(std::vector<double> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}
} // namespace

// get and operator[] both hand back references into the list, so writing through either changes
// the stored element, and the const view reads the new values.
TYPED_TEST(NumberList, ReadsAndWritesThroughGetAndIndex)
{
    using L = TypeParam;
    L list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(0u, list.size());
    EXPECT_TRUE(list.add(static_cast<ElementOf<L>>(4)));
    EXPECT_TRUE(list.add(static_cast<ElementOf<L>>(6)));
    EXPECT_FALSE(list.empty());
    EXPECT_EQ(2u, list.size());

    list.get(0) = static_cast<ElementOf<L>>(7);
    list[1] = static_cast<ElementOf<L>>(9);
    const L& view = list;
    EXPECT_EQ(static_cast<ElementOf<L>>(7), view.get(0));
    EXPECT_EQ(static_cast<ElementOf<L>>(9), view[1]);
    // The same address from both accessors shows that they reach one stored element, not two
    // copies.
    EXPECT_EQ(&list.get(1), &list[1]);

    list.clear();
    EXPECT_TRUE(list.empty());
}

// Position 0 appends a value but inserts a list at the front.
TYPED_TEST(NumberList, AddsValuesAtPositions)
{
    using L = TypeParam;
    // Starting from {1, 2}, positions 0 and 2 (equal to size) both append the 5, 1 inserts before
    // the 2, and 3 or MAX_UINT32 are refused with the list left as it was.
    const struct
    {
        uint32 position;
        bool result;
        std::vector<double> after;
    } cases[] = {
        {0, true, {1, 2, 5}}, {1, true, {1, 5, 2}},        {2, true, {1, 2, 5}},
        {3, false, {1, 2}},   {MAX_UINT32, false, {1, 2}},
    };
    for (const auto& c : cases)
    {
        L list = listOf<L>({1, 2});
        // The cast puts the 5 into each element type, since the same cases run for all the number
        // lists.
        EXPECT_EQ(c.result, list.add(static_cast<ElementOf<L>>(5), c.position)) << c.position;
        EXPECT_EQ(c.after, numbersOf(list)) << c.position;
    }
}

TYPED_TEST(NumberList, AddsListsAtPositions)
{
    using L = TypeParam;
    // Unlike a single value, a list added at position 0 goes to the front: {5} at 0 gives {5, 1,
    // 2}. An empty list is accepted at any position, even 99, and changes nothing.
    const struct
    {
        std::vector<double> other;
        uint32 position;
        bool result;
        std::vector<double> after;
    } cases[] = {
        {{5}, 0, true, {5, 1, 2}}, {{5, 6}, 1, true, {1, 5, 6, 2}}, {{5}, 2, true, {1, 2, 5}},
        {{5}, 3, false, {1, 2}},   {{5, 6}, 99, false, {1, 2}},     {{}, 99, true, {1, 2}},
        {{}, 0, true, {1, 2}},
    };
    for (const auto& c : cases)
    {
        L list = listOf<L>({1, 2});
        L other;
        for (double number : c.other)
        {
            other.add(static_cast<ElementOf<L>>(number));
        }
        EXPECT_EQ(c.result, list.add(other, c.position)) << c.position;
        EXPECT_EQ(c.after, numbersOf(list)) << c.position;
        // The list that was added from must keep its own elements.
        EXPECT_EQ(c.other, numbersOf(other));
    }

    // Without a position, add(other) appends the whole list.
    L list = listOf<L>({1, 2});
    EXPECT_TRUE(list.add(listOf<L>({3, 4})));
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4}), numbersOf(list));
}

TYPED_TEST(NumberList, ErasesPositionsAndRanges)
{
    using L = TypeParam;
    using INDEX = typename L::INDEX;
    // The pair is first..last with last excluded: {1, 3} removes positions 1 and 2 and leaves {1},
    // and {0, 3} empties the list. An empty range inside the list succeeds, while a reversed range
    // or one reaching past size() is refused.
    const struct
    {
        uint32 first;
        uint32 last;
        bool result;
        std::vector<double> after;
    } ranges[] = {
        {1, 1, true, {1, 2, 3}}, {3, 3, false, {1, 2, 3}}, // a range from size() is refused even when empty
        {0, 3, true, {}},        {2, 1, false, {1, 2, 3}}, {0, 4, false, {1, 2, 3}},
        {1, 3, true, {1}},       {0, 1, true, {2, 3}},
    };
    for (const auto& r : ranges)
    {
        L list = listOf<L>({1, 2, 3});
        // Both bounds are wrapped in INDEX to pick the range overload.
        EXPECT_EQ(r.result, list.erase(INDEX(r.first), INDEX(r.last))) << r.first << ".." << r.last;
        EXPECT_EQ(r.after, numbersOf(list)) << r.first << ".." << r.last;
    }

    const struct
    {
        uint32 position;
        bool result;
        std::vector<double> after;
    } positions[] = {
        {0, true, {2, 3}},
        {2, true, {1, 2}},
        {3, false, {1, 2, 3}},
        {MAX_UINT32, false, {1, 2, 3}},
    };
    for (const auto& p : positions)
    {
        L list = listOf<L>({1, 2, 3});
        // Wrapping the number in INDEX selects erase-by-position, where 3 (equal to size) and
        // MAX_UINT32 are refused.
        EXPECT_EQ(p.result, list.erase(INDEX(p.position))) << p.position;
        EXPECT_EQ(p.after, numbersOf(list)) << p.position;
    }
}

// A plain number means a value: erase(1) removes the value 1, not position 1.
TYPED_TEST(NumberList, EraseOfANumberRemovesTheFirstEqualValue)
{
    using L = TypeParam;
    // In {5, 7, 1, 1} the first 1 sits at position 2, so erase(1) leaves {5, 7, 1}. A value that
    // is absent returns false and leaves the list as it was.
    L list = listOf<L>({5, 7, 1, 1});
    EXPECT_TRUE(list.erase(1));
    EXPECT_EQ((std::vector<double>{5, 7, 1}), numbersOf(list));
    EXPECT_FALSE(list.erase(9));
    EXPECT_EQ((std::vector<double>{5, 7, 1}), numbersOf(list));

    // The first 2 is at position 0, so it is the one removed, leaving {1, 2}.
    L twos = listOf<L>({2, 1, 2});
    EXPECT_TRUE(twos.erase(static_cast<ElementOf<L>>(2)));
    EXPECT_EQ((std::vector<double>{1, 2}), numbersOf(twos));
}

TYPED_TEST(NumberList, FindsFromAStartAndAlwaysSetsFound)
{
    using L = TypeParam;
    using INDEX = typename L::INDEX;
    using T = ElementOf<L>;
    // In {2, 1, 2}, the search includes its start position: looking for 2 from 1 skips position 0
    // and finds position 2. A start at or past size() returns false.
    const L list = listOf<L>({2, 1, 2});
    const struct
    {
        double value;
        uint32 start;
        bool result;
        uint32 found;
    } cases[] = {
        {2, 0, true, 0},  {2, 1, true, 2},  {2, 2, true, 2},           {2, 3, false, 0},
        {1, 2, false, 0}, {9, 0, false, 0}, {2, MAX_UINT32, false, 0},
    };
    for (const auto& c : cases)
    {
        // found starts at 77, so an expected 0 after a failed search proves that find wrote it
        // rather than leaving it alone.
        INDEX found(77);
        EXPECT_EQ(c.result, list.find(static_cast<T>(c.value), INDEX(c.start), found))
            << c.value << " from " << c.start;
        EXPECT_EQ(c.found, found.index) << c.value << " from " << c.start;
    }

    INDEX found(77);
    // The two-argument find searches from position 0.
    EXPECT_TRUE(list.find(static_cast<T>(1), found));
    EXPECT_EQ(1u, found.index);
    EXPECT_TRUE(list.contains(static_cast<T>(1)));
    EXPECT_FALSE(list.contains(static_cast<T>(9)));

    // start and found may be one object: the search starts where it pointed.
    INDEX cursor(1);
    // Start 1 is read before found is written: the 2 at position 0 is skipped and the result is 2.
    EXPECT_TRUE(list.find(static_cast<T>(2), cursor, cursor));
    EXPECT_EQ(2u, cursor.index);
}

TYPED_TEST(NumberList, UniqueKeepsFirstOccurrencesInOrder)
{
    using L = TypeParam;
    // Duplicates are dropped whether or not they are adjacent: {2, 9, 9, 2} keeps the first 2 and
    // the first 9, giving {2, 9}.
    const struct
    {
        std::vector<double> before;
        std::vector<double> after;
    } cases[] = {
        {{3, 1, 3, 2, 1}, {3, 1, 2}}, {{1, 1, 1}, {1}}, {{}, {}}, {{4, 5, 6}, {4, 5, 6}}, {{2, 9, 9, 2}, {2, 9}},
    };
    for (const auto& c : cases)
    {
        L list;
        for (double number : c.before)
        {
            list.add(static_cast<ElementOf<L>>(number));
        }
        list.unique();
        EXPECT_EQ(c.after, numbersOf(list));
    }
}

TYPED_TEST(NumberList, Reverses)
{
    using L = TypeParam;
    // Odd and even lengths both reverse; with an odd count the middle element stays in place, and
    // a palindrome comes out unchanged.
    const struct
    {
        std::vector<double> before;
        std::vector<double> after;
    } cases[] = {
        {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}}, {{1, 2, 3, 4}, {4, 3, 2, 1}}, {{7}, {7}}, {{}, {}}, {{3, 1, 3}, {3, 1, 3}},
    };
    for (const auto& c : cases)
    {
        L list;
        for (double number : c.before)
        {
            list.add(static_cast<ElementOf<L>>(number));
        }
        list.reverse();
        EXPECT_EQ(c.after, numbersOf(list));
    }
}

TYPED_TEST(NumberList, SubListReplacesTheOutputByARange)
{
    using L = TypeParam;
    // out starts as {9, 9, 9}. Each call returns true and leaves only the range in out. A count
    // past the end is clipped (start 3, count 5 gives {4}); a start at size() gives an empty out;
    // MAX_UINT32 for both start and count still gives an empty out.
    const L list = listOf<L>({1, 2, 3, 4});
    const struct
    {
        uint32 start;
        uint32 count;
        std::vector<double> out;
    } cases[] = {
        {1, 2, {2, 3}},       {3, 5, {4}}, {1, MAX_UINT32, {2, 3, 4}},
        {4, 1, {}},           {0, 0, {}},  {MAX_UINT32, MAX_UINT32, {}},
        {0, 4, {1, 2, 3, 4}},
    };
    for (const auto& c : cases)
    {
        L out = listOf<L>({9, 9, 9});
        EXPECT_TRUE(list.subList(out, c.start, c.count)) << c.start << "+" << c.count;
        EXPECT_EQ(c.out, numbersOf(out)) << c.start << "+" << c.count;
    }
    // subList reads the source list and does not change it.
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4}), numbersOf(list));
}

TYPED_TEST(NumberList, MinAndMaxByComparator)
{
    using L = TypeParam;
    using INDEX = typename L::INDEX;
    using T = ElementOf<L>;
    // NumericComparator counts its compare calls in calls, which the check below reads.
    NumericComparator<T> byValue;

    L list = listOf<L>({2, 1, 3, 1, 3});
    const L& view = list;
    INDEX minIndex(9);
    INDEX maxIndex(9);
    // In {2, 1, 3, 1, 3}, the minimum 1 is at positions 1 and 3 and the maximum 3 at positions 2
    // and 4; the expected results are the lower position of each pair.
    view.getMinMaxIndex(byValue, minIndex, maxIndex);
    // Equivalent elements: the lowest position wins.
    EXPECT_EQ(1u, minIndex.index);
    EXPECT_EQ(2u, maxIndex.index);
    // Five elements leave four after the first, and at two compares each that makes 8.
    EXPECT_EQ(8, byValue.calls); // twice per element after the first

    EXPECT_EQ(1u, list.getMinIndex(byValue).index);
    EXPECT_EQ(1u, view.getMinIndex(byValue).index);
    EXPECT_EQ(2u, list.getMaxIndex(byValue).index);
    EXPECT_EQ(2u, view.getMaxIndex(byValue).index);
    // min and max return pointers into the list's own storage, at the positions getMinIndex and
    // getMaxIndex report.
    EXPECT_EQ(&list[1], list.min(byValue));
    EXPECT_EQ(&list[1], view.min(byValue));
    EXPECT_EQ(&list[2], list.max(byValue));
    EXPECT_EQ(&list[2], view.max(byValue));

    // With one element, that element is both the minimum and the maximum, at index 0.
    L one = listOf<L>({5});
    one.getMinMaxIndex(byValue, minIndex, maxIndex);
    EXPECT_EQ(0u, minIndex.index);
    EXPECT_EQ(0u, maxIndex.index);
    EXPECT_EQ(&one[0], one.min(byValue));

    // On an empty list both indices are overwritten with 0, although no element is there, and min
    // and max return nullptr. A caller must check for nullptr and not trust the index.
    L empty;
    const L& emptyView = empty;
    minIndex = INDEX(9);
    maxIndex = INDEX(9);
    empty.getMinMaxIndex(byValue, minIndex, maxIndex);
    EXPECT_EQ(0u, minIndex.index);
    EXPECT_EQ(0u, maxIndex.index);
    EXPECT_EQ(0u, empty.getMinIndex(byValue).index);
    EXPECT_EQ(0u, empty.getMaxIndex(byValue).index);
    EXPECT_EQ(nullptr, empty.min(byValue));
    EXPECT_EQ(nullptr, emptyView.min(byValue));
    EXPECT_EQ(nullptr, empty.max(byValue));
    EXPECT_EQ(nullptr, emptyView.max(byValue));
}

// == and != compare element by element, but <, >, <= and >= compare sizes only. {9, 9} and {1, 1}
// have the same size, so <= and >= hold and < and > do not, and {1, 2} < {5, 6, 7} because 2 < 3.
TYPED_TEST(NumberList, EqualityByElementsOrderBySizeOnly)
{
    using L = TypeParam;
    const L a = listOf<L>({1, 2});
    EXPECT_TRUE(a == listOf<L>({1, 2}));
    EXPECT_FALSE(a != listOf<L>({1, 2}));
    EXPECT_FALSE(a == listOf<L>({2, 1}));
    EXPECT_TRUE(a != listOf<L>({2, 1}));
    EXPECT_FALSE(a == listOf<L>({1, 2, 3}));
    EXPECT_TRUE(L() == L());

    EXPECT_TRUE(a < listOf<L>({5, 6, 7}));
    EXPECT_FALSE(a > listOf<L>({5, 6, 7}));
    const L nines = listOf<L>({9, 9});
    const L ones = listOf<L>({1, 1});
    EXPECT_TRUE(nines <= ones);
    EXPECT_TRUE(nines >= ones);
    EXPECT_FALSE(nines < ones);
    EXPECT_FALSE(nines > ones);
}

// A copy made by construction or by assignment has its own storage: changing or clearing either
// list leaves the other as it was.
TYPED_TEST(NumberList, CopiesShareNothing)
{
    using L = TypeParam;
    L original = listOf<L>({1, 2});
    L copy(original);
    copy[0] = static_cast<ElementOf<L>>(8);
    copy.add(static_cast<ElementOf<L>>(3));
    EXPECT_EQ((std::vector<double>{1, 2}), numbersOf(original));

    L assigned = listOf<L>({7, 7, 7});
    assigned = original;
    EXPECT_EQ((std::vector<double>{1, 2}), numbersOf(assigned));
    original.clear();
    EXPECT_EQ((std::vector<double>{1, 2}), numbersOf(assigned));

    // operator+ is operator+=: it changes and returns the left list.
    L a = listOf<L>({1, 2});
    const L b = listOf<L>({3});
    // sum is bound to a reference, so taking its address shows that a + b returns a itself and not
    // a new list.
    L& sum = a + b;
    EXPECT_EQ(&a, &sum);
    EXPECT_EQ((std::vector<double>{1, 2, 3}), numbersOf(a));
    EXPECT_EQ((std::vector<double>{3}), numbersOf(b));
    EXPECT_EQ(&a, &(a += b));
    EXPECT_EQ((std::vector<double>{1, 2, 3, 3}), numbersOf(a));
}

// Every way of handing a list to itself works on what it held when the call began.
TYPED_TEST(NumberList, OperationsWithItself)
{
    using L = TypeParam;
    // Each case starts from {1, 2}. add(l, 1) inserts a copy of {1, 2} before position 1, giving
    // {1, 1, 2, 2}; add(l, 3) is refused because 3 > size. subList(l, 1, 1) replaces l by {2}, and
    // a start of 2, equal to size, empties it.
    const struct
    {
        const char* name;
        std::function<void(L&)> operation;
        std::vector<double> after;
    } cases[] = {
        {"operator=",
         [](L& l) {
             const L& same = l;
             l = same;
         },
         {1, 2}},
        {"operator+=", [](L& l) { l += l; }, {1, 2, 1, 2}},
        {"operator+", [](L& l) { EXPECT_EQ(&l, &(l + l)); }, {1, 2, 1, 2}},
        {"add(other)", [](L& l) { EXPECT_TRUE(l.add(l)); }, {1, 2, 1, 2}},
        {"add(other, 0)", [](L& l) { EXPECT_TRUE(l.add(l, 0)); }, {1, 2, 1, 2}},
        {"add(other, 1)", [](L& l) { EXPECT_TRUE(l.add(l, 1)); }, {1, 1, 2, 2}},
        {"add(other, 3)", [](L& l) { EXPECT_FALSE(l.add(l, 3)); }, {1, 2}},
        {"subList", [](L& l) { EXPECT_TRUE(l.subList(l, 1, 1)); }, {2}},
        {"subList past the end", [](L& l) { EXPECT_TRUE(l.subList(l, 2, 1)); }, {}},
        {"==",
         [](L& l) {
             const L& same = l;
             EXPECT_TRUE(l == same);
         },
         {1, 2}},
        {"add own element",
         [](L& l) {
             // Step by step: add(l[0]) appends 1, giving {1, 2, 1}; then l[1] is 2, and inserting
             // it at position 1 gives {1, 2, 2, 1}.
             EXPECT_TRUE(l.add(l[0]));
             EXPECT_TRUE(l.add(l[1], 1));
         },
         {1, 2, 2, 1}},
        {"erase own element", [](L& l) { EXPECT_TRUE(l.erase(l[1])); }, {1}},
    };
    for (const auto& c : cases)
    {
        L list = listOf<L>({1, 2});
        c.operation(list);
        EXPECT_EQ(c.after, numbersOf(list)) << c.name;

        // With room to spare the storage is not reallocated, and an insertion would read
        // elements it has already moved.
        L roomy = listOf<L>({1, 2, 0, 0, 0, 0, 0, 0});
        // The range 2..8, last excluded, removes the six zeros and leaves {1, 2}, like the plain
        // list above.
        roomy.erase(typename L::INDEX(2), typename L::INDEX(8));
        c.operation(roomy);
        EXPECT_EQ(c.after, numbersOf(roomy)) << c.name << " with room to spare";
    }

    // Large enough that the insertion reallocates the storage it would read from.
    L big;
    for (int i = 0; i < 1000; ++i)
    {
        big.add(static_cast<ElementOf<L>>(i % 100));
    }
    // Inserting all 1000 elements of big into itself at position 500 must copy what it held before
    // the call, even though the insertion grows the storage it reads from.
    big.add(big, 500);
    ASSERT_EQ(2000u, big.size());
    for (uint32 i = 0; i < 2000; ++i)
    {
        // Expected layout: positions 0–499 hold the original 0–499, 500–1499 the whole copied
        // list, and 1500–1999 the original 500–999. For example i = 1600 maps to source 600, whose
        // value is 600 % 100 = 0.
        const uint32 source = i < 500 ? i : (i < 1500 ? i - 500 : i - 1000);
        ASSERT_EQ(static_cast<ElementOf<L>>(source % 100), big[i]) << i;
    }
}

TYPED_TEST(NumberList, SortsAscending)
{
    using L = TypeParam;
    // Duplicates (the two 3s) must both survive the default ascending sort.
    L list = listOf<L>({5, 3, 9, 1, 3, 0, 100});
    list.sort();
    EXPECT_EQ((std::vector<double>{0, 1, 3, 3, 5, 9, 100}), numbersOf(list));

    L many;
    for (int i = 0; i < 3000; ++i)
    {
        // Taking the values modulo 101 gives 3000 elements with at most 101 distinct values, so
        // the sort meets many equal keys.
        many.add(static_cast<ElementOf<L>>((i * 7919) % 101));
    }
    const std::vector<double> before = numbersOf(many);
    many.sort();
    EXPECT_EQ(sorted(before), numbersOf(many));
}

TYPED_TEST(NumberList, SortsByComparator)
{
    using L = TypeParam;
    using T = ElementOf<L>;
    // Sorting by the reversed comparator must give exactly the ascending result read backwards,
    // for every size including 0 and 1.
    NumericComparator<T> byValue;
    qelReverseComparator descending(byValue);
    for (int size : {0, 1, 2, 3, 16, 17, 18, 100, 3000})
    {
        L list;
        for (int i = 0; i < size; ++i)
        {
            list.add(static_cast<T>((i * 7919) % 101));
        }
        const std::vector<double> ascending = sorted(numbersOf(list));
        list.sort(byValue);
        EXPECT_EQ(ascending, numbersOf(list)) << size;
        list.sort(descending);
        EXPECT_EQ(std::vector<double>(ascending.rbegin(), ascending.rend()), numbersOf(list)) << size;
    }
}

namespace
{
// Orders that break the rules a sort relies on. "Before when equal" claims that each of two equal
// elements goes before the other, which sends the standard library's sort past the array.
template <class T>
class BrokenComparator : public qelIComparator
{
public:
    // BeforeWhenEqual returns -1 for both orders of two equal values; AlwaysBefore and AlwaysAfter
    // give one answer for every pair; AlwaysIntMin returns the most negative int, whose negation
    // does not fit in an int; RandomSign answers -1, 0 or 1 at random, even for the same pair.
    enum Kind
    {
        BeforeWhenEqual,
        AlwaysBefore,
        AlwaysAfter,
        AlwaysIntMin,
        RandomSign,
    };

    explicit BrokenComparator(Kind kind) : mKind(kind) {}

    // The counter is mutable because compare is const; the test uses it to bound the work a sort
    // does.
    mutable long calls = 0;

    int compare(const void* a, const void* b) const override
    {
        ++calls;
        const T& x = *static_cast<const T*>(a);
        const T& y = *static_cast<const T*>(b);
        switch (mKind)
        {
        case BeforeWhenEqual:
            return x < y || x == y ? -1 : 1;
        case AlwaysBefore:
            return -1;
        case AlwaysAfter:
            return 1;
        case AlwaysIntMin:
            return INT_MIN;
        case RandomSign:
            // Each call advances mState by a multiply-and-add. The bits from 16 up, taken modulo
            // 3, give 0 to 2, and subtracting 1 maps that to -1, 0 or 1.
            mState = mState * 1103515245u + 12345u;
            return static_cast<int>((mState >> 16) % 3) - 1;
        }
        // Reached only by a kind outside the enum, which then compares as equal.
        return 0;
    }

private:
    Kind mKind;
    // Every comparator starts at 1, so each new Broken draws the same sequence of signs.
    mutable uint32 mState = 1;
};
} // namespace

// Any comparator leaves every element in the list exactly once, reads and writes nothing outside
// the storage (AddressSanitizer), and never degrades to quadratic work.
TYPED_TEST(NumberList, SortByABrokenComparatorKeepsEveryElement)
{
    using L = TypeParam;
    using T = ElementOf<L>;
    using Broken = BrokenComparator<T>;
    // Every broken kind is tried over many sizes and with 1, 3 or 101 distinct values. With 1
    // distinct value all elements are equal, which is the case that BeforeWhenEqual contradicts.
    for (auto kind :
         {Broken::BeforeWhenEqual, Broken::AlwaysBefore, Broken::AlwaysAfter, Broken::AlwaysIntMin, Broken::RandomSign})
    {
        for (int size : {0, 1, 2, 3, 16, 17, 33, 100, 1000})
        {
            for (int distinct : {1, 3, 101})
            {
                L list;
                for (int i = 0; i < size; ++i)
                {
                    list.add(static_cast<T>((i * 7919) % distinct));
                }
                // Only the values present are checked, as a sorted copy: with a broken comparator
                // no order can be expected, but nothing may be lost or duplicated.
                const std::vector<double> before = sorted(numbersOf(list));
                Broken broken(kind);
                list.sort(broken);
                EXPECT_EQ(before, sorted(numbersOf(list))) << kind << " " << size << " " << distinct;
                // The reversed comparator is checked too, so the sort meets the broken answers
                // with their signs flipped, including the INT_MIN case.
                qelReverseComparator reversed(broken);
                list.sort(reversed);
                EXPECT_EQ(before, sorted(numbersOf(list))) << kind << " " << size << " " << distinct;
            }
        }
        // For 20000 elements, log2 is about 14.29, so the limit is about 40 × 20000 × 14.29 ≈ 11.4
        // million calls, far below the 400 million of quadratic work.
        const int size = 20000;
        L big;
        for (int i = 0; i < size; ++i)
        {
            big.add(static_cast<T>(i % 7));
        }
        Broken broken(kind);
        big.sort(broken);
        const double nLogN = size * std::log2(static_cast<double>(size));
        EXPECT_LT(broken.calls, static_cast<long>(40 * nLogN)) << kind;
        EXPECT_EQ(static_cast<uint32>(size), big.size());
    }
}

TYPED_TEST(NumberList, RandomizeDrawsOncePerElementInDrawOrder)
{
    using L = TypeParam;
    using T = ElementOf<L>;
    // Orders and the generator's next word after the shuffle, for fixed seeds: each draw picks
    // one of the elements not yet placed, and exactly one draw is made per element.
    struct Case
    {
        uint32 seed;
        std::vector<double> start;
        std::vector<double> shuffled;
        uint32 next;
    };
    // The expected orders and next words are fixed results for these seeds. Any change in how
    // randomize draws, or how many words it takes, changes both columns.
    const Case cases[] = {
        {4242, {1, 2, 3, 4, 5, 6, 7, 8}, {7, 8, 6, 2, 4, 5, 1, 3}, 3357816699U},
        {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {5, 9, 8, 1, 4, 0, 2, 6, 3, 7}, 1484172013U},
        {4242, {5}, {5}, 3472777710U}, // a draw from one element still takes a word
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + ", " + std::to_string(c.start.size()) + " elements");
        L list;
        for (double number : c.start)
        {
            list.add(static_cast<T>(number));
        }
        seams::reseedRandomWord(c.seed);
        list.randomize();
        EXPECT_EQ(c.shuffled, numbersOf(list));
        // The word after the shuffle shows how many words randomize took from the generator.
        EXPECT_EQ(c.next, qelRandom::getUInt32());
        EXPECT_EQ(c.start, sorted(numbersOf(list))); // a permutation
    }

    // The first word after seeding 4242 is recorded, the generator is reseeded, and an empty list
    // is shuffled. The next word must equal the recorded one, so the empty shuffle took nothing.
    seams::reseedRandomWord(4242);
    const uint32 first = qelRandom::getUInt32();
    seams::reseedRandomWord(4242);
    L empty;
    empty.randomize();
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(first, qelRandom::getUInt32()); // no draw at all
}

TYPED_TEST(NumberListDeathTest, ReadingAtOrPastTheEndEndsTheProcess)
{
    using L = TypeParam;
    L list = listOf<L>({1, 2, 3});
    const L& view = list;
    // Both get and operator[] stop the process on an index at or past size(), with a message that
    // names the index and the size. MAX_UINT32 is printed as 4294967295; the brackets are escaped
    // because the pattern is a regular expression.
    EXPECT_DEATH((void)list.get(3), "index 3 is out of range \\(size 3\\)");
    EXPECT_DEATH((void)view.get(MAX_UINT32), "index 4294967295 is out of range \\(size 3\\)");
    EXPECT_DEATH((void)list[3], "index 3 is out of range");
    EXPECT_DEATH((void)view[4], "index 4 is out of range");
    L empty;
    // On an empty list even index 0 is out of range.
    EXPECT_DEATH((void)empty.get(0), "index 0 is out of range \\(size 0\\)");
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
using qeltest::slotOf;

// Runs only on x86-64 with GCC or Clang, as the #if requires. Overloaded members are picked by
// static_cast to their exact member-function type, since a bare &B::erase would be ambiguous. Each
// expected number pins where slotOf finds that member, from 2 for sort(comparator) to 33 for
// sort().
TYPED_TEST(NumberList, VirtualOperationsKeepTheDesignOrder)
{
    using L = TypeParam;
    using T = ElementOf<L>;
    using B = qelListT<L, T>;
    using I = typename L::INDEX;
    using C = const qelIComparator&;
    // The interface's sort and the list's sort(comparator) must give the same number, 2.
    EXPECT_EQ(2, slotOf(&qelISortable::sort));
    EXPECT_EQ(2, slotOf(static_cast<void (B::*)(C)>(&B::sort)));
    EXPECT_EQ(3, slotOf(&B::clear));
    EXPECT_EQ(4, slotOf(static_cast<bool (B::*)(const T&)>(&B::erase)));
    EXPECT_EQ(5, slotOf(static_cast<bool (B::*)(I, I)>(&B::erase)));
    EXPECT_EQ(6, slotOf(static_cast<bool (B::*)(I)>(&B::erase)));
    EXPECT_EQ(7, slotOf(&B::empty));
    EXPECT_EQ(8, slotOf(&B::size));
    EXPECT_EQ(9, slotOf(&B::reverse));
    EXPECT_EQ(10, slotOf(static_cast<bool (B::*)(const T&, I&) const>(&B::find)));
    EXPECT_EQ(11, slotOf(static_cast<bool (B::*)(const T&, const I&, I&) const>(&B::find)));
    EXPECT_EQ(12, slotOf(&B::contains));
    EXPECT_EQ(13, slotOf(static_cast<bool (B::*)(const L&)>(&B::add)));
    EXPECT_EQ(14, slotOf(static_cast<bool (B::*)(const L&, I)>(&B::add)));
    EXPECT_EQ(15, slotOf(static_cast<bool (B::*)(const T&)>(&B::add)));
    EXPECT_EQ(16, slotOf(static_cast<bool (B::*)(const T&, I)>(&B::add)));
    EXPECT_EQ(17, slotOf(static_cast<T& (B::*)(I)>(&B::get)));
    EXPECT_EQ(18, slotOf(static_cast<const T& (B::*)(I) const>(&B::get)));
    EXPECT_EQ(19, slotOf(&B::subList));
    EXPECT_EQ(20, slotOf(&B::randomize));
    EXPECT_EQ(21, slotOf(&B::unique));
    EXPECT_EQ(22, slotOf(static_cast<T* (B::*)(C)>(&B::min)));
    EXPECT_EQ(23, slotOf(static_cast<const T* (B::*)(C) const>(&B::min)));
    EXPECT_EQ(24, slotOf(static_cast<T* (B::*)(C)>(&B::max)));
    EXPECT_EQ(25, slotOf(static_cast<const T* (B::*)(C) const>(&B::max)));
    EXPECT_EQ(26, slotOf(static_cast<I (B::*)(C)>(&B::getMinIndex)));
    EXPECT_EQ(27, slotOf(static_cast<I (B::*)(C) const>(&B::getMinIndex)));
    EXPECT_EQ(28, slotOf(static_cast<I (B::*)(C)>(&B::getMaxIndex)));
    EXPECT_EQ(29, slotOf(static_cast<I (B::*)(C) const>(&B::getMaxIndex)));
    EXPECT_EQ(30, slotOf(&B::getMinMaxIndex));
    EXPECT_EQ(31, slotOf(static_cast<T& (B::*)(uint32)>(&B::operator[])));
    EXPECT_EQ(32, slotOf(static_cast<const T& (B::*)(uint32) const>(&B::operator[])));
    EXPECT_EQ(33, slotOf(static_cast<void (B::*)()>(&B::sort)));
}
#endif
