// Opening and closing descriptors where a forced end of the thread must not act.
#pragma once

#include "qelPlatformThread.h"
#include "internal/qelPlatformRetry.h"

#include <unistd.h>

namespace QELLIB
{
namespace platform
{
namespace internal
{
// close() may act as a cancellation point: a forced end must not act inside a destructor.
inline void closeDescriptor(int descriptor)
{
    thread::ForcedEndHeldOff heldOff;
    ::close(descriptor);
}

// open or openat (interrupted calls retried): glibc 2.36 can act on a forced end just after the
// call returned, and the new descriptor would have nobody to close it.
template <class Call, class... Arguments>
int openDescriptor(Call&& call, Arguments&&... arguments)
{
    thread::ForcedEndHeldOff heldOff;
    return retryOnInterrupt(call, arguments...);
}
} // namespace internal
} // namespace platform
} // namespace QELLIB
