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

namespace QELLIB
{
class QEL_API qelStringConverter
{
public:
    // The byte that fromUTF8(text) puts for a sequence longer than two bytes: the space.
    static constexpr uint8 DEFAULT_UTF8_CHARACTER = 32;

    qelStringConverter();
    qelStringConverter(const qelStringConverter& other);
    qelStringConverter& operator=(const qelStringConverter& other);
    virtual ~qelStringConverter();

    // Decimal text as an output stream writes it; the 8-bit types as numbers, never as
    // characters. uint32/sint32 are unsigned int/int here, so these forms serve both.
    static qelString toString(uint8 value);
    static qelString toString(sint8 value);
    static qelString toString(uint16 value);
    static qelString toString(sint16 value);
    static qelString toString(uint32 value);
    static qelString toString(sint32 value);
    static qelString toString(uint64 value);
    static qelString toString(sint64 value);
    // General notation with 6 significant digits ("%g"), as an output stream writes it.
    static qelString toString(float32 value);
    static qelString toString(float64 value);

    // As an input stream extracts the read type, 0 when that fails. The 8-bit forms keep the low
    // byte of a 16-bit read; an unsigned read accepts '-' and negates modulo 2^width.
    static uint8 toUInt8(const char* text);
    static uint8 toUInt8(const qelString& text);
    static sint8 toSInt8(const char* text);
    static sint8 toSInt8(const qelString& text);
    static uint16 toUInt16(const char* text);
    static uint16 toUInt16(const qelString& text);
    static sint16 toSInt16(const char* text);
    static sint16 toSInt16(const qelString& text);
    static uint32 toUInt32(const char* text);
    static uint32 toUInt32(const qelString& text);
    static sint32 toSInt32(const char* text);
    static sint32 toSInt32(const qelString& text);
    static uint64 toUInt64(const char* text);
    static uint64 toUInt64(const qelString& text);
    static sint64 toSInt64(const char* text);
    static sint64 toSInt64(const qelString& text);
    static uint32 toUnsignedLong(const char* text);
    static uint32 toUnsignedLong(const qelString& text);
    static sint32 toLong(const char* text);
    static sint32 toLong(const qelString& text);
    static unsigned int toUnsignedInt(const char* text);
    static unsigned int toUnsignedInt(const qelString& text);
    static int toInt(const char* text);
    static int toInt(const qelString& text);
    static float32 toFloat32(const char* text);
    static float32 toFloat32(const qelString& text);
    static float32 toFloat(const char* text);
    static float32 toFloat(const qelString& text);
    static float64 toFloat64(const char* text);
    static float64 toFloat64(const qelString& text);
    static float64 toDouble(const char* text);
    static float64 toDouble(const qelString& text);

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

    // Lower-case hexadecimal digits of the value's bit pattern, 2 per byte, no prefix.
    static qelString toHex(uint8 value);
    static qelString toHex(sint8 value);
    static qelString toHex(uint16 value);
    static qelString toHex(sint16 value);
    static qelString toHex(uint32 value);
    static qelString toHex(sint32 value);
    static qelString toHex(uint64 value);
    static qelString toHex(sint64 value);
    // data may be null only when size is 0.
    static qelString toHex(const uint8* data, uint32 size);
    // The text's bytes before its first NUL; null gives the empty text.
    static qelString toHex(const char* text);
    static qelString toHex(const qelString& text);

    // 32 to 126 and the printable bytes from 0x80 to 0xFD of the ANSI code page.
    static bool isPrintableCharacter(const char& c);
    // Each byte itself when printable, else replacement; the result ends before its first NUL,
    // so a NUL replacement cuts it at the first unprintable byte. data may be null when size is 0.
    static qelString toPrintableString(const uint8* data, uint32 size, char replacement);

    // Little-endian UTF-16 up to its first zero unit (any alignment) to the ANSI code page;
    // characters it lacks become '?'. Null gives the empty text.
    static qelString fromUnicodeString(const uint8* text);
    // The same over the buffer's whole units, up to a zero unit or the buffer's end.
    static qelString fromUnicodeString(const qelMemoryBuffer& buffer);
    // The ANSI text as little-endian UTF-16 with its zero unit: 2 * (length + 1) bytes. Null
    // gives an empty buffer.
    static qelMemoryBuffer toUnicode(const char* text);

    // UTF-8 for Latin-1 only: two-byte sequences led by 0xC2 and 0xC3 decode, any longer one
    // becomes the replacement.
    static bool isUTF8CodeChar(uint8 c);
    static int getUTF8CodeLength(uint8 lead);
    static uint8 fromUTF8(uint8 first, uint8 second);
    static uint8 fromUTF8(uint8 lead, const uint8* next, uint8 replacement);
    // replacement may be null: longer sequences are then dropped.
    static qelString fromUTF8(const qelString& text, const uint8* replacement);
    static qelString fromUTF8(const qelString& text);
    static qelString toUTF8(uint8 c);
    static qelString toUTF8(const qelString& text);
};
} // namespace QELLIB
