/*
 * Tests the socket library on the loopback interface and against its own rules: the process-wide
 * start-up count, how TCP and UDP sockets are made and closed, binding in each form, socket
 * options read back after setting, the text and value mapping of qelTcpIo and qelNetProtocol, and
 * a list of TCP socket pointers. Tests on qelSocketTest are started and ended by SocketsTest. The
 * plain TEST cases get no start from a fixture: they check sockets made with none, balance their
 * own start-ups, or use no socket at all. Table-driven tests build a fresh socket for each case,
 * so no option or binding carries over into the next case.
 */
#include "qelIpAddress.h"
#include "qelListSocketTcpPtr.h"
#include "qelNetProtocol.h"
#include "qelNetworkInterface.h"
#include "qelSocket.h"
#include "qelSocketTcp.h"
#include "qelSocketTestSupport.h"
#include "qelSocketUdp.h"
#include "qelSystem.h"
#include "qelTcpIo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace sockettest;
using QELLIB::qelSystem;
using QELLIB::net::qelNetProtocol;
using QELLIB::net::qelNetworkInterface;
using QELLIB::net::tcp::qelListSocketTcpPtr;

namespace
{
// Builds the concrete socket for a protocol, so that one case table can run for each protocol
// through the qelSocket base; every protocol other than UDP gets a TCP socket.
std::unique_ptr<qelSocket> socketOf(const qelNetProtocol& protocol)
{
    if (protocol == qelNetProtocol::UDP)
    {
        return std::unique_ptr<qelSocket>(new qelSocketUdp());
    }
    return std::unique_ptr<qelSocket>(new qelSocketTcp());
}

// Adds nothing to SocketsTest; it only gives the started tests of this file their own suite name.
class qelSocketTest : public SocketsTest
{
};
} // namespace

// Runs without the fixture, so no start-up is active. Sockets get the id -1, which is not 0 and so
// does not count as closed. Every call that needs a platform socket fails, and only close works,
// setting the id to 0.
TEST(qelSocketStartTest, SocketsBuiltBeforeTheStartFailEveryCall)
{
    qelSocketTcp tcp;
    qelSocketUdp udp;
    qelSocket* const sockets[] = {&tcp, &udp};
    for (qelSocket* socket : sockets)
    {
        SCOPED_TRACE(socket->getProtocol().toString());
        EXPECT_EQ(-1, socket->getSocketId());
        EXPECT_FALSE(socket->isClosed());
        EXPECT_FALSE(socket->bindSocket(0));
        EXPECT_FALSE(socket->bindSocket(qelIpAddress::LocalHostAddress));
        EXPECT_EQ(-1, socket->getLocalPortNumber());
        EXPECT_EQ("0.0.0.0", text(socket->getLocalIp()));
        EXPECT_EQ(0u, socket->getPendingReadBufferSize());
        unsigned char bytes[4] = {1, 2, 3, 4};
        EXPECT_EQ(-1, socket->writeData(bytes, 4, qelIpAddress::LocalHostAddress, 9));
        qelIpAddress from("1.2.3.4");
        int port = 0;
        EXPECT_EQ(-1, socket->readData(bytes, 4, from, port));
        // The setters are ignored here: each getter below still reads its default, not the value
        // just set.
        socket->setReuseAddr(true);
        EXPECT_FALSE(socket->getReuseAddr());
        socket->setReceiveTimeout(100);
        EXPECT_EQ(0, socket->getReceiveTimeout());
        socket->setSocketBlocking(false);
        EXPECT_TRUE(socket->getSocketBlocking());
        socket->close();
        EXPECT_EQ(0, socket->getSocketId());
        EXPECT_TRUE(socket->isClosed());
    }

    // The TCP-only calls fail the same way on a socket made before the start.
    qelSocketTcp unstarted;
    EXPECT_FALSE(unstarted.listenToClient());
    EXPECT_EQ(nullptr, unstarted.acceptClient());
    EXPECT_FALSE(unstarted.connectToServer(qelIpAddress::LocalHostAddress, 9));
    EXPECT_FALSE(unstarted.shutdownIO(qelTcpIo(qelTcpIo::Both)));
    EXPECT_EQ(-1, unstarted.getRemotePortNumber());
    EXPECT_FALSE(unstarted.isConnected());
    EXPECT_FALSE(unstarted.isConnectedToPeer());
    EXPECT_FALSE(unstarted.isPeerConnected());
}

