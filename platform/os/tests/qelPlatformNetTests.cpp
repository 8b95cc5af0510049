/*
 * Exercises a socket layer that gives Windows Sockets result codes and error numbers on Linux:
 * start-up counting, refusal of unknown ids, TCP and UDP transfer, options, polls, activity waits
 * with thread wakes, forced thread ends, close races and descriptor hygiene. The qelPlatformNet
 * fixture holds one start-up per test and records the sockets it makes, so TearDown can close them
 * before the matching cleanup. Tests that need another thread blocked inside a call start it
 * through BoundedThread or the thread layer. They then call waitUntilSleeping, which reads the
 * thread's state from /proc, before acting on the socket from the test thread. Most waits are
 * bounded by kBound or kBoundPollMs, so a missing wake fails an expectation. The start-up tests
 * outside the fixture require a count of 0, which holds only when each fixture test ends balanced.
 */
#include "qelPlatformEvent.h"
#include "qelPlatformNet.h"
#include "qelPlatformNetInfo.h"
#include "qelPlatformThread.h"
#include "qelTestInterrupter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::platform::net;
namespace pt = QELLIB::platform::thread;

namespace
{
const uint32 kBound = 10000;   // a wake-up the tests expect comes within this
const uint32 kLong = 30000;    // the own time-out of a call that only a close should end
const int kBoundPollMs = 5000; // every wait of a raw descriptor ends within this

typedef std::chrono::steady_clock Clock;

// Whole milliseconds, truncated: 39.9 ms reads as 39, which is why the receive time-out test
// accepts 39 for a 40 ms time-out.
long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Used where a wait's full length is checked, so that 60 ms is compared as 60000 µs without the
// truncation msSince has.
long long usSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

// 127.0.0.1 in memory order.
uint32 loopback()
{
    // The bytes are laid out in address order and copied as they are, so the result is in network
    // order on any host; it is compared directly with addresses the layer returns and stored
    // straight into sin_addr.s_addr.
    const uint8 bytes[4] = {127, 0, 0, 1};
    uint32 address;
    std::memcpy(&address, bytes, sizeof address);
    return address;
}

SocketAddress loopbackPort(uint16 port)
{
    // Port 0 asks the system to choose a port when the address is bound.
    SocketAddress address;
    address.address = loopback();
    address.port = port;
    return address;
}

// Waits until the thread with this kernel id sleeps in the kernel (or the bound passes): then a
// blocking call it was about to make has most likely begun.
// The process's open descriptors.
int descriptorCount()
{
    // Counts every entry of /proc/self/fd, including "." and ".." and the descriptor opendir
    // itself holds; callers only compare two counts, so these constant extra entries cancel. When
    // the folder cannot be opened the count is 0.
    int count = 0;
    if (DIR* folder = opendir("/proc/self/fd"))
    {
        while (readdir(folder) != nullptr)
        {
            ++count;
        }
        closedir(folder);
    }
    return count;
}

// Polls the state letter in the thread's stat file until it reads 'S', the kernel's interruptible
// sleep, or until kBound milliseconds pass; on time-out it returns quietly and the caller acts
// anyway.
void waitUntilSleeping(uint32 tid)
{
    Clock::time_point start = Clock::now();
    while (msSince(start) < kBound)
    {
        std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The state follows the command name, which sits in parentheses and may itself contain
        // ')', so the last ')' is searched and the letter lies two characters after it, past the
        // space. Example: in "1234 (a)b) S 1", end is the ')' before " S" and text[end + 2] is
        // 'S'.
        size_t end = text.rfind(')');
        if (end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'S')
        {
            return;
        }
        std::this_thread::yield();
    }
}

// A thread whose end is awaited with a bound: the test fails, not hangs, when it does not end.
class BoundedThread
{
public:
    // The body is copied into the thread's lambda; the constructor returns only once the thread
    // has stored its id and started, or after kBound.
    template <class Body>
    explicit BoundedThread(Body body)
        : mThread([this, body] {
              // mTid is set before mStarted, so once the constructor sees mStarted, the id that
              // waitUntilBlocked reads is already valid.
              mTid = pt::getCurrentThreadId();
              mStarted = true;
              body();
              // Set only when the body returns normally; a thread ended another way leaves it
              // false, and endsInTime then reports false.
              mDone = true;
          })
    {
        Clock::time_point start = Clock::now();
        while (!mStarted.load() && msSince(start) < kBound)
        {
            std::this_thread::yield();
        }
    }
    // Joins unconditionally; endsInTime gives the bounded verdict, and the tests call it before
    // the object leaves scope.
    ~BoundedThread() { mThread.join(); }

    // With a tid of 0 (thread not yet started) the stat file does not exist, and this just spends
    // kBound.
    void waitUntilBlocked() const { waitUntilSleeping(mTid.load()); }
    // True when the body has ended within the bound.
    bool endsInTime() const
    {
        Clock::time_point start = Clock::now();
        // Yields instead of sleeping, so the verdict comes as soon as mDone turns true.
        while (!mDone.load() && msSince(start) < kBound)
        {
            std::this_thread::yield();
        }
        return mDone.load();
    }

private:
    std::atomic<uint32> mTid{0};
    std::atomic<bool> mStarted{false};
    std::atomic<bool> mDone{false};
    // Declared after the atomics: members are built in declaration order, so the flags are
    // initialised before the thread that writes them starts.
    std::thread mThread;
};

// Started for the test's length; sockets it made are closed at its end.
class qelPlatformNet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uint16 granted = 0;
        uint16 highest = 0;
        // Every fixture test runs inside one start-up; the granted and highest versions are not
        // checked here.
        ASSERT_EQ(0, startup(0x0202, granted, highest));
    }
    void TearDown() override
    {
        // Ids the test already closed are refused with an error, which is ignored; the matching
        // cleanup must then succeed.
        for (SocketId id : mOpen)
        {
            closeSocket(id); // fails for the ones the test closed
        }
        EXPECT_EQ(0, cleanup());
    }

    SocketId make(sint32 type)
    {
        // A stream socket gets TCP and any other type UDP; the id is recorded even when creation
        // failed, so TearDown tries to close it too.
        SocketId id = createSocket(AF_INET_FAMILY, type, type == STREAM_TYPE ? TCP_PROTOCOL : UDP_PROTOCOL);
        EXPECT_NE(INVALID_SOCKET_ID, id) << platform::getLastError();
        mOpen.push_back(id);
        return id;
    }
    SocketId adopt(SocketId id)
    {
        // Records an id the layer made outside make, such as an accepted socket, so TearDown
        // closes it; INVALID_SOCKET_ID is recorded as it is.
        mOpen.push_back(id);
        return id;
    }
    // A socket bound to 127.0.0.1 on a port of the system's choice, and its address.
    SocketId bound(sint32 type, SocketAddress& address)
    {
        SocketId id = make(type);
        // Binding to port 0 lets the system pick; getSocketName then reports the chosen port,
        // which callers connect to.
        EXPECT_EQ(0, bindSocket(id, loopbackPort(0))) << platform::getLastError();
        EXPECT_EQ(0, getSocketName(id, address));
        return id;
    }
    SocketId listening(SocketAddress& address)
    {
        SocketId id = bound(STREAM_TYPE, address);
        // The backlog is the largest positive sint32, so the layer has to take an oversize value
        // rather than refuse it.
        EXPECT_EQ(0, listenSocket(id, 0x7FFFFFFF)) << platform::getLastError();
        return id;
    }
    // A connected TCP pair: client and the accepted server side.
    void pair(SocketId& client, SocketId& server)
    {
        SocketAddress address;
        // The listener is needed for this one accept and is closed at the end; it stays in mOpen,
        // so TearDown's second close of it fails quietly.
        SocketId listener = listening(address);
        client = make(STREAM_TYPE);
        // On loopback a blocking connect completes against the listener's backlog before any
        // accept, which is why connect and accept can run in turn on one thread.
        ASSERT_EQ(0, connectSocket(client, address)) << platform::getLastError();
        server = adopt(acceptSocket(listener, nullptr));
        ASSERT_NE(INVALID_SOCKET_ID, server) << platform::getLastError();
        // Closing the listener leaves the accepted connection open.
        closeSocket(listener);
    }
    static void setTime(SocketId id, sint32 name, uint32 ms)
    {
        // Two words, the milliseconds first and 0 second: the eight-byte form that
        // OptionsRoundTrip shows the layer accepting.
        const uint32 words[2] = {ms, 0};
        ASSERT_EQ(0, setSocketOption(id, SOCKET_LEVEL, name, words, sizeof words));
    }
    static void setBlocking(SocketId id, bool blocking)
    {
        // FIONBIO takes a non-zero argument to switch blocking off and 0 to switch it on.
        uint32 nonBlocking = blocking ? 0 : 1;
        ASSERT_EQ(0, ioctlSocket(id, IOCTL_FIONBIO, nonBlocking));
    }
    static uint32 readable(SocketId id)
    {
        // A value the call has to overwrite, so a call that reports success without writing shows
        // as a wrong count.
        uint32 count = 0xDEAD;
        EXPECT_EQ(0, ioctlSocket(id, IOCTL_FIONREAD, count));
        return count;
    }

    std::vector<SocketId> mOpen;
};

void expectFailure(sint32 result, uint32 error)
{
    // Checks both the failure result and the error number set with it; gtest records each mismatch
    // without stopping the test.
    EXPECT_EQ(SOCKET_ERROR_RESULT, result);
    EXPECT_EQ(error, platform::getLastError());
}
} // namespace

// Outside any fixture: nothing has started the sockets.
TEST(qelPlatformNetStartup, NotStartedRefusesEverything)
{
    // Requires every fixture test that ran before to have balanced its start-ups and cleanups.
    ASSERT_EQ(0u, startupCount());
    // Creation fails with INVALID_SOCKET_ID rather than SOCKET_ERROR_RESULT, so its error is read
    // separately.
    EXPECT_EQ(INVALID_SOCKET_ID, createSocket(AF_INET_FAMILY, STREAM_TYPE, TCP_PROTOCOL));
    EXPECT_EQ(WSANOTINITIALISED, platform::getLastError());
    // The missing start-up is reported ahead of the unknown id 1, so the error is
    // WSANOTINITIALISED, not WSAENOTSOCK.
    expectFailure(closeSocket(1), WSANOTINITIALISED);
    char byte = 0;
    expectFailure(sendBytes(1, &byte, 1, 0), WSANOTINITIALISED);
    // A cleanup without a start-up fails, and the count stays at 0 afterwards.
    expectFailure(cleanup(), WSANOTINITIALISED);
    EXPECT_EQ(0u, startupCount());
}

