// Closing descriptors inside objects' destructors.
#pragma once

#include <pthread.h>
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
    int previous = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
    ::close(descriptor);
    pthread_setcancelstate(previous, nullptr);
}
} // namespace internal
} // namespace platform
} // namespace QELLIB
