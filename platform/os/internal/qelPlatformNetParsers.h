// What the network information services read from text and packets, as pure functions over bytes:
// /etc/resolv.conf, /proc/net/igmp and ICMP packets. Any bytes are safe input: nothing is read
// beyond the given length.
#pragma once

#include "qelTypes.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace internal
{
// A strict dotted quad (four decimal parts 0 to 255, no leading zeros, nothing else) of exactly
// length bytes: true and the address in memory order.
QEL_API bool parseDottedQuad(const char* text, std::size_t length, uint32& address);

// The IPv4 addresses of the "nameserver" lines of resolv.conf text, in file order. Lines starting
// with '#' or ';' are comments; a comment may also follow the address. IPv6 and malformed
// addresses are skipped.
QEL_API std::vector<uint32> parseResolvConf(const char* text, std::size_t length);

// The multicast groups of /proc/net/igmp text, by device name, in file order (memory order
// addresses). Malformed lines are skipped; group lines after a malformed device line are too.
QEL_API std::map<std::string, std::vector<uint32>> parseIgmp(const char* text, std::size_t length);

// The echo request one call sent, as the replies must carry it.
struct IcmpRequest
{
    uint32 target = 0;     // where it went (memory order)
    uint16 identifier = 0; // as a number; big-endian on the wire
    uint16 sequence = 0;   // as a number; big-endian on the wire
    const uint8* data = nullptr;
    std::size_t length = 0; // bytes of data
};

// What an accepted packet says.
struct IcmpAnswer
{
    uint32 from = 0;   // the replier, or the router reporting an error
    uint32 status = 0; // IP_SUCCESS or an error status (qelPlatformNetInfo.h)
    uint8 ttl = 0;     // from the IP header; 0 without one
    uint8 tos = 0;
    std::size_t dataOffset = 0; // the reply data: bytes + dataOffset, dataLength bytes
    std::size_t dataLength = 0; // 0 for an error
};

// The status an ICMP error of this type and code stands for, or 0 when it is no error about an
// echo request that a reply reports (every other type or code).
QEL_API uint32 icmpErrorStatus(uint8 type, uint8 code);

// True when bytes start with the 8-byte header of this echo request (type 8, code 0, identifier,
// sequence); the checksum is not looked at.
QEL_API bool isOwnEchoHeader(const uint8* bytes, std::size_t length, const IcmpRequest& request);

// Reads one received packet: with its IP header (raw socket; any header length) or without it
// (datagram socket; sender is then the replier). True for an echo reply to request (source,
// identifier, sequence, length and data equal) or an ICMP error whose embedded IP header and first
// 8 bytes are the request's (protocol ICMP, destination the target); false for anything else.
QEL_API bool parseIcmpPacket(const uint8* bytes, std::size_t length, bool hasIpHeader, uint32 sender,
                             const IcmpRequest& request, IcmpAnswer& answer);

// The Internet checksum of bytes (the one's complement of their big-endian words' one's complement
// sum), as a number; it goes on the wire big-endian.
QEL_API uint16 internetChecksum(const uint8* bytes, std::size_t length);
} // namespace internal
} // namespace platform
} // namespace QELLIB
