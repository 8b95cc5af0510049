// CRC-32 by folding 512 bits at a time with VPCLMULQDQ on AVX-512 registers: eight registers are
// folded 512 bytes ahead at a time (four, 256 bytes ahead, for the last 256 to 511), then into
// one, its four 128-bit lanes into one, and that is reduced to 32 bits as in the 128-bit path
// (qelCrc32Clmul.cpp), giving the same register.
// Built with per-function target attributes: only processors with these instructions and an
// operating system that saves the AVX-512 state reach this code (see qelHashPaths.cpp).

#include "internal/qelHashKernels.h"

#if defined(QEL_HASH_X86)

#include <immintrin.h>

namespace QELLIB
{
namespace hash
{
namespace internal
{
namespace
{
// x^n modulo the polynomial, bit-reflected: bit 31 stands for x^0, and multiplying by x is a shift
// right that subtracts (xors) 0xEDB88320 when x^32 falls out.
constexpr uint32 reflectedPowerOfX(unsigned n)
{
    uint32 value = 0x80000000u;
    for (unsigned i = 0; i < n; ++i)
    {
        value = (value >> 1) ^ ((value & 1u) != 0 ? 0xEDB88320u : 0u);
    }
    return value;
}

// Folding a 128-bit lane across D bits multiplies its low 64 bits by x^(D+32) and its high 64 bits
// by x^(D-32) modulo the polynomial; shifted left once because the reflected product comes out
// one bit short of 128.
constexpr uint64 foldConstant(unsigned n)
{
    return static_cast<uint64>(reflectedPowerOfX(n)) << 1;
}

// The 128-bit path's constants come out of the same rule.
static_assert(foldConstant(544) == 0x154442bd4ull && foldConstant(480) == 0x1c6e41596ull, "fold by 512 bits");
static_assert(foldConstant(160) == 0x1751997d0ull && foldConstant(96) == 0x0ccaa009eull, "fold by 128 bits");
static_assert(foldConstant(64) == 0x163cd6124ull, "64 bits to 32");

#define QEL_VPCLMUL_TARGET __attribute__((target("avx512f,avx512vl,vpclmulqdq,pclmul,sse4.1")))

// The pair for folding across a distance, computed while compiling.
template <unsigned BITS>
QEL_VPCLMUL_TARGET inline __m128i pairAcross()
{
    constexpr uint64 low = foldConstant(BITS + 32);
    constexpr uint64 high = foldConstant(BITS - 32);
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

// The zero-masked forms: the plain ones leave GCC 12 warning about their undefined pass-through.
QEL_VPCLMUL_TARGET inline __m512i everyLane(__m128i lane)
{
    return _mm512_maskz_broadcast_i32x4(0xFFFF, lane);
}

QEL_VPCLMUL_TARGET inline __m128i lane(__m512i lanes, int index)
{
    switch (index)
    {
    case 0:
        return _mm512_maskz_extracti32x4_epi32(0xF, lanes, 0);
    case 1:
        return _mm512_maskz_extracti32x4_epi32(0xF, lanes, 1);
    case 2:
        return _mm512_maskz_extracti32x4_epi32(0xF, lanes, 2);
    default:
        return _mm512_maskz_extracti32x4_epi32(0xF, lanes, 3);
    }
}

QEL_VPCLMUL_TARGET inline __m512i fold(__m512i lanes, __m512i constants, __m512i next)
{
    const __m512i low = _mm512_clmulepi64_epi128(lanes, constants, 0x00);
    const __m512i high = _mm512_clmulepi64_epi128(lanes, constants, 0x11);
    return _mm512_ternarylogic_epi64(low, high, next, 0x96); // low ^ high ^ next
}

QEL_VPCLMUL_TARGET inline __m128i fold(__m128i lane, __m128i constants, __m128i next)
{
    const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
    return _mm_ternarylogic_epi64(low, high, next, 0x96);
}

QEL_VPCLMUL_TARGET inline __m512i load512(const uint8* bytes)
{
    return _mm512_loadu_si512(bytes);
}

QEL_VPCLMUL_TARGET inline __m128i load128(const uint8* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}
} // namespace

QEL_VPCLMUL_TARGET uint32 crc32Vpclmul(uint32 crc, const uint8* data, size_t size)
{
    const __m512i across4096 = everyLane(pairAcross<4096>());
    const __m512i across2048 = everyLane(pairAcross<2048>());
    const __m512i across512 = everyLane(pairAcross<512>());
    const __m128i across384 = pairAcross<384>();
    const __m128i across256 = pairAcross<256>();
    const __m128i across128 = pairAcross<128>();
    constexpr uint64 K5 = foldConstant(64);
    const __m128i k5 = _mm_set_epi64x(0, static_cast<long long>(K5));
    // The polynomial (33 bits, reflected) and its quotient x^64 / P, reflected.
    const __m128i poly = _mm_set_epi64x(0x1f7011641LL, 0x1db710641LL);
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);

