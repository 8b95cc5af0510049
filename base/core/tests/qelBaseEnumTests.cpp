// The enum-class mechanism, through enum classes declared here, outside qelBase and without an
// export macro, the way another library declares its own (one of them nested in its owner).

#include "qelBaseEnum.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

using namespace QELLIB;

namespace
{
// Unsorted, negative, 0 is no row; Ab/AB and xY/Xy exercise the order of the two name passes.
#define TEST_MODE_ROWS(ROW) \
    ROW(Alpha, 3) \
    ROW(Gamma, -4) \
    ROW(Ab, 8) \
    ROW(AB, 1) \
    ROW(xY, 12) \
    ROW(Xy, 11) \
    ROW(Omega, 2)

// One row per bit, plus Nothing for 0 and Everything for all three bits, so the flag operations
// can be tested.
#define TEST_BITS_ROWS(ROW) \
    ROW(Nothing, 0) \
    ROW(Read, 1) \
    ROW(Write, 2) \
    ROW(Exec, 4) \
    ROW(Everything, 7)

// Nesting Mode in Owner covers an enum class declared inside a class and implemented through its
// qualified name Owner::Mode.
class Owner
{
public:
    // The empty first argument means no export macro.
    QEL_ENUM_CLASS(, Mode, TEST_MODE_ROWS);
};

QEL_ENUM_CLASS(, Bits, TEST_BITS_ROWS);
} // namespace

// A nested class is defined through its qualified name.
QEL_ENUM_CLASS_IMPL(Owner::Mode, TEST_MODE_ROWS)
QEL_ENUM_CLASS_IMPL(Bits, TEST_BITS_ROWS)

namespace
{
using Mode = Owner::Mode;

static_assert(std::is_same<std::underlying_type<Mode::Enum>::type, int>::value, "any int must be a valid Enum");
static_assert(std::is_base_of<qelBaseEnum, Mode>::value && std::is_abstract<qelBaseEnum>::value, "");
// qelBaseEnum has virtual members, so each object carries a vtable pointer next to its int value.
static_assert(sizeof(Mode) == 2 * sizeof(void*), "the vtable pointer and one (padded) int");

// The row values in declaration order, which getValues must reproduce exactly.
const std::vector<int> kModeTable = {3, -4, 8, 1, 12, 11, 2};
// Values that are no row of Mode, the extremes included.
const std::vector<int> kNotModes = {0, 4, -1, 7, 13, INT_MIN, INT_MAX};
} // namespace

TEST(qelBaseEnum, TableIsSharedAndInRowOrder)
{
    Mode a;
    Mode b(INT_MIN);
    const qelBaseEnum& base = a;
    ASSERT_EQ(static_cast<int>(kModeTable.size()), base.getNumValues());
    // b holds a value off the table, yet both objects point at one table, the static Mode::values.
    EXPECT_EQ(base.getValues(), b.getValues());
    EXPECT_EQ(Mode::values, a.getValues());
    EXPECT_EQ(kModeTable, std::vector<int>(base.getValues(), base.getValues() + base.getNumValues()));
}

TEST(qelBaseEnum, NamesAreTheRowNamesAndEmptyOffTheTable)
{
    const struct
    {
        int value;
        const char* name;
    } cases[] = {{3, "Alpha"}, {-4, "Gamma"}, {8, "Ab"}, {1, "AB"}, {12, "xY"}, {11, "Xy"}, {2, "Omega"}};
    for (const auto& c : cases)
    {
        const Mode m(c.value);
        const qelBaseEnum& base = m;
        EXPECT_STREQ(c.name, base.toString()) << c.value;
    }
    // A value that is no row still gives a non-null name, and that name is empty.
    for (int value : kNotModes)
    {
        const Mode m(value);
        ASSERT_NE(nullptr, m.toString());
        EXPECT_STREQ("", m.toString()) << value;
    }
}

