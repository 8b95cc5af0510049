// The comparators and the sort behind every list, called directly.

#include "qelIComparator.h"
#include "qelString.h"
#include "internal/qelComparatorAdaptor.h"
#include "internal/qelDefaultComparator.h"
#include "internal/qelReverseComparator.h"
#include "internal/qelSafeSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
// Answers a fixed result and remembers the addresses it was given.
class FixedComparator : public qelIComparator
{
public:
    explicit FixedComparator(int result) : mResult(result) {}

    // Mutable so the const compare can record its arguments; the tests read them back to check
    // which addresses a wrapper passed on, and in which order.
    mutable const void* lastA = nullptr;
    mutable const void* lastB = nullptr;

    int compare(const void* a, const void* b) const override
    {
        lastA = a;
        lastB = b;
        return mResult;
    }

private:
    int mResult;
};

struct StringCase
{
    const char* a;
    const char* b;
    int expected; // by the default comparator
};

// The tests compare exact values, so the default comparator answers -1, 0 or 1 here, not just any
// negative or positive number; "B" before "a" shows plain byte order with no folding of case, and
// the empty string precedes every other.
const StringCase kStringCases[] = {
    {"a", "b", -1},   {"b", "a", 1},  {"abc", "abc", 0}, {"", "", 0},      {"ab", "abc", -1},
    {"abc", "ab", 1}, {"B", "a", -1}, {"", "a", -1},     {"\xff", "a", 1}, // bytes compare unsigned
};
} // namespace

TEST(qelDefaultComparator, OrdersStringsAsTheirLessThan)
{
    const qelDefaultComparator<qelString> comparator;
    for (const StringCase& c : kStringCases)
    {
        const qelString a(c.a);
        const qelString b(c.b);
        // The comparator works on addresses of elements, so it is handed &a and &b, not the
        // strings.
        EXPECT_EQ(c.expected, comparator.compare(&a, &b)) << c.a << " : " << c.b;
    }
}

TEST(qelDefaultComparator, NullAddressesAreEquivalent)
{
    const qelDefaultComparator<qelString> comparator;
    const qelString a("a");
    // A null on either side, or on both, yields 0, and the reverse wrapper turns that 0 into 0 as
    // well.
    EXPECT_EQ(0, comparator.compare(nullptr, &a));
    EXPECT_EQ(0, comparator.compare(&a, nullptr));
    EXPECT_EQ(0, comparator.compare(nullptr, nullptr));

    const qelReverseComparator reverse(comparator);
    EXPECT_EQ(0, reverse.compare(nullptr, &a));
}

TEST(qelReverseComparator, ReversesItsInnerComparator)
{
    const qelDefaultComparator<qelString> natural;
    const qelReverseComparator reverse(natural);
    // Built from a reverse comparator, a reverse comparator reverses that one.
    const qelReverseComparator twice(reverse);
    // For each case reverse gives the negated answer and reversing twice restores the natural one:
    // "a" against "b" is -1, reversed 1, twice -1 again.
    for (const StringCase& c : kStringCases)
    {
        const qelString a(c.a);
        const qelString b(c.b);
        EXPECT_EQ(-c.expected, reverse.compare(&a, &b)) << c.a << " : " << c.b;
        EXPECT_EQ(c.expected, twice.compare(&a, &b)) << c.a << " : " << c.b;
    }
}

TEST(qelReverseComparator, NegatesEveryResultWithoutOverflow)
{
    const struct
    {
        int inner;
        int reversed;
    } cases[] = {
        {1, -1}, {-1, 1}, {0, 0}, {42, -42}, {INT_MAX, -INT_MAX}, {INT_MIN + 1, INT_MAX}, {INT_MIN, INT_MAX},
    };
    int x = 0;
    int y = 0;
    for (const auto& c : cases)
    {
        const FixedComparator inner(c.inner);
        const qelReverseComparator reverse(inner);
        EXPECT_EQ(c.reversed, reverse.compare(&x, &y)) << c.inner;
        // Same addresses, same order.
        EXPECT_EQ(&x, inner.lastA);
        EXPECT_EQ(&y, inner.lastB);
    }
}

