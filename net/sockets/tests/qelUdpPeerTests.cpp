#include "qelConnection.h"
#include "qelConnectionHandler.h"
#include "qelIpAddress.h"
#include "qelSocket.h"
#include "qelSocketTestSupport.h"
#include "qelSocketUdp.h"
#include "qelTestChild.h"
#include "qelUdpClient.h"
#include "qelUdpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

using namespace sockettest;
using QELLIB::uint64;
using QELLIB::net::qelConnection;
using QELLIB::net::qelConnectionHandler;
using QELLIB::net::udp::qelUdpClient;
using QELLIB::net::udp::qelUdpServer;

namespace
{
constexpr int LARGEST_DATAGRAM = 65507;

typedef std::chrono::steady_clock Clock;

// One hook call as a peer made it.
struct HookCall
{
    char kind; // 'c' created, 'd' deleted, 'r' data received
    uint64 id;
    std::string data;
    std::thread::id thread;
    Clock::time_point when;
};

// Every hook call of one or more peers, in order; outlives the peers so that destruction can be
// watched.
class HookLog
{
public:
    void record(char kind, uint64 id, std::string data = std::string())
    {
        {
            std::lock_guard<std::mutex> hold(mLock);
            mCalls.push_back(HookCall{kind, id, std::move(data), std::this_thread::get_id(), Clock::now()});
        }
        mChanged.notify_all();
    }

    // Waits until the condition holds over the calls so far; false when BOUND_MS passes first.
    bool waitFor(std::function<bool(const std::vector<HookCall>&)> condition, int timeoutMs = BOUND_MS)
    {
        std::unique_lock<std::mutex> hold(mLock);
        return mChanged.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return condition(mCalls); });
    }
    bool waitForCount(char kind, size_t count, int timeoutMs = BOUND_MS)
    {
        return waitFor([&](const std::vector<HookCall>& calls) { return countOf(calls, kind) >= count; }, timeoutMs);
    }

    std::vector<HookCall> calls()
    {
        std::lock_guard<std::mutex> hold(mLock);
        return mCalls;
    }
    std::vector<HookCall> callsOf(char kind)
    {
        std::vector<HookCall> some;
        for (const HookCall& call : calls())
        {
            if (call.kind == kind)
            {
                some.push_back(call);
            }
        }
        return some;
    }
    size_t count(char kind)
    {
        std::lock_guard<std::mutex> hold(mLock);
        return countOf(mCalls, kind);
    }

    static size_t countOf(const std::vector<HookCall>& calls, char kind)
    {
        size_t count = 0;
        for (const HookCall& call : calls)
        {
            count += call.kind == kind ? 1 : 0;
        }
        return count;
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<HookCall> mCalls;
};

// A peer whose hooks write to a log; an optional data hook runs after the record is made. It
// stops in its own destructor, as every class implementing the hooks must, and without
// notifying, so destruction calls no hook.
template <class Peer>
class Recording : public Peer
{
public:
    explicit Recording(HookLog& log) : mLog(log) {}
    ~Recording() override { this->stopService(false); }

    // Set before the service starts.
    std::function<void(Recording&, uint64, const std::string&)> onData;

    void onConnectionCreated(uint64 id) override { mLog.record('c', id); }
    void onConnectionDeleted(uint64 id) override { mLog.record('d', id); }
    void onConnectionDataReceived(uint64 id, unsigned char* data, QELLIB::uint32 length) override
    {
        const std::string bytes(reinterpret_cast<char*>(data), length);
        mLog.record('r', id, bytes);
        if (onData)
        {
            onData(*this, id, bytes);
        }
    }

    // Starts on 127.0.0.1 at a port the system picks.
    void start() { this->startService(qelIpAddress::LocalHostAddress, 0); }
    int port() { return this->getSocket().getLocalPortNumber(); }

