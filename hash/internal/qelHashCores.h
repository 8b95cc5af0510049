#pragma once
// The block functions behind the hash functions, and the seam that forces their portable code.
// Each has portable code and, where the processor has instructions for it, a faster path chosen
// once per process: CRC-32 by carry-less multiplication (VPCLMULQDQ on AVX-512 registers, else
// PCLMULQDQ with SSE4.1), SHA-1 with the SHA extensions (with SSSE3 and SSE4.1). MD5 has only the
// portable code. Not installed.

#include "qelTypes.h"

#include <cstddef>

namespace QELLIB
{
namespace hash
{
namespace internal
{
// The CRC-32 register after the bytes: no complement on entry or exit (a digest starts the
// register at 0xFFFFFFFF and complements the result).
QEL_API uint32 crc32Update(uint32 crc, const uint8* data, size_t size);
// Adds blocks of 64 bytes into the MD5 state words A, B, C, D.
QEL_API void md5Blocks(uint32 state[4], const uint8* data, size_t blocks);
// Adds blocks of 64 bytes into the SHA-1 hash words H0 to H4.
QEL_API void sha1Blocks(uint32 state[5], const uint8* data, size_t blocks);

// Whether this processor has the faster path of each (regardless of forcePortable).
QEL_API bool crc32HasFastPath();
QEL_API bool sha1HasFastPath();
// Whether CRC-32 folds 512 bits at a time here (the widest of its fast paths).
QEL_API bool crc32HasWidePath();

// Test seam: while set, every call above takes the portable code. Process-wide.
QEL_API void forcePortable(bool force);
QEL_API bool portableForced();
// Test seam: while set, CRC-32 takes the 128-bit path where the 512-bit one exists. Process-wide.
QEL_API void forceNarrowCrc32(bool force);
QEL_API bool narrowCrc32Forced();
} // namespace internal
} // namespace hash
} // namespace QELLIB
