#include "qelPlatformTime.h"

#include <atomic>
#include <climits>
#include <ctime>

namespace QELLIB
{
namespace platform
{
namespace time
{
namespace
{
std::atomic<uint32> gTickCountOffset{0};

bool inCalendarRange(sint64 raw)
{
    return raw >= MIN_CALENDAR_TIME && raw <= MAX_CALENDAR_TIME;
}

// tm fields are int; a full year or a month count near INT_MAX would overflow on the way in.
bool fitsTm(sint64 value, sint64 offset)
{
    const sint64 shifted = value - offset;
    return shifted >= INT_MIN && shifted <= INT_MAX;
}
} // namespace

sint64 getCurrentTime()
{
    return static_cast<sint64>(::time(nullptr));
}

uint32 getProcessorClock()
{
    // Keeps the low 32 bits, as a Windows clock_t would hold them; -1 becomes 0xFFFFFFFF.
    return static_cast<uint32>(static_cast<uint64>(::clock()));
}

uint32 getTickCount()
{
    struct timespec now;
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
    {
        ::clock_gettime(CLOCK_MONOTONIC, &now);
    }
    const uint64 ms = static_cast<uint64>(now.tv_sec) * 1000u + static_cast<uint64>(now.tv_nsec) / 1000000u;
    return static_cast<uint32>(ms) + gTickCountOffset.load(std::memory_order_relaxed);
}

void setTickCountOffset(uint32 offset)
{
    gTickCountOffset.store(offset, std::memory_order_relaxed);
}

uint32 getTickCountOffset()
{
    return gTickCountOffset.load(std::memory_order_relaxed);
}

bool toLocalTime(sint64 raw, LocalTime& local)
{
    if (!inCalendarRange(raw))
    {
        return false;
    }
    ::tzset();
    const time_t value = static_cast<time_t>(raw);
    struct tm fields = {};
    if (::localtime_r(&value, &fields) == nullptr)
    {
        return false;
    }
    local.year = fields.tm_year + 1900;
    local.month = fields.tm_mon + 1;
    local.day = fields.tm_mday;
    local.hour = fields.tm_hour;
    local.minute = fields.tm_min;
    local.second = fields.tm_sec;
    local.weekDay = fields.tm_wday;
    local.yearDay = fields.tm_yday;
    local.daylight = fields.tm_isdst;
    return true;
}

bool fromLocalTime(const LocalTime& local, sint64& raw)
{
    if (!fitsTm(local.year, 1900) || !fitsTm(local.month, 1))
    {
        return false;
    }
    struct tm fields = {};
    fields.tm_year = static_cast<int>(local.year - 1900);
    fields.tm_mon = static_cast<int>(local.month - 1);
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    fields.tm_isdst = local.daylight < 0 ? -1 : (local.daylight > 0 ? 1 : 0);
    ::tzset();
    // -1 is also the result for 1969-12-31 23:59:59 UTC, which lies outside the range anyway.
    const time_t result = ::mktime(&fields);
    const sint64 value = static_cast<sint64>(result);
    if (result == static_cast<time_t>(-1) || !inCalendarRange(value))
    {
        return false;
    }
    raw = value;
    return true;
}
} // namespace time
} // namespace platform
} // namespace QELLIB
