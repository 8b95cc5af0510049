#pragma once
// ASCII classification and case for the library's parsers of protocol, file and command texts.
// Locale-independent: what the "C" locale's <cctype> answers, whatever locale the application set.
// A byte from 0x80 on (a negative char) is no letter, digit or space, and keeps its case.

#include <cstddef>

namespace QELLIB
{
namespace ascii
{
// '0' to '9'.
constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
// '0' to '9', 'a' to 'f', 'A' to 'F'.
constexpr bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// 'a' to 'z', 'A' to 'Z'.
constexpr bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// A letter or a digit.
constexpr bool isLetterOrDigit(char c)
{
    return isLetter(c) || isDigit(c);
}
// Space and tab, as isblank.
constexpr bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
// Space, tab, '\n', '\v', '\f' and '\r', as isspace.
constexpr bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
// 'A' to 'Z' lowered; any other byte as it is.
constexpr char toLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// 'a' to 'z' raised; any other byte as it is.
constexpr char toUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// The value of a hexadecimal digit, 0 to 15; -1 for any other byte.
constexpr int hexValue(char c)
{
    return isDigit(c) ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Whether the length bytes at text are the zero-ended word, ASCII letters of either case alike.
// A zero byte within the length matches nothing of the word.
constexpr bool equalsIgnoreCase(const char* text, std::size_t length, const char* word)
{
    std::size_t i = 0;
    for (; i < length; ++i)
    {
        if (word[i] == '\0' || toLower(text[i]) != toLower(word[i]))
        {
            return false;
        }
    }
    return word[i] == '\0';
}
} // namespace ascii
} // namespace QELLIB
