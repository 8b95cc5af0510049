#include "qelPlatformThread.h"

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <new>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "internal/qelPlatformDescriptors.h"
#include "internal/qelPlatformErrors.h"
#include "internal/qelPlatformRetry.h"
#include "internal/qelPlatformThreadWake.h"
#include "internal/qelPlatformWaits.h"

namespace QELLIB
{
namespace platform
{
namespace thread
{
namespace
{
std::atomic<uint32> gForcedFailure{0};

class ThreadObject;

// One lock and one condition for the state of every thread: a wait on several threads wakes when
// any of them ends. Never destroyed: detached threads may end while static destructors run.
struct Shared
{
    std::mutex lock;
    std::condition_variable changed;
    // Threads by kernel id, for openThread. An entry goes with its record; a reused id takes the
    // entry over.
    std::unordered_map<pid_t, std::weak_ptr<ThreadObject>> byId;
};

Shared& shared()
{
    static Shared* instance = new Shared;
    return *instance;
}

// The record behind a handle. The thread holds it too, so it outlives whichever goes last.
// Every field but the entry and its argument is guarded by shared().lock.
class ThreadObject : public HandleObject
{
public:
    ThreadObject(ThreadEntry entry, void* argument, sint32 priority)
        : entry(entry), argument(argument), priority(priority)
    {
    }
    // Runs outside shared().lock: no function holds that lock while it may drop the last owner.
    ~ThreadObject() override;

    const ThreadEntry entry;
    void* const argument;
    pthread_t thread{};
    pid_t tid = 0;
    bool begun = false;
    bool ended = false; // from here on the thread runs no code of its owner and touches no tid
    bool terminating = false;
    uint32 exitCode = STILL_ACTIVE;
    uint32 forcedCode = 255;
    sint32 priority;
    bool stopAsked = false;                   // wakeThread asked for the stop
    bool wakePending = false;                 // woken before it had a wake: its first wait returns
    bool reusable = false;                    // its system thread may run another thread after it
    std::shared_ptr<internal::ThreadWake> wake; // the thread's wake once it has waited on a socket
};

// The record of the calling thread when this layer started it; it outlives the thread's body.
thread_local ThreadObject* tSelf = nullptr;
// The calling system thread's wake, made on its first socket wait; passed on to the next thread
// that runs on it, reset.
thread_local std::shared_ptr<internal::ThreadWake> tWake;

// System threads that ran a reusable thread to its end and wait a while for another one, so that
// threads started one after another (a server's connections) do not each cost a system thread.
struct Parked
{
    pthread_t system;
    std::shared_ptr<ThreadObject> next; // under pool().lock
    std::condition_variable handed;
};

struct Pool
{
    std::mutex lock;
    std::vector<Parked*> idle; // the most recently parked last
};

Pool& pool()
{
    static Pool* instance = new Pool; // never destroyed: detached threads may park at exit
    return *instance;
}

constexpr size_t kMostParked = 64;
constexpr int kParkMs = 2000;

ThreadObject::~ThreadObject()
{
    Shared& state = shared();
    std::lock_guard<std::mutex> hold(state.lock);
    auto it = state.byId.find(tid);
    if (begun && it != state.byId.end() && it->second.expired())
    {
        // Expired entries are ours or an older thread's of the same id; a newer thread's is live.
        state.byId.erase(it);
    }
}

bool isValidPriority(sint32 priority)
{
    return (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) ||
           priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL;
}

int niceOffset(sint32 priority)
{
    switch (priority)
    {
    case THREAD_PRIORITY_TIME_CRITICAL:
        return -20;
    case THREAD_PRIORITY_HIGHEST:
        return -10;
    case THREAD_PRIORITY_ABOVE_NORMAL:
        return -5;
    case THREAD_PRIORITY_BELOW_NORMAL:
        return 5;
    case THREAD_PRIORITY_LOWEST:
        return 10;
    case THREAD_PRIORITY_IDLE:
        return 19;
    default:
        return 0;
    }
}

// The process's priority class stands for the main thread's nice value on Linux.
int baseNice()
{
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    return (nice == -1 && errno != 0) ? 0 : nice;
}

// Best effort: a refused change (raising without privilege) leaves the thread as it is. Called
// under shared().lock while the thread has not ended, so tid cannot name another thread.
void applyPriority(pid_t tid, sint32 priority)
{
    int target = std::min(19, std::max(-20, baseNice() + niceOffset(priority)));
    errno = 0;
    int current = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (current != target || errno != 0)
    {
        setpriority(PRIO_PROCESS, static_cast<id_t>(tid), target);
    }
}

// Records the end of the thread, also when a forced end unwinds it.
class Finisher
{
public:
    Finisher(ThreadObject& object, bool& mayPark) : mObject(object), mMayPark(mayPark) {}
    ~Finisher()
    {
        // Nothing below may be cut short by a cancellation still pending.
        int previous;
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
        Shared& state = shared();
        std::lock_guard<std::mutex> hold(state.lock);
        mObject.ended = true;
        mObject.exitCode = mReturned ? mResult : mObject.forcedCode;
        // A forced end asked before this point may still be pending on the system thread: such a
        // thread never runs another one.
        mMayPark = mReturned && mObject.reusable && !mObject.terminating;
        // The wake stays with the system thread; the ended thread's handle no longer reaches it.
        mObject.wake.reset();
        state.changed.notify_all();
    }
    Finisher(const Finisher&) = delete;
    Finisher& operator=(const Finisher&) = delete;