TEST(qelPlatformNetStartup, GrantsTheLowerOfTheRequestAnd22)
{
    ASSERT_EQ(0u, startupCount());
    // One request, the result expected, and the version expected back when it succeeds.
    struct Case
    {
        uint16 requested;
        sint32 result;
        uint16 granted;
    };
    // The low byte is the major number and the high byte the minor, so 0x0201 reads as 1.2. A
    // request above 2.2 is granted 2.2: 0x0A02 is 2.10, whose major 2 is equal but whose minor 10
    // exceeds 2, so 0x0202 comes back. Every request with major 0 is refused.
    const Case cases[] = {
        {0x0202, 0, 0x0202},                     // 2.2
        {0x0201, 0, 0x0201},                     // 1.2, what the HTTP client asks
        {0x0303, 0, 0x0202},                     // 3.3
        {0x0003, 0, 0x0202},                     // 3.0
        {0x0A02, 0, 0x0202},                     // 2.10
        {0x0102, 0, 0x0102},                     // 2.1
        {0x0101, 0, 0x0101},                     // 1.1
        {0x0001, 0, 0x0001},                     // 1.0
        {0x0000, (sint32)WSAVERNOTSUPPORTED, 0}, // 0.0
        {0x0100, (sint32)WSAVERNOTSUPPORTED, 0}, // 0.1
        {0xFF00, (sint32)WSAVERNOTSUPPORTED, 0}, // 0.255
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requested);
        // Filled with a value the call has to replace on success; on refusal it is not checked.
        uint16 granted = 0xBEEF;
        uint16 highest = 0;
        EXPECT_EQ(c.result, startup(c.requested, granted, highest));
        // The highest supported version is reported even when the request is refused.
        EXPECT_EQ(0x0202, highest);
        if (c.result == 0)
        {
            EXPECT_EQ(c.granted, granted);
            // Each successful start-up is cleaned up at once, so the next case starts from zero.
            EXPECT_EQ(1u, startupCount());
            EXPECT_EQ(0, cleanup());
        }
        EXPECT_EQ(0u, startupCount()); // a refused start-up counts nothing
    }
}

TEST(qelPlatformNetStartup, CountsStartupsAndTheLastCleanupEndsThem)
{
    ASSERT_EQ(0u, startupCount());
    uint16 granted = 0;
    uint16 highest = 0;
    ASSERT_EQ(0, startup(0x0202, granted, highest));
    // A second start-up with another version only adds to the count.
    ASSERT_EQ(0, startup(0x0201, granted, highest));
    EXPECT_EQ(2u, startupCount());
    SocketId id = createSocket(AF_INET_FAMILY, STREAM_TYPE, TCP_PROTOCOL);
    ASSERT_NE(INVALID_SOCKET_ID, id);
    // One cleanup of two: the count drops to one, and the socket stays open.
    EXPECT_EQ(0, cleanup());
    EXPECT_EQ(1u, startupCount());
    // Not the last: the socket lives on.
    SocketAddress address;
    EXPECT_EQ(0, getSocketName(id, address));
    EXPECT_EQ(0, cleanup());
    EXPECT_EQ(0u, startupCount());
    // After the last cleanup the layer refuses as if it had never been started.
    EXPECT_EQ(INVALID_SOCKET_ID, createSocket(AF_INET_FAMILY, STREAM_TYPE, TCP_PROTOCOL));
    EXPECT_EQ(WSANOTINITIALISED, platform::getLastError());
    expectFailure(getSocketName(id, address), WSANOTINITIALISED);
    // Started again, the old id stays closed.
    ASSERT_EQ(0, startup(0x0202, granted, highest));
    // A new start-up does not bring back sockets of the earlier one: the old id is simply not a
    // socket now, so the error becomes WSAENOTSOCK.
    expectFailure(getSocketName(id, address), WSAENOTSOCK);
    expectFailure(closeSocket(id), WSAENOTSOCK);
    EXPECT_EQ(0, cleanup());
}

