#pragma once
// What the Windows network helper services tell, over Linux: the adapter list
// (GetAdaptersAddresses for IPv4 with prefixes), the socket interface list (WSAIoctl with
// SIO_GET_INTERFACE_LIST), name look-ups (inet_addr, gethostbyname, gethostbyaddr, gethostname) and
// ICMP echo (IcmpCreateFile, IcmpSendEcho, IcmpCloseHandle).
//
// Decisions:
// - Adapters come from getifaddrs: one per interface, in interface-index order (loopback first),
//   named by the interface name. The hardware address is the link-layer entry's, of whatever length.
//   Unicast entries are the interface's IPv4 addresses in getifaddrs order, each with its mask and
//   broadcast address (0 when the interface has none). Anycast lists are always empty. Multicast
//   groups come from /proc/net/igmp; DNS servers are the IPv4 nameserver lines of /etc/resolv.conf,
//   given to every adapter but loopback. An unreadable file gives empty lists, not a failure.
// - The socket interface list is read through a socket of the stand-in (qelPlatformNet.h), so it
//   needs the start-up; it lists every unicast entry of every adapter in the same order, in
//   Windows' 76-byte layout. A buffer too small for the whole list, or none, fails with 10014 (more
//   than 200 entries never fit the 15,200 bytes a Windows caller passes). An entry's flags are the
//   interface's (up, loopback, point-to-point, multicast), with broadcast when the address has a
//   broadcast address; a test adapter counts as multicast unless it is the loopback.
// - Dotted texts are read as inet_aton reads them (127.1, hexadecimal and octal parts); they need
//   no start-up. Name and reverse look-ups and the local host name fail with 10093 while the
//   start-up count is 0, as on Windows. Look-ups use the re-entrant resolver functions only (the
//   static-storage forms are not safe across threads); the first 4-byte address is kept in the
//   resolver's own order. A failed look-up sets 11001 (host not found), 11002 (try again), 11003
//   (no recovery) or 11004 (no address), or 10055 for an answer larger than 1 MiB; a null name counts
//   as empty.
// - ICMP: a handle opens an ICMP datagram socket, or else a raw socket; when neither opens the open
//   fails with a Windows Sockets number (10013 when not permitted), as when ICMP.DLL cannot be
//   loaded. sendEcho sends one request and waits until the time-out for the whole call; only a
//   reply to this very request counts (source, identifier, sequence, lengths and data are checked: a
//   raw socket sees every ICMP packet of the host). An ICMP error about the request (unreachable,
//   time exceeded; a datagram socket gets it from its error queue) is a reply too, with the Windows
//   status, the reporting address and no data. Calls on one handle take turns. A request that
//   cannot be sent fails with IP_DEST_NET_UNREACHABLE, IP_DEST_HOST_UNREACHABLE or
//   IP_GENERAL_FAILURE (11050); a null data pointer with a length fails with EINVAL.
// - Every address here is an IPv4 address in memory order (127.0.0.1 is the bytes 127, 0, 0, 1), as
//   in qelPlatformNet.h.

#include "qelPlatform.h"
#include "qelPlatformNet.h"

