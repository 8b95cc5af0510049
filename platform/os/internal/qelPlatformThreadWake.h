// A thread's wake: an event descriptor that the layer's socket waits poll beside the socket, so
// that a stop asked of the thread (thread::wakeThread) or a close or shutdown of the socket through
// this layer ends such a wait at once, without the wait waking on a clock.
#pragma once

#include "qelTypes.h"

#include <atomic>
#include <memory>

namespace QELLIB
{
namespace platform
{
namespace internal
{
class ThreadWake
{
public:
    // The eventfd is made at once; valid() tells whether it could be.
    ThreadWake();
    ~ThreadWake();
    ThreadWake(const ThreadWake&) = delete;
    ThreadWake& operator=(const ThreadWake&) = delete;

    bool valid() const { return mDescriptor >= 0; }
    int descriptor() const { return mDescriptor; }
    // Makes the next (or the current) wait return; safe from any thread.
    void signal();
    // Takes a signal the wait returned for, so that the next wait blocks again.
    void drain();

    // Set for good once the thread is asked to stop: its waits return at once from then on.
    std::atomic<bool> stopAsked{false};

    // The owning thread's epoll set holding the event descriptor, made on first use; -1 when it
    // cannot be had. A socket stays registered between waits, so a wait costs one system call.
    int pollSet();
    // Closes the set, so that the next pollSet makes a new one watching nothing but the event
    // descriptor: the way to forget a socket whose descriptor may be closed by now.
    void resetPollSet();
    // What the set watches besides the event descriptor (the owning thread only): the socket's id
    // and its events; id 0 for none.
    sint32 watchedSocket = 0;
    uint32 watchedEvents = 0;

private:
    int mDescriptor;
    int mPollSet = -1;
    bool mPollSetTried = false;
};

// The calling thread's wake, made on first use and kept until the thread ends (and until nothing
// else holds it): valid on the calling thread until it ends; null when no descriptor could be had. For a thread of this layer it is tied to
// the thread's record, so that wakeThread reaches it and a stop asked earlier is already set.
ThreadWake* currentThreadWake();
} // namespace internal
} // namespace platform
} // namespace QELLIB
