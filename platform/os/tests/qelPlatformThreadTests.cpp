/*
 * Tests the thread layer built on platform handles. createThread runs a uint32(void*) entry and
 * returns a Handle, and the tests use that handle for waits, exit codes, forced ends, priorities
 * and kernel ids. Test and body coordinate through a Shared record of atomics: the body sets
 * inBody and then polls go, so the test can inspect a thread it knows is running and release it
 * when done. Owned closes each handle at scope end after a bounded wait, and kBound caps every
 * wait so that a hang becomes a failure. The forced-end tests check that the end takes effect at a
 * blocking call, and that destructors run, through UnwindMark, while the body unwinds.
 */
#include "qelPlatformThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <set>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace QELLIB;
using namespace QELLIB::platform::thread;
using QELLIB::platform::Handle;
using QELLIB::platform::NULL_HANDLE;

namespace
{
// Counted in milliseconds. It bounds the polling in waitFor, the waits in Owned's destructor, and
// the expected ends.
const uint32 kBound = 5000; // every wait of the tests ends within this

typedef std::chrono::steady_clock Clock;

// Whole milliseconds, truncated, on the steady clock, so the result does not change if the wall
// clock is adjusted.
long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Closes a thread handle at the end of a test, after the thread has ended when it can.
class Owned
{
public:
    explicit Owned(Handle handle) : mHandle(handle) {}
    // Waits up to kBound so the thread has usually ended, then closes whatever the wait's result.
    // NULL_HANDLE is skipped, so a failed creation leads to no close call.
    ~Owned()
    {
        if (mHandle != NULL_HANDLE)
        {
            waitForThread(mHandle, kBound);
            platform::closeHandle(mHandle);
        }
    }
    // Copying is deleted because two owners would close the same handle twice.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Handle get() const { return mHandle; }

private:
    Handle mHandle;
};

// What a test shares with its thread's body.
struct Shared
{
    std::atomic<bool> go{false};      // the body may return / go on
    std::atomic<bool> inBody{false};  // the body has begun
    std::atomic<bool> unwound{false}; // a destructor in the body ran
    // Set in the catch block only when caughtForcedEnd reports that the unwinding comes from a
    // forced end.
    std::atomic<bool> sawForcedUnwind{false};
    // Marks that the body got past a given point. Some tests reset it first to show that the point
    // was never passed.
    std::atomic<bool> afterSleep{false};
    // The value gatedBody returns, and therefore the thread's exit code.
    std::atomic<uint32> result{0};
    // The kernel id the body sees for itself, compared with getThreadId.
    std::atomic<uint32> tid{0};
    // 1000 lies outside the nice range of -20 to 19, so a value the body never wrote cannot be
    // mistaken for a real nice value.
    std::atomic<int> nice{1000};
};

// Polls the flag every millisecond through the layer's own sleep. It returns false once kBound ms
// have passed without the flag being set.
bool waitFor(const std::atomic<bool>& flag)
{
    Clock::time_point start = Clock::now();
    while (!flag.load())
    {
        if (msSince(start) > kBound)
        {
            return false;
        }
        platform::thread::sleep(1);
    }
    return true;
}

// Returns result once go is set.
uint32 gatedBody(void* argument)
{
    Shared& shared = *static_cast<Shared*>(argument);
    // tid is stored before inBody, so once a test has seen inBody it may read tid.
    shared.tid = getCurrentThreadId();
    shared.inBody = true;
    while (!shared.go.load())
    {
        platform::thread::sleep(1);
    }
    // result is read only after go, so a test may set it at any time before releasing the body, as
    // the kernel-id test does with 17.
    return shared.result.load();
}

// Sets its flag in its destructor, so the flag becomes true whether the frame is left by a return
// or by unwinding.
struct UnwindMark
{
    explicit UnwindMark(std::atomic<bool>& flag) : mFlag(flag) {}
    ~UnwindMark() { mFlag = true; }
    std::atomic<bool>& mFlag;
};

// Sleeps in a loop for good, ignoring everything; only a forced end stops it.
uint32 sleepingForGood(void* argument)
{
    Shared& shared = *static_cast<Shared*>(argument);
    // Declared outside the try block, so it is destroyed only as the whole frame unwinds, after
    // the catch block has rethrown.
    UnwindMark mark(shared.unwound);
    try
    {
        shared.inBody = true;
        for (;;)
        {
            platform::thread::sleep(10);
        }
    }
    catch (...)
    {
        // A forced end arrives as unwinding that catch (...) also sees. caughtForcedEnd tells it
        // apart from an ordinary exception.
        if (caughtForcedEnd())
        {
            shared.sawForcedUnwind = true;
            // Rethrowing lets the unwinding go on to the thread's end. The terminate test then
            // sees UnwindMark's flag and the code passed to terminateThread.
            throw;
        }
        // An ordinary exception ends the body normally, with exit code 1.
        return 1;
    }
}

int niceOf(uint32 tid)
{
    // getpriority can rightly return -1, so errno is cleared first to let a caller tell an error
    // from that value.
    errno = 0;
    // On Linux, PRIO_PROCESS with a thread id reads that one thread's nice value, not the whole
    // process's.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
}

int processNice()
{
    return niceOf(static_cast<uint32>(getpid()));
}

int clampNice(int nice)
{
    // Keeps the value in the kernel's range. For example, a base of 15 plus 10 gives 25, which
    // becomes 19.
    return std::min(19, std::max(-20, nice));
}

// Whether this process may take a thread from nice base + 10 to base - 10 (raise its priority).
bool mayRaisePriority(int base)
{
    bool allowed = false;
    Shared shared;
    shared.nice = clampNice(base - 10);
    // Starts a thread at LOWEST, which gives nice base + 10, and lets it try to set its own nice
    // to base - 10. result becomes 1 only if the kernel allowed the raise.
    Handle thread = createThread(
        [](void* argument) -> uint32 {
            Shared& s = *static_cast<Shared*>(argument);
            s.result = setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), s.nice.load()) == 0 ? 1 : 0;
            return 0;
        },
        &shared, THREAD_PRIORITY_LOWEST);
    // If creation or the wait fails, allowed stays false.
    if (thread != NULL_HANDLE && waitForThread(thread, kBound) == WAIT_OBJECT_0)
    {
        allowed = shared.result.load() == 1;
    }
    // Closing NULL_HANDLE simply returns false, so this call needs no guard for a failed creation.
    platform::closeHandle(thread);
    return allowed;
}
} // namespace

