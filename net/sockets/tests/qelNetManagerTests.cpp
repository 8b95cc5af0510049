/*
 * Tests the network manager singleton against test seams in the platform layer that replace
 * adapter enumeration, host look-ups, ICMP, and socket creation. The fixture turns every seam off
 * before and after each test, so a test arms only the seams it needs. Started holds the
 * process-wide socket start-up for one scope, and some cases leave it out to pin down what each
 * call returns without it. The areas covered are subnet arithmetic, the single instance,
 * getInterfaces copying adapter descriptions into a caller's array, findNetworkInterface, name
 * resolution, and ping. The singleton check and the ping failures need a fresh process or an armed
 * seam, which a child role or the fixture provides.
 */
#include "qelNetManager.h"
#include "qelPlatformNet.h"
#include "qelPlatformNetInfo.h"
#include "qelSocket.h"
#include "qelTestChild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using QELLIB::uint32;
using QELLIB::uint8;
using QELLIB::net::qelIpAddress;
using QELLIB::net::qelListIpAddress;
using QELLIB::net::qelNetManager;
using QELLIB::net::qelNetworkInterface;
using QELLIB::net::qelPhysicalAddress;
using QELLIB::net::qelSocket;
namespace pnet = QELLIB::platform::net;

// The ping tests fill, compare, and check fields of this record as raw bytes, so its size and
// field offsets are fixed here at compile time.
typedef qelNetManager::IP_ECHO_REPLY EchoReply;
static_assert(sizeof(EchoReply) == 40, "an echo reply record is 40 bytes");
static_assert(offsetof(EchoReply, Data) == 16, "the data pointer follows the 16 bytes of numbers");
static_assert(offsetof(EchoReply, Options) == 24, "the options follow the data pointer");

namespace
{
std::string text(const qelIpAddress& address)
{
    // Converts to std::string so that EXPECT_EQ compares text, not pointers.
    return address.toString().c_str();
}

std::string texts(const qelListIpAddress& list)
{
    // Joins the list with single spaces; an empty list gives "", which the tests compare against
    // directly.
    std::string out;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        out += (i > 0 ? " " : "") + text(list.get(i));
    }
    return out;
}

uint32 inet(const char* address)
{
    // Gives the numeric form that the adapter seam records store, so expected values and stored
    // values come from the same parser.
    return qelIpAddress(address).toInetAddress();
}

qelNetManager& manager()
{
    return qelNetManager::getInstance();
}

// The sockets' start-up for one scope; the count is process-wide and must end where it was.
class Started
{
public:
    // Records whether start-up succeeded, because only a successful start-up may be matched by a
    // cleanup. Otherwise the process-wide count would end below where it started.
    Started() : mStarted(qelSocket::initializeSockets()) { EXPECT_TRUE(mStarted); }
    ~Started()
    {
        if (mStarted)
        {
            EXPECT_TRUE(qelSocket::cleanupSockets());
        }
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

private:
    bool mStarted;
};

// Every test begins and ends with the layer's seams off.
class qelNetManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { resetSeams(); }
    void TearDown() override { resetSeams(); }

    // The last failed look-up name is read and discarded only to clear it, so the next test's
    // check starts from an empty name.
    static void resetSeams()
    {
        pnet::setTestAdapters(nullptr);
        pnet::failNextLookUp(0);
        pnet::takeFailedLookUpName();
        pnet::setIcmpTestMode(false, false, 0);
        pnet::failNextSocketCreation(0);
    }
};

// Defaults to a six-byte hardware address and an adapter that is up, which is the shape
// getInterfaces turns into a full record.
pnet::Adapter adapter(const std::string& name, std::vector<pnet::AdapterIpv4> unicast,
                      std::vector<uint8> hardware = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55})
{
    pnet::Adapter a;
    a.name = name;
    a.hardwareAddress = hardware;
    a.up = true;
    a.unicast = unicast;
    return a;
}

