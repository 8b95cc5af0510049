// A TCP echo server's work as its clients see it, on 127.0.0.1 with plain blocking clients. The
// servers: a qelTcpServer subclass that echoes in its data hook; POCO's TCPServer with an echo
// connection, its thread pool and limits sized for 1,000 connections at once and a listen backlog
// like the library's; and two plain servers, a blocking thread per connection and one thread on a
// level-triggered epoll.
//
// Echo: 64-byte round trips with 1, 100 or 1,000 clients connected at once. One driver thread keeps
// exactly one message in flight on every client: each client first sends once, then the driver
// cycles over the clients in order, waiting for a client's echo and sending its next message at
// once. Every connection is in use all the time, none gets ahead of the others, and with one client
// this is a plain ping-pong. The time is per completed round trip.
// Churn: connect, one 64-byte echo, close, one connection after another.
// Throughput: 64 MiB echoed in 64 KiB messages through one connection. The references receive into
// 128 KiB, more than the library's reads. The best plain reference runs the stream through both
// plain servers each iteration and counts the one that has been faster over the run.
// Idle: 1,000 clients connected and served once, then left idle; the time is the process's CPU
// time over 2 s (getrusage), and the counters give the threads that ran meanwhile, and the heap,
// threads and descriptors while the clients are connected and 1 s after the last one closed.
// Paced: 1,000 connections a second for 3 s from one client; how far the server's connections and
// threads grow and how soon (within 3 s) they come back after the last close.

#include "qelConnectionHandler.h"
#include "qelIpAddress.h"
#include "qelSocket.h"
#include "qelSocketTcp.h"
#include "qelTcpServer.h"
#include "internal/qelBenchLoopback.h"
#include "internal/qelBenchPlainServers.h"
#include "internal/qelBenchTargets.h"

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/TCPServer.h>
#include <Poco/Net/TCPServerConnection.h>
#include <Poco/Net/TCPServerConnectionFactory.h>
#include <Poco/Net/TCPServerParams.h>
#include <Poco/ThreadPool.h>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace QELLIB;
using net::qelIpAddress;
using net::qelSocket;
using net::tcp::qelSocketTcp;

