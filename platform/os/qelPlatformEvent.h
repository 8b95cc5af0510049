#pragma once
// In-process events (CreateEventA without a name, SetEvent, ResetEvent, WaitForSingleObject and
// WaitForMultipleObjects for any one), as handles of the process-wide table; closeHandle
// (qelPlatform.h) closes them.
//
// Decisions:
// - Events are unnamed and live in this process only. A manual-reset event stays set until it is
//   reset; an auto-reset event is cleared by the one wait that it satisfies (a wait with time-out 0
//   that finds it set clears it too), so each set releases at most one waiter.
// - One mutex guards the state of every event. A wait scans its events and goes to sleep under
//   that mutex and scans again after every wake, spurious ones included, so a set that lands
//   between the scan and the sleep is never lost. A set wakes only the waits that include its
//   event.
// - A wait on several returns for any one of them: WAIT_OBJECT_0 + the lowest index of a set
//   event. There is no wait for all. The same handle may appear more than once; its first index
//   counts.
// - Closing a handle while a thread waits on it leaves that wait intact: it goes on until another
//   event of its list is set or its time runs out.
// - Set, reset and a wait on a null, closed or stale handle, or on a handle of another kind, do
//   nothing but fail: false or WAIT_FAILED with last error EBADF.
// - Waits run on the monotonic clock; 0 only tests, INFINITE waits for good. A wait is a
//   cancellation point: a forced end of the waiting thread (qelPlatformThread.h) acts there.
// - Last errors: a bad handle EBADF, a bad argument EINVAL, creation failing ENOMEM (or the error
//   given to failNextEventCreation).

#include "qelPlatform.h"
#include "qelPlatformSync.h"
#include "qelPlatformThread.h"

namespace QELLIB
{
namespace platform
{
namespace sync
{
// The most handles one waitForEvents takes.
using thread::MAXIMUM_WAIT_OBJECTS;

// CreateEventA(no attributes, manualReset, initialState, no name). NULL_HANDLE and the last
// error on failure.
QEL_API Handle createEvent(bool manualReset, bool initialState);
// SetEvent: sets the event and wakes the waits on it. False (EBADF) for a bad handle.
QEL_API bool setEvent(Handle event);
// ResetEvent: clears the event. False (EBADF) for a bad handle.
QEL_API bool resetEvent(Handle event);

// WaitForSingleObject on an event: WAIT_OBJECT_0 once it is set, WAIT_TIMEOUT, or WAIT_FAILED
// with the last error set.
QEL_API uint32 waitForEvent(Handle event, uint32 timeoutMs);
// WaitForMultipleObjects(count, events, FALSE, timeoutMs) on events: WAIT_OBJECT_0 + the lowest
// index of a set event, WAIT_TIMEOUT, or WAIT_FAILED: EINVAL for a null array or a count of 0 or
// above MAXIMUM_WAIT_OBJECTS, EBADF when a handle is bad.
QEL_API uint32 waitForEvents(const Handle* events, uint32 count, uint32 timeoutMs);

// Test seam: the next createEvent fails with this last error (0 clears it).
QEL_API void failNextEventCreation(uint32 error);
} // namespace sync
} // namespace platform
} // namespace QELLIB
