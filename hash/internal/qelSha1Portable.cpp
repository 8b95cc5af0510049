// The SHA-1 compression of FIPS 180-1 over whole blocks, with the message schedule kept in a
// sixteen-word ring.

#include "internal/qelHashKernels.h"

namespace QELLIB
{
namespace hash
{
namespace internal
{
namespace
{
// Every shift in this file is 1, 5 or 30, so 32 - shift stays between 2 and 31 and neither shift
// reaches the word's width.
inline uint32 rotl(uint32 value, int shift)
{
    return (value << shift) | (value >> (32 - shift));
}

// Reads the word most significant byte first, whatever the host's byte order: bytes 01 02 03 04
// give 0x01020304.
inline uint32 load32be(const uint8* bytes)
{
    return (static_cast<uint32>(bytes[0]) << 24) | (static_cast<uint32>(bytes[1]) << 16) |
           (static_cast<uint32>(bytes[2]) << 8) | static_cast<uint32>(bytes[3]);
}
} // namespace

// One step: the round function of b, c, d, then the rotation of the five words by renaming.
#define QEL_SHA1_STEP(fn, k, a, b, c, d, e, w) \
    e += rotl(a, 5) + (fn) + (k) + (w); \
    b = rotl(b, 30)

// Choice: each bit comes from c where b has a 1, else from d, in one operation fewer than (b & c)
// | (~b & d).
#define QEL_SHA1_F1(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define QEL_SHA1_F2(b, c, d) ((b) ^ (c) ^ (d))
// Majority: a bit is set where at least two of b, c and d have it; F2 above is their parity.
#define QEL_SHA1_F3(b, c, d) (((b) & (c)) | ((d) & ((b) | (c))))

// data must hold 64 bytes per block, and 0 blocks leaves state unchanged; each block's result is
// the next block's starting state.
void sha1BlocksPortable(uint32 state[5], const uint8* data, size_t blocks)
{
    for (; blocks > 0; --blocks, data += 64)
    {
        uint32 w[16];
        for (int t = 0; t < 16; ++t)
        {
            w[t] = load32be(data + 4 * t);
        }
        uint32 a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

        // Word t of the schedule, for t >= 16, computed into the ring in place.
        auto next = [&w](int t) -> uint32 {
            // Slot t & 15 still holds word t - 16, the oldest one needed, so it is the one
            // overwritten; at t = 16, slot 0 is rebuilt from slots 13, 8 and 2 and its own old
            // word.
            w[t & 15] = rotl(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
            return w[t & 15];
        };
        // Words must be asked for in rising t, because each next() overwrites a slot that later
        // words read.
        auto word = [&](int t) -> uint32 { return t < 16 ? w[t] : next(t); };

        // Each step shifts the roles of a to e by one name, so after five steps they are back in
        // place and no word is moved; the groups change every 20 rounds, a multiple of 5, so each
        // pass stays in one group.
        for (int t = 0; t < 80; t += 5)
        {
            const uint32 w0 = word(t);
            const uint32 w1 = word(t + 1);
            const uint32 w2 = word(t + 2);
            const uint32 w3 = word(t + 3);
            const uint32 w4 = word(t + 4);
            if (t < 20)
            {
                QEL_SHA1_STEP(QEL_SHA1_F1(b, c, d), 0x5A827999u, a, b, c, d, e, w0);
                QEL_SHA1_STEP(QEL_SHA1_F1(a, b, c), 0x5A827999u, e, a, b, c, d, w1);
                QEL_SHA1_STEP(QEL_SHA1_F1(e, a, b), 0x5A827999u, d, e, a, b, c, w2);
                QEL_SHA1_STEP(QEL_SHA1_F1(d, e, a), 0x5A827999u, c, d, e, a, b, w3);
                QEL_SHA1_STEP(QEL_SHA1_F1(c, d, e), 0x5A827999u, b, c, d, e, a, w4);
            }
            else if (t < 40)
            {
                QEL_SHA1_STEP(QEL_SHA1_F2(b, c, d), 0x6ED9EBA1u, a, b, c, d, e, w0);
                QEL_SHA1_STEP(QEL_SHA1_F2(a, b, c), 0x6ED9EBA1u, e, a, b, c, d, w1);
                QEL_SHA1_STEP(QEL_SHA1_F2(e, a, b), 0x6ED9EBA1u, d, e, a, b, c, w2);
                QEL_SHA1_STEP(QEL_SHA1_F2(d, e, a), 0x6ED9EBA1u, c, d, e, a, b, w3);
                QEL_SHA1_STEP(QEL_SHA1_F2(c, d, e), 0x6ED9EBA1u, b, c, d, e, a, w4);
            }
            else if (t < 60)
            {
                QEL_SHA1_STEP(QEL_SHA1_F3(b, c, d), 0x8F1BBCDCu, a, b, c, d, e, w0);
                QEL_SHA1_STEP(QEL_SHA1_F3(a, b, c), 0x8F1BBCDCu, e, a, b, c, d, w1);
                QEL_SHA1_STEP(QEL_SHA1_F3(e, a, b), 0x8F1BBCDCu, d, e, a, b, c, w2);
                QEL_SHA1_STEP(QEL_SHA1_F3(d, e, a), 0x8F1BBCDCu, c, d, e, a, b, w3);
                QEL_SHA1_STEP(QEL_SHA1_F3(c, d, e), 0x8F1BBCDCu, b, c, d, e, a, w4);
            }
            else
            {
                // Rounds 60 to 79 use parity again, with their own constant.
                QEL_SHA1_STEP(QEL_SHA1_F2(b, c, d), 0xCA62C1D6u, a, b, c, d, e, w0);
                QEL_SHA1_STEP(QEL_SHA1_F2(a, b, c), 0xCA62C1D6u, e, a, b, c, d, w1);
                QEL_SHA1_STEP(QEL_SHA1_F2(e, a, b), 0xCA62C1D6u, d, e, a, b, c, w2);
                QEL_SHA1_STEP(QEL_SHA1_F2(d, e, a), 0xCA62C1D6u, c, d, e, a, b, w3);
                QEL_SHA1_STEP(QEL_SHA1_F2(c, d, e), 0xCA62C1D6u, b, c, d, e, a, w4);
            }
        }

        // Adds the block's result onto the state it started from, each sum wrapping modulo 2^32.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

#undef QEL_SHA1_STEP
#undef QEL_SHA1_F1
#undef QEL_SHA1_F2
#undef QEL_SHA1_F3
} // namespace internal
} // namespace hash
} // namespace QELLIB
