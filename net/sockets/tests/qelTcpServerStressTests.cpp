#include "qelConnectionHandler.h"
#include "qelIpAddress.h"
#include "qelSocket.h"
#include "qelSocketTcp.h"
#include "qelTcpIo.h"
#include "qelTcpServer.h"
#include "qelTcpServerTestSupport.h"
#include "qelTestChild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace tcpservertest;
using QELLIB::uint32;

namespace
{
typedef std::chrono::steady_clock Clock;

constexpr int CHURN_CONNECTIONS = 2000;
constexpr int STREAM_CLIENTS = 100;
constexpr int STREAM_ROUNDS = 3;
constexpr size_t MAX_STREAM = 256 * 1024;
constexpr size_t MAX_CHUNK = 200 * 1024;
// How long the server may take to come back to its baseline after the last close; about a second
// normally, more under sanitizers.
constexpr int SETTLE_MS = 10000;

long long millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// How a client of the stream test behaves.
enum class Ending
{
    Finish,         // sends, reads everything back, closes
    Reset,          // sends part, then resets the connection
    CloseUnread,    // sends everything, closes without reading
    HalfClose,      // sends part, ends its sending, reads what comes, closes
    CloseOnConnect, // closes right after connecting
};

struct Stream
{
    std::string bytes;
    std::vector<size_t> chunks;
    Ending ending;
    size_t partial; // bytes sent before an abrupt end
};

// The stream of one client, all drawn from its seed.
Stream makeStream(std::uint32_t seed)
{
    std::mt19937 random(seed);
    Stream stream;
    stream.bytes.resize(random() % (MAX_STREAM + 1));
    for (char& byte : stream.bytes)
    {
        byte = static_cast<char>(random() >> 24);
    }
    for (size_t left = stream.bytes.size(); left > 0;)
    {
        // Sizes spread over the orders of magnitude, from 1 byte up.
        const size_t cap = std::min(left, static_cast<size_t>(1) << (random() % 18 + 1));
        const size_t chunk = std::min(std::min(cap, MAX_CHUNK), 1 + random() % cap);
        stream.chunks.push_back(chunk);
        left -= chunk;
    }
    const std::uint32_t pick = random() % 16;
    stream.ending = pick >= 4 ? Ending::Finish : static_cast<Ending>(pick + 1);
    stream.partial = stream.bytes.empty() ? 0 : random() % (stream.bytes.size() + 1);
    return stream;
}

bool sendChunks(qelSocketTcp& socket, const Stream& stream, size_t upTo)
{
    size_t at = 0;
    for (size_t chunk : stream.chunks)
    {
        if (at >= upTo)
        {
            break;
        }
        const size_t length = std::min(chunk, upTo - at);
        if (!sendAll(socket, stream.bytes.substr(at, length)))
        {
            return false;
        }
        at += length;
    }
    return true;
}

// Reads until count bytes came, the peer closed, or a receive failed.
std::string readBack(qelSocketTcp& socket, size_t count)
{
    std::string got;
    std::vector<unsigned char> buffer(65536);
    while (got.size() < count)
    {
        const int n = socket.readData(buffer.data(), static_cast<int>(buffer.size()));
        if (n <= 0)
        {
            break;
        }
        got.append(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(n));
    }
    return got;
}

// One client of the stream test: its line for the parent, "port seed finished", or "fail seed why".
std::string runStreamClient(int serverPort, std::uint32_t seed)
{
    const Stream stream = makeStream(seed);
    qelSocketTcp socket;
    bound(socket);
    if (!socket.connectToServer(qelIpAddress::LocalHostAddress, serverPort))
    {
        return "fail " + std::to_string(seed) + " connect";
    }
    const int port = socket.getLocalPortNumber();
    bool finished = false;
    std::string why;
    switch (stream.ending)
    {
    case Ending::Finish:
    case Ending::HalfClose:
    {
        const size_t upTo = stream.ending == Ending::Finish ? stream.bytes.size() : stream.partial;
        std::atomic<bool> sent{false};
        std::thread writer([&] { sent.store(sendChunks(socket, stream, upTo)); });
        if (stream.ending == Ending::HalfClose)
        {
            writer.join();
            socket.shutdownIO(qelTcpIo(qelTcpIo::Send));
            const std::string got = readBack(socket, upTo);
            if (got != stream.bytes.substr(0, got.size()))
            {
                why = "echo not a prefix";
            }
        }
        else
        {
            const std::string got = readBack(socket, upTo);
            writer.join();
            finished = true;
            if (!sent.load() || got != stream.bytes)
            {
                why = "echo differs: " + std::to_string(got.size()) + " of " + std::to_string(upTo);
            }
        }
        socket.close();
        break;
    }
    case Ending::Reset:
        sendChunks(socket, stream, stream.partial);
        socket.setLingerOnOff(true); // linger time 0: the close resets
        break;
    case Ending::CloseUnread:
        sendChunks(socket, stream, stream.bytes.size());
        socket.close();
        break;
    case Ending::CloseOnConnect:
        socket.close();
        break;
    }
    if (!why.empty())
    {
        return "fail " + std::to_string(seed) + " " + why;
    }
    return std::to_string(port) + " " + std::to_string(seed) + " " + (finished ? "1" : "0");
}

// Connects and closes as fast as it can, once the parent says "go"; answers "done".
QEL_TEST_CHILD_ROLE(tcpChurnClient)
{
    std::string line;
    if (args.size() != 2 || !qelSocket::initializeSockets() || !qeltest::receiveFromParent(line))
    {
        return 2;
    }
    const int port = std::stoi(args[0]);
    const int count = std::stoi(args[1]);
    int failed = 0;
    for (int i = 0; i < count; ++i)
    {
        qelSocketTcp socket;
        bound(socket);
        if (!socket.connectToServer(qelIpAddress::LocalHostAddress, port))
        {
            ++failed;
            continue;
        }
        socket.close();
    }
    qeltest::sendToParent("done " + std::to_string(failed));
    qelSocket::cleanupSockets();
    return 0;
}

// Runs the stream clients of one round at once; one line per client, then "end".
QEL_TEST_CHILD_ROLE(tcpStreamClients)
{
    if (args.size() != 3 || !qelSocket::initializeSockets())
    {
        return 2;
    }
    const int port = std::stoi(args[0]);
    const std::uint32_t firstSeed = static_cast<std::uint32_t>(std::stoul(args[1]));
    const int count = std::stoi(args[2]);
    std::vector<std::string> lines(static_cast<size_t>(count));
    std::vector<std::thread> clients;
    for (int i = 0; i < count; ++i)
    {
        clients.emplace_back([&, i] { lines[i] = runStreamClient(port, firstSeed + static_cast<std::uint32_t>(i)); });
    }
    for (std::thread& client : clients)
    {
        client.join();
    }
    for (const std::string& line : lines)
    {
        qeltest::sendToParent(line);
    }
    qeltest::sendToParent("end");
    qelSocket::cleanupSockets();
    return 0;
}

// Echoes every byte back on its connection, keeps a digest of what each peer port sent and closes
// a connection in any of its disconnection hooks.
class DigestServer : public qelTcpServer
{
public:
    struct Received
    {
        std::uint64_t digest = DIGEST_START;
        size_t length = 0;
    };

