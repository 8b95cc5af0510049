#include "qelPlatformTime.h"

#include "internal/qelAscii.h"
#include "internal/qelPlatformEnvLock.h"
#include "internal/qelPlatformRetry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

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

// What the zone file in force is: with TZ unset the C library reads it again when one of these changed.
struct ZoneFileId
{
    int error = 0;
    uint64 device = 0;
    uint64 inode = 0;
    sint64 size = 0;
    sint64 modifiedSeconds = 0;
    sint64 modifiedNanoseconds = 0;

    bool operator==(const ZoneFileId& other) const
    {
        return error == other.error && device == other.device && inode == other.inode && size == other.size &&
               modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
    }
};

// One stretch of a zone's history: from `at` on, until the next span, localtime_r gives this offset and flag.
struct ZoneSpan
{
    sint64 at;
    sint32 offset;   // seconds east of UTC (tm_gmtoff)
    sint32 daylight; // tm_isdst
};

// The spans of one block of raw time, an index into ZoneCache::spans; first < 0: not read yet.
struct ZoneBlock
{
    sint32 first;
    sint32 count;
};

// Raw times are cut into blocks of 2^24 seconds (194 days), each read from localtime_r the first time a
// conversion needs it: one probe a day, one at each transition of the zone file, and a bisection at each
// change. That finds every change only where no two changes fall between neighbouring probes, which holds
// for the zones that ZoneCache::trusted admits; every other zone is left to mktime. Outside the blocks,
// fromLocalTime falls back to mktime too.
constexpr int BLOCK_SHIFT = 24;
constexpr sint64 BLOCK_SECONDS = sint64(1) << BLOCK_SHIFT;
constexpr sint64 PROBE_STEP = 86400;
constexpr sint64 CACHE_FIRST = -(sint64(1) << 32); // 1833-11-24
constexpr sint64 CACHE_END = sint64(1) << 35;      // 3058-10-26
constexpr sint64 BLOCK_COUNT = (CACHE_END - CACHE_FIRST) >> BLOCK_SHIFT;

// The offsets of one zone, keyed as the C library keys its own rules: by TZ's text when TZ is set,
// by the identity of the zone file otherwise.
struct ZoneCache
{
    bool ready = false;
    bool fromText = false;
    bool exact = true; // false when localtime_r's fields do not follow from its offset (a zone with leap seconds)
    bool trusted = false; // the probes are known to find every change (see trustZone)
    std::string text;
    std::vector<sint64> transitions; // of the zone file, sorted: probed each, whatever lies between them
    ZoneFileId file;
    sint64 checkedAt = 0;
    uint64 lastUse = 0;
    std::vector<ZoneBlock> blocks;
    std::vector<ZoneSpan> spans;

    void clear()
    {
        blocks.assign(static_cast<std::size_t>(BLOCK_COUNT), ZoneBlock{-1, 0});
        spans.clear();
        exact = true;
    }
};

constexpr int ZONE_CACHES = 4;

