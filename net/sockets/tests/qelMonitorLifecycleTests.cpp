// How monitors hear their setters and keep or drop their clock, and what a server's or client's
// connections cost and leave behind: threads, descriptors, thread-local state.

#include "qelConnectionHandler.h"
#include "qelIpAddress.h"
#include "qelSocket.h"
#include "qelSocketDataMonitor.h"
#include "qelSocketMonitorTestSupport.h"
#include "qelSocketTcp.h"
#include "qelTcpDataMonitor.h"
#include "qelTcpIo.h"
#include "qelTcpServerTestSupport.h"
#include "qelTestChild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace montest;
using tcpservertest::descriptorCount;
using tcpservertest::echoBack;
using tcpservertest::RecordingClient;
using tcpservertest::RecordingServer;

namespace
{
// The bound of a wait for what only a fault keeps from happening; normally it takes milliseconds.
constexpr int LONG_WAIT_MS = 10000;

// Whether a thread of this process runs and has not begun to exit. A joined thread can still be
// listed for a moment while the kernel takes it down, but it has begun to exit (PF_EXITING) before
// the join returns, so the answer is exact right after a stop that joined its threads.
bool threadLives(const std::string& tid)
{
    constexpr unsigned long PF_EXITING_FLAG = 0x4;
    std::ifstream in("/proc/self/task/" + tid + "/stat");
    std::string stat;
    std::getline(in, stat);
    const size_t close = stat.rfind(')'); // the name in parentheses may hold anything
    if (close == std::string::npos)
    {
        return false; // gone
    }
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // After the name: state, ppid, pgrp, session, tty, tpgid, then the flags.
    for (int i = 0; i < 6 && fields >> field; ++i)
    {
    }
    unsigned long flags = 0;
    return fields >> flags && (flags & PF_EXITING_FLAG) == 0;
}

// Threads of this process that have not begun to exit.
int liveThreadCount()
{
    int count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error))
    {
        count += threadLives(it->path().filename().string()) ? 1 : 0;
    }
    return count;
}

// The threads of the list that still live.
int stillLiving(const std::vector<int>& tids)
{
    int count = 0;
    for (int tid : tids)
    {
        count += threadLives(std::to_string(tid)) ? 1 : 0;
    }
    return count;
}

// Records the threads a hook runs on.
class ThreadLog
{
public:
    void noteCaller()
    {
        const int tid = static_cast<int>(::gettid());
        std::lock_guard<std::mutex> hold(mLock);
        if (std::find(mTids.begin(), mTids.end(), tid) == mTids.end())
        {
            mTids.push_back(tid);
        }
    }
    std::vector<int> tids()
    {
        std::lock_guard<std::mutex> hold(mLock);
        return mTids;
    }

private:
    std::mutex mLock;
    std::vector<int> mTids;
};

// CPU time a thread of this process has used, in milliseconds; -1 when it is gone.
long long cpuMilliseconds(int tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const size_t close = stat.rfind(')'); // the name in parentheses may hold anything
    if (close == std::string::npos)
    {
        return -1;
    }
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // After the name: state and ten more fields, then the user and the system time in ticks.
    for (int i = 0; i < 11 && fields >> field; ++i)
    {
    }
    long long user = 0;
    long long system = 0;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    return fields >> user >> system && ticksPerSecond > 0 ? (user + system) * 1000 / ticksPerSecond : -1;
}

// One receiving socket and its peer on 127.0.0.1, over TCP or UDP.
class Link
{
public:
    explicit Link(bool udp) : mUdp(udp) {}

    bool open() { return mUdp ? mDatagrams.open() : mStream.open(); }
    // Where the bytes arrive.
    qelSocket* socket() { return mUdp ? static_cast<qelSocket*>(&mDatagrams.receiver) : mStream.server.get(); }
    bool send(const std::string& data) { return mUdp ? mDatagrams.sendWhole(data) : sendAll(mStream.client, data); }
    // An empty datagram (UDP only).
    bool sendEmpty() { return mDatagrams.send("") == 0; }
    // The peer ends its sending (TCP only).
    bool halfClose() { return mStream.client.shutdownIO(qelTcpIo(qelTcpIo::Send)); }
    void closePeer() { mStream.client.close(); }
    // Reads count bytes from the receiving socket itself, each read bounded by its time-out.
    std::string readHere(size_t count)
    {
        std::string data(count, '\0');
        size_t got = 0;
        while (got < count)
        {
            qelIpAddress address;
            int port = 0;
            const int n = socket()->readData(bytes(data) + got, static_cast<int>(count - got), address, port);
            if (n <= 0)
            {
                break;
            }
            got += static_cast<size_t>(n);
        }
        data.resize(got);
        return data;
    }

private:
    const bool mUdp;
    TcpPair mStream;
    UdpPair mDatagrams;
};

