// Dispatch between the portable code and the processor's faster paths. The processor is asked
// once, at the first use; the answer cannot change while the process runs.

#include "internal/qelHashCores.h"
#include "internal/qelHashKernels.h"
#include "internal/qelMd5Compress.h"

#include <atomic>

#if defined(QEL_HASH_X86)
#include <cpuid.h>
#endif

namespace QELLIB
{
namespace hash
{
namespace internal
{
namespace
{
struct Features
{
    bool clmul = false;
    bool vpclmul = false;
    bool sha = false;
};

#if defined(QEL_HASH_X86)
// Whether the operating system saves the AVX-512 registers (XCR0: SSE, AVX, opmask, both halves
// of the upper ZMM state); without it the instructions fault. Called only where CPUID reports
// OSXSAVE, which makes XGETBV valid.
bool osSavesAvx512()
{
    constexpr unsigned int needed = 0xE6;
    unsigned int low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & needed) == needed;
}
#endif

Features detect()
{
    Features features;
#if defined(QEL_HASH_X86)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
    {
        return features;
    }
    const bool ssse3 = (ecx & bit_SSSE3) != 0;
    const bool sse41 = (ecx & bit_SSE4_1) != 0;
    features.clmul = sse41 && (ecx & bit_PCLMUL) != 0;
    const bool osxsave = (ecx & bit_OSXSAVE) != 0;
    unsigned int leaf7b = 0;
    unsigned int leaf7c = 0;
    if (__get_cpuid_count(7, 0, &eax, &leaf7b, &leaf7c, &edx) != 0)
    {
        features.sha = ssse3 && sse41 && (leaf7b & bit_SHA) != 0;
        features.vpclmul = features.clmul && osxsave && (leaf7b & bit_AVX512F) != 0 && (leaf7b & bit_AVX512VL) != 0 &&
                           (leaf7c & bit_VPCLMULQDQ) != 0 && osSavesAvx512();
    }
#endif
    return features;
}

const Features& features()
{
    static const Features detected = detect();
    return detected;
}

std::atomic<bool> gForcePortable{false};
std::atomic<bool> gForceNarrowCrc32{false};

bool fastAllowed()
{
    return !gForcePortable.load(std::memory_order_relaxed);
}
} // namespace

uint32 crc32Update(uint32 crc, const uint8* data, size_t size)
{
#if defined(QEL_HASH_X86)
    if (size >= 64 && features().clmul && fastAllowed())
    {
        const size_t folded = size & ~static_cast<size_t>(15);
        const bool wide = folded >= 256 && features().vpclmul && !gForceNarrowCrc32.load(std::memory_order_relaxed);
        crc = wide ? crc32Vpclmul(crc, data, folded) : crc32Clmul(crc, data, folded);
        data += folded;
        size -= folded;
    }
#endif
    return crc32Portable(crc, data, size);
}

void md5Blocks(uint32 state[4], const uint8* data, size_t blocks)
{
    QELLIB::internal::md5::compress(state, data, blocks);
}

void sha1Blocks(uint32 state[5], const uint8* data, size_t blocks)
{
#if defined(QEL_HASH_X86)
    if (features().sha && fastAllowed())
    {
        sha1BlocksShaNi(state, data, blocks);
        return;
    }
#endif
    sha1BlocksPortable(state, data, blocks);
}

bool crc32HasFastPath()
{
    return features().clmul;
}

bool sha1HasFastPath()
{
    return features().sha;
}

bool crc32HasWidePath()
{
    return features().vpclmul;
}

void forcePortable(bool force)
{
    gForcePortable.store(force, std::memory_order_relaxed);
}

bool portableForced()
{
    return gForcePortable.load(std::memory_order_relaxed);
}

void forceNarrowCrc32(bool force)
{
    gForceNarrowCrc32.store(force, std::memory_order_relaxed);
}

bool narrowCrc32Forced()
{
    return gForceNarrowCrc32.load(std::memory_order_relaxed);
}
} // namespace internal
} // namespace hash
} // namespace QELLIB
