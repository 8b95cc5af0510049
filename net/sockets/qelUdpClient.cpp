/*
 * Tracks peers of a bound UDP socket as connections keyed by address and port. The data monitor
 * thread delivers datagrams to onDataReceived, which finds or creates the peer's record under the
 * registry's lock, restarts its idle timer, then hands the bytes on outside the lock. The time-out
 * monitor looks every 100 ms and reports idle records through onConnectionTimeout, which deletes
 * them with notice. stopService stops both threads before closing the socket and deleting the
 * records.
 */
#include "qelUdpClient.h"

#include "qelConnection.h"
#include "qelILockable.h"
#include "qelPlatformThread.h"
#include "internal/qelScopeHold.h"

namespace QELLIB
{
namespace net
{
namespace udp
{
namespace
{
// How often the time-out monitor looks: the limit is in whole seconds, so expiry stays prompt.
constexpr int TIMEOUT_UPDATE_MS = 100;

void stop(qelThread* thread)
{
    if (thread != nullptr)
    {
        thread->stopThread();
    }
}
} // namespace

// By default only one peer is tracked at a time.
qelUdpClient::qelUdpClient() : qelUdpClient(1)
{
}

qelUdpClient::qelUdpClient(uint32 maxConnections) : mMaxConnections(maxConnections)
{
    mDataMonitor.setDataNotifier(this);
    mDataMonitor.setSocket(&getSocket());
    mTimeoutMonitor.setConnectionHandler(&mConnections);
    mTimeoutMonitor.setTimeoutNotifier(this);
    mTimeoutMonitor.setUpdateTime(TIMEOUT_UPDATE_MS);
}

qelUdpClient::~qelUdpClient()
{
    platform::thread::ForcedEndHeldOff heldOff; // it stops threads and closes sockets
    // false: no onConnectionDeleted hook runs while the client is being destroyed.
    stopService(false);
}

void qelUdpClient::setMaxIdleTime(int seconds)
{
    mTimeoutMonitor.setMaxIdleTime(seconds);
}

int qelUdpClient::getMaxIdleTime()
{
    return mTimeoutMonitor.getMaxIdleTime();
}

void qelUdpClient::onDataReceived(qelSocket* /*socket*/, unsigned char* data, uint32 length,
                                  const qelIpAddress& address, int port)
{
    // An empty datagram neither creates a record nor restarts any idle timer.
    if (length == 0)
    {
        return;
    }
    // Only the id leaves the locked block, so the delivery below touches no record a time-out may
    // delete meanwhile.
    uint64 id = 0;
    {
        QELLIB::internal::ScopeHold<qelILockable> hold(mConnections);
        qelConnection* connection = mConnections.get(address, port);
        if (connection != nullptr)
        {
            connection->getIdleTimer().startTimer();
            id = connection->getId();
        }
        else if (mConnections.getSize() < mMaxConnections)
        {
            // A UDP peer's record has no socket or monitor of its own: it is just an address and
            // port. With mMaxConnections 3 and three records, a fourth peer's datagram falls to
            // the drop below, while known peers still get through.
            connection = new qelConnection(nullptr, nullptr, address, port);
            connection->getIdleTimer().startTimer();
            mConnections.add(connection);
            id = connection->getId();
            // The creation hook runs under the lock, before that datagram's data is delivered.
            onConnectionCreated(id);
        }
        else
        {
            return; // full: dropped without a word
        }
    }
    // Delivered with no lock held.
    onConnectionDataReceived(id, data, length);
}

void qelUdpClient::onConnectionTimeout(uint64 id)
{
    deleteConnection(id, true);
}

void qelUdpClient::startService(const qelIpAddress& address, int port)
{
    if (!getSocket().bindSocket(address, port))
    {
        return;
    }
    if (mDataMonitor.getThread() != nullptr)
    {
        mDataMonitor.getThread()->startThread();
    }
    if (mTimeoutMonitor.getThread() != nullptr)
    {
        mTimeoutMonitor.getThread()->startThread();
    }
}

bool qelUdpClient::isServiceRunning()
{
    return mDataMonitor.getThread() != nullptr && mDataMonitor.getThread()->isRunning();
}

qelConnectionHandler& qelUdpClient::getConnections()
{
    return mConnections;
}

void qelUdpClient::stopService()
{
    stopService(true);
}

void qelUdpClient::stopService(bool notify)
{
    stop(mDataMonitor.getThread());
    stop(mTimeoutMonitor.getThread());
    getSocket().close();
    deleteConnections(notify);
}

void qelUdpClient::deleteConnections(bool notify)
{
    QELLIB::internal::ScopeHold<qelILockable> hold(mConnections);
    if (mConnections.getSize() == 0)
    {
        return;
    }
    const qelListUInt64 ids = mConnections.getAll();
    for (uint32 i = 0; i < ids.size(); ++i)
    {
        if (mConnections.get(ids.get(i)) != nullptr)
        {
            deleteConnection(ids.get(i), notify);
        }
    }
}

void qelUdpClient::deleteConnection(uint64 id, bool notify)
{
    QELLIB::internal::ScopeHold<qelILockable> hold(mConnections);
    // A connection already gone (a flush between the time-out pass and its report) is not
    // reported twice.
    if (mConnections.get(id) == nullptr)
    {
        return;
    }
    if (notify)
    {
        // The hook runs before the record is deleted, while the lock is still held, so it can
        // still look the record up by id.
        onConnectionDeleted(id);
    }
    mConnections.del(id);
}
} // namespace udp
} // namespace net
} // namespace QELLIB
