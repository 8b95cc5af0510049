/*
 * Tests qelString's behaviour around embedded NUL bytes, editing, searching, ordering, hashing,
 * serialization and its static helpers, mostly as tables of cases run in a loop. withBytes and
 * setBytes build strings one char at a time with +=, because a char appended that way is the only
 * way shown to keep a NUL byte. runEdits applies one edit per case and checks every byte plus the
 * terminator. HugeLengthSerializer, ByteSerializer and readForged feed forged lengths to
 * deserializeFrom while largestAllocationIn records the biggest block asked for, so the tests can
 * bound what a lying length costs. The last tests pin the virtual slot order and check that the
 * shared library defines qelString's exported symbols itself.
 */
#include "qelAbstractSerializer.h"
#include "qelIHashable.h"
#include "qelListString.h"
#include "qelString.h"
#include "qelTestAllocations.h"
#include "qelTestByteSerializer.h"
#include "qelTestStringModel.h"

#include "internal/qelTemporaryBuffer.h"

#include "qelTestVirtualSlot.h"

#include <gtest/gtest.h>

#if defined(__ELF__)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

using namespace QELLIB;
using qeltest::ByteSerializer;
using qeltest::largestAllocationIn;
using qeltest::OutOfData;
using qeltest::REFUSED_ABOVE;

namespace
{
// All size() bytes, NUL bytes included.
std::string bytesOf(const qelString& s)
{
    // Copies size() bytes starting at the first one, so NUL bytes inside the text are kept; on an
    // empty string s[0] is the terminator, as IndexAccess expects, and the copy has length zero.
    return std::string(&s[0], s.size());
}

// A string holding NUL bytes, which only the char forms can build.
qelString withBytes(const std::string& bytes)
{
    // Starting from an empty string, each byte goes in through += char, which InsertAppendErase
    // shows adds a byte even for NUL, while append('\0') and insert(i, '\0') add nothing.
    qelString s;
    for (char c : bytes)
    {
        s += c;
    }
    return s;
}

// Copies drop everything from the first NUL on, so NUL-holding strings are built in place.
void setBytes(qelString& s, const std::string& bytes)
{
    // Clearing first drops the old text, so only the given bytes are left; building through a copy
    // or an assignment would cut the text at its first NUL.
    s.clear();
    for (char c : bytes)
    {
        s += c;
    }
}

// Claims the largest length, then probes both ends of the block it is asked to fill and fails.
// A block that wrapped to a tiny size makes the probe write out of bounds (AddressSanitizer).
class HugeLengthSerializer : public qelAbstractSerializer
{
public:
    // The size asked for by each deserializeData call, in call order; the test expects 4 for the
    // length and then the size of the first piece of text.
    std::vector<uint32> reads;

    uint32 getSize() const override { return 0; }
    uint32 getRemainingSize() const override { return 0; }
    void clearData() override {}
    void loadData(const uint8*, uint32) override {}
    void serializeData(const void*, uint32) override {}
    // The first call answers the 4-byte length read; the second touches the first and last byte of
    // the block the string asked to fill, then throws, so the read ends after one piece.
    void deserializeData(void* data, uint32 size) override
    {
        reads.push_back(size);
        if (reads.size() == 1)
        {
            // The largest uint32; length + 1 wraps to 0 in 32-bit arithmetic, which is the tiny
            // block the probe below would overrun.
            const uint32 length = 0xFFFFFFFFU;
            std::memcpy(data, &length, sizeof(length));
            return;
        }
        uint8* block = static_cast<uint8*>(data);
        block[0] = 'x';
        // Writing at size - 1 lands on the last byte the string claimed the block holds, so a
        // block shorter than size is written past its end.
        block[size - 1] = 'y';
        throw OutOfData();
    }
};

// One edit applied in place to the string under test.
typedef std::function<void(qelString&)> Edit;

// One row of an edit table: a label for the trace, the bytes before (NULs allowed), the edit, and
// every byte expected after.
struct EditCase
{
    const char* what;
    std::string before;
    Edit edit;
    std::string after;
};

// Each case starts from a fresh string filled by setBytes, so NUL bytes in before survive into the
// edit.
void runEdits(const std::vector<EditCase>& cases)
{
    for (const EditCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        qelString s;
        setBytes(s, c.before);
        c.edit(s);
        EXPECT_EQ(c.after, bytesOf(s));
        // Whatever the edit did to the size, the byte at size() must still be the terminator.
        EXPECT_EQ('\0', s.c_str()[s.size()]);
    }
}
} // namespace

TEST(qelString, ConstructionAndTheNulCharacter)
{
    EXPECT_EQ(0u, qelString().size());
    EXPECT_TRUE(qelString().empty());
    EXPECT_STREQ("abc", qelString("abc").c_str());

    // A char constructor with '\0' gives a one-byte string whose C text is empty, so empty() is
    // false while c_str() reads as "".
    const qelString nul('\0');
    EXPECT_EQ(1u, nul.size());
    EXPECT_FALSE(nul.empty());
    EXPECT_STREQ("", nul.c_str());
    EXPECT_EQ(0u, qelString(nul).size()); // a copy reads up to the first NUL

    // Five bytes a, b, NUL, c, d; copy construction and copy assignment both keep only "ab", the
    // bytes before the first NUL.
    const qelString holding = withBytes(std::string("ab\0cd", 5));
    EXPECT_EQ(5u, holding.size());
    EXPECT_EQ("ab", bytesOf(qelString(holding)));
    qelString assigned("zz");
    assigned = holding;
    EXPECT_EQ("ab", bytesOf(assigned));

    qelString single("xyz");
    // Assigning a char replaces the whole text with that one byte, even when it is NUL, so the
    // size is 1.
    single = '\0';
    EXPECT_EQ(std::string(1, '\0'), bytesOf(single));
}

TEST(qelString, NullTextCountsAsEmpty)
{
    const char* none = nullptr;
    // A null pointer in the constructor, in append, insert, += and assignment behaves as an empty
    // text.
    qelString s(none);
    EXPECT_TRUE(s.empty());
    EXPECT_STREQ("", s.c_str());

    s = "abc";
    s.append(none);
    s.insert(1, none);
    s += none;
    EXPECT_EQ("abc", bytesOf(s));
    // Replacing a null needle changes nothing and counts 0.
    EXPECT_EQ(0u, s.replace(none, "x"));
    // A range replace by a null text removes the range: "abc" without its first two bytes is "c",
    // and the count is 1.
    EXPECT_EQ(1u, s.replace(0, 2, none));
    EXPECT_EQ("c", bytesOf(s));

    uint32 index = 9;
    // A null needle is found as the empty text at index 0.
    EXPECT_TRUE(s.find(none, index));
    EXPECT_EQ(0u, index);
    // "c" is greater than the empty text a null pointer stands for.
    EXPECT_TRUE(s > none);
    s = none;
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(s == none);
}

