/*
 * Checks qelTime, which keeps a raw uint64 count of seconds since 1970 and offers a local calendar
 * view of it in the zone set through TZ. Tests derive from qelTimeTest, whose ZoneTest base lets
 * each pick its zone with useZone; the helpers text and parsed convert through the single
 * "YYYY/MM/DD hh:mm:ss" shape. Only raw values from 0 to LAST_CALENDAR_TIME have a calendar view.
 * Outside that range, getters read zero, field setters and calendar adds change nothing, and the
 * text is NO_CALENDAR_TEXT. Setters, adds and fromString normalise through the calendar and refuse
 * results outside the range, and fromString is compared with mktime around real zone changes.
 * Further tests pin the TIME_DATA layout, the order of virtual slots and the 8-byte serialised
 * form.
 */
#include "qelTestByteSerializer.h"
#include "qelTestVirtualSlot.h"
#include "qelTestZone.h"
#include "qelTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

using namespace QELLIB;

namespace
{
const char* const UTC = "UTC0";
const char* const CET = "CET-1CEST,M3.5.0,M10.5.0/3";
const uint64 LAST_CALENDAR_TIME = 32535215999; // 3000-12-31 23:59:59 UTC
// The text toString gives for a raw time that has no calendar view.
const char* const NO_CALENDAR_TEXT = "0000/00/00 00:00:00";

// Every test runs in a zone of its choosing; the old TZ comes back afterwards.
class qelTimeTest : public qeltest::ZoneTest
{
};

// Builds a std::string so that EXPECT_EQ can compare against literals and print both sides.
std::string text(const qelTime& time)
{
    const qelString s = time.toString();
    return std::string(s.c_str(), s.size());
}

// Starts from raw 0 and reports the text if fromString refuses it; the returned time then still
// holds 0.
qelTime parsed(const char* from)
{
    qelTime time(static_cast<uint64>(0));
    EXPECT_TRUE(time.fromString(from)) << from;
    return time;
}

// A time whose raw value comes from elsewhere: the calendar reads must go through the slot.
class ShiftedTime : public qelTime
{
public:
    ShiftedTime() : qelTime(static_cast<uint64>(0)) {}
    // Adds one day (86400 seconds) to the stored value, so any calendar read that bypassed this
    // override would still show 1970/01/01.
    uint64 getRawTime() const override { return qelTime::getRawTime() + 86400; }
};
} // namespace

// Fields count from 1: January is 1, the first day of the year is 1, and weekDay counts Sunday as
// 1, so Thursday reads 5.
TEST_F(qelTimeTest, EpochReadsAsThursdayTheFirst)
{
    const qelTime epoch(static_cast<uint64>(0));
    EXPECT_EQ("1970/01/01 00:00:00", text(epoch));
    const qelTime::TIME_DATA all = epoch.getAll();
    EXPECT_EQ(1970, all.year);
    EXPECT_EQ(1, all.month);
    EXPECT_EQ(1, all.day);
    EXPECT_EQ(5, all.weekDay);
    EXPECT_EQ(1, all.yearDay);
    EXPECT_EQ(0, all.hour);
    EXPECT_EQ(0, all.minute);
    EXPECT_EQ(0, all.second);
    EXPECT_TRUE(epoch.isValid());
}

TEST_F(qelTimeTest, GettersAgreeWithGetAll)
{
    struct Case
    {
        const char* zone;
        uint64 raw;
        uint16 year;
        uint8 month, day, weekDay;
        uint16 yearDay;
        uint8 hour, minute, second;
    };
    // For example, 1278234300 is 2010-07-04 09:05:00 UTC, a Sunday (weekDay 1) and day 185; in CET
    // the same instant reads 11:05. 2012/12/31 is day 366 because 2012 is a leap year.
    const Case cases[] = {
        {UTC, 1278234300, 2010, 7, 4, 1, 185, 9, 5, 0},
        {CET, 1278234300, 2010, 7, 4, 1, 185, 11, 5, 0}, // summer time, UTC+2
        {CET, 0, 1970, 1, 1, 5, 1, 1, 0, 0},
        {UTC, 2147483647, 2038, 1, 19, 3, 19, 3, 14, 7},
        {UTC, 1356998399, 2012, 12, 31, 2, 366, 23, 59, 59},
        {UTC, LAST_CALENDAR_TIME, 3000, 12, 31, 4, 365, 23, 59, 59},
    };
    for (const Case& c : cases)
    {
        useZone(c.zone);
        const qelTime time(c.raw);
        const qelTime::TIME_DATA all = time.getAll();
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.raw));
        EXPECT_EQ(c.year, all.year);
        EXPECT_EQ(c.month, all.month);
        EXPECT_EQ(c.day, all.day);
        EXPECT_EQ(c.weekDay, all.weekDay);
        EXPECT_EQ(c.yearDay, all.yearDay);
        EXPECT_EQ(c.hour, all.hour);
        EXPECT_EQ(c.minute, all.minute);
        EXPECT_EQ(c.second, all.second);
        EXPECT_EQ(c.year, time.getYear());
        EXPECT_EQ(c.month, time.getMonth());
        EXPECT_EQ(c.day, time.getDay());
        EXPECT_EQ(c.weekDay, time.getWeekDay());
        EXPECT_EQ(c.yearDay, time.getYearDay());
        EXPECT_EQ(c.hour, time.getHour());
        EXPECT_EQ(c.minute, time.getMinute());
        EXPECT_EQ(c.second, time.getSecond());
    }
}

