#include "qelPlatformTime.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace QELLIB;
using platform::time::LocalTime;

namespace
{
const char* const UTC = "UTC0";
const char* const CET = "CET-1CEST,M3.5.0,M10.5.0/3";

// Sets TZ for one test and puts the old value back. The layer re-reads TZ itself; tzset() is
// deliberately not called here.
class ScopedZone
{
public:
    explicit ScopedZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        mHadOld = old != nullptr;
        if (mHadOld)
        {
            mOld = old;
        }
        ::setenv("TZ", zone, 1);
    }
    ~ScopedZone()
    {
        if (mHadOld)
        {
            ::setenv("TZ", mOld.c_str(), 1);
        }
        else
        {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    bool mHadOld = false;
    std::string mOld;
};

class ScopedTickOffset
{
public:
    ScopedTickOffset() : mOld(platform::time::getTickCountOffset()) {}
    ~ScopedTickOffset() { platform::time::setTickCountOffset(mOld); }

private:
    uint32 mOld;
};

uint64 bootTicks64()
{
    struct timespec now;
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<uint64>(now.tv_sec) * 1000u + static_cast<uint64>(now.tv_nsec) / 1000000u;
}

uint32 bootTicks()
{
    return static_cast<uint32>(bootTicks64());
}

LocalTime record(sint32 year, sint32 month, sint32 day, sint32 hour, sint32 minute, sint32 second, sint32 daylight = -1)
{
    LocalTime local = {};
    local.year = year;
    local.month = month;
    local.day = day;
    local.hour = hour;
    local.minute = minute;
    local.second = second;
    local.daylight = daylight;
    return local;
}
} // namespace

TEST(qelPlatformTime, TickCountIsBootTimeMilliseconds)
{
    ScopedTickOffset restore;
    platform::time::setTickCountOffset(0);
    const uint32 before = bootTicks();
    const uint32 tick = platform::time::getTickCount();
    const uint32 after = bootTicks();
    EXPECT_LE(tick - before, after - before);
}

TEST(qelPlatformTime, TickCountOffsetAddsAndWraps)
{
    ScopedTickOffset restore;
    struct Case
    {
        uint32 offset;
    };
    const Case cases[] = {{1500}, {0x80000000u}, {0xFFFFFFFFu}};
    for (const Case& c : cases)
    {
        platform::time::setTickCountOffset(c.offset);
        EXPECT_EQ(c.offset, platform::time::getTickCountOffset());
        const uint32 before = bootTicks();
        const uint32 shifted = platform::time::getTickCount() - c.offset; // modulo 2^32
        const uint32 after = bootTicks();
        EXPECT_LE(shifted - before, after - before) << c.offset;
    }
    platform::time::setTickCountOffset(0);
    EXPECT_EQ(0u, platform::time::getTickCountOffset());
}

// The 64-bit count adds the same offset but never wraps: a time-out measured across the 32-bit
// count's wrap must not end early.
TEST(qelPlatformTime, TickCount64TakesTheOffsetWithoutWrapping)
{
    ScopedTickOffset restore;
    const uint32 offsets[] = {0, 1500, 0x80000000u, 0xFFFFFFFFu};
    for (uint32 offset : offsets)
    {
        SCOPED_TRACE(offset);
        platform::time::setTickCountOffset(offset);
        const uint64 before = bootTicks64();
        const uint64 tick = platform::time::getTickCount64();
        const uint32 tick32 = platform::time::getTickCount();
        const uint64 after = bootTicks64();
        EXPECT_GE(tick, before + offset);
        EXPECT_LE(tick, after + offset);
        // Its low half is the 32-bit count (read just after it, modulo 2^32).
        EXPECT_LE(uint64(tick32 - static_cast<uint32>(tick)), after - before);
    }
}

TEST(qelPlatformTime, ToLocalTimeAtTheEdgesOfTheRange)
{
    ScopedZone zone(UTC);
    struct Case
    {
        sint64 raw;
        sint32 year, month, day, hour, minute, second, weekDay, yearDay;
    };
    const Case cases[] = {
        {0, 1970, 1, 1, 0, 0, 0, 4, 0},
        {1278234300, 2010, 7, 4, 9, 5, 0, 0, 184},
        {2147483647, 2038, 1, 19, 3, 14, 7, 2, 18},
        {platform::time::MAX_CALENDAR_TIME, 3000, 12, 31, 23, 59, 59, 3, 364},
    };
    for (const Case& c : cases)
    {
        LocalTime local = {};
        ASSERT_TRUE(platform::time::toLocalTime(c.raw, local)) << c.raw;
        EXPECT_EQ(c.year, local.year) << c.raw;
        EXPECT_EQ(c.month, local.month) << c.raw;
        EXPECT_EQ(c.day, local.day) << c.raw;
        EXPECT_EQ(c.hour, local.hour) << c.raw;
        EXPECT_EQ(c.minute, local.minute) << c.raw;
        EXPECT_EQ(c.second, local.second) << c.raw;
        EXPECT_EQ(c.weekDay, local.weekDay) << c.raw;
        EXPECT_EQ(c.yearDay, local.yearDay) << c.raw;
        EXPECT_EQ(0, local.daylight) << c.raw;
    }
}

TEST(qelPlatformTime, ToLocalTimeRefusesRawTimesOutsideTheRange)
{
    ScopedZone zone(UTC);
    const sint64 outside[] = {-1, platform::time::MAX_CALENDAR_TIME + 1, MIN_SINT64, MAX_SINT64};
    for (sint64 raw : outside)
    {
        LocalTime local = record(1, 2, 3, 4, 5, 6, 7);
        EXPECT_FALSE(platform::time::toLocalTime(raw, local)) << raw;
        EXPECT_EQ(1, local.year) << "untouched";
        EXPECT_EQ(7, local.daylight) << "untouched";
    }
}

TEST(qelPlatformTime, FromLocalTimeNormalisesFields)
{
    ScopedZone zone(UTC);
    struct Case
    {
        LocalTime local;
        sint64 raw;
    };
    const Case cases[] = {
        {record(2010, 7, 4, 9, 5, 0), 1278234300},
        {record(2010, 13, 1, 0, 0, 0), 1293840000},  // 2011-01-01
        {record(2010, 3, 0, 0, 0, 0), 1267315200},   // 2010-02-28
        {record(2013, 2, 29, 12, 0, 0), 1362139200}, // 2013-03-01 12:00
        {record(2010, 7, 4, 9, 5, 75), 1278234375},
        {record(1970, 1, 1, 0, 0, 0), 0},
        {record(3000, 12, 31, 23, 59, 59), platform::time::MAX_CALENDAR_TIME},
    };
    for (const Case& c : cases)
    {
        sint64 raw = -5;
        ASSERT_TRUE(platform::time::fromLocalTime(c.local, raw)) << c.raw;
        EXPECT_EQ(c.raw, raw);
    }
}

TEST(qelPlatformTime, FromLocalTimeReportsFailureOutsideTheRange)
{
    ScopedZone zone(UTC);
    const LocalTime outside[] = {
        record(1969, 12, 31, 23, 59, 59), // -1, the C library's own error value
        record(1969, 12, 31, 23, 59, 58),     record(3001, 1, 1, 0, 0, 0),       record(0, 0, 0, 0, 0, 0),
        record(INT_MAX, 1, 1, 0, 0, 0), // the year minus 1900 must not overflow
        record(INT_MIN, INT_MIN, 1, 0, 0, 0), record(2010, INT_MAX, 1, 0, 0, 0),
    };
    for (const LocalTime& local : outside)
    {
        sint64 raw = 12345;
        EXPECT_FALSE(platform::time::fromLocalTime(local, raw)) << local.year << "/" << local.month;
        EXPECT_EQ(12345, raw) << "untouched";
    }
}

TEST(qelPlatformTime, EachConversionReadsTheZoneAnew)
{
    // 2010-07-04 09:05:00 UTC is 11:05 summer time in Central Europe.
    LocalTime local = {};
    {
        ScopedZone zone(UTC);
        ASSERT_TRUE(platform::time::toLocalTime(1278234300, local));
        EXPECT_EQ(9, local.hour);
    }
    {
        ScopedZone zone(CET);
        ASSERT_TRUE(platform::time::toLocalTime(1278234300, local));
        EXPECT_EQ(11, local.hour);
        EXPECT_GT(local.daylight, 0);
        sint64 raw = 0;
        ASSERT_TRUE(platform::time::fromLocalTime(record(2010, 7, 4, 11, 5, 0), raw));
        EXPECT_EQ(1278234300, raw);
        // Winter: standard time, one hour ahead of UTC.
        ASSERT_TRUE(platform::time::toLocalTime(0, local));
        EXPECT_EQ(1, local.hour);
        EXPECT_EQ(0, local.daylight);
    }
}

TEST(qelPlatformTime, KeptDaylightFlagRoundTripsTheRepeatedHour)
{
    // 2010-10-31 02:30 happens twice in Central Europe: 00:30 UTC in summer time, 01:30 UTC after
    // the clocks went back. Each reading converts back to itself with the flag it came with.
    ScopedZone zone(CET);
    const sint64 twice[] = {1288485000, 1288488600};
    for (sint64 raw : twice)
    {
        LocalTime local = {};
        ASSERT_TRUE(platform::time::toLocalTime(raw, local));
        EXPECT_EQ(2, local.hour);
        EXPECT_EQ(30, local.minute);
        sint64 back = 0;
        ASSERT_TRUE(platform::time::fromLocalTime(local, back));
        EXPECT_EQ(raw, back);
    }
}

TEST(qelPlatformTime, ZoneChangesBetweenCallsTakeEffectAtTheNextCall)
{
    // TZ flips between conversions with no tzset() from the caller; every call must see the zone
    // in force at that moment, whichever call came before. 2010-07-04 09:05:00 UTC.
    const char* const EASTERN = "EST5EDT,M3.2.0,M11.1.0";
    struct Step
    {
        const char* zone;
        sint32 hour;
        sint32 daylight;
    };
    const Step steps[] = {{UTC, 9, 0},  {EASTERN, 5, 1}, {EASTERN, 5, 1}, {UTC, 9, 0},
                          {CET, 11, 1}, {EASTERN, 5, 1}, {UTC, 9, 0}};
    ScopedZone restore(UTC);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.zone);
        ::setenv("TZ", step.zone, 1);
        LocalTime local = {};
        ASSERT_TRUE(platform::time::toLocalTime(1278234300, local));
        EXPECT_EQ(step.hour, local.hour);
        EXPECT_EQ(step.daylight, local.daylight > 0 ? 1 : 0);
        // Straight after, the other direction, then the first again.
        sint64 raw = 0;
        ASSERT_TRUE(platform::time::fromLocalTime(record(2010, 7, 4, step.hour, 5, 0), raw));
        EXPECT_EQ(1278234300, raw);
        ASSERT_TRUE(platform::time::toLocalTime(1278234300, local));
        EXPECT_EQ(step.hour, local.hour);
    }
}

