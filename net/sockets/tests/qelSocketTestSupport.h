#pragma once
// What the socket tests share: the bound on every blocking wait, the error codes they expect, a
// fixture that balances the sockets' start-up, and connected TCP and UDP pairs on 127.0.0.1.

#include "qelIpAddress.h"
#include "qelSocket.h"
#include "qelSocketTcp.h"
#include "qelSocketUdp.h"
#include "qelTypes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace sockettest
{
using QELLIB::uint32;
using QELLIB::net::qelIpAddress;
using QELLIB::net::qelSocket;
using QELLIB::net::tcp::qelSocketTcp;
using QELLIB::net::udp::qelSocketUdp;

// Every blocking call of these tests ends within this time at the latest.
constexpr int BOUND_MS = 5000;

// The last errors the sockets report, in the library's numbering.
constexpr uint32 WSAEINVAL = 10022;
constexpr uint32 WSAEWOULDBLOCK = 10035;
constexpr uint32 WSAEMSGSIZE = 10040;
constexpr uint32 WSAECONNRESET = 10054;
constexpr uint32 WSAESHUTDOWN = 10058;
constexpr uint32 WSAECONNREFUSED = 10061;

inline std::string text(const qelIpAddress& address)
{
    return std::string(address.toString().c_str());
}

inline unsigned char* bytes(std::string& data)
{
    return reinterpret_cast<unsigned char*>(&data[0]);
}

// Polls a condition that another party makes true, until the time is up; the result is the
// condition's last value.
template <class Condition>
bool becomes(Condition condition, int timeoutMs = BOUND_MS)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Sends every byte, in as many sends as it takes; false when a send fails.
inline bool sendAll(qelSocketTcp& socket, std::string data)
{
    size_t sent = 0;
    while (sent < data.size())
    {
        const int count = socket.writeData(bytes(data) + sent, static_cast<int>(data.size() - sent));
        if (count <= 0)
        {
            return false;
        }
        sent += static_cast<size_t>(count);
    }
    return true;
}

// Bounds a socket's sends and receives.
inline void bound(qelSocket& socket)
{
    socket.setReceiveTimeout(BOUND_MS);
    socket.setSendTimeout(BOUND_MS);
}

// Adds three items to a list of pointers out of order and sorts it: the list then holds them in
// their order in memory and finds each where it stands.
template <class List, class Item>
void addOutOfOrderAndSort(List& list, Item (&items)[3])
{
    list.add(&items[2]);
    list.add(&items[0]);
    list.add(&items[1]);
    list.sort();
    for (uint32 i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(&items[i], list.get(i));
    }
    typename List::INDEX found;
    EXPECT_TRUE(list.find(&items[1], found));
    EXPECT_EQ(1u, found.index);
}

// Every test starts the sockets once and ends them once: the start-up count is process-wide.
class SocketsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mStarted = qelSocket::initializeSockets();
        ASSERT_TRUE(mStarted);
    }

    void TearDown() override
    {
        if (mStarted)
        {
            EXPECT_TRUE(qelSocket::cleanupSockets());
        }
    }

private:
    bool mStarted = false;
};

// A listener on 127.0.0.1, a client connected to it and the accepted server side; every wait of
// the three is bounded.
struct TcpPair
{
    qelSocketTcp listener;
    qelSocketTcp client;
    std::unique_ptr<qelSocketTcp> server;

    // receiveBuffer above 0 sizes the accepted socket's receive buffer (set on the listener, which
    // hands it on).
    bool open(int receiveBuffer = 0)
    {
        if (receiveBuffer > 0)
        {
            listener.setReceiveBufSize(receiveBuffer);
            client.setSendBufSize(receiveBuffer);
        }
        listener.setReceiveTimeout(BOUND_MS); // bounds the accept
        if (!listener.bindSocket(qelIpAddress::LocalHostAddress, 0) || !listener.listenToClient())
        {
            return false;
        }
        bound(client);
        if (!client.connectToServer(qelIpAddress::LocalHostAddress, listener.getLocalPortNumber()))
        {
            return false;
        }
        server.reset(listener.acceptClient());
        if (!server)
        {
            return false;
        }
        bound(*server);
        return true;
    }
};

// Two UDP sockets on 127.0.0.1: the sender sends datagrams to the receiver, whose receives are
// bounded.
struct UdpPair
{
    qelSocketUdp receiver;
    qelSocketUdp sender;

    bool open()
    {
        receiver.setReceiveTimeout(BOUND_MS);
        return receiver.bindSocket(qelIpAddress::LocalHostAddress, 0) &&
               sender.bindSocket(qelIpAddress::LocalHostAddress);
    }

    // What the write returns.
    int send(std::string data)
    {
        return sender.writeData(bytes(data), static_cast<int>(data.size()), qelIpAddress::LocalHostAddress,
                                receiver.getLocalPortNumber());
    }

    // True when the whole datagram went out.
    bool sendWhole(const std::string& data) { return send(data) == static_cast<int>(data.size()); }
};
} // namespace sockettest
