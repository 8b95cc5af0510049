#pragma once
// The process's view of its network: adapters, name look-ups, subnet arithmetic and ICMP echo. One
// instance, made by the first getInstance() (also when several threads ask at once) and never
// destroyed, so it serves other statics up to the process's end. Nothing throws: a failure of the
// system gives a neutral result (0, an empty text, 0.0.0.0, false) and no error code is kept.
// Every address the system takes or gives is IPv4.

#include "qelIpAddress.h"
#include "qelListIpAddress.h"
#include "qelNetworkInterface.h"
#include "qelString.h"
#include "qelTypes.h"

#include <cstddef>

namespace QELLIB
{
namespace net
{
class QEL_API qelNetManager
{
public:
    // One echo reply as ping reports it. Plain data: nothing of it points anywhere after ping.
    struct IP_ECHO_REPLY
    {
        uint32 Address;       // the replier's (or the reporting router's) address, network order
        uint32 Status;        // 0 for an echo reply, else the system's IP status number
        uint32 RoundTripTime; // milliseconds
        uint16 DataSize;      // always 0 after ping: the reply data is not kept
        uint16 Reserved;      // the count of replies the system gave
        void* Data;           // always null after ping
        struct
        {
            uint8 Ttl;          // the reply's time to live
            uint8 Tos;          // its type of service
            uint8 Flags;        // its IP header flags
            uint8 OptionsSize;  // always 0 after ping
            uint8* OptionsData; // always null after ping
        } Options;
    };

    static qelNetManager& getInstance();

    virtual ~qelNetManager();
    qelNetManager(const qelNetManager&) = delete;
    qelNetManager& operator=(const qelNetManager&) = delete;

    // Fills up to capacity records (never more than 255), one per adapter in the system's order;
    // the count filled. Null interfaces or capacity 0: 0, and nothing is asked of the system.
    virtual uint8 getInterfaces(qelNetworkInterface* interfaces, uint32 capacity);
    // The first of up to 50 adapters whose address is this one; a default record when none is.
    virtual qelNetworkInterface findNetworkInterface(const qelIpAddress& address);
    virtual qelNetworkInterface findNetworkInterface(const char* address);
    // A dotted text's address, else the host's first address by look-up; 0.0.0.0 when none.
    virtual qelIpAddress resolveHostName(const char* name);
    // The host's name by reverse look-up; empty when it fails.
    virtual qelString getHostName(const qelIpAddress& address);
    // True and the local host's name in name; false leaves name unchanged.
    virtual bool getLocalHostName(qelString& name);
    // address AND mask, byte by byte.
    virtual qelIpAddress getSubnetAddress(const qelIpAddress& address, const qelIpAddress& mask);
    // Every mask of a fixed list of 34 prefixes (some listed twice) that takes address to subnet.
    virtual qelListIpAddress getPossibleSubnetMask(const qelIpAddress& address, const qelIpAddress& subnet);
    // Byte by byte, the widest prefix byte taking address's byte to subnet's, else 0.
    virtual qelIpAddress getSubnetMask(const qelIpAddress& address, const qelIpAddress& subnet);
    // One echo request of 32 bytes, waiting up to 5 seconds: true and the reply's record when a
    // reply (or an ICMP error about the request) came, whatever its status; false leaves reply
    // unchanged.
    virtual bool ping(const qelIpAddress& address, IP_ECHO_REPLY& reply);
    // As above, after resolveHostName; false at once when the name gives no address.
    virtual bool ping(const char* name, IP_ECHO_REPLY& reply);

private:
    qelNetManager();
};
} // namespace net
} // namespace QELLIB