// One of the library's own monitor classes, the TCP one with its connection notifier.
std::unique_ptr<qelSocketDataMonitor> makeLibraryMonitor(bool tcpMonitor, ConnectionRecorder& connections)
{
    if (!tcpMonitor)
    {
        return std::unique_ptr<qelSocketDataMonitor>(new qelSocketDataMonitor);
    }
    qelTcpDataMonitor* monitor = new qelTcpDataMonitor;
    monitor->setConnectionNotifier(&connections);
    return std::unique_ptr<qelSocketDataMonitor>(monitor);
}

// Waits until a monitor that just delivered has surely gone back to sleep on its socket; the
// tests pass without it, but only with it does a monitor that does not hear its setters fail.
void letItFallAsleep()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

class MonitorWakeTest : public SocketsTest
{
};

class MonitorClockTest : public SocketsTest
{
};

class ConnectionReleaseTest : public SocketsTest
{
};

struct WakeCase
{
    const char* name;
    bool udp;
    bool tcpMonitor; // qelTcpDataMonitor, else qelSocketDataMonitor
};

const WakeCase WAKE_CASES[] = {
    {"udp, data monitor", true, false},
    {"tcp, data monitor", false, false},
    {"tcp, tcp monitor", false, true},
};
} // namespace

// A monitor asleep on one socket moves to the socket it is given: the next bytes come from there,
// and the first socket is no longer read.
TEST_F(MonitorWakeTest, SetSocketWhileIdleMovesTheMonitorToTheNewSocket)
{
    for (const WakeCase& c : WAKE_CASES)
    {
        SCOPED_TRACE(c.name);
        [&] {
            Link first(c.udp);
            Link second(c.udp);
            ASSERT_TRUE(first.open());
            ASSERT_TRUE(second.open());
            DataRecorder recorder;
            ConnectionRecorder connections;
            std::unique_ptr<qelSocketDataMonitor> monitor = makeLibraryMonitor(c.tcpMonitor, connections);
            monitor->setSocket(first.socket());
            monitor->setDataNotifier(&recorder);
            Running run(*monitor);
            ASSERT_TRUE(run.started());
            ASSERT_TRUE(first.send("one"));
            ASSERT_TRUE(recorder.waitForDeliveries(1));
            letItFallAsleep();

            monitor->setSocket(second.socket());
            EXPECT_EQ(second.socket(), monitor->getSocket());
            ASSERT_TRUE(second.send("two"));
            ASSERT_TRUE(recorder.waitForDeliveries(2, LONG_WAIT_MS)) << "the monitor still sleeps on the first socket";

            // Bytes for the first socket stay there; the second's still come.
            ASSERT_TRUE(first.send("left"));
            ASSERT_TRUE(second.send("three"));
            ASSERT_TRUE(recorder.waitForDeliveries(3, LONG_WAIT_MS));
            const std::vector<DataRecorder::Delivery> deliveries = recorder.deliveries();
            ASSERT_EQ(3u, deliveries.size());
            const char* expected[] = {"one", "two", "three"};
            qelSocket* from[] = {first.socket(), second.socket(), second.socket()};
            for (size_t i = 0; i < 3; ++i)
            {
                SCOPED_TRACE(i);
                EXPECT_EQ(expected[i], deliveries[i].bytes);
                EXPECT_EQ(from[i], deliveries[i].socket);
            }
            EXPECT_TRUE(becomes([&] { return first.socket()->getPendingReadBufferSize() == 4; }));
            EXPECT_EQ("left", first.readHere(4));
            EXPECT_EQ("", connections.names());
        }(); // a failed assertion ends this case only
    }
}

// A notifier set while the monitor sleeps gets the next bytes; the one before gets nothing more.
TEST_F(MonitorWakeTest, DataNotifierSetWhileIdleGetsTheNextBytes)
{
    for (const WakeCase& c : WAKE_CASES)
    {
        SCOPED_TRACE(c.name);
        [&] {
            Link link(c.udp);
            ASSERT_TRUE(link.open());
            DataRecorder before;
            DataRecorder after;
            ConnectionRecorder connections;
            std::unique_ptr<qelSocketDataMonitor> monitor = makeLibraryMonitor(c.tcpMonitor, connections);
            monitor->setSocket(link.socket());
            monitor->setDataNotifier(&before);
            Running run(*monitor);
            ASSERT_TRUE(run.started());
            ASSERT_TRUE(link.send("old"));
            ASSERT_TRUE(before.waitForDeliveries(1));
            letItFallAsleep();

            monitor->setDataNotifier(&after);
            ASSERT_TRUE(link.send("new"));
            ASSERT_TRUE(after.waitForDeliveries(1, LONG_WAIT_MS));
            EXPECT_EQ("new", after.bytes());
            EXPECT_EQ(link.socket(), after.deliveries()[0].socket);
            EXPECT_EQ("old", before.bytes());
            EXPECT_EQ(1u, before.deliveries().size());
        }(); // a failed assertion ends this case only
    }
}