TEST(qelString, IndexAccess)
{
    qelString s("abc");
    const qelString& view = s;
    EXPECT_EQ('b', view[1]);
    // Index size() reads the terminator, through the const and the writable operator alike, even
    // on an empty string.
    EXPECT_EQ('\0', view[3]); // the terminating NUL
    EXPECT_EQ('\0', s[3]);    // also through the writable form
    qelString empty;
    EXPECT_EQ('\0', empty[0]);
    EXPECT_EQ('\0', static_cast<const qelString&>(empty)[0]);
    s[1] = 'X';
    EXPECT_EQ("aXc", bytesOf(s));

    s[1] = '\0'; // writes may put a NUL into the text; the size stays
    EXPECT_EQ(3u, s.size());
    EXPECT_STREQ("a", s.c_str());
}

TEST(qelString, SelfAssignmentKeepsEveryByte)
{
    qelString s = withBytes(std::string("a\0b", 3));
    const qelString& same = s;
    // Self-assignment keeps the NUL byte and what follows it, where assignment from another string
    // stops at the first NUL.
    s = same;
    EXPECT_EQ(std::string("a\0b", 3), bytesOf(s));

    qelString t("hello world");
    t = t.c_str() + 6; // overlapping source
    EXPECT_EQ("world", bytesOf(t));
}

TEST(qelString, MoveHandsOverEveryByteAndEmptiesTheSource)
{
    // The messages refer to qelListString, which stores strings in a vector; std::vector only
    // moves elements whose move constructor cannot throw, and otherwise copies, which would cut
    // them at their first NUL.
    static_assert(std::is_nothrow_move_constructible<qelString>::value, "lists must move, not copy");
    static_assert(std::is_nothrow_move_assignable<qelString>::value, "lists must move, not copy");
    const std::string held("ab\0c", 4);
    // 40 bytes, a NUL and "tail": 45 bytes, long enough that the comment marks them as living on
    // the heap, so the move hands over a block rather than inline bytes.
    const std::string longHeld = std::string(40, 'x') + std::string(1, '\0') + "tail"; // on the heap

    for (const std::string& bytes : {held, longHeld, std::string("plain")})
    {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        qelString source = withBytes(bytes);
        qelString target(std::move(source));
        EXPECT_EQ(bytes, bytesOf(target));
        // A moved-from string is left empty with a valid terminator and takes further appends.
        EXPECT_EQ(0u, source.size()); // NOLINT(bugprone-use-after-move): moved-from is empty
        EXPECT_STREQ("", source.c_str());
        source += "reused"; // and usable
        EXPECT_EQ("reused", bytesOf(source));

        qelString assigned("old text long enough to sit on the heap");
        assigned = std::move(target);
        EXPECT_EQ(bytes, bytesOf(assigned));
        EXPECT_TRUE(target.empty()); // NOLINT(bugprone-use-after-move)
        target = "again";
        EXPECT_EQ("again", bytesOf(target));

        qelString& same = assigned;
        // Self-move assignment must not empty the string.
        assigned = std::move(same);
        EXPECT_EQ(bytes, bytesOf(assigned)); // self-move keeps every byte
    }

    // Copies still stop at the first NUL.
    const qelString holding = withBytes(held);
    qelString copy(holding);
    EXPECT_EQ("ab", bytesOf(copy));
    copy = holding;
    EXPECT_EQ("ab", bytesOf(copy));
}

// A string used as an argument reads up to its first NUL, whichever way that NUL got in, also
// after the text was moved, and no longer once a whole new text replaced it.
TEST(qelString, ArgumentsStopAtTheFirstNulHoweverItGotIn)
{
    // make builds a string that holds a NUL some way; seen is the text every argument use is
    // expected to read, the bytes before that first NUL.
    struct Case
    {
        const char* what;
        std::function<qelString()> make;
        std::string seen;
    };
    const Case cases[] = {
        {"char constructor", [] { return qelString('\0'); }, ""},
        {"char assignment",
         [] {
             qelString s("xy");
             s = '\0';
             return s;
         },
         ""},
        {"appended char",
         [] {
             qelString s("ab");
             s += '\0';
             s += 'c';
             return s;
         },
         "ab"},
        {"write through []",
         [] {
             qelString s("abc");
             s[1] = '\0';
             return s;
         },
         "a"},
        {"write through [] of another byte",
         [] {
             qelString s("abc");
             s[1] = 'X';
             return s;
         },
         "aXc"},
        {"NUL written then overwritten",
         [] {
             qelString s("abc");
             s[1] = '\0';
             s[1] = 'b';
             return s;
         },
         "abc"},
        {"on the heap, NUL far in",
         [] {
             // 40 'x' with a NUL written at index 30, so arguments read 30 'x'.
             qelString s(std::string(40, 'x').c_str());
             s[30] = '\0';
             return s;
         },
         std::string(30, 'x')},
        {"moved in",
         [] {
             qelString s = withBytes(std::string("a\0b", 3));
             qelString t(std::move(s));
             return t;
         },
         "a"},
        {"move-assigned in",
         [] {
             qelString s = withBytes(std::string("a\0b", 3));
             qelString t("zzz");
             t = std::move(s);
             return t;
         },
         "a"},
        {"edited after the NUL",
         [] {
             // "a\0b" + "cd" is "a\0bcd"; inserting "x" at 0 gives "xa\0bcd"; erase(4) removes the
             // single byte at 4, 'c', leaving "xa\0bd", read as "xa".
             qelString s = withBytes(std::string("a\0b", 3));
             s.append("cd");
             s.insert(0, "x");
             s.erase(4);
             return s;
         },
         "xa"},
        {"text replaced",
         [] {
             qelString s = withBytes(std::string("a\0b", 3));
             s = "abc";
             return s;
         },
         "abc"},
        {"cleared then built",
         [] {
             qelString s = withBytes(std::string("a\0b", 3));
             s.clear();
             s += "ab";
             return s;
         },
         "ab"},
        {"copy assigned",
         [] {
             qelString s = withBytes(std::string("a\0b", 3));
             s = qelString("abc");
             return s;
         },
         "abc"},
        {"reversed",
         [] {
             // Reverse works on the text before the NUL and drops the rest, so "ab\0c" becomes
             // "ba" and then "bac".
             qelString s = withBytes(std::string("ab\0c", 4));
             s.reverse();
             s += "c";
             return s;
         },
         "bac"},
        {"upper",
         [] {
             // makeUpper also stops at the NUL: "ab\0c" becomes "AB", then "ABc".
             qelString s = withBytes(std::string("ab\0c", 4));
             s.makeUpper();
             s += "c";
             return s;
         },
         "ABc"},
        {"trimmed",
         [] {
             // trimRight sees "ab " before the NUL, leaving "ab", which += turns into "abc"; no
             // NUL is left behind.
             qelString s = withBytes(std::string("ab \0c", 5));
             s.trimRight();
             s += "c";
             return s;
         },
         "abc"},
    };
    // Each shape is checked through all six comparison operators, a copy, +=, append, insert and
    // find, so every place a string is taken as an argument reads the same seen text.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const qelString s = c.make();
        const qelString expected(c.seen.c_str());
        EXPECT_TRUE(expected == s);
        EXPECT_FALSE(expected != s);
        EXPECT_FALSE(expected < s);
        EXPECT_FALSE(expected > s);
        EXPECT_TRUE(expected <= s);
        EXPECT_TRUE(expected >= s);
        EXPECT_EQ(c.seen, bytesOf(qelString(s)));
        qelString appended("<");
        appended += s;
        appended.append(s);
        EXPECT_EQ("<" + c.seen + c.seen, bytesOf(appended));
        qelString inserted("<>");
        inserted.insert(1, s);
        EXPECT_EQ("<" + c.seen + ">", bytesOf(inserted));
        uint32 index = 99;
        qelString haystack(("-" + c.seen).c_str());
        EXPECT_TRUE(haystack.find(s, index));
        // The empty needle is found at index 0; any other seen text sits right after the "-" at
        // index 1.
        EXPECT_EQ(c.seen.empty() ? 0u : 1u, index);
    }
}

