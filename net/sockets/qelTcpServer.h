#pragma once
// An abstract multi-client TCP server. A listener thread accepts connections and asks
// onConnectionRequest whether to keep each one (a refused client is closed at once); every kept
// connection gets a data monitor thread of its own and a record in the registry, and the server
// owns its socket, monitor and record. Bytes travel unchanged, without framing. The application
// derives, implements the hooks and calls startServer.
//
// A connection ends when its socket is closed, typically by the application in a disconnection
// hook: its data monitor then ends and the cleanup monitor releases it within about 100 ms. A
// connection whose socket is never closed stays registered until the server stops.
//
// Threads and locks: onConnectionRequest runs on the listener thread with no lock; onClientConnected
// and onConnectionEstablished run on the listener thread under the registry's lock, while the
// connection's data monitor may already deliver; onDataReceived and the disconnection hooks run on
// the connection's data monitor thread with no lock. stopServer, flushConnections and
// flushConnection are called without holding the registry's lock and never from a hook of the
// connection concerned (the stop would wait for the calling thread).
//
// A class deriving from the server calls stopServer() in its own destructor: the call in this
// destructor comes after the derived part is gone, while monitor threads may still call its hooks.
//
// Not restartable: stopServer closes the socket, so a later startServer fails. Not copyable.

#include "qelConnectionHandler.h"
#include "qelIpAddress.h"
#include "qelSocketDataMonitor.h"
#include "qelSocketTcp.h"
#include "qelTcpCleanupMonitor.h"
#include "qelTcpClientServerBase.h"
#include "qelTcpDataMonitor.h"
#include "qelTcpListener.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
namespace tcp
{
class QEL_API qelTcpServer : public qelTcpClientServerBase,
                             public virtual qelTcpListener::IListenerNotifier,
                             public virtual qelSocketDataMonitor::IDataNotifier,
                             public virtual qelTcpDataMonitor::IConnectionNotifier,
                             public virtual qelTcpCleanupMonitor::ICleanupNotifier
{
public:
    // Opens the socket and wires the listener and the cleanup monitor to it; nothing runs yet.
    qelTcpServer();
    // stopServer(), then the registry, the cleanup monitor, the listener and the socket go.
    ~qelTcpServer() override;

    qelTcpServer(const qelTcpServer&) = delete;
    qelTcpServer& operator=(const qelTcpServer&) = delete;

    // A connection was registered: called right after onClientConnected, with the client's socket,
    // on the thread that added it (the listener thread) under the registry's lock.
    virtual void onConnectionEstablished(qelSocketTcp* client) = 0;
    // A connection was registered: called first, with the client's socket, on the thread that added
    // it (the listener thread) under the registry's lock; its data monitor has been started and may
    // deliver already. The place to set options such as a send time-out.
    virtual void onClientConnected(qelSocketTcp* client) = 0;

    // Reuse-address on, blocking, bind; when the bind succeeds it listens and the listener and
    // cleanup threads start, otherwise nothing starts and isServerRunning() stays false.
    void startServer(const qelIpAddress& address, int port);
    // Whether the listener thread runs.
    bool isServerRunning();
    // The registry of the server's connections; a record from it is valid only while its lock is
    // held.
    qelConnectionHandler& getConnections();
    // Registers an accepted client, starts its data monitor and runs the two connect hooks, all
    // under the registry's lock. A monitor whose thread does not start is released by the next
    // cleanup pass, which closes the client.
    void addConnection(qelSocketTcp* client);
    // Under the registry's lock sends the bytes with one blocking send to every registered
    // connection in registration order, skipping the sender's unless includeSender; results are
    // ignored. The lock keeps sockets from being released meanwhile and echoes from interleaving,
    // at a cost: a peer that stops reading blocks echo, and with it accepting, cleanup and
    // stopServer. A server echoing to untrusted peers sets a send time-out in onClientConnected.
    void echo(qelSocketTcp* sender, bool includeSender, unsigned char* data, int length);
    // Takes the socket's connection out of the registry and releases its monitor, socket and record;
    // nothing when the socket has none. Called from a cleanup pass it only takes the record out and
    // the pass releases it after unlocking.
    void flushConnection(qelSocketTcp* socket);
    // Takes every connection out of the registry, then asks all their monitors to stop and releases
    // each.
    void flushConnections();
    // Closes the socket (the listener's accept returns), stops the listener and cleanup threads,
    // then flushConnections(). A second call finds everything stopped.
    void stopServer();

    // flushConnection(client): the cleanup monitor's report of an ended connection.
    void onSocketCleanup(qelSocketTcp* client) override;
    // addConnection(client): the listener's report of a kept client.
    void onConnectionAccepted(qelSocketTcp* client) override;

private:
    qelTcpListener mListener;
    qelTcpCleanupMonitor mCleanupMonitor;
    qelConnectionHandler mConnections;
};
} // namespace tcp
} // namespace net
} // namespace QELLIB
