/*
 * Tests qelIpAddress: reading dotted text into four bytes, printing them back, their order in
 * memory, the named constants, comparison, copying, and indexing past the fourth byte. Each parse
 * case goes through every way of reading text (isValidIp, getIp, assignment, fromString, the
 * constructor), so they must all agree on what they accept and what bytes they yield.
 */
#include "qelIpAddress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using QELLIB::uint32;
using QELLIB::net::qelIpAddress;

namespace
{
// Joins the four indexed bytes with commas so an expectation compares as one string, distinct from
// the dotted form under test.
std::string bytesOf(const qelIpAddress& address)
{
    return std::to_string(address[0]) + "," + std::to_string(address[1]) + "," + std::to_string(address[2]) + "," +
           std::to_string(address[3]);
}

std::string text(const qelIpAddress& address)
{
    // Copies the text into a std::string so EXPECT_EQ compares contents rather than pointers.
    return std::string(address.toString().c_str());
}
} // namespace

TEST(qelIpAddressTest, ParsesTexts)
{
    struct Case
    {
        const char* text;
        bool accepted;
        const char* bytes; // when accepted
    };
    const Case cases[] = {
        {"192.168.1.10", true, "192,168,1,10"},
        {"0.0.0.0", true, "0,0,0,0"},
        {"255.255.255.255", true, "255,255,255,255"},
        {"127.0.0.1", true, "127,0,0,1"},
        {"10.0.0.1:80", true, "10,0,0,1"},
        {"1.2.3.4.5", true, "1,2,3,4"},
        {"1.2.3.4abc", true, "1,2,3,4"},
        {" 1. 2.\t3.\n4", true, "1,2,3,4"},
        {"+1.+2.+3.+4", true, "1,2,3,4"},
        {" +9.8.7.6 ", true, "9,8,7,6"},
        {"001.002.003.004", true, "1,2,3,4"},
        {"0000000000000000000255.0.0.1", true, "255,0,0,1"},
        {"1.2.3.4 junk", true, "1,2,3,4"},
        {"1.2.3.04x", true, "1,2,3,4"},
        // Rejected.
        {"256.1.1.1", false, nullptr},
        {"1.2.3.256", false, nullptr},
        {"1.2.3.99999999999999999999999", false, nullptr},
        {"4294967297.1.1.1", false, nullptr},
        {"1.2.3", false, nullptr},
        {"1.2.3.", false, nullptr},
        {"a.b.c.d", false, nullptr},
        {"-1.2.3.4", false, nullptr},
        {"1.2.3.-0", false, nullptr},
        {"-0.0.0.0", false, nullptr},
        {"1 .2.3.4", false, nullptr},
        {"1..2.3", false, nullptr},
        {"1.2.3.+", false, nullptr},
        {"1.2.3.++4", false, nullptr},
        {"1.2.3.0x4", true, "1,2,3,0"},
        {"1,2,3,4", false, nullptr},
        {"", false, nullptr},
        {"   ", false, nullptr},
        {nullptr, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text == nullptr ? "(null)" : c.text);
        EXPECT_EQ(c.accepted, qelIpAddress::isValidIp(c.text));
        // Starts from a known non-zero value so a rejecting getIp is seen to leave its output
        // untouched.
        qelIpAddress out("5.6.7.8");
        EXPECT_EQ(c.accepted, qelIpAddress::getIp(c.text, out));
        EXPECT_EQ(c.accepted ? c.bytes : "5,6,7,8", bytesOf(out));

        qelIpAddress assigned("5.6.7.8");
        assigned = c.text;
        EXPECT_EQ(bytesOf(out), bytesOf(assigned));
        qelIpAddress read("5.6.7.8");
        read.fromString(c.text);
        EXPECT_EQ(bytesOf(out), bytesOf(read));
        // The constructor, unlike the others, falls back to 0,0,0,0 on rejected text.
        EXPECT_EQ(c.accepted ? c.bytes : "0,0,0,0", bytesOf(qelIpAddress(c.text)));
    }
}

TEST(qelIpAddressTest, PrintsTextsThatReadBack)
{
    struct Case
    {
        unsigned char bytes[4];
        const char* text;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, "0.0.0.0"},
        {{10, 0, 0, 1}, "10.0.0.1"},
        {{255, 255, 255, 255}, "255.255.255.255"},
        {{192, 168, 1, 10}, "192.168.1.10"},
        {{1, 20, 100, 200}, "1.20.100.200"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        qelIpAddress address;
        address.fromBinary(c.bytes);
        EXPECT_EQ(c.text, text(address));
        EXPECT_TRUE(address == qelIpAddress(c.text));
        EXPECT_TRUE(address == c.text);
    }
    EXPECT_EQ("0.0.0.0", text(qelIpAddress()));
}

