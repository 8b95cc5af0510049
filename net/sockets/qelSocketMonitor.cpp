/*
 * Runs one socket's poll loop on the monitor's own thread. Each pass, run checks for a stop or a
 * null or closed socket, waits as the current NextPass says, and then calls the three steps in
 * order. Setters from other threads store under mNameLock or in atomics and then wake the thread,
 * so a sleeping wait ends early; the thread-local tRunning marks the monitor's thread so its own
 * steps skip that wake. When the loop ends, it drops the buffer and reports the end to the end
 * listener, or counts it when no listener is set.
 */
#include "qelSocketMonitor.h"

#include "internal/qelMonitorEnd.h"
#include "internal/qelScopeHold.h"
#include "internal/qelThreadWakeBody.h"

#include "qelNumbers.h"
#include "qelPlatformNet.h"
#include "qelPlatformThread.h"
#include "qelPlatformTime.h"
#include "qelSocket.h"
#include "qelStringConverter.h"

#include <new>

namespace QELLIB
{
namespace net
{
namespace
{
// Ends that no listener heard, summed over all monitors. It only grows, so a reader can compare it
// with an earlier value to tell that some end went unreported.
std::atomic<uint64> gUnheardEnds{0};
// The monitor whose loop runs on the calling thread: its own steps need no wake.
thread_local const qelSocketMonitor* tRunning = nullptr;
} // namespace

namespace internal
{
void setEndListener(qelSocketMonitor& monitor, MonitorEndListener* listener)
{
    monitor.mEndListener.store(listener);
}

bool loopEnded(const qelSocketMonitor& monitor)
{
    return monitor.mLoopEnded.load();
}

uint64 unheardMonitorEnds()
{
    return gUnheardEnds.load();
}
} // namespace internal

qelSocketMonitor::qelSocketMonitor()
    : mSocket(nullptr), mNext(NextPass::afterPause(0)), mLogNamed(false), mThread(nullptr), mEndListener(nullptr),
      mLoopEnded(false), mLastWake(NOT_WAITED), mLoopBufferSize(0)
{
    mThread = qelThread::createThread(this);
}

qelSocketMonitor::~qelSocketMonitor()
{
    platform::thread::ForcedEndHeldOff heldOff; // the stop waits
    if (mThread != nullptr)
    {
        mThread->stopThread();
        delete mThread;
        mThread = nullptr;
    }
}

void qelSocketMonitor::onPreProcessor()
{
}

void qelSocketMonitor::onMainProcessor()
{
}

void qelSocketMonitor::onPostProcessor()
{
}

qelThread* qelSocketMonitor::getThread()
{
    return mThread;
}

void qelSocketMonitor::setSocket(qelSocket* socket)
{
    mSocket.store(socket);
    wakeForChange();
}

void qelSocketMonitor::wakeForChange()
{
    // tRunning equals this only inside run on the monitor's own thread, where a change made by a
    // step is read on the next pass anyway.
    if (mThread != nullptr && tRunning != this)
    {
        QELLIB::internal::wakeBody(*mThread);
    }
}

qelSocket* qelSocketMonitor::getSocket()
{
    return mSocket.load();
}

void qelSocketMonitor::setLogFilename(const char* name)
{
    QELLIB::internal::SectionHold hold(mNameLock);
    mLogFilename = name != nullptr ? name : "";
    mLogNamed.store(!mLogFilename.empty());
    wakeForChange();
}

bool qelSocketMonitor::hasLogFilename() const
{
    return mLogNamed.load();
}

void qelSocketMonitor::setLogFilenameAuto()
{
    const unsigned long long number = qelNumbers::getInstance().getNextSequenceNumber();
    setLogFilename(qelStringConverter::format("SocketDataMonitor%03llu.log", number).c_str());
}

const char* qelSocketMonitor::getLogFilename()
{
    QELLIB::internal::SectionHold hold(mNameLock);
    return mLogFilename.c_str();
}

void qelSocketMonitor::setNextPass(const NextPass& next)
{
    {
        QELLIB::internal::SectionHold hold(mNameLock);
        mNext = next;
    }
    wakeForChange();
}

qelSocketMonitor::NextPass qelSocketMonitor::getNextPass() const
{
    QELLIB::internal::SectionHold hold(mNameLock);
    return mNext;
}

qelString qelSocketMonitor::copyLogFilename() const
{
    QELLIB::internal::SectionHold hold(mNameLock);
    return mLogFilename;
}

uint32 qelSocketMonitor::lastWake() const
{
    return mLastWake;
}

unsigned char* qelSocketMonitor::loopBuffer(uint32 size)
{
    // The buffer only grows, so a smaller request reuses the larger one: sizes 512, then 256, then
    // 1024 allocate twice. A failed allocation sets the size to 0, so the next call tries again.
    if (mLoopBufferSize < size)
    {
        mLoopBuffer.reset(new (std::nothrow) unsigned char[size]);
        mLoopBufferSize = mLoopBuffer ? size : 0;
    }
    return mLoopBuffer.get();
}

void qelSocketMonitor::run()
{
    tRunning = this;
    // Cleared at the start so a restarted thread counts as not ended until this run's loop exits.
    mLoopEnded.store(false);
    for (;;)
    {
        qelSocket* socket = mSocket.load();
        if (mThread == nullptr || mThread->isStopRequested() || socket == nullptr || socket->isClosed())
        {
            endLoop(socket);
            tRunning = nullptr;
            return;
        }
        waitBeforePass(socket);
        onPreProcessor();
        onMainProcessor();
        onPostProcessor();
    }
}

void qelSocketMonitor::endLoop(qelSocket* socket)
{
    // An ended connection holds no buffer while it waits to be released.
    mLoopBuffer.reset();
    mLoopBufferSize = 0;
    mLastWake = NOT_WAITED;
    // mLoopEnded is set before the listener runs, so anything the listener checks through
    // loopEnded already sees the loop as over.
    internal::MonitorEndListener* listener = mEndListener.load();
    mLoopEnded.store(true);
    if (listener != nullptr)
    {
        listener->monitorEnded(this, socket);
    }
    else
    {
        gUnheardEnds.fetch_add(1);
    }
}

void qelSocketMonitor::waitBeforePass(qelSocket* socket)
{
    mLastWake = NOT_WAITED;
    const NextPass next = getNextPass();
    switch (next.start)
    {
    case NextPass::AT_ONCE:
        return;
    case NextPass::ON_ACTIVITY:
    {
        uint32 seen = 0;
        // Waits with the largest timeout the parameter holds. A result of 0 means the wait ended,
        // and seen holds the bits that ended it, which the steps read through lastWake.
        if (platform::net::waitForSocketActivity(socket->getSocketId(), next.watch, next.shutdownsKnown, 0xFFFFFFFFu,
                                                 seen) == 0)
        {
            mLastWake = seen;
            return;
        }
        // The id is gone (closed behind the object's back): the clock below.
        break;
    }
    case NextPass::AFTER_PAUSE:
        break;
    }
    sleepPause(socket, next.pause);
}

void qelSocketMonitor::sleepPause(qelSocket* socket, uint32 pause)
{
    if (pause == 0)
    {
        qelThread::sleep(0);
        return;
    }
    namespace pnet = platform::net;
    const sint32 id = socket->getSocketId();
    const uint32 start = platform::time::getTickCount();
    uint32 watch = pnet::ACTIVITY_READABLE | pnet::ACTIVITY_HANG_UP;
    for (;;)
    {
        // Unsigned subtraction keeps elapsed right across a wrap of the tick counter: a start of
        // 0xFFFFFF00 and a current count of 0x100 give 0x200.
        const uint32 elapsed = platform::time::getTickCount() - start;
        if (elapsed >= pause)
        {
            return;
        }
        uint32 seen = 0;
        // Each wait asks only for the rest of the pause: a pause of 100 with 30 elapsed waits up
        // to 70. The shutdown count is read afresh, so only a shutdown after this point ends the
        // wait.
        if (pnet::waitForSocketActivity(id, watch, pnet::shutdownCount(id), pause - elapsed, seen) != 0)
        {
            // An id the layer no longer knows: sleep the rest so such a monitor does not spin.
            qelThread::sleep(pause - elapsed);
            return;
        }
        if (seen == 0 || (seen & pnet::ACTIVITY_WOKEN) != 0 || pnet::waitForPendingBytes(id, 0))
        {
            return; // the time, a wake, or bytes
        }
        // Readable with nothing to read (a peer's close, an error, an empty datagram): looking
        // again would find the same at once, so the rest is slept, ended only by a wake.
        watch = 0;
    }
}
} // namespace net
} // namespace QELLIB
