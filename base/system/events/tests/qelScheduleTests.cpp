// Schedules: defaults and setters, matches() as tables of (schedule, moment, expected) per kind,
// across both daylight saving changes and with repetitive values below 1 or huge, the text form
// (writing, reading back, every refusal) and equality. Every test pins TZ.

#include "qelSchedule.h"
#include "qelTestZone.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
// POSIX TZ rule for Central European time: CET is one hour east of UTC, and CEST runs from the
// last Sunday of March at the default 02:00 to the last Sunday of October at 03:00. It is used by
// the tests that cross both daylight saving changes.
const char* const CET = "CET-1CEST,M3.5.0,M10.5.0/3";

// Adds nothing to its base; useZone is inherited from qeltest::ZoneTest.
class qelScheduleTest : public qeltest::ZoneTest
{
};

// A schedule whose fields are set directly, also to values outside the tables.
class RawSchedule : public qelSchedule
{
public:
    // Writes mType directly, skipping every setter, so a test can give the schedule a kind that no
    // setter would produce, such as 5 or -1.
    void setKind(int kind) { mType = kind; }
};

// Parses a local date and time such as "2010/06/15 14:30:00". The object starts at raw time 0. A
// failed parse is recorded as a test failure that names the text, but the object is still
// returned, so a typo in a table shows up as a failure rather than a crash.
qelTime at(const char* text)
{
    qelTime time(static_cast<uint64>(0));
    EXPECT_TRUE(time.fromString(text)) << text;
    return time;
}

// Negative offsets work through unsigned wraparound. For example, -60 is cast to 2^64 - 60, and
// adding that to the raw time wraps back to raw - 60.
qelTime plusSeconds(const qelTime& time, sint64 seconds)
{
    return qelTime(time.getRawTime() + static_cast<uint64>(seconds));
}

// Copies the schedule's text into a std::string so gtest can compare it with literals and print it
// in traces.
std::string text(const qelSchedule& schedule)
{
    return schedule.toString().c_str();
}

// Copies a moment's text form into a std::string for traces and assertions.
std::string stamp(const qelTime& time)
{
    return time.toString().c_str();
}

// Builds the list one add() at a time in the order given, with no range check. Tests use this to
// pass values outside the weekday table, such as 0 or 8.
qelListWeekDay days(std::initializer_list<int> values)
{
    qelListWeekDay list;
    for (int v : values)
    {
        list.add(qelWeekDay(v));
    }
    return list;
}

// Builds the list in the order given, with no range check, so 0 or 13 reach setMontly as they are.
qelListMonth months(std::initializer_list<int> values)
{
    qelListMonth list;
    for (int v : values)
    {
        list.add(qelMonth(v));
    }
    return list;
}

// Flattens the list to plain ints in stored order, so gtest can compare and print it. Order
// matters in these comparisons.
std::vector<int> valuesOf(const qelListWeekDay& list)
{
    std::vector<int> out;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        out.push_back(list[i].getValue());
    }
    return out;
}

// Flattens a month list to ints in stored order.
std::vector<int> valuesOf(const qelListMonth& list)
{
    std::vector<int> out;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        out.push_back(list[i].getValue());
    }
    return out;
}

// Each of these builders starts from a default schedule and calls exactly one setter. What a test
// sees is therefore that setter's effect on the defaults.
qelSchedule unique(const qelTime& time)
{
    qelSchedule s;
    s.setUnique(time);
    return s;
}

// The unit is an int so that tables can pass values outside RepetitiveType, such as 5 or -1.
qelSchedule repetitive(const qelTime& start, int value, int unit)
{
    qelSchedule s;
    s.setRepetitive(start, value, RepetitiveType(unit));
    return s;
}

// The kind is an int so that out-of-table values such as 3 or -1 can be tested.
qelSchedule daily(const qelTime& time, int kind)
{
    qelSchedule s;
    s.setDaily(time, DailyType(kind));
    return s;
}

qelSchedule weekly(const qelTime& time, std::initializer_list<int> list)
{
    qelSchedule s;
    s.setWeekly(time, days(list));
    return s;
}

// Spelled montly to match the setter and the kind name in the text form.
qelSchedule montly(const qelTime& time, int day, std::initializer_list<int> list)
{
    qelSchedule s;
    s.setMontly(time, day, months(list));
    return s;
}

// One row of a match table. The schedule is held by value, so a row can be built from a temporary.
struct MatchCase
{
    const char* label;
    qelSchedule schedule;
    qelTime moment;
    bool expected;
};

// Every row is checked even after one fails. The trace names the row, the schedule's text and the
// moment's text, so a failure message shows which row went wrong.
void expectMatches(const std::vector<MatchCase>& cases)
{
    for (const MatchCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.label) + " | " + text(c.schedule) + " | at " + stamp(c.moment));
        EXPECT_EQ(c.expected, c.schedule.matches(c.moment));
    }
}

// The default time is taken from the clock, so it is checked to lie between the two readings taken
// around construction or reset, rather than compared with a fixed value.
void expectDefaults(const qelSchedule& s, const qelTime& before, const qelTime& after)
{
    EXPECT_EQ(ScheduleType::Unique, s.getType().getValue());
    // Raw times are compared because the clock is read more than once. The defaults must fall
    // within the window between before and after.
    EXPECT_LE(before.getRawTime(), s.getTime().getRawTime());
    EXPECT_GE(after.getRawTime(), s.getTime().getRawTime());
    EXPECT_EQ(0, s.getRepetitiveValue());
    EXPECT_EQ(RepetitiveType::Hours, s.getRepetitiveType().getValue());
    EXPECT_EQ(DailyType::Everyday, s.getDailyType().getValue());
    EXPECT_TRUE(s.getDays().empty());
    EXPECT_EQ(1, s.getDay());
    EXPECT_TRUE(s.getMonths().empty());
}
} // namespace

// reset() must bring back every default, even after two setters have filled the monthly and
// repetitive fields.
TEST_F(qelScheduleTest, NewAndResetScheduleIsUniqueNowWithHoursAndDayOne)
{
    const qelTime before = qelTime::now();
    qelSchedule fresh;
    expectDefaults(fresh, before, qelTime::now());

    // The montly call fills day and months, then setRepetitive fills the value and unit. This
    // leaves non-default values in several groups before the reset.
    qelSchedule changed = montly(at("2010/06/15 09:00:00"), 20, {qelMonth::May});
    changed.setRepetitive(at("2010/06/15 09:00:00"), 5, RepetitiveType::Days);
    const qelTime beforeReset = qelTime::now();
    changed.reset();
    expectDefaults(changed, beforeReset, qelTime::now());
}

