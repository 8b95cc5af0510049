#pragma once
// Threads (_beginthreadex, GetExitCodeThread, WaitForSingleObject / WaitForMultipleObjects on
// threads, TerminateThread, SetThreadPriority, Sleep), as handles of the process-wide table;
// closeHandle (qelPlatform.h) closes a thread handle and the thread runs on, as on Windows.
//
// Decisions where Linux differs:
// - A thread is a pthread of its own, never a reused one, with a 1 MiB stack as a Windows thread
//   has by default (4 MiB under the sanitizers). Its handle names a record that outlives the
//   thread and keeps the exit code: STILL_ACTIVE (259) while the thread runs, the entry's result
//   once it returns, the code given to terminateThread when it was ended by force. A thread whose
//   entry returns 259 looks still active to getExitCodeThread, as on Windows; waits see it ended.
//   A wait returns once the system thread is gone (joined); ended threads nobody waited for are
//   joined by the next start, so their stacks are reused.
// - Ending by force is a deferred pthread_cancel: it takes effect at the thread's next
//   cancellation point (sleep, a wait, blocking I/O). A body that never blocks cannot be ended;
//   it ends when it next blocks. Unlike Windows the thread is unwound: destructors run, so a
//   `catch (...)` that may run on such a thread must rethrow a forced end (caughtForcedEnd), and
//   a noexcept function (every destructor) must not reach a cancellation point while a forced
//   end can come, or the process aborts: a ForcedEndHeldOff guard (below) holds it off there.
//   Under AddressSanitizer a forced end is clean when it acts in sleep or a wait of this layer;
//   one acting in another blocking call of instrumented code may be reported falsely.
// - Priorities are per-thread nice values, relative to the nice value of the process's main
//   thread: TIME_CRITICAL -20, HIGHEST -10, ABOVE_NORMAL -5, NORMAL 0, BELOW_NORMAL +5,
//   LOWEST +10, IDLE +19, clamped to [-20, 19]. Best effort: raising needs privilege, and a
//   refused change is not reported. The requested priority is what getThreadPriority reports.
//   A priority set before the new thread has a kernel id is kept and the new thread applies it
//   as its first act, before its entry runs.
// - Waits run on the monotonic clock; INFINITE (qelPlatformSync.h) waits for good.
// - Last errors: a bad or stale handle EBADF, a bad argument EINVAL, creation failing EAGAIN (or
//   what pthread_create gave).

#include "qelPlatform.h"
#include "qelPlatformSync.h"