TEST_F(qelTimeTest, TimeDataFieldsInOrder)
{
    using D = qelTime::TIME_DATA;
    // Field widths are fixed, so widening a field fails here.
    static_assert(sizeof(D::year) == 2 && sizeof(D::yearDay) == 2, "UInt16 fields");
    static_assert(sizeof(D::month) == 1 && sizeof(D::day) == 1 && sizeof(D::weekDay) == 1, "UInt8 fields");
    static_assert(sizeof(D::hour) == 1 && sizeof(D::minute) == 1 && sizeof(D::second) == 1, "UInt8 fields");
    const std::size_t offsets[] = {offsetof(D, year),    offsetof(D, month), offsetof(D, day),    offsetof(D, weekDay),
                                   offsetof(D, yearDay), offsetof(D, hour),  offsetof(D, minute), offsetof(D, second)};
    // Each field must start after the one before it, so the offsets rise strictly in the order
    // year, month, day, weekDay, yearDay, hour, minute, second.
    for (std::size_t i = 1; i < sizeof(offsets) / sizeof(offsets[0]); ++i)
    {
        EXPECT_LT(offsets[i - 1], offsets[i]) << i;
    }
}

TEST_F(qelTimeTest, CalendarReadsGoThroughTheRawTimeSlot)
{
    // Stored raw 0 plus the override's one day prints as January 2.
    const ShiftedTime shifted;
    EXPECT_EQ("1970/01/02 00:00:00", text(shifted));
    EXPECT_EQ(2, shifted.getDay());
}

TEST_F(qelTimeTest, SettersNormaliseThroughTheCalendar)
{
    struct Case
    {
        const char* from;
        void (*change)(qelTime&);
        const char* to;
    };
    // The calendar carries any overflow: month 13 becomes January of the next year, day 0 the last
    // day of the previous month (February 28, or 29 in 2012), and hour 24 midnight of the next
    // day. setYear(2011) on February 29 lands on March 1, while 2016 keeps the 29th. set(2000, 0,
    // 0, ...) reads month 0 as December 1999 and day 0 as the day before it, November 30.
    const Case cases[] = {
        {"2010/11/15 10:20:30", [](qelTime& t) { t.setMonth(13); }, "2011/01/15 10:20:30"},
        {"2010/03/15 10:20:30", [](qelTime& t) { t.setDay(0); }, "2010/02/28 10:20:30"},
        {"2012/03/15 10:20:30", [](qelTime& t) { t.setDay(0); }, "2012/02/29 10:20:30"},
        {"2012/02/29 10:20:30", [](qelTime& t) { t.setYear(2011); }, "2011/03/01 10:20:30"},
        {"2012/02/29 10:20:30", [](qelTime& t) { t.setYear(2016); }, "2016/02/29 10:20:30"},
        {"2010/07/04 09:05:00", [](qelTime& t) { t.setDay(31); }, "2010/07/31 09:05:00"},
        {"2010/07/04 09:05:00", [](qelTime& t) { t.setHour(24); }, "2010/07/05 00:05:00"},
        {"2010/07/04 09:05:00", [](qelTime& t) { t.setMinute(61); }, "2010/07/04 10:01:00"},
        {"2010/07/04 09:05:00", [](qelTime& t) { t.setSecond(75); }, "2010/07/04 09:06:15"},
        {"2010/07/04 09:05:00", [](qelTime& t) { t.set(2000, 2, 29, 23, 59, 59); }, "2000/02/29 23:59:59"},
        {"2010/07/04 09:05:00", [](qelTime& t) { t.set(2000, 0, 0, 0, 0, 0); }, "1999/11/30 00:00:00"},
        // Conversions that land outside 1970..3000 leave the time as it was.
        {"2010/07/04 09:05:00", [](qelTime& t) { t.setYear(1969); }, "2010/07/04 09:05:00"},
        {"2010/07/04 09:05:00", [](qelTime& t) { t.setYear(3001); }, "2010/07/04 09:05:00"},
        {"2010/07/04 09:05:00", [](qelTime& t) { t.setYear(65535); }, "2010/07/04 09:05:00"},
        {"2010/07/04 09:05:00", [](qelTime& t) { t.set(0, 0, 0, 0, 0, 0); }, "2010/07/04 09:05:00"},
        {"1970/01/01 00:00:00",
         [](qelTime& t) {
             // Only setDay(0) moves anything, to 1969/12/31, which is out of range, so the time
             // stays at the epoch.
             t.setSecond(0);
             t.setHour(0);
             t.setDay(0);
         },
         "1970/01/01 00:00:00"},
        {"3000/12/31 00:00:00", [](qelTime& t) { t.setHour(24); }, "3000/12/31 00:00:00"},
    };
    for (const Case& c : cases)
    {
        qelTime time = parsed(c.from);
        c.change(time);
        EXPECT_EQ(c.to, text(time)) << c.from;
    }
}