    // Sends the datagram back to the connection with this id, as an application would.
    void answer(uint64 id, std::string data)
    {
        qelConnectionHandler& connections = this->getConnections();
        connections.lock();
        qelConnection* connection = connections.get(id);
        if (connection != nullptr)
        {
            this->getSocket().writeData(bytes(data), static_cast<int>(data.size()), connection->getIp(),
                                        connection->getPort());
        }
        connections.unlock();
    }

private:
    HookLog& mLog;
};

typedef Recording<qelUdpClient> RecordingClient;
typedef Recording<qelUdpServer> RecordingServer;

// A started server or client recording into log; port is where it listens.
template <class Peer>
std::unique_ptr<qelUdpClient> startRecording(HookLog& log, int& port)
{
    Peer* peer = new Peer(log);
    std::unique_ptr<qelUdpClient> owned(peer);
    peer->start();
    port = peer->port();
    return owned;
}

std::unique_ptr<qelUdpClient> startRecordingPeer(bool isServer, HookLog& log, int& port)
{
    return isServer ? startRecording<RecordingServer>(log, port) : startRecording<RecordingClient>(log, port);
}

// A UDP socket on 127.0.0.1 that sends to a peer and reads its answers, every read bounded.
struct Sender
{
    qelSocketUdp socket;

    bool open(int receiveTimeoutMs = BOUND_MS)
    {
        socket.setReceiveTimeout(receiveTimeoutMs);
        return socket.bindSocket(qelIpAddress::LocalHostAddress, 0);
    }
    int port() { return socket.getLocalPortNumber(); }
    bool send(int toPort, std::string data)
    {
        return socket.writeData(bytes(data), static_cast<int>(data.size()), qelIpAddress::LocalHostAddress, toPort) ==
               static_cast<int>(data.size());
    }
    // The next datagram; empty on time-out.
    std::string receive()
    {
        std::string buffer(LARGEST_DATAGRAM + 1, '\0');
        qelIpAddress from;
        int fromPort = 0;
        const int count = socket.readData(bytes(buffer), static_cast<int>(buffer.size()), from, fromPort);
        return count > 0 ? buffer.substr(0, static_cast<size_t>(count)) : std::string();
    }
};

// The id under which the peer registered the sender at this port; 0 when it has none.
uint64 idOfSender(qelConnectionHandler& connections, int port)
{
    connections.lock();
    qelConnection* connection = connections.get(qelIpAddress::LocalHostAddress, port);
    const uint64 id = connection != nullptr ? connection->getId() : 0;
    connections.unlock();
    return id;
}

std::vector<uint64> idsOf(const std::vector<HookCall>& calls)
{
    std::vector<uint64> ids;
    for (const HookCall& call : calls)
    {
        ids.push_back(call.id);
    }
    return ids;
}

std::vector<uint64> registeredIds(qelConnectionHandler& connections)
{
    const QELLIB::qelListUInt64 all = connections.getAll();
    std::vector<uint64> ids;
    for (QELLIB::uint32 i = 0; i < all.size(); ++i)
    {
        ids.push_back(all.get(i));
    }
    return ids;
}

class qelUdpPeerTest : public SocketsTest
{
};
} // namespace

