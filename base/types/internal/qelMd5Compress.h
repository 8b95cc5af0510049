/*
 * Runs the MD5 compression over whole 64-byte blocks, carrying the four state words from one block
 * into the next. Four small mixing functions feed one step macro. compress keeps the state in
 * local variables and runs four rounds of sixteen steps per block. It then adds back the values
 * the block started with, and stores the state only once, after the last block. Padding and the
 * length field are not handled here: the caller passes only complete blocks and keeps the state
 * between calls.
 */
#pragma once
// The MD5 compression of RFC 1321, for every MD5 of the library (the hash functions and the HTTP
// client's Digest authentication), inline so that each library builds it in and none links another
// for it. Unrolled with constant shifts; G and the additions are written so that independent terms
// can be computed in parallel. Not installed.

#include "qelTypes.h"

#include <cstddef>
#include <cstring>

namespace QELLIB
{
namespace internal
{
namespace md5
{
// Rotates left. The shift must be 1 to 31, because at 0 the right shift would be by 32, which C++
// leaves undefined; every step below uses shifts from 4 to 23.
inline uint32 rotl(uint32 value, int shift)
{
    return (value << shift) | (value >> (32 - shift));
}

// Per bit, where x is set the result takes y's bit and elsewhere z's. The xor form gets this
// choice without computing the complement of x.
inline uint32 f(uint32 x, uint32 y, uint32 z)
{
    return z ^ (x & (y ^ z));
}

// Per bit, where z is set the result takes x's bit and elsewhere y's. Because the two terms are
// disjoint, their sum equals their bitwise or.
inline uint32 g(uint32 x, uint32 y, uint32 z)
{
    return (x & z) + (y & ~z); // the two terms never share a bit
}

inline uint32 h(uint32 x, uint32 y, uint32 z)
{
    return x ^ y ^ z;
}

inline uint32 i(uint32 x, uint32 y, uint32 z)
{
    return y ^ (x | ~z);
}

// One step: mixes b, c and d into a, adds a message word and a constant, rotates, then adds b. It
// expands to two statements, so it must not stand as the unbraced body of an if or a loop.
#define QEL_MD5_STEP(fn, a, b, c, d, word, constant, shift) \
    a += fn(b, c, d) + (word) + (constant); \
    a = rotl(a, shift) + b

// Adds blocks of 64 bytes into the state words A, B, C, D.
inline void compress(uint32 state[4], const uint8* data, size_t blocks)
{
    // The state stays in locals across all blocks. With blocks equal to 0 the loop is skipped and
    // the same four words are written back unchanged.
    uint32 a = state[0], b = state[1], c = state[2], d = state[3];
    for (; blocks > 0; --blocks, data += 64)
    {
        uint32 x[16];
        // memcpy lets data sit at any alignment. The words are read in host byte order, which
        // qelTypes.h asserts is little-endian.
        std::memcpy(x, data, sizeof(x)); // little-endian words, as MD5 reads them
        // The state at the start of this block, added back after the 64 steps.
        const uint32 sa = a, sb = b, sc = c, sd = d;

        // Round 1 takes the words in order 0 to 15. The updated word rotates a, d, c, b, so each
        // state word changes once every four steps; the shifts repeat 7, 12, 17, 22.
        QEL_MD5_STEP(f, a, b, c, d, x[0], 0xd76aa478u, 7);
        QEL_MD5_STEP(f, d, a, b, c, x[1], 0xe8c7b756u, 12);
        QEL_MD5_STEP(f, c, d, a, b, x[2], 0x242070dbu, 17);
        QEL_MD5_STEP(f, b, c, d, a, x[3], 0xc1bdceeeu, 22);
        QEL_MD5_STEP(f, a, b, c, d, x[4], 0xf57c0fafu, 7);
        QEL_MD5_STEP(f, d, a, b, c, x[5], 0x4787c62au, 12);
        QEL_MD5_STEP(f, c, d, a, b, x[6], 0xa8304613u, 17);
        QEL_MD5_STEP(f, b, c, d, a, x[7], 0xfd469501u, 22);
        QEL_MD5_STEP(f, a, b, c, d, x[8], 0x698098d8u, 7);
        QEL_MD5_STEP(f, d, a, b, c, x[9], 0x8b44f7afu, 12);
        QEL_MD5_STEP(f, c, d, a, b, x[10], 0xffff5bb1u, 17);
        QEL_MD5_STEP(f, b, c, d, a, x[11], 0x895cd7beu, 22);
        QEL_MD5_STEP(f, a, b, c, d, x[12], 0x6b901122u, 7);
        QEL_MD5_STEP(f, d, a, b, c, x[13], 0xfd987193u, 12);
        QEL_MD5_STEP(f, c, d, a, b, x[14], 0xa679438eu, 17);
        QEL_MD5_STEP(f, b, c, d, a, x[15], 0x49b40821u, 22);

        // Round 2 takes word (1 + 5k) mod 16 at step k: 1, 6, 11, 0, 5 and so on.
        QEL_MD5_STEP(g, a, b, c, d, x[1], 0xf61e2562u, 5);
        QEL_MD5_STEP(g, d, a, b, c, x[6], 0xc040b340u, 9);
        QEL_MD5_STEP(g, c, d, a, b, x[11], 0x265e5a51u, 14);
        QEL_MD5_STEP(g, b, c, d, a, x[0], 0xe9b6c7aau, 20);
        QEL_MD5_STEP(g, a, b, c, d, x[5], 0xd62f105du, 5);
        QEL_MD5_STEP(g, d, a, b, c, x[10], 0x02441453u, 9);
        QEL_MD5_STEP(g, c, d, a, b, x[15], 0xd8a1e681u, 14);
        QEL_MD5_STEP(g, b, c, d, a, x[4], 0xe7d3fbc8u, 20);
        QEL_MD5_STEP(g, a, b, c, d, x[9], 0x21e1cde6u, 5);
        QEL_MD5_STEP(g, d, a, b, c, x[14], 0xc33707d6u, 9);
        QEL_MD5_STEP(g, c, d, a, b, x[3], 0xf4d50d87u, 14);
        QEL_MD5_STEP(g, b, c, d, a, x[8], 0x455a14edu, 20);
        QEL_MD5_STEP(g, a, b, c, d, x[13], 0xa9e3e905u, 5);
        QEL_MD5_STEP(g, d, a, b, c, x[2], 0xfcefa3f8u, 9);
        QEL_MD5_STEP(g, c, d, a, b, x[7], 0x676f02d9u, 14);
        QEL_MD5_STEP(g, b, c, d, a, x[12], 0x8d2a4c8au, 20);

        // Round 3 takes word (5 + 3k) mod 16 at step k: 5, 8, 11, 14, 1 and so on.
        QEL_MD5_STEP(h, a, b, c, d, x[5], 0xfffa3942u, 4);
        QEL_MD5_STEP(h, d, a, b, c, x[8], 0x8771f681u, 11);
        QEL_MD5_STEP(h, c, d, a, b, x[11], 0x6d9d6122u, 16);
        QEL_MD5_STEP(h, b, c, d, a, x[14], 0xfde5380cu, 23);
        QEL_MD5_STEP(h, a, b, c, d, x[1], 0xa4beea44u, 4);
        QEL_MD5_STEP(h, d, a, b, c, x[4], 0x4bdecfa9u, 11);
        QEL_MD5_STEP(h, c, d, a, b, x[7], 0xf6bb4b60u, 16);
        QEL_MD5_STEP(h, b, c, d, a, x[10], 0xbebfbc70u, 23);
        QEL_MD5_STEP(h, a, b, c, d, x[13], 0x289b7ec6u, 4);
        QEL_MD5_STEP(h, d, a, b, c, x[0], 0xeaa127fau, 11);
        QEL_MD5_STEP(h, c, d, a, b, x[3], 0xd4ef3085u, 16);
        QEL_MD5_STEP(h, b, c, d, a, x[6], 0x04881d05u, 23);
        QEL_MD5_STEP(h, a, b, c, d, x[9], 0xd9d4d039u, 4);
        QEL_MD5_STEP(h, d, a, b, c, x[12], 0xe6db99e5u, 11);
        QEL_MD5_STEP(h, c, d, a, b, x[15], 0x1fa27cf8u, 16);
        QEL_MD5_STEP(h, b, c, d, a, x[2], 0xc4ac5665u, 23);

        // Round 4 takes word 7k mod 16 at step k: 0, 7, 14, 5, 12 and so on.
        QEL_MD5_STEP(i, a, b, c, d, x[0], 0xf4292244u, 6);
        QEL_MD5_STEP(i, d, a, b, c, x[7], 0x432aff97u, 10);
        QEL_MD5_STEP(i, c, d, a, b, x[14], 0xab9423a7u, 15);
        QEL_MD5_STEP(i, b, c, d, a, x[5], 0xfc93a039u, 21);
        QEL_MD5_STEP(i, a, b, c, d, x[12], 0x655b59c3u, 6);
        QEL_MD5_STEP(i, d, a, b, c, x[3], 0x8f0ccc92u, 10);
        QEL_MD5_STEP(i, c, d, a, b, x[10], 0xffeff47du, 15);
        QEL_MD5_STEP(i, b, c, d, a, x[1], 0x85845dd1u, 21);
        QEL_MD5_STEP(i, a, b, c, d, x[8], 0x6fa87e4fu, 6);
        QEL_MD5_STEP(i, d, a, b, c, x[15], 0xfe2ce6e0u, 10);
        QEL_MD5_STEP(i, c, d, a, b, x[6], 0xa3014314u, 15);
        QEL_MD5_STEP(i, b, c, d, a, x[13], 0x4e0811a1u, 21);
        QEL_MD5_STEP(i, a, b, c, d, x[4], 0xf7537e82u, 6);
        QEL_MD5_STEP(i, d, a, b, c, x[11], 0xbd3af235u, 10);
        QEL_MD5_STEP(i, c, d, a, b, x[2], 0x2ad7d2bbu, 15);
        QEL_MD5_STEP(i, b, c, d, a, x[9], 0xeb86d391u, 21);

        // Adds the block's starting values back in, modulo 2^32, so the next block continues from
        // this result.
        a += sa;
        b += sb;
        c += sc;
        d += sd;
    }
    // data must hold blocks * 64 bytes. The caller's state array is untouched until this point.
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

#undef QEL_MD5_STEP
} // namespace md5
} // namespace internal
} // namespace QELLIB