TEST(qelPlatformNetStartup, TheLastCleanupClosesOpenSockets)
{
    ASSERT_EQ(0u, startupCount());
    uint16 granted = 0;
    uint16 highest = 0;
    ASSERT_EQ(0, startup(0x0202, granted, highest));
    SocketId listener = createSocket(AF_INET_FAMILY, STREAM_TYPE, TCP_PROTOCOL);
    ASSERT_NE(INVALID_SOCKET_ID, listener);
    SocketAddress address;
    ASSERT_EQ(0, bindSocket(listener, loopbackPort(0)));
    ASSERT_EQ(0, getSocketName(listener, address));
    ASSERT_EQ(0, listenSocket(listener, 8));
    // The peer is a plain descriptor, which the clean-up does not know.
    int peer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(peer, 0);
    struct sockaddr_in to = {};
    to.sin_family = AF_INET;
    // SocketAddress holds the port in host order and the address already in network order, so only
    // the port is converted.
    to.sin_port = htons(address.port);
    to.sin_addr.s_addr = address.address;
    ASSERT_EQ(0, connect(peer, reinterpret_cast<struct sockaddr*>(&to), sizeof to));
    SocketId accepted = acceptSocket(listener, nullptr);
    ASSERT_NE(INVALID_SOCKET_ID, accepted);
    // Queued before the cleanup; the reads below show the cleanup's close still lets these bytes
    // reach the peer ahead of the end.
    ASSERT_EQ(3, sendBytes(accepted, "abc", 3, 0));

    EXPECT_EQ(0, cleanup());
    // The peer reads what was sent, then the end.
    char buffer[8];
    std::string got;
    // Reads until recv gives 0, the orderly end, or an error; each read comes after a bounded
    // poll, so a missing end fails after kBoundPollMs.
    for (;;)
    {
        struct pollfd entry = {peer, POLLIN, 0};
        ASSERT_EQ(1, poll(&entry, 1, kBoundPollMs)) << "the peer never saw the end";
        ssize_t n = recv(peer, buffer, sizeof buffer, 0);
        if (n <= 0)
        {
            break;
        }
        got.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ("abc", got);
    close(peer);
    SocketAddress name;
    // The accepted socket was closed by the cleanup; with no start-up the call is refused as not
    // started.
    expectFailure(getSocketName(accepted, name), WSANOTINITIALISED);
    ASSERT_EQ(0, startup(0x0202, granted, highest));
    // After a fresh start-up both old ids are unknown; this test has no fixture, so the cleanup
    // below balances the start-up itself.
    expectFailure(getSocketName(accepted, name), WSAENOTSOCK);
    expectFailure(getSocketName(listener, name), WSAENOTSOCK);
    EXPECT_EQ(0, cleanup());
}

TEST_F(qelPlatformNet, RefusesStaleAndForeignIds)
{
    // A stale id: closed through the layer, so every call on it has to be refused.
    SocketId closed = make(STREAM_TYPE);
    ASSERT_EQ(0, closeSocket(closed));
    platform::Handle event = platform::sync::createEvent(false, false);
    ASSERT_NE(platform::NULL_HANDLE, event);
    // Zero, negative, stale, another kind of handle of the platform layer, and a large unused
    // value; each is refused as not a socket.
    const SocketId ids[] = {0, -1, closed, static_cast<SocketId>(event), 0x7FFFFFFF};
    for (SocketId id : ids)
    {
        SCOPED_TRACE(id);
        SocketAddress address;
        char byte = 0;
        uint32 argument = 0;
        bool r = false, w = false, f = false;
        expectFailure(getSocketName(id, address), WSAENOTSOCK);
        expectFailure(sendBytes(id, &byte, 1, 0), WSAENOTSOCK);
        expectFailure(receiveBytes(id, &byte, 1, 0), WSAENOTSOCK);
        expectFailure(ioctlSocket(id, IOCTL_FIONREAD, argument), WSAENOTSOCK);
        expectFailure(pollSocket(id, 0, r, w, f), WSAENOTSOCK);
        expectFailure(closeSocket(id), WSAENOTSOCK);
        EXPECT_EQ(INVALID_SOCKET_ID, acceptSocket(id, nullptr));
        EXPECT_EQ(WSAENOTSOCK, platform::getLastError());
        // waitForPendingBytes answers with a bool, so its refusal is seen only through the last
        // error.
        EXPECT_FALSE(waitForPendingBytes(id, 0));
        EXPECT_EQ(WSAENOTSOCK, platform::getLastError());
    }
    // The event is untouched.
    EXPECT_TRUE(platform::sync::setEvent(event));
    EXPECT_TRUE(platform::closeHandle(event));
}

TEST_F(qelPlatformNet, RefusesWhatItDoesNotOffer)
{
    // Each refusal names its own reason: family, type, and a protocol that does not match the
    // type.
    EXPECT_EQ(INVALID_SOCKET_ID, createSocket(10 /* AF_INET6 */, STREAM_TYPE, 0));
    EXPECT_EQ(WSAEAFNOSUPPORT, platform::getLastError());
    EXPECT_EQ(INVALID_SOCKET_ID, createSocket(AF_INET_FAMILY, 3 /* raw */, 0));
    EXPECT_EQ(WSAESOCKTNOSUPPORT, platform::getLastError());
    EXPECT_EQ(INVALID_SOCKET_ID, createSocket(AF_INET_FAMILY, STREAM_TYPE, UDP_PROTOCOL));
    EXPECT_EQ(WSAEPROTONOSUPPORT, platform::getLastError());
    // Protocol 0 is accepted and stands for the type's own protocol; adopt records the id for
    // TearDown.
    SocketId id = adopt(createSocket(AF_INET_FAMILY, STREAM_TYPE, 0)); // the type's own protocol
    EXPECT_NE(INVALID_SOCKET_ID, id);
}

TEST_F(qelPlatformNet, TcpConnectsAcceptsAndMovesBytes)
{
    SocketAddress address;
    SocketId listener = listening(address);
    // The system-chosen name keeps the loopback address it was bound to and has a non-zero port.
    EXPECT_EQ(loopback(), address.address);
    EXPECT_NE(0, address.port);
    // listen again on a listening socket: allowed.
    EXPECT_EQ(0, listenSocket(listener, 5));

    SocketId client = make(STREAM_TYPE);
    ASSERT_EQ(0, connectSocket(client, address));
    SocketAddress peer;
    // With a non-null address, accept reports the connecting side, which has to match the client's
    // own name.
    SocketId server = adopt(acceptSocket(listener, &peer));
    ASSERT_NE(INVALID_SOCKET_ID, server);
    SocketAddress clientName;
    ASSERT_EQ(0, getSocketName(client, clientName));
    EXPECT_EQ(loopback(), peer.address);
    EXPECT_EQ(clientName.port, peer.port);
    SocketAddress serverPeer;
    ASSERT_EQ(0, getPeerName(server, serverPeer));
    EXPECT_EQ(clientName.port, serverPeer.port);
    SocketAddress clientPeer;
    ASSERT_EQ(0, getPeerName(client, clientPeer));
    EXPECT_EQ(address.port, clientPeer.port);

    ASSERT_EQ(5, sendBytes(client, "hello", 5, 0));
    char buffer[16] = {};
    // A peek leaves the bytes.
    ASSERT_EQ(2, receiveBytes(server, buffer, 2, PEEK_FLAG));
    EXPECT_EQ(0, std::memcmp(buffer, "he", 2));
    EXPECT_EQ(5u, readable(server));
    // WAIT_ALL_FLAG asks for all five bytes in one call.
    ASSERT_EQ(5, receiveBytes(server, buffer, 5, WAIT_ALL_FLAG));
    EXPECT_EQ(0, std::memcmp(buffer, "hello", 5));
    EXPECT_EQ(0u, readable(server));

    // A zero-length send probes the connection.
    EXPECT_EQ(0, sendBytes(client, "", 0, 0));
    EXPECT_EQ(0, sendBytes(client, nullptr, 0, 0));
    // A flag outside those the layer accepts, as 0x40 is here, fails with WSAEOPNOTSUPP.
    expectFailure(sendBytes(client, buffer, 1, 0x40), WSAEOPNOTSUPP);
}

TEST_F(qelPlatformNet, ShutdownDirections)
{
    SocketId client = INVALID_SOCKET_ID;
    SocketId server = INVALID_SOCKET_ID;
    pair(client, server);
    char buffer[8];
    // A direction that is none of the named ones is refused; the checks below show both directions
    // still open afterwards.
    expectFailure(shutdownSocket(client, 3), WSAEINVAL);

    // Sending side: the peer reads the end, the own sends fail, the probe included.
    ASSERT_EQ(0, shutdownSocket(client, SHUTDOWN_SEND));
    // A receive of 0 is the orderly end of the stream.
    EXPECT_EQ(0, receiveBytes(server, buffer, sizeof buffer, 0));
    expectFailure(sendBytes(client, "x", 1, 0), WSAESHUTDOWN);
    // Even the zero-length probe reports the shutdown.
    expectFailure(sendBytes(client, "", 0, 0), WSAESHUTDOWN);
    // The other direction still works.
    ASSERT_EQ(2, sendBytes(server, "ok", 2, 0));
    ASSERT_EQ(2, receiveBytes(client, buffer, sizeof buffer, 0));

    // Receiving side: the own receives fail.
    ASSERT_EQ(0, shutdownSocket(client, SHUTDOWN_RECEIVE));
    // With its receive side shut, the client's receive fails with WSAESHUTDOWN rather than
    // returning 0 as an end would.
    expectFailure(receiveBytes(client, buffer, sizeof buffer, 0), WSAESHUTDOWN);
    // Both directions of the server at once: its probe and its receives fail alike.
    ASSERT_EQ(0, shutdownSocket(server, SHUTDOWN_BOTH));
    expectFailure(sendBytes(server, "", 0, 0), WSAESHUTDOWN);
    expectFailure(receiveBytes(server, buffer, 1, 0), WSAESHUTDOWN);
}

TEST_F(qelPlatformNet, AProbeFailsOnAResetConnection)
{
    SocketId client = INVALID_SOCKET_ID;
    SocketId server = INVALID_SOCKET_ID;
    pair(client, server);
    // Linger on with no time: the close resets the connection.
    const uint16 linger[2] = {1, 0};
    ASSERT_EQ(0, setSocketOption(server, SOCKET_LEVEL, OPTION_LINGER, linger, sizeof linger));
    ASSERT_EQ(0, closeSocket(server));
    bool r = false, w = false, f = false;
    // The reset reaches the client as readable; the poll waits up to kBound for it.
    ASSERT_EQ(1, pollSocket(client, kBound, r, w, f));
    EXPECT_TRUE(r);
    // The zero-length probe reports the reset the connection now carries.
    expectFailure(sendBytes(client, "", 0, 0), WSAECONNRESET);
}

TEST_F(qelPlatformNet, TcpFailures)
{
    // A bound port nobody listens on refuses.
    SocketAddress quiet;
    // The socket stays bound but never listens, so its port refuses connections; it stays in mOpen
    // for TearDown.
    bound(STREAM_TYPE, quiet);
    SocketId client = make(STREAM_TYPE);
    expectFailure(connectSocket(client, quiet), WSAECONNREFUSED);

    // accept on a socket that does not listen.
    SocketAddress address;
    SocketId notListening = bound(STREAM_TYPE, address);
    EXPECT_EQ(INVALID_SOCKET_ID, acceptSocket(notListening, nullptr));
    // accept on a bound socket that is not listening fails with WSAEINVAL.
    EXPECT_EQ(WSAEINVAL, platform::getLastError());
    // listen on an unbound socket (Windows refuses) and on a datagram socket.
    expectFailure(listenSocket(make(STREAM_TYPE), 1), WSAEINVAL);
    expectFailure(listenSocket(make(DATAGRAM_TYPE), 1), WSAEOPNOTSUPP);
    // A port in use.
    SocketId second = make(STREAM_TYPE);
    // The address belongs to notListening, which is still bound; with no reuse option set, a
    // second bind to it is refused.
    expectFailure(bindSocket(second, address), WSAEADDRINUSE);
    // Not connected.
    SocketAddress peer;
    // second was never bound or connected, so both the peer name and a send fail as not connected.
    expectFailure(getPeerName(second, peer), WSAENOTCONN);
    char byte = 0;
    expectFailure(sendBytes(second, &byte, 1, 0), WSAENOTCONN);

    // A closed listener is gone at once.
    SocketAddress listenerAddress;
    SocketId listener = listening(listenerAddress);
    ASSERT_EQ(0, closeSocket(listener));
    // Nothing listens on the port once closeSocket has returned, so the new connect is refused.
    expectFailure(connectSocket(make(STREAM_TYPE), listenerAddress), WSAECONNREFUSED);
}

namespace
{
// What every Windows Sockets number of the layer reads as: glibc's text for its errno counterpart,
// or a fixed text where Linux has none.
const struct SocketErrorText
{
    // Every text ends with "\r\n", and getErrorText has to give it byte for byte.
    uint32 code;
    const char* text;
} kSocketErrorTexts[] = {
    {WSAEINTR, "Interrupted system call\r\n"},
    {WSAEACCES, "Permission denied\r\n"},
    {WSAEFAULT, "Bad address\r\n"},
    {WSAEINVAL, "Invalid argument\r\n"},
    {WSAEMFILE, "Too many open files\r\n"},
    {WSAEWOULDBLOCK, "Resource temporarily unavailable\r\n"},
    {WSAEINPROGRESS, "Operation now in progress\r\n"},
    {WSAEALREADY, "Operation already in progress\r\n"},
    {WSAENOTSOCK, "Socket operation on non-socket\r\n"},
    {WSAEDESTADDRREQ, "Destination address required\r\n"},
    {WSAEMSGSIZE, "Message too long\r\n"},
    {WSAEPROTOTYPE, "Protocol wrong type for socket\r\n"},
    {WSAENOPROTOOPT, "Protocol not available\r\n"},
    {WSAEPROTONOSUPPORT, "Protocol not supported\r\n"},
    {WSAESOCKTNOSUPPORT, "Socket type not supported\r\n"},
    {WSAEOPNOTSUPP, "Operation not supported\r\n"},
    {WSAEAFNOSUPPORT, "Address family not supported by protocol\r\n"},
    {WSAEADDRINUSE, "Address already in use\r\n"},
    {WSAEADDRNOTAVAIL, "Cannot assign requested address\r\n"},
    {WSAENETDOWN, "Network is down\r\n"},
    {WSAENETUNREACH, "Network is unreachable\r\n"},
    {WSAENETRESET, "Network dropped connection on reset\r\n"},
    {WSAECONNABORTED, "Software caused connection abort\r\n"},
    {WSAECONNRESET, "Connection reset by peer\r\n"},
    {WSAENOBUFS, "No buffer space available\r\n"},
    {WSAEISCONN, "Transport endpoint is already connected\r\n"},
    {WSAENOTCONN, "Transport endpoint is not connected\r\n"},
    {WSAESHUTDOWN, "Cannot send after transport endpoint shutdown\r\n"},
    {WSAETIMEDOUT, "Connection timed out\r\n"},
    {WSAECONNREFUSED, "Connection refused\r\n"},
    {WSAEHOSTUNREACH, "No route to host\r\n"},
    {WSASYSNOTREADY, "Network subsystem not ready\r\n"},
    {WSAVERNOTSUPPORTED, "Sockets version not supported\r\n"},
    {WSANOTINITIALISED, "Sockets not started\r\n"},
    {WSAHOST_NOT_FOUND, "Host not found\r\n"},
    {WSATRY_AGAIN, "Temporary failure in name resolution\r\n"},
    {WSANO_RECOVERY, "Non-recoverable failure in name resolution\r\n"},
    {WSANO_DATA, "No address associated with hostname\r\n"},
};

// A linear search; a code the table lacks gives a marker text that no real result equals, so the
// comparison with getErrorText fails visibly.
std::string socketErrorText(uint32 code)
{
    for (const SocketErrorText& one : kSocketErrorTexts)
    {
        if (one.code == code)
        {
            return one.text;
        }
    }
    return "(not a number of the layer)";
}
} // namespace

TEST(qelPlatformNetErrors, EveryNumberHasItsText)
{
    for (const SocketErrorText& one : kSocketErrorTexts)
    {
        SCOPED_TRACE(one.code);
        // Compared as strings, byte for byte, line end included.
        EXPECT_EQ(one.text, platform::getErrorText(one.code));
    }
    // Numbers between the layer's have none.
    for (uint32 code : {10000u, 10003u, 10046u, 10059u, 10094u, 11000u})
    {
        SCOPED_TRACE(code);
        EXPECT_EQ("", platform::getErrorText(code));
    }
}

// Real failures: the number the call sets and the text it reads as.
TEST_F(qelPlatformNet, FailuresGiveTheirNumberAndText)
{
    char byte = 0;
    // Each case provokes a real failure through the layer and returns the error read right after
    // it, before later calls can change it.
    const struct
    {
        const char* what;
        std::function<uint32()> fail; // makes the call fail; the last error right after
        uint32 error;
        uint32 orElse; // also right where the environment decides, else 0
    } cases[] = {
        {"refused",
         [&] {
             SocketAddress quiet;
             bound(STREAM_TYPE, quiet);
             // The port is bound, but nothing listens on it.
             EXPECT_EQ(SOCKET_ERROR_RESULT, connectSocket(make(STREAM_TYPE), quiet));
             return platform::getLastError();
         },
         WSAECONNREFUSED, 0},
        {"in use",
         [&] {
             SocketAddress address;
             bound(STREAM_TYPE, address);
             EXPECT_EQ(SOCKET_ERROR_RESULT, bindSocket(make(STREAM_TYPE), address));
             return platform::getLastError();
         },
         WSAEADDRINUSE, 0},
        {"not connected",
         [&] {
             // A fresh TCP socket, neither bound nor connected.
             EXPECT_EQ(SOCKET_ERROR_RESULT, sendBytes(make(STREAM_TYPE), &byte, 1, 0));
             return platform::getLastError();
         },
         WSAENOTCONN, 0},
        {"not started",
         [&] {
             // The fixture's own start-up ends here; the lambda starts again before returning, so
             // TearDown's cleanup still has a start-up to match.
             EXPECT_EQ(0, cleanup());
             EXPECT_EQ(INVALID_SOCKET_ID, createSocket(AF_INET_FAMILY, STREAM_TYPE, TCP_PROTOCOL));
             // Taken before the start-up below, which comes after the failure being measured.
             const uint32 error = platform::getLastError();
             uint16 granted = 0;
             uint16 highest = 0;
             EXPECT_EQ(0, startup(0x0202, granted, highest));
             return error;
         },
         WSANOTINITIALISED, 0},
        {"reset",
         [&] {
             SocketId client = INVALID_SOCKET_ID;
             SocketId server = INVALID_SOCKET_ID;
             pair(client, server);
             // Linger on with no time: the close resets the connection.
             const uint16 linger[2] = {1, 0};
             // The same abortive close as in AProbeFailsOnAResetConnection.
             EXPECT_EQ(0, setSocketOption(server, SOCKET_LEVEL, OPTION_LINGER, linger, sizeof linger));
             EXPECT_EQ(0, closeSocket(server));
             bool r = false, w = false, f = false;
             EXPECT_EQ(1, pollSocket(client, kBound, r, w, f));
             EXPECT_EQ(SOCKET_ERROR_RESULT, sendBytes(client, "", 0, 0));
             return platform::getLastError();
         },
         WSAECONNRESET, 0},
        {"timed out",
         [&] {
             SocketId client = INVALID_SOCKET_ID;
             SocketId server = INVALID_SOCKET_ID;
             pair(client, server);
             // 40 ms, so the receive fails quickly with no bytes ever sent.
             setTime(server, OPTION_RCVTIMEO, 40);
             EXPECT_EQ(SOCKET_ERROR_RESULT, receiveBytes(server, &byte, 1, 0));
             return platform::getLastError();
         },
         WSAETIMEDOUT, 0},
        // .invalid never resolves; a machine whose name server does not answer says try again.
        {"host not found",
         [&] {
             uint32 address = 0;
             // A failed lookup answers false and leaves its reason in the last error.
             EXPECT_FALSE(lookUpHostAddress("nohost.invalid", address));
             return platform::getLastError();
         },
         WSAHOST_NOT_FOUND, WSATRY_AGAIN},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.what);
        // Cleared first, so a case whose call set no error shows as 0 rather than an earlier
        // value.
        platform::setLastError(0);
        const uint32 error = one.fail();
        // Where orElse is set and seen, the environment decided and the exact number is not
        // checked; otherwise error has to match. Example: with no name server answering, "host not
        // found" gives WSATRY_AGAIN and passes, while any other number fails.
        if (one.orElse == 0 || error != one.orElse)
        {
            EXPECT_EQ(one.error, error);
        }
        // Whatever number came back, its text has to be the table's, and not empty.
        EXPECT_EQ(socketErrorText(error), platform::getErrorText(error));
        EXPECT_FALSE(platform::getErrorText(error).empty());
    }
}

