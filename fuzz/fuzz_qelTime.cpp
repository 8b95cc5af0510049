// Parses arbitrary text as a time and prints times from arbitrary raw values, checking what always
// holds: an accepted text has the one shape, prints back in that shape, and its print parses to a
// time that prints the same; a rejected text leaves the time alone; any raw time prints 19
// characters of the shape, zeros when it has no calendar view. Any mismatch aborts, so the fuzzer
// reports it like a crash.
//
// Input: a zone selector byte, an 8-byte raw time, then the text (read up to its first NUL, or to
// the end).

#include "qelStringConverter.h"
#include "qelTime.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace QELLIB;

namespace
{
const char* const MASK = "0000/00/00 00:00:00";
const uint64 LAST_CALENDAR_TIME = 32535215999;

void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

std::string text(const qelTime& time)
{
    const qelString s = time.toString();
    return std::string(s.c_str(), s.size());
}

bool wellShaped(const std::string& s)
{
    return s.size() == 19 && qelStringConverter::formatMatch(MASK, s.c_str());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
    {
        return 0;
    }
    ::setenv("TZ", (data[0] & 1) != 0 ? "CET-1CEST,M3.5.0,M10.5.0/3" : "UTC0", 1);
    uint64 raw = 0;
    std::memcpy(&raw, data + 1, sizeof(raw));
    const std::string input(reinterpret_cast<const char*>(data + 9), size - 9);
    const std::string textPart = input.substr(0, input.find('\0'));

    // Any raw time prints in the shape; without a calendar view, as zeros.
    const qelTime fromRaw(raw);
    const std::string printed = text(fromRaw);
    check(wellShaped(printed));
    check(fromRaw.isValid() == (raw <= LAST_CALENDAR_TIME));
    if (!fromRaw.isValid())
    {
        check(printed == "0000/00/00 00:00:00");
        check(fromRaw.getYear() == 0 && fromRaw.getDay() == 0 && !fromRaw.isLeapYear());
    }

    qelTime time(raw);
    const bool accepted = time.fromString(textPart.c_str());
    if (!accepted)
    {
        check(time.getRawTime() == raw);
        return 0;
    }
    check(wellShaped(textPart));
    check(time.isValid());
    const std::string first = text(time);
    check(wellShaped(first));

    // The print parses back to a time that prints the same. (Not necessarily the same raw time:
    // the repeated hour of autumn prints alike for two raw times.)
    qelTime again(static_cast<uint64>(0));
    check(again.fromString(first.c_str()));
    check(text(again) == first);
    return 0;
}