TEST_F(qelTimeTest, SettersLetTheZoneRulesDecideOnDaylightSaving)
{
    useZone(CET);
    // From winter into summer time: the local hour stays, the offset to UTC changes.
    qelTime time = parsed("2010/01/15 12:00:00");
    // Noon in CET winter is 11:00 UTC, raw 1263553200.
    EXPECT_EQ(1263553200u, time.getRawTime());
    time.setMonth(7);
    EXPECT_EQ("2010/07/15 12:00:00", text(time));
    // Noon in summer time is 10:00 UTC, so the raw time moved by 181 days less one hour:
    // 1279188000 - 1263553200 = 15634800.
    EXPECT_EQ(1279188000u, time.getRawTime());
}

TEST_F(qelTimeTest, AddMonthsAndYears)
{
    struct Case
    {
        const char* from;
        sint64 amount;
        int unit;
        const char* to;
    };
    const sint64 cycle = 65536 * 12; // months in one turn of the 16-bit year
    // turns is the largest count of whole cycles whose month total still fits in sint64, so turns
    // * cycle + 12 reaches the same wrapped year as adding 12.
    const sint64 turns = MAX_SINT64 / cycle;
    // A month add moves year and month together and normalises the day once. January 31 plus one
    // month is February 31, which becomes March 3 in 2011 and March 2 in 2012. Results past 3000
    // or before 1970 leave the time unchanged, such as 12000 months reaching 3010 or -41 years
    // reaching 1969. Years wrap at 65536, so -65536 x 3 + 7 years gives 2017.
    const Case cases[] = {
        {"2010/11/15 10:20:30", 1, qelTimeUnit::Months, "2010/12/15 10:20:30"},
        {"2010/12/15 10:20:30", 1, qelTimeUnit::Months, "2011/01/15 10:20:30"},
        {"2010/01/15 10:20:30", -1, qelTimeUnit::Months, "2009/12/15 10:20:30"},
        {"2010/12/15 10:20:30", 13, qelTimeUnit::Months, "2012/01/15 10:20:30"},
        {"2010/06/15 10:20:30", -24, qelTimeUnit::Months, "2008/06/15 10:20:30"},
        {"2010/06/15 10:20:30", 0, qelTimeUnit::Months, "2010/06/15 10:20:30"},
        {"2011/01/31 10:20:30", 1, qelTimeUnit::Months, "2011/03/03 10:20:30"},
        {"2012/01/31 10:20:30", 1, qelTimeUnit::Months, "2012/03/02 10:20:30"},
        // One conversion: the day is normalised once, after year and month have both moved.
        {"2012/02/29 10:20:30", 12, qelTimeUnit::Months, "2013/03/01 10:20:30"},
        {"2012/02/29 10:20:30", 48, qelTimeUnit::Months, "2016/02/29 10:20:30"},
        // Huge amounts take a few operations and wrap with the 16-bit year.
        {"2010/06/15 10:20:30", turns * cycle + 12, qelTimeUnit::Months, "2011/06/15 10:20:30"},
        {"2010/06/15 10:20:30", -turns * cycle - 12, qelTimeUnit::Months, "2009/06/15 10:20:30"},
        {"2010/06/15 10:20:30", MAX_SINT64, qelTimeUnit::Months, "2010/06/15 10:20:30"}, // year 45701
        {"2010/06/15 10:20:30", MIN_SINT64, qelTimeUnit::Months, "2010/06/15 10:20:30"},
        {"2010/06/15 10:20:30", 12000, qelTimeUnit::Months, "2010/06/15 10:20:30"}, // year 3010
        {"2010/06/15 10:20:30", 5, qelTimeUnit::Years, "2015/06/15 10:20:30"},
        {"2010/06/15 10:20:30", -40, qelTimeUnit::Years, "1970/06/15 10:20:30"},
        {"2012/02/29 10:20:30", 1, qelTimeUnit::Years, "2013/03/01 10:20:30"},
        {"2010/06/15 10:20:30", 65536, qelTimeUnit::Years, "2010/06/15 10:20:30"},
        {"2010/06/15 10:20:30", -65536 * 3 + 7, qelTimeUnit::Years, "2017/06/15 10:20:30"},
        {"2010/06/15 10:20:30", MAX_SINT64, qelTimeUnit::Years, "2009/06/15 10:20:30"}, // 2^63 - 1 is -1 modulo 65536
        {"2010/06/15 10:20:30", -41, qelTimeUnit::Years, "2010/06/15 10:20:30"},        // 1969
    };
    for (const Case& c : cases)
    {
        qelTime time = parsed(c.from);
        time.add(c.amount, qelTimeUnit(c.unit));
        EXPECT_EQ(c.to, text(time)) << c.from << " + " << c.amount << " unit " << c.unit;
    }
}

