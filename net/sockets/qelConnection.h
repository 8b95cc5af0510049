#pragma once
// One connection of a TCP server or client or of a UDP peer, as its registry (qelConnectionHandler)
// holds it: a process-wide id, the socket and data monitor (both null for UDP), the peer's address
// and port, a lifetime timer and an idle timer, and a pointer for the application.
//
// Built and registered by a server, client or peer, which also deletes it; applications reach it
// through the registry and use it only while they hold the registry's lock. The record owns
// nothing: destroying it stops its timers and leaves socket, monitor and user data alone.

#include "qelIpAddress.h"
#include "qelTimer.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
class qelSocketMonitor;

namespace tcp
{
class qelSocketTcp;
}

class QEL_API qelConnection
{
public:
    // Takes the next process-wide sequence number as the id and starts both timers; socket and
    // monitor are not owned.
    qelConnection(tcp::qelSocketTcp* socket, qelSocketMonitor* monitor, const qelIpAddress& address, int port);
    // Stops both timers; releases nothing.
    virtual ~qelConnection();

    qelConnection(const qelConnection&) = delete;
    qelConnection& operator=(const qelConnection&) = delete;

    virtual void setSocket(tcp::qelSocketTcp* socket);
    virtual tcp::qelSocketTcp* getSocket();
    virtual void setMonitor(qelSocketMonitor* monitor);
    virtual qelSocketMonitor* getMonitor();
    // Copies the address.
    virtual void setIp(const qelIpAddress& address);
    // The stored address itself.
    virtual const qelIpAddress& getIp() const;
    virtual qelIpAddress& getIp();
    virtual void setPort(int port);
    // The stored port itself.
    virtual const int& getPort() const;
    virtual int& getPort();
    // Unique in the process, increasing, never 0.
    virtual uint64 getId() const;
    // Seconds since construction (stops the lifetime timer, which adds what passed, and reads it).
    virtual double getLifetime();
    // The timer the UDP peers restart for every datagram and the time-out monitor reads.
    virtual qelTimer& getIdleTimer();
    // The application's pointer, not owned; null at first.
    virtual void setUserData(void* data);
    virtual void* getUserData();
    // Same monitor, socket, port and address; the id is not compared.
    virtual bool operator==(const qelConnection& other) const;
    virtual bool operator!=(const qelConnection& other) const;
    // False for every pair: records have no order.
    virtual bool operator<(const qelConnection& other) const;

private:
    uint64 mId;
    tcp::qelSocketTcp* mSocket; // not owned
    qelSocketMonitor* mMonitor; // not owned
    qelIpAddress mAddress;
    int mPort;
    qelTimer mLifetime;
    qelTimer mIdle;
    void* mUserData; // not owned
};
} // namespace net
} // namespace QELLIB