#include <string>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace net
{
// Resolver errors (Windows Sockets numbers).
constexpr uint32 WSAHOST_NOT_FOUND = 11001;
constexpr uint32 WSATRY_AGAIN = 11002;
constexpr uint32 WSANO_RECOVERY = 11003;
constexpr uint32 WSANO_DATA = 11004;

// One IPv4 address of an adapter.
struct AdapterIpv4
{
    uint32 address = 0;
    uint32 mask = 0;
    uint32 broadcast = 0; // 0 when the interface has no broadcast
};

// One adapter (network interface).
struct Adapter
{
    uint32 index = 0;                   // interface index; the list is ordered by it
    std::string name;                   // the interface name
    std::vector<uint8> hardwareAddress; // the link-layer address, any length (empty when none)
    bool loopback = false;
    bool up = false;
    std::vector<AdapterIpv4> unicast; // in getifaddrs order
    std::vector<uint32> anycast;      // always empty on Linux
    std::vector<uint32> multicast;    // groups joined on this interface
    std::vector<uint32> dnsServers;   // empty for loopback
};

// GetAdaptersAddresses(AF_INET, include prefixes): every adapter. False with the last error when
// the system's list cannot be read.
QEL_API bool listAdapters(std::vector<Adapter>& adapters);

// sockaddr_gen of the interface list: an IPv4 socket address padded to 24 bytes.
struct InterfaceListAddress
{
    uint16 family = 0; // AF_INET (2)
    uint16 port = 0;   // network order, always 0
    uint32 address = 0;
    uint8 zero[16] = {};
};
static_assert(sizeof(InterfaceListAddress) == 24, "Windows' sockaddr_gen is 24 bytes");

// INTERFACE_INFO: flags (below), the address, its broadcast address and its mask.
struct InterfaceListEntry
{
    uint32 flags = 0;
    InterfaceListAddress address;
    InterfaceListAddress broadcast;
    InterfaceListAddress netmask;
};
static_assert(sizeof(InterfaceListEntry) == 76, "Windows' INTERFACE_INFO is 76 bytes");

// Flags of an interface-list entry (Windows values).
constexpr uint32 INTERFACE_UP = 0x1;
constexpr uint32 INTERFACE_BROADCAST = 0x2;
constexpr uint32 INTERFACE_LOOPBACK = 0x4;
constexpr uint32 INTERFACE_POINT_TO_POINT = 0x8;
constexpr uint32 INTERFACE_MULTICAST = 0x10;

// WSAIoctl(SIO_GET_INTERFACE_LIST) on a socket of the stand-in: fills buffer with entries and sets
// returned to the bytes written. 0, or -1 with the last error (10038 bad socket, 10093 not started,
// 10014 buffer null or too small).
QEL_API sint32 getInterfaceList(SocketId socket, void* buffer, uint32 length, uint32& returned);

// inet_addr's reading, with inet_aton's forms: true and the address for a dotted text.
QEL_API bool parseDottedAddress(const char* text, uint32& address);
// gethostbyname: the first 4-byte address of the host. False with the last error.
QEL_API bool lookUpHostAddress(const char* name, uint32& address);
// gethostbyaddr of a 4-byte IPv4 address: the host's official name. False with the last error.
QEL_API bool lookUpHostName(uint32 address, std::string& name);
// gethostname: the local host name, NUL-terminated, into buffer. 0, or -1 with the last error
// (10014 when buffer is null or shorter than the name and its NUL, 10093 not started).
QEL_API sint32 getLocalHostName(char* buffer, sint32 length);

// Test seam: the next name look-up (lookUpHostAddress or lookUpHostName) fails with this error
// without asking the resolver (0 clears it); the name or dotted address it was asked for is kept.
QEL_API void failNextLookUp(uint32 error);
// The name the last seam-failed look-up was asked for (empty when none), cleared by reading it.
QEL_API std::string takeFailedLookUpName();

// Test seam: listAdapters reports these adapters instead of the machine's (null: the machine's
// again). The interface list follows them too. The list is copied.
QEL_API void setTestAdapters(const std::vector<Adapter>* adapters);

// ICMP_ECHO_REPLY as Windows lays it out on 64-bit systems (40 bytes).
struct IcmpEchoReply
{
    uint32 Address = 0;       // the replier's (or the reporting router's) address
    uint32 Status = 0;        // 0 for an echo reply, else an IP_* status below
    uint32 RoundTripTime = 0; // milliseconds
    uint16 DataSize = 0;      // bytes of reply data at Data
    uint16 Reserved = 0;      // the count of replies in the buffer
    void* Data = nullptr;     // the reply data, inside the caller's buffer
    struct
    {
        uint8 Ttl = 0;
        uint8 Tos = 0;
        uint8 Flags = 0;
        uint8 OptionsSize = 0;
        uint8* OptionsData = nullptr;
    } Options;
};
static_assert(sizeof(IcmpEchoReply) == 40, "ICMP_ECHO_REPLY is 40 bytes on 64-bit Windows");

// Statuses of an echo reply (Windows values).
constexpr uint32 IP_SUCCESS = 0;
constexpr uint32 IP_BUF_TOO_SMALL = 11001;
constexpr uint32 IP_DEST_NET_UNREACHABLE = 11002;
constexpr uint32 IP_DEST_HOST_UNREACHABLE = 11003;
constexpr uint32 IP_DEST_PROT_UNREACHABLE = 11004;
constexpr uint32 IP_DEST_PORT_UNREACHABLE = 11005;
constexpr uint32 IP_REQ_TIMED_OUT = 11010;
constexpr uint32 IP_TTL_EXPIRED_TRANSIT = 11013;

// IcmpCreateFile: a handle of the process-wide table, or NULL_HANDLE with the last error when
// neither an ICMP datagram socket nor a raw socket opens.
QEL_API Handle openIcmp();
// IcmpCloseHandle: false (EBADF) for a bad handle.
QEL_API bool closeIcmp(Handle icmp);
// IcmpSendEcho to address with the request data: the count of replies written to replyBuffer (one
// IcmpEchoReply, then the reply data), or 0 with the last error (IP_REQ_TIMED_OUT when nothing
// came by the deadline, IP_BUF_TOO_SMALL when replyBuffer cannot hold a record and the data).
QEL_API uint32 sendEcho(Handle icmp, uint32 address, const void* data, uint16 length, void* replyBuffer,
                        uint32 replyLength, uint32 timeoutMs);

// Test seams for ICMP: openIcmp fails as when no socket may be opened; replies are dropped
// unread; every time-out is cut to deadlineMs (0 keeps the caller's). Any call restores nothing
// else; pass false, false, 0 to go back.
QEL_API void setIcmpTestMode(bool denySockets, bool dropReplies, uint32 deadlineMs);
} // namespace net
} // namespace platform
} // namespace QELLIB