// A connection notifier set while the monitor sleeps hears the end that comes next.
TEST_F(MonitorWakeTest, ConnectionNotifierSetWhileIdleHearsTheEnd)
{
    Link link(false);
    ASSERT_TRUE(link.open());
    DataRecorder recorder;
    ConnectionRecorder before;
    ConnectionRecorder after;
    qelTcpDataMonitor monitor;
    monitor.setSocket(link.socket());
    monitor.setDataNotifier(&recorder);
    monitor.setConnectionNotifier(&before);
    Running run(monitor);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(link.send("x"));
    ASSERT_TRUE(recorder.waitForDeliveries(1));
    letItFallAsleep();

    monitor.setConnectionNotifier(&after);
    link.closePeer();
    ASSERT_TRUE(after.waitForEvents(1, LONG_WAIT_MS));
    EXPECT_EQ("peer", after.names().substr(0, 4));
    EXPECT_EQ(link.socket(), after.events()[0].socket);
    EXPECT_EQ("", before.names());
}

// A stop reaches a monitor of the library's own classes asleep on its socket.
TEST_F(MonitorWakeTest, StopEndsAnIdleMonitor)
{
    for (const WakeCase& c : WAKE_CASES)
    {
        SCOPED_TRACE(c.name);
        [&] {
            Link link(c.udp);
            ASSERT_TRUE(link.open());
            DataRecorder recorder;
            ConnectionRecorder connections;
            std::unique_ptr<qelSocketDataMonitor> monitor = makeLibraryMonitor(c.tcpMonitor, connections);
            monitor->setSocket(link.socket());
            monitor->setDataNotifier(&recorder);
            ASSERT_TRUE(monitor->getThread()->startThread());
            ASSERT_TRUE(link.send("x"));
            ASSERT_TRUE(recorder.waitForDeliveries(1));
            letItFallAsleep();

            // A finite stop: a body that does not hear it is ended by force once the time is up.
            const Clock::time_point start = Clock::now();
            monitor->getThread()->stopThread(LONG_WAIT_MS);
            EXPECT_LT(millisecondsSince(start), LONG_WAIT_MS) << "the stop did not end the idle wait";
            EXPECT_FALSE(monitor->getThread()->isRunning());
        }(); // a failed assertion ends this case only
    }
}

namespace
{
// A monitor deriving from a library class, and its pass count.
struct Derived
{
    std::unique_ptr<qelSocketDataMonitor> monitor;
    std::function<int()> passes;
};

template <class Base>
Derived derivedMonitor()
{
    Counting<Base>* monitor = new Counting<Base>;
    return Derived{std::unique_ptr<qelSocketDataMonitor>(monitor), [monitor] { return monitor->passes(); }};
}

enum class Quiet
{
    Idle,           // nothing comes
    HalfClosed,     // the TCP peer has ended its sending
    EmptyDatagrams, // empty UDP datagrams every few milliseconds
};

// Sends empty datagrams until it goes.
class EmptyDatagrams
{
public:
    explicit EmptyDatagrams(Link& link) : mLink(link)
    {
        mThread = std::thread([this] {
            while (!mStop.load())
            {
                mLink.sendEmpty();
                std::this_thread::sleep_for(std::chrono::milliseconds(3)); // pacing, not waiting
            }
        });
    }
    ~EmptyDatagrams()
    {
        mStop.store(true);
        mThread.join();
    }
    EmptyDatagrams(const EmptyDatagrams&) = delete;
    EmptyDatagrams& operator=(const EmptyDatagrams&) = delete;

private:
    Link& mLink;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};
} // namespace