TEST(qelIpAddressTest, HoldsBytesInTextOrder)
{
    qelIpAddress address("192.168.1.10");
    unsigned char expected[4] = {192, 168, 1, 10};
    uint32 inet;
    // Copying the bytes in text order into a uint32 makes the expectation independent of host
    // endianness: toInetAddress must lay them out in memory as written.
    std::memcpy(&inet, expected, sizeof inet);
    EXPECT_EQ(inet, address.toInetAddress());

    address[3] = 77;
    EXPECT_EQ("192.168.1.77", text(address));
    const qelIpAddress& constant = address;
    EXPECT_EQ(168, constant[1]);
}

TEST(qelIpAddressTest, ConstantsHaveTheirValues)
{
    EXPECT_EQ("0.0.0.0", text(qelIpAddress::NullAddress));
    EXPECT_EQ("0.0.0.0", text(qelIpAddress::AnyAddress));
    EXPECT_EQ("127.0.0.1", text(qelIpAddress::LocalHostAddress));
    // Among the shown values only the all-zero address is invalid; one non-zero byte at either end
    // is enough to make it valid.
    EXPECT_FALSE(qelIpAddress::NullAddress.isValidIp());
    EXPECT_FALSE(qelIpAddress::AnyAddress.isValidIp());
    EXPECT_TRUE(qelIpAddress::LocalHostAddress.isValidIp());
    EXPECT_TRUE(qelIpAddress("0.0.0.1").isValidIp());
    EXPECT_TRUE(qelIpAddress("1.0.0.0").isValidIp());
}

TEST(qelIpAddressTest, Compares)
{
    struct Case
    {
        const char* left;
        const char* right;
        bool equal;
        bool less;
    };
    const Case cases[] = {
        {"10.0.0.2", "9.0.0.3", false, true},         {"9.0.0.3", "10.0.0.2", false, false},
        {"1.2.3.4", "4.3.2.5", false, true},          {"4.3.2.5", "1.2.3.4", false, false},
        {"1.2.3.4", "1.2.3.4", true, false},          {"0.0.0.0", "0.0.0.0", true, false},
        {"255.255.255.255", "0.0.0.0", false, false}, {"0.0.0.0", "0.0.0.1", false, true},
        {"0.0.0.200", "0.0.0.100", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        const qelIpAddress left(c.left);
        const qelIpAddress right(c.right);
        EXPECT_EQ(c.equal, left == right);
        EXPECT_EQ(!c.equal, left != right);
        EXPECT_EQ(c.equal, left == c.right);
        EXPECT_EQ(!c.equal, left != c.right);
        EXPECT_EQ(c.less, left < right);
    }
}

TEST(qelIpAddressTest, UnreadableTextComparesAsNullAddress)
{
    const char* unreadable[] = {"a.b.c.d", "256.1.1.1", "", nullptr, "-1.0.0.0"};
    for (const char* t : unreadable)
    {
        SCOPED_TRACE(t == nullptr ? "(null)" : t);
        EXPECT_TRUE(qelIpAddress() == t);
        EXPECT_FALSE(qelIpAddress() != t);
        EXPECT_FALSE(qelIpAddress("10.0.0.1") == t);
        EXPECT_TRUE(qelIpAddress("10.0.0.1") != t);
        EXPECT_FALSE(qelIpAddress::LocalHostAddress == t);
    }
}

TEST(qelIpAddressTest, CopiesAreIndependent)
{
    qelIpAddress source("1.2.3.4");
    qelIpAddress copy(source);
    copy[0] = 9;
    EXPECT_EQ("1.2.3.4", text(source));
    EXPECT_EQ("9.2.3.4", text(copy));

    qelIpAddress assigned;
    assigned = source;
    source[3] = 8;
    EXPECT_EQ("1.2.3.4", text(assigned));
    EXPECT_EQ("1.2.3.8", text(source));

    qelIpAddress& self = assigned;
    // Self-assignment must keep the value.
    assigned = self;
    EXPECT_EQ("1.2.3.4", text(assigned));
    // Assignment from text must return the object itself.
    EXPECT_EQ(&assigned, &(assigned = "5.5.5.5"));
    EXPECT_EQ("5.5.5.5", text(assigned));
}

TEST(qelIpAddressDeathTest, PositionOutsideTheAddressEndsTheProcess)
{
    // 0xFFFFFFFF checks that a huge position is caught rather than wrapped; both the writable and
    // the const index must end the process with a message matching "out of range".
    const uint32 positions[] = {4, 5, 0xFFFFFFFFu};
    for (uint32 position : positions)
    {
        SCOPED_TRACE(position);
        qelIpAddress address("1.2.3.4");
        const qelIpAddress& constant = address;
        EXPECT_DEATH(address[position] = 1, "out of range");
        EXPECT_DEATH((void)constant[position], "out of range");
    }
}
