/*
 * Implements the shared part of qelSocket on top of the platform network layer: closing, binding,
 * the local name, the pending-byte count, socket options and the start and end of the platform's
 * sockets. Every call reads the atomic id afresh through socketId(), so a close on another thread
 * shows at once as id 0. The option setters and getters go through the small helpers below, which
 * pack each value in the layout the platform expects. Every platform failure becomes a plain
 * result (false, 0, -1 or the null address) rather than an error the caller sees.
 */
#include "qelSocket.h"

#include "qelPlatformNet.h"
#include "qelPlatformThread.h"

namespace QELLIB
{
namespace net
{
namespace
{
namespace pnet = platform::net;

// Socket options travel in the platform's layouts: BOOL options as one byte, linger as two 16-bit
// fields, time-outs as milliseconds in the first of two 32-bit words, buffer sizes as 32 bits.
struct LingerRecord
{
    uint16 onOff;
    uint16 seconds;
};

// initializeSockets compares the granted version with this one exactly; any other granted version
// counts as a failure and the start is undone.
constexpr uint16 REQUESTED_VERSION = 0x0202; // 2.2, low byte major

void setFlagOption(sint32 socket, sint32 name, bool on)
{
    const unsigned char value = on ? 1 : 0;
    pnet::setSocketOption(socket, pnet::SOCKET_LEVEL, name, &value, sizeof value);
}

bool getFlagOption(sint32 socket, sint32 name)
{
    unsigned char value = 0;
    sint32 length = sizeof value;
    // A failed query answers false, so a caller cannot tell an option that is off from one the
    // platform could not report.
    if (pnet::getSocketOption(socket, pnet::SOCKET_LEVEL, name, &value, length) != 0)
    {
        return false;
    }
    return value != 0;
}

void setTimeOption(sint32 socket, sint32 name, int milliseconds)
{
    const uint32 words[2] = {static_cast<uint32>(milliseconds), 0};
    pnet::setSocketOption(socket, pnet::SOCKET_LEVEL, name, words, sizeof words);
}

int getTimeOption(sint32 socket, sint32 name)
{
    uint32 words[2] = {0, 0};
    sint32 length = sizeof words;
    if (pnet::getSocketOption(socket, pnet::SOCKET_LEVEL, name, words, length) != 0)
    {
        return 0;
    }
    return static_cast<int>(words[0]);
}

void setSizeOption(sint32 socket, sint32 name, int bytes)
{
    const sint32 value = bytes;
    pnet::setSocketOption(socket, pnet::SOCKET_LEVEL, name, &value, sizeof value);
}

int getSizeOption(sint32 socket, sint32 name)
{
    sint32 value = 0;
    sint32 length = sizeof value;
    if (pnet::getSocketOption(socket, pnet::SOCKET_LEVEL, name, &value, length) != 0)
    {
        return 0;
    }
    return value;
}

// False (record all zero) when the platform cannot tell.
bool getLinger(sint32 socket, LingerRecord& record)
{
    // The record is cleared before the query so that a failed query leaves both fields 0, which
    // the linger getters then report and setLingerOnOff writes back.
    record = LingerRecord{0, 0};
    sint32 length = sizeof record;
    return pnet::getSocketOption(socket, pnet::SOCKET_LEVEL, pnet::OPTION_LINGER, &record, length) == 0;
}

void setLinger(sint32 socket, const LingerRecord& record)
{
    pnet::setSocketOption(socket, pnet::SOCKET_LEVEL, pnet::OPTION_LINGER, &record, sizeof record);
}

bool bindTo(sint32 socket, const qelIpAddress& address, int port)
{
    pnet::SocketAddress where;
    where.address = address.toInetAddress();
    where.port = static_cast<uint16>(port);
    return pnet::bindSocket(socket, where) == 0;
}
} // namespace

qelSocket::qelSocket(sint32 socketId) : mSocketId(socketId), mBlocking(true)
{
}

qelSocket::~qelSocket()
{
    platform::thread::ForcedEndHeldOff heldOff; // the close may block
    // Not the virtual close(): a TCP socket's shutdown is no part of the destruction.
    qelSocket::close();
}

void qelSocket::close()
{
    // One of several threads closing at once closes the platform socket.
    const sint32 id = mSocketId.exchange(0, std::memory_order_acq_rel);
    // An id of -1, left by a failed creation, is not 0, so it still reaches closeSocket; the
    // stored id is 0 afterwards in either case.
    if (id != 0)
    {
        pnet::closeSocket(id);
    }
}

bool qelSocket::isClosed()
{
    return socketId() == 0;
}

uint32 qelSocket::getPendingReadBufferSize()
{
    uint32 pending = 0;
    // The platform writes the count into pending; a failed query reports 0, the same as nothing
    // pending.
    if (pnet::ioctlSocket(socketId(), pnet::IOCTL_FIONREAD, pending) != 0)
    {
        return 0;
    }
    return pending;
}

void qelSocket::setSocketId(int id)
{
    mSocketId.store(id, std::memory_order_release);
}

int qelSocket::getSocketId()
{
    return socketId();
}

bool qelSocket::getLocalBinding(qelIpAddress& address, int& port)
{
    pnet::SocketAddress name;
    if (pnet::getSocketName(socketId(), name) != 0)
    {
        address = qelIpAddress::NullAddress;
        port = -1;
        return false;
    }
    address.fromBinary(&name.address);
    port = name.port;
    return true;
}

int qelSocket::getLocalPortNumber()
{
    qelIpAddress address;
    int port = -1;
    getLocalBinding(address, port);
    return port;
}

qelIpAddress qelSocket::getLocalIp()
{
    qelIpAddress address;
    int port = -1;
    getLocalBinding(address, port);
    return address;
}

void qelSocket::setDebug(bool on)
{
    setFlagOption(socketId(), pnet::OPTION_DEBUG, on);
}

void qelSocket::setReuseAddr(bool on)
{
    setFlagOption(socketId(), pnet::OPTION_REUSEADDR, on);
}

void qelSocket::setKeepAlive(bool on)
{
    setFlagOption(socketId(), pnet::OPTION_KEEPALIVE, on);
}

void qelSocket::setLingerOnOff(bool on)
{
    const sint32 id = socketId();
    LingerRecord record;
    // If the query fails, the record stays {0, 0}, so switching lingering on then sets it with 0
    // seconds.
    getLinger(id, record);
    record.onOff = on ? 1 : 0;
    setLinger(id, record);
}

void qelSocket::setLingerSeconds(int seconds)
{
    LingerRecord record{0, 0};
    // Zero or a negative count leaves the record {0, 0}, which switches lingering off. Counts
    // above 65535 keep only their low 16 bits: 70000 seconds are stored as 4464.
    if (seconds > 0)
    {
        record.onOff = 1;
        record.seconds = static_cast<uint16>(seconds);
    }
    setLinger(socketId(), record);
}

void qelSocket::setSocketBlocking(bool blocking)
{
    // The platform's flag means non-blocking, the inverse of the argument. mBlocking changes only
    // when the platform accepts the call, so getSocketBlocking keeps showing the last mode that
    // was actually set.
    uint32 nonBlocking = blocking ? 0 : 1;
    if (pnet::ioctlSocket(socketId(), pnet::IOCTL_FIONBIO, nonBlocking) == 0)
    {
        mBlocking.store(blocking, std::memory_order_release);
    }
}

void qelSocket::setSendTimeout(int milliseconds)
{
    setTimeOption(socketId(), pnet::OPTION_SNDTIMEO, milliseconds);
}

void qelSocket::setReceiveTimeout(int milliseconds)
{
    setTimeOption(socketId(), pnet::OPTION_RCVTIMEO, milliseconds);
}

void qelSocket::setSendBufSize(int bytes)
{
    setSizeOption(socketId(), pnet::OPTION_SNDBUF, bytes);
}

void qelSocket::setReceiveBufSize(int bytes)
{
    setSizeOption(socketId(), pnet::OPTION_RCVBUF, bytes);
}

bool qelSocket::getDebug()
{
    return getFlagOption(socketId(), pnet::OPTION_DEBUG);
}

bool qelSocket::getReuseAddr()
{
    return getFlagOption(socketId(), pnet::OPTION_REUSEADDR);
}

bool qelSocket::getKeepAlive()
{
    return getFlagOption(socketId(), pnet::OPTION_KEEPALIVE);
}

int qelSocket::getSendBufSize()
{
    return getSizeOption(socketId(), pnet::OPTION_SNDBUF);
}

int qelSocket::getReceiveBufSize()
{
    return getSizeOption(socketId(), pnet::OPTION_RCVBUF);
}

bool qelSocket::getSocketBlocking()
{
    return isBlocking();
}

int qelSocket::getLingerSeconds()
{
    LingerRecord record;
    getLinger(socketId(), record);
    // The seconds field is returned even when lingering is off.
    return record.seconds;
}

bool qelSocket::getLingerOnOff()
{
    LingerRecord record;
    getLinger(socketId(), record);
    return record.onOff == 1;
}

int qelSocket::getSendTimeout()
{
    return getTimeOption(socketId(), pnet::OPTION_SNDTIMEO);
}

int qelSocket::getReceiveTimeout()
{
    return getTimeOption(socketId(), pnet::OPTION_RCVTIMEO);
}

bool qelSocket::bindSocket(const qelNetworkInterface& networkInterface, int port)
{
    return bindTo(socketId(), networkInterface.ipAddress, port);
}

bool qelSocket::bindSocket(const qelNetworkInterface& networkInterface)
{
    return bindTo(socketId(), networkInterface.ipAddress, 0);
}

bool qelSocket::bindSocket(const qelIpAddress& address)
{
    return bindTo(socketId(), address, 0);
}

bool qelSocket::bindSocket(const qelIpAddress& address, int port)
{
    return bindTo(socketId(), address, port);
}

bool qelSocket::bindSocket(int port)
{
    return bindTo(socketId(), qelIpAddress::AnyAddress, port);
}

bool qelSocket::initializeSockets()
{
    uint16 granted = 0;
    uint16 highest = 0;
    // granted receives the version the platform agreed to, and highest receives the highest
    // version it supports; only granted is checked.
    if (pnet::startup(REQUESTED_VERSION, granted, highest) != 0)
    {
        return false;
    }
    if (granted != REQUESTED_VERSION)
    {
        // A start that succeeded with another version is ended here, so a false result leaves no
        // start for cleanupSockets to end.
        pnet::cleanup();
        return false;
    }
    return true;
}

bool qelSocket::cleanupSockets()
{
    return pnet::cleanup() == 0;
}
} // namespace net
} // namespace QELLIB