TEST(PlatformThread, ExitCodeIsStillActiveWhileRunningThenTheEntrysResult)
{
    Shared shared;
    shared.result = 42;
    Owned thread(createThread(&gatedBody, &shared));
    ASSERT_NE(NULL_HANDLE, thread.get());
    // Waiting for inBody makes sure the thread has really started before STILL_ACTIVE and the
    // zero-timeout wait are checked.
    ASSERT_TRUE(waitFor(shared.inBody));

    uint32 code = 0;
    ASSERT_TRUE(getExitCodeThread(thread.get(), code));
    EXPECT_EQ(STILL_ACTIVE, code);
    // A timeout of 0 only polls: it reports WAIT_TIMEOUT while the thread runs.
    EXPECT_EQ(WAIT_TIMEOUT, waitForThread(thread.get(), 0));

    shared.go = true;
    ASSERT_EQ(WAIT_OBJECT_0, waitForThread(thread.get(), kBound));
    ASSERT_TRUE(getExitCodeThread(thread.get(), code));
    EXPECT_EQ(42u, code);
    EXPECT_EQ(WAIT_OBJECT_0, waitForThread(thread.get(), 0)); // stays signalled
}

TEST(PlatformThread, AnEntryReturning259LooksActiveButWaitsSeeItEnded)
{
    Shared shared;
    // The body returns the same value that marks a running thread, so its exit code cannot show
    // that it ended. Only the wait can.
    shared.result = STILL_ACTIVE;
    shared.go = true;
    Owned thread(createThread(&gatedBody, &shared));
    ASSERT_EQ(WAIT_OBJECT_0, waitForThread(thread.get(), kBound));
    uint32 code = 0;
    ASSERT_TRUE(getExitCodeThread(thread.get(), code));
    EXPECT_EQ(STILL_ACTIVE, code);
}

TEST(PlatformThread, TimedWaitLastsAtLeastItsTimeout)
{
    Shared shared;
    Owned thread(createThread(&gatedBody, &shared));
    for (uint32 timeout : {1u, 30u, 120u})
    {
        Clock::time_point start = Clock::now();
        EXPECT_EQ(WAIT_TIMEOUT, waitForThread(thread.get(), timeout));
        // Only a lower bound is checked, since scheduling may make a wait last longer than its
        // timeout.
        EXPECT_GE(msSince(start), static_cast<long long>(timeout)) << timeout;
    }
    // Releases the body, so Owned's destructor does not have to wait out kBound.
    shared.go = true;
}

