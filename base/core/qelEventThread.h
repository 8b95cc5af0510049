#pragma once
// A thread whose body sleeps on a table of manual-reset events and calls onThreadEvent with the
// identifier of each event that is set: other threads hand it work by triggering events.
//
//     class Loader : public qelEventThread
//     {
//     public:
//         enum : uint32 { LOAD = 2 };           // 0 and 1 are the built-in events
//         Loader() { createEvent(LOAD); }
//         ~Loader() override { stopThread(); } // onThreadEvent uses the derived part
//     protected:
//         void onThreadEvent(uint32 eventId) override { if (eventId == LOAD) { ... } }
//     };
//
//     Loader loader;
//     loader.startThread();
//     loader.triggerEvent(Loader::LOAD);       // onThreadEvent(LOAD) follows on the body's thread
//
// The override must be spelled exactly `void onThreadEvent(uint32) override`: a form with another
// parameter type overrides nothing and is never called.
//
// How events are served: the set event with the lowest index in the table comes first (derived
// events in order of creation), and the body resets an event after its onThreadEvent returns, so a
// trigger that lands while that call runs is absorbed by the reset. Calls never overlap.
//
// The caller's duties (see qelBaseThread.h):
// - A derived class whose onThreadEvent uses the derived part stops the thread in its own
//   destructor; ~qelEventThread stops it too, but only after the derived part is gone.
// - stopThread() and the destructor never run on the body's own thread (onThreadEvent included).
// - A stop request is never withdrawn: after stopThread() a new startThread() gives a thread whose
//   body returns at once. A stopped event thread does not run again.
// - When the constructor cannot create its two built-in events, the body returns at once.

#include "qelBaseThread.h"
#include "qelTypes.h"

#include <atomic>

namespace QELLIB
{
class QEL_API qelEventThread : public qelBaseThread
{
public:
    // The wake-up and stop events, at indexes 0 and 1 of the table.
    qelEventThread();
    // Stops the thread (request and wait), then closes every event.
    ~qelEventThread() override;

    qelEventThread(const qelEventThread&) = delete;
    qelEventThread& operator=(const qelEventThread&) = delete;

    // Sets the stop event, then waits as qelBaseThread::stopThread() does.
    void stopThread() override;

protected:
    // The event loop.
    void thread() override;

public:
    // True once a stop was requested; stays true.
    bool isStopRequested() override;
    // Adds a manual-reset event under a new identifier and wakes the body so that it waits on it
    // too. False when the identifier is in the table already (0 and 1 always are), the table is
    // full (64 entries, 62 for derived events) or the event cannot be created.
    virtual bool createEvent(uint32 eventId);
    // Sets the event of the identifier; nothing for an unknown one.
    virtual void triggerEvent(uint32 eventId);
    // True while the event of the identifier is set (does not clear it); false for an unknown one.
    virtual bool isEventTriggered(uint32 eventId);

protected:
    // Called on the body's thread for every set event but the built-in ones; does nothing here.
    virtual void onThreadEvent(uint32 eventId);

private:
    static constexpr uint32 THREAD_NEW_EVENT = 0;
    static constexpr uint32 THREAD_EXIT_EVENT = 1;
    static constexpr uint32 MAX_EVENTS = 64; // the most one wait on several takes

    // The handle of the first entry with the identifier, 0 for none.
    uint32 findEventHandle(uint32 eventId);

    // Entries are only appended. The body reads them without the lock: each entry is written
    // before the count (stored with release, loaded with acquire) covers it.
    uint32 mEventIds[MAX_EVENTS];
    uint32 mEventHandles[MAX_EVENTS]; // the platform's event handles
    std::atomic<uint32> mEventCount;
};
} // namespace QELLIB