TEST_F(qelUdpPeerTest, ServerKeepsOneConnectionPerSenderAddressAndPort)
{
    HookLog log;
    RecordingServer server(log);
    EXPECT_FALSE(server.isServiceRunning());
    EXPECT_EQ(0, server.getMaxIdleTime());
    server.start();
    ASSERT_TRUE(server.isServiceRunning());
    Sender a;
    Sender b;
    ASSERT_TRUE(a.open() && b.open());

    std::string all;
    for (int value = 0; value < 256; ++value)
    {
        all.push_back(static_cast<char>(value));
    }
    std::string largest(LARGEST_DATAGRAM, '\0');
    for (size_t i = 0; i < largest.size(); ++i)
    {
        largest[i] = static_cast<char>((i * 13 + i / 251) & 0xFF);
    }
    // From a, then from b (the same address, another port), then from a again.
    const struct
    {
        Sender* sender;
        std::string data;
    } datagrams[] = {{&a, "a1"}, {&a, all}, {&b, std::string(1, '\0')}, {&a, largest}, {&b, "b2"}};
    for (const auto& datagram : datagrams)
    {
        ASSERT_TRUE(datagram.sender->send(server.port(), datagram.data));
    }
    ASSERT_TRUE(log.waitForCount('r', 5));

    const uint64 idA = idOfSender(server.getConnections(), a.port());
    const uint64 idB = idOfSender(server.getConnections(), b.port());
    ASSERT_NE(0u, idA);
    ASSERT_NE(0u, idB);
    EXPECT_LT(idA, idB); // a sent first
    const std::vector<HookCall> received = log.callsOf('r');
    for (size_t i = 0; i < received.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(datagrams[i].data, received[i].data);
        EXPECT_EQ(datagrams[i].sender == &a ? idA : idB, received[i].id);
    }
    // Each connection was created once, before its first datagram, on the data thread.
    const std::vector<HookCall> calls = log.calls();
    ASSERT_EQ(7u, calls.size());
    EXPECT_EQ('c', calls[0].kind);
    EXPECT_EQ(idA, calls[0].id);
    EXPECT_EQ('c', calls[3].kind);
    EXPECT_EQ(idB, calls[3].id);
    for (const HookCall& call : calls)
    {
        EXPECT_EQ(calls[0].thread, call.thread);
        EXPECT_NE(std::this_thread::get_id(), call.thread);
    }
    // The records hold the senders, without socket or monitor.
    qelConnectionHandler& connections = server.getConnections();
    connections.lock();
    EXPECT_EQ(2u, connections.getSize());
    for (Sender* sender : {&a, &b})
    {
        qelConnection* connection = connections.get(qelIpAddress::LocalHostAddress, sender->port());
        ASSERT_NE(nullptr, connection);
        EXPECT_EQ("127.0.0.1", text(connection->getIp()));
        EXPECT_EQ(sender->port(), connection->getPort());
        EXPECT_EQ(nullptr, connection->getSocket());
        EXPECT_EQ(nullptr, connection->getMonitor());
    }
    connections.unlock();

    // Stopping deletes both, in registration order, with the hook on the caller's thread.
    server.stopService();
    EXPECT_FALSE(server.isServiceRunning());
    EXPECT_TRUE(server.getSocket().isClosed());
    EXPECT_EQ(0u, server.getConnections().getSize());
    const std::vector<HookCall> deleted = log.callsOf('d');
    EXPECT_EQ((std::vector<uint64>{idA, idB}), idsOf(deleted));
    for (const HookCall& call : deleted)
    {
        EXPECT_EQ(std::this_thread::get_id(), call.thread);
    }
    // Stopped for good: the closed socket cannot bind again.
    server.start();
    EXPECT_FALSE(server.isServiceRunning());
}