// The list stores by value in a vector: growing and shifting move the strings, NUL bytes and all.
TEST(qelString, ListGrowingAndShiftingKeepsEveryByte)
{
    qelListString list;
    std::vector<std::string> expected;
    for (int i = 0; i < 100; ++i)
    {
        // "n" plus the number, a NUL, then "tail": add copies only up to the NUL, so the two +=
        // below rebuild "nI\0t" in place.
        qelString s = withBytes(std::string("n") + std::to_string(i) + std::string(1, '\0') + "tail");
        list.add(s);
        // add copies, so the list holds the text up to the NUL; put the rest back in place.
        list[static_cast<uint32>(i)] += '\0';
        list[static_cast<uint32>(i)] += 't';
        expected.push_back(std::string("n") + std::to_string(i) + std::string(1, '\0') + "t");
    }
    list.add(qelString("second"), 1); // shifts every element but the first up
    expected.insert(expected.begin() + 1, "second");
    list.erase(qelListString::INDEX(50)); // and down again from 50 on
    expected.erase(expected.begin() + 50);
    // 100 added, one inserted and one erased leaves 100 elements.
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(list.size()));
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i], bytesOf(list[static_cast<uint32>(i)]));
    }
}

TEST(qelString, Trimming)
{
    // The default trim removes only spaces, never tabs or line ends; trim('\0') is a no-op; when
    // there is something to trim, the text after the first NUL is dropped (" a \0 b" gives "a"),
    // and when nothing changes all bytes stay.
    runEdits({
        {"trim spaces", "  a b  ", [](qelString& s) { s.trim(); }, "a b"},
        {"trim only spaces", "   ", [](qelString& s) { s.trim(); }, ""},
        {"trim leaves tabs", "\tx\t", [](qelString& s) { s.trim(); }, "\tx\t"},
        {"trim leaves line ends", "\r\nx\n", [](qelString& s) { s.trim(); }, "\r\nx\n"},
        {"trim empty", "", [](qelString& s) { s.trim(); }, ""},
        {"trimLeft", "  a  ", [](qelString& s) { s.trimLeft(); }, "a  "},
        {"trimRight", "  a  ", [](qelString& s) { s.trimRight(); }, "  a"},
        {"trim x", "xxaxx", [](qelString& s) { s.trim('x'); }, "a"},
        {"trimRight all", "xxx", [](qelString& s) { s.trimRight('x'); }, ""},
        {"trimLeft all", "xxx", [](qelString& s) { s.trimLeft('x'); }, ""},
        {"trim nothing to do", "axa", [](qelString& s) { s.trim('x'); }, "axa"},
        {"trim NUL", "abc", [](qelString& s) { s.trim('\0'); }, "abc"},
        {"trim NUL keeps NUL bytes", std::string("a\0b\0", 4), [](qelString& s) { s.trim('\0'); },
         std::string("a\0b\0", 4)},
        {"unchanged text keeps its NUL", std::string("a\0 ", 3), [](qelString& s) { s.trim(); },
         std::string("a\0 ", 3)},
        {"trim sees the text before a NUL", std::string(" a \0 b", 6), [](qelString& s) { s.trim(); }, "a"},
        {"trimLeft on leading NUL", std::string("\0 a", 3), [](qelString& s) { s.trimLeft(); }, std::string("\0 a", 3)},
    });
}

TEST(qelString, ReverseAndCase)
{
    // reverse, makeUpper and makeLower change only ASCII letters and only the bytes before the
    // first NUL; a NUL at index 0 leaves reverse with an empty text.
    runEdits({
        {"reverse empty", "", [](qelString& s) { s.reverse(); }, ""},
        {"reverse one", "a", [](qelString& s) { s.reverse(); }, "a"},
        {"reverse two", "ab", [](qelString& s) { s.reverse(); }, "ba"},
        {"reverse odd", "abc", [](qelString& s) { s.reverse(); }, "cba"},
        {"reverse even", "abcd", [](qelString& s) { s.reverse(); }, "dcba"},
        {"reverse up to a NUL", std::string("ab\0c", 4), [](qelString& s) { s.reverse(); }, "ba"},
        {"reverse leading NUL", std::string("\0c", 2), [](qelString& s) { s.reverse(); }, ""},
        {"upper", "abc-123", [](qelString& s) { s.makeUpper(); }, "ABC-123"},
        {"upper leaves non-ASCII", "\xE9z\xFF", [](qelString& s) { s.makeUpper(); }, "\xE9Z\xFF"},
        {"upper letter edges", "`az{@AZ[", [](qelString& s) { s.makeUpper(); }, "`AZ{@AZ["},
        {"lower", "ABC-xyz\xC9", [](qelString& s) { s.makeLower(); }, "abc-xyz\xC9"},
        {"lower letter edges", "@AZ[`az{", [](qelString& s) { s.makeLower(); }, "@az[`az{"},
        {"lower empty", "", [](qelString& s) { s.makeLower(); }, ""},
        {"upper up to a NUL", std::string("ab\0c", 4), [](qelString& s) { s.makeUpper(); }, "AB"},
    });
}