TEST(qelPlatformTime, RepeatedAutumnHourOfARuleZone)
{
    // 2010-11-07 01:30 happens twice under US rules: 05:30 UTC in daylight time, 06:30 UTC after
    // the clocks went back. The zone is a rule, so no zone file is read.
    ScopedZone zone("EST5EDT,M3.2.0,M11.1.0");
    struct Case
    {
        sint64 raw;
        sint32 daylight;
    };
    const Case cases[] = {{1289107800, 1}, {1289111400, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.raw);
        LocalTime local = {};
        ASSERT_TRUE(platform::time::toLocalTime(c.raw, local));
        EXPECT_EQ(2010, local.year);
        EXPECT_EQ(11, local.month);
        EXPECT_EQ(7, local.day);
        EXPECT_EQ(1, local.hour);
        EXPECT_EQ(30, local.minute);
        EXPECT_EQ(c.daylight, local.daylight > 0 ? 1 : 0);
        sint64 back = 0;
        ASSERT_TRUE(platform::time::fromLocalTime(local, back));
        EXPECT_EQ(c.raw, back);
        // The flag given explicitly picks the same reading.
        ASSERT_TRUE(platform::time::fromLocalTime(record(2010, 11, 7, 1, 30, 0, c.daylight), back));
        EXPECT_EQ(c.raw, back);
    }
    // Either reading is an answer when the zone rules decide.
    sint64 either = 0;
    ASSERT_TRUE(platform::time::fromLocalTime(record(2010, 11, 7, 1, 30, 0), either));
    EXPECT_TRUE(either == 1289107800 || either == 1289111400) << either;
}

