#pragma once
// An abstract TCP client: one connected socket, one data monitor thread that hands what arrives to
// onDataReceived and reports the end of the connection through the disconnection hooks, and one
// record in the registry while connected. Bytes travel unchanged, without framing. The application
// derives, implements the hooks and calls startClient.
//
// There is no cleanup monitor: once the socket is closed (typically by the application in a
// disconnection hook) the data monitor ends and isClientRunning() turns false, and the record stays
// until stopClient(). The hooks run on the data monitor thread with no lock, except
// onConnectionEstablished, which runs in startClient under the registry's lock. stopClient is
// called without holding that lock and never from the client's own hooks.
//
// A class deriving from the client calls stopClient() in its own destructor: the call in this
// destructor comes after the derived part is gone, while the data monitor may still call its hooks.
//
// Not restartable: stopClient closes the socket, so a later startClient fails. Not copyable.

#include "qelConnectionHandler.h"
#include "qelIpAddress.h"
#include "qelSocketDataMonitor.h"
#include "qelSocketTcp.h"
#include "qelTcpClientServerBase.h"
#include "qelTcpDataMonitor.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
namespace tcp
{
class QEL_API qelTcpClient : public qelTcpClientServerBase,
                             public virtual qelSocketDataMonitor::IDataNotifier,
                             public virtual qelTcpDataMonitor::IConnectionNotifier
{
public:
    // Opens the socket and wires the data monitor to it; nothing runs yet.
    qelTcpClient();
    // stopClient(), then the registry, the data monitor and the socket go.
    ~qelTcpClient() override;

    qelTcpClient(const qelTcpClient&) = delete;
    qelTcpClient& operator=(const qelTcpClient&) = delete;

    // Once connected, under the registry's lock, with the client's socket.
    virtual void onConnectionEstablished(qelSocketTcp* socket) = 0;

    // Reuse-address on, blocking, connect; on success starts the data monitor, registers the
    // connection and calls onConnectionEstablished; on failure nothing else happens.
    void startClient(const qelIpAddress& address, int port);
    // Whether the data monitor thread runs.
    bool isClientRunning();
    // The registry: one record while connected; a record from it is valid only while its lock is
    // held.
    qelConnectionHandler& getConnections();
    // Stops the data monitor thread, closes the socket and deletes every record.
    void stopClient();

private:
    qelTcpDataMonitor mMonitor;
    qelConnectionHandler mConnections;
};
} // namespace tcp
} // namespace net
} // namespace QELLIB