TEST_F(qelTimeTest, AddSecondsBasedUnitsMovesTheRawTime)
{
    struct Case
    {
        uint64 from;
        sint64 amount;
        int unit;
        uint64 to;
    };
    const uint64 start = 1278234300;
    // Weeks, days, hours and minutes move the raw time by 604800, 86400, 3600 and 60 seconds each.
    // Milliseconds and the unknown units 8 and -1 leave it unchanged.
    const Case cases[] = {
        {start, 2, qelTimeUnit::Weeks, start + 2 * 604800},
        {start, -1, qelTimeUnit::Days, start - 86400},
        {start, 3, qelTimeUnit::Hours, start + 3 * 3600},
        {start, -7, qelTimeUnit::Minutes, start - 7 * 60},
        {start, 42, qelTimeUnit::Seconds, start + 42},
        {start, 5, qelTimeUnit::Milliseconds, start},
        {start, 5, 8, start},
        {start, 5, -1, start},
        // 64-bit wrap-around, no calendar involved.
        {0, -1, qelTimeUnit::Seconds, MAX_UINT64},
        {MAX_UINT64, 1, qelTimeUnit::Seconds, 0},
        {0, MIN_SINT64, qelTimeUnit::Seconds, 0x8000000000000000ull},
        {0, MAX_SINT64, qelTimeUnit::Weeks, static_cast<uint64>(MAX_SINT64) * 604800u},
    };
    for (const Case& c : cases)
    {
        qelTime time(c.from);
        time.add(c.amount, qelTimeUnit(c.unit));
        EXPECT_EQ(c.to, time.getRawTime()) << c.from << " + " << c.amount << " unit " << c.unit;
    }
}

TEST_F(qelTimeTest, AddDaysAcrossDaylightSavingMovesTheLocalHour)
{
    useZone(CET);
    qelTime time = parsed("2010/03/27 12:00:00");
    // A day adds 86400 seconds, not a calendar day, so across the spring change in CET local noon
    // becomes 13:00.
    time.add(1, qelTimeUnit(qelTimeUnit::Days));
    EXPECT_EQ("2010/03/28 13:00:00", text(time));
}

TEST_F(qelTimeTest, RawTimesWithoutCalendarView)
{
    // LAST_CALENDAR_TIME + 1 is one second past the view; the others lie far beyond it, including
    // values with the top bit set.
    const uint64 outside[] = {LAST_CALENDAR_TIME + 1, 0x8000000000000000ull, MAX_UINT64,
                              static_cast<uint64>(MAX_SINT64)};
    for (uint64 raw : outside)
    {
        SCOPED_TRACE(raw);
        qelTime time(static_cast<uint64>(0));
        time.setRawTime(raw);
        EXPECT_EQ(raw, time.getRawTime());
        EXPECT_FALSE(time.isValid());
        EXPECT_FALSE(time.isLeapYear());
        EXPECT_EQ(NO_CALENDAR_TEXT, text(time));
        const qelTime::TIME_DATA all = time.getAll();
        // Each field of getAll and each getter reads 0, so their sums must be 0.
        EXPECT_EQ(0, all.year + all.month + all.day + all.weekDay + all.yearDay + all.hour + all.minute + all.second);
        EXPECT_EQ(0, time.getYear() + time.getMonth() + time.getDay() + time.getWeekDay() + time.getYearDay() +
                         time.getHour() + time.getMinute() + time.getSecond());
        // Nothing to change a field of.
        time.setYear(2010);
        time.setMonth(1);
        time.setDay(1);
        time.setHour(1);
        time.setMinute(1);
        time.setSecond(1);
        time.add(1, qelTimeUnit(qelTimeUnit::Years));
        time.add(1, qelTimeUnit(qelTimeUnit::Months));
        EXPECT_EQ(raw, time.getRawTime());
        // set replaces every field, so it needs no old view.
        time.set(2010, 7, 4, 9, 5, 0);
        EXPECT_EQ(1278234300u, time.getRawTime());
    }
    // The edges themselves convert.
    EXPECT_TRUE(qelTime(LAST_CALENDAR_TIME).isValid());
    EXPECT_TRUE(qelTime(static_cast<uint64>(0)).isValid());
}

TEST_F(qelTimeTest, IsValidKeepsTheDaylightFlagInTheRepeatedHour)
{
    // 02:30 local happens twice on 2010-10-31; both readings are valid times.
    useZone(CET);
    // The two values are one hour apart: the first falls in summer time, the second after the
    // clocks went back.
    const uint64 twice[] = {1288485000, 1288488600};
    for (uint64 raw : twice)
    {
        const qelTime time(raw);
        EXPECT_EQ("2010/10/31 02:30:00", text(time));
        EXPECT_TRUE(time.isValid()) << raw;
    }
}

