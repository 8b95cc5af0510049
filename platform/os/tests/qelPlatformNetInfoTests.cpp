/*
 * Tests the network-information layer in two parts. The first covers the pure parsers for the
 * resolver configuration, the kernel's IGMP table, ICMP packets, checksums and dotted addresses.
 * The second covers adapter listing, the interface list, host look-ups and ICMP echo. Parser tests
 * work on bytes built in memory; the fixture tests call start() where the call under test needs
 * the socket layer, and they force failures through seams: setTestAdapters, failNextLookUp and
 * setIcmpTestMode. The fixture's TearDown puts every seam back and pairs each start() with one
 * cleanup(), and its destructor closes the ICMP handles, so a failed or skipped test leaves no
 * state behind. Addresses are uint32 values in memory byte order and are compared through
 * dotted(), so a mismatch prints readable text.
 */
#include "qelPlatformNet.h"
#include "qelPlatformNetInfo.h"

#include "internal/qelPlatformNetParsers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits.h>
#include <memory>
#include <net/if.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::platform::net;
namespace pi = QELLIB::platform::internal;
using QELLIB::platform::Handle;
using QELLIB::platform::NULL_HANDLE;

namespace
{
// A steady clock, so the time-out checks are not thrown off by changes to the wall clock.
typedef std::chrono::steady_clock Clock;

// An address in memory order from its dotted parts.
uint32 ip(uint8 a, uint8 b, uint8 c, uint8 d)
{
    // Copying the bytes instead of shifting them puts a first in memory on any host byte order,
    // which is the layout the parsers and adapters return.
    const uint8 bytes[4] = {a, b, c, d};
    uint32 address;
    std::memcpy(&address, bytes, sizeof address);
    return address;
}

// The inverse of ip(): it reads the four bytes back in memory order, so dotted(ip(a, b, c, d))
// prints "a.b.c.d".
std::string dotted(uint32 address)
{
    uint8 bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(bytes[3]);
}

std::vector<std::string> dottedAll(const std::vector<uint32>& addresses)
{
    std::vector<std::string> out;
    for (uint32 address : addresses)
    {
        out.push_back(dotted(address));
    }
    return out;
}

// A file that cannot be opened gives an empty string, which the parsers turn into no servers or no
// groups. The extra parentheses keep the line from being read as a function declaration.
std::string fileText(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Every seam back to normal, and the start-up balanced, whatever the test did.
class qelPlatformNetInfo : public ::testing::Test
{
protected:
    // Runs after every test, whether it passed or failed. It clears the adapter and ICMP seams and
    // any armed or recorded look-up failure, then calls cleanup() once for each successful
    // start(), so the next test finds the start-up count this one found.
    void TearDown() override
    {
        // nullptr hands listing back to the machine's real adapters, as
        // TestAdaptersReplaceTheMachinesUntilCleared shows.
        setTestAdapters(nullptr);
        failNextLookUp(0);
        // Reading the recorded name is what clears it, as FailureSeamTakesOneLookUp shows.
        takeFailedLookUpName();
        setIcmpTestMode(false, false, 0);
        while (mStarted > 0)
        {
            EXPECT_EQ(0, cleanup());
            --mStarted;
        }
        // Done last, so error codes set by the cleanup calls above are not left over for the next
        // test.
        platform::setLastError(0);
    }

    // An ASSERT in this void helper returns only from the helper. mStarted is raised only after a
    // successful start-up, so TearDown never calls cleanup() for a start-up that failed.
    void start()
    {
        uint16 granted = 0;
        uint16 highest = 0;
        ASSERT_EQ(0, startup(0x0202, granted, highest));
        ++mStarted;
    }

    // An ICMP handle, or NULL_HANDLE when this machine lets the test open no ICMP socket.
    Handle openOrSkip()
    {
        // Only valid handles are recorded, so the destructor closes each real handle the test
        // opened.
        const Handle icmp = openIcmp();
        if (icmp != NULL_HANDLE)
        {
            mIcmp.push_back(icmp);
        }
        return icmp;
    }

    // Runs after TearDown. Closing the handles here also covers tests that ended early through an
    // ASSERT or a skip.
    ~qelPlatformNetInfo() override
    {
        for (Handle icmp : mIcmp)
        {
            closeIcmp(icmp); // fails for the ones the test closed
        }
    }

private:
    int mStarted = 0;
    std::vector<Handle> mIcmp;
};

// GTEST_SKIP returns from the test body, so a test using this macro stops here when no handle
// opened. The handle is declared in the caller's scope for the rest of the test, and the message
// carries the error left by the failed openIcmp.
#define OPEN_ICMP_OR_SKIP(icmp) \
    const Handle icmp = openOrSkip(); \
    if (icmp == NULL_HANDLE) \
    { \
        GTEST_SKIP() << "no ICMP socket may be opened here (error " << platform::getLastError() << ")"; \
    }

// ---------------------------------------------------------------------------------------------
// resolv.conf

TEST(qelPlatformNetInfoParsers, ResolvConfTakesTheIpv4NameServers)
{
    // Lines of 100000 characters show that line length is unbounded: a long line before a server
    // line, a long run of blanks between the keyword and the address, and long text glued to an
    // address, which rejects that line.
    const std::string longLine(100000, 'x');
    // Only lines whose first word, after optional blanks or tabs, is the lower-case keyword count.
    // The address must be a strict dotted quad followed by the line's end, a blank, a tab, a
    // carriage return, '#' or ';'. The explicit length keeps the embedded NULs, so the first line
    // fails on the NUL after its address and "name\0server" is not the keyword.
    const struct
    {
        const char* name;
        std::string text;
        std::vector<std::string> servers;
    } cases[] = {
        {"one", "nameserver 8.8.8.8\n", {"8.8.8.8"}},
        {"empty", "", {}},
        {"comments", "# nameserver 1.1.1.1\n; nameserver 2.2.2.2\nnameserver 3.3.3.3 # trailing\n", {"3.3.3.3"}},
        {"comment right after", "nameserver 10.0.0.2;comment\nnameserver 10.0.0.3#x\n", {"10.0.0.2", "10.0.0.3"}},
        {"tabs and blanks", "nameserver\t4.4.4.4\n\t nameserver \t 5.5.5.5\t\n", {"4.4.4.4", "5.5.5.5"}},
        {"ipv6 skipped", "nameserver ::1\nnameserver fe80::1%eth0\nnameserver 6.6.6.6\n", {"6.6.6.6"}},
        {"garbage",
         "nameserver\nnameserver 1.2.3\nnameserver 1.2.3.4.5\nnameserver 256.1.1.1\nnameserver 01.2.3.4\n"
         "nameserverx 7.7.7.7\nsearch example.com\nnameserver 1.2.3.4x\nNAMESERVER 1.1.1.1\nnameserver -1.2.3.4\n",
         {}},
        {"other lines between", "search a.example\noptions ndots:2\nnameserver 10.0.0.1\ndomain b\n", {"10.0.0.1"}},
        {"missing newline", "nameserver 9.9.9.9", {"9.9.9.9"}},
        {"carriage returns", "nameserver 10.0.0.1\r\nnameserver 10.0.0.4\r\n", {"10.0.0.1", "10.0.0.4"}},
        {"anything after the address", "nameserver 10.9.8.7 something else\n", {"10.9.8.7"}},
        {"in file order, duplicates kept",
         "nameserver 2.2.2.2\nnameserver 1.1.1.1\nnameserver 2.2.2.2\n",
         {"2.2.2.2", "1.1.1.1", "2.2.2.2"}},
        {"very long lines",
         longLine + "\nnameserver 1.1.1.1\nnameserver " + std::string(100000, ' ') + "2.2.2.2\n" +
             "nameserver 3.3.3.3" + longLine + "\n",
         {"1.1.1.1", "2.2.2.2"}},
        {"NUL bytes",
         std::string("nameserver 1.1.1.1\0junk\nname\0server 2.2.2.2\nnameserver 3.3.3.3\n", 63),
         {"3.3.3.3"}},
        {"edge values", "nameserver 0.0.0.0\nnameserver 255.255.255.255\n", {"0.0.0.0", "255.255.255.255"}},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.name);
        // Results are compared as dotted text, in file order with duplicates kept.
        EXPECT_EQ(one.servers, dottedAll(pi::parseResolvConf(one.text.data(), one.text.size())));
    }
}

TEST(qelPlatformNetInfoParsers, ResolvConfReadsNoFurtherThanItsLength)
{
    const char text[] = "nameserver 1.2.3.45";
    EXPECT_EQ(std::vector<std::string>{"1.2.3.4"}, dottedAll(pi::parseResolvConf(text, sizeof text - 2)));
    EXPECT_TRUE(pi::parseResolvConf(text, 0).empty());
    // A null pointer with length 0 gives an empty list.
    EXPECT_TRUE(pi::parseResolvConf(nullptr, 0).empty());
}

// ---------------------------------------------------------------------------------------------
// /proc/net/igmp

TEST(qelPlatformNetInfoParsers, IgmpGroupsByDevice)
{
    // The header line adds nothing, as the "header only" case shows.
    const std::string header = "Idx\tDevice    : Count Querier\tGroup    Users Timer\tReporter\n";
    // The first case expects eth0 before lo, the reverse of their order in the text, so devices
    // come out sorted by name while each device's groups keep their file order.
    typedef std::vector<std::pair<std::string, std::vector<std::string>>> Groups;
    const struct
    {
        const char* name;
        std::string text;
        // A device line needs a numeric index, a tab, a non-empty name and a colon. A malformed
        // one, including an eleven-digit index, still ends the previous device, so groups after it
        // are dropped instead of going to lo. Group lines that are not exactly eight hex digits
        // are skipped without ending their device, and groups before any device are dropped.
        Groups groups;
    } cases[] = {
        {"as the kernel prints it",
         header + "1\tlo        :     1      V3\n\t\t\t\t010000E0     1 0:00000000\t\t0\n"
                  "4\teth0      :     2      V3\n\t\t\t\tFB0000E0     1 0:00000000\t\t0\n"
                  "\t\t\t\t010000E0     1 0:00000000\t\t0\n",
         {{"eth0", {"224.0.0.251", "224.0.0.1"}}, {"lo", {"224.0.0.1"}}}},
        {"header only", header, {}},
        {"empty", "", {}},
        {"device without groups", header + "3\tdummy0    :     0      V2\n", {{"dummy0", {}}}},
        {"long device name",
         "7\tveryLongName15c:     1      V3\n\t\t\t\t0A0B0CEF     1 0:00000000\t\t0\n",
         {{"veryLongName15c", {"239.12.11.10"}}}},
        {"missing final newline",
         "1\tlo        :     1      V3\n\t\t\t\t010000E0     1 0:00000000\t\t0",
         {{"lo", {"224.0.0.1"}}}},
        {"group alone on its line", "1\tlo :\n\t010000E0\n", {{"lo", {"224.0.0.1"}}}},
        {"lower-case hex", "1\tlo :\n\t0a0b0cef\n", {{"lo", {"239.12.11.10"}}}},
        {"groups before any device", "\t\t\t\t010000E0     1 0:00000000\t\t0\n", {}},
        {"malformed groups skipped",
         "1\tlo        :     1      V3\n\t\t\t\t010000E     1\n\t\t\t\t0100G0E0     1\n\t\t\t\t010000E0X    1\n"
         "\t\t\t\t\n\t\t\t\t020000E0     1\n",
         {{"lo", {"224.0.0.2"}}}},
        {"groups after a malformed device skipped",
         "1\tlo        :     1      V3\n\t\t\t\t010000E0     1\nx\teth0      :     1      V3\n\t\t\t\t020000E0     1\n"
         "5\teth1        1      V3\n\t\t\t\t030000E0     1\n6\t          :     1      V3\n\t\t\t\t040000E0     1\n"
         "9\n\t\t\t\t050000E0     1\n12345678901\teth2 :\n\t\t\t\t060000E0     1\n",
         {{"lo", {"224.0.0.1"}}}},
        {"NUL in a device name", std::string("1\tl\0o :\n\t010000E0\n", 18), {}},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.name);
        Groups found;
        for (const auto& device : pi::parseIgmp(one.text.data(), one.text.size()))
        {
            found.emplace_back(device.first, dottedAll(device.second));
        }
        EXPECT_EQ(one.groups, found);
    }
    // A null pointer with length 0 gives no devices.
    EXPECT_TRUE(pi::parseIgmp(nullptr, 0).empty());
}

