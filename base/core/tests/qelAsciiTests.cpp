/*
 * Tests the ASCII helpers against the classic "C" locale. The character classes, case mapping and
 * hexValue are compared for all 256 byte values, and equalsIgnoreCase is checked over a table of
 * texts, lengths and words. A static_assert also requires the helpers to work in constant
 * expressions.
 */
#include "internal/qelAscii.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <locale>
#include <string>

using namespace QELLIB;

// The build fails if any of these three helpers can no longer be evaluated at compile time.
static_assert(ascii::toUpper('q') == 'Q' && ascii::hexValue('F') == 15 && ascii::equalsIgnoreCase("Md5", 3, "md5"),
              "usable in constant expressions");

namespace
{
const std::ctype<char>& classic()
{
    return std::use_facet<std::ctype<char>>(std::locale::classic());
}

std::string byteName(int byte)
{
    return "byte " + std::to_string(byte);
}
} // namespace

// Every byte value, negative chars included, against the "C" locale's own table, which does not
// depend on the locale the process runs in.
TEST(qelAscii, ClassesMatchTheClassicLocaleForEveryByte)
{
    struct Class
    {
        const char* name;
        bool (*ours)(char);
        std::ctype_base::mask mask;
    };
    const Class classes[] = {
        {"isDigit", ascii::isDigit, std::ctype_base::digit},
        {"isHexDigit", ascii::isHexDigit, std::ctype_base::xdigit},
        {"isLetter", ascii::isLetter, std::ctype_base::alpha},
        {"isLetterOrDigit", ascii::isLetterOrDigit, std::ctype_base::alnum},
        {"isBlank", ascii::isBlank, std::ctype_base::blank},
        {"isSpace", ascii::isSpace, std::ctype_base::space},
    };
    for (const Class& tested : classes)
    {
        SCOPED_TRACE(tested.name);
        for (int byte = 0; byte < 256; ++byte)
        {
            const char c = static_cast<char>(byte);
            SCOPED_TRACE(byteName(byte));
            // The two nested traces make a failure report both the function and the byte.
            EXPECT_EQ(classic().is(tested.mask, c), tested.ours(c));
        }
    }
}

TEST(qelAscii, CaseAndHexValueMatchTheClassicLocaleForEveryByte)
{
    for (int byte = 0; byte < 256; ++byte)
    {
        const char c = static_cast<char>(byte);
        SCOPED_TRACE(byteName(byte));
        EXPECT_EQ(classic().tolower(c), ascii::toLower(c));
        EXPECT_EQ(classic().toupper(c), ascii::toUpper(c));
        // The expected value comes from the locale's xdigit class and std::stoi in base 16: 'F'
        // gives 15, and a byte that is not a hex digit, such as 'g', must give -1.
        const int expected = classic().is(std::ctype_base::xdigit, c) ? std::stoi(std::string(1, c), nullptr, 16) : -1;
        EXPECT_EQ(expected, ascii::hexValue(c));
    }
}

TEST(qelAscii, EqualsIgnoreCaseComparesTheLengthWithTheWholeWord)
{
    struct Case
    {
        const char* text;
        std::size_t length;
        const char* word;
        bool equal;
    };
    // The length counts bytes of text only, while the word is read up to its terminator. Equality
    // therefore needs length == strlen(word) and matching bytes: "chunked;" with length 7 matches
    // "chunked", but "abc" with length 0 does not match "abc". Only the ASCII letters fold, so the
    // Latin-1 pairs differ except where the bytes above 0x7F are identical.
    const Case cases[] = {
        {"chunked", 7, "chunked", true},
        {"ChUnKeD", 7, "chunked", true},
        {"http/1.0", 8, "HTTP/1.0", true},
        {"chunked;", 7, "chunked", true}, // bytes past the length are not read
        {"", 0, "", true},
        {"chunke", 6, "chunked", false},
        {"chunked", 7, "chunk", false},
        {"abc", 0, "abc", false},
        {"a\0c", 3, "abc", false},
        {"abc", 3, "a", false},
        // Bytes 0x20 apart that are no ASCII letters stay different.
        {"[", 1, "{", false},
        {"@", 1, "`", false},
        {"\xC0", 1, "\xE0", false},
        {"\xE9t\xE9", 3, "\xC9T\xC9", false},
        {"\xE9t\xE9", 3, "\xE9T\xE9", true},
    };
    for (const Case& c : cases)
    {
        // The trace prints exactly length bytes of text, so an embedded null is shown as it is
        // passed.
        SCOPED_TRACE(std::string(c.text, c.length) + " / " + c.word);
        EXPECT_EQ(c.equal, ascii::equalsIgnoreCase(c.text, c.length, c.word));
    }
}