TEST_F(qelTimeTest, TextsFollowAZoneChangeBetweenCalls)
{
    // TZ changes between calls, with nothing else in between; 2010-07-04 09:05:00 UTC.
    struct Case
    {
        const char* zone;
        const char* printed;
    };
    const Case cases[] = {
        {UTC, "2010/07/04 09:05:00"}, {"EST5EDT,M3.2.0,M11.1.0", "2010/07/04 05:05:00"}, {UTC, "2010/07/04 09:05:00"},
        {CET, "2010/07/04 11:05:00"}, {"EST5EDT,M3.2.0,M11.1.0", "2010/07/04 05:05:00"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zone);
        // useZone changes TZ alone, and toString, fromString and getHour must each follow the new
        // zone on the very next call.
        useZone(c.zone);
        EXPECT_EQ(c.printed, text(qelTime(static_cast<uint64>(1278234300))));
        EXPECT_EQ(1278234300u, parsed(c.printed).getRawTime());
        // The hour is taken from characters 11 and 12 of the printed text, for example "05" under
        // the US rule zone.
        EXPECT_EQ(std::stoul(std::string(c.printed + 11, 2)), qelTime(static_cast<uint64>(1278234300)).getHour());
    }
}

TEST_F(qelTimeTest, TextsRoundTripUnderRulesThatChangeWithinADay)
{
    // Rules whose daylight time is undone for hours around each UTC new year: local times that happen
    // only in those hours must parse back to the same raw time.
    struct Case
    {
        const char* zone;
        uint64 raw;
        const char* printed;
    };
    const Case cases[] = {
        {"XXX9YYY,0,J", 1735727400u, "2025/01/01 01:30:00"},
        {"XXX9:59YYY,J1/0,J365/25", 1735711140u, "2024/12/31 20:00:00"},
        {"XXX-2,J2/0,0", 7200u, "1970/01/01 04:00:00"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zone);
        useZone(c.zone);
        // Each case's printed text must convert back to exactly its raw time, and that raw time
        // must report itself valid.
        EXPECT_EQ(c.printed, text(qelTime(c.raw)));
        EXPECT_EQ(c.raw, parsed(c.printed).getRawTime());
        EXPECT_TRUE(qelTime(c.raw).isValid());
    }
}

TEST_F(qelTimeTest, RepeatedAutumnHourOfARuleZone)
{
    // 2010-11-07 01:30 happens twice under US rules (05:30 and 06:30 UTC); both print the same,
    // both are valid, and the text converts back to one of them.
    useZone("EST5EDT,M3.2.0,M11.1.0");
    const uint64 twice[] = {1289107800, 1289111400};
    for (uint64 raw : twice)
    {
        SCOPED_TRACE(raw);
        const qelTime time(raw);
        EXPECT_EQ("2010/11/07 01:30:00", text(time));
        EXPECT_TRUE(time.isValid());
        const uint64 back = parsed("2010/11/07 01:30:00").getRawTime();
        EXPECT_TRUE(back == twice[0] || back == twice[1]) << back;
    }
    // 1289107800 - 1800 - 1 is one second before 01:00 local, just ahead of the repeated hour.
    // 1289111400 + 1800 is the first second after that hour ends.
    EXPECT_EQ("2010/11/07 00:59:59", text(qelTime(static_cast<uint64>(1289107800 - 1800 - 1))));
    EXPECT_EQ("2010/11/07 02:00:00", text(qelTime(static_cast<uint64>(1289111400 + 1800))));
}

TEST_F(qelTimeTest, LeapYears)
{
    struct Case
    {
        const char* time;
        bool leap;
    };
    // A century year is a leap year only when divisible by 400: 2000 and 2400 are, 2100 and 2200
    // are not.
    const Case cases[] = {
        {"2000/06/01 00:00:00", true},  {"2012/06/01 00:00:00", true},  {"2011/06/01 00:00:00", false},
        {"2100/06/01 00:00:00", false}, {"2400/06/01 00:00:00", true},  {"1970/06/01 00:00:00", false},
        {"2004/01/01 00:00:00", true},  {"2200/01/01 00:00:00", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.leap, parsed(c.time).isLeapYear()) << c.time;
    }
}

TEST_F(qelTimeTest, FromStringAcceptsTheOneShape)
{
    struct Case
    {
        const char* text;
        const char* printed; // after normalisation
    };
    // Fields outside their range are normalised. 99:99:99 after midnight of July 4 is 100 hours,
    // 40 minutes and 39 seconds, that is July 8 04:40:39; February 30 becomes March 2.
    const Case cases[] = {
        {"2010/07/04 09:05:00", "2010/07/04 09:05:00"}, {"1970/01/01 00:00:00", "1970/01/01 00:00:00"},
        {"3000/12/31 23:59:59", "3000/12/31 23:59:59"}, {"2010/13/01 00:00:00", "2011/01/01 00:00:00"},
        {"2010/07/04 09:05:75", "2010/07/04 09:06:15"}, {"2010/02/30 00:00:00", "2010/03/02 00:00:00"},
        {"2010/00/00 00:00:00", "2009/11/30 00:00:00"}, {"2010/07/04 99:99:99", "2010/07/08 04:40:39"},
    };
    for (const Case& c : cases)
    {
        // Every accepted text overwrites the start value 12345.
        qelTime time(static_cast<uint64>(12345));
        EXPECT_TRUE(time.fromString(c.text)) << c.text;
        EXPECT_EQ(c.printed, text(time)) << c.text;
    }
    EXPECT_EQ(1278234300u, parsed("2010/07/04 09:05:00").getRawTime());
    useZone(CET);
    // In CET summer time the same instant reads two hours later.
    EXPECT_EQ(1278234300u, parsed("2010/07/04 11:05:00").getRawTime());
}

