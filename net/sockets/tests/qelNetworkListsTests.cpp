/*
 * Checks the address lists and the interface record through their public behaviour. Value lists
 * are filled with listOf, printed with texts and compared as one string, so each expectation shows
 * order and content at once. The pointer list is checked for identity rather than value. The
 * interface record is checked for empty defaults, and for copies that share no storage with their
 * source.
 */
#include "qelListIpAddress.h"
#include "qelListIpAddressPtr.h"
#include "qelNetworkInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using QELLIB::uint32;
using QELLIB::net::qelIpAddress;
using QELLIB::net::qelListIpAddress;
using QELLIB::net::qelListIpAddressPtr;
using QELLIB::net::qelNetworkInterface;

namespace
{
std::string texts(const qelListIpAddress& list)
{
    std::string out;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        out += (i > 0 ? " " : "") + std::string(list.get(i).toString().c_str());
    }
    return out;
}

// Builds the list in the given order, parsing each text with the qelIpAddress text constructor;
// duplicates are kept.
qelListIpAddress listOf(const std::vector<const char*>& items)
{
    qelListIpAddress list;
    for (const char* item : items)
    {
        list.add(qelIpAddress(item));
    }
    return list;
}
} // namespace

TEST(qelListIpAddressTest, SortsByInetValue)
{
    struct Case
    {
        std::vector<const char*> items;
        const char* sorted;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{"10.0.0.2", "9.0.0.3"}, "10.0.0.2 9.0.0.3"},
        {{"4.3.2.5", "1.2.3.4"}, "1.2.3.4 4.3.2.5"},
        {{"0.0.0.1", "1.0.0.0", "0.0.1.0", "0.1.0.0"}, "1.0.0.0 0.1.0.0 0.0.1.0 0.0.0.1"},
        {{"127.0.0.1", "0.0.0.0", "255.255.255.255", "127.0.0.1"}, "0.0.0.0 127.0.0.1 127.0.0.1 255.255.255.255"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sorted);
        qelListIpAddress list = listOf(c.items);
        list.sort();
        EXPECT_EQ(c.sorted, texts(list));
    }
}

