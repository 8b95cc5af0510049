// Standard Base64 (RFC 4648) for the Basic authentication of the HTTP client.

#include "internal/qelWebAuth.h"

namespace QELLIB
{
namespace net
{
namespace web
{
void webBase64Encode(char* out, const unsigned char* in, uint32 count)
{
    static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    uint32 i = 0;
    // Each full group of three bytes becomes four characters, six bits each, most significant
    // first.
    for (; i + 3 <= count; i += 3)
    {
        const uint32 group = (static_cast<uint32>(in[i]) << 16) | (static_cast<uint32>(in[i + 1]) << 8) | in[i + 2];
        *out++ = ALPHABET[(group >> 18) & 63];
        *out++ = ALPHABET[(group >> 12) & 63];
        *out++ = ALPHABET[(group >> 6) & 63];
        *out++ = ALPHABET[group & 63];
    }
    // One or two leftover bytes are padded with zero bits: two bytes give three characters and
    // "=", one byte gives two and "==", so "ab" gives "YWI=".
    const uint32 rest = count - i;
    if (rest > 0)
    {
        uint32 group = static_cast<uint32>(in[i]) << 16;
        if (rest == 2)
        {
            group |= static_cast<uint32>(in[i + 1]) << 8;
        }
        *out++ = ALPHABET[(group >> 18) & 63];
        *out++ = ALPHABET[(group >> 12) & 63];
        *out++ = rest == 2 ? ALPHABET[(group >> 6) & 63] : '=';
        *out++ = '=';
    }
    *out = '\0';
}
} // namespace web
} // namespace net
} // namespace QELLIB
