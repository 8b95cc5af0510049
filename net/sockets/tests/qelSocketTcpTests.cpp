/*
 * Tests the TCP socket class on real loopback connections: connecting, byte transfer in both
 * directions, the three connection probes, shutdown of each direction, close and reset from either
 * side, blocking mode around connect, and closing from another thread to end a blocked accept or
 * read. Most tests open a TcpPair and act on its client and on the server socket the listener
 * accepted. The last test runs the peer as a child process under the socketPeer role, so it can
 * end the connection by close, reset or half-close. Errors are read back through
 * qelSystem::getLastError and compared with the WSA error names.
 */
#include "qelIpAddress.h"
#include "qelNetProtocol.h"
#include "qelSocket.h"
#include "qelSocketTcp.h"
#include "qelSocketTestSupport.h"
#include "qelSystem.h"
#include "qelTcpIo.h"
#include "qelTestChild.h"
#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

using namespace sockettest;
using QELLIB::qelSystem;
using QELLIB::net::qelNetProtocol;

namespace
{
// Up to size bytes, fewer when the stream ends or fails first.
std::string receive(qelSocketTcp& socket, size_t size)
{
    std::string out;
    std::vector<unsigned char> buffer(65536);
    while (out.size() < size)
    {
        // Asks for no more than is still missing, so it does not read past size and leaves later
        // bytes in the socket.
        const int count = socket.readData(buffer.data(), static_cast<int>(std::min(buffer.size(), size - out.size())));
        // A count of 0 is the end of the stream and a negative one a failure; both end the loop
        // with whatever has arrived.
        if (count <= 0)
        {
            break;
        }
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(count));
    }
    return out;
}

// Closing the accepted side with lingering on and no time resets the connection.
void resetServerSide(TcpPair& connection)
{
    // With lingering on and a linger time of 0, closing discards unsent data and resets the
    // connection instead of ending it cleanly.
    connection.server->setLingerOnOff(true);
    ASSERT_EQ(0, connection.server->getLingerSeconds());
    ASSERT_TRUE(connection.server->getLingerOnOff());
    // The destructor closes without a shutdown, so no end of stream goes out before the reset.
    connection.server.reset();
}

// What the peer process sends: every byte value, in an order that repeats rarely.
std::string peerBytes()
{
    // 200000 bytes, each the top byte of a 32-bit state advanced by a multiply and add that wraps
    // modulo 2^32; both processes start from the same state, so parent and child produce the same
    // sequence.
    std::string data(200000, '\0');
    uint32 state = 12345;
    for (char& byte : data)
    {
        state = state * 1103515245u + 12345u;
        // The top byte is used because the low bits of such a state repeat with short periods.
        byte = static_cast<char>(state >> 24);
    }
    return data;
}

// A peer in a process of its own: connects to the port, sends peerBytes(), then leaves as the mode
// says: "close", "reset" (lingering on, no time) or "half-close" (ends its sending, then passes on
// to the parent the 4 bytes it receives).
QEL_TEST_CHILD_ROLE(socketPeer)
{
    // Two arguments are required, the port and the mode; exit codes 2, 3 and 4 tell apart a bad
    // start, a failed connect and a failed send, and 0 means the mode was carried out.
    if (args.size() != 2 || !qelSocket::initializeSockets())
    {
        return 2;
    }
    int result = 0;
    {
        qelSocketTcp socket;
        bound(socket);
        if (!socket.connectToServer(qelIpAddress::LocalHostAddress, std::stoi(args[0])))
        {
            result = 3;
        }
        else if (!sendAll(socket, peerBytes()))
        {
            result = 4;
        }
        else if (args[1] == "reset")
        {
            socket.setLingerOnOff(true); // and the destructor closes without a shutdown
        }
        else if (args[1] == "half-close")
        {
            socket.shutdownIO(qelTcpIo(qelTcpIo::Send));
            // The 4 bytes the parent sends after seeing the end of the stream are passed to the
            // parent, which shows that the receiving direction still works.
            qeltest::sendToParent(receive(socket, 4));
        }
        else
        {
            socket.close();
        }
    }
    qelSocket::cleanupSockets();
    return result;
}

