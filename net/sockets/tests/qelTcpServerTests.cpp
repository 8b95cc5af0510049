/*
 * Tests of qelTcpServer, qelTcpClient and qelTcpCleanupMonitor over loopback sockets. Each test
 * drives a RecordingServer or RecordingClient from raw qelSocketTcp peers, made by connectTo and
 * read with receive and seesClose. Its checks rest on the hook log and on the size of the
 * connection registry that getConnections returns. Since accepting, hooks and cleanup run on the
 * library's own threads, a test never asserts on them directly after an action; it waits for the
 * expected state with becomes and the other bounded waits. Background runs a call that may block,
 * such as stopServer, on a thread of its own, so a test can go on feeding it.
 */
#include "qelConnection.h"
#include "qelConnectionHandler.h"
#include "qelIpAddress.h"
#include "qelListUInt64.h"
#include "qelPlatformThread.h"
#include "qelSocketTcp.h"
#include "qelTcpCleanupMonitor.h"
#include "qelTcpClient.h"
#include "qelTcpServer.h"
#include "qelTcpServerTestSupport.h"
#include "qelThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tcpservertest;
using QELLIB::uint32;
using QELLIB::uint64;
using QELLIB::net::qelConnection;
using QELLIB::net::tcp::qelTcpCleanupMonitor;