// Two starts and one clean-up leave one start active, so leftOpen still gets a positive id. The
// second clean-up brings the count to zero and succeeds, and a third finds nothing to end.
TEST(qelSocketStartTest, StartsAreCountedAndTheLastCleanUpClosesWhatIsOpen)
{
    ASSERT_TRUE(qelSocket::initializeSockets());
    ASSERT_TRUE(qelSocket::initializeSockets());
    EXPECT_TRUE(qelSocket::cleanupSockets());
    qelSocketUdp leftOpen;
    EXPECT_GT(leftOpen.getSocketId(), 0);
    EXPECT_TRUE(leftOpen.bindSocket(qelIpAddress::LocalHostAddress));
    EXPECT_TRUE(qelSocket::cleanupSockets());
    // Stopped: nothing left to clean up, no socket to be had, and the one left open is gone.
    EXPECT_FALSE(qelSocket::cleanupSockets());
    // With no start active, new sockets get -1 again.
    qelSocketTcp afterwards;
    EXPECT_EQ(-1, afterwards.getSocketId());
    ASSERT_TRUE(qelSocket::initializeSockets());
    // After a fresh start, the earlier socket is no longer bound, yet it does not read as closed
    // either.
    EXPECT_EQ(-1, leftOpen.getLocalPortNumber());
    EXPECT_FALSE(leftOpen.isClosed());
    // Ends the start made here, so the process count is back where the test began.
    EXPECT_TRUE(qelSocket::cleanupSockets());
}

TEST_F(qelSocketTest, NewSocketsHaveIdsAndProtocols)
{
    qelSocketTcp tcp;
    qelSocketUdp udp;
    EXPECT_GT(tcp.getSocketId(), 0);
    EXPECT_GT(udp.getSocketId(), 0);
    // Two sockets made under the same start have distinct positive ids.
    EXPECT_NE(tcp.getSocketId(), udp.getSocketId());
    EXPECT_FALSE(tcp.isClosed());
    EXPECT_EQ(qelNetProtocol::TCP, tcp.getProtocol());
    EXPECT_EQ(qelNetProtocol::UDP, udp.getProtocol());
    // supportProtocol accepts only the socket's own protocol; a value outside both, such as 7, is
    // refused too.
    EXPECT_TRUE(tcp.supportProtocol(qelNetProtocol(qelNetProtocol::TCP)));
    EXPECT_FALSE(tcp.supportProtocol(qelNetProtocol(qelNetProtocol::UDP)));
    EXPECT_TRUE(udp.supportProtocol(qelNetProtocol(qelNetProtocol::UDP)));
    EXPECT_FALSE(udp.supportProtocol(qelNetProtocol(qelNetProtocol::TCP)));
    EXPECT_FALSE(udp.supportProtocol(qelNetProtocol(7)));
}

// setSocketId takes any value without a check, and isClosed follows the id alone: it is true only
// for 0. The last value puts the socket's own id back.
TEST_F(qelSocketTest, SetSocketIdStoresAnyValue)
{
    qelSocketUdp socket;
    const int own = socket.getSocketId();
    const int values[] = {0, -1, 12345, own};
    for (int value : values)
    {
        SCOPED_TRACE(value);
        socket.setSocketId(value);
        EXPECT_EQ(value, socket.getSocketId());
        EXPECT_EQ(value == 0, socket.isClosed());
    }
}

TEST_F(qelSocketTest, CloseTwiceLeavesTheIdAtZero)
{
    qelSocketUdp socket;
    socket.close();
    EXPECT_TRUE(socket.isClosed());
    // A second close keeps the id at 0, and a closed socket can no longer bind.
    socket.close();
    EXPECT_EQ(0, socket.getSocketId());
    EXPECT_FALSE(socket.bindSocket(0));
}