    __m512i x0 = _mm512_xor_si512(load512(data), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
    __m512i x1 = load512(data + 64);
    __m512i x2 = load512(data + 128);
    __m512i x3 = load512(data + 192);
    data += 256;
    size -= 256;

    // Eight registers 512 bytes ahead while there is room: one multiply's latency covers more.
    if (size >= 256)
    {
        __m512i x4 = load512(data);
        __m512i x5 = load512(data + 64);
        __m512i x6 = load512(data + 128);
        __m512i x7 = load512(data + 192);
        data += 256;
        size -= 256;
        while (size >= 512)
        {
            x0 = fold(x0, across4096, load512(data));
            x1 = fold(x1, across4096, load512(data + 64));
            x2 = fold(x2, across4096, load512(data + 128));
            x3 = fold(x3, across4096, load512(data + 192));
            x4 = fold(x4, across4096, load512(data + 256));
            x5 = fold(x5, across4096, load512(data + 320));
            x6 = fold(x6, across4096, load512(data + 384));
            x7 = fold(x7, across4096, load512(data + 448));
            data += 512;
            size -= 512;
        }
        x0 = fold(x0, across2048, x4);
        x1 = fold(x1, across2048, x5);
        x2 = fold(x2, across2048, x6);
        x3 = fold(x3, across2048, x7);
    }

    while (size >= 256)
    {
        x0 = fold(x0, across2048, load512(data));
        x1 = fold(x1, across2048, load512(data + 64));
        x2 = fold(x2, across2048, load512(data + 128));
        x3 = fold(x3, across2048, load512(data + 192));
        data += 256;
        size -= 256;
    }

    x0 = fold(x0, across512, x1);
    x0 = fold(x0, across512, x2);
    x0 = fold(x0, across512, x3);
    while (size >= 64)
    {
        x0 = fold(x0, across512, load512(data));
        data += 64;
        size -= 64;
    }

    // The four lanes into the last, each across its distance to it.
    __m128i x = fold(lane(x0, 2), across128, lane(x0, 3));
    x = fold(lane(x0, 1), across256, x);
    x = fold(lane(x0, 0), across384, x);
    while (size >= 16)
    {
        x = fold(x, across128, load128(data));
        data += 16;
        size -= 16;
    }

    // 128 bits to 64, then to 32 with the quotient and the polynomial.
    x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(x, across128, 0x10));
    x = _mm_xor_si128(_mm_srli_si128(x, 4), _mm_clmulepi64_si128(_mm_and_si128(x, low32), k5, 0x00));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
    x = _mm_xor_si128(x, t);
    return static_cast<uint32>(_mm_extract_epi32(x, 1));
}

#undef QEL_VPCLMUL_TARGET
} // namespace internal
} // namespace hash
} // namespace QELLIB

#endif
