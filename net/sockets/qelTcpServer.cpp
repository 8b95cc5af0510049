/*
 * Runs the server's connection lifecycle. The listener thread reports each kept client through
 * onConnectionAccepted, which registers it with its own data monitor and points that monitor's end
 * at the cleanup monitor. The cleanup monitor reports ended connections through onSocketCleanup,
 * which flushes each one. Registry changes happen under mConnections' lock. Stopping monitors and
 * closing sockets happen in releaseConnections after the lock is dropped, except for a record
 * handed to a running cleanup pass. stopServer closes the listening socket, stops both threads and
 * flushes whatever is left.
 */
#include "qelTcpServer.h"

#include "qelConnection.h"
#include "qelILockable.h"
#include "qelListUInt64.h"
#include "qelPlatformThread.h"
#include "qelThread.h"
#include "internal/qelMonitorEnd.h"
#include "internal/qelScopeHold.h"
#include "internal/qelTcpRelease.h"

namespace QELLIB
{
namespace net
{
namespace tcp
{
qelTcpServer::qelTcpServer()
{
    mListener.setListenerNotifier(this);
    mListener.setSocket(&getSocket());
    mCleanupMonitor.setConnectionHandler(&mConnections);
    mCleanupMonitor.setCleanupNotifier(this);
}

qelTcpServer::~qelTcpServer()
{
    platform::thread::ForcedEndHeldOff heldOff; // it stops threads and closes sockets
    stopServer();
}

void qelTcpServer::startServer(const qelIpAddress& address, int port)
{
    qelSocketTcp& socket = getSocket();
    socket.setReuseAddr(true);
    socket.setSocketBlocking(true);
    // A failed bind returns before either thread starts, so isServerRunning() stays false.
    if (!socket.bindSocket(address, port))
    {
        return;
    }
    // Listening already here (the listener listens again on each pass), so a client may connect as
    // soon as the server has started.
    socket.listenToClient();
    if (mListener.getThread() != nullptr)
    {
        mListener.getThread()->startThread();
    }
    if (mCleanupMonitor.getThread() != nullptr)
    {
        mCleanupMonitor.getThread()->startThread();
    }
}

bool qelTcpServer::isServerRunning()
{
    return mListener.getThread() != nullptr && mListener.getThread()->isRunning();
}

qelConnectionHandler& qelTcpServer::getConnections()
{
    return mConnections;
}

void qelTcpServer::addConnection(qelSocketTcp* client)
{
    // The lock is held for the whole call, so the record is registered before the monitor thread
    // starts and both hooks run under it.
    QELLIB::internal::ScopeHold<qelILockable> hold(mConnections);
    qelTcpDataMonitor* monitor = new qelTcpDataMonitor();
    monitor->setDataNotifier(this);
    monitor->setConnectionNotifier(this);
    monitor->setSocket(client);
    qelIpAddress address;
    // The record gets whatever address and port getRemoteBinding leaves; the port starts at -1.
    int port = -1;
    client->getRemoteBinding(address, port);
    mConnections.add(new qelConnection(client, monitor, address, port));
    net::internal::MonitorEndListener* ends = internal::endListenerOf(mCleanupMonitor);
    // The end listener is set before the thread starts, so even an immediate end of the monitor
    // reaches the cleanup monitor.
    net::internal::setEndListener(*monitor, ends);
    // A monitor whose thread did not start is reported as ended: its connection goes at the next pass.
    if (monitor->getThread() == nullptr || !monitor->getThread()->startThread())
    {
        ends->monitorEnded(monitor, client);
    }
    onClientConnected(client);
    onConnectionEstablished(client);
}

void qelTcpServer::echo(qelSocketTcp* sender, bool includeSender, unsigned char* data, int length)
{
    QELLIB::internal::ScopeHold<qelILockable> hold(mConnections);
    if (mConnections.getSize() == 0)
    {
        return;
    }
    qelListUInt64 ids = mConnections.getAll();
    for (uint32 i = 0; i < ids.size(); ++i)
    {
        qelConnection* record = mConnections.get(ids.get(i));
        // Records without a socket are skipped; results of writeData are not checked.
        if (record == nullptr || record->getSocket() == nullptr)
        {
            continue;
        }
        // The sender is matched by socket pointer, so a null sender excludes nobody.
        if (includeSender || record->getSocket() != sender)
        {
            record->getSocket()->writeData(data, length);
        }
    }
}

void qelTcpServer::flushConnection(qelSocketTcp* socket)
{
    internal::ConnectionRecords records;
    {
        QELLIB::internal::ScopeHold<qelILockable> hold(mConnections);
        qelConnection* record = mConnections.get(socket);
        if (record == nullptr)
        {
            return;
        }
        // The record is taken out before deciding who releases it. Inside a cleanup pass,
        // collectForPass takes it for that pass, which releases it after unlocking; otherwise it
        // is released here.
        mConnections.remove(record->getId());
        if (internal::collectForPass(&mConnections, record))
        {
            return;
        }
        records.push_back(record);
    }
    // Released after the lock is dropped, so the waits of stopping the monitor and closing the
    // socket don't hold the registry.
    internal::releaseConnections(records);
}

void qelTcpServer::flushConnections()
{
    internal::ConnectionRecords records;
    {
        QELLIB::internal::ScopeHold<qelILockable> hold(mConnections);
        qelListUInt64 ids = mConnections.getAll();
        for (uint32 i = 0; i < ids.size(); ++i)
        {
            qelConnection* record = mConnections.get(ids.get(i));
            if (record != nullptr)
            {
                mConnections.remove(record->getId());
                records.push_back(record);
            }
        }
    }
    internal::releaseConnections(records);
}

void qelTcpServer::stopServer()
{
    // Closing first makes the listener's blocking accept return; otherwise stopThread would wait
    // on it.
    getSocket().close();
    qelThread* listener = mListener.getThread();
    qelThread* cleanup = mCleanupMonitor.getThread();
    // Both asked at once: their graces overlap.
    if (listener != nullptr)
    {
        listener->requestStop();
    }
    if (cleanup != nullptr)
    {
        cleanup->requestStop();
    }
    if (listener != nullptr)
    {
        listener->stopThread();
    }
    if (cleanup != nullptr)
    {
        cleanup->stopThread();
    }
    // Runs after the cleanup thread has ended, so no pass collects records meanwhile and every
    // remaining connection is released here.
    flushConnections();
}

void qelTcpServer::onSocketCleanup(qelSocketTcp* client)
{
    flushConnection(client);
}

void qelTcpServer::onConnectionAccepted(qelSocketTcp* client)
{
    addConnection(client);
}
} // namespace tcp
} // namespace net
} // namespace QELLIB
