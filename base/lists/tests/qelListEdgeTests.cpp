// What sets the lists of numbers apart from each other: their distinct types, the order of each
// number type, NaNs in the floating-point lists, and the calls the operations make through the
// virtual table.

#include "qelTestLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

using namespace QELLIB;
using qeltest::ElementOf;
using qeltest::listOf;
using qeltest::numbersOf;
using qeltest::NumericComparator;

// Lists over one element type stay distinct classes, each with its own INDEX.
static_assert(!std::is_same<qelListLong, qelListSInt32>::value && !std::is_same<qelListLong, qelListInt>::value &&
                  !std::is_same<qelListInt, qelListSInt32>::value,
              "int lists are distinct");
static_assert(!std::is_same<qelListUnsignedLong, qelListUInt32>::value &&
                  !std::is_same<qelListUnsignedInt, qelListUInt32>::value,
              "unsigned 32-bit lists are distinct");
static_assert(!std::is_same<qelListDouble, qelListFloat64>::value && !std::is_same<qelListFloat, qelListFloat32>::value,
              "floating-point lists are distinct");
// Each list's INDEX is a type of its own, even where two lists share an element type.
static_assert(!std::is_same<qelListLong::INDEX, qelListSInt32::INDEX>::value &&
                  !std::is_same<qelListDouble::INDEX, qelListFloat64::INDEX>::value,
              "each list has its own INDEX");
// A reference to one list cannot bind as a reference to its same-element twin, so overloads taking
// either stay apart.
static_assert(!std::is_convertible<const qelListLong&, const qelListSInt32&>::value &&
                  !std::is_convertible<const qelListDouble&, const qelListFloat64&>::value,
              "one list is not usable as another");
static_assert(std::is_base_of<qelISortable, qelListDouble>::value, "every list is sortable");
// A Windows long is 32 bits: the lists named after it hold sint32 and uint32.
static_assert(std::is_same<ElementOf<qelListLong>, sint32>::value &&
                  std::is_same<ElementOf<qelListUnsignedLong>, uint32>::value,
              "long lists hold 32-bit values");
static_assert(std::is_same<ElementOf<qelListDouble>, float64>::value &&
                  std::is_same<ElementOf<qelListFloat>, float32>::value &&
                  std::is_same<ElementOf<qelListSInt8>, sint8>::value &&
                  std::is_same<ElementOf<qelListUInt64>, uint64>::value,
              "element types");
// The implicit conversion lets calls such as add(7, 1) and subList(out, 1, 5) pass plain numbers
// as positions.
static_assert(std::is_convertible<uint32, qelListUInt32::INDEX>::value, "a position converts implicitly");
// Nothing but the position is stored: INDEX has the size of one uint32.
static_assert(sizeof(qelListUInt8::INDEX) == sizeof(uint32), "INDEX is one 32-bit position");

namespace
{
// Adds the values in order, sorts with the list's own order and checks each element against the
// expected sequence; the size check comes first so that a short list stops the test before it
// indexes past its end.
template <class L>
void expectSortsTo(std::initializer_list<ElementOf<L>> before, std::initializer_list<ElementOf<L>> after)
{
    L list;
    for (const auto& value : before)
    {
        list.add(value);
    }
    list.sort();
    ASSERT_EQ(after.size(), list.size());
    uint32 i = 0;
    for (const auto& value : after)
    {
        EXPECT_EQ(value, list[i]) << i;
        ++i;
    }
}
} // namespace

TEST(qelListNumbers, SortUsesTheOrderOfEachNumberType)
{
    // Signed extremes must come out from the most negative up.
    expectSortsTo<qelListSInt8>({127, -128, 0}, {-128, 0, 127});
    expectSortsTo<qelListUInt8>({255, 0, 128}, {0, 128, 255});
    expectSortsTo<qelListUInt32>({4294967295u, 1}, {1, 4294967295u});
    // 2147483648 has the top bit set: a signed comparison would put it first, while the unsigned
    // order puts it between 0 and the maximum.
    expectSortsTo<qelListUnsignedLong>({MAX_UINT32, 0, 2147483648u}, {0, 2147483648u, MAX_UINT32});
    expectSortsTo<qelListSInt16>({MAX_SINT16, MIN_SINT16, -1}, {MIN_SINT16, -1, MAX_SINT16});
    expectSortsTo<qelListLong>({MAX_SINT32, MIN_SINT32, 0}, {MIN_SINT32, 0, MAX_SINT32});
    expectSortsTo<qelListSInt64>({MAX_SINT64, MIN_SINT64, -1}, {MIN_SINT64, -1, MAX_SINT64});
    expectSortsTo<qelListUInt64>({MAX_UINT64, 0, 1ULL << 63}, {0, 1ULL << 63, MAX_UINT64});
    // MIN_FLOAT64 lands after -0.5, so it is not the most negative value; -MAX_FLOAT64 is the one
    // that sorts first.
    expectSortsTo<qelListDouble>({1e300, -MAX_FLOAT64, -0.5, MIN_FLOAT64}, {-MAX_FLOAT64, -0.5, MIN_FLOAT64, 1e300});
    // Infinities take their places at the ends like any other value.
    expectSortsTo<qelListFloat>(
        {std::numeric_limits<float>::infinity(), -1.5f, -std::numeric_limits<float>::infinity()},
        {-std::numeric_limits<float>::infinity(), -1.5f, std::numeric_limits<float>::infinity()});
}

