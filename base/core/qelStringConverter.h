#pragma once
// Static text conversions: numbers to decimal text and back, CSV and XML escaping, printf-style
// formatting and mask tests, hexadecimal and printable text, the ANSI code page (Windows-1252)
// and UTF-16, Latin-1 and UTF-8.
//
// Text arguments are read up to their first NUL byte (a qelString through its c_str()). Numbers
// are read and written in the classic locale; a text without a leading number, or with one
// outside the read type's range, gives 0. Nothing throws and nothing keeps state, so every
// operation may be called from any thread.

#include "qelMemoryBuffer.h"
#include "qelString.h"
#include "qelTypes.h"

#include <type_traits>

// The integer toString forms are inline for inlining only, as qelString's constructors are (see
// qelString.h): qelStringConverter.cpp compiles the library's exported copies from these bodies.
#ifdef QEL_STRING_CONVERTER_EXPORTED_COPIES
#define QEL_STRING_CONVERTER_INLINE
#else
#define QEL_STRING_CONVERTER_INLINE inline __attribute__((gnu_inline))
#endif
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-inline-cpp-without-extern"
#endif

namespace QELLIB
{
class QEL_API qelStringConverter
{
public:
    // The byte that fromUTF8(text) puts for a sequence longer than two bytes: the space.
    static constexpr uint8 DEFAULT_UTF8_CHARACTER = 32;

    // Every member is static; an object holds nothing.
    qelStringConverter();
    // Copies nothing, as there is nothing to copy.
    qelStringConverter(const qelStringConverter& other);
    // Copies nothing; returns this object.
    qelStringConverter& operator=(const qelStringConverter& other);
    virtual ~qelStringConverter();

    // Numbers to text.

    // Decimal text as an output stream writes it; the 8-bit types as numbers, never as
    // characters. uint32/sint32 are unsigned int/int here, so these forms serve both.
    QEL_STRING_CONVERTER_INLINE static qelString toString(uint8 value);
    QEL_STRING_CONVERTER_INLINE static qelString toString(sint8 value);
    QEL_STRING_CONVERTER_INLINE static qelString toString(uint16 value);
    QEL_STRING_CONVERTER_INLINE static qelString toString(sint16 value);
    QEL_STRING_CONVERTER_INLINE static qelString toString(uint32 value);
    QEL_STRING_CONVERTER_INLINE static qelString toString(sint32 value);
    QEL_STRING_CONVERTER_INLINE static qelString toString(uint64 value);
    QEL_STRING_CONVERTER_INLINE static qelString toString(sint64 value);
    // General notation with 6 significant digits ("%g"), as an output stream writes it.
    static qelString toString(float32 value);
    static qelString toString(float64 value);

    // Text to numbers. As an input stream extracts the read type, 0 when that fails: white
    // space, an optional sign and decimal digits; no digit, or a value outside the type's range,
    // gives 0. An unsigned read accepts '-' and negates modulo 2^width.

    // The low byte of a 16-bit unsigned read ("300" gives 44).
    static uint8 toUInt8(const char* text);
    static uint8 toUInt8(const qelString& text);
    // The low byte of a 16-bit signed read ("200" gives -56).
    static sint8 toSInt8(const char* text);
    static sint8 toSInt8(const qelString& text);
    // A uint16 read.
    static uint16 toUInt16(const char* text);
    static uint16 toUInt16(const qelString& text);
    // A sint16 read.
    static sint16 toSInt16(const char* text);
    static sint16 toSInt16(const qelString& text);
    // A uint32 read.
    static uint32 toUInt32(const char* text);
    static uint32 toUInt32(const qelString& text);
    // A sint32 read.
    static sint32 toSInt32(const char* text);
    static sint32 toSInt32(const qelString& text);
    // A uint64 read.
    static uint64 toUInt64(const char* text);
    static uint64 toUInt64(const qelString& text);
    // A sint64 read.
    static sint64 toSInt64(const char* text);
    static sint64 toSInt64(const qelString& text);
    // toUInt32 under another name.
    static uint32 toUnsignedLong(const char* text);
    static uint32 toUnsignedLong(const qelString& text);
    // toSInt32 under another name.
    static sint32 toLong(const char* text);
    static sint32 toLong(const qelString& text);
    // An unsigned int read.
    static unsigned int toUnsignedInt(const char* text);
    static unsigned int toUnsignedInt(const qelString& text);
    // An int read.
    static int toInt(const char* text);
    static int toInt(const qelString& text);
    // A float32 read: an optional sign, digits with at most one decimal point, an optional
    // exponent ("1.5e3"); 0 without a digit or when the value overflows the type.
    static float32 toFloat32(const char* text);
    static float32 toFloat32(const qelString& text);
    // toFloat32 under another name.
    static float32 toFloat(const char* text);
    static float32 toFloat(const qelString& text);
    // A float64 read, as toFloat32 reads.
    static float64 toFloat64(const char* text);
    static float64 toFloat64(const qelString& text);
    // toFloat64 under another name.
    static float64 toDouble(const char* text);
    static float64 toDouble(const qelString& text);