TEST(PlatformThread, WaitOnSeveralReportsTheLowestEndedIndex)
{
    Shared running, endedA, endedB;
    endedA.go = true;
    endedB.go = true;
    Owned first(createThread(&gatedBody, &running));
    Owned second(createThread(&gatedBody, &endedA));
    Owned third(createThread(&gatedBody, &endedB));
    // Both threads must have ended before the multi-wait, so the index it reports depends only on
    // their order in the array.
    ASSERT_EQ(WAIT_OBJECT_0, waitForThread(second.get(), kBound));
    ASSERT_EQ(WAIT_OBJECT_0, waitForThread(third.get(), kBound));

    // The running thread is at index 0 and the ended ones at 1 and 2. Waiting for any thread
    // therefore reports WAIT_OBJECT_0 + 1, the lowest index that has ended.
    Handle handles[] = {first.get(), third.get(), second.get()};
    EXPECT_EQ(WAIT_OBJECT_0 + 1, waitForThreads(handles, 3, false, kBound));
    // With a count of 1, only the running thread is in the wait, so it times out.
    EXPECT_EQ(WAIT_TIMEOUT, waitForThreads(handles, 1, false, 0));

    Clock::time_point start = Clock::now();
    // Waiting for all three cannot succeed while the first thread still runs, so the wait lasts
    // its full 50 ms.
    EXPECT_EQ(WAIT_TIMEOUT, waitForThreads(handles, 3, true, 50));
    EXPECT_GE(msSince(start), 50);

    running.go = true;
    EXPECT_EQ(WAIT_OBJECT_0, waitForThreads(handles, 3, true, kBound));
    // Once all three have ended, waiting for any thread reports the lowest index, 0.
    EXPECT_EQ(WAIT_OBJECT_0, waitForThreads(handles, 3, false, 0));
}

TEST(PlatformThread, WaitOnSeveralWakesWhenAnyEnds)
{
    Shared a, b;
    Owned first(createThread(&gatedBody, &a));
    Owned second(createThread(&gatedBody, &b));
    Handle handles[] = {first.get(), second.get()};
    // Ends the second thread a little later, while the wait below is under way.
    Owned releaser(createThread(
        [](void* argument) -> uint32 {
            platform::thread::sleep(50);
            static_cast<Shared*>(argument)->go = true;
            return 0;
        },
        &b));
    // The first thread is still gated, so the wait ends when the releaser frees the second thread,
    // about 50 ms in.
    EXPECT_EQ(WAIT_OBJECT_0 + 1, waitForThreads(handles, 2, false, kBound));
    // Frees the first thread, so Owned's destructor can return quickly.
    a.go = true;
}

TEST(PlatformThread, BadArgumentsAndStaleHandlesFail)
{
    Handle none[] = {NULL_HANDLE};
    platform::setLastError(0);
    // A count of zero is rejected with EINVAL.
    EXPECT_EQ(WAIT_FAILED, waitForThreads(none, 0, false, 0));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
    Handle many[MAXIMUM_WAIT_OBJECTS + 1] = {};
    // A count above MAXIMUM_WAIT_OBJECTS is rejected with EINVAL, even though every entry is
    // NULL_HANDLE.
    EXPECT_EQ(WAIT_FAILED, waitForThreads(many, MAXIMUM_WAIT_OBJECTS + 1, false, 0));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());

    Shared shared;
    shared.go = true;
    Handle thread = createThread(&gatedBody, &shared);
    ASSERT_EQ(WAIT_OBJECT_0, waitForThread(thread, kBound));
    ASSERT_TRUE(platform::closeHandle(thread));

    // 7 is a sentinel showing that a failed call leaves the output untouched.
    uint32 code = 7;
    platform::setLastError(0);
    EXPECT_FALSE(getExitCodeThread(thread, code));
    EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
    EXPECT_EQ(7u, code);
    // Each call on the closed handle fails in its own way: WAIT_FAILED, false,
    // THREAD_PRIORITY_ERROR_RETURN or an id of 0.
    EXPECT_EQ(WAIT_FAILED, waitForThread(thread, 0));
    EXPECT_FALSE(terminateThread(thread, 255));
    EXPECT_FALSE(setThreadPriority(thread, THREAD_PRIORITY_LOWEST));
    EXPECT_EQ(THREAD_PRIORITY_ERROR_RETURN, getThreadPriority(thread));
    EXPECT_EQ(0u, getThreadId(thread));

    // A handle of another kind is no thread.
    Handle mutex = platform::sync::createMutex(nullptr);
    ASSERT_NE(NULL_HANDLE, mutex);
    // A live handle that is not a thread fails with EBADF, the same as a stale one.
    EXPECT_FALSE(getExitCodeThread(mutex, code));
    EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
    Handle mixed[] = {mutex};
    // One such handle in the list makes the whole wait fail.
    EXPECT_EQ(WAIT_FAILED, waitForThreads(mixed, 1, false, 0));
    platform::closeHandle(mutex);
}

