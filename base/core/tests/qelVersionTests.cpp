// qelVersion and its display flags.

#include "qelTestVirtualSlot.h"
#include "qelVersion.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

using namespace QELLIB;

namespace
{
using Flags = qelVersion::Flags;

// Converts toString's result to std::string from c_str and size, so gtest can compare it with a
// string literal and print both sides when they differ.
std::string text(const qelVersion& version)
{
    const qelString s = version.toString();
    return std::string(s.c_str(), s.size());
}

std::string numbers(const qelVersion& version)
{
    return std::to_string(version.getMajor()) + "." + std::to_string(version.getMinor()) + "." +
           std::to_string(version.getPatch()) + "." + std::to_string(version.getBuild());
}
} // namespace

// These checks run at compile time. A change to the base of Flags, to the getters' return types or
// to what assignment returns stops the build instead of failing a test.
static_assert(std::is_base_of<qelBaseEnum, qelVersion::Flags>::value, "Flags is an enum class");
static_assert(std::has_virtual_destructor<qelVersion>::value, "destroyed through a virtual destructor");
static_assert(std::is_same<decltype(std::declval<const qelVersion&>().getMajor()), const uint16&>::value,
              "const getters return a const reference");
static_assert(std::is_same<decltype(std::declval<qelVersion&>().getBuild()), uint16&>::value,
              "non-const getters return a modifiable reference");
static_assert(
    std::is_same<decltype(std::declval<qelVersion&>() = std::declval<const qelVersion&>()), const qelVersion&>::value,
    "assignment returns a const reference");

// Each row pairs a Flags constant with its name and value. The loop checks the constant, its
// position in getValues, the name from toString and the value parsed back from the name;
// SCOPED_TRACE names the failing row.
TEST(qelVersionFlags, RowsInTableOrder)
{
    struct Row
    {
        int constant;
        const char* name;
        int value;
    };
    // All is 15, the sum 1 + 2 + 4 + 8 of the four single bits, so it holds each part flag and
    // Trim.
    const Row rows[] = {{Flags::None, "None", 0},   {Flags::Minor, "Minor", 1}, {Flags::Patch, "Patch", 2},
                        {Flags::Build, "Build", 4}, {Flags::Trim, "Trim", 8},   {Flags::All, "All", 15}};
    const Flags flags;
    ASSERT_EQ(6, flags.getNumValues());
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(rows[i].value, rows[i].constant);
        EXPECT_EQ(rows[i].value, flags.getValues()[i]);
        EXPECT_STREQ(rows[i].name, Flags(rows[i].value).toString());
        Flags parsed;
        parsed = rows[i].name;
        EXPECT_EQ(rows[i].value, parsed.getValue());
    }
}

// next and previous walk the table rows with wrap-around: Trim goes to All, All to None, and back
// from None to All.
TEST(qelVersionFlags, AllHoldsEveryBitAndCombinationsAreNoRow)
{
    Flags all(Flags::All);
    for (int bit : {1, 2, 4, 8})
    {
        EXPECT_TRUE(all.isFlagsEnabled(bit)) << bit;
    }
    EXPECT_TRUE(all.isFlagsEnabled(Flags::Minor | Flags::Trim));

    Flags trim(Flags::Trim);
    trim.next();
    EXPECT_TRUE(trim == Flags::All);
    trim.next();
    EXPECT_TRUE(trim == Flags::None);
    trim.previous();
    EXPECT_TRUE(trim == Flags::All);

    Flags combined(Flags::Minor | Flags::Build);
    // Minor | Build is 5, which matches no row, so toString gives an empty name and next lands on
    // None. isFlagsEnabled still tests its bits one by one.
    EXPECT_STREQ("", combined.toString());
    EXPECT_TRUE(combined.isFlagsEnabled(Flags::Build));
    EXPECT_FALSE(combined.isFlagsEnabled(Flags::Patch));
    combined.next();
    EXPECT_TRUE(combined == Flags::None);

    Flags parsed;
    // Names are matched with their case: "TRIM" parses to 8, while "trim" leaves the value 0.
    parsed = "TRIM";
    EXPECT_EQ(8, parsed.getValue());
    parsed = "trim";
    EXPECT_EQ(0, parsed.getValue());
}