namespace
{
// Steady, so the measured release time cannot jump with changes of the wall clock.
typedef std::chrono::steady_clock Clock;

// Adds nothing to SocketsTest: the tests get a suite of their own and reuse its setup and
// teardown.
class qelTcpServerTest : public SocketsTest
{
};

// A raw client connected to the server, its waits bounded.
std::unique_ptr<qelSocketTcp> connectTo(int port)
{
    std::unique_ptr<qelSocketTcp> client(new qelSocketTcp());
    // Bounds the client's waits, so a receive or send that gets no answer fails the test instead
    // of hanging it.
    bound(*client);
    if (!client->connectToServer(qelIpAddress::LocalHostAddress, port))
    {
        // An empty pointer makes the caller's ASSERT_TRUE(client) fail, so no test goes on with an
        // unconnected socket.
        client.reset();
    }
    return client;
}

// Receives exactly count bytes, or fewer when the connection ends or a receive times out.
std::string receive(qelSocketTcp& socket, size_t count)
{
    // The string is sized first so readData can write into it at offset got, and it is shrunk
    // afterwards. For example, with count 13, reads of 8 and then 5 bytes fill it; if the peer
    // closes after the 8, the result holds just those 8, and EXPECT_EQ prints the short text.
    std::string data(count, '\0');
    size_t got = 0;
    while (got < count)
    {
        const int n = socket.readData(bytes(data) + got, static_cast<int>(count - got));
        // 0 means the peer closed and a negative count a failure or timeout; either way the bytes
        // so far are returned.
        if (n <= 0)
        {
            break;
        }
        got += static_cast<size_t>(n);
    }
    data.resize(got);
    return data;
}

// Whether the peer has closed: a receive answers 0 within the bound.
bool seesClose(qelSocketTcp& socket)
{
    // Only an answer of exactly 0 counts: a byte of data, a timeout or an error all give false, so
    // a peer that stays open fails the check after the bound.
    unsigned char byte = 0;
    return socket.readData(&byte, 1) == 0;
}

// A test thread whose end is awaited with a bound, so a hang fails instead of blocking the run.
class Background
{
public:
    explicit Background(std::function<void()> body)
    {
        // The lambda captures this, which is why copying is deleted below. mDone is set only after
        // body returns, so done() turns true only once the call has ended.
        mThread = std::thread([this, body] {
            body();
            mDone.store(true);
        });
    }
    // Waits, bounded, for the body to end before joining, so a call that hangs cannot block the
    // destructor and with it the whole run.
    ~Background()
    {
        if (mThread.joinable())
        {
            if (!becomes([&] { return mDone.load(); }))
            {
                // On a hang the thread is detached, because joining it would never return; the
                // test is marked failed instead.
                ADD_FAILURE() << "a background call does not end";
                mThread.detach();
                return;
            }
            mThread.join();
        }
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Lets a test poll whether the call has ended while it keeps the call's peer busy.
    bool done() const { return mDone.load(); }

private:
    std::atomic<bool> mDone{false};
    std::thread mThread;
};
} // namespace

// Before any start the server is not running, its registry is empty and its listening socket
// already exists and is open. A fresh monitor has its thread object but has not started it, and it
// has neither notifier nor registry until the setters store the pointers that the getters return.
TEST_F(qelTcpServerTest, ServerOwnsWiredParts)
{
    RecordingServer server;
    EXPECT_FALSE(server.isServerRunning());
    EXPECT_EQ(0u, server.getConnections().getSize());
    EXPECT_FALSE(server.getSocket().isClosed());
    qelTcpCleanupMonitor monitor;
    ASSERT_NE(nullptr, monitor.getThread());
    EXPECT_FALSE(monitor.getThread()->isThreadStarted());
    EXPECT_EQ(nullptr, monitor.getCleanupNotifier());
    EXPECT_EQ(nullptr, monitor.getConnectionHandler());
    monitor.setCleanupNotifier(&server);
    monitor.setConnectionHandler(&server.getConnections());
    EXPECT_EQ(&server, monitor.getCleanupNotifier());
    EXPECT_EQ(&server.getConnections(), monitor.getConnectionHandler());
}

TEST_F(qelTcpServerTest, CleanupMonitorWithoutNotifierOrRegistryEndsAtOnce)
{
    RecordingServer server;
    // Round 0 gives the monitor only the registry and round 1 only the notifier; in both its
    // started thread must end by itself.
    for (int withNotifier = 0; withNotifier < 2; ++withNotifier)
    {
        SCOPED_TRACE(withNotifier);
        qelTcpCleanupMonitor monitor;
        if (withNotifier == 1)
        {
            monitor.setCleanupNotifier(&server);
        }
        else
        {
            monitor.setConnectionHandler(&server.getConnections());
        }
        ASSERT_TRUE(monitor.getThread()->startThread());
        EXPECT_TRUE(becomes([&] { return !monitor.getThread()->isRunning(); }));
    }
}

TEST_F(qelTcpServerTest, StartOnAnAddressNotOfThisMachineFailsWithoutThreads)
{
    RecordingServer server;
    const int threads = threadCount();
    // An address that no interface of this machine holds, so the bind fails and startServer must
    // return without starting any thread.
    server.startServer(qelIpAddress("192.0.2.1"), 0);
    EXPECT_FALSE(server.isServerRunning());
    // At most the baseline: a thread of an earlier test may still be ending meanwhile.
    EXPECT_LE(threadCount(), threads);
    // A stop after a failed start still closes the listening socket.
    server.stopServer();
    EXPECT_TRUE(server.getSocket().isClosed());
}

TEST_F(qelTcpServerTest, EchoesWhatAClientSends)
{
    RecordingServer server;
    server.data = echoBack;
    ASSERT_TRUE(server.start());
    std::unique_ptr<qelSocketTcp> client = connectTo(server.port());
    ASSERT_TRUE(client);
    ASSERT_TRUE(sendAll(*client, "hello, server"));
    // 13 is the length of "hello, server"; echoBack sends it back on the same connection.
    EXPECT_EQ("hello, server", receive(*client, 13));
    // Registration happens on the server's thread, which may lag behind the client's connect, so
    // the count is awaited.
    ASSERT_TRUE(becomes([&] { return sizeOf(server.getConnections()) == 1; }));
    {
        // The record names the client's end of the connection.
        server.getConnections().lock();
        // The registry is locked so the ids and the records they name cannot change while they are
        // read.
        QELLIB::qelListUInt64 ids = server.getConnections().getAll();
        qelConnection* record = ids.size() == 1 ? server.getConnections().get(ids.get(0)) : nullptr;
        EXPECT_NE(nullptr, record);
        if (record != nullptr)
        {
            // The record holds the peer's address, so its port is the client's local port.
            EXPECT_EQ(client->getLocalPortNumber(), record->getPort());
            EXPECT_EQ("127.0.0.1", text(record->getIp()));
            EXPECT_NE(nullptr, record->getMonitor());
            // Looking the record up by the server's socket gives the same record as looking it up
            // by id.
            EXPECT_EQ(record, server.getConnections().get(record->getSocket()));
        }
        server.getConnections().unlock();
    }
    server.stopServer();
    EXPECT_FALSE(server.isServerRunning());
    EXPECT_EQ(0u, sizeOf(server.getConnections()));
    EXPECT_TRUE(seesClose(*client));
}

TEST_F(qelTcpServerTest, HooksComeInTheirOrder)
{
    RecordingServer server;
    ASSERT_TRUE(server.start());
    std::unique_ptr<qelSocketTcp> client = connectTo(server.port());
    ASSERT_TRUE(client);
    // The size is read under the lock that the connect hooks run under: both have run.
    ASSERT_TRUE(becomes([&] { return sizeOf(server.getConnections()) == 1; }));
    ASSERT_TRUE(sendAll(*client, "x"));
    ASSERT_TRUE(server.log.waitFor("data"));
    client->close();
    ASSERT_TRUE(server.log.waitFor("disconnected"));
    // The peer hook closes the server's socket (closeOnPeerGone), which leads to fromPeer and then
    // disconnected.
    EXPECT_EQ("request clientConnected established data peer fromPeer disconnected", server.log.text());
    // The record goes later, once cleanup runs, so its removal is awaited.
    EXPECT_TRUE(becomes([&] { return sizeOf(server.getConnections()) == 0; }));
}

TEST_F(qelTcpServerTest, EchoReachesEveryConnectionButTheSender)
{
    RecordingServer server;
    server.data = [&](qelSocketTcp* socket, unsigned char* data, uint32 length) {
        // With false, echo sends to every registered connection except the one the data came on.
        server.echo(socket, false, data, static_cast<int>(length));
    };
    ASSERT_TRUE(server.start());
    std::vector<std::unique_ptr<qelSocketTcp>> clients;
    for (int i = 0; i < 3; ++i)
    {
        clients.push_back(connectTo(server.port()));
        ASSERT_TRUE(clients.back());
        // Each connection is awaited before the next one connects, so all three are registered
        // before anything is sent.
        ASSERT_TRUE(becomes([&] { return sizeOf(server.getConnections()) == static_cast<uint32>(i + 1); }));
    }
    ASSERT_TRUE(sendAll(*clients[0], "to all"));
    EXPECT_EQ("to all", receive(*clients[1], 6));
    EXPECT_EQ("to all", receive(*clients[2], 6));
    // The sender gets only what the next message brings.
    ASSERT_TRUE(sendAll(*clients[1], "back"));
    EXPECT_EQ("back", receive(*clients[0], 4));
}

TEST_F(qelTcpServerTest, EchoToTheOnlyConnectionFollowsTheSenderFlag)
{
    for (bool includeSender : {false, true})
    {
        SCOPED_TRACE(includeSender);
        RecordingServer server;
        // A mark written after the echo shows, by what comes before it, whether the echo sent.
        server.data = [&](qelSocketTcp* socket, unsigned char* data, uint32 length) {
            // For example, with includeSender false the client reads "!" alone; with true it reads
            // "ab" and then "!".
            server.echo(socket, includeSender, data, static_cast<int>(length));
            unsigned char mark = '!';
            socket->writeData(&mark, 1);
        };
        ASSERT_TRUE(server.start());
        std::unique_ptr<qelSocketTcp> client = connectTo(server.port());
        ASSERT_TRUE(client);
        ASSERT_TRUE(sendAll(*client, "ab"));
        const std::string expected = includeSender ? "ab!" : "!";
        std::string got;
        // One byte at a time up to the mark, so the loop stops right after it whether or not the
        // echo came; an empty chunk means close or timeout.
        while (got.empty() || got.back() != '!')
        {
            const std::string chunk = receive(*client, 1);
            if (chunk.empty())
            {
                break;
            }
            got += chunk;
        }
        EXPECT_EQ(expected, got);
    }
}

TEST_F(qelTcpServerTest, RefusedClientIsClosedAtOnce)
{
    RecordingServer server;
    // onConnectionRequest returns this value, and false refuses the connection.
    server.accept.store(false);
    ASSERT_TRUE(server.start());
    std::unique_ptr<qelSocketTcp> client = connectTo(server.port());
    ASSERT_TRUE(client);
    // The server closes a refused socket; the close comes after the request hook has logged, so
    // the counts below are settled.
    EXPECT_TRUE(seesClose(*client));
    EXPECT_EQ(1, server.log.count("request"));
    EXPECT_EQ(0, server.log.count("clientConnected"));
    EXPECT_EQ(0u, sizeOf(server.getConnections()));
    // The listener goes on: the next client is kept.
    server.accept.store(true);
    std::unique_ptr<qelSocketTcp> kept = connectTo(server.port());
    ASSERT_TRUE(kept);
    EXPECT_TRUE(becomes([&] { return sizeOf(server.getConnections()) == 1; }));
}

TEST_F(qelTcpServerTest, FlushConnectionOfAnUnknownSocketDoesNothing)
{
    RecordingServer server;
    ASSERT_TRUE(server.start());
    std::unique_ptr<qelSocketTcp> client = connectTo(server.port());
    ASSERT_TRUE(client);
    ASSERT_TRUE(becomes([&] { return sizeOf(server.getConnections()) == 1; }));
    qelSocketTcp stranger;
    // Neither a foreign socket nor null is in the registry, so neither releases anything.
    server.flushConnection(&stranger);
    server.flushConnection(nullptr);
    // The registry holds the server's side of each connection, so the client's end matches no
    // record.
    server.flushConnection(client.get()); // the client's end, not the server's
    EXPECT_EQ(1u, sizeOf(server.getConnections()));
    EXPECT_TRUE(server.isServerRunning());
}

TEST_F(qelTcpServerTest, FlushConnectionReleasesOneConnectionAtOnce)
{
    RecordingServer server;
    std::atomic<qelSocketTcp*> first{nullptr};
    // The server's socket for a connection is visible only inside a hook, so the first data call
    // records it.
    server.data = [&](qelSocketTcp* socket, unsigned char*, uint32) { first.store(socket); };
    ASSERT_TRUE(server.start());
    std::unique_ptr<qelSocketTcp> a = connectTo(server.port());
    ASSERT_TRUE(a);
    ASSERT_TRUE(sendAll(*a, "a"));
    ASSERT_TRUE(becomes([&] { return first.load() != nullptr; }));
    std::unique_ptr<qelSocketTcp> b = connectTo(server.port());
    ASSERT_TRUE(b);
    ASSERT_TRUE(becomes([&] { return sizeOf(server.getConnections()) == 2; }));
    // The release is done by the time the call returns: the size is checked right after it, with
    // no wait.
    server.flushConnection(first.load());
    EXPECT_EQ(1u, sizeOf(server.getConnections()));
    EXPECT_TRUE(seesClose(*a));
    // Releases the remaining connection while the listener keeps running.
    server.flushConnections();
    EXPECT_EQ(0u, sizeOf(server.getConnections()));
    EXPECT_TRUE(seesClose(*b));
    EXPECT_TRUE(server.isServerRunning());
}

TEST_F(qelTcpServerTest, ConnectionClosedWhenItsPeerLeavesIsReleased)
{
    RecordingServer server;
    ASSERT_TRUE(server.start());
    std::unique_ptr<qelSocketTcp> client = connectTo(server.port());
    ASSERT_TRUE(client);
    ASSERT_TRUE(becomes([&] { return sizeOf(server.getConnections()) == 1; }));
    const Clock::time_point start = Clock::now();
    // With closeOnPeerGone set the peer hook closes the server's socket, and the cleanup monitor
    // then releases the record.
    client->close();
    ASSERT_TRUE(server.log.waitFor("peer"));
    // About 100 ms after the close the cleanup monitor has released it; the bound is generous.
    EXPECT_TRUE(becomes([&] { return sizeOf(server.getConnections()) == 0; }));
    // Stores the measured delay in the test's report output.
    RecordProperty(
        "releasedAfterMs",
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()));
}