TEST_F(qelSocketTest, BindsEachWay)
{
    // A port held by another socket: with the address reusable on both, binding it again succeeds,
    // so the test needs no port that might be taken meanwhile.
    qelSocketTcp holder;
    holder.setReuseAddr(true);
    ASSERT_TRUE(holder.bindSocket(qelIpAddress::LocalHostAddress, 0));
    const int held = holder.getLocalPortNumber();
    ASSERT_GT(held, 0);
    // Only the interface's address is set; binding through it is expected to act like binding to
    // 127.0.0.1.
    qelNetworkInterface adapter;
    adapter.ipAddress = qelIpAddress::LocalHostAddress;

    struct Case
    {
        const char* name;
        std::function<bool(qelSocket&)> bind;
        const char* address;
        int port; // 0: any port the platform picked
    };
    const std::vector<Case> cases = {
        {"adapter and port", [&](qelSocket& s) { return s.bindSocket(adapter, held); }, "127.0.0.1", held},
        {"adapter", [&](qelSocket& s) { return s.bindSocket(adapter); }, "127.0.0.1", 0},
        {"address", [&](qelSocket& s) { return s.bindSocket(qelIpAddress::LocalHostAddress); }, "127.0.0.1", 0},
        {"address and port", [&](qelSocket& s) { return s.bindSocket(qelIpAddress::LocalHostAddress, held); },
         "127.0.0.1", held},
        {"port", [&](qelSocket& s) { return s.bindSocket(held); }, "0.0.0.0", held},
        {"port 0", [&](qelSocket& s) { return s.bindSocket(0); }, "0.0.0.0", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qelSocketTcp socket;
        // Reuse is switched on here as well as on the holder, so the cases that ask for the held
        // port can bind beside it.
        socket.setReuseAddr(true);
        ASSERT_TRUE(c.bind(socket));
        qelIpAddress address;
        int port = -1;
        // getLocalBinding, getLocalIp and getLocalPortNumber must agree; binding by port alone
        // leaves the address at 0.0.0.0.
        EXPECT_TRUE(socket.getLocalBinding(address, port));
        EXPECT_EQ(c.address, text(address));
        EXPECT_EQ(c.address, text(socket.getLocalIp()));
        EXPECT_EQ(port, socket.getLocalPortNumber());
        // A case port of 0 means the platform chose, so only a positive port other than the held
        // one is expected.
        if (c.port != 0)
        {
            EXPECT_EQ(c.port, port);
        }
        else
        {
            EXPECT_GT(port, 0);
            EXPECT_NE(held, port);
        }
    }
}

TEST_F(qelSocketTest, BindFailsWhereThePlatformRefuses)
{
    qelSocketUdp first;
    ASSERT_TRUE(first.bindSocket(qelIpAddress::LocalHostAddress));
    qelSocketUdp second;
    // Neither socket has reuse on, so a port already bound on the same address is refused.
    EXPECT_FALSE(second.bindSocket(qelIpAddress::LocalHostAddress, first.getLocalPortNumber()));
    // Bound once already.
    EXPECT_FALSE(first.bindSocket(qelIpAddress::LocalHostAddress));
    // Not an address of this machine.
    qelSocketUdp stranger;
    EXPECT_FALSE(stranger.bindSocket(qelIpAddress("192.0.2.1")));
}

TEST_F(qelSocketTest, UnboundAndClosedSocketsReportNoBinding)
{
    qelSocketTcp closed;
    closed.close();
    qelIpAddress address("1.2.3.4");
    int port = 7;
    EXPECT_FALSE(closed.getLocalBinding(address, port));
    EXPECT_EQ("0.0.0.0", text(address));
    EXPECT_EQ(-1, port);
    EXPECT_EQ(-1, closed.getLocalPortNumber());
    EXPECT_EQ(0u, closed.getPendingReadBufferSize());
}

TEST_F(qelSocketTest, OptionsReadBackWhatWasSet)
{
    // Each case is a setter run on a fresh socket and a getter whose int result is compared.
    // Booleans are cast to 0 or 1, so a single table holds every option.
    struct Case
    {
        const char* name;
        std::function<void(qelSocket&)> set;
        std::function<int(qelSocket&)> get;
        int expected;
    };
    const std::vector<Case> cases = {
        {"reuse: default", [](qelSocket&) {}, [](qelSocket& s) { return int(s.getReuseAddr()); }, 0},
        {"reuse on", [](qelSocket& s) { s.setReuseAddr(true); }, [](qelSocket& s) { return int(s.getReuseAddr()); }, 1},
        {"reuse off",
         [](qelSocket& s) {
             s.setReuseAddr(true);
             s.setReuseAddr(false);
         },
         [](qelSocket& s) { return int(s.getReuseAddr()); }, 0},
        {"keep-alive: default", [](qelSocket&) {}, [](qelSocket& s) { return int(s.getKeepAlive()); }, 0},
        {"keep-alive on", [](qelSocket& s) { s.setKeepAlive(true); },
         [](qelSocket& s) { return int(s.getKeepAlive()); }, 1},
        {"keep-alive off",
         [](qelSocket& s) {
             s.setKeepAlive(true);
             s.setKeepAlive(false);
         },
         [](qelSocket& s) { return int(s.getKeepAlive()); }, 0},
        {"debug: default", [](qelSocket&) {}, [](qelSocket& s) { return int(s.getDebug()); }, 0},
        {"debug off", [](qelSocket& s) { s.setDebug(false); }, [](qelSocket& s) { return int(s.getDebug()); }, 0},
        {"linger: default", [](qelSocket&) {}, [](qelSocket& s) { return int(s.getLingerOnOff()); }, 0},
        {"linger time: default", [](qelSocket&) {}, [](qelSocket& s) { return s.getLingerSeconds(); }, 0},
        {"linger 5 s: on", [](qelSocket& s) { s.setLingerSeconds(5); },
         [](qelSocket& s) { return int(s.getLingerOnOff()); }, 1},
        {"linger 5 s: time", [](qelSocket& s) { s.setLingerSeconds(5); },
         [](qelSocket& s) { return s.getLingerSeconds(); }, 5},
        {"linger time in 16 bits", [](qelSocket& s) { s.setLingerSeconds(65536 + 30); },
         [](qelSocket& s) { return s.getLingerSeconds(); }, 30},
        {"linger 0 s: off",
         [](qelSocket& s) {
             // The case above expects 65536 + 30 = 65566 to read back as 30, so only the low 16
             // bits of the time are kept. Here 0, or a negative time, switches linger off.
             s.setLingerSeconds(9);
             s.setLingerSeconds(0);
         },
         [](qelSocket& s) { return int(s.getLingerOnOff()); }, 0},
        {"linger -3 s: off",
         [](qelSocket& s) {
             s.setLingerSeconds(9);
             s.setLingerSeconds(-3);
         },
         [](qelSocket& s) { return int(s.getLingerOnOff()); }, 0},
        {"linger switched off: off",
         [](qelSocket& s) {
             // Switching linger off keeps the stored time, and switching it on again brings it
             // back. Switching it on with no time set reads 0 seconds.
             s.setLingerSeconds(7);
             s.setLingerOnOff(false);
         },
         [](qelSocket& s) { return int(s.getLingerOnOff()); }, 0},
        {"linger switched off: time kept",
         [](qelSocket& s) {
             s.setLingerSeconds(7);
             s.setLingerOnOff(false);
         },
         [](qelSocket& s) { return s.getLingerSeconds(); }, 7},
        {"linger switched on again: on",
         [](qelSocket& s) {
             s.setLingerSeconds(7);
             s.setLingerOnOff(false);
             s.setLingerOnOff(true);
         },
         [](qelSocket& s) { return int(s.getLingerOnOff()); }, 1},
        {"linger switched on again: time kept",
         [](qelSocket& s) {
             s.setLingerSeconds(7);
             s.setLingerOnOff(false);
             s.setLingerOnOff(true);
         },
         [](qelSocket& s) { return s.getLingerSeconds(); }, 7},
        {"linger switched on: time 0", [](qelSocket& s) { s.setLingerOnOff(true); },
         [](qelSocket& s) { return s.getLingerSeconds(); }, 0},
        {"send time-out: default", [](qelSocket&) {}, [](qelSocket& s) { return s.getSendTimeout(); }, 0},
        {"send time-out 40 ms", [](qelSocket& s) { s.setSendTimeout(40); },
         [](qelSocket& s) { return s.getSendTimeout(); }, 40},
        {"send time-out 1000 ms", [](qelSocket& s) { s.setSendTimeout(1000); },
         [](qelSocket& s) { return s.getSendTimeout(); }, 1000},
        {"send time-out back to 0",
         [](qelSocket& s) {
             s.setSendTimeout(60);
             s.setSendTimeout(0);
         },
         [](qelSocket& s) { return s.getSendTimeout(); }, 0},
        {"receive time-out: default", [](qelSocket&) {}, [](qelSocket& s) { return s.getReceiveTimeout(); }, 0},
        {"receive time-out 20 ms", [](qelSocket& s) { s.setReceiveTimeout(20); },
         [](qelSocket& s) { return s.getReceiveTimeout(); }, 20},
        {"receive time-out 2500 ms", [](qelSocket& s) { s.setReceiveTimeout(2500); },
         [](qelSocket& s) { return s.getReceiveTimeout(); }, 2500},
        {"time-outs apart",
         [](qelSocket& s) {
             // The two time-outs are packed as send * 1000 + receive, so 80 and 120 give 80120 and
             // any mix-up of the two would show.
             s.setSendTimeout(80);
             s.setReceiveTimeout(120);
         },
         [](qelSocket& s) { return s.getSendTimeout() * 1000 + s.getReceiveTimeout(); }, 80120},
        {"send buffer 16384", [](qelSocket& s) { s.setSendBufSize(16384); },
         [](qelSocket& s) { return s.getSendBufSize(); }, 16384},
        {"send buffer 65536", [](qelSocket& s) { s.setSendBufSize(65536); },
         [](qelSocket& s) { return s.getSendBufSize(); }, 65536},
        {"receive buffer 32768", [](qelSocket& s) { s.setReceiveBufSize(32768); },
         [](qelSocket& s) { return s.getReceiveBufSize(); }, 32768},
        {"receive buffer 131072", [](qelSocket& s) { s.setReceiveBufSize(131072); },
         [](qelSocket& s) { return s.getReceiveBufSize(); }, 131072},
        {"blocking: default", [](qelSocket&) {}, [](qelSocket& s) { return int(s.getSocketBlocking()); }, 1},
        {"non-blocking", [](qelSocket& s) { s.setSocketBlocking(false); },
         [](qelSocket& s) { return int(s.getSocketBlocking()); }, 0},
        {"blocking again",
         [](qelSocket& s) {
             s.setSocketBlocking(false);
             s.setSocketBlocking(true);
         },
         [](qelSocket& s) { return int(s.getSocketBlocking()); }, 1},
    };
    // Every case runs for both protocols, each time with a new socket from socketOf.
    for (const int protocol : {qelNetProtocol::TCP, qelNetProtocol::UDP})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(qelNetProtocol(protocol).toString()) + ": " + c.name);
            std::unique_ptr<qelSocket> socket = socketOf(protocol);
            c.set(*socket);
            EXPECT_EQ(c.expected, c.get(*socket));
        }
    }
}