// Each setter clears the fields that belong to other kinds. For example, setWeekly after a monthly
// schedule leaves the day at 1 and the months empty.
TEST_F(qelScheduleTest, EverySetterStartsFromTheDefaults)
{
    const qelTime time = at("2010/06/15 09:05:00");
    qelSchedule s = montly(time, 20, {qelMonth::May});
    s.setWeekly(time, days({qelWeekDay::Monday}));
    EXPECT_EQ(ScheduleType::Weekly, s.getType().getValue());
    EXPECT_EQ(1, s.getDay());
    EXPECT_TRUE(s.getMonths().empty());

    s.setRepetitive(time, 7, RepetitiveType::Weeks);
    EXPECT_EQ(ScheduleType::Repetitive, s.getType().getValue());
    EXPECT_EQ(7, s.getRepetitiveValue());
    EXPECT_EQ(RepetitiveType::Weeks, s.getRepetitiveType().getValue());
    EXPECT_TRUE(s.getDays().empty());
    EXPECT_EQ(time, s.getTime());

    s.setDaily(time, DailyType::WeekEnds);
    EXPECT_EQ(ScheduleType::Daily, s.getType().getValue());
    EXPECT_EQ(DailyType::WeekEnds, s.getDailyType().getValue());
    EXPECT_EQ(0, s.getRepetitiveValue());
    EXPECT_EQ(RepetitiveType::Hours, s.getRepetitiveType().getValue());

    s.setUnique(time);
    EXPECT_EQ(ScheduleType::Unique, s.getType().getValue());
    EXPECT_EQ(DailyType::Everyday, s.getDailyType().getValue());
    EXPECT_EQ(time, s.getTime());

    // Values outside the tables are stored as given.
    s.setMontly(time, -4, months({13, qelMonth::July}));
    EXPECT_EQ(-4, s.getDay());
    EXPECT_EQ((std::vector<int>{13, qelMonth::July}), valuesOf(s.getMonths()));
    // The unit 42 is kept as given. Only the text form and matching treat it as outside the table.
    s.setRepetitive(time, -9, RepetitiveType(42));
    EXPECT_EQ(-9, s.getRepetitiveValue());
    EXPECT_EQ(42, s.getRepetitiveType().getValue());
}

// Repeats are dropped and the first occurrence keeps its place, so {Friday, Monday, Friday} is
// stored as {Friday, Monday}. This is not sorted into calendar order.
TEST_F(qelScheduleTest, WeeklyAndMontlyKeepTheFirstOfRepeatsInTheGivenOrder)
{
    const qelTime time = at("2010/06/15 18:00:00");
    const qelSchedule w = weekly(time, {qelWeekDay::Friday, qelWeekDay::Monday, qelWeekDay::Friday});
    EXPECT_EQ((std::vector<int>{qelWeekDay::Friday, qelWeekDay::Monday}), valuesOf(w.getDays()));
    const qelSchedule m = montly(time, 3, {qelMonth::July, qelMonth::January, qelMonth::July, qelMonth::January});
    EXPECT_EQ((std::vector<int>{qelMonth::July, qelMonth::January}), valuesOf(m.getMonths()));

    // Getters hand out copies.
    qelListWeekDay copy = w.getDays();
    copy.add(qelWeekDay(qelWeekDay::Sunday));
    EXPECT_EQ(2u, w.getDays().size());
}

// A unique schedule matches the whole minute of its time, whatever its own second is. The schedule
// at :20 matches both :00 and :59, and it matches only on that date.
TEST_F(qelScheduleTest, UniqueMatchesItsOwnMinute)
{
    const qelSchedule s = unique(at("2010/06/15 14:30:20"));
    expectMatches({
        {"start of the minute", s, at("2010/06/15 14:30:00"), true},
        {"end of the minute", s, at("2010/06/15 14:30:59"), true},
        {"the moment itself", s, at("2010/06/15 14:30:20"), true},
        {"next minute", s, at("2010/06/15 14:31:00"), false},
        {"minute before", s, at("2010/06/15 14:29:59"), false},
        {"same time, next day", s, at("2010/06/16 14:30:00"), false},
        {"same time, next year", s, at("2011/06/15 14:30:20"), false},
    });
}

// A repetitive schedule matches minutes that lie a whole number of steps after the start. Seconds
// are ignored except within the start minute itself.
TEST_F(qelScheduleTest, RepetitiveMinutesAndHours)
{
    const qelSchedule quarter = repetitive(at("2010/06/15 08:00:00"), 15, RepetitiveType::Minutes);
    // The start is 30 seconds into its minute. Within that first minute, only moments from the
    // start second on match, while later steps match at any second.
    const qelSchedule lateStart = repetitive(at("2010/06/15 08:00:30"), 15, RepetitiveType::Minutes);
    const qelSchedule twoHours = repetitive(at("2010/06/15 08:20:00"), 2, RepetitiveType::Hours);
    // Worked numbers: 25 hours on is 5 steps of 5 hours, so it matches. 24 hours on is not a
    // multiple of 5, so it does not.
    const qelSchedule fiveHours = repetitive(at("2010/06/15 08:20:00"), 5, RepetitiveType::Hours);
    expectMatches({
        {"start", quarter, at("2010/06/15 08:00:00"), true},
        {"second step, any second", quarter, at("2010/06/15 08:15:40"), true},
        {"later step", quarter, at("2010/06/15 10:45:00"), true},
        {"later day", quarter, at("2010/06/17 23:30:59"), true},
        {"between steps", quarter, at("2010/06/15 08:10:00"), false},
        {"before the start", quarter, at("2010/06/15 07:45:00"), false},
        {"day before", quarter, at("2010/06/14 08:15:00"), false},
        {"start minute, before its second", lateStart, at("2010/06/15 08:00:10"), false},
        {"start minute, after its second", lateStart, at("2010/06/15 08:00:45"), true},
        {"next step, any second", lateStart, at("2010/06/15 08:15:05"), true},
        {"two hours on", twoHours, at("2010/06/15 10:20:00"), true},
        {"four hours on", twoHours, at("2010/06/15 12:20:59"), true},
        {"other minute", twoHours, at("2010/06/15 10:21:00"), false},
        {"odd hour", twoHours, at("2010/06/15 09:20:00"), false},
        {"next day, 24 hours", twoHours, at("2010/06/16 08:20:00"), true},
        {"25 hours, multiple of 5", fiveHours, at("2010/06/16 09:20:00"), true},
        {"24 hours, not a multiple of 5", fiveHours, at("2010/06/16 08:20:00"), false},
    });
}

