// A TCP server's work as its clients see it, on 127.0.0.1 with plain blocking clients: the round
// trip of a 64-byte echo, the echo throughput of a long stream, and short connections one after
// another (connect, 64-byte echo, close). The servers: a qelTcpServer subclass that echoes in its
// data hook, POCO's TCPServer with an echo connection, and a plain server with a blocking thread
// per connection. A paced run of 1,000 connections a second for 10 s reports how far the servers'
// connections and threads grow and how soon they come back after the last close.

#include "qelConnectionHandler.h"
#include "qelIpAddress.h"
#include "qelSocket.h"
#include "qelSocketTcp.h"
#include "qelTcpServer.h"
#include "internal/qelBenchLoopback.h"
#include "internal/qelBenchTargets.h"

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/TCPServer.h>
#include <Poco/Net/TCPServerConnection.h>
#include <Poco/Net/TCPServerConnectionFactory.h>
#include <Poco/Net/TCPServerParams.h>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace QELLIB;
using net::qelIpAddress;
using net::qelSocket;
using net::tcp::qelSocketTcp;

namespace
{
constexpr int MESSAGE = 64;
constexpr size_t STREAM_BYTES = 256u << 20;
constexpr size_t CHUNK = 64u << 10;
typedef std::chrono::steady_clock Clock;

using qelbench::loopback;
using qelbench::receiveAll;
using qelbench::sendAll;

// A plain blocking client connected to the port, or -1.
int connectTo(int port)
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    if (descriptor >= 0 && ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

int threadCount()
{
    int count = 0;
    if (DIR* folder = ::opendir("/proc/self/task"))
    {
        while (struct dirent* entry = ::readdir(folder))
        {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        ::closedir(folder);
    }
    return count;
}

// The library's server: echoes in its data hook and closes a connection when its peer is gone.
class EchoServer : public net::tcp::qelTcpServer
{
public:
    ~EchoServer() override { stopServer(); }

    bool onConnectionRequest(qelSocketTcp*) override { return true; }
    void onClientConnected(qelSocketTcp*) override {}
    void onConnectionEstablished(qelSocketTcp*) override {}
    void onDataReceived(qelSocket* socket, unsigned char* data, uint32 length, const qelIpAddress&, int) override
    {
        qelSocketTcp* tcp = static_cast<qelSocketTcp*>(socket);
        uint32 sent = 0;
        while (sent < length)
        {
            const int count = tcp->writeData(data + sent, static_cast<int>(length - sent));
            if (count <= 0)
            {
                return;
            }
            sent += static_cast<uint32>(count);
        }
    }
    void onPeerDisconnected(qelSocketTcp* socket) override { socket->close(); }
    void onDisconnectedFromPeer(qelSocketTcp* socket) override { socket->close(); }
    void onDisconnected(qelSocketTcp* socket) override { socket->close(); }
};

class PocoEcho : public Poco::Net::TCPServerConnection
{
public:
    using Poco::Net::TCPServerConnection::TCPServerConnection;
    void run() override
    {
        std::vector<char> buffer(CHUNK);
        try
        {
            for (;;)
            {
                const int count = socket().receiveBytes(buffer.data(), static_cast<int>(buffer.size()));
                if (count <= 0)
                {
                    return;
                }
                int sent = 0;
                while (sent < count)
                {
                    sent += socket().sendBytes(buffer.data() + sent, count - sent);
                }
            }
        }
        catch (...)
        {
        }
    }
};

// A listener thread that starts a detached echo thread per connection.
class PlainServer
{
public:
    PlainServer()
    {
        mListener = qelbench::listenOnLoopback(mPort);
        if (mListener < 0)
        {
            return;
        }
        mAccepting = std::thread([this] { accept(); });
    }
    ~PlainServer()
    {
        if (mListener >= 0)
        {
            ::shutdown(mListener, SHUT_RDWR);
        }
        if (mAccepting.joinable())
        {
            mAccepting.join();
        }
        while (mLive.load() > 0)
        {
            std::this_thread::yield();
        }
        if (mListener >= 0)
        {
            ::close(mListener);
        }
    }
    int port() const { return mPort; }
    int live() const { return mLive.load(); }

private:
    void accept()
    {
        for (;;)
        {
            const int client = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
            {
                return;
            }
            mLive.fetch_add(1);
            std::thread([this, client] {
                std::vector<unsigned char> buffer(CHUNK);
                for (;;)
                {
                    const ssize_t count = ::recv(client, buffer.data(), buffer.size(), 0);
                    if (count <= 0 || !sendAll(client, buffer.data(), static_cast<size_t>(count)))
                    {
                        break;
                    }
                }
                ::close(client);
                mLive.fetch_sub(1);
            }).detach();
        }
    }

    int mListener = -1;
    int mPort = 0;
    std::atomic<int> mLive{0};
    std::thread mAccepting;
};

// One running server of each kind, behind the same face: its port, and its live connections.
struct Server
{
    virtual ~Server() = default;
    virtual int port() = 0;
    virtual int connections() = 0;
};

struct QelServer : Server
{
    QelServer() : started(qelSocket::initializeSockets()), server(new EchoServer())
    {
        server->startServer(qelIpAddress::LocalHostAddress, 0);
    }
    ~QelServer() override
    {
        server.reset();
        if (started)
        {
            qelSocket::cleanupSockets();
        }
    }
    int port() override { return server->isServerRunning() ? server->getSocket().getLocalPortNumber() : -1; }
    int connections() override { return static_cast<int>(server->getConnections().getSize()); }

    bool started;
    std::unique_ptr<EchoServer> server;
};

struct PocoServer : Server
{
    PocoServer()
        : socket(Poco::Net::SocketAddress("127.0.0.1", 0)),
          server(new Poco::Net::TCPServerConnectionFactoryImpl<PocoEcho>(), socket)
    {
        server.start();
    }
    ~PocoServer() override { server.stop(); }
    int port() override { return socket.address().port(); }
    int connections() override { return server.currentConnections() + server.queuedConnections(); }

    Poco::Net::ServerSocket socket;
    Poco::Net::TCPServer server;
};

struct PlainServerFace : Server
{
    int port() override { return server.port() > 0 ? server.port() : -1; }
    int connections() override { return server.live(); }

    PlainServer server;
};

template <class Kind>
std::unique_ptr<Server> startServer(benchmark::State& state)
{
    try
    {
        std::unique_ptr<Server> server(new Kind());
        if (server->port() > 0)
        {
            return server;
        }
    }
    catch (...)
    {
    }
    state.SkipWithError("the server did not start");
    return nullptr;
}

// Waits, with a bound, until a server holds no connection.
bool drained(Server& server)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (server.connections() > 0)
    {
        if (Clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

template <class Kind>
void roundTrip(benchmark::State& state)
{
    std::unique_ptr<Server> server = startServer<Kind>(state);
    if (!server)
    {
        return;
    }
    const int client = connectTo(server->port());
    unsigned char buffer[MESSAGE];
    std::memset(buffer, 0x5A, sizeof buffer);
    for (auto _ : state)
    {
        if (client < 0 || !sendAll(client, buffer, MESSAGE) || !receiveAll(client, buffer, MESSAGE))
        {
            state.SkipWithError("the connection broke");
            break;
        }
    }
    if (client >= 0)
    {
        ::close(client);
    }
    state.SetItemsProcessed(state.iterations());
}

template <class Kind>
void throughput(benchmark::State& state)
{
    std::unique_ptr<Server> server = startServer<Kind>(state);
    if (!server)
    {
        return;
    }
    const int client = connectTo(server->port());
    std::vector<unsigned char> out(CHUNK, 0x5A);
    std::vector<unsigned char> in(CHUNK);
    for (auto _ : state)
    {
        std::atomic<bool> wrote{false};
        std::thread writer([&] {
            bool ok = client >= 0;
            for (size_t sent = 0; ok && sent < STREAM_BYTES; sent += CHUNK)
            {
                ok = sendAll(client, out.data(), CHUNK);
            }
            wrote.store(ok);
        });
        bool read = client >= 0;
        for (size_t got = 0; read && got < STREAM_BYTES;)
        {
            const ssize_t count = ::recv(client, in.data(), in.size(), 0);
            read = count > 0;
            got += read ? static_cast<size_t>(count) : 0;
        }
        writer.join();
        if (!read || !wrote.load())
        {
            state.SkipWithError("the connection broke");
            break;
        }
    }
    if (client >= 0)
    {
        ::close(client);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(STREAM_BYTES));
}

// One short connection: connect, a 64-byte echo, close; false when any step fails.
bool shortConnection(int port)
{
    unsigned char buffer[MESSAGE];
    std::memset(buffer, 0x5A, sizeof buffer);
    const int client = connectTo(port);
    const bool ok = client >= 0 && sendAll(client, buffer, MESSAGE) && receiveAll(client, buffer, MESSAGE);
    if (client >= 0)
    {
        ::close(client);
    }
    return ok;
}

template <class Kind>
void churn(benchmark::State& state)
{
    std::unique_ptr<Server> server = startServer<Kind>(state);
    if (!server)
    {
        return;
    }
    for (auto _ : state)
    {
        if (!shortConnection(server->port()))
        {
            state.SkipWithError("a connection failed");
            break;
        }
    }
    // After the timed loop: every connection must have been released.
    if (!drained(*server))
    {
        state.SkipWithError("connections stay");
    }
    state.SetItemsProcessed(state.iterations());
}

// 1,000 connections a second for 10 s from one client thread; counters: connections served, the
// peak of live connections and of the process's threads over its baseline, and the milliseconds
// from the last close until the server holds no connection and the threads are back.
template <class Kind>
void paced(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unique_ptr<Server> server = startServer<Kind>(state);
        if (!server)
        {
            return;
        }
        const int baseline = threadCount();
        std::atomic<bool> done{false};
        std::atomic<int> peakConnections{0};
        std::atomic<int> peakThreads{0};
        std::thread sampler([&] {
            while (!done.load())
            {
                peakConnections.store(std::max(peakConnections.load(), server->connections()));
                peakThreads.store(std::max(peakThreads.load(), threadCount() - baseline));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        const int count = 10000;
        int served = 0;
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < count; ++i)
        {
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000 * i));
            served += shortConnection(server->port()) ? 1 : 0;
        }
        const Clock::time_point last = Clock::now();
        done.store(true);
        sampler.join();
        const Clock::time_point deadline = last + std::chrono::seconds(10);
        // One thread fewer: the sampler has ended.
        while ((server->connections() > 0 || threadCount() > baseline) && Clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.counters["served"] = served;
        state.counters["peakConnections"] = peakConnections.load();
        state.counters["peakThreads"] = peakThreads.load();
        state.counters["settleMs"] =
            static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last).count());
    }
}
} // namespace

static void TcpServerEcho_Qel(benchmark::State& state)
{
    roundTrip<QelServer>(state);
}
static void TcpServerEcho_Poco(benchmark::State& state)
{
    roundTrip<PocoServer>(state);
}
static void TcpServerEcho_Plain(benchmark::State& state)
{
    roundTrip<PlainServerFace>(state);
}
static void TcpServerThroughput_Qel(benchmark::State& state)
{
    throughput<QelServer>(state);
}
static void TcpServerThroughput_Poco(benchmark::State& state)
{
    throughput<PocoServer>(state);
}
static void TcpServerThroughput_Plain(benchmark::State& state)
{
    throughput<PlainServerFace>(state);
}
static void TcpServerChurn_Qel(benchmark::State& state)
{
    churn<QelServer>(state);
}
static void TcpServerChurn_Poco(benchmark::State& state)
{
    churn<PocoServer>(state);
}
static void TcpServerChurn_Plain(benchmark::State& state)
{
    churn<PlainServerFace>(state);
}
static void TcpServerPaced_Qel(benchmark::State& state)
{
    paced<QelServer>(state);
}
static void TcpServerPaced_Poco(benchmark::State& state)
{
    paced<PocoServer>(state);
}
static void TcpServerPaced_Plain(benchmark::State& state)
{
    paced<PlainServerFace>(state);
}

BENCHMARK(TcpServerEcho_Qel)->UseRealTime();
BENCHMARK(TcpServerEcho_Poco)->UseRealTime();
BENCHMARK(TcpServerEcho_Plain)->UseRealTime();
BENCHMARK(TcpServerThroughput_Qel)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(TcpServerThroughput_Poco)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(TcpServerThroughput_Plain)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(TcpServerChurn_Qel)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(TcpServerChurn_Poco)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(TcpServerChurn_Plain)->UseRealTime()->Unit(benchmark::kMicrosecond);
// Ten seconds each, once: the counters are the result.
BENCHMARK(TcpServerPaced_Qel)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(1);
BENCHMARK(TcpServerPaced_Poco)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(1);
BENCHMARK(TcpServerPaced_Plain)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(1);

QEL_BENCH_TARGET("64-byte echo round trip through a qelTcpServer vs POCO's TCPServer", "TcpServerEcho_Qel/real_time",
                 "TcpServerEcho_Poco/real_time", 1.5);
QEL_BENCH_TARGET("64-byte echo round trip through a qelTcpServer vs a plain thread per connection",
                 "TcpServerEcho_Qel/real_time", "TcpServerEcho_Plain/real_time", 1.5);
QEL_BENCH_TARGET("256 MiB echoed in 64 KiB chunks through a qelTcpServer vs POCO's TCPServer",
                 "TcpServerThroughput_Qel/min_time:1.000/real_time",
                 "TcpServerThroughput_Poco/min_time:1.000/real_time", 1.111, "at least 0.9x the throughput");
QEL_BENCH_TARGET("256 MiB echoed in 64 KiB chunks through a qelTcpServer vs a plain thread per connection",
                 "TcpServerThroughput_Qel/min_time:1.000/real_time",
                 "TcpServerThroughput_Plain/min_time:1.000/real_time", 1.111, "at least 0.9x the throughput");
QEL_BENCH_TARGET("short connections one after another (connect, 64-byte echo, close) vs POCO's TCPServer",
                 "TcpServerChurn_Qel/real_time", "TcpServerChurn_Poco/real_time", 1.5);
