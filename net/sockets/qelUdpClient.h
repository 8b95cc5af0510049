#pragma once
// An abstract UDP peer that turns datagrams into virtual connections. Every address and port that
// sends to the peer becomes a connection (a qelConnection without socket or monitor) in the peer's
// registry; each datagram restarts its idle timer and reaches onConnectionDataReceived with its id.
// A connection idle for longer than the maximum idle time is deleted by the time-out monitor,
// which checks every 100 ms, so it goes within about 0.1 s of its limit. The client keeps at most
// one connection: datagrams of other senders are dropped without any hook while it has one.
// Empty datagrams create no connection and reach no hook.
//
// The maximum idle time is 0 at first, and then connections never expire: every new sender adds
// a record that stays until the service stops. A peer facing untrusted senders sets a maximum
// idle time.
//
// Threads: the data monitor runs onConnectionCreated (under the registry's lock) and
// onConnectionDataReceived (without a lock); the time-out monitor runs onConnectionDeleted (under
// the lock). A hook must not stop or destroy its peer; the application calls stopService without
// holding the registry's lock. A stopped peer cannot start again: its socket is closed.
//
// The class that implements the hooks calls stopService(false) in its own destructor: the stop
// here in the base destructor comes after the application's part is gone, while the monitor
// threads may still call its hooks.

#include "qelConnectionHandler.h"
#include "qelConnectionTimeoutMonitor.h"
#include "qelIpAddress.h"
#include "qelSocketDataMonitor.h"
#include "qelTypes.h"
#include "qelUdpClientServerBase.h"

namespace QELLIB
{
namespace net
{
namespace udp
{
class QEL_API qelUdpClient : public qelUdpClientServerBase,
                             public virtual qelUdpClientServerBase::IConnectionCallBack,
                             public virtual qelSocketDataMonitor::IDataNotifier,
                             public virtual qelConnectionTimeoutMonitor::ITimeoutNotifier
{
public:
    // At most one connection; threads created, not started; time-out checks every 100 ms.
    qelUdpClient();
    // stopService(false), without hooks; then releases monitors, registry and socket.
    ~qelUdpClient() override;

    qelUdpClient(const qelUdpClient&) = delete;
    qelUdpClient& operator=(const qelUdpClient&) = delete;

    // Seconds a connection may stay idle; 0 or less: never expires. Any thread, at any time: the
    // next check uses it.
    virtual void setMaxIdleTime(int seconds);
    // The maximum idle time as last set, 0 at first.
    virtual int getMaxIdleTime();
    // A new sender's connection was added; on the data monitor thread, under the registry's lock.
    virtual void onConnectionCreated(uint64 id) = 0;
    // The connection is about to be deleted (expiry or stopService); under the registry's lock.
    virtual void onConnectionDeleted(uint64 id) = 0;

    // Finds or creates the sender's connection and hands the datagram on.
    void onDataReceived(qelSocket* socket, unsigned char* data, uint32 length, const qelIpAddress& address,
                        int port) override;
    // Deletes the idle connection, with onConnectionDeleted.
    void onConnectionTimeout(uint64 id) override;

    // Binds the socket; when that succeeds starts both monitors, otherwise nothing starts.
    void startService(const qelIpAddress& address, int port);
    // Whether the data monitor thread runs.
    bool isServiceRunning();
    // The registry of connections; its records are valid only while its lock is held.
    qelConnectionHandler& getConnections();
    // stopService(true).
    void stopService();

protected:
    // A peer that keeps at most maxConnections connections.
    explicit qelUdpClient(uint32 maxConnections);

    // Stops the data monitor, then the time-out monitor, closes the socket and deletes every
    // connection, with onConnectionDeleted for each when notify is true.
    void stopService(bool notify);
    // Deletes every connection, under the registry's lock.
    void deleteConnections(bool notify);
    // Deletes the connection with this id when it is still registered, under the registry's lock.
    void deleteConnection(uint64 id, bool notify);

private:
    qelSocketDataMonitor mDataMonitor;
    qelConnectionHandler mConnections;
    qelConnectionTimeoutMonitor mTimeoutMonitor;
    const uint32 mMaxConnections;
};
} // namespace udp
} // namespace net
} // namespace QELLIB