// An application's own monitor class keeps the 100 ms clock: its steps run about ten times a second
// while nothing comes, and a socket that stays ready without bytes does not make it spin.
TEST_F(MonitorClockTest, DerivedMonitorPassesOnTheClockWithoutSpinning)
{
    struct Situation
    {
        const char* name;
        Quiet quiet;
    };
    const Situation situations[] = {
        {"idle tcp", Quiet::Idle},
        {"half-closed tcp", Quiet::HalfClosed},
        {"udp with empty datagrams", Quiet::EmptyDatagrams},
    };
    struct Kind
    {
        const char* name;
        std::function<Derived()> make;
    };
    const Kind kinds[] = {
        {"derived data monitor", [] { return derivedMonitor<qelSocketDataMonitor>(); }},
        {"derived tcp monitor", [] { return derivedMonitor<qelTcpDataMonitor>(); }},
    };
    for (const Situation& situation : situations)
    {
        for (const Kind& kind : kinds)
        {
            SCOPED_TRACE(std::string(situation.name) + ", " + kind.name);
            [&] {
                Link link(situation.quiet == Quiet::EmptyDatagrams);
                ASSERT_TRUE(link.open());
                DataRecorder recorder;
                ConnectionRecorder connections; // records, never closes: the half-closed socket stays open
                Derived derived = kind.make();
                qelSocketDataMonitor& monitor = *derived.monitor;
                monitor.setSocket(link.socket());
                monitor.setDataNotifier(&recorder);
                if (qelTcpDataMonitor* tcp = dynamic_cast<qelTcpDataMonitor*>(&monitor))
                {
                    tcp->setConnectionNotifier(&connections);
                }
                Running run(monitor);
                ASSERT_TRUE(run.started());
                ASSERT_TRUE(link.send("x"));
                ASSERT_TRUE(recorder.waitForDeliveries(1));

                std::unique_ptr<EmptyDatagrams> empties;
                if (situation.quiet == Quiet::HalfClosed)
                {
                    ASSERT_TRUE(link.halfClose());
                }
                else if (situation.quiet == Quiet::EmptyDatagrams)
                {
                    empties.reset(new EmptyDatagrams(link));
                }
                const int start = derived.passes();
                EXPECT_TRUE(becomes([&] { return derived.passes() >= start + 3; }, LONG_WAIT_MS))
                    << "passes while quiet: " << derived.passes() - start;

                // Anti-spin: a spinning loop makes tens of thousands of passes a second.
                const Clock::time_point windowStart = Clock::now();
                const int before = derived.passes();
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                const long long passes = derived.passes() - before;
                const long long elapsedMs = std::max(1000LL, millisecondsSince(windowStart));
                EXPECT_LT(passes * 1000, 200 * elapsedMs) << passes << " passes in " << elapsedMs << " ms";
                empties.reset();
                EXPECT_TRUE(monitor.getThread()->isRunning());
                EXPECT_EQ("x", recorder.bytes());
            }(); // a failed assertion ends this case only
        }
    }
}

// The library's own monitor classes have no clock: asleep on an idle socket, their thread does not
// wake at all. Seen from outside by the times the thread blocks, which a pass on a clock raises.
TEST_F(MonitorClockTest, LibraryMonitorsAsleepOnAnIdleSocketDoNotWake)
{
    for (const WakeCase& c : WAKE_CASES)
    {
        SCOPED_TRACE(c.name);
        [&] {
            Link link(c.udp);
            ASSERT_TRUE(link.open());
            std::atomic<int> tid{0};
            DataRecorder recorder;
            recorder.hook = [&](qelSocket*) { tid.store(static_cast<int>(::gettid())); };
            ConnectionRecorder connections;
            std::unique_ptr<qelSocketDataMonitor> monitor = makeLibraryMonitor(c.tcpMonitor, connections);
            monitor->setSocket(link.socket());
            monitor->setDataNotifier(&recorder);
            Running run(*monitor);
            ASSERT_TRUE(run.started());
            ASSERT_TRUE(link.send("x"));
            ASSERT_TRUE(recorder.waitForDeliveries(1));
            ASSERT_TRUE(becomes([&] { return tid.load() != 0; }));

            // Once asleep, a whole 500 ms window passes without the thread blocking anew; a monitor on
            // a 100 ms clock never has such a window.
            long long lastCount = -1;
            const bool quiet = becomes(
                [&] {
                    const long long first = voluntarySwitches(tid.load());
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                    lastCount = voluntarySwitches(tid.load()) - first;
                    return first >= 0 && lastCount == 0;
                },
                LONG_WAIT_MS);
            EXPECT_TRUE(quiet) << "the idle monitor's thread still wakes: " << lastCount << " times in 500 ms";
            EXPECT_TRUE(monitor->getThread()->isRunning());
            EXPECT_EQ("", connections.names());
        }(); // a failed assertion ends this case only
    }
}

