// The lists of objects: what the element class decides (equality, the order of sort()) and how
// elements are copied, for strings, memory blocks, months and weekdays.

#include "qelListMemoryBlock.h"
#include "qelListMonth.h"
#include "qelListString.h"
#include "qelListWeekDay.h"
#include "qelMemoryBlock.h"
#include "qelMonth.h"
#include "qelString.h"
#include "qelTestTexts.h"
#include "qelWeekDay.h"
#include "internal/qelDefaultComparator.h"
#include "internal/qelListTImpl.h"
#include "internal/qelReverseComparator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

using namespace QELLIB;

static_assert(std::is_base_of<qelISortable, qelListString>::value && std::is_base_of<qelISortable, qelListMonth>::value,
              "every list is sortable");
// These answer references or pointers into the list rather than copies, which is what lets tests
// below compare element addresses from min and change elements in place through [].
static_assert(std::is_same<qelString&, decltype(std::declval<qelListString&>().get(0))>::value &&
                  std::is_same<const qelMemoryBlock*, decltype(std::declval<const qelListMemoryBlock&>().min(
                                                          std::declval<const qelIComparator&>()))>::value &&
                  std::is_same<const qelWeekDay&, decltype(std::declval<const qelListWeekDay&>()[0])>::value,
              "get, operator[] and min hand out the element objects");
// Each list type has its own INDEX, so an index made for one list type cannot be passed to
// another.
static_assert(!std::is_same<qelListMonth::INDEX, qelListWeekDay::INDEX>::value, "each list has its own INDEX");

namespace
{
// Each add receives a temporary qelString; the list keeps its own copy.
qelListString strings(std::initializer_list<const char*> texts)
{
    qelListString list;
    for (const char* text : texts)
    {
        list.add(qelString(text));
    }
    return list;
}

// The whole bytes of a string, also those from a NUL on.
std::string bytesOf(const qelString& text)
{
    // Reads size() bytes from c_str() instead of stopping at the first NUL, so bytes appended
    // after an embedded NUL can be checked.
    return std::string(text.c_str(), text.size());
}

// E is the element type that get(0) hands out, with its reference removed, so one helper builds
// lists of months and of weekdays from plain integers.
template <class L>
L enumsOf(std::initializer_list<int> values)
{
    using E = std::remove_reference_t<decltype(std::declval<L&>().get(0))>;
    L list;
    for (int value : values)
    {
        list.add(E(value));
    }
    return list;
}

template <class L>
std::vector<int> valuesOf(const L& list)
{
    std::vector<int> values;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        values.push_back(list[i].getValue());
    }
    return values;
}
} // namespace

// 'B' sorts before 'a' and 'b'; a prefix precedes its longer texts; bytes 0x80 and 0xff follow
// 0x7f, which holds only if bytes compare as unsigned; the last cases cover duplicates and the
// empty list.
TEST(qelListString, SortOrdersBytesUnsigned)
{
    const struct
    {
        std::vector<const char*> before;
        std::vector<std::string> after;
    } cases[] = {
        {{"b", "B", "a"}, {"B", "a", "b"}},
        {{"ab", "a", "abc", ""}, {"", "a", "ab", "abc"}},
        {{"\xff", "a", "\x80", "\x7f"}, {"a", "\x7f", "\x80", "\xff"}},
        // Texts that share their first eight bytes, or differ right at or after them.
        {{"abcdefghj", "abcdefgh", "abcdefghi", "abcdefg", "abcdefgi", "abcdefgh\xff", "abcdefghij"},
         {"abcdefg", "abcdefgh", "abcdefghi", "abcdefghij", "abcdefghj", "abcdefgh\xff", "abcdefgi"}},
        {{"x", "x", "x"}, {"x", "x", "x"}},
        {{}, {}},
    };
    for (const auto& c : cases)
    {
        qelListString list;
        for (const char* text : c.before)
        {
            list.add(qelString(text));
        }
        list.sort();
        EXPECT_EQ(c.after, qeltest::textsOf(list));
    }
}

