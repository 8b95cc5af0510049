#pragma once
// The thread that publishes heartbeats: while it runs it makes a pass over its beats every 50 ms
// and publishes each due beat object (not a copy), in order of creation, through the event
// publisher; the notifiers run on this thread. It owns its beats: they are made by createHeartBeat
// and freed by deleteHeartBeat, and callers never delete one themselves. Beats still held when the
// object goes are not freed.
//
// Locks: a pass holds the publisher's lock and then the beat lock for its whole length; creation
// and deletion take the beat lock only. So every path takes the publisher's lock before the beat
// lock, also a notifier of another thread's event that creates or deletes beats, and a creation or
// deletion on another thread waits for the current pass to end.
//
// During a pass, on this thread (in a notifier):
// - a new beat is appended, is due at once and is published later in the same pass;
// - a deleted beat is only marked: it is neither tested nor published again, later deletions by
//   name do not see it, the notifiers after the current one still receive it, and it is freed when
//   the pass ends.
// An exception from a notifier ends that beat's delivery (later notifiers miss it); the pass goes
// on with the next beat. A forced end of the thread passes through.
//
// Destroying the object stops the thread first (without limit), then frees the list and the lock;
// it must not happen on the thread itself.

#include "qelCriticalSection.h"
#include "qelHeartBeat.h"
#include "qelListHeartBeatPtr.h"
#include "qelThread.h"
#include "qelTypes.h"

#include <atomic>

namespace QELLIB
{
class qelScheduler;

class QEL_API qelSchedulerThread : public qelThread
{
public:
    // Stopped, no beat; polls after startThread().
    qelSchedulerThread();
    // Stops the thread, then frees the list; the beats in it are left as they are.
    ~qelSchedulerThread() override;

    qelSchedulerThread(const qelSchedulerThread&) = delete;
    qelSchedulerThread& operator=(const qelSchedulerThread&) = delete;

    // A new beat of that name (null is the empty name) and interval, appended; the pointer stays
    // valid until the beat is deleted. Names may repeat. Null when memory runs out.
    virtual qelHeartBeat* createHeartBeat(const char* name, uint32 intervalMs);
    // Deletes the newest beat bearing that name (null is the empty name); none: nothing changes.
    virtual void deleteHeartBeat(const char* name);
    // Deletes that very beat, found by address; a pointer that is not one of the beats (null,
    // already deleted) changes nothing and is never read.
    virtual void deleteHeartBeat(qelHeartBeat* beat);

    // The poll loop: a pass, 50 ms of sleep, until a stop is asked.
    void run() override;

private:
    friend class qelScheduler; // asks whether it is being destroyed on this thread

    class Pass;

    void runPass();
    // Frees the beat, or only marks it when a pass runs on this thread. Under mBeatLock.
    void remove(uint32 position);
    bool isMarked(qelHeartBeat* beat) const;
    // True on the thread that runs the body.
    bool isBodyThread() const;

    qelCriticalSection mBeatLock;      // around mBeats, mDeleted, mInPass and every whole pass
    qelListHeartBeatPtr mBeats;        // order of creation, owned
    qelListHeartBeatPtr mDeleted;      // beats deleted during the current pass, still in mBeats
    bool mInPass;                      // a pass holds mBeatLock: whoever else holds it is on its thread
    std::atomic<uint32> mBodyThreadId; // 0 before the body first runs
};
} // namespace QELLIB
