#include "qelTime.h"

#include "qelISerializer.h"
#include "qelPlatformTime.h"
#include "qelStringConverter.h"

namespace QELLIB
{
namespace
{
using platform::time::LocalTime;

constexpr uint32 TEXT_LENGTH = 19;
constexpr const char* TEXT_MASK = "0000/00/00 00:00:00";
constexpr const char* NO_CALENDAR_TEXT = "0000/00/00 00:00:00";
// Years wrap modulo 65536, so months wrap modulo 65536 * 12.
constexpr sint64 MONTH_CYCLE = 65536 * 12;

// Raw times above MAX_SINT64 are negative as the C library's time value and never convert.
bool localView(uint64 raw, LocalTime& local)
{
    if (raw > static_cast<uint64>(MAX_SINT64))
    {
        return false;
    }
    return platform::time::toLocalTime(static_cast<sint64>(raw), local);
}

// The conversion back lets the zone rules decide on daylight saving.
bool rawOf(LocalTime local, uint64& raw)
{
    local.daylight = -1;
    sint64 result = 0;
    if (!platform::time::fromLocalTime(local, result))
    {
        return false;
    }
    raw = static_cast<uint64>(result);
    return true;
}

LocalTime recordOf(uint16 year, uint8 month, uint8 day, uint8 hour, uint8 minute, uint8 second)
{
    LocalTime local = {};
    local.year = year;
    local.month = month;
    local.day = day;
    local.hour = hour;
    local.minute = minute;
    local.second = second;
    local.daylight = -1;
    return local;
}

// Exactly TEXT_MASK ('0' any ASCII digit, the rest as written), then the NUL. Stops at the first
// byte that differs, so it never reads past the text's NUL.
bool matchesTextMask(const char* text)
{
    for (uint32 i = 0; i < TEXT_LENGTH; ++i)
    {
        const char c = text[i];
        const bool matches = TEXT_MASK[i] == '0' ? (c >= '0' && c <= '9') : c == TEXT_MASK[i];
        if (!matches)
        {
            return false;
        }
    }
    return text[TEXT_LENGTH] == '\0';
}

// value as exactly width decimal digits; false when it does not fit.
bool putDigits(char* out, sint32 value, uint32 width)
{
    for (uint32 i = width; i > 0; --i)
    {
        if (value < 0)
        {
            return false;
        }
        out[i - 1] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return value == 0;
}

uint8 twoDigits(const char* text)
{
    return static_cast<uint8>((text[0] - '0') * 10 + (text[1] - '0'));
}

// One setter: the local view with one field replaced, converted back; unchanged when either
// conversion fails.
void changeField(qelTime& time, sint32 LocalTime::*field, sint32 value)
{
    LocalTime local;
    uint64 raw = 0;
    if (localView(time.getRawTime(), local))
    {
        local.*field = value;
        if (rawOf(local, raw))
        {
            time.setRawTime(raw);
        }
    }
}
} // namespace

const qelTime qelTime::minTime(static_cast<uint64>(0));
const qelTime qelTime::maxTime(static_cast<uint64>(2147483647));

qelTime::qelTime() : mRawTime(now().mRawTime)
{
}

qelTime::qelTime(const uint64& raw) : mRawTime(raw)
{
}

qelTime::qelTime(const qelTime& other) : qelISerializable(other), mRawTime(other.mRawTime)
{
}

qelTime::~qelTime()
{
}

uint64 qelTime::getRawTime() const
{
    return mRawTime;
}

void qelTime::setRawTime(const uint64& raw)
{
    mRawTime = raw;
}

uint16 qelTime::getYear() const
{
    return getAll().year;
}

uint8 qelTime::getMonth() const
{
    return getAll().month;
}

uint8 qelTime::getDay() const
{
    return getAll().day;
}

uint8 qelTime::getHour() const
{
    return getAll().hour;
}

uint8 qelTime::getMinute() const
{
    return getAll().minute;
}

uint8 qelTime::getSecond() const
{
    return getAll().second;
}

uint8 qelTime::getWeekDay() const
{
    return getAll().weekDay;
}

uint16 qelTime::getYearDay() const
{
    return getAll().yearDay;
}

qelTime::TIME_DATA qelTime::getAll() const
{
    TIME_DATA data = {};
    LocalTime local;
    if (!localView(getRawTime(), local))
    {
        return data;
    }
    data.year = static_cast<uint16>(local.year);
    data.month = static_cast<uint8>(local.month);
    data.day = static_cast<uint8>(local.day);
    data.weekDay = static_cast<uint8>(local.weekDay + 1);
    data.yearDay = static_cast<uint16>(local.yearDay + 1);
    data.hour = static_cast<uint8>(local.hour);
    data.minute = static_cast<uint8>(local.minute);
    data.second = static_cast<uint8>(local.second);
    return data;
}

void qelTime::setYear(uint16 year)
{
    changeField(*this, &LocalTime::year, year);
}

void qelTime::setMonth(uint8 month)
{
    changeField(*this, &LocalTime::month, month);
}

void qelTime::setDay(uint8 day)
{
    changeField(*this, &LocalTime::day, day);
}

void qelTime::setHour(uint8 hour)
{
    changeField(*this, &LocalTime::hour, hour);
}

void qelTime::setMinute(uint8 minute)
{
    changeField(*this, &LocalTime::minute, minute);
}

void qelTime::setSecond(uint8 second)
{
    changeField(*this, &LocalTime::second, second);
}

void qelTime::set(uint16 year, uint8 month, uint8 day, uint8 hour, uint8 minute, uint8 second)
{
    // Every field is replaced, so no view of the old time is needed.
    uint64 raw = 0;
    if (rawOf(recordOf(year, month, day, hour, minute, second), raw))
    {
        setRawTime(raw);
    }
}

void qelTime::add(const sint64& amount, const qelTimeUnit& unit)
{
    uint64 factor = 0;
    switch (unit.getValue())
    {
    case qelTimeUnit::Years:
    {
        LocalTime local;
        if (!localView(getRawTime(), local))
        {
            return;
        }
        // Unsigned arithmetic: any amount wraps into the 16-bit year without overflow.
        setYear(static_cast<uint16>(static_cast<uint64>(local.year) + static_cast<uint64>(amount)));
        return;
    }
    case qelTimeUnit::Months:
    {
        LocalTime local;
        uint64 raw = 0;
        if (!localView(getRawTime(), local))
        {
            return;
        }
        // Month index y * 12 + (m - 1) taken modulo the 16-bit year cycle; the amount is reduced
        // first, so even a 64-bit amount is a few operations.
        sint64 step = amount % MONTH_CYCLE;
        if (step < 0)
        {
            step += MONTH_CYCLE;
        }
        const sint64 index =
            (static_cast<sint64>(static_cast<uint16>(local.year)) * 12 + (local.month - 1) + step) % MONTH_CYCLE;
        local.year = static_cast<sint32>(index / 12);
        local.month = static_cast<sint32>(index % 12 + 1);
        if (rawOf(local, raw))
        {
            setRawTime(raw);
        }
        return;
    }
    case qelTimeUnit::Weeks:
        factor = 604800;
        break;
    case qelTimeUnit::Days:
        factor = 86400;
        break;
    case qelTimeUnit::Hours:
        factor = 3600;
        break;
    case qelTimeUnit::Minutes:
        factor = 60;
        break;
    case qelTimeUnit::Seconds:
        factor = 1;
        break;
    default:
        return;
    }
    setRawTime(getRawTime() + static_cast<uint64>(amount) * factor);
}

bool qelTime::isValid() const
{
    const uint64 raw = getRawTime();
    LocalTime local;
    if (!localView(raw, local))
    {
        return false;
    }
    // The daylight flag stays as the local conversion gave it: asking the zone rules again would
    // pick the other of the two readings in the repeated hour of autumn.
    sint64 back = 0;
    return platform::time::fromLocalTime(local, back) && static_cast<uint64>(back) == raw;
}

bool qelTime::isLeapYear() const
{
    LocalTime local;
    if (!localView(getRawTime(), local))
    {
        return false;
    }
    const sint32 year = local.year;
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

qelString qelTime::toString() const
{
    LocalTime local;
    if (!localView(getRawTime(), local))
    {
        return qelString(NO_CALENDAR_TEXT);
    }
    // Written by hand: a printf-style format costs several times the conversion itself.
    char text[TEXT_LENGTH + 1];
    if (!putDigits(text, local.year, 4) || !putDigits(text + 5, local.month, 2) || !putDigits(text + 8, local.day, 2) ||
        !putDigits(text + 11, local.hour, 2) || !putDigits(text + 14, local.minute, 2) ||
        !putDigits(text + 17, local.second, 2))
    {
        return qelStringConverter::format("%04d/%02d/%02d %02d:%02d:%02d", static_cast<int>(local.year),
                                          static_cast<int>(local.month), static_cast<int>(local.day),
                                          static_cast<int>(local.hour), static_cast<int>(local.minute),
                                          static_cast<int>(local.second));
    }
    text[4] = '/';
    text[7] = '/';
    text[10] = ' ';
    text[13] = ':';
    text[16] = ':';
    text[TEXT_LENGTH] = '\0';
    return qelString(text);
}

bool qelTime::fromString(const char* text)
{
    if (text == nullptr || !matchesTextMask(text))
    {
        return false;
    }
    const uint16 year = static_cast<uint16>(twoDigits(text) * 100 + twoDigits(text + 2));
    uint64 raw = 0;
    if (!rawOf(recordOf(year, twoDigits(text + 5), twoDigits(text + 8), twoDigits(text + 11), twoDigits(text + 14),
                        twoDigits(text + 17)),
               raw))
    {
        return false;
    }
    setRawTime(raw);
    return true;
}

qelTime& qelTime::operator=(const qelTime& other)
{
    mRawTime = other.mRawTime;
    return *this;
}

bool qelTime::operator==(const qelTime& other) const
{
    return mRawTime == other.mRawTime;
}

bool qelTime::operator!=(const qelTime& other) const
{
    return mRawTime != other.mRawTime;
}

void qelTime::serializeTo(qelISerializer& serializer) const
{
    serializer.serialize(mRawTime);
}

void qelTime::deserializeFrom(qelISerializer& serializer)
{
    uint64 raw = 0;
    serializer.deserialize(raw);
    mRawTime = raw;
}

bool qelTime::operator<(const qelTime& other) const
{
    return mRawTime < other.mRawTime;
}

bool qelTime::operator<=(const qelTime& other) const
{
    return mRawTime <= other.mRawTime;
}

bool qelTime::operator>(const qelTime& other) const
{
    return mRawTime > other.mRawTime;
}

bool qelTime::operator>=(const qelTime& other) const
{
    return mRawTime >= other.mRawTime;
}

double qelTime::diff(const qelTime& a, const qelTime& b)
{
    // Exact difference of two unsigned values, whichever is larger.
    if (a.mRawTime >= b.mRawTime)
    {
        return static_cast<double>(a.mRawTime - b.mRawTime);
    }
    return -static_cast<double>(b.mRawTime - a.mRawTime);
}

qelTime qelTime::now()
{
    return qelTime(static_cast<uint64>(platform::time::getCurrentTime()));
}
} // namespace QELLIB