// ---------------------------------------------------------------------------------------------
// ICMP packets

const uint32 kTarget = ip(192, 0, 2, 7);
// kTarget, kRouter and kOther are the three parties in the packet tables. Echo replies must come
// from kTarget, ICMP errors come from kRouter, and kOther is the source of the requests that
// errors quote.
const uint32 kRouter = ip(198, 51, 100, 1);
const uint32 kOther = ip(203, 0, 113, 9);
// Both identifier and sequence have two different bytes, so a byte-swapped read of either would
// not match.
const uint16 kIdentifier = 0x4A21;
const uint16 kSequence = 0x0103;

// Builds an IPv4 header of `words` 32-bit words. With 5 words it is 20 bytes, with 6 it is 24 and
// with 15 it is the longest, 60, and bytes past 20 stay 1. Checksum and every field except
// version/length, TOS, TTL, protocol and the addresses stay zero.
std::vector<uint8> ipHeader(uint32 source, uint32 destination, uint8 ttl, uint8 tos, std::size_t words = 5,
                            uint8 protocol = 1, uint8 version = 4)
{
    // std::max turns a word count of 0 into 4 bytes, so header[0] and header[1] always exist.
    std::vector<uint8> header(std::max<std::size_t>(words, 1) * 4, 1); // options: no-operations
    // The low four bits hold the length in words; counts above 15 would wrap.
    header[0] = static_cast<uint8>((version << 4) | (words & 0x0F));
    header[1] = tos;
    for (int i = 2; i < 20 && i < static_cast<int>(header.size()); ++i)
    {
        header[i] = 0;
    }
    // Under 5 words the header is too short for TTL, protocol and addresses, which the "length
    // below 5" case relies on.
    if (header.size() >= 20)
    {
        header[8] = ttl;
        header[9] = protocol;
        std::memcpy(&header[12], &source, 4);
        std::memcpy(&header[16], &destination, 4);
    }
    return header;
}

// The ICMP header puts identifier and sequence high byte first and leaves the checksum zero. The
// accepted cases show parseIcmpPacket takes packets whose checksum is zero.
std::vector<uint8> icmpPacket(uint8 type, uint8 code, uint16 identifier, uint16 sequence, const std::string& data)
{
    std::vector<uint8> packet = {type,
                                 code,
                                 0,
                                 0,
                                 static_cast<uint8>(identifier >> 8),
                                 static_cast<uint8>(identifier),
                                 static_cast<uint8>(sequence >> 8),
                                 static_cast<uint8>(sequence)};
    packet.insert(packet.end(), data.begin(), data.end());
    return packet;
}

