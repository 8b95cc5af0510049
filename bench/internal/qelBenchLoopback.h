#pragma once
// Plain loopback sockets for the network benchmarks' reference peers and clients: 127.0.0.1 only.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qelbench
{
// 127.0.0.1 at the port (0: any free port).
inline sockaddr_in loopback(int port)
{
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// A listening socket on a free port of 127.0.0.1 and that port; -1 when none could be made.
inline int listenOnLoopback(int& port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, SOMAXCONN) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        if (listener >= 0)
        {
            ::close(listener);
        }
        return -1;
    }
    port = ntohs(address.sin_port);
    return listener;
}

// Sends every byte; false when a send fails.
inline bool sendAll(int descriptor, const void* data, size_t length)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    while (length > 0)
    {
        const ssize_t count = ::send(descriptor, bytes, length, MSG_NOSIGNAL);
        if (count <= 0)
        {
            return false;
        }
        bytes += count;
        length -= static_cast<size_t>(count);
    }
    return true;
}

// Receives exactly length bytes; false when the stream ends or fails first.
inline bool receiveAll(int descriptor, void* data, size_t length)
{
    unsigned char* bytes = static_cast<unsigned char*>(data);
    while (length > 0)
    {
        const ssize_t count = ::recv(descriptor, bytes, length, 0);
        if (count <= 0)
        {
            return false;
        }
        bytes += count;
        length -= static_cast<size_t>(count);
    }
    return true;
}
} // namespace qelbench