// Day, week and month steps must land on the start's hour and minute. Month steps follow the
// calendar rather than a fixed length.
TEST_F(qelScheduleTest, RepetitiveDaysWeeksAndMonths)
{
    const qelSchedule threeDays = repetitive(at("2010/06/15 09:30:00"), 3, RepetitiveType::Days);
    const qelSchedule twoWeeks = repetitive(at("2010/06/15 09:30:00"), 2, RepetitiveType::Weeks);
    // Tracing the rows: 2010/01/31 plus one month overflows February's 28 days to 03/03. The next
    // step is taken from 03/03, giving 04/03, so neither 03/31 nor 04/30 matches.
    const qelSchedule endOfMonth = repetitive(at("2010/01/31 10:00:00"), 1, RepetitiveType::Months);
    // 2012/02/29 plus 12 months has no February 29 to land on, so it becomes 2013/03/01.
    const qelSchedule leapDay = repetitive(at("2012/02/29 10:00:00"), 12, RepetitiveType::Months);
    const qelSchedule twoMonths = repetitive(at("2010/01/15 10:00:00"), 2, RepetitiveType::Months);
    expectMatches({
        {"start", threeDays, at("2010/06/15 09:30:40"), true},
        {"three days on", threeDays, at("2010/06/18 09:30:59"), true},
        {"a year on, multiple of 3", threeDays, at("2011/06/16 09:30:00"), true},
        {"two days on", threeDays, at("2010/06/17 09:30:00"), false},
        {"right day, other minute", threeDays, at("2010/06/18 09:31:00"), false},
        {"right day, other hour", threeDays, at("2010/06/18 10:30:00"), false},
        {"before the start", threeDays, at("2010/06/12 09:30:00"), false},
        {"two weeks on", twoWeeks, at("2010/06/29 09:30:00"), true},
        {"one week on", twoWeeks, at("2010/06/22 09:30:00"), false},
        {"14 days on, other minute", twoWeeks, at("2010/06/29 09:45:00"), false},
        {"Jan 31 plus a month is Mar 3", endOfMonth, at("2010/03/03 10:00:00"), true},
        {"no Feb 28", endOfMonth, at("2010/02/28 10:00:00"), false},
        {"the step stays on the 3rd", endOfMonth, at("2010/04/03 10:00:00"), true},
        {"no Mar 31", endOfMonth, at("2010/03/31 10:00:00"), false},
        {"no Apr 30", endOfMonth, at("2010/04/30 10:00:00"), false},
        {"Feb 29 plus 12 months is Mar 1", leapDay, at("2013/03/01 10:00:00"), true},
        {"no Feb 28 a year on", leapDay, at("2013/02/28 10:00:00"), false},
        {"two months on", twoMonths, at("2010/03/15 10:00:30"), true},
        {"a year on", twoMonths, at("2011/01/15 10:00:00"), true},
        {"one month on", twoMonths, at("2010/02/15 10:00:00"), false},
        {"two months on, other minute", twoMonths, at("2010/03/15 10:01:00"), false},
        {"unit outside the table", repetitive(at("2010/06/15 09:30:00"), 1, 5), at("2010/06/15 09:30:00"), false},
        {"negative unit", repetitive(at("2010/06/15 09:30:00"), 1, -1), at("2010/06/15 09:30:00"), false},
    });
}

// Daily, weekly and monthly schedules ignore the date of their stored time. Only its hour and
// minute count, and they match before that date too.
TEST_F(qelScheduleTest, DailyWeeklyAndMontlyLookAtTheTimeOfDayOnly)
{
    // 2010/06/14 is a Monday.
    const qelTime time = at("1999/12/31 07:45:10");
    // The stored date 1999/12/31 plays no part; only 07:45 is used.
    const qelSchedule weekDays = daily(time, DailyType::WeekDays);
    const qelSchedule weekEnds = daily(time, DailyType::WeekEnds);
    const qelSchedule everyDay = daily(time, DailyType::Everyday);
    const qelSchedule mondayFriday = weekly(at("2010/06/15 18:00:00"), {qelWeekDay::Monday, qelWeekDay::Friday});
    const qelSchedule janJul = montly(at("2011/03/05 09:00:00"), 1, {qelMonth::January, qelMonth::July});
    expectMatches({
        {"weekdays, Monday", weekDays, at("2010/06/14 07:45:00"), true},
        {"weekdays, Friday", weekDays, at("2010/06/18 07:45:59"), true},
        {"weekdays, Saturday", weekDays, at("2010/06/19 07:45:00"), false},
        {"weekdays, Sunday", weekDays, at("2010/06/20 07:45:00"), false},
        {"weekdays, Monday, other minute", weekDays, at("2010/06/14 07:46:00"), false},
        {"weekends, Monday", weekEnds, at("2010/06/14 07:45:00"), false},
        {"weekends, Saturday", weekEnds, at("2010/06/19 07:45:00"), true},
        {"weekends, Sunday", weekEnds, at("2010/06/20 07:45:00"), true},
        {"everyday, Monday", everyDay, at("2010/06/14 07:45:00"), true},
        {"everyday, Saturday", everyDay, at("2010/06/19 07:45:00"), true},
        {"everyday, before its date", everyDay, at("1980/01/01 07:45:00"), true},
        {"everyday, other hour", everyDay, at("2010/06/19 08:45:00"), false},
        {"daily kind outside the table", daily(time, 3), at("2010/06/19 07:45:00"), false},
        {"weekly, Friday", mondayFriday, at("2010/06/18 18:00:30"), true},
        {"weekly, Monday", mondayFriday, at("2010/06/14 18:00:00"), true},
        {"weekly, Monday before its date", mondayFriday, at("2001/01/01 18:00:00"), true},
        {"weekly, Tuesday", mondayFriday, at("2010/06/15 18:00:00"), false},
        {"weekly, Friday other minute", mondayFriday, at("2010/06/18 18:01:00"), false},
        {"weekly without days", weekly(at("2010/06/15 18:00:00"), {}), at("2010/06/18 18:00:00"), false},
        {"monthly, July 1", janJul, at("2011/07/01 09:00:00"), true},
        {"monthly, January 1 earlier", janJul, at("2005/01/01 09:00:59"), true},
        {"monthly, August 1", janJul, at("2011/08/01 09:00:00"), false},
        {"monthly, July 2", janJul, at("2011/07/02 09:00:00"), false},
        {"monthly, July 1 other hour", janJul, at("2011/07/01 10:00:00"), false},
    });
}

// Days 0, 32, -1, and February 31 can never occur, so these schedules must fail on every day
// checked.
TEST_F(qelScheduleTest, MonthlyDaysThatNoDateHasNeverMatch)
{
    std::vector<MatchCase> cases;
    const qelTime time = at("2012/01/01 09:00:00");
    const qelSchedule february31 = montly(time, 31, {qelMonth::February});
    const qelSchedule day0 = montly(time, 0, {qelMonth::February, qelMonth::March});
    const qelSchedule day32 = montly(time, 32, {qelMonth::January, qelMonth::February});
    const qelSchedule negative = montly(time, -1, {qelMonth::February, qelMonth::March});
    // Every day of February and March of a leap year and of the year after, at the time.
    for (uint64 day = 0; day < 60; ++day)
    {
        for (const char* first : {"2012/02/01 09:00:00", "2013/02/01 09:00:00"})
        {
            // The product is computed in uint64 and then cast to the signed offset plusSeconds
            // takes.
            const qelTime moment = plusSeconds(at(first), static_cast<sint64>(day * 86400));
            for (const qelSchedule* s : {&february31, &day0, &day32, &negative})
            {
                cases.push_back({"no such date", *s, moment, false});
            }
        }
    }
    expectMatches(cases);
}

// A kind outside the table makes matching, writing and equality all fail. The schedule does not
// even compare equal to itself, and != reports it as different from itself.
TEST_F(qelScheduleTest, KindOutsideTheTableNeverMatchesAndWritesNothing)
{
    RawSchedule s;
    s.setUnique(at("2010/06/15 09:00:00"));
    // setUnique sets a valid time first, so the failures come from the kind alone.
    s.setKind(5);
    EXPECT_FALSE(s.matches(at("2010/06/15 09:00:00")));
    EXPECT_EQ("", text(s));
    EXPECT_FALSE(s == s);
    EXPECT_TRUE(s != s);
    s.setKind(-1);
    EXPECT_FALSE(s.matches(at("2010/06/15 09:00:00")));
    EXPECT_EQ("", text(s));
}

