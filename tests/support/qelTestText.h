#pragma once
// Texts as the library's text-mode files hold them.

#include <string>

namespace qeltest
{
// The bytes a text-mode write leaves in a file: each LF becomes CR LF, nothing else changes.
inline std::string withCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text)
    {
        if (c == '\n')
        {
            out += '\r';
        }
        out += c;
    }
    return out;
}
} // namespace qeltest
