// The one wildcard matcher of the layer, for the folder search and the shell stand-in alike.
#pragma once

#include <cstddef>
#include <string>

namespace QELLIB
{
namespace platform
{
namespace internal
{
// '*' any run of bytes, '?' one byte, any other byte itself; "*.*" matches every name, also one
// without a dot, as a Windows search has it.
inline bool matchesWildcard(const std::string& pattern, const char* name)
{
    if (pattern == "*.*")
    {
        return true;
    }
    size_t p = 0;
    size_t n = 0;
    size_t star = std::string::npos;
    size_t mark = 0;
    while (name[n] != '\0')
    {
        // A '*' is a wildcard even where the name holds one.
        if (p < pattern.size() && pattern[p] == '*')
        {
            star = p++;
            mark = n;
        }
        else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n]))
        {
            ++p;
            ++n;
        }
        else if (star != std::string::npos)
        {
            p = star + 1;
            n = ++mark;
        }
        else
        {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
    {
        ++p;
    }
    return p == pattern.size();
}

inline bool hasWildcard(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}
} // namespace internal
} // namespace platform
} // namespace QELLIB