TEST_F(qelTcpServerTest, ConnectionWhoseSocketStaysOpenStaysUntilTheStop)
{
    RecordingServer server;
    // The server's socket now stays open after the peer is gone, so its connection keeps a running
    // monitor.
    server.closeOnPeerGone.store(false);
    ASSERT_TRUE(server.start());
    std::unique_ptr<qelSocketTcp> client = connectTo(server.port());
    ASSERT_TRUE(client);
    ASSERT_TRUE(becomes([&] { return sizeOf(server.getConnections()) == 1; }));
    client->close();
    ASSERT_TRUE(server.log.waitFor("peer"));
    // A second connection that the server closes is released by a cleanup pass, which passed over
    // the first: its socket is open, so its monitor still runs.
    server.data = [](qelSocketTcp* socket, unsigned char*, uint32) { socket->close(); };
    std::unique_ptr<qelSocketTcp> second = connectTo(server.port());
    ASSERT_TRUE(second);
    ASSERT_TRUE(sendAll(*second, "x"));
    EXPECT_TRUE(seesClose(*second));
    // Waits for the second record to go, then checks that the first is still there.
    EXPECT_TRUE(becomes([&] { return sizeOf(server.getConnections()) == 1; }));
    EXPECT_EQ(1u, sizeOf(server.getConnections()));
    // Stopping releases the connection that cleanup left in place.
    server.stopServer();
    EXPECT_EQ(0u, sizeOf(server.getConnections()));
}