TEST(PlatformThread, ClosingTheHandleLeavesTheThreadRunning)
{
    Shared shared;
    Handle thread = createThread(
        [](void* argument) -> uint32 {
            Shared& s = *static_cast<Shared*>(argument);
            s.inBody = true;
            while (!s.go.load())
            {
                platform::thread::sleep(1);
            }
            s.afterSleep = true;
            return 0;
        },
        &shared);
    ASSERT_NE(NULL_HANDLE, thread);
    ASSERT_TRUE(waitFor(shared.inBody));
    // Closing gives up only the handle. The second close fails because the id is already gone.
    ASSERT_TRUE(platform::closeHandle(thread));
    EXPECT_FALSE(platform::closeHandle(thread));
    shared.go = true;
    // After its handle is gone, the thread still runs on to afterSleep once it is released.
    EXPECT_TRUE(waitFor(shared.afterSleep));
}

TEST(PlatformThread, CreationFailsThroughTheSeamAndOnBadArguments)
{
    Shared shared;
    shared.go = true;
    // Arms a failure with the given errno that applies to the next creation only.
    failNextThreadCreation(EAGAIN);
    platform::setLastError(0);
    // The armed failure appears as NULL_HANDLE with its errno as the last error.
    EXPECT_EQ(NULL_HANDLE, createThread(&gatedBody, &shared));
    EXPECT_EQ(static_cast<uint32>(EAGAIN), platform::getLastError());
    // Only the next one.
    Owned thread(createThread(&gatedBody, &shared));
    EXPECT_NE(NULL_HANDLE, thread.get());

    failNextThreadCreation(EAGAIN);
    failNextThreadCreation(0); // cleared
    // Arming with 0 dropped the pending failure, so this creation succeeds.
    Owned again(createThread(&gatedBody, &shared));
    EXPECT_NE(NULL_HANDLE, again.get());

    EXPECT_EQ(NULL_HANDLE, createThread(nullptr, &shared));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
    // 3 is not an accepted priority, so creation fails with EINVAL, as setThreadPriority does
    // further down.
    EXPECT_EQ(NULL_HANDLE, createThread(&gatedBody, &shared, 3));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
}

TEST(PlatformThread, TerminateEndsASleepingBodyWithTheCodeAndUnwindsIt)
{
    Shared shared;
    Owned thread(createThread(&sleepingForGood, &shared));
    ASSERT_TRUE(waitFor(shared.inBody));
    // The 30 ms wait times out, which shows the body is stuck in its loop before any forced end is
    // asked for.
    EXPECT_EQ(WAIT_TIMEOUT, waitForThread(thread.get(), 30));

    EXPECT_TRUE(terminateThread(thread.get(), 255));
    ASSERT_EQ(WAIT_OBJECT_0, waitForThread(thread.get(), kBound));
    uint32 code = 0;
    ASSERT_TRUE(getExitCodeThread(thread.get(), code));
    EXPECT_EQ(255u, code);
    // The catch block saw a forced end and rethrew it, and UnwindMark's destructor ran on the way
    // out.
    EXPECT_TRUE(shared.sawForcedUnwind.load());
    EXPECT_TRUE(shared.unwound.load());

    // On an ended thread: nothing changes.
    EXPECT_TRUE(terminateThread(thread.get(), 7));
    ASSERT_TRUE(getExitCodeThread(thread.get(), code));
    EXPECT_EQ(255u, code);
}

