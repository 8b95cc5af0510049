#pragma once
// System mutexes (CreateMutexA, OpenMutexA, WaitForSingleObject, ReleaseMutex), as handles of the
// process-wide table; closeHandle closes them.
//
// Decisions:
// - Every mutex is a robust, recursive pthread mutex. An unnamed one lives on the heap (process
//   private); a named one is process-shared and lives in a /dev/shm object (qelPlatformShm.h:
//   name escaping, owner-only files, Windows lifetime). A null or empty name makes an unnamed mutex.
// - A holder that ended (thread exit, process crash) without releasing leaves the mutex abandoned:
//   the next wait takes it over, marks it consistent and returns WAIT_ABANDONED with the caller
//   owning it, as Windows does.
// - Timed waits run on the monotonic clock; 0 only tries, INFINITE waits for good.
// - Release by a thread that does not own the mutex fails (EPERM) and changes nothing.
// - All handles to one name in a process share one mapping. Waits and releases count the holds of
//   this process's threads; when the last handle closes while a thread still holds the mutex, its
//   memory is kept for the life of the process (the holding thread's robust list points into it),
//   though the name is gone as on Windows.
// - Last errors: ERROR_ALREADY_EXISTS is EEXIST, a missing name ENOENT, a bad handle EBADF, a
//   wrong kind or corrupt object EINVAL, a release by a non-owner EPERM.

#include "qelPlatform.h"

namespace QELLIB
{
namespace platform
{
namespace sync
{
constexpr uint32 INFINITE = 0xFFFFFFFF;
constexpr uint32 WAIT_OBJECT_0 = 0;
constexpr uint32 WAIT_ABANDONED = 0x80;
constexpr uint32 WAIT_TIMEOUT = 0x102;
constexpr uint32 WAIT_FAILED = 0xFFFFFFFF;

// CreateMutexA(no attributes, not owned, name). For a name that exists already: a handle to that
// mutex and last error EEXIST; otherwise last error 0. NULL_HANDLE and the last error on failure.
QEL_API Handle createMutex(const char* name);
// OpenMutexA(MUTEX_ALL_ACCESS, not inheritable, name): NULL_HANDLE and ENOENT when no live mutex
// has that name (EINVAL for a null or empty name). Never creates.
QEL_API Handle openMutex(const char* name);
// WaitForSingleObject on a mutex: WAIT_OBJECT_0, WAIT_ABANDONED (taken over, the caller owns it),
// WAIT_TIMEOUT, or WAIT_FAILED with the last error set.
QEL_API uint32 waitForMutex(Handle mutex, uint32 timeoutMs);
// ReleaseMutex: undoes one wait of the owning thread.
QEL_API bool releaseMutex(Handle mutex);

// Test seam: the next createMutex (named or not) fails with this last error (0 clears it). EEXIST
// makes the failure look like an existing name without a handle.
QEL_API void failNextMutexCreation(uint32 error);
} // namespace sync
} // namespace platform
} // namespace QELLIB