TEST_F(qelUdpPeerTest, ClientKeepsOneConnectionAndDropsOtherSenders)
{
    HookLog log;
    RecordingClient client(log);
    client.start();
    ASSERT_TRUE(client.isServiceRunning());
    Sender a;
    Sender b;
    ASSERT_TRUE(a.open() && b.open());

    ASSERT_TRUE(a.send(client.port(), "a1"));
    ASSERT_TRUE(log.waitForCount('r', 1));
    const uint64 idA = idOfSender(client.getConnections(), a.port());
    ASSERT_NE(0u, idA);
    // b's datagram goes in before a's second one, which tells when it has been handled.
    ASSERT_TRUE(b.send(client.port(), "b1"));
    ASSERT_TRUE(a.send(client.port(), "a2"));
    ASSERT_TRUE(log.waitForCount('r', 2));
    std::vector<HookCall> calls = log.calls();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ('c', calls[0].kind);
    EXPECT_EQ("a1", calls[1].data);
    EXPECT_EQ("a2", calls[2].data);
    EXPECT_EQ(idA, calls[2].id);
    EXPECT_EQ(1u, client.getConnections().getSize());
    EXPECT_EQ(0u, idOfSender(client.getConnections(), b.port()));

    // Once a's connection has expired, b gets a new one.
    client.setMaxIdleTime(1);
    EXPECT_EQ(1, client.getMaxIdleTime());
    ASSERT_TRUE(log.waitForCount('d', 1));
    EXPECT_EQ(idA, log.callsOf('d')[0].id);
    EXPECT_EQ(0u, client.getConnections().getSize());
    ASSERT_TRUE(b.send(client.port(), "b2"));
    ASSERT_TRUE(log.waitForCount('r', 3));
    const uint64 idB = idOfSender(client.getConnections(), b.port());
    EXPECT_GT(idB, idA);
    calls = log.calls();
    ASSERT_EQ(6u, calls.size());
    EXPECT_EQ('c', calls[4].kind);
    EXPECT_EQ(idB, calls[4].id);
    EXPECT_EQ("b2", calls[5].data);
    EXPECT_EQ(idB, calls[5].id);
}

TEST_F(qelUdpPeerTest, IdleConnectionExpiresOnceAndBusyOneNever)
{
    HookLog log;
    RecordingServer server(log);
    server.setMaxIdleTime(1);
    server.start();
    ASSERT_TRUE(server.isServiceRunning());
    Sender silent;
    Sender busy;
    ASSERT_TRUE(silent.open() && busy.open());

    const Clock::time_point sent = Clock::now();
    ASSERT_TRUE(silent.send(server.port(), "once"));
    ASSERT_TRUE(log.waitForCount('r', 1));
    const uint64 idSilent = idOfSender(server.getConnections(), silent.port());
    ASSERT_NE(0u, idSilent);
    // The busy sender sends every 0.3 s for 2.1 s: past the silent one's expiry and several more
    // passes of the time-out monitor.
    int busySends = 0;
    for (; busySends < 7; ++busySends)
    {
        ASSERT_TRUE(busy.send(server.port(), "tick"));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_TRUE(log.waitForCount('r', 1 + static_cast<size_t>(busySends)));
    const uint64 idBusy = idOfSender(server.getConnections(), busy.port());
    ASSERT_NE(0u, idBusy);

    const std::vector<HookCall> deleted = log.callsOf('d');
    ASSERT_EQ(1u, deleted.size());
    EXPECT_EQ(idSilent, deleted[0].id);
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(deleted[0].when - sent).count(), 1000);
    // On the time-out thread: neither the test's nor the data thread.
    EXPECT_NE(std::this_thread::get_id(), deleted[0].thread);
    EXPECT_NE(log.callsOf('c')[0].thread, deleted[0].thread);
    EXPECT_EQ((std::vector<uint64>{idBusy}), registeredIds(server.getConnections()));
    for (const HookCall& call : log.callsOf('r'))
    {
        EXPECT_EQ(call.data == "once" ? idSilent : idBusy, call.id);
    }

    server.stopService();
    EXPECT_EQ((std::vector<uint64>{idSilent, idBusy}), idsOf(log.callsOf('d')));
}

