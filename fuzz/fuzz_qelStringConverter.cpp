// Arbitrary bytes into the converter's entry points that take outside text: the number parses,
// toCSV, toXML, fromXML, formatMatch, fromUTF8, fromUnicodeString, toHex and toPrintableString.
// Besides crashes and reads outside the input, broken invariants abort:
// - toXML's output holds no '<' or '>', and every '&' in it begins one of the five entities or a
//   well-formed hexadecimal reference;
// - fromXML gives a section that opens the text back whole; otherwise it reads no further than
//   the first '<', never grows the text, and leaves a text without references condensed but
//   otherwise as it was; for well-formed UTF-8 it undoes toXML (spaces condensed), unless the text
//   holds a reference of its own, which toXML passes as it is;
// - the number parses read what a classic-locale stream reads (a dangling 'e' aside);
// - a toCSV field reads back as its value; toUnicode and toUTF8 round-trip.
//
// Input: all of it as bytes (buffers of odd size, without a zero unit); the text is the bytes
// before the first NUL; formatMatch takes the two halves.

#include "qelMemoryBuffer.h"
#include "qelStringConverter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

using namespace QELLIB;
using C = qelStringConverter;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

std::string bytesOf(const qelString& text)
{
    return std::string(text.c_str(), text.size());
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void checkXml(const std::string& xml)
{
    for (std::size_t i = 0; i < xml.size(); ++i)
    {
        check(xml[i] != '<' && xml[i] != '>');
        if (xml[i] != '&')
        {
            continue;
        }
        bool entity = false;
        for (const char* name : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
        {
            entity = entity || xml.compare(i, std::strlen(name), name) == 0;
        }
        if (entity)
        {
            continue;
        }
        check(xml.compare(i, 3, "&#x") == 0);
        std::size_t k = i + 3;
        check(k < xml.size() && isHexDigit(xml[k]));
        while (k < xml.size() && isHexDigit(xml[k]))
        {
            ++k;
        }
        check(k < xml.size() && xml[k] == ';');
    }
}

// Strict UTF-8 without the characters the XML reader drops (U+FEFF, U+FFFE, U+FFFF).
bool isCleanUtf8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size())
    {
        const uint8 lead = static_cast<uint8>(text[i]);
        std::size_t length;
        uint32 point;
        uint32 least;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            length = 2;
            point = lead & 0x1Fu;
            least = 0x80;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3;
            point = lead & 0x0Fu;
            least = 0x800;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            length = 4;
            point = lead & 0x07u;
            least = 0x10000;
        }
        else
        {
            return false;
        }
        if (i + length > text.size())
        {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k)
        {
            const uint8 next = static_cast<uint8>(text[i + k]);
            if ((next & 0xC0) != 0x80)
            {
                return false;
            }
            point = (point << 6) | (next & 0x3Fu);
        }
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF) || point == 0xFEFF ||
            point == 0xFFFE || point == 0xFFFF)
        {
            return false;
        }
        i += length;
    }
    return true;
}

// White space (as the reader knows it) trimmed, and each run inside made one space.
std::string condensed(const std::string& text, const char* space)
{
    std::string out;
    bool pending = false;
    for (char c : text)
    {
        if (std::strchr(space, c) != nullptr)
        {
            pending = !out.empty();
            continue;
        }
        if (pending)
        {
            out += ' ';
            pending = false;
        }
        out += c;
    }
    return out;
}

bool holdsHexReference(const std::string& text)
{
    for (std::size_t at = text.find("&#x"); at != std::string::npos; at = text.find("&#x", at + 1))
    {
        std::size_t k = at + 3;
        while (k < text.size() && isHexDigit(text[k]))
        {
            ++k;
        }
        if (k > at + 3 && k < text.size() && text[k] == ';')
        {
            return true;
        }
    }
    return false;
}

void checkFromXml(const std::string& text)
{
    const std::string read = bytesOf(C::fromXML(text.c_str()));
    const std::string open = "<![CDATA[";
    if (text.compare(0, open.size(), open) == 0)
    {
        const std::size_t close = text.find("]]>", open.size());
        const std::size_t end = close == std::string::npos ? text.size() : close;
        check(read == open + text.substr(open.size(), end - open.size()) + "]]>");
    }
    else
    {
        const std::string before = text.substr(0, text.find('<'));
        check(read.size() <= before.size());
        check(read == bytesOf(C::fromXML(before.c_str())));
        if (before.find('&') == std::string::npos && isCleanUtf8(before))
        {
            check(read == condensed(before, " \t\n\v\f\r"));
        }
    }
    // References that toXML writes decode to their bytes as they are; only raw spaces condense.
    if (isCleanUtf8(text) && !holdsHexReference(text))
    {
        check(bytesOf(C::fromXML(C::toXML(text.c_str()))) == condensed(text, " "));
    }
}