// Concatenates byte vectors, so nested packets read in wire order: an error's header, its ICMP
// header, then the quoted original.
std::vector<uint8> operator+(std::vector<uint8> left, const std::vector<uint8>& right)
{
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// Only ever shortens; a length past the end leaves the bytes as they are.
std::vector<uint8> cut(std::vector<uint8> bytes, std::size_t length)
{
    bytes.resize(std::min(length, bytes.size()));
    return bytes;
}

TEST(qelPlatformNetInfoParsers, IcmpPacketsAcceptedOnlyForTheRequest)
{
    // 32 bytes of echo data; a reply counts only when it carries exactly these.
    const std::string data = "abcdefghijklmnopqrstuvwabcdefghi";
    pi::IcmpRequest request;
    request.target = kTarget;
    request.identifier = kIdentifier;
    request.sequence = kSequence;
    request.data = reinterpret_cast<const uint8*>(data.data());
    request.length = data.size();

    const std::vector<uint8> reply = icmpPacket(0, 0, kIdentifier, kSequence, data);
    // A data-less echo request as an error would quote it: a 20-byte header from kOther to kTarget
    // plus the 8-byte ICMP header.
    const std::vector<uint8> ours = ipHeader(kOther, kTarget, 64, 0) + icmpPacket(8, 0, kIdentifier, kSequence, "");
    const std::vector<uint8> oursWithData =
        ipHeader(kOther, kTarget, 64, 0) + icmpPacket(8, 0, kIdentifier, kSequence, data);
    // A 7-word, 28-byte quoted header: the parser must use the quoted header's own length to find
    // the quoted ICMP header.
    const std::vector<uint8> oursWithOptions =
        ipHeader(kOther, kTarget, 64, 0, 7) + icmpPacket(8, 0, kIdentifier, kSequence, "");
    // Errors come from kRouter with TTL 250 and TOS 0xC0, which accepted errors report back, and
    // carry identifier and sequence 0 in their own ICMP header.
    auto error = [](uint8 type, uint8 code, const std::vector<uint8>& original) {
        return ipHeader(kRouter, kOther, 250, 0xC0) + icmpPacket(type, code, 0, 0, "") + original;
    };
    // A status value that marks rows the parser must reject.
    const uint32 kRejected = 0xFFFFFFFF;
    const struct
    {
        const char* name;
        std::vector<uint8> packet;
        // When false, the sender argument is the only source. When true, the header's source wins:
        // "reply, source from the header" passes kOther yet expects kTarget.
        bool hasIpHeader;
        uint32 sender;
        // Replies must be type 0, code 0, with the request's identifier, sequence and exactly its
        // data. Errors count only for the type 3 codes 0 to 3 and type 11 code 0 in the table, and
        // only when they quote a complete echo request with our identifier and sequence to the
        // target. An original cut to 24 bytes lacks both fields.
        uint32 status; // kRejected when the packet must not count
        uint32 from;
        uint8 ttl;
        uint8 tos;
        // The outer header length plus 8: 20+8 = 28, 24+8 = 32 for 6 words, 60+8 = 68 for 15, and
        // 8 with no header. Errors also point past their outer headers, but with length 0, so
        // quoted bytes never count as data.
        std::size_t dataOffset;
        std::size_t dataLength;
    } cases[] = {
        {"reply without IP header", reply, false, kTarget, IP_SUCCESS, kTarget, 0, 0, 8, data.size()},
        {"reply with IP header", ipHeader(kTarget, kOther, 57, 0x10) + reply, true, kTarget, IP_SUCCESS, kTarget, 57,
         0x10, 28, data.size()},
        {"reply, source from the header", ipHeader(kTarget, kOther, 57, 0) + reply, true, kOther, IP_SUCCESS, kTarget,
         57, 0, 28, data.size()},
        {"reply with IP options", ipHeader(kTarget, kOther, 1, 2, 6) + reply, true, kTarget, IP_SUCCESS, kTarget, 1, 2,
         32, data.size()},
        {"reply with the longest IP header", ipHeader(kTarget, kOther, 9, 0, 15) + reply, true, kTarget, IP_SUCCESS,
         kTarget, 9, 0, 68, data.size()},
        {"empty reply to a request with data", icmpPacket(0, 0, kIdentifier, kSequence, ""), false, kTarget, kRejected,
         0, 0, 0, 0, 0},
        {"wrong identifier", icmpPacket(0, 0, kIdentifier + 1, kSequence, data), false, kTarget, kRejected, 0, 0, 0, 0,
         0},
        {"wrong sequence", icmpPacket(0, 0, kIdentifier, kSequence - 1, data), false, kTarget, kRejected, 0, 0, 0, 0,
         0},
        {"wrong sender", reply, false, kOther, kRejected, 0, 0, 0, 0, 0},
        {"wrong source in the header", ipHeader(kOther, kTarget, 64, 0) + reply, true, kTarget, kRejected, 0, 0, 0, 0,
         0},
        {"data shorter", icmpPacket(0, 0, kIdentifier, kSequence, data.substr(1)), false, kTarget, kRejected, 0, 0, 0,
         0, 0},
        {"data longer", icmpPacket(0, 0, kIdentifier, kSequence, data + "x"), false, kTarget, kRejected, 0, 0, 0, 0, 0},
        {"data different", icmpPacket(0, 0, kIdentifier, kSequence, "Abcdefghijklmnopqrstuvwabcdefghi"), false, kTarget,
         kRejected, 0, 0, 0, 0, 0},
        {"reply with a code", icmpPacket(0, 1, kIdentifier, kSequence, data), false, kTarget, kRejected, 0, 0, 0, 0, 0},
        {"our own request", oursWithData, true, kTarget, kRejected, 0, 0, 0, 0, 0},
        {"request without IP header", icmpPacket(8, 0, kIdentifier, kSequence, data), false, kTarget, kRejected, 0, 0,
         0, 0, 0},
        {"empty", {}, false, kTarget, kRejected, 0, 0, 0, 0, 0},
        {"ICMP header cut", cut(reply, 7), false, kTarget, kRejected, 0, 0, 0, 0, 0},
        {"IP header cut", cut(ipHeader(kTarget, kOther, 64, 0), 19), true, kTarget, kRejected, 0, 0, 0, 0, 0},
        {"IP header only", ipHeader(kTarget, kOther, 64, 0), true, kTarget, kRejected, 0, 0, 0, 0, 0},
        {"IP options past the end", cut(ipHeader(kTarget, kOther, 64, 0, 15), 40), true, kTarget, kRejected, 0, 0, 0, 0,
         0},
        {"IP header length below 5", ipHeader(kTarget, kOther, 64, 0, 4) + reply, true, kTarget, kRejected, 0, 0, 0, 0,
         0},
        {"IP version 6", ipHeader(kTarget, kOther, 64, 0, 5, 1, 6) + reply, true, kTarget, kRejected, 0, 0, 0, 0, 0},
        {"not ICMP", ipHeader(kTarget, kOther, 64, 0, 5, 17) + reply, true, kTarget, kRejected, 0, 0, 0, 0, 0},
        {"reply data cut", cut(ipHeader(kTarget, kOther, 64, 0) + reply, 40), true, kTarget, kRejected, 0, 0, 0, 0, 0},
        {"network unreachable", error(3, 0, ours), true, kRouter, IP_DEST_NET_UNREACHABLE, kRouter, 250, 0xC0, 28, 0},
        {"host unreachable", error(3, 1, ours), true, kRouter, IP_DEST_HOST_UNREACHABLE, kRouter, 250, 0xC0, 28, 0},
        {"protocol unreachable", error(3, 2, ours), true, kRouter, IP_DEST_PROT_UNREACHABLE, kRouter, 250, 0xC0, 28, 0},
        {"port unreachable", error(3, 3, ours), true, kRouter, IP_DEST_PORT_UNREACHABLE, kRouter, 250, 0xC0, 28, 0},
        {"time exceeded", error(11, 0, ours), true, kRouter, IP_TTL_EXPIRED_TRANSIT, kRouter, 250, 0xC0, 28, 0},
        {"error carrying all our data", error(11, 0, oursWithData), true, kRouter, IP_TTL_EXPIRED_TRANSIT, kRouter, 250,
         0xC0, 28, 0},
        {"error about a request with options", error(3, 1, oursWithOptions), true, kRouter, IP_DEST_HOST_UNREACHABLE,
         kRouter, 250, 0xC0, 28, 0},
        {"error without IP header", icmpPacket(3, 1, 0, 0, "") + ours, false, kRouter, IP_DEST_HOST_UNREACHABLE,
         kRouter, 0, 0, 8, 0},
        {"error about another identifier",
         error(3, 1, ipHeader(kOther, kTarget, 64, 0) + icmpPacket(8, 0, kIdentifier + 1, kSequence, "")), true,
         kRouter, kRejected, 0, 0, 0, 0, 0},
        {"error about another sequence",
         error(3, 1, ipHeader(kOther, kTarget, 64, 0) + icmpPacket(8, 0, kIdentifier, kSequence + 1, "")), true,
         kRouter, kRejected, 0, 0, 0, 0, 0},
        {"error about another destination",
         error(3, 1, ipHeader(kOther, kRouter, 64, 0) + icmpPacket(8, 0, kIdentifier, kSequence, "")), true, kRouter,
         kRejected, 0, 0, 0, 0, 0},
        {"error about a datagram",
         error(3, 3, ipHeader(kOther, kTarget, 64, 0, 5, 17) + icmpPacket(8, 0, kIdentifier, kSequence, "")), true,
         kRouter, kRejected, 0, 0, 0, 0, 0},
        {"error about a reply",
         error(3, 1, ipHeader(kOther, kTarget, 64, 0) + icmpPacket(0, 0, kIdentifier, kSequence, "")), true, kRouter,
         kRejected, 0, 0, 0, 0, 0},
        {"error with the original cut", error(3, 1, cut(ours, 24)), true, kRouter, kRejected, 0, 0, 0, 0, 0},
        {"error with the original header cut", error(3, 1, cut(ours, 12)), true, kRouter, kRejected, 0, 0, 0, 0, 0},
        {"error with no original", error(3, 1, {}), true, kRouter, kRejected, 0, 0, 0, 0, 0},
        {"fragmentation needed", error(3, 4, ours), true, kRouter, kRejected, 0, 0, 0, 0, 0},
        {"redirect", error(5, 1, ours), true, kRouter, kRejected, 0, 0, 0, 0, 0},
        {"source quench", error(4, 0, ours), true, kRouter, kRejected, 0, 0, 0, 0, 0},
        {"parameter problem", error(12, 0, ours), true, kRouter, kRejected, 0, 0, 0, 0, 0},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.name);
        // A copy of exactly the packet's bytes, so a read past them shows under the sanitizer.
        std::unique_ptr<uint8[]> bytes(new uint8[one.packet.size() + 1]);
        std::copy(one.packet.begin(), one.packet.end(), bytes.get());
        pi::IcmpAnswer answer;
        // A value the parser never produces, so the rejected rows prove the answer was left
        // untouched.
        answer.status = 12345;
        const bool accepted =
            pi::parseIcmpPacket(bytes.get(), one.packet.size(), one.hasIpHeader, one.sender, request, answer);
        if (one.status == kRejected)
        {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(12345u, answer.status); // untouched
            continue;
        }
        // An ASSERT here ends the whole test, so a failing accepted row hides the rows after it.
        ASSERT_TRUE(accepted);
        EXPECT_EQ(one.status, answer.status);
        EXPECT_EQ(dotted(one.from), dotted(answer.from));
        EXPECT_EQ(one.ttl, answer.ttl);
        EXPECT_EQ(one.tos, answer.tos);
        EXPECT_EQ(one.dataOffset, answer.dataOffset);
        EXPECT_EQ(one.dataLength, answer.dataLength);
        if (one.dataLength > 0)
        {
            // The answer is an offset into the caller's bytes, so the echoed data is read in
            // place.
            EXPECT_EQ(data,
                      std::string(reinterpret_cast<const char*>(bytes.get()) + answer.dataOffset, answer.dataLength));
        }
    }
    // A null packet of length 0 is rejected. The answer is a throwaway heap object, since the call
    // needs a reference.
    EXPECT_FALSE(pi::parseIcmpPacket(nullptr, 0, false, kTarget, request, *std::make_unique<pi::IcmpAnswer>()));
}