class qelSocketTcpTest : public SocketsTest
{
};
} // namespace

TEST_F(qelSocketTcpTest, ConnectsAndCarriesBytesBothWays)
{
    TcpPair c;
    ASSERT_TRUE(c.open());
    const int port = c.listener.getLocalPortNumber();
    // The accepted socket has an id of its own, distinct from the listener's.
    EXPECT_GT(c.server->getSocketId(), 0);
    EXPECT_NE(c.server->getSocketId(), c.listener.getSocketId());
    EXPECT_EQ(qelNetProtocol::TCP, c.server->getProtocol());

    // Bindings seen from both ends.
    EXPECT_EQ("127.0.0.1", text(c.client.getRemoteIp()));
    EXPECT_EQ(port, c.client.getRemotePortNumber());
    EXPECT_EQ("127.0.0.1", text(c.client.getLocalIp()));
    EXPECT_EQ(port, c.server->getLocalPortNumber());
    EXPECT_EQ(c.client.getLocalPortNumber(), c.server->getRemotePortNumber());
    qelIpAddress address;
    int peerPort = 0;
    EXPECT_TRUE(c.server->getRemoteBinding(address, peerPort));
    EXPECT_EQ("127.0.0.1", text(address));
    EXPECT_EQ(c.client.getLocalPortNumber(), peerPort);

    std::string hello = "hello, server";
    EXPECT_EQ(static_cast<int>(hello.size()), c.client.writeData(bytes(hello), static_cast<int>(hello.size())));
    EXPECT_EQ(hello, receive(*c.server, hello.size()));

    // The four-argument forms: the address given to a write is not used; a read names the peer.
    std::string answer = "hello, client";
    EXPECT_EQ(static_cast<int>(answer.size()),
              c.server->writeData(bytes(answer), static_cast<int>(answer.size()), qelIpAddress("192.0.2.7"), 1));
    // Waits until all the bytes have arrived, so a single read takes them whole.
    ASSERT_TRUE(becomes([&] { return c.client.getPendingReadBufferSize() == answer.size(); }));
    std::string got(64, '\0');
    // from starts as another address, so the check shows that the read overwrites it with the
    // peer's.
    qelIpAddress from("1.2.3.4");
    int fromPort = 0;
    EXPECT_EQ(static_cast<int>(answer.size()), c.client.readData(bytes(got), 64, from, fromPort));
    EXPECT_EQ(answer, got.substr(0, answer.size()));
    EXPECT_EQ("127.0.0.1", text(from));
    EXPECT_EQ(port, fromPort);
}

TEST_F(qelSocketTcpTest, CarriesEveryByteValueUnchanged)
{
    TcpPair c;
    ASSERT_TRUE(c.open());
    std::string data;
    // 4096 rounds of 256 values (1 MiB), each round shifted by one, so that swapped or repeated
    // chunks change the comparison.
    for (int round = 0; round < 4096; ++round)
    {
        for (int value = 0; value < 256; ++value)
        {
            data.push_back(static_cast<char>((value + round) & 0xFF));
        }
    }
    std::atomic<bool> sent(false);
    {
        // The writer runs in parallel because 1 MiB need not fit the socket buffers before the
        // reader drains them.
        qeltest::Worker writer([&] { sent = sendAll(c.client, data); });
        EXPECT_TRUE(receive(*c.server, data.size()) == data);
    }
    EXPECT_TRUE(sent);
    // And an empty write sends nothing.
    EXPECT_EQ(0, c.client.writeData(bytes(data), 0));
    EXPECT_EQ(0u, c.server->getPendingReadBufferSize());
}

