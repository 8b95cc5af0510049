// Runs any bytes through the layer's /proc parsers: the whole input as a status file, and each line
// as a maps line. Accepted fields must be sound, and a maps line written back as the kernel would
// must parse to the same mapping. Any mismatch aborts, so the fuzzer reports it like a crash.
//
// Every parse also runs with a size one byte short, on a copy that ends there, so a read past the
// given size shows under the address sanitizer.

#include "internal/qelPlatformProcParsers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace QELLIB;
using platform::internal::ProcessStatus;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

// A copy of exactly size bytes, so the sanitizer sees any read beyond them.
std::unique_ptr<char[]> exactCopy(const char* data, size_t size)
{
    std::unique_ptr<char[]> copy(new char[size == 0 ? 1 : size]);
    if (size > 0)
    {
        std::memcpy(copy.get(), data, size);
    }
    return copy;
}

void parseStatus(const char* data, size_t size)
{
    std::unique_ptr<char[]> text = exactCopy(data, size);
    ProcessStatus status;
    const bool accepted = platform::internal::parseProcessStatus(text.get(), size, status);
    check(accepted == (status.hasTgid || status.state != 0));
    check(status.state != ' ' && status.state != '\t' && status.state != '\n');
    check(status.hasTgid || status.tgid == 0);
    for (uint64 bytes : {status.vmRss, status.vmHwm, status.vmData, status.vmStk, status.vmPeak})
    {
        check(bytes % 1024 == 0);
    }
    check(status.hasMemory || status.vmRss == 0);

    // The same fields written as the kernel writes them come back unchanged.
    if (accepted)
    {
        std::string again;
        if (status.state != 0)
        {
            again += std::string("State:\t") + status.state + " (x)\n";
        }
        if (status.hasTgid)
        {
            again += "Tgid:\t" + std::to_string(status.tgid) + "\n";
        }
        if (status.hasMemory)
        {
            again += "VmRSS:\t" + std::to_string(status.vmRss / 1024) + " kB\n";
        }
        ProcessStatus reread;
        check(platform::internal::parseProcessStatus(again.data(), again.size(), reread));
        check(reread.hasTgid == status.hasTgid && reread.tgid == status.tgid && reread.state == status.state &&
              reread.hasMemory == status.hasMemory && reread.vmRss == status.vmRss);
    }
}

void parseMapsLine(const char* data, size_t size)
{
    std::unique_ptr<char[]> line = exactCopy(data, size);
    bool executable = false;
    std::string path;
    if (!platform::internal::parseMapsLine(line.get(), size, executable, path))
    {
        check(!executable && path.empty());
        return;
    }
    check(size > 0);
    if (!path.empty())
    {
        check(path[0] == '/');
        check(path.find('\0') == std::string::npos && path.find('\n') == std::string::npos);
        check(path.size() < size && std::memcmp(line.get() + size - path.size(), path.data(), path.size()) == 0);
        const std::string unmarked = platform::internal::withoutDeletedMark(path);
        check(!unmarked.empty() && path.compare(0, unmarked.size(), unmarked) == 0);
    }

    const std::string again = std::string("00400000-00401000 r-") + (executable ? "x" : "-") +
                              "p 00000000 fd:00 42                        " + path;
    bool rereadExecutable = !executable;
    std::string rereadPath = "x";
    check(platform::internal::parseMapsLine(again.data(), again.size(), rereadExecutable, rereadPath));
    check(rereadExecutable == executable && rereadPath == path);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    parseStatus(text, size);
    if (size > 0)
    {
        parseStatus(text, size - 1);
    }
    size_t start = 0;
    while (start <= size)
    {
        const void* newline = std::memchr(text + start, '\n', size - start);
        const size_t end = newline != nullptr ? static_cast<size_t>(static_cast<const char*>(newline) - text) : size;
        parseMapsLine(text + start, end - start);
        if (end > start)
        {
            parseMapsLine(text + start, end - start - 1);
        }
        start = end + 1;
    }
    return 0;
}