namespace
{
// mktime itself on the same record; false where it fails (it sets the week day only then).
bool mktimeOf(const LocalTime& local, sint64& raw)
{
    struct tm fields = {};
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    fields.tm_isdst = local.daylight < 0 ? -1 : (local.daylight > 0 ? 1 : 0);
    fields.tm_wday = -1;
    const time_t result = ::mktime(&fields);
    if (fields.tm_wday < 0)
    {
        return false;
    }
    raw = static_cast<sint64>(result);
    return true;
}

// The record whose fields are the given seconds since 1970 read as UTC.
LocalTime recordAt(sint64 localSeconds, sint32 daylight)
{
    const time_t value = static_cast<time_t>(localSeconds);
    struct tm fields = {};
    ::gmtime_r(&value, &fields);
    return record(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                  fields.tm_sec, daylight);
}

std::string describe(const LocalTime& local)
{
    return std::to_string(local.year) + "-" + std::to_string(local.month) + "-" + std::to_string(local.day) + " " +
           std::to_string(local.hour) + ":" + std::to_string(local.minute) + ":" + std::to_string(local.second) +
           " daylight " + std::to_string(local.daylight);
}

// Compares the layer with mktime, mktime first: in a gap or a repeated hour the layer asks mktime itself, and
// called in step with the same records both answer alike. mktime starts from the offset its last call found,
// so it is asked until it repeats itself (its next call then answers alike too); a record it never settles
// on is not compared. Counts the records that differ, reporting the first few.
class MktimeComparison
{
public:
    // The layer first: it must see a change of TZ before mktime's tzset() made the C library see it.
    explicit MktimeComparison(bool layerFirst = false) : mLayerFirst(layerFirst) {}

