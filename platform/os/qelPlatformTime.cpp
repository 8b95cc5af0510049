#include "qelPlatformTime.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <mutex>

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

// The C library re-reads its zone rules in tzset(). With TZ set, tzset() itself only compares the
// text with what it read last, which is cheap. With TZ unset it stats the zone file, a system call
// that costs more than a whole conversion: then it runs only when the rules in force may not be
// the default ones (a tzset() under another TZ changes the names and offsets it publishes) or,
// for a change of the zone file, at most once per ZONE_FILE_RECHECK_SECONDS.
constexpr sint64 ZONE_FILE_RECHECK_SECONDS = 1;

struct ZoneMark
{
    const char* standardName;
    const char* daylightName;
    long offset;
    int daylight;

    bool operator==(const ZoneMark& other) const
    {
        return standardName == other.standardName && daylightName == other.daylightName && offset == other.offset &&
               daylight == other.daylight;
    }
};

struct ZoneState
{
    std::mutex lock;
    bool defaultRead = false; // the last tzset() we saw ran with TZ unset
    ZoneMark mark = {};
    sint64 checkedAt = 0;
};

ZoneState& zoneState()
{
    static ZoneState state;
    return state;
}

ZoneMark zoneMark()
{
    return ZoneMark{::tzname[0], ::tzname[1], ::timezone, ::daylight};
}

sint64 coarseSeconds()
{
    struct timespec now;
    if (::clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0)
    {
        ::clock_gettime(CLOCK_MONOTONIC, &now);
    }
    return static_cast<sint64>(now.tv_sec);
}

// Called with the lock held, right after something ran tzset() with TZ as given.
void noteZoneRead(bool defaultZone)
{
    ZoneState& state = zoneState();
    state.defaultRead = defaultZone;
    if (defaultZone)
    {
        state.mark = zoneMark();
        state.checkedAt = coarseSeconds();
    }
}

// Called with the lock held.
void refreshZone()
{
    ZoneState& state = zoneState();
    if (std::getenv("TZ") == nullptr && state.defaultRead && state.mark == zoneMark() &&
        coarseSeconds() - state.checkedAt < ZONE_FILE_RECHECK_SECONDS)
    {
        return;
    }
    const bool defaultZone = std::getenv("TZ") == nullptr;
    ::tzset();
    noteZoneRead(defaultZone);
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
    const time_t value = static_cast<time_t>(raw);
    struct tm fields = {};
    {
        // localtime_r uses the rules read last.
        std::lock_guard<std::mutex> guard(zoneState().lock);
        refreshZone();
        const bool converted = ::localtime_r(&value, &fields) != nullptr;
        // With a zone file, the conversion itself republishes the names in force at that time.
        if (zoneState().defaultRead)
        {
            zoneState().mark = zoneMark();
        }
        if (!converted)
        {
            return false;
        }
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
    time_t result;
    {
        // mktime runs tzset() itself, which the next toLocalTime must know about.
        std::lock_guard<std::mutex> guard(zoneState().lock);
        const bool defaultZone = std::getenv("TZ") == nullptr;
        result = ::mktime(&fields);
        noteZoneRead(defaultZone);
    }
    // -1 is also the result for 1969-12-31 23:59:59 UTC, which lies outside the range anyway.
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
