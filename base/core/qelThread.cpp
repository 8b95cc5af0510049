#include "qelThread.h"

#include "qelPlatform.h"
#include "qelPlatformThread.h"
#include "qelPlatformTime.h"
#include "qelThreadIndirect.h"
#include "internal/qelThreadWakeBody.h"

#include <new>

namespace QELLIB
{
using platform::thread::ForcedEndHeldOff;

QEL_ENUM_CLASS_IMPL(qelThread::Priority, QEL_THREAD_PRIORITY_ROWS)

namespace
{
namespace pt = platform::thread;

constexpr uint32 GRACE_MS = 100;
constexpr uint32 FORCED_EXIT_CODE = 255;

// The system priority of a Priority; false for a value outside the table.
bool toSystemPriority(int priority, sint32& system)
{
    switch (priority)
    {
    case qelThread::Priority::Highest:
        system = pt::THREAD_PRIORITY_HIGHEST;
        return true;
    case qelThread::Priority::AboveNormal:
        system = pt::THREAD_PRIORITY_ABOVE_NORMAL;
        return true;
    case qelThread::Priority::Normal:
        system = pt::THREAD_PRIORITY_NORMAL;
        return true;
    case qelThread::Priority::BelowNormal:
        system = pt::THREAD_PRIORITY_BELOW_NORMAL;
        return true;
    case qelThread::Priority::Lowest:
        system = pt::THREAD_PRIORITY_LOWEST;
        return true;
    default:
        return false;
    }
}
} // namespace

qelThread::qelThread() : mRun(false), mHandle(platform::NULL_HANDLE), mPriority(Priority::Normal), mRequestTick(0)
{
}

qelThread::~qelThread()
{
    ForcedEndHeldOff guard;
    stopThread();
}

bool qelThread::isThreadStarted() const
{
    return mHandle.load() != platform::NULL_HANDLE;
}

bool qelThread::isStopRequested() const
{
    return !mRun.load();
}

bool qelThread::isRunning() const
{
    platform::Handle handle = mHandle.load();
    uint32 code = 0;
    return handle != platform::NULL_HANDLE && pt::getExitCodeThread(handle, code) && code == pt::STILL_ACTIVE;
}

bool qelThread::startThread()
{
    bool started = false;
    mLock.enter();
    try
    {
        if (mHandle.load() == platform::NULL_HANDLE)
        {
            // Set here, not by the new thread: a stop that comes before the thread begins
            // would otherwise be overwritten and wait for a body that never sees it.
            mRequestTick.store(0);
            mRun.store(true);
            Priority priority(mPriority.load());
            sint32 system = pt::THREAD_PRIORITY_NORMAL;
            toSystemPriority(priority, system);
            // The layer applies the priority before the body begins.
            platform::Handle handle = pt::createThread(&staticThreadFunc, this, system);
            if (handle == platform::NULL_HANDLE)
            {
                mRun.store(false);
            }
            else
            {
                mHandle.store(handle);
                setPriority(priority);
                started = true;
            }
        }
    }
    catch (...)
    {
        if (pt::caughtForcedEnd())
        {
            mLock.leave();
            throw;
        }
        // From an override of setPriority, say: the thread may exist and stays held.
        started = false;
    }
    mLock.leave();
    return started;
}

void qelThread::stopThread(uint32 timeoutMs)
{
    mLock.enter();
    try
    {
        platform::Handle handle = mHandle.load();
        if (handle != platform::NULL_HANDLE)
        {
            mRun.store(false);
            pt::wakeThread(handle); // a body waiting on a socket looks at the request at once
            const uint32 grace = graceLeft();
            if (grace > 0)
            {
                pt::sleep(grace); // none left: no yield either
            }
            bool forced = false;
            for (;;)
            {
                uint32 code = 0;
                if (!pt::getExitCodeThread(handle, code) || code != pt::STILL_ACTIVE)
                {
                    break;
                }
                // Once the forced end is asked, it acts when the body next blocks: nothing is
                // left but to wait for it.
                uint32 result = pt::waitForThread(handle, forced ? pt::INFINITE : timeoutMs);
                if (result == pt::WAIT_OBJECT_0)
                {
                    break;
                }
                if (result == pt::WAIT_TIMEOUT || result == platform::sync::WAIT_ABANDONED || result == pt::WAIT_FAILED)
                {
                    pt::terminateThread(handle, FORCED_EXIT_CODE);
                    forced = true;
                }
            }
            // The body has ended: this returns once its system thread is gone too.
            pt::waitForThread(handle, pt::INFINITE);
            platform::closeHandle(handle);
            mRequestTick.store(0);
            mHandle.store(platform::NULL_HANDLE);
        }
    }
    catch (...)
    {
        if (pt::caughtForcedEnd())
        {
            // This thread is being ended by force: the lock goes, the handle stays.
            mLock.leave();
            throw;
        }
    }
    mLock.leave();
}

void qelThread::requestStop()
{
    const platform::Handle handle = mHandle.load();
    if (handle == platform::NULL_HANDLE)
    {
        return;
    }
    mRun.store(false);
    pt::wakeThread(handle);
    // Only the first request counts: later ones must not push the end of the grace back.
    uint64 none = 0;
    const uint64 tick = static_cast<uint64>(platform::time::getTickCount()) + 1;
    mRequestTick.compare_exchange_strong(none, tick);
}

uint32 qelThread::graceLeft() const
{
    const uint64 requested = mRequestTick.load();
    if (requested == 0)
    {
        return GRACE_MS;
    }
    // Unsigned 32-bit difference: right across a wrap of the tick count.
    const uint32 elapsed = platform::time::getTickCount() - static_cast<uint32>(requested - 1);
    return elapsed < GRACE_MS ? GRACE_MS - elapsed : 0;
}

namespace internal
{
void wakeBody(qelThread& thread)
{
    const platform::Handle handle = thread.mHandle.load();
    if (handle != platform::NULL_HANDLE)
    {
        // A handle closed meanwhile is stale, which the layer refuses harmlessly.
        pt::wakeThread(handle, false);
    }
}
} // namespace internal

void qelThread::stopThread()
{
    stopThread(pt::INFINITE);
}

void qelThread::setPriority(Priority priority)
{
    mPriority.store(priority);
    platform::Handle handle = mHandle.load();
    sint32 system = pt::THREAD_PRIORITY_NORMAL;
    if (handle != platform::NULL_HANDLE && toSystemPriority(priority, system))
    {
        pt::setThreadPriority(handle, system);
    }
}

qelThread::Priority qelThread::getPriority() const
{
    return Priority(mPriority.load());
}

qelThread* qelThread::createThread(qelIRunnable* runnable)
{
    try
    {
        return new qelThreadIndirect(runnable);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void qelThread::sleep(const uint32& ms)
{
    pt::sleep(ms);
}

uint32 qelThread::staticThreadFunc(void* object)
{
    static_cast<qelThread*>(object)->startExecution();
    return 0;
}

void qelThread::startExecution()
{
    static_cast<qelIRunnable*>(this)->run();
}
} // namespace QELLIB
