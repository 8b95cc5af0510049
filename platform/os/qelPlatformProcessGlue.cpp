// The pure parts of reading processes: entry names, priority classes and module lists.
#include "qelPlatformFs.h"
#include "qelPlatformProcess.h"

#include "internal/qelPlatformProcParsers.h"
#include "internal/qelPlatformProcessGlue.h"

#include <climits>
#include <cstring>
#include <memory>
#include <unordered_set>

namespace QELLIB
{
namespace platform
{
namespace internal
{
// Accepts only decimal text with no leading zero, so an empty name, "0", "007" and "self" all
// fail. It gives up as soon as the value passes INT32_MAX, so "2147483648" is refused and the
// 64-bit sum can never overflow.
bool parseProcId(const char* name, uint32& id)
{
    if (name[0] < '1' || name[0] > '9')
    {
        return false;
    }
    uint64 value = 0;
    for (const char* at = name; *at != '\0'; ++at)
    {
        if (*at < '0' || *at > '9')
        {
            return false;
        }
        value = value * 10 + static_cast<uint64>(*at - '0');
        if (value > static_cast<uint64>(INT32_MAX))
        {
            return false;
        }
    }
    id = static_cast<uint32>(value);
    return true;
}

// Bands the nice value: 15 and up is idle, 1..14 below normal, 0 normal, -1..-7 above normal,
// -8..-15 high, and anything lower realtime. Each value niceOfClass picks lies inside its band, so
// a class turned into nice and back is the same class.
uint32 classOfNice(int nice)
{
    if (nice >= 15)
    {
        return process::IDLE_PRIORITY_CLASS;
    }
    if (nice >= 1)
    {
        return process::BELOW_NORMAL_PRIORITY_CLASS;
    }
    if (nice == 0)
    {
        return process::NORMAL_PRIORITY_CLASS;
    }
    if (nice >= -7)
    {
        return process::ABOVE_NORMAL_PRIORITY_CLASS;
    }
    if (nice >= -15)
    {
        return process::HIGH_PRIORITY_CLASS;
    }
    return process::REALTIME_PRIORITY_CLASS;
}

// An unknown class returns false and leaves nice untouched.
bool niceOfClass(uint32 priorityClass, int& nice)
{
    switch (priorityClass)
    {
    case process::IDLE_PRIORITY_CLASS:
        nice = 19;
        return true;
    case process::BELOW_NORMAL_PRIORITY_CLASS:
        nice = 10;
        return true;
    case process::NORMAL_PRIORITY_CLASS:
        nice = 0;
        return true;
    case process::ABOVE_NORMAL_PRIORITY_CLASS:
        nice = -5;
        return true;
    case process::HIGH_PRIORITY_CLASS:
        nice = -10;
        return true;
    case process::REALTIME_PRIORITY_CLASS:
        nice = -20;
        return true;
    default:
        return false;
    }
}

// Appends the distinct executable mapping paths that read delivers, in library form, until modules
// holds maxModules. Because executable is seeded into seen, its own mappings are never added.
// Paths are compared after the deleted mark is removed, so a replaced file and its old mapping
// count once.
void collectModules(const ChunkReader& read, const std::string& executable, std::vector<std::string>& modules,
                    size_t maxModules, size_t chunkSize, size_t lineLimit)
{
    if (modules.size() >= maxModules)
    {
        return;
    }
    std::unordered_set<std::string> seen;
    seen.insert(executable);
    std::unique_ptr<char[]> buffer(new char[chunkSize]);
    size_t held = 0;
    bool skipping = false; // inside a line too long to be the kernel's
    std::string path;
    while (modules.size() < maxModules)
    {
        // Reads in after the held bytes, the unfinished line carried over from the previous chunk.
        const long got = read(buffer.get() + held, chunkSize - held);
        if (got <= 0)
        {
            break;
        }
        const char* end = buffer.get() + held + got;
        const char* line = buffer.get();
        while (modules.size() < maxModules)
        {
            const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
            if (lineEnd == nullptr)
            {
                break;
            }
            bool executableMapping = false;
            // While skipping, this line is the tail of an overlong one and is dropped unparsed.
            if (!skipping && parseMapsLine(line, static_cast<size_t>(lineEnd - line), executableMapping, path) &&
                executableMapping && !path.empty())
            {
                std::string native = withoutDeletedMark(path);
                if (seen.insert(native).second)
                {
                    modules.push_back(fs::toLibraryPath(native));
                }
            }
            skipping = false;
            line = lineEnd + 1;
        }
        // Keeps the unfinished tail for the next read. A tail longer than lineLimit is thrown
        // away, and skipping drops the rest of that line up to its newline.
        held = static_cast<size_t>(end - line);
        if (held > lineLimit)
        {
            held = 0;
            skipping = true;
        }
        else
        {
            std::memmove(buffer.get(), line, held);
        }
    }
}
} // namespace internal

namespace process
{
// Each NUL ends one argument. A trailing NUL adds no empty entry, and a last piece without a NUL
// is still kept, so "a\0\0b\0" gives "a", "" and "b". A size of 0 gives no arguments.
std::vector<std::string> splitArgumentBlock(const char* data, size_t size)
{
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start < size)
    {
        const void* nul = std::memchr(data + start, '\0', size - start);
        const size_t end = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - data) : size;
        arguments.emplace_back(data + start, end - start);
        start = end + 1;
    }
    return arguments;
}
} // namespace process
} // namespace platform
} // namespace QELLIB
