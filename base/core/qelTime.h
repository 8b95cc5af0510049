#pragma once
// A point in time: seconds since 1970-01-01 00:00:00 UTC, read and changed through the machine's
// local calendar, printed and parsed as "YYYY/MM/DD hh:mm:ss", serialized as one uint64.
//
// The calendar fields are never stored; every read converts the raw time anew with the time-zone
// rules in force (TZ is re-read before each conversion). The calendar conversions cover raw times
// from 0 (1970-01-01 00:00:00 UTC) to 32535215999 (3000-12-31 23:59:59 UTC). A raw time outside
// that range (setRawTime, add in seconds-based units and deserializeFrom store any value) is kept
// and compared as it is, but it has no calendar view:
// - isValid() and isLeapYear() are false;
// - every getter returns 0 (getAll() a record of zeros) and toString() "0000/00/00 00:00:00";
// - setYear..setSecond and add with Years or Months leave it unchanged; set() replaces every
//   field, so it converts as usual.
// A setter whose values convert outside the range also leaves the time unchanged.

#include "qelISerializable.h"
#include "qelString.h"
#include "qelTimeUnit.h"
#include "qelTypes.h"

namespace QELLIB
{
class qelISerializer;

class QEL_API qelTime : public virtual qelISerializable
{
public:
    // The local calendar view, as getAll() returns it.
    struct TIME_DATA
    {
        uint16 year;    // for example 2010
        uint8 month;    // 1 (January) to 12, as qelMonth
        uint8 day;      // 1 to 31
        uint8 weekDay;  // 1 (Sunday) to 7 (Saturday), as qelWeekDay
        uint16 yearDay; // 1 to 366
        uint8 hour;     // 0 to 23
        uint8 minute;   // 0 to 59
        uint8 second;   // 0 to 59
    };

    // Raw time 0 and 2147483647 (2038-01-19 03:14:07 UTC).
    static const qelTime minTime;
    static const qelTime maxTime;

    qelTime(); // now()
    qelTime(const uint64& raw);
    qelTime(const qelTime& other);
    virtual ~qelTime();

    virtual uint64 getRawTime() const;
    // Any value is stored; nothing is checked.
    virtual void setRawTime(const uint64& raw);

    virtual uint16 getYear() const;
    virtual uint8 getMonth() const;
    virtual uint8 getDay() const;
    virtual uint8 getHour() const;
    virtual uint8 getMinute() const;
    virtual uint8 getSecond() const;
    virtual uint8 getWeekDay() const;
    virtual uint16 getYearDay() const;
    virtual TIME_DATA getAll() const;

    // Each replaces its field(s) of the local view without a range check; the conversion back
    // normalises (month 13 is January of the next year, day 0 the last day of the month before)
    // and lets the time-zone rules decide on daylight saving.
    virtual void setYear(uint16 year);
    virtual void setMonth(uint8 month);
    virtual void setDay(uint8 day);
    virtual void setHour(uint8 hour);
    virtual void setMinute(uint8 minute);
    virtual void setSecond(uint8 second);
    virtual void set(uint16 year, uint8 month, uint8 day, uint8 hour, uint8 minute, uint8 second);

    // Years: the year moves, modulo 65536. Months: year and month move arithmetically (any 64-bit
    // amount, year modulo 65536), then one conversion with day and time unchanged, so the day is
    // normalised once (2012/02/29 plus 12 months is 2013/03/01). Weeks to Seconds: the raw time
    // moves by amount times the unit's seconds, wrapping in 64 bits, with no calendar
    // conversion. Milliseconds and values outside the table: no change.
    virtual void add(const sint64& amount, const qelTimeUnit& unit);

    // True when the raw time converts to the local calendar and straight back to itself.
    virtual bool isValid() const;
    // Of the local year.
    virtual bool isLeapYear() const;

    virtual qelString toString() const;
    // Exactly "0000/00/00 00:00:00" with digits for the zeros, read as year, month, day, hour,
    // minute, second and set() with them. False, and the time unchanged, for any other text
    // (null included) and when the fields convert outside the range.
    virtual bool fromString(const char* text);

    virtual qelTime& operator=(const qelTime& other);
    // Unsigned comparisons of the raw times.
    virtual bool operator==(const qelTime& other) const;
    virtual bool operator!=(const qelTime& other) const;

    // The raw time as one uint64; reading takes any value back.
    void serializeTo(qelISerializer& serializer) const override;
    void deserializeFrom(qelISerializer& serializer) override;

    bool operator<(const qelTime& other) const;
    bool operator<=(const qelTime& other) const;
    bool operator>(const qelTime& other) const;
    bool operator>=(const qelTime& other) const;

    // a's raw time minus b's, in seconds (exact up to the precision of a double).
    static double diff(const qelTime& a, const qelTime& b);
    // The current time.
    static qelTime now();

private:
    uint64 mRawTime;
};
} // namespace QELLIB