    void check(const LocalTime& local)
    {
        ++mChecked;
        sint64 expected = 0;
        sint64 raw = 0;
        bool ok = false;
        if (mLayerFirst)
        {
            ok = platform::time::fromLocalTimeUnbounded(local, raw);
        }
        bool expectedOk = mktimeOf(local, expected);
        if (!mLayerFirst)
        {
            bool settled = false;
            for (int call = 0; call < 4 && !settled; ++call)
            {
                sint64 again = 0;
                const bool againOk = mktimeOf(local, again);
                settled = againOk == expectedOk && (!againOk || again == expected);
                expectedOk = againOk;
                expected = again;
            }
            if (!settled)
            {
                return;
            }
            ok = platform::time::fromLocalTimeUnbounded(local, raw);
        }
        if (ok == expectedOk && (!ok || raw == expected))
        {
            return;
        }
        if (++mFailed <= 10)
        {
            const char* zone = std::getenv("TZ");
            ADD_FAILURE() << (zone != nullptr ? zone : "(TZ unset)") << ": " << describe(local) << ": mktime "
                          << (expectedOk ? std::to_string(expected) : "fails") << ", layer "
                          << (ok ? std::to_string(raw) : "fails");
        }
    }
    // Records on both sides of every change of offset or flag in the year, and spread over the year, with
    // each daylight flag.
    void checkYear(sint32 year)
    {
        const sint64 start = daysFromEpoch(year) * 86400 - 86400;
        const sint64 end = daysFromEpoch(year + 1) * 86400 + 86400;
        struct Rules
        {
            long offset;
            int daylight;
        };
        auto rulesAt = [](sint64 t) {
            const time_t value = static_cast<time_t>(t);
            struct tm fields = {};
            ::localtime_r(&value, &fields);
            return Rules{fields.tm_gmtoff, fields.tm_isdst};
        };
        auto same = [](const Rules& a, const Rules& b) { return a.offset == b.offset && a.daylight == b.daylight; };
        Rules before = rulesAt(start);
        for (sint64 t = start; t < end; t += 86400)
        {
            const Rules after = rulesAt(t + 86400);
            if (same(before, after))
            {
                continue;
            }
            sint64 low = t;
            sint64 high = t + 86400;
            while (high - low > 1)
            {
                const sint64 middle = low + (high - low) / 2;
                (same(rulesAt(middle), before) ? low : high) = middle;
            }
            const Rules changed = rulesAt(high);
            ++mChanges;
            // Local times from two hours before the change to two hours after it, in either reading,
            // with the seconds just before and at each edge.
            const sint64 first = high + std::min(before.offset, changed.offset) - 7200;
            const sint64 last = high + std::max(before.offset, changed.offset) + 7200;
            for (sint64 local = first; local <= last; local += 600)
            {
                for (sint32 daylight : {-1, 0, 1})
                {
                    check(recordAt(local, daylight));
                    check(recordAt(local + 37, daylight));
                }
            }
            for (sint64 edge : {high + before.offset, high + changed.offset})
            {
                for (sint32 daylight : {-1, 0, 1})
                {
                    check(recordAt(edge - 1, daylight));
                    check(recordAt(edge, daylight));
                }
            }
            before = changed;
        }
        // Spread over the year at changing hours: the local view of raw times, each flag.
        for (sint64 t = start; t < end; t += 5 * 86400 + 3607)
        {
            const time_t value = static_cast<time_t>(t);
            struct tm fields = {};
            ::localtime_r(&value, &fields);
            for (sint32 daylight : {-1, 0, 1})
            {
                check(record(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                             fields.tm_sec, daylight));
            }
        }
    }
    int checked() const { return mChecked; }
    int changes() const { return mChanges; }

private:
    static sint64 daysFromEpoch(sint32 year)
    {
        struct tm fields = {};
        fields.tm_year = year - 1900;
        fields.tm_mday = 1;
        return static_cast<sint64>(::timegm(&fields)) / 86400;
    }