// Each part after the major shows only when its own flag is set. Trim then drops whole zero parts
// from the end of what is shown. For 3, 0, 5, 6 with Minor | Trim, only the minor 0 is shown, and
// Trim removes it, leaving "3".
TEST(qelVersion, TextShowsTheFlaggedPartsAndTrimsTrailingZeros)
{
    struct Case
    {
        uint16 major;
        uint16 minor;
        uint16 patch;
        uint16 build;
        int flags;
        const char* expected;
    };
    const int Minor = Flags::Minor;
    const int Patch = Flags::Patch;
    const int Build = Flags::Build;
    const int Trim = Flags::Trim;
    const int All = Flags::All;
    const Case cases[] = {
        {1, 2, 3, 4, All, "1.2.3.4"},
        {3, 0, 5, 6, Minor | Trim, "3"},
        {1, 0, 0, 0, All, "1"},
        {1, 20, 0, 0, All, "1.20"},
        {1, 0, 3, 0, All, "1.0.3"},
        {1, 10, 0, 0, All, "1.10"}, // only whole zero parts go
        {10, 0, 0, 0, All, "10"},   // the major number is never cut
        {100, 0, 0, 0, All, "100"},
        {0, 0, 0, 0, All, "0"},
        {2, 0, 0, 10, All, "2.0.0.10"},
        {2, 0, 0, 437, All, "2.0.0.437"},
        {1, 0, 0, 0, Minor | Patch | Build, "1.0.0.0"}, // no Trim: zeros stay
        {1, 2, 3, 4, Minor | Build, "1.2.4"},           // each part on its own flag
        {1, 2, 3, 4, Patch, "1.3"},
        {1, 2, 3, 4, Build, "1.4"},
        {1, 2, 3, 0, Build | Trim, "1"},
        {1, 0, 3, 4, Minor | Patch | Trim, "1.0.3"},
        {5, 6, 7, 8, Flags::None, "5"},
        {5, 6, 7, 8, Trim, "5"},
        {1, 2, 3, 4, 16 | Minor, "1.2"}, // bits outside the table show nothing
        {65535, 65535, 65535, 65535, All, "65535.65535.65535.65535"},
    };
    for (const Case& c : cases)
    {
        // The numbers helper in the trace shows the stored parts and raw flags of a failing case,
        // whatever the text shows.
        const qelVersion version(c.major, c.minor, c.patch, c.build, Flags(c.flags));
        SCOPED_TRACE(numbers(version) + " flags " + std::to_string(c.flags));
        EXPECT_EQ(c.expected, text(version));
    }
}

TEST(qelVersion, ConstructorsChooseTheFlags)
{
    const qelVersion empty;
    EXPECT_EQ("0.0.0.0", numbers(empty));
    EXPECT_TRUE(empty.getFlags() == Flags::None);
    EXPECT_EQ("0", text(empty));

    // Four numbers give All, Trim included.
    const qelVersion four(1, 0, 0, 0);
    EXPECT_TRUE(four.getFlags() == Flags::All);
    EXPECT_EQ("1", text(four));
    EXPECT_EQ("1.2.3.4", text(qelVersion(1, 2, 3, 4)));

    const qelVersion five(1, 2, 3, 4, Flags::Patch);
    EXPECT_TRUE(five.getFlags() == Flags::Patch);
    EXPECT_EQ("1.3", text(five));

    const qelVersion copy(five);
    EXPECT_EQ("1.2.3.4", numbers(copy));
    EXPECT_TRUE(copy.getFlags() == Flags::Patch);
}

// Assignment copies only the four numbers; the target keeps Build. So target shows "3.6" while
// source, with Minor | Trim, shows "3". == ignores flags, so the two still compare equal.
TEST(qelVersion, AssignmentCopiesTheNumbersAndKeepsTheTargetsFlags)
{
    const qelVersion source(3, 0, 5, 6, Flags(Flags::Minor | Flags::Trim));
    qelVersion target(9, 9, 9, 9, Flags::Build);
    const qelVersion& result = (target = source);
    EXPECT_EQ(&target, &result);
    EXPECT_TRUE(target == source);
    EXPECT_EQ("3.0.5.6", numbers(target));
    EXPECT_TRUE(target.getFlags() == Flags::Build);
    EXPECT_EQ("3.6", text(target));
    EXPECT_EQ("3", text(source));

    const qelVersion& alias = target;
    // Assigning through an alias of the target leaves both its numbers and its flags as they were.
    target = alias;
    EXPECT_EQ("3.0.5.6", numbers(target));
    EXPECT_TRUE(target.getFlags() == Flags::Build);
}