TEST(ComparatorAdaptor, GoesBeforeExactlyWhenBelowZero)
{
    const struct
    {
        int result;
        bool before;
    } cases[] = {{-1, true}, {INT_MIN, true}, {0, false}, {1, false}, {INT_MAX, false}};
    const double x = 1.0;
    const double y = 2.0;
    for (const auto& c : cases)
    {
        const FixedComparator comparator(c.result);
        const ComparatorAdaptor before(comparator);
        // The adaptor takes the elements by reference and passes their addresses on in the same
        // order, as lastA and lastB show.
        EXPECT_EQ(c.before, before(x, y)) << c.result;
        EXPECT_EQ(&x, comparator.lastA);
        EXPECT_EQ(&y, comparator.lastB);
    }

    // Two equivalent elements: neither has to precede the other.
    const qelDefaultComparator<qelString> natural;
    const ComparatorAdaptor before(natural);
    const qelString a("same");
    const qelString b("same");
    EXPECT_FALSE(before(a, b));
    EXPECT_FALSE(before(b, a));
    EXPECT_TRUE(before(qelString("a"), qelString("b")));
}

namespace
{
// Inputs that stress the partitioning: runs, plateaus, saw teeth, and random data.
std::vector<std::vector<int>> shapes(std::size_t size)
{
    // Seeding by size makes the random shapes differ from size to size while every run sees the
    // same data.
    std::mt19937 engine(static_cast<unsigned>(size) + 7);
    std::vector<int> ascending(size), descending(size), equal(size, 5), organ(size), saw(size), random(size), few(size);
    for (std::size_t i = 0; i < size; ++i)
    {
        ascending[i] = static_cast<int>(i);
        descending[i] = static_cast<int>(size - i);
        // Rises to the middle and falls again: for size 4, min(i, 4 - i) gives 0, 1, 2, 1.
        organ[i] = static_cast<int>(std::min(i, size - i));
        saw[i] = static_cast<int>(i % 17);
        random[i] = static_cast<int>(engine());
        // Only the values 0, 1 and 2, so nearly every element has many duplicates.
        few[i] = static_cast<int>(engine() % 3);
    }
    return {ascending, descending, equal, organ, saw, random, few};
}
} // namespace

TEST(SafeSort, SortsLikeTheStandardSort)
{
    const auto less = [](int a, int b) { return a < b; };
    // From empty and single-element ranges up to thousands of elements, each size over every
    // shape.
    for (std::size_t size : {0, 1, 2, 3, 15, 16, 17, 18, 31, 64, 100, 1000, 4099})
    {
        for (std::vector<int> data : shapes(size))
        {
            std::vector<int> expected = data;
            std::sort(expected.begin(), expected.end());
            std::vector<int> intro = data;
            // The sort takes a half-open range of raw pointers and a less-than predicate; its
            // result must equal std::sort's, element for element.
            safesort::sort(intro.data(), intro.data() + intro.size(), less);
            EXPECT_EQ(expected, intro) << size;
            std::vector<int> heap = data;
            auto lessRef = less;
            // The heap sort is also checked on its own, over the same inputs.
            safesort::heapSort(heap.data(), heap.data() + heap.size(), lessRef);
            EXPECT_EQ(expected, heap) << size;
        }
    }
}

// The same sort over objects that own heap memory: a lost or doubled element would show as a
// leak or a double free (AddressSanitizer).
TEST(SafeSort, SortsStringsByComparator)
{
    const qelDefaultComparator<qelString> natural;
    const qelReverseComparator reverse(natural);
    const struct
    {
        const qelIComparator* comparator;
        std::vector<const char*> expected;
    } cases[] = {
        {&natural, {"a", "ab", "abc"}},
        {&reverse, {"abc", "ab", "a"}},
    };
    for (const auto& c : cases)
    {
        std::vector<qelString> strings = {qelString("ab"), qelString("a"), qelString("abc")};
        // ComparatorAdaptor turns the three-way qelIComparator into the less-than predicate the
        // sort expects.
        safesort::sort(strings.data(), strings.data() + strings.size(), ComparatorAdaptor(*c.comparator));
        ASSERT_EQ(c.expected.size(), strings.size());
        for (std::size_t i = 0; i < strings.size(); ++i)
        {
            EXPECT_STREQ(c.expected[i], strings[i].c_str()) << i;
        }
    }

    // Claims every pair goes before: any order, but every string once.
    const FixedComparator before(-1);
    std::vector<qelString> many;
    std::vector<std::string> expected;
    // 500 strings made from 50 texts, each text ten times.
    for (int i = 0; i < 500; ++i)
    {
        expected.push_back(std::to_string(i % 50));
        many.push_back(qelString(expected.back().c_str()));
    }
    safesort::sort(many.data(), many.data() + many.size(), ComparatorAdaptor(before));
    std::vector<std::string> texts;
    for (const qelString& s : many)
    {
        texts.push_back(s.c_str());
    }
    // The order is arbitrary here, so both sides are sorted with std::sort and compared as
    // collections: every text must appear exactly as often as it went in.
    std::sort(texts.begin(), texts.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, texts);
}