namespace
{
template <class L>
class FloatList : public ::testing::Test
{
};
// Every typed test below runs once for each list in qeltest::FloatLists.
TYPED_TEST_SUITE(FloatList, qeltest::FloatLists);

template <class T>
T nan()
{
    return std::numeric_limits<T>::quiet_NaN();
}
} // namespace

// A NaN equals nothing, not even itself.
TYPED_TEST(FloatList, NaNEqualsNothing)
{
    using L = TypeParam;
    using T = ElementOf<L>;
    L list = listOf<L>({1, 2});
    list.add(nan<T>());
    const L& same = list;
    // Once the list holds a NaN it does not equal itself, and != reports the opposite.
    EXPECT_FALSE(list == same);
    EXPECT_TRUE(list != same);
    EXPECT_FALSE(list.contains(nan<T>()));
    // found starts at 7 to show that a miss resets it to 0 rather than leaving it alone.
    typename L::INDEX found(7);
    EXPECT_FALSE(list.find(nan<T>(), found));
    EXPECT_EQ(0u, found.index);
    EXPECT_FALSE(list.erase(nan<T>()));
    // No erase succeeded, so all three elements remain.
    EXPECT_EQ(3u, list.size());

    L nans;
    nans.add(nan<T>());
    nans.add(nan<T>());
    // Neither NaN finds the other, so unique treats them as different and keeps both.
    nans.unique();
    EXPECT_EQ(2u, nans.size());
}

// Facing elements that compare equal keep their places; a pair holding a NaN always swaps.
TYPED_TEST(FloatList, ReverseSwapsOnlyUnequalPairs)
{
    using L = TypeParam;
    using T = ElementOf<L>;
    L zeros;
    zeros.add(static_cast<T>(0.0));
    // 0.0 and -0.0 compare equal, so reverse leaves them in place; signbit tells them apart where
    // == cannot.
    zeros.add(static_cast<T>(-0.0));
    zeros.reverse();
    EXPECT_FALSE(std::signbit(zeros[0]));
    EXPECT_TRUE(std::signbit(zeros[1]));

    L withNaN;
    withNaN.add(nan<T>());
    withNaN.add(static_cast<T>(1));
    // NaN against 1 is unequal, so this pair is swapped.
    withNaN.reverse();
    EXPECT_EQ(static_cast<T>(1), withNaN[0]);
    EXPECT_TRUE(std::isnan(withNaN[1]));
}

// sort() puts the NaNs last and orders the rest; nothing is lost (AddressSanitizer watches the
// sort of the rest).
TYPED_TEST(FloatList, SortPutsNaNsLast)
{
    using L = TypeParam;
    using T = ElementOf<L>;
    L list;
    for (int i = 0; i < 2000; ++i)
    {
        // Every fifth element is a NaN, 400 in all; the others are whole numbers from -50 to 50,
        // as (i * 7919) % 101 falls between 0 and 100.
        list.add(i % 5 == 0 ? nan<T>() : static_cast<T>((i * 7919) % 101 - 50));
    }
    // Both zeros are added; they compare equal, so the element-wise check below accepts them in
    // either order.
    list.add(static_cast<T>(-0.0));
    list.add(static_cast<T>(0.0));
    std::vector<T> numbers;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        if (!std::isnan(list[i]))
        {
            numbers.push_back(list[i]);
        }
    }
    // The expected order is std::sort over the numbers alone, without the NaNs.
    std::sort(numbers.begin(), numbers.end());

    list.sort();
    // 2000 elements from the loop plus the two zeros.
    ASSERT_EQ(2002u, list.size());
    for (uint32 i = 0; i < numbers.size(); ++i)
    {
        ASSERT_EQ(numbers[i], list[i]) << i;
    }
    // Every place after the numbers must hold a NaN, so no NaN is lost or moved into the middle.
    for (uint32 i = static_cast<uint32>(numbers.size()); i < list.size(); ++i)
    {
        ASSERT_TRUE(std::isnan(list[i])) << i;
    }
}