TEST_F(qelTimeTest, FromStringRejectsOtherTextsUnchanged)
{
    // The shape is fixed: a four-digit year and two digits for every other field, slash and colon
    // separators, one space, no sign and nothing before or after. 23:59:60 on the last day rolls
    // into 3001 and so is refused.
    const char* const rejected[] = {
        nullptr,
        "",
        "2010-07-04 09:05:00",
        "2010/07/04 9:05:00",
        "2010/07/04 09:05:0",
        "2010/07/04 09:05:000",
        "2010/07/04 09:05:00 ",
        " 2010/07/04 09:05:00",
        "2010/07/04T09:05:00",
        "2010/07/04 09:05:0a",
        "+010/07/04 09:05:00",
        "-010/07/04 09:05:00",
        "2010/07/04 09:05:00\n",
        // Well shaped, but outside 1970..3000 once converted.
        "1969/12/31 23:59:59",
        "3001/01/01 00:00:00",
        "9999/12/31 23:59:59",
        "0000/00/00 00:00:00",
        "3000/12/31 23:59:60",
    };
    for (const char* bad : rejected)
    {
        // A refused text must leave the raw time exactly as it was.
        qelTime time(static_cast<uint64>(1278234300));
        EXPECT_FALSE(time.fromString(bad)) << (bad ? bad : "(null)");
        EXPECT_EQ(1278234300u, time.getRawTime()) << (bad ? bad : "(null)");
    }
    // A text stops at its first NUL.
    const char embedded[] = "2010/07/04 09:05\0:00";
    // The array holds more characters, but the text ends at the NUL after 09:05, which is too
    // short for the shape.
    qelTime time(static_cast<uint64>(7));
    EXPECT_FALSE(time.fromString(embedded));
    EXPECT_EQ(7u, time.getRawTime());
}

TEST_F(qelTimeTest, ToStringThenFromStringRoundTrips)
{
    useZone(CET);
    // Each raw value prints as 19 characters and parses back to itself in CET, both ends of the
    // calendar range included.
    const uint64 raws[] = {0, 1, 1278234300, 1288485000 - 3600, 2147483647, 4102444800, LAST_CALENDAR_TIME};
    for (uint64 raw : raws)
    {
        const qelTime time(raw);
        const std::string printed = text(time);
        EXPECT_EQ(19u, printed.size());
        qelTime back(static_cast<uint64>(5));
        EXPECT_TRUE(back.fromString(printed.c_str())) << printed;
        EXPECT_EQ(raw, back.getRawTime()) << printed;
    }
}

namespace
{
// mktime on the fields of a text, the zone rules deciding on daylight saving; false where it fails.
bool mktimeOfText(const std::string& from, sint64& raw)
{
    struct tm fields = {};
    fields.tm_year = std::stoi(from.substr(0, 4)) - 1900;
    fields.tm_mon = std::stoi(from.substr(5, 2)) - 1;
    fields.tm_mday = std::stoi(from.substr(8, 2));
    fields.tm_hour = std::stoi(from.substr(11, 2));
    fields.tm_min = std::stoi(from.substr(14, 2));
    fields.tm_sec = std::stoi(from.substr(17, 2));
    // -1 lets the zone rules decide on daylight saving, as fromString must.
    fields.tm_isdst = -1;
    fields.tm_wday = -1; // set only when mktime succeeds
    const time_t result = ::mktime(&fields);
    raw = static_cast<sint64>(result);
    // mktime returns -1 both on failure and for the valid second before 1970, so success is read
    // from tm_wday instead of from the result.
    return fields.tm_wday >= 0;
}

// The text of local seconds since 1970, read as UTC.
std::string textAt(sint64 localSeconds)
{
    // Reading local seconds as UTC and formatting them with gmtime_r gives the wall-clock text of
    // that local time, with no zone applied.
    const time_t value = static_cast<time_t>(localSeconds);
    struct tm fields = {};
    ::gmtime_r(&value, &fields);
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "%04d/%02d/%02d %02d:%02d:%02d", fields.tm_year + 1900, fields.tm_mon + 1,
                  fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    return buffer;
}
} // namespace