TEST_F(qelTcpServerTest, StopServerWhileADataHookIsInsideEchoCompletes)
{
    // The echo is larger than the connection's buffers, so it blocks until the client reads.
    const size_t size = 16u << 20;
    std::string payload(size, 'e');
    RecordingServer server;
    std::atomic<bool> inside{false};
    std::atomic<bool> returned{false};
    server.data = [&](qelSocketTcp* socket, unsigned char*, uint32) {
        // Only the first data call echoes; if "go" arrives in two reads, the later call returns at
        // once.
        if (inside.exchange(true))
        {
            return;
        }
        server.echo(socket, true, bytes(payload), static_cast<int>(size));
        returned.store(true);
    };
    ASSERT_TRUE(server.start());
    std::unique_ptr<qelSocketTcp> client(new qelSocketTcp());
    bound(*client);
    // Set before connecting, so the buffer is small from the start and the echo cannot finish on
    // its own.
    client->setReceiveBufSize(65536);
    ASSERT_TRUE(client->connectToServer(qelIpAddress::LocalHostAddress, server.port()));
    ASSERT_TRUE(sendAll(*client, "go"));
    ASSERT_TRUE(becomes([&] { return inside.load(); }));
    {
        // stopServer runs while echo is blocked; draining all 16 MiB lets echo return, and only
        // then is the stop expected to complete.
        Background stop([&] { server.stopServer(); });
        EXPECT_EQ(size, receive(*client, size).size());
        EXPECT_TRUE(becomes([&] { return stop.done(); }));
    }
    // Checked after Background is gone, so the echo returned, not merely that the stop ended.
    EXPECT_TRUE(returned.load());
    EXPECT_FALSE(server.isServerRunning());
    EXPECT_EQ(0u, sizeOf(server.getConnections()));
    EXPECT_TRUE(seesClose(*client));
}

