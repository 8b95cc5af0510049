#pragma once
// What a TCP server and a TCP client share: their own TCP socket, opened by the constructor, so the
// sockets must have been started (qelSocket::initializeSockets) before one is built. The destructor
// closes the socket (shut down in both directions when connected, then closed). Not copyable.

#include "qelSocketTcp.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
namespace tcp
{
class QEL_API qelTcpClientServerBase
{
public:
    qelTcpClientServerBase(); // opens the socket
    virtual ~qelTcpClientServerBase();

    qelTcpClientServerBase(const qelTcpClientServerBase&) = delete;
    qelTcpClientServerBase& operator=(const qelTcpClientServerBase&) = delete;

    // The server's listening socket or the client's connected one.
    qelSocketTcp& getSocket();

private:
    qelSocketTcp mSocket;
};
} // namespace tcp
} // namespace net
} // namespace QELLIB
