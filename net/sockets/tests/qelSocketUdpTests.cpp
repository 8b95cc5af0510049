#include "qelIpAddress.h"
#include "qelNetProtocol.h"
#include "qelSocket.h"
#include "qelSocketTestSupport.h"
#include "qelSocketUdp.h"
#include "qelSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sockettest;
using QELLIB::qelSystem;
using QELLIB::net::qelNetProtocol;

namespace
{
// The IPv4 maximum of 65535 bytes less the 20-byte IP header and the 8-byte UDP header; a datagram
// one byte longer is rejected by send.
constexpr int LARGEST_DATAGRAM = 65507;

class qelSocketUdpTest : public SocketsTest
{
};
} // namespace

TEST_F(qelSocketUdpTest, SendsDatagramsAndNamesTheirSender)
{
    UdpPair p;
    ASSERT_TRUE(p.open());
    EXPECT_EQ(qelNetProtocol::UDP, p.sender.getProtocol());
    std::string all;
    // Every byte value, so embedded zeros and high bytes must round-trip unchanged.
    for (int value = 0; value < 256; ++value)
    {
        all.push_back(static_cast<char>(value));
    }
    const std::vector<std::string> datagrams = {"hello", all, std::string(1, '\0')};
    for (const std::string& datagram : datagrams)
    {
        SCOPED_TRACE(datagram.size());
        EXPECT_EQ(static_cast<int>(datagram.size()), p.send(datagram));
        // The non-zero fill makes the one-zero-byte datagram detectable: an untouched buffer would
        // not compare equal.
        std::string buffer(1024, '\x55');
        qelIpAddress from;
        int port = 0;
        const int count = p.receiver.readData(bytes(buffer), 1024, from, port);
        ASSERT_EQ(static_cast<int>(datagram.size()), count);
        EXPECT_EQ(datagram, buffer.substr(0, static_cast<size_t>(count)));
        EXPECT_EQ("127.0.0.1", text(from));
        EXPECT_EQ(p.sender.getLocalPortNumber(), port);
    }
}

TEST_F(qelSocketUdpTest, NonBlockingReadWithNothingPending)
{
    UdpPair p;
    ASSERT_TRUE(p.open());
    p.receiver.setSocketBlocking(false);
    std::string buffer(16, '\0');
    // The preset address and port prove that readData overwrites them even when nothing is
    // pending.
    qelIpAddress from("1.2.3.4");
    int port = 99;
    EXPECT_EQ(0, p.receiver.readData(bytes(buffer), 16, from, port));
    EXPECT_EQ("0.0.0.0", text(from));
    EXPECT_EQ(0, port);

    // Then a datagram arrives and is read the same way.
    ASSERT_EQ(3, p.send("abc"));
    // Wait until the datagram is queued, since a non-blocking read before then would return 0
    // again.
    ASSERT_TRUE(becomes([&] { return p.receiver.getPendingReadBufferSize() > 0; }));
    EXPECT_EQ(3, p.receiver.readData(bytes(buffer), 16, from, port));
    EXPECT_EQ("abc", buffer.substr(0, 3));
    EXPECT_EQ(p.sender.getLocalPortNumber(), port);
}

TEST_F(qelSocketUdpTest, LargestDatagram)
{
    UdpPair p;
    ASSERT_TRUE(p.open());
    std::string datagram(LARGEST_DATAGRAM, '\0');
    for (size_t i = 0; i < datagram.size(); ++i)
    {
        // The pattern depends on the position, so a shifted or truncated copy mismatches; for
        // example i = 256 gives (1792 + 1) & 0xFF = 1.
        datagram[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    }
    ASSERT_EQ(LARGEST_DATAGRAM, p.send(datagram));
    ASSERT_TRUE(becomes([&] { return p.receiver.getPendingReadBufferSize() > 0; }));
    // The pending size is the length of the one queued datagram.
    EXPECT_EQ(static_cast<uint32>(LARGEST_DATAGRAM), p.receiver.getPendingReadBufferSize());
    std::string buffer(102400, '\0');
    qelIpAddress from;
    int port = 0;
    ASSERT_EQ(LARGEST_DATAGRAM, p.receiver.readData(bytes(buffer), 102400, from, port));
    EXPECT_TRUE(buffer.substr(0, LARGEST_DATAGRAM) == datagram);
    // One byte more does not fit a datagram.
    std::string tooLong(LARGEST_DATAGRAM + 1, 'x');
    EXPECT_EQ(-1, p.send(tooLong));
}

TEST_F(qelSocketUdpTest, EmptyDatagrams)
{
    UdpPair p;
    ASSERT_TRUE(p.open());
    ASSERT_EQ(0, p.send(""));
    ASSERT_EQ(3, p.send("abc"));
    // A blocking read takes the empty one first (nothing received: no sender), then the next.
    std::string buffer(16, '\0');
    qelIpAddress from("1.2.3.4");
    int port = 99;
    int count = p.receiver.readData(bytes(buffer), 16, from, port);
    // Whether the empty datagram surfaces as a zero-length read is accepted either way; when it
    // does, it must name no sender.
    if (count == 0)
    {
        EXPECT_EQ("0.0.0.0", text(from));
        EXPECT_EQ(0, port);
        count = p.receiver.readData(bytes(buffer), 16, from, port);
    }
    ASSERT_EQ(3, count);
    EXPECT_EQ("abc", buffer.substr(0, 3));
    EXPECT_EQ("127.0.0.1", text(from));

    // A non-blocking reader never stalls on empty ones at the head.
    p.receiver.setSocketBlocking(false);
    ASSERT_EQ(0, p.send(""));
    ASSERT_EQ(0, p.send(""));
    ASSERT_EQ(2, p.send("de"));
    ASSERT_TRUE(becomes([&] { return p.receiver.getPendingReadBufferSize() > 0; }));
    EXPECT_EQ(2, p.receiver.readData(bytes(buffer), 16, from, port));
    EXPECT_EQ("de", buffer.substr(0, 2));
}

TEST_F(qelSocketUdpTest, DatagramLongerThanTheBuffer)
{
    UdpPair p;
    ASSERT_TRUE(p.open());
    ASSERT_EQ(100, p.send(std::string(100, 'q')));
    std::string buffer(10, '\0');
    qelIpAddress from("1.2.3.4");
    int port = 99;
    // A datagram larger than the buffer fails the whole read with -1 rather than returning a
    // truncated count.
    EXPECT_EQ(-1, p.receiver.readData(bytes(buffer), 10, from, port));
    EXPECT_EQ(WSAEMSGSIZE, qelSystem::getLastError());
    EXPECT_EQ("0.0.0.0", text(from));
    EXPECT_EQ(0, port);
    // The datagram is gone; the next one reads whole.
    ASSERT_EQ(4, p.send("next"));
    EXPECT_EQ(4, p.receiver.readData(bytes(buffer), 10, from, port));
    EXPECT_EQ("next", buffer.substr(0, 4));
}

TEST_F(qelSocketUdpTest, ClosedSocketFailsAtThePlatform)
{
    UdpPair p;
    ASSERT_TRUE(p.open());
    p.receiver.close();
    std::string buffer(16, '\0');
    qelIpAddress from("1.2.3.4");
    int port = 99;
    EXPECT_EQ(-1, p.receiver.readData(bytes(buffer), 16, from, port));
    EXPECT_EQ("0.0.0.0", text(from));
    EXPECT_EQ(0, port);
    // Writing on the closed socket fails too, with the same -1.
    EXPECT_EQ(-1, p.receiver.writeData(bytes(buffer), 16, qelIpAddress::LocalHostAddress, 9));
}
