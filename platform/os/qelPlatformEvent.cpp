#include "qelPlatformEvent.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <time.h>
#include <vector>

#include "internal/qelPlatformErrors.h"
#include "internal/qelPlatformWaits.h"

namespace QELLIB
{
namespace platform
{
namespace sync
{
namespace
{
std::atomic<uint32> gForcedFailure{0};

// The one lock over the state of every event. Never destroyed: events may be set or closed while
// static destructors run.
std::mutex& eventLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// What a waiting thread sleeps on. Each thread has one for its life, shared with the sets that
// wake it: a set signals after it has let go of eventLock(), when the waiter may already have
// returned, so the waiter must still exist then. (Signalled under the lock instead, a woken
// thread of higher priority would preempt the setter only to block on the lock it holds.)
struct Waiter
{
    std::condition_variable wake;
};

typedef std::shared_ptr<Waiter> WaiterPtr;

Waiter& ownWaiter(WaiterPtr& shared)
{
    thread_local WaiterPtr own = std::make_shared<Waiter>();
    shared = own;
    return *own;
}

class EventObject : public HandleObject
{
public:
    EventObject(bool manualReset, bool set) : manualReset(manualReset), set(set) {}

    const bool manualReset;
    bool set;                       // guarded by eventLock()
    std::vector<WaiterPtr> waiters; // the waits that include this event; guarded by eventLock()
};

typedef std::shared_ptr<EventObject> EventPtr;

// The lowest index of a set event, cleared when it resets by itself; -1 when none is set.
// Called under eventLock().
int takeSignalled(const EventPtr* events, uint32 count)
{
    for (uint32 i = 0; i < count; ++i)
    {
        EventObject& event = *events[i];
        if (event.set)
        {
            if (!event.manualReset)
            {
                event.set = false;
            }
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Enters a waiter in the lists of its events and takes it out again when it goes, also when a
// forced end unwinds the wait. Lives under eventLock().
class Registration
{
public:
    Registration(const WaiterPtr& waiter, const EventPtr* events) : mWaiter(waiter), mEvents(events) {}
    ~Registration()
    {
        for (uint32 i = 0; i < mCount; ++i)
        {
            std::vector<WaiterPtr>& waiters = mEvents[i]->waiters;
            for (size_t j = waiters.size(); j > 0; --j)
            {
                if (waiters[j - 1] == mWaiter)
                {
                    waiters.erase(waiters.begin() + static_cast<std::ptrdiff_t>(j - 1));
                    break;
                }
            }
        }
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    void add(uint32 count)
    {
        while (mCount < count)
        {
            mEvents[mCount]->waiters.push_back(mWaiter);
            ++mCount;
        }
    }

private:
    const WaiterPtr& mWaiter;
    const EventPtr* mEvents;
    uint32 mCount = 0;
};

// One sleep of a waiter (a cancellation point), with eventLock() held through hold; false when
// the deadline passed. Uninstrumented and not inlined so that a forced end here leaves no
// poisoned frame below the caller's handler.
__attribute__((noinline, no_sanitize_address)) bool sleepUntilWoken(Waiter& waiter, std::unique_lock<std::mutex>& hold,
                                                                    const struct timespec* deadline)
{
    pthread_cond_t* condition = waiter.wake.native_handle();
    pthread_mutex_t* mutex = hold.mutex()->native_handle();
    if (deadline == nullptr)
    {
        pthread_cond_wait(condition, mutex);
        return true;
    }
    return pthread_cond_clockwait(condition, mutex, CLOCK_MONOTONIC, deadline) != ETIMEDOUT;
}

// 0 with result the wait's answer, or ENOMEM.
int waitOn(const EventPtr* events, uint32 count, uint32 timeoutMs, uint32& result)
{
    try
    {
        std::unique_lock<std::mutex> hold(eventLock());
        int index = takeSignalled(events, count);
        if (index < 0 && timeoutMs != 0)
        {
            const bool forGood = timeoutMs == INFINITE;
            const struct timespec deadline = internal::deadlineAfter(forGood ? 0 : timeoutMs);
            WaiterPtr shared;
            Waiter& waiter = ownWaiter(shared);
            // Declared after hold: it leaves the lists before the lock goes.
            Registration registration(shared, events);
            registration.add(count);
            while (index < 0)
            {
                bool inTime = sleepUntilWoken(waiter, hold, forGood ? nullptr : &deadline);
                index = takeSignalled(events, count);
                if (!inTime)
                {
                    break;
                }
            }
        }
        result = index >= 0 ? WAIT_OBJECT_0 + static_cast<uint32>(index) : WAIT_TIMEOUT;
        return 0;
    }
    catch (const std::bad_alloc&)
    {
        return ENOMEM;
    }
    catch (...)
    {
        // A forced end, in practice: passed on, the stack first made clean for the sanitizer.
        internal::forgetUnwoundFrames();
        throw;
    }
}
} // namespace

Handle createEvent(bool manualReset, bool initialState)
{
    uint32 forced = gForcedFailure.exchange(0);
    if (forced != 0)
    {
        setLastError(forced);
        return NULL_HANDLE;
    }
    try
    {
        return registerHandle(std::make_shared<EventObject>(manualReset, initialState));
    }
    catch (const std::bad_alloc&)
    {
        setLastError(ENOMEM);
        return NULL_HANDLE;
    }
}

bool setEvent(Handle event)
{
    EventPtr object = lookupHandleAs<EventObject>(event);
    if (!object)
    {
        return false; // EBADF
    }
    // Mostly one waiter or none: room for a few on the stack.
    WaiterPtr few[4];
    std::vector<WaiterPtr> more;
    size_t count = 0;
    {
        std::lock_guard<std::mutex> hold(eventLock());
        // Already set: every waiter on it has seen that or been woken by the set that did it.
        if (!object->set)
        {
            object->set = true;
            count = object->waiters.size();
            if (count <= 4)
            {
                std::copy(object->waiters.begin(), object->waiters.end(), few);
            }
            else
            {
                more = object->waiters;
            }
        }
    }
    // A waiter woken here that has moved on to another wait scans again and sleeps on.
    for (size_t i = 0; i < count; ++i)
    {
        (count <= 4 ? few[i] : more[i])->wake.notify_one();
    }
    return true;
}

bool resetEvent(Handle event)
{
    EventPtr object = lookupHandleAs<EventObject>(event);
    if (!object)
    {
        return false; // EBADF
    }
    std::lock_guard<std::mutex> hold(eventLock());
    object->set = false;
    return true;
}

uint32 waitForEvent(Handle event, uint32 timeoutMs)
{
    EventPtr object = lookupHandleAs<EventObject>(event);
    if (!object)
    {
        return WAIT_FAILED; // EBADF
    }
    uint32 result = 0;
    return internal::succeedOrSetLastError(waitOn(&object, 1, timeoutMs, result)) ? result : WAIT_FAILED;
}

uint32 waitForEvents(const Handle* events, uint32 count, uint32 timeoutMs)
{
    if (events == nullptr || count == 0 || count > MAXIMUM_WAIT_OBJECTS)
    {
        setLastError(EINVAL);
        return WAIT_FAILED;
    }
    // On the stack: the event thread waits here on every pass.
    EventPtr objects[MAXIMUM_WAIT_OBJECTS];
    for (uint32 i = 0; i < count; ++i)
    {
        objects[i] = lookupHandleAs<EventObject>(events[i]);
        if (!objects[i])
        {
            return WAIT_FAILED; // EBADF
        }
    }
    uint32 result = 0;
    return internal::succeedOrSetLastError(waitOn(objects, count, timeoutMs, result)) ? result : WAIT_FAILED;
}

void failNextEventCreation(uint32 error)
{
    gForcedFailure.store(error);
}
} // namespace sync
} // namespace platform
} // namespace QELLIB