TEST(qelString, InsertAppendErase)
{
    // insert at or past size() appends; inserting or appending the char '\0' adds nothing, while
    // += '\0' adds one byte. erase(i) removes one byte and erase(i, n) clamps n to the end; an
    // index at or past size() changes nothing.
    runEdits({
        {"insert past end appends", "ab", [](qelString& s) { s.insert(99, "x"); }, "abx"},
        {"insert at size", "ab", [](qelString& s) { s.insert(2, 'x'); }, "abx"},
        {"insert front", "ab", [](qelString& s) { s.insert(0, "xy"); }, "xyab"},
        {"insert middle string", "ab", [](qelString& s) { s.insert(1, qelString("yz")); }, "ayzb"},
        {"insert empty", "ab", [](qelString& s) { s.insert(1, ""); }, "ab"},
        {"insert NUL char", "ab", [](qelString& s) { s.insert(1, '\0'); }, "ab"},
        {"insert char", "ab", [](qelString& s) { s.insert(1, 'x'); }, "axb"},
        {"insert string up to its NUL", "ab", [](qelString& s) { s.insert(1, withBytes(std::string("x\0y", 3))); },
         "axb"},
        {"append", "ab", [](qelString& s) { s.append("cd"); }, "abcd"},
        {"append char", "ab", [](qelString& s) { s.append('c'); }, "abc"},
        {"append NUL char", "ab", [](qelString& s) { s.append('\0'); }, "ab"},
        {"+= NUL char adds a byte", "ab", [](qelString& s) { s += '\0'; }, std::string("ab\0", 3)},
        {"+= text", "ab", [](qelString& s) { s += "c"; }, "abc"},
        {"+= string", "ab", [](qelString& s) { s += qelString("c"); }, "abc"},
        {"erase past end", "abc", [](qelString& s) { s.erase(3); }, "abc"},
        {"erase one", "abc", [](qelString& s) { s.erase(0); }, "bc"},
        {"erase clamps count", "abcdef", [](qelString& s) { s.erase(1, 100); }, "a"},
        {"erase none", "abcdef", [](qelString& s) { s.erase(1, 0); }, "abcdef"},
        {"erase range past end", "abc", [](qelString& s) { s.erase(5, 1); }, "abc"},
        {"erase all", "abc", [](qelString& s) { s.erase(0, 0xFFFFFFFFU); }, ""},
        {"clear", "abc", [](qelString& s) { s.clear(); }, ""},
    });
}

TEST(qelString, EditsWithItselfAsArgument)
{
    // Long enough that growing reallocates while the argument still points at the old bytes.
    const std::string base(100, 'q');
    // "insert itself long" inserts the 101-byte text at 50: 50 'q', the whole 101 bytes, then the
    // remaining 50 'q' and "x". "replace own tail" uses "abc" read from the string's own bytes as
    // the needle, so both occurrences are replaced even though the first replacement rewrites
    // those bytes.
    runEdits({
        {"append itself doubles", "abc", [](qelString& s) { s.append(s); }, "abcabc"},
        {"+= itself doubles", base, [](qelString& s) { s += s; }, base + base},
        {"insert itself", "abc", [](qelString& s) { s.insert(1, s); }, "aabcbc"},
        {"insert itself long", base + "x", [](qelString& s) { s.insert(50, s); },
         std::string(50, 'q') + base + "x" + std::string(50, 'q') + "x"},
        {"append own tail", "abcdef", [](qelString& s) { s.append(s.c_str() + 3); }, "abcdefdef"},
        {"replace itself by itself", "abc", [](qelString& s) { EXPECT_EQ(1u, s.replace(s, s)); }, "abc"},
        {"replace own tail", "abcabc", [](qelString& s) { EXPECT_EQ(2u, s.replace(s.c_str() + 3, "X")); }, "XX"},
        {"replace range by itself", "abc", [](qelString& s) { EXPECT_EQ(1u, s.replace(1, 1, s)); }, "aabcc"},
    });
}

