// 64-byte ping-pong over TCP on 127.0.0.1, blocking, one thread on each side of a connection:
// qelSocketTcp against raw descriptors and POCO's StreamSocket. With 8 threads, 8 connections run at
// once (each benchmark thread a client with its echo thread), so a lock shared by all sockets would
// show. The time is per round trip and connection (real time: the threads mostly wait).

#include "qelIpAddress.h"
#include "qelSocket.h"
#include "qelSocketTcp.h"
#include "internal/qelBenchTargets.h"

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <thread>

using namespace QELLIB;
using net::qelIpAddress;
using net::qelSocket;
using net::tcp::qelSocketTcp;

namespace
{
// Bytes per message in each direction; both sides keep looping until exactly this many have moved.
constexpr int MESSAGE = 64;

// Moves exactly MESSAGE bytes with the given one-call functions; false when the stream ends or fails.
template <class Receive>
bool receiveMessage(unsigned char* buffer, Receive receive)
{
    // A stream read may return fewer bytes than asked, so the loop asks for the rest: after a
    // 40-byte read the next call asks for 24 at buffer + 40.
    int got = 0;
    while (got < MESSAGE)
    {
        const int count = receive(buffer + got, MESSAGE - got);
        if (count <= 0)
        {
            return false;
        }
        got += count;
    }
    return true;
}

// The same loop for writes; a short send is followed by a send of the remainder, and a count of 0
// or less fails the message.
template <class Send>
bool sendMessage(unsigned char* buffer, Send send)
{
    int sent = 0;
    while (sent < MESSAGE)
    {
        const int count = send(buffer + sent, MESSAGE - sent);
        if (count <= 0)
        {
            return false;
        }
        sent += count;
    }
    return true;
}

// The echo side: answers each message until the stream ends.
template <class Receive, class Send>
void echo(Receive receive, Send send)
{
    // The echo ends on the first failed read or write, which the client's shutdown brings about
    // once timing is over.
    unsigned char buffer[MESSAGE];
    while (receiveMessage(buffer, receive) && sendMessage(buffer, send))
    {
    }
}

// Each iteration sends one message and waits for its echo into the same buffer, so one iteration
// is one round trip and items processed equal iterations.
template <class Receive, class Send>
void pingPong(benchmark::State& state, Receive receive, Send send)
{
    unsigned char buffer[MESSAGE];
    std::memset(buffer, 0x5A, sizeof buffer);
    for (auto _ : state)
    {
        if (!sendMessage(buffer, send) || !receiveMessage(buffer, receive))
        {
            state.SkipWithError("the connection broke");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

// Each benchmark thread runs this whole function, so under 8 threads each one makes its own
// listener and pair.
static void NetPingPong_Raw(benchmark::State& state)
{
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding to port 0 lets the system pick a free port, which getsockname reads back into
    // address for the connect below.
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        state.SkipWithError("no listener");
        return;
    }
    int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0 || ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        state.SkipWithError("no connection");
        return;
    }
    // The connect has already been queued against the backlog of 1, so one thread can connect
    // first and accept afterwards.
    int server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    // The client fails rather than hangs when the echo side stops answering.
    timeval wait{5, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    // These wrap a descriptor into the one-call functions the helpers take; MSG_NOSIGNAL keeps a
    // send to a closed peer from raising SIGPIPE.
    auto receiveOn = [](int descriptor) {
        return [descriptor](unsigned char* data, int size) {
            return static_cast<int>(::recv(descriptor, data, static_cast<size_t>(size), 0));
        };
    };
    auto sendOn = [](int descriptor) {
        return [descriptor](unsigned char* data, int size) {
            return static_cast<int>(::send(descriptor, data, static_cast<size_t>(size), MSG_NOSIGNAL));
        };
    };
    // The echo runs on its own thread on the server end while this thread plays the client; the
    // descriptors it uses are closed only after the join.
    std::thread echoer([&] { echo(receiveOn(server), sendOn(server)); });
    pingPong(state, receiveOn(client), sendOn(client));
    ::shutdown(client, SHUT_RDWR);
    // The shutdown above makes the echo's next recv return 0, so its loop ends and the join
    // returns.
    echoer.join();
    ::close(client);
    ::close(server);
}

// Sockets start before the inner block and are cleaned up after it, so every qelSocketTcp here is
// destroyed before cleanupSockets runs.
static void NetPingPong_QelSocketTcp(benchmark::State& state)
{
    if (!qelSocket::initializeSockets())
    {
        state.SkipWithError("sockets did not start");
        return;
    }
    {
        qelSocketTcp listener;
        qelSocketTcp client;
        std::unique_ptr<qelSocketTcp> server;
        if (listener.bindSocket(qelIpAddress::LocalHostAddress, 0) && listener.listenToClient() &&
            client.connectToServer(qelIpAddress::LocalHostAddress, listener.getLocalPortNumber()))
        {
            server.reset(listener.acceptClient());
            client.setReceiveTimeout(5000);
            client.setSendTimeout(5000);
        }
        // The listener is closed whether or not a connection was made; from here on only the
        // accepted socket is needed.
        listener.close();
        // server owns what acceptClient returned; a null server means some setup step failed, and
        // the run is skipped.
        if (!server)
        {
            state.SkipWithError("no connection");
        }
        else
        {
            auto receiveOn = [](qelSocketTcp& socket) {
                return [&socket](unsigned char* data, int size) { return socket.readData(data, size); };
            };
            auto sendOn = [](qelSocketTcp& socket) {
                return [&socket](unsigned char* data, int size) { return socket.writeData(data, size); };
            };
            std::thread echoer([&] { echo(receiveOn(*server), sendOn(*server)); });
            pingPong(state, receiveOn(client), sendOn(client));
            // Shutting down both directions ends the echo thread's read, so the join below
            // returns.
            client.shutdownIO(qelTcpIo(qelTcpIo::Both));
            echoer.join();
        }
    }
    qelSocket::cleanupSockets();
}

// Any POCO exception during setup, such as a failed bind or connect, lands in the outer catch and
// skips the run.
static void NetPingPong_PocoStreamSocket(benchmark::State& state)
{
    try
    {
        // Port 0 lets the system pick, and address().port() then gives the chosen port to the
        // connect.
        Poco::Net::ServerSocket listener(Poco::Net::SocketAddress("127.0.0.1", 0));
        Poco::Net::StreamSocket client;
        client.connect(Poco::Net::SocketAddress("127.0.0.1", listener.address().port()));
        Poco::Net::StreamSocket server = listener.acceptConnection();
        listener.close();
        client.setReceiveTimeout(Poco::Timespan(5, 0));
        client.setSendTimeout(Poco::Timespan(5, 0));
        // POCO reports errors by throwing; these wrappers turn any exception into -1, so the
        // shared loops see an ordinary failure and stop.
        auto receiveOn = [](Poco::Net::StreamSocket& socket) {
            return [&socket](unsigned char* data, int size) {
                try
                {
                    return socket.receiveBytes(data, size);
                }
                catch (...)
                {
                    return -1;
                }
            };
        };
        auto sendOn = [](Poco::Net::StreamSocket& socket) {
            return [&socket](unsigned char* data, int size) {
                try
                {
                    return socket.sendBytes(data, size);
                }
                catch (...)
                {
                    return -1;
                }
            };
        };
        std::thread echoer([&] { echo(receiveOn(server), sendOn(server)); });
        pingPong(state, receiveOn(client), sendOn(client));
        // The shutdown closes both directions, so the echo's receiveBytes returns 0 and its thread
        // ends before the join.
        client.shutdown();
        echoer.join();
    }
    catch (...)
    {
        state.SkipWithError("no connection");
    }
}

// The chained Threads calls register each benchmark twice, once with 1 thread and once with 8, and
// UseRealTime adds /real_time to the names the targets below use.
BENCHMARK(NetPingPong_Raw)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(NetPingPong_QelSocketTcp)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(NetPingPong_PocoStreamSocket)->UseRealTime()->Threads(1)->Threads(8);

// Each qel run is compared with both references at the same thread count, by their exact
// registered names.
QEL_BENCH_TARGET("64-byte ping-pong via qelSocketTcp, 1 pair", "NetPingPong_QelSocketTcp/real_time/threads:1",
                 "NetPingPong_Raw/real_time/threads:1", 1.1);
QEL_BENCH_TARGET("64-byte ping-pong via qelSocketTcp vs POCO's StreamSocket, 1 pair",
                 "NetPingPong_QelSocketTcp/real_time/threads:1", "NetPingPong_PocoStreamSocket/real_time/threads:1",
                 1.1);
QEL_BENCH_TARGET("64-byte ping-pong via qelSocketTcp, 8 pairs", "NetPingPong_QelSocketTcp/real_time/threads:8",
                 "NetPingPong_Raw/real_time/threads:8", 1.1);
QEL_BENCH_TARGET("64-byte ping-pong via qelSocketTcp vs POCO's StreamSocket, 8 pairs",
                 "NetPingPong_QelSocketTcp/real_time/threads:8", "NetPingPong_PocoStreamSocket/real_time/threads:8",
                 1.1);
