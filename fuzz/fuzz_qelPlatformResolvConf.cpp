// Runs any bytes through the layer's resolv.conf reader. Every server it finds must read back from
// a plain "nameserver" line of its dotted form, and the text with its last byte cut must not give
// more servers than lines. Any mismatch aborts, so the fuzzer reports it like a crash.

#include "internal/qelPlatformNetParsers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

std::string dotted(uint32 address)
{
    uint8 bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(bytes[3]);
}

std::vector<uint32> parse(const uint8_t* data, size_t size)
{
    // A copy of exactly size bytes, so the sanitizer sees any read beyond them.
    std::unique_ptr<char[]> text(new char[size == 0 ? 1 : size]);
    if (size > 0)
    {
        std::memcpy(text.get(), data, size);
    }
    return platform::internal::parseResolvConf(text.get(), size);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint32> servers = parse(data, size);
    std::size_t lines = 1;
    for (size_t i = 0; i < size; ++i)
    {
        lines += data[i] == '\n' ? 1 : 0;
    }
    check(servers.size() <= lines);
    std::string again;
    for (uint32 server : servers)
    {
        const std::string text = dotted(server);
        uint32 reread = 0;
        check(platform::internal::parseDottedQuad(text.data(), text.size(), reread) && reread == server);
        again += "nameserver " + text + "\n";
    }
    check(platform::internal::parseResolvConf(again.data(), again.size()) == servers);
    if (size > 0)
    {
        check(parse(data, size - 1).size() <= lines);
    }
    return 0;
}
