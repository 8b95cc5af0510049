// The library's exported copies of the members the header defines for inlining only.
#define QEL_STRING_CONVERTER_EXPORTED_COPIES
#include "qelStringConverter.h"

#include "qelNumbers.h"
#include "qelPlatformText.h"
#include "internal/qelAscii.h"

#include <tinyxml.h>

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace QELLIB
{
namespace
{
const char* const HEX_DIGITS = "0123456789abcdef";
const char* const UPPER_HEX_DIGITS = "0123456789ABCDEF";

// Null reads as the empty text, as everywhere in the library.
const char* orEmpty(const char* text)
{
    return text == nullptr ? "" : text;
}

// The white space that a stream skips in the classic locale.
const char* skipSpace(const char* p)
{
    while (ascii::isSpace(*p))
    {
        ++p;
    }
    return p;
}

// Formatted extraction of an integer of type T without a stream: white space, an optional sign,
// decimal digits. An unsigned type takes '-' and negates modulo 2^width. False, as the stream's
// failbit, when no digit follows or the magnitude is out of the type's range.
template <typename T>
bool readInteger(const char* text, T& value)
{
    using Unsigned = std::make_unsigned_t<T>;
    const char* p = skipSpace(orEmpty(text));
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    if (!ascii::isDigit(*p))
    {
        return false;
    }
    uint64 limit = std::numeric_limits<Unsigned>::max();
    if constexpr (std::is_signed_v<T>)
    {
        limit = negative ? uint64(std::numeric_limits<T>::max()) + 1 : uint64(std::numeric_limits<T>::max());
    }
    uint64 magnitude = 0;
    for (; ascii::isDigit(*p); ++p)
    {
        const uint64 digit = static_cast<uint64>(*p - '0');
        if (magnitude > (limit - digit) / 10)
        {
            return false;
        }
        magnitude = magnitude * 10 + digit;
    }
    const Unsigned bits = static_cast<Unsigned>(magnitude);
    value = static_cast<T>(negative ? static_cast<Unsigned>(Unsigned(0) - bits) : bits);
    return true;
}

template <typename T>
T toInteger(const char* text)
{
    T value = 0;
    return readInteger(text, value) ? value : T(0);
}

// Formatted extraction of a floating-point number without a stream: white space, an optional
// sign, digits with at most one decimal point, an optional exponent. An 'e' without exponent
// digits ends the number before it (the stream would fail there). Out of range: overflow gives
// 0, underflow what the stream gives, so that rare case asks the stream itself.
template <typename F>
F toFloatingPoint(const char* text)
{
    const char* const start = skipSpace(orEmpty(text));
    const char* p = start;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    const char* const mantissa = p;
    bool digits = false;
    for (; ascii::isDigit(*p); ++p)
    {
        digits = true;
    }
    if (*p == '.')
    {
        for (++p; ascii::isDigit(*p); ++p)
        {
            digits = true;
        }
    }
    if (!digits)
    {
        return 0;
    }
    const char* end = p;
    if (*p == 'e' || *p == 'E')
    {
        const char* q = p + 1;
        if (*q == '+' || *q == '-')
        {
            ++q;
        }
        if (ascii::isDigit(*q))
        {
            while (ascii::isDigit(*q))
            {
                ++q;
            }
            end = q;
        }
    }
    F value = 0;
    const std::from_chars_result result = std::from_chars(mantissa, end, value, std::chars_format::general);
    if (result.ec == std::errc())
    {
        return negative ? -value : value;
    }
    std::istringstream stream(std::string(start, end));
    stream.imbue(std::locale::classic());
    F streamed = 0;
    stream >> streamed;
    return stream.fail() ? F(0) : streamed;
}

char* appendLiteral(char* out, const char* literal, std::size_t length)
{
    std::memcpy(out, literal, length);
    return out + length;
}

// The text of %.6g from its six significant digits (the first not 0) and the decimal exponent
// of the first.
qelString generalText(bool negative, const char* digits, int count, int exponent)
{
    constexpr int PRECISION = 6;
    // %g drops trailing zeros (and a point left bare).
    while (count > 1 && digits[count - 1] == '0')
    {
        --count;
    }
    char buffer[32];
    char* out = buffer;
    if (negative)
    {
        *out++ = '-';
    }
    if (exponent < -4 || exponent >= PRECISION)
    {
        *out++ = digits[0];
        if (count > 1)
        {
            *out++ = '.';
            out = appendLiteral(out, digits + 1, static_cast<std::size_t>(count - 1));
        }
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude >= 100)
        {
            *out++ = static_cast<char>('0' + magnitude / 100);
            magnitude %= 100;
        }
        *out++ = static_cast<char>('0' + magnitude / 10);
        *out++ = static_cast<char>('0' + magnitude % 10);
    }
    else if (exponent >= 0)
    {
        const int whole = exponent + 1;
        if (count <= whole)
        {
            out = appendLiteral(out, digits, static_cast<std::size_t>(count));
            for (int i = count; i < whole; ++i)
            {
                *out++ = '0';
            }
        }
        else
        {
            out = appendLiteral(out, digits, static_cast<std::size_t>(whole));
            *out++ = '.';
            out = appendLiteral(out, digits + whole, static_cast<std::size_t>(count - whole));
        }
    }
    else
    {
        *out++ = '0';
        *out++ = '.';
        for (int i = -1; i > exponent; --i)
        {
            *out++ = '0';
        }
        out = appendLiteral(out, digits, static_cast<std::size_t>(count));
    }
    *out = '\0';
    return qelString(buffer);
}

// 10^0 to 10^22, all exact doubles.
constexpr float64 POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// magnitude * 10^power rounded once: both operands are exact. power is in [-22, 22].
float64 scaledByTen(float64 magnitude, int power)
{
    return power >= 0 ? magnitude * POWERS_OF_TEN[power] : magnitude / POWERS_OF_TEN[-power];
}

// The sixth-digit rounding of magnitude * 10^(5 - exponent) to a whole number, when the one
// rounding of the scaling cannot have moved it across a midpoint: below 10^7 it errs by less than
// 10^-9, so anything farther than 10^-8 from a midpoint rounds as the exact product would. Exact
// ties and near ones are left to the caller.
bool roundedSixDigits(float64 magnitude, int exponent, uint32& digits)
{
    const float64 scaled = scaledByTen(magnitude, 5 - exponent);
    const float64 whole = std::floor(scaled);
    const float64 fraction = scaled - whole;
    if (fraction > 0.5 - 1e-8 && fraction < 0.5 + 1e-8)
    {
        return false;
    }
    digits = static_cast<uint32>(whole) + (fraction > 0.5 ? 1U : 0U);
    return true;
}

// The six significant digits of %.6g and the decimal exponent of the first, for a magnitude from
// 10^-17 to below 10^27 that is not near a rounding midpoint; false otherwise. Zeros, subnormals,
// infinities and NaNs have binary exponents far outside and give false.
bool sixDigits(float64 magnitude, uint32& digits, int& exponent)
{
    uint64 bits;
    std::memcpy(&bits, &magnitude, sizeof(bits));
    const int binaryExponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    // floor(binaryExponent * log10(2)): the decimal exponent or one less.
    exponent = (binaryExponent * 78913) >> 18;
    if (exponent < -17 || exponent > 26)
    {
        return false;
    }
    if (!roundedSixDigits(magnitude, exponent, digits))
    {
        return false;
    }
    if (digits >= 1000000)
    {
        // One decade up: the exponent was one short, or the rounding carried into a new digit.
        ++exponent;
        if (!roundedSixDigits(magnitude, exponent, digits))
        {
            return false;
        }
        if (digits >= 1000000)
        {
            digits /= 10;
            ++exponent;
        }
    }
    return true;
}

// An output stream's default for floating point is printf's "%.6g" in the classic locale, and
// the standard defines to_chars with the general format and a precision as exactly that. Most
// values get their six digits from one exact scaling by a power of ten instead; the rest (far
// magnitudes, subnormals, zeros, infinities, NaNs, values at a rounding midpoint) ask to_chars.
qelString floatText(float64 value)
{
    uint32 sixDigitValue = 0;
    int exponent = 0;
    if (sixDigits(std::fabs(value), sixDigitValue, exponent))
    {
        char digits[6];
        for (int i = 5; i >= 0; --i)
        {
            digits[i] = static_cast<char>('0' + sixDigitValue % 10);
            sixDigitValue /= 10;
        }
        return generalText(std::signbit(value), digits, 6, exponent);
    }
    char buffer[32];
    char* const end = std::to_chars(buffer, buffer + sizeof(buffer) - 1, value, std::chars_format::general, 6).ptr;
    *end = '\0';
    return qelString(buffer);
}

template <typename T>
qelString hexText(T value)
{
    using Unsigned = std::make_unsigned_t<T>;
    Unsigned bits = static_cast<Unsigned>(value);
    char buffer[2 * sizeof(T)];
    for (int i = static_cast<int>(sizeof(buffer)) - 1; i >= 0; --i)
    {
        buffer[i] = HEX_DIGITS[bits & 0xF];
        bits = static_cast<Unsigned>(bits >> 4);
    }
    return qelString::extractString(buffer, sizeof(buffer));
}

// Bytes that toXML does not copy as they are.
struct XmlSpecialTable
{
    bool special[256];

    constexpr XmlSpecialTable() : special()
    {
        for (int i = 0; i < 32; ++i)
        {
            special[i] = true;
        }
        special[static_cast<uint8>('&')] = true;
        special[static_cast<uint8>('<')] = true;
        special[static_cast<uint8>('>')] = true;
        special[static_cast<uint8>('"')] = true;
        special[static_cast<uint8>('\'')] = true;
    }
};
constexpr XmlSpecialTable XML_SPECIAL;

// The longest replacement of one byte: "&quot;", "&apos;" and "&#xHH;".
constexpr std::size_t XML_MAX_GROWTH = 6;

// The printable bytes from 0x80 on: 0x80, 0x82-0x8C, 0x8E, 0x91-0x9C, 0x9E, 0x9F, 0xA1-0xFD.
bool isPrintableHighByte(uint8 byte)
{
    if (byte >= 0xA1)
    {
        return byte <= 0xFD;
    }
    return byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D && byte != 0xA0;
}

// Little-endian units read byte by byte, so any alignment will do; up to a zero unit or count.
qelString unitsToAnsi(const uint8* bytes, std::size_t count)
{
    std::vector<char16_t> units;
    for (std::size_t i = 0; i < count; ++i)
    {
        const char16_t unit = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (unit == 0)
        {
            break;
        }
        units.push_back(unit);
    }
    if (units.empty())
    {
        return qelString();
    }
    std::string text(units.size(), '\0');
    const uint32 written = platform::text::utf16ToAnsi(units.data(), static_cast<uint32>(units.size()), &text[0]);
    return qelString::extractString(text.data(), written);
}

// A UTF-8 lead byte makes TinyXML step up to 4 bytes; the text's own NUL plus 4 more stops it.
constexpr std::size_t XML_PARSE_PADDING = 5;

// Reaches TinyXML's text parse; never touches its process-wide white-space setting.
qelString parseXmlText(const char* text)
{
    // Character data ends at the first '<', but a lead byte would carry TinyXML over a '<' right
    // after it: it is given only the bytes before the '<'. A section is given whole.
    static const char SECTION[] = "<![CDATA[";
    const bool section = std::strncmp(text, SECTION, sizeof SECTION - 1) == 0;
    const std::size_t length = section ? std::strlen(text) : std::strcspn(text, "<");
    // TinyXML asserts on an empty text (its assertions are on in the Debian build).
    if (length == 0)
    {
        return qelString();
    }
    // TinyXML steps over a whole UTF-8 sequence by its lead byte (up to 4 bytes) without looking
    // for the end, so a lead byte just before the NUL makes it read past the text. It reads a
    // copy that ends in enough NUL bytes to stop it.
    std::unique_ptr<char[]> padded(new char[length + XML_PARSE_PADDING]);
    std::memcpy(padded.get(), text, length);
    std::memset(padded.get() + length, 0, XML_PARSE_PADDING);
    TiXmlText node("");
    node.Parse(padded.get(), nullptr, TIXML_ENCODING_UTF8);
    if (node.CDATA())
    {
        qelString result("<![CDATA[");
        result.append(node.Value());
        result.append("]]>");
        return result;
    }
    return qelString(node.Value());
}
} // namespace

