/*
 * Builds the server on the UDP peer: the constructor lifts the connection limit and the destructor
 * flushes the registry without hooks. echo copies the registry's ids under its lock and writes the
 * bytes once per matching record through the peer's one socket. flushConnections hands the
 * deletion to the peer's deleteConnections.
 */
#include "qelUdpServer.h"

#include "qelConnection.h"
#include "qelPlatformThread.h"

namespace QELLIB
{
namespace net
{
namespace udp
{
namespace
{
// The largest uint32, given to the peer as its limit, so the client's one-connection rule does not
// bind the server.
constexpr uint32 MAX_CONNECTIONS = 0xFFFFFFFFu;
} // namespace

qelUdpServer::qelUdpServer() : qelUdpClient(MAX_CONNECTIONS)
{
}

qelUdpServer::~qelUdpServer()
{
    platform::thread::ForcedEndHeldOff heldOff; // it stops threads and closes sockets
    flushConnections(false);
}

void qelUdpServer::echo(uint64 id, bool includeSender, unsigned char* data, int length)
{
    qelConnectionHandler& connections = getConnections();
    connections.lock();
    try
    {
        if (connections.getSize() > 0)
        {
            // A copy of the ids, looked up one by one; a null result from get skips that id.
            const qelListUInt64 ids = connections.getAll();
            for (uint32 i = 0; i < ids.size(); ++i)
            {
                qelConnection* connection = connections.get(ids.get(i));
                if (connection != nullptr && (includeSender || connection->getId() != id))
                {
                    getSocket().writeData(data, length, connection->getIp(), connection->getPort());
                }
            }
        }
    }
    catch (...)
    {
        // The lock is also released when a write throws, so a failing send does not leave the
        // registry locked for the monitor threads.
        connections.unlock();
        throw;
    }
    connections.unlock();
}

void qelUdpServer::flushConnections(bool notify)
{
    deleteConnections(notify);
}
} // namespace udp
} // namespace net
} // namespace QELLIB