TEST(qelString, ReplaceEveryOccurrence)
{
    struct Case
    {
        const char* what;
        std::string before;
        std::function<uint32(qelString&)> replace;
        std::string after;
        uint32 count;
    };
    // Matches are taken left to right without overlap, and the search goes on after the inserted
    // text, so "a" by "aa" counts 2. A char replacement by '\0' deletes the char. For range
    // replaces the expected count is 1 when the length changes and 0 when it stays the same or the
    // range starts at size().
    const Case cases[] = {
        {"pairs", "aaaa", [](qelString& s) { return s.replace("aa", "b"); }, "bb", 2},
        {"no overlap", "aaa", [](qelString& s) { return s.replace("aa", "b"); }, "ba", 1},
        {"inserted text not searched", "aa", [](qelString& s) { return s.replace("a", "aa"); }, "aaaa", 2},
        {"empty from", "abc", [](qelString& s) { return s.replace("", "x"); }, "abc", 0},
        {"absent from", "abc", [](qelString& s) { return s.replace("x", "y"); }, "abc", 0},
        {"by NUL removes", "banana", [](qelString& s) { return s.replace('a', '\0'); }, "bnn", 3},
        {"NUL from", "banana", [](qelString& s) { return s.replace('\0', 'x'); }, "banana", 0},
        {"char by char", "banana", [](qelString& s) { return s.replace('a', 'o'); }, "bonono", 3},
        {"string by empty", "banana", [](qelString& s) { return s.replace(qelString("an"), ""); }, "ba", 2},
        {"text by string", "banana", [](qelString& s) { return s.replace("na", qelString("NA")); }, "baNANA", 2},
        {"string by string", "banana", [](qelString& s) { return s.replace(qelString("b"), qelString("")); }, "anana",
         1},
        {"whole text", "abc", [](qelString& s) { return s.replace("abc", "xyz!"); }, "xyz!", 1},
        {"from after a NUL byte", std::string("a\0a", 3), [](qelString& s) { return s.replace("a", "bb"); },
         std::string("bb\0bb", 5), 2},
        {"char over NUL bytes", std::string("a\0a", 3), [](qelString& s) { return s.replace('a', 'b'); },
         std::string("b\0b", 3), 2},
        {"string argument up to its NUL", "abab",
         [](qelString& s) { return s.replace(withBytes(std::string("b\0a", 3)), "X"); }, "aXaX", 2},
        {"range grows", "abcd", [](qelString& s) { return s.replace(1, 2, "xyz"); }, "axyzd", 1},
        {"range same size", "abc", [](qelString& s) { return s.replace(0, 1, "z"); }, "zbc", 0},
        {"range at size", "abc", [](qelString& s) { return s.replace(3, 1, "z"); }, "abc", 0},
        {"range clamps", "abc", [](qelString& s) { return s.replace(1, 100, ""); }, "a", 1},
        {"range clamps same size", "abc", [](qelString& s) { return s.replace(1, 100, qelString("XY")); }, "aXY", 0},
        {"range insert", "abc", [](qelString& s) { return s.replace(1, 0, "-"); }, "a-bc", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qelString s;
        setBytes(s, c.before);
        EXPECT_EQ(c.count, c.replace(s));
        EXPECT_EQ(c.after, bytesOf(s));
    }
}

// Every small text, needle and replacement over a two-letter alphabet against the plain loop:
// search, replace in place, resume after the inserted text.
TEST(qelString, ReplaceMatchesTheResumingLoopOnEverySmallCase)
{
    // Builds all words over {a, b} of length 0 to 6 in order of length, 127 in all: indices 0 to
    // 14 hold lengths 0 to 3 and indices 0 to 6 lengths 0 to 2, which is why the loops below stop
    // at 15 and 7.
    std::vector<std::string> words = {""};
    for (std::size_t begin = 0, length = 0; length < 6; ++length)
    {
        const std::size_t end = words.size();
        for (std::size_t i = begin; i < end; ++i)
        {
            words.push_back(words[i] + "a");
            words.push_back(words[i] + "b");
        }
        begin = end;
    }
    for (const std::string& text : words)
    {
        for (std::size_t f = 0; f < 15; ++f) // needles up to three letters
        {
            for (std::size_t t = 0; t < 7; ++t) // replacements up to two letters
            {
                std::string expected = text;
                // modelReplace is the reference result; its count and text must equal what
                // qelString::replace gives.
                const uint32 expectedCount = qeltest::modelReplace(expected, words[f], words[t]);
                qelString s(text.c_str());
                const uint32 count = s.replace(words[f].c_str(), words[t].c_str());
                if (count != expectedCount || bytesOf(s) != expected)
                {
                    ADD_FAILURE() << "'" << text << "' '" << words[f] << "' -> '" << words[t] << "': got '"
                                  << bytesOf(s) << "' " << count << ", expected '" << expected << "' " << expectedCount;
                    // The first mismatch ends the test, so one wrong rule does not flood the
                    // output with thousands of failures.
                    return;
                }
            }
        }
    }
}

TEST(qelString, Find)
{
    struct Case
    {
        const char* what;
        std::function<bool(const qelString&, uint32&)> find;
        bool found;
        uint32 index;
    };
    // A failed find must leave the index argument as it was; 77 is not a position in the six-byte
    // text, so a write shows.
    const uint32 untouched = 77;
    // Cases on "abcabc": a start index counts as a possible match position, the empty needle is
    // found at size() but not past it, and the NUL char is found at the start index as if it were
    // the empty text.
    const Case cases[] = {
        {"char", [](const qelString& s, uint32& i) { return s.find('c', i); }, true, 2},
        {"char from", [](const qelString& s, uint32& i) { return s.find('c', 3, i); }, true, 5},
        {"char from its own position", [](const qelString& s, uint32& i) { return s.find('c', 2, i); }, true, 2},
        {"absent", [](const qelString& s, uint32& i) { return s.find("x", i); }, false, untouched},
        {"text from", [](const qelString& s, uint32& i) { return s.find("bc", 2, i); }, true, 4},
        {"text past last", [](const qelString& s, uint32& i) { return s.find("bc", 5, i); }, false, untouched},
        {"string", [](const qelString& s, uint32& i) { return s.find(qelString("ca"), i); }, true, 2},
        {"string from", [](const qelString& s, uint32& i) { return s.find(qelString("ab"), 1, i); }, true, 3},
        {"empty at size", [](const qelString& s, uint32& i) { return s.find("", 6, i); }, true, 6},
        {"empty past size", [](const qelString& s, uint32& i) { return s.find("", 7, i); }, false, untouched},
        {"NUL char", [](const qelString& s, uint32& i) { return s.find('\0', i); }, true, 0},
        {"NUL char from", [](const qelString& s, uint32& i) { return s.find('\0', 4, i); }, true, 4},
        {"far start", [](const qelString& s, uint32& i) { return s.find('a', 0xFFFFFFFFU, i); }, false, untouched},
        {"longer than text", [](const qelString& s, uint32& i) { return s.find("abcabcx", i); }, false, untouched},
    };
    const qelString text("abcabc");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        uint32 index = untouched;
        EXPECT_EQ(c.found, c.find(text, index));
        EXPECT_EQ(c.index, index);
    }

    const qelString holding = withBytes(std::string("ab\0cb", 5)); // the search covers every byte
    uint32 index = 0;
    // find('b', 2) skips the NUL at index 2 and finds 'b' at 4; "cb" is found at 3, past the NUL.
    EXPECT_TRUE(holding.find('b', 2, index));
    EXPECT_EQ(4u, index);
    EXPECT_TRUE(holding.find("cb", index));
    EXPECT_EQ(3u, index);
}