qelStringConverter::qelStringConverter()
{
}

qelStringConverter::qelStringConverter(const qelStringConverter&)
{
}

qelStringConverter& qelStringConverter::operator=(const qelStringConverter&)
{
    return *this;
}

qelStringConverter::~qelStringConverter()
{
}

// ---- numbers to text ----

// A stream inserts a float as a double.
qelString qelStringConverter::toString(float32 value)
{
    return floatText(static_cast<float64>(value));
}

qelString qelStringConverter::toString(float64 value)
{
    return floatText(value);
}

// ---- text to numbers ----

uint8 qelStringConverter::toUInt8(const char* text)
{
    return static_cast<uint8>(toInteger<uint16>(text) & 0xFF);
}

uint8 qelStringConverter::toUInt8(const qelString& text)
{
    return toUInt8(text.c_str());
}

sint8 qelStringConverter::toSInt8(const char* text)
{
    return static_cast<sint8>(static_cast<uint8>(static_cast<uint16>(toInteger<sint16>(text)) & 0xFF));
}

sint8 qelStringConverter::toSInt8(const qelString& text)
{
    return toSInt8(text.c_str());
}

uint16 qelStringConverter::toUInt16(const char* text)
{
    return toInteger<uint16>(text);
}

uint16 qelStringConverter::toUInt16(const qelString& text)
{
    return toUInt16(text.c_str());
}

