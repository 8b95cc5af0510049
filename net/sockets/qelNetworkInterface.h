#pragma once
// What the system tells of one network adapter: names, addresses and address lists. A plain record
// with public fields; copies are deep. A new record has empty texts, null addresses and empty lists.

#include "qelIpAddress.h"
#include "qelListIpAddress.h"
#include "qelPhysicalAddress.h"
#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
struct QEL_API qelNetworkInterface
{
    qelString adapterName;               // the adapter's name as the system lists it
    qelString friendlyName;              // the adapter's friendly name
    qelString description;               // the adapter's description
    qelPhysicalAddress physicalAddress;  // hardware address
    qelIpAddress ipAddress;              // IPv4 unicast address
    qelIpAddress subnetMask;             // network mask
    qelIpAddress spareAddress;           // filled by no operation: stays 0.0.0.0
    qelIpAddress broadcastAddress;       // broadcast address
    qelListIpAddress anycastAddresses;   // anycast addresses
    qelListIpAddress multicastAddresses; // multicast addresses
    qelListIpAddress dnsServers;         // DNS server addresses

    qelNetworkInterface();
    qelNetworkInterface(const qelNetworkInterface& other);
    ~qelNetworkInterface();
    qelNetworkInterface& operator=(const qelNetworkInterface& other);
};
} // namespace net
} // namespace QELLIB