    bool mLayerFirst;
    int mChecked = 0;
    int mFailed = 0;
    int mChanges = 0;
};

void useZone(const char* zone)
{
    if (zone != nullptr)
    {
        ::setenv("TZ", zone, 1);
    }
    else
    {
        ::unsetenv("TZ");
    }
    ::tzset(); // for the test's own localtime_r
}

// Zones with an odd shift or offset, a rule given as text, and the machine's own when TZ is unset.
const char* const COMPARED_ZONES[] = {
    "UTC",
    "Europe/Berlin",
    "America/New_York",
    "Australia/Lord_Howe", // half-hour shift
    "America/St_Johns",    // -3:30, two-hour shift in 1988
    "Asia/Kathmandu",      // +5:45
    "EST5EDT,M3.2.0,M11.1.0",
    "CET-1CEST,M3.5.0,M10.5.0/3",
    "Europe/Moscow", // an hour back in 2014 without a change of flag
    "Pacific/Apia",  // a whole day left out in 2011
    "Europe/Dublin",
    "right/Europe/Berlin", // leap seconds: mktime decides
    nullptr,
};
} // namespace

TEST(qelPlatformTime, FromLocalTimeIsMktimeAcrossZonesAndYears)
{
    ScopedZone restore(UTC);
    const sint32 years[] = {1850, 1900, 1916, 1945, 1969, 1970, 1988, 2010, 2011,
                            2014, 2024, 2037, 2038, 2039, 2100, 2999, 3000, 3070};
    for (const char* zone : COMPARED_ZONES)
    {
        SCOPED_TRACE(zone != nullptr ? zone : "(TZ unset)");
        useZone(zone);
        MktimeComparison comparison;
        for (sint32 year : years)
        {
            comparison.checkYear(year);
        }
        EXPECT_GT(comparison.checked(), 3500);
        if (zone != nullptr && std::string(zone).find(',') != std::string::npos)
        {
            // A rule zone changes twice a year from 1970 on, whatever files the machine has.
            EXPECT_GE(comparison.changes(), 2 * 12);
        }
    }
}

TEST(qelPlatformTime, FromLocalTimeNormalisesFieldsAsMktimeDoes)
{
    ScopedZone restore(UTC);
    const LocalTime bases[] = {
        record(2010, 3, 28, 2, 30, 0),  // the spring gap in Central Europe
        record(2010, 10, 31, 2, 30, 0), // the repeated hour there
        record(2010, 11, 7, 1, 30, 0),  // the repeated hour under US rules
        record(1969, 12, 31, 23, 59, 59), record(2038, 1, 19, 3, 14, 7), record(2024, 2, 29, 12, 0, 0),
    };
    struct Change
    {
        sint32 LocalTime::*field;
        sint32 value;
    };
    const Change changes[] = {
        {&LocalTime::month, 0},   {&LocalTime::month, 13},    {&LocalTime::month, -13},    {&LocalTime::month, 25},
        {&LocalTime::day, 0},     {&LocalTime::day, -1},      {&LocalTime::day, 32},       {&LocalTime::day, 400},
        {&LocalTime::hour, -1},   {&LocalTime::hour, 24},     {&LocalTime::hour, 49},      {&LocalTime::minute, -1},
        {&LocalTime::minute, 60}, {&LocalTime::minute, 1000}, {&LocalTime::second, -1},    {&LocalTime::second, 60},
        {&LocalTime::second, 61}, {&LocalTime::second, 75},   {&LocalTime::second, -3600}, {&LocalTime::second, 7200},
    };
    for (const char* zone : COMPARED_ZONES)
    {
        SCOPED_TRACE(zone != nullptr ? zone : "(TZ unset)");
        useZone(zone);
        MktimeComparison comparison;
        for (const LocalTime& base : bases)
        {
            for (const Change& change : changes)
            {
                for (sint32 daylight : {-1, 0, 1})
                {
                    LocalTime local = base;
                    local.*change.field = change.value;
                    local.daylight = daylight;
                    comparison.check(local);
                }
            }
        }
    }
}

