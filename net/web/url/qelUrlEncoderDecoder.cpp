#include "qelUrlEncoderDecoder.h"

#include <cstring>
#include <string>

namespace QELLIB
{
namespace net
{
namespace
{
const char HEX_DIGITS[] = "0123456789ABCDEF";

// One flag per byte value: looked up with the byte taken unsigned, never a negative index.
struct ValidCharacters
{
    bool valid[256];

    constexpr ValidCharacters() : valid{}
    {
        for (int c = 'A'; c <= 'Z'; ++c)
        {
            valid[c] = true;
            valid[c - 'A' + 'a'] = true;
        }
        for (int c = '0'; c <= '9'; ++c)
        {
            valid[c] = true;
        }
        for (const char* p = "-._~:/?#[]@!$&'()*+,;="; *p != '\0'; ++p)
        {
            valid[static_cast<unsigned char>(*p)] = true;
        }
    }
};

constexpr ValidCharacters VALID; // built at compile time: usable from any static initialiser

unsigned digitValue(char c)
{
    const unsigned byte = static_cast<unsigned char>(c);
    if (byte >= '0' && byte <= '9')
    {
        return byte - '0';
    }
    if (byte >= 'a' && byte <= 'z')
    {
        return byte - 'a' + 10;
    }
    if (byte >= 'A' && byte <= 'Z')
    {
        return byte - 'A' + 10;
    }
    // Any other character counts by its code; the result is taken modulo 256, where the signed and
    // the unsigned reading of a byte agree.
    return byte;
}

unsigned char unescapePair(char high, char low)
{
    return static_cast<unsigned char>((digitValue(high) * 16 + digitValue(low)) & 0xFFu);
}
} // namespace

qelUrlEncoderDecoder::qelUrlEncoderDecoder() = default;

qelUrlEncoderDecoder::qelUrlEncoderDecoder(const qelUrlEncoderDecoder&)
{
}

qelUrlEncoderDecoder::~qelUrlEncoderDecoder() = default;

qelUrlEncoderDecoder& qelUrlEncoderDecoder::operator=(const qelUrlEncoderDecoder&)
{
    return *this;
}

qelString qelUrlEncoderDecoder::encode(const char* text)
{
    if (text == nullptr || *text == '\0')
    {
        return qelString();
    }
    const bool* valid = VALID.valid;
    const std::size_t length = std::strlen(text);
    // Sized once: each escaped byte takes two more characters.
    std::size_t escapes = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        escapes += valid[static_cast<unsigned char>(text[i])] ? 0 : 1;
    }
    if (escapes == 0)
    {
        return qelString(text);
    }
    std::string out(length + 2 * escapes, '\0');
    char* o = &out[0];
    for (std::size_t i = 0; i < length; ++i)
    {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (valid[byte])
        {
            *o++ = static_cast<char>(byte);
        }
        else
        {
            o[0] = '%';
            o[1] = HEX_DIGITS[byte >> 4];
            o[2] = HEX_DIGITS[byte & 0x0F];
            o += 3;
        }
    }
    return qelString::extractString(out.data(), static_cast<uint32>(out.size()));
}

qelString qelUrlEncoderDecoder::decode(const char* text)
{
    if (text == nullptr || *text == '\0')
    {
        return qelString();
    }
    const std::size_t length = std::strlen(text);
    const char* percent = static_cast<const char*>(std::memchr(text, '%', length));
    if (percent == nullptr)
    {
        return qelString(text);
    }
    // Never longer than the text; a decoded NUL leaves nothing, so the result holds no NUL.
    std::string out(length, '\0');
    char* o = &out[0];
    std::size_t copied = static_cast<std::size_t>(percent - text);
    std::memcpy(o, text, copied);
    o += copied;
    std::size_t i = copied;
    while (i < length)
    {
        if (text[i] == '%' && length - i >= 3)
        {
            const unsigned char byte = unescapePair(text[i + 1], text[i + 2]);
            if (byte != 0)
            {
                *o++ = static_cast<char>(byte);
            }
            i += 3;
        }
        else
        {
            *o++ = text[i++];
        }
    }
    return qelString::extractString(out.data(), static_cast<uint32>(o - out.data()));
}

bool qelUrlEncoderDecoder::isValidUrlCharacter(const char& c)
{
    return VALID.valid[static_cast<unsigned char>(c)];
}

void qelUrlEncoderDecoder::escapeCharacter(const char& c, EscapedCharacterString& escaped)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    escaped[0] = '%';
    escaped[1] = HEX_DIGITS[byte >> 4];
    escaped[2] = HEX_DIGITS[byte & 0x0F];
    escaped[3] = '\0';
}

char qelUrlEncoderDecoder::unescapeCharacter(const EscapedCharacterString& escaped)
{
    return static_cast<char>(unescapePair(escaped[1], escaped[2]));
}
} // namespace net
} // namespace QELLIB