// sort() must agree with qelString's < also where that < reads one side whole and the other up
// to its first NUL: the pairs are built with NUL bytes inside.
TEST(qelListString, SortAgreesWithTheStringLessThan)
{
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"a", "b"},
        {std::string("a\0z", 3), "a"},
        {std::string("a\0z", 3), "a\x01"},
        {std::string("ab\0", 3), std::string("a\0\xff", 3)},
        {std::string("\0", 1), ""},
        {std::string("\0b", 2), "a"},
        {std::string("abcdefgh\0", 9), "abcdefgh"},
        {std::string("abcdefgh\0z", 10), "abcdefgh\x01"},
        {std::string("abcdefg\0h", 9), "abcdefg"},
        {"abcdefghijklmnop", "abcdefghijklmnoq"},
        {"abcdefghijklmnop", "abcdefghijklmno"},
    };
    for (const auto& pair : pairs)
    {
        // Each pair is tried in both orders, so a < that favoured its left or right operand would
        // show.
        for (bool swapped : {false, true})
        {
            const std::string& a = swapped ? pair.second : pair.first;
            const std::string& b = swapped ? pair.first : pair.second;
            qelListString list;
            // The elements are filled by appending bytes, because a qelString built from a C
            // string would stop at the first NUL.
            list.add(qelString());
            list.add(qelString());
            for (char byte : a)
            {
                list[0] += byte;
            }
            for (char byte : b)
            {
                list[1] += byte;
            }
            ASSERT_EQ(a, bytesOf(list[0]));
            ASSERT_EQ(b, bytesOf(list[1]));
            const bool firstBefore = list[0] < list[1];
            const bool secondBefore = list[1] < list[0];
            // < may not hold both ways; if neither side is less, the checks below accept either
            // order.
            ASSERT_FALSE(firstBefore && secondBefore);
            // What a copy keeps: the text up to the first NUL.
            const std::string first = list[0].c_str();
            const std::string second = list[1].c_str();
            // Only the element sorted first is compared, and only against the side that < ranks
            // lower.
            list.sort();
            const std::string sortedFirst = list[0].c_str();
            if (firstBefore)
            {
                EXPECT_EQ(first, sortedFirst) << first << " / " << second;
            }
            if (secondBefore)
            {
                EXPECT_EQ(second, sortedFirst) << first << " / " << second;
            }
        }
    }
}

TEST(qelListString, SortMatchesTheStandardOrderOnManyTexts)
{
    // Few letters and long shared heads, so that many comparisons go past the eighth byte.
    std::mt19937 engine(77);
    std::vector<std::string> reference;
    qelListString list;
    for (int i = 0; i < 3000; ++i)
    {
        // Every third text starts with the same eight bytes, and the four-byte alphabet includes
        // 0x01 and 0xfe; std::sort on std::string compares bytes as unsigned char, which gives the
        // reference order.
        std::string text = (i % 3 == 0) ? "prefix--" : "";
        const int length = static_cast<int>(engine() % 14);
        for (int k = 0; k < length; ++k)
        {
            text += static_cast<char>("ab\x01\xfe"[engine() % 4]);
        }
        reference.push_back(text);
        list.add(qelString(text.c_str()));
    }
    std::sort(reference.begin(), reference.end());
    list.sort();
    EXPECT_EQ(reference, qeltest::textsOf(list));
    // A sorted list sorts to itself.
    list.sort();
    EXPECT_EQ(reference, qeltest::textsOf(list));
}