// A comparator that finds a NaN equivalent to every number is no order at all; the sort keeps
// every element anyway.
TYPED_TEST(FloatList, SortByComparatorWithNaNsKeepsEveryElement)
{
    using L = TypeParam;
    using T = ElementOf<L>;
    L list;
    for (int i = 0; i < 3000; ++i)
    {
        // Every third element is a NaN, 1000 in all, among values from 0 to 100.
        list.add(i % 3 == 0 ? nan<T>() : static_cast<T>((i * 7919) % 101));
    }
    std::vector<T> before;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        before.push_back(list[i]);
    }
    NumericComparator<T> naive;
    list.sort(naive);
    std::vector<T> after;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        after.push_back(list[i]);
    }
    const auto isNaN = [](T x) { return std::isnan(x); };
    // The NaN counts must match and the remaining numbers must be the same collection; the order
    // the sort produced is not checked.
    EXPECT_EQ(std::count_if(before.begin(), before.end(), isNaN), std::count_if(after.begin(), after.end(), isNaN));
    before.erase(std::remove_if(before.begin(), before.end(), isNaN), before.end());
    after.erase(std::remove_if(after.begin(), after.end(), isNaN), after.end());
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
}

namespace
{
// Records every virtual operation called on it, then forwards to the list.
class SpyList : public qelListInt
{
public:
    // The log is kept by pointer and shared with other spies, so it must outlive them; mName
    // prefixes each entry to tell the lists apart.
    SpyList(const std::string& name, std::vector<std::string>& log) : mName(name), mLog(&log) {}

    void clear() override
    {
        note("clear");
        qelListInt::clear();
    }
    bool erase(const int& value) override
    {
        note("erase value");
        return qelListInt::erase(value);
    }
    bool erase(INDEX first, INDEX last) override
    {
        note("erase range");
        return qelListInt::erase(first, last);
    }
    bool erase(INDEX index) override
    {
        note("erase index");
        return qelListInt::erase(index);
    }
    uint32 size() const override
    {
        note("size");
        return qelListInt::size();
    }
    void reverse() override
    {
        note("reverse");
        qelListInt::reverse();
    }
    bool find(const int& value, INDEX& found) const override
    {
        note("find");
        return qelListInt::find(value, found);
    }
    bool find(const int& value, const INDEX& start, INDEX& found) const override
    {
        note("find from");
        return qelListInt::find(value, start, found);
    }
    bool contains(const int& value) const override
    {
        note("contains");
        return qelListInt::contains(value);
    }
    bool add(const qelListInt& other) override
    {
        note("add list");
        return qelListInt::add(other);
    }
    bool add(const qelListInt& other, INDEX index) override
    {
        note("add list at");
        return qelListInt::add(other, index);
    }
    bool add(const int& value) override
    {
        note("add");
        return qelListInt::add(value);
    }
    bool add(const int& value, INDEX index) override
    {
        note("add at");
        return qelListInt::add(value, index);
    }
    int& get(INDEX index) override
    {
        note("get");
        return qelListInt::get(index);
    }
    const int& get(INDEX index) const override
    {
        note("get const");
        return qelListInt::get(index);
    }
    bool subList(qelListInt& out, INDEX start, uint32 count) const override
    {
        note("subList");
        return qelListInt::subList(out, start, count);
    }
    void randomize() override
    {
        note("randomize");
        qelListInt::randomize();
    }
    void unique() override
    {
        note("unique");
        qelListInt::unique();
    }
    // The using declarations below keep any other base overloads of min and getMinIndex visible,
    // which this override would otherwise hide.
    int* min(const qelIComparator& comparator) override
    {
        note("min");
        return qelListInt::min(comparator);
    }
    INDEX getMinIndex(const qelIComparator& comparator) const override
    {
        note("getMinIndex const");
        return qelListInt::getMinIndex(comparator);
    }
    void getMinMaxIndex(const qelIComparator& comparator, INDEX& minIndex, INDEX& maxIndex) const override
    {
        note("getMinMaxIndex");
        qelListInt::getMinMaxIndex(comparator, minIndex, maxIndex);
    }
    int& operator[](uint32 index) override
    {
        note("[]");
        return qelListInt::operator[](index);
    }
    const int& operator[](uint32 index) const override
    {
        note("[] const");
        return qelListInt::operator[](index);
    }