TEST_F(qelTimeTest, FromStringIsMktimeAroundEveryZoneChange)
{
    // Texts every quarter of an hour through each day with a change of offset or daylight flag, and three
    // hours either side, gaps and repeated hours included, in years before 1970 (refused), around 2038 and
    // late; mktime gives the same time, or one outside the range when the text is refused. mktime runs first
    // on each text: both keep the last offset as their first guess, so they choose alike in a repeated hour.
    const char* const zones[] = {"Europe/Berlin",  "America/New_York",       "Australia/Lord_Howe", "America/St_Johns",
                                 "Asia/Kathmandu", "EST5EDT,M3.2.0,M11.1.0", "Europe/London"};
    const sint32 years[] = {1969, 1970, 1986, 2010, 2037, 2038, 2039, 2999};
    for (const char* zone : zones)
    {
        SCOPED_TRACE(zone);
        useZone(zone);
        ::tzset(); // for the test's own localtime_r
        int checked = 0;
        int failed = 0;
        for (sint32 year : years)
        {
            struct tm first = {};
            first.tm_year = year - 1900;
            first.tm_mday = 1;
            // start is UTC midnight one day before January 1 of the year; 368 days from there
            // cover the whole year with a margin on both sides.
            const sint64 start = static_cast<sint64>(::timegm(&first)) - 86400;
            auto rulesAt = [](sint64 t) {
                const time_t value = static_cast<time_t>(t);
                struct tm fields = {};
                ::localtime_r(&value, &fields);
                // Returns the offset from UTC and the daylight flag in force at t, so two instants
                // with the same pair follow the same rule.
                return std::make_pair(static_cast<sint64>(fields.tm_gmtoff), fields.tm_isdst > 0);
            };
            for (sint64 t = start; t < start + 368 * 86400; t += 86400)
            {
                const sint64 offset = rulesAt(t).first;
                // A day whose offset and flag equal those 24 hours later has no change and is
                // skipped.
                if (rulesAt(t) == rulesAt(t + 86400))
                {
                    continue;
                }
                // The change lies within the day after t.
                for (sint64 local = t + offset - 3 * 3600; local <= t + offset + 30 * 3600; local += 900)
                {
                    const std::string from = textAt(local);
                    sint64 expected = 0;
                    const bool converts = mktimeOfText(from, expected);
                    const bool inRange =
                        converts && expected >= 0 && expected <= static_cast<sint64>(LAST_CALENDAR_TIME);
                    // 77 marks the raw value, so a refused text must leave it unchanged.
                    qelTime time(static_cast<uint64>(77));
                    const bool read = time.fromString(from.c_str());
                    ++checked;
                    if (read != inRange || (read && time.getRawTime() != static_cast<uint64>(expected)) ||
                        (!read && time.getRawTime() != 77u))
                    {
                        // Only the first five mismatches in each zone are reported, so one wrong
                        // rule does not flood the output.
                        if (++failed <= 5)
                        {
                            ADD_FAILURE() << from << ": mktime " << (converts ? std::to_string(expected) : "fails")
                                          << ", fromString " << (read ? std::to_string(time.getRawTime()) : "refused");
                        }
                    }
                }
            }
        }
        // A zone with a comma is a rule string that needs no zone files, so it must have produced
        // checks; a named zone may yield none on a machine that lacks it.
        if (std::string(zone).find(',') != std::string::npos)
        {
            EXPECT_GT(checked, 0) << "a rule zone changes whatever files the machine has";
        }
    }
}

TEST_F(qelTimeTest, ComparisonsAreUnsignedOnTheRawTime)
{
    EXPECT_EQ(0u, qelTime::minTime.getRawTime());
    // maxTime is 2^31 - 1, the last second of a signed 32-bit time_t, which prints as 2038/01/19
    // 03:14:07.
    EXPECT_EQ(2147483647u, qelTime::maxTime.getRawTime());
    EXPECT_EQ("2038/01/19 03:14:07", text(qelTime::maxTime));
    EXPECT_TRUE(qelTime::minTime < qelTime::maxTime);

    // 2^63 would be negative if read as signed; here it must compare above maxTime.
    const qelTime big(0x8000000000000000ull);
    const qelTime a(static_cast<uint64>(10));
    const qelTime b(static_cast<uint64>(20));
    struct Case
    {
        const qelTime& left;
        const qelTime& right;
        bool lt, le, gt, ge, eq;
    };
    const Case cases[] = {
        {a, b, true, true, false, false, false},
        {b, a, false, false, true, true, false},
        {a, a, false, true, false, true, true},
        {big, qelTime::maxTime, false, false, true, true, false},
        {qelTime::minTime, big, true, true, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.left.getRawTime()) + " vs " + std::to_string(c.right.getRawTime()));
        EXPECT_EQ(c.lt, c.left < c.right);
        EXPECT_EQ(c.le, c.left <= c.right);
        EXPECT_EQ(c.gt, c.left > c.right);
        EXPECT_EQ(c.ge, c.left >= c.right);
        EXPECT_EQ(c.eq, c.left == c.right);
        EXPECT_EQ(!c.eq, c.left != c.right);
    }
}

TEST_F(qelTimeTest, DiffIsExactAndSigned)
{
    struct Case
    {
        uint64 a, b;
        double expected;
    };
    // The expected values are doubles, so MAX_UINT64 rounds to 2^64.
    const Case cases[] = {
        {100, 40, 60.0},
        {40, 100, -60.0},
        {7, 7, 0.0},
        {MAX_UINT64, 0, 18446744073709551615.0},
        {0, MAX_UINT64, -18446744073709551615.0},
        {0x8000000000000000ull, 0x7FFFFFFFFFFFFFFFull, 1.0},
    };
    for (const Case& c : cases)
    {
        // In the last case both values round to 2^63 as doubles, so diff must subtract the
        // integers before converting in order to give exactly 1.
        EXPECT_EQ(c.expected, qelTime::diff(qelTime(c.a), qelTime(c.b))) << c.a << " - " << c.b;
    }
}

