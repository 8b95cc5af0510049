#pragma once
// Releases a TCP server's ended connections: every 100 ms its thread looks at the connections whose
// data monitor has ended since its last pass (its loop is over, as after the socket was closed, or
// its thread never started) while still watching the record's socket, and hands each socket to the
// cleanup notifier under the registry's lock. A record the notifier takes out of the registry
// during that call is released by the pass once it has unlocked: all their monitors are asked to
// stop first, then each is stopped and deleted, its socket closed and deleted and the record
// deleted, so any number of ended connections go in about 100 ms.
//
// The server's own data monitors tell this monitor when they end, so a pass looks up only those
// and a pass with none takes no lock. Monitors that nobody told it about (a registry filled by
// other code) are found by a look through the whole registry, made at the first pass and after
// any such monitor in the process has ended.
//
// The loop ends when its stop is requested or when no notifier or no registry is set. Neither is
// owned. The owner starts it with getThread()->startThread(); the destructor stops it. Not copyable.

#include "qelIRunnable.h"
#include "qelThread.h"
#include "qelTypes.h"

#include <atomic>
#include <memory>

namespace QELLIB
{
namespace net
{
class qelConnectionHandler;

namespace internal
{
class MonitorEndListener;
}
namespace tcp
{
class qelSocketTcp;
class qelTcpCleanupMonitor;
namespace internal
{
// What the server sets on each data monitor it makes, so that the monitor's end reaches this one.
net::internal::MonitorEndListener* endListenerOf(qelTcpCleanupMonitor& monitor);
} // namespace internal

class QEL_API qelTcpCleanupMonitor : public virtual qelIRunnable
{
public:
    // Called on the monitor's thread with the registry's lock held, once per ended connection.
    class QEL_API ICleanupNotifier
    {
    public:
        // The socket of a connection whose data monitor has ended.
        virtual void onSocketCleanup(qelSocketTcp* socket) = 0;
        virtual ~ICleanupNotifier();
    };

    static constexpr uint32 PERIOD = 100; // milliseconds slept before each pass

    qelTcpCleanupMonitor(); // no notifier, no registry; the thread is created, not started
    // Stops the thread without limit, then deletes it.
    ~qelTcpCleanupMonitor() override;

    qelTcpCleanupMonitor(const qelTcpCleanupMonitor&) = delete;
    qelTcpCleanupMonitor& operator=(const qelTcpCleanupMonitor&) = delete;

    // The monitor's thread (null only when it could not be allocated).
    virtual qelThread* getThread();
    virtual void setCleanupNotifier(ICleanupNotifier* notifier);       // not owned
    virtual void setConnectionHandler(qelConnectionHandler* registry); // not owned
    virtual ICleanupNotifier* getCleanupNotifier();
    virtual qelConnectionHandler* getConnectionHandler();

private:
    struct Impl;
    friend net::internal::MonitorEndListener* internal::endListenerOf(qelTcpCleanupMonitor& monitor);

    void run() override;
    // One pass: collects the ended connections, notifies, then releases what was taken out.
    void cleanUp(ICleanupNotifier* notifier, qelConnectionHandler* registry);

    std::atomic<ICleanupNotifier*> mNotifier;
    std::atomic<qelConnectionHandler*> mRegistry;
    qelThread* mThread;          // owned
    std::unique_ptr<Impl> mImpl; // the ended monitors reported since the last pass
};
} // namespace tcp
} // namespace net
} // namespace QELLIB