TEST_F(qelUdpPeerTest, StopNotifiesEachConnectionDestructionNone)
{
    for (bool isServer : {false, true})
    {
        SCOPED_TRACE(isServer ? "server" : "client");
        for (bool stopFirst : {true, false})
        {
            SCOPED_TRACE(stopFirst ? "stopService" : "destruction");
            HookLog log;
            int port = 0;
            std::unique_ptr<qelUdpClient> peer = startRecordingPeer(isServer, log, port);
            ASSERT_TRUE(peer->isServiceRunning());
            const size_t senders = isServer ? 3 : 1;
            std::vector<std::unique_ptr<Sender>> all;
            for (size_t i = 0; i < senders; ++i)
            {
                all.emplace_back(new Sender);
                ASSERT_TRUE(all.back()->open());
                ASSERT_TRUE(all.back()->send(port, "hello"));
                ASSERT_TRUE(log.waitForCount('r', i + 1)); // registration in sending order
            }
            const std::vector<uint64> created = idsOf(log.callsOf('c'));
            ASSERT_EQ(senders, created.size());
            if (stopFirst)
            {
                peer->stopService();
                EXPECT_EQ(created, idsOf(log.callsOf('d')));
                EXPECT_EQ(0u, peer->getConnections().getSize());
                peer->stopService(); // again: nothing left to report
                EXPECT_EQ(senders, log.count('d'));
            }
            peer.reset();
            EXPECT_EQ(stopFirst ? senders : 0u, log.count('d'));
        }
    }
}

TEST_F(qelUdpPeerTest, ServerEchoesToAllBut)
{
    HookLog log;
    RecordingServer server(log);
    // The first byte says whether the echo includes the sender.
    server.onData = [](RecordingServer& self, uint64 id, const std::string& data) {
        std::string copy = data;
        self.echo(id, copy[0] == '1', bytes(copy), static_cast<int>(copy.size()));
    };
    server.start();
    Sender a;
    Sender b;
    Sender c;
    ASSERT_TRUE(a.open(BOUND_MS) && b.open(BOUND_MS) && c.open(BOUND_MS));

    // The only connection: without the sender nothing goes out, so the first answer a reads is
    // the echo of its second datagram.
    ASSERT_TRUE(a.send(server.port(), "0 alone"));
    ASSERT_TRUE(a.send(server.port(), "1 alone"));
    EXPECT_EQ("1 alone", a.receive());

    ASSERT_TRUE(b.send(server.port(), "1 from b"));
    EXPECT_EQ("1 from b", a.receive());
    EXPECT_EQ("1 from b", b.receive());
    ASSERT_TRUE(c.send(server.port(), "0 from c"));
    ASSERT_TRUE(c.send(server.port(), "1 from c"));
    EXPECT_EQ("0 from c", a.receive());
    EXPECT_EQ("1 from c", a.receive());
    EXPECT_EQ("0 from c", b.receive());
    EXPECT_EQ("1 from c", b.receive());
    EXPECT_EQ("1 from c", c.receive());
    EXPECT_EQ(3u, server.getConnections().getSize());
}

TEST_F(qelUdpPeerTest, StartFailsOnAnAddressItCannotBind)
{
    Sender holder;
    ASSERT_TRUE(holder.open());
    const struct
    {
        const char* name;
        const char* address;
        int port;
    } cases[] = {{"port bound by another socket", "127.0.0.1", holder.port()},
                 {"not the machine's address", "192.0.2.1", 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        HookLog log;
        RecordingClient client(log);
        RecordingServer server(log);
        client.startService(qelIpAddress(c.address), c.port);
        server.startService(qelIpAddress(c.address), c.port);
        EXPECT_FALSE(client.isServiceRunning());
        EXPECT_FALSE(server.isServiceRunning());
        // The holder still gets what is sent to its port.
        Sender other;
        ASSERT_TRUE(other.open());
        if (c.port != 0)
        {
            ASSERT_TRUE(other.send(c.port, "still mine"));
            EXPECT_EQ("still mine", holder.receive());
        }
        server.stopService();
        EXPECT_EQ(0u, log.calls().size());
    }
}

TEST_F(qelUdpPeerTest, EmptyDatagramsMakeNoConnectionAndReachNoHook)
{
    for (bool isServer : {false, true})
    {
        SCOPED_TRACE(isServer ? "server" : "client");
        HookLog log;
        int port = 0;
        std::unique_ptr<qelUdpClient> peer = startRecordingPeer(isServer, log, port);
        Sender empty;
        Sender full;
        ASSERT_TRUE(empty.open() && full.open());
        // Empty datagrams first; the datagram that follows from another sender tells when they
        // have been handled. A client's one place stays free for that sender.
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_TRUE(empty.send(port, ""));
        }
        ASSERT_TRUE(full.send(port, "x"));
        ASSERT_TRUE(log.waitForCount('r', 1));
        const std::vector<HookCall> calls = log.calls();
        ASSERT_EQ(2u, calls.size());
        EXPECT_EQ('c', calls[0].kind);
        EXPECT_EQ("x", calls[1].data);
        EXPECT_EQ(0u, idOfSender(peer->getConnections(), empty.port()));
        EXPECT_EQ(1u, peer->getConnections().getSize());
        EXPECT_TRUE(peer->isServiceRunning());
    }
}