TEST_F(qelPlatformNet, NegativeOrMissingBuffersFailWithoutACall)
{
    SocketId client = INVALID_SOCKET_ID;
    SocketId server = INVALID_SOCKET_ID;
    pair(client, server);
    // Port 9 on loopback serves only as a target; the sends below fail before anything is sent.
    SocketAddress to = loopbackPort(9);
    char buffer[4] = {};
    // Negative lengths, down to -0x7FFFFFFF, and null buffers with a length of 1 all give
    // WSAEFAULT.
    expectFailure(sendBytes(client, buffer, -1, 0), WSAEFAULT);
    expectFailure(receiveBytes(client, buffer, -1, 0), WSAEFAULT);
    expectFailure(sendBytesTo(client, buffer, -5, 0, to), WSAEFAULT);
    expectFailure(receiveBytesFrom(client, buffer, -0x7FFFFFFF, 0, nullptr), WSAEFAULT);
    expectFailure(sendBytes(client, nullptr, 1, 0), WSAEFAULT);
    expectFailure(receiveBytes(client, nullptr, 1, 0), WSAEFAULT);
    // Nothing was sent by the failures.
    EXPECT_EQ(0u, readable(server));
}

TEST_F(qelPlatformNet, UdpCarriesDatagramsWithTheirSender)
{
    SocketAddress receiverAddress;
    SocketId receiver = bound(DATAGRAM_TYPE, receiverAddress);
    SocketAddress senderAddress;
    SocketId sender = bound(DATAGRAM_TYPE, senderAddress);

    // Two datagrams queue in order.
    ASSERT_EQ(4, sendBytesTo(sender, "ping", 4, 0, receiverAddress));
    ASSERT_EQ(2, sendBytesTo(sender, "hi", 2, 0, receiverAddress));
    // The count is the first datagram's.
    EXPECT_EQ(4u, readable(receiver));
    char buffer[16] = {};
    SocketAddress from;
    // receiveBytesFrom fills in the sender's address, which equals the sender's bound name.
    ASSERT_EQ(4, receiveBytesFrom(receiver, buffer, sizeof buffer, 0, &from));
    EXPECT_EQ(0, std::memcmp(buffer, "ping", 4));
    EXPECT_EQ(senderAddress.address, from.address);
    EXPECT_EQ(senderAddress.port, from.port);
    // Once the first datagram is taken, the count gives the second one's size.
    EXPECT_EQ(2u, readable(receiver));
    ASSERT_EQ(2, receiveBytes(receiver, buffer, sizeof buffer, 0));
    EXPECT_EQ(0u, readable(receiver));

    // The largest datagram IPv4 carries.
    std::vector<char> big(65507);
    for (size_t i = 0; i < big.size(); ++i)
    {
        // A pattern that varies by position, so a shifted or truncated copy would not compare
        // equal.
        big[i] = static_cast<char>(i * 7);
    }
    ASSERT_EQ(65507, sendBytesTo(sender, big.data(), 65507, 0, receiverAddress));
    EXPECT_EQ(65507u, readable(receiver));
    // A buffer larger than any datagram, so the receive takes the datagram whole.
    std::vector<char> got(102400);
    ASSERT_EQ(65507, receiveBytesFrom(receiver, got.data(), static_cast<sint32>(got.size()), 0, &from));
    EXPECT_EQ(0, std::memcmp(big.data(), got.data(), big.size()));
    // One byte over the limit fails with WSAEMSGSIZE.
    expectFailure(sendBytesTo(sender, got.data(), 65508, 0, receiverAddress), WSAEMSGSIZE);
}

TEST_F(qelPlatformNet, ADatagramLongerThanTheBufferFillsItAndFails)
{
    SocketAddress receiverAddress;
    SocketId receiver = bound(DATAGRAM_TYPE, receiverAddress);
    SocketAddress senderAddress;
    SocketId sender = bound(DATAGRAM_TYPE, senderAddress);
    ASSERT_EQ(10, sendBytesTo(sender, "0123456789", 10, 0, receiverAddress));
    ASSERT_EQ(10, sendBytesTo(sender, "abcdefghij", 10, 0, receiverAddress));
    char buffer[8] = {};
    SocketAddress from;
    // A peek too: the datagram stays.
    expectFailure(receiveBytesFrom(receiver, buffer, 4, PEEK_FLAG, &from), WSAEMSGSIZE);
    EXPECT_EQ(0, std::memcmp(buffer, "0123", 4));
    // The peek left the first datagram, so this read starts again at "0123" and fills six bytes;
    // the other four are discarded with the datagram.
    expectFailure(receiveBytesFrom(receiver, buffer, 6, 0, &from), WSAEMSGSIZE);
    EXPECT_EQ(0, std::memcmp(buffer, "012345", 6));
    // The sender is reported even though the read failed.
    EXPECT_EQ(senderAddress.port, from.port);
    // The rest of that datagram is gone; the next one is whole.
    expectFailure(receiveBytes(receiver, buffer, 3, 0), WSAEMSGSIZE);
    EXPECT_EQ(0, std::memcmp(buffer, "abc", 3));
    EXPECT_EQ(0u, readable(receiver));
}

TEST_F(qelPlatformNet, EmptyDatagramsNeverStallAReader)
{
    SocketAddress receiverAddress;
    SocketId receiver = bound(DATAGRAM_TYPE, receiverAddress);
    SocketId sender = make(DATAGRAM_TYPE);
    for (int i = 0; i < 3; ++i)
    {
        // Three empty datagrams ahead of a real one.
        ASSERT_EQ(0, sendBytesTo(sender, "", 0, 0, receiverAddress));
    }
    ASSERT_EQ(3, sendBytesTo(sender, "abc", 3, 0, receiverAddress));
    // The empty ones at the head are dropped by the count, which then gives the next size.
    EXPECT_EQ(3u, readable(receiver));
    char buffer[8];
    ASSERT_EQ(3, receiveBytes(receiver, buffer, sizeof buffer, 0));
    // Only empty ones: the count is 0 and the socket has nothing left to read.
    ASSERT_EQ(0, sendBytesTo(sender, "", 0, 0, receiverAddress));
    EXPECT_EQ(0u, readable(receiver));
    // r starts true, so the poll has to clear it.
    bool r = true, w = false, f = false;
    // The poll returns 1 because the socket is writable, while readable stays false.
    EXPECT_EQ(1, pollSocket(receiver, 0, r, w, f));
    EXPECT_FALSE(r);
    EXPECT_TRUE(w);
    // An empty datagram read directly gives 0.
    ASSERT_EQ(0, sendBytesTo(sender, "", 0, 0, receiverAddress));
    SocketAddress from;
    // receiveBytesFrom hands over the empty datagram as a read of 0 bytes.
    EXPECT_EQ(0, receiveBytesFrom(receiver, buffer, sizeof buffer, 0, &from));
}

TEST_F(qelPlatformNet, OptionsRoundTrip)
{
    SocketId tcp = make(STREAM_TYPE);
    SocketId udp = make(DATAGRAM_TYPE);
    struct Case
    {
        const char* what;
        bool datagram;
        sint32 level;
        sint32 name;
        uint32 value;
        sint32 length;
        uint32 expected; // as read back in four bytes
    };
    // Linger packs on/off in the low 16 bits and the seconds in the high 16 bits: 1 | (7 << 16) is
    // on for 7 s, and 5 | (65535 << 16) comes back with on turned to 1 and 65535 s kept. Broadcast
    // with every bit set also reads back as 1.
    const Case cases[] = {
        {"reuseaddr on, one byte", false, SOCKET_LEVEL, OPTION_REUSEADDR, 1, 1, 1},
        {"reuseaddr off", false, SOCKET_LEVEL, OPTION_REUSEADDR, 0, 4, 0},
        {"keepalive, non-zero second byte", false, SOCKET_LEVEL, OPTION_KEEPALIVE, 0x0100, 2, 1},
        {"keepalive off", false, SOCKET_LEVEL, OPTION_KEEPALIVE, 0, 1, 0},
        {"broadcast", true, SOCKET_LEVEL, OPTION_BROADCAST, 0xFFFFFFFF, 4, 1},
        {"no delay", false, TCP_LEVEL, OPTION_TCP_NODELAY, 1, 4, 1},
        {"linger on, 7 s", false, SOCKET_LEVEL, OPTION_LINGER, 1 | (7u << 16), 4, 1 | (7u << 16)},
        {"linger on as any non-zero", false, SOCKET_LEVEL, OPTION_LINGER, 5 | (65535u << 16), 4, 1 | (65535u << 16)},
        {"send time-out", false, SOCKET_LEVEL, OPTION_SNDTIMEO, 100, 4, 100},
        {"receive time-out", false, SOCKET_LEVEL, OPTION_RCVTIMEO, 1240, 4, 1240},
        {"receive time-out off", false, SOCKET_LEVEL, OPTION_RCVTIMEO, 0, 4, 0},
        {"send buffer", false, SOCKET_LEVEL, OPTION_SNDBUF, 65536, 4, 65536},
        {"receive buffer", false, SOCKET_LEVEL, OPTION_RCVBUF, 65536, 4, 65536},
        {"receive buffer, datagram", true, SOCKET_LEVEL, OPTION_RCVBUF, 32768, 4, 32768},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SocketId id = c.datagram ? udp : tcp;
        uint8 in[4];
        // The value is copied in memory order, and only its first length bytes are passed:
        // keepalive with 0x0100 and length 2 passes the bytes 00 01 on a little-endian host, whose
        // second byte is non-zero, so it reads back as 1.
        std::memcpy(in, &c.value, sizeof in);
        ASSERT_EQ(0, setSocketOption(id, c.level, c.name, in, c.length)) << platform::getLastError();
        // Filled with a pattern, so a short write into out shows in the comparison.
        uint32 out = 0xAAAAAAAA;
        sint32 length = sizeof out;
        ASSERT_EQ(0, getSocketOption(id, c.level, c.name, &out, length));
        // Every option reads back in four bytes, whatever length it was set with.
        EXPECT_EQ(4, length);
        EXPECT_EQ(c.expected, out);
    }
    // Linger off keeps the on/off field at 0.
    const uint16 off[2] = {0, 3};
    ASSERT_EQ(0, setSocketOption(tcp, SOCKET_LEVEL, OPTION_LINGER, off, sizeof off));
    uint16 linger[2] = {9, 9};
    sint32 length = sizeof linger;
    ASSERT_EQ(0, getSocketOption(tcp, SOCKET_LEVEL, OPTION_LINGER, linger, length));
    EXPECT_EQ(0, linger[0]);
    // The library passes 8 bytes for a time-out, 0 in the second word.
    const uint32 eight[2] = {60, 0};
    ASSERT_EQ(0, setSocketOption(tcp, SOCKET_LEVEL, OPTION_SNDTIMEO, eight, sizeof eight));
    // The second word starts as a pattern; the returned length of 4 shows a time-out reads back in
    // one word, though eight bytes were set and offered.
    uint32 read[2] = {0, 0xAAAAAAAA};
    length = sizeof read;
    ASSERT_EQ(0, getSocketOption(tcp, SOCKET_LEVEL, OPTION_SNDTIMEO, read, length));
    EXPECT_EQ(60u, read[0]);
    EXPECT_EQ(4, length);
    // A BOOL read into one byte.
    ASSERT_EQ(0, setSocketOption(tcp, SOCKET_LEVEL, OPTION_KEEPALIVE, "\1", 1));
    // The second byte is a guard that has to stay 0xAA, so only one byte may be written.
    uint8 one[2] = {0xAA, 0xAA};
    length = 1;
    ASSERT_EQ(0, getSocketOption(tcp, SOCKET_LEVEL, OPTION_KEEPALIVE, one, length));
    EXPECT_EQ(1, length);
    EXPECT_EQ(1, one[0]);
    EXPECT_EQ(0xAA, one[1]);
    // No pending error on a fresh socket.
    sint32 pending = -1;
    length = sizeof pending;
    // OPTION_ERROR reads the pending error; a fresh socket has none.
    ASSERT_EQ(0, getSocketOption(tcp, SOCKET_LEVEL, OPTION_ERROR, &pending, length));
    EXPECT_EQ(0, pending);
}

