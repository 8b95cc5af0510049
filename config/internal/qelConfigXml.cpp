#include "internal/qelConfigXml.h"

#include "internal/qelAscii.h"

#include <tinyxml.h>

#include <cstring>
#include <vector>

namespace QELLIB
{
namespace config
{
namespace internal
{
namespace
{
// A UTF-8 lead byte makes TinyXML step up to 4 bytes without looking for the end: the text's own
// NUL plus 4 more stop it, as for qelStringConverter::fromXML.
constexpr std::size_t PARSE_PADDING = 5;

// The first code point that stands for a byte: U+F700 + byte, for the bytes 0x80 to 0xFF.
constexpr uint32 BYTE_CHARACTERS = 0xF700;

bool isContinuation(uint8 byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

// The length of the well-formed UTF-8 sequence at p, or 0 when none starts there. Reads no byte
// past a NUL, which is never a continuation.
std::size_t sequenceLength(const uint8* p)
{
    const uint8 lead = p[0];
    if (lead < 0x80)
    {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        return isContinuation(p[1]) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF)
    {
        const uint8 low = lead == 0xE0 ? 0xA0 : 0x80;
        const uint8 high = lead == 0xED ? 0x9F : 0xBF;
        return p[1] >= low && p[1] <= high && isContinuation(p[2]) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4)
    {
        const uint8 low = lead == 0xF0 ? 0x90 : 0x80;
        const uint8 high = lead == 0xF4 ? 0x8F : 0xBF;
        return p[1] >= low && p[1] <= high && isContinuation(p[2]) && isContinuation(p[3]) ? 4 : 0;
    }
    return 0;
}

// U+F780 to U+F7FF: the characters that stand for bytes.
bool isByteCharacter(const uint8* p)
{
    return p[0] == 0xEF && (p[1] == 0x9E || p[1] == 0x9F) && isContinuation(p[2]);
}

// U+FEFF, U+FFFE and U+FFFF, which TinyXML skips like white space where it skips white space: at
// the start of a text they are data, elsewhere (before the root, inside a tag) they stay for it.
bool isSkippedMark(const uint8* p, std::size_t length)
{
    return length == 3 && p[0] == 0xEF &&
           ((p[1] == 0xBB && p[2] == 0xBF) || (p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)));
}

bool isBlank(uint8 byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

void appendByteCharacter(std::string& out, uint8 byte)
{
    const uint32 character = BYTE_CHARACTERS + byte;
    out += static_cast<char>(0xE0 | (character >> 12));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
}

// TinyXML's skipping of white space, which in UTF-8 also skips byte-order marks and U+FFFE, U+FFFF.
std::size_t skipWhiteSpace(const std::string& text, std::size_t at)
{
    while (at < text.size())
    {
        if (text.compare(at, 3, "\xEF\xBB\xBF") == 0 || text.compare(at, 3, "\xEF\xBF\xBE") == 0 ||
            text.compare(at, 3, "\xEF\xBF\xBF") == 0)
        {
            at += 3;
        }
        else if (ascii::isSpace(text[at]))
        {
            ++at;
        }
        else
        {
            break;
        }
    }
    return at;
}

// TinyXML's name bytes: any byte from 127 on counts as a letter.
bool isNameStart(char c)
{
    const uint8 byte = static_cast<uint8>(c);
    return byte >= 127 || ascii::isLetter(c) || c == '_';
}

bool isNameByte(char c)
{
    return isNameStart(c) || ascii::isDigit(c) || c == '-' || c == '.' || c == ':';
}

bool startsWith(const std::string& text, std::size_t at, const char* prefix)
{
    return text.compare(at, std::strlen(prefix), prefix) == 0;
}

bool startsWithNoCase(const std::string& text, std::size_t at, const char* prefix)
{
    for (std::size_t k = 0; prefix[k] != '\0'; ++k)
    {
        const char c = at + k < text.size() ? text[at + k] : '\0';
        if (ascii::toLower(c) != prefix[k])
        {
            return false;
        }
    }
    return true;
}

// Walks the text as TinyXML's element parse does, by bytes (the parser text holds only
// well-formed UTF-8, whose multi-byte sequences hold no ASCII byte). Where TinyXML would fail the
// walk ends: nothing after that point is parsed.
class DepthCounter
{
public:
    DepthCounter(const std::string& text, uint32 limit) : mText(text), mLimit(limit), mAt(0), mDepth(0), mMax(0) {}

    uint32 run()
    {
        // The root's tag may hold white space after its '<'.
        skipSpace();
        if (byte(mAt) != '<')
        {
            return 0;
        }
        ++mAt;
        skipSpace();
        --mAt;
        while (element() && content())
        {
        }
        return mMax;
    }

private:
    char byte(std::size_t at) const { return at < mText.size() ? mText[at] : '\0'; }

    void skipSpace() { mAt = skipWhiteSpace(mText, mAt); }

    bool skipPast(const char* end)
    {
        const std::size_t found = mText.find(end, mAt);
        if (found == std::string::npos)
        {
            return false;
        }
        mAt = found + std::strlen(end);
        return true;
    }

    // Where TinyXML's reading of the reference at '&' ends, or npos where it fails. Its numeric
    // references take the first ';' and walk back to the nearest 'x' or '#': they may span a '<'
    // or a quote.
    std::size_t referenceEnd(std::size_t at) const
    {
        if (byte(at + 1) != '#' || byte(at + 2) == '\0')
        {
            return at + 1;
        }
        const bool hex = byte(at + 2) == 'x';
        if (hex && byte(at + 3) == '\0')
        {
            return std::string::npos;
        }
        const std::size_t semicolon = mText.find(';', at + (hex ? 3 : 2));
        if (semicolon == std::string::npos)
        {
            return std::string::npos;
        }
        for (std::size_t q = semicolon - 1; mText[q] != (hex ? 'x' : '#'); --q)
        {
            const char c = mText[q];
            if (!(hex ? ascii::isHexDigit(c) : ascii::isDigit(c)))
            {
                return std::string::npos;
            }
        }
        return semicolon + 1;
    }

    // Decoded text up to the byte end; false where TinyXML fails or the text ends first.
    bool skipText(char end)
    {
        for (;;)
        {
            const char c = byte(mAt);
            if (c == '\0')
            {
                return false;
            }
            if (c == end)
            {
                return true;
            }
            if (c == '&')
            {
                mAt = referenceEnd(mAt);
                if (mAt == std::string::npos)
                {
                    return false;
                }
            }
            else
            {
                ++mAt;
            }
        }
    }

    // An attribute: name, '=', quoted or bare value.
    bool attribute()
    {
        if (!isNameStart(byte(mAt)))
        {
            return false;
        }
        while (isNameByte(byte(mAt)))
        {
            ++mAt;
        }
        skipSpace();
        if (byte(mAt) != '=')
        {
            return false;
        }
        ++mAt;
        skipSpace();
        const char quote = byte(mAt);
        if (quote == '\'' || quote == '"')
        {
            ++mAt;
            if (!skipText(quote))
            {
                return false;
            }
            ++mAt;
            return true;
        }
        while (byte(mAt) != '\0' && !ascii::isSpace(byte(mAt)) && byte(mAt) != '/' && byte(mAt) != '>')
        {
            if (byte(mAt) == '\'' || byte(mAt) == '"')
            {
                return false;
            }
            ++mAt;
        }
        return true;
    }

    // An opening tag at '<': one level more, one less again for an empty-element tag. False when
    // the walk ends.
    bool element()
    {
        ++mDepth;
        if (mDepth > mMax)
        {
            mMax = mDepth;
        }
        if (mMax > mLimit)
        {
            return false;
        }
        ++mAt;
        while (isNameByte(byte(mAt)))
        {
            ++mAt;
        }
        for (;;)
        {
            skipSpace();
            const char c = byte(mAt);
            if (c == '\0')
            {
                return false;
            }
            if (c == '/')
            {
                if (byte(mAt + 1) != '>')
                {
                    return false;
                }
                mAt += 2;
                --mDepth;
                return mDepth > 0;
            }
            if (c == '>')
            {
                ++mAt;
                return true;
            }
            if (!attribute())
            {
                return false;
            }
        }
    }

    // The declaration's own attribute reading: quotes count only for its three known names.
    bool declaration()
    {
        mAt += 5;
        for (;;)
        {
            if (byte(mAt) == '\0')
            {
                return false;
            }
            if (byte(mAt) == '>')
            {
                ++mAt;
                return true;
            }
            skipSpace();
            if (startsWithNoCase(mText, mAt, "version") || startsWithNoCase(mText, mAt, "encoding") ||
                startsWithNoCase(mText, mAt, "standalone"))
            {
                if (!attribute())
                {
                    return false;
                }
            }
            else
            {
                while (byte(mAt) != '\0' && byte(mAt) != '>' && !ascii::isSpace(byte(mAt)))
                {
                    ++mAt;
                }
            }
        }
    }

    // Element content up to the next opening tag (true) or the end of the walk (false).
    bool content()
    {
        for (;;)
        {
            if (!skipText('<'))
            {
                return false;
            }
            bool going = true;
            if (startsWith(mText, mAt, "</"))
            {
                --mDepth;
                going = mDepth > 0 && skipPast(">");
            }
            else if (startsWithNoCase(mText, mAt, "<?xml"))
            {
                going = declaration();
            }
            else if (startsWith(mText, mAt, "<!--"))
            {
                mAt += 4;
                going = skipPast("-->");
            }
            else if (startsWith(mText, mAt, "<![CDATA["))
            {
                mAt += 9;
                going = skipPast("]]>");
            }
            else if (startsWith(mText, mAt, "<!") || !isNameStart(byte(mAt + 1)))
            {
                going = skipPast(">");
            }
            else
            {
                return true;
            }
            if (!going)
            {
                return false;
            }
        }
    }

    const std::string& mText;
    const uint32 mLimit;
    std::size_t mAt;
    uint32 mDepth;
    uint32 mMax;
};
} // namespace

ConfigXmlElement::ConfigXmlElement() : mElement()
{
}

ConfigXmlElement::~ConfigXmlElement()
{
}

bool ConfigXmlElement::parse(const char* text)
{
    mElement.reset();
    const std::string parserText = toParserText(text);
    // TinyXML asserts on a text that ends right after the root's '<' (and white space); it would
    // refuse any root that does not start with a name anyway.
    const std::size_t open = skipWhiteSpace(parserText, 0);
    const std::size_t name = skipWhiteSpace(parserText, open + 1);
    if (name >= parserText.size() || parserText[open] != '<' || !isNameStart(parserText[name]) ||
        countDepth(parserText, MAX_DEPTH) > MAX_DEPTH)
    {
        return false;
    }
    std::vector<char> padded(parserText.size() + PARSE_PADDING, '\0');
    std::memcpy(padded.data(), parserText.data(), parserText.size());
    std::unique_ptr<TiXmlElement> element(new TiXmlElement(""));
    // TinyXML has set the name and some text by the time it finds a fault: only a whole parse counts.
    if (element->Parse(padded.data(), nullptr, TIXML_ENCODING_UTF8) == nullptr)
    {
        return false;
    }
    mElement = std::move(element);
    return true;
}

qelString ConfigXmlElement::getName() const
{
    return mElement ? fromParserText(mElement->Value()) : qelString();
}

qelString ConfigXmlElement::getText() const
{
    return mElement ? fromParserText(mElement->GetText()) : qelString();
}

uint32 ConfigXmlElement::countChildElements() const
{
    uint32 count = 0;
    if (mElement)
    {
        for (const TiXmlElement* child = mElement->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
        {
            ++count;
        }
    }
    return count;
}

const TiXmlElement* ConfigXmlElement::findChildElement(const char* name) const
{
    if (!mElement)
    {
        return nullptr;
    }
    return mElement->FirstChildElement(toParserText(name).c_str());
}

std::string ConfigXmlElement::toParserText(const char* text)
{
    std::string out;
    if (text == nullptr)
    {
        return out;
    }
    const uint8* p = reinterpret_cast<const uint8*>(text);
    uint8 lastMarkup = 0; // the last byte that is not blank: '>' means a text starts here
    while (*p != 0)
    {
        const std::size_t length = sequenceLength(p);
        const uint8 lastMarkupBefore = lastMarkup;
        if (length == 1 && !isBlank(*p))
        {
            lastMarkup = *p;
        }
        else if (length != 1)
        {
            lastMarkup = 0;
        }
        if (length == 0)
        {
            appendByteCharacter(out, *p);
            ++p;
        }
        else if ((length == 3 && isByteCharacter(p)) || (isSkippedMark(p, length) && lastMarkupBefore == '>'))
        {
            for (std::size_t k = 0; k < length; ++k)
            {
                appendByteCharacter(out, p[k]);
            }
            p += 3;
        }
        else
        {
            out.append(reinterpret_cast<const char*>(p), length);
            p += length;
        }
    }
    return out;
}

qelString ConfigXmlElement::fromParserText(const char* text)
{
    if (text == nullptr)
    {
        return qelString();
    }
    std::string out;
    const uint8* p = reinterpret_cast<const uint8*>(text);
    while (*p != 0)
    {
        if (isByteCharacter(p))
        {
            const uint32 character = (static_cast<uint32>(p[0] & 0x0F) << 12) |
                                     (static_cast<uint32>(p[1] & 0x3F) << 6) | static_cast<uint32>(p[2] & 0x3F);
            out += static_cast<char>(character - BYTE_CHARACTERS);
            p += 3;
        }
        else
        {
            out += static_cast<char>(*p);
            ++p;
        }
    }
    return qelString(out.c_str());
}

uint32 ConfigXmlElement::countDepth(const std::string& text, uint32 limit)
{
    return DepthCounter(text, limit).run();
}
} // namespace internal
} // namespace config
} // namespace QELLIB