TEST_F(qelUdpPeerTest, PeersDestroyedWhileDatagramsArrive)
{
    for (bool isServer : {false, true})
    {
        SCOPED_TRACE(isServer ? "server" : "client");
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE(round);
            HookLog log;
            std::unique_ptr<qelUdpClient> peer;
            int port = 0;
            if (isServer)
            {
                RecordingServer* server = new RecordingServer(log);
                server->onData = [](RecordingServer& self, uint64 id, const std::string& data) {
                    self.answer(id, data);
                };
                peer.reset(server);
                server->start();
                port = server->port();
            }
            else
            {
                RecordingClient* client = new RecordingClient(log);
                peer.reset(client);
                client->start();
                port = client->port();
            }
            ASSERT_TRUE(peer->isServiceRunning());
            std::atomic<bool> stop{false};
            std::thread flood([&] {
                Sender senders[3];
                for (Sender& sender : senders)
                {
                    if (!sender.open())
                    {
                        return;
                    }
                }
                std::string datagram(32, 'f');
                for (size_t i = 0; !stop.load(); ++i)
                {
                    senders[i % 3].send(port, datagram);
                }
            });
            const bool arrived = log.waitForCount('r', 50);
            peer.reset();
            const size_t afterDestruction = log.calls().size();
            stop.store(true);
            flood.join();
            EXPECT_TRUE(arrived);
            EXPECT_EQ(afterDestruction, log.calls().size());
            EXPECT_EQ(0u, log.count('d'));
        }
    }
}