TEST_F(qelPlatformNet, OptionFailures)
{
    SocketId id = make(STREAM_TYPE);
    struct Case
    {
        const char* what;
        sint32 level;
        sint32 name;
        sint32 length;
        uint32 error;
    };
    // Level 41 and option 0x7777 are values the layer does not know; lengths below what each
    // option's value needs, negative ones included, fail with WSAEFAULT.
    const Case cases[] = {
        {"unknown option", SOCKET_LEVEL, 0x7777, 4, WSAENOPROTOOPT},
        {"unknown level", 41, OPTION_REUSEADDR, 4, WSAENOPROTOOPT},
        {"BOOL of no bytes", SOCKET_LEVEL, OPTION_KEEPALIVE, 0, WSAEFAULT},
        {"short buffer size", SOCKET_LEVEL, OPTION_SNDBUF, 2, WSAEFAULT},
        {"short linger", SOCKET_LEVEL, OPTION_LINGER, 3, WSAEFAULT},
        {"short time-out", SOCKET_LEVEL, OPTION_RCVTIMEO, 3, WSAEFAULT},
        {"negative length", SOCKET_LEVEL, OPTION_RCVBUF, -4, WSAEFAULT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        uint32 value[2] = {1, 0};
        // Set and get have to refuse alike, with the same number.
        expectFailure(setSocketOption(id, c.level, c.name, value, c.length), c.error);
        sint32 length = c.length;
        expectFailure(getSocketOption(id, c.level, c.name, value, length), c.error);
    }
    // The error is read only.
    const uint32 zero = 0;
    // OPTION_ERROR can be read but not set.
    expectFailure(setSocketOption(id, SOCKET_LEVEL, OPTION_ERROR, &zero, 4), WSAENOPROTOOPT);
    // A null value with a non-zero length fails with WSAEFAULT.
    expectFailure(setSocketOption(id, SOCKET_LEVEL, OPTION_REUSEADDR, nullptr, 4), WSAEFAULT);
}

// Turning debugging on needs a privilege Linux may refuse; a refusal is reported, never faked.
TEST_F(qelPlatformNet, DebugIsSetOrRefused)
{
    SocketId id = make(STREAM_TYPE);
    const uint32 on = 1;
    // One byte is enough for a BOOL option.
    const sint32 result = setSocketOption(id, SOCKET_LEVEL, OPTION_DEBUG, &on, 1);
    uint32 read = 0xAAAAAAAA;
    sint32 length = sizeof read;
    if (result == 0)
    {
        ASSERT_EQ(0, getSocketOption(id, SOCKET_LEVEL, OPTION_DEBUG, &read, length));
        EXPECT_EQ(1u, read);
    }
    else
    {
        // A refusal has to be WSAEACCES, and the option then reads back as off.
        expectFailure(result, WSAEACCES);
        ASSERT_EQ(0, getSocketOption(id, SOCKET_LEVEL, OPTION_DEBUG, &read, length));
        EXPECT_EQ(0u, read);
    }
    const uint32 off = 0;
    // Turning it off is expected to succeed either way.
    EXPECT_EQ(0, setSocketOption(id, SOCKET_LEVEL, OPTION_DEBUG, &off, 4));
}

TEST_F(qelPlatformNet, NonBlockingCallsSayTheyWouldBlock)
{
    SocketAddress address;
    SocketId listener = listening(address);
    setBlocking(listener, false);
    // With nothing queued, a non-blocking accept fails with WSAEWOULDBLOCK.
    EXPECT_EQ(INVALID_SOCKET_ID, acceptSocket(listener, nullptr));
    EXPECT_EQ(WSAEWOULDBLOCK, platform::getLastError());

    SocketId client = make(STREAM_TYPE);
    setBlocking(client, false);
    // On loopback the connect may complete at once; only a failed one has to say it would block.
    const sint32 connected = connectSocket(client, address);
    if (connected != 0)
    {
        EXPECT_EQ(WSAEWOULDBLOCK, platform::getLastError());
    }
    bool r = false, w = false, f = false;
    // The poll reports the connect's outcome: writable without the failure flag means connected.
    ASSERT_EQ(1, pollSocket(client, kBound, r, w, f));
    EXPECT_TRUE(w);
    EXPECT_FALSE(f);
    bool ready = false;
    // On a listener, readable means a connection waits to be accepted.
    ASSERT_EQ(1, pollSocket(listener, kBound, ready, w, f));
    EXPECT_TRUE(ready); // a connection waits
    SocketId server = adopt(acceptSocket(listener, nullptr));
    ASSERT_NE(INVALID_SOCKET_ID, server);
    // An accepted socket is non-blocking like its listener.
    char buffer[4];
    // The accepted socket inherited non-blocking mode, so with nothing sent it fails at once, as
    // the client does.
    expectFailure(receiveBytes(server, buffer, sizeof buffer, 0), WSAEWOULDBLOCK);
    expectFailure(receiveBytes(client, buffer, sizeof buffer, 0), WSAEWOULDBLOCK);
    // Blocking again, so the receive waits for the byte the client sends next.
    setBlocking(server, true);
    ASSERT_EQ(1, sendBytes(client, "z", 1, 0));
    ASSERT_EQ(1, receiveBytes(server, buffer, sizeof buffer, 0));

    // A refused non-blocking connect shows as failed.
    SocketAddress quiet;
    bound(STREAM_TYPE, quiet);
    SocketId refused = make(STREAM_TYPE);
    setBlocking(refused, false);
    // The non-blocking connect to the quiet port is expected to report WSAEWOULDBLOCK; the refusal
    // then shows through the poll's failure flag and the pending error, which reads as
    // WSAECONNREFUSED.
    if (connectSocket(refused, quiet) != 0)
    {
        EXPECT_EQ(WSAEWOULDBLOCK, platform::getLastError());
        ASSERT_EQ(1, pollSocket(refused, kBound, r, w, f));
        EXPECT_TRUE(f);
        sint32 pending = 0;
        sint32 length = sizeof pending;
        ASSERT_EQ(0, getSocketOption(refused, SOCKET_LEVEL, OPTION_ERROR, &pending, length));
        EXPECT_EQ(static_cast<sint32>(WSAECONNREFUSED), pending);
    }
    else
    {
        ADD_FAILURE() << "a connect to a port nobody listens on succeeded";
    }
    uint32 unknown = 0;
    // An unknown ioctl command is refused with WSAEINVAL.
    expectFailure(ioctlSocket(client, 0x12345678, unknown), WSAEINVAL);
}

TEST_F(qelPlatformNet, ABlockingReceiveTimesOut)
{
    SocketId client = INVALID_SOCKET_ID;
    SocketId server = INVALID_SOCKET_ID;
    pair(client, server);
    // A 40 ms receive time-out; no bytes are ever sent.
    setTime(server, OPTION_RCVTIMEO, 40);
    char buffer[4];
    Clock::time_point start = Clock::now();
    expectFailure(receiveBytes(server, buffer, sizeof buffer, 0), WSAETIMEDOUT);
    // 39 rather than 40, because msSince truncates to whole milliseconds.
    EXPECT_GE(msSince(start), 39);
}

TEST_F(qelPlatformNet, PollTellsTheStates)
{
    SocketId client = INVALID_SOCKET_ID;
    SocketId server = INVALID_SOCKET_ID;
    pair(client, server);
    // r and f start true, so the poll has to clear them.
    bool r = true, w = false, f = true;
    // Idle: writable only, at once.
    EXPECT_EQ(1, pollSocket(server, 0, r, w, f));
    EXPECT_FALSE(r);
    EXPECT_TRUE(w);
    EXPECT_FALSE(f);
    // A listener with no connection waiting is neither: none by the deadline.
    SocketAddress address;
    SocketId listener = listening(address);
    Clock::time_point start = Clock::now();
    // The full 60 ms has to pass: 0 means the time ran out, and all three flags come back false.
    EXPECT_EQ(0, pollSocket(listener, 60, r, w, f));
    EXPECT_GE(usSince(start), 60000);
    EXPECT_FALSE(r || w || f);
    // Bytes to read; then the peer's close also reads as readable.
    ASSERT_EQ(1, sendBytes(client, "x", 1, 0));
    EXPECT_EQ(1, pollSocket(server, kBound, r, w, f));
    EXPECT_TRUE(r);
    char byte;
    ASSERT_EQ(1, receiveBytes(server, &byte, 1, 0));
    ASSERT_EQ(0, closeSocket(client));
    // After the client's close the server reads as readable; a receive there would give the end.
    EXPECT_EQ(1, pollSocket(server, kBound, r, w, f));
    EXPECT_TRUE(r);
}

TEST_F(qelPlatformNet, WaitForPendingBytes)
{
    SocketId client = INVALID_SOCKET_ID;
    SocketId server = INVALID_SOCKET_ID;
    pair(client, server);
    // Nothing: a look, then a full wait.
    EXPECT_FALSE(waitForPendingBytes(server, 0));
    Clock::time_point start = Clock::now();
    // With nothing arriving, the wait takes its whole time and returns false.
    EXPECT_FALSE(waitForPendingBytes(server, 40));
    EXPECT_GE(usSince(start), 40000);
    // Bytes already there.
    ASSERT_EQ(2, sendBytes(client, "ab", 2, 0));
    EXPECT_TRUE(waitForPendingBytes(server, 0));
    // Bytes already there end even a kLong wait at once.
    EXPECT_TRUE(waitForPendingBytes(server, kLong));
    char buffer[4];
    ASSERT_EQ(2, receiveBytes(server, buffer, sizeof buffer, 0));

    // Bytes arriving end a long wait early.
    std::atomic<bool> got{false};
    {
        // The waiter blocks for up to kLong; the send has to end it well within kBound.
        BoundedThread waiter([&] { got = waitForPendingBytes(server, kLong); });
        // The send comes only once the waiter sleeps in the kernel, so it tests a wake during the
        // wait rather than bytes found at its start.
        waiter.waitUntilBlocked();
        ASSERT_EQ(1, sendBytes(client, "c", 1, 0));
        EXPECT_TRUE(waiter.endsInTime()) << "bytes did not end the wait";
    }
    // Read after the BoundedThread's scope, when the thread has been joined.
    EXPECT_TRUE(got.load());
    ASSERT_EQ(1, receiveBytes(server, buffer, sizeof buffer, 0));

    // After the peer's close the socket is readable with nothing to read: the wait sleeps out.
    ASSERT_EQ(0, closeSocket(client));
    // Three times in a row, each wait sleeps its full 60 ms and reports no bytes, though the
    // socket keeps reading as readable.
    for (int i = 0; i < 3; ++i)
    {
        start = Clock::now();
        EXPECT_FALSE(waitForPendingBytes(server, 60));
        EXPECT_GE(usSince(start), 60000);
    }
}

TEST_F(qelPlatformNet, WaitForPendingBytesSleepsOutEmptyDatagrams)
{
    SocketAddress receiverAddress;
    SocketId receiver = bound(DATAGRAM_TYPE, receiverAddress);
    SocketId sender = make(DATAGRAM_TYPE);
    ASSERT_EQ(0, sendBytesTo(sender, "", 0, 0, receiverAddress));
    Clock::time_point start = Clock::now();
    // The wait does not return for the empty datagram; it sleeps out its 60 ms and reports false.
    EXPECT_FALSE(waitForPendingBytes(receiver, 60));
    EXPECT_GE(usSince(start), 60000);
    // The empty one is gone; a real one ends the next wait at once.
    ASSERT_EQ(2, sendBytesTo(sender, "ab", 2, 0, receiverAddress));
    EXPECT_TRUE(waitForPendingBytes(receiver, kLong));
    // The count afterwards shows the whole datagram: the wait took nothing of it.
    EXPECT_EQ(2u, readable(receiver));
}

namespace
{
// One for-good activity wait on a thread of the layer, so that wakeThread can reach it.
struct ActivityWait
{
    // Filled in by the test before the thread starts; the thread only reads these.
    SocketId socket = INVALID_SOCKET_ID;
    uint32 watch = 0;
    uint32 shutdownsKnown = 0;
    // Written by the thread; the test spins on it becoming non-zero before waiting for the sleep.
    std::atomic<uint32> tid{0};
    // Starts at 1, so a wait that never returned cannot pass as 0.
    std::atomic<sint32> result{1};
    std::atomic<uint32> seen{0};
};

uint32 waitForActivity(void* argument)
{
    ActivityWait* wait = static_cast<ActivityWait*>(argument);
    wait->tid = pt::getCurrentThreadId();
    uint32 seen = 0;
    // A time of 0xFFFFFFFF gives no time-out: only activity, a wake or an unseen shutdown ends it.
    wait->result = waitForSocketActivity(wait->socket, wait->watch, wait->shutdownsKnown, 0xFFFFFFFF, seen);
    // Stored after the call; the test reads it only once waitForThread says the thread ended.
    wait->seen = seen;
    return 0;
}
} // namespace

// What ends a monitor's idle wait, and what it then says it saw. Nothing else does: the wait has
// no time-out, so a missing wake shows as a thread that does not end within the bound.
TEST_F(qelPlatformNet, ActivityWaitsEndOnWhatTheyWatchAndOnWakes)
{
    enum Action
    {
        SendBytes,
        PeerCloses,
        StopAsked,
        WokenWithoutStop,
        SocketClosed,
        ShutDown
    };
    struct Case
    {
        const char* name;
        uint32 watch;
        Action action;
        uint32 seenAll;  // every bit expected
        uint32 seenNone; // no bit expected
    };
    // For "bytes", readable comes without a peer end or a wake; for the peer's close, readable
    // comes with the peer end; stop, plain wake, close and shutdown all end with ACTIVITY_WOKEN. A
    // seenNone of 0 checks nothing.
    const Case cases[] = {
        {"bytes", ACTIVITY_READABLE | ACTIVITY_HANG_UP, SendBytes, ACTIVITY_READABLE,
         ACTIVITY_WOKEN | ACTIVITY_PEER_END | ACTIVITY_HANG_UP},
        {"peer's close", ACTIVITY_READABLE | ACTIVITY_HANG_UP, PeerCloses, ACTIVITY_READABLE | ACTIVITY_PEER_END,
         ACTIVITY_WOKEN},
        {"stop", ACTIVITY_READABLE, StopAsked, ACTIVITY_WOKEN, ACTIVITY_READABLE},
        {"wake without stop", 0, WokenWithoutStop, ACTIVITY_WOKEN, ACTIVITY_READABLE},
        {"close", ACTIVITY_READABLE, SocketClosed, ACTIVITY_WOKEN, 0},
        {"shutdown, socket not watched", 0, ShutDown, ACTIVITY_WOKEN, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SocketId client = INVALID_SOCKET_ID;
        SocketId server = INVALID_SOCKET_ID;
        pair(client, server);
        ActivityWait wait;
        wait.socket = server;
        wait.watch = c.watch;
        // Taken before the thread starts, so the comparison while it waits catches descriptors the
        // wait opens for itself.
        const int descriptors = descriptorCount();
        platform::Handle thread = pt::createThread(waitForActivity, &wait);
        ASSERT_NE(platform::NULL_HANDLE, thread);
        // Not bounded: waitForActivity stores the id before anything else it does.
        while (wait.tid.load() == 0)
        {
            std::this_thread::yield();
        }
        waitUntilSleeping(wait.tid.load());
        EXPECT_EQ(descriptors, descriptorCount()) << "a waiting thread holds descriptors of its own";
        switch (c.action)
        {
        case SendBytes:
            ASSERT_EQ(1, sendBytes(client, "x", 1, 0));
            break;
        case PeerCloses:
            ASSERT_EQ(0, closeSocket(client));
            break;
        case StopAsked:
        case WokenWithoutStop:
            // A stop and a plain wake both end this wait; the bool chooses which one is asked.
            EXPECT_TRUE(pt::wakeThread(thread, c.action == StopAsked));
            break;
        case SocketClosed:
            ASSERT_EQ(0, closeSocket(server));
            break;
        case ShutDown:
            ASSERT_EQ(0, shutdownSocket(server, SHUTDOWN_SEND));
            break;
        }
        // The wait has no time-out of its own, so this bound is what turns a missing wake into a
        // failure.
        EXPECT_EQ(pt::WAIT_OBJECT_0, pt::waitForThread(thread, kBound)) << "the wait did not end";
        platform::closeHandle(thread);
        // A wait whose socket was closed under it may fail, so only the other cases require 0.
        if (c.action != SocketClosed)
        {
            EXPECT_EQ(0, wait.result.load()) << platform::getLastError();
        }
        // seen has to contain every bit of seenAll and none of seenNone.
        EXPECT_EQ(c.seenAll, wait.seen.load() & c.seenAll) << wait.seen.load();
        EXPECT_EQ(0u, wait.seen.load() & c.seenNone) << wait.seen.load();
    }
}

TEST_F(qelPlatformNet, ActivityWaitsKeepTheirTimeAndTheirStop)
{
    SocketId client = INVALID_SOCKET_ID;
    SocketId server = INVALID_SOCKET_ID;
    pair(client, server);
    // A byte waits, but the first wait watches nothing, so the byte must not end it.
    ASSERT_EQ(1, sendBytes(client, "x", 1, 0));
    uint32 seen = 0xFF;
    // Bytes wait, but the socket is not watched: the time ends it, and it saw nothing.
    EXPECT_EQ(0, waitForSocketActivity(server, 0, shutdownCount(server), 30, seen));
    EXPECT_EQ(0u, seen);
    // A shutdown the caller has not seen ends the next wait at once, also when it came first.
    const uint32 before = shutdownCount(server);
    ASSERT_EQ(0, shutdownSocket(server, SHUTDOWN_SEND));
    EXPECT_EQ(before + 1, shutdownCount(server));
    // before is one behind the count, so the wait ends at once without watching anything.
    EXPECT_EQ(0, waitForSocketActivity(server, 0, before, 0xFFFFFFFF, seen));
    EXPECT_EQ(ACTIVITY_WOKEN, seen);
    // An invalid id is refused, and its shutdown count reads as 0.
    expectFailure(waitForSocketActivity(INVALID_SOCKET_ID, 0, 0, 0, seen), WSAENOTSOCK);
    EXPECT_EQ(0u, shutdownCount(INVALID_SOCKET_ID));

    // Once a thread's stop is asked, every wait of it returns at once.
    ActivityWait wait;
    wait.socket = server;
    wait.watch = ACTIVITY_READABLE;
    wait.shutdownsKnown = shutdownCount(server);
    // Takes the waiting byte, so readability cannot end the waits below; &seen serves only as a
    // one-byte buffer.
    ASSERT_EQ(1, receiveBytes(server, &seen, 1, 0));
    struct Twice
    {
        ActivityWait* wait;
        std::atomic<bool> asked{false};
        std::atomic<uint32> second{0};
    } twice{&wait};
    platform::Handle thread = pt::createThread(
        [](void* argument) -> uint32 {
            Twice* t = static_cast<Twice*>(argument);
            // The thread holds off until the wake has been sent, so the wake lands before any wait
            // begins.
            while (!t->asked.load())
            {
                std::this_thread::yield();
            }
            waitForActivity(t->wait);
            uint32 again = 0;
            // A second wait after the first returned: a stop once asked stays asked, so this one
            // ends at once too.
            waitForSocketActivity(t->wait->socket, ACTIVITY_READABLE, t->wait->shutdownsKnown, 0xFFFFFFFF, again);
            t->second = again;
            return 0;
        },
        &twice);
    ASSERT_NE(platform::NULL_HANDLE, thread);
    // Sent while the thread still spins, before its first wait.
    EXPECT_TRUE(pt::wakeThread(thread)); // before the thread waits at all
    twice.asked = true;
    EXPECT_EQ(pt::WAIT_OBJECT_0, pt::waitForThread(thread, kBound));
    EXPECT_EQ(ACTIVITY_WOKEN, wait.seen.load());
    EXPECT_EQ(ACTIVITY_WOKEN, twice.second.load());
    platform::closeHandle(thread);
    // A null handle cannot be woken.
    EXPECT_FALSE(pt::wakeThread(platform::NULL_HANDLE));
}

// A thread the layer did not start waits the same way: a close or shutdown of its socket ends the
// wait, signals of others do not, and its signal mask is as it was afterwards.
TEST_F(qelPlatformNet, ActivityWaitsOfOtherThreadsEndOnCloseAndKeepTheirMask)
{
    for (const bool close : {true, false})
    {
        SCOPED_TRACE(close ? "close" : "shutdown");
        SocketId client = INVALID_SOCKET_ID;
        SocketId server = INVALID_SOCKET_ID;
        pair(client, server);
        std::atomic<uint32> tid{0};
        std::atomic<bool> done{false};
        uint32 seen = 0;
        sint32 result = 1;
        sigset_t maskBefore;
        sigset_t maskAfter;
        // The count before any shutdown, so only the shutdown below is new to the wait.
        const uint32 known = shutdownCount(server);
        std::thread waiter([&] {
            // The mask as the thread has it before the wait, compared with its mask after.
            pthread_sigmask(SIG_SETMASK, nullptr, &maskBefore);
            tid = pt::getCurrentThreadId();
            // A shutdown makes the socket readable before it wakes: watched, either may end it.
            result = waitForSocketActivity(server, close ? ACTIVITY_READABLE : 0, known, 0xFFFFFFFF, seen);
            pthread_sigmask(SIG_SETMASK, nullptr, &maskAfter);
            done = true;
        });
        while (tid.load() == 0)
        {
            std::this_thread::yield();
        }
        waitUntilSleeping(tid.load());
        // Someone else's signal interrupts the wait, which goes on. Its handler stays: a signal
        // still on its way must find one.
        struct sigaction action = {};
        action.sa_handler = qeltest::ignoreSignal;
        // The mask is emptied, so no other signal is held while the handler runs.
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR2, &action, nullptr);
        // Twenty signals about 1 ms apart; none of them may end the wait.
        for (int i = 0; i < 20; ++i)
        {
            pthread_kill(waiter.native_handle(), SIGUSR2);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // done has to be false still: the signals interrupted the wait without ending it.
        EXPECT_FALSE(done.load());
        if (close)
        {
            ASSERT_EQ(0, closeSocket(server));
        }
        else
        {
            // A shutdown the wait has not seen, since its known count is older, ends it with
            // ACTIVITY_WOKEN.
            ASSERT_EQ(0, shutdownSocket(server, SHUTDOWN_RECEIVE));
        }
        const Clock::time_point start = Clock::now();
        while (!done.load() && msSince(start) < kBound)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done.load()) << "the wait did not end";
        waiter.join();
        EXPECT_EQ(0, result);
        // Only the wake bit is required; readable may come with it.
        EXPECT_EQ(ACTIVITY_WOKEN, seen & ACTIVITY_WOKEN);
        // Each signal from 1 up to SIGRTMAX - 1, standard and real-time alike, has to be in the
        // mask after exactly when it was before.
        for (int signal = 1; signal < SIGRTMAX; ++signal)
        {
            EXPECT_EQ(sigismember(&maskBefore, signal), sigismember(&maskAfter, signal)) << signal;
        }
    }
}

// A wake without a stop reaches a wait under way or, when none is, only the next one: the wait
// after that sleeps again.
TEST_F(qelPlatformNet, AWakeWithoutStopEndsOneWait)
{
    SocketId client = INVALID_SOCKET_ID;
    SocketId server = INVALID_SOCKET_ID;
    pair(client, server);
    struct Waits
    {
        SocketId socket;
        std::atomic<bool> woken{false};
        std::atomic<uint32> first{0};
        // Starts at 0xFF, so a 0 shows that the second wait really wrote seen.
        std::atomic<uint32> second{0xFF};
    } waits{server};
    platform::Handle thread = pt::createThread(
        [](void* argument) -> uint32 {
            Waits* w = static_cast<Waits*>(argument);
            while (!w->woken.load())
            {
                std::this_thread::yield();
            }
            uint32 seen = 0;
            // Ends at once with ACTIVITY_WOKEN, taking the wake that came before it.
            waitForSocketActivity(w->socket, ACTIVITY_READABLE, shutdownCount(w->socket), 0xFFFFFFFF, seen);
            w->first = seen;
            // The wake is used up, so this 50 ms wait runs out its time with nothing seen.
            waitForSocketActivity(w->socket, ACTIVITY_READABLE, shutdownCount(w->socket), 50, seen);
            w->second = seen;
            return 0;
        },
        &waits);
    ASSERT_NE(platform::NULL_HANDLE, thread);
    // false asks for a wake without a stop.
    EXPECT_TRUE(pt::wakeThread(thread, false)); // before the thread waits
    waits.woken = true;
    EXPECT_EQ(pt::WAIT_OBJECT_0, pt::waitForThread(thread, kBound));
    platform::closeHandle(thread);
    EXPECT_EQ(ACTIVITY_WOKEN, waits.first.load());
    EXPECT_EQ(0u, waits.second.load()); // the second one ran out its time
}

// Receiving now never blocks, whatever the socket's mode.
TEST_F(qelPlatformNet, ReceiveNowNeverBlocks)
{
    SocketId client = INVALID_SOCKET_ID;
    SocketId server = INVALID_SOCKET_ID;
    pair(client, server);
    char buffer[8];
    // Nothing sent yet: it fails at once with WSAEWOULDBLOCK, though the socket is blocking.
    expectFailure(receiveBytesNow(server, buffer, sizeof buffer, nullptr), WSAEWOULDBLOCK);
    ASSERT_EQ(3, sendBytes(client, "abc", 3, 0));
    const Clock::time_point start = Clock::now();
    sint32 got = 0;
    while (got == 0 && msSince(start) < kBound)
    {
        // Failures are turned into 0, so the loop keeps trying until the three bytes arrive or
        // kBound passes.
        got = std::max(0, receiveBytesNow(server, buffer, sizeof buffer, nullptr));
    }
    EXPECT_EQ(3, got);
    ASSERT_EQ(0, closeSocket(client));
    // Loops until a call gives 0, the end after the client's close; the same start keeps the whole
    // test within kBound.
    while (receiveBytesNow(server, buffer, sizeof buffer, nullptr) != 0 && msSince(start) < kBound)
    {
    }
    EXPECT_EQ(0, receiveBytesNow(server, buffer, sizeof buffer, nullptr)); // the peer's end

    SocketAddress receiverAddress;
    SocketId receiver = bound(DATAGRAM_TYPE, receiverAddress);
    SocketId sender = make(DATAGRAM_TYPE);
    expectFailure(receiveBytesNow(receiver, buffer, sizeof buffer, nullptr), WSAEWOULDBLOCK);
    ASSERT_EQ(2, sendBytesTo(sender, "hi", 2, 0, receiverAddress));
    SocketAddress from;
    got = -1;
    // Repeats while the call fails, until the datagram has arrived.
    while (got < 0 && msSince(start) < kBound)
    {
        got = receiveBytesNow(receiver, buffer, sizeof buffer, &from);
    }
    EXPECT_EQ(2, got);
    SocketAddress senderAddress;
    ASSERT_EQ(0, getSocketName(sender, senderAddress));
    EXPECT_EQ(senderAddress.port, from.port);
    // The sender was never bound, so its name came from the send; from has to carry that port and
    // the loopback address.
    EXPECT_EQ(loopback(), from.address);
}

// A close on another thread ends every blocking call on the socket.
TEST_F(qelPlatformNet, CloseEndsBlockedCalls)
{
    enum Kind
    {
        Accept,
        Receive,
        ReceiveDatagram,
        Wait,
        WaitAfterPeerClosed,
        Poll,
    };
    const struct
    {
        const char* what;
        Kind kind;
    } cases[] = {
        {"accept", Accept},
        {"receive", Receive},
        {"receive a datagram", ReceiveDatagram},
        {"wait for bytes", Wait},
        {"wait for bytes after the peer closed", WaitAfterPeerClosed},
        {"poll", Poll},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SocketId target = INVALID_SOCKET_ID;
        SocketId other = INVALID_SOCKET_ID;
        SocketAddress address;
        if (c.kind == Accept || c.kind == Poll)
        {
            // A listener with nothing waiting: a poll on it has nothing to report.
            target = listening(address);
        }
        else if (c.kind == ReceiveDatagram)
        {
            target = bound(DATAGRAM_TYPE, address);
        }
        else
        {
            // target is the server side of a pair, and other its client.
            pair(other, target);
            if (c.kind == WaitAfterPeerClosed)
            {
                // The peer closes before the wait, so the target stays readable with nothing to
                // read and the wait would sleep its full kLong.
                ASSERT_EQ(0, closeSocket(other));
            }
        }
        // Only the close should end the call: its own time-out is long.
        setTime(target, OPTION_RCVTIMEO, kLong);
        std::atomic<sint32> result{0};
        std::atomic<uint32> error{0};
        {
            BoundedThread blocked([&] {
                char buffer[8];
                bool r = false, w = false, f = false;
                switch (c.kind)
                {
                case Accept:
                    result = acceptSocket(target, nullptr);
                    break;
                case Receive:
                case ReceiveDatagram:
                    result = receiveBytes(target, buffer, sizeof buffer, 0);
                    break;
                case Wait:
                case WaitAfterPeerClosed:
                    // The bool is turned into 1 or -1, so every kind is compared against -1.
                    result = waitForPendingBytes(target, kLong) ? 1 : -1;
                    break;
                case Poll:
                    result = pollSocket(target, kLong, r, w, f);
                    break;
                }
                // Read right after the call, before anything else can change it.
                error = platform::getLastError();
            });
            // The close comes only once the thread sleeps in the call, so it tests a close that
            // ends a call already under way.
            blocked.waitUntilBlocked();
            ASSERT_EQ(0, closeSocket(target));
            EXPECT_TRUE(blocked.endsInTime()) << "the close did not end the call";
        }
        // Every kind is expected to give -1, the wait kinds through their false result.
        EXPECT_EQ(-1, result.load());
        if (c.kind != Wait && c.kind != WaitAfterPeerClosed)
        {
            // Ended while blocked, or refused when the close came first.
            EXPECT_TRUE(error.load() == WSAEINTR || error.load() == WSAENOTSOCK) << error.load();
        }
    }
}

namespace
{
struct ForcedEndShared
{
    SocketId socket = INVALID_SOCKET_ID;
    // 0 receives, 1 accepts, and any other value waits for bytes, in the order of the test's
    // names.
    sint32 kind = 0;
    std::atomic<uint32> tid{0};
    std::atomic<bool> returned{false};
};

uint32 blockUntilEnded(void* argument)
{
    ForcedEndShared* shared = static_cast<ForcedEndShared*>(argument);
    shared->tid = pt::getCurrentThreadId();
    char buffer[8];
    switch (shared->kind)
    {
    case 0:
        receiveBytes(shared->socket, buffer, sizeof buffer, 0);
        break;
    case 1:
        acceptSocket(shared->socket, nullptr);
        break;
    default:
        // The same kLong that the test sets as receive time-out, so only the forced end can end
        // the call early.
        waitForPendingBytes(shared->socket, kLong);
        break;
    }
    // Reached only if the call returns; a forced end leaves it false, and the exit code is then
    // the one terminateThread gave.
    shared->returned = true;
    // Differs from 42, so the exit code shows which way the thread ended.
    return 7;
}
} // namespace

// A forced end acts in a blocked call and lets the socket go: its close then reaches the peer.
TEST_F(qelPlatformNet, AForcedEndActsInABlockedCall)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer does not follow the unwinding of a forced end";
#endif
    const char* names[] = {"receive", "accept", "wait for bytes"};
    for (sint32 kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(names[kind]);
        SocketId client = INVALID_SOCKET_ID;
        SocketId server = INVALID_SOCKET_ID;
        pair(client, server);
        SocketAddress listenerAddress;
        SocketId listener = listening(listenerAddress);
        ForcedEndShared shared;
        // The accept kind blocks on the listener, the others on the server side of the pair.
        shared.socket = kind == 1 ? listener : server;
        shared.kind = kind;
        setTime(shared.socket, OPTION_RCVTIMEO, kLong);
        platform::Handle thread = pt::createThread(&blockUntilEnded, &shared);
        ASSERT_NE(platform::NULL_HANDLE, thread);
        Clock::time_point start = Clock::now();
        while (shared.tid.load() == 0 && msSince(start) < kBound)
        {
            std::this_thread::yield();
        }
        waitUntilSleeping(shared.tid.load());
        // Ends the thread while it sleeps in the call, with exit code 42.
        EXPECT_TRUE(pt::terminateThread(thread, 42));
        ASSERT_EQ(pt::WAIT_OBJECT_0, pt::waitForThread(thread, kBound));
        uint32 code = 0;
        EXPECT_TRUE(pt::getExitCodeThread(thread, code));
        EXPECT_EQ(42u, code);
        EXPECT_FALSE(shared.returned.load());
        platform::closeHandle(thread);
        // The socket is unused now: closing it closes the descriptor, and the peer sees the end.
        ASSERT_EQ(0, closeSocket(server));
        ASSERT_EQ(0, closeSocket(listener));
        // A kBound receive time-out, so a missing end fails instead of blocking for good.
        setTime(client, OPTION_RCVTIMEO, kBound);
        char byte;
        EXPECT_EQ(0, receiveBytes(client, &byte, 1, 0)) << platform::getLastError();
        expectFailure(connectSocket(make(STREAM_TYPE), listenerAddress), WSAECONNREFUSED);
    }
}