sint16 qelStringConverter::toSInt16(const char* text)
{
    return toInteger<sint16>(text);
}

sint16 qelStringConverter::toSInt16(const qelString& text)
{
    return toSInt16(text.c_str());
}

uint32 qelStringConverter::toUInt32(const char* text)
{
    return toInteger<uint32>(text);
}

uint32 qelStringConverter::toUInt32(const qelString& text)
{
    return toUInt32(text.c_str());
}

sint32 qelStringConverter::toSInt32(const char* text)
{
    return toInteger<sint32>(text);
}

sint32 qelStringConverter::toSInt32(const qelString& text)
{
    return toSInt32(text.c_str());
}

uint64 qelStringConverter::toUInt64(const char* text)
{
    return toInteger<uint64>(text);
}

uint64 qelStringConverter::toUInt64(const qelString& text)
{
    return toUInt64(text.c_str());
}

sint64 qelStringConverter::toSInt64(const char* text)
{
    return toInteger<sint64>(text);
}

sint64 qelStringConverter::toSInt64(const qelString& text)
{
    return toSInt64(text.c_str());
}

uint32 qelStringConverter::toUnsignedLong(const char* text)
{
    return toInteger<uint32>(text);
}

uint32 qelStringConverter::toUnsignedLong(const qelString& text)
{
    return toUnsignedLong(text.c_str());
}