// Guarded by the environment's lock (internal/qelPlatformEnvLock.h), which every conversion holds: tzset(),
// mktime() and our own reads of TZ see an environment that nobody changes meanwhile, at the cost of one lock.
struct ZoneState
{
    bool defaultRead = false; // the last tzset() we saw ran with TZ unset
    ZoneMark mark = {};
    sint64 checkedAt = 0;
    // A few zones, so that a program going back and forth between zones does not read them again each time.
    ZoneCache caches[ZONE_CACHES];
    uint64 uses = 0;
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

// The file the C library reads with TZ unset.
constexpr const char* DEFAULT_ZONE_FILE = "/etc/localtime";

ZoneFileId zoneFileId()
{
    ZoneFileId id;
    struct stat info;
    if (internal::retryOnInterrupt(::stat, DEFAULT_ZONE_FILE, &info) != 0)
    {
        id.error = errno;
        return id;
    }
    id.device = static_cast<uint64>(info.st_dev);
    id.inode = static_cast<uint64>(info.st_ino);
    id.size = static_cast<sint64>(info.st_size);
    id.modifiedSeconds = static_cast<sint64>(info.st_mtim.tv_sec);
    id.modifiedNanoseconds = static_cast<sint64>(info.st_mtim.tv_nsec);
    return id;
}

// What decides whether the daily probes can be trusted. The C library computes a rule zone's changes (a TZ
// text, or the rule at the end of a zone file for the times after its last transition) once per UTC year,
// from the year's start and end rules: two changes a year, plus whatever the switch to the next year's
// rules does at a UTC new year. A rule of the form Mm.w.d with its month from February to November, a time
// of day within a week and the other rule at least two months away keeps every change weeks from the next
// and from any UTC new year; Julian days, January or December, close months and missing rules (the C library
// then borrows another file's) can put two changes within a day, so such zones are left to mktime.
constexpr int RULE_MONTH_FIRST = 2;
constexpr int RULE_MONTH_LAST = 11;
constexpr int RULE_MONTHS_APART = 2;
constexpr int RULE_HOURS_MAX = 167;
// Offsets the conversion's reach covers; the C library caps a rule's at 24:59:59.
constexpr sint64 OFFSET_MAX = 25 * 3600;

// A number of at most maxDigits digits, no more than maxValue.
bool readNumber(const char*& p, int maxDigits, int maxValue, int& value)
{
    value = 0;
    int digits = 0;
    while (ascii::isDigit(*p) && digits < maxDigits)
    {
        value = value * 10 + (*p++ - '0');
        ++digits;
    }
    return digits > 0 && !ascii::isDigit(*p) && value <= maxValue;
}

// A zone name: three letters or more, or three characters or more of letters, digits, + and - within <>.
bool readName(const char*& p)
{
    const char* start = p;
    if (*p == '<')
    {
        ++p;
        while (ascii::isLetterOrDigit(*p) || *p == '+' || *p == '-')
        {
            ++p;
        }
        if (*p != '>' || p - start - 1 < 3)
        {
            return false;
        }
        ++p;
        return true;
    }
    while (ascii::isLetter(*p))
    {
        ++p;
    }
    return p - start >= 3;
}

// [+-]hh[:mm[:ss]].
bool readClock(const char*& p, int maxHours)
{
    if (*p == '+' || *p == '-')
    {
        ++p;
    }
    int value = 0;
    if (!readNumber(p, 3, maxHours, value))
    {
        return false;
    }
    for (int part = 0; part < 2 && *p == ':'; ++part)
    {
        ++p;
        if (!readNumber(p, 2, 59, value))
        {
            return false;
        }
    }
    return true;
}

// ,Mm.w.d[/time] with its month.
bool readMonthRule(const char*& p, int& month)
{
    int week = 0;
    int day = 0;
    if (*p++ != ',' || *p++ != 'M' || !readNumber(p, 2, RULE_MONTH_LAST, month) || month < RULE_MONTH_FIRST ||
        *p++ != '.' || !readNumber(p, 1, 5, week) || week < 1 || *p++ != '.' || !readNumber(p, 1, 6, day))
    {
        return false;
    }
    if (*p == '/')
    {
        ++p;
        if (*p == '+' || !readClock(p, RULE_HOURS_MAX))
        {
            return false;
        }
    }
    return true;
}

// A TZ rule text whose changes the probes are sure to find: a fixed offset, or two month rules as above.
bool isPlainRule(const char* text)
{
    const char* p = text;
    if (!readName(p) || !readClock(p, 24))
    {
        return false;
    }
    if (*p == '\0')
    {
        return true;
    }
    if (!readName(p))
    {
        return false;
    }
    if (*p != ',' && !readClock(p, 24))
    {
        return false;
    }
    int start = 0;
    int end = 0;
    if (!readMonthRule(p, start) || !readMonthRule(p, end) || *p != '\0')
    {
        return false;
    }
    return start - end >= RULE_MONTHS_APART || end - start >= RULE_MONTHS_APART;
}

// The file the C library reads for a TZ value, as its tzset() picks it (TZ unset: the default zone file).
std::string zoneFilePath(const char* text)
{
    if (text == nullptr)
    {
        return DEFAULT_ZONE_FILE;
    }
    std::string name = *text == '\0' ? "Universal" : (*text == ':' ? text + 1 : text);
    if (name.empty() || name[0] == '/')
    {
        return name;
    }
    const char* folder = std::getenv("TZDIR");
    return std::string(folder != nullptr && *folder != '\0' ? folder : "/usr/share/zoneinfo") + "/" + name;
}

constexpr std::size_t ZONE_FILE_MAX = 1 << 20;

bool readZoneFile(const std::string& path, std::string& content)
{
    // Not blocking on a FIFO or a device: only a regular file can be a compiled zone.
    const int fd = internal::retryOnInterrupt(::open, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        return false;
    }
    content.clear();
    char buffer[8192];
    bool ok = true;
    while (ok)
    {
        const ssize_t got = internal::retryOnInterrupt(::read, fd, buffer, sizeof(buffer));
        ok = got >= 0 && content.size() + static_cast<std::size_t>(got) <= ZONE_FILE_MAX;
        if (got <= 0)
        {
            break;
        }
        if (ok)
        {
            content.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return ok;
}

sint64 readBigEndian(const std::string& data, std::size_t at, int bytes)
{
    uint64 value = 0;
    for (int i = 0; i < bytes; ++i)
    {
        value = (value << 8) | static_cast<unsigned char>(data[at + static_cast<std::size_t>(i)]);
    }
    if (bytes < 8 && (value >> (bytes * 8 - 1)) != 0)
    {
        value |= ~uint64(0) << (bytes * 8);
    }
    return static_cast<sint64>(value);
}

// A compiled zone file: its transitions, and whether the probes between them can be trusted (no leap seconds,
// offsets within reach, and after the last transition a rule that isPlainRule admits or none). False when
// the content is not such a file.
bool parseZoneFile(const std::string& data, std::vector<sint64>& transitions, bool& trusted)
{
    constexpr std::size_t HEADER = 44;
    auto counts = [&data](std::size_t at, sint64 (&count)[6]) {
        if (data.size() < at + HEADER || data.compare(at, 4, "TZif") != 0)
        {
            return false;
        }
        for (int i = 0; i < 6; ++i)
        {
            count[i] = readBigEndian(data, at + 20 + 4 * static_cast<std::size_t>(i), 4);
            if (count[i] < 0 || count[i] > sint64(ZONE_FILE_MAX))
            {
                return false;
            }
        }
        return true;
    };
    // isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt
    sint64 count[6];
    if (!counts(0, count))
    {
        return false;
    }
    const char version = data[4];
    int timeBytes = 4;
    std::size_t at = HEADER;
    if (version != '\0')
    {
        at += static_cast<std::size_t>(count[3] * 5 + count[4] * 6 + count[5] + count[2] * 8 + count[1] + count[0]);
        if (!counts(at, count))
        {
            return false;
        }
        at += HEADER;
        timeBytes = 8;
    }
    const std::size_t types = at + static_cast<std::size_t>(count[3] * (timeBytes + 1));
    const std::size_t end =
        types + static_cast<std::size_t>(count[4] * 6 + count[5] + count[2] * (timeBytes + 4) + count[1] + count[0]);
    if (end > data.size() || count[4] < 1)
    {
        return false;
    }
    transitions.clear();
    for (sint64 i = 0; i < count[3]; ++i)
    {
        const std::size_t index = static_cast<std::size_t>(i);
        transitions.push_back(readBigEndian(data, at + index * static_cast<std::size_t>(timeBytes), timeBytes));
        if (static_cast<unsigned char>(data[at + static_cast<std::size_t>(count[3]) * timeBytes + index]) >= count[4])
        {
            return false;
        }
    }
    std::sort(transitions.begin(), transitions.end());
    trusted = count[2] == 0;
    for (sint64 i = 0; i < count[4]; ++i)
    {
        const sint64 offset = readBigEndian(data, types + 6 * static_cast<std::size_t>(i), 4);
        trusted = trusted && offset >= -OFFSET_MAX && offset <= OFFSET_MAX;
    }
    if (version != '\0' && end < data.size())
    {
        // The rule for the times after the last transition, between two newlines; an empty one means none.
        const std::size_t close = data.find('\n', end + 1);
        if (data[end] != '\n' || close == std::string::npos)
        {
            trusted = false;
        }
        else if (close > end + 1)
        {
            trusted = trusted && isPlainRule(data.substr(end + 1, close - end - 1).c_str());
        }
    }
    return true;
}

// Called with the lock held, on an empty cache: which zone the C library reads for the cache's TZ (a file
// first, a rule text when no file has that name, as tzset() does), and whether the probes can be trusted.
void trustZone(ZoneCache& zone)
{
    zone.transitions.clear();
    zone.trusted = false;
    const char* text = zone.fromText ? zone.text.c_str() : nullptr;
    std::string content;
    const std::string path = zoneFilePath(text);
    if (!path.empty() && readZoneFile(path, content) && parseZoneFile(content, zone.transitions, zone.trusted))
    {
        return;
    }
    zone.transitions.clear();
    zone.trusted = text != nullptr && isPlainRule(*text == ':' ? text + 1 : text);
}

// Called with the lock held: empties the cache and decides anew whether its zone can be trusted.
void resetZone(ZoneCache& zone)
{
    zone.clear();
    trustZone(zone);
}

// Days from 1970-01-01 to a proleptic Gregorian date, month 1 to 12.
sint64 daysFromCivil(sint64 year, sint64 month, sint64 day)
{
    year -= month <= 2 ? 1 : 0;
    const sint64 era = (year >= 0 ? year : year - 399) / 400;
    const sint64 yearOfEra = year - era * 400;
    const sint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const sint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// localtime_r's offset and flag at t. False when it cannot convert t or its fields are not t plus the
// offset (leap seconds): then offsets alone cannot stand in for it.
bool probeZone(sint64 t, ZoneSpan& span)
{
    const time_t value = static_cast<time_t>(t);
    struct tm fields;
    if (::localtime_r(&value, &fields) == nullptr)
    {
        return false;
    }
    const sint64 local = daysFromCivil(fields.tm_year + sint64(1900), fields.tm_mon + 1, fields.tm_mday) * 86400 +
                         fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec;
    if (local != t + fields.tm_gmtoff)
    {
        return false;
    }
    span = ZoneSpan{t, static_cast<sint32>(fields.tm_gmtoff), fields.tm_isdst};
    return true;
}

bool sameRules(const ZoneSpan& a, const ZoneSpan& b)
{
    return a.offset == b.offset && a.daylight == b.daylight;
}

// Called with the lock held, before probing: the C library's rules must be the cached zone's. With TZ unset
// its tzset() may have read a changed zone file, which empties the cache.
void loadCachedZone(ZoneCache& zone)
{
    const bool defaultZone = std::getenv("TZ") == nullptr;
    ::tzset();
    noteZoneRead(defaultZone);
    if (defaultZone && !zone.fromText)
    {
        const ZoneFileId id = zoneFileId();
        if (!(id == zone.file))
        {
            resetZone(zone);
            zone.file = id;
        }
    }
}

// Called with the lock held: reads one block from localtime_r. False, and the zone marked inexact, when
// localtime_r cannot be followed with offsets.
bool fillBlock(ZoneCache& zone, sint64 index)
{
    loadCachedZone(zone);
    const std::size_t first = zone.spans.size();
    const sint64 start = CACHE_FIRST + (index << BLOCK_SHIFT);
    const sint64 last = start + BLOCK_SECONDS - 1;
    ZoneSpan current;
    bool read = probeZone(start, current);
    if (read)
    {
        zone.spans.push_back(current);
    }
    auto transition = std::upper_bound(zone.transitions.begin(), zone.transitions.end(), start);
    for (sint64 from = start; read && from < last;)
    {
        sint64 to = from + PROBE_STEP < last ? from + PROBE_STEP : last;
        while (transition != zone.transitions.end() && *transition <= from)
        {
            ++transition;
        }
        if (transition != zone.transitions.end() && *transition < to)
        {
            to = *transition;
        }
        ZoneSpan ahead;
        read = probeZone(to, ahead);
        while (read && !sameRules(ahead, current))
        {
            // from has the current rules, to does not: bisect for the first second that differs.
            sint64 low = from;
            sint64 high = to;
            while (read && high - low > 1)
            {
                const sint64 middle = low + (high - low) / 2;
                ZoneSpan probe;
                read = probeZone(middle, probe);
                if (read)
                {
                    (sameRules(probe, current) ? low : high) = middle;
                }
            }
            read = read && probeZone(high, current);
            if (read)
            {
                zone.spans.push_back(current);
            }
            from = high;
        }
        from = to;
    }
    if (!read)
    {
        zone.spans.resize(first);
        zone.exact = false;
        return false;
    }
    zone.blocks[static_cast<std::size_t>(index)] =
        ZoneBlock{static_cast<sint32>(first), static_cast<sint32>(zone.spans.size() - first)};
    return true;
}

// Called with the lock held: the cache of the zone in force now, read anew when TZ's text changed or, with TZ
// unset, when the zone file did (looked at no more than once per ZONE_FILE_RECHECK_SECONDS).
ZoneCache& currentZone()
{
    ZoneState& state = zoneState();
    const char* text = std::getenv("TZ");
    ZoneCache* found = nullptr;
    ZoneCache* oldest = &state.caches[0];
    for (ZoneCache& zone : state.caches)
    {
        if (zone.ready && zone.fromText == (text != nullptr) && (text == nullptr || zone.text == text))
        {
            found = &zone;
        }
        if (zone.lastUse < oldest->lastUse)
        {
            oldest = &zone;
        }
    }
    if (found == nullptr)
    {
        found = oldest;
        found->ready = true;
        found->fromText = text != nullptr;
        found->text = text != nullptr ? text : "";
        resetZone(*found);
        if (text == nullptr)
        {
            found->file = zoneFileId();
            found->checkedAt = coarseSeconds();
        }
    }
    else if (text == nullptr)
    {
        const sint64 now = coarseSeconds();
        if (now - found->checkedAt >= ZONE_FILE_RECHECK_SECONDS)
        {
            const ZoneFileId id = zoneFileId();
            if (!(id == found->file))
            {
                resetZone(*found);
                found->file = id;
            }
            found->checkedAt = now;
        }
    }
    found->lastUse = ++state.uses;
    return *found;
}

// The local time as seconds since 1970 in a zone without offset, when every field is in its ordinary range;
// false for fields that mktime would first have to carry into the next (month 13, minute 60, ...).
bool plainLocalSeconds(const LocalTime& local, sint64& seconds)
{
    static const sint32 monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (local.month < 1 || local.month > 12 || local.day < 1 || local.hour < 0 || local.hour > 23 || local.minute < 0 ||
        local.minute > 59 || local.second < 0 || local.second > 59)
    {
        return false;
    }
    const sint64 year = local.year;
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (local.day > monthDays[local.month - 1] + (local.month == 2 && leap ? 1 : 0))
    {
        return false;
    }
    seconds = daysFromCivil(year, local.month, local.day) * 86400 + sint64(local.hour) * 3600 +
              sint64(local.minute) * 60 + local.second;
    return true;
}

enum class Conversion
{
    Done,
    Uncached, // mktime must decide
};

// Called with the lock held: the instant that a local time names, from the cached offsets, when the answer is
// plain: ordinary fields, exactly one instant with that local time, and no daylight flag asked for or that
// instant's own. A gap, a repeated hour, another flag or times outside the blocks are left to mktime, whose
// choices there are its own.
Conversion convertCached(ZoneCache& zone, const LocalTime& local, sint64& raw)
{
    sint64 seconds = 0;
    if (!zone.trusted || !zone.exact || !plainLocalSeconds(local, seconds))
    {
        return Conversion::Uncached;
    }
    // Every stretch of the zone's history that an offset of up to 26 hours could reach is tried with its own
    // offset; the stretches are disjoint, so each can hold at most one such instant. mktime steps from a guess
    // to the local time less the offset there: with one instant and no more than two offsets within reach
    // (the zone's offsets all lie within it) every path leads to that instant; with three it may go round
    // and settle elsewhere or fail, so those are left to it.
    constexpr sint64 REACH = 26 * 3600;
    const sint64 end = seconds + REACH;
    int found = 0;
    sint64 instant = 0;
    sint32 daylight = 0;
    int offsets = 0;
    sint32 seen[2] = {0, 0};
    for (sint64 t = seconds - REACH; t <= end;)
    {
        if (t < CACHE_FIRST || t >= CACHE_END)
        {
            return Conversion::Uncached;
        }
        const sint64 index = (t - CACHE_FIRST) >> BLOCK_SHIFT;
        if (zone.blocks[static_cast<std::size_t>(index)].first < 0 && !fillBlock(zone, index))
        {
            return Conversion::Uncached;
        }
        const ZoneBlock block = zone.blocks[static_cast<std::size_t>(index)];
        const ZoneSpan* spans = zone.spans.data() + block.first;
        sint32 i = block.count - 1;
        while (spans[i].at > t)
        {
            --i;
        }
        const sint64 next = i + 1 < block.count ? spans[i + 1].at : CACHE_FIRST + ((index + 1) << BLOCK_SHIFT);
        if ((offsets < 1 || spans[i].offset != seen[0]) && (offsets < 2 || spans[i].offset != seen[1]))
        {
            if (offsets == 2)
            {
                return Conversion::Uncached;
            }
            seen[offsets++] = spans[i].offset;
        }
        const sint64 candidate = seconds - spans[i].offset;
        if (candidate >= spans[i].at && candidate < next)
        {
            ++found;
            instant = candidate;
            daylight = spans[i].daylight;
        }
        t = next;
    }
    if (found != 1 || (local.daylight >= 0 && (local.daylight > 0) != (daylight > 0)))
    {
        return Conversion::Uncached;
    }
    raw = instant;
    return Conversion::Done;
}

// mktime's result: from the cached offsets where they reach, from mktime itself elsewhere. False where
// mktime fails.
bool localToRaw(const LocalTime& local, sint64& raw)
{
    if (!fitsTm(local.year, 1900) || !fitsTm(local.month, 1))
    {
        return false;
    }
    std::lock_guard<std::mutex> guard(internal::environmentLock());
    if (convertCached(currentZone(), local, raw) == Conversion::Done)
    {
        return true;
    }
    struct tm fields = {};
    fields.tm_year = static_cast<int>(local.year - 1900);
    fields.tm_mon = static_cast<int>(local.month - 1);
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    fields.tm_isdst = local.daylight < 0 ? -1 : (local.daylight > 0 ? 1 : 0);
    // mktime sets the week day only when it succeeds: -1 is also the time of 1969-12-31 23:59:59 UTC.
    fields.tm_wday = -1;
    // mktime runs tzset() itself, which the next toLocalTime must know about.
    const bool defaultZone = std::getenv("TZ") == nullptr;
    const time_t result = ::mktime(&fields);
    noteZoneRead(defaultZone);
    if (fields.tm_wday < 0)
    {
        return false;
    }
    raw = static_cast<sint64>(result);
    return true;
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

namespace
{
uint64 millisecondsSinceBoot()
{
    struct timespec now;
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
    {
        ::clock_gettime(CLOCK_MONOTONIC, &now);
    }
    return static_cast<uint64>(now.tv_sec) * 1000u + static_cast<uint64>(now.tv_nsec) / 1000000u;
}
} // namespace

uint32 getTickCount()
{
    return static_cast<uint32>(millisecondsSinceBoot()) + gTickCountOffset.load(std::memory_order_relaxed);
}

uint64 getTickCount64()
{
    return millisecondsSinceBoot() + gTickCountOffset.load(std::memory_order_relaxed);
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
        std::lock_guard<std::mutex> guard(internal::environmentLock());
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
    sint64 value = 0;
    if (!localToRaw(local, value) || !inCalendarRange(value))
    {
        return false;
    }
    raw = value;
    return true;
}

bool fromLocalTimeUnbounded(const LocalTime& local, sint64& raw)
{
    return localToRaw(local, raw);
}
} // namespace time
} // namespace platform
} // namespace QELLIB