TEST(qelString, Parts)
{
    const qelString s("abcdef");
    // subString(i, n) clamps n to the end and returns empty when i is at or past size().
    EXPECT_EQ("cdef", bytesOf(s.subString(2, 100)));
    EXPECT_EQ("cd", bytesOf(s.subString(2, 2)));
    EXPECT_EQ("", bytesOf(s.subString(6, 1)));
    EXPECT_EQ("", bytesOf(s.subString(0xFFFFFFFFU, 0xFFFFFFFFU)));
    EXPECT_EQ("ab", bytesOf(s.subString(2))); // the first bytes, not the rest
    EXPECT_EQ("ab", bytesOf(s.subStringLeft(2)));
    EXPECT_EQ("abcdef", bytesOf(s.subStringLeft(100)));
    // subStringRight(n) gives the last n bytes and an empty string when n is 0 or larger than
    // size().
    EXPECT_EQ("def", bytesOf(s.subStringRight(3)));
    EXPECT_EQ("abcdef", bytesOf(s.subStringRight(6)));
    EXPECT_EQ("", bytesOf(s.subStringRight(7)));
    EXPECT_EQ("", bytesOf(s.subStringRight(0)));
    EXPECT_EQ("", bytesOf(s.subStringRight(0xFFFFFFFFU)));

    const qelString holding = withBytes(std::string("ab\0cd", 5)); // parts are copies
    // subString(1, 4) holds "b\0cd", which reads back as "b"; subStringRight(3) starts at the NUL
    // and reads back as empty.
    EXPECT_EQ("b", bytesOf(holding.subString(1, 4)));
    EXPECT_EQ("cd", bytesOf(holding.subStringRight(2)));
    EXPECT_EQ("", bytesOf(holding.subStringRight(3)));
}

namespace
{
// sign is negative, zero or positive; all six operators must agree with it.
template <typename Right>
void expectOrder(const qelString& left, const Right& right, int sign)
{
    EXPECT_EQ(sign == 0, left == right);
    EXPECT_EQ(sign != 0, left != right);
    EXPECT_EQ(sign < 0, left < right);
    EXPECT_EQ(sign <= 0, left <= right);
    EXPECT_EQ(sign > 0, left > right);
    EXPECT_EQ(sign >= 0, left >= right);
}
} // namespace

TEST(qelString, Comparisons)
{
    struct Case
    {
        std::string left;
        std::string right;
        int sign;
    };
    // Bytes compare as unsigned values, so 0xE9 sorts above 'z' and 0x80 above 0x7F; the first
    // differing byte decides ("abd" above "abcz"), and the left string's own NUL byte makes "a\0"
    // longer than "a".
    const Case cases[] = {
        {"a", "b", -1},
        {"ab", "a", 1},
        {"Z", "a", -1},
        {"\xE9", "z", 1},
        {"abc", "ABC", 1},
        {"abc", "abc", 0},
        {"", "", 0},
        {"", "a", -1},
        {"a\x80", "a\x7F", 1},
        {"abd", "abcz", 1},
        {std::string("a\0", 2), "a", 1}, // this string's own bytes count
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("'" + c.left + "' vs '" + c.right + "'");
        const qelString left = withBytes(c.left);
        expectOrder(left, qelString(c.right.c_str()), c.sign);
        expectOrder(left, c.right.c_str(), c.sign);
        if (c.right.size() == 1)
        {
            expectOrder(left, c.right[0], c.sign);
        }
    }

    expectOrder(qelString(""), '\0', 0); // the NUL character is the empty text
    expectOrder(qelString("a"), '\0', 1);
    expectOrder(qelString('\0'), '\0', 1);
    expectOrder(qelString("ab"), withBytes(std::string("ab\0c", 4)), 0); // the argument up to its NUL
}

// Every pair of short texts over {NUL, 'a', 0xE9} against a model of the rule: this string with
// all its bytes, the right operand up to its first NUL, bytes ordered as unsigned values.
TEST(qelString, ComparisonsMatchTheTerminatorRuleOnEverySmallCase)
{
    // Texts of length 0 to 3 over NUL, 'a' and 0xE9: 1 + 3 + 9 + 27 = 40 texts, 1600 ordered
    // pairs.
    const char alphabet[] = {'\0', 'a', '\xE9'};
    std::vector<std::string> texts = {""};
    for (std::size_t begin = 0, length = 0; length < 3; ++length)
    {
        const std::size_t end = texts.size();
        for (std::size_t i = begin; i < end; ++i)
        {
            for (char c : alphabet)
            {
                texts.push_back(texts[i] + c);
            }
        }
        begin = end;
    }
    auto unsignedBytes = [](const std::string& text) {
        return std::basic_string<unsigned char>(text.begin(), text.end());
    };
    for (const std::string& left : texts)
    {
        const qelString own = withBytes(left);
        for (const std::string& right : texts)
        {
            // When right holds no NUL, find returns npos and substr keeps the whole text.
            const std::string read = right.substr(0, right.find('\0'));
            const int sign = unsignedBytes(left).compare(unsignedBytes(read));
            SCOPED_TRACE(::testing::PrintToString(left) + " vs " + ::testing::PrintToString(right));
            expectOrder(own, withBytes(right), sign < 0 ? -1 : (sign > 0 ? 1 : 0));
            expectOrder(own, right.c_str(), sign < 0 ? -1 : (sign > 0 ? 1 : 0));
            // Stops at the first failing pair, whose trace names both texts.
            if (HasFailure())
            {
                return;
            }
        }
    }
}

TEST(qelString, PlusChangesItsLeftOperand)
{
    qelString a("x");
    // operator+ appends to the left operand itself and returns a copy, so a is "xy" afterwards as
    // well.
    const qelString r = a + 'y';
    EXPECT_EQ("xy", bytesOf(r));
    EXPECT_EQ("xy", bytesOf(a));
    EXPECT_EQ("xyz", bytesOf(a + "z"));
    EXPECT_EQ("xyz!", bytesOf(a + qelString("!")));
    EXPECT_EQ("xyz!", bytesOf(a));

    const qelString copy = a + '\0'; // the operand gets the byte, the copy stops before it
    EXPECT_EQ("xyz!", bytesOf(copy));
    EXPECT_EQ(std::string("xyz!\0", 5), bytesOf(a));
}

TEST(qelString, HashCode)
{
    struct Case
    {
        std::string text;
        uint32 hash;
    };
    // The expected values equal the product of the bytes taken as signed chars, modulo 2^32: "ab"
    // is 97 * 98 = 9506, "abc" is 9506 * 99 = 941094, "\xE9" is -23 as 4294967273, and "zzzzz" is
    // 122^5 = 27027081632, which wraps to 1257277856. The empty text hashes to 0, and every byte
    // counts, so the NUL in "ab\0c" makes its hash 0.
    const Case cases[] = {
        {"", 0},
        {"a", 97},
        {"ab", 9506},
        {"ba", 9506},
        {"abc", 941094},
        {"Hello", 825152896},
        {"\xE9", 4294967273U},
        {"\xE9\xE9", 529},
        {"zzzzz", 1257277856}, // wraps past 2^31 and 2^32
        {std::string("ab\0c", 4), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.hash, withBytes(c.text).getHashCode());
    }

    std::unique_ptr<qelIHashable> hashable(new qelString("abc")); // deleted through the interface
    EXPECT_EQ(941094u, hashable->getHashCode());
}