TEST(qelPlatformNetInfoParsers, IcmpEmptyEchoAndChecksum)
{
    pi::IcmpRequest request;
    request.target = kTarget;
    request.identifier = kIdentifier;
    request.sequence = kSequence;
    pi::IcmpAnswer answer;
    // An echo reply with nothing after its 8-byte header is accepted with dataLength 0.
    const std::vector<uint8> reply = icmpPacket(0, 0, kIdentifier, kSequence, "");
    ASSERT_TRUE(pi::parseIcmpPacket(reply.data(), reply.size(), false, kTarget, request, answer));
    EXPECT_EQ(0u, answer.dataLength);

    // RFC 1071's example, an odd length, and a packet with its checksum in place summing to 0.
    const uint8 example[] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
    EXPECT_EQ(0x220D, pi::internetChecksum(example, sizeof example));
    // A trailing odd byte is summed as the high byte of a word: 0x0100, whose complement is
    // 0xFEFF.
    const uint8 odd[] = {0x01};
    EXPECT_EQ(0xFEFF, pi::internetChecksum(odd, sizeof odd));
    // Nothing to sum leaves 0, whose complement is 0xFFFF.
    EXPECT_EQ(0xFFFF, pi::internetChecksum(nullptr, 0));
    std::vector<uint8> packet = icmpPacket(8, 0, kIdentifier, kSequence, "odd length");
    const uint16 checksum = pi::internetChecksum(packet.data(), packet.size());
    // The checksum goes into bytes 2 and 3, high byte first, where icmpPacket left zeros, so
    // summing the whole packet again gives 0.
    packet[2] = static_cast<uint8>(checksum >> 8);
    packet[3] = static_cast<uint8>(checksum);
    EXPECT_EQ(0, pi::internetChecksum(packet.data(), packet.size()));
}