// A repetitive value of 0 or below gives no further steps. Only the start minute matches, from the
// start second on, for every unit.
TEST_F(qelScheduleTest, ValuesBelowOneMatchOnlyTheStartMinute)
{
    const qelTime start = at("2010/01/31 08:00:20");
    std::vector<MatchCase> cases;
    for (int value : {0, -1, -60, INT_MIN})
    {
        // The loop assumes the RepetitiveType values from Minutes to Months are consecutive ints.
        for (int unit = RepetitiveType::Minutes; unit <= RepetitiveType::Months; ++unit)
        {
            const qelSchedule s = repetitive(start, value, unit);
            cases.push_back({"the start", s, start, true});
            cases.push_back({"later in the start minute", s, at("2010/01/31 08:00:59"), true});
            cases.push_back({"before the start", s, at("2010/01/31 08:00:10"), false});
            cases.push_back({"next minute", s, at("2010/01/31 08:01:20"), false});
            cases.push_back({"next hour", s, at("2010/01/31 09:00:20"), false});
            cases.push_back({"next day", s, at("2010/02/01 08:00:20"), false});
            cases.push_back({"next week", s, at("2010/02/07 08:00:20"), false});
            cases.push_back({"next month", s, at("2010/03/03 08:00:20"), false});
            cases.push_back({"an hour earlier", s, at("2010/01/31 07:00:20"), false});
            cases.push_back({"far on", s, at("2999/12/31 08:00:20"), false});
            // The all-ones raw time is the last raw moment. Matching must give false there rather
            // than fail.
            cases.push_back({"no calendar", s, qelTime(~static_cast<uint64>(0)), false});
        }
    }
    expectMatches(cases);
}

// INT_MAX steps must neither wrap nor loop. Each schedule matches its start but not the next unit.
TEST_F(qelScheduleTest, HugeValuesReturnAtOnce)
{
    const qelTime start = at("2010/01/31 00:00:00");
    // The product is formed in sint64, since INT_MAX × 60 does not fit in an int.
    const qelTime far = plusSeconds(start, static_cast<sint64>(INT_MAX) * 60);
    const qelSchedule minutes = repetitive(start, INT_MAX, RepetitiveType::Minutes);
    const qelSchedule hours = repetitive(start, INT_MAX, RepetitiveType::Hours);
    const qelSchedule daysStep = repetitive(start, INT_MAX, RepetitiveType::Days);
    const qelSchedule weeks = repetitive(start, INT_MAX, RepetitiveType::Weeks);
    const qelSchedule monthsStep = repetitive(start, INT_MAX, RepetitiveType::Months);
    // One-month steps from 1970/01/31 must still reach 2999/12/03 a thousand years on, and must
    // return false far past the calendar.
    const qelSchedule everyMonth = repetitive(at("1970/01/31 00:00:00"), 1, RepetitiveType::Months);
    const qelSchedule sevenMinutes = repetitive(at("1970/01/01 00:00:00"), 7, RepetitiveType::Minutes);
    std::vector<MatchCase> cases = {
        {"minutes, one step on (no calendar there)", minutes, far, true},
        {"minutes, a minute before that", minutes, plusSeconds(far, -60), false},
        {"minutes, next minute", minutes, plusSeconds(start, 60), false},
        {"hours, next hour", hours, plusSeconds(start, 3600), false},
        {"days, next day", daysStep, at("2010/02/01 00:00:00"), false},
        {"days, far on", daysStep, at("2999/12/31 00:00:00"), false},
        {"weeks, next week", weeks, at("2010/02/07 00:00:00"), false},
        {"months, next month", monthsStep, at("2010/03/03 00:00:00"), false},
        {"months, far on", monthsStep, at("2999/12/31 00:00:00"), false},
        {"months, last moment of the calendar", monthsStep, at("3000/12/31 23:59:59"), false},
        {"months, beyond the calendar", monthsStep, qelTime(~static_cast<uint64>(0)), false},
        {"every month, a thousand years on", everyMonth, at("2999/12/03 00:00:00"), true},
        {"every month, beyond the calendar", everyMonth, qelTime(static_cast<uint64>(1) << 62), false},
        // The last raw minute, 307445734561825860, is a multiple of 7; the one before is not.
        {"7 minutes, the last raw time", sevenMinutes, qelTime(~static_cast<uint64>(0)), true},
        {"7 minutes, the minute before", sevenMinutes, qelTime(~static_cast<uint64>(0) - 29), false},
    };
    // Every huge step must still match its own start.
    for (const qelSchedule* s : {&minutes, &hours, &daysStep, &weeks, &monthsStep})
    {
        cases.push_back({"the start", *s, start, true});
    }
    expectMatches(cases);
}

// Day and week steps keep the wall-clock hour across daylight saving changes, rather than counting
// fixed 24-hour blocks.
TEST_F(qelScheduleTest, DaysAndWeeksKeepTheirHourAcrossDaylightSavingChanges)
{
    // Spring: 2021/03/28 02:00 CET becomes 03:00 CEST; autumn: 2021/10/31 03:00 CEST becomes 02:00
    // CET again. Both Sundays.
    useZone(CET);
    // 00:30 CEST plus two raw hours passes the 03:00 fallback, giving the first 02:30. One more
    // raw hour gives the second 02:30, in CET.
    const qelTime firstRepeated = plusSeconds(at("2021/10/31 00:30:00"), 2 * 3600); // 02:30 CEST
    const qelTime secondRepeated = plusSeconds(firstRepeated, 3600);                // 02:30 CET
    // The two asserts confirm that both moments print the same local text, which is what makes
    // them ambiguous.
    ASSERT_EQ("2021/10/31 02:30:00", stamp(firstRepeated));
    ASSERT_EQ("2021/10/31 02:30:00", stamp(secondRepeated));

    const qelSchedule everyDay = repetitive(at("2021/03/20 10:00:00"), 1, RepetitiveType::Days);
    // 03/26 plus two days is 03/28, the day the clocks go forward. This still matches at 10:00.
    const qelSchedule everySecondDay = repetitive(at("2021/03/26 10:00:00"), 2, RepetitiveType::Days);
    // 02:30 does not exist on 2021/03/28. The clock-shifted 03:30 does not match, and the next
    // day's 02:30 does.
    const qelSchedule inTheGap = repetitive(at("2021/03/20 02:30:00"), 1, RepetitiveType::Days);
    const qelSchedule everyWeek = repetitive(at("2021/03/21 10:00:00"), 1, RepetitiveType::Weeks);
    const qelSchedule repeatedHour = repetitive(at("2021/10/24 02:30:00"), 1, RepetitiveType::Days);
    // Both 02:30 moments fall on the same date, so a daily step from the first also matches the
    // second.
    const qelSchedule fromFirst = repetitive(firstRepeated, 1, RepetitiveType::Days);
    // The second 02:30 is an hour of raw time after the first, so the first comes before this
    // start.
    const qelSchedule fromSecond = repetitive(secondRepeated, 1, RepetitiveType::Weeks);
    expectMatches({
        {"day of the spring change", everyDay, at("2021/03/28 10:00:00"), true},
        {"day of the spring change, an hour on", everyDay, at("2021/03/28 11:00:00"), false},
        {"day after the spring change", everyDay, at("2021/03/29 10:00:00"), true},
        {"summer", everyDay, at("2021/07/14 10:00:30"), true},
        {"day of the autumn change", everyDay, at("2021/10/31 10:00:00"), true},
        {"day of the autumn change, an hour earlier", everyDay, at("2021/10/31 09:00:00"), false},
        {"day after the autumn change", everyDay, at("2021/11/01 10:00:00"), true},
        {"two days over the spring change", everySecondDay, at("2021/03/28 10:00:00"), true},
        {"one day over the spring change", everySecondDay, at("2021/03/29 10:00:00"), false},
        {"four days over the spring change", everySecondDay, at("2021/03/30 10:00:00"), true},
        {"gap hour moved by the clock", inTheGap, at("2021/03/28 03:30:00"), false},
        {"after the gap", inTheGap, at("2021/03/29 02:30:00"), true},
        {"week over the spring change", everyWeek, at("2021/03/28 10:00:00"), true},
        {"weeks over both changes", everyWeek, at("2021/10/31 10:00:00"), true},
        {"weeks over both changes, an hour early", everyWeek, at("2021/10/31 09:00:00"), false},
        {"week after the autumn change", everyWeek, at("2021/11/07 10:00:00"), true},
        {"first of the repeated hour", repeatedHour, firstRepeated, true},
        {"second of the repeated hour", repeatedHour, secondRepeated, true},
        {"a day from the first 02:30", fromFirst, at("2021/11/01 02:30:00"), true},
        {"the second 02:30, same date", fromFirst, secondRepeated, true},
        {"a week from the second 02:30", fromSecond, at("2021/11/07 02:30:00"), true},
        {"the first 02:30 is before the start", fromSecond, firstRepeated, false},
    });
}