TEST(qelListString, SortsByTheDefaultAndTheReverseComparator)
{
    // reverse flips the natural order, and twice reverses reverse, which gives the natural order
    // back.
    const qelDefaultComparator<qelString> natural;
    const qelReverseComparator reverse(natural);
    const qelReverseComparator twice(reverse);

    qelListString list = strings({"ab", "a", "abc"});
    list.sort(reverse);
    EXPECT_EQ((std::vector<std::string>{"abc", "ab", "a"}), qeltest::textsOf(list));
    list.sort(natural);
    EXPECT_EQ((std::vector<std::string>{"a", "ab", "abc"}), qeltest::textsOf(list));
    list.sort(reverse);
    // Sorting by reverse and then by twice must end in natural order, whatever order the list had
    // before.
    list.sort(twice);
    EXPECT_EQ((std::vector<std::string>{"a", "ab", "abc"}), qeltest::textsOf(list));

    // The order of folders before their contents, and of contents before their folders.
    qelListString paths = strings({"/d/b", "/d", "/d/a/x", "/e", "/d/a"});
    // "/d" comes before "/d/a" because a prefix sorts first; reversing puts the contents before
    // their folders.
    paths.sort(natural);
    EXPECT_EQ((std::vector<std::string>{"/d", "/d/a", "/d/a/x", "/d/b", "/e"}), qeltest::textsOf(paths));
    paths.sort(reverse);
    EXPECT_EQ((std::vector<std::string>{"/e", "/d/b", "/d/a/x", "/d/a", "/d"}), qeltest::textsOf(paths));

    const qelListString bytes = strings({"b", "B", "a", "B"});
    // natural's smallest is "B", held at indices 1 and 3; min answers the address of the one at 1.
    // max(natural) and min(reverse) both answer "b" at 0, and getMaxIndex(reverse) finds the first
    // "B".
    EXPECT_EQ(&bytes[1], bytes.min(natural)); // the first of two equal smallest
    EXPECT_EQ(&bytes[0], bytes.max(natural));
    EXPECT_EQ(&bytes[0], bytes.min(reverse));
    EXPECT_EQ(1u, bytes.getMaxIndex(reverse).index);
    // On an empty list min and max answer nullptr instead of an element.
    EXPECT_EQ(nullptr, qelListString().min(natural));
    EXPECT_EQ(nullptr, qelListString().max(reverse));
}

TEST(qelListString, EqualityIsTheTextCaseSensitive)
{
    const qelListString abc = strings({"abc"});
    // found starts at 5, and the check after the miss expects it at 0.
    qelListString::INDEX found(5);
    EXPECT_FALSE(abc.find(qelString("ABC"), found));
    EXPECT_EQ(0u, found.index);
    EXPECT_TRUE(abc.contains(qelString("abc")));
    // contains also takes a C string.
    EXPECT_TRUE(abc.contains("abc"));
    EXPECT_FALSE(abc.contains("ab"));

    qelListString repeated = strings({"x", "y", "x", "x"});
    qelListString erased = repeated;
    // erase removes only the first "x" of three, and answers false when no element matches.
    EXPECT_TRUE(erased.erase(qelString("x")));
    EXPECT_EQ((std::vector<std::string>{"y", "x", "x"}), qeltest::textsOf(erased));
    EXPECT_FALSE(erased.erase(qelString("X")));
    // unique keeps the first of each text and their order: {x, y, x, x} becomes {x, y}.
    repeated.unique();
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), qeltest::textsOf(repeated));
    // The search starts at index 1, skipping the "x" at 0, and finds the one at 2.
    EXPECT_TRUE(strings({"x", "y", "x"}).find(qelString("x"), 1, found));
    EXPECT_EQ(2u, found.index);

    // As these cases show, list < ranks by size: a one-element list is less than any two-element
    // one, while two equal-sized lists that differ only in text are neither less.
    EXPECT_FALSE(strings({"a", "b"}) == strings({"a", "B"}));
    EXPECT_TRUE(strings({"a", "b"}) != strings({"a", "B"}));
    EXPECT_FALSE(strings({"a", "b"}) < strings({"a", "B"}));
    EXPECT_FALSE(strings({"a", "B"}) < strings({"a", "b"}));
    EXPECT_TRUE(strings({"a", "b"}) == strings({"a", "b"}));
    EXPECT_TRUE(strings({"zzz"}) < strings({"a", "b"}));
}