pnet::AdapterIpv4 ipv4(const char* address, const char* mask, const char* broadcast)
{
    pnet::AdapterIpv4 entry;
    entry.address = inet(address);
    entry.mask = inet(mask);
    entry.broadcast = inet(broadcast);
    return entry;
}

// A record that getInterfaces must leave alone.
qelNetworkInterface untouched()
{
    // A test checks this name afterwards to see that getInterfaces did not write past the records
    // it reported.
    qelNetworkInterface record;
    record.adapterName = "untouched";
    record.ipAddress = "1.2.3.4";
    return record;
}
} // namespace

TEST_F(qelNetManagerTest, SubnetArithmetic)
{
    struct Case
    {
        const char* name;
        std::function<std::string()> run;
        std::string expected;
    };
    qelNetManager& m = manager();
    const std::vector<Case> cases = {
        {"subnet address of 192.168.1.10/255.255.255.0",
         [&] { return text(m.getSubnetAddress("192.168.1.10", "255.255.255.0")); }, "192.168.1.0"},
        {"subnet address of a non-contiguous mask",
         [&] { return text(m.getSubnetAddress("172.31.200.77", "240.255.15.3")); }, "160.31.8.1"},
        {"possible masks of 10.1.2.3 in 10.0.0.0",
         [&] { return texts(m.getPossibleSubnetMask("10.1.2.3", "10.0.0.0")); },
         "254.0.0.0 255.0.0.0 255.0.0.0 255.128.0.0 255.192.0.0 255.224.0.0 255.240.0.0 255.248.0.0 "
         "255.252.0.0 255.254.0.0"},
        {"possible masks of 10.1.2.3 in 11.0.0.0",
         [&] { return texts(m.getPossibleSubnetMask("10.1.2.3", "11.0.0.0")); }, ""},
        {"possible masks of 192.168.1.10 in 192.168.1.0",
         [&] { return texts(m.getPossibleSubnetMask("192.168.1.10", "192.168.1.0")); },
         "255.255.255.0 255.255.255.0 255.255.255.128 255.255.255.192 255.255.255.224 255.255.255.240"},
        {"every candidate, in order, for 0.0.0.0 in 0.0.0.0",
         [&] { return texts(m.getPossibleSubnetMask("0.0.0.0", "0.0.0.0")); },
         "128.0.0.0 192.0.0.0 224.0.0.0 240.0.0.0 248.0.0.0 252.0.0.0 254.0.0.0 255.0.0.0 "
         "255.0.0.0 255.128.0.0 255.192.0.0 255.224.0.0 255.240.0.0 255.248.0.0 255.252.0.0 255.254.0.0 255.255.0.0 "
         "255.255.0.0 255.255.128.0 255.255.192.0 255.255.224.0 255.255.240.0 255.255.248.0 255.255.252.0 "
         "255.255.254.0 255.255.255.0 "
         "255.255.255.0 255.255.255.128 255.255.255.192 255.255.255.224 255.255.255.240 255.255.255.248 "
         "255.255.255.252 255.255.255.254"},
        {"mask of 10.1.2.3 in 10.0.0.0", [&] { return text(m.getSubnetMask("10.1.2.3", "10.0.0.0")); },
         "255.254.252.252"},
        {"mask of 10.1.2.3 in 10.0.0.7", [&] { return text(m.getSubnetMask("10.1.2.3", "10.0.0.7")); },
         "255.254.252.0"},
        {"mask of 192.168.1.10 in 192.168.1.0", [&] { return text(m.getSubnetMask("192.168.1.10", "192.168.1.0")); },
         "255.255.255.240"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, c.run());
    }
}

TEST_F(qelNetManagerTest, OneInstanceMadeOnceFromSeveralThreads)
{
    // In this process the instance may already exist, so the race on the very first calls is
    // checked in a fresh child.
    EXPECT_EQ(&manager(), &manager());
    EXPECT_EQ("1\n", qeltest::outputOfChild("netManagerFirstCalls"));
}

