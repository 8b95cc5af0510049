#pragma once
// The code of each path, behind the dispatch of qelHashCores.h. Not exported.

#include "qelTypes.h"

#include <cstddef>

namespace QELLIB
{
namespace hash
{
namespace internal
{
uint32 crc32Portable(uint32 crc, const uint8* data, size_t size);
void sha1BlocksPortable(uint32 state[5], const uint8* data, size_t blocks);

#if defined(__x86_64__)
#define QEL_HASH_X86 1
// Folds multiples of 16 bytes, at least 64; needs PCLMULQDQ and SSE4.1.
uint32 crc32Clmul(uint32 crc, const uint8* data, size_t size);
// Folds multiples of 16 bytes, at least 256; needs VPCLMULQDQ, AVX-512F and VL, PCLMULQDQ, SSE4.1.
uint32 crc32Vpclmul(uint32 crc, const uint8* data, size_t size);
// Needs the SHA extensions, SSSE3 and SSE4.1.
void sha1BlocksShaNi(uint32 state[5], const uint8* data, size_t blocks);
#endif
} // namespace internal
} // namespace hash
} // namespace QELLIB