// Minute and hour steps count raw elapsed time, while month steps keep the wall-clock hour.
TEST_F(qelScheduleTest, MinutesHoursAndMonthsAcrossDaylightSavingChanges)
{
    useZone(CET);
    const qelTime firstRepeated = plusSeconds(at("2021/10/31 00:30:00"), 2 * 3600); // 02:30 CEST
    const qelTime secondRepeated = plusSeconds(firstRepeated, 3600);                // 02:30 CET

    // One raw hour after 01:15 CEST is 02:15 CEST, two hours is 02:15 CET, and three is 03:15 CET.
    // Each matches.
    const qelSchedule hourly = repetitive(at("2021/10/31 01:15:00"), 1, RepetitiveType::Hours);
    // The skipped hour is not counted: one raw hour after 01:15 CET is already 03:15 CEST.
    const qelSchedule springHourly = repetitive(at("2021/03/28 01:15:00"), 1, RepetitiveType::Hours);
    // The start is 20 seconds into the first 02:30. Sixty raw minutes later is the second 02:30,
    // which matches; 03:00 CET, half a step on, does not.
    const qelSchedule sixtyMinutes = repetitive(plusSeconds(firstRepeated, 20), 60, RepetitiveType::Minutes);
    const qelSchedule monthly = repetitive(at("2021/02/28 10:00:00"), 1, RepetitiveType::Months);
    // A unique schedule keeps its raw minute, so it matches only the first of the two repeated
    // 02:30s.
    const qelSchedule once = unique(plusSeconds(firstRepeated, 20));
    expectMatches({
        {"hourly, 02:15 CEST", hourly, plusSeconds(at("2021/10/31 01:15:00"), 3600), true},
        {"hourly, 02:15 CET", hourly, plusSeconds(at("2021/10/31 01:15:00"), 7200), true},
        {"hourly, 03:15 CET", hourly, at("2021/10/31 03:15:00"), true},
        {"hourly, 02:45 CET", hourly, plusSeconds(secondRepeated, 15 * 60), false},
        {"hourly over the gap, 03:15 CEST", springHourly, at("2021/03/28 03:15:00"), true},
        {"hourly over the gap, 04:15 CEST", springHourly, at("2021/03/28 04:15:00"), true},
        {"60 minutes: the second 02:30", sixtyMinutes, plusSeconds(secondRepeated, 5), true},
        {"60 minutes: 03:30 CET", sixtyMinutes, plusSeconds(secondRepeated, 3600), true},
        {"60 minutes: 03:00 CET", sixtyMinutes, plusSeconds(secondRepeated, 1800), false},
        {"monthly over the spring change", monthly, at("2021/03/28 10:00:00"), true},
        {"monthly over the spring change, an hour on", monthly, at("2021/03/28 11:00:00"), false},
        {"monthly over both changes", monthly, at("2021/11/28 10:00:00"), true},
        {"unique in the first repeated hour", once, plusSeconds(firstRepeated, 59), true},
        {"unique, the second repeated hour", once, plusSeconds(secondRepeated, 20), false},
    });
}

// A daily schedule matches the local time of day. It therefore fires twice in the repeated hour
// and never on the day whose 02:30 is skipped; 2021/10/31 and 2021/03/28 are both Sundays.
TEST_F(qelScheduleTest, DailyMatchesBothRepeatedHoursAndSkipsTheGap)
{
    useZone(CET);
    const qelTime firstRepeated = plusSeconds(at("2021/10/31 00:30:00"), 2 * 3600);
    const qelSchedule s = daily(at("2000/01/01 02:30:00"), DailyType::WeekEnds);
    expectMatches({
        {"first 02:30", s, firstRepeated, true},
        {"second 02:30", s, plusSeconds(firstRepeated, 3600), true},
        {"01:30 CET, the day of the gap", s, at("2021/03/28 01:30:00"), false},
        {"03:30 CEST, the day of the gap", s, at("2021/03/28 03:30:00"), false},
        {"Saturday before the gap", s, at("2021/03/27 02:30:00"), true},
    });
}

// The text form drops seconds. Out-of-table values leave their word empty rather than failing, and
// the day suffix is always "th".
TEST_F(qelScheduleTest, ToStringOfEveryKind)
{
    const qelTime time = at("2010/07/04 09:05:33");
    struct Case
    {
        qelSchedule schedule;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {unique(time), "Unique on 2010/07/04 09:05"},
        {repetitive(time, 15, RepetitiveType::Minutes), "Repetitive every 15 minutes starting on 2010/07/04 09:05"},
        {repetitive(time, 2, RepetitiveType::Hours), "Repetitive every 2 hours starting on 2010/07/04 09:05"},
        {repetitive(time, 1, RepetitiveType::Days), "Repetitive every 1 days starting on 2010/07/04 09:05"},
        {repetitive(time, 3, RepetitiveType::Weeks), "Repetitive every 3 weeks starting on 2010/07/04 09:05"},
        {repetitive(time, -6, RepetitiveType::Months), "Repetitive every -6 months starting on 2010/07/04 09:05"},
        {repetitive(time, INT_MIN, RepetitiveType::Days),
         "Repetitive every -2147483648 days starting on 2010/07/04 09:05"},
        {repetitive(time, 4, 5), "Repetitive every 4 starting on 2010/07/04 09:05"},
        {daily(time, DailyType::Everyday), "Daily everyday at 09:05"},
        {daily(time, DailyType::WeekDays), "Daily weekdays at 09:05"},
        {daily(time, DailyType::WeekEnds), "Daily weekends at 09:05"},
        {daily(time, -1), "Daily at 09:05"},
        {weekly(time, {qelWeekDay::Monday, qelWeekDay::Friday}), "Weekly on Monday,Friday at 09:05"},
        {weekly(time, {qelWeekDay::Friday, qelWeekDay::Monday, qelWeekDay::Friday}),
         "Weekly on Friday,Monday at 09:05"},
        {weekly(time, {qelWeekDay::Sunday, 0, 8}), "Weekly on Sunday,, at 09:05"},
        {weekly(time, {}), "Weekly on  at 09:05"},
        {montly(time, 1, {qelMonth::January, qelMonth::July}), "Montly on January,July 1th at 09:05"},
        {montly(time, 22, {qelMonth::December}), "Montly on December 22th at 09:05"},
        {montly(time, -3, {}), "Montly on  -3th at 09:05"},
        {unique(qelTime(~static_cast<uint64>(0))), "Unique on 0000/00/00 00:00"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.expected, text(c.schedule));
    }
}

