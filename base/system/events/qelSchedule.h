#pragma once
// A rule that says whether a moment is one of its times, to the minute. Five kinds:
// - Unique: once, in the minute of a fixed moment;
// - Repetitive: every n minutes, hours, days, weeks or months from a start;
// - Daily: every day, on working days (Monday to Friday) or on weekend days, at a time of day;
// - Weekly: on chosen days of the week at a time of day;
// - Montly (so spelled in the kind, the setter and the text): on one day of the month in chosen
//   months at a time of day.
// A value class without thread or lock; nothing evaluates it but matches(), asked by its user.
//
// Calendar fields are those of the local calendar as qelTime::getAll gives them, one view per
// moment and call. Where matches() and == compare "to the minute" (Unique and Repetitive), they
// compare raw times with the seconds cut off (raw - raw mod 60), so a moment in the repeated hour
// of autumn keeps its own hour. Daily, Weekly and Montly compare only the local hour and minute of
// the stored time.
//
// Repetitive, for a moment t not before the start (whole seconds):
// - Minutes and Hours: t lies a multiple of the value in units of 60 or 3600 raw seconds after the
//   start's minute; for Hours t's local minute is also the start's;
// - Days and Weeks: t is at the start's local hour and minute, on a date a multiple of the value
//   (7 times it for Weeks) of calendar days after the start's date, across daylight saving changes;
// - Months: the start, with t's second, steps forward by the value in months with qelTime::add
//   until it is no longer before t; t matches when the step lands on it. Steps drift as add moves
//   them (January 31 plus one month is early March, and the day stays there); a step that does not
//   move forward (outside the calendar range) ends the walk without a match;
// - a value below 1 matches only moments of the start's own minute; a unit outside the table never
//   matches.
//
// Text form, one line (D the time as "YYYY/MM/DD hh:mm", T as "hh:mm"):
//   "Unique on D"                         "Repetitive every 15 minutes starting on D"
//   "Daily everyday at T" (or weekdays, weekends)
//   "Weekly on Monday,Friday at T"        "Montly on January,July 1th at T" (always "th")
// fromString takes the first kind word of the table's order found anywhere in the text (so a text
// holding "Daily" and "Weekly" is daily), then, by kind:
// - Unique: exactly 26 characters, the last 16 the stamp D;
// - Repetitive: at least 52; the first unit word of the table's order found anywhere; the value
//   read from position 17 as "%d" reads (white space, a sign, digits, within 32 bits); the last 16
//   characters the stamp D;
// - Daily: exactly 23, with "everyday", "weekdays" or "weekends" (first found in that order);
// - Weekly: at least 25; every day name found anywhere, in calendar order (none is accepted);
// - Montly: at least 26; every month name found anywhere, in calendar order; six tokens at blanks,
//   the fourth beginning with the day as "%d" reads it.
// Daily, Weekly and Montly take the time of day from the last 5 characters, on 2000/01/01. Stamps
// and times must pass qelTime::fromString (with ":00" for the seconds). Anything else refuses the
// text, as does a null one, and leaves the schedule unchanged.
//
// Copies are deep. Derived schedules may set the fields themselves, also to values outside the
// tables: such a kind never matches, writes the empty text and is never equal to a schedule.

#include "DailyType.h"
#include "RepetitiveType.h"
#include "ScheduleType.h"
#include "qelListMonth.h"
#include "qelListWeekDay.h"
#include "qelString.h"
#include "qelTime.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelSchedule
{
public:
    // Unique at the current moment, as reset() leaves it.
    qelSchedule();
    qelSchedule(const qelSchedule& other);
    qelSchedule& operator=(const qelSchedule& other);
    virtual ~qelSchedule();

    // Whether the moment is one of the schedule's times (the rules above).
    virtual bool matches(const qelTime& time) const;

    // Unique at now(), value 0, unit Hours, Everyday, no days, day 1, no months.
    void reset();
    // Each setter runs reset() first, so the fields its kind does not use are at their defaults.
    void setUnique(const qelTime& time);
    void setRepetitive(const qelTime& start, int value, const RepetitiveType& unit);
    void setDaily(const qelTime& time, const DailyType& dailyType);
    // Keeps the first of repeated days, in the order given.
    void setWeekly(const qelTime& time, const qelListWeekDay& days);
    // Keeps the first of repeated months, in the order given; any day number is kept.
    void setMontly(const qelTime& time, int day, const qelListMonth& months);

    // Copies of the fields.
    ScheduleType getType() const;
    qelTime getTime() const; // the moment, the start, or (its hour and minute) the time of day
    int getRepetitiveValue() const;
    RepetitiveType getRepetitiveType() const;
    DailyType getDailyType() const;
    qelListWeekDay getDays() const;
    int getDay() const; // of the month
    qelListMonth getMonths() const;

    // The one-line text; empty for a kind outside the table.
    qelString toString() const;
    // Reads a text as toString writes it; false, and nothing changed, when it is refused.
    bool fromString(const char* text);

    // Same kind, times the same to the kind's grain, and every other field equal (lists in order).
    bool operator==(const qelSchedule& other) const;
    bool operator!=(const qelSchedule& other) const;

private:
    // matches() of the kinds that need calendar views; minutes counts from the start's minute to t's.
    bool matchesTimeOfDay(const qelTime& time) const;
    bool matchesRepetitive(const qelTime& time, sint64 minutes) const;

protected:
    ScheduleType mType;
    qelTime mTime;
    int mRepetitiveValue; // units between two times of a repetitive schedule
    RepetitiveType mRepetitiveType;
    DailyType mDailyType;
    qelListWeekDay mDays; // of a weekly schedule, each once
    int mDay;             // of the month, of a monthly schedule
    qelListMonth mMonths; // of a monthly schedule, each once
};
} // namespace QELLIB
