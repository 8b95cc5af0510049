#pragma once
// What every UDP peer holds: its one UDP socket, opened by the constructor (so the sockets must
// have been started, initializeSockets, before a peer is built) and closed by the destructor, and
// the hook through which the peer hands each datagram to the application.

#include "qelSocketUdp.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
namespace udp
{
class QEL_API qelUdpClientServerBase
{
public:
    // What a peer delivers its datagrams to.
    class QEL_API IConnectionCallBack
    {
    public:
        // One datagram of length bytes (never 0) from the connection with this id; called on the
        // peer's data monitor thread with no lock held. data is valid only during the call.
        virtual void onConnectionDataReceived(uint64 id, unsigned char* data, uint32 length) = 0;
        virtual ~IConnectionCallBack();
    };

    qelUdpClientServerBase();          // opens the socket
    virtual ~qelUdpClientServerBase(); // closes it

    qelUdpClientServerBase(const qelUdpClientServerBase&) = delete;
    qelUdpClientServerBase& operator=(const qelUdpClientServerBase&) = delete;

    // The peer's socket itself, shared by all its connections.
    qelSocketUdp& getSocket();

private:
    qelSocketUdp mSocket;
};
} // namespace udp
} // namespace net
} // namespace QELLIB
