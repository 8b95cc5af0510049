/*
 * Reads network and ICMP data that is already in memory, with no I/O and no shared state. It does
 * strict dotted-quad addresses, the nameserver lines of resolv.conf text, and the per-device group
 * lists of text laid out as /proc/net/igmp. It also matches received ICMP packets against the
 * request that was sent and computes the Internet checksum. Every reader takes a pointer and a
 * length, so the text need not end in NUL. parseIcmpPacket accepts a packet with a leading IP
 * header (raw socket) or without one (datagram socket), and fills an IcmpAnswer only when the
 * packet answers this very request.
 */
#include "qelPlatformNetInfo.h"

#include <cstring>

#include "internal/qelAscii.h"
#include "internal/qelPlatformNetParsers.h"

namespace QELLIB
{
namespace platform
{
namespace internal
{
namespace
{
// An IPv4 header is at least 5 words of 4 bytes. The ICMP header holds type, code, checksum,
// identifier and sequence in 8 bytes.
constexpr std::size_t kIpHeaderMinimum = 20;
constexpr std::size_t kIcmpHeader = 8;
constexpr uint8 kEchoReply = 0;
constexpr uint8 kEchoRequest = 8;
constexpr uint8 kDestinationUnreachable = 3;
constexpr uint8 kTimeExceeded = 11;
constexpr uint8 kIcmpProtocol = 1;

// White space within a line: the newline ends the line instead.
bool isBlank(char c)
{
    return c != '\n' && ascii::isSpace(c);
}

// Network byte order: the bytes 0x12 0x34 give 0x1234.
uint16 bigEndian16(const uint8* bytes)
{
    return static_cast<uint16>((bytes[0] << 8) | bytes[1]);
}

// Copies the 4 bytes as they lie, so the value matches the memory-order addresses used throughout.
// memcpy also avoids an unaligned read.
uint32 memoryOrder32(const uint8* bytes)
{
    uint32 value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// One line of text: [begin, end).
struct Line
{
    const char* begin;
    const char* end;
};

// Calls onLine for every line of text, the last one also without a line break.
template <class OnLine>
void forEachLine(const char* text, std::size_t length, OnLine onLine)
{
    if (text == nullptr)
    {
        return;
    }
    const char* at = text;
    const char* const end = text + length;
    // A newline as the last byte sets at to end, so "a\n" yields only "a" and no empty last line.
    // "a\nb" yields "a" and "b".
    while (at < end)
    {
        const void* newline = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        const char* lineEnd = newline != nullptr ? static_cast<const char*>(newline) : end;
        onLine(Line{at, lineEnd});
        at = lineEnd + 1;
    }
}

const char* skipBlanks(const char* at, const char* end)
{
    while (at < end && isBlank(*at))
    {
        ++at;
    }
    return at;
}

// Where an IP header (IPv4, protocol ICMP, whole within length) ends; 0 when bytes hold none.
std::size_t ipHeaderLength(const uint8* bytes, std::size_t length)
{
    // The high nibble is the version, and the low nibble counts 4-byte words: 0x45 gives 20 bytes.
    // Byte 9 is the protocol.
    if (length < kIpHeaderMinimum || (bytes[0] >> 4) != 4)
    {
        return 0;
    }
    const std::size_t header = static_cast<std::size_t>(bytes[0] & 0x0F) * 4;
    if (header < kIpHeaderMinimum || header > length || bytes[9] != kIcmpProtocol)
    {
        return 0;
    }
    return header;
}
} // namespace

bool parseDottedQuad(const char* text, std::size_t length, uint32& address)
{
    if (text == nullptr)
    {
        return false;
    }
    uint8 parts[4];
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part)
    {
        if (part > 0)
        {
            if (at >= length || text[at] != '.')
            {
                return false;
            }
            ++at;
        }
        const std::size_t start = at;
        uint32 value = 0;
        // Stopping at 4 digits keeps value small. A run such as "00001" then fails as too long,
        // with no overflow.
        while (at < length && at - start < 4 && ascii::isDigit(text[at]))
        {
            value = value * 10 + static_cast<uint32>(text[at] - '0');
            ++at;
        }
        const std::size_t digits = at - start;
        if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text[start] == '0'))
        {
            return false;
        }
        parts[part] = static_cast<uint8>(value);
    }
    if (at != length)
    {
        return false;
    }
    // The parts are stored in text order, which gives the memory-order address.
    std::memcpy(&address, parts, sizeof address);
    return true;
}

std::vector<uint32> parseResolvConf(const char* text, std::size_t length)
{
    static const char kKeyword[] = "nameserver";
    const std::size_t keywordLength = sizeof kKeyword - 1;
    std::vector<uint32> servers;
    forEachLine(text, length, [&](const Line& line) {
        const char* at = skipBlanks(line.begin, line.end);
        if (static_cast<std::size_t>(line.end - at) <= keywordLength || std::memcmp(at, kKeyword, keywordLength) != 0 ||
            !isBlank(at[keywordLength]))
        {
            return;
        }
        at = skipBlanks(at + keywordLength, line.end);
        const char* token = at;
        // The token stops at a blank, '#' or ';', so a trailing comment is dropped. IPv6 addresses
        // fail parseDottedQuad and are skipped.
        while (at < line.end && !isBlank(*at) && *at != '#' && *at != ';')
        {
            ++at;
        }
        uint32 address = 0;
        if (parseDottedQuad(token, static_cast<std::size_t>(at - token), address))
        {
            servers.push_back(address);
        }
    });
    return servers;
}

std::map<std::string, std::vector<uint32>> parseIgmp(const char* text, std::size_t length)
{
    std::map<std::string, std::vector<uint32>> groups;
    // Points into the map. std::map nodes do not move on insertion, so it stays valid while later
    // devices are added.
    std::vector<uint32>* device = nullptr; // the device the group lines below belong to
    forEachLine(text, length, [&](const Line& line) {
        if (line.begin == line.end)
        {
            return;
        }
        if (isBlank(*line.begin))
        {
            // A group: 8 hex digits, the kernel's %08X of the address as a host number.
            const char* at = skipBlanks(line.begin, line.end);
            // A group counts only after a valid device line and must be exactly 8 hex digits,
            // followed by the line's end or a blank.
            if (device == nullptr || line.end - at < 8 || (line.end - at > 8 && !isBlank(at[8])))
            {
                return;
            }
            uint32 value = 0;
            for (int i = 0; i < 8; ++i)
            {
                const int digit = ascii::hexValue(at[i]);
                if (digit < 0)
                {
                    return;
                }
                value = (value << 4) | static_cast<uint32>(digit);
            }
            device->push_back(value);
            return;
        }
        // A device: "index<tab>name<padding>: count querier". Names hold neither blanks nor ':'.
        device = nullptr;
        const char* at = line.begin;
        const char* digits = at;
        while (at < line.end && ascii::isDigit(*at))
        {
            ++at;
        }
        // The index is 1 to 10 digits and must be followed by a blank.
        if (at == digits || at - digits > 10 || at == line.end || !isBlank(*at))
        {
            return;
        }
        at = skipBlanks(at, line.end);
        const char* name = at;
        while (at < line.end && !isBlank(*at) && *at != ':' && *at != '\0')
        {
            ++at;
        }
        const char* nameEnd = at;
        at = skipBlanks(at, line.end);
        if (nameEnd == name || at == line.end || *at != ':')
        {
            return;
        }
        // A repeated name finds its existing vector, so its groups are appended to the earlier
        // ones.
        device = &groups[std::string(name, nameEnd)];
    });
    return groups;
}

// Time exceeded with any code gives IP_TTL_EXPIRED_TRANSIT. Destination unreachable codes 0 to 3
// map to their statuses. Anything else gives 0, which the caller treats as not an answer.
uint32 icmpErrorStatus(uint8 type, uint8 code)
{
    if (type == kTimeExceeded)
    {
        return net::IP_TTL_EXPIRED_TRANSIT;
    }
    if (type != kDestinationUnreachable)
    {
        return 0;
    }
    switch (code)
    {
    case 0:
        return net::IP_DEST_NET_UNREACHABLE;
    case 1:
        return net::IP_DEST_HOST_UNREACHABLE;
    case 2:
        return net::IP_DEST_PROT_UNREACHABLE;
    case 3:
        return net::IP_DEST_PORT_UNREACHABLE;
    default:
        return 0;
    }
}

// Matches the request's own ICMP header: type 8, code 0, then the identifier and sequence
// big-endian at bytes 4 and 6.
bool isOwnEchoHeader(const uint8* bytes, std::size_t length, const IcmpRequest& request)
{
    return bytes != nullptr && length >= kIcmpHeader && bytes[0] == kEchoRequest && bytes[1] == 0 &&
           bigEndian16(bytes + 4) == request.identifier && bigEndian16(bytes + 6) == request.sequence;
}

bool parseIcmpPacket(const uint8* bytes, std::size_t length, bool hasIpHeader, uint32 sender,
                     const IcmpRequest& request, IcmpAnswer& answer)
{
    if (bytes == nullptr)
    {
        return false;
    }
    IcmpAnswer found;
    found.from = sender;
    std::size_t at = 0;
    // Without an IP header, the sender comes from the caller, and tos and ttl keep IcmpAnswer's
    // defaults.
    if (hasIpHeader)
    {
        at = ipHeaderLength(bytes, length);
        if (at == 0)
        {
            return false;
        }
        found.tos = bytes[1];
        found.ttl = bytes[8];
        // The source address at bytes 12 to 15 replaces the caller's sender.
        found.from = memoryOrder32(bytes + 12);
    }
    // ipHeaderLength keeps at at or below length, so the subtraction cannot wrap.
    if (length - at < kIcmpHeader)
    {
        return false;
    }
    const uint8* icmp = bytes + at;
    const std::size_t icmpLength = length - at;
    if (icmp[0] == kEchoReply)
    {
        const std::size_t dataLength = icmpLength - kIcmpHeader;
        // A reply counts only if it comes from the target, carries the same identifier and
        // sequence, and echoes the same bytes. A 32-byte request is matched only by a 32-byte
        // reply with identical data.
        if (icmp[1] != 0 || found.from != request.target || bigEndian16(icmp + 4) != request.identifier ||
            bigEndian16(icmp + 6) != request.sequence || dataLength != request.length ||
            (dataLength > 0 &&
             (request.data == nullptr || std::memcmp(icmp + kIcmpHeader, request.data, dataLength) != 0)))
        {
            return false;
        }
        found.status = net::IP_SUCCESS;
        found.dataOffset = at + kIcmpHeader;
        found.dataLength = dataLength;
        answer = found;
        return true;
    }
    found.status = icmpErrorStatus(icmp[0], icmp[1]);
    if (found.status == 0)
    {
        return false;
    }
    // The error carries the request's IP header and at least its first 8 bytes.
    const uint8* original = icmp + kIcmpHeader;
    const std::size_t originalLength = icmpLength - kIcmpHeader;
    const std::size_t originalHeader = ipHeaderLength(original, originalLength);
    // The embedded header's destination, at bytes 16 to 19, must be the target. The header length
    // is at most originalLength, so the remaining length cannot wrap.
    if (originalHeader == 0 || memoryOrder32(original + 16) != request.target ||
        !isOwnEchoHeader(original + originalHeader, originalLength - originalHeader, request))
    {
        return false;
    }
    // The offset points at the embedded datagram, but the length is 0, so an error reply carries
    // no data.
    found.dataOffset = at + kIcmpHeader;
    found.dataLength = 0;
    answer = found;
    return true;
}

// Ones' complement sum of big-endian 16-bit words, with an odd last byte taken as a high byte and
// the carries folded back. For example, 0x0800 and 0x0001 sum to 0x0801, giving 0xF7FE.
uint16 internetChecksum(const uint8* bytes, std::size_t length)
{
    uint64 sum = 0;
    std::size_t i = 0;
    for (; i + 1 < length; i += 2)
    {
        sum += bigEndian16(bytes + i);
    }
    if (i < length)
    {
        sum += static_cast<uint64>(bytes[i]) << 8;
    }
    while ((sum >> 16) != 0)
    {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<uint16>(~sum & 0xFFFF);
}
} // namespace internal
} // namespace platform
} // namespace QELLIB