// The non-const getters return references into the version, so writing through them changes the
// stored parts. A const reference taken from getMajor sees a later setMajor.
TEST(qelVersion, GettersAndSetters)
{
    qelVersion version(1, 2, 3, 4, Flags::None);
    const qelVersion& view = version;
    const uint16& major = view.getMajor();
    EXPECT_EQ(&major, &version.getMajor());

    version.getMinor() = 20;
    version.getBuild() += 1;
    EXPECT_EQ("1.20.3.5", numbers(version));
    EXPECT_EQ(1, major);

    version.setMajor(7);
    version.setMinor(MAX_UINT16);
    version.setPatch(0);
    version.setBuild(9);
    EXPECT_EQ(7, major); // the const reference sees the change
    EXPECT_EQ("7.65535.0.9", numbers(version));

    version.set(4, 3, 2, 1);
    EXPECT_EQ("4.3.2.1", numbers(version));
    // Arguments that refer to the version's own numbers are read before any is written.
    version.set(version.getBuild(), version.getPatch(), version.getMinor(), version.getMajor());
    EXPECT_EQ("1.2.3.4", numbers(version));

    version.setFlags(Flags::All);
    EXPECT_TRUE(version.getFlags() == Flags::All);
    EXPECT_EQ("1.2.3.4", text(version));
    version.setFlags(Flags(Flags::Minor));
    EXPECT_EQ("1.2", text(version));
}

TEST(qelVersion, ComparesTheNumbersAloneMajorFirst)
{
    struct Case
    {
        qelVersion left;
        qelVersion right;
        int order; // -1 left first, 0 equal, 1 right first
    };
    const Case cases[] = {
        {qelVersion(2, 0, 0, 1), qelVersion(1, 9, 0, 5), 1},
        {qelVersion(1, 0, 0, 5), qelVersion(1, 0, 1, 0), -1},
        {qelVersion(1, 9, 9, 9), qelVersion(2, 0, 0, 0), -1},
        {qelVersion(2, 0, 0, 1), qelVersion(2, 0, 0, 2), -1},
        {qelVersion(1, 2, 3, 4), qelVersion(1, 2, 3, 4), 0},
        {qelVersion(1, 2, 3, 4, Flags::None), qelVersion(1, 2, 3, 4, Flags::All), 0}, // flags take no part
        {qelVersion(65535, 0, 0, 0), qelVersion(1, 0, 0, 0), 1},                      // unsigned
        {qelVersion(0, 0, 0, 65535), qelVersion(0, 0, 1, 0), -1},
        {qelVersion(0, 65535, 65535, 65535), qelVersion(1, 0, 0, 0), -1},
        {qelVersion(), qelVersion(0, 0, 0, 0), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(numbers(c.left) + " vs " + numbers(c.right));
        EXPECT_EQ(c.order == 0, c.left == c.right);
        EXPECT_EQ(c.order != 0, c.left != c.right);
        EXPECT_EQ(c.order < 0, c.left < c.right);
        EXPECT_EQ(c.order <= 0, c.left <= c.right);
        EXPECT_EQ(c.order > 0, c.left > c.right);
        EXPECT_EQ(c.order >= 0, c.left >= c.right);
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Built only for x86-64 under GCC or Clang. Each expectation wants slotOf to give -1 for a member
// that is not virtual.
TEST(qelVersion, OnlyTheDestructorIsVirtual)
{
    using qeltest::slotOf;
    EXPECT_EQ(-1, slotOf(&qelVersion::toString));
    EXPECT_EQ(-1, slotOf(&qelVersion::setFlags));
    EXPECT_EQ(-1, slotOf(&qelVersion::operator<));
    // getMajor is overloaded on const, so the cast picks the non-const overload that returns a
    // modifiable reference.
    EXPECT_EQ(-1, slotOf(static_cast<uint16& (qelVersion::*)()>(&qelVersion::getMajor)));
}
#endif