TEST(qelPlatformNetInfoParsers, DottedQuadIsStrict)
{
    // Stricter than parseDottedAddress: only four decimal parts of 0 to 255, with no leading
    // zeros, signs, blanks, hex, short forms or trailing text; a lone "0" part is fine.
    const struct
    {
        const char* text;
        bool valid;
        uint32 address;
    } cases[] = {
        {"1.2.3.4", true, ip(1, 2, 3, 4)},
        {"0.0.0.0", true, 0},
        {"255.255.255.255", true, ~0u},
        {"10.0.0.10", true, ip(10, 0, 0, 10)},
        {"", false, 0},
        {"1.2.3", false, 0},
        {"1.2.3.4.", false, 0},
        {"1.2.3.4.5", false, 0},
        {"256.0.0.0", false, 0},
        {"01.2.3.4", false, 0},
        {"1.2.3.0004", false, 0},
        {"1..3.4", false, 0},
        {"127.1", false, 0},
        {"0x7f.0.0.1", false, 0},
        {" 1.2.3.4", false, 0},
        {"1.2.3.4 ", false, 0},
        {"+1.2.3.4", false, 0},
        {"1.2.3.-4", false, 0},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.text);
        // A sentinel, so a valid row that forgot to write the address would fail.
        uint32 address = 0xDEADBEEF;
        EXPECT_EQ(one.valid, pi::parseDottedQuad(one.text, std::strlen(one.text), address));
        if (one.valid)
        {
            EXPECT_EQ(dotted(one.address), dotted(address));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Adapters

TEST_F(qelPlatformNetInfo, AdaptersOfTheMachine)
{
    std::vector<Adapter> adapters;
    ASSERT_TRUE(listAdapters(adapters));
    ASSERT_FALSE(adapters.empty());

    // The loopback adapter must come first, named lo, with a six-byte all-zero hardware address
    // and no DNS servers.
    const Adapter& loopback = adapters.front();
    EXPECT_EQ("lo", loopback.name);
    EXPECT_TRUE(loopback.loopback);
    EXPECT_TRUE(loopback.up);
    EXPECT_EQ(std::vector<uint8>(6, 0), loopback.hardwareAddress);
    EXPECT_TRUE(loopback.dnsServers.empty());
    bool sawLocalHost = false;
    for (const AdapterIpv4& address : loopback.unicast)
    {
        if (address.address == ip(127, 0, 0, 1))
        {
            sawLocalHost = true;
            EXPECT_EQ(dotted(ip(255, 0, 0, 0)), dotted(address.mask));
            EXPECT_EQ(0u, address.broadcast);
        }
    }
    EXPECT_TRUE(sawLocalHost);

    // The expected servers and groups come from the parsers tested above, run on the same files,
    // so this test checks how listAdapters assembles them. A missing file gives no servers and no
    // groups.
    const std::string resolvConf = fileText("/etc/resolv.conf");
    const std::vector<uint32> servers = pi::parseResolvConf(resolvConf.data(), resolvConf.size());
    const std::string igmp = fileText("/proc/net/igmp");
    const auto groups = pi::parseIgmp(igmp.data(), igmp.size());
    for (std::size_t i = 0; i < adapters.size(); ++i)
    {
        const Adapter& adapter = adapters[i];
        SCOPED_TRACE(adapter.name);
        // Each index equals the kernel's index for the name, and strictly rising indexes mean the
        // adapters are sorted by index with none repeated.
        EXPECT_EQ(::if_nametoindex(adapter.name.c_str()), adapter.index);
        if (i > 0)
        {
            EXPECT_LT(adapters[i - 1].index, adapter.index);
            EXPECT_FALSE(adapter.loopback);
            // Every adapter after the loopback carries the whole resolver list, in file order.
            EXPECT_EQ(dottedAll(servers), dottedAll(adapter.dnsServers));
        }
        EXPECT_TRUE(adapter.anycast.empty());
        const auto found = groups.find(adapter.name);
        // An adapter absent from the IGMP table must have no multicast groups.
        EXPECT_EQ(found == groups.end() ? std::vector<std::string>() : dottedAll(found->second),
                  dottedAll(adapter.multicast));
        for (const AdapterIpv4& address : adapter.unicast)
        {
            // Every address lies in its own network, and a broadcast address is that network's.
            EXPECT_NE(0u, address.address);
            if (address.broadcast != 0)
            {
                EXPECT_EQ(address.address & address.mask, address.broadcast & address.mask);
            }
        }
    }
}

// Four adapters that cover the flag rules. The loopback has one address, eth7 is up with two
// addresses of which only one has a broadcast, tun0 is down with a host mask, and dummy0 is up
// with no address. Indexes 1, 3, 9 and 12 leave gaps.
std::vector<Adapter> testAdapters()
{
    Adapter loopback;
    loopback.index = 1;
    loopback.name = "lo";
    loopback.hardwareAddress.assign(6, 0);
    loopback.loopback = true;
    loopback.up = true;
    loopback.unicast.push_back({ip(127, 0, 0, 1), ip(255, 0, 0, 0), 0});
    loopback.multicast = {ip(224, 0, 0, 1)};

    Adapter ethernet;
    ethernet.index = 3;
    ethernet.name = "eth7";
    ethernet.hardwareAddress = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    ethernet.up = true;
    ethernet.unicast.push_back({ip(192, 0, 2, 2), ip(255, 255, 255, 0), ip(192, 0, 2, 255)});
    ethernet.unicast.push_back({ip(198, 51, 100, 9), ip(255, 255, 255, 252), 0});
    ethernet.multicast = {ip(224, 0, 0, 1), ip(224, 0, 0, 251)};
    ethernet.dnsServers = {ip(192, 0, 2, 53)};

    Adapter down;
    down.index = 9;
    down.name = "tun0";
    down.unicast.push_back({ip(10, 8, 0, 2), ip(255, 255, 255, 255), 0});

    Adapter empty;
    empty.index = 12;
    empty.name = "dummy0";
    empty.up = true;
    return {loopback, ethernet, down, empty};
}

// Compares field by field, so a failure names the field and, through SCOPED_TRACE, the adapter.
// The ASSERTs on sizes stop the check before it indexes past the shorter list.
void expectSameAdapters(const std::vector<Adapter>& expected, const std::vector<Adapter>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(expected[i].index, actual[i].index);
        EXPECT_EQ(expected[i].name, actual[i].name);
        EXPECT_EQ(expected[i].hardwareAddress, actual[i].hardwareAddress);
        EXPECT_EQ(expected[i].loopback, actual[i].loopback);
        EXPECT_EQ(expected[i].up, actual[i].up);
        ASSERT_EQ(expected[i].unicast.size(), actual[i].unicast.size());
        for (std::size_t j = 0; j < expected[i].unicast.size(); ++j)
        {
            EXPECT_EQ(expected[i].unicast[j].address, actual[i].unicast[j].address);
            EXPECT_EQ(expected[i].unicast[j].mask, actual[i].unicast[j].mask);
            EXPECT_EQ(expected[i].unicast[j].broadcast, actual[i].unicast[j].broadcast);
        }
        EXPECT_EQ(expected[i].anycast, actual[i].anycast);
        EXPECT_EQ(expected[i].multicast, actual[i].multicast);
        EXPECT_EQ(expected[i].dnsServers, actual[i].dnsServers);
    }
}

TEST_F(qelPlatformNetInfo, TestAdaptersReplaceTheMachinesUntilCleared)
{
    std::vector<Adapter> own = testAdapters();
    setTestAdapters(&own);
    const std::vector<Adapter> expected = own;
    // Changing the caller's vector after setTestAdapters must not show: the listing below still
    // matches `expected`.
    own[0].name = "changed after"; // the seam holds a copy
    own.pop_back();

    std::vector<Adapter> adapters;
    ASSERT_TRUE(listAdapters(adapters));
    expectSameAdapters(expected, adapters);

    const std::vector<Adapter> none;
    setTestAdapters(&none);
    // Pre-filled, so an empty result shows that listAdapters replaces the vector's contents
    // instead of appending to them.
    adapters = expected;
    ASSERT_TRUE(listAdapters(adapters));
    EXPECT_TRUE(adapters.empty());

    // nullptr restores the real machine, whose first adapter is the loopback.
    setTestAdapters(nullptr);
    ASSERT_TRUE(listAdapters(adapters));
    ASSERT_FALSE(adapters.empty());
    EXPECT_TRUE(adapters.front().loopback);
    EXPECT_EQ("lo", adapters.front().name);
}

// ---------------------------------------------------------------------------------------------
// Interface list

TEST_F(qelPlatformNetInfo, InterfaceListNeedsAStartedSocket)
{
    InterfaceListEntry entries[4];
    uint32 returned = 99;
    // The start-up check comes first: id 1 gives WSANOTINITIALISED, and returned is reset from 99
    // to 0.
    EXPECT_EQ(-1, getInterfaceList(1, entries, sizeof entries, returned));
    EXPECT_EQ(WSANOTINITIALISED, platform::getLastError());
    EXPECT_EQ(0u, returned);

    start();
    const SocketId closed = createSocket(AF_INET_FAMILY, DATAGRAM_TYPE, UDP_PROTOCOL);
    ASSERT_NE(INVALID_SOCKET_ID, closed);
    ASSERT_EQ(0, closeSocket(closed));
    // After start-up, id 0, the invalid id and an id that was closed each give WSAENOTSOCK with
    // returned 0.
    for (SocketId id : {SocketId(0), INVALID_SOCKET_ID, closed})
    {
        SCOPED_TRACE(id);
        platform::setLastError(0);
        returned = 99;
        EXPECT_EQ(-1, getInterfaceList(id, entries, sizeof entries, returned));
        EXPECT_EQ(WSAENOTSOCK, platform::getLastError());
        EXPECT_EQ(0u, returned);
    }
}

TEST_F(qelPlatformNetInfo, InterfaceListFollowsTheAdapters)
{
    start();
    const SocketId socket = createSocket(AF_INET_FAMILY, STREAM_TYPE, TCP_PROTOCOL);
    ASSERT_NE(INVALID_SOCKET_ID, socket);
    const std::vector<Adapter> adapters = testAdapters();
    // There is one entry per unicast address, in adapter order, so dummy0 adds none and eth7 adds
    // two.
    setTestAdapters(&adapters);

    // UP follows the adapter's up flag, LOOPBACK its loopback flag, and BROADCAST a non-zero
    // broadcast. Every non-loopback entry has MULTICAST, tun0 included although it is down with no
    // groups, while lo has groups but no MULTICAST.
    const struct
    {
        uint32 flags;
        uint32 address;
        uint32 broadcast;
        uint32 mask;
    } expected[] = {
        {INTERFACE_UP | INTERFACE_LOOPBACK, ip(127, 0, 0, 1), 0, ip(255, 0, 0, 0)},
        {INTERFACE_UP | INTERFACE_BROADCAST | INTERFACE_MULTICAST, ip(192, 0, 2, 2), ip(192, 0, 2, 255),
         ip(255, 255, 255, 0)},
        {INTERFACE_UP | INTERFACE_MULTICAST, ip(198, 51, 100, 9), 0, ip(255, 255, 255, 252)},
        {INTERFACE_MULTICAST, ip(10, 8, 0, 2), 0, ip(255, 255, 255, 255)},
    };
    // Four entries; the 10 spare bytes of 0xA5 after them reveal any write past the list.
    const uint32 needed = sizeof expected / sizeof expected[0] * sizeof(InterfaceListEntry);
    std::vector<uint8> buffer(needed + 10, 0xA5);
    uint32 returned = 0;
    ASSERT_EQ(0, getInterfaceList(socket, buffer.data(), static_cast<uint32>(buffer.size()), returned));
    ASSERT_EQ(needed, returned);
    EXPECT_EQ(0xA5, buffer[needed]); // nothing written past the list
    for (std::size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i)
    {
        SCOPED_TRACE(i);
        InterfaceListEntry entry;
        // Copied out because the byte buffer need not be aligned for InterfaceListEntry.
        std::memcpy(&entry, &buffer[i * sizeof entry], sizeof entry);
        EXPECT_EQ(expected[i].flags, entry.flags);
        const struct
        {
            const InterfaceListAddress& actual;
            uint32 address;
        } addresses[] = {{entry.address, expected[i].address},
                         {entry.broadcast, expected[i].broadcast},
                         {entry.netmask, expected[i].mask}};
        // The address, broadcast and netmask fields share one layout and are checked alike:
        // family, port, address and 16 zero bytes.
        for (const auto& one : addresses)
        {
            EXPECT_EQ(2, one.actual.family);
            EXPECT_EQ(0, one.actual.port);
            EXPECT_EQ(dotted(one.address), dotted(one.actual.address));
            EXPECT_EQ(std::vector<uint8>(16, 0), std::vector<uint8>(one.actual.zero, one.actual.zero + 16));
        }
    }

    // Exactly the list's size fits; one byte less, or no buffer, does not.
    EXPECT_EQ(0, getInterfaceList(socket, buffer.data(), needed, returned));
    EXPECT_EQ(needed, returned);
    // A length one byte short, a length of zero and a null buffer each fail with WSAEFAULT and
    // returned 0.
    for (const auto& tooSmall : {std::make_pair(buffer.data(), needed - 1), std::make_pair(buffer.data(), 0u),
                                 std::make_pair(static_cast<uint8*>(nullptr), needed)})
    {
        SCOPED_TRACE(tooSmall.second);
        platform::setLastError(0);
        returned = 99;
        EXPECT_EQ(-1, getInterfaceList(socket, tooSmall.first, tooSmall.second, returned));
        EXPECT_EQ(WSAEFAULT, platform::getLastError());
        EXPECT_EQ(0u, returned);
    }

    // No address at all: an empty list; still no list without a buffer.
    const std::vector<Adapter> none;
    setTestAdapters(&none);
    returned = 99;
    // With no address, a zero-length buffer is enough and returned is 0; a null buffer fails even
    // then.
    EXPECT_EQ(0, getInterfaceList(socket, buffer.data(), 0, returned));
    EXPECT_EQ(0u, returned);
    EXPECT_EQ(-1, getInterfaceList(socket, nullptr, 0, returned));
    EXPECT_EQ(WSAEFAULT, platform::getLastError());
    EXPECT_EQ(0, closeSocket(socket));
}

TEST_F(qelPlatformNetInfo, InterfaceListOfTheMachine)
{
    start();
    const SocketId socket = createSocket(AF_INET_FAMILY, DATAGRAM_TYPE, UDP_PROTOCOL);
    ASSERT_NE(INVALID_SOCKET_ID, socket);
    std::vector<Adapter> adapters;
    ASSERT_TRUE(listAdapters(adapters));
    std::vector<AdapterIpv4> unicast;
    for (const Adapter& adapter : adapters)
    {
        unicast.insert(unicast.end(), adapter.unicast.begin(), adapter.unicast.end());
    }
    // 200 entries are taken as room for every address on the machine.
    std::vector<InterfaceListEntry> entries(200);
    uint32 returned = 0;
    ASSERT_EQ(0, getInterfaceList(socket, entries.data(),
                                  static_cast<uint32>(entries.size() * sizeof(InterfaceListEntry)), returned));
    // Entries follow the adapters' unicast addresses, flattened in listing order, one entry per
    // address.
    ASSERT_EQ(unicast.size() * sizeof(InterfaceListEntry), returned);
    bool sawLocalHost = false;
    for (std::size_t i = 0; i < unicast.size(); ++i)
    {
        SCOPED_TRACE(dotted(unicast[i].address));
        EXPECT_EQ(unicast[i].address, entries[i].address.address);
        EXPECT_EQ(unicast[i].mask, entries[i].netmask.address);
        EXPECT_EQ(unicast[i].broadcast, entries[i].broadcast.address);
        // BROADCAST is set exactly when the address has a non-zero broadcast.
        EXPECT_EQ(unicast[i].broadcast != 0, (entries[i].flags & INTERFACE_BROADCAST) != 0);
        if (entries[i].address.address == ip(127, 0, 0, 1))
        {
            sawLocalHost = true;
            EXPECT_EQ(INTERFACE_UP | INTERFACE_LOOPBACK, entries[i].flags & (INTERFACE_UP | INTERFACE_LOOPBACK));
        }
    }
    EXPECT_TRUE(sawLocalHost);
    EXPECT_EQ(0, closeSocket(socket));
}

// ---------------------------------------------------------------------------------------------
// Dotted texts and look-ups

TEST_F(qelPlatformNetInfo, DottedAddressesAsInetAtonReadsThem)
{
    const struct
    {
        const char* text;
        bool valid;
        uint32 address;
    } cases[] = {
        {"127.0.0.1", true, ip(127, 0, 0, 1)},
        {"127.1", true, ip(127, 0, 0, 1)},
        {"0x7f.1", true, ip(127, 0, 0, 1)},
        {"0177.0.0.1", true, ip(127, 0, 0, 1)},
        {"0X7F000001", true, ip(127, 0, 0, 1)},
        {"1.2.65535", true, ip(1, 2, 255, 255)},
        {"4294967295", true, ip(255, 255, 255, 255)},
        {"1.2.3.4 trailing text", true, ip(1, 2, 3, 4)},
        {"", false, 0},
        {nullptr, false, 0},
        {"1.2.3.4.5", false, 0},
        {" 1.2.3.4", false, 0},
        {"1.2.3.4x", false, 0},
        {"256.1.1.1", false, 0},
        {"4294967296", false, 0},
        {"08.1.1.1", false, 0},
        {"1..2.3", false, 0},
        {"localhost", false, 0},
    };
    // No start-up is needed.
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.text == nullptr ? "(null)" : one.text);
        uint32 address = 0xDEADBEEF;
        EXPECT_EQ(one.valid, parseDottedAddress(one.text, address));
        // A failed parse leaves the address at its sentinel.
        EXPECT_EQ(dotted(one.valid ? one.address : 0xDEADBEEF), dotted(address));
    }
}