TEST_F(qelTimeTest, NowAndDefaultConstructionReadTheClock)
{
    const uint64 before = static_cast<uint64>(::time(nullptr));
    const qelTime now = qelTime::now();
    const qelTime constructed;
    const uint64 after = static_cast<uint64>(::time(nullptr));
    // now and the default constructor must each fall between two readings of time(), in the order
    // they were made.
    EXPECT_LE(before, now.getRawTime());
    EXPECT_LE(now.getRawTime(), constructed.getRawTime());
    EXPECT_LE(constructed.getRawTime(), after);
    EXPECT_TRUE(constructed.isValid());
}

TEST_F(qelTimeTest, CopiesAndAssignmentsCopyTheRawTime)
{
    qelTime source(static_cast<uint64>(MAX_UINT64));
    qelTime copy(source);
    EXPECT_EQ(MAX_UINT64, copy.getRawTime());
    qelTime assigned(static_cast<uint64>(1));
    // Assignment returns a reference to the assigned object itself.
    qelTime& result = (assigned = source);
    EXPECT_EQ(&assigned, &result);
    EXPECT_EQ(MAX_UINT64, assigned.getRawTime());
    // Changing the source afterwards leaves the copy untouched.
    source.setRawTime(3);
    EXPECT_EQ(MAX_UINT64, copy.getRawTime());
}

TEST_F(qelTimeTest, SerializedFormIsOneUInt64)
{
    qeltest::ByteSerializer serializer;
    qelTime(0x0102030405060708ull).serializeTo(serializer);
    // The raw value goes out in a single 8-byte write, least significant byte first.
    const std::vector<uint8> expected = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(expected, serializer.bytes);
    EXPECT_EQ(std::vector<uint32>{8}, serializer.writeSizes());

    // Any value reads back, also one without a calendar view.
    const uint64 values[] = {0, 1278234300, MAX_UINT64};
    for (uint64 raw : values)
    {
        qeltest::ByteSerializer store;
        qelTime(raw).serializeTo(store);
        qelTime back(static_cast<uint64>(99));
        back.deserializeFrom(store);
        EXPECT_EQ(raw, back.getRawTime());
        EXPECT_EQ(std::vector<uint32>{8}, store.readSizes());
        // Deserialising accepts any value; isValid then depends only on whether the value lies
        // within the calendar range.
        EXPECT_EQ(raw <= LAST_CALENDAR_TIME, back.isValid());
    }
}

TEST_F(qelTimeTest, ShortSerializedDataLeavesTheTimeUnchanged)
{
    qeltest::ByteSerializer serializer;
    serializer.load({1, 2, 3});
    qelTime time(static_cast<uint64>(1278234300));
    // Three bytes cannot fill the 8-byte value, so the serializer throws OutOfData and the time
    // keeps its old raw value.
    EXPECT_THROW(time.deserializeFrom(serializer), qeltest::OutOfData);
    EXPECT_EQ(1278234300u, time.getRawTime());
}

TEST(qelTimeSlots, VirtualOperationsInOrder)
{
    using qeltest::slotOf;
    // slotOf gives the virtual-table slot of a member. These virtuals must fill consecutive slots
    // in exactly this order, so inserting or reordering a virtual fails here.
    const std::ptrdiff_t slots[] = {
        slotOf(&qelTime::getRawTime), slotOf(&qelTime::setRawTime), slotOf(&qelTime::getYear),
        slotOf(&qelTime::getMonth),   slotOf(&qelTime::getDay),     slotOf(&qelTime::getHour),
        slotOf(&qelTime::getMinute),  slotOf(&qelTime::getSecond),  slotOf(&qelTime::getWeekDay),
        slotOf(&qelTime::getYearDay), slotOf(&qelTime::getAll),     slotOf(&qelTime::setYear),
        slotOf(&qelTime::setMonth),   slotOf(&qelTime::setDay),     slotOf(&qelTime::setHour),
        slotOf(&qelTime::setMinute),  slotOf(&qelTime::setSecond),  slotOf(&qelTime::set),
        slotOf(&qelTime::add),        slotOf(&qelTime::isValid),    slotOf(&qelTime::isLeapYear),
        slotOf(&qelTime::toString),   slotOf(&qelTime::fromString), slotOf(&qelTime::operator=),
        slotOf(&qelTime::operator==), slotOf(&qelTime::operator!=),
    };
    for (std::size_t i = 1; i < sizeof(slots) / sizeof(slots[0]); ++i)
    {
        EXPECT_EQ(slots[i - 1] + 1, slots[i]) << i;
    }
    // operator< and operator>= must take no slot; slotOf is expected to give -1 for them.
    EXPECT_EQ(-1, slotOf(&qelTime::operator<));
    EXPECT_EQ(-1, slotOf(&qelTime::operator>=));
}