TEST_F(qelSocketTcpTest, ProbesOfALiveConnection)
{
    TcpPair c;
    ASSERT_TRUE(c.open());
    EXPECT_TRUE(c.client.isConnectedToPeer());
    EXPECT_TRUE(c.client.isPeerConnected());
    EXPECT_TRUE(c.client.isConnected());
    EXPECT_TRUE(c.server->isConnected());

    // Unread data: the probe says connected and takes none of it.
    std::string data = "unread bytes";
    ASSERT_TRUE(sendAll(*c.server, data));
    ASSERT_TRUE(becomes([&] { return c.client.getPendingReadBufferSize() == data.size(); }));
    EXPECT_TRUE(c.client.isPeerConnected());
    EXPECT_TRUE(c.client.isConnected());
    EXPECT_EQ(data.size(), c.client.getPendingReadBufferSize());
    EXPECT_EQ(data, receive(c.client, data.size()));
}

TEST_F(qelSocketTcpTest, ProbesAfterThePeerClosed)
{
    TcpPair c;
    ASSERT_TRUE(c.open());
    // A clean close of the server side sends an end of stream, which the client reads as 0.
    c.server->close();
    EXPECT_TRUE(c.server->isClosed());
    EXPECT_FALSE(c.server->isConnected());
    std::string buffer(8, '\0');
    EXPECT_EQ(0, c.client.readData(bytes(buffer), 8));
    // Only the peer probe sees the end of the stream; the other two still report connected, since
    // nothing has failed on this side.
    EXPECT_FALSE(c.client.isPeerConnected());
    // This side can still send (nothing tells it otherwise yet).
    EXPECT_TRUE(c.client.isConnectedToPeer());
    EXPECT_TRUE(c.client.isConnected());
}

TEST_F(qelSocketTcpTest, ProbesAndWritesAfterAReset)
{
    TcpPair c;
    ASSERT_TRUE(c.open());
    resetServerSide(c);
    std::string buffer(8, '\0');
    EXPECT_EQ(-1, c.client.readData(bytes(buffer), 8));
    EXPECT_EQ(WSAECONNRESET, qelSystem::getLastError());
    // No signal: the write fails and the process lives on.
    std::string data = "after the reset";
    EXPECT_EQ(-1, c.client.writeData(bytes(data), static_cast<int>(data.size())));
    EXPECT_FALSE(c.client.isConnectedToPeer());
    EXPECT_FALSE(c.client.isPeerConnected());
    EXPECT_FALSE(c.client.isConnected());
    // close still succeeds on a socket whose connection was reset.
    c.client.close();
    EXPECT_TRUE(c.client.isClosed());
}

TEST_F(qelSocketTcpTest, ResetWhileWritingEndsTheWrites)
{
    TcpPair c;
    ASSERT_TRUE(c.open());
    // A small send buffer makes the writes block early, so the reset reaches a writer in the
    // middle of writing.
    c.client.setSendBufSize(16384);
    std::atomic<int> lastResult(0);
    {
        qeltest::Worker writer([&] {
            std::string chunk(16384, 'x');
            // Ends at the first failure; the send time-out bounds each write.
            for (int i = 0; i < 100000; ++i)
            {
                lastResult = c.client.writeData(bytes(chunk), static_cast<int>(chunk.size()));
                if (lastResult < 0)
                {
                    break;
                }
            }
        });
        // Bytes have reached the server before the reset, so the writer is known to be under way.
        ASSERT_TRUE(becomes([&] { return c.server->getPendingReadBufferSize() > 0; }));
        resetServerSide(c);
    }
    // -1 means the loop ended on a failed write, not by running out of its 100000 rounds.
    EXPECT_EQ(-1, lastResult.load());
    EXPECT_FALSE(c.client.isConnected());
}

TEST_F(qelSocketTcpTest, HalfCloseOfThePeer)
{
    TcpPair c;
    ASSERT_TRUE(c.open());
    ASSERT_TRUE(c.server->shutdownIO(qelTcpIo(qelTcpIo::Send)));
    std::string buffer(8, '\0');
    EXPECT_EQ(0, c.client.readData(bytes(buffer), 8));
    // The end of the stream is reported again on each later read, not only once.
    EXPECT_EQ(0, c.client.readData(bytes(buffer), 8));
    EXPECT_FALSE(c.client.isPeerConnected());
    // isConnected still holds after the peer's half-close, and the client can still send.
    EXPECT_TRUE(c.client.isConnected());
    // The other direction still carries bytes.
    std::string late = "still listening?";
    ASSERT_TRUE(sendAll(c.client, late));
    EXPECT_EQ(late, receive(*c.server, late.size()));
}

