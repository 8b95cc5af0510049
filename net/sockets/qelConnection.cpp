/*
 * Stores a connection record's fields and keeps one process-wide count of socket replacements.
 * setSocket raises the count, and connectionSocketChanges reads it, so that a registry can tell
 * when its index of records by socket is out of date. The other accessors store and return their
 * fields without checks.
 */
#include "qelConnection.h"

#include "qelNumbers.h"
#include "internal/qelConnectionChanges.h"

#include <atomic>

namespace QELLIB
{
namespace net
{
namespace
{
// Starts at 0 and only grows; the release increment pairs with the acquire load, so a reader that
// sees the new count also sees the socket stored before it.
std::atomic<uint64> gSocketChanges{0};
} // namespace

namespace internal
{
uint64 connectionSocketChanges()
{
    return gSocketChanges.load(std::memory_order_acquire);
}
} // namespace internal

qelConnection::qelConnection(tcp::qelSocketTcp* socket, qelSocketMonitor* monitor, const qelIpAddress& address,
                             int port)
    : mId(qelNumbers::getInstance().getNextSequenceNumber()), mSocket(socket), mMonitor(monitor), mAddress(address),
      mPort(port), mUserData(nullptr)
{
    mLifetime.startTimer();
    mIdle.startTimer();
}

qelConnection::~qelConnection()
{
    mLifetime.stopTimer();
    mIdle.stopTimer();
}

void qelConnection::setSocket(tcp::qelSocketTcp* socket)
{
    mSocket = socket;
    // Counted even when the same pointer is set again, so a registry rebuilds its socket index at
    // its next look-up by socket.
    gSocketChanges.fetch_add(1, std::memory_order_release);
}

tcp::qelSocketTcp* qelConnection::getSocket()
{
    return mSocket;
}

void qelConnection::setMonitor(qelSocketMonitor* monitor)
{
    mMonitor = monitor;
}

qelSocketMonitor* qelConnection::getMonitor()
{
    return mMonitor;
}

void qelConnection::setIp(const qelIpAddress& address)
{
    mAddress = address;
}

const qelIpAddress& qelConnection::getIp() const
{
    return mAddress;
}

qelIpAddress& qelConnection::getIp()
{
    return mAddress;
}

void qelConnection::setPort(int port)
{
    mPort = port;
}

const int& qelConnection::getPort() const
{
    return mPort;
}

int& qelConnection::getPort()
{
    return mPort;
}

uint64 qelConnection::getId() const
{
    return mId;
}

double qelConnection::getLifetime()
{
    mLifetime.stopTimer();
    return mLifetime.getTimer();
}

qelTimer& qelConnection::getIdleTimer()
{
    return mIdle;
}

void qelConnection::setUserData(void* data)
{
    mUserData = data;
}

void* qelConnection::getUserData()
{
    return mUserData;
}

bool qelConnection::operator==(const qelConnection& other) const
{
    // The id is left out, so two records with different ids but the same monitor, socket, port and
    // address compare equal.
    return mMonitor == other.mMonitor && mSocket == other.mSocket && mPort == other.mPort && mAddress == other.mAddress;
}

bool qelConnection::operator!=(const qelConnection& other) const
{
    return !(*this == other);
}

bool qelConnection::operator<(const qelConnection& /*other*/) const
{
    // Under this order every record is equivalent to every other, so an ordered set keyed on it
    // would hold only one record.
    return false;
}
} // namespace net
} // namespace QELLIB
