/*
 * Implements the beat: copies carry all three fields, and isBeatTime() compares the platform tick
 * count with the stored mark, moving the mark when the beat is due.
 */
#include "qelHeartBeat.h"

#include "qelEventTypes.h"
#include "qelPlatformTime.h"

namespace QELLIB
{
qelHeartBeat::qelHeartBeat() : mName(), mInterval(0), mLastBeat(0)
{
}

qelHeartBeat::qelHeartBeat(const char* name, uint32 intervalMs) : mName(name), mInterval(intervalMs), mLastBeat(0)
{
}

qelHeartBeat::qelHeartBeat(const qelHeartBeat& other)
    : qelEvent(other), mName(other.mName), mInterval(other.mInterval), mLastBeat(other.mLastBeat)
{
}

qelHeartBeat& qelHeartBeat::operator=(const qelHeartBeat& other)
{
    qelEvent::operator=(other);
    mName = other.mName;
    mInterval = other.mInterval;
    mLastBeat = other.mLastBeat;
    return *this;
}

qelHeartBeat::~qelHeartBeat() = default;

uint64 qelHeartBeat::getType() const
{
    return static_cast<uint64>(qelEventTypes::HeartBeat);
}

const char* qelHeartBeat::getName() const
{
    return mName.c_str();
}

uint32 qelHeartBeat::getInterval() const
{
    return mInterval;
}

bool qelHeartBeat::isBeatTime()
{
    // Widened before the difference: after the wrap now is below the mark and the difference is
    // huge, so every beat falls due.
    const uint64 now = platform::time::getTickCount();
    // Example: interval 1000, mark 5000; at tick 5600 the difference 600 is below 1000, so no
    // beat; at tick 6200 it is 1200, the mark moves to 6200, and the next beat needs tick 7200.
    if (now - mLastBeat < mInterval)
    {
        return false;
    }
    // The mark takes the test's own tick, not the old mark plus the interval, so a late test
    // delays every later beat.
    mLastBeat = now;
    return true;
}

bool qelHeartBeat::operator==(const qelHeartBeat& other) const
{
    return mName == other.mName;
}

bool qelHeartBeat::operator!=(const qelHeartBeat& other) const
{
    return !(mName == other.mName);
}

bool qelHeartBeat::operator<(const qelHeartBeat&) const
{
    return false;
}
} // namespace QELLIB