sint32 qelStringConverter::toLong(const char* text)
{
    return toInteger<sint32>(text);
}

sint32 qelStringConverter::toLong(const qelString& text)
{
    return toLong(text.c_str());
}

unsigned int qelStringConverter::toUnsignedInt(const char* text)
{
    return toInteger<unsigned int>(text);
}

unsigned int qelStringConverter::toUnsignedInt(const qelString& text)
{
    return toUnsignedInt(text.c_str());
}

int qelStringConverter::toInt(const char* text)
{
    return toInteger<int>(text);
}

int qelStringConverter::toInt(const qelString& text)
{
    return toInt(text.c_str());
}

float32 qelStringConverter::toFloat32(const char* text)
{
    return toFloatingPoint<float32>(text);
}

float32 qelStringConverter::toFloat32(const qelString& text)
{
    return toFloat32(text.c_str());
}

float32 qelStringConverter::toFloat(const char* text)
{
    return toFloatingPoint<float32>(text);
}

float32 qelStringConverter::toFloat(const qelString& text)
{
    return toFloat(text.c_str());
}

float64 qelStringConverter::toFloat64(const char* text)
{
    return toFloatingPoint<float64>(text);
}

float64 qelStringConverter::toFloat64(const qelString& text)
{
    return toFloat64(text.c_str());
}