// Every kind must read back from its own text to the same fields and the same text.
TEST_F(qelScheduleTest, EveryKindReadsBackItsOwnText)
{
    const qelTime time = at("2010/07/04 09:05:33");
    const std::vector<qelSchedule> cases = {
        unique(time),
        unique(at("1970/01/01 00:00:00")),
        unique(at("3000/12/31 23:59:00")),
        repetitive(time, 15, RepetitiveType::Minutes),
        repetitive(time, 2, RepetitiveType::Hours),
        repetitive(time, 1, RepetitiveType::Days),
        repetitive(time, 3, RepetitiveType::Weeks),
        repetitive(time, 6, RepetitiveType::Months),
        repetitive(time, 0, RepetitiveType::Months),
        repetitive(time, -6, RepetitiveType::Minutes),
        repetitive(time, INT_MAX, RepetitiveType::Hours),
        repetitive(time, INT_MIN, RepetitiveType::Days),
        daily(time, DailyType::Everyday),
        daily(time, DailyType::WeekDays),
        daily(time, DailyType::WeekEnds),
        weekly(time, {qelWeekDay::Sunday}),
        weekly(time, {qelWeekDay::Monday, qelWeekDay::Wednesday, qelWeekDay::Saturday}),
        weekly(time, {1, 2, 3, 4, 5, 6, 7}),
        montly(time, 1, {qelMonth::May}),
        montly(time, 31, {qelMonth::January, qelMonth::July, qelMonth::December}),
        montly(time, -2, {qelMonth::March}),
        montly(time, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
    };
    // Each round trip starts from a default schedule, so every field checked must come from the
    // text.
    for (const qelSchedule& original : cases)
    {
        const std::string written = text(original);
        SCOPED_TRACE(written);
        qelSchedule read;
        ASSERT_TRUE(read.fromString(written.c_str()));
        EXPECT_EQ(written, text(read));
        EXPECT_EQ(original.getType().getValue(), read.getType().getValue());
        EXPECT_EQ(original.getRepetitiveValue(), read.getRepetitiveValue());
        EXPECT_EQ(original.getRepetitiveType().getValue(), read.getRepetitiveType().getValue());
        EXPECT_EQ(original.getDailyType().getValue(), read.getDailyType().getValue());
        EXPECT_EQ(valuesOf(original.getDays()), valuesOf(read.getDays()));
        EXPECT_EQ(original.getDay(), read.getDay());
        EXPECT_EQ(valuesOf(original.getMonths()), valuesOf(read.getMonths()));
        EXPECT_TRUE(original == read);
        const int kind = original.getType().getValue();
        // Unique and repetitive texts carry a date, so the raw time must survive to the minute.
        // Other kinds carry only a time of day.
        if (kind == ScheduleType::Unique || kind == ScheduleType::Repetitive)
        {
            EXPECT_EQ(original.getTime().getRawTime() / 60, read.getTime().getRawTime() / 60);
        }
        else
        {
            // Kinds without a date are read onto 2000/01/01, with the seconds set to zero.
            EXPECT_EQ("2000/01/01 09:05:00", stamp(read.getTime()));
        }
    }
}

// Reading sorts days and months into calendar order. Written order is kept only by the setters,
// and since equality compares order, the read-back weekly schedule differs from the one it came
// from.
TEST_F(qelScheduleTest, DaysAndMonthsReadBackInCalendarOrder)
{
    const qelTime time = at("2010/07/04 18:00:00");
    const qelSchedule w = weekly(time, {qelWeekDay::Friday, qelWeekDay::Monday, qelWeekDay::Friday});
    ASSERT_EQ("Weekly on Friday,Monday at 18:00", text(w));
    qelSchedule readW;
    ASSERT_TRUE(readW.fromString(text(w).c_str()));
    EXPECT_EQ((std::vector<int>{qelWeekDay::Monday, qelWeekDay::Friday}), valuesOf(readW.getDays()));
    EXPECT_FALSE(w == readW);
    EXPECT_TRUE(w != readW);

    // Month 0 writes an empty name. On reading it is dropped, and the other two come back as
    // February, November.
    const qelSchedule m = montly(time, 4, {qelMonth::November, qelMonth::February, 0});
    qelSchedule readM;
    ASSERT_TRUE(readM.fromString(text(m).c_str()));
    EXPECT_EQ((std::vector<int>{qelMonth::February, qelMonth::November}), valuesOf(readM.getMonths()));
    EXPECT_EQ(4, readM.getDay());
}

// Each text that is expected to be read is either accepted with the listed fields or refused. A
// null expected means the text is read as the listed kind and then refused by that kind's rules.
TEST_F(qelScheduleTest, FromStringAcceptsWhatTheRulesAllow)
{
    struct Case
    {
        const char* text;
        int kind;
        const char* expected; // toString of the schedule read
        int value;            // repetitive value, or the day of a monthly text
        std::vector<int> list;
    };
    const std::vector<Case> cases = {
        {"Daily everyday at 07:45", ScheduleType::Daily, "Daily everyday at 07:45", 0, {}},
        {"Daily  weekdays   07:45", ScheduleType::Daily, "Daily weekdays at 07:45", 0, {}},
        {"xDaily_weekends_xx23:59", ScheduleType::Daily, "Daily weekends at 23:59", 0, {}},
        {"Daily everyday weekends", ScheduleType::Daily, nullptr, 0, {}},
        {"Montly on May 1th at 10:30", ScheduleType::Montly, "Montly on May 1th at 10:30", 1, {qelMonth::May}},
        {"Montly on May,June 2nd at 10:30",
         ScheduleType::Montly,
         "Montly on May,June 2th at 10:30",
         2,
         {qelMonth::May, qelMonth::June}},
        {"Montly on Mayday +7 at 10:30", ScheduleType::Montly, "Montly on May 7th at 10:30", 7, {qelMonth::May}},
        {"Montly on nothing -12x at 10:30", ScheduleType::Montly, "Montly on  -12th at 10:30", -12, {}},
        {"Weekly on Funday at 10:30", ScheduleType::Weekly, "Weekly on  at 10:30", 0, {}},
        {"Weekly:SaturdaySunday x 06:00",
         ScheduleType::Weekly,
         "Weekly on Sunday,Saturday at 06:00",
         0,
         {qelWeekDay::Sunday, qelWeekDay::Saturday}},
        {"Unique on 2010/07/04 09:05", ScheduleType::Unique, "Unique on 2010/07/04 09:05", 0, {}},
        {"Unique xx 1999/12/31 23:59", ScheduleType::Unique, "Unique on 1999/12/31 23:59", 0, {}},
        {"Repetitive every 5 days starting on 2010/06/15 08:20",
         ScheduleType::Repetitive,
         "Repetitive every 5 days starting on 2010/06/15 08:20",
         5,
         {}},
        {"Repetitive every   +7 hours starting on 2010/06/15 08:20",
         ScheduleType::Repetitive,
         "Repetitive every 7 hours starting on 2010/06/15 08:20",
         7,
         {}},
        {"Repetitive every \t-7xweeks starting on 2010/06/15 08:20",
         ScheduleType::Repetitive,
         "Repetitive every -7 weeks starting on 2010/06/15 08:20",
         -7,
         {}},
        {"Repetitive every 2147483647 minutes starting on 2010/06/15 08:20",
         ScheduleType::Repetitive,
         "Repetitive every 2147483647 minutes starting on 2010/06/15 08:20",
         INT_MAX,
         {}},
        {"Repetitive every -2147483648 minutes starting on 2010/06/15 08:20",
         ScheduleType::Repetitive,
         "Repetitive every -2147483648 minutes starting on 2010/06/15 08:20",
         INT_MIN,
         {}},
        {"Repetitive every 000000000000003 months x 2010/06/15 08:20",
         ScheduleType::Repetitive,
         "Repetitive every 3 months starting on 2010/06/15 08:20",
         3,
         {}},
        // The first unit word in the table's order counts, wherever it stands.
        {"Repetitive every 4 months, not hours, from 2010/06/15 08:20",
         ScheduleType::Repetitive,
         "Repetitive every 4 hours starting on 2010/06/15 08:20",
         4,
         {}},
        // The first kind word in the table's order counts: a daily text that also says Weekly.
        {"Weekly Daily everyday at 07:45", ScheduleType::Daily, nullptr, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Each case starts from a known unique schedule, so a refusal can be checked against an
        // exact earlier state.
        qelSchedule s = unique(at("2001/02/03 04:05:06"));
        const qelSchedule before = s;
        const bool accepted = s.fromString(c.text);
        if (c.expected == nullptr)
        {
            // Read as the kind, and refused by its rules.
            EXPECT_FALSE(accepted);
            EXPECT_TRUE(s == before);
            continue;
        }
        ASSERT_TRUE(accepted);
        EXPECT_EQ(c.kind, s.getType().getValue());
        EXPECT_EQ(c.expected, text(s));
        if (c.kind == ScheduleType::Repetitive)
        {
            EXPECT_EQ(c.value, s.getRepetitiveValue());
        }
        if (c.kind == ScheduleType::Montly)
        {
            EXPECT_EQ(c.value, s.getDay());
            EXPECT_EQ(c.list, valuesOf(s.getMonths()));
        }
        if (c.kind == ScheduleType::Weekly)
        {
            EXPECT_EQ(c.list, valuesOf(s.getDays()));
        }
    }
}

// A refused text must leave every field, the text form and the raw time exactly as they were.
TEST_F(qelScheduleTest, FromStringRefusalsLeaveTheScheduleUnchanged)
{
    struct Case
    {
        const char* reason;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"null text", nullptr},
        {"empty text", ""},
        {"no kind word", "Hourly every 5 minutes starting on 2010/06/15 08:20"},
        {"kind words are case-sensitive", "daily everyday at 07:45"},
        {"unique, 25 characters", "Unique on 2010/07/04 9:05"},
        {"unique, 27 characters", "Unique on 2010/07/04 09:05 "},
        {"unique, time not in the mask", "Unique on 2010-07-04 09:05"},
        {"unique, time outside the calendar", "Unique on 3001/01/01 00:00"},
        {"repetitive, 51 characters", "Repetitive every 5 days starting on 2010/06/15 8:20"},
        {"repetitive, no unit word", "Repetitive every 5 years starting on 2010/06/15 08:20"},
        {"repetitive, unit words are case-sensitive", "Repetitive every 5 Days starting on 2010/06/15 08:20"},
        {"repetitive, no number", "Repetitive every x days starting on 2010/06/15 08:20"},
        {"repetitive, a sign without digits", "Repetitive every - days starting on 2010/06/15 08:20"},
        {"repetitive, two signs", "Repetitive every +-5 days starting on 2010/06/15 08:20"},
        {"repetitive, no number at position 17", "Repetitive every5 x days starting on 2010/06/15 08:20"},
        {"repetitive, 2^31", "Repetitive every 2147483648 minutes starting on 2010/06/15 08:20"},
        {"repetitive, -2^31 - 1", "Repetitive every -2147483649 minutes starting on 2010/06/15 08:20"},
        {"repetitive, 2^32 + 5", "Repetitive every 4294967301 minutes starting on 2010/06/15 08:20"},
        {"repetitive, 30 digits", "Repetitive every 123456789012345678901234567890 days starting on 2010/06/15 08:20"},
        {"repetitive, start not in the mask", "Repetitive every 5 days starting on 2010/06/15 08h20"},
        {"repetitive, start outside the calendar", "Repetitive every 5 days starting on 1969/12/31 00:00"},
        {"daily, 22 characters", "Daily everyday at 7:45"},
        {"daily, 24 characters", "Daily everyday at 07:45 "},
        {"daily, no daily word", "Daily sometime at 07:45"},
        {"daily, daily words are case-sensitive", "Daily Everyday at 07:45"},
        {"daily, time not in the mask", "Daily everyday at 07h45"},
        {"weekly, 24 characters", "Weekly on Monday at 8:00"},
        {"weekly, time not in the mask", "Weekly on Monday at 18-00"},
        {"montly, 25 characters", "Montly on May 1th at 9:30"},
        {"montly, 5 tokens", "Montly on May,June 1th at10:30"},
        {"montly, 7 tokens", "Montly on May June 1th at 10:30"},
        {"montly, no number", "Montly on May xth at 10:30"},
        {"montly, day 2^31", "Montly on May 2147483648th at 10:30"},
        {"montly, day 2^32 + 1", "Montly on May 4294967297th at 10:30"},
        {"montly, time not in the mask", "Montly on May 1th at 10:3x"},
        {"a daily text that also says Weekly", "Weekly on Monday at Daily everyday 10:30"},
    };
    const qelTime time = at("2001/02/03 04:05:06");
    // Two unlike starting states, one repetitive and one monthly, show that a refusal does not
    // partly overwrite either.
    const std::vector<qelSchedule> states = {
        repetitive(time, 9, RepetitiveType::Weeks),
        montly(time, 12, {qelMonth::April, qelMonth::March}),
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reason);
        for (const qelSchedule& state : states)
        {
            qelSchedule s = state;
            EXPECT_FALSE(s.fromString(c.text));
            EXPECT_TRUE(s == state);
            EXPECT_EQ(text(state), text(s));
            EXPECT_EQ(state.getTime(), s.getTime());
        }
    }
}