    // Text forms.

    // True when a floating-point number can be read from the start of the text ('12abc' too).
    static bool isNumeric(const qelString& text);
    static bool isNumeric(const char* text);

    // One field of a ';'-separated CSV line: a value holding ';', '"', CR or LF is wrapped in
    // double quotes with each '"' doubled; any other value is returned unchanged.
    static qelString toCSV(const qelString& value);
    static qelString toCSV(const char* value);

    // XML escaping: & < > " ' become the five entities, bytes below 32 become "&#xHH;", bytes
    // from 0x80 pass unchanged. A well-formed hexadecimal reference ("&#x", hex digits, ';')
    // passes unchanged; any other '&' becomes "&amp;".
    static qelString toXML(const qelString& text);
    static qelString toXML(const char* text);
    // Character data with its references decoded (UTF-8), white space condensed, ending before
    // the first '<'; a text starting with "<![CDATA[" gives that section back whole.
    static qelString fromXML(const qelString& text);
    static qelString fromXML(const char* text);

    // printf-style formatting of at most 10239 characters; longer output and a null format give
    // the empty string. An invalid format cannot be detected: the runtime prints what it can.
    static qelString format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Same lengths and, position by position: mask '0' takes a digit, 'A' or 'a' an ASCII letter,
    // any other mask byte itself.
    static bool formatMatch(const char* mask, const char* text);

    // Hexadecimal and printable text.

    // Lower-case hexadecimal digits of the value's bit pattern, 2 per byte, no prefix.
    static qelString toHex(uint8 value);
    static qelString toHex(sint8 value);
    static qelString toHex(uint16 value);
    static qelString toHex(sint16 value);
    static qelString toHex(uint32 value);
    static qelString toHex(sint32 value);
    static qelString toHex(uint64 value);
    static qelString toHex(sint64 value);
    // The size bytes at data, 2 lower-case digits each, in order; null data gives the empty text.
    static qelString toHex(const uint8* data, uint32 size);
    // The hexadecimal digits of the text's bytes before its first NUL; null gives the empty text.
    static qelString toHex(const char* text);
    static qelString toHex(const qelString& text);

    // 32 to 126 and the printable bytes from 0x80 to 0xFD of the ANSI code page.
    static bool isPrintableCharacter(const char& c);
    // Each byte itself when printable, else replacement; the result ends before its first NUL,
    // so a NUL replacement cuts it at the first unprintable byte. data may be null when size is 0.
    static qelString toPrintableString(const uint8* data, uint32 size, char replacement);

    // The ANSI code page and UTF-16.

    // Little-endian UTF-16 up to its first zero unit (any alignment) to the ANSI code page;
    // characters it lacks become '?'. Null gives the empty text.
    static qelString fromUnicodeString(const uint8* text);
    // The same over the buffer's whole units, up to a zero unit or the buffer's end.
    static qelString fromUnicodeString(const qelMemoryBuffer& buffer);
    // The ANSI text as little-endian UTF-16 with its zero unit: 2 * (length + 1) bytes. Null
    // gives an empty buffer.
    static qelMemoryBuffer toUnicode(const char* text);

    // UTF-8. For Latin-1 only: two-byte sequences led by 0xC2 and 0xC3 decode, any longer one
    // becomes the replacement.

