// Sets TZ from the input and checks qelTime against the C library under it: every getter and toString
// against localtime_r, fromString of the printed text and set() of arbitrary fields against mktime with
// the zone deciding on daylight saving (in a gap or a repeated hour the C library need not give the raw
// time back, so mktime's own answer is what counts), isValid against mktime with the flag localtime_r
// gave. mktime starts its search from the offset its last call found, so where the answer depends on
// that (a gap, a flag the zone does not have then) it is asked until it repeats itself, and qelTime right
// after it; an answer that never settles is not compared. Any mismatch aborts, so the fuzzer reports it
// like a crash.
//
// Input: the TZ text up to the first newline, then records of 8 bytes, each starting with a year, 1969 +
// bytes 1-2 (big-endian, modulo 1033). A record whose first byte is even picks a raw time: bytes 3-6
// seconds from two days before that year's start (modulo the year plus four days). An odd first byte
// sets the local fields: month, day, hour, minute and second from bytes 3 to 7 as given (unchecked, so
// they are normalised).

#include "qelTime.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

using namespace QELLIB;

namespace
{
const sint64 LAST_CALENDAR_TIME = 32535215999;
const std::size_t RECORD = 8;
const std::size_t TEXT_MAX = 96;

void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

// Only names under the zone folder and rule texts: a path of its own could name a device or a FIFO.
bool acceptableZone(const std::string& zone)
{
    return zone.size() <= TEXT_MAX && zone.find('\0') == std::string::npos && zone.find("..") == std::string::npos &&
           (zone.empty() || (zone[0] != '/' && zone.compare(0, 2, ":/") != 0));
}

sint64 yearStart(sint64 year)
{
    struct tm fields = {};
    fields.tm_year = static_cast<int>(year - 1900);
    fields.tm_mday = 1;
    return static_cast<sint64>(::timegm(&fields));
}

enum class Answer
{
    Time,
    None, // mktime fails or gives a time outside the calendar range, which qelTime refuses
    Unsettled,
};

// mktime of the fields, asked until two answers in a row agree: after that its next call with the same
// fields starts where the last one did and gives the same answer.
Answer mktimeOf(const struct tm& fields, sint64& raw)
{
    bool lastOk = false;
    time_t last = 0;
    for (int call = 0; call < 5; ++call)
    {
        struct tm copy = fields;
        copy.tm_wday = -1; // set only on success
        const time_t result = ::mktime(&copy);
        const bool ok = copy.tm_wday >= 0;
        if (call > 0 && ok == lastOk && (!ok || result == last))
        {
            if (!ok || result < 0 || static_cast<sint64>(result) > LAST_CALENDAR_TIME)
            {
                return Answer::None;
            }
            raw = static_cast<sint64>(result);
            return Answer::Time;
        }
        lastOk = ok;
        last = result;
    }
    return Answer::Unsettled;
}

std::string printed(const qelTime& time)
{
    const qelString s = time.toString();
    return std::string(s.c_str(), s.size());
}

void checkRaw(sint64 raw)
{
    if (raw < 0 || raw > LAST_CALENDAR_TIME)
    {
        return;
    }
    const time_t value = static_cast<time_t>(raw);
    struct tm fields = {};
    check(::localtime_r(&value, &fields) != nullptr);
    const qelTime time(static_cast<uint64>(raw));
    check(time.getYear() == fields.tm_year + 1900);
    check(time.getMonth() == fields.tm_mon + 1);
    check(time.getDay() == fields.tm_mday);
    check(time.getHour() == fields.tm_hour);
    check(time.getMinute() == fields.tm_min);
    check(time.getSecond() == fields.tm_sec);
    check(time.getWeekDay() == fields.tm_wday + 1);
    check(time.getYearDay() == fields.tm_yday + 1);
    char expected[32];
    const std::size_t length = ::strftime(expected, sizeof(expected), "%Y/%m/%d %H:%M:%S", &fields);
    const std::string text = printed(time);
    check(text == std::string(expected, length));

    // isValid: the fields with their own flag convert straight back.
    sint64 back = 0;
    const Answer flagged = mktimeOf(fields, back);
    if (flagged != Answer::Unsettled)
    {
        check(time.isValid() == (flagged == Answer::Time && back == raw));
    }

    // fromString: mktime with the zone deciding.
    struct tm unflagged = fields;
    unflagged.tm_isdst = -1;
    sint64 wanted = 0;
    const Answer converts = mktimeOf(unflagged, wanted);
    if (converts != Answer::Unsettled)
    {
        qelTime parsed(static_cast<uint64>(7));
        check(parsed.fromString(text.c_str()) == (converts == Answer::Time));
        check(parsed.getRawTime() == (converts == Answer::Time ? static_cast<uint64>(wanted) : 7));
    }
}

void checkFields(const uint8_t* record)
{
    const uint16 year = static_cast<uint16>(1969 + ((record[1] << 8) | record[2]) % 1033);
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = record[3] - 1;
    fields.tm_mday = record[4];
    fields.tm_hour = record[5];
    fields.tm_min = record[6];
    fields.tm_sec = record[7];
    fields.tm_isdst = -1;
    sint64 wanted = 0;
    const Answer converts = mktimeOf(fields, wanted);
    if (converts == Answer::Unsettled)
    {
        return;
    }
    qelTime time(static_cast<uint64>(7));
    time.set(year, record[3], record[4], record[5], record[6], record[7]);
    check(time.getRawTime() == (converts == Answer::Time ? static_cast<uint64>(wanted) : 7));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* end = data + size;
    const uint8_t* newline = static_cast<const uint8_t*>(std::memchr(data, '\n', size));
    if (newline == nullptr)
    {
        return 0;
    }
    const std::string zone(reinterpret_cast<const char*>(data), static_cast<std::size_t>(newline - data));
    if (!acceptableZone(zone))
    {
        return 0;
    }
    ::setenv("TZ", zone.c_str(), 1);
    ::tzset(); // for the checks' own localtime_r; qelTime notices the change of TZ itself
    for (const uint8_t* record = newline + 1; record + RECORD <= end; record += RECORD)
    {
        if ((record[0] & 1) == 0)
        {
            const sint64 year = 1969 + ((record[1] << 8) | record[2]) % 1033;
            const sint64 start = yearStart(year) - 2 * 86400;
            const sint64 span = yearStart(year + 1) + 2 * 86400 - start;
            const uint32 seconds =
                (uint32(record[3]) << 24) | (uint32(record[4]) << 16) | (uint32(record[5]) << 8) | record[6];
            checkRaw(start + static_cast<sint64>(seconds % static_cast<uint32>(span)));
        }
        else
        {
            checkFields(record);
        }
    }
    return 0;
}