float64 qelStringConverter::toDouble(const char* text)
{
    return toFloatingPoint<float64>(text);
}

float64 qelStringConverter::toDouble(const qelString& text)
{
    return toDouble(text.c_str());
}

// ---- text forms ----

bool qelStringConverter::isNumeric(const qelString& text)
{
    return isNumeric(text.c_str());
}

bool qelStringConverter::isNumeric(const char* text)
{
    return qelNumbers::getInstance().isNumeric(orEmpty(text));
}

qelString qelStringConverter::toCSV(const qelString& value)
{
    return toCSV(value.c_str());
}

// Quoting only what a CSV reader would split at keeps plain fields, numbers among them, as they
// were; a number that carries a ';' ('12;5') is quoted too, or it would become two fields.
qelString qelStringConverter::toCSV(const char* value)
{
    const char* text = orEmpty(value);
    if (std::strpbrk(text, ";\"\r\n") == nullptr)
    {
        return qelString(text);
    }
    std::string field;
    field.reserve(std::strlen(text) + 8);
    field += '"';
    for (const char* p = text; *p != '\0'; ++p)
    {
        if (*p == '"')
        {
            field += '"';
        }
        field += *p;
    }
    field += '"';
    return qelString::extractString(field.data(), static_cast<uint32>(field.size()));
}

qelString qelStringConverter::toXML(const qelString& text)
{
    return toXML(text.c_str());
}

// One pass into a buffer big enough for the worst case, then one copy into the result.
qelString qelStringConverter::toXML(const char* text)
{
    const char* p = orEmpty(text);
    const std::size_t length = std::strlen(p);
    if (length == 0)
    {
        return qelString();
    }
    std::unique_ptr<char[]> buffer(new char[length * XML_MAX_GROWTH]);
    char* out = buffer.get();
    const char* const end = p + length;
    while (p < end)
    {
        while (p < end && !XML_SPECIAL.special[static_cast<uint8>(*p)])
        {
            *out++ = *p++;
        }
        if (p == end)
        {
            break;
        }
        const char c = *p;
        switch (c)
        {
        case '&':
            // A well-formed hexadecimal reference passes whole; the text is NUL-terminated, so
            // the look-ahead stops at the end.
            if (p[1] == '#' && p[2] == 'x' && ascii::isHexDigit(p[3]))
            {
                const char* q = p + 3;
                while (ascii::isHexDigit(*q))
                {
                    ++q;
                }
                if (*q == ';')
                {
                    ++q;
                    out = appendLiteral(out, p, static_cast<std::size_t>(q - p));
                    p = q;
                    continue;
                }
            }
            out = appendLiteral(out, "&amp;", 5);
            break;
        case '<':
            out = appendLiteral(out, "&lt;", 4);
            break;
        case '>':
            out = appendLiteral(out, "&gt;", 4);
            break;
        case '"':
            out = appendLiteral(out, "&quot;", 6);
            break;
        case '\'':
            out = appendLiteral(out, "&apos;", 6);
            break;
        default:
        {
            const uint8 byte = static_cast<uint8>(c);
            const char reference[6] = {'&', '#', 'x', UPPER_HEX_DIGITS[byte >> 4], UPPER_HEX_DIGITS[byte & 0xF], ';'};
            out = appendLiteral(out, reference, sizeof(reference));
            break;
        }
        }
        ++p;
    }
    return qelString::extractString(buffer.get(), static_cast<uint32>(out - buffer.get()));
}

qelString qelStringConverter::fromXML(const qelString& text)
{
    return fromXML(text.c_str());
}

qelString qelStringConverter::fromXML(const char* text)
{
    return parseXmlText(orEmpty(text));
}

