#include "qelUrlEncoderDecoder.h"

#include "qelTestSpawn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using QELLIB::qelString;
using QELLIB::net::qelUrlEncoderDecoder;

namespace
{
const char SAFE_CHARACTERS[] = "-._~:/?#[]@!$&'()*+,;=";

std::string str(const qelString& text)
{
    return std::string(text.c_str(), text.size());
}

std::string hexOf(const std::string& bytes)
{
    std::string text;
    char digits[4];
    for (unsigned char byte : bytes)
    {
        std::snprintf(digits, sizeof digits, "%02x ", unsigned{byte});
        text += digits;
    }
    return text;
}

// Python's urllib.parse.quote of each byte 0 to 255 with the same safe characters, one line each.
std::vector<std::string> pythonQuotes()
{
    const char* script = "import sys, urllib.parse\n"
                         "for b in range(256):\n"
                         "    print(urllib.parse.quote(bytes([b]), safe=sys.argv[1]))\n";
    qeltest::SpawnedProgram python({"timeout", "60", "python3", "-c", script, SAFE_CHARACTERS});
    std::string output;
    python.readToEnd(output);
    EXPECT_TRUE(python.exitedCleanly());
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
    {
        lines.push_back(line);
    }
    return lines;
}
} // namespace

TEST(qelUrlEncoderDecoderTest, EncodesAsPythonQuotes)
{
    const std::vector<std::string> quotes = pythonQuotes();
    ASSERT_EQ(256u, quotes.size());
    std::string all;
    std::string allQuoted;
    for (int byte = 0; byte < 256; ++byte)
    {
        SCOPED_TRACE(byte);
        const char c = static_cast<char>(byte);
        qelUrlEncoderDecoder::EscapedCharacterString escaped;
        qelUrlEncoderDecoder::escapeCharacter(c, escaped);
        const bool valid = quotes[byte].size() == 1;
        EXPECT_EQ(valid, qelUrlEncoderDecoder::isValidUrlCharacter(c));
        if (!valid)
        {
            EXPECT_EQ(quotes[byte], std::string(escaped));
        }
        if (byte == 0)
        {
            continue; // a text ends at its NUL
        }
        const char text[2] = {c, '\0'};
        EXPECT_EQ(quotes[byte], str(qelUrlEncoderDecoder::encode(text)));
        all += c;
        allQuoted += quotes[byte];
    }
    EXPECT_EQ(allQuoted, str(qelUrlEncoderDecoder::encode(all.c_str())));
}

TEST(qelUrlEncoderDecoderTest, Encodes)
{
    struct Case
    {
        const char* text;
        const char* encoded;
    };
    const Case cases[] = {
        {"a b%/", "a%20b%25/"},
        {"\xE9", "%E9"},
        {"", ""},
        {"AZaz09-._~:/?#[]@!$&'()*+,;=", "AZaz09-._~:/?#[]@!$&'()*+,;="},
        {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"\x01\x7F\x80\xFF", "%01%7F%80%FF"},
        {"caf\xC3\xA9 au lait", "caf%C3%A9%20au%20lait"},
        {"%25", "%2525"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.encoded, str(qelUrlEncoderDecoder::encode(c.text)));
    }
    EXPECT_EQ("", str(qelUrlEncoderDecoder::encode(nullptr)));
}

// char is signed here: bytes of 128 and above must come out as two digits and never index below a table.
TEST(qelUrlEncoderDecoderTest, HighBytesAreUnsigned)
{
    for (int byte = 128; byte < 256; ++byte)
    {
        SCOPED_TRACE(byte);
        const char c = static_cast<char>(byte);
        struct
        {
            char before[4];
            qelUrlEncoderDecoder::EscapedCharacterString escaped;
            char after[8];
        } guarded;
        std::memset(&guarded, 'x', sizeof guarded);
        qelUrlEncoderDecoder::escapeCharacter(c, guarded.escaped);
        char expected[8];
        std::snprintf(expected, sizeof expected, "%%%02X", static_cast<unsigned>(byte));
        EXPECT_EQ(std::string(expected), std::string(guarded.escaped));
        EXPECT_EQ('\0', guarded.escaped[3]);
        EXPECT_EQ(std::string(4, 'x'), std::string(guarded.before, 4));
        EXPECT_EQ(std::string(8, 'x'), std::string(guarded.after, 8));
        EXPECT_FALSE(qelUrlEncoderDecoder::isValidUrlCharacter(c));
        EXPECT_EQ(c, qelUrlEncoderDecoder::unescapeCharacter(guarded.escaped));
    }
}