namespace QELLIB
{
namespace platform
{
namespace thread
{
using sync::INFINITE;
using sync::WAIT_FAILED;
using sync::WAIT_OBJECT_0;
using sync::WAIT_TIMEOUT;

constexpr uint32 STILL_ACTIVE = 259;
// The most handles one waitForThreads takes (MAXIMUM_WAIT_OBJECTS).
constexpr uint32 MAXIMUM_WAIT_OBJECTS = 64;

constexpr sint32 THREAD_PRIORITY_IDLE = -15;
constexpr sint32 THREAD_PRIORITY_LOWEST = -2;
constexpr sint32 THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr sint32 THREAD_PRIORITY_NORMAL = 0;
constexpr sint32 THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr sint32 THREAD_PRIORITY_HIGHEST = 2;
constexpr sint32 THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr sint32 THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// The entry of a new thread; its result becomes the thread's exit code.
typedef uint32 (*ThreadEntry)(void* argument);

// _beginthreadex(default security and stack, running at once): the new thread runs
// entry(argument) at the given priority on a system thread of its own. NULL_HANDLE and the last
// error on failure.
QEL_API Handle createThread(ThreadEntry entry, void* argument, sint32 priority = THREAD_PRIORITY_NORMAL);

// OpenThread(all access, not inheritable, id): a new handle to a thread this layer created, while
// the thread runs or some handle to it is open; NULL_HANDLE (EINVAL) for any other id.
QEL_API Handle openThread(uint32 threadId);

// GetExitCodeThread: STILL_ACTIVE while the thread runs. False (EBADF) for a bad handle.
QEL_API bool getExitCodeThread(Handle thread, uint32& exitCode);

// WaitForSingleObject on a thread: WAIT_OBJECT_0 once it has ended and its system thread is gone
// (joined: what it held of the process, its stack and kernel task, is given back), WAIT_TIMEOUT,
// or WAIT_FAILED with the last error set. A thread that nobody waits for goes by itself.
QEL_API uint32 waitForThread(Handle thread, uint32 timeoutMs);

// WaitForMultipleObjects on threads: for any one, WAIT_OBJECT_0 + the lowest index of an ended
// thread; for all, WAIT_OBJECT_0 once every one has ended. WAIT_FAILED (EINVAL) for a count of 0
// or above MAXIMUM_WAIT_OBJECTS, (EBADF) when a handle is bad.
QEL_API uint32 waitForThreads(const Handle* threads, uint32 count, bool waitAll, uint32 timeoutMs);

// TerminateThread: the thread ends with exitCode at its next cancellation point (see above).
// True for a thread that has already ended, which keeps its code.
QEL_API bool terminateThread(Handle thread, uint32 exitCode);

// SetThreadPriority: one of the THREAD_PRIORITY_ values, else false (EINVAL). Applied at once to a
// running thread, by the new thread itself when it has not begun; never to an ended one.
QEL_API bool setThreadPriority(Handle thread, sint32 priority);
// GetThreadPriority: the priority last requested; THREAD_PRIORITY_ERROR_RETURN for a bad handle.
QEL_API sint32 getThreadPriority(Handle thread);

// GetThreadId: the kernel id of the thread (waits until the new thread has one); 0 for a bad
// handle. The id of an ended thread may name another thread now.
QEL_API uint32 getThreadId(Handle thread);
// GetCurrentThreadId: the kernel id of the calling thread.
QEL_API uint32 getCurrentThreadId();

// Sleep: suspends the calling thread; 0 gives up the rest of its time slice, INFINITE sleeps for
// good. A cancellation point.
QEL_API void sleep(uint32 ms);

// Ends the thread's socket wait (no Windows counterpart: what a stopping monitor, or a setter of a
// running one, needs of the alertable waits): a wait of net::waitForSocketActivity on that thread,
// under way or the next one, returns. With stop, every later wait returns at once too. The thread
// runs on. The wake is a signal reserved by this layer (SIGRTMIN + 5, internal/qelPlatformThreadWake.h),
// blocked on the layer's threads except inside their socket waits: no descriptor per thread. False
// (EBADF) for a bad handle.
QEL_API bool wakeThread(Handle thread, bool stop = true);

// Inside a catch (...) handler: true when what it caught is a forced end (the unwinding that
// terminateThread starts, abi::__forced_unwind), which the handler must rethrow.
QEL_API bool caughtForcedEnd();

// Whether a forced end may act on the calling thread; returns the previous setting. While false,
// a forced end waits and acts at the first cancellation point after it is enabled again.
QEL_API bool setCancellable(bool cancellable);

// Holds a forced end off for one scope. Every library destructor, and every noexcept path or
// clean-up that may run while a forced end unwinds, opens one before its first blocking call: a
// forced end acting inside a noexcept function aborts the process. Guards nest; the forced end
// acts at the first cancellation point after the outermost one has gone.
class ForcedEndHeldOff
{
public:
    ForcedEndHeldOff() : mWas(setCancellable(false)) {}
    ~ForcedEndHeldOff() { setCancellable(mWas); }
    ForcedEndHeldOff(const ForcedEndHeldOff&) = delete;
    ForcedEndHeldOff& operator=(const ForcedEndHeldOff&) = delete;

private:
    bool mWas;
};

// Test seam: the next createThread fails with this last error (0 clears it).
QEL_API void failNextThreadCreation(uint32 error);
} // namespace thread
} // namespace platform
} // namespace QELLIB
