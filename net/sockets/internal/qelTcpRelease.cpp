/*
 * Lets a cleanup pass gather the records that a registry gives up on its thread, instead of
 * releasing them under that registry's lock. The pass runs in a fixed order: setPassCollector with
 * a vector, then collectForPass calls while the lock is held, then setPassCollector with null,
 * then releaseConnections after unlocking. The state is thread-local, so a removal on any other
 * thread is never collected.
 */
#include "qelTcpRelease.h"

#include "qelConnection.h"
#include "qelSocketMonitor.h"
#include "qelSocketTcp.h"
#include "qelThread.h"

namespace QELLIB
{
namespace net
{
namespace tcp
{
namespace internal
{
namespace
{
// Both fields are null outside a pass.
struct PassCollector
{
    const qelConnectionHandler* registry;
    ConnectionRecords* records;
};

// Only the cleanup monitor's thread sets it, and only while it holds the registry's lock.
thread_local PassCollector tPass = {nullptr, nullptr};
} // namespace

void setPassCollector(const qelConnectionHandler* registry, ConnectionRecords* records)
{
    // The registry is dropped together with the records, so no registry pointer lingers once the
    // pass ends.
    tPass.registry = records != nullptr ? registry : nullptr;
    tPass.records = records;
}

bool collectForPass(const qelConnectionHandler* registry, qelConnection* record)
{
    // A removal by another registry, or on a thread with no pass, is refused so that the caller
    // releases that record at once.
    if (tPass.records == nullptr || tPass.registry != registry)
    {
        return false;
    }
    tPass.records->push_back(record);
    return true;
}

void releaseConnections(ConnectionRecords& records)
{
    for (qelConnection* record : records)
    {
        qelSocketMonitor* monitor = record->getMonitor();
        // This round only asks each thread to stop, so all the threads wind down together and the
        // stopThread waits in the next round overlap.
        if (monitor != nullptr && monitor->getThread() != nullptr)
        {
            monitor->getThread()->requestStop();
        }
    }
    for (qelConnection* record : records)
    {
        qelSocketMonitor* monitor = record->getMonitor();
        if (monitor != nullptr)
        {
            if (monitor->getThread() != nullptr)
            {
                monitor->getThread()->stopThread();
            }
            delete monitor;
        }
        // The socket is closed only after the monitor that watched it has been stopped and
        // deleted.
        qelSocketTcp* socket = record->getSocket();
        if (socket != nullptr)
        {
            socket->close();
            delete socket;
        }
        delete record;
    }
    // Drops the pointers to the deleted records so that the vector can serve the next pass.
    records.clear();
}
} // namespace internal
} // namespace tcp
} // namespace net
} // namespace QELLIB
