// Runs any bytes through the process service's /proc glue: the argument block splitter, /proc entry
// names, nice values and priority classes, and the chunked reader of module lists. The module list
// is read in chunks whose sizes come from the input and compared with a plain model over the whole
// text. Any mismatch aborts, so the fuzzer reports it like a crash.

#include "qelPlatformFs.h"
#include "qelPlatformProcess.h"
#include "internal/qelPlatformProcParsers.h"
#include "internal/qelPlatformProcessGlue.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace QELLIB;
namespace internal = QELLIB::platform::internal;

namespace
{
const char* const EXECUTABLE = "/usr/bin/self";

void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

void splitBlock(const std::string& block)
{
    const std::vector<std::string> pieces = platform::process::splitArgumentBlock(block.data(), block.size());
    std::string again;
    for (const std::string& piece : pieces)
    {
        check(piece.find('\0') == std::string::npos);
        again += piece;
        again += '\0';
    }
    if (!block.empty() && block.back() != '\0')
    {
        again.pop_back();
    }
    check(again == block);
}

void procId(const std::string& bytes)
{
    const std::string name = bytes.substr(0, bytes.find('\0'));
    uint32 id = 12345;
    const bool accepted = internal::parseProcId(name.c_str(), id);
    bool model = !name.empty() && name.size() <= 10 && name[0] != '0';
    for (char c : name)
    {
        model = model && c >= '0' && c <= '9';
    }
    model = model && std::strtoull(name.c_str(), nullptr, 10) <= static_cast<unsigned long long>(INT32_MAX);
    check(accepted == model);
    check(accepted ? std::to_string(id) == name : id == 12345);
}

void priorities(const uint8_t* data, size_t size)
{
    uint32 value = 0;
    std::memcpy(&value, data, size < 4 ? size : 4);
    const int nice = static_cast<int>(value);
    const uint32 priorityClass = internal::classOfNice(nice);
    int back = 1000;
    check(internal::niceOfClass(priorityClass, back));
    check(back >= -20 && back <= 19 && internal::classOfNice(back) == priorityClass);
    namespace pp = platform::process;
    const bool isClass = value == pp::IDLE_PRIORITY_CLASS || value == pp::BELOW_NORMAL_PRIORITY_CLASS ||
                         value == pp::NORMAL_PRIORITY_CLASS || value == pp::ABOVE_NORMAL_PRIORITY_CLASS ||
                         value == pp::HIGH_PRIORITY_CLASS || value == pp::REALTIME_PRIORITY_CLASS;
    int other = 1000;
    const bool known = internal::niceOfClass(value, other);
    check(known == isClass);
    check(known ? internal::classOfNice(other) == value : other == 1000);
}

// What the reader must give for text: the executable mappings of its complete lines, first seen
// first, without the executable and without repeats. Lines longer than skipFrom are dropped.
std::vector<std::string> modelModules(const std::string& text, size_t maxModules, size_t skipFrom)
{
    std::vector<std::string> modules;
    std::set<std::string> seen = {EXECUTABLE};
    size_t start = 0;
    while (modules.size() < maxModules)
    {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            break;
        }
        bool executable = false;
        std::string path;
        if (end - start <= skipFrom && internal::parseMapsLine(text.data() + start, end - start, executable, path) &&
            executable && !path.empty())
        {
            const std::string native = internal::withoutDeletedMark(path);
            if (seen.insert(native).second)
            {
                modules.push_back(platform::fs::toLibraryPath(native));
            }
        }
        start = end + 1;
    }
    return modules;
}

void modules(const uint8_t* data, size_t size)
{
    if (size < 3)
    {
        return;
    }
    const size_t chunkSize = 64 + data[0] % 192;
    const size_t lineLimit = chunkSize / 2 - 1;
    const size_t maxModules = data[1] % 16 == 0 ? SIZE_MAX : data[1] % 16;
    const uint8_t pattern = data[2];
    const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);

    size_t at = 0;
    size_t call = 0;
    bool failed = false;
    std::vector<std::string> got;
    internal::collectModules(
        [&](char* buffer, size_t capacity) -> long {
            check(capacity >= chunkSize - lineLimit && capacity <= chunkSize);
            ++call;
            // Short reads of sizes the input chooses; an error at a point the input chooses.
            if (pattern == 0xFF && call == 3)
            {
                failed = true;
                return -1;
            }
            size_t want = 1 + (static_cast<size_t>(pattern) * call) % capacity;
            if (pattern % 4 == 0)
            {
                want = capacity;
            }
            const size_t give = want < text.size() - at ? want : text.size() - at;
            std::memcpy(buffer, text.data() + at, give);
            at += give;
            return static_cast<long>(give);
        },
        EXECUTABLE, got, maxModules, chunkSize, lineLimit);

    check(got.size() <= maxModules);
    const std::set<std::string> distinct(got.begin(), got.end());
    check(distinct.size() == got.size());
    const std::vector<std::string> all = modelModules(text, SIZE_MAX, SIZE_MAX);
    const std::set<std::string> allowed(all.begin(), all.end());
    for (const std::string& path : got)
    {
        check(allowed.count(path) != 0);
    }
    // Lines no longer than the limit are never skipped: with none longer, the model is exact.
    bool anyLong = false;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    {
        anyLong = anyLong || end - start > lineLimit;
    }
    anyLong = anyLong || text.size() - start > lineLimit;
    if (!anyLong && !failed)
    {
        check(got == modelModules(text, maxModules, SIZE_MAX));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    splitBlock(bytes);
    procId(bytes);
    priorities(data, size);
    modules(data, size);
    return 0;
}
