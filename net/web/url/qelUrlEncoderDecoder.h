#pragma once
// Percent-encoding of texts with the character set of RFC 3986: the unreserved and reserved
// characters ("A"-"Z", "a"-"z", "0"-"9" and "-._~:/?#[]@!$&'()*+,;=") stay, every other byte becomes
// "%" and two upper-case hexadecimal digits. Bytes are taken unsigned (0 to 255). Texts are read up to
// their first NUL, a null text as the empty text. No state: every operation may run on any thread.

#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
class QEL_API qelUrlEncoderDecoder
{
public:
    // "%", the high hexadecimal digit, the low hexadecimal digit, NUL.
    typedef char EscapedCharacterString[4];

    qelUrlEncoderDecoder();                                  // holds no data
    qelUrlEncoderDecoder(const qelUrlEncoderDecoder& other); // nothing to copy
    virtual ~qelUrlEncoderDecoder();

    qelUrlEncoderDecoder& operator=(const qelUrlEncoderDecoder& other); // nothing to assign

    // Valid characters copied, every other byte escaped: "a b%" gives "a%20b%25".
    static qelString encode(const char* text);
    // Each "%" with at least two characters after it becomes the byte unescapeCharacter gives for the
    // three (left out when that byte is 0); a "%" nearer the end stays; one pass, not repeated.
    static qelString decode(const char* text);
    // True for the unreserved and reserved characters only ("%", space and bytes 128-255 are not).
    static bool isValidUrlCharacter(const char& c);
    // "%XX" of the byte value, upper-case digits, NUL-terminated.
    static void escapeCharacter(const char& c, EscapedCharacterString& escaped);
    // The byte of escaped[1] and escaped[2]: digits count 0-9, letters 10 and up by their place in the
    // alphabet (so "g" is 16), any other character its code; high * 16 + low, modulo 256.
    static char unescapeCharacter(const EscapedCharacterString& escaped);
};
} // namespace net
} // namespace QELLIB