TEST_F(qelTcpServerTest, StopServerTwiceFindsEverythingStopped)
{
    RecordingServer server;
    server.closeOnPeerGone.store(false);
    ASSERT_TRUE(server.start());
    const int port = server.port();
    std::unique_ptr<qelSocketTcp> client = connectTo(port);
    ASSERT_TRUE(client);
    ASSERT_TRUE(becomes([&] { return sizeOf(server.getConnections()) == 1; }));
    // The second round stops a server that is already stopped and must find the same state.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        server.stopServer();
        EXPECT_FALSE(server.isServerRunning());
        EXPECT_TRUE(server.getSocket().isClosed());
        EXPECT_EQ(0u, sizeOf(server.getConnections()));
    }
    EXPECT_TRUE(seesClose(*client));
    // Not restartable: the socket is closed, so the bind fails.
    server.startServer(qelIpAddress::LocalHostAddress, 0);
    EXPECT_FALSE(server.isServerRunning());
}

TEST_F(qelTcpServerTest, DataMonitorWhoseThreadDoesNotStartIsReleased)
{
    RecordingServer server;
    ASSERT_TRUE(server.start());
    // Taken after start, so the server's own threads are part of the baseline.
    const int threads = threadCount();
    // The next thread created is the connection's data monitor.
    std::atomic<int> hooks{0};
    server.data = [&](qelSocketTcp*, unsigned char*, uint32) { hooks.fetch_add(1); };
    // Makes the next thread creation fail with the given value; the next thread created is this
    // connection's data monitor.
    QELLIB::platform::thread::failNextThreadCreation(11);
    std::unique_ptr<qelSocketTcp> client = connectTo(server.port());
    ASSERT_TRUE(client);
    // The peer sees the close, and nothing is left registered.
    EXPECT_TRUE(seesClose(*client));
    EXPECT_TRUE(becomes([&] { return sizeOf(server.getConnections()) == 0; }));
    // The established hook still runs, once, but with no monitor no data hook is ever called.
    EXPECT_EQ(1, server.log.count("established"));
    EXPECT_EQ(0, hooks.load());
    // Back to at most the baseline: a thread of an earlier test may still be ending meanwhile.
    EXPECT_TRUE(becomes([&] { return threadCount() <= threads; })) << threadCount() << " of " << threads;
    // Reset before the next connection, which must get a working monitor.
    QELLIB::platform::thread::failNextThreadCreation(0);
    // The server goes on serving.
    server.data = nullptr;
    std::unique_ptr<qelSocketTcp> next = connectTo(server.port());
    ASSERT_TRUE(next);
    EXPECT_TRUE(becomes([&] { return sizeOf(server.getConnections()) == 1; }));
}

