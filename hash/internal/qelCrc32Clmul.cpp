// CRC-32 by folding with carry-less multiplication: four 128-bit lanes are folded 64 bytes
// ahead at a time, then into one lane, and the last 128 bits are reduced to 32 with a Barrett
// step. The constants are powers of x modulo the bit-reflected polynomial, for the distances
// folded (512 and 576 bits, 128 and 192 bits, 64 bits), and the polynomial with its quotient.
// Built with per-function target attributes: the library runs on processors without these
// instructions, which never reach this code (see qelHashPaths.cpp).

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
#define QEL_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

QEL_CLMUL_TARGET inline __m128i fold(__m128i lane, __m128i constants, __m128i next)
{
    const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

QEL_CLMUL_TARGET inline __m128i load(const uint8* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}
} // namespace

QEL_CLMUL_TARGET uint32 crc32Clmul(uint32 crc, const uint8* data, size_t size)
{
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596LL, 0x154442bd4LL);
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009eLL, 0x1751997d0LL);
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124LL);
    const __m128i poly = _mm_set_epi64x(0x1f7011641LL, 0x1db710641LL);
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);

    __m128i x1 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load(data + 16);
    __m128i x3 = load(data + 32);
    __m128i x4 = load(data + 48);
    data += 64;
    size -= 64;

    while (size >= 64)
    {
        x1 = fold(x1, k1k2, load(data));
        x2 = fold(x2, k1k2, load(data + 16));
        x3 = fold(x3, k1k2, load(data + 32));
        x4 = fold(x4, k1k2, load(data + 48));
        data += 64;
        size -= 64;
    }

    x1 = fold(x1, k3k4, x2);
    x1 = fold(x1, k3k4, x3);
    x1 = fold(x1, k3k4, x4);
    while (size >= 16)
    {
        x1 = fold(x1, k3k4, load(data));
        data += 16;
        size -= 16;
    }

    // 128 bits to 64, then to 32 with the quotient and the polynomial.
    __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    x = _mm_xor_si128(_mm_srli_si128(x, 4), _mm_clmulepi64_si128(_mm_and_si128(x, low32), k5, 0x00));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
    x = _mm_xor_si128(x, t);
    return static_cast<uint32>(_mm_extract_epi32(x, 1));
}

#undef QEL_CLMUL_TARGET
} // namespace internal
} // namespace hash
} // namespace QELLIB

#endif