TEST_F(qelSocketTcpTest, ShutdownDirections)
{
    struct Case
    {
        const char* name;
        int direction;
        bool canSend;    // this side's writes still go out
        bool canReceive; // bytes of the peer still arrive; otherwise reads fail at once
    };
    // A qelTcpIo built from 0 behaves like Both: neither direction works afterwards.
    const Case cases[] = {
        {"Send", qelTcpIo::Send, false, true},
        {"Receive", qelTcpIo::Receive, true, false},
        {"Both", qelTcpIo::Both, false, false},
        {"0 (default)", 0, false, false},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        TcpPair c;
        ASSERT_TRUE(c.open());
        EXPECT_TRUE(c.client.shutdownIO(qelTcpIo(k.direction)));

        std::string out = "x";
        std::string buffer(8, '\0');
        if (k.canSend)
        {
            EXPECT_EQ(1, c.client.writeData(bytes(out), 1));
            EXPECT_EQ("x", receive(*c.server, 1));
        }
        else
        {
            EXPECT_EQ(-1, c.client.writeData(bytes(out), 1));
            // Shutting down this side's sending delivers an end of stream to the peer.
            EXPECT_EQ(0, c.server->readData(bytes(buffer), 8)); // the peer sees the end of the stream
        }
        if (k.canReceive)
        {
            std::string in = "y";
            ASSERT_TRUE(sendAll(*c.server, in));
            EXPECT_EQ("y", receive(c.client, 1));
        }
        else
        {
            // A read after shutting down receiving fails at once with WSAESHUTDOWN instead of
            // waiting for data.
            EXPECT_EQ(-1, c.client.readData(bytes(buffer), 8));
            EXPECT_EQ(WSAESHUTDOWN, qelSystem::getLastError());
        }
    }
}

TEST_F(qelSocketTcpTest, CloseShutsAConnectedSocketDown)
{
    TcpPair c;
    ASSERT_TRUE(c.open());
    c.client.close();
    EXPECT_TRUE(c.client.isClosed());
    std::string buffer(8, '\0');
    // Closing a connected socket sends the end of stream, so the server reads 0.
    EXPECT_EQ(0, c.server->readData(bytes(buffer), 8));
}

TEST_F(qelSocketTcpTest, ProbesOfAClosedSocketAskNothing)
{
    TcpPair c;
    ASSERT_TRUE(c.open());
    // The second close is accepted on an already-closed socket, whose id stays 0.
    c.client.close();
    c.client.close();
    EXPECT_EQ(0, c.client.getSocketId());
    // A refusal of a live socket sets a last error that a call with id 0 would replace.
    EXPECT_EQ(nullptr, c.server->acceptClient());
    ASSERT_EQ(WSAEINVAL, qelSystem::getLastError());
    EXPECT_FALSE(c.client.isConnected());
    EXPECT_FALSE(c.client.isConnectedToPeer());
    EXPECT_FALSE(c.client.isPeerConnected());
    // Still WSAEINVAL, so none of the probes of the closed client made a call that set a new
    // error.
    EXPECT_EQ(WSAEINVAL, qelSystem::getLastError());
}

TEST_F(qelSocketTcpTest, UnconnectedSocket)
{
    qelSocketTcp socket;
    qelIpAddress address("1.2.3.4");
    int port = 5;
    EXPECT_FALSE(socket.getRemoteBinding(address, port));
    EXPECT_EQ("0.0.0.0", text(address));
    EXPECT_EQ(-1, port);
    EXPECT_EQ(-1, socket.getRemotePortNumber());
    EXPECT_EQ("0.0.0.0", text(socket.getRemoteIp()));
    EXPECT_FALSE(socket.isConnectedToPeer());
    EXPECT_FALSE(socket.isPeerConnected());
    EXPECT_FALSE(socket.isConnected());
    std::string data = "nobody";
    EXPECT_EQ(-1, socket.writeData(bytes(data), 6));
    // Not listening: nothing to accept.
    EXPECT_EQ(nullptr, socket.acceptClient());
    EXPECT_FALSE(socket.shutdownIO(qelTcpIo(qelTcpIo::Both)));
}