TEST(PlatformThread, AnExceptionOfCxxIsNoForcedEnd)
{
    bool forced = true;
    try
    {
        // An ordinary C++ exception, which caughtForcedEnd must not mistake for a forced end.
        throw 5;
    }
    catch (...)
    {
        forced = caughtForcedEnd();
    }
    EXPECT_FALSE(forced);
}

TEST(PlatformThread, TerminateKeepsTheFirstCodeAndLeavesAnEndedThreadsResult)
{
    Shared sleeping;
    Owned thread(createThread(&sleepingForGood, &sleeping));
    ASSERT_TRUE(waitFor(sleeping.inBody));
    EXPECT_TRUE(terminateThread(thread.get(), 9));
    // A second request is accepted, but the exit code stays 9, the first one given.
    EXPECT_TRUE(terminateThread(thread.get(), 10));
    ASSERT_EQ(WAIT_OBJECT_0, waitForThread(thread.get(), kBound));
    uint32 code = 0;
    ASSERT_TRUE(getExitCodeThread(thread.get(), code));
    EXPECT_EQ(9u, code);

    Shared finished;
    finished.result = 5;
    finished.go = true;
    Owned ended(createThread(&gatedBody, &finished));
    ASSERT_EQ(WAIT_OBJECT_0, waitForThread(ended.get(), kBound));
    // On a thread that has ended, the call reports success but leaves the result it returned, 5,
    // as its exit code.
    EXPECT_TRUE(terminateThread(ended.get(), 255));
    ASSERT_TRUE(getExitCodeThread(ended.get(), code));
    EXPECT_EQ(5u, code);
}

TEST(PlatformThread, ABodyThatNeverBlocksEndsByForceOnlyWhenItBlocks)
{
    Shared shared;
    Owned thread(createThread(
        [](void* argument) -> uint32 {
            Shared& s = *static_cast<Shared*>(argument);
            s.inBody = true;
            while (!s.go.load()) // spins: no cancellation point
            {
            }
            // Reset so that a true value can only come from getting past the sleep below.
            s.afterSleep = false;
            platform::thread::sleep(1000);
            s.afterSleep = true;
            return 0;
        },
        &shared));
    ASSERT_TRUE(waitFor(shared.inBody));
    // The body is spinning, so the request stays pending: within 100 ms the thread has not ended
    // and still looks active.
    EXPECT_TRUE(terminateThread(thread.get(), 255));
    EXPECT_EQ(WAIT_TIMEOUT, waitForThread(thread.get(), 100));
    uint32 code = 0;
    ASSERT_TRUE(getExitCodeThread(thread.get(), code));
    EXPECT_EQ(STILL_ACTIVE, code);

    // Once released, the body reaches sleep, a blocking call where the pending end acts.
    shared.go = true;
    ASSERT_EQ(WAIT_OBJECT_0, waitForThread(thread.get(), kBound));
    ASSERT_TRUE(getExitCodeThread(thread.get(), code));
    EXPECT_EQ(255u, code);
    // The body ended inside the sleep and never got past it.
    EXPECT_FALSE(shared.afterSleep.load());
}

TEST(PlatformThread, TerminateReachesABodyWaitingForAnotherThread)
{
    Shared target;
    Owned waited(createThread(&gatedBody, &target));
    // Bundles the handle to wait for with the body's own Shared, because the entry receives only
    // one pointer.
    struct Waiter
    {
        Handle handle;
        Shared shared;
    } waiter{waited.get(), {}};
    Owned thread(createThread(
        [](void* argument) -> uint32 {
            Waiter& w = *static_cast<Waiter*>(argument);
            UnwindMark mark(w.shared.unwound);
            w.shared.inBody = true;
            // Blocks with no time limit on another thread that stays gated, so only the forced end
            // can get it out.
            return waitForThread(w.handle, INFINITE) == WAIT_OBJECT_0 ? 0 : 1;
        },
        &waiter));
    ASSERT_TRUE(waitFor(waiter.shared.inBody));
    // inBody is set just before the wait. The extra 20 ms is meant to let the body actually block
    // in it.
    platform::thread::sleep(20);
    EXPECT_TRUE(terminateThread(thread.get(), 255));
    ASSERT_EQ(WAIT_OBJECT_0, waitForThread(thread.get(), kBound));
    uint32 code = 0;
    ASSERT_TRUE(getExitCodeThread(thread.get(), code));
    EXPECT_EQ(255u, code);
    EXPECT_TRUE(waiter.shared.unwound.load());
    // The shared lock was given back on the way out: waits still work.
    target.go = true;
    // A wait on the same target still succeeds after the terminated waiter left its own wait.
    EXPECT_EQ(WAIT_OBJECT_0, waitForThread(waited.get(), kBound));
}

