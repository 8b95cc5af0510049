// The errors Windows gives for file-system calls, from the Linux ones: shared by the units that
// find, change and walk items.
#pragma once

#include <cerrno>

namespace QELLIB
{
namespace platform
{
namespace internal
{
// A path whose folder part names a file was not found.
inline int lookupError(int error)
{
    return error == ENOTDIR ? ENOENT : error;
}

// A change refused.
inline int changeError(int error)
{
    switch (error)
    {
    case ENOTDIR:
        return ENOENT;
    case EPERM:
    case EROFS:
    case EBUSY:
        return EACCES;
    default:
        return error;
    }
}
} // namespace internal
} // namespace platform
} // namespace QELLIB