// An odd count keeps its middle element in place; an even count and the empty list are covered
// too.
TEST(qelListString, Reverses)
{
    const struct
    {
        std::vector<const char*> before;
        std::vector<std::string> after;
    } cases[] = {
        {{"a", "b", "c"}, {"c", "b", "a"}},
        {{"a", "a"}, {"a", "a"}},
        {{"a", "b", "a"}, {"a", "b", "a"}},
        {{"a", "b", "c", "d"}, {"d", "c", "b", "a"}},
        {{}, {}},
    };
    for (const auto& c : cases)
    {
        qelListString list;
        for (const char* text : c.before)
        {
            list.add(qelString(text));
        }
        list.reverse();
        EXPECT_EQ(c.after, qeltest::textsOf(list));
    }
}

// Every element is a copy the list owns; moving, removing and copying them must neither lose nor
// double an allocation (AddressSanitizer).
TEST(qelListString, OwnsCopiesOfItsTexts)
{
    qelString text("kept");
    qelListString list;
    list.add(text);
    text = "changed";
    list[0] += "!";
    EXPECT_STREQ("changed", text.c_str());
    EXPECT_EQ((std::vector<std::string>{"kept!"}), qeltest::textsOf(list));

    // The copy holds its own elements, so changing its first text leaves list alone.
    qelListString copy(list);
    copy[0] = "copy";
    EXPECT_EQ((std::vector<std::string>{"kept!"}), qeltest::textsOf(list));

    const qelListString& same = list;
    // Self-assignment must keep the element, not free it before copying it back.
    list = same;
    EXPECT_EQ((std::vector<std::string>{"kept!"}), qeltest::textsOf(list));
    qelListString more = strings({"m"});
    // + appends into its left operand and answers that operand; the right-hand list stays as it
    // was.
    qelListString& sum = list + more;
    EXPECT_EQ(&list, &sum);
    EXPECT_EQ((std::vector<std::string>{"kept!", "m"}), qeltest::textsOf(list));
    EXPECT_EQ((std::vector<std::string>{"m"}), qeltest::textsOf(more));

    qelListString out = strings({"old"});
    // out's earlier "old" is replaced: with a start of 2 on a two-element list the result is
    // empty, and a count of 5 from index 1 yields just "m".
    EXPECT_TRUE(list.subList(out, 2, 1));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(list.subList(out, 1, 5));
    EXPECT_EQ((std::vector<std::string>{"m"}), qeltest::textsOf(out));

    qelListString many;
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i)
    {
        expected.push_back("text number " + std::to_string(i % 37));
        many.add(qelString(expected.back().c_str()));
    }
    // Appends the list to itself, doubling 200 texts to 400; the source here is the very list
    // being grown.
    many += many;
    expected.insert(expected.end(), expected.begin(), expected.end());
    many.add(many, 7);
    many.randomize();
    many.add(qelString("front"), 1);
    EXPECT_TRUE(many.erase(qelListString::INDEX(1)));
    EXPECT_TRUE(many.erase(qelListString::INDEX(3), qelListString::INDEX(3)));
    std::vector<std::string> texts = qeltest::textsOf(many);
    // Across add at index 7, randomize and the insert and erases, the list must end with 800
    // texts.
    ASSERT_EQ(2 * expected.size(), texts.size());
    // i % 37 gives 37 distinct texts, so unique must drop every duplicate, whatever order
    // randomize left them in.
    many.unique();
    EXPECT_EQ(37u, many.size());
    many.clear();
    EXPECT_TRUE(many.empty());
}

