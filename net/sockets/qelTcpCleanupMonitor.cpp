#include "qelTcpCleanupMonitor.h"

#include "qelConnection.h"
#include "qelConnectionHandler.h"
#include "qelListUInt64.h"
#include "qelPlatformThread.h"
#include "qelSocketMonitor.h"
#include "qelSocketTcp.h"
#include "internal/qelMonitorEnd.h"
#include "internal/qelTcpRelease.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace QELLIB
{
namespace net
{
namespace tcp
{
struct qelTcpCleanupMonitor::Impl final : net::internal::MonitorEndListener
{
    struct Ended
    {
        qelSocketMonitor* monitor; // compared only: it may be gone by the pass
        qelSocket* socket;
    };

    void monitorEnded(qelSocketMonitor* monitor, qelSocket* socket) override
    {
        std::lock_guard<std::mutex> hold(lock);
        ended.push_back(Ended{monitor, socket});
    }

    std::vector<Ended> take()
    {
        std::vector<Ended> taken;
        std::lock_guard<std::mutex> hold(lock);
        taken.swap(ended);
        return taken;
    }

    std::mutex lock;
    std::vector<Ended> ended;
    // The monitor's thread only: the count of unreported ends at the last look through the registry.
    bool looked = false;
    uint64 unheardLookedAt = 0;
};

namespace internal
{
net::internal::MonitorEndListener* endListenerOf(qelTcpCleanupMonitor& monitor)
{
    return monitor.mImpl.get();
}
} // namespace internal

namespace
{
// Whether the monitor counts as ended for its connection: its loop is over, or it has no thread
// that was started.
bool monitorEnded(qelSocketMonitor* monitor)
{
    qelThread* thread = monitor->getThread();
    return thread == nullptr || !thread->isThreadStarted() || net::internal::loopEnded(*monitor);
}

// The record's socket when its monitor has ended while still watching that socket, else null.
qelSocketTcp* endedSocket(qelConnection* record)
{
    qelSocketMonitor* monitor = record != nullptr ? record->getMonitor() : nullptr;
    if (monitor == nullptr || monitor->getSocket() != static_cast<qelSocket*>(record->getSocket()) ||
        !monitorEnded(monitor))
    {
        return nullptr;
    }
    return record->getSocket();
}
} // namespace

// Out of line so the interface's type information lives once, in this library.
qelTcpCleanupMonitor::ICleanupNotifier::~ICleanupNotifier() = default;

qelTcpCleanupMonitor::qelTcpCleanupMonitor()
    : mNotifier(nullptr), mRegistry(nullptr), mThread(qelThread::createThread(this)), mImpl(new Impl)
{
}

qelTcpCleanupMonitor::~qelTcpCleanupMonitor()
{
    platform::thread::ForcedEndHeldOff heldOff; // the stop waits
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
    std::vector<Impl::Ended> reported = mImpl->take();
    const uint64 unheard = net::internal::unheardMonitorEnds();
    const bool lookThrough = !mImpl->looked || unheard != mImpl->unheardLookedAt;
    if (reported.empty() && !lookThrough)
    {
        return;
    }
    mImpl->looked = true;
    mImpl->unheardLookedAt = unheard;
    internal::ConnectionRecords released;
    registry->lock();
    try
    {
        std::vector<qelSocketTcp*> ended;
        if (lookThrough)
        {
            qelListUInt64 ids = registry->getAll();
            for (uint32 i = 0; i < ids.size(); ++i)
            {
                qelSocketTcp* socket = endedSocket(registry->get(ids.get(i)));
                if (socket != nullptr)
                {
                    ended.push_back(socket);
                }
            }
        }
        else
        {
            for (const Impl::Ended& report : reported)
            {
                // The record still there and still holding that monitor: then the monitor is alive.
                qelConnection* record = registry->get(report.socket);
                if (record == nullptr || record->getMonitor() != report.monitor)
                {
                    continue;
                }
                qelSocketTcp* socket = endedSocket(record);
                if (socket != nullptr && std::find(ended.begin(), ended.end(), socket) == ended.end())
                {
                    ended.push_back(socket);
                }
            }
        }
        internal::setPassCollector(registry, &released);
        for (qelSocketTcp* socket : ended)
        {
            notifier->onSocketCleanup(socket);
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
