// Shared by the layer's waits: absolute deadlines on the monotonic clock, and the clean-up a
// forced end of a thread needs under AddressSanitizer.
#pragma once

#include "qelTypes.h"

#include <time.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace QELLIB
{
namespace platform
{
namespace internal
{
inline struct timespec deadlineAfter(uint32 ms)
{
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(ms / 1000);
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

// A forced end starts unwinding inside the C library, where AddressSanitizer does not see it (it
// watches throws): the frames skipped keep their poisoned redzones, and the sanitizer's own
// checks in the next handler above trip over them. Called from a handler that has only
// uninstrumented frames below it, this clears the stack once for every handler after it.
inline void forgetUnwoundFrames()
{
#if defined(__SANITIZE_ADDRESS__)
    __asan_handle_no_return();
#endif
}
} // namespace internal
} // namespace platform
} // namespace QELLIB