template <typename T>
T extracted(const std::string& text)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    T value = 0;
    stream >> value;
    return stream.fail() ? T(0) : value;
}

template <typename T>
bool sameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A stream fails on a number followed by 'e' without exponent digits; the converter reads the
// number, which is what the stream reads from the text cut before that 'e'.
template <typename F>
void checkFloat(const std::string& text, F ours)
{
    if (sameBits(extracted<F>(text), ours))
    {
        return;
    }
    const std::size_t e = text.find_first_of("eE");
    check(e != std::string::npos && sameBits(extracted<F>(text.substr(0, e)), ours));
}

void checkNumbers(const std::string& text)
{
    const char* t = text.c_str();
    check(C::toUInt8(t) == static_cast<uint8>(extracted<uint16>(text)));
    check(C::toSInt8(t) == static_cast<sint8>(extracted<sint16>(text)));
    check(C::toUInt16(t) == extracted<uint16>(text));
    check(C::toSInt16(t) == extracted<sint16>(text));
    check(C::toUInt32(t) == extracted<uint32>(text));
    check(C::toSInt32(t) == extracted<sint32>(text));
    check(C::toUInt64(t) == extracted<uint64>(text));
    check(C::toSInt64(t) == extracted<sint64>(text));
    checkFloat(text, C::toFloat32(t));
    checkFloat(text, C::toFloat64(t));
    (void)C::isNumeric(t);
}

// One ';'-separated field as a CSV reader reads it; false when it is not one well-formed field.
bool readField(const std::string& field, std::string& value)
{
    value.clear();
    if (field.empty() || field[0] != '"')
    {
        if (field.find_first_of(";\"\r\n") != std::string::npos)
        {
            return false;
        }
        value = field;
        return true;
    }
    std::size_t i = 1;
    for (;;)
    {
        if (i >= field.size())
        {
            return false;
        }
        if (field[i] == '"')
        {
            if (i + 1 < field.size() && field[i + 1] == '"')
            {
                value += '"';
                i += 2;
                continue;
            }
            return i + 1 == field.size();
        }
        value += field[i++];
    }
}

void checkCsv(const std::string& text)
{
    std::string value;
    check(readField(bytesOf(C::toCSV(text.c_str())), value));
    check(value == text);
}

void checkUnicode(const uint8_t* data, std::size_t size, const std::string& text)
{
    // The whole input as a buffer: odd sizes and no zero unit read nothing past it.
    qelMemoryBuffer buffer;
    if (size > 0 && buffer.set(data, static_cast<uint32>(size)))
    {
        check(C::fromUnicodeString(buffer).size() <= size / 2);
    }
    // The same bytes at an odd address, followed by at least one whole zero unit.
    std::vector<uint8> odd(size + 5, 0);
    std::memcpy(odd.data() + 1, data, size);
    check(C::fromUnicodeString(odd.data() + 1).size() <= (size + 1) / 2);

    const qelMemoryBuffer wide = C::toUnicode(text.c_str());
    check(wide.getSize() == 2 * (text.size() + 1));
    check(bytesOf(C::fromUnicodeString(wide)) == text);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string all(reinterpret_cast<const char*>(data), size);
    const std::string text(all.c_str()); // before the first NUL

    checkNumbers(text);
    checkCsv(text);
    checkXml(bytesOf(C::toXML(text.c_str())));
    checkFromXml(text);

    const std::string mask = all.substr(0, size / 2);
    const std::string other = all.substr(size / 2);
    const bool match = C::formatMatch(mask.c_str(), other.c_str());
    check(!match || std::strlen(mask.c_str()) == std::strlen(other.c_str()));

    const qelString latin(text.c_str());
    (void)C::fromUTF8(latin);
    (void)C::fromUTF8(latin, nullptr);
    check(bytesOf(C::fromUTF8(C::toUTF8(latin))) == text);

    checkUnicode(data, size, text);

    check(C::toHex(data, static_cast<uint32>(size)).size() == 2 * size);
    check(C::toPrintableString(data, static_cast<uint32>(size), '.').size() == size);
    const qelString cut = C::toPrintableString(data, static_cast<uint32>(size), '\0');
    check(cut.size() <= size);
    return 0;
}