TEST(qelPlatformTime, FromLocalTimeFollowsTheZoneFromCallToCall)
{
    // TZ changes before every call, with no tzset() in between; each call gives mktime's answer for the zone
    // set at that moment, the gap and the repeated hour included.
    ScopedZone restore(UTC);
    const LocalTime records[] = {
        record(2010, 7, 4, 11, 5, 0),   record(2010, 3, 28, 2, 30, 0), record(2010, 10, 31, 2, 30, 0),
        record(2010, 3, 14, 2, 30, 0),  record(2010, 11, 7, 1, 30, 0), record(1960, 6, 1, 12, 0, 0),
        record(2050, 10, 30, 2, 30, 0),
    };
    const char* const zones[] = {"UTC",
                                 "Europe/Berlin",
                                 "EST5EDT,M3.2.0,M11.1.0",
                                 "Australia/Lord_Howe",
                                 "CET-1CEST,M3.5.0,M10.5.0/3",
                                 "America/New_York",
                                 "Asia/Kathmandu"};
    const std::size_t zoneCount = sizeof(zones) / sizeof(zones[0]);
    MktimeComparison comparison(true);
    std::size_t step = 0;
    for (const LocalTime& base : records)
    {
        for (sint32 daylight : {-1, 0, 1})
        {
            // Every zone once per record and flag, in an order that never repeats the zone before.
            for (std::size_t k = 0; k < zoneCount; ++k, step += 3)
            {
                ::setenv("TZ", zones[step % zoneCount], 1);
                LocalTime local = base;
                local.daylight = daylight;
                comparison.check(local);
            }
        }
    }
    EXPECT_EQ(static_cast<int>(sizeof(records) / sizeof(records[0]) * 3 * zoneCount), comparison.checked());
    // And the layer's own conversion the other way agrees after each change.
    for (const char* zone : zones)
    {
        SCOPED_TRACE(zone);
        ::setenv("TZ", zone, 1);
        LocalTime local = {};
        ASSERT_TRUE(platform::time::toLocalTime(1278234300, local));
        sint64 raw = 0;
        ASSERT_TRUE(platform::time::fromLocalTime(local, raw));
        EXPECT_EQ(1278234300, raw);
    }
}

