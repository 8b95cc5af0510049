#include "qelPlatformThread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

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
    // Threads that have ended and that no wait has joined yet. The next start joins them, so that
    // their stacks go back to the C library's cache before it maps one for the new thread: threads
    // started one after another (a server's connections) then cost no fresh stack each.
    std::vector<std::weak_ptr<ThreadObject>> unjoined;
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
    bool created = false; // thread names a joinable system thread
    pid_t tid = 0;
    bool begun = false;
    bool ended = false; // from here on the thread runs no code of its owner and touches no tid
    bool terminating = false;
    uint32 exitCode = STILL_ACTIVE;
    uint32 forcedCode = 255;
    sint32 priority;
    bool stopAsked = false; // wakeThread asked for the stop
    // Started at the normal priority by a thread of this layer at the normal priority: the nice
    // value it inherits is already the right one, and applying it would cost three system calls.
    bool inheritsPriority = false;
    bool wakePending = false;             // woken before it had begun: its first wait returns
    bool joined = false;                  // its system thread is gone, taken back by a wait
    bool joining = false;                 // a wait is taking its system thread back
    internal::ThreadWake* wake = nullptr; // the thread's wake while it runs
};

// The record of the calling thread when this layer started it; it outlives the thread's body.
thread_local ThreadObject* tSelf = nullptr;

ThreadObject::~ThreadObject()
{
    Shared& state = shared();
    std::lock_guard<std::mutex> hold(state.lock);
    if (created && !joined)
    {
        // Nobody waited for it: the system thread goes by itself when it ends (this may run on it).
        pthread_detach(thread);
    }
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
    explicit Finisher(const std::shared_ptr<ThreadObject>& self) : mObject(*self), mSelf(self) {}
    ~Finisher()
    {
        // Nothing below may be cut short by a cancellation still pending.
        int previous;
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
        Shared& state = shared();
        std::lock_guard<std::mutex> hold(state.lock);
        mObject.ended = true;
        mObject.exitCode = mReturned ? mResult : mObject.forcedCode;
        state.unjoined.push_back(mSelf);
        // From here on nobody signals the thread: its wake goes with its stack.
        mObject.wake = nullptr;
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
    std::weak_ptr<ThreadObject> mSelf;
    uint32 mResult = 0;
    bool mReturned = false;
};

void* threadMain(void* start)
{
    std::shared_ptr<ThreadObject>* handover = static_cast<std::shared_ptr<ThreadObject>*>(start);
    std::shared_ptr<ThreadObject> self = std::move(*handover);
    delete handover;
    // The thread's socket waits open the wake signal only inside their ppoll.
    // The body's own changes to its mask later do not reach these waits: they open the mask the
    // thread began with.
    sigset_t wakeOnly;
    sigemptyset(&wakeOnly);
    sigaddset(&wakeOnly, internal::wakeSignal());
    sigset_t open;
    pthread_sigmask(SIG_BLOCK, &wakeOnly, &open);
    sigdelset(&open, internal::wakeSignal());
    internal::ThreadWake wake(&open);
    {
        Finisher finisher(self);
        tSelf = self.get();
        {
            // No cancellation point in here: the id, the wake and the priority are in place before
            // the entry runs, even when a forced end came first.
            Shared& state = shared();
            std::lock_guard<std::mutex> hold(state.lock);
            self->tid = gettid();
            self->begun = true;
            self->wake = &wake;
            if (self->stopAsked)
            {
                wake.stopAsked.store(true);
            }
            if (self->wakePending)
            {
                wake.signal();
            }
            state.byId[self->tid] = self;
            if (!self->inheritsPriority)
            {
                applyPriority(self->tid, self->priority);
            }
            state.changed.notify_all();
        }
        finisher.returned(self->entry(self->argument));
    }
    tSelf = nullptr;
    return nullptr;
}

// Joins the thread, then waits for the kernel to let its task go: the join returns when the task
// has cleared its id, a moment before it leaves the process's task list. Bounded, as the id could
// in theory be given to a new thread of the process at once.
void joinSystemThread(ThreadObject& object)
{
    pthread_join(object.thread, nullptr);
    const pid_t process = getpid();
    for (int i = 0; i < 10000 && ::syscall(SYS_tgkill, process, object.tid, 0) == 0; ++i)
    {
        sched_yield();
    }
}

// Joins the ended threads no wait has joined yet (see Shared::unjoined). Never under shared().lock.
void joinUnjoined()
{
    std::vector<std::shared_ptr<ThreadObject>> taken;
    {
        Shared& state = shared();
        std::lock_guard<std::mutex> hold(state.lock);
        if (state.unjoined.empty())
        {
            return;
        }
        for (const std::weak_ptr<ThreadObject>& weak : state.unjoined)
        {
            // A record already gone detached its thread; one a wait is joining is that wait's.
            std::shared_ptr<ThreadObject> object = weak.lock();
            if (object && object->created && !object->joined && !object->joining)
            {
                object->joining = true;
                taken.push_back(std::move(object));
            }
        }
        state.unjoined.clear();
    }
    thread::ForcedEndHeldOff heldOff; // the threads have ended: the joins are short
    for (const std::shared_ptr<ThreadObject>& object : taken)
    {
        joinSystemThread(*object);
    }
    Shared& state = shared();
    std::lock_guard<std::mutex> hold(state.lock);
    for (const std::shared_ptr<ThreadObject>& object : taken)
    {
        object->joining = false;
        object->joined = true;
    }
    state.changed.notify_all();
}

// What every thread of this layer is made with: the default stack of a Windows thread (1 MiB
// reserved), not the C library's 8 MiB, so that stacks a short thread leaves are cheap to cache
// and clear. Instrumented builds need several times the stack for the same code.
struct StackAttributes
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr size_t kStack = size_t(4) << 20;
#else
    static constexpr size_t kStack = size_t(1) << 20;
#endif
    StackAttributes()
    {
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, kStack);
    }
    pthread_attr_t attributes;
};

