#pragma once
// A TCP (stream) socket over IPv4: listen, accept, connect, send and receive bytes, shut down, ask
// for the peer and probe whether the connection still holds. The constructor opens the platform
// socket (id -1 when that fails, for instance before the sockets are started). Closing shuts a
// connected socket down in both directions first; destroying it only closes it.

#include "qelIpAddress.h"
#include "qelNetProtocol.h"
#include "qelSocket.h"
#include "qelTcpIo.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
namespace tcp
{
class QEL_API qelSocketTcp : public qelSocket
{
public:
    qelSocketTcp();
    qelSocketTcp(const qelSocketTcp& other) = delete;
    qelSocketTcp& operator=(const qelSocketTcp& other) = delete;
    ~qelSocketTcp() override;

    // writeData(data, length): the address and port are not used.
    int writeData(unsigned char* data, int length, const qelIpAddress& address, int port) override;
    // The peer's address and port (0.0.0.0 and -1 when unknown), then readData(buffer, size).
    int readData(unsigned char* buffer, int size, qelIpAddress& address, int& port) override;
    qelNetProtocol getProtocol() override;                         // TCP
    bool supportProtocol(const qelNetProtocol& protocol) override; // true for TCP only
    // shutdownIO(Both) when isConnected(), then the socket's close.
    void close() override;

    // Waits for a connection (blocking unless the socket is non-blocking); the new socket holds the
    // accepted connection and belongs to the caller. Null when accepting fails.
    virtual qelSocketTcp* acceptClient();
    // Listens with the platform's largest backlog; may be called again on a listening socket.
    virtual bool listenToClient();
    // Connects in blocking mode; on success the mode set before comes back, on failure the socket
    // stays blocking.
    virtual bool connectToServer(const qelIpAddress& address, int port);
    // Receive, Send, or both for any other value (0 included).
    virtual bool shutdownIO(qelTcpIo direction);
    // The peer's address and port; false, 0.0.0.0 and -1 when the platform cannot tell.
    virtual bool getRemoteBinding(qelIpAddress& address, int& port);
    // The peer's port, or -1.
    virtual int getRemotePortNumber();
    // The peer's address, or 0.0.0.0.
    virtual qelIpAddress getRemoteIp();
    // isConnectedToPeer() || isPeerConnected(); false for id 0.
    virtual bool isConnected();
    // Whether a send of zero bytes succeeds; false for id 0.
    virtual bool isConnectedToPeer();
    // Whether the peer has not closed, tested without taking any byte; false for id 0.
    virtual bool isPeerConnected();

    // One send of length bytes: the count sent, or -1.
    int writeData(unsigned char* data, int length);
    // One receive of up to size bytes: the count, 0 when the peer has closed, -1 on an error. A
    // non-blocking socket answers 0 without receiving when nothing is pending.
    int readData(unsigned char* buffer, int size);

private:
    struct Accepted
    {
    };
    // Holds an accepted connection; opens nothing.
    qelSocketTcp(Accepted, sint32 socketId);

    // The socket's states right now, all false when the platform cannot tell.
    void checkSets(bool& readable, bool& writable, bool& failed);
};
} // namespace tcp
} // namespace net
} // namespace QELLIB
