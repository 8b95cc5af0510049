/*
 * Answers questions about the local network through the platform layer, through the single
 * qelNetManager that getInstance returns. getInterfaces joins two system sources. The adapter list
 * gives names, addresses and the hardware address, and the socket interface list, matched by
 * address, adds the mask and broadcast address. findNetworkInterface searches the result of
 * getInterfaces. Name look-ups and ping turn platform results into qelIpAddress values, and the
 * subnet methods work byte by byte on qelIpAddress without calling the system.
 */
#include "qelNetManager.h"

#include "qelPlatformNet.h"
#include "qelPlatformNetInfo.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace QELLIB
{
namespace net
{
namespace pnet = platform::net;

namespace
{
constexpr uint32 MAX_INTERFACES = 255;         // the count must fit getInterfaces' 8-bit result
constexpr uint32 INTERFACE_LIST_ENTRIES = 200; // 15,200 bytes, as much as the system is asked for
constexpr uint32 FIND_INTERFACES = 50;         // adapters findNetworkInterface looks through
constexpr size_t MAX_NAME_LENGTH = 1023;       // characters kept of an adapter's name
constexpr sint32 HOST_NAME_BUFFER = 1024;      // bytes for the local host name and its NUL
constexpr uint16 ECHO_DATA_SIZE = 32;          // bytes of every echo request
constexpr uint8 ECHO_DATA_BYTE = 0xAA;         // what they hold
constexpr uint32 ECHO_TIMEOUT_MS = 5000;       // the wait for the reply

// Room for one reply record and the echoed data.
struct EchoReplyBuffer
{
    pnet::IcmpEchoReply record;
    uint8 data[ECHO_DATA_SIZE];
};
// Pins the layout so the size handed to sendEcho is one reply record plus exactly the 32 echoed
// bytes.
static_assert(sizeof(EchoReplyBuffer) == 72, "one reply record and its 32 bytes of data");

// Masks tried by getPossibleSubnetMask, in the order they are reported: each byte's prefixes, each
// group after the first starting again at the previous group's last mask.
const uint8 MASK_CANDIDATES[34][4] = {
    {128, 0, 0, 0},       {192, 0, 0, 0},       {224, 0, 0, 0},       {240, 0, 0, 0},       {248, 0, 0, 0},
    {252, 0, 0, 0},       {254, 0, 0, 0},       {255, 0, 0, 0},       {255, 0, 0, 0},       {255, 128, 0, 0},
    {255, 192, 0, 0},     {255, 224, 0, 0},     {255, 240, 0, 0},     {255, 248, 0, 0},     {255, 252, 0, 0},
    {255, 254, 0, 0},     {255, 255, 0, 0},     {255, 255, 0, 0},     {255, 255, 128, 0},   {255, 255, 192, 0},
    {255, 255, 224, 0},   {255, 255, 240, 0},   {255, 255, 248, 0},   {255, 255, 252, 0},   {255, 255, 254, 0},
    {255, 255, 255, 0},   {255, 255, 255, 0},   {255, 255, 255, 128}, {255, 255, 255, 192}, {255, 255, 255, 224},
    {255, 255, 255, 240}, {255, 255, 255, 248}, {255, 255, 255, 252}, {255, 255, 255, 254},
};

// Copies the value's memory bytes, so a value in network order gives the address in text order;
// this is the inverse of toInetAddress.
qelIpAddress addressOf(uint32 inetAddress)
{
    qelIpAddress address;
    address.fromBinary(&inetAddress);
    return address;
}

void addAddresses(qelListIpAddress& list, const std::vector<uint32>& addresses)
{
    for (uint32 address : addresses)
    {
        list.add(addressOf(address));
    }
}

// The socket interface list, for the masks and broadcast addresses; false when it cannot be read
// (no socket without the start-up, or the request fails).
bool readInterfaceList(std::vector<pnet::InterfaceListEntry>& entries)
{
    // The socket serves only as a handle for the interface-list request and is closed whether the
    // request succeeds or not.
    const pnet::SocketId socket = pnet::createSocket(pnet::AF_INET_FAMILY, pnet::DATAGRAM_TYPE, pnet::UDP_PROTOCOL);
    if (socket == pnet::INVALID_SOCKET_ID)
    {
        return false;
    }
    entries.resize(INTERFACE_LIST_ENTRIES);
    uint32 returned = 0;
    const bool read =
        pnet::getInterfaceList(socket, entries.data(),
                               static_cast<uint32>(entries.size() * sizeof(pnet::InterfaceListEntry)), returned) == 0;
    pnet::closeSocket(socket);
    // Keeps only the whole entries the system filled, since the division drops any remainder. On
    // failure the list is empty, so no unfilled zero entries are matched later.
    entries.resize(read ? returned / sizeof(pnet::InterfaceListEntry) : 0);
    return read;
}

// The record of one adapter.
void describeAdapter(const pnet::Adapter& adapter, bool listRead, const std::vector<pnet::InterfaceListEntry>& entries,
                     qelNetworkInterface& record)
{
    // One name, cut to 1023 characters, fills all three name fields.
    const std::string name = adapter.name.substr(0, MAX_NAME_LENGTH);
    record.adapterName = name.c_str();
    record.friendlyName = name.c_str();
    record.description = name.c_str();
    addAddresses(record.anycastAddresses, adapter.anycast);
    addAddresses(record.multicastAddresses, adapter.multicast);
    addAddresses(record.dnsServers, adapter.dnsServers);
    // Each unicast address overwrites the one before it, so the adapter's last one is kept; an
    // adapter with none leaves 0.0.0.0.
    for (const pnet::AdapterIpv4& unicast : adapter.unicast)
    {
        record.ipAddress = addressOf(unicast.address);
    }
    // fromBinary reads six bytes, so only a six-byte hardware address is taken; any other length
    // leaves the null address.
    if (adapter.hardwareAddress.size() == 6)
    {
        record.physicalAddress.fromBinary(adapter.hardwareAddress.data());
    }
    if (listRead && record.ipAddress.isValidIp())
    {
        const uint32 address = record.ipAddress.toInetAddress();
        for (const pnet::InterfaceListEntry& entry : entries)
        {
            // Both values are in memory order, so they compare as raw numbers. If several entries
            // match, the last one's mask and broadcast address stay.
            if (entry.address.address == address)
            {
                record.subnetMask = addressOf(entry.netmask.address);
                record.broadcastAddress = addressOf(entry.broadcast.address);
            }
        }
    }
}
} // namespace

qelNetManager& qelNetManager::getInstance()
{
    // Never destroyed: statics of other libraries may still call it while the process ends.
    alignas(qelNetManager) static unsigned char storage[sizeof(qelNetManager)];
    // The pointer is initialised once, even when several threads make the first call together.
    // Placement new into static storage means no destructor is registered for exit.
    static qelNetManager* const instance = new (storage) qelNetManager();
    return *instance;
}

qelNetManager::qelNetManager()
{
}

qelNetManager::~qelNetManager()
{
}

uint8 qelNetManager::getInterfaces(qelNetworkInterface* interfaces, uint32 capacity)
{
    if (interfaces == nullptr || capacity == 0)
    {
        return 0;
    }
    std::vector<pnet::InterfaceListEntry> entries;
    const bool listRead = readInterfaceList(entries);
    std::vector<pnet::Adapter> adapters;
    if (!pnet::listAdapters(adapters))
    {
        return 0;
    }
    // With capacity 300 and 400 adapters, room is 255 and 255 records are filled.
    const uint32 room = capacity < MAX_INTERFACES ? capacity : MAX_INTERFACES;
    uint32 filled = 0;
    for (const pnet::Adapter& adapter : adapters)
    {
        if (filled == room)
        {
            break; // the adapters left would not be stored
        }
        // A fresh record for each adapter, so no field or list of the previous adapter carries
        // over before it is copied into the caller's array.
        qelNetworkInterface record;
        describeAdapter(adapter, listRead, entries, record);
        interfaces[filled] = record;
        ++filled;
    }
    return static_cast<uint8>(filled);
}

qelNetworkInterface qelNetManager::findNetworkInterface(const qelIpAddress& address)
{
    // Goes through the text form and the text overload, so both overloads compare in the same way.
    return findNetworkInterface(address.toString().c_str());
}

qelNetworkInterface qelNetManager::findNetworkInterface(const char* address)
{
    // Fifty default records on the heap; adapters past the fiftieth are never searched.
    std::vector<qelNetworkInterface> records(FIND_INTERFACES);
    const uint8 count = getInterfaces(records.data(), FIND_INTERFACES);
    for (uint32 i = 0; i < count; ++i)
    {
        if (records[i].ipAddress == address)
        {
            return records[i];
        }
    }
    return qelNetworkInterface();
}

qelIpAddress qelNetManager::resolveHostName(const char* name)
{
    // A null name is treated as empty text.
    const char* text = name != nullptr ? name : "";
    uint32 address = 0;
    // A dotted text is parsed without a look-up; the name is looked up only when parsing fails.
    if (pnet::parseDottedAddress(text, address) || pnet::lookUpHostAddress(text, address))
    {
        return addressOf(address);
    }
    return qelIpAddress();
}

qelString qelNetManager::getHostName(const qelIpAddress& address)
{
    std::string name;
    if (!pnet::lookUpHostName(address.toInetAddress(), name))
    {
        return qelString();
    }
    return qelString(name.c_str());
}

bool qelNetManager::getLocalHostName(qelString& name)
{
    char buffer[HOST_NAME_BUFFER];
    // A non-zero result means failure, and name is left as it was.
    if (pnet::getLocalHostName(buffer, HOST_NAME_BUFFER) != 0)
    {
        return false;
    }
    name = buffer;
    return true;
}

qelIpAddress qelNetManager::getSubnetAddress(const qelIpAddress& address, const qelIpAddress& mask)
{
    qelIpAddress subnet;
    for (uint32 i = 0; i < 4; ++i)
    {
        subnet[i] = static_cast<unsigned char>(address[i] & mask[i]);
    }
    return subnet;
}

qelListIpAddress qelNetManager::getPossibleSubnetMask(const qelIpAddress& address, const qelIpAddress& subnet)
{
    qelListIpAddress masks;
    for (const uint8* bytes : MASK_CANDIDATES)
    {
        qelIpAddress mask;
        mask.fromBinary(bytes);
        if (getSubnetAddress(address, mask) == subnet)
        {
            masks.add(mask);
        }
    }
    return masks;
}

qelIpAddress qelNetManager::getSubnetMask(const qelIpAddress& address, const qelIpAddress& subnet)
{
    static const uint8 prefixBytes[8] = {128, 192, 224, 240, 248, 252, 254, 255};
    qelIpAddress mask;
    for (uint32 i = 0; i < 4; ++i)
    {
        for (uint8 prefixByte : prefixBytes)
        {
            if ((address[i] & prefixByte) == subnet[i])
            {
                mask[i] = prefixByte; // the widest that fits stays
            }
        }
    }
    return mask;
}

bool qelNetManager::ping(const qelIpAddress& address, IP_ECHO_REPLY& reply)
{
    // Every path after a successful open reaches closeIcmp below.
    const platform::Handle icmp = pnet::openIcmp();
    if (icmp == platform::NULL_HANDLE)
    {
        return false;
    }
    uint8 request[ECHO_DATA_SIZE];
    std::memset(request, ECHO_DATA_BYTE, sizeof(request));
    // Allocated with nothrow: if allocation fails, the send is skipped and ping returns false.
    EchoReplyBuffer* buffer = new (std::nothrow) EchoReplyBuffer();
    bool replied = false;
    if (buffer != nullptr)
    {
        // A return of one or more counts as a reply; only the first record is read.
        replied = pnet::sendEcho(icmp, address.toInetAddress(), request, ECHO_DATA_SIZE, buffer, sizeof(*buffer),
                                 ECHO_TIMEOUT_MS) >= 1;
        if (replied)
        {
            const pnet::IcmpEchoReply& first = buffer->record;
            reply.Address = first.Address;
            reply.Status = first.Status;
            reply.RoundTripTime = first.RoundTripTime;
            reply.Reserved = first.Reserved;
            reply.Options.Ttl = first.Options.Ttl;
            reply.Options.Tos = first.Options.Tos;
            reply.Options.Flags = first.Options.Flags;
            // These pointed into the buffer, which goes now.
            reply.DataSize = 0;
            reply.Data = nullptr;
            reply.Options.OptionsSize = 0;
            reply.Options.OptionsData = nullptr;
        }
        delete buffer;
    }
    pnet::closeIcmp(icmp);
    return replied;
}

bool qelNetManager::ping(const char* name, IP_ECHO_REPLY& reply)
{
    const qelIpAddress address = resolveHostName(name);
    if (!address.isValidIp())
    {
        return false;
    }
    return ping(address, reply);
}
} // namespace net
} // namespace QELLIB
