#pragma once
// Bodies and helpers shared by the thread tests. Every wait here is bounded: a body that does not
// come where it should fails the test instead of hanging the run.

#include "qelIRunnable.h"
#include "qelPlatform.h"
#include "qelPlatformThread.h"
#include "qelThread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace qeltest
{
namespace threads
{
using QELLIB::uint32;
namespace pt = QELLIB::platform::thread;

const int kBoundMs = 5000;
const long long kGraceMs = 100;

typedef std::chrono::steady_clock Clock;

inline long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Opens once; waits on it are bounded.
class Latch
{
public:
    void open()
    {
        std::lock_guard<std::mutex> hold(mLock);
        mOpen = true;
        mChanged.notify_all();
    }
    bool waitFor(int ms = kBoundMs)
    {
        std::unique_lock<std::mutex> hold(mLock);
        return mChanged.wait_for(hold, std::chrono::milliseconds(ms), [this] { return mOpen; });
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mOpen = false;
};

// Waits until condition holds, at most kBoundMs.
inline bool eventually(const std::function<bool()>& condition)
{
    Clock::time_point start = Clock::now();
    while (!condition())
    {
        if (msSince(start) > kBoundMs)
        {
            return false;
        }
        pt::sleep(1);
    }
    return true;
}

inline int niceOfThread(uint32 tid)
{
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
}

inline int niceOfProcess()
{
    return niceOfThread(static_cast<uint32>(getpid()));
}

inline int clampNice(int nice)
{
    return std::min(19, std::max(-20, nice));
}

// Whether this process may give a thread the nice value nice. Raising a priority (a lower nice
// value) needs CAP_SYS_NICE or a fitting RLIMIT_NICE, whatever the value it starts from; tried on
// a thread of its own so that no other changes.
inline bool mayTakeNice(int nice)
{
    bool allowed = false;
    std::thread scratch(
        [&] { allowed = setpriority(PRIO_PROCESS, static_cast<id_t>(pt::getCurrentThreadId()), nice) == 0; });
    scratch.join();
    return allowed;
}

// The exit code of a thread known by its kernel id, through a handle of the test's own.
class ThreadWatch
{
public:
    explicit ThreadWatch(uint32 tid) : mHandle(pt::openThread(tid)) {}
    ~ThreadWatch()
    {
        if (mHandle != QELLIB::platform::NULL_HANDLE)
        {
            QELLIB::platform::closeHandle(mHandle);
        }
    }
    ThreadWatch(const ThreadWatch&) = delete;
    ThreadWatch& operator=(const ThreadWatch&) = delete;

    bool valid() const { return mHandle != QELLIB::platform::NULL_HANDLE; }
    bool ended(int withinMs) const
    {
        return pt::waitForThread(mHandle, static_cast<uint32>(withinMs)) == pt::WAIT_OBJECT_0;
    }
    uint32 exitCode() const
    {
        uint32 code = 0;
        return pt::getExitCodeThread(mHandle, code) ? code : 0xDEADu;
    }
    // The system priority last asked of the layer, granted or not.
    QELLIB::sint32 priority() const { return pt::getThreadPriority(mHandle); }
    void terminate() const { pt::terminateThread(mHandle, 255); }

private:
    QELLIB::platform::Handle mHandle;
};

struct UnwindMark
{
    explicit UnwindMark(std::atomic<bool>& flag) : mFlag(flag) {}
    ~UnwindMark() { mFlag = true; }
    std::atomic<bool>& mFlag;
};

// Polls its owner's stop flag, as a body should.
class PollingBody : public QELLIB::qelIRunnable
{
public:
    void run() override
    {
        tid = pt::getCurrentThreadId();
        nice = niceOfThread(tid);
        runs.fetch_add(1);
        started = true;
        while (!owner.load()->isStopRequested())
        {
            QELLIB::qelThread::sleep(1);
        }
        returned.fetch_add(1);
    }

    std::atomic<QELLIB::qelThread*> owner{nullptr};
    std::atomic<int> runs{0};
    std::atomic<int> returned{0};
    std::atomic<bool> started{false};
    std::atomic<uint32> tid{0};
    std::atomic<int> nice{1000};
};

// Ignores the stop flag and sleeps for good: only a forced end stops it.
class IgnoringBody : public QELLIB::qelIRunnable
{
public:
    void run() override
    {
        UnwindMark mark(unwound);
        tid = pt::getCurrentThreadId();
        started = true;
        for (;;)
        {
            QELLIB::qelThread::sleep(5);
        }
    }

    std::atomic<bool> started{false};
    std::atomic<bool> unwound{false};
    std::atomic<uint32> tid{0};
};
} // namespace threads
} // namespace qeltest