TEST(qelListMonth, EqualityAndOrderAreTheStoredInteger)
{
    // The expectations show December, January and May stored as 12, 1 and 5.
    qelListMonth months = enumsOf<qelListMonth>({qelMonth::December, qelMonth::January, qelMonth::May});
    months.sort();
    EXPECT_EQ((std::vector<int>{1, 5, 12}), valuesOf(months));
    months.reverse();
    EXPECT_EQ((std::vector<int>{12, 5, 1}), valuesOf(months));

    const qelListMonth january = enumsOf<qelListMonth>({qelMonth::January});
    // found starts at 3; a default qelMonth is not January, and the check after the miss expects
    // found at 0.
    qelListMonth::INDEX found(3);
    EXPECT_FALSE(january.find(qelMonth(), found));
    EXPECT_EQ(0u, found.index);
    EXPECT_TRUE(january.contains(qelMonth(qelMonth::January)));
    EXPECT_TRUE(january.contains(qelMonth::January));

    // Values that are no month compare and sort like any other integer.
    qelListMonth odd = enumsOf<qelListMonth>({99, qelMonth::March, -7, 0, 99, qelMonth::March});
    // unique keeps first occurrences in their order, dropping the second 99 and the second March.
    odd.unique();
    EXPECT_EQ((std::vector<int>{99, 3, -7, 0}), valuesOf(odd));
    odd.sort();
    EXPECT_EQ((std::vector<int>{-7, 0, 3, 99}), valuesOf(odd));
    // Removes the single 99; a second try finds nothing and answers false.
    EXPECT_TRUE(odd.erase(qelMonth(99)));
    EXPECT_FALSE(odd.erase(qelMonth(99)));
    EXPECT_EQ((std::vector<int>{-7, 0, 3}), valuesOf(odd));

    EXPECT_TRUE(enumsOf<qelListMonth>({1, 2}) == enumsOf<qelListMonth>({1, 2}));
    EXPECT_TRUE(enumsOf<qelListMonth>({1, 2}) != enumsOf<qelListMonth>({2, 1}));
    // Names play no part: "" for every value without a row.
    EXPECT_TRUE(enumsOf<qelListMonth>({13}) != enumsOf<qelListMonth>({14}));
}

TEST(qelListWeekDay, EqualityAndOrderAreTheStoredInteger)
{
    // Sunday sorts before Saturday; in the sorted week below, toString of the value 1 is "Sunday".
    qelListWeekDay days = enumsOf<qelListWeekDay>({qelWeekDay::Saturday, qelWeekDay::Sunday});
    days.sort();
    EXPECT_EQ((std::vector<int>{qelWeekDay::Sunday, qelWeekDay::Saturday}), valuesOf(days));

    qelListWeekDay week = enumsOf<qelListWeekDay>({7, 3, 6, 1, 2, 5, 4, 3, -1});
    week.sort();
    EXPECT_EQ((std::vector<int>{-1, 1, 2, 3, 3, 4, 5, 6, 7}), valuesOf(week));
    EXPECT_STREQ("Sunday", week[1].toString());
    // Dropping the repeated 3 leaves 8 of the 9 values; in the sorted result Friday sits at index
    // 6.
    week.unique();
    EXPECT_EQ(8u, week.size());
    qelListWeekDay::INDEX found;
    EXPECT_TRUE(week.find(qelWeekDay(qelWeekDay::Friday), found));
    EXPECT_EQ(6u, found.index);

    // Elements are copies: changing one in the list leaves the source and other lists alone.
    qelWeekDay monday(qelWeekDay::Monday);
    qelListWeekDay list;
    list.add(monday);
    const qelListWeekDay copy(list);
    list[0].next();
    EXPECT_EQ(qelWeekDay::Tuesday, list[0].getValue());
    EXPECT_EQ(qelWeekDay::Monday, monday.getValue());
    EXPECT_EQ(qelWeekDay::Monday, copy[0].getValue());
}

namespace
{
// The record only points at the caller's buffer; the caller keeps ownership of the bytes.
qelMemoryBlock blockOf(uint8* buffer, uint32 capacity, uint32 size)
{
    qelMemoryBlock block;
    block.buffer = buffer;
    block.capacity = capacity;
    block.size = size;
    return block;
}
} // namespace

