// Socket monitors against a plain thread doing blocking calls on the same sockets (qelSocketTcp on
// 127.0.0.1), so the difference is the monitor's pass: its probes, pending-byte query and wait.
//
// Echo: a client sends 64 bytes and waits for them to come back; the server side is a
// qelTcpDataMonitor whose notifier writes the bytes back, or a thread that receives and sends.
// Stream: 256 MiB sent through a connection into a notifier that counts the bytes, or into a
// thread that receives with the same 102,400-byte buffer; the time runs until the last byte is in.

#include "qelIpAddress.h"
#include "qelSocket.h"
#include "qelSocketDataMonitor.h"
#include "qelSocketTcp.h"
#include "qelTcpDataMonitor.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace QELLIB;
using net::qelIpAddress;
using net::qelSocket;
using net::qelSocketDataMonitor;
using net::tcp::qelSocketTcp;
using net::tcp::qelTcpDataMonitor;

namespace
{
constexpr int MESSAGE = 64;
constexpr uint64 STREAM_BYTES = uint64(256) << 20;
constexpr int STREAM_CHUNK = 1 << 16;

// A connected pair on 127.0.0.1 inside a start and clean-up of the sockets.
class Connection
{
public:
    Connection() : mStarted(qelSocket::initializeSockets())
    {
        if (!mStarted)
        {
            return;
        }
        mClient.reset(new qelSocketTcp);
        qelSocketTcp listener;
        if (listener.bindSocket(qelIpAddress::LocalHostAddress, 0) && listener.listenToClient() &&
            mClient->connectToServer(qelIpAddress::LocalHostAddress, listener.getLocalPortNumber()))
        {
            mServer.reset(listener.acceptClient());
            // The client fails rather than hangs when the other side stops answering.
            mClient->setReceiveTimeout(5000);
            mClient->setSendTimeout(5000);
        }
    }
    ~Connection()
    {
        mClient.reset();
        mServer.reset();
        if (mStarted)
        {
            qelSocket::cleanupSockets();
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool ready() const { return mServer != nullptr; }
    qelSocketTcp& client() { return *mClient; }
    qelSocketTcp& server() { return *mServer; }

private:
    bool mStarted;
    std::unique_ptr<qelSocketTcp> mClient;
    std::unique_ptr<qelSocketTcp> mServer;
};

bool sendAll(qelSocketTcp& socket, unsigned char* data, int length)
{
    int sent = 0;
    while (sent < length)
    {
        const int count = socket.writeData(data + sent, length - sent);
        if (count <= 0)
        {
            return false;
        }
        sent += count;
    }
    return true;
}

bool receiveAll(qelSocketTcp& socket, unsigned char* data, int length)
{
    int got = 0;
    while (got < length)
    {
        const int count = socket.readData(data + got, length - got);
        if (count <= 0)
        {
            return false;
        }
        got += count;
    }
    return true;
}

// The client's side of the echo, the same for both servers.
void echoRounds(benchmark::State& state, qelSocketTcp& client)
{
    unsigned char buffer[MESSAGE];
    std::memset(buffer, 0x5A, sizeof buffer);
    for (auto _ : state)
    {
        if (!sendAll(client, buffer, MESSAGE) || !receiveAll(client, buffer, MESSAGE))
        {
            state.SkipWithError("the connection broke");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

class EchoNotifier : public qelSocketDataMonitor::IDataNotifier
{
public:
    void onDataReceived(qelSocket* socket, unsigned char* data, uint32 length, const qelIpAddress&, int) override
    {
        sendAll(*static_cast<qelSocketTcp*>(socket), data, static_cast<int>(length));
    }
};

// Counts what arrives and wakes the sender once the expected total is in.
class Counter
{
public:
    void add(uint64 count)
    {
        const uint64 now = mReceived.fetch_add(count) + count;
        if (now >= mExpected.load())
        {
            std::lock_guard<std::mutex> hold(mLock);
            mChanged.notify_all();
        }
    }
    void expect(uint64 total) { mExpected.store(total); }
    // False when the bytes are not all in within 10 s.
    bool await()
    {
        std::unique_lock<std::mutex> hold(mLock);
        return mChanged.wait_for(hold, std::chrono::seconds(10),
                                 [this] { return mReceived.load() >= mExpected.load(); });
    }

private:
    std::atomic<uint64> mReceived{0};
    std::atomic<uint64> mExpected{~uint64(0)};
    std::mutex mLock;
    std::condition_variable mChanged;
};

class CountingNotifier : public qelSocketDataMonitor::IDataNotifier
{
public:
    explicit CountingNotifier(Counter& counter) : mCounter(counter) {}
    void onDataReceived(qelSocket*, unsigned char*, uint32 length, const qelIpAddress&, int) override
    {
        mCounter.add(length);
    }

private:
    Counter& mCounter;
};

// Sends 256 MiB per iteration and waits until the receiving side has counted all of it.
void streamRounds(benchmark::State& state, qelSocketTcp& client, Counter& counter)
{
    std::vector<unsigned char> chunk(STREAM_CHUNK, 0x5A);
    uint64 total = 0;
    for (auto _ : state)
    {
        total += STREAM_BYTES;
        counter.expect(total);
        for (uint64 sent = 0; sent < STREAM_BYTES; sent += STREAM_CHUNK)
        {
            if (!sendAll(client, chunk.data(), STREAM_CHUNK))
            {
                state.SkipWithError("the connection broke");
                return;
            }
        }
        if (!counter.await())
        {
            state.SkipWithError("the bytes did not all arrive");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(total));
}
} // namespace

static void NetMonitorEcho_TcpDataMonitor(benchmark::State& state)
{
    Connection connection;
    if (!connection.ready())
    {
        state.SkipWithError("no connection");
        return;
    }
    EchoNotifier echo;
    qelTcpDataMonitor monitor;
    monitor.setSocket(&connection.server());
    monitor.setDataNotifier(&echo);
    monitor.getThread()->startThread();
    echoRounds(state, connection.client());
    // The peer's end first, so a monitor waiting for bytes wakes however it waits.
    connection.client().shutdownIO(qelTcpIo(qelTcpIo::Both));
    connection.server().close();
    monitor.getThread()->stopThread();
}

static void NetMonitorEcho_BlockingThread(benchmark::State& state)
{
    Connection connection;
    if (!connection.ready())
    {
        state.SkipWithError("no connection");
        return;
    }
    std::thread server([&] {
        unsigned char buffer[MESSAGE];
        qelSocketTcp& socket = connection.server();
        for (;;)
        {
            const int count = socket.readData(buffer, MESSAGE);
            if (count <= 0 || !sendAll(socket, buffer, count))
            {
                return;
            }
        }
    });
    echoRounds(state, connection.client());
    connection.client().shutdownIO(qelTcpIo(qelTcpIo::Both));
    server.join();
}

static void NetMonitorStream_DataMonitor(benchmark::State& state)
{
    Connection connection;
    if (!connection.ready())
    {
        state.SkipWithError("no connection");
        return;
    }
    Counter counter;
    CountingNotifier notifier(counter);
    qelSocketDataMonitor monitor;
    monitor.setSocket(&connection.server());
    monitor.setDataNotifier(&notifier);
    monitor.getThread()->startThread();
    streamRounds(state, connection.client(), counter);
    connection.client().shutdownIO(qelTcpIo(qelTcpIo::Both));
    connection.server().close();
    monitor.getThread()->stopThread();
}

static void NetMonitorStream_BlockingLoop(benchmark::State& state)
{
    Connection connection;
    if (!connection.ready())
    {
        state.SkipWithError("no connection");
        return;
    }
    Counter counter;
    std::thread receiver([&] {
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[qelSocketDataMonitor::READ_BUFFER_SIZE]);
        for (;;)
        {
            const int count =
                connection.server().readData(buffer.get(), static_cast<int>(qelSocketDataMonitor::READ_BUFFER_SIZE));
            if (count <= 0)
            {
                return;
            }
            counter.add(static_cast<uint64>(count));
        }
    });
    streamRounds(state, connection.client(), counter);
    connection.client().shutdownIO(qelTcpIo(qelTcpIo::Both));
    receiver.join();
}

BENCHMARK(NetMonitorEcho_TcpDataMonitor)->UseRealTime();
BENCHMARK(NetMonitorEcho_BlockingThread)->UseRealTime();
BENCHMARK(NetMonitorStream_DataMonitor)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(NetMonitorStream_BlockingLoop)->UseRealTime()->Unit(benchmark::kMillisecond);

QEL_BENCH_TARGET("64-byte echo round trip through a qelTcpDataMonitor", "NetMonitorEcho_TcpDataMonitor/real_time",
                 "NetMonitorEcho_BlockingThread/real_time", 1.5);
QEL_BENCH_TARGET("256 MiB through a qelSocketDataMonitor into a notifier", "NetMonitorStream_DataMonitor/real_time",
                 "NetMonitorStream_BlockingLoop/real_time", 1.111, "at least 0.9x the throughput");