TEST(PlatformThread, ANonCancellableSpanDefersTheForcedEnd)
{
    Shared shared;
    Owned thread(createThread(
        [](void* argument) -> uint32 {
            Shared& s = *static_cast<Shared*>(argument);
            // Turns off forced ends for this span and returns the previous state, which is
            // restored further down.
            bool previous = setCancellable(false);
            s.inBody = true;
            while (!s.go.load())
            {
                platform::thread::sleep(5);
            }
            s.afterSleep = true; // reached: the forced end waited
            // The value returned is the state before this call, which is the false set above.
            EXPECT_FALSE(setCancellable(previous));
            // With forced ends allowed again, the pending one acts in this sleep, so the entry
            // never returns 0.
            platform::thread::sleep(INFINITE);
            return 0;
        },
        &shared));
    ASSERT_TRUE(waitFor(shared.inBody));
    EXPECT_TRUE(terminateThread(thread.get(), 255));
    // The body sleeps in a loop, but because forced ends are off, the thread is still running
    // after 50 ms.
    EXPECT_EQ(WAIT_TIMEOUT, waitForThread(thread.get(), 50));
    shared.go = true;
    ASSERT_EQ(WAIT_OBJECT_0, waitForThread(thread.get(), kBound));
    EXPECT_TRUE(shared.afterSleep.load());
    uint32 code = 0;
    ASSERT_TRUE(getExitCodeThread(thread.get(), code));
    EXPECT_EQ(255u, code);
}

TEST(PlatformThread, ThreadIdsAreKernelIds)
{
    // On Linux the main thread's kernel id equals the process id.
    EXPECT_EQ(static_cast<uint32>(getpid()), getCurrentThreadId());
    Shared shared;
    Owned thread(createThread(&gatedBody, &shared));
    // The id is read right after creation, before the body has run, and still matches the id the
    // body records.
    uint32 id = getThreadId(thread.get());
    ASSERT_TRUE(waitFor(shared.inBody));
    EXPECT_EQ(shared.tid.load(), id);
    EXPECT_NE(getCurrentThreadId(), id);

    // Another handle to the same thread, by its id.
    Owned opened(openThread(id));
    // Opening gives a new handle with its own value to the same thread. Waits and exit codes work
    // through either handle.
    ASSERT_NE(NULL_HANDLE, opened.get());
    EXPECT_NE(thread.get(), opened.get());
    shared.result = 17;
    shared.go = true;
    ASSERT_EQ(WAIT_OBJECT_0, waitForThread(opened.get(), kBound));
    uint32 code = 0;
    ASSERT_TRUE(getExitCodeThread(opened.get(), code));
    EXPECT_EQ(17u, code);
    EXPECT_EQ(id, getThreadId(opened.get()));

    // Threads this layer did not create have no handle to open.
    for (uint32 other : {0u, static_cast<uint32>(getpid()), 0xFFFFFFFFu})
    {
        platform::setLastError(0);
        // The values 0, the main thread and 0xFFFFFFFF are each rejected with EINVAL.
        EXPECT_EQ(NULL_HANDLE, openThread(other)) << other;
        EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
    }
}

TEST(PlatformThread, AnEndedThreadCanBeOpenedOnlyWhileAHandleToItLives)
{
    Shared shared;
    shared.go = true;
    Handle thread = createThread(&gatedBody, &shared);
    uint32 id = getThreadId(thread);
    ASSERT_EQ(WAIT_OBJECT_0, waitForThread(thread, kBound));
    // The thread has ended, but a live handle to it still lets its id be opened.
    Handle opened = openThread(id);
    EXPECT_NE(NULL_HANDLE, opened);
    platform::closeHandle(thread);
    // The thread may still be leaving; once gone with every handle, its id opens nothing.
    platform::closeHandle(opened);
    Clock::time_point start = Clock::now();
    Handle late = openThread(id);
    // Right after the last close the id may still open briefly. Each such handle is closed and the
    // open retried until it fails or kBound passes.
    while (late != NULL_HANDLE && msSince(start) < kBound)
    {
        platform::closeHandle(late);
        platform::thread::sleep(1);
        late = openThread(id);
    }
    EXPECT_EQ(NULL_HANDLE, late);
}

