// Runs any bytes, line by line, through the layer's user-dirs.dirs line parser. A line it accepts
// must give a key of letters, digits and '_' and an absolute path without a NUL or a trailing '/',
// and writing the pair back as KEY="path" must parse to the same pair. Any mismatch aborts, so the
// fuzzer reports it like a crash.
//
// Input: lines separated by '\n'; the first byte of the input picks the home folder (a plain one,
// the root, or none).

#include "internal/qelPlatformXdg.h"

#include <cstddef>
#include <cstdint>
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

bool isKeyByte(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

void parseLine(const char* data, size_t size, const std::string& home)
{
    // A copy of exactly size bytes, so the sanitizer sees any read beyond them.
    std::unique_ptr<char[]> line(new char[size == 0 ? 1 : size]);
    if (size > 0)
    {
        std::memcpy(line.get(), data, size);
    }
    std::string key;
    std::string path;
    if (!platform::internal::parseUserDirsLine(line.get(), size, home, key, path))
    {
        return;
    }
    check(!key.empty());
    for (char c : key)
    {
        check(isKeyByte(c));
    }
    check(!path.empty() && path[0] == '/' && path.find('\0') == std::string::npos);
    check(path == "/" || path.back() != '/');

    std::string again = key + "=\"";
    for (char c : path)
    {
        if (c == '"' || c == '\\')
        {
            again += '\\';
        }
        again += c;
    }
    again += '"';
    std::string rereadKey;
    std::string rereadPath;
    check(platform::internal::parseUserDirsLine(again.data(), again.size(), "", rereadKey, rereadPath));
    check(rereadKey == key && rereadPath == path);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    static const std::string homes[] = {"/home/fuzz", "/", ""};
    const std::string& home = homes[data[0] % 3];
    const char* text = reinterpret_cast<const char*>(data) + 1;
    const size_t length = size - 1;
    size_t start = 0;
    while (start <= length)
    {
        const void* newline = std::memchr(text + start, '\n', length - start);
        const size_t end = newline != nullptr ? static_cast<size_t>(static_cast<const char*>(newline) - text) : length;
        parseLine(text + start, end - start, home);
        start = end + 1;
    }
    return 0;
}