qelString qelStringConverter::format(const char* format, ...)
{
    if (format == nullptr)
    {
        return qelString();
    }
    char buffer[10240];
    buffer[0] = '\0';
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    // vsnprintf cuts silently and reports the full length: a cut text is no result.
    if (length < 0 || length >= static_cast<int>(sizeof(buffer)))
    {
        return qelString();
    }
    return qelString::extractString(buffer, static_cast<uint32>(length));
}

bool qelStringConverter::formatMatch(const char* mask, const char* text)
{
    const char* m = orEmpty(mask);
    const char* t = orEmpty(text);
    if (std::strlen(m) != std::strlen(t))
    {
        return false;
    }
    for (; *m != '\0'; ++m, ++t)
    {
        bool matches;
        if (*m == '0')
        {
            matches = ascii::isDigit(*t);
        }
        else if (*m == 'A' || *m == 'a')
        {
            matches = ascii::isLetter(*t);
        }
        else
        {
            matches = *m == *t;
        }
        if (!matches)
        {
            return false;
        }
    }
    return true;
}

// ---- hexadecimal ----

qelString qelStringConverter::toHex(uint8 value)
{
    return hexText(value);
}

qelString qelStringConverter::toHex(sint8 value)
{
    return hexText(static_cast<uint8>(value));
}

qelString qelStringConverter::toHex(uint16 value)
{
    return hexText(value);
}

qelString qelStringConverter::toHex(sint16 value)
{
    return hexText(value);
}

qelString qelStringConverter::toHex(uint32 value)
{
    return hexText(value);
}

qelString qelStringConverter::toHex(sint32 value)
{
    return hexText(value);
}

qelString qelStringConverter::toHex(uint64 value)
{
    return hexText(value);
}

qelString qelStringConverter::toHex(sint64 value)
{
    return hexText(value);
}

qelString qelStringConverter::toHex(const uint8* data, uint32 size)
{
    if (data == nullptr || size == 0)
    {
        return qelString();
    }
    std::string text(std::size_t(size) * 2, '\0');
    for (uint32 i = 0; i < size; ++i)
    {
        text[2 * std::size_t(i)] = HEX_DIGITS[data[i] >> 4];
        text[2 * std::size_t(i) + 1] = HEX_DIGITS[data[i] & 0xF];
    }
    return qelString::extractString(text.data(), static_cast<uint32>(text.size()));
}

qelString qelStringConverter::toHex(const char* text)
{
    const char* bytes = orEmpty(text);
    return toHex(reinterpret_cast<const uint8*>(bytes), static_cast<uint32>(std::strlen(bytes)));
}

qelString qelStringConverter::toHex(const qelString& text)
{
    return toHex(text.c_str());
}

// ---- printable text ----

bool qelStringConverter::isPrintableCharacter(const char& c)
{
    const uint8 byte = static_cast<uint8>(c);
    if (byte < 0x80)
    {
        return byte >= 32 && byte <= 126;
    }
    return isPrintableHighByte(byte);
}

qelString qelStringConverter::toPrintableString(const uint8* data, uint32 size, char replacement)
{
    if (data == nullptr || size == 0)
    {
        return qelString();
    }
    std::string text(size, '\0');
    for (uint32 i = 0; i < size; ++i)
    {
        const char c = static_cast<char>(data[i]);
        text[i] = isPrintableCharacter(c) ? c : replacement;
    }
    return qelString::extractString(text.data(), size);
}

// ---- code pages ----

qelString qelStringConverter::fromUnicodeString(const uint8* text)
{
    if (text == nullptr)
    {
        return qelString();
    }
    // The end is the zero unit; there is no other bound.
    return unitsToAnsi(text, std::numeric_limits<std::size_t>::max() / 2);
}

qelString qelStringConverter::fromUnicodeString(const qelMemoryBuffer& buffer)
{
    const uint8* bytes = buffer.getBuffer();
    if (bytes == nullptr)
    {
        return qelString();
    }
    // An odd last byte is no whole unit and is left alone.
    return unitsToAnsi(bytes, buffer.getSize() / 2);
}