    ~DigestServer() override { stopServer(); }

    std::map<int, Received> takeReceived()
    {
        std::lock_guard<std::mutex> hold(mLock);
        std::map<int, Received> all;
        all.swap(mReceived);
        return all;
    }

    bool onConnectionRequest(qelSocketTcp*) override { return true; }
    void onClientConnected(qelSocketTcp* client) override { bound(*client); }
    void onConnectionEstablished(qelSocketTcp*) override {}
    void onDataReceived(QELLIB::net::qelSocket* socket, unsigned char* data, uint32 length, const qelIpAddress&,
                        int port) override
    {
        {
            std::lock_guard<std::mutex> hold(mLock);
            Received& received = mReceived[port];
            received.digest = digest(received.digest, data, length);
            received.length += length;
        }
        echoBack(static_cast<qelSocketTcp*>(socket), data, length);
    }
    void onPeerDisconnected(qelSocketTcp* socket) override { socket->close(); }
    void onDisconnectedFromPeer(qelSocketTcp* socket) override { socket->close(); }
    void onDisconnected(qelSocketTcp* socket) override { socket->close(); }

private:
    std::mutex mLock;
    std::map<int, Received> mReceived;
};

class qelTcpServerStressTest : public SocketsTest
{
};

// Polls until the registry is empty and the thread and descriptor counts are back (a thread of an
// earlier test may end meanwhile); the time it took, or -1 when they are not within the bound.
long long settle(qelConnectionHandler& registry, int threads, int descriptors)
{
    const Clock::time_point start = Clock::now();
    const bool settled =
        becomes([&] { return registry.getSize() == 0 && threadCount() <= threads && descriptorCount() <= descriptors; },
                SETTLE_MS);
    return settled ? millisecondsSince(start) : -1;
}
} // namespace

