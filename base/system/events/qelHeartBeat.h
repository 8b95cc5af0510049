#pragma once
// A named heartbeat: an event of type HeartBeat (4) that the scheduler's thread publishes each time
// its interval has passed. Notifiers tell beats apart by getType() and then by getName().
//
// A beat remembers the tick count (milliseconds since the system started, 32 bits widened to 64)
// at which it last fell due, 0 when it never did. isBeatTime() tests and moves that mark: a new
// beat is due at its first test (unless the system has run for less than its interval), then at
// the first test at least one interval after the one at which it last fell due; lateness is not
// made up. When the tick count wraps to 0 (every 49.7 days) every beat falls due once.
//
// A value: copies carry name, interval and mark. Equality compares the names only (exact bytes);
// beats have no order, so operator< is always false. Not safe for concurrent use: the scheduler
// tests its beats under its own lock.

#include "qelEvent.h"
#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelHeartBeat : public qelEvent
{
public:
    // Empty name, interval 0, never due before.
    qelHeartBeat();
    // A null name is the empty name; never due before.
    qelHeartBeat(const char* name, uint32 intervalMs);
    qelHeartBeat(const qelHeartBeat& other);
    qelHeartBeat& operator=(const qelHeartBeat& other);
    ~qelHeartBeat() override;

    // Always HeartBeat (4).
    uint64 getType() const override;
    // The name's text, valid while the beat lives and keeps its name.
    virtual const char* getName() const;
    virtual uint32 getInterval() const;
    // True when at least the interval has passed since the beat last fell due (the tick count's
    // wrap counts as due); then the beat falls due now.
    virtual bool isBeatTime();

    // Same name, whatever the intervals.
    bool operator==(const qelHeartBeat& other) const;
    bool operator!=(const qelHeartBeat& other) const;
    // False for every pair.
    bool operator<(const qelHeartBeat& other) const;

private:
    qelString mName;
    uint32 mInterval; // milliseconds
    uint64 mLastBeat; // tick count at which the beat last fell due, 0 for never
};
} // namespace QELLIB