namespace
{
sint64 utcDays(sint32 year)
{
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mday = 1;
    return static_cast<sint64>(::timegm(&fields)) / 86400;
}

bool zoneFileExists(const char* name)
{
    const char* folder = std::getenv("TZDIR");
    const std::string path =
        std::string(folder != nullptr && *folder != '\0' ? folder : "/usr/share/zoneinfo") + "/" + name;
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Both conversions against the C library on the local view of raw times: toLocalTime against localtime_r,
// fromLocalTime against mktime (with no flag and with the flag localtime_r gave). Every quarter-hour within
// two days of each UTC new year and of each change an hourly scan finds, a sparse sample elsewhere.
class ZoneSweep
{
public:
    void year(sint32 year)
    {
        const sint64 start = utcDays(year) * 86400;
        const sint64 end = utcDays(year + 1) * 86400;
        dense(start - 2 * 86400, start + 2 * 86400);
        dense(end - 2 * 86400, end);
        long before = offsetAt(start);
        int daylightBefore = mDaylight;
        for (sint64 t = start + 3600; t <= end; t += 3600)
        {
            const long after = offsetAt(t);
            if (after != before || mDaylight != daylightBefore)
            {
                ++mChanges;
                dense(t - 86400, t + 86400);
            }
            before = after;
            daylightBefore = mDaylight;
        }
        for (sint64 t = start + 1237; t < end; t += 29 * 3600 + 13 * 60)
        {
            check(t);
        }
    }
    int changes() const { return mChanges; }
    int checked() const { return mComparison.checked(); }

private:
    long offsetAt(sint64 t)
    {
        const time_t value = static_cast<time_t>(t);
        struct tm fields = {};
        ::localtime_r(&value, &fields);
        mDaylight = fields.tm_isdst;
        return fields.tm_gmtoff;
    }
    void dense(sint64 from, sint64 to)
    {
        for (sint64 t = from; t < to; t += 900)
        {
            check(t);
        }
    }
    void check(sint64 t)
    {
        const time_t value = static_cast<time_t>(t);
        struct tm fields = {};
        ASSERT_NE(nullptr, ::localtime_r(&value, &fields));
        const LocalTime expected = record(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                                          fields.tm_min, fields.tm_sec, fields.tm_isdst);
        LocalTime local = {};
        const bool converted = platform::time::toLocalTime(t, local);
        const bool inRange = t >= platform::time::MIN_CALENDAR_TIME && t <= platform::time::MAX_CALENDAR_TIME;
        const bool same = local.year == expected.year && local.month == expected.month && local.day == expected.day &&
                          local.hour == expected.hour && local.minute == expected.minute &&
                          local.second == expected.second && local.daylight == expected.daylight &&
                          local.weekDay == fields.tm_wday && local.yearDay == fields.tm_yday;
        if (converted != inRange || (converted && !same))
        {
            if (++mLocalFailed <= 10)
            {
                ADD_FAILURE() << "toLocalTime(" << t << ") is " << (converted ? describe(local) : "a failure")
                              << ", localtime_r " << describe(expected);
            }
        }
        mComparison.check(expected);
        LocalTime unflagged = expected;
        unflagged.daylight = -1;
        mComparison.check(unflagged);
    }

    MktimeComparison mComparison;
    int mChanges = 0;
    int mDaylight = 0;
    int mLocalFailed = 0;
};

struct SweptZone
{
    const char* zone;
    bool file; // a zone file name: the row is skipped where the machine has no such file
    std::vector<sint32> years;
    int minChanges; // an hourly scan must see at least these, so that the row tests what it means to
};

void sweepZones(const std::vector<SweptZone>& zones)
{
    for (const SweptZone& row : zones)
    {
        SCOPED_TRACE(row.zone);
        if (row.file && !zoneFileExists(row.zone))
        {
            continue;
        }
        useZone(row.zone);
        ZoneSweep sweep;
        for (sint32 year : row.years)
        {
            SCOPED_TRACE(year);
            sweep.year(year);
        }
        EXPECT_GE(sweep.changes(), row.minChanges);
        EXPECT_GT(sweep.checked(), 0);
    }
}
} // namespace

TEST(qelPlatformTime, ConversionsAreTheCLibrarysUnderAnyRule)
{
    ScopedZone restore(UTC);
    const std::vector<sint32> decade = {1970, 2024, 2025, 2026, 2027, 2028, 2029, 2030, 2101};
    const std::vector<sint32> few = {1970, 2024, 2038, 2101};
    sweepZones({
        // Daylight time from 2:00 on 1 January to the end of the year; the rules of the next UTC year undo it
        // for the first hours of each.
        {"XXX9YYY,0,J", false, decade, 8},
        // Daylight time all year save the hours between the UTC and the local new year.
        {"XXX9:59YYY,J1/0,J365/25", false, decade, 8},
        // No name for daylight time: offset 0 from 2 January.
        {"XXX-2,J2/0,0", false, few, 4},
        {"XXX5YYY,J1/0,J365/25", false, few, 4},            // daylight time all year, by local reckoning
        {"XXX5YYY,J100/2,J100/5", false, few, 4},           // three hours of daylight time a year
        {"XXX5YYY,J100/23:30,J101/1:30", false, few, 4},    // one hour across a midnight
        {"XXX5YYY,M3.2.0/24,M11.1.0/30", false, few, 4},    // at 24:00 and after
        {"XXX5YYY,M3.2.0/-2,M11.1.0/-30", false, few, 4},   // negative hours
        {"XXX5YYY,M3.5.6/47,M4.1.0/-22", false, few, 4},    // a week's reach either way, months apart
        {"XXX3YYY,M12.5.0/167,M1.1.0/-167", false, few, 0}, // across the new year
        {"XXX5YYY5,M3.2.0,M11.1.0", false, few, 4},         // a rule that changes only the flag
        {"<-0330>3:30<-0230>,M2.1.0/0,M11.5.6/24", false, few, 4},
        {"XXX-24:59:59YYY,M3.2.0,M11.1.0", false, few, 4}, // the largest offsets
        {"Europe/Berlin", true, few, 4},
        {"America/New_York", true, few, 4},
        {"Australia/Lord_Howe", true, few, 4},
        {"Pacific/Chatham", true, few, 4},
        {"UTC", true, few, 0},
    });
}

namespace
{
// A compiled zone file in a folder of its own, removed with it.
class ZoneFile
{
public:
    struct Type
    {
        sint32 offset;
        bool daylight;
    };
    struct Transition
    {
        sint64 at;
        unsigned char type;
    };
    ZoneFile(const std::vector<Type>& types, const std::vector<Transition>& transitions, const std::string& rule)
    {
        std::string folder = testing::TempDir() + "qelZoneXXXXXX";
        if (::mkdtemp(&folder[0]) == nullptr)
        {
            ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
            return;
        }
        mFolder = folder;
        mPath = mFolder + "/zone";
        std::string names;
        for (std::size_t i = 0; i < types.size(); ++i)
        {
            names += std::string("Z") + static_cast<char>('A' + i) + "Z";
            names += '\0';
        }
        // Version 2: an empty 32-bit part, the 64-bit part, the rule for the times after it.
        std::string data = header(0, 1, 4);
        data += bigEndian(0, 4) + std::string("\0\0", 2) + std::string("UTC\0", 4);
        data += header(transitions.size(), types.size(), names.size());
        for (const Transition& t : transitions)
        {
            data += bigEndian(static_cast<uint64>(t.at), 8);
        }
        for (const Transition& t : transitions)
        {
            data += static_cast<char>(t.type);
        }
        for (std::size_t i = 0; i < types.size(); ++i)
        {
            data += bigEndian(static_cast<uint64>(static_cast<sint64>(types[i].offset)), 4);
            data += static_cast<char>(types[i].daylight ? 1 : 0);
            data += static_cast<char>(4 * i);
        }
        data += names + "\n" + rule + "\n";
        FILE* file = std::fopen(mPath.c_str(), "wb");
        if (file == nullptr)
        {
            ADD_FAILURE() << mPath << ": " << std::strerror(errno);
            return;
        }
        EXPECT_EQ(data.size(), std::fwrite(data.data(), 1, data.size(), file));
        EXPECT_EQ(0, std::fclose(file));
    }
    ~ZoneFile()
    {
        if (!mFolder.empty())
        {
            ::unlink(mPath.c_str());
            ::rmdir(mFolder.c_str());
        }
    }
    const std::string& path() const { return mPath; }

private:
    static std::string bigEndian(uint64 value, int bytes)
    {
        std::string out;
        for (int i = bytes - 1; i >= 0; --i)
        {
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        return out;
    }
    static std::string header(std::size_t transitions, std::size_t types, std::size_t chars)
    {
        std::string out = std::string("TZif2") + std::string(15, '\0');
        out += bigEndian(0, 4) + bigEndian(0, 4) + bigEndian(0, 4);
        out += bigEndian(transitions, 4) + bigEndian(types, 4) + bigEndian(chars, 4);
        return out;
    }

    std::string mFolder;
    std::string mPath;
};
} // namespace

TEST(qelPlatformTime, ConversionsAreTheCLibrarysUnderAZoneFilesShortStretches)
{
    ScopedZone restore(UTC);
    const sint64 june = utcDays(2025) * 86400 + 151 * 86400; // 2025-06-01 00:00 UTC
    const sint64 september = june + 92 * 86400;
    const std::vector<ZoneFile::Type> types = {{-9 * 3600, false}, {-8 * 3600, true}, {-7 * 3600, false}};
    // Six hours of daylight time, then three hours of a third offset, each within a day.
    const std::vector<ZoneFile::Transition> transitions = {
        {june, 1}, {june + 6 * 3600, 0}, {september, 2}, {september + 3 * 3600, 0}};
    struct Case
    {
        const char* rule;
        const char* why;
    };
    const Case cases[] = {
        {"ZAZ9ZBZ,M3.2.0,M11.1.0", "a plain rule after the last transition"},
        {"ZAZ9ZBZ,0,J", "a rule that changes twice within hours"},
        {"ZAZ9", "no daylight time after the last transition"},
        {"", "no rule at all"},
    };
    // Every file stays until the end: the C library keeps the zone it read last when the file it is
    // asked for has the same inode and modification second, which a file made right after another
    // one was removed may well have.
    std::vector<std::unique_ptr<ZoneFile>> files;
    for (const Case& c : cases)
    {
        files.push_back(std::make_unique<ZoneFile>(types, transitions, c.rule));
    }
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        SCOPED_TRACE(cases[i].why);
        ASSERT_FALSE(files[i]->path().empty());
        SweptZone row = {files[i]->path().c_str(), false, {2025, 2026, 2101}, 4};
        sweepZones({row});
    }
}

TEST(qelPlatformTime, CurrentTimeIsTheRuntimeClock)
{
    const sint64 before = static_cast<sint64>(::time(nullptr));
    const sint64 now = platform::time::getCurrentTime();
    const sint64 after = static_cast<sint64>(::time(nullptr));
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}
