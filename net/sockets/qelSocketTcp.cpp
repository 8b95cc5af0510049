/*
 * Implements the TCP socket on the platform net layer. The constructors either open a new IPv4
 * stream socket or wrap an id returned by accept, and every call goes through socketId(). The read
 * and write that take an address fit the base class's datagram-style interface onto a connected
 * stream. The connection checks combine a zero-byte send with a poll and a peek, so none of them
 * takes bytes from the stream.
 */
#include "qelSocketTcp.h"

#include "qelPlatformNet.h"

namespace QELLIB
{
namespace net
{
namespace tcp
{
namespace
{
namespace pnet = platform::net;

// The platform takes the largest signed 32-bit backlog as its maximum.
constexpr sint32 LARGEST_BACKLOG = 2147483647;
} // namespace

// Protocol 0 lets the platform pick the default protocol for a stream socket.
qelSocketTcp::qelSocketTcp() : qelSocket(pnet::createSocket(pnet::AF_INET_FAMILY, pnet::STREAM_TYPE, 0))
{
}

qelSocketTcp::qelSocketTcp(Accepted, sint32 socketId) : qelSocket(socketId)
{
}

qelSocketTcp::~qelSocketTcp() = default;

int qelSocketTcp::writeData(unsigned char* data, int length, const qelIpAddress& /*address*/, int /*port*/)
{
    return writeData(data, length);
}

int qelSocketTcp::readData(unsigned char* buffer, int size, qelIpAddress& address, int& port)
{
    // A stream has one fixed peer, so the peer is looked up on each read. If the lookup fails, the
    // address is NullAddress and the port -1, and the read still runs.
    getRemoteBinding(address, port);
    return readData(buffer, size);
}

qelNetProtocol qelSocketTcp::getProtocol()
{
    return qelNetProtocol(qelNetProtocol::TCP);
}

bool qelSocketTcp::supportProtocol(const qelNetProtocol& protocol)
{
    return protocol == qelNetProtocol::TCP;
}

void qelSocketTcp::close()
{
    if (isConnected())
    {
        shutdownIO(qelTcpIo(qelTcpIo::Both));
    }
    qelSocket::close();
}

qelSocketTcp* qelSocketTcp::acceptClient()
{
    const sint32 accepted = pnet::acceptSocket(socketId(), nullptr);
    if (accepted == pnet::INVALID_SOCKET_ID)
    {
        return nullptr;
    }
    pnet::SocketAddress local;
    // An accepted id whose local name cannot be read is closed here, so no half-made socket
    // reaches the caller.
    if (pnet::getSocketName(accepted, local) != 0)
    {
        pnet::closeSocket(accepted);
        return nullptr;
    }
    return new qelSocketTcp(Accepted(), accepted);
}

bool qelSocketTcp::listenToClient()
{
    return pnet::listenSocket(socketId(), LARGEST_BACKLOG) == 0;
}

bool qelSocketTcp::connectToServer(const qelIpAddress& address, int port)
{
    const bool wasBlocking = isBlocking();
    if (!wasBlocking)
    {
        setSocketBlocking(true);
    }
    pnet::SocketAddress where;
    where.address = address.toInetAddress();
    where.port = static_cast<uint16>(port);
    if (pnet::connectSocket(socketId(), where) != 0)
    {
        return false;
    }
    if (!wasBlocking)
    {
        setSocketBlocking(false);
    }
    return true;
}

bool qelSocketTcp::shutdownIO(qelTcpIo direction)
{
    sint32 how = pnet::SHUTDOWN_BOTH;
    if (direction == qelTcpIo::Receive)
    {
        how = pnet::SHUTDOWN_RECEIVE;
    }
    else if (direction == qelTcpIo::Send)
    {
        how = pnet::SHUTDOWN_SEND;
    }
    return pnet::shutdownSocket(socketId(), how) == 0;
}

bool qelSocketTcp::getRemoteBinding(qelIpAddress& address, int& port)
{
    pnet::SocketAddress peer;
    if (pnet::getPeerName(socketId(), peer) != 0)
    {
        address = qelIpAddress::NullAddress;
        port = -1;
        return false;
    }
    address.fromBinary(&peer.address);
    port = peer.port;
    return true;
}

int qelSocketTcp::getRemotePortNumber()
{
    qelIpAddress address;
    int port = -1;
    getRemoteBinding(address, port);
    return port;
}

qelIpAddress qelSocketTcp::getRemoteIp()
{
    qelIpAddress address;
    int port = -1;
    getRemoteBinding(address, port);
    return address;
}

bool qelSocketTcp::isConnected()
{
    if (socketId() == 0)
    {
        return false;
    }
    return isConnectedToPeer() || isPeerConnected();
}

bool qelSocketTcp::isConnectedToPeer()
{
    const sint32 id = socketId();
    if (id == 0)
    {
        return false;
    }
    // A send of nothing fails once this side can no longer send.
    unsigned char nothing = 0;
    // Zero bytes put nothing on the wire; only the error result counts as not connected.
    return pnet::sendBytes(id, &nothing, 0, 0) != pnet::SOCKET_ERROR_RESULT;
}

bool qelSocketTcp::isPeerConnected()
{
    const sint32 id = socketId();
    if (id == 0)
    {
        return false;
    }
    bool readable = false;
    bool writable = false;
    bool failed = false;
    checkSets(readable, writable, failed);
    // Not readable means no close and no data is waiting, so a readable peer name is taken as
    // still connected.
    if (!readable)
    {
        pnet::SocketAddress peer;
        return pnet::getPeerName(id, peer) == 0;
    }
    if (getPendingReadBufferSize() > 0)
    {
        return true;
    }
    // Readable with nothing pending: the peer's close (0) or an error, unless a byte came meanwhile.
    unsigned char first = 0;
    // PEEK_FLAG leaves the byte in the stream, so a later readData still gets it. A result of 0
    // (the peer's close) or -1 (an error) counts as not connected.
    return pnet::receiveBytes(id, &first, 1, pnet::PEEK_FLAG) > 0;
}

int qelSocketTcp::writeData(unsigned char* data, int length)
{
    return pnet::sendBytes(socketId(), data, length, 0);
}

int qelSocketTcp::readData(unsigned char* buffer, int size)
{
    // Here a 0 from a non-blocking socket means nothing is pending, not a close. A blocking read
    // returns 0 only when the peer has closed.
    if (!isBlocking() && getPendingReadBufferSize() == 0)
    {
        return 0;
    }
    return pnet::receiveBytes(socketId(), buffer, size, 0);
}

void qelSocketTcp::checkSets(bool& readable, bool& writable, bool& failed)
{
    if (pnet::pollSocket(socketId(), 0, readable, writable, failed) == pnet::SOCKET_ERROR_RESULT)
    {
        readable = false;
        writable = false;
        failed = false;
    }
}
} // namespace tcp
} // namespace net
} // namespace QELLIB
