#include "qelGuardedText.h"
#include "qelStringConverter.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace QELLIB;
using C = qelStringConverter;

namespace
{
std::string bytesOf(const qelString& text)
{
    return std::string(text.c_str(), text.size());
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// What a writer of XML relies on: no markup, and every '&' begins an entity or a well-formed
// hexadecimal reference. Empty when the text keeps to that, else what breaks it.
std::string markupFault(const std::string& xml)
{
    for (std::size_t i = 0; i < xml.size(); ++i)
    {
        if (xml[i] == '<' || xml[i] == '>')
        {
            return "markup at " + std::to_string(i);
        }
        if (xml[i] != '&')
        {
            continue;
        }
        bool entity = false;
        for (const char* name : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
        {
            entity = entity || xml.compare(i, std::string(name).size(), name) == 0;
        }
        if (!entity)
        {
            std::size_t k = i + 3;
            if (xml.compare(i, 3, "&#x") != 0 || k >= xml.size() || !isHexDigit(xml[k]))
            {
                return "bare '&' at " + std::to_string(i);
            }
            while (k < xml.size() && isHexDigit(xml[k]))
            {
                ++k;
            }
            if (k >= xml.size() || xml[k] != ';')
            {
                return "unterminated reference at " + std::to_string(i);
            }
        }
    }
    return "";
}

struct XmlCase
{
    const char* text;
    const char* expected;
};
} // namespace

TEST(qelStringConverterToXML, EscapesTheSpecialBytes)
{
    const XmlCase cases[] = {
        {"a<b & 'c'", "a&lt;b &amp; &apos;c&apos;"},
        {"\"x\" > y", "&quot;x&quot; &gt; y"},
        {"\t", "&#x09;"},
        {"\n", "&#x0A;"},
        {"\r\x01\x1F", "&#x0D;&#x01;&#x1F;"},
        {" \x7F\x80\xE9\xFF", " \x7F\x80\xE9\xFF"}, // only bytes below 32 become references
        {"", ""},
        {"plain text", "plain text"},
        // A well-formed hexadecimal reference passes whole; anything else starting with '&' does not.
        {"&#x41;", "&#x41;"},
        {"&#xe9aF;", "&#xe9aF;"},
        {"&#x0000000041;", "&#x0000000041;"},
        {"&#x41;&#x42;", "&#x41;&#x42;"},
        {"&&#x41;;", "&amp;&#x41;;"},
        {"&#x<script>;", "&amp;#x&lt;script&gt;;"},
        {"&#x41<b>;", "&amp;#x41&lt;b&gt;;"},
        {"&#x;", "&amp;#x;"},
        {"&#x41", "&amp;#x41"},
        {"&#x", "&amp;#x"},
        {"&#", "&amp;#"},
        {"&", "&amp;"},
        {"&#xG1;", "&amp;#xG1;"},
        {"&#x4G;", "&amp;#x4G;"},
        {"&#X41;", "&amp;#X41;"},
        {"&#65;", "&amp;#65;"},
        {"&amp;", "&amp;amp;"},
        {"&#x4 1;", "&amp;#x4 1;"},
    };
    for (const XmlCase& c : cases)
    {
        EXPECT_EQ(std::string(c.expected), bytesOf(C::toXML(c.text))) << c.text;
        EXPECT_EQ(std::string(c.expected), bytesOf(C::toXML(qelString(c.text)))) << c.text;
        EXPECT_EQ("", markupFault(bytesOf(C::toXML(c.text)))) << c.text;
    }
    EXPECT_EQ("", bytesOf(C::toXML(static_cast<const char*>(nullptr))));
}

TEST(qelStringConverterToXML, NeverLetsMarkupThrough)
{
    // Texts dense in the bytes that matter, so references of every shape come up.
    const std::string alphabet = "&#x;<>\"'aF09 \t";
    std::mt19937 random(11);
    for (int i = 0; i < 20000; ++i)
    {
        std::string text;
        const int length = 1 + static_cast<int>(random() % 16);
        for (int k = 0; k < length; ++k)
        {
            text += random() % 8 == 0 ? static_cast<char>(1 + random() % 255) : alphabet[random() % alphabet.size()];
        }
        const std::string xml = bytesOf(C::toXML(text.c_str()));
        ASSERT_EQ("", markupFault(xml)) << text << " -> " << xml;
    }
}

TEST(qelStringConverterFromXML, DecodesCharacterData)
{
    const XmlCase cases[] = {
        {"  a &amp; b  ", "a & b"},
        {"x<y", "x"},
        {"&lt;tag&gt;", "<tag>"},
        {"&quot;&apos;", "\"'"},
        {"&#65;&#x42;", "AB"},
        {"&#xE9;", "\xC3\xA9"},
        {"a \t\r\n b", "a b"},
        {"   ", ""},
        {"plain", "plain"},
        // A section is given back whole, its content unchanged, also when it is not closed.
        {"<![CDATA[a<b]]>rest", "<![CDATA[a<b]]>"},
        {"<![CDATA[  a &amp; b ]]>", "<![CDATA[  a &amp; b ]]>"},
        {"<![CDATA[abc", "<![CDATA[abc]]>"},
        {"<![CDATA[", "<![CDATA[]]>"},
        // Only a text that begins exactly so is a section; other text stops before the '<'.
        {" <![CDATA[x]]>", ""},
        {"ab<![CDATA[x]]>", "ab"},
        // A malformed reference carrying markup: the markup is not decoded into the result.
        {"&#x<script>;", ""},
        // A UTF-8 lead byte just before the '<' does not carry the markup along with it.
        {"\xC3<b", "\xC3"},
        {"\xF0<<<x", "\xF0"},
        {"\xE3\xE3<!", "\xE3\xE3"},
        {"", ""},
    };
    for (const XmlCase& c : cases)
    {
        EXPECT_EQ(std::string(c.expected), bytesOf(C::fromXML(c.text))) << c.text;
        EXPECT_EQ(std::string(c.expected), bytesOf(C::fromXML(qelString(c.text)))) << c.text;
    }
}

// TinyXML aborts the process on an empty text, so reaching the end of this test shows that the
// converter answers these itself.
TEST(qelStringConverterFromXML, EmptyTextNeverReachesTheParser)
{
    EXPECT_EQ("", bytesOf(C::fromXML("")));
    EXPECT_EQ("", bytesOf(C::fromXML(qelString())));
    EXPECT_EQ("", bytesOf(C::fromXML(static_cast<const char*>(nullptr))));
    qelString nulFirst('\0'); // one byte, but the text before it is empty
    nulFirst += "x";
    EXPECT_EQ("", bytesOf(C::fromXML(nulFirst)));
}

TEST(qelStringConverterFromXML, UndoesToXML)
{
    // Printable ASCII without spaces (condensed) and without '#' ("&#x41;" passes toXML as is).
    std::mt19937 random(3);
    for (int i = 0; i < 5000; ++i)
    {
        std::string text;
        const int length = 1 + static_cast<int>(random() % 24);
        for (int k = 0; k < length; ++k)
        {
            char c = static_cast<char>('!' + random() % 94);
            text += c == '#' ? 'x' : c;
        }
        ASSERT_EQ(text, bytesOf(C::fromXML(C::toXML(text.c_str())))) << text;
    }
}

// ---- the end of the input ----

namespace
{
// Endings that invite a look beyond: cut UTF-8 sequences, cut references and sections, cut
// exponents and signs.
const char* const CUT_ENDINGS[] = {
    "ab\xD7",      "\xF0",          "x\xF4\x8F", "\xEF\xBB", "&",   "&#", "&#x", "&#x41", "&#65", "&am", "a &l",
    "<![CDATA[ab", "<![CDATA[ab]]", "<![CDATA",  "1e",       "1e+", "-",  "+.",  "  ",    "\xC3", "a\"", "&#x<",
};

void readEverything(const char* text)
{
    (void)C::fromXML(text);
    (void)C::toXML(text);
    (void)C::toCSV(text);
    (void)C::isNumeric(text);
    (void)C::toUInt8(text);
    (void)C::toSInt16(text);
    (void)C::toUInt32(text);
    (void)C::toSInt64(text);
    (void)C::toFloat32(text);
    (void)C::toFloat64(text);
    (void)C::formatMatch(text, text);
    (void)C::toHex(text);
    (void)C::toUnicode(text);
}
} // namespace

TEST(qelStringConverterInputEnd, TextsAreReadNoFurtherThanTheirNul)
{
    qeltest::GuardedText guarded;
    ASSERT_TRUE(guarded.ready());
    for (const char* ending : CUT_ENDINGS)
    {
        const char* text = guarded.placeBytes(std::string(ending) + '\0');
        EXPECT_EXIT(
            {
                readEverything(text);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << "text ending in " << C::toHex(ending).c_str();
    }
}

TEST(qelStringConverterInputEnd, UnicodeIsReadNoFurtherThanItsZeroUnit)
{
    qeltest::GuardedText guarded;
    ASSERT_TRUE(guarded.ready());
    const uint8* units = reinterpret_cast<const uint8*>(guarded.placeBytes(std::string("\x41\x00\x42\x00\x00\x00", 6)));
    EXPECT_EXIT(std::_Exit(C::fromUnicodeString(units) == "AB" ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