StackAttributes& stackAttributes()
{
    static StackAttributes* instance = new StackAttributes; // never destroyed: threads start at exit
    return *instance;
}

// Takes back the system thread of an ended thread, so that a wait returns only once it is gone:
// one caller joins, any other waits for it. Never under shared().lock.
void join(ThreadObject& object)
{
    thread::ForcedEndHeldOff heldOff; // the thread has ended: the join is short
    std::unique_lock<std::mutex> hold(shared().lock);
    if (!object.created)
    {
        return;
    }
    while (object.joining)
    {
        shared().changed.wait(hold);
    }
    if (object.joined)
    {
        return;
    }
    object.joining = true;
    hold.unlock();
    joinSystemThread(object);
    hold.lock();
    object.joining = false;
    object.joined = true;
    shared().changed.notify_all();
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

Handle createThread(ThreadEntry entry, void* argument, sint32 priority)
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
    joinUnjoined();
    std::shared_ptr<ThreadObject> object = std::make_shared<ThreadObject>(entry, argument, priority);
    std::shared_ptr<ThreadObject>* handover = new std::shared_ptr<ThreadObject>(object);
    int error;
    {
        // The record is locked so that the id is stored before anyone can terminate. Joinable, so
        // that a wait can return once the system thread is gone.
        std::lock_guard<std::mutex> hold(shared().lock);
        object->inheritsPriority =
            priority == THREAD_PRIORITY_NORMAL && tSelf != nullptr && tSelf->priority == THREAD_PRIORITY_NORMAL;
        pthread_t id;
        error = pthread_create(&id, &stackAttributes().attributes, &threadMain, handover);
        if (error == 0)
        {
            object->thread = id;
            object->created = true;
        }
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
        int index;
        {
            std::unique_lock<std::mutex> hold(shared().lock);
            index = signalled(objects, waitAll);
            while (index < 0)
            {
                bool inTime = waitForChange(hold, forGood ? nullptr : &deadline);
                index = signalled(objects, waitAll);
                if (!inTime)
                {
                    break;
                }
            }
        }
        if (index < 0)
        {
            return WAIT_TIMEOUT;
        }
        // Signalled as on Windows only once the thread is gone, not merely past its last code.
        if (waitAll)
        {
            for (const std::shared_ptr<ThreadObject>& object : objects)
            {
                join(*object);
            }
        }
        else
        {
            join(*objects[static_cast<size_t>(index)]);
        }
        return WAIT_OBJECT_0 + static_cast<uint32>(index);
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
    // The same priority again is in place already (applied when the thread began, or by the last
    // call): no system call, which a start that passes its priority twice would otherwise cost.
    const bool changed = object->priority != priority;
    object->priority = priority;
    if (changed && object->begun && !object->ended)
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
    std::lock_guard<std::mutex> hold(shared().lock);
    if (object->ended)
    {
        return true;
    }
    object->stopAsked = object->stopAsked || stop;
    // Until the thread has begun its wake is not in place; it takes both from the record.
    object->wakePending = object->wake == nullptr;
    if (object->wake != nullptr)
    {
        if (stop)
        {
            object->wake->stopAsked.store(true);
        }
        // Under the lock: the thread cannot end, so its id stays valid for the signal.
        object->wake->signal();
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
namespace
{
void onWakeSignal(int)
{
}

int installWakeSignal()
{
    // Beside the suspend signal (SIGRTMIN + 4) that the process service reserves.
    const int signal = SIGRTMIN + 5;
    struct sigaction action = {};
    action.sa_handler = onWakeSignal;
    sigemptyset(&action.sa_mask);
    // Restarting: a wake that lands outside a wait (on a thread that opened the signal itself)
    // cuts no other call short.
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
    return signal;
}

// The wake of a thread this layer did not start.
thread_local ThreadWake* tForeignWake = nullptr;
} // namespace

int wakeSignal()
{
    static const int signal = installWakeSignal();
    return signal;
}

ThreadWake::ThreadWake(const sigset_t* openMask) : mOwner(pthread_self()), mHasOpenMask(openMask != nullptr)
{
    if (openMask != nullptr)
    {
        mOpenMask = *openMask;
    }
    else
    {
        sigemptyset(&mOpenMask);
    }
}

void ThreadWake::signal()
{
    pending.store(true);
    // Seen waiting: the signal ends its ppoll, or stays pending and ends the next one at once.
    if (waiting.load())
    {
        pthread_kill(mOwner, wakeSignal());
    }
}

ThreadWake& currentThreadWake()
{
    if (thread::tSelf != nullptr && thread::tSelf->wake != nullptr)
    {
        return *thread::tSelf->wake;
    }
    if (tForeignWake == nullptr)
    {
        // Kept for the rest of the thread; a thread that never waits on a socket makes none.
        static thread_local ThreadWake foreign;
        tForeignWake = &foreign;
    }
    return *tForeignWake;
}

WakeSignalBlock::WakeSignalBlock(bool needed)
{
    if (!needed)
    {
        sigemptyset(&mOpen);
        return;
    }
    sigset_t wakeOnly;
    sigemptyset(&wakeOnly);
    const int signal = wakeSignal();
    sigaddset(&wakeOnly, signal);
    pthread_sigmask(SIG_BLOCK, &wakeOnly, &mPrevious);
    mOpen = mPrevious;
    sigdelset(&mOpen, signal);
    mRestore = sigismember(&mPrevious, signal) == 0;
}

WakeSignalBlock::~WakeSignalBlock()
{
    if (mRestore)
    {
        pthread_sigmask(SIG_SETMASK, &mPrevious, nullptr);
    }
}
} // namespace internal
} // namespace platform
} // namespace QELLIB
