// A thread's wake: what ends the layer's socket waits on that thread at once when a stop is asked
// of it (thread::wakeThread) or its socket is closed or shut down through this layer, without the
// wait waking on a clock and without a descriptor of its own.
//
// The wake is a signal reserved by the layer (WAKE_SIGNAL), blocked on the waiting thread except
// inside its ppoll, whose mask unblocks it: a signal sent before the wait stays pending and ends
// the ppoll at once, so no wake is lost between the look at `pending` and the wait. The handler
// does nothing. A signal is sent only while the thread is in (or entering) a wait.
#pragma once

#include "qelTypes.h"

#include <atomic>
#include <pthread.h>
#include <signal.h>

namespace QELLIB
{
namespace platform
{
namespace internal
{
class ThreadWake
{
public:
    // The calling thread is the owner. openMask: for a thread that keeps the wake signal blocked
    // from its start, the mask its waits open (its own as it began, with the wake signal open), so
    // that a wait costs no call to read the mask; null for any other thread.
    explicit ThreadWake(const sigset_t* openMask = nullptr);
    ThreadWake(const ThreadWake&) = delete;
    ThreadWake& operator=(const ThreadWake&) = delete;

    // Makes the owner's current or next wait return. Safe from any thread while the owner has not
    // ended (its id stays valid until then).
    void signal();
    // Taken by a wait: whether a signal came since the last take.
    bool take() { return pending.exchange(false); }

    // Set for good once the thread is asked to stop: its waits return at once from then on.
    std::atomic<bool> stopAsked{false};
    // Between these the owner may be in ppoll; signal() sends the signal only then.
    void beginWait() { waiting.store(true); }
    void endWait() { waiting.store(false); }

    const sigset_t* openMask() const { return mHasOpenMask ? &mOpenMask : nullptr; }

private:
    pthread_t mOwner;
    sigset_t mOpenMask;
    bool mHasOpenMask;
    std::atomic<bool> pending{false};
    std::atomic<bool> waiting{false};
};

// The calling thread's wake: for a thread of this layer its record's, which wakeThread reaches;
// for any other thread one of its own, which only a close or shutdown of its socket reaches.
ThreadWake& currentThreadWake();

// The signal, with a handler that does nothing, installed once for the process.
int wakeSignal();
// For a thread without an open mask of its wake: blocks the wake signal for one wait and puts the
// thread's mask back after it. mask() is what ppoll waits with: the thread's own mask, with the
// wake signal open. Does nothing when not needed.
class WakeSignalBlock
{
public:
    explicit WakeSignalBlock(bool needed);
    ~WakeSignalBlock();
    WakeSignalBlock(const WakeSignalBlock&) = delete;
    WakeSignalBlock& operator=(const WakeSignalBlock&) = delete;
    const sigset_t* mask() const { return &mOpen; }

private:
    sigset_t mOpen;
    sigset_t mPrevious;
    bool mRestore = false;
};
} // namespace internal
} // namespace platform
} // namespace QELLIB