// Unique and repetitive schedules compare their time by the minute, including the date. The other
// kinds compare only the hour and minute. List order matters, except that repeats were already
// dropped by the setters.
TEST_F(qelScheduleTest, EqualityComparesTheTimeAtTheGrainOfTheKind)
{
    const qelTime time = at("2010/07/04 09:05:10");
    const qelTime sameMinute = at("2010/07/04 09:05:59");
    const qelTime otherDate = at("1999/01/01 09:05:00");
    const qelTime otherMinute = at("2010/07/04 09:06:10");
    struct Case
    {
        const char* label;
        qelSchedule a;
        qelSchedule b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"unique, same minute", unique(time), unique(sameMinute), true},
        {"unique, other minute", unique(time), unique(otherMinute), false},
        {"unique, other date", unique(time), unique(otherDate), false},
        {"repetitive, same minute", repetitive(time, 3, RepetitiveType::Days),
         repetitive(sameMinute, 3, RepetitiveType::Days), true},
        {"repetitive, other date", repetitive(time, 3, RepetitiveType::Days),
         repetitive(otherDate, 3, RepetitiveType::Days), false},
        {"repetitive, other value", repetitive(time, 3, RepetitiveType::Days),
         repetitive(time, 4, RepetitiveType::Days), false},
        {"repetitive, other unit", repetitive(time, 3, RepetitiveType::Days),
         repetitive(time, 3, RepetitiveType::Weeks), false},
        {"daily, other date", daily(time, DailyType::WeekDays), daily(otherDate, DailyType::WeekDays), true},
        {"daily, other minute", daily(time, DailyType::WeekDays), daily(otherMinute, DailyType::WeekDays), false},
        {"daily, other kind", daily(time, DailyType::WeekDays), daily(time, DailyType::WeekEnds), false},
        {"weekly, other date", weekly(time, {2, 6}), weekly(otherDate, {2, 6}), true},
        {"weekly, other order", weekly(time, {2, 6}), weekly(time, {6, 2}), false},
        {"weekly, repeats removed", weekly(time, {2, 6, 2}), weekly(time, {2, 6}), true},
        {"weekly, fewer days", weekly(time, {2, 6}), weekly(time, {2}), false},
        {"montly, other date", montly(time, 5, {1, 7}), montly(otherDate, 5, {1, 7}), true},
        {"montly, other day", montly(time, 5, {1, 7}), montly(time, 6, {1, 7}), false},
        {"montly, other months", montly(time, 5, {1, 7}), montly(time, 5, {1, 8}), false},
        {"other kinds, same time", unique(time), daily(time, DailyType::Everyday), false},
        {"weekly and montly without lists", weekly(time, {}), montly(time, 1, {}), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.equal, c.a == c.b);
        EXPECT_EQ(c.equal, c.b == c.a);
        EXPECT_EQ(!c.equal, c.a != c.b);
        // Every schedule in the table must also equal itself.
        EXPECT_TRUE(c.a == c.a);
    }
}