TEST_F(qelPlatformNetInfo, LookUpsNeedTheStartUp)
{
    // Precondition: no start-up left over by earlier tests, which TearDown ensures.
    ASSERT_EQ(0u, startupCount());
    failNextLookUp(WSAHOST_NOT_FOUND); // not taken by a call that fails before looking up
    uint32 address = 0;
    EXPECT_FALSE(lookUpHostAddress("localhost", address));
    EXPECT_EQ(WSANOTINITIALISED, platform::getLastError());
    std::string name;
    platform::setLastError(0);
    EXPECT_FALSE(lookUpHostName(ip(127, 0, 0, 1), name));
    EXPECT_EQ(WSANOTINITIALISED, platform::getLastError());
    char buffer[256];
    platform::setLastError(0);
    EXPECT_EQ(-1, getLocalHostName(buffer, sizeof buffer));
    EXPECT_EQ(WSANOTINITIALISED, platform::getLastError());
    // None of the calls that failed for want of start-up took the armed failure or recorded a
    // name.
    EXPECT_EQ("", takeFailedLookUpName());

    start();
    // The failure armed before start-up fires now, at the first real look-up.
    EXPECT_FALSE(lookUpHostAddress("localhost", address));
    EXPECT_EQ(WSAHOST_NOT_FOUND, platform::getLastError());
    EXPECT_EQ("localhost", takeFailedLookUpName());
}

