// The enum classes of qelBase: every class's rows (constant, name, value, table order) and how
// its table behaves, one typed suite over all classes.

#include "DailyType.h"
#include "RepetitiveType.h"
#include "ScheduleType.h"
#include "qelDriveType.h"
#include "qelEventTypes.h"
#include "qelFileAttributes.h"
#include "qelFileOperationFlag.h"
#include "qelFileOperationType.h"
#include "qelFileSizeUnit.h"
#include "qelMonth.h"
#include "qelTaskState.h"
#include "qelTimeUnit.h"
#include "qelVariantFormat.h"
#include "qelWeekDay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

using namespace QELLIB;

namespace
{
// One expected enumerator: constant is the class's own enumerator as an int, name is its spelling
// and value is the number it must have, so a renumbered enumerator fails under its name.
struct Row
{
    int constant;
    std::string name;
    int value;
};

// Only the specializations made by ROWS_OF are defined, so a class in AllClasses that has no rows
// does not compile.
template <class E>
struct Rows;

// The constant must exist under the row's name; its value is checked against the row's.
#define ROW(name, value) \
    Row \
    { \
        E::name, #name, value \
    }
// Specializes Rows for one class; ROW's E::name resolves against the alias E inside get(), and
// className() gives the text that the typed tests are named by.
#define ROWS_OF(Class, ...) \
    template <> \
    struct Rows<Class> \
    { \
        static const char* className() { return #Class; } \
        static std::vector<Row> get() \
        { \
            using E = Class; \
            return {__VA_ARGS__}; \
        } \
    }

// Each list is in the order the class's table must hold, which is also the order next() and
// previous() walk; for example Fixed runs through to Unknown and then back to Fixed.
ROWS_OF(qelDriveType, ROW(Fixed, 0), ROW(Remote, 1), ROW(CdRom, 2), ROW(Removable, 3), ROW(RamDisk, 4),
        ROW(Unknown, 5));
ROWS_OF(qelTaskState, ROW(Play, 0), ROW(Pause, 1), ROW(Stop, 2));
ROWS_OF(qelMonth, ROW(January, 1), ROW(February, 2), ROW(March, 3), ROW(April, 4), ROW(May, 5), ROW(June, 6),
        ROW(July, 7), ROW(August, 8), ROW(September, 9), ROW(October, 10), ROW(November, 11), ROW(December, 12));
ROWS_OF(qelWeekDay, ROW(Sunday, 1), ROW(Monday, 2), ROW(Tuesday, 3), ROW(Wednesday, 4), ROW(Thursday, 5),
        ROW(Friday, 6), ROW(Saturday, 7));
ROWS_OF(qelTimeUnit, ROW(Years, 0), ROW(Months, 1), ROW(Weeks, 2), ROW(Days, 3), ROW(Hours, 4), ROW(Minutes, 5),
        ROW(Seconds, 6), ROW(Milliseconds, 7));
ROWS_OF(qelEventTypes, ROW(FileCopy, 0), ROW(FolderCopy, 1), ROW(FileDelete, 2), ROW(FolderDelete, 3),
        ROW(HeartBeat, 4), ROW(CancelAction, 5), ROW(Custom, 32768));
// Every value here is a single bit, so a sum such as 66 (File 2 plus Hidden 64) lies off the
// table.
ROWS_OF(qelFileAttributes, ROW(None, 1), ROW(File, 2), ROW(Folder, 4), ROW(CurrentFolder, 8), ROW(ParentFolder, 16),
        ROW(Archive, 32), ROW(Hidden, 64), ROW(ReadOnly, 128), ROW(System, 256));
ROWS_OF(qelFileOperationFlag, ROW(DisplayProgress, 0), ROW(ShowErrors, 1), ROW(ShowConfirmation, 2), ROW(Recycle, 3));
ROWS_OF(qelFileOperationType, ROW(Copy, 0), ROW(Move, 1), ROW(Delete, 2), ROW(Rename, 3));
ROWS_OF(qelFileSizeUnit, ROW(Bytes, 0), ROW(Kilobytes, 1), ROW(Megabytes, 2), ROW(Gigabytes, 3), ROW(Terabytes, 4));
ROWS_OF(ScheduleType, ROW(Unique, 0), ROW(Repetitive, 1), ROW(Daily, 2), ROW(Weekly, 3), ROW(Montly, 4));
ROWS_OF(RepetitiveType, ROW(Minutes, 0), ROW(Hours, 1), ROW(Days, 2), ROW(Weeks, 3), ROW(Months, 4));
ROWS_OF(DailyType, ROW(Everyday, 0), ROW(WeekDays, 1), ROW(WeekEnds, 2));
ROWS_OF(qelVariantFormat, ROW(Bool, 0), ROW(UInt8, 1), ROW(SInt8, 2), ROW(UInt16, 3), ROW(SInt16, 4), ROW(UInt32, 5),
        ROW(SInt32, 6), ROW(UInt64, 7), ROW(SInt64, 8), ROW(Float32, 9), ROW(Float64, 10), ROW(String, 11),
        ROW(Time, 12));

#undef ROW
#undef ROWS_OF

// Returns a copy of text with map applied to each character, for the all-upper and all-lower
// spellings of a row name.
std::string withCase(std::string text, int (*map)(int))
{
    std::transform(text.begin(), text.end(), text.begin(), [map](char c) { return static_cast<char>(map(c)); });
    return text;
}

// Values that are no row of any class here.
const std::vector<int> kNoRow = {INT_MIN, -1, 13, 257, 32767, 32769, INT_MAX};

template <class E>
class qelEnumClass : public ::testing::Test
{
protected:
    // Checked once per class: the Enum is int-based so any int can be held, the class has
    // qelBaseEnum as a base, and its size is one pointer plus one int padded to a pointer.
    static_assert(std::is_same<typename std::underlying_type<typename E::Enum>::type, int>::value,
                  "any int must be a valid Enum");
    static_assert(std::is_base_of<qelBaseEnum, E>::value, "");
    static_assert(sizeof(E) == 2 * sizeof(void*), "the vtable pointer and one (padded) int");

