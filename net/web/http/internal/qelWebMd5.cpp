// MD5 (RFC 1321) over bytes given in pieces, for the Digest authentication of the HTTP client.

#include "internal/qelWebAuth.h"

#include "internal/qelMd5Compress.h"

#include <cstring>

namespace QELLIB
{
namespace net
{
namespace web
{
namespace
{
// Stores a 32-bit word least significant byte first, the order MD5 uses for both the message
// length and the digest.
inline void writeWord(unsigned char* bytes, uint32 value)
{
    bytes[0] = static_cast<unsigned char>(value);
    bytes[1] = static_cast<unsigned char>(value >> 8);
    bytes[2] = static_cast<unsigned char>(value >> 16);
    bytes[3] = static_cast<unsigned char>(value >> 24);
}
} // namespace

void WebMd5Context::init()
{
    state[0] = 0x67452301;
    state[1] = 0xefcdab89;
    state[2] = 0x98badcfe;
    state[3] = 0x10325476;
    bitCount[0] = 0;
    bitCount[1] = 0;
    std::memset(block, 0, sizeof(block));
}

void WebMd5Context::update(const void* data, uint32 count)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // Bytes already waiting in block: the bit count over 8, modulo 64. After 100 bytes bitCount[0]
    // is 800, 800 >> 3 is 100, and 100 & 63 leaves 36 waiting.
    uint32 used = (bitCount[0] >> 3) & 63;
    // The bit count is 64 bits held in two words: a wrap of the low word carries one into the high
    // word, and count >> 29 adds the bits of count << 3 that fall off the top.
    const uint32 low = bitCount[0] + (count << 3);
    if (low < bitCount[0])
    {
        ++bitCount[1];
    }
    bitCount[0] = low;
    bitCount[1] += count >> 29;

    while (count > 0)
    {
        const uint32 take = count < 64 - used ? count : 64 - used;
        std::memcpy(block + used, bytes, take);
        used += take;
        bytes += take;
        count -= take;
        if (used == 64)
        {
            QELLIB::internal::md5::compress(state, block, 1);
            used = 0;
        }
    }
}

void WebMd5Context::final(unsigned char digest[16])
{
    // The length is captured before padding, because the padding's own update advances bitCount.
    unsigned char length[8];
    writeWord(length, bitCount[0]);
    writeWord(length + 4, bitCount[1]);

    // 0x80, then zeros up to 56 bytes modulo 64, then the length.
    static const unsigned char PADDING[64] = {0x80};
    const uint32 used = (bitCount[0] >> 3) & 63;
    // Pads to 56 bytes modulo 64 so the 8 length bytes end a block: with 10 bytes waiting 46 are
    // added, with 60 waiting 60 are added (120 is 56 + 64), so the length lands in a further
    // block.
    update(PADDING, used < 56 ? 56 - used : 120 - used);
    update(length, 8);

    for (int i = 0; i < 4; ++i)
    {
        writeWord(digest + 4 * i, state[i]);
    }
}
} // namespace web
} // namespace net
} // namespace QELLIB