// In the repeated hour, the two 02:30s are different raw minutes, so unique schedules differ.
// Daily schedules compare the local time of day and so are equal.
TEST_F(qelScheduleTest, EqualityInTheRepeatedHourUsesRawMinutes)
{
    useZone(CET);
    const qelTime firstRepeated = plusSeconds(at("2021/10/31 00:30:00"), 2 * 3600);
    const qelTime secondRepeated = plusSeconds(firstRepeated, 3600);
    EXPECT_FALSE(unique(firstRepeated) == unique(secondRepeated));
    EXPECT_TRUE(unique(firstRepeated) == unique(plusSeconds(firstRepeated, 59)));
    EXPECT_TRUE(daily(firstRepeated, DailyType::Everyday) == daily(secondRepeated, DailyType::Everyday));
}

// Copy construction and assignment must not share the month list with the source. Self-assignment
// must keep the contents.
TEST_F(qelScheduleTest, CopiesAreDeep)
{
    const qelTime time = at("2010/07/04 09:05:10");
    qelSchedule original = montly(time, 5, {qelMonth::January, qelMonth::July});
    qelSchedule copy(original);
    EXPECT_TRUE(copy == original);
    EXPECT_EQ(original.getTime(), copy.getTime());
    original.setMontly(time, 5, months({qelMonth::March}));
    EXPECT_EQ((std::vector<int>{qelMonth::January, qelMonth::July}), valuesOf(copy.getMonths()));

    qelSchedule assigned;
    assigned = copy;
    EXPECT_TRUE(assigned == copy);
    copy.setWeekly(time, days({qelWeekDay::Monday}));
    EXPECT_EQ((std::vector<int>{qelMonth::January, qelMonth::July}), valuesOf(assigned.getMonths()));
    EXPECT_EQ(ScheduleType::Montly, assigned.getType().getValue());

    // Assigning through a reference to the same object checks that self-assignment does not clear
    // the months.
    qelSchedule& self = assigned;
    assigned = self;
    EXPECT_EQ(ScheduleType::Montly, assigned.getType().getValue());
    EXPECT_EQ(2u, assigned.getMonths().size());
}

namespace
{
// A moment whose raw time comes from elsewhere: matches must read it through the virtual slot.
class NextDayTime : public qelTime
{
public:
    // The base object stores the given moment's raw time. Only the override reports it one day
    // later.
    explicit NextDayTime(const qelTime& time) : qelTime(time.getRawTime()) {}
    uint64 getRawTime() const override { return qelTime::getRawTime() + 86400; }
};
} // namespace

// Every kind must see the Saturday that the override reports, not the Friday stored in the base
// object.
TEST_F(qelScheduleTest, MomentsAreReadThroughTheirRawTimeSlot)
{
    // Friday 2010/06/18, read as Saturday 2010/06/19 through the slot.
    const qelTime dayBefore = at("2010/06/18 09:30:00");
    const NextDayTime moment(dayBefore);
    // May has 16 more days after the 15th, and adding 19 days of June gives 35 days to 06/19. That
    // is 840 hours, or 5 weeks.
    const qelTime start = at("2010/05/15 09:30:00"); // 35 days before the moment
    const std::vector<qelSchedule> schedules = {
        unique(at("2010/06/19 09:30:00")),
        repetitive(start, 35 * 24, RepetitiveType::Hours),
        repetitive(start, 35, RepetitiveType::Days),
        repetitive(start, 5, RepetitiveType::Weeks),
        repetitive(at("2010/05/19 09:30:00"), 1, RepetitiveType::Months),
        daily(start, DailyType::WeekEnds),
        weekly(start, {qelWeekDay::Saturday}),
        montly(start, 19, {qelMonth::June}),
    };
    for (const qelSchedule& s : schedules)
    {
        SCOPED_TRACE(text(s));
        EXPECT_TRUE(s.matches(moment));
        // The Friday must not match. Repetitive steps there fall one day short, Friday is not a
        // weekend day and not Saturday, and it is the 18th, not the 19th.
        EXPECT_FALSE(s.matches(dayBefore));
    }
    // 35 × 24 × 60 = 50400 minutes, the same 35 days expressed as a minute step.
    EXPECT_TRUE(repetitive(start, 35 * 24 * 60, RepetitiveType::Minutes).matches(moment));
    EXPECT_FALSE(repetitive(start, 35 * 24 * 60, RepetitiveType::Minutes).matches(dayBefore));
}