// Bad input: 50 senders in a child process send datagrams of random sizes up to the largest, some
// empty, to a server that echoes each to its sender. UDP may drop some under load; every datagram
// that comes back must be one its sender sent.
namespace
{
constexpr int STRESS_SENDERS = 50;
constexpr int STRESS_DATAGRAMS = 6; // per sender

uint64 digest(const std::string& data)
{
    uint64 hash = 1469598103934665603ull;
    for (unsigned char byte : data)
    {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash ^ data.size();
}
} // namespace

// args: the server's port, the seed. Prints "sent <n> nonempty <n> echoed <n> strangers <n>".
QEL_TEST_CHILD_ROLE(udpEchoSenders)
{
    if (args.size() != 2 || !qelSocket::initializeSockets())
    {
        return 2;
    }
    const int port = std::stoi(args[0]);
    const unsigned seed = static_cast<unsigned>(std::stoul(args[1]));
    std::atomic<int> sent{0};
    std::atomic<int> nonEmpty{0};
    std::atomic<int> echoed{0};
    std::atomic<int> strangers{0};
    std::atomic<int> failures{0};
    // Every sender's socket stays open until all have sent: a port one of them freed could go to
    // a later one, whose datagrams would then join the first one's connection.
    std::vector<Sender> senders(STRESS_SENDERS);
    std::vector<std::thread> threads;
    for (int index = 0; index < STRESS_SENDERS; ++index)
    {
        threads.emplace_back([&, index] {
            Sender& sender = senders[static_cast<size_t>(index)];
            // A short wait per answer: a dropped datagram costs no more than that.
            if (!sender.open(250))
            {
                failures.fetch_add(1);
                return;
            }
            std::mt19937 random(seed * 1000u + static_cast<unsigned>(index));
            std::unordered_set<uint64> mine;
            auto take = [&](const std::string& answer) {
                if (answer.empty())
                {
                    return false;
                }
                (mine.count(digest(answer)) != 0 ? echoed : strangers).fetch_add(1);
                return true;
            };
            for (int k = 0; k < STRESS_DATAGRAMS; ++k)
            {
                size_t size = std::uniform_int_distribution<size_t>(0, LARGEST_DATAGRAM)(random);
                if (k == 0 || random() % 8 == 0)
                {
                    size = 0;
                }
                else if (k == 1)
                {
                    size = LARGEST_DATAGRAM;
                }
                std::string datagram(size, '\0');
                for (char& byte : datagram)
                {
                    byte = static_cast<char>(random());
                }
                if (!datagram.empty())
                {
                    datagram[0] = static_cast<char>(index); // the sender's mark
                    mine.insert(digest(datagram));
                    nonEmpty.fetch_add(1);
                }
                if (!sender.send(port, datagram))
                {
                    failures.fetch_add(1);
                }
                sent.fetch_add(1);
                if (!datagram.empty())
                {
                    take(sender.receive());
                }
            }
            // Late answers.
            while (take(sender.receive()))
            {
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    std::printf("sent %d nonempty %d echoed %d strangers %d\n", sent.load(), nonEmpty.load(), echoed.load(),
                strangers.load());
    qelSocket::cleanupSockets();
    return failures.load() == 0 ? 0 : 3;
}

TEST_F(qelUdpPeerTest, ManySendersOfRandomSizesGetOnlyTheirOwnEchoes)
{
    HookLog log;
    RecordingServer server(log);
    server.onData = [](RecordingServer& self, uint64 id, const std::string& data) { self.answer(id, data); };
    server.getSocket().setReceiveBufSize(1 << 20); // fewer drops; the system may grant less
    server.setMaxIdleTime(30);
    server.start();
    ASSERT_TRUE(server.isServiceRunning());

    const std::string output = qeltest::outputOfChild("udpEchoSenders", {std::to_string(server.port()), "20"}, 60000);
    int sent = 0;
    int nonEmpty = 0;
    int echoed = 0;
    int strangers = 0;
    ASSERT_EQ(4, std::sscanf(output.c_str(), "sent %d nonempty %d echoed %d strangers %d", &sent, &nonEmpty, &echoed,
                             &strangers))
        << output;
    EXPECT_EQ(STRESS_SENDERS * STRESS_DATAGRAMS, sent);
    EXPECT_EQ(0, strangers);
    EXPECT_GT(echoed, 0);
    EXPECT_LE(echoed, nonEmpty);

    server.stopService();
    // Every datagram handed on was whole and not empty, and all datagrams of one connection came
    // from one sender.
    const std::vector<HookCall> created = log.callsOf('c');
    EXPECT_LE(created.size(), static_cast<size_t>(STRESS_SENDERS));
    std::set<uint64> createdIds;
    for (const HookCall& call : created)
    {
        createdIds.insert(call.id);
    }
    std::map<uint64, char> markOf;
    size_t received = 0;
    for (const HookCall& call : log.callsOf('r'))
    {
        ++received;
        ASSERT_FALSE(call.data.empty());
        EXPECT_EQ(1u, createdIds.count(call.id));
        const auto known = markOf.emplace(call.id, call.data[0]);
        EXPECT_EQ(known.first->second, call.data[0]);
    }
    EXPECT_GE(received, static_cast<size_t>(echoed));
    EXPECT_LE(received, static_cast<size_t>(nonEmpty));
    EXPECT_EQ(idsOf(created), idsOf(log.callsOf('d')));
    EXPECT_EQ(0u, server.getConnections().getSize());
}