TEST_F(qelTcpServerTest, ClientExchangesBytesWithAPeer)
{
    qelSocketTcp listener;
    // Bounds the accept below as well as receives on the listener.
    listener.setReceiveTimeout(BOUND_MS);
    ASSERT_TRUE(listener.bindSocket(qelIpAddress::LocalHostAddress, 0));
    ASSERT_TRUE(listener.listenToClient());
    RecordingClient client;
    EXPECT_FALSE(client.isClientRunning());
    client.startClient(qelIpAddress::LocalHostAddress, listener.getLocalPortNumber());
    ASSERT_TRUE(client.isClientRunning());
    std::unique_ptr<qelSocketTcp> peer(listener.acceptClient());
    ASSERT_TRUE(peer);
    bound(*peer);
    // Checked with no wait after the accept, so the established hook ran inside startClient.
    EXPECT_EQ("established", client.log.text());
    ASSERT_EQ(1u, sizeOf(client.getConnections()));
    {
        client.getConnections().lock();
        // The client registers its connection under its own socket, and the record names the
        // listener's port.
        qelConnection* record = client.getConnections().get(&client.getSocket());
        EXPECT_NE(nullptr, record);
        if (record != nullptr)
        {
            EXPECT_EQ(listener.getLocalPortNumber(), record->getPort());
            EXPECT_EQ("127.0.0.1", text(record->getIp()));
        }
        client.getConnections().unlock();
    }
    ASSERT_TRUE(sendAll(*peer, "from peer"));
    EXPECT_TRUE(client.waitForBytes(9));
    EXPECT_EQ("from peer", client.received());
    ASSERT_TRUE(sendAll(client.getSocket(), "from client"));
    EXPECT_EQ("from client", receive(*peer, 11));
    // The peer leaves: the client closes in its hook, its monitor ends, the record stays.
    peer->close();
    ASSERT_TRUE(client.log.waitFor("peer"));
    EXPECT_TRUE(becomes([&] { return !client.isClientRunning(); }));
    EXPECT_EQ(1u, sizeOf(client.getConnections()));
    client.stopClient();
    EXPECT_EQ(0u, sizeOf(client.getConnections()));
}

TEST_F(qelTcpServerTest, ClientTalksToTheServer)
{
    RecordingServer server;
    server.data = echoBack;
    ASSERT_TRUE(server.start());
    RecordingClient client;
    client.startClient(qelIpAddress::LocalHostAddress, server.port());
    ASSERT_TRUE(client.isClientRunning());
    ASSERT_TRUE(sendAll(client.getSocket(), "round trip"));
    EXPECT_TRUE(client.waitForBytes(10));
    EXPECT_EQ("round trip", client.received());
    client.stopClient();
    EXPECT_FALSE(client.isClientRunning());
    EXPECT_TRUE(becomes([&] { return sizeOf(server.getConnections()) == 0; }));
}

