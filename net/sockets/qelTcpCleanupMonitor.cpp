#include "qelTcpCleanupMonitor.h"

#include "qelConnection.h"
#include "qelConnectionHandler.h"
#include "qelListSocketTcpPtr.h"
#include "qelListUInt64.h"
#include "qelSocketMonitor.h"
#include "qelSocketTcp.h"
#include "internal/qelTcpRelease.h"

namespace QELLIB
{
namespace net
{
namespace tcp
{
// Out of line so the interface's type information lives once, in this library.
qelTcpCleanupMonitor::ICleanupNotifier::~ICleanupNotifier() = default;

qelTcpCleanupMonitor::qelTcpCleanupMonitor()
    : mNotifier(nullptr), mRegistry(nullptr), mThread(qelThread::createThread(this))
{
}

qelTcpCleanupMonitor::~qelTcpCleanupMonitor()
{
    if (mThread != nullptr)
    {
        mThread->stopThread();
        delete mThread;
    }
}

qelThread* qelTcpCleanupMonitor::getThread()
{
    return mThread;
}

void qelTcpCleanupMonitor::setCleanupNotifier(ICleanupNotifier* notifier)
{
    mNotifier.store(notifier);
}

void qelTcpCleanupMonitor::setConnectionHandler(qelConnectionHandler* registry)
{
    mRegistry.store(registry);
}

qelTcpCleanupMonitor::ICleanupNotifier* qelTcpCleanupMonitor::getCleanupNotifier()
{
    return mNotifier.load();
}

qelConnectionHandler* qelTcpCleanupMonitor::getConnectionHandler()
{
    return mRegistry.load();
}

void qelTcpCleanupMonitor::run()
{
    for (;;)
    {
        ICleanupNotifier* notifier = mNotifier.load();
        qelConnectionHandler* registry = mRegistry.load();
        if (mThread == nullptr || mThread->isStopRequested() || notifier == nullptr || registry == nullptr)
        {
            return;
        }
        qelThread::sleep(PERIOD);
        cleanUp(notifier, registry);
    }
}

void qelTcpCleanupMonitor::cleanUp(ICleanupNotifier* notifier, qelConnectionHandler* registry)
{
    internal::ConnectionRecords released;
    registry->lock();
    try
    {
        qelListUInt64 ids = registry->getAll();
        qelListSocketTcpPtr ended;
        for (uint32 i = 0; i < ids.size(); ++i)
        {
            qelConnection* record = registry->get(ids.get(i));
            qelSocketMonitor* monitor = record != nullptr ? record->getMonitor() : nullptr;
            if (monitor == nullptr)
            {
                continue;
            }
            // A thread that never started counts as ended: the connection goes like a closed one.
            qelThread* thread = monitor->getThread();
            const bool running = thread != nullptr && thread->isRunning();
            if (!running && monitor->getSocket() == static_cast<qelSocket*>(record->getSocket()))
            {
                ended.add(record->getSocket());
            }
        }
        internal::setPassCollector(registry, &released);
        for (uint32 i = 0; i < ended.size(); ++i)
        {
            notifier->onSocketCleanup(ended.get(i));
        }
    }
    catch (...)
    {
        internal::setPassCollector(registry, nullptr);
        registry->unlock();
        internal::releaseConnections(released);
        throw;
    }
    internal::setPassCollector(registry, nullptr);
    registry->unlock();
    internal::releaseConnections(released);
}
} // namespace tcp
} // namespace net
} // namespace QELLIB
