// Runs packets through the layer's ICMP reply reader: any bytes, and echo replies and ICMP errors
// built around the fuzzer's request, header lengths and options. An accepted packet must point at
// data inside the packet, equal to the request's for an echo reply; a packet built to answer the
// request must be accepted, and one that carries another identifier must not. Any mismatch aborts,
// so the fuzzer reports it like a crash.
//
// Input: mode, target (4), identifier (2), sequence (2), sender (4), header words, data length,
// the request data, then the rest (the packet itself in mode 0, padding bytes otherwise).

#include "internal/qelFuzzInput.h"
#include "internal/qelPlatformNetParsers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace QELLIB;
namespace pi = QELLIB::platform::internal;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

uint32 address(qelfuzz::Input& input)
{
    const std::string bytes = input.bytes(4) + std::string(4, '\0');
    uint32 value;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

std::vector<uint8> ipHeader(uint32 source, uint32 destination, std::size_t words, const std::string& options)
{
    std::vector<uint8> header(words * 4, 0);
    header[0] = static_cast<uint8>(0x40 | words);
    header[8] = 64;
    header[9] = 1;
    std::memcpy(&header[12], &source, 4);
    std::memcpy(&header[16], &destination, 4);
    for (std::size_t i = 20; i < header.size() && i - 20 < options.size(); ++i)
    {
        header[i] = static_cast<uint8>(options[i - 20]);
    }
    return header;
}

std::vector<uint8> echo(uint8 type, uint16 identifier, uint16 sequence, const std::string& data)
{
    std::vector<uint8> packet = {type,
                                 0,
                                 0,
                                 0,
                                 static_cast<uint8>(identifier >> 8),
                                 static_cast<uint8>(identifier),
                                 static_cast<uint8>(sequence >> 8),
                                 static_cast<uint8>(sequence)};
    packet.insert(packet.end(), data.begin(), data.end());
    return packet;
}

// Parses exactly the packet's bytes; checks what an accepted one gives.
bool parse(const std::vector<uint8>& packet, bool hasIpHeader, uint32 sender, const pi::IcmpRequest& request,
           const std::string& data)
{
    std::unique_ptr<uint8[]> bytes(new uint8[packet.empty() ? 1 : packet.size()]);
    std::copy(packet.begin(), packet.end(), bytes.get());
    pi::IcmpAnswer answer;
    if (!pi::parseIcmpPacket(bytes.get(), packet.size(), hasIpHeader, sender, request, answer))
    {
        return false;
    }
    check(answer.dataOffset <= packet.size() && answer.dataLength <= packet.size() - answer.dataOffset);
    if (answer.status == 0)
    {
        check(answer.from == request.target && answer.dataLength == data.size());
        check(data.empty() || std::memcmp(bytes.get() + answer.dataOffset, data.data(), data.size()) == 0);
    }
    else
    {
        check(answer.dataLength == 0 &&
              pi::icmpErrorStatus(packet[hasIpHeader ? (packet[0] & 0x0F) * 4 : 0],
                                  packet[hasIpHeader ? (packet[0] & 0x0F) * 4 + 1 : 1]) == answer.status);
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qelfuzz::Input input(data, size);
    const uint8 mode = input.byte() % 4;
    pi::IcmpRequest request;
    request.target = address(input);
    request.identifier = static_cast<uint16>(input.word());
    request.sequence = static_cast<uint16>(input.word());
    const uint32 sender = address(input);
    const std::size_t words = 5 + input.byte() % 11;
    const std::string payload = input.bytes(input.byte());
    request.data = reinterpret_cast<const uint8*>(payload.data());
    request.length = payload.size();
    const std::string rest = input.bytes(size);

    switch (mode)
    {
    case 0:
        // Any bytes, read both ways.
        parse(std::vector<uint8>(rest.begin(), rest.end()), true, sender, request, payload);
        parse(std::vector<uint8>(rest.begin(), rest.end()), false, sender, request, payload);
        break;
    case 1:
    {
        // The reply, with and without its IP header; with another identifier it does not count.
        std::vector<uint8> packet = ipHeader(request.target, sender, words, rest);
        const std::vector<uint8> reply = echo(0, request.identifier, request.sequence, payload);
        packet.insert(packet.end(), reply.begin(), reply.end());
        check(parse(packet, true, sender, request, payload));
        check(parse(reply, false, request.target, request, payload));
        const std::vector<uint8> foreign = echo(0, request.identifier ^ 1, request.sequence, payload);
        check(!parse(foreign, false, request.target, request, payload));
        // Cut anywhere, it reads safely and a cut reply never counts.
        for (std::size_t length = 0; length < packet.size(); ++length)
        {
            check(!parse(std::vector<uint8>(packet.begin(), packet.begin() + length), true, sender, request, payload));
        }
        break;
    }
    case 2:
    case 3:
    {
        // An error about the request, carrying its header (with options) and first bytes.
        const uint8 type = mode == 2 ? 3 : 11;
        const uint8 code = rest.empty() ? 0 : static_cast<uint8>(static_cast<uint8>(rest[0]) % 4);
        std::vector<uint8> original = ipHeader(sender, request.target, words, rest);
        const std::vector<uint8> sent = echo(8, request.identifier, request.sequence, payload);
        original.insert(original.end(), sent.begin(), sent.end());
        std::vector<uint8> packet = ipHeader(sender, sender, 5, "");
        packet.push_back(type);
        packet.push_back(code);
        packet.resize(packet.size() + 6, 0);
        packet.insert(packet.end(), original.begin(), original.end());
        check(parse(packet, true, sender, request, payload));
        for (std::size_t length = 0; length < packet.size(); ++length)
        {
            const bool accepted =
                parse(std::vector<uint8>(packet.begin(), packet.begin() + length), true, sender, request, payload);
            // Accepted only once the original's header and first 8 bytes are all there.
            check(!accepted || length >= 28 + words * 4 + 8);
        }
        break;
    }
    }
    return 0;
}