namespace
{
constexpr int MESSAGE = 64;
constexpr size_t STREAM_BYTES = 64u << 20;
constexpr size_t CHUNK = 64u << 10; // the clients' messages
// The references' receive buffer: no smaller than the library's reads, so they are not slowed.
constexpr size_t BUFFER = qelbench::PLAIN_BUFFER;
constexpr int IDLE_CLIENTS = 1000;
// Room for the largest client count plus the process's own descriptors and threads.
constexpr int POCO_THREADS = 1100;
typedef std::chrono::steady_clock Clock;

using qelbench::loopback;
using qelbench::receiveAll;
using qelbench::sendAll;

// A client fails rather than hangs when an echo never comes.
void boundReceives(int descriptor)
{
    timeval wait{5, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
}

// A plain blocking client connected to the port, or -1.
int connectTo(int port)
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
    {
        return -1;
    }
    boundReceives(descriptor);
    const sockaddr_in address = loopback(port);
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

void closeAll(std::vector<int>& clients)
{
    for (int client : clients)
    {
        ::close(client);
    }
    clients.clear();
}

// Both client and server ends of 1,000 connections live in this process.
void raiseDescriptorLimit()
{
    rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max)
    {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int entriesIn(const char* folderName)
{
    int count = 0;
    if (DIR* folder = ::opendir(folderName))
    {
        while (struct dirent* entry = ::readdir(folder))
        {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        ::closedir(folder);
    }
    return count;
}

int threadCount()
{
    return entriesIn("/proc/self/task");
}

int descriptorCount()
{
    return entriesIn("/proc/self/fd");
}

// Nanoseconds each of the process's threads has run, by thread id.
std::map<int, uint64_t> threadRunTimes()
{
    std::map<int, uint64_t> times;
    if (DIR* folder = ::opendir("/proc/self/task"))
    {
        while (struct dirent* entry = ::readdir(folder))
        {
            if (entry->d_name[0] == '.')
            {
                continue;
            }
            const std::string name = std::string("/proc/self/task/") + entry->d_name + "/schedstat";
            if (FILE* file = std::fopen(name.c_str(), "r"))
            {
                unsigned long long ran = 0;
                if (std::fscanf(file, "%llu", &ran) == 1)
                {
                    times[std::atoi(entry->d_name)] = ran;
                }
                std::fclose(file);
            }
        }
        ::closedir(folder);
    }
    return times;
}

double heapMegabytes()
{
    return static_cast<double>(::mallinfo2().uordblks) / (1024.0 * 1024.0);
}

double cpuSeconds()
{
    rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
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
        std::vector<char> buffer(BUFFER);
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

// A thread per connection from a pool large enough that no connection waits in the queue; the
// listen backlog is the system's largest, as the library's.
Poco::Net::TCPServerParams::Ptr pocoParameters()
{
    Poco::Net::TCPServerParams::Ptr parameters(new Poco::Net::TCPServerParams);
    parameters->setMaxThreads(POCO_THREADS);
    parameters->setMaxQueued(POCO_THREADS);
    return parameters;
}

struct PocoServer : Server
{
    PocoServer()
        : socket(Poco::Net::SocketAddress("127.0.0.1", 0), SOMAXCONN), pool(2, POCO_THREADS),
          server(new Poco::Net::TCPServerConnectionFactoryImpl<PocoEcho>(), pool, socket, pocoParameters())
    {
        server.start();
    }
    ~PocoServer() override
    {
        server.stop();
        // The pool joins its threads when it goes: wait for the connections to end first.
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
        while (server.currentConnections() > 0 && Clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    int port() override { return socket.address().port(); }
    int connections() override { return server.currentConnections() + server.queuedConnections(); }

    Poco::Net::ServerSocket socket;
    Poco::ThreadPool pool;
    Poco::Net::TCPServer server;
};

struct ThreadFace : Server
{
    int port() override { return server.port(); }
    int connections() override { return server.live(); }

    qelbench::ThreadPerConnectionServer server;
};

struct EpollFace : Server
{
    int port() override { return server.port(); }
    int connections() override { return server.live(); }

    qelbench::EpollServer server;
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

// Waits, with a bound, until a server holds the given number of connections.
bool holds(Server& server, int count)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (server.connections() != count)
    {
        if (Clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// count clients connected to the port, each having had one echo, so that every connection is
// served before anything is measured; false when any of it fails.
bool connectServed(int port, int count, std::vector<int>& clients)
{
    unsigned char buffer[MESSAGE];
    std::memset(buffer, 0x5A, sizeof buffer);
    clients.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const int client = connectTo(port);
        if (client < 0)
        {
            return false;
        }
        clients.push_back(client);
    }
    for (int client : clients)
    {
        if (!sendAll(client, buffer, MESSAGE) || !receiveAll(client, buffer, MESSAGE))
        {
            return false;
        }
    }
    return true;
}

template <class Kind>
void roundTrips(benchmark::State& state)
{
    raiseDescriptorLimit();
    std::unique_ptr<Server> server = startServer<Kind>(state);
    if (!server)
    {
        return;
    }
    const int baseline = threadCount();
    std::vector<int> clients;
    if (!connectServed(server->port(), static_cast<int>(state.range(0)), clients))
    {
        closeAll(clients);
        state.SkipWithError("a client was not served");
        return;
    }
    const int threads = threadCount() - baseline;
    unsigned char buffer[MESSAGE];
    std::memset(buffer, 0x5A, sizeof buffer);
    bool ok = true;
    for (int client : clients)
    {
        ok = ok && sendAll(client, buffer, MESSAGE);
    }
    size_t next = 0;
    for (auto _ : state)
    {
        const int client = clients[next];
        if (!ok || !receiveAll(client, buffer, MESSAGE) || !sendAll(client, buffer, MESSAGE))
        {
            ok = false;
            state.SkipWithError("the connection broke");
            break;
        }
        next = next + 1 == clients.size() ? 0 : next + 1;
    }
    // The messages still in flight, so no echo meets a closed client.
    for (int client : clients)
    {
        ok = ok && receiveAll(client, buffer, MESSAGE);
    }
    closeAll(clients);
    state.SetItemsProcessed(state.iterations());
    state.counters["serverThreads"] = threads;
}

// Sends total bytes in CHUNK messages from a thread of its own while receiving as many back;
// false when the connection breaks.
bool streamThrough(int client, const std::vector<unsigned char>& out, std::vector<unsigned char>& in, size_t total)
{
    std::atomic<bool> wrote{false};
    std::thread writer([&] {
        bool ok = true;
        for (size_t sent = 0; ok && sent < total; sent += out.size())
        {
            ok = sendAll(client, out.data(), out.size());
        }
        wrote.store(ok);
    });
    bool read = true;
    for (size_t got = 0; read && got < total;)
    {
        const ssize_t count = ::recv(client, in.data(), in.size(), 0);
        read = count > 0;
        got += read ? static_cast<size_t>(count) : 0;
    }
    if (!read)
    {
        // Ends a writer blocked on a full socket.
        ::shutdown(client, SHUT_RDWR);
    }
    writer.join();
    return read && wrote.load();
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
    std::vector<unsigned char> in(BUFFER);
    for (auto _ : state)
    {
        if (client < 0 || !streamThrough(client, out, in, STREAM_BYTES))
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
    const int baseline = threadCount();
    int peakThreads = 0;
    int64_t done = 0;
    for (auto _ : state)
    {
        if (!shortConnection(server->port()))
        {
            state.SkipWithError("a connection failed");
            break;
        }
        // A cheap look now and then at how far the server's threads run ahead of the closes.
        if ((++done & 255) == 0)
        {
            peakThreads = std::max(peakThreads, threadCount() - baseline);
        }
    }
    // After the timed loop: every connection must have been released.
    if (!holds(*server, 0))
    {
        state.SkipWithError("connections stay");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["peakThreads"] = peakThreads;
}

// 1,000 idle clients: the process's CPU time over 2 s as the iteration's time; heap, threads and
// descriptors as counters.
template <class Kind>
void idle(benchmark::State& state)
{
    raiseDescriptorLimit();
    std::unique_ptr<Server> server = startServer<Kind>(state);
    if (!server)
    {
        return;
    }
    for (auto _ : state)
    {
        std::vector<int> clients;
        clients.reserve(IDLE_CLIENTS);
        const double heapBefore = heapMegabytes();
        const int threadsBefore = threadCount();
        const int descriptorsBefore = descriptorCount();
        if (!connectServed(server->port(), IDLE_CLIENTS, clients) || !holds(*server, IDLE_CLIENTS))
        {
            closeAll(clients);
            state.SkipWithError("a client was not served");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        double cpu = 0;
        // Which threads ran while all was idle, this one aside (it reads the times); the maps go
        // before the heap is looked at again.
        int woken = 0;
        uint64_t busiest = 0;
        {
            const int self = static_cast<int>(::gettid());
            const std::map<int, uint64_t> runBefore = threadRunTimes();
            const double cpuBefore = cpuSeconds();
            std::this_thread::sleep_for(std::chrono::seconds(2));
            cpu = cpuSeconds() - cpuBefore;
            for (const auto& thread : threadRunTimes())
            {
                if (thread.first == self)
                {
                    continue;
                }
                const auto before = runBefore.find(thread.first);
                const uint64_t ran = thread.second - (before != runBefore.end() ? before->second : 0);
                woken += ran > 0 ? 1 : 0;
                busiest = std::max(busiest, ran);
            }
        }
        state.SetIterationTime(cpu);
        const double heapConnected = heapMegabytes();
        const int threadsConnected = threadCount();
        const int descriptorsConnected = descriptorCount();
        closeAll(clients);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double heapAfter = heapMegabytes();
        state.counters["cpuMs"] = cpu * 1000.0;
        state.counters["threadsWoken"] = woken;
        state.counters["busiestThreadMs"] = static_cast<double>(busiest) * 1e-6;
        state.counters["heapBeforeMB"] = heapBefore;
        state.counters["heapConnectedMB"] = heapConnected;
        state.counters["heapAfter1sMB"] = heapAfter;
        state.counters["heapOverBaselineMB"] = heapAfter - heapBefore;
        // The goal: back within 2 MB of the baseline 1 s after the last client left.
        state.counters["heapBackIn1s"] = heapAfter - heapBefore <= 2.0 ? 1 : 0;
        state.counters["threadsConnected"] = threadsConnected - threadsBefore;
        state.counters["threadsAfter1s"] = threadCount() - threadsBefore;
        // Both ends of each connection are in this process: the clients' half is closed by now.
        state.counters["descriptorsConnected"] = descriptorsConnected - descriptorsBefore - IDLE_CLIENTS;
        state.counters["descriptorsAfter1s"] = descriptorCount() - descriptorsBefore;
        state.counters["connectionsAfter1s"] = server->connections();
    }
}

// 1,000 connections a second for 3 s from one client thread; counters: connections served, the
// peak of live connections and of the process's threads over its baseline, and the milliseconds
// from the last close until the server holds no connection and the threads are back (3,000 at most).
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
        const int count = 3000;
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
        // POCO's pool keeps an idle thread for 60 s, so its settle runs to this bound.
        const Clock::time_point deadline = last + std::chrono::seconds(3);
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
    roundTrips<QelServer>(state);
}
static void TcpServerEcho_Poco(benchmark::State& state)
{
    roundTrips<PocoServer>(state);
}
static void TcpServerEcho_Epoll(benchmark::State& state)
{
    roundTrips<EpollFace>(state);
}
static void TcpServerThroughput_Qel(benchmark::State& state)
{
    throughput<QelServer>(state);
}
static void TcpServerThroughput_Poco(benchmark::State& state)
{
    throughput<PocoServer>(state);
}

// Each iteration streams through both plain servers, in turn, and counts the time of the one that
// has been faster over the run so far: a minimum of two noisy times per iteration would flatter it.
static void TcpServerThroughput_BestPlain(benchmark::State& state)
{
    std::unique_ptr<Server> threads = startServer<ThreadFace>(state);
    std::unique_ptr<Server> epoll = threads ? startServer<EpollFace>(state) : nullptr;
    if (!epoll)
    {
        return;
    }
    const int clients[2] = {connectTo(threads->port()), connectTo(epoll->port())};
    std::vector<unsigned char> out(CHUNK, 0x5A);
    std::vector<unsigned char> in(BUFFER);
    double spent[2] = {0, 0};
    int64_t round = 0;
    for (auto _ : state)
    {
        double seconds[2] = {0, 0};
        bool ok = true;
        for (int turn = 0; turn < 2; ++turn)
        {
            // Alternating which goes first, so neither always meets a warmer cache.
            const int which = (turn + static_cast<int>(round & 1)) & 1;
            const Clock::time_point start = Clock::now();
            ok = ok && clients[which] >= 0 && streamThrough(clients[which], out, in, STREAM_BYTES);
            seconds[which] = std::chrono::duration<double>(Clock::now() - start).count();
        }
        if (!ok)
        {
            state.SkipWithError("the connection broke");
            break;
        }
        ++round;
        spent[0] += seconds[0];
        spent[1] += seconds[1];
        state.SetIterationTime(seconds[spent[1] < spent[0] ? 1 : 0]);
    }
    for (int client : clients)
    {
        if (client >= 0)
        {
            ::close(client);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(STREAM_BYTES));
    const double bytes = static_cast<double>(round) * static_cast<double>(STREAM_BYTES);
    state.counters["threadPerConnectionGBps"] = spent[0] > 0 ? bytes / spent[0] / 1e9 : 0;
    state.counters["epollGBps"] = spent[1] > 0 ? bytes / spent[1] / 1e9 : 0;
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
    churn<ThreadFace>(state);
}
static void TcpServerIdle_Qel(benchmark::State& state)
{
    idle<QelServer>(state);
}
static void TcpServerIdle_Poco(benchmark::State& state)
{
    idle<PocoServer>(state);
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
    paced<ThreadFace>(state);
}

// Fixed iteration counts: each run connects its clients anew, and an estimate would repeat that.
BENCHMARK(TcpServerEcho_Qel)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->ArgName("clients")
    ->Arg(1)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(20000);
BENCHMARK(TcpServerEcho_Poco)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->ArgName("clients")
    ->Arg(1)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(20000);
BENCHMARK(TcpServerEcho_Epoll)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->ArgName("clients")
    ->Arg(1)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(20000);
BENCHMARK(TcpServerThroughput_Qel)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(TcpServerThroughput_Poco)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(TcpServerThroughput_BestPlain)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(TcpServerChurn_Qel)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(TcpServerChurn_Poco)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(TcpServerChurn_Plain)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(TcpServerIdle_Qel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TcpServerIdle_Poco)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// Three seconds each, once: the counters are the result.
BENCHMARK(TcpServerPaced_Qel)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(1);
BENCHMARK(TcpServerPaced_Poco)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(1);
BENCHMARK(TcpServerPaced_Plain)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(1);

QEL_BENCH_TARGET("64-byte echo round trip, 1 client, qelTcpServer vs POCO's TCPServer",
                 "TcpServerEcho_Qel/clients:1/iterations:20000/real_time",
                 "TcpServerEcho_Poco/clients:1/iterations:20000/real_time", 1.15);
QEL_BENCH_TARGET("64-byte echo round trip, 100 clients at once, qelTcpServer vs POCO's TCPServer",
                 "TcpServerEcho_Qel/clients:100/iterations:20000/real_time",
                 "TcpServerEcho_Poco/clients:100/iterations:20000/real_time", 1.15);
QEL_BENCH_TARGET("64-byte echo round trip, 1,000 clients at once, qelTcpServer vs POCO's TCPServer",
                 "TcpServerEcho_Qel/clients:1000/iterations:20000/real_time",
                 "TcpServerEcho_Poco/clients:1000/iterations:20000/real_time", 1.15);
QEL_BENCH_TARGET("64 MiB echoed in 64 KiB messages through a qelTcpServer vs the best plain server",
                 "TcpServerThroughput_Qel/min_time:0.500/real_time",
                 "TcpServerThroughput_BestPlain/min_time:0.500/manual_time", 1.053,
                 "at least 0.95x the best plain server's throughput");
QEL_BENCH_TARGET("64 MiB echoed in 64 KiB messages through a qelTcpServer vs POCO's TCPServer",
                 "TcpServerThroughput_Qel/min_time:0.500/real_time",
                 "TcpServerThroughput_Poco/min_time:0.500/real_time", 1.111, "at least 0.9x the throughput");
QEL_BENCH_TARGET("short connections one after another (connect, 64-byte echo, close) vs POCO's TCPServer",
                 "TcpServerChurn_Qel/iterations:3000/real_time", "TcpServerChurn_Poco/iterations:3000/real_time", 1.3);
QEL_BENCH_TARGET("process CPU over 2 s with 1,000 idle connections, qelTcpServer vs POCO's TCPServer",
                 "TcpServerIdle_Qel/iterations:1/manual_time", "TcpServerIdle_Poco/iterations:1/manual_time", 2.0);
