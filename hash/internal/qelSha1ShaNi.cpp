// SHA-1 with the SHA extensions: four rounds an instruction, the message schedule computed by
// the processor. ABCD travel in one register (A in the top lane), E in the top lane of another.
// Built with per-function target attributes, reached only when the processor has them (see
// qelHashPaths.cpp).

#include "internal/qelHashKernels.h"

#if defined(QEL_HASH_X86)

#include <immintrin.h>

namespace QELLIB
{
namespace hash
{
namespace internal
{
#define QEL_SHANI_TARGET __attribute__((target("sha,ssse3,sse4.1")))

namespace
{
// Four rounds of function group fn (0..3, a constant of the instruction) with the words in msg:
// e1 takes the next E (sha1nexte adds it to the words), abcd moves on.
#define QEL_SHA1_ROUNDS4(fn, e0, e1, msg) \
    e0 = _mm_sha1nexte_epu32(e0, msg); \
    e1 = abcd; \
    abcd = _mm_sha1rnds4_epu32(abcd, e0, fn)

// The next four schedule words from the last sixteen: msg0 <- msg0 ^ ... of msg1..msg3.
#define QEL_SHA1_SCHEDULE(m0, m1, m2, m3) m0 = _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(m0, m1), m2), m3)
} // namespace

QEL_SHANI_TARGET void sha1BlocksShaNi(uint32 state[5], const uint8* data, size_t blocks)
{
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);

    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    __m128i e1;

    for (; blocks > 0; --blocks, data += 64)
    {
        const __m128i abcdSaved = abcd;
        const __m128i eSaved = e0;

        __m128i m0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), byteSwap);
        __m128i m1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16)), byteSwap);
        __m128i m2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 32)), byteSwap);
        __m128i m3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 48)), byteSwap);

        // Rounds 0-3: E enters by plain addition, the first nexte has nothing to add.
        e0 = _mm_add_epi32(e0, m0);
        e1 = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
        QEL_SHA1_ROUNDS4(0, e1, e0, m1); // 4-7
        QEL_SHA1_ROUNDS4(0, e0, e1, m2); // 8-11
        QEL_SHA1_ROUNDS4(0, e1, e0, m3); // 12-15
        QEL_SHA1_SCHEDULE(m0, m1, m2, m3);
        QEL_SHA1_ROUNDS4(0, e0, e1, m0); // 16-19
        QEL_SHA1_SCHEDULE(m1, m2, m3, m0);
        QEL_SHA1_ROUNDS4(1, e1, e0, m1); // 20-23
        QEL_SHA1_SCHEDULE(m2, m3, m0, m1);
        QEL_SHA1_ROUNDS4(1, e0, e1, m2);
        QEL_SHA1_SCHEDULE(m3, m0, m1, m2);
        QEL_SHA1_ROUNDS4(1, e1, e0, m3);
        QEL_SHA1_SCHEDULE(m0, m1, m2, m3);
        QEL_SHA1_ROUNDS4(1, e0, e1, m0);
        QEL_SHA1_SCHEDULE(m1, m2, m3, m0);
        QEL_SHA1_ROUNDS4(1, e1, e0, m1); // 36-39
        QEL_SHA1_SCHEDULE(m2, m3, m0, m1);
        QEL_SHA1_ROUNDS4(2, e0, e1, m2); // 40-43
        QEL_SHA1_SCHEDULE(m3, m0, m1, m2);
        QEL_SHA1_ROUNDS4(2, e1, e0, m3);
        QEL_SHA1_SCHEDULE(m0, m1, m2, m3);
        QEL_SHA1_ROUNDS4(2, e0, e1, m0);
        QEL_SHA1_SCHEDULE(m1, m2, m3, m0);
        QEL_SHA1_ROUNDS4(2, e1, e0, m1);
        QEL_SHA1_SCHEDULE(m2, m3, m0, m1);
        QEL_SHA1_ROUNDS4(2, e0, e1, m2); // 56-59
        QEL_SHA1_SCHEDULE(m3, m0, m1, m2);
        QEL_SHA1_ROUNDS4(3, e1, e0, m3); // 60-63
        QEL_SHA1_SCHEDULE(m0, m1, m2, m3);
        QEL_SHA1_ROUNDS4(3, e0, e1, m0);
        QEL_SHA1_SCHEDULE(m1, m2, m3, m0);
        QEL_SHA1_ROUNDS4(3, e1, e0, m1);
        QEL_SHA1_SCHEDULE(m2, m3, m0, m1);
        QEL_SHA1_ROUNDS4(3, e0, e1, m2);
        QEL_SHA1_SCHEDULE(m3, m0, m1, m2);
        QEL_SHA1_ROUNDS4(3, e1, e0, m3); // 76-79

        // The E of round 80 is rotated out of the last abcd by one more nexte.
        e0 = _mm_sha1nexte_epu32(e0, eSaved);
        abcd = _mm_add_epi32(abcd, abcdSaved);
    }

    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<uint32>(_mm_extract_epi32(e0, 3));
}

#undef QEL_SHA1_ROUNDS4
#undef QEL_SHA1_SCHEDULE
#undef QEL_SHANI_TARGET
} // namespace internal
} // namespace hash
} // namespace QELLIB

#endif