// The library's own monitor classes on a socket that stays ready without bytes to read (the peer
// ended its sending, or empty datagrams keep coming) do not spin: their thread stays off the CPU.
TEST_F(MonitorClockTest, LibraryMonitorsOnASocketReadyWithoutBytesDoNotSpin)
{
    struct Case
    {
        const char* name;
        Quiet quiet;
        bool tcpMonitor;
    };
    const Case cases[] = {
        {"half-closed tcp, data monitor", Quiet::HalfClosed, false},
        {"half-closed tcp, tcp monitor", Quiet::HalfClosed, true},
        {"udp with empty datagrams, data monitor", Quiet::EmptyDatagrams, false},
        {"udp with empty datagrams, tcp monitor", Quiet::EmptyDatagrams, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        [&] {
            Link link(c.quiet == Quiet::EmptyDatagrams);
            ASSERT_TRUE(link.open());
            std::atomic<int> tid{0};
            DataRecorder recorder;
            recorder.hook = [&](qelSocket*) { tid.store(static_cast<int>(::gettid())); };
            ConnectionRecorder connections; // records, never closes: the half-closed socket stays open
            std::unique_ptr<qelSocketDataMonitor> monitor = makeLibraryMonitor(c.tcpMonitor, connections);
            monitor->setSocket(link.socket());
            monitor->setDataNotifier(&recorder);
            Running run(*monitor);
            ASSERT_TRUE(run.started());
            ASSERT_TRUE(link.send("x"));
            ASSERT_TRUE(recorder.waitForDeliveries(1));
            ASSERT_TRUE(becomes([&] { return tid.load() != 0; }));
            std::unique_ptr<EmptyDatagrams> empties;
            if (c.quiet == Quiet::HalfClosed)
            {
                ASSERT_TRUE(link.halfClose());
            }
            else
            {
                empties.reset(new EmptyDatagrams(link));
            }

            // A spinning loop takes all the CPU it is given; a sleeping one next to none.
            const long long cpuBefore = cpuMilliseconds(tid.load());
            const Clock::time_point start = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            const long long cpu = cpuMilliseconds(tid.load()) - cpuBefore;
            const long long elapsedMs = millisecondsSince(start);
            empties.reset();
            ASSERT_LE(0, cpuBefore);
            EXPECT_LT(cpu * 4, elapsedMs) << "the monitor used " << cpu << " ms of CPU in " << elapsedMs << " ms";
            EXPECT_TRUE(monitor->getThread()->isRunning());
            EXPECT_EQ("x", recorder.bytes());
        }(); // a failed assertion ends this case only
    }
}

namespace
{
// A raw client of a server, its waits bounded, that has exchanged one byte with it (the server
// echoes); null when that failed.
std::unique_ptr<qelSocketTcp> echoingClient(int port, char byte = 'e')
{
    std::unique_ptr<qelSocketTcp> client(new qelSocketTcp());
    bound(*client);
    unsigned char sent = static_cast<unsigned char>(byte);
    unsigned char got = 0;
    if (!client->connectToServer(qelIpAddress::LocalHostAddress, port) || client->writeData(&sent, 1) != 1 ||
        client->readData(&got, 1) != 1 || got != sent)
    {
        client.reset();
    }
    return client;
}

// Whether the peer has closed: a receive answers 0 within the bound.
bool seesClose(qelSocketTcp& socket)
{
    unsigned char byte = 0;
    return socket.readData(&byte, 1) == 0;
}

// A client that notes the thread its data comes on.
struct ThreadNotingClient : RecordingClient
{
    ~ThreadNotingClient() override { stopClient(); } // the hook uses monitor
    void onDataReceived(qelSocket* socket, unsigned char* bytes, uint32 length, const qelIpAddress& address,
                        int port) override
    {
        monitor.noteCaller();
        RecordingClient::onDataReceived(socket, bytes, length, address, port);
    }
    ThreadLog monitor;
};

// An echoing server whose hooks log nothing per byte.
struct EchoServer : RecordingServer
{
    EchoServer()
    {
        logData.store(false);
        data = echoBack;
    }
    // Stopped before this class goes, as every class deriving from a server must be: its threads
    // call the hooks through the virtual table this class's destruction changes.
    ~EchoServer() override { stopServer(); }
};
} // namespace

// stopServer takes back every thread and descriptor of the server before it returns, also with
// connections open: nothing is left to end later.
TEST_F(ConnectionReleaseTest, StopServerReleasesEveryThreadAndDescriptorBeforeItReturns)
{
    const int CLIENTS = 20;
    const int threads = liveThreadCount();
    const int descriptors = descriptorCount();
    std::vector<std::unique_ptr<qelSocketTcp>> clients; // outlive the server: the test holds them
    ThreadLog monitors;
    EchoServer server;
    server.data = [&](qelSocketTcp* socket, unsigned char* data, uint32 length) {
        monitors.noteCaller();
        echoBack(socket, data, length);
    };
    ASSERT_TRUE(server.start());
    for (int i = 0; i < CLIENTS; ++i)
    {
        clients.push_back(echoingClient(server.port()));
        ASSERT_TRUE(clients.back()) << "client " << i;
    }
    ASSERT_TRUE(becomes([&] { return server.getConnections().getSize() == CLIENTS; }));
    ASSERT_EQ(static_cast<size_t>(CLIENTS), monitors.tids().size());

    server.stopServer();
    const int threadsAfter = liveThreadCount();
    const int descriptorsAfter = descriptorCount();
    EXPECT_EQ(0, stillLiving(monitors.tids())) << "connection threads still running after the stop";
    EXPECT_LE(threadsAfter, threads) << "threads still running after the stop";
    EXPECT_LE(descriptorsAfter, descriptors + CLIENTS) << "descriptors still open after the stop";
    EXPECT_EQ(0u, server.getConnections().getSize());
    for (const std::unique_ptr<qelSocketTcp>& client : clients)
    {
        EXPECT_TRUE(seesClose(*client));
    }
}

// Likewise stopClient, with the peer still connected.
TEST_F(ConnectionReleaseTest, StopClientReleasesItsThreadAndDescriptorBeforeItReturns)
{
    qelSocketTcp listener;
    listener.setReceiveTimeout(BOUND_MS); // bounds the accept
    ASSERT_TRUE(listener.bindSocket(qelIpAddress::LocalHostAddress, 0));
    ASSERT_TRUE(listener.listenToClient());
    const int threads = liveThreadCount();
    const int descriptors = descriptorCount();
    std::unique_ptr<qelSocketTcp> peer; // outlives the client: the test holds it
    ThreadNotingClient client;
    client.startClient(qelIpAddress::LocalHostAddress, listener.getLocalPortNumber());
    ASSERT_TRUE(client.isClientRunning());
    peer.reset(listener.acceptClient());
    ASSERT_TRUE(peer);
    bound(*peer);
    ASSERT_TRUE(sendAll(*peer, "ping"));
    ASSERT_TRUE(client.waitForBytes(4));

    ASSERT_EQ(1u, client.monitor.tids().size());

    client.stopClient();
    const int threadsAfter = liveThreadCount();
    const int descriptorsAfter = descriptorCount();
    EXPECT_EQ(0, stillLiving(client.monitor.tids())) << "the data monitor's thread still runs after the stop";
    EXPECT_LE(threadsAfter, threads) << "threads still running after the stop";
    EXPECT_LE(descriptorsAfter, descriptors + 1) << "descriptors still open after the stop";
    EXPECT_FALSE(client.isClientRunning());
    EXPECT_TRUE(seesClose(*peer));
}

// Clients that leave together: every connection is released by the cleanup passes, and its thread
// and descriptor with it.
TEST_F(ConnectionReleaseTest, ConnectionsWhosePeersLeaveTogetherAreAllReleased)
{
    const int CLIENTS = 20;
    ThreadLog monitors;
    EchoServer server;
    server.data = [&](qelSocketTcp* socket, unsigned char* data, uint32 length) {
        monitors.noteCaller();
        echoBack(socket, data, length);
    };
    ASSERT_TRUE(server.start());
    // The listener's and the cleanup's threads run: the baseline is the server without connections.
    const int threads = liveThreadCount();
    const int descriptors = descriptorCount();
    std::vector<std::unique_ptr<qelSocketTcp>> clients;
    for (int i = 0; i < CLIENTS; ++i)
    {
        clients.push_back(echoingClient(server.port()));
        ASSERT_TRUE(clients.back()) << "client " << i;
    }
    ASSERT_TRUE(becomes([&] { return server.getConnections().getSize() == CLIENTS; }));
    ASSERT_EQ(static_cast<size_t>(CLIENTS), monitors.tids().size());
    for (std::unique_ptr<qelSocketTcp>& client : clients)
    {
        client->close();
    }
    const bool released = becomes(
        [&] {
            return server.getConnections().getSize() == 0 && stillLiving(monitors.tids()) == 0 &&
                   liveThreadCount() <= threads && descriptorCount() <= descriptors;
        },
        LONG_WAIT_MS);
    EXPECT_TRUE(released) << "registry " << server.getConnections().getSize() << ", connection threads "
                          << stillLiving(monitors.tids()) << ", threads " << liveThreadCount() << " of " << threads
                          << ", descriptors " << descriptorCount() << " of " << descriptors;
    EXPECT_EQ(CLIENTS, server.log.count("peer"));
}

namespace
{
thread_local int tHookValue = 0; // what a connection's hook leaves on its thread
} // namespace

// Every connection's hooks run on a thread of their own: a thread-local variable that an ended
// connection's hook set is not seen by the next connection's.
TEST_F(ConnectionReleaseTest, NextConnectionsHookSeesThreadLocalsAtTheirStart)
{
    std::mutex lock;
    std::vector<int> seen;
    EchoServer server;
    server.data = [&](qelSocketTcp* socket, unsigned char* data, uint32 length) {
        {
            std::lock_guard<std::mutex> hold(lock);
            seen.push_back(tHookValue);
        }
        tHookValue = 42;
        echoBack(socket, data, length); // after the variable is set: the echo tells the hook ran
    };
    ASSERT_TRUE(server.start());
    std::unique_ptr<qelSocketTcp> first = echoingClient(server.port(), '1');
    ASSERT_TRUE(first);
    first->close();
    ASSERT_TRUE(becomes([&] { return server.getConnections().getSize() == 0; }, LONG_WAIT_MS));

    std::unique_ptr<qelSocketTcp> second = echoingClient(server.port(), '2');
    ASSERT_TRUE(second);
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ((std::vector<int>{0, 0}), seen);
}

// One descriptor per connection on the server's side: N more connections cost 2N descriptors in a
// process that holds the clients' ends too.
TEST_F(ConnectionReleaseTest, EachConnectionCostsTheServerOneDescriptor)
{
    const int CLIENTS = 50;
    EchoServer server;
    ASSERT_TRUE(server.start());
    // A first connection makes whatever the server's and this thread's first ones make once.
    std::vector<std::unique_ptr<qelSocketTcp>> clients;
    clients.push_back(echoingClient(server.port()));
    ASSERT_TRUE(clients.back());
    ASSERT_TRUE(becomes([&] { return server.getConnections().getSize() == 1; }));
    letItFallAsleep();
    const int before = descriptorCount();
    for (int i = 0; i < CLIENTS; ++i)
    {
        clients.push_back(echoingClient(server.port()));
        ASSERT_TRUE(clients.back()) << "client " << i;
    }
    ASSERT_TRUE(becomes([&] { return server.getConnections().getSize() == CLIENTS + 1; }));
    // Every monitor has echoed its byte; now they sleep on their sockets.
    letItFallAsleep();
    EXPECT_EQ(2 * CLIENTS, descriptorCount() - before);
}

namespace
{
constexpr int LIMITED_CLIENTS = 1000;
constexpr rlim_t SERVER_DESCRIPTOR_LIMIT = 1024;
// Taking in or letting go of a thousand connections, a thread each: seconds on a busy machine.
constexpr int THOUSAND_BOUND_MS = 120000;

// Open descriptors below the limit, found without opening one: at the limit, listing /proc fails.
int descriptorsBelow(rlim_t limit)
{
    int count = 0;
    for (rlim_t fd = 0; fd < limit; ++fd)
    {
        count += ::fcntl(static_cast<int>(fd), F_GETFD) != -1 ? 1 : 0;
    }
    return count;
}

// Serves under a descriptor limit of 1,024: prints "port P", then answers "count" with
// "count <connections> <descriptors>" until "stop"; ends with "stopped".
QEL_TEST_CHILD_ROLE(tcpServerUnderDescriptorLimit)
{
    rlimit limit = {};
    if (!args.empty() || ::getrlimit(RLIMIT_NOFILE, &limit) != 0)
    {
        return 2;
    }
    limit.rlim_cur = std::min(SERVER_DESCRIPTOR_LIMIT, limit.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0 || !qelSocket::initializeSockets())
    {
        return 3;
    }
    {
        EchoServer server;
        if (!server.start())
        {
            return 4;
        }
        qeltest::sendToParent("port " + std::to_string(server.port()));
        std::string line;
        while (qeltest::receiveFromParent(line) && line != "stop")
        {
            if (line == "count")
            {
                qeltest::sendToParent("count " + std::to_string(server.getConnections().getSize()) + " " +
                                      std::to_string(descriptorsBelow(limit.rlim_cur)));
            }
        }
        server.stopServer();
    }
    qelSocket::cleanupSockets();
    qeltest::sendToParent("stopped");
    return 0;
}

// Sets this process's soft descriptor limit for a scope.
class SoftDescriptorLimit
{
public:
    explicit SoftDescriptorLimit(rlim_t wanted)
    {
        mRead = ::getrlimit(RLIMIT_NOFILE, &mPrevious) == 0;
        if (!mRead)
        {
            return;
        }
        rlimit raised = mPrevious;
        raised.rlim_cur = std::max(mPrevious.rlim_cur, wanted);
        mSet = ::setrlimit(RLIMIT_NOFILE, &raised) == 0;
    }
    ~SoftDescriptorLimit()
    {
        if (mSet)
        {
            ::setrlimit(RLIMIT_NOFILE, &mPrevious);
        }
    }
    SoftDescriptorLimit(const SoftDescriptorLimit&) = delete;
    SoftDescriptorLimit& operator=(const SoftDescriptorLimit&) = delete;

    bool set() const { return mSet; }

private:
    rlimit mPrevious = {};
    bool mRead = false;
    bool mSet = false;
};

// The connections and descriptors the child reports; false when it does not answer.
bool askCount(qeltest::ChildProcess& child, unsigned long& connections, unsigned long& descriptors)
{
    std::string line;
    if (!child.writeLine("count") || !child.readLine(line, LONG_WAIT_MS))
    {
        return false;
    }
    const std::vector<unsigned long> numbers = qeltest::numbersAfterFirstWord(line);
    if (numbers.size() != 2)
    {
        return false;
    }
    connections = numbers[0];
    descriptors = numbers[1];
    return true;
}
} // namespace

// A server holds 1,000 clients under a descriptor limit of 1,024. It runs in a child process with
// that limit; the clients are this process's, under a limit raised for them.
TEST_F(ConnectionReleaseTest, ServerHoldsAThousandClientsUnderADescriptorLimitOf1024)
{
    rlimit limit = {};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &limit));
    const rlim_t needed = std::max<rlim_t>(1100, static_cast<rlim_t>(descriptorCount()) + LIMITED_CLIENTS + 100);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed)
    {
        GTEST_SKIP() << "the descriptor limit cannot be raised to " << needed << " for the clients";
    }
    SoftDescriptorLimit raised(needed);
    if (!raised.set())
    {
        GTEST_SKIP() << "the descriptor limit cannot be raised to " << needed << " for the clients";
    }
    const Clock::time_point testStart = Clock::now();
    qeltest::ChildProcess child("tcpServerUnderDescriptorLimit");
    ASSERT_TRUE(child.started());
    std::string line;
    ASSERT_TRUE(child.readLine(line, 60000));
    const std::vector<unsigned long> port = qeltest::numbersAfterFirstWord(line);
    ASSERT_EQ(1u, port.size()) << line;

    std::vector<std::unique_ptr<qelSocketTcp>> clients;
    for (int i = 0; i < LIMITED_CLIENTS; ++i)
    {
        std::unique_ptr<qelSocketTcp> client(new qelSocketTcp());
        bound(*client);
        client->setReceiveTimeout(30000); // a thousand echoes, one thread each, on a busy machine
        ASSERT_TRUE(client->connectToServer(qelIpAddress::LocalHostAddress, static_cast<int>(port[0])))
            << "client " << i;
        clients.push_back(std::move(client));
    }
    unsigned long connections = 0;
    unsigned long descriptors = 0;
    Clock::time_point start = Clock::now();
    RecordProperty("connectMs", static_cast<int>(millisecondsSince(testStart)));
    while (askCount(child, connections, descriptors) && connections < LIMITED_CLIENTS &&
           millisecondsSince(start) < THOUSAND_BOUND_MS)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(static_cast<unsigned long>(LIMITED_CLIENTS), connections)
        << "connections registered, with " << descriptors << " descriptors open";
    RecordProperty("registerMs", static_cast<int>(millisecondsSince(start)));
    start = Clock::now();

    for (size_t i = 0; i < clients.size(); ++i)
    {
        unsigned char byte = static_cast<unsigned char>(i);
        ASSERT_EQ(1, clients[i]->writeData(&byte, 1)) << "client " << i;
    }
    for (size_t i = 0; i < clients.size(); ++i)
    {
        unsigned char byte = 0;
        ASSERT_EQ(1, clients[i]->readData(&byte, 1)) << "client " << i << " got no echo";
        EXPECT_EQ(static_cast<unsigned char>(i), byte);
    }
    ASSERT_TRUE(askCount(child, connections, descriptors));
    EXPECT_EQ(static_cast<unsigned long>(LIMITED_CLIENTS), connections);
    EXPECT_LE(descriptors, static_cast<unsigned long>(SERVER_DESCRIPTOR_LIMIT));
    RecordProperty("serverDescriptors", static_cast<int>(descriptors));
    RecordProperty("exchangeMs", static_cast<int>(millisecondsSince(start)));

    start = Clock::now();
    clients.clear();
    ASSERT_TRUE(child.writeLine("stop"));
    ASSERT_TRUE(child.readLine(line, THOUSAND_BOUND_MS));
    EXPECT_EQ("stopped", line);
    int code = -1;
    EXPECT_TRUE(child.wait(LONG_WAIT_MS, &code));
    EXPECT_EQ(0, code);
    RecordProperty("stopMs", static_cast<int>(millisecondsSince(start)));
}