// A thread writes through a socket that a second closes while a third opens connections: the
// closed socket's descriptor number is taken again at once, yet no byte reaches a new connection.
TEST_F(qelPlatformNet, WritesAfterACloseReachNoStranger)
{
    // Eight rounds of forty connections; the race is repeated so a missed case is likely to show.
    const int kRounds = 8;
    const int kConnectionsPerRound = 40;
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE(round);
        SocketId writerSocket = INVALID_SOCKET_ID;
        SocketId drained = INVALID_SOCKET_ID;
        pair(writerSocket, drained);
        SocketAddress listenerAddress[2];
        // Two listeners whose ports the opener connects to in turn; both listen with the largest
        // backlog, and the accepts come only after all connects.
        SocketId listeners[2] = {listening(listenerAddress[0]), listening(listenerAddress[1])};

        std::atomic<bool> closeReturned{false};
        std::atomic<int> written{0};
        std::atomic<int> wrongAfterClose{0};
        std::atomic<bool> openerDone{false};
        std::vector<SocketId> opened;
        {
            BoundedThread writer([&] {
                // Switched inside the thread; a full send buffer then gives WSAEWOULDBLOCK instead
                // of blocking, since drained is never read.
                setBlocking(writerSocket, false); // a full buffer must not stop the loop
                int afterClose = 0;
                const Clock::time_point start = Clock::now();
                // Goes on until at least 200 sends were tried after the close and the opener has
                // finished, so sends keep running while new sockets take descriptor numbers.
                while ((afterClose < 200 || !openerDone.load()) && msSince(start) < kBound)
                {
                    // Read before the send: when true, the close had returned before this send
                    // began, so the send has to fail with WSAENOTSOCK.
                    const bool closed = closeReturned.load();
                    const sint32 sent = sendBytes(writerSocket, "w", 1, 0);
                    const uint32 error = platform::getLastError();
                    if (sent > 0)
                    {
                        written.fetch_add(1);
                    }
                    if (closed)
                    {
                        ++afterClose;
                        if (sent != -1 || error != WSAENOTSOCK)
                        {
                            wrongAfterClose.fetch_add(1);
                        }
                    }
                }
            });
            BoundedThread opener([&] {
                for (int i = 0; i < kConnectionsPerRound; ++i)
                {
                    SocketId id = createSocket(AF_INET_FAMILY, STREAM_TYPE, TCP_PROTOCOL);
                    if (id == INVALID_SOCKET_ID)
                    {
                        break;
                    }
                    opened.push_back(id);
                    // The connect result is not checked; alternating ports spreads the connections
                    // over both listeners.
                    connectSocket(id, listenerAddress[i % 2]);
                }
                openerDone = true;
            });
            BoundedThread closer([&] {
                const Clock::time_point start = Clock::now();
                // The closer waits for 20 sent bytes, so the socket is in use when it goes.
                while (written.load() < 20 && msSince(start) < kBound)
                {
                    std::this_thread::yield();
                }
                closeSocket(writerSocket);
                closeReturned = true;
            });
            // Checked in this order; each thread is then joined as the block ends.
            EXPECT_TRUE(closer.endsInTime());
            EXPECT_TRUE(opener.endsInTime());
            EXPECT_TRUE(writer.endsInTime());
        }
        EXPECT_EQ(0, wrongAfterClose.load());
        // Every creation succeeded, so all forty connections were tried.
        EXPECT_EQ(kConnectionsPerRound, static_cast<int>(opened.size()));
        // Every connection's accepting side: nothing arrived.
        int accepted = 0;
        for (SocketId listener : listeners)
        {
            // Non-blocking, so accepting stops with a failure once the backlog is empty.
            setBlocking(listener, false);
            for (;;)
            {
                SocketId server = acceptSocket(listener, nullptr);
                if (server == INVALID_SOCKET_ID)
                {
                    break;
                }
                ++accepted;
                // A byte here would be one written after the close that reached a stranger's
                // connection.
                EXPECT_EQ(0u, readable(server));
                closeSocket(server);
            }
        }
        // All forty connections reached the listeners.
        EXPECT_EQ(kConnectionsPerRound, accepted);
        // The opener made these ids directly, so they are not in mOpen and are closed here.
        for (SocketId id : opened)
        {
            closeSocket(id);
        }
        closeSocket(listeners[0]);
        closeSocket(listeners[1]);
        closeSocket(drained);
    }
}