TEST(PlatformThread, PrioritiesAreRememberedAndAppliedAsNiceValues)
{
    const int base = processNice();
    Shared shared;
    Owned thread(createThread(&gatedBody, &shared, THREAD_PRIORITY_BELOW_NORMAL));
    ASSERT_NE(NULL_HANDLE, thread.get());
    uint32 tid = getThreadId(thread.get());
    EXPECT_EQ(THREAD_PRIORITY_BELOW_NORMAL, getThreadPriority(thread.get()));
    // BELOW_NORMAL is applied as nice base + 5 and LOWEST as base + 10. clampNice keeps the
    // expected value in range when base is high.
    EXPECT_EQ(clampNice(base + 5), niceOf(tid));

    EXPECT_TRUE(setThreadPriority(thread.get(), THREAD_PRIORITY_LOWEST));
    EXPECT_EQ(THREAD_PRIORITY_LOWEST, getThreadPriority(thread.get()));
    EXPECT_EQ(clampNice(base + 10), niceOf(tid));

    platform::setLastError(0);
    // An unknown priority fails with EINVAL and leaves the stored priority unchanged.
    EXPECT_FALSE(setThreadPriority(thread.get(), 3));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
    EXPECT_EQ(THREAD_PRIORITY_LOWEST, getThreadPriority(thread.get()));

    // Raising needs privilege: reported either way, applied when allowed.
    EXPECT_TRUE(setThreadPriority(thread.get(), THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(THREAD_PRIORITY_HIGHEST, getThreadPriority(thread.get()));
    EXPECT_EQ(mayRaisePriority(base) ? clampNice(base - 10) : clampNice(base + 10), niceOf(tid));

    shared.go = true;
    ASSERT_EQ(WAIT_OBJECT_0, waitForThread(thread.get(), kBound));
    // Still remembered after the end; nothing is applied any more.
    EXPECT_TRUE(setThreadPriority(thread.get(), THREAD_PRIORITY_IDLE));
    EXPECT_EQ(THREAD_PRIORITY_IDLE, getThreadPriority(thread.get()));
}

TEST(PlatformThread, APriorityGivenAtOnceIsInPlaceWhenTheEntryRuns)
{
    const int base = processNice();
    // Twenty rounds give the call below a chance to land both before and after the new thread has
    // its kernel id.
    for (int round = 0; round < 20; ++round)
    {
        Shared shared;
        Owned thread(createThread(
            [](void* argument) -> uint32 {
                Shared& s = *static_cast<Shared*>(argument);
                while (!s.go.load())
                {
                    platform::thread::sleep(1);
                }
                // The body reads its own nice only after go, which the test sets after
                // setThreadPriority.
                s.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
                return 0;
            },
            &shared));
        // Before or after the new thread has its kernel id: the result is the same.
        ASSERT_TRUE(setThreadPriority(thread.get(), THREAD_PRIORITY_LOWEST));
        shared.go = true;
        ASSERT_EQ(WAIT_OBJECT_0, waitForThread(thread.get(), kBound));
        EXPECT_EQ(clampNice(base + 10), shared.nice.load()) << round;
    }

    // Given at creation, it is in place from the entry's first instruction.
    Shared first;
    first.go = true;
    Owned thread(createThread(
        [](void* argument) -> uint32 {
            // Read at the entry's first instruction, so the priority must already be applied when
            // the thread starts.
            static_cast<Shared*>(argument)->nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
            return 0;
        },
        &first, THREAD_PRIORITY_LOWEST));
    ASSERT_EQ(WAIT_OBJECT_0, waitForThread(thread.get(), kBound));
    EXPECT_EQ(clampNice(base + 10), first.nice.load());
}

TEST(PlatformThread, SleepLastsAtLeastItsTime)
{
    for (uint32 ms : {0u, 1u, 25u, 100u})
    {
        Clock::time_point start = Clock::now();
        platform::thread::sleep(ms);
        // Only a lower bound. An argument of 0 must return, since every bound is a minimum.
        EXPECT_GE(msSince(start), static_cast<long long>(ms)) << ms;
    }
}

namespace
{
// What one thread saw of itself.
struct Seen
{
    std::atomic<uint32> tid{0};
    std::atomic<int> leftBefore{-1}; // the thread-local value found at the start
};

// Starts at 0 in each new system thread, so finding 7 would mean the thread was reused.
thread_local int tLeft = 0;

// Records its own id and the leftover thread-local value, then leaves 7 behind and returns exit
// code 3.
uint32 recordSelf(void* argument)
{
    Seen* seen = static_cast<Seen*>(argument);
    seen->tid = getCurrentThreadId();
    seen->leftBefore = tLeft;
    tLeft = 7; // for a later thread on the same system thread to find
    return 3;
}
} // namespace

// Threads started one after another each run on a system thread of their own, which is gone when a
// wait for the thread returns: nothing one leaves on its thread reaches the next.
TEST(PlatformThread, EachThreadHasItsOwnSystemThreadGoneWhenTheWaitReturns)
{
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE(i);
        Seen seen;
        Handle handle = createThread(recordSelf, &seen);
        ASSERT_NE(NULL_HANDLE, handle);
        Owned owned(handle);
        ASSERT_EQ(WAIT_OBJECT_0, waitForThread(handle, kBound));
        // 0 shows that the body ran on a fresh system thread, not on one an earlier round had
        // left.
        EXPECT_EQ(0, seen.leftBefore.load());
        const std::string task = "/proc/self/task/" + std::to_string(seen.tid.load());
        // On Linux each live thread has an entry under /proc/self/task. The entry must be gone
        // once the wait has returned.
        EXPECT_NE(0, access(task.c_str(), F_OK)) << task << " is still there";
        uint32 code = 0;
        EXPECT_TRUE(getExitCodeThread(handle, code));
        EXPECT_EQ(3u, code);
    }
}

// A wait for several returns once every ended one it reports is gone; a thread whose handle was
// closed unwaited goes by itself.
TEST(PlatformThread, WaitsForSeveralReturnOnceTheirThreadsAreGone)
{
    Seen seen[3];
    Handle handles[3];
    for (int i = 0; i < 3; ++i)
    {
        handles[i] = createThread(recordSelf, &seen[i]);
        ASSERT_NE(NULL_HANDLE, handles[i]);
    }
    Owned first(handles[0]);
    Owned second(handles[1]);
    Owned third(handles[2]);
    // Waits for all three, after which none of their entries may remain.
    ASSERT_EQ(WAIT_OBJECT_0, waitForThreads(handles, 3, true, kBound));
    for (const Seen& one : seen)
    {
        const std::string task = "/proc/self/task/" + std::to_string(one.tid.load());
        EXPECT_NE(0, access(task.c_str(), F_OK)) << task << " is still there";
    }

    Seen unwaited;
    Handle handle = createThread(recordSelf, &unwaited);
    ASSERT_NE(NULL_HANDLE, handle);
    platform::closeHandle(handle);
    const Clock::time_point start = Clock::now();
    // tid is 0 until the body has run. The loop lasts until the body has run and its task entry is
    // gone, or until kBound passes.
    while ((unwaited.tid.load() == 0 ||
            access(("/proc/self/task/" + std::to_string(unwaited.tid.load())).c_str(), F_OK) == 0) &&
           msSince(start) < kBound)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_LT(msSince(start), static_cast<long long>(kBound)) << "a thread nobody waited for stayed";
}

// A forced end asked before the new thread has begun is never lost: it acts at the body's first
// blocking call.
TEST(PlatformThread, AForcedEndBeforeTheThreadBeginsActs)
{
#if defined(__SANITIZE_THREAD__)
    // Skipped under the thread sanitizer, which does not follow the unwinding of a forced end.
    GTEST_SKIP() << "the thread sanitizer does not follow the unwinding of a forced end";
#endif
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE(i);
        Handle handle = createThread(
            [](void*) -> uint32 {
                platform::thread::sleep(INFINITE);
                return 0;
            },
            nullptr);
        ASSERT_NE(NULL_HANDLE, handle);
        Owned owned(handle);
        // Asked for right after creation, often before the body has begun. The twenty rounds vary
        // that timing.
        EXPECT_TRUE(terminateThread(handle, 255));
        ASSERT_EQ(WAIT_OBJECT_0, waitForThread(handle, kBound));
        uint32 code = 0;
        EXPECT_TRUE(getExitCodeThread(handle, code));
        // The forced end took effect at the body's infinite sleep and gave its code, 255.
        EXPECT_EQ(255u, code);
    }
}