TEST(qelListMemoryBlock, EqualityIsTheRecordOrderIsTheUsedSize)
{
    std::unique_ptr<uint8[]> bytes(new uint8[16]());
    std::unique_ptr<uint8[]> other(new uint8[16]());
    // big and small share buffer and capacity and differ only in used size; they count as unequal,
    // so unique keeps both and sort orders them 2 then 9.
    const qelMemoryBlock big = blockOf(bytes.get(), 16, 9);
    const qelMemoryBlock small = blockOf(bytes.get(), 16, 2);

    qelListMemoryBlock list;
    list.add(big);
    list.add(small);
    EXPECT_FALSE(list[0] == list[1]);
    list.unique();
    ASSERT_EQ(2u, list.size());
    list.sort();
    EXPECT_EQ(2u, list[0].size);
    EXPECT_EQ(9u, list[1].size);

    // Equal contents over other bytes are another record.
    EXPECT_FALSE(list.contains(blockOf(other.get(), 16, 9)));
    EXPECT_FALSE(list.contains(blockOf(bytes.get(), 15, 9)));
    EXPECT_TRUE(list.contains(blockOf(bytes.get(), 16, 9)));
    // A record equal to small is added, and unique drops it again.
    list.add(blockOf(bytes.get(), 16, 2));
    list.unique();
    EXPECT_EQ(2u, list.size());

    // Blocks of one used size sort together, in no particular order.
    qelListMemoryBlock sizes;
    for (uint32 size : {5u, 1u, 5u, 3u, 1u})
    {
        // Records of size 5 point at other and the rest at bytes; sort ranks them by used size
        // alone.
        sizes.add(blockOf(size == 5 ? other.get() : bytes.get(), 16, size));
    }
    sizes.sort();
    std::vector<uint32> sorted;
    for (uint32 i = 0; i < sizes.size(); ++i)
    {
        sorted.push_back(sizes[i].size);
    }
    EXPECT_EQ((std::vector<uint32>{1, 1, 3, 5, 5}), sorted);
}

// The list copies block records and never the bytes: every copy describes the same bytes, and
// destroying the lists frees none of them (AddressSanitizer reads them afterwards).
TEST(qelListMemoryBlock, CopiesShareTheBytes)
{
    // The bytes are owned outside the inner scope, so they are still there to be read after the
    // lists are destroyed.
    std::unique_ptr<uint8[]> bytes(new uint8[8]());
    {
        qelListMemoryBlock list;
        list.add(blockOf(bytes.get(), 8, 4));
        const qelListMemoryBlock copy(list);
        qelListMemoryBlock assigned;
        assigned = list;
        // copy is const, but buffer is a pointer field, so the bytes it points at can still be
        // written; the write shows through every record holding that pointer.
        copy[0].buffer[1] = 0x5A;
        EXPECT_EQ(0x5A, list[0].buffer[1]);
        EXPECT_EQ(0x5A, assigned[0].buffer[1]);
        EXPECT_EQ(bytes.get(), assigned[0].buffer);

        // The records themselves are copies.
        list[0].size = 1;
        EXPECT_EQ(4u, copy[0].size);
        EXPECT_FALSE(list == copy);
        list.clear();
    }
    EXPECT_EQ(0x5A, bytes[1]);
}

namespace qeltest
{
// An element whose < is no order at all and which counts its copies.
struct Erratic
{
    int id = 0;
    // Counts every copy construction and copy assignment, so a test can measure how many element
    // copies a sort makes.
    static int copies;
    // 0 gives an ordinary order by id; nonzero makes each < step a multiply-add recurrence and
    // answer one bit of it, so answers need not be consistent or asymmetric.
    static unsigned state;

    Erratic(int i = 0) : id(i) {}
    Erratic(const Erratic& other) : id(other.id) { ++copies; }
    Erratic& operator=(const Erratic& other)
    {
        id = other.id;
        ++copies;
        return *this;
    }
    bool operator==(const Erratic& other) const { return id == other.id; }
    bool operator!=(const Erratic& other) const { return id != other.id; }
    bool operator<(const Erratic& other) const
    {
        if (state == 0)
        {
            return id < other.id;
        }
        state = state * 1103515245u + 12345u;
        return ((state >> 16) & 1) != 0;
    }
};
int Erratic::copies = 0;
unsigned Erratic::state = 0;

// Orders by id and checks that it is handed elements of the list it sorts.
class ById : public qelIComparator
{
public:
    // The addresses of the list's first and last elements; an argument outside them counts as a
    // stray. strays is mutable because compare is const.
    const Erratic* first = nullptr;
    const Erratic* last = nullptr;
    mutable int strays = 0;