TEST_F(qelPlatformNet, CreationSeam)
{
    // The next creation fails with the given number, without making a socket.
    failNextSocketCreation(WSAENOBUFS);
    EXPECT_EQ(INVALID_SOCKET_ID, createSocket(AF_INET_FAMILY, STREAM_TYPE, TCP_PROTOCOL));
    EXPECT_EQ(WSAENOBUFS, platform::getLastError());
    // Once only.
    make(STREAM_TYPE);
    failNextSocketCreation(WSAEMFILE);
    // 0 withdraws the failure set just before, so the datagram creation below has to succeed.
    failNextSocketCreation(0); // cleared
    make(DATAGRAM_TYPE);
}

// A socket never lands on descriptor 0, which stdin readers would take for their input.
TEST_F(qelPlatformNet, ASocketIsNeverDescriptorZero)
{
    SocketAddress address;
    SocketId listener = listening(address);
    SocketId client = make(STREAM_TYPE);
    // A connection queued on the listener for the accept below.
    ASSERT_EQ(0, connectSocket(client, address));

    // stdin may be closed already (then there is nothing to restore).
    const int savedStdin = fcntl(0, F_DUPFD_CLOEXEC, 3);
    close(0);
    SocketId created = createSocket(AF_INET_FAMILY, DATAGRAM_TYPE, 0);
    // A valid descriptor 0 now could only be the new socket, as 0 was closed just before.
    const bool createdOnZero = fcntl(0, F_GETFD) != -1;
    SocketId accepted = acceptSocket(listener, nullptr);
    const bool acceptedOnZero = fcntl(0, F_GETFD) != -1;
    if (savedStdin >= 0)
    {
        // stdin is back on 0 before any assertion can leave the test.
        ASSERT_EQ(0, dup2(savedStdin, 0));
        close(savedStdin);
    }

    // adopt comes before the checks, so TearDown closes both sockets whatever the checks show.
    EXPECT_NE(INVALID_SOCKET_ID, adopt(created));
    EXPECT_NE(INVALID_SOCKET_ID, adopt(accepted));
    EXPECT_FALSE(createdOnZero);
    EXPECT_FALSE(acceptedOnZero);
    // Both work.
    SocketAddress name;
    EXPECT_EQ(0, getSocketName(created, name));
    ASSERT_EQ(1, sendBytes(accepted, "q", 1, 0));
    char byte;
    EXPECT_EQ(1, receiveBytes(client, &byte, 1, 0));
}