// Thousands of short connections are released in bulk: the registry, the threads and the
// descriptors come back to where they were about a second after the last close.
TEST_F(qelTcpServerStressTest, ShortConnectionsAreReleasedAtThePaceTheyCome)
{
    RecordingServer server;
    server.logData.store(false);
    ASSERT_TRUE(server.start());
    qeltest::ChildProcess child("tcpChurnClient", {std::to_string(server.port()), std::to_string(CHURN_CONNECTIONS)});
    ASSERT_TRUE(child.started());
    const int threads = threadCount();
    const int descriptors = descriptorCount();
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(child.writeLine("go"));
    std::string line;
    ASSERT_TRUE(child.readLine(line, 60000));
    EXPECT_EQ("done 0", line);
    const long long connecting = millisecondsSince(start);
    // The peers have closed; the last connections may still wait in the backlog, so the time counts
    // from when the server has taken the last one in.
    EXPECT_TRUE(becomes([&] { return server.log.count("established") == CHURN_CONNECTIONS; }, 60000));
    const long long accepting = millisecondsSince(start);
    const long long settled = settle(server.getConnections(), threads, descriptors);
    EXPECT_LE(0, settled) << "registry " << server.getConnections().getSize() << ", threads " << threadCount() << " of "
                          << threads << ", descriptors " << descriptorCount() << " of " << descriptors;
    int code = -1;
    EXPECT_TRUE(child.wait(BOUND_MS, &code));
    EXPECT_EQ(0, code);
    RecordProperty("connectMs", static_cast<int>(connecting));
    RecordProperty("acceptMs", static_cast<int>(accepting));
    RecordProperty("settleMs", static_cast<int>(settled));
    std::cout << "[          ] " << CHURN_CONNECTIONS << " connections made in " << connecting << " ms, taken in by "
              << accepting << " ms, all released " << settled << " ms after the last one\n";
}

// Peers that stream random bytes in random chunks, a quarter of them ending abruptly: every byte
// that reaches the server is the sender's, finished clients get all theirs back, and nothing stays.
TEST_F(qelTcpServerStressTest, RandomStreamsAndAbruptEndsLoseNothingAndLeaveNothing)
{
    const int threads = threadCount();
    const int descriptors = descriptorCount();
    {
        DigestServer server;
        server.startServer(qelIpAddress::LocalHostAddress, 0);
        ASSERT_TRUE(server.isServerRunning());
        const int port = server.getSocket().getLocalPortNumber();
        for (int round = 0; round < STREAM_ROUNDS; ++round)
        {
            SCOPED_TRACE(round);
            const std::uint32_t firstSeed = 1000u * static_cast<std::uint32_t>(round + 1);
            std::vector<std::string> lines;
            {
                qeltest::ChildProcess child("tcpStreamClients", {std::to_string(port), std::to_string(firstSeed),
                                                                 std::to_string(STREAM_CLIENTS)});
                ASSERT_TRUE(child.started());
                std::string line;
                while (child.readLine(line, 60000) && line != "end")
                {
                    lines.push_back(line);
                }
                int code = -1;
                EXPECT_TRUE(child.wait(BOUND_MS, &code));
                EXPECT_EQ(0, code);
            }
            ASSERT_EQ(static_cast<size_t>(STREAM_CLIENTS), lines.size());
            const Clock::time_point start = Clock::now();
            EXPECT_TRUE(becomes([&] { return server.getConnections().getSize() == 0; }, SETTLE_MS));
            RecordProperty("emptyMs" + std::to_string(round), static_cast<int>(millisecondsSince(start)));
            const std::map<int, DigestServer::Received> received = server.takeReceived();
            int finished = 0;
            for (const std::string& line : lines)
            {
                SCOPED_TRACE(line);
                std::istringstream fields(line);
                std::string first;
                std::uint32_t seed = 0;
                int done = 0;
                fields >> first >> seed >> done;
                ASSERT_NE("fail", first);
                const Stream stream = makeStream(seed);
                const auto found = received.find(std::stoi(first));
                const size_t length = found == received.end() ? 0 : found->second.length;
                const std::uint64_t sum = found == received.end() ? DIGEST_START : found->second.digest;
                // A prefix of what was sent, and for a finished client all of it.
                ASSERT_LE(length, stream.bytes.size());
                EXPECT_EQ(digest(DIGEST_START, reinterpret_cast<const unsigned char*>(stream.bytes.data()), length),
                          sum);
                if (done == 1)
                {
                    ++finished;
                    EXPECT_EQ(stream.bytes.size(), length);
                }
            }
            EXPECT_LT(STREAM_CLIENTS / 2, finished);
        }
        server.stopServer();
    }
    // After the stop the process holds no more than it held before the server started.
    EXPECT_TRUE(becomes([&] { return threadCount() <= threads && descriptorCount() <= descriptors; }, SETTLE_MS))
        << "threads " << threadCount() << " of " << threads << ", descriptors " << descriptorCount() << " of "
        << descriptors;
}
