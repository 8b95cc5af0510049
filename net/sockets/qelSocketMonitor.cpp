#include "qelSocketMonitor.h"

#include "internal/qelNetHold.h"

#include "qelNumbers.h"
#include "qelPlatformNet.h"
#include "qelPlatformTime.h"
#include "qelSocket.h"
#include "qelStringConverter.h"

namespace QELLIB
{
namespace net
{
qelSocketMonitor::qelSocketMonitor() : mSocket(nullptr), mPause(0), mThread(nullptr)
{
    mThread = qelThread::createThread(this);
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

void qelSocketMonitor::run()
{
    for (;;)
    {
        if (mThread == nullptr || mThread->isStopRequested())
        {
            return;
        }
        qelSocket* socket = mSocket.load();
        if (socket == nullptr || socket->isClosed())
        {
            return;
        }
        sleepPause(socket, getPause());
        onPreProcessor();
        onMainProcessor();
        onPostProcessor();
    }
}

void qelSocketMonitor::sleepPause(qelSocket* socket, uint32 pause)
{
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