    // Copies of the rows for each test; n also serves as the modulus of the wrap-around steps.
    const std::vector<Row> rows = Rows<E>::get();
    const int n = static_cast<int>(rows.size());
};

using AllClasses = ::testing::Types<qelDriveType, qelTaskState, qelMonth, qelWeekDay, qelTimeUnit, qelEventTypes,
                                    qelFileAttributes, qelFileOperationFlag, qelFileOperationType, qelFileSizeUnit,
                                    ScheduleType, RepetitiveType, DailyType, qelVariantFormat>;

// Name generator for the typed suite: the type index is ignored, so failures show the class name
// instead.
class ClassName
{
public:
    template <class E>
    static std::string GetName(int)
    {
        return Rows<E>::className();
    }
};
TYPED_TEST_SUITE(qelEnumClass, AllClasses, ClassName);
} // namespace

TYPED_TEST(qelEnumClass, TableHoldsTheRowsInOrder)
{
    const TypeParam e;
    const qelBaseEnum& base = e;
    // Stops the test on a count mismatch, so getValues()[i] is never read past the table.
    ASSERT_EQ(this->n, base.getNumValues());
    for (int i = 0; i < this->n; ++i)
    {
        const Row& row = this->rows[i];
        EXPECT_EQ(row.value, row.constant) << row.name;
        EXPECT_EQ(row.value, base.getValues()[i]) << row.name;
    }
}

TYPED_TEST(qelEnumClass, EveryRowRoundTripsByName)
{
    for (const Row& row : this->rows)
    {
        const TypeParam byValue(row.value);
        EXPECT_EQ(row.name, static_cast<const qelBaseEnum&>(byValue).toString());

        // Start off the table, so that a parse that stores nothing shows.
        TypeParam parsed(INT_MIN);
        // The exact spelling and the all-uppercase one parse to the row's value, while an
        // all-lowercase one stores 0; resetting to INT_MIN before each parse keeps a stale value
        // from passing.
        parsed = row.name.c_str();
        EXPECT_EQ(row.value, parsed.getValue()) << row.name;
        parsed = INT_MIN;
        parsed = withCase(row.name, ::toupper).c_str();
        EXPECT_EQ(row.value, parsed.getValue()) << row.name;
        parsed = INT_MIN;
        parsed = withCase(row.name, ::tolower).c_str();
        EXPECT_EQ(0, parsed.getValue()) << row.name;
        // A mask of 0 is expected to count as enabled.
        EXPECT_TRUE(byValue.isFlagsEnabled(0));
    }
}

// Steps from each row: next wraps from the last row to the first, and previous wraps from the
// first to the last. For qelMonth at December (i 11), next gives rows[0], January; previous
// returns to December; another previous gives rows[(11 + 11) % 12], November.
TYPED_TEST(qelEnumClass, StepsWrapAtBothEnds)
{
    for (int i = 0; i < this->n; ++i)
    {
        TypeParam e(this->rows[i].value);
        qelBaseEnum& base = e;
        base.next();
        EXPECT_EQ(this->rows[(i + 1) % this->n].value, base.getValue()) << this->rows[i].name;
        base.previous();
        EXPECT_EQ(this->rows[i].value, base.getValue()) << this->rows[i].name;
        base.previous();
        EXPECT_EQ(this->rows[(i + this->n - 1) % this->n].value, base.getValue()) << this->rows[i].name;
    }
}

// The default holds 0 and prints the name of the row valued 0, or nothing when no row has 0, as
// for qelMonth, qelWeekDay and qelFileAttributes.
TYPED_TEST(qelEnumClass, DefaultIsZeroAndValuesOffTheTableHaveNoName)
{
    const TypeParam e;
    EXPECT_EQ(0, e.getValue());
    const auto zero = std::find_if(this->rows.begin(), this->rows.end(), [](const Row& r) { return r.value == 0; });
    EXPECT_EQ(zero == this->rows.end() ? std::string() : zero->name, e.toString());

    // An off-table value is kept as given and has no name, and either step from it lands on
    // rows[0]; the value is stored again before previous() because next() moved it.
    for (int value : kNoRow)
    {
        TypeParam off(value);
        EXPECT_EQ(value, off.getValue());
        EXPECT_STREQ("", off.toString());
        EXPECT_TRUE(off.isFlagsEnabled(0));
        off.next();
        EXPECT_EQ(this->rows[0].value, off.getValue()) << value;
        off = value;
        off.previous();
        EXPECT_EQ(this->rows[0].value, off.getValue()) << value;
    }
}

// Each parse starts from a value that differs from the expected result, so a parse that stores
// nothing fails. Empty, null, lowercase and mixed-case text, and a combined name such as
// Hidden|File, all store 0.
TEST(qelEnumClasses, ParseCases)
{
    // Takes the object by value, assigns the text and returns what was stored.
    const auto parse = [](auto e, const char* text) {
        e = text;
        return e.getValue();
    };
    const struct
    {
        std::function<int(const char*)> parse;
        const char* text;
        int expected;
    } cases[] = {
        {[&](const char* t) { return parse(qelTaskState(qelTaskState::Pause), t); }, "Stop", 2},
        {[&](const char* t) { return parse(qelTaskState(qelTaskState::Pause), t); }, "STOP", 2},
        {[&](const char* t) { return parse(qelTaskState(qelTaskState::Pause), t); }, "stop", 0},
        {[&](const char* t) { return parse(qelTaskState(qelTaskState::Pause), t); }, "", 0},
        {[&](const char* t) { return parse(qelTaskState(qelTaskState::Pause), t); }, nullptr, 0},
        {[&](const char* t) { return parse(ScheduleType(ScheduleType::Daily), t); }, "Montly", 4},
        {[&](const char* t) { return parse(ScheduleType(ScheduleType::Daily), t); }, "MONTLY", 4},
        {[&](const char* t) { return parse(ScheduleType(ScheduleType::Daily), t); }, "Monthly", 0},
        {[&](const char* t) { return parse(qelMonth(qelMonth::May), t); }, "december", 0},
        {[&](const char* t) { return parse(qelMonth(qelMonth::May), t); }, "DeCember", 0},
        {[&](const char* t) { return parse(qelMonth(qelMonth::May), t); }, "DECEMBER", 12},
        {[&](const char* t) { return parse(qelVariantFormat(qelVariantFormat::Bool), t); }, "Time", 12},
        {[&](const char* t) { return parse(qelFileAttributes(qelFileAttributes::File), t); }, "None", 1},
        {[&](const char* t) { return parse(qelFileAttributes(qelFileAttributes::File), t); }, "Hidden|File", 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.expected, c.parse(c.text)) << (c.text ? c.text : "(null)");
    }
    // After the failed parse qelMonth holds 0, which no row has, so the name is empty.
    qelMonth m(qelMonth::May);
    m = "december";
    EXPECT_STREQ("", m.toString());
}

// File 2 and Hidden 64 combine to 66; isFlagsEnabled needs every bit of its mask, so File passes
// and File with ReadOnly 128 does not.
TEST(qelEnumClasses, FileAttributesCombineAsFlags)
{
    qelFileAttributes a;
    a.setFlags(qelFileAttributes::File | qelFileAttributes::Hidden, true);
    EXPECT_EQ(66, a.getValue());
    EXPECT_TRUE(a.isFlagsEnabled(qelFileAttributes::File));
    EXPECT_FALSE(a.isFlagsEnabled(qelFileAttributes::File | qelFileAttributes::ReadOnly));
    EXPECT_STREQ("", a.toString());
    a.next(); // a combination is no row
    EXPECT_EQ(qelFileAttributes::None, a);
    a = 66;
    // Clearing Hidden from 66 leaves 2, which is the File row again.
    a.setFlags(qelFileAttributes::Hidden, false);
    EXPECT_EQ(qelFileAttributes::File, a);
    EXPECT_STREQ("File", a.toString());
}

TEST(qelEnumClasses, DriveTypeOffTheTable)
{
    // 42 is stored as is and matches no row, and next() from it reaches rows[0], Fixed.
    qelDriveType d(42);
    EXPECT_EQ(42, d.getValue());
    EXPECT_STREQ("", d.toString());
    for (const Row& row : Rows<qelDriveType>::get())
    {
        EXPECT_FALSE(d == static_cast<qelDriveType::Enum>(row.value)) << row.name;
    }
    d.next();
    EXPECT_EQ(qelDriveType::Fixed, d);
}

TEST(qelEnumClasses, VariantFormatIsReachableFromTheGlobalNamespace)
{
    ::qelVariantFormat f(::qelVariantFormat::String);
    // From String 11, next() reaches Time 12, the last row; the global spelling names the same
    // type as the one in QELLIB.
    f.next();
    EXPECT_EQ(QELLIB::qelVariantFormat::Time, f);
    EXPECT_TRUE((std::is_same<::qelVariantFormat, QELLIB::qelVariantFormat>::value));
}