TEST_F(qelSocketTest, DebugOptionNeedsPrivilege)
{
    // Switching it on needs CAP_NET_ADMIN: either outcome is right, but off always reads off.
    qelSocketTcp socket;
    // The result of setDebug(true) is kept only for the failure message; the test passes whichever
    // way it went.
    socket.setDebug(true);
    const bool on = socket.getDebug();
    socket.setDebug(false);
    EXPECT_FALSE(socket.getDebug()) << "on before: " << on;
}

TEST_F(qelSocketTest, ClosedSocketsReadNoOptions)
{
    qelSocketTcp socket;
    socket.setKeepAlive(true);
    socket.setLingerSeconds(5);
    socket.setSendBufSize(65536);
    // Values set before close are not read back: the getters of a closed socket give false or 0.
    socket.close();
    EXPECT_FALSE(socket.getKeepAlive());
    EXPECT_FALSE(socket.getLingerOnOff());
    EXPECT_EQ(0, socket.getLingerSeconds());
    EXPECT_EQ(0, socket.getSendBufSize());
    // The flag changes only when the platform accepts.
    socket.setSocketBlocking(false);
    EXPECT_TRUE(socket.getSocketBlocking());
}

// Checks parsing and printing of the two enums without any socket. Each text is assigned over a
// non-zero start value, so the expected 0 for "Sent", "" or null shows that the old value is
// replaced. qelTcpIo accepts its names as written and in capitals, but not in lower case.
TEST(qelSocketEnumTest, NamesAndValues)
{
    struct Case
    {
        const char* text;
        int tcpIo;
        int protocol;
    };
    const Case cases[] = {
        {"Send", qelTcpIo::Send, 0},
        {"SEND", qelTcpIo::Send, 0},
        {"send", 0, 0},
        {"Sent", 0, 0},
        {"Receive", qelTcpIo::Receive, 0},
        {"RECEIVE", qelTcpIo::Receive, 0},
        {"Both", qelTcpIo::Both, 0},
        {"TCP", 0, qelNetProtocol::TCP},
        {"UDP", 0, qelNetProtocol::UDP},
        {"udp", 0, qelNetProtocol::TCP},
        {"Udp", 0, 0},
        {"", 0, 0},
        {nullptr, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        qelTcpIo io(4);
        io = c.text;
        EXPECT_EQ(c.tcpIo, io.getValue());
        qelNetProtocol protocol(1);
        protocol = c.text;
        EXPECT_EQ(c.protocol, protocol.getValue());
    }

    EXPECT_STREQ("Send", qelTcpIo(1).toString());
    EXPECT_STREQ("Receive", qelTcpIo(2).toString());
    EXPECT_STREQ("Both", qelTcpIo(4).toString());
    // Values without a name, such as the default or 3, which is not one of the three values, print
    // as empty text.
    EXPECT_STREQ("", qelTcpIo().toString());
    EXPECT_STREQ("", qelTcpIo(3).toString());
    EXPECT_STREQ("TCP", qelNetProtocol().toString());
    EXPECT_STREQ("UDP", qelNetProtocol(1).toString());
    EXPECT_STREQ("", qelNetProtocol(2).toString());

    qelTcpIo io;
    // The values are 1, 2 and 4. next from the last value wraps round to the first, and previous
    // steps back.
    ASSERT_EQ(3, io.getNumValues());
    EXPECT_EQ(1, io.getValues()[0]);
    EXPECT_EQ(2, io.getValues()[1]);
    EXPECT_EQ(4, io.getValues()[2]);
    io = qelTcpIo::Both;
    io.next();
    EXPECT_EQ(qelTcpIo::Send, io);
    io.previous();
    EXPECT_EQ(qelTcpIo::Both, io);
    // isFlagsEnabled tests flags: Both includes itself, while Send does not include Receive.
    EXPECT_TRUE(qelTcpIo(qelTcpIo::Both).isFlagsEnabled(qelTcpIo::Both));
    EXPECT_FALSE(qelTcpIo(qelTcpIo::Send).isFlagsEnabled(qelTcpIo::Receive));
    qelNetProtocol protocol;
    ASSERT_EQ(2, protocol.getNumValues());
    protocol.next();
    EXPECT_EQ(qelNetProtocol::UDP, protocol);
    protocol.next();
    EXPECT_EQ(qelNetProtocol::TCP, protocol);
}

TEST(qelListSocketTcpPtrTest, HoldsPointersWithoutOwningThem)
{
    // Sockets that were never started: the list must not touch them.
    qelSocketTcp sockets[3];
    qelListSocketTcpPtr list;
    addOutOfOrderAndSort(list, sockets);
    qelListSocketTcpPtr::INDEX found;
    qelSocketTcp other;
    EXPECT_FALSE(list.find(&other, found));

    // A copy holds the same pointers, compares equal by content and changes apart from the
    // original; clearing the list leaves the copy's three entries in place.
    qelListSocketTcpPtr copy(list);
    EXPECT_TRUE(copy == list);
    copy.erase(qelListSocketTcpPtr::INDEX(0));
    EXPECT_FALSE(copy == list);
    copy = list;
    EXPECT_TRUE(copy == list);
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(3u, copy.size());
    // This socket was never started and its id is still -1, so the list neither closed it nor
    // changed its id.
    EXPECT_EQ(-1, sockets[0].getSocketId());
}
