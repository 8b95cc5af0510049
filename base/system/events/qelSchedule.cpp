#include "qelSchedule.h"

#include "qelListString.h"
#include "qelStringTokenizer.h"
#include "qelTimeUnit.h"
#include "internal/qelAscii.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace QELLIB
{
namespace
{
constexpr uint64 SECONDS_PER_MINUTE = 60;
constexpr sint64 MINUTES_PER_HOUR = 60;
constexpr sint64 MINUTES_PER_DAY = 1440;
constexpr sint64 DAYS_PER_WEEK = 7;

// Kind words in the order fromString tests them, by ScheduleType value.
const char* const KIND_WORDS[] = {"Unique", "Repetitive", "Daily", "Weekly", "Montly"};
// Unit words by RepetitiveType value; toString writes them with a blank after.
const char* const UNIT_WORDS[] = {"minutes", "hours", "days", "weeks", "months"};
// Daily words by DailyType value.
const char* const DAILY_WORDS[] = {"everyday", "weekdays", "weekends"};

constexpr std::size_t UNIQUE_LENGTH = 26;
constexpr std::size_t REPETITIVE_MIN_LENGTH = 52;
constexpr std::size_t REPETITIVE_VALUE_AT = 17;
constexpr std::size_t DAILY_LENGTH = 23;
constexpr std::size_t WEEKLY_MIN_LENGTH = 25;
constexpr std::size_t MONTLY_MIN_LENGTH = 26;
constexpr std::size_t MONTLY_TOKENS = 6;
constexpr std::size_t MONTLY_DAY_TOKEN = 3;
constexpr std::size_t STAMP_LENGTH = 16;      // "YYYY/MM/DD hh:mm"
constexpr std::size_t TIME_OF_DAY_LENGTH = 5; // "hh:mm"

// The minute of a raw time: the seconds cut off without the calendar, so that the repeated hour of
// autumn cannot move it.
uint64 minuteOf(uint64 raw)
{
    return raw / SECONDS_PER_MINUTE;
}

bool sameTimeOfDay(const qelTime::TIME_DATA& a, const qelTime::TIME_DATA& b)
{
    return a.hour == b.hour && a.minute == b.minute;
}

// A time without a calendar view reads as a record of zeros.
bool hasCalendarView(const qelTime::TIME_DATA& data)
{
    return data.month != 0;
}

// Days from 0000-03-01 of the proleptic Gregorian calendar: years start in March, so the leap day
// ends its year and the month lengths follow the cycle 31, 30, 31, 30, 31, ...
sint64 dayNumber(const qelTime::TIME_DATA& data)
{
    const sint64 year = static_cast<sint64>(data.year) - (data.month <= 2 ? 1 : 0);
    const sint64 month = data.month <= 2 ? data.month + 9 : data.month - 3;
    return year * 365 + year / 4 - year / 100 + year / 400 + (153 * month + 2) / 5 + data.day - 1;
}

// What sscanf's "%d" reads: white space skipped, an optional sign, then decimal digits. False
// without digits and when the number does not fit 32 bits.
bool readInt(const char* text, int& value)
{
    while (ascii::isSpace(*text))
    {
        ++text;
    }
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
    {
        ++text;
    }
    if (!ascii::isDigit(*text))
    {
        return false;
    }
    const sint64 limit = negative ? 2147483648LL : 2147483647LL;
    sint64 magnitude = 0;
    for (; ascii::isDigit(*text); ++text)
    {
        magnitude = magnitude * 10 + (*text - '0');
        if (magnitude > limit)
        {
            return false;
        }
    }
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

// The stamp of 16 characters at text, with ":00" for the seconds.
bool readStamp(const char* text, qelTime& time)
{
    char full[STAMP_LENGTH + 4];
    std::memcpy(full, text, STAMP_LENGTH);
    std::memcpy(full + STAMP_LENGTH, ":00", 4);
    qelTime read(static_cast<uint64>(0));
    if (!read.fromString(full))
    {
        return false;
    }
    time = read;
    return true;
}

// The last five characters of the text as the time of day of 2000/01/01.
bool readTimeOfDay(const char* text, std::size_t length, qelTime& time)
{
    char stamp[STAMP_LENGTH];
    std::memcpy(stamp, "2000/01/01 ", STAMP_LENGTH - TIME_OF_DAY_LENGTH);
    std::memcpy(stamp + STAMP_LENGTH - TIME_OF_DAY_LENGTH, text + length - TIME_OF_DAY_LENGTH, TIME_OF_DAY_LENGTH);
    return readStamp(stamp, time);
}

template <typename List>
void appendNames(std::string& out, const List& list)
{
    for (uint32 i = 0; i < list.size(); ++i)
    {
        if (i > 0)
        {
            out += ',';
        }
        out += list[i].toString();
    }
}

// Whether a count of minutes (0 or more) is a multiple of a positive step. A 32-bit division where
// both fit (some eight thousand years of minutes): cheaper than a 64-bit one on many processors.
bool isMultiple(sint64 count, sint64 step)
{
    if ((static_cast<uint64>(count) | static_cast<uint64>(step)) <= 0xFFFFFFFFu)
    {
        return static_cast<uint32>(count) % static_cast<uint32>(step) == 0;
    }
    return count % step == 0;
}

// Whether the list holds the value; the elements are compared in place, without a temporary enum.
template <typename List>
bool holds(const List& list, int value)
{
    for (uint32 i = 0; i < list.size(); ++i)
    {
        if (static_cast<int>(list[i]) == value)
        {
            return true;
        }
    }
    return false;
}

// The walk of a monthly schedule: from the start with t's second, steps of value months until the
// step is no longer before t; a step that does not move forward ends it.
bool monthStepsReach(uint64 from, uint64 target, int value)
{
    const qelTimeUnit months(qelTimeUnit::Months);
    qelTime step(from);
    while (step.getRawTime() < target)
    {
        const uint64 before = step.getRawTime();
        step.add(value, months);
        if (step.getRawTime() <= before)
        {
            return false;
        }
    }
    return step.getRawTime() == target;
}
} // namespace

// The time is set once, by reset(): now() is a system call.
qelSchedule::qelSchedule() : mTime(static_cast<uint64>(0)), mRepetitiveValue(0), mDay(1)
{
    reset();
}

qelSchedule::qelSchedule(const qelSchedule& other) = default;

qelSchedule& qelSchedule::operator=(const qelSchedule& other) = default;

qelSchedule::~qelSchedule()
{
}

// The hot paths, Unique and Repetitive in minutes, need no calendar; the others go to functions of
// their own, so that these are short. Enum values are read through their inline conversions, as
// getValue() is a call into the library each time.
bool qelSchedule::matches(const qelTime& time) const
{
    switch (static_cast<ScheduleType::Enum>(mType))
    {
    case ScheduleType::Unique:
        return minuteOf(time.getRawTime()) == minuteOf(mTime.getRawTime());
    case ScheduleType::Repetitive:
    {
        const uint64 raw = time.getRawTime();
        const uint64 start = mTime.getRawTime();
        if (raw < start)
        {
            return false;
        }
        // Whole minutes from the start's minute to t's; the walk gives the start t's second, so
        // only these count.
        const sint64 minutes = static_cast<sint64>(minuteOf(raw) - minuteOf(start));
        if (static_cast<RepetitiveType::Enum>(mRepetitiveType) == RepetitiveType::Minutes)
        {
            return mRepetitiveValue < 1 ? minutes == 0 : isMultiple(minutes, mRepetitiveValue);
        }
        return matchesRepetitive(time, minutes);
    }
    case ScheduleType::Daily:
    case ScheduleType::Weekly:
    case ScheduleType::Montly:
        return matchesTimeOfDay(time);
    default:
        return false;
    }
}

// t's own fields are tested first: the stored time's view is taken only when they leave a match
// possible (for a weekly or monthly schedule, seldom).
bool qelSchedule::matchesTimeOfDay(const qelTime& time) const
{
    const qelTime::TIME_DATA at = time.getAll();
    bool possible = false;
    switch (static_cast<ScheduleType::Enum>(mType))
    {
    case ScheduleType::Daily:
        switch (static_cast<DailyType::Enum>(mDailyType))
        {
        case DailyType::Everyday:
            possible = true;
            break;
        case DailyType::WeekDays:
            possible = at.weekDay >= qelWeekDay::Monday && at.weekDay <= qelWeekDay::Friday;
            break;
        case DailyType::WeekEnds:
            possible = at.weekDay == qelWeekDay::Sunday || at.weekDay == qelWeekDay::Saturday;
            break;
        default:
            break;
        }
        break;
    case ScheduleType::Weekly:
        possible = holds(mDays, at.weekDay);
        break;
    default:
        possible = at.day == mDay && holds(mMonths, at.month);
        break;
    }
    return possible && sameTimeOfDay(at, mTime.getAll());
}

bool qelSchedule::matchesRepetitive(const qelTime& time, sint64 minutes) const
{
    const sint64 value = mRepetitiveValue;
    const RepetitiveType::Enum unit = mRepetitiveType;
    switch (unit)
    {
    case RepetitiveType::Hours:
        // The arithmetic first: it spares the two calendar views for most moments.
        if (value < 1 ? minutes != 0 : !isMultiple(minutes, value * MINUTES_PER_HOUR))
        {
            return false;
        }
        return time.getAll().minute == mTime.getAll().minute;
    case RepetitiveType::Days:
    case RepetitiveType::Weeks:
    {
        const qelTime::TIME_DATA at = time.getAll();
        const qelTime::TIME_DATA from = mTime.getAll();
        if (!sameTimeOfDay(at, from))
        {
            return false;
        }
        if (value < 1)
        {
            return minutes == 0;
        }
        const sint64 days = unit == RepetitiveType::Weeks ? value * DAYS_PER_WEEK : value;
        if (!hasCalendarView(at) || !hasCalendarView(from))
        {
            // No calendar: raw days, as adding them would.
            return minutes % (days * MINUTES_PER_DAY) == 0;
        }
        // Calendar days, so that the schedule keeps its hour across daylight saving changes.
        const sint64 elapsed = dayNumber(at) - dayNumber(from);
        return elapsed >= 0 && elapsed % days == 0;
    }
    case RepetitiveType::Months:
    {
        if (!sameTimeOfDay(time.getAll(), mTime.getAll()))
        {
            return false;
        }
        if (value < 1)
        {
            return minutes == 0;
        }
        const uint64 raw = time.getRawTime();
        const uint64 start = mTime.getRawTime();
        return monthStepsReach(start - start % SECONDS_PER_MINUTE + raw % SECONDS_PER_MINUTE, raw, mRepetitiveValue);
    }
    default:
        return false;
    }
}

void qelSchedule::reset()
{
    mType = ScheduleType::Unique;
    mTime = qelTime::now();
    mRepetitiveValue = 0;
    mRepetitiveType = RepetitiveType::Hours;
    mDailyType = DailyType::Everyday;
    mDays.clear();
    mDay = 1;
    mMonths.clear();
}

void qelSchedule::setUnique(const qelTime& time)
{
    reset();
    mType = ScheduleType::Unique;
    mTime = time;
}

void qelSchedule::setRepetitive(const qelTime& start, int value, const RepetitiveType& unit)
{
    reset();
    mType = ScheduleType::Repetitive;
    mTime = start;
    mRepetitiveValue = value;
    mRepetitiveType = unit;
}

void qelSchedule::setDaily(const qelTime& time, const DailyType& dailyType)
{
    reset();
    mType = ScheduleType::Daily;
    mTime = time;
    mDailyType = dailyType;
}

void qelSchedule::setWeekly(const qelTime& time, const qelListWeekDay& days)
{
    reset();
    mType = ScheduleType::Weekly;
    mTime = time;
    mDays = days;
    mDays.unique();
}

void qelSchedule::setMontly(const qelTime& time, int day, const qelListMonth& months)
{
    reset();
    mType = ScheduleType::Montly;
    mTime = time;
    mDay = day;
    mMonths = months;
    mMonths.unique();
}

ScheduleType qelSchedule::getType() const
{
    return mType;
}

qelTime qelSchedule::getTime() const
{
    return mTime;
}

int qelSchedule::getRepetitiveValue() const
{
    return mRepetitiveValue;
}

RepetitiveType qelSchedule::getRepetitiveType() const
{
    return mRepetitiveType;
}

DailyType qelSchedule::getDailyType() const
{
    return mDailyType;
}

qelListWeekDay qelSchedule::getDays() const
{
    return mDays;
}

int qelSchedule::getDay() const
{
    return mDay;
}

qelListMonth qelSchedule::getMonths() const
{
    return mMonths;
}

qelString qelSchedule::toString() const
{
    const int kind = mType.getValue();
    if (kind < ScheduleType::Unique || kind > ScheduleType::Montly)
    {
        return qelString("");
    }
    const qelString printed = mTime.toString();
    const std::string stamp(printed.c_str(), STAMP_LENGTH);
    const std::string timeOfDay = stamp.substr(STAMP_LENGTH - TIME_OF_DAY_LENGTH);
    std::string out = KIND_WORDS[kind];
    out += ' ';
    switch (kind)
    {
    case ScheduleType::Unique:
        out += "on " + stamp;
        break;
    case ScheduleType::Repetitive:
    {
        out += "every " + std::to_string(mRepetitiveValue) + ' ';
        const int unit = mRepetitiveType.getValue();
        if (unit >= RepetitiveType::Minutes && unit <= RepetitiveType::Months)
        {
            out += UNIT_WORDS[unit];
            out += ' ';
        }
        out += "starting on " + stamp;
        break;
    }
    case ScheduleType::Daily:
    {
        const int daily = mDailyType.getValue();
        if (daily >= DailyType::Everyday && daily <= DailyType::WeekEnds)
        {
            out += DAILY_WORDS[daily];
            out += ' ';
        }
        out += "at " + timeOfDay;
        break;
    }
    case ScheduleType::Weekly:
        out += "on ";
        appendNames(out, mDays);
        out += " at " + timeOfDay;
        break;
    default:
        out += "on ";
        appendNames(out, mMonths);
        out += ' ' + std::to_string(mDay) + "th at " + timeOfDay;
        break;
    }
    return qelString(out.c_str());
}

bool qelSchedule::fromString(const char* text)
{
    if (text == nullptr)
    {
        return false;
    }
    const std::size_t length = std::strlen(text);
    int kind = -1;
    for (int k = ScheduleType::Unique; k <= ScheduleType::Montly && kind < 0; ++k)
    {
        if (std::strstr(text, KIND_WORDS[k]) != nullptr)
        {
            kind = k;
        }
    }
    qelTime time(static_cast<uint64>(0));
    switch (kind)
    {
    case ScheduleType::Unique:
        if (length != UNIQUE_LENGTH || !readStamp(text + length - STAMP_LENGTH, time))
        {
            return false;
        }
        setUnique(time);
        return true;
    case ScheduleType::Repetitive:
    {
        if (length < REPETITIVE_MIN_LENGTH)
        {
            return false;
        }
        int unit = -1;
        for (int u = RepetitiveType::Minutes; u <= RepetitiveType::Months && unit < 0; ++u)
        {
            if (std::strstr(text, UNIT_WORDS[u]) != nullptr)
            {
                unit = u;
            }
        }
        int value = 0;
        if (unit < 0 || !readInt(text + REPETITIVE_VALUE_AT, value) || !readStamp(text + length - STAMP_LENGTH, time))
        {
            return false;
        }
        setRepetitive(time, value, RepetitiveType(unit));
        return true;
    }
    case ScheduleType::Daily:
    {
        if (length != DAILY_LENGTH)
        {
            return false;
        }
        int daily = -1;
        for (int d = DailyType::Everyday; d <= DailyType::WeekEnds && daily < 0; ++d)
        {
            if (std::strstr(text, DAILY_WORDS[d]) != nullptr)
            {
                daily = d;
            }
        }
        if (daily < 0 || !readTimeOfDay(text, length, time))
        {
            return false;
        }
        setDaily(time, DailyType(daily));
        return true;
    }
    case ScheduleType::Weekly:
    {
        if (length < WEEKLY_MIN_LENGTH || !readTimeOfDay(text, length, time))
        {
            return false;
        }
        qelListWeekDay days;
        for (int d = qelWeekDay::Sunday; d <= qelWeekDay::Saturday; ++d)
        {
            const qelWeekDay day(d);
            if (std::strstr(text, day.toString()) != nullptr)
            {
                days.add(day);
            }
        }
        setWeekly(time, days);
        return true;
    }
    case ScheduleType::Montly:
    {
        if (length < MONTLY_MIN_LENGTH)
        {
            return false;
        }
        const qelListString tokens = qelStringTokenizer::split(text, " ");
        int day = 0;
        if (tokens.size() != MONTLY_TOKENS || !readInt(tokens[MONTLY_DAY_TOKEN].c_str(), day) ||
            !readTimeOfDay(text, length, time))
        {
            return false;
        }
        qelListMonth months;
        for (int m = qelMonth::January; m <= qelMonth::December; ++m)
        {
            const qelMonth month(m);
            if (std::strstr(text, month.toString()) != nullptr)
            {
                months.add(month);
            }
        }
        setMontly(time, day, months);
        return true;
    }
    default:
        return false;
    }
}

bool qelSchedule::operator==(const qelSchedule& other) const
{
    if (mType.getValue() != other.mType.getValue())
    {
        return false;
    }
    switch (mType.getValue())
    {
    case ScheduleType::Unique:
    case ScheduleType::Repetitive:
        if (minuteOf(mTime.getRawTime()) != minuteOf(other.mTime.getRawTime()))
        {
            return false;
        }
        break;
    case ScheduleType::Daily:
    case ScheduleType::Weekly:
    case ScheduleType::Montly:
        if (!sameTimeOfDay(mTime.getAll(), other.mTime.getAll()))
        {
            return false;
        }
        break;
    default:
        return false;
    }
    return mRepetitiveValue == other.mRepetitiveValue &&
           mRepetitiveType.getValue() == other.mRepetitiveType.getValue() &&
           mDailyType.getValue() == other.mDailyType.getValue() && mDays == other.mDays && mDay == other.mDay &&
           mMonths == other.mMonths;
}

bool qelSchedule::operator!=(const qelSchedule& other) const
{
    return !(*this == other);
}
} // namespace QELLIB