TEST(qelBaseEnum, ParseByName)
{
    const struct
    {
        const char* text;
        int expected;
    } cases[] = {
        {"Alpha", 3},  {"Omega", 2}, {"ALPHA", 3}, // exact, or the name wholly in capitals
        {"GAMMA", -4}, {"alpha", 0}, {"aLPHA", 0}, // no other spelling
        {"AB", 1},                                 // an exact row beats an earlier row's capitals
        {"XY", 12},                                // of two rows in capitals, the first in the table
        {"Ab", 8},     {"ab", 0},    {"Alph", 0},  {"AlphaX", 0}, {"Alpha ", 0}, {" Alpha", 0}, {"", 0}, {nullptr, 0},
    };
    for (const auto& c : cases)
    {
        // Each case starts from Omega, so a failed parse must visibly set 0 rather than keep 2:
        // "alpha" leaves 0.
        Mode m(Mode::Omega);
        Mode& result = (m = c.text);
        EXPECT_EQ(&m, &result);
        EXPECT_EQ(c.expected, m.getValue()) << (c.text ? c.text : "(null)");
    }
}

TEST(qelBaseEnum, NextAndPreviousWalkTheTableAndWrap)
{
    // Both walk twice round the table. Forward at step s sits at index s % n, and backward at (n -
    // s % n) % n. With n = 7, backward step 1 gives index 6 (Omega), and step 7 returns to index 0
    // (Alpha).
    const int n = static_cast<int>(kModeTable.size());
    Mode forward(kModeTable[0]);
    Mode backward(kModeTable[0]);
    for (int step = 1; step <= 2 * n; ++step)
    {
        forward.next();
        backward.previous();
        EXPECT_EQ(kModeTable[step % n], forward.getValue()) << step;
        EXPECT_EQ(kModeTable[(n - step % n) % n], backward.getValue()) << step;
    }
}

TEST(qelBaseEnum, ValuesOffTheTableStepToTheFirstRow)
{
    // The value is not found in the table, so next and previous both land on the first row, Alpha,
    // whichever way they step.
    for (int value : kNotModes)
    {
        Mode m(value);
        m.next();
        EXPECT_EQ(Mode::Alpha, m) << value;
        m = value;
        m.previous();
        EXPECT_EQ(Mode::Alpha, m) << value;
    }
}

TEST(qelBaseEnum, FlagTestNeedsEveryBit)
{
    const struct
    {
        int value;
        int flags;
        bool enabled;
    } cases[] = {
        {0, 0, true},
        {INT_MIN, 0, true},
        {5, 1, true},
        {5, 5, true},
        {5, 3, false},
        {5, 2, false},
        {7, 7, true},
        {-1, INT_MIN, true},
        {INT_MAX, INT_MIN, false},
        {INT_MIN, INT_MIN, true},
        {6, -1, false},
        {-1, -1, true},
    };
    // The test is (value & flags) == flags. For 5 and 3, 5 & 3 = 1, which differs from 3, so the
    // result is false. Flags 0 always pass, -1 holds every bit so any flags pass, and 6 & -1 = 6
    // differs from -1.
    for (const auto& c : cases)
    {
        const Bits b(c.value);
        EXPECT_EQ(c.enabled, b.isFlagsEnabled(c.flags)) << c.value << " & " << c.flags;
    }
}

TEST(qelBaseEnum, SetFlagsChangesOnlyTheGivenBits)
{
    const struct
    {
        int value;
        int flags;
        bool enable;
        int expected;
    } cases[] = {
        {0, 5, true, 5},
        {5, 2, true, 7},
        {7, 2, false, 5},
        {5, 2, false, 5},
        {5, 0, true, 5},
        {5, 0, false, 5},
        {0, INT_MIN, true, INT_MIN},
        {-1, INT_MIN, false, INT_MAX},
        {INT_MAX, -1, false, 0},
        {8, 1, true, 9},
    };
    // Enabling ORs the bits in, and disabling clears them with & ~flags: -1 & ~INT_MIN is INT_MAX,
    // and INT_MAX & ~(-1) is 0.
    for (const auto& c : cases)
    {
        Bits b(c.value);
        b.setFlags(c.flags, c.enable);
        EXPECT_EQ(c.expected, b.getValue()) << c.value << (c.enable ? " | " : " &~ ") << c.flags;
    }
    // A combination of rows is a value without a name; clearing back to one bit gives its row.
    Bits b;
    // Read | Exec is 5, which is no row, so its name is empty.
    b.setFlags(Bits::Read | Bits::Exec, true);
    EXPECT_STREQ("", b.toString());
    b.setFlags(Bits::Exec, false);
    EXPECT_EQ(Bits::Read, b);
    EXPECT_STREQ("Read", b.toString());
}

