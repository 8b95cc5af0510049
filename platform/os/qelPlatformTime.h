#pragma once
// Time: the clock readings and calendar conversions the library needs.
//
// Where Linux and Windows differ:
// - getCurrentTime is _time64: seconds since 1970-01-01 UTC, 64 bits on both.
// - getProcessorClock is the runtime's clock() cut to its low 32 bits (the Windows clock_t is a
//   32-bit long). Linux's clock() counts the process's processor time in microseconds
//   (CLOCKS_PER_SEC 1000000) and wraps the 32 bits after about 72 minutes of processor time;
//   the Windows runtime counts milliseconds since the process started. Callers only mix it into
//   a seed, so neither unit nor wrap matters to them. clock() failing gives 0xFFFFFFFF, its -1.
// - getTickCount is GetTickCount: milliseconds since the system started (CLOCK_BOOTTIME, so time
//   spent suspended counts as on Windows), cut to 32 bits; it wraps after about 49.7 days.
// - toLocalTime and fromLocalTime are _localtime64 and _mktime64. toLocalTime is the C library's
//   localtime_r; fromLocalTime gives what the C library's mktime gives. Where a local time names
//   exactly one instant (all but the hours around a change), the layer computes it from the zone's
//   offsets, which it reads from localtime_r once per zone and keeps (mktime takes a lock and looks
//   at the zone again on every call); in a gap, a repeated hour or with fields out of their ranges
//   it asks mktime itself. The offsets are read one probe a day plus one at each transition of the
//   zone file, which finds every change where no two changes fall between neighbouring probes. The
//   layer trusts that for zone files and TZ texts whose rule (a file's closing one) is a fixed offset
//   or two Mm.w.d rules from February to November at least two months apart, as real zones' are;
//   under any other rule (Julian days, changes near a new year, missing rules, leap seconds) every
//   conversion is mktime's, and so is one with more than two offsets within a day of it (mktime's
//   search may settle elsewhere). The zone is re-read when it changed, so a change
//   of TZ takes effect at the next conversion; with TZ unset, a change of the zone file is seen
//   within a second (a stat costs more than the conversion). Like the Windows runtime they accept
//   only raw times from 1970-01-01 00:00:00 to 3000-12-31 23:59:59 UTC and report failure outside
//   that range.

#include "qelTypes.h"

namespace QELLIB
{
namespace platform
{
namespace time
{
// Seconds since 1970-01-01 00:00:00 UTC.
QEL_API sint64 getCurrentTime();

// Processor time of the process as clock() reports it, low 32 bits.
QEL_API uint32 getProcessorClock();

// Milliseconds since the system started, low 32 bits, plus the test offset (wrapping).
QEL_API uint32 getTickCount();
// GetTickCount64: the same count in 64 bits (never wraps), plus the same test offset.
QEL_API uint64 getTickCount64();

// Test seam: every later getTickCount adds this offset (modulo 2^32); 0 restores the true count.
// Tests move a timer's clock forward with it instead of sleeping.
QEL_API void setTickCountOffset(uint32 offset);
QEL_API uint32 getTickCountOffset();

// The raw times the calendar conversions accept.
constexpr sint64 MIN_CALENDAR_TIME = 0;           // 1970-01-01 00:00:00 UTC
constexpr sint64 MAX_CALENDAR_TIME = 32535215999; // 3000-12-31 23:59:59 UTC

// A local calendar record with full numbers (no 1900 or 0-based offsets).
struct LocalTime
{
    sint32 year;     // for example 2010
    sint32 month;    // 1 to 12
    sint32 day;      // 1 to 31
    sint32 hour;     // 0 to 23
    sint32 minute;   // 0 to 59
    sint32 second;   // 0 to 60 (a leap second only where the zone rules have one)
    sint32 weekDay;  // 0 (Sunday) to 6; ignored by fromLocalTime
    sint32 yearDay;  // 0 to 365; ignored by fromLocalTime
    sint32 daylight; // > 0 daylight saving, 0 standard time, < 0 unknown (fromLocalTime decides)
};

// _localtime64: the local calendar view of a raw time. False, record untouched, outside
// MIN_CALENDAR_TIME..MAX_CALENDAR_TIME or when the C library cannot convert.
QEL_API bool toLocalTime(sint64 raw, LocalTime& local);

// _mktime64: the raw time of a local calendar record. Fields out of range are normalised (month
// 13 is January of the next year, day 0 the last day of the month before, ...); weekDay and
// yearDay are ignored. With daylight < 0 the zone rules decide whether daylight saving applies;
// otherwise the flag is taken as given, so a record that toLocalTime filled converts back to the
// same raw time also in the repeated hour of autumn. False, raw untouched, when the C library
// cannot convert or the result lies outside MIN_CALENDAR_TIME..MAX_CALENDAR_TIME. In a gap and, with
// daylight < 0, in a repeated hour the choice is mktime's.
QEL_API bool fromLocalTime(const LocalTime& local, sint64& raw);

// fromLocalTime without the range check (times before 1970 too), for comparing it with mktime.
// False, raw untouched, where mktime fails.
QEL_API bool fromLocalTimeUnbounded(const LocalTime& local, sint64& raw);
} // namespace time
} // namespace platform
} // namespace QELLIB