TEST(qelString, SerializedForm)
{
    struct Case
    {
        std::string text;
        std::vector<uint8> form;
    };
    // A four-byte length with the low byte first, then every byte of the text, NULs included.
    const Case cases[] = {
        {"abc", {3, 0, 0, 0, 0x61, 0x62, 0x63}},
        {"", {0, 0, 0, 0}},
        {std::string("a\0b", 3), {3, 0, 0, 0, 0x61, 0x00, 0x62}}, // every byte is written
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ByteSerializer store;
        const qelISerializable& source = withBytes(c.text);
        source.serializeTo(store);
        EXPECT_EQ(c.form, store.bytes);
        // The length goes out in one write of 4 bytes and the text in one write of its size; an
        // empty text writes no second block.
        EXPECT_EQ(c.text.empty() ? std::vector<uint32>{4} : (std::vector<uint32>{4, uint32(c.text.size())}),
                  store.writeSizes());
    }
}

TEST(qelString, ReadsItsSerializedForm)
{
    struct Case
    {
        const char* what;
        std::vector<uint8> form;
        std::string text;
    };
    // All n bytes are read, but the new text ends at the first NUL, so "a\0b" reads back as "a"
    // and a leading NUL gives the empty text.
    const Case cases[] = {
        {"text", {3, 0, 0, 0, 0x61, 0x62, 0x63}, "abc"},         {"empty", {0, 0, 0, 0}, ""},
        {"stops at a NUL", {3, 0, 0, 0, 0x61, 0x00, 0x62}, "a"}, {"leading NUL", {2, 0, 0, 0, 0x00, 0x62}, ""},
        {"high bytes", {2, 0, 0, 0, 0xFF, 0x80}, "\xFF\x80"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ByteSerializer store;
        store.load(c.form);
        qelString s("previous");
        qelISerializable& target = s;
        target.deserializeFrom(store);
        EXPECT_EQ(c.text, bytesOf(s));
        EXPECT_EQ(0u, store.getRemainingSize()); // all n bytes are consumed
    }

    // Every byte value but NUL survives the round trip.
    std::string all;
    // Bytes 1 to 255; NUL is left out because the constructor from a C text would stop there.
    for (int b = 1; b < 256; ++b)
    {
        all += static_cast<char>(b);
    }
    ByteSerializer store;
    const qelString written(all.c_str());
    written.serializeTo(store);
    qelString("tail").serializeTo(store);
    qelString read, next;
    read.deserializeFrom(store);
    next.deserializeFrom(store);
    EXPECT_TRUE(read == written);
    EXPECT_EQ("tail", bytesOf(next));
    // Two strings read back to back: the 4-byte length and 255 bytes, then the length and the 4
    // bytes of "tail", so the first read took exactly its own bytes.
    EXPECT_EQ((std::vector<uint32>{4, 255, 4, 4}), store.readSizes());
}

TEST(qelString, FailedReadKeepsTheOldText)
{
    // The last form's length is 65536 (its third byte is 1), with no text behind it.
    const std::vector<std::vector<uint8>> forms = {
        {},                       // no length
        {5, 0},                   // half a length
        {5, 0, 0, 0, 0x61, 0x62}, // short text
        {0x00, 0x00, 0x01, 0x00}, // a length with nothing behind it
    };
    for (const std::vector<uint8>& form : forms)
    {
        ByteSerializer store;
        store.load(form);
        qelString s = withBytes(std::string("old\0x", 5));
        EXPECT_THROW(s.deserializeFrom(store), OutOfData);
        // After a failed read the old text is there byte for byte, NUL and tail included, so
        // nothing is written into the string until the read succeeds.
        EXPECT_EQ(std::string("old\0x", 5), bytesOf(s));
    }
}

// The record sees the library's own allocations, or the bounds below would hold for any code,
// and it refuses what no case here needs.
TEST(qelString, AllocationRecordSeesTheLibrary)
{
    const std::string text(1000, 'a');
    // Building a 1000-byte string must show an allocation of at least 1000 bytes in the record.
    EXPECT_GE(largestAllocationIn([&] { qelString s(text.c_str()); }), 1000u);
    // A vector asking for one byte above the limit must throw bad_alloc, and the record still
    // reports that request as the largest.
    EXPECT_EQ(REFUSED_ABOVE + 1,
              largestAllocationIn([] { EXPECT_THROW(std::vector<char>(REFUSED_ABOVE + 1), std::bad_alloc); }));
}

namespace
{
// How reading a forged length into s went: the serializer's end of data passed through, a block
// was refused (the read trusted the length), and the largest allocation it asked for.
struct ForgedRead
{
    // True when the serializer's OutOfData reached the caller.
    bool outOfData = false;
    // True when an allocation was refused with bad_alloc.
    bool refused = false;
    // The largest single allocation recorded during the read.
    std::size_t largest = 0;
};

// Only OutOfData and bad_alloc are caught; any other exception ends the test.
ForgedRead readForged(qelString& s, qelISerializer& store)
{
    ForgedRead read;
    read.largest = largestAllocationIn([&] {
        try
        {
            s.deserializeFrom(store);
        }
        catch (const OutOfData&)
        {
            read.outOfData = true;
        }
        catch (const std::bad_alloc&)
        {
            read.refused = true;
        }
    });
    return read;
}
} // namespace

// The length is outside data: 0xFFFFFFFF must neither wrap into a tiny block nor be allocated up
// front; the first read asks for 64 KiB, and the block is no larger.
TEST(qelString, LargestClaimedLengthIsReadInBoundedPieces)
{
    HugeLengthSerializer store;
    qelString s("kept");
    // The second deserializeData call throws, which must reach readForged as OutOfData and leave
    // "kept" in place.
    const ForgedRead read = readForged(s, store);
    EXPECT_TRUE(read.outOfData) << "the serializer's exception did not pass";
    EXPECT_FALSE(read.refused) << "a block of the claimed length was asked for";
    EXPECT_LE(read.largest, 65536u);
    ASSERT_EQ(2u, store.reads.size());
    EXPECT_EQ(4u, store.reads[0]);
    // The first text piece asked for is 65536 bytes, not the claimed 0xFFFFFFFF, and its block is
    // no larger.
    EXPECT_EQ(65536U, store.reads[1]);
    EXPECT_EQ("kept", bytesOf(s));
}

// A claimed length beyond the bytes present costs at most twice what is present (or the first
// 64 KiB read), whether the serializer fails at once or hands over what it still has.
TEST(qelString, ForgedLengthCostsAtMostTwiceTheBytesPresent)
{
    struct Case
    {
        uint32 claimed;
        std::size_t present;
    };
    // Each case writes a claimed length and then present 'a' bytes; {65536, 65535} stops one byte
    // short of a full first piece.
    const Case cases[] = {
        {0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 3}, {0x80000000u, 70000}, {0x10000000u, 300000}, {65536, 65535}, {2, 1},
    };
    for (bool partialReads : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.claimed) + " over " + std::to_string(c.present) +
                         (partialReads ? ", partial reads" : ""));
            std::vector<uint8> form(4);
            // The claimed length is copied in host byte order as the first four bytes.
            std::memcpy(form.data(), &c.claimed, 4);
            form.insert(form.end(), c.present, 0x61);
            ByteSerializer store;
            // With partialReads set, the store hands over the bytes it still has instead of
            // failing at once; both behaviours must keep the cost within the bound.
            store.partialReads = partialReads;
            store.load(form);

            qelString s("kept");
            const ForgedRead read = readForged(s, store);
            EXPECT_TRUE(read.outOfData);
            EXPECT_FALSE(read.refused) << "a block of the claimed length was asked for";
            // For example, 0x10000000 claimed over 300000 bytes may cost at most 600000 bytes,
            // while 2 claimed over 1 byte may still cost the 65536 of a first piece.
            EXPECT_LE(read.largest, std::max<std::size_t>(65536, 2 * c.present));
            EXPECT_EQ("kept", bytesOf(s));
        }
    }
}

