// The layer's public edge: where an error value found inside the layer becomes the thread's last
// error (the convention is in qelPlatform.h).
#pragma once

#include "qelPlatform.h"

namespace QELLIB
{
namespace platform
{
namespace internal
{
// True when error is 0; otherwise sets the thread's last error to it and returns false. A success
// leaves the last error as it was.
inline bool succeedOrSetLastError(int error)
{
    if (error != 0)
    {
        setLastError(static_cast<uint32>(error));
        return false;
    }
    return true;
}
} // namespace internal
} // namespace platform
} // namespace QELLIB