TEST(qelListIpAddressTest, FindsByValue)
{
    qelListIpAddress list = listOf({"10.0.0.1", "10.0.0.2", "10.0.0.1"});
    struct Case
    {
        const char* text;
        bool found;
        uint32 position;
    };
    const Case cases[] = {
        {"10.0.0.1", true, 0},
        {"10.0.0.2", true, 1},
        {"10.0.0.3", false, 0},
        {"0.0.0.0", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        qelListIpAddress::INDEX found(7);
        EXPECT_EQ(c.found, list.find(qelIpAddress(c.text), found));
        EXPECT_EQ(c.position, found.index);
        EXPECT_EQ(c.found, list.contains(qelIpAddress(c.text)));
    }
    qelListIpAddress::INDEX found;
    EXPECT_TRUE(list.find(qelIpAddress("10.0.0.1"), qelListIpAddress::INDEX(1), found));
    EXPECT_EQ(2u, found.index);
}

TEST(qelListIpAddressTest, CopiesHoldTheirOwnAddresses)
{
    qelListIpAddress source = listOf({"1.1.1.1", "2.2.2.2"});
    qelListIpAddress copy(source);
    // Changing and growing the copy must leave the source's two addresses as they were; the later
    // assignment must then give the source all three of the copy's addresses.
    copy.get(0) = "3.3.3.3";
    copy.add(qelIpAddress("4.4.4.4"));
    EXPECT_EQ("1.1.1.1 2.2.2.2", texts(source));
    EXPECT_EQ("3.3.3.3 2.2.2.2 4.4.4.4", texts(copy));
    source = copy;
    EXPECT_EQ(texts(copy), texts(source));
}

TEST(qelListIpAddressPtrTest, HoldsPointersWithoutOwningThem)
{
    qelIpAddress addresses[3] = {qelIpAddress("3.0.0.0"), qelIpAddress("1.0.0.0"), qelIpAddress("2.0.0.0")};
    qelListIpAddressPtr list;
    list.add(&addresses[2]);
    list.add(&addresses[0]);
    list.add(&addresses[1]);
    // Pointer order: the array's order, whatever the addresses say.
    list.sort();
    for (uint32 i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(&addresses[i], list.get(i));
    }
    qelIpAddress sameValue("1.0.0.0");
    qelListIpAddressPtr::INDEX found;
    // find compares pointers, not values: an equal address held in another object is not found.
    EXPECT_FALSE(list.find(&sameValue, found));
    EXPECT_TRUE(list.find(&addresses[1], found));
    EXPECT_EQ(1u, found.index);
    // clear must drop only the pointers; the array elements stay readable with their values.
    list.clear();
    EXPECT_EQ("3.0.0.0", std::string(addresses[0].toString().c_str()));
}

TEST(qelNetworkInterfaceTest, StartsEmpty)
{
    qelNetworkInterface record;
    EXPECT_TRUE(record.adapterName.empty());
    EXPECT_TRUE(record.friendlyName.empty());
    EXPECT_TRUE(record.description.empty());
    EXPECT_FALSE(record.physicalAddress.isValidAddress());
    // The four single-address fields are checked in one loop, each against NullAddress.
    const qelIpAddress* addresses[] = {&record.ipAddress, &record.subnetMask, &record.spareAddress,
                                       &record.broadcastAddress};
    for (const qelIpAddress* address : addresses)
    {
        EXPECT_TRUE(*address == qelIpAddress::NullAddress);
    }
    EXPECT_EQ(0u, record.anycastAddresses.size());
    EXPECT_EQ(0u, record.multicastAddresses.size());
    EXPECT_EQ(0u, record.dnsServers.size());
}

TEST(qelNetworkInterfaceTest, CopiesAreDeep)
{
    qelNetworkInterface source;
    source.adapterName = "eth0";
    source.friendlyName = "Wired";
    source.description = "Ethernet adapter";
    source.physicalAddress = "00-11-22-33-44-55";
    source.ipAddress = "192.168.1.10";
    source.subnetMask = "255.255.255.0";
    source.broadcastAddress = "192.168.1.255";
    source.dnsServers.add(qelIpAddress("192.168.1.1"));
    source.multicastAddresses.add(qelIpAddress("224.0.0.1"));

    qelNetworkInterface copy(source);
    qelNetworkInterface assigned;
    assigned = source;
    // The copy-constructed and the assigned record are each changed in every kind of field: a
    // text, a byte of the physical address, a byte of the IP address, a list element, a cleared
    // list and a grown list. The assertions below then show that the source kept its own storage
    // for each.
    for (qelNetworkInterface* changed : {&copy, &assigned})
    {
        changed->adapterName = "other";
        changed->physicalAddress[0] = 0xff;
        changed->ipAddress[3] = 99;
        changed->dnsServers.get(0) = "8.8.8.8";
        changed->multicastAddresses.clear();
        changed->anycastAddresses.add(qelIpAddress("1.1.1.1"));
    }
    EXPECT_EQ(std::string("eth0"), source.adapterName.c_str());
    EXPECT_EQ(std::string("Wired"), source.friendlyName.c_str());
    EXPECT_EQ(std::string("Ethernet adapter"), copy.description.c_str());
    EXPECT_TRUE(source.physicalAddress == "00-11-22-33-44-55");
    EXPECT_TRUE(source.ipAddress == "192.168.1.10");
    EXPECT_TRUE(copy.subnetMask == "255.255.255.0");
    EXPECT_TRUE(assigned.broadcastAddress == "192.168.1.255");
    EXPECT_EQ("192.168.1.1", texts(source.dnsServers));
    EXPECT_EQ("224.0.0.1", texts(source.multicastAddresses));
    EXPECT_EQ(0u, source.anycastAddresses.size());
    EXPECT_EQ("8.8.8.8", texts(copy.dnsServers));
}
