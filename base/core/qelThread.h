#pragma once
// The library's general thread: runs run() on a thread of its own at a chosen priority, stops it
// cooperatively and ends it by force only when a finite time-out passes.
//
// Either derive and implement run(), or hand any qelIRunnable to createThread. The body learns of
// a stop by polling isStopRequested() and returns soon after it turns true; nothing interrupts it
// but the socket monitors' idle wait, which a stop request ends at once.
//
//     class Poller : public qelThread
//     {
//     public:
//         ~Poller() override { stopThread(); } // the body uses mQueue: stop before it goes
//         void run() override { while (!isStopRequested()) { ... mQueue ...; sleep(10); } }
//     private:
//         Queue mQueue;
//     };
//
// A class deriving from qelThread whose body uses members of its own must stop the thread in its
// own destructor: ~qelThread stops it too, but only after the derived members are gone and run()
// is no longer the derived one (a body still running then calls a pure run() and aborts).
//
// stopThread waits the 100 ms grace, also when the body has already returned, then up to the
// time-out (INFINITE, 0xFFFFFFFF, waits for good). After requestStop the grace is counted from the
// first request: threads asked to stop together and then stopped one after another wait it about
// once in all, not once each. A body still running after a finite
// time-out is ended by force with exit code 255 at its next blocking call (sleep, wait, blocking
// I/O): a body that never blocks cannot be ended, and the stop waits until it blocks. A forced
// end unwinds the body (destructors run); a `catch (...)` in a body must rethrow what it caught
// when that is the forced end (abi::__forced_unwind, an exception without a C++ type), or the
// process aborts.
//
// startThread, stopThread and the destructor serialise on the object's lock, which the body never
// takes; the queries take no lock. stopThread and the destructor must not run on the body's own
// thread: the body would wait for itself.

#include "qelBaseEnum.h"
#include "qelCriticalSection.h"
#include "qelIRunnable.h"
#include "qelTypes.h"

#include <atomic>

// The rows of qelThread::Priority, highest first.
#define QEL_THREAD_PRIORITY_ROWS(ROW) \
    ROW(Highest, 1) \
    ROW(AboveNormal, 2) \
    ROW(Normal, 3) \
    ROW(BelowNormal, 4) \
    ROW(Lowest, 5)

namespace QELLIB
{
class qelThread;
namespace internal
{
QEL_API void wakeBody(qelThread& thread);
}

class QEL_API qelThread : public virtual qelIRunnable
{
public:
    // Applied as per-thread nice values, best effort: raising a priority needs privilege, and a
    // refused change is not reported. A value outside 1 to 5 is stored and never applied.
    QEL_ENUM_CLASS(QEL_API, Priority, QEL_THREAD_PRIORITY_ROWS);

    // Not started, priority Normal.
    qelThread();
    // Stops without limit first.
    ~qelThread() override;

    qelThread(const qelThread&) = delete;
    qelThread& operator=(const qelThread&) = delete;

    // True from a successful start until a stop has finished, also after the body has returned.
    virtual bool isThreadStarted() const;
    // True before the first start and from a stop request on; what the body polls.
    virtual bool isStopRequested() const;
    // True while the body has not returned.
    virtual bool isRunning() const;
    // Starts a new thread at the stored priority; false when the object has a thread already
    // (also one whose body has returned) or the thread cannot be created. A stop that follows at
    // once is never lost.
    virtual bool startThread();
    // Asks the body to stop without waiting (isStopRequested turns true) and notes the time of
    // the first request since the start; any thread may call it, the body too. Nothing when the
    // object has no thread.
    void requestStop();
    // Asks the body to stop, waits the 100 ms grace (what is left of it since the first
    // requestStop, when there was one), then up to timeoutMs for the body to return, and ends the
    // thread by force when that runs out; closes the thread. Returns at once when the object has
    // no thread.
    virtual void stopThread(uint32 timeoutMs);
    // stopThread(INFINITE) through the virtual table.
    virtual void stopThread();
    // Stores the priority; applies it to a thread that the object holds.
    virtual void setPriority(Priority priority);
    // The stored priority, as set (Normal until then), whether or not it could be applied.
    virtual Priority getPriority() const;

    // A new thread, not started, whose body is runnable->run() (or nothing when runnable is
    // null); null when it cannot be allocated. The caller deletes it through this pointer, which
    // stops it first. The runnable is not owned and must outlive the body.
    static qelThread* createThread(qelIRunnable* runnable);
    // Sleeps the calling thread for ms milliseconds (Sleep); a blocking call as above.
    static void sleep(const uint32& ms);

private:
    static uint32 staticThreadFunc(void* object);
    void startExecution();
    // Milliseconds of the grace still to wait.
    uint32 graceLeft() const;

    std::atomic<bool> mRun;      // the body goes on while true; written by start, stop and requestStop
    qelCriticalSection mLock;    // serialises startThread and stopThread
    std::atomic<uint32> mHandle; // the thread's handle, 0 when the object has none
    std::atomic<int> mPriority;  // a Priority value; set and read without the lock
    // Tick of the first requestStop plus 1 (so never 0 for a request), 0 when none since the start.
    std::atomic<uint64> mRequestTick;

    friend void internal::wakeBody(qelThread& thread);
};
} // namespace QELLIB
