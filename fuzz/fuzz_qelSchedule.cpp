// Reads arbitrary bytes as a schedule text and checks what always holds: a refused text leaves the
// schedule alone; an accepted one writes a text that begins with its kind and reads back to the
// same text and an equal schedule (unless a weekly or monthly text names no day or month, which is
// too short to read); matches() returns at the start and a century on, true at the start of a
// unique or repetitive schedule. Any mismatch aborts, so the fuzzer reports it like a crash.
//
// Input: the text, read up to its first NUL or to the end. The zone has daylight saving, so that
// times in its gap and in its repeated hour come by.

#include "qelSchedule.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace QELLIB;

namespace
{
const char* const KIND_WORDS[] = {"Unique ", "Repetitive ", "Daily ", "Weekly ", "Montly "};
const uint64 CENTURY = 3155760000ULL;

void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

std::string text(const qelSchedule& schedule)
{
    return schedule.toString().c_str();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string textPart = input.substr(0, input.find('\0'));

    qelSchedule schedule;
    schedule.setRepetitive(qelTime(static_cast<uint64>(1000000000)), 3, RepetitiveType::Weeks);
    const qelSchedule before = schedule;
    if (!schedule.fromString(textPart.c_str()))
    {
        check(schedule == before && text(schedule) == text(before));
        return 0;
    }

    const int kind = schedule.getType().getValue();
    check(kind >= ScheduleType::Unique && kind <= ScheduleType::Montly);
    const std::string written = text(schedule);
    check(written.compare(0, std::strlen(KIND_WORDS[kind]), KIND_WORDS[kind]) == 0);

    qelSchedule again;
    if (again.fromString(written.c_str()))
    {
        check(text(again) == written);
        check(again == schedule);
    }
    else
    {
        check((kind == ScheduleType::Weekly && schedule.getDays().empty()) ||
              (kind == ScheduleType::Montly && schedule.getMonths().empty()));
    }

    const qelTime start = schedule.getTime();
    const bool atStart = schedule.matches(start);
    check(atStart || (kind != ScheduleType::Unique && kind != ScheduleType::Repetitive));
    const bool later = schedule.matches(qelTime(start.getRawTime() + CENTURY));
    (void)later;
    return 0;
}