// Signals interrupt the waits: they go on with the time left, neither ending early nor starting over.
TEST_F(qelPlatformNet, InterruptedWaitsGoOn)
{
    SocketAddress address;
    SocketId listener = listening(address);
    SocketId client = INVALID_SOCKET_ID;
    SocketId server = INVALID_SOCKET_ID;
    pair(client, server);
    // Lives until the test ends, so every call below runs while it is in scope.
    qeltest::Interrupter interrupter(pthread_self());
    bool r = false, w = false, f = false;
    Clock::time_point start = Clock::now();
    // The listener has nothing waiting: the full 100 ms has to pass, measured in microseconds.
    EXPECT_EQ(0, pollSocket(listener, 100, r, w, f));
    EXPECT_GE(usSince(start), 100000);
    start = Clock::now();
    EXPECT_FALSE(waitForPendingBytes(server, 100));
    EXPECT_GE(usSince(start), 100000);
    // Calls that do not wait are not disturbed either.
    for (int i = 0; i < 200; ++i)
    {
        // Two hundred send and receive pairs, each of which has to move exactly one byte.
        ASSERT_EQ(1, sendBytes(client, "m", 1, 0));
        char byte = 0;
        ASSERT_EQ(1, receiveBytes(server, &byte, 1, 0));
        ASSERT_EQ('m', byte);
    }
    ASSERT_EQ(0, closeSocket(client));
    start = Clock::now();
    // After the peer's close the socket is readable with nothing to read; the wait still has to
    // sleep its 100 ms.
    EXPECT_FALSE(waitForPendingBytes(server, 100));
    EXPECT_GE(usSince(start), 100000);
}

// No socket descriptor of the process passes to a program it starts.
TEST_F(qelPlatformNet, SocketsAreClosedOnExec)
{
    SocketId client = INVALID_SOCKET_ID;
    SocketId server = INVALID_SOCKET_ID;
    pair(client, server);
    SocketAddress address;
    // A datagram socket beside the pair; the pair's listener was already closed.
    bound(DATAGRAM_TYPE, address);
    int sockets = 0;
    DIR* folder = opendir("/proc/self/fd");
    ASSERT_NE(nullptr, folder);
    while (struct dirent* entry = readdir(folder))
    {
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        char target[64] = {};
        // Entries whose link target starts with "socket:" are sockets; ".", ".." and other files
        // are skipped. The buffer keeps room for a terminating zero.
        if (readlink(path.c_str(), target, sizeof target - 1) > 0 && std::strncmp(target, "socket:", 7) == 0)
        {
            ++sockets;
            // The entry's name is the descriptor number.
            const int descriptor = std::atoi(entry->d_name);
            SCOPED_TRACE(descriptor);
            // FD_CLOEXEC has to be set on each socket found.
            EXPECT_NE(0, fcntl(descriptor, F_GETFD) & FD_CLOEXEC);
        }
    }
    closedir(folder);
    // At least the client, the server and the datagram socket.
    EXPECT_GE(sockets, 3);
}
