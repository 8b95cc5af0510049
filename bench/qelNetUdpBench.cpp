// UDP echo round trip on 127.0.0.1, 64-byte datagrams, one in flight: a client sends a datagram and
// waits for its echo. The echo side is a qelUdpServer subclass (a virtual connection per sender,
// data monitor thread), a plain blocking datagram loop on a thread, or POCO's UDPServer with one
// handler. The client is the same raw blocking socket for all three. Real time per round trip.

#include "qelConnection.h"
#include "qelConnectionHandler.h"
#include "qelIpAddress.h"
#include "qelSocket.h"
#include "qelUdpServer.h"
#include "internal/qelBenchTargets.h"

// POCO's UDP handler header uses these without including them.
#include <deque>
#include <map>

#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/UDPHandler.h>
#include <Poco/Net/UDPServer.h>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace QELLIB;
using net::qelConnection;
using net::qelConnectionHandler;
using net::qelIpAddress;
using net::qelSocket;
using net::udp::qelUdpServer;

namespace
{
constexpr int MESSAGE = 64;

// A UDP socket on 127.0.0.1 at a port the system picks; -1 when that fails.
int boundLoopbackSocket(sockaddr_in& address)
{
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (descriptor < 0 || ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        if (descriptor >= 0)
        {
            ::close(descriptor);
        }
        return -1;
    }
    return descriptor;
}

// Sends one datagram at a time to the echo side on port and waits for it to come back; a lost
// datagram ends the run with an error rather than hanging it.
void roundTrips(benchmark::State& state, int port)
{
    sockaddr_in own;
    const int client = boundLoopbackSocket(own);
    if (client < 0)
    {
        state.SkipWithError("no client socket");
        return;
    }
    timeval wait{1, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in server;
    std::memset(&server, 0, sizeof server);
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(static_cast<uint16_t>(port));
    unsigned char buffer[MESSAGE];
    std::memset(buffer, 0x5A, sizeof buffer);
    for (auto _ : state)
    {
        if (::sendto(client, buffer, MESSAGE, 0, reinterpret_cast<sockaddr*>(&server), sizeof server) != MESSAGE ||
            ::recv(client, buffer, sizeof buffer, 0) != MESSAGE)
        {
            state.SkipWithError("a datagram was lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    ::close(client);
}

// Answers every datagram to its sender's connection, as an application of the server would.
class EchoServer : public qelUdpServer
{
public:
    ~EchoServer() override { stopService(false); }

    void onConnectionCreated(uint64 /*id*/) override {}
    void onConnectionDeleted(uint64 /*id*/) override {}
    void onConnectionDataReceived(uint64 id, unsigned char* data, uint32 length) override
    {
        qelConnectionHandler& connections = getConnections();
        connections.lock();
        qelConnection* connection = connections.get(id);
        if (connection != nullptr)
        {
            getSocket().writeData(data, static_cast<int>(length), connection->getIp(), connection->getPort());
        }
        connections.unlock();
    }
};

// POCO's handler runs on a thread of its own and answers through a socket of its own: the server's
// socket is not reachable from a handler.
class PocoEchoHandler : public Poco::Net::UDPHandler
{
public:
    void processData(char* buffer) override
    {
        try
        {
            mSocket.sendTo(payload(buffer), payloadSize(buffer), address(buffer));
        }
        catch (...)
        {
        }
    }

private:
    Poco::Net::DatagramSocket mSocket{Poco::Net::SocketAddress("127.0.0.1", 0)};
};
} // namespace

static void NetUdpEcho_QelUdpServer(benchmark::State& state)
{
    if (!qelSocket::initializeSockets())
    {
        state.SkipWithError("sockets did not start");
        return;
    }
    {
        EchoServer server;
        server.setMaxIdleTime(60);
        server.startService(qelIpAddress::LocalHostAddress, 0);
        if (!server.isServiceRunning())
        {
            state.SkipWithError("the server did not start");
        }
        else
        {
            roundTrips(state, server.getSocket().getLocalPortNumber());
        }
    }
    qelSocket::cleanupSockets();
}

static void NetUdpEcho_PlainLoop(benchmark::State& state)
{
    sockaddr_in address;
    const int echoSocket = boundLoopbackSocket(address);
    if (echoSocket < 0)
    {
        state.SkipWithError("no echo socket");
        return;
    }
    // Bounded, so the loop sees the stop even if the waking datagram below is lost.
    timeval wait{0, 100000};
    ::setsockopt(echoSocket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::atomic<bool> stop{false};
    std::thread echoer([&] {
        unsigned char buffer[2048];
        while (!stop.load(std::memory_order_relaxed))
        {
            sockaddr_in from;
            socklen_t length = sizeof from;
            const ssize_t count =
                ::recvfrom(echoSocket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (count > 0)
            {
                ::sendto(echoSocket, buffer, static_cast<size_t>(count), 0, reinterpret_cast<sockaddr*>(&from), length);
            }
        }
    });
    roundTrips(state, ntohs(address.sin_port));
    // An empty datagram wakes the loop to see the stop.
    stop.store(true);
    const int waker = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ::sendto(waker, "", 0, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    echoer.join();
    ::close(waker);
    ::close(echoSocket);
}

static void NetUdpEcho_PocoUdpServer(benchmark::State& state)
{
    try
    {
        Poco::Net::UDPHandler::List handlers;
        handlers.push_back(new PocoEchoHandler);
        {
            Poco::Net::UDPServer server(handlers, Poco::Net::SocketAddress("127.0.0.1", 0));
            roundTrips(state, server.port());
        }
    }
    catch (...)
    {
        state.SkipWithError("the server did not start");
    }
}

BENCHMARK(NetUdpEcho_QelUdpServer)->UseRealTime();
BENCHMARK(NetUdpEcho_PlainLoop)->UseRealTime();
BENCHMARK(NetUdpEcho_PocoUdpServer)->UseRealTime();

QEL_BENCH_TARGET("UDP echo round trip, 64 bytes, via a qelUdpServer subclass vs a plain blocking echo thread",
                 "NetUdpEcho_QelUdpServer/real_time", "NetUdpEcho_PlainLoop/real_time", 1.1);
QEL_BENCH_TARGET("UDP echo round trip, 64 bytes, via a qelUdpServer subclass vs POCO's UDPServer",
                 "NetUdpEcho_QelUdpServer/real_time", "NetUdpEcho_PocoUdpServer/real_time", 1.5);