TEST_F(qelPlatformNetInfo, LookUpsOfThisMachine)
{
    start();
    const struct
    {
        const char* name;
        uint32 address;
    } cases[] = {
        {"localhost", ip(127, 0, 0, 1)}, // /etc/hosts
        {"127.0.0.1", ip(127, 0, 0, 1)}, // numeric: no query
        {"192.0.2.44", ip(192, 0, 2, 44)},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.name);
        uint32 address = 0;
        EXPECT_TRUE(lookUpHostAddress(one.name, address)) << platform::getLastError();
        EXPECT_EQ(dotted(one.address), dotted(address));
    }
    std::string name;
    // Reverse look-up of the loopback gives a non-empty name with no embedded NUL.
    EXPECT_TRUE(lookUpHostName(ip(127, 0, 0, 1), name)) << platform::getLastError();
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(std::string::npos, name.find('\0'));
}

TEST_F(qelPlatformNetInfo, FailureSeamTakesOneLookUp)
{
    start();
    // Each resolver error goes through the seam, with the same sequence of checks for each.
    for (uint32 error : {WSAHOST_NOT_FOUND, WSATRY_AGAIN, WSANO_RECOVERY, WSANO_DATA})
    {
        SCOPED_TRACE(error);
        uint32 address = 0x01020304;
        failNextLookUp(error);
        EXPECT_FALSE(lookUpHostAddress("no-such-host.invalid", address));
        EXPECT_EQ(error, platform::getLastError());
        // A failed look-up leaves the output address unchanged.
        EXPECT_EQ(0x01020304u, address);
        EXPECT_EQ("no-such-host.invalid", takeFailedLookUpName());
        EXPECT_EQ("", takeFailedLookUpName()); // cleared by reading it

        // Consumed: the next look-up asks the resolver again.
        EXPECT_TRUE(lookUpHostAddress("localhost", address));
        EXPECT_EQ(dotted(ip(127, 0, 0, 1)), dotted(address));
        EXPECT_EQ("", takeFailedLookUpName());

        std::string name = "kept";
        failNextLookUp(error);
        // A failed reverse look-up leaves the name unchanged and records the address's dotted text
        // as the failed name.
        EXPECT_FALSE(lookUpHostName(ip(10, 20, 30, 40), name));
        EXPECT_EQ(error, platform::getLastError());
        EXPECT_EQ("kept", name);
        EXPECT_EQ("10.20.30.40", takeFailedLookUpName());
        EXPECT_TRUE(lookUpHostName(ip(127, 0, 0, 1), name));
    }

    // A null name counts as empty.
    uint32 address = 0;
    failNextLookUp(WSANO_DATA);
    // With a failure armed, a null name fails with WSANO_DATA and is recorded as an empty name.
    EXPECT_FALSE(lookUpHostAddress(nullptr, address));
    EXPECT_EQ(WSANO_DATA, platform::getLastError());
    EXPECT_EQ("", takeFailedLookUpName());

    // Cleared before use, the seam takes nothing.
    failNextLookUp(WSATRY_AGAIN);
    // Passing 0 disarms a pending failure, so the look-up below reaches the resolver.
    failNextLookUp(0);
    EXPECT_TRUE(lookUpHostAddress("localhost", address));
}

TEST_F(qelPlatformNetInfo, LocalHostName)
{
    start();
    char system[HOST_NAME_MAX + 1] = {};
    // One byte less than the zeroed array, so its last byte always ends the string even if
    // gethostname truncates.
    ASSERT_EQ(0, ::gethostname(system, sizeof system - 1));
    const std::string expected = system;
    ASSERT_FALSE(expected.empty());

    // Eight bytes longer than the name and filled with 'x', so the test can see which bytes the
    // call writes.
    std::vector<char> buffer(expected.size() + 8, 'x');
    // Room for the name and its NUL, or more.
    for (std::size_t length : {expected.size() + 1, buffer.size()})
    {
        SCOPED_TRACE(length);
        std::fill(buffer.begin(), buffer.end(), 'x');
        ASSERT_EQ(0, getLocalHostName(buffer.data(), static_cast<sint32>(length)));
        EXPECT_EQ(expected, std::string(buffer.data()));
        // The byte after the NUL stays 'x': the call writes the name and its NUL only.
        EXPECT_EQ('x', buffer[expected.size() + 1]);
    }
    // A length equal to the name's size leaves no room for the NUL. That length, lengths of 1, 0
    // or below, and a null buffer each fail with WSAEFAULT and write nothing.
    const struct
    {
        char* buffer;
        sint32 length;
    } tooSmall[] = {{buffer.data(), static_cast<sint32>(expected.size())},
                    {buffer.data(), 1},
                    {buffer.data(), 0},
                    {buffer.data(), -5},
                    {nullptr, 256}};
    for (const auto& one : tooSmall)
    {
        SCOPED_TRACE(one.length);
        std::fill(buffer.begin(), buffer.end(), 'x');
        platform::setLastError(0);
        EXPECT_EQ(-1, getLocalHostName(one.buffer, one.length));
        EXPECT_EQ(WSAEFAULT, platform::getLastError());
        EXPECT_EQ(std::vector<char>(buffer.size(), 'x'), buffer);
    }
}

// ---------------------------------------------------------------------------------------------
// ICMP echo

TEST_F(qelPlatformNetInfo, PingTheLocalHost)
{
    OPEN_ICMP_OR_SKIP(icmp);
    // Three payloads: 32 bytes, empty, and 1400 bytes.
    for (const std::string& data :
         {std::string("abcdefghijklmnopqrstuvwabcdefghi"), std::string(), std::string(1400, 'z')})
    {
        SCOPED_TRACE(data.size());
        // Room for the reply record, the data and 8 spare bytes of 0xA5 that catch a write past
        // the data.
        std::vector<uint8> buffer(sizeof(IcmpEchoReply) + data.size() + 8, 0xA5);
        ASSERT_EQ(1u, sendEcho(icmp, ip(127, 0, 0, 1), data.data(), static_cast<uint16>(data.size()), buffer.data(),
                               static_cast<uint32>(buffer.size()), 10000))
            << platform::getLastError();
        IcmpEchoReply reply;
        std::memcpy(&reply, buffer.data(), sizeof reply);
        EXPECT_EQ(dotted(ip(127, 0, 0, 1)), dotted(reply.Address));
        EXPECT_EQ(IP_SUCCESS, reply.Status);
        EXPECT_LT(reply.RoundTripTime, 10000u);
        EXPECT_EQ(data.size(), reply.DataSize);
        EXPECT_EQ(1, reply.Reserved);
        // reply.Data points into the caller's buffer right after the record, where the echoed data
        // was copied.
        EXPECT_EQ(buffer.data() + sizeof reply, reply.Data);
        EXPECT_EQ(data, std::string(reinterpret_cast<const char*>(buffer.data() + sizeof reply), data.size()));
        EXPECT_NE(0, reply.Options.Ttl);
        EXPECT_EQ(0, reply.Options.Flags);
        EXPECT_EQ(0, reply.Options.OptionsSize);
        EXPECT_EQ(nullptr, reply.Options.OptionsData);
        EXPECT_EQ(0xA5, buffer[sizeof reply + data.size()]); // nothing past the data
    }
    // Closed here; the fixture destructor's second close then fails, and it ignores that.
    EXPECT_TRUE(closeIcmp(icmp));
}

