// Runs any bytes through the layer's /proc/net/igmp reader. Device names it gives must be sound
// (not empty, no blank, ':' or NUL), and the groups written back as the kernel prints them must read
// back the same. Any mismatch aborts, so the fuzzer reports it like a crash.

#include "internal/qelPlatformNetParsers.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly size bytes, so the sanitizer sees any read beyond them.
    std::unique_ptr<char[]> text(new char[size == 0 ? 1 : size]);
    if (size > 0)
    {
        std::memcpy(text.get(), data, size);
    }
    const auto groups = platform::internal::parseIgmp(text.get(), size);
    std::string again = "Idx\tDevice    : Count Querier\tGroup    Users Timer\tReporter\n";
    int index = 1;
    for (const auto& device : groups)
    {
        check(!device.first.empty());
        for (char c : device.first)
        {
            check(c != ' ' && c != '\t' && c != ':' && c != '\0' && c != '\n' && c != '\r');
        }
        char line[64];
        std::snprintf(line, sizeof line, "%d\t", index++);
        again += line + device.first;
        std::snprintf(line, sizeof line, ": %5d %7s\n", static_cast<int>(device.second.size()), "V3");
        again += line;
        for (uint32 group : device.second)
        {
            std::snprintf(line, sizeof line, "\t\t\t\t%08X %5d %d:%08lX\t\t%d\n", group, 1, 0, 0ul, 0);
            again += line;
        }
    }
    check(platform::internal::parseIgmp(again.data(), again.size()) == groups);
    return 0;
}
