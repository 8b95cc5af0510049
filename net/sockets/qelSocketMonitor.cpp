#include "qelSocketMonitor.h"

#include "internal/qelMonitorEnd.h"
#include "internal/qelNetHold.h"
#include "internal/qelThreadReuse.h"

#include "qelNumbers.h"
#include "qelPlatformNet.h"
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
std::atomic<uint64> gUnheardEnds{0};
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
    : mSocket(nullptr), mPause(0), mLogNamed(false), mThread(nullptr), mEndListener(nullptr), mLoopEnded(false), mGoOn(false),
      mWaitForSocket(false), mWatch(0), mShutdownsKnown(0), mLastWake(NOT_WAITED), mLoopBufferSize(0)
{
    mThread = qelThread::createThread(this);
    if (mThread != nullptr)
    {
        QELLIB::internal::allowReusedSystemThread(*mThread);
    }
}

qelSocketMonitor::~qelSocketMonitor()
{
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
}

qelSocket* qelSocketMonitor::getSocket()
{
    return mSocket.load();
}

void qelSocketMonitor::setLogFilename(const char* name)
{
    internal::SectionHold hold(mNameLock);
    mLogFilename = name != nullptr ? name : "";
    mLogNamed.store(!mLogFilename.empty());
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
    internal::SectionHold hold(mNameLock);
    return mLogFilename.c_str();
}

void qelSocketMonitor::setPause(uint32 milliseconds)
{
    mPause.store(milliseconds, std::memory_order_relaxed);
}

uint32 qelSocketMonitor::getPause() const
{
    return mPause.load(std::memory_order_relaxed);
}

qelString qelSocketMonitor::copyLogFilename() const
{
    internal::SectionHold hold(mNameLock);
    return mLogFilename;
}

void qelSocketMonitor::waitForSocketNext(uint32 watch, uint32 shutdownsKnown)
{
    mWaitForSocket = true;
    mWatch = watch;
    mShutdownsKnown = shutdownsKnown;
}

void qelSocketMonitor::goOnAtOnce()
{
    mGoOn = true;
}

uint32 qelSocketMonitor::lastWake() const
{
    return mLastWake;
}

unsigned char* qelSocketMonitor::loopBuffer(uint32 size)
{
    if (mLoopBufferSize < size)
    {
        mLoopBuffer.reset(new (std::nothrow) unsigned char[size]);
        mLoopBufferSize = mLoopBuffer ? size : 0;
    }
    return mLoopBuffer.get();
}

void qelSocketMonitor::run()
{
    mLoopEnded.store(false);
    for (;;)
    {
        qelSocket* socket = mSocket.load();
        if (mThread == nullptr || mThread->isStopRequested() || socket == nullptr || socket->isClosed())
        {
            endLoop(socket);
            return;
        }
        sleepPause(socket, getPause());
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
    mGoOn = false;
    mWaitForSocket = false;
    mLastWake = NOT_WAITED;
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

void qelSocketMonitor::sleepPause(qelSocket* socket, uint32 pause)
{
    mLastWake = NOT_WAITED;
    const bool goOn = mGoOn;
    const bool waitForSocket = mWaitForSocket;
    mGoOn = false;
    mWaitForSocket = false;
    if (goOn)
    {
        return;
    }
    if (waitForSocket)
    {
        uint32 seen = 0;
        if (platform::net::waitForSocketActivity(socket->getSocketId(), mWatch, mShutdownsKnown, 0xFFFFFFFFu, seen) == 0)
        {
            mLastWake = seen;
            return;
        }
        // No wake descriptor to be had, or the id is gone: the pause below.
    }
    if (pause == 0)
    {
        qelThread::sleep(0);
        return;
    }
    const uint32 start = platform::time::getTickCount();
    if (platform::net::waitForPendingBytes(socket->getSocketId(), pause) || socket->isClosed())
    {
        return;
    }
    // The wait also returns at once for an id the layer no longer knows (closed behind the
    // object's back, as the last clean-up does): sleep the rest so such a monitor does not spin.
    const uint32 elapsed = platform::time::getTickCount() - start;
    if (elapsed < pause)
    {
        qelThread::sleep(pause - elapsed);
    }
}
} // namespace net
} // namespace QELLIB
