/*
 * Runs a connection monitor's loop on a thread the monitor creates and owns. Each pass, run checks
 * for a stop request or a missing registry, sleeps the update time in short slices, then calls the
 * three steps in order. The registry and the update time are atomic, so the owner may change them
 * while run reads them. The destructor stops the thread before deleting it.
 */
#include "qelConnectionMonitor.h"

#include "qelPlatformThread.h"
#include "qelPlatformTime.h"

namespace QELLIB
{
namespace net
{
namespace
{
// The longest single sleep, so that a stop request ends a long update time promptly.
const uint32 SliceMs = 20;
} // namespace

qelConnectionMonitor::qelConnectionMonitor() : mHandler(nullptr), mUpdateTime(0), mThread(nullptr)
{
    // The monitor itself is the runnable, so run executes on this thread once the owner starts it.
    mThread = qelThread::createThread(this);
}

qelConnectionMonitor::~qelConnectionMonitor()
{
    platform::thread::ForcedEndHeldOff heldOff; // the stop waits
    if (mThread != nullptr)
    {
        // Stopped before it is deleted, because run reads mThread on every pass and inside the
        // sleep.
        mThread->stopThread();
        delete mThread;
        mThread = nullptr;
    }
}

void qelConnectionMonitor::onPreProcessor()
{
}

void qelConnectionMonitor::onMainProcessor()
{
}

void qelConnectionMonitor::onPostProcessor()
{
}

qelThread* qelConnectionMonitor::getThread()
{
    return mThread;
}

void qelConnectionMonitor::setConnectionHandler(qelConnectionHandler* handler)
{
    mHandler.store(handler);
}

qelConnectionHandler* qelConnectionMonitor::getConnectionHandler()
{
    return mHandler.load();
}

void qelConnectionMonitor::setUpdateTime(int milliseconds)
{
    mUpdateTime.store(milliseconds, std::memory_order_relaxed);
}

int qelConnectionMonitor::getUpdateTimer()
{
    return mUpdateTime.load(std::memory_order_relaxed);
}

void qelConnectionMonitor::run()
{
    for (;;)
    {
        // Checked before every sleep, so a stop request or a cleared registry ends the loop before
        // the next round of steps.
        if (mThread == nullptr || mThread->isStopRequested() || mHandler.load() == nullptr)
        {
            return;
        }
        // A stop requested during the sleep ends the loop without running the steps once more.
        if (!sleepUpdateTime())
        {
            return;
        }
        onPreProcessor();
        onMainProcessor();
        onPostProcessor();
    }
}

bool qelConnectionMonitor::sleepUpdateTime()
{
    const int updateTime = mUpdateTime.load(std::memory_order_relaxed);
    if (updateTime <= 0)
    {
        // Only yields, with no stop check; the check at the top of the loop covers it.
        qelThread::sleep(0);
        return true;
    }
    const uint32 total = static_cast<uint32>(updateTime);
    const uint32 start = platform::time::getTickCount();
    for (;;)
    {
        if (mThread->isStopRequested())
        {
            return false;
        }
        // Unsigned difference: right across a wrap of the tick count.
        const uint32 elapsed = platform::time::getTickCount() - start;
        // With an update time of 50, the sleeps take 20, 20 and 10 milliseconds. A wrap is also
        // handled: a start of 0xFFFFFFF0 and a current tick of 0x00000010 give an elapsed time of
        // 32.
        if (elapsed >= total)
        {
            return true;
        }
        const uint32 rest = total - elapsed;
        // No single sleep exceeds one slice, so a stop request waits about one slice at most.
        qelThread::sleep(rest < SliceMs ? rest : SliceMs);
    }
}
} // namespace net
} // namespace QELLIB
