/*
 * Reports idle connections. Under the registry's lock, it reads each record's idle seconds and
 * collects the ids over the limit, then it calls the notifier for each id after the lock is
 * released. The notifier and the limit are atomic and read once per pass, so a change made during
 * a pass takes effect at the next one.
 */
#include "qelConnectionTimeoutMonitor.h"

#include "qelConnection.h"
#include "qelConnectionHandler.h"
#include "qelILockable.h"
#include "qelPlatformThread.h"
#include "internal/qelScopeHold.h"

#include <vector>

namespace QELLIB
{
namespace net
{
qelConnectionTimeoutMonitor::ITimeoutNotifier::~ITimeoutNotifier()
{
}

qelConnectionTimeoutMonitor::qelConnectionTimeoutMonitor() : mNotifier(nullptr), mMaxIdleTime(0)
{
}

qelConnectionTimeoutMonitor::~qelConnectionTimeoutMonitor()
{
    platform::thread::ForcedEndHeldOff heldOff; // the stop waits
    // The pass uses this class's members: stop before they go.
    if (getThread() != nullptr)
    {
        getThread()->stopThread();
    }
}

void qelConnectionTimeoutMonitor::onMainProcessor()
{
    // Read once into locals so that a setter on another thread cannot change them between the
    // check and their use.
    ITimeoutNotifier* const notifier = mNotifier.load();
    qelConnectionHandler* const handler = getConnectionHandler();
    const int maxIdle = mMaxIdleTime.load(std::memory_order_relaxed);
    if (notifier == nullptr || handler == nullptr || maxIdle <= 0)
    {
        return;
    }
    std::vector<uint64> expired;
    {
        // Held across getAll and every get, so the ids and their records stay consistent; the
        // re-entrant lock lets get enter it again.
        QELLIB::internal::ScopeHold<qelILockable> hold(*handler);
        const qelListUInt64 ids = handler->getAll();
        for (uint32 i = 0; i < ids.size(); ++i)
        {
            qelConnection* const record = handler->get(ids.get(i));
            // get is virtual and may answer null for a listed id; such ids are skipped.
            if (record == nullptr)
            {
                continue;
            }
            qelTimer& idle = record->getIdleTimer();
            idle.stopTimer();
            // Strictly greater: with a limit of 30, an idle time of 30.5 seconds is reported and
            // one of exactly 30.0 is not.
            if (idle.getTimer() > static_cast<double>(maxIdle))
            {
                // The id is kept rather than the pointer, because once the lock is free another
                // thread may delete the record.
                expired.push_back(ids.get(i));
            }
        }
    }
    // Without the lock: the notifier may lock the registry and delete the records.
    for (const uint64 id : expired)
    {
        // A slow notifier delays the next pass, since it runs on the monitor's own thread.
        notifier->onConnectionTimeout(id);
    }
}

void qelConnectionTimeoutMonitor::setTimeoutNotifier(ITimeoutNotifier* notifier)
{
    mNotifier.store(notifier);
}

qelConnectionTimeoutMonitor::ITimeoutNotifier* qelConnectionTimeoutMonitor::getTimeoutNotifier()
{
    return mNotifier.load();
}

void qelConnectionTimeoutMonitor::setMaxIdleTime(int seconds)
{
    mMaxIdleTime.store(seconds, std::memory_order_relaxed);
}

int qelConnectionTimeoutMonitor::getMaxIdleTime()
{
    return mMaxIdleTime.load(std::memory_order_relaxed);
}
} // namespace net
} // namespace QELLIB