    // True for a byte with the high bit set: part of a sequence, not ASCII.
    static bool isUTF8CodeChar(uint8 c);
    // The length of the sequence a lead byte starts, from its leading one bits: 2 (110xxxxx) to
    // 6 (1111110x); 1 for ASCII and for a continuation byte (10xxxxxx).
    static int getUTF8CodeLength(uint8 lead);
    // The Latin-1 byte of a two-byte sequence: second + 0x40 after 0xC3, second after 0xC2,
    // first itself after any other lead.
    static uint8 fromUTF8(uint8 first, uint8 second);
    // fromUTF8(lead, *next) when lead starts one or two bytes, else replacement; 0 when next is
    // null.
    static uint8 fromUTF8(uint8 lead, const uint8* next, uint8 replacement);
    // The text up to its first NUL decoded sequence by sequence: ASCII and stray continuation
    // bytes stay, two-byte sequences as fromUTF8(first, second) decodes them, longer ones become
    // *replacement. replacement may be null: longer sequences are then dropped.
    static qelString fromUTF8(const qelString& text, const uint8* replacement);
    // fromUTF8 with DEFAULT_UTF8_CHARACTER, the space, as the replacement.
    static qelString fromUTF8(const qelString& text);
    // c itself below 0x80 (0 gives the empty text), else its two-byte sequence (Latin-1).
    static qelString toUTF8(uint8 c);
    // Each byte of the text up to its first NUL as toUTF8(c) encodes it.
    static qelString toUTF8(const qelString& text);

private:
    // The number of decimal digits of value.
    template <typename U>
    static unsigned decimalLength(U value);
    // The decimal digits of value, written backwards so that the last one is at end[-1].
    template <typename U>
    static void writeDecimal(char* end, U value);
    // The decimal text of value, built in place in the result's own bytes.
    template <typename T>
    static qelString decimalText(T value);
};

template <typename U>
inline unsigned qelStringConverter::decimalLength(U value)
{
    unsigned length = 1;
    while (value >= 10000U)
    {
        value /= 10000U;
        length += 4;
    }
    return length + (value >= 10U) + (value >= 100U) + (value >= 1000U);
}

template <typename U>
inline void qelStringConverter::writeDecimal(char* end, U value)
{
    // Two digits per division: the pairs 00 to 99.
    static constexpr char pairs[201] = "0001020304050607080910111213141516171819"
                                       "2021222324252627282930313233343536373839"
                                       "4041424344454647484950515253545556575859"
                                       "6061626364656667686970717273747576777879"
                                       "8081828384858687888990919293949596979899";
    while (value >= 100U)
    {
        const unsigned pair = static_cast<unsigned>(value % 100U) * 2;
        value /= 100U;
        *--end = pairs[pair + 1];
        *--end = pairs[pair];
    }
    if (value >= 10U)
    {
        const unsigned pair = static_cast<unsigned>(value) * 2;
        end[-1] = pairs[pair + 1];
        end[-2] = pairs[pair];
    }
    else
    {
        end[-1] = static_cast<char>('0' + value);
    }
}

template <typename T>
inline qelString qelStringConverter::decimalText(T value)
{
    using U = std::conditional_t<(sizeof(T) > sizeof(uint32)), uint64, uint32>;
    bool negative = false;
    U magnitude = static_cast<U>(value);
    if constexpr (std::is_signed_v<T> && sizeof(T) < sizeof(int))
    {
        // Negated as an int, the narrow magnitude keeps its known range: fewer digit tests.
        const int wide = value;
        negative = wide < 0;
        magnitude = static_cast<U>(negative ? -wide : wide);
    }
    else if constexpr (std::is_signed_v<T>)
    {
        negative = value < 0;
        if (negative)
        {
            magnitude = U(0) - magnitude;
        }
    }
    const unsigned length = decimalLength(magnitude);
    // The bytes start as '-': a negative text keeps its first one.
    qelString text(length + (negative ? 1U : 0U), qelString::NoNul{});
    writeDecimal(text.mText.data() + text.mText.size(), magnitude);
    return text;
}

QEL_STRING_CONVERTER_INLINE qelString qelStringConverter::toString(uint8 value)
{
    return decimalText(value);
}

QEL_STRING_CONVERTER_INLINE qelString qelStringConverter::toString(sint8 value)
{
    return decimalText(value);
}

QEL_STRING_CONVERTER_INLINE qelString qelStringConverter::toString(uint16 value)
{
    return decimalText(value);
}

QEL_STRING_CONVERTER_INLINE qelString qelStringConverter::toString(sint16 value)
{
    return decimalText(value);
}

QEL_STRING_CONVERTER_INLINE qelString qelStringConverter::toString(uint32 value)
{
    return decimalText(value);
}

QEL_STRING_CONVERTER_INLINE qelString qelStringConverter::toString(sint32 value)
{
    return decimalText(value);
}

QEL_STRING_CONVERTER_INLINE qelString qelStringConverter::toString(uint64 value)
{
    return decimalText(value);
}

QEL_STRING_CONVERTER_INLINE qelString qelStringConverter::toString(sint64 value)
{
    return decimalText(value);
}
} // namespace QELLIB

#ifdef __clang__
#pragma clang diagnostic pop
#endif
#undef QEL_STRING_CONVERTER_INLINE
