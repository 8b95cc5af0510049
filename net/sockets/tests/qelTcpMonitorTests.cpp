#include "qelSocketDataMonitor.h"
#include "qelSocketMonitorTestSupport.h"
#include "qelTcpDataMonitor.h"
#include "qelTcpListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace montest;
using QELLIB::net::tcp::qelTcpListener;

namespace
{
class TcpDataMonitorTest : public SocketsTest
{
};

class TcpListenerTest : public SocketsTest
{
};

// A peer outside the library, so the test controls exactly what the connection sees: a close
// with lingering on and no time resets the connection without an orderly end first.
class RawPeer
{
public:
    RawPeer() : mSocket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~RawPeer()
    {
        if (mSocket >= 0)
        {
            ::close(mSocket);
        }
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool connectTo(int port)
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return mSocket >= 0 && ::connect(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    bool reset()
    {
        linger option = {1, 0};
        const bool set = ::setsockopt(mSocket, SOL_SOCKET, SO_LINGER, &option, sizeof(option)) == 0;
        ::close(mSocket);
        mSocket = -1;
        return set;
    }

private:
    int mSocket;
};

// Answers every request with a set answer; keeps (and releases) the clients it accepts.
class Gate : public qelTcpListener::IListenerNotifier
{
public:
    explicit Gate(bool answer) : mAnswer(answer) {}

    bool onConnectionRequest(qelSocketTcp* client) override
    {
        std::lock_guard<std::mutex> hold(mLock);
        mTrace.push_back("request");
        mRequested.push_back(client);
        mChanged.notify_all();
        return mAnswer;
    }
    void onConnectionAccepted(qelSocketTcp* client) override
    {
        std::lock_guard<std::mutex> hold(mLock);
        mTrace.push_back(client == mRequested.back() ? "accepted" : "accepted another");
        mAccepted.emplace_back(client);
        mChanged.notify_all();
    }

    bool waitForRequests(size_t count)
    {
        std::unique_lock<std::mutex> hold(mLock);
        return mChanged.wait_for(hold, std::chrono::seconds(5), [&] { return mRequested.size() >= count; });
    }
    bool waitForAccepted(size_t count)
    {
        std::unique_lock<std::mutex> hold(mLock);
        return mChanged.wait_for(hold, std::chrono::seconds(5), [&] { return mAccepted.size() >= count; });
    }
    std::vector<std::string> trace()
    {
        std::lock_guard<std::mutex> hold(mLock);
        return mTrace;
    }
    std::set<int> acceptedPeerPorts()
    {
        std::lock_guard<std::mutex> hold(mLock);
        std::set<int> ports;
        for (const std::unique_ptr<qelSocketTcp>& client : mAccepted)
        {
            ports.insert(client->getRemotePortNumber());
        }
        return ports;
    }

private:
    const bool mAnswer;
    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<std::string> mTrace;
    std::vector<qelSocketTcp*> mRequested;
    std::vector<std::unique_ptr<qelSocketTcp>> mAccepted;
};

// A TCP data monitor that counts its passes and reports to its own recorders. start() gives it the
// socket and runs it until the end of the scope; hooks are set before.
struct WatchedTcp
{
    Counting<qelTcpDataMonitor> monitor;
    DataRecorder recorder;
    ConnectionRecorder connections{&monitor};
    std::unique_ptr<Running> run; // last: stops the monitor before the rest goes

    bool start(qelSocket* socket)
    {
        monitor.setSocket(socket);
        monitor.setDataNotifier(&recorder);
        monitor.setConnectionNotifier(&connections);
        run.reset(new Running(monitor));
        return run->started();
    }
};

// Waits until the monitor has made a few more passes: long enough for a notification that is
// still to come.
void waitForPasses(const Counting<qelTcpDataMonitor>& monitor, int more)
{
    const int target = monitor.passes() + more;
    EXPECT_TRUE(becomes([&] { return monitor.passes() >= target; }));
}
} // namespace

TEST_F(TcpDataMonitorTest, OrderlyPeerCloseReportsThePeerGoneOnce)
{
    TcpPair pair;
    ASSERT_TRUE(pair.open());
    WatchedTcp watched;
    ASSERT_TRUE(watched.start(pair.server.get()));
    ASSERT_TRUE(sendAll(pair.client, "bye"));
    ASSERT_TRUE(watched.recorder.waitForBytes(3));
    EXPECT_EQ("", watched.connections.names()); // unread or not, the connection held until now

    pair.client.close();
    ASSERT_TRUE(watched.connections.waitForEvents(1));
    waitForPasses(watched.monitor, 3);
    // Sending may still succeed after an orderly close, so only the first is certain; whatever
    // comes, comes once and in order.
    const std::string names = watched.connections.names();
    EXPECT_TRUE(names == "peer" || names == "peer fromPeer" || names == "peer fromPeer disconnected" ||
                names == "peer disconnected")
        << names;
    for (const ConnectionRecorder::Event& event : watched.connections.events())
    {
        EXPECT_EQ(pair.server.get(), event.socket);
    }
    EXPECT_EQ("bye", watched.recorder.bytes());
    EXPECT_TRUE(watched.monitor.getThread()->isRunning()); // a disconnection alone does not end it
}

TEST_F(TcpDataMonitorTest, ResetReportsAllThreeInOrderInOnePass)
{
    qelSocketTcp listener;
    ASSERT_TRUE(listener.bindSocket(qelIpAddress::LocalHostAddress, 0));
    ASSERT_TRUE(listener.listenToClient());
    RawPeer peer;
    ASSERT_TRUE(peer.connectTo(listener.getLocalPortNumber()));
    std::unique_ptr<qelSocketTcp> server(listener.acceptClient());
    ASSERT_NE(nullptr, server);
    ASSERT_TRUE(peer.reset());
    ASSERT_TRUE(becomes([&] { return !server->isPeerConnected(); }));

    Counting<qelTcpDataMonitor> monitor;
    ConnectionRecorder connections(&monitor);
    monitor.setSocket(server.get());
    monitor.setConnectionNotifier(&connections);
    Running run(monitor);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(connections.waitForEvents(3));
    waitForPasses(monitor, 3);
    EXPECT_EQ("peer fromPeer disconnected", connections.names());
    const std::vector<ConnectionRecorder::Event> events = connections.events();
    ASSERT_EQ(3u, events.size());
    for (const ConnectionRecorder::Event& event : events)
    {
        EXPECT_EQ(server.get(), event.socket);
        EXPECT_EQ(events[0].pass, event.pass);
    }
}

TEST_F(TcpDataMonitorTest, HookClosingTheSocketGetsTheRestOfThatPassAndNothingAfter)
{
    TcpPair pair;
    ASSERT_TRUE(pair.open());
    WatchedTcp watched;
    watched.connections.hook = [](const std::string& name, qelSocketTcp* socket) {
        if (name == "peer")
        {
            socket->close();
        }
    };
    ASSERT_TRUE(watched.start(pair.server.get()));
    pair.client.close();
    ASSERT_TRUE(becomes([&] { return !watched.monitor.getThread()->isRunning(); }));
    EXPECT_EQ("peer fromPeer disconnected", watched.connections.names());
    const std::vector<ConnectionRecorder::Event> events = watched.connections.events();
    ASSERT_EQ(3u, events.size());
    for (const ConnectionRecorder::Event& event : events)
    {
        EXPECT_EQ(pair.server.get(), event.socket);
        EXPECT_EQ(events[0].pass, event.pass);
    }
    EXPECT_EQ(events[0].pass, watched.monitor.passes()); // no pass after the close
    EXPECT_TRUE(pair.server->isClosed());
    EXPECT_EQ(0u, watched.recorder.deliveries().size());
}

TEST_F(TcpDataMonitorTest, DataNotifierClosingTheSocketEndsTheThreadWithoutFurtherNotifications)
{
    TcpPair pair;
    ASSERT_TRUE(pair.open());
    std::atomic<int> passAtClose{-1}; // outlives the monitor's thread
    WatchedTcp watched;
    watched.recorder.hook = [&](qelSocket* socket) {
        passAtClose.store(watched.monitor.passes());
        socket->close();
    };
    ASSERT_TRUE(watched.start(pair.server.get()));
    ASSERT_TRUE(sendAll(pair.client, "x"));
    ASSERT_TRUE(watched.recorder.waitForDeliveries(1));
    ASSERT_TRUE(becomes([&] { return !watched.monitor.getThread()->isRunning(); }));
    EXPECT_EQ(passAtClose.load(), watched.monitor.passes());
    EXPECT_EQ("", watched.connections.names());
    EXPECT_EQ(1u, watched.recorder.deliveries().size());
}

TEST_F(TcpDataMonitorTest, NonTcpSocketGetsDataButNoConnectionNotifications)
{
    UdpPair pair;
    ASSERT_TRUE(pair.open());
    WatchedTcp watched;
    ASSERT_TRUE(watched.start(&pair.receiver));
    ASSERT_TRUE(pair.sendWhole("datagram"));
    ASSERT_TRUE(watched.recorder.waitForDeliveries(1));
    // Passes go on (this class keeps the clock) and an empty datagram brings passes too: two more,
    // counted from before it is sent, and still no data.
    const int target = watched.monitor.passes() + 2;
    ASSERT_TRUE(pair.sendWhole(""));
    EXPECT_TRUE(becomes([&] { return watched.monitor.passes() >= target; }));
    EXPECT_EQ("datagram", watched.recorder.bytes());
    EXPECT_EQ("", watched.connections.names());
}

TEST_F(TcpDataMonitorTest, DestroyedRightAfterStartWhileDataFlows)
{
    // Every monitor class stops its thread in its own destructor, before its members go: a
    // thread still running a pass of a half-destroyed monitor would crash or trip the sanitizers.
    const int PAIRS = 4;
    const int ROUNDS = 25;
    std::vector<std::unique_ptr<TcpPair>> pairs;
    for (int i = 0; i < PAIRS; ++i)
    {
        pairs.emplace_back(new TcpPair);
        ASSERT_TRUE(pairs.back()->open());
    }
    std::vector<std::unique_ptr<Flood>> floods;
    for (const std::unique_ptr<TcpPair>& pair : pairs)
    {
        floods.emplace_back(new Flood(pair->client));
    }
    DataRecorder recorders[PAIRS];
    ConnectionRecorder connections;
    std::atomic<int> started{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < PAIRS; ++i)
    {
        workers.emplace_back([&, i] {
            for (int round = 0; round < ROUNDS; ++round)
            {
                std::unique_ptr<qelSocketDataMonitor> monitor;
                if (round % 2 == 0)
                {
                    monitor.reset(new qelSocketDataMonitor);
                }
                else
                {
                    qelTcpDataMonitor* tcp = new qelTcpDataMonitor;
                    tcp->setConnectionNotifier(&connections);
                    monitor.reset(tcp);
                }
                monitor->setSocket(pairs[i]->server.get());
                monitor->setDataNotifier(&recorders[i]);
                if (round % 3 == 0)
                {
                    monitor->setLogFilename("");
                }
                if (monitor->getThread()->startThread())
                {
                    started.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& worker : workers)
    {
        worker.join();
    }
    floods.clear();
    EXPECT_EQ(PAIRS * ROUNDS, started.load());
    EXPECT_EQ("", connections.names());
}

TEST_F(TcpListenerTest, RefusedClientIsClosedAndItsPeerSeesTheEnd)
{
    qelSocketTcp listening;
    ASSERT_TRUE(listening.bindSocket(qelIpAddress::LocalHostAddress, 0));
    ASSERT_TRUE(listening.listenToClient()); // clients may connect before the listener's first pass
    Gate gate(false);
    qelTcpListener listener;
    listener.setSocket(&listening);
    listener.setListenerNotifier(&gate);
    Running run(listener, &listening);
    ASSERT_TRUE(run.started());

    qelSocketTcp client;
    ASSERT_TRUE(client.connectToServer(qelIpAddress::LocalHostAddress, listening.getLocalPortNumber()));
    client.setReceiveTimeout(5000);
    unsigned char byte = 0;
    EXPECT_EQ(0, client.readData(&byte, 1)); // the end of the stream, not the time-out's -1
    ASSERT_TRUE(gate.waitForRequests(1));
    EXPECT_EQ(std::vector<std::string>{"request"}, gate.trace());
}

TEST_F(TcpListenerTest, AcceptsSeveralClientsAndHandsThemOver)
{
    qelSocketTcp listening;
    ASSERT_TRUE(listening.bindSocket(qelIpAddress::LocalHostAddress, 0));
    ASSERT_TRUE(listening.listenToClient());
    Gate gate(true);
    qelTcpListener listener;
    listener.setSocket(&listening);
    listener.setListenerNotifier(&gate);
    const int port = listening.getLocalPortNumber();
    {
        Running run(listener, &listening);
        ASSERT_TRUE(run.started());
        qelSocketTcp clients[3];
        std::set<int> clientPorts;
        for (qelSocketTcp& client : clients)
        {
            ASSERT_TRUE(client.connectToServer(qelIpAddress::LocalHostAddress, port));
            clientPorts.insert(client.getLocalPortNumber());
        }
        ASSERT_TRUE(gate.waitForAccepted(3));
        EXPECT_EQ(clientPorts, gate.acceptedPeerPorts());
        const std::vector<std::string> expected = {"request", "accepted", "request", "accepted", "request", "accepted"};
        EXPECT_EQ(expected, gate.trace());
    }
    // Closing the listening socket ended the blocked accept and the thread.
    EXPECT_FALSE(listener.getThread()->isRunning());
}

// The library's own monitor class sleeps while idle until its socket has something or its stop
// comes: its thread does not wake at all while nothing happens (an application's class keeps the
// clock instead), and its stop still ends it at once. A datagram socket likewise.
TEST_F(TcpDataMonitorTest, IdleMonitorsMakeNoPassesAndStillStop)
{
    TcpPair tcp;
    ASSERT_TRUE(tcp.open());
    UdpPair udp;
    ASSERT_TRUE(udp.open());
    struct Case
    {
        const char* name;
        qelSocket* socket;
        std::function<bool()> send;
    };
    const Case cases[] = {
        {"tcp", tcp.server.get(), [&] { return sendAll(tcp.client, "ab"); }},
        {"udp", &udp.receiver, [&] { return udp.sendWhole("ab"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qelTcpDataMonitor monitor;
        DataRecorder recorder;
        ConnectionRecorder connections;
        std::atomic<unsigned> tid{0};
        recorder.hook = [&](qelSocket*) { tid = static_cast<unsigned>(::gettid()); };
        monitor.setSocket(c.socket);
        monitor.setDataNotifier(&recorder);
        monitor.setConnectionNotifier(&connections);
        Running run(monitor);
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(c.send());
        ASSERT_TRUE(recorder.waitForBytes(2));
        ASSERT_TRUE(becomes([&] { return tid.load() != 0; }));
        // Asleep once the count stops moving; then a window in which a clock would have woken it.
        long long before = voluntarySwitches(tid);
        ASSERT_TRUE(becomes([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const long long now = voluntarySwitches(tid);
            const bool still = now == before;
            before = now;
            return still;
        }));
        std::this_thread::sleep_for(std::chrono::milliseconds(350));
        EXPECT_EQ(before, voluntarySwitches(tid)) << "the idle monitor woke";
        // Bytes end the sleep at once.
        ASSERT_TRUE(c.send());
        ASSERT_TRUE(recorder.waitForBytes(4));
        std::atomic<bool> stopped{false};
        std::thread stopper([&] {
            monitor.getThread()->stopThread();
            stopped = true;
        });
        const bool inTime = becomes([&] { return stopped.load(); });
        stopper.join();
        EXPECT_TRUE(inTime) << "the stop did not end the idle wait";
        EXPECT_EQ("", connections.names());
    }
}

// A shutdown through the socket wakes an idle monitor, whose probes then tell what changed.
TEST_F(TcpDataMonitorTest, ShutdownOfAnIdleConnectionIsReported)
{
    TcpPair pair;
    ASSERT_TRUE(pair.open());
    WatchedTcp watched;
    ASSERT_TRUE(watched.start(pair.server.get()));
    ASSERT_TRUE(sendAll(pair.client, "x"));
    ASSERT_TRUE(watched.recorder.waitForBytes(1));
    ASSERT_TRUE(becomes([&] { return passesFinished(watched.monitor); }));
    ASSERT_TRUE(pair.server->shutdownIO(qelTcpIo(qelTcpIo::Send)));
    ASSERT_TRUE(watched.connections.waitForEvents(1));
    EXPECT_EQ("fromPeer", watched.connections.names());
}
