// MD5 (RFC 1321) for the Digest authentication of the HTTP client.

#include "internal/qelWebAuth.h"

#include <cstring>

namespace QELLIB
{
namespace net
{
namespace web
{
namespace
{
inline uint32 rotateLeft(uint32 value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

inline uint32 readWord(const unsigned char* bytes)
{
    return static_cast<uint32>(bytes[0]) | (static_cast<uint32>(bytes[1]) << 8) |
           (static_cast<uint32>(bytes[2]) << 16) | (static_cast<uint32>(bytes[3]) << 24);
}

inline void writeWord(unsigned char* bytes, uint32 value)
{
    bytes[0] = static_cast<unsigned char>(value);
    bytes[1] = static_cast<unsigned char>(value >> 8);
    bytes[2] = static_cast<unsigned char>(value >> 16);
    bytes[3] = static_cast<unsigned char>(value >> 24);
}

// The per-step sines, shifts and word order of the four rounds.
constexpr uint32 SINES[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int SHIFTS[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void transform(uint32 state[4], const unsigned char block[64])
{
    uint32 words[16];
    for (int i = 0; i < 16; ++i)
    {
        words[i] = readWord(block + 4 * i);
    }
    uint32 a = state[0];
    uint32 b = state[1];
    uint32 c = state[2];
    uint32 d = state[3];
    for (int step = 0; step < 64; ++step)
    {
        const int round = step / 16;
        uint32 mixed;
        int index;
        switch (round)
        {
        case 0:
            mixed = (b & c) | (~b & d);
            index = step;
            break;
        case 1:
            mixed = (b & d) | (c & ~d);
            index = (5 * step + 1) % 16;
            break;
        case 2:
            mixed = b ^ c ^ d;
            index = (3 * step + 5) % 16;
            break;
        default:
            mixed = c ^ (b | ~d);
            index = (7 * step) % 16;
            break;
        }
        const uint32 next = b + rotateLeft(a + mixed + SINES[step] + words[index], SHIFTS[round][step % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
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
    uint32 used = (bitCount[0] >> 3) & 63;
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
            transform(state, block);
            used = 0;
        }
    }
}

void WebMd5Context::final(unsigned char digest[16])
{
    unsigned char length[8];
    writeWord(length, bitCount[0]);
    writeWord(length + 4, bitCount[1]);

    // 0x80, then zeros up to 56 bytes modulo 64, then the length.
    static const unsigned char PADDING[64] = {0x80};
    const uint32 used = (bitCount[0] >> 3) & 63;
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
