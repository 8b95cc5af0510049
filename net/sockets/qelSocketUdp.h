#pragma once
// A UDP (datagram) socket over IPv4: sends one datagram to an address and port, receives one with
// its sender. The constructor opens the platform socket (id -1 when that fails, for instance before
// the sockets are started).

#include "qelIpAddress.h"
#include "qelNetProtocol.h"
#include "qelSocket.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
namespace udp
{
class QEL_API qelSocketUdp : public qelSocket
{
public:
    qelSocketUdp();
    qelSocketUdp(const qelSocketUdp& other) = delete;
    qelSocketUdp& operator=(const qelSocketUdp& other) = delete;
    ~qelSocketUdp() override;

    // One datagram of length bytes to the address and port: the count sent, or -1.
    int writeData(unsigned char* data, int length, const qelIpAddress& address, int port) override;
    // One datagram of up to size bytes and its sender: the count, or -1. A non-blocking socket
    // receives nothing while nothing is pending. When the result is 0 or -1 the sender is
    // NullAddress and port 0.
    int readData(unsigned char* buffer, int size, qelIpAddress& address, int& port) override;
    qelNetProtocol getProtocol() override;                         // UDP
    bool supportProtocol(const qelNetProtocol& protocol) override; // true for UDP only
};
} // namespace udp
} // namespace net
} // namespace QELLIB