    int compare(const void* a, const void* b) const override
    {
        const Erratic* x = static_cast<const Erratic*>(a);
        const Erratic* y = static_cast<const Erratic*>(b);
        strays += (x < first || x > last) + (y < first || y > last);
        return x->id < y->id ? -1 : (y->id < x->id ? 1 : 0);
    }
};

// Claims that every element goes before every other.
class AlwaysBefore : public qelIComparator
{
public:
    // Answering -1 for every pair claims a < b and b < a at once; a sort given this must still end
    // and keep every element.
    int compare(const void*, const void*) const override { return -1; }
};

// Passes itself as the first template argument to qelListT; the copy constructor hands the other
// list to the base.
class ErraticList : public qelListT<ErraticList, Erratic>
{
public:
    ErraticList() {}
    ErraticList(const ErraticList& other) : qelListT(other) {}
    ~ErraticList() override {}
};
} // namespace qeltest

// The list code for the test's own element type, as a library's list source has it.
namespace QELLIB
{
// Explicit instantiation compiles every member of qelListT for Erratic, not only the ones the
// tests call.
template class qelListT<qeltest::ErraticList, qeltest::Erratic>;
} // namespace QELLIB

using qeltest::ById;
using qeltest::Erratic;
using qeltest::ErraticList;

namespace
{
std::vector<int> idsOf(const ErraticList& list)
{
    std::vector<int> ids;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        ids.push_back(list[i].id);
    }
    return ids;
}
} // namespace

// Both sorts of a list of objects copy each one at most once (plus one per cycle of the
// permutation), write nothing when the list is in order, and keep every element whatever the
// order answers. A comparator is handed the list's own elements.
TEST(qelObjectListSort, CopiesEachElementOnceAndSurvivesABrokenOrder)
{
    Erratic::state = 0;
    for (int size : {0, 1, 2, 17, 1000})
    {
        for (bool byComparator : {false, true})
        {
            ErraticList list;
            for (int i = 0; i < size; ++i)
            {
                // Ids scattered over 0 to 1008, so the sort has to move elements around.
                list.add(Erratic((i * 7919) % 1009));
            }
            std::vector<int> expected = idsOf(list);
            std::sort(expected.begin(), expected.end());
            ById byId;
            if (size > 0)
            {
                // Set after the last add, so the bounds describe the storage the sort works on.
                byId.first = &list[0];
                byId.last = &list[size - 1];
            }
            const auto sort = [&] { byComparator ? list.sort(byId) : list.sort(); };
            Erratic::copies = 0;
            sort();
            EXPECT_EQ(expected, idsOf(list)) << size;
            // Each element is copied once plus one per cycle; every cycle moves at least two
            // elements, so there are at most size / 2 cycles, e.g. at most 25 copies for 17
            // elements.
            EXPECT_LE(Erratic::copies, size + size / 2) << size;
            Erratic::copies = 0;
            sort();
            // The list is now in order, so a second sort must not copy anything.
            EXPECT_EQ(0, Erratic::copies) << size;
            EXPECT_EQ(0, byId.strays) << size;
        }
    }

    // From here < answers from the recurrence, so the order is inconsistent.
    Erratic::state = 1;
    for (int size : {2, 3, 16, 17, 100, 5000})
    {
        ErraticList list;
        for (int i = 0; i < size; ++i)
        {
            // i % 13 gives many equal ids, so the checks compare how often each id occurs.
            list.add(Erratic(i % 13));
        }
        std::vector<int> before = idsOf(list);
        // Both sides are sorted with std::sort, so the comparison only checks that the list sort
        // kept every element, not its order.
        std::sort(before.begin(), before.end());
        list.sort();
        std::vector<int> after = idsOf(list);
        std::sort(after.begin(), after.end());
        EXPECT_EQ(before, after) << size;
        list.sort(qeltest::AlwaysBefore());
        after = idsOf(list);
        std::sort(after.begin(), after.end());
        EXPECT_EQ(before, after) << size;
    }
    // Reset, so any later use of Erratic in the same run gets an ordinary order by id.
    Erratic::state = 0;
}