qelMemoryBuffer qelStringConverter::toUnicode(const char* text)
{
    qelMemoryBuffer result;
    if (text == nullptr)
    {
        return result;
    }
    const std::size_t length = std::strlen(text);
    const std::size_t count = length + 1;
    if (count * 2 > MAX_UINT32)
    {
        return result;
    }
    std::vector<char16_t> units(count);
    platform::text::ansiToUtf16(text, static_cast<uint32>(count), units.data());
    std::vector<uint8> bytes(count * 2);
    for (std::size_t i = 0; i < count; ++i)
    {
        bytes[2 * i] = static_cast<uint8>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8>(units[i] >> 8);
    }
    if (!result.set(bytes.data(), static_cast<uint32>(bytes.size())))
    {
        return qelMemoryBuffer();
    }
    return result;
}

// ---- UTF-8 ----

bool qelStringConverter::isUTF8CodeChar(uint8 c)
{
    return (c & 0x80) != 0;
}

int qelStringConverter::getUTF8CodeLength(uint8 lead)
{
    if ((lead & 0xFC) == 0xFC)
    {
        return 6;
    }
    if ((lead & 0xF8) == 0xF8)
    {
        return 5;
    }
    if ((lead & 0xF0) == 0xF0)
    {
        return 4;
    }
    if ((lead & 0xE0) == 0xE0)
    {
        return 3;
    }
    if ((lead & 0xC0) == 0xC0)
    {
        return 2;
    }
    return 1;
}

uint8 qelStringConverter::fromUTF8(uint8 first, uint8 second)
{
    if (first == 0xC3)
    {
        return static_cast<uint8>(second + 0x40);
    }
    if (first == 0xC2)
    {
        return second;
    }
    return first;
}

uint8 qelStringConverter::fromUTF8(uint8 lead, const uint8* next, uint8 replacement)
{
    if (next == nullptr)
    {
        return 0;
    }
    if (getUTF8CodeLength(lead) <= 2)
    {
        return fromUTF8(lead, *next);
    }
    return replacement;
}

qelString qelStringConverter::fromUTF8(const qelString& text, const uint8* replacement)
{
    const uint8* bytes = reinterpret_cast<const uint8*>(text.c_str());
    const std::size_t length = std::strlen(text.c_str());
    std::string result;
    result.reserve(length);
    std::size_t i = 0;
    while (i < length)
    {
        const int sequence = getUTF8CodeLength(bytes[i]);
        uint8 byte = 0;
        if (sequence == 1)
        {
            byte = bytes[i];
        }
        else if (sequence == 2)
        {
            // At the last position the second byte is the terminating NUL.
            byte = fromUTF8(bytes[i], bytes[i + 1]);
        }
        else if (replacement != nullptr)
        {
            byte = *replacement;
        }
        if (byte != 0)
        {
            result += static_cast<char>(byte);
        }
        // The bytes skipped are never read, so a sequence cut at the end reads nothing past it.
        i += static_cast<std::size_t>(sequence);
    }
    return qelString::extractString(result.data(), static_cast<uint32>(result.size()));
}

qelString qelStringConverter::fromUTF8(const qelString& text)
{
    const uint8 replacement = DEFAULT_UTF8_CHARACTER;
    return fromUTF8(text, &replacement);
}

qelString qelStringConverter::toUTF8(uint8 c)
{
    if (c < 0x80)
    {
        return qelString::extractString(reinterpret_cast<const char*>(&c), 1);
    }
    const char bytes[2] = {static_cast<char>(c < 0xC0 ? 0xC2 : 0xC3), static_cast<char>(c < 0xC0 ? c : c - 0x40)};
    return qelString::extractString(bytes, 2);
}

qelString qelStringConverter::toUTF8(const qelString& text)
{
    std::string result;
    for (const char* p = text.c_str(); *p != '\0'; ++p)
    {
        const uint8 c = static_cast<uint8>(*p);
        if (c < 0x80)
        {
            result += static_cast<char>(c);
        }
        else
        {
            result += static_cast<char>(c < 0xC0 ? 0xC2 : 0xC3);
            result += static_cast<char>(c < 0xC0 ? c : c - 0x40);
        }
    }
    return qelString::extractString(result.data(), static_cast<uint32>(result.size()));
}
} // namespace QELLIB
