/*
 * Implements the UDP socket on the platform net layer. Each write builds a destination from the
 * given address and port and sends one datagram; each read receives one datagram together with its
 * sender.
 */
#include "qelSocketUdp.h"

#include "qelPlatformNet.h"

namespace QELLIB
{
namespace net
{
namespace udp
{
namespace pnet = platform::net;

qelSocketUdp::qelSocketUdp()
    : qelSocket(pnet::createSocket(pnet::AF_INET_FAMILY, pnet::DATAGRAM_TYPE, pnet::UDP_PROTOCOL))
{
}

qelSocketUdp::~qelSocketUdp() = default;

int qelSocketUdp::writeData(unsigned char* data, int length, const qelIpAddress& address, int port)
{
    pnet::SocketAddress to;
    to.address = address.toInetAddress();
    // The port is cut to 16 bits, so 65537 becomes 1.
    to.port = static_cast<uint16>(port);
    return pnet::sendBytesTo(socketId(), data, length, 0, to);
}

int qelSocketUdp::readData(unsigned char* buffer, int size, qelIpAddress& address, int& port)
{
    int received = 0;
    pnet::SocketAddress from;
    if (isBlocking() || getPendingReadBufferSize() > 0)
    {
        received = pnet::receiveBytesFrom(socketId(), buffer, size, 0, &from);
    }
    // A non-blocking read that was skipped leaves received at 0 and ends here too, so the sender
    // is reset rather than left stale.
    if (received <= 0)
    {
        address = qelIpAddress::NullAddress;
        port = 0;
        return received;
    }
    address.fromBinary(&from.address);
    port = from.port;
    return received;
}

qelNetProtocol qelSocketUdp::getProtocol()
{
    return qelNetProtocol(qelNetProtocol::UDP);
}

bool qelSocketUdp::supportProtocol(const qelNetProtocol& protocol)
{
    return protocol == qelNetProtocol::UDP;
}
} // namespace udp
} // namespace net
} // namespace QELLIB