    void returned(uint32 result)
    {
        mResult = result;
        mReturned = true;
    }
private:
    ThreadObject& mObject;
    bool& mMayPark; // set at the end: whether the system thread may run another thread
    uint32 mResult = 0;
    bool mReturned = false;
};

// Runs one thread of this layer on the calling system thread; true when the system thread may
// run another one afterwards.
bool runThread(const std::shared_ptr<ThreadObject>& self)
{
    // What a new thread starts with, also on a system thread that ran another before.
    setLastError(0);
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    if (tWake)
    {
        tWake->stopAsked.store(false);
        tWake->drain();
    }
    bool mayPark = false;
    {
        Finisher finisher(*self, mayPark);
        tSelf = self.get();
        {
            // No cancellation point in here: the id and the priority are in place before the entry
            // runs, even when a forced end came first.
            Shared& state = shared();
            std::lock_guard<std::mutex> hold(state.lock);
            self->tid = gettid();
            self->begun = true;
            state.byId[self->tid] = self;
            applyPriority(self->tid, self->priority);
            state.changed.notify_all();
        }
        finisher.returned(self->entry(self->argument));
    }
    tSelf = nullptr;
    return mayPark;
}

// Waits a while for another thread to run; null when none came (the system thread then ends).
std::shared_ptr<ThreadObject> park()
{
    Pool& parking = pool();
    Parked parked;
    parked.system = pthread_self();
    std::unique_lock<std::mutex> hold(parking.lock);
    if (parking.idle.size() >= kMostParked)
    {
        return nullptr;
    }
    parking.idle.push_back(&parked);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kParkMs);
    // Not a cancellation point that matters: no handle names this system thread while it waits.
    while (!parked.next && parked.handed.wait_until(hold, deadline) != std::cv_status::timeout)
    {
    }
    if (!parked.next)
    {
        parking.idle.erase(std::find(parking.idle.begin(), parking.idle.end(), &parked));
    }
    return std::move(parked.next);
}

// Hands a new thread to a parked system thread; false when none waits.
bool handToParked(const std::shared_ptr<ThreadObject>& object)
{
    Pool& parking = pool();
    std::lock_guard<std::mutex> hold(parking.lock);
    if (parking.idle.empty())
    {
        return false;
    }
    Parked* parked = parking.idle.back();
    parking.idle.pop_back();
    {
        // The id is stored before anyone can terminate the new thread.
        std::lock_guard<std::mutex> state(shared().lock);
        object->thread = parked->system;
    }
    parked->next = object;
    parked->handed.notify_one();
    return true;
}

void* threadMain(void* start)
{
    std::shared_ptr<ThreadObject>* handover = static_cast<std::shared_ptr<ThreadObject>*>(start);
    std::shared_ptr<ThreadObject> self = std::move(*handover);
    delete handover;
    while (self && runThread(self))
    {
        self.reset();
        self = park();
    }
    return nullptr;
}

// The index of the first ended thread (any), or 0 when all have ended (all); -1 otherwise.
int signalled(const std::vector<std::shared_ptr<ThreadObject>>& objects, bool waitAll)
{
    for (size_t i = 0; i < objects.size(); ++i)
    {
        if (objects[i]->ended != waitAll)
        {
            return waitAll ? -1 : static_cast<int>(i);
        }
    }
    return waitAll ? 0 : -1;
}

// One wait on the shared condition (a cancellation point), with the lock held through hold;
// false when the deadline passed. Uninstrumented and not inlined so that a forced end here
// leaves no poisoned frame below the caller's handler.
__attribute__((noinline, no_sanitize_address)) bool waitForChange(std::unique_lock<std::mutex>& hold,
                                                                  const struct timespec* deadline)
{
    pthread_cond_t* condition = shared().changed.native_handle();
    pthread_mutex_t* mutex = hold.mutex()->native_handle();
    if (deadline == nullptr)
    {
        pthread_cond_wait(condition, mutex);
        return true;
    }
    return pthread_cond_clockwait(condition, mutex, CLOCK_MONOTONIC, deadline) != ETIMEDOUT;
}
} // namespace

Handle createThread(ThreadEntry entry, void* argument, sint32 priority, bool reuse)
{
    uint32 forced = gForcedFailure.exchange(0);
    if (forced != 0)
    {
        setLastError(forced);
        return NULL_HANDLE;
    }
    if (entry == nullptr || !isValidPriority(priority))
    {
        setLastError(EINVAL);
        return NULL_HANDLE;
    }
    std::shared_ptr<ThreadObject> object = std::make_shared<ThreadObject>(entry, argument, priority);
    object->reusable = reuse;
    if (reuse && handToParked(object))
    {
        return registerHandle(object);
    }
    std::shared_ptr<ThreadObject>* handover = new std::shared_ptr<ThreadObject>(object);
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error == 0)
    {
        error = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_t id;
        if (error == 0)
        {
            // The record is locked so that the id is stored before anyone can terminate.
            std::lock_guard<std::mutex> hold(shared().lock);
            error = pthread_create(&id, &attributes, &threadMain, handover);
            if (error == 0)
            {
                object->thread = id;
            }
        }
        pthread_attr_destroy(&attributes);
    }
    if (!internal::succeedOrSetLastError(error))
    {
        delete handover;
        return NULL_HANDLE;
    }
    return registerHandle(object);
}

Handle openThread(uint32 threadId)
{
    std::shared_ptr<ThreadObject> object;
    {
        Shared& state = shared();
        std::lock_guard<std::mutex> hold(state.lock);
        auto it = state.byId.find(static_cast<pid_t>(threadId));
        if (it != state.byId.end())
        {
            object = it->second.lock();
        }
    }
    if (!object)
    {
        setLastError(EINVAL);
        return NULL_HANDLE;
    }
    return registerHandle(object);
}

bool getExitCodeThread(Handle thread, uint32& exitCode)
{
    std::shared_ptr<ThreadObject> object = lookupHandleAs<ThreadObject>(thread);
    if (!object)
    {
        return false; // EBADF
    }
    std::lock_guard<std::mutex> hold(shared().lock);
    exitCode = object->exitCode;
    return true;
}

uint32 waitForThread(Handle thread, uint32 timeoutMs)
{
    return waitForThreads(&thread, 1, false, timeoutMs);
}

uint32 waitForThreads(const Handle* threads, uint32 count, bool waitAll, uint32 timeoutMs)
{
    if (threads == nullptr || count == 0 || count > MAXIMUM_WAIT_OBJECTS)
    {
        setLastError(EINVAL);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<ThreadObject>> objects;
    objects.reserve(count);
    for (uint32 i = 0; i < count; ++i)
    {
        objects.push_back(lookupHandleAs<ThreadObject>(threads[i]));
        if (!objects.back())
        {
            return WAIT_FAILED; // EBADF
        }
    }
    const bool forGood = timeoutMs == INFINITE;
    const struct timespec deadline = internal::deadlineAfter(forGood ? 0 : timeoutMs);
    try
    {
        std::unique_lock<std::mutex> hold(shared().lock);
        int index = signalled(objects, waitAll);
        while (index < 0)
        {
            bool inTime = waitForChange(hold, forGood ? nullptr : &deadline);
            index = signalled(objects, waitAll);
            if (!inTime)
            {
                break;
            }
        }
        return index >= 0 ? WAIT_OBJECT_0 + static_cast<uint32>(index) : WAIT_TIMEOUT;
    }
    catch (...)
    {
        // A forced end, in practice: passed on, the stack first made clean for the sanitizer.
        internal::forgetUnwoundFrames();
        throw;
    }
}

bool terminateThread(Handle thread, uint32 exitCode)
{
    std::shared_ptr<ThreadObject> object = lookupHandleAs<ThreadObject>(thread);
    if (!object)
    {
        return false; // EBADF
    }
    std::lock_guard<std::mutex> hold(shared().lock);
    // Until ended is set the thread cannot have exited, so its pthread_t is still valid.
    if (!object->ended && !object->terminating)
    {
        object->terminating = true;
        object->forcedCode = exitCode;
        pthread_cancel(object->thread);
    }
    return true;
}

bool setThreadPriority(Handle thread, sint32 priority)
{
    std::shared_ptr<ThreadObject> object = lookupHandleAs<ThreadObject>(thread);
    if (!object)
    {
        return false; // EBADF
    }
    if (!isValidPriority(priority))
    {
        setLastError(EINVAL);
        return false;
    }
    std::lock_guard<std::mutex> hold(shared().lock);
    object->priority = priority;
    if (object->begun && !object->ended)
    {
        applyPriority(object->tid, priority);
    }
    return true;
}

sint32 getThreadPriority(Handle thread)
{
    std::shared_ptr<ThreadObject> object = lookupHandleAs<ThreadObject>(thread);
    if (!object)
    {
        return THREAD_PRIORITY_ERROR_RETURN; // EBADF
    }
    std::lock_guard<std::mutex> hold(shared().lock);
    return object->priority;
}

uint32 getThreadId(Handle thread)
{
    std::shared_ptr<ThreadObject> object = lookupHandleAs<ThreadObject>(thread);
    if (!object)
    {
        return 0; // EBADF
    }
    try
    {
        std::unique_lock<std::mutex> hold(shared().lock);
        // A created thread always reaches its prologue, which has no cancellation point.
        while (!object->begun)
        {
            waitForChange(hold, nullptr);
        }
        return static_cast<uint32>(object->tid);
    }
    catch (...)
    {
        // A forced end, in practice: passed on, the stack first made clean for the sanitizer.
        internal::forgetUnwoundFrames();
        throw;
    }
}

bool wakeThread(Handle thread, bool stop)
{
    std::shared_ptr<ThreadObject> object = lookupHandleAs<ThreadObject>(thread);
    if (!object)
    {
        return false; // EBADF
    }
    std::shared_ptr<internal::ThreadWake> wake;
    {
        std::lock_guard<std::mutex> hold(shared().lock);
        if (object->ended)
        {
            return true; // its system thread may run another thread now
        }
        object->stopAsked = object->stopAsked || stop;
        wake = object->wake;
        object->wakePending = !wake;
    }
    if (wake)
    {
        if (stop)
        {
            wake->stopAsked.store(true);
        }
        wake->signal();
    }
    return true;
}

uint32 getCurrentThreadId()
{
    return static_cast<uint32>(gettid());
}

void sleep(uint32 ms)
{
    try
    {
        if (ms == 0)
        {
            pthread_testcancel();
            sched_yield();
        }
        else if (ms == INFINITE)
        {
            for (;;)
            {
                pause();
            }
        }
        else
        {
            // Signals cut the sleep short; the absolute deadline lets it go on where it stopped.
            const struct timespec deadline = internal::deadlineAfter(ms);
            internal::retryOnInterruptReturned(clock_nanosleep, CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
        }
    }
    catch (...)
    {
        // A forced end, in practice: passed on, the stack first made clean for the sanitizer.
        internal::forgetUnwoundFrames();
        throw;
    }
}

bool caughtForcedEnd()
{
    // The forced unwind is an exception foreign to C++, which current_exception cannot hold: it
    // gives null for it alone. (Binding it to a reference, catch (abi::__forced_unwind&), is what
    // the sanitizers flag as a null reference.)
    return !std::current_exception();
}

bool setCancellable(bool cancellable)
{
    int previous = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(cancellable ? PTHREAD_CANCEL_ENABLE : PTHREAD_CANCEL_DISABLE, &previous);
    return previous == PTHREAD_CANCEL_ENABLE;
}

void failNextThreadCreation(uint32 error)
{
    gForcedFailure.store(error);
}
} // namespace thread

namespace internal
{
ThreadWake::ThreadWake() : mDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

ThreadWake::~ThreadWake()
{
    if (mPollSet >= 0)
    {
        closeDescriptor(mPollSet);
    }
    if (mDescriptor >= 0)
    {
        closeDescriptor(mDescriptor);
    }
}

void ThreadWake::resetPollSet()
{
    if (mPollSet >= 0)
    {
        closeDescriptor(mPollSet);
    }
    mPollSet = -1;
    mPollSetTried = false;
    watchedSocket = 0;
    watchedEvents = 0;
}

int ThreadWake::pollSet()
{
    if (!mPollSetTried)
    {
        mPollSetTried = true;
        const int set = ::epoll_create1(EPOLL_CLOEXEC);
        struct epoll_event event;
        event.events = EPOLLIN;
        event.data.u64 = 0;
        if (set >= 0 && ::epoll_ctl(set, EPOLL_CTL_ADD, mDescriptor, &event) != 0)
        {
            closeDescriptor(set);
            return -1;
        }
        mPollSet = set;
    }
    return mPollSet;
}

void ThreadWake::signal()
{
    const uint64_t one = 1;
    // A full counter still reads as signalled: the write's result does not matter.
    [[maybe_unused]] const ssize_t written = ::write(mDescriptor, &one, sizeof one);
}

void ThreadWake::drain()
{
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(mDescriptor, &count, sizeof count);
}

ThreadWake* currentThreadWake()
{
    std::shared_ptr<ThreadWake>& tWake = thread::tWake;
    if (tWake && (thread::tSelf == nullptr || thread::tSelf->wake == tWake))
    {
        return tWake.get();
    }
    // A system thread that ran another thread before keeps its wake (reset when this one began).
    std::shared_ptr<ThreadWake> wake = tWake;
    if (!wake)
    {
        try
        {
            wake = std::make_shared<ThreadWake>();
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
        if (!wake->valid())
        {
            return nullptr;
        }
    }
    if (thread::tSelf != nullptr)
    {
        // Published under the lock wakeThread takes: either it sees the wake, or this sees its mark.
        std::lock_guard<std::mutex> hold(thread::shared().lock);
        thread::tSelf->wake = wake;
        if (thread::tSelf->stopAsked)
        {
            wake->stopAsked.store(true);
        }
        if (thread::tSelf->wakePending)
        {
            thread::tSelf->wakePending = false;
            wake->signal();
        }
    }
    tWake = wake;
    return tWake.get();
}
} // namespace internal
} // namespace platform
} // namespace QELLIB