TEST(qelUrlEncoderDecoderTest, Decodes)
{
    struct Case
    {
        const char* text;
        std::string decoded;
    };
    const Case cases[] = {
        {"%41%2f%2F", "A//"},
        {"%2541", "%41"},
        {"%2525", "%25"},
        {"100%", "100%"},
        {"100%4", "100%4"},
        {"%", "%"},
        {"%%", "%%"},
        {"a%20b", "a b"},
        {"%E9%e9", "\xE9\xE9"},
        {"a+b", "a+b"},
        {"", ""},
        {"plain", "plain"},
        // A decoded NUL leaves nothing.
        {"%00", ""},
        {"a%00b", "ab"},
        // Invalid escapes count arithmetically: letters by their place in the alphabet, others by code.
        {"%gG", "\x10"},       // 16 * 16 + 16 = 272
        {"x%G0y", "xy"},       // 16 * 16 + 0 = 256, a NUL
        {"%zz", "S"},          // 35 * 16 + 35 = 595 = 83
        {"%%%", "u"},          // 37 * 16 + 37 = 629 = 117
        {"%+1", "\xB1"},       // 43 * 16 + 1 = 689 = 177
        {"%\xFF\xFF", "\xEF"}, // 255 * 16 + 255 = 4335 = 239
        {"%\x80"
         "0",
         ""}, // 128 * 16 + 0 = 2048, a NUL
        {"%100", "\x10"
                 "0"},
        {"%41%", "A%"},
        {"%41%4", "A%4"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hexOf(c.decoded), hexOf(str(qelUrlEncoderDecoder::decode(c.text))));
    }
    EXPECT_EQ("", str(qelUrlEncoderDecoder::decode(nullptr)));
}

TEST(qelUrlEncoderDecoderTest, UnescapesCharacters)
{
    struct Case
    {
        qelUrlEncoderDecoder::EscapedCharacterString escaped;
        int byte;
    };
    const Case cases[] = {
        {"%41", 0x41}, {"%ff", 0xFF}, {"%FF", 0xFF}, {"%0a", 0x0A}, {"%A0", 0xA0},
        {"%00", 0},    {"%g0", 0},    {"%z9", 0x39}, {"% 1", 0x01}, {"%~~", (126 * 16 + 126) % 256},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(c.byte, static_cast<unsigned char>(qelUrlEncoderDecoder::unescapeCharacter(c.escaped)));
    }
    // Every escape made by escapeCharacter gives its byte back.
    for (int byte = 0; byte < 256; ++byte)
    {
        SCOPED_TRACE(byte);
        qelUrlEncoderDecoder::EscapedCharacterString escaped;
        qelUrlEncoderDecoder::escapeCharacter(static_cast<char>(byte), escaped);
        EXPECT_EQ(byte, static_cast<unsigned char>(qelUrlEncoderDecoder::unescapeCharacter(escaped)));
    }
}

TEST(qelUrlEncoderDecoderTest, DecodeUndoesEncode)
{
    std::string text;
    for (int round = 0; round < 3; ++round)
    {
        for (int byte = 1; byte < 256; ++byte)
        {
            text += static_cast<char>(byte);
        }
    }
    text += "%%41%";
    const qelString encoded = qelUrlEncoderDecoder::encode(text.c_str());
    EXPECT_EQ(hexOf(text), hexOf(str(qelUrlEncoderDecoder::decode(encoded.c_str()))));
}

TEST(qelUrlEncoderDecoderTest, ValueWithoutData)
{
    qelUrlEncoderDecoder coder;
    qelUrlEncoderDecoder copy(coder);
    copy = coder;
    qelUrlEncoderDecoder& self = copy;
    copy = self;
    EXPECT_EQ("a%20b", str(copy.encode("a b")));
}