TEST(qelString, StaticHelpers)
{
    // A null pointer has size 0.
    EXPECT_EQ(0u, qelString::size(nullptr));
    EXPECT_EQ(3u, qelString::size("abc"));
    EXPECT_EQ(0u, qelString::size(""));

    // equals is true for two null pointers and false when only one is null; otherwise it compares
    // bytes exactly, case included.
    EXPECT_TRUE(qelString::equals(nullptr, nullptr));
    EXPECT_FALSE(qelString::equals("a", nullptr));
    EXPECT_FALSE(qelString::equals(nullptr, "a"));
    EXPECT_FALSE(qelString::equals("a", "A"));
    EXPECT_FALSE(qelString::equals("a", "ab"));
    EXPECT_TRUE(qelString::equals("ab", "ab"));
    EXPECT_TRUE(qelString::equals("", ""));

    // extractString copies at most count bytes and stops early at a NUL or the end of the text; a
    // null pointer or a count of 0 gives an empty string.
    EXPECT_EQ("abc", bytesOf(qelString::extractString("abcdef", 3)));
    EXPECT_EQ("ab", bytesOf(qelString::extractString("ab", 5)));
    EXPECT_EQ("", bytesOf(qelString::extractString(nullptr, 3)));
    EXPECT_EQ("", bytesOf(qelString::extractString("abc", 0)));
    EXPECT_EQ("a", bytesOf(qelString::extractString("a\0bc", 4)));
    // Not NUL-terminated: the heap block ends right after count bytes (AddressSanitizer).
    std::unique_ptr<char[]> raw(new char[3]{'x', 'y', 'z'});
    EXPECT_EQ("xyz", bytesOf(qelString::extractString(raw.get(), 3)));
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
using qeltest::slotOf;

TEST(qelString, VirtualSlotsOfTheHelpers)
{
    EXPECT_EQ(2, slotOf(&qelIHashable::getHashCode)); // after the two destructor entries
    // Pins setText, setCursor and getCursor of TemporaryBuffer to slots 2, 3 and 4 of its virtual
    // table.
    EXPECT_EQ(2, slotOf(&TemporaryBuffer::setText));
    EXPECT_EQ(3, slotOf(&TemporaryBuffer::setCursor));
    EXPECT_EQ(4, slotOf(&TemporaryBuffer::getCursor));
}
#endif

static_assert(std::has_virtual_destructor<qelIHashable>::value, "hashables may be deleted through the interface");
static_assert(std::is_base_of<qelISerializable, qelString>::value && std::is_base_of<qelIHashable, qelString>::value,
              "qelString is serializable and hashable");

#if defined(__ELF__)
// The constructors, the destructor and the integer toString forms are inline, but programs built
// against an earlier header call them out of line, and the virtual table and type information
// must come from one place: each symbol is defined by the library itself.
TEST(qelString, LibraryKeepsItsExportedSymbols)
{
    Dl_info library{};
    // Finds the file that defines qelString::equals, then reopens it with RTLD_NOLOAD, which only
    // succeeds if it is already loaded.
    ASSERT_NE(0, dladdr(reinterpret_cast<void*>(&qelString::equals), &library));
    void* handle = dlopen(library.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, handle);

    // The mangled prefix of QELLIB::qelString members; the names are the virtual table, the VTT,
    // the type information and the deleting, complete and base destructors.
    const std::string member = "_ZN6QELLIB9qelString";
    std::vector<std::string> names = {"_ZTVN6QELLIB9qelStringE", "_ZTTN6QELLIB9qelStringE", "_ZTIN6QELLIB9qelStringE",
                                      member + "D0Ev",           member + "D1Ev",           member + "D2Ev"};
    // Complete-object and base-object forms of each constructor.
    for (const char* parameters : {"Ev", "ERKS0_", "EOS0_", "EPKc", "Ec"})
    {
        names.push_back(member + "C1" + parameters);
        names.push_back(member + "C2" + parameters);
    }
    // A built-in type's name is its one-letter mangling.
    for (const char* type :
         {typeid(uint8).name(), typeid(sint8).name(), typeid(uint16).name(), typeid(sint16).name(),
          typeid(uint32).name(), typeid(sint32).name(), typeid(uint64).name(), typeid(sint64).name()})
    {
        // One qelStringConverter::toString overload for each integer type.
        names.push_back(std::string("_ZN6QELLIB18qelStringConverter8toStringE") + type);
    }

    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        void* symbol = dlsym(handle, name.c_str());
        ASSERT_NE(nullptr, symbol);
        Dl_info where{};
        ASSERT_NE(0, dladdr(symbol, &where));
        // dlsym through the library's handle can also resolve symbols from libraries it depends
        // on, so this checks that each symbol was found in the library's own file.
        EXPECT_STREQ(library.dli_fname, where.dli_fname);
    }
    dlclose(handle);
}
#endif