    using qelListInt::getMinIndex;
    using qelListInt::min;

private:
    // Const so that the const overrides can log too; the log is reached through a pointer, which a
    // const method may still push into.
    void note(const char* what) const { mLog->push_back(mName + what); }

    std::string mName;
    std::vector<std::string>* mLog;
};
} // namespace

// The operations reach each other through the virtual table, in the design's order, so a derived
// list that replaces one changes its callers too.
TEST(qelListCalls, OperationsCallEachOtherVirtually)
{
    std::vector<std::string> log;
    SpyList a("", log);
    // The "out." prefix marks the calls made on the list that subList fills.
    SpyList out("out.", log);
    NumericComparator<int> byValue;
    // A plain qelListInt, so the calls made on it leave no trace; only a and out record.
    const qelListInt plain = listOf<qelListInt>({9});

    const struct
    {
        const char* name;
        // The content the spy holds before the operation runs.
        std::vector<int> start;
        std::function<void()> operation;
        // Reading the traces: contains goes through find and its start-position form, which reads
        // size; erasing a value finds it and then erases by index; adding a list inserts it at the
        // end; assignment clears and then adds; subList with start 1 and count 5 over {1, 5, 6}
        // copies only the two elements up to the end; randomize takes elements out one at a time
        // with get and erase by index until the list is empty, then adds the collected list back.
        std::vector<std::string> calls;
    } cases[] = {
        {"[]", {1, 5}, [&] { (void)a[1]; }, {"[]", "get"}},
        {"[] const", {1, 5}, [&] { (void)static_cast<const SpyList&>(a)[1]; }, {"[] const", "get const"}},
        {"contains", {1, 5}, [&] { a.contains(5); }, {"contains", "find", "find from", "size"}},
        {"erase value",
         {1, 5},
         [&] { a.erase(5); },
         {"erase value", "find", "find from", "size", "erase index", "size"}},
        {"erase range", {1, 5}, [&] { a.erase(qelListInt::INDEX(0), qelListInt::INDEX(1)); }, {"erase range", "size"}},
        {"add at 0", {1, 5}, [&] { a.add(7, 0); }, {"add at", "add"}},
        {"add at 1", {1, 5}, [&] { a.add(7, 1); }, {"add at", "size"}},
        {"add list", {1, 5}, [&] { a.add(plain); }, {"add list", "size", "add list at", "size", "size"}},
        {"operator=",
         {1, 5},
         [&] { static_cast<qelListInt&>(a) = plain; },
         {"clear", "add list", "size", "add list at", "size", "size"}},
        {"operator+=", {1, 5}, [&] { a += plain; }, {"add list", "size", "add list at", "size", "size"}},
        {"reverse", {1, 5}, [&] { a.reverse(); }, {"reverse", "size"}},
        {"==",
         {1, 5},
         [&] {
             (void)(a == listOf<qelListInt>({1, 5}));
         },
         {"size", "size", "get const", "size", "get const", "size"}},
        {"<", {1, 5}, [&] { (void)(a < plain); }, {"size"}},
        {"getMinIndex",
         {1, 5},
         [&] { static_cast<const SpyList&>(a).getMinIndex(byValue); },
         {"getMinIndex const", "getMinMaxIndex", "size", "get const", "get const"}},
        {"min",
         {1, 5},
         [&] { a.min(byValue); },
         {"min", "size", "getMinMaxIndex", "size", "get const", "get const", "get"}},
        {"subList",
         {1, 5, 6},
         [&] { a.subList(out, 1, 5); },
         {"subList", "size", "out.clear", "get const", "out.add", "get const", "out.add"}},
        {"unique",
         {1, 1},
         [&] { a.unique(); },
         {"unique", "size", "get", "find", "find from", "size", "get", "find", "find from", "size", "erase index",
          "size"}},
        {"randomize",
         {1, 5},
         [&] { a.randomize(); },
         {"randomize", "size", "get", "erase index", "size", "size", "get", "erase index", "size", "size", "add list",
          "size", "add list at", "size", "size"}},
    };
    for (const auto& c : cases)
    {
        // Setup calls the base directly and the log is cleared afterwards, so each case records
        // only the calls of its own operation.
        a.qelListInt::clear();
        for (int value : c.start)
        {
            a.qelListInt::add(value);
        }
        log.clear();
        c.operation();
        EXPECT_EQ(c.calls, log) << c.name;
    }
}