TEST(qelBaseEnum, HoldsAnyIntUnchanged)
{
    // Five ways of storing a value must keep an off-table int unchanged, INT_MIN and INT_MAX
    // included: constructing, assigning an int, writing through the Enum reference,
    // copy-constructing and copy-assigning.
    for (int value : kNotModes)
    {
        const Mode constructed(value);
        Mode assigned(Mode::Omega);
        assigned = value;
        Mode written;
        // Mode converts to a writable Mode::Enum&, so this writes the object's own value.
        static_cast<Mode::Enum&>(written) = static_cast<Mode::Enum>(value);
        const Mode copied(constructed);
        Mode copyAssigned;
        copyAssigned = constructed;
        for (const Mode* m : std::vector<const Mode*>{&constructed, &assigned, &written, &copied, &copyAssigned})
        {
            EXPECT_EQ(value, m->getValue());
            EXPECT_EQ(value, static_cast<int>(static_cast<const Mode::Enum&>(*m)));
            EXPECT_FALSE(*m == Mode::Alpha);
            EXPECT_TRUE(*m != Mode::Alpha);
        }
    }
}

TEST(qelBaseEnum, DefaultIsZeroAlsoWhereZeroIsNoRow)
{
    // 0 is no row of Mode, so its name is empty; for Bits, 0 is the row Nothing.
    const Mode m;
    EXPECT_EQ(0, m.getValue());
    EXPECT_STREQ("", m.toString());
    const Bits b;
    EXPECT_EQ(Bits::Nothing, b);
    EXPECT_STREQ("Nothing", b.toString());
}

TEST(qelBaseEnum, StandsWhereAConstantIsExpected)
{
    Mode m(Mode::Gamma);
    EXPECT_TRUE(m == Mode::Gamma);
    EXPECT_FALSE(m != Mode::Gamma);

    // A write through the reference is a write to the object.
    Mode::Enum& ref = m;
    ref = Mode::Omega;
    EXPECT_EQ(2, m.getValue());

    m = Mode::Ab;
    const Mode other(Mode::AB);
    // Ab (8) and AB (1) differ by value; names play no part in the comparison.
    EXPECT_TRUE(m != other); // compared through the conversion to Enum
    m = other;
    EXPECT_TRUE(m == other);

    const char* picked = "none";
    // The switch works through the conversion to Mode::Enum.
    switch (m)
    {
    case Mode::AB:
        picked = "AB";
        break;
    default:
        break;
    }
    EXPECT_STREQ("AB", picked);
}

TEST(qelBaseEnum, OperationsDispatchThroughTheBase)
{
    Bits b(Bits::Write);
    Mode m(Mode::Omega);
    std::vector<qelBaseEnum*> all = {&b, &m};
    // The calls go through qelBaseEnum pointers, so each object uses its own class's table. Write
    // (2) steps to Exec (4), and Omega, the last row, wraps to Alpha.
    for (qelBaseEnum* e : all)
    {
        e->next();
    }
    EXPECT_EQ(Bits::Exec, b);
    EXPECT_EQ(Mode::Alpha, m); // Omega is the last row
    for (qelBaseEnum* e : all)
    {
        // previous returns each object to where it started, Write (2) and Omega (2), and setFlags
        // then ORs in 8. Both now hold 10, a value Mode has no row for.
        e->previous();
        e->setFlags(8, true);
        EXPECT_TRUE(e->isFlagsEnabled(8));
    }
    EXPECT_EQ(2 | 8, b.getValue());
    EXPECT_EQ(2 | 8, m.getValue());
    EXPECT_STREQ("", m.toString());
    // Bits has five rows, counting Nothing and Everything.
    EXPECT_EQ(5, static_cast<qelBaseEnum&>(b).getNumValues());
}