TEST_F(qelSocketTcpTest, ListeningAgainIsAllowed)
{
    TcpPair c;
    ASSERT_TRUE(c.open());
    // A second listen on a socket that is already listening succeeds, and the socket still
    // accepts.
    EXPECT_TRUE(c.listener.listenToClient());
    qelSocketTcp second;
    ASSERT_TRUE(second.connectToServer(qelIpAddress::LocalHostAddress, c.listener.getLocalPortNumber()));
    std::unique_ptr<qelSocketTcp> accepted(c.listener.acceptClient());
    ASSERT_NE(nullptr, accepted);
    EXPECT_EQ(second.getLocalPortNumber(), accepted->getRemotePortNumber());
}

TEST_F(qelSocketTcpTest, ConnectKeepsANonBlockingMode)
{
    TcpPair c;
    ASSERT_TRUE(c.listener.bindSocket(qelIpAddress::LocalHostAddress, 0));
    ASSERT_TRUE(c.listener.listenToClient());
    c.listener.setReceiveTimeout(BOUND_MS);
    // Set before connecting: the connect must complete and then keep this mode.
    c.client.setSocketBlocking(false);
    ASSERT_TRUE(c.client.connectToServer(qelIpAddress::LocalHostAddress, c.listener.getLocalPortNumber()));
    EXPECT_FALSE(c.client.getSocketBlocking());
    std::unique_ptr<qelSocketTcp> server(c.listener.acceptClient());
    ASSERT_NE(nullptr, server);

    // Nothing pending: 0 at once, not the platform's "would block" of a receive.
    std::string buffer(8, '\0');
    EXPECT_EQ(0, c.client.readData(bytes(buffer), 8));
    qelIpAddress from;
    int port = 0;
    EXPECT_EQ(0, c.client.readData(bytes(buffer), 8, from, port));
    // Even when nothing is read, the four-argument read names the peer's port.
    EXPECT_EQ(c.listener.getLocalPortNumber(), port);

    // The platform socket is non-blocking too: filling the buffers ends in "would block".
    c.client.setSendBufSize(4096);
    server->setReceiveBufSize(4096);
    std::string chunk(65536, 'z');
    int result = 0;
    // Stops at the first negative result, or after 10000 writes.
    for (int i = 0; i < 10000 && result >= 0; ++i)
    {
        result = c.client.writeData(bytes(chunk), static_cast<int>(chunk.size()));
    }
    EXPECT_EQ(-1, result);
    EXPECT_EQ(WSAEWOULDBLOCK, qelSystem::getLastError());
}

TEST_F(qelSocketTcpTest, RefusedConnectLeavesTheSocketBlocking)
{
    // A bound socket that does not listen refuses connections.
    qelSocketTcp closedDoor;
    // Bound but not listening, so connects to its port are refused.
    ASSERT_TRUE(closedDoor.bindSocket(qelIpAddress::LocalHostAddress, 0));
    for (bool blockingBefore : {true, false})
    {
        SCOPED_TRACE(blockingBefore);
        qelSocketTcp client;
        client.setSocketBlocking(blockingBefore);
        EXPECT_FALSE(client.connectToServer(qelIpAddress::LocalHostAddress, closedDoor.getLocalPortNumber()));
        EXPECT_EQ(WSAECONNREFUSED, qelSystem::getLastError());
        // Whether the socket was blocking or not before, a refused connect leaves it blocking.
        EXPECT_TRUE(client.getSocketBlocking());
    }
}