TEST_F(qelPlatformNetInfo, PingsOnOneHandleFromSeveralThreads)
{
    OPEN_ICMP_OR_SKIP(icmp);
    // Atomic because all three threads increment it.
    std::atomic<int> replies{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i)
            {
                // Each call's own data: a reply to another call's request must not count.
                const std::string data = "thread " + std::to_string(t) + " call " + std::to_string(i);
                // Exactly the record plus the data, the smallest size
                // EchoNeedsRoomForTheRecordAndTheData accepts.
                std::vector<uint8> buffer(sizeof(IcmpEchoReply) + data.size());
                if (sendEcho(icmp, ip(127, 0, 0, 1), data.data(), static_cast<uint16>(data.size()), buffer.data(),
                             static_cast<uint32>(buffer.size()), 10000) == 1 &&
                    std::memcmp(buffer.data() + sizeof(IcmpEchoReply), data.data(), data.size()) == 0)
                {
                    ++replies;
                }
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    // 3 threads times 5 calls is 15; a reply delivered to the wrong call fails the memcmp and
    // lowers the count.
    EXPECT_EQ(15, replies.load());
}

TEST_F(qelPlatformNetInfo, IcmpDenySeam)
{
    // The first argument makes openIcmp return NULL_HANDLE with WSAEACCES.
    setIcmpTestMode(true, false, 0);
    platform::setLastError(0);
    EXPECT_EQ(NULL_HANDLE, openIcmp());
    EXPECT_EQ(WSAEACCES, platform::getLastError());

    setIcmpTestMode(false, false, 0);
    const Handle icmp = openOrSkip();
    // Without the seam, opening may still fail on this machine, but only with a real error code.
    if (icmp == NULL_HANDLE)
    {
        EXPECT_NE(0u, platform::getLastError());
    }
}

TEST_F(qelPlatformNetInfo, DroppedRepliesTimeOutAtTheShortenedDeadline)
{
    OPEN_ICMP_OR_SKIP(icmp);
    // The second and third arguments drop every reply and cap each wait at 50 ms.
    setIcmpTestMode(false, true, 50);
    const std::string data = "dropped";
    std::vector<uint8> buffer(sizeof(IcmpEchoReply) + data.size(), 0xA5);
    const Clock::time_point start = Clock::now();
    platform::setLastError(0);
    // Asks for ten minutes; the call gives 0 replies and IP_REQ_TIMED_OUT.
    EXPECT_EQ(0u, sendEcho(icmp, ip(127, 0, 0, 1), data.data(), static_cast<uint16>(data.size()), buffer.data(),
                           static_cast<uint32>(buffer.size()), 600000));
    EXPECT_EQ(IP_REQ_TIMED_OUT, platform::getLastError());
    // The caller's ten minutes were cut to the seam's deadline.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count(), 300);
    // A timed-out call writes nothing into the buffer.
    EXPECT_EQ(std::vector<uint8>(buffer.size(), 0xA5), buffer);

    // A time-out shorter than the seam's is kept.
    setIcmpTestMode(false, true, 600000);
    EXPECT_EQ(0u, sendEcho(icmp, ip(127, 0, 0, 1), data.data(), static_cast<uint16>(data.size()), buffer.data(),
                           static_cast<uint32>(buffer.size()), 20));
    EXPECT_EQ(IP_REQ_TIMED_OUT, platform::getLastError());
    EXPECT_EQ(std::vector<uint8>(buffer.size(), 0xA5), buffer);

    // Back to normal, the same handle gets its replies.
    setIcmpTestMode(false, false, 0);
    // The dropped replies left nothing on the handle that keeps the next reply from arriving.
    EXPECT_EQ(1u, sendEcho(icmp, ip(127, 0, 0, 1), data.data(), static_cast<uint16>(data.size()), buffer.data(),
                           static_cast<uint32>(buffer.size()), 10000));
}

TEST_F(qelPlatformNetInfo, ForeignPacketsDoNotExtendTheDeadline)
{
    OPEN_ICMP_OR_SKIP(icmp);
    // A second handle whose requests and replies reach the waiting handle as foreign packets.
    OPEN_ICMP_OR_SKIP(flooder);
    // Every packet is read and thrown away: the flood's requests and replies keep arriving (on a raw
    // socket) while the waiting call's 100 ms run.
    setIcmpTestMode(false, true, 100);
    // The mode takes no handle, so it also covers the flooder's calls, and each of those returns
    // after its own 1 ms time-out.
    std::atomic<bool> done{false};
    std::thread flood([&] {
        const Clock::time_point start = Clock::now();
        uint8 buffer[sizeof(IcmpEchoReply) + 8];
        // Stops on `done` or after 20 seconds, so a waiting call that never returns cannot keep
        // the flood going for ever.
        while (!done.load() && Clock::now() - start < std::chrono::seconds(20))
        {
            sendEcho(flooder, ip(127, 0, 0, 1), "flooding", 8, buffer, sizeof buffer, 1);
        }
    });
    uint8 buffer[sizeof(IcmpEchoReply) + 4];
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(0u, sendEcho(icmp, ip(127, 0, 0, 1), "wait", 4, buffer, sizeof buffer, 600000));
    EXPECT_EQ(IP_REQ_TIMED_OUT, platform::getLastError());
    // Measured before `done` is set. If each foreign packet restarted the 100 ms wait, the call
    // would last until the flood's 20 seconds ran out.
    const bool beforeTheFloodEnded = Clock::now() - start < std::chrono::seconds(20);
    done = true;
    flood.join();
    EXPECT_TRUE(beforeTheFloodEnded);
}

TEST_F(qelPlatformNetInfo, EchoNeedsRoomForTheRecordAndTheData)
{
    OPEN_ICMP_OR_SKIP(icmp);
    const std::string data(64, 'd');
    // Exactly the record plus the data, the smallest size that fits.
    std::vector<uint8> buffer(sizeof(IcmpEchoReply) + data.size(), 0xA5);
    const struct
    {
        const char* name;
        uint8* buffer;
        uint32 length;
    } cases[] = {{"one byte short", buffer.data(), static_cast<uint32>(buffer.size() - 1)},
                 {"record only", buffer.data(), sizeof(IcmpEchoReply)},
                 {"nothing", buffer.data(), 0},
                 {"no buffer", nullptr, static_cast<uint32>(buffer.size())}};
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.name);
        platform::setLastError(0);
        EXPECT_EQ(0u, sendEcho(icmp, ip(127, 0, 0, 1), data.data(), static_cast<uint16>(data.size()), one.buffer,
                               one.length, 10000));
        EXPECT_EQ(IP_BUF_TOO_SMALL, platform::getLastError());
        EXPECT_EQ(std::vector<uint8>(buffer.size(), 0xA5), buffer);
    }
    platform::setLastError(0);
    // Null data with a non-zero size fails with EINVAL, even with a buffer of the right size.
    EXPECT_EQ(0u,
              sendEcho(icmp, ip(127, 0, 0, 1), nullptr, 4, buffer.data(), static_cast<uint32>(buffer.size()), 10000));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
}

TEST_F(qelPlatformNetInfo, IcmpBadHandles)
{
    start();
    const SocketId socket = createSocket(AF_INET_FAMILY, DATAGRAM_TYPE, UDP_PROTOCOL);
    ASSERT_NE(INVALID_SOCKET_ID, socket);
    uint8 buffer[sizeof(IcmpEchoReply) + 4];
    // The null handle, one of another kind (a socket's), and one never handed out.
    for (Handle bad : {NULL_HANDLE, static_cast<Handle>(socket), static_cast<Handle>(0x7FFFFFF0)})
    {
        SCOPED_TRACE(bad);
        platform::setLastError(0);
        // Each bad handle makes both send and close fail with EBADF.
        EXPECT_EQ(0u, sendEcho(bad, ip(127, 0, 0, 1), "ping", 4, buffer, sizeof buffer, 10));
        EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
        platform::setLastError(0);
        EXPECT_FALSE(closeIcmp(bad));
        EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
    }
    // The socket survived the attempt to close it as an ICMP handle.
    SocketAddress own;
    // getSocketName still works, so the socket is still open.
    EXPECT_EQ(0, getSocketName(socket, own));
    EXPECT_EQ(0, closeSocket(socket));
}

TEST_F(qelPlatformNetInfo, CloseIcmpTwice)
{
    OPEN_ICMP_OR_SKIP(icmp);
    EXPECT_TRUE(closeIcmp(icmp));
    platform::setLastError(0);
    // A handle that was already closed gives EBADF on close and on send alike.
    EXPECT_FALSE(closeIcmp(icmp));
    EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
    uint8 buffer[sizeof(IcmpEchoReply) + 4];
    platform::setLastError(0);
    EXPECT_EQ(0u, sendEcho(icmp, ip(127, 0, 0, 1), "ping", 4, buffer, sizeof buffer, 10));
    EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
}
} // namespace
