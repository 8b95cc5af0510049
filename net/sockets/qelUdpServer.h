#pragma once
// An abstract UDP server: a UDP peer (see qelUdpClient) that keeps a connection for up to
// 4,294,967,295 senders and can send one datagram to all of them.
//
// With the maximum idle time at 0 (the default) connections never expire, so every new sender
// adds a record that stays until the service stops: a server facing untrusted senders sets a
// maximum idle time.
//
// As for the client, the class that implements the hooks calls stopService(false) in its own
// destructor; the base destructors' stops come too late for its hooks.

#include "qelTypes.h"
#include "qelUdpClient.h"

namespace QELLIB
{
namespace net
{
namespace udp
{
class QEL_API qelUdpServer : public qelUdpClient
{
public:
    // Up to 4,294,967,295 connections; threads created, not started; time-out checks every 100 ms.
    qelUdpServer();
    // flushConnections(false) first; no hook is called.
    ~qelUdpServer() override;

    qelUdpServer(const qelUdpServer&) = delete;
    qelUdpServer& operator=(const qelUdpServer&) = delete;

    // Sends the bytes as one datagram to every connection in registration order, under the
    // registry's lock, skipping the connection with this id unless includeSender is true. Send
    // results are ignored.
    void echo(uint64 id, bool includeSender, unsigned char* data, int length);

protected:
    // Deletes every connection, with onConnectionDeleted for each when notify is true.
    void flushConnections(bool notify);
};
} // namespace udp
} // namespace net
} // namespace QELLIB
