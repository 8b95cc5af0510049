/*
 * Wires the data monitor to this client, as its data and connection notifier, and to the client's
 * own socket. startClient connects, starts the monitor thread and registers one record under the
 * registry's lock. stopClient stops the thread, closes the socket and deletes every record; the
 * destructor calls it too.
 */
#include "qelTcpClient.h"

#include "qelConnection.h"
#include "qelListUInt64.h"
#include "qelPlatformThread.h"
#include "qelThread.h"

namespace QELLIB
{
namespace net
{
namespace tcp
{
qelTcpClient::qelTcpClient()
{
    mMonitor.setDataNotifier(this);
    mMonitor.setConnectionNotifier(this);
    mMonitor.setSocket(&getSocket());
}

qelTcpClient::~qelTcpClient()
{
    platform::thread::ForcedEndHeldOff heldOff; // it stops threads and closes sockets
    stopClient();
}

void qelTcpClient::startClient(const qelIpAddress& address, int port)
{
    qelSocketTcp& socket = getSocket();
    socket.setReuseAddr(true);
    socket.setSocketBlocking(true);
    // A failed connect returns before the thread starts, so nothing is registered and
    // isClientRunning() stays false.
    if (!socket.connectToServer(address, port))
    {
        return;
    }
    if (mMonitor.getThread() != nullptr)
    {
        mMonitor.getThread()->startThread();
    }
    mConnections.lock();
    // The lock is taken by hand, so if the record's construction or the hook throws, the catch
    // unlocks before rethrowing and the registry is not left locked.
    try
    {
        mConnections.add(new qelConnection(&socket, &mMonitor, address, port));
        onConnectionEstablished(&socket);
    }
    catch (...)
    {
        mConnections.unlock();
        throw;
    }
    mConnections.unlock();
}

bool qelTcpClient::isClientRunning()
{
    return mMonitor.getThread() != nullptr && mMonitor.getThread()->isRunning();
}

qelConnectionHandler& qelTcpClient::getConnections()
{
    return mConnections;
}

void qelTcpClient::stopClient()
{
    if (mMonitor.getThread() != nullptr)
    {
        mMonitor.getThread()->stopThread();
    }
    getSocket().close();
    mConnections.lock();
    // Ids are taken as a list first, then each record is deleted by id while the lock is held.
    qelListUInt64 ids = mConnections.getAll();
    for (uint32 i = 0; i < ids.size(); ++i)
    {
        mConnections.del(ids.get(i));
    }
    mConnections.unlock();
}
} // namespace tcp
} // namespace net
} // namespace QELLIB