namespace
{
// The first calls of a fresh process, from several threads at once: all see the same object.
int firstCallsFromThreads()
{
    constexpr int THREADS = 8;
    // Each thread counts itself in and spins until all eight have arrived, so the calls to
    // getInstance happen as close together as possible.
    std::atomic<int> ready(0);
    std::vector<qelNetManager*> seen(THREADS, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
    {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < THREADS)
            {
                std::this_thread::yield();
            }
            seen[static_cast<size_t>(t)] = &qelNetManager::getInstance();
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    bool same = true;
    for (qelNetManager* instance : seen)
    {
        // The null check also catches a thread that never stored its result.
        same = same && instance != nullptr && instance == seen[0];
    }
    // Prints 1 or 0 as text, which the parent compares with "1\n".
    std::printf("%d\n", same ? 1 : 0);
    return 0;
}
} // namespace

QEL_TEST_CHILD_ROLE(netManagerFirstCalls)
{
    (void)args;
    return firstCallsFromThreads();
}

// The armed socket failure is consumed by the next socket creation. Because the explicit
// createSocket call still fails with WSAEMFILE, neither a zero capacity nor a null array made
// getInterfaces create a socket.
TEST_F(qelNetManagerTest, GetInterfacesWithNoRoomAsksNothing)
{
    Started started;
    qelNetworkInterface records[1] = {untouched()};
    // A pending socket failure survives when no socket was asked for.
    pnet::failNextSocketCreation(pnet::WSAEMFILE);
    EXPECT_EQ(0, manager().getInterfaces(records, 0));
    EXPECT_EQ(0, manager().getInterfaces(nullptr, 10));
    // Reports the armed failure through both the invalid id and the platform's last error.
    EXPECT_EQ(pnet::INVALID_SOCKET_ID,
              pnet::createSocket(pnet::AF_INET_FAMILY, pnet::DATAGRAM_TYPE, pnet::UDP_PROTOCOL));
    EXPECT_EQ(pnet::WSAEMFILE, QELLIB::platform::getLastError());
    EXPECT_EQ("untouched", std::string(records[0].adapterName.c_str()));
}

TEST_F(qelNetManagerTest, GetInterfacesDescribesEachAdapter)
{
    // Two unicast entries on one adapter; the record keeps only the last one, with the mask and
    // broadcast that the socket list holds for it.
    pnet::Adapter first = adapter("eth-test0", {ipv4("10.0.0.1", "255.0.0.0", "10.255.255.255"),
                                                ipv4("192.168.5.7", "255.255.255.0", "192.168.5.255")});
    first.anycast = {inet("10.1.1.1")};
    first.multicast = {inet("224.0.0.1"), inet("239.1.2.3")};
    first.dnsServers = {inet("192.168.5.1"), inet("8.8.4.4"), inet("192.168.5.2")};
    // No addresses and an empty hardware address, so the record keeps default, zeroed fields.
    const pnet::Adapter second = adapter("wlan-test1", {}, {});
    const std::vector<pnet::Adapter> adapters = {first, second};
    pnet::setTestAdapters(&adapters);
    // Started comes after the seam is set because getInterfaces needs the start-up to read the
    // socket list that supplies masks and broadcasts.
    Started started;

    // Capacity 3 against two adapters, so the third record must stay untouched.
    qelNetworkInterface records[3] = {untouched(), untouched(), untouched()};
    ASSERT_EQ(2, manager().getInterfaces(records, 3));

    const qelNetworkInterface& a = records[0];
    EXPECT_EQ("eth-test0", std::string(a.adapterName.c_str()));
    EXPECT_EQ("eth-test0", std::string(a.friendlyName.c_str()));
    EXPECT_EQ("eth-test0", std::string(a.description.c_str()));
    // The hardware address prints as dash-separated lowercase hex bytes.
    EXPECT_EQ("02-11-22-33-44-55", std::string(a.physicalAddress.toString().c_str()));
    // The last address remains, with its own mask and broadcast from the socket list.
    EXPECT_EQ("192.168.5.7", text(a.ipAddress));
    EXPECT_EQ("255.255.255.0", text(a.subnetMask));
    EXPECT_EQ("192.168.5.255", text(a.broadcastAddress));
    EXPECT_EQ("0.0.0.0", text(a.spareAddress));
    EXPECT_EQ("10.1.1.1", texts(a.anycastAddresses));
    EXPECT_EQ("224.0.0.1 239.1.2.3", texts(a.multicastAddresses));
    EXPECT_EQ("192.168.5.1 8.8.4.4 192.168.5.2", texts(a.dnsServers));

    // No address, no hardware address: nothing to look up in the list.
    const qelNetworkInterface& b = records[1];
    EXPECT_EQ("wlan-test1", std::string(b.adapterName.c_str()));
    EXPECT_EQ(qelPhysicalAddress::NullAddress, b.physicalAddress);
    EXPECT_EQ("0.0.0.0", text(b.ipAddress));
    EXPECT_EQ("0.0.0.0", text(b.subnetMask));
    EXPECT_EQ("0.0.0.0", text(b.broadcastAddress));
    EXPECT_TRUE(b.anycastAddresses.empty());
    EXPECT_TRUE(b.multicastAddresses.empty());
    EXPECT_TRUE(b.dnsServers.empty());

    EXPECT_EQ("untouched", std::string(records[2].adapterName.c_str()));
}

// Only a hardware address of exactly six bytes is copied; any other length, empty included, gives
// the null address. This test has no start-up, which the hardware address does not need.
TEST_F(qelNetManagerTest, GetInterfacesHardwareAddressOnlyOfSixBytes)
{
    struct Case
    {
        const char* name;
        std::vector<uint8> hardware;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"six bytes", {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}, "00-1a-2b-3c-4d-5e"},
        {"eight bytes", {1, 2, 3, 4, 5, 6, 7, 8}, "00-00-00-00-00-00"},
        {"five bytes", {1, 2, 3, 4, 5}, "00-00-00-00-00-00"},
        {"none", {}, "00-00-00-00-00-00"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<pnet::Adapter> adapters = {
            adapter("hw0", {ipv4("10.2.0.1", "255.255.0.0", "10.2.255.255")}, c.hardware)};
        pnet::setTestAdapters(&adapters);
        qelNetworkInterface record;
        ASSERT_EQ(1, manager().getInterfaces(&record, 1));
        EXPECT_EQ(c.expected, std::string(record.physicalAddress.toString().c_str()));
    }
}

TEST_F(qelNetManagerTest, GetInterfacesStopsStoringAtTheCapacity)
{
    std::vector<pnet::Adapter> adapters;
    for (int i = 0; i < 300; ++i)
    {
        const std::string address = "10.9." + std::to_string(i / 256) + "." + std::to_string(i % 256);
        adapters.push_back(adapter("a" + std::to_string(i), {ipv4(address.c_str(), "255.255.0.0", "10.9.255.255")}));
    }
    pnet::setTestAdapters(&adapters);
    {
        SCOPED_TRACE("capacity 1 over 300 adapters: the first only");
        qelNetworkInterface records[2] = {untouched(), untouched()};
        ASSERT_EQ(1, manager().getInterfaces(records, 1));
        EXPECT_EQ("a0", std::string(records[0].adapterName.c_str()));
        EXPECT_EQ("10.9.0.0", text(records[0].ipAddress));
        EXPECT_EQ("untouched", std::string(records[1].adapterName.c_str()));
    }
    {
        SCOPED_TRACE("capacity 300: at most 255, the count still fits");
        // One record more than the capacity given, so record 255 lies inside the array whichever
        // count comes back.
        std::vector<qelNetworkInterface> records(301, untouched());
        ASSERT_EQ(255, manager().getInterfaces(records.data(), 300));
        EXPECT_EQ("a254", std::string(records[254].adapterName.c_str()));
        EXPECT_EQ("10.9.0.254", text(records[254].ipAddress));
        EXPECT_EQ("untouched", std::string(records[255].adapterName.c_str()));
    }
}

TEST_F(qelNetManagerTest, GetInterfacesMasksComeFromTheSocketList)
{
    // Two adapters sharing an address: the list's last entry for it serves both.
    const std::vector<pnet::Adapter> adapters = {
        adapter("m0", {ipv4("10.7.7.7", "255.255.0.0", "10.7.255.255")}),
        adapter("m1", {ipv4("10.7.7.7", "255.255.255.0", "10.7.7.255")}),
        adapter("m2", {ipv4("172.16.0.9", "255.240.0.0", "172.31.255.255")}),
    };
    pnet::setTestAdapters(&adapters);
    struct Case
    {
        const char* name;
        bool startUp;
        bool failSocket;
        const char* masks; // of the three records, then their broadcast addresses
    };
    const std::vector<Case> cases = {
        {"with the start-up", true, false,
         "255.255.255.0 255.255.255.0 255.240.0.0 / 10.7.7.255 10.7.7.255 172.31.255.255"},
        {"without the start-up: no list", false, false, "0.0.0.0 0.0.0.0 0.0.0.0 / 0.0.0.0 0.0.0.0 0.0.0.0"},
        {"no socket for the list", true, true, "0.0.0.0 0.0.0.0 0.0.0.0 / 0.0.0.0 0.0.0.0 0.0.0.0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Created fresh for each case, and its destructor cleans up at the end of the iteration,
        // so the next case starts from the same start-up count.
        std::unique_ptr<Started> started(c.startUp ? new Started : nullptr);
        if (c.failSocket)
        {
            pnet::failNextSocketCreation(pnet::WSAEMFILE);
        }
        // Default-constructed records, so every field checked must have been written by
        // getInterfaces or left at its default.
        qelNetworkInterface records[3];
        ASSERT_EQ(3, manager().getInterfaces(records, 3));
        std::string masks;
        for (const qelNetworkInterface& record : records)
        {
            masks += text(record.subnetMask) + " ";
        }
        masks += "/";
        for (const qelNetworkInterface& record : records)
        {
            masks += " " + text(record.broadcastAddress);
        }
        EXPECT_EQ(c.masks, masks);
        EXPECT_EQ("10.7.7.7 10.7.7.7 172.16.0.9",
                  text(records[0].ipAddress) + " " + text(records[1].ipAddress) + " " + text(records[2].ipAddress));
    }
}

TEST_F(qelNetManagerTest, GetInterfacesCutsLongNames)
{
    const std::vector<pnet::Adapter> adapters = {adapter(std::string(1500, 'n'), {})};
    pnet::setTestAdapters(&adapters);
    qelNetworkInterface record;
    ASSERT_EQ(1, manager().getInterfaces(&record, 1));
    // 1,500 characters are cut to 1,023 in each of the three name fields.
    EXPECT_EQ(std::string(1023, 'n'), std::string(record.adapterName.c_str()));
    EXPECT_EQ(std::string(1023, 'n'), std::string(record.friendlyName.c_str()));
    EXPECT_EQ(std::string(1023, 'n'), std::string(record.description.c_str()));
}

// Runs against the real machine's adapters, since no adapter seam is set, and expects a loopback
// adapter with 255.0.0.0. An address no adapter has gives an all-default record.
TEST_F(qelNetManagerTest, FindNetworkInterfaceOnTheMachine)
{
    Started started;
    {
        SCOPED_TRACE("loopback by text");
        const qelNetworkInterface loopback = manager().findNetworkInterface("127.0.0.1");
        EXPECT_EQ("127.0.0.1", text(loopback.ipAddress));
        EXPECT_EQ("255.0.0.0", text(loopback.subnetMask));
        EXPECT_FALSE(std::string(loopback.adapterName.c_str()).empty());
    }
    {
        SCOPED_TRACE("loopback by address");
        const qelNetworkInterface loopback = manager().findNetworkInterface(qelIpAddress::LocalHostAddress);
        EXPECT_EQ("127.0.0.1", text(loopback.ipAddress));
        EXPECT_EQ("255.0.0.0", text(loopback.subnetMask));
    }
    {
        SCOPED_TRACE("an address no adapter has");
        const qelNetworkInterface none = manager().findNetworkInterface("203.0.113.77");
        EXPECT_TRUE(std::string(none.adapterName.c_str()).empty());
        EXPECT_TRUE(std::string(none.friendlyName.c_str()).empty());
        EXPECT_EQ(qelPhysicalAddress::NullAddress, none.physicalAddress);
        EXPECT_EQ("0.0.0.0", text(none.ipAddress));
        EXPECT_EQ("0.0.0.0", text(none.subnetMask));
        EXPECT_EQ("0.0.0.0", text(none.broadcastAddress));
        EXPECT_TRUE(none.dnsServers.empty());
    }
}

TEST_F(qelNetManagerTest, FindNetworkInterfaceLooksThroughFiftyAdapters)
{
    std::vector<pnet::Adapter> adapters;
    for (int i = 0; i < 60; ++i)
    {
        const std::string address = "10.8.0." + std::to_string(i + 1);
        adapters.push_back(adapter("f" + std::to_string(i), {ipv4(address.c_str(), "255.255.255.0", "10.8.0.255")}));
    }
    adapters[30].unicast.push_back(ipv4("10.8.0.20", "255.255.255.0", "10.8.0.255")); // also f19's
    pnet::setTestAdapters(&adapters);
    struct Case
    {
        const char* address;
        const char* adapter; // "" for the default record
    };
    const std::vector<Case> cases = {
        {"10.8.0.1", "f0"}, {"10.8.0.50", "f49"}, {"10.8.0.51", ""}, {"10.8.0.20", "f19"}, {"10.8.0.31", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(c.adapter, std::string(manager().findNetworkInterface(c.address).adapterName.c_str()));
        EXPECT_EQ(c.adapter, std::string(manager().findNetworkInterface(qelIpAddress(c.address)).adapterName.c_str()));
    }
}

TEST_F(qelNetManagerTest, ResolveHostName)
{
    struct Case
    {
        const char* name;
        bool startUp;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", false, "127.0.0.1"}, // dotted texts need no look-up
        {"127.1", false, "127.0.0.1"},     {"0x7f.1", false, "127.0.0.1"},   {nullptr, false, "0.0.0.0"},
        {"localhost", false, "0.0.0.0"},   {"localhost", true, "127.0.0.1"}, {"127.0.0.1", true, "127.0.0.1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name != nullptr ? c.name : "(null)") + (c.startUp ? ", started" : ""));
        std::unique_ptr<Started> started(c.startUp ? new Started : nullptr);
        EXPECT_EQ(c.expected, text(manager().resolveHostName(c.name)));
        // Each case must leave no failed look-up name behind.
        EXPECT_EQ("", pnet::takeFailedLookUpName());
    }
    {
        SCOPED_TRACE("a failing look-up");
        Started started;
        // The armed failure makes the look-up fail and records the name it was asked for, which
        // the next check reads back.
        pnet::failNextLookUp(pnet::WSAHOST_NOT_FOUND);
        EXPECT_EQ("0.0.0.0", text(manager().resolveHostName("no-such-host.invalid")));
        EXPECT_EQ("no-such-host.invalid", pnet::takeFailedLookUpName());
    }
}

TEST_F(qelNetManagerTest, HostNames)
{
    {
        SCOPED_TRACE("without the start-up");
        EXPECT_EQ("", std::string(manager().getHostName(qelIpAddress::LocalHostAddress).c_str()));
        QELLIB::qelString name("keep");
        EXPECT_FALSE(manager().getLocalHostName(name));
        EXPECT_EQ("keep", std::string(name.c_str()));
    }
    Started started;
    {
        SCOPED_TRACE("reverse look-up of 127.0.0.1");
        EXPECT_NE("", std::string(manager().getHostName(qelIpAddress::LocalHostAddress).c_str()));
    }
    {
        SCOPED_TRACE("a failing reverse look-up");
        pnet::failNextLookUp(pnet::WSANO_DATA);
        EXPECT_EQ("", std::string(manager().getHostName(qelIpAddress::LocalHostAddress).c_str()));
        EXPECT_EQ("127.0.0.1", pnet::takeFailedLookUpName());
    }
    {
        SCOPED_TRACE("the local host name");
        QELLIB::qelString name("keep");
        EXPECT_TRUE(manager().getLocalHostName(name));
        EXPECT_NE("keep", std::string(name.c_str()));
        EXPECT_NE("", std::string(name.c_str()));
    }
}

namespace
{
// A record filled with a pattern, to see that a failed ping leaves every byte.
EchoReply patterned()
{
    EchoReply reply;
    // Every byte is set to 0x5C, so any write to the record, even to padding, changes the
    // comparison.
    std::memset(&reply, 0x5C, sizeof(reply));
    return reply;
}

bool samePattern(const EchoReply& reply)
{
    const EchoReply pattern = patterned();
    return std::memcmp(&reply, &pattern, sizeof(reply)) == 0;
}
} // namespace

TEST_F(qelNetManagerTest, PingsTheLoopback)
{
    // Opens and closes a probe ICMP handle first, so that a machine without ICMP permission skips
    // the test instead of failing it.
    const QELLIB::platform::Handle icmp = pnet::openIcmp();
    if (icmp == QELLIB::platform::NULL_HANDLE)
    {
        GTEST_SKIP() << "no ICMP socket may be opened here";
    }
    pnet::closeIcmp(icmp);
    for (bool byName : {false, true})
    {
        SCOPED_TRACE(byName ? "by name" : "by address");
        EchoReply reply = patterned();
        const bool replied =
            byName ? manager().ping("127.0.0.1", reply) : manager().ping(qelIpAddress::LocalHostAddress, reply);
        ASSERT_TRUE(replied);
        // A loopback echo is expected with status 0, the loopback address, and no data or options.
        EXPECT_EQ(0u, reply.Status);
        EXPECT_EQ(inet("127.0.0.1"), reply.Address);
        EXPECT_EQ(0, reply.DataSize);
        EXPECT_EQ(nullptr, reply.Data);
        EXPECT_EQ(0, reply.Options.OptionsSize);
        EXPECT_EQ(nullptr, reply.Options.OptionsData);
        EXPECT_LT(reply.RoundTripTime, 5000u);
    }
}

TEST_F(qelNetManagerTest, FailedPingsLeaveTheReply)
{
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        std::function<bool(EchoReply&)> run;
        const char* failedLookUp; // the name the look-up seam was asked for
    };
    // The first two cases use the ICMP seam to fail opening the socket or to give no reply by a
    // deadline. The last two arm a failing look-up; a null name is handled as the empty one,
    // leaving an empty failed look-up name.
    const std::vector<Case> cases = {
        {"no ICMP socket", [] { pnet::setIcmpTestMode(true, false, 0); },
         [](EchoReply& r) { return manager().ping(qelIpAddress::LocalHostAddress, r); }, ""},
        {"no reply by the deadline", [] { pnet::setIcmpTestMode(false, true, 50); },
         [](EchoReply& r) { return manager().ping(qelIpAddress::LocalHostAddress, r); }, ""},
        {"a name that does not resolve", [] { pnet::failNextLookUp(pnet::WSAHOST_NOT_FOUND); },
         [](EchoReply& r) { return manager().ping("no-such-host.invalid", r); }, "no-such-host.invalid"},
        {"a null name, as the empty one", [] { pnet::failNextLookUp(pnet::WSAHOST_NOT_FOUND); },
         [](EchoReply& r) { return manager().ping(static_cast<const char*>(nullptr), r); }, ""},
    };
    Started started;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Reset again for each case, so an arrangement from the previous case cannot carry over.
        resetSeams();
        c.arrange();
        EchoReply reply = patterned();
        EXPECT_FALSE(c.run(reply));
        // A failed ping must return false and leave every byte of the caller's record as it was.
        EXPECT_TRUE(samePattern(reply));
        EXPECT_EQ(c.failedLookUp, pnet::takeFailedLookUpName());
    }
}