TEST_F(qelSocketTcpTest, CloseFromAnotherThreadEndsABlockedAccept)
{
    qelSocketTcp listener;
    ASSERT_TRUE(listener.bindSocket(qelIpAddress::LocalHostAddress, 0));
    ASSERT_TRUE(listener.listenToClient());
    listener.setReceiveTimeout(BOUND_MS);
    std::atomic<bool> accepting(false);
    // A non-null marker, so the final check shows that acceptClient really returned null.
    qelSocketTcp* accepted = reinterpret_cast<qelSocketTcp*>(1);
    qeltest::Worker waiter([&] {
        accepting = true;
        accepted = listener.acceptClient();
    });
    // Waits until the worker is about to accept before closing the listener.
    ASSERT_TRUE(becomes([&] { return accepting.load(); }));
    listener.close();
    EXPECT_TRUE(waiter.doneWithin(BOUND_MS));
    EXPECT_EQ(nullptr, accepted);
}

TEST_F(qelSocketTcpTest, CloseFromAnotherThreadEndsABlockedRead)
{
    TcpPair c;
    ASSERT_TRUE(c.open());
    std::atomic<bool> reading(false);
    // Starts at 1, so a read that never returned fails the check below.
    std::atomic<int> result(1);
    qeltest::Worker reader([&] {
        unsigned char byte = 0;
        reading = true;
        result = c.client.readData(&byte, 1);
    });
    ASSERT_TRUE(becomes([&] { return reading.load(); }));
    c.client.close();
    EXPECT_TRUE(reader.doneWithin(BOUND_MS));
    // 0 or -1: the read ended because of the close, without a byte.
    EXPECT_LE(result.load(), 0);
}

TEST_F(qelSocketTcpTest, PeerProcessSendsAnyBytesAndLeaves)
{
    const std::string expected = peerBytes();
    for (const std::string mode : {"close", "reset", "half-close"})
    {
        SCOPED_TRACE(mode);
        qelSocketTcp listener;
        listener.setReceiveTimeout(BOUND_MS);
        ASSERT_TRUE(listener.bindSocket(qelIpAddress::LocalHostAddress, 0));
        ASSERT_TRUE(listener.listenToClient());
        // The child gets the listener's port and the mode as its two arguments.
        qeltest::ChildProcess peer("socketPeer", {std::to_string(listener.getLocalPortNumber()), mode});
        ASSERT_TRUE(peer.started());
        std::unique_ptr<qelSocketTcp> server(listener.acceptClient());
        ASSERT_NE(nullptr, server);
        bound(*server);

        // Reads until all 200000 bytes are in or the stream ends first.
        const std::string got = receive(*server, expected.size());
        if (mode != "reset")
        {
            // A reset may drop what was not read yet; otherwise every byte arrives as sent.
            EXPECT_TRUE(got == expected) << got.size() << " bytes";
        }
        std::string buffer(8, '\0');
        // After the bytes, the next read shows how the peer left: 0 for an end of stream, -1 for a
        // reset.
        const int end = server->readData(bytes(buffer), 8);
        EXPECT_LE(end, 0);
        if (mode == "half-close")
        {
            // A half-closed peer has only stopped sending, so the server can still reply and the
            // child passes back what it got.
            EXPECT_EQ(0, end);
            EXPECT_TRUE(server->isConnected());
            std::string reply = "pong";
            ASSERT_TRUE(sendAll(*server, reply));
            std::string line;
            EXPECT_TRUE(peer.readLine(line, BOUND_MS));
            EXPECT_EQ("pong", line);
        }
        int code = -1;
        // The child must exit with 0 within the bound, meaning each of its own steps succeeded.
        EXPECT_TRUE(peer.wait(BOUND_MS, &code));
        EXPECT_EQ(0, code);
        // The peer is gone: writes fail sooner or later, without a signal.
        unsigned char byte = 'w';
        // The first writes after the peer has gone may still be accepted into the buffer; the poll
        // repeats until one fails.
        EXPECT_TRUE(becomes([&] { return server->writeData(&byte, 1) == -1; }));
        EXPECT_FALSE(server->isConnected());
    }
}