TEST_F(qelTcpServerTest, StartClientFailsWithoutAListenerAndAfterAStop)
{
    // A bound socket that does not listen holds the port: connecting to it is refused.
    qelSocketTcp holder;
    ASSERT_TRUE(holder.bindSocket(qelIpAddress::LocalHostAddress, 0));
    {
        RecordingClient client;
        client.startClient(qelIpAddress::LocalHostAddress, holder.getLocalPortNumber());
        EXPECT_FALSE(client.isClientRunning());
        EXPECT_EQ(0u, sizeOf(client.getConnections()));
        // A failed start calls no hook and registers nothing.
        EXPECT_EQ("", client.log.text());
    }
    RecordingServer server;
    ASSERT_TRUE(server.start());
    RecordingClient client;
    client.startClient(qelIpAddress::LocalHostAddress, server.port());
    ASSERT_TRUE(client.isClientRunning());
    client.stopClient();
    EXPECT_FALSE(client.isClientRunning());
    EXPECT_EQ(0u, sizeOf(client.getConnections()));
    // A client cannot start again after a stop, so established is logged only once.
    client.startClient(qelIpAddress::LocalHostAddress, server.port());
    EXPECT_FALSE(client.isClientRunning());
    EXPECT_EQ(0u, sizeOf(client.getConnections()));
    EXPECT_EQ(1, client.log.count("established"));
}

// The class that implements the hooks stops in its own destructor, while peers connect and send.
TEST_F(qelTcpServerTest, ServersAndClientsGoWhileConnectionsAndDataArrive)
{
    // 1000 bytes per write; for example, waitForBytes(10000) below needs ten chunks.
    std::vector<unsigned char> chunk(1000, 0x5A);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        std::atomic<bool> stop{false};
        std::atomic<int> port{0};
        std::vector<std::thread> peers;
        {
            std::unique_ptr<RecordingServer> server(new RecordingServer());
            // Data hooks come often here, and the log is scanned under its lock on each count, so
            // data is not logged.
            server->logData.store(false);
            server->data = echoBack;
            ASSERT_TRUE(server->start());
            port.store(server->port());
            for (int i = 0; i < 4; ++i)
            {
                // Each peer reconnects in a loop with 40 ms timeouts, so a peer whose server is
                // gone keeps failing fast until stop is set.
                peers.emplace_back([&] {
                    while (!stop.load())
                    {
                        qelSocketTcp peer;
                        peer.setSendTimeout(40);
                        peer.setReceiveTimeout(40);
                        if (!peer.connectToServer(qelIpAddress::LocalHostAddress, port.load()))
                        {
                            continue;
                        }
                        std::vector<unsigned char> in(4096);
                        for (int n = 0; n < 20 && !stop.load(); ++n)
                        {
                            peer.writeData(chunk.data(), static_cast<int>(chunk.size()));
                            peer.readData(in.data(), static_cast<int>(in.size()));
                        }
                    }
                });
            }
            // At least 8 connections have been set up; leaving this scope destroys the server
            // while peers are still connecting and sending.
            ASSERT_TRUE(becomes([&] { return server->log.count("established") >= 8; }));
        }
        // A client whose peer floods it goes too.
        {
            TcpPair pair;
            ASSERT_TRUE(pair.open());
            std::unique_ptr<RecordingClient> client(new RecordingClient());
            client->startClient(qelIpAddress::LocalHostAddress, pair.listener.getLocalPortNumber());
            ASSERT_TRUE(client->isClientRunning());
            std::unique_ptr<qelSocketTcp> accepted(pair.listener.acceptClient());
            ASSERT_TRUE(accepted);
            // The timeout lets writeData return when the client no longer reads, so the flood loop
            // sees stop.
            accepted->setSendTimeout(40);
            std::thread flood([&] {
                while (!stop.load())
                {
                    accepted->writeData(chunk.data(), static_cast<int>(chunk.size()));
                }
            });
            EXPECT_TRUE(client->waitForBytes(10000));
            // Destroys the client while the flood still writes to it.
            client.reset();
            stop.store(true);
            flood.join();
        }
        // The peer threads keep running until stop is set, so it is set before they are joined.
        stop.store(true);
        for (std::thread& peer : peers)
        {
            peer.join();
        }
    }
}
