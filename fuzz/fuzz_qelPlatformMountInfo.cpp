// Runs any bytes, line by line, through the layer's mountinfo line parser. A line it accepts must
// give sound fields, and writing those fields back as the kernel would (octal escapes) must parse to
// the same mount. Any mismatch aborts, so the fuzzer reports it like a crash.
//
// Input: lines separated by '\n'; each line is also parsed with a size one byte short, so a read
// past the given size shows under the address sanitizer.

#include "internal/qelPlatformMountInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace QELLIB;
using platform::internal::MountInfo;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

std::string escaped(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
    {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\')
        {
            out += '\\';
            out += static_cast<char>('0' + (c >> 6));
            out += static_cast<char>('0' + ((c >> 3) & 7));
            out += static_cast<char>('0' + (c & 7));
        }
        else
        {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void parseLine(const char* data, size_t size)
{
    // A copy of exactly size bytes, so the sanitizer sees any read beyond them.
    std::unique_ptr<char[]> line(new char[size == 0 ? 1 : size]);
    if (size > 0)
    {
        std::memcpy(line.get(), data, size);
    }
    MountInfo mount;
    if (!platform::internal::parseMountInfoLine(line.get(), size, mount))
    {
        return;
    }
    check(!mount.root.empty() && !mount.mountPoint.empty() && !mount.fileSystem.empty());
    for (const std::string* field : {&mount.root, &mount.mountPoint, &mount.fileSystem, &mount.source})
    {
        check(field->find('\0') == std::string::npos);
    }
    platform::internal::driveTypeOfFileSystem(mount.fileSystem);

    const std::string again = "1 1 " + std::to_string(mount.major) + ":" + std::to_string(mount.minor) + " " +
                              escaped(mount.root) + " " + escaped(mount.mountPoint) + " rw - " +
                              escaped(mount.fileSystem) + " " + escaped(mount.source) + " rw";
    MountInfo reread;
    check(platform::internal::parseMountInfoLine(again.data(), again.size(), reread));
    check(reread.major == mount.major && reread.minor == mount.minor && reread.root == mount.root &&
          reread.mountPoint == mount.mountPoint && reread.fileSystem == mount.fileSystem &&
          reread.source == mount.source);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    while (start <= size)
    {
        const void* newline = std::memchr(text + start, '\n', size - start);
        const size_t end = newline != nullptr ? static_cast<size_t>(static_cast<const char*>(newline) - text) : size;
        parseLine(text + start, end - start);
        if (end > start)
        {
            parseLine(text + start, end - start - 1);
        }
        start = end + 1;
    }
    return 0;
}
