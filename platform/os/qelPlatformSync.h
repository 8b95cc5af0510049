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
// - All handles to one name in a process share one mapping. When the last handle closes while a
//   thread of this process still holds the mutex (its futex word names the owner), its memory is
//   kept for the life of the process (the holding thread's robust list points into it), though the
//   name is gone as on Windows. Waits and releases keep no count of their own.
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

// The object behind a mutex handle, held by the handle's owner for repeated waits and releases that
// skip the handle lookup (qelMutex). Opaque.
class MutexObject;
// Holds the mutex of a handle (holdHandle): null and EBADF for a bad handle or another kind.
QEL_API MutexObject* holdMutex(Handle mutex);
// Ends the hold, before or after the handle is closed; the last use of a closed handle frees it.
QEL_API void unholdMutex(Handle mutex);
// waitForMutex and releaseMutex on a held mutex, with the same results. Called through the GOT
// rather than a PLT stub: they sit on the named mutex's hot path.
#if defined(__has_attribute)
#if __has_attribute(noplt)
#define QEL_SYNC_NO_PLT __attribute__((noplt))
#endif
#endif
#ifndef QEL_SYNC_NO_PLT
#define QEL_SYNC_NO_PLT
#endif
QEL_API uint32 waitForHeldMutex(MutexObject* mutex, uint32 timeoutMs) QEL_SYNC_NO_PLT;
QEL_API bool releaseHeldMutex(MutexObject* mutex) QEL_SYNC_NO_PLT;

// Test seam: the next createMutex (named or not) fails with this last error (0 clears it). EEXIST
// makes the failure look like an existing name without a handle.
QEL_API void failNextMutexCreation(uint32 error);
} // namespace sync
} // namespace platform
} // namespace QELLIB
