#pragma once
// The one door of qelLib to the operating system. Only this layer includes POSIX or Linux headers;
// the library's classes call these functions. Functions are grouped by service in namespaces of
// QELLIB::platform (fs, sync, ...), one header per service. This header holds what every service
// shares: the thread's last error and the handle table.
//
// Decisions where the Windows design has no Linux counterpart:
// - The last error is an errno value kept per thread (like GetLastError); 0 means success.
//   ERROR_ALREADY_EXISTS is EEXIST, a missing file or drive ENOENT, a refused access EACCES.
// - A handle is a 32-bit id in one process-wide table; 0 is the null handle. Ids are never reused
//   within a process, so a stale handle is harmless: every call on it fails with EBADF.
//
// Errors inside the layer, one convention:
// - A function inside the layer (a helper, a private member) that can fail returns 0 or an errno
//   value; any other result goes through an out-parameter. It never sets or reads the thread's
//   last error.
// - The exported function, the layer's public edge, sets the last error once from that value with
//   internal::succeedOrSetLastError (internal/qelPlatformErrors.h). On success it leaves the last
//   error alone unless its contract gives a value for success (createFile: EEXIST or 0).
// - The handle table's lookups below are exported and set EBADF themselves; a helper using them
//   still returns EBADF. An exported function failing because another exported one it called
//   failed (toNativePath) returns at once: the callee has set the last error already.
// - A callback whose public contract speaks through the last error (shm::Initialiser, a message box
//   responder) is an edge too: it sets the last error from the value its helpers return, and the
//   code that calls it is the one place inside that reads the last error.
// - Interrupted system calls are retried with internal/qelPlatformRetry.h, never by hand; close()
//   is never retried (on Linux the descriptor is gone even when it reports EINTR).

#include "qelTypes.h"

#include <memory>
#include <string>

namespace QELLIB
{
namespace platform
{
// Thread's last error (GetLastError / SetLastError).
QEL_API uint32 getLastError();
QEL_API void setLastError(uint32 error);

// System error text as FormatMessage gives it: the text followed by "\r\n".
QEL_API std::string getErrorText(uint32 error);

typedef uint32 Handle;
constexpr Handle NULL_HANDLE = 0;

// Any object a handle can name. Kinds derive from it.
class QEL_API HandleObject
{
public:
    virtual ~HandleObject();
};

// Enters an object into the table; returns its new handle (never 0).
QEL_API Handle registerHandle(std::shared_ptr<HandleObject> object);
// The object behind a handle, or null (last error EBADF) when the handle is null, stale or closed.
QEL_API std::shared_ptr<HandleObject> lookupHandle(Handle handle);
// CloseHandle: removes the handle; the object goes when its last user lets it go.
QEL_API bool closeHandle(Handle handle);

template <class T>
std::shared_ptr<T> lookupHandleAs(Handle handle)
{
    std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(lookupHandle(handle));
    if (!object && handle != NULL_HANDLE)
    {
        setLastError(9 /* EBADF */);
    }
    return object;
}
} // namespace platform
} // namespace QELLIB
