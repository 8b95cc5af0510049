#pragma once
// The process-wide scheduler: one qelSchedulerThread, started by the first getInstance(), that
// publishes the heartbeats made through it (qelSchedulerThread.h says when and how).
//
//     qelHeartBeat* beat = qelScheduler::getInstance().createHeartBeat("autosave", 60000);
//     // a notifier registered with qelEventPublisher sees type HeartBeat, name "autosave"
//     qelScheduler::getInstance().deleteHeartBeat(beat);
//
// It lives until the process ends; then it stops its thread without limit, and beats still held
// are not freed. The event publisher is made before it, so it outlives the thread. When the
// process ends on the scheduler's own thread (exit() in a heartbeat's notifier), the scheduler is
// left in place: stopping would wait for the very thread that stops.

#include "qelHeartBeat.h"
#include "qelSchedulerThread.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelScheduler
{
public:
    // Made by the first call, also when it comes from several threads at once; its thread starts
    // then (when it cannot, no beat is ever published).
    static qelScheduler& getInstance();

    // Stops the thread without limit; the beats it still holds are not freed.
    virtual ~qelScheduler();

    qelScheduler(const qelScheduler&) = delete;
    qelScheduler& operator=(const qelScheduler&) = delete;

    // The thread's createHeartBeat: a new beat (null name is empty), valid until deleted.
    virtual qelHeartBeat* createHeartBeat(const char* name, uint32 intervalMs);
    // Deletes that very beat; a pointer that is not a live beat (null, deleted) changes nothing.
    virtual void deleteHeartBeat(qelHeartBeat* beat);
    // Deletes the newest beat bearing that name; none: nothing changes.
    virtual void deleteHeartBeat(const char* name);

private:
    qelScheduler();

    qelSchedulerThread mThread;
};
} // namespace QELLIB
