// Suspending and resuming threads of the calling process (SuspendThread / ResumeThread).
//
// How a thread is parked:
// - Each thread ever suspended has a record in a fixed table: its id and one futex word holding
//   the suspend count (low byte) and a parked bit. Counts change only under gTableLock; the
//   parked thread changes only the parked bit.
// - The reserved signal's handler finds the record by scanning the table for gettid() (no lock,
//   allocation or TLS: it runs at any point of the thread), sets the parked bit and waits on the
//   word while the count is above 0. It leaves by clearing the bit with a compare-exchange that
//   sees the count 0, so a suspend that raises the count while the bit is set finds the thread
//   parked for good. The handler blocks every signal: a suspended thread runs no handler.
// - The signal is sent on the count's step from 0 to 1 only; a resume coming before the handler
//   runs leaves the handler nothing to do. A thread suspending itself parks directly.
// - gTableLock is held with the reserved signal blocked, so no thread is ever parked holding it.
// - A record is reused for another thread only when its count is 0, it is not parked and its
//   thread has ended; a generation number tells a waiting suspender that happened.
#include "qelPlatformProcess.h"

#include "internal/qelPlatformErrors.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <linux/futex.h>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace QELLIB
{
namespace platform
{
namespace process
{
namespace
{
constexpr uint32 FAILED = 0xFFFFFFFFu;
constexpr uint32 COUNT_MASK = 0xFFu;
constexpr uint32 PARKED = 0x100u;
// How long a suspend waits for the thread to park.
constexpr long PARK_WAIT_MS = 2000;
// How often a waiting suspend checks that the thread still exists.
constexpr long LIVENESS_SLICE_MS = 10;
constexpr size_t RECORD_COUNT = 1024;

struct ThreadRecord
{
    std::atomic<sint32> tid{0};        // 0: never used
    std::atomic<uint32> state{0};      // futex word: count | PARKED
    std::atomic<uint32> generation{0}; // bumped when the record passes to another thread
};
static_assert(sizeof(std::atomic<uint32>) == sizeof(uint32) && std::atomic<uint32>::is_always_lock_free,
              "the futex word must be a plain 32-bit word");

ThreadRecord gRecords[RECORD_COUNT];
std::mutex gTableLock;
bool gHandlerInstalled = false; // under gTableLock
int gReservedSignal = 0;        // set once, under gTableLock, before any signal is sent

uint32* futexWord(std::atomic<uint32>& word)
{
    return reinterpret_cast<uint32*>(&word);
}

void futexWait(std::atomic<uint32>& word, uint32 expected, const struct timespec* timeout)
{
    ::syscall(SYS_futex, futexWord(word), FUTEX_WAIT_PRIVATE, expected, timeout, nullptr, 0);
}

void futexWakeAll(std::atomic<uint32>& word)
{
    ::syscall(SYS_futex, futexWord(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// Async-signal-safe.
ThreadRecord* findRecord(sint32 tid)
{
    for (ThreadRecord& record : gRecords)
    {
        if (record.tid.load(std::memory_order_acquire) == tid)
        {
            return &record;
        }
    }
    return nullptr;
}

// Async-signal-safe: waits on the record while its count is above 0.
void park(ThreadRecord& record)
{
    uint32 state = record.state.fetch_or(PARKED) | PARKED;
    futexWakeAll(record.state); // a suspender waits to see the bit
    for (;;)
    {
        if ((state & COUNT_MASK) == 0)
        {
            if (record.state.compare_exchange_weak(state, state & ~PARKED))
            {
                return;
            }
            continue;
        }
        futexWait(record.state, state, nullptr);
        state = record.state.load();
    }
}

void onReservedSignal(int, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    // Only what this process sent to the thread; a stray signal from elsewhere changes nothing.
    if (info != nullptr && info->si_code == SI_TKILL && info->si_pid == ::getpid())
    {
        if (ThreadRecord* record = findRecord(static_cast<sint32>(::gettid())))
        {
            park(*record);
        }
    }
    errno = savedErrno;
}

bool isOwnThread(uint32 threadId)
{
    return threadId != 0 && threadId <= static_cast<uint32>(INT32_MAX) &&
           ::tgkill(::getpid(), static_cast<pid_t>(threadId), 0) == 0;
}

// gTableLock held with the reserved signal blocked on the calling thread.
class TableLock
{
public:
    TableLock()
    {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGRTMIN + 4);
        pthread_sigmask(SIG_BLOCK, &blocked, &mOld);
        gTableLock.lock();
    }
    ~TableLock()
    {
        gTableLock.unlock();
        pthread_sigmask(SIG_SETMASK, &mOld, nullptr);
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    sigset_t mOld;
};

// Under the table lock.
int installHandler()
{
    if (gHandlerInstalled)
    {
        return 0;
    }
    struct sigaction action = {};
    action.sa_sigaction = onReservedSignal;
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    sigfillset(&action.sa_mask);
    const int signal = SIGRTMIN + 4;
    if (::sigaction(signal, &action, nullptr) != 0)
    {
        return errno;
    }
    gReservedSignal = signal;
    gHandlerInstalled = true;
    return 0;
}

// Under the table lock: the thread's record, a new one, or null when the table is full.
ThreadRecord* claimRecord(sint32 tid)
{
    ThreadRecord* unused = nullptr;
    for (ThreadRecord& record : gRecords)
    {
        const sint32 owner = record.tid.load(std::memory_order_relaxed);
        if (owner == tid)
        {
            return &record;
        }
        if (owner == 0 && unused == nullptr)
        {
            unused = &record;
        }
    }
    if (unused == nullptr)
    {
        const pid_t pid = ::getpid();
        for (ThreadRecord& record : gRecords)
        {
            if (record.state.load() == 0 && ::tgkill(pid, record.tid.load(std::memory_order_relaxed), 0) != 0 &&
                errno == ESRCH)
            {
                unused = &record;
                break;
            }
        }
        if (unused == nullptr)
        {
            return nullptr;
        }
    }
    unused->generation.fetch_add(1);
    unused->tid.store(tid, std::memory_order_release);
    return unused;
}

// The calling thread parks itself, every signal blocked as in the handler.
void parkSelf(ThreadRecord& record)
{
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    park(record);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// Takes back one count of a suspend that saw no parking, unless the thread parked after all.
int undoSuspend(ThreadRecord& record, uint32 generation, int error)
{
    TableLock lock;
    const uint32 state = record.state.load();
    if (record.generation.load() != generation || (state & COUNT_MASK) == 0 || (state & PARKED) != 0)
    {
        return 0;
    }
    record.state.fetch_sub(1);
    return error;
}

struct timespec monotonicNow()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

long msBetween(const struct timespec& from, const struct timespec& to)
{
    return (to.tv_sec - from.tv_sec) * 1000 + (to.tv_nsec - from.tv_nsec) / 1000000;
}

// Waits until the thread is parked (or its count went back to 0: resumed meanwhile).
int waitUntilParked(ThreadRecord& record, uint32 generation, pid_t tid)
{
    const struct timespec start = monotonicNow();
    const pid_t pid = ::getpid();
    for (;;)
    {
        const uint32 state = record.state.load();
        if ((state & COUNT_MASK) == 0 || (state & PARKED) != 0 || record.generation.load() != generation)
        {
            return 0;
        }
        const long left = PARK_WAIT_MS - msBetween(start, monotonicNow());
        if (left <= 0)
        {
            return undoSuspend(record, generation, ETIMEDOUT);
        }
        if (::tgkill(pid, tid, 0) != 0)
        {
            return undoSuspend(record, generation, ESRCH);
        }
        const long slice = left < LIVENESS_SLICE_MS ? left : LIVENESS_SLICE_MS;
        const struct timespec timeout = {0, slice * 1000000};
        futexWait(record.state, state, &timeout);
    }
}

int suspend(uint32 threadId, uint32& previous)
{
    if (!isOwnThread(threadId))
    {
        return ESRCH;
    }
    const pid_t tid = static_cast<pid_t>(threadId);
    const bool self = tid == ::gettid();
    ThreadRecord* record = nullptr;
    uint32 generation = 0;
    {
        TableLock lock;
        int error = installHandler();
        if (error != 0)
        {
            return error;
        }
        record = claimRecord(tid);
        if (record == nullptr)
        {
            return EAGAIN;
        }
        generation = record->generation.load();
        if ((record->state.load() & COUNT_MASK) >= MAXIMUM_SUSPEND_COUNT)
        {
            return EINVAL;
        }
        const uint32 before = record->state.fetch_add(1);
        previous = before & COUNT_MASK;
        if (!self && previous == 0 && (before & PARKED) == 0 && ::tgkill(::getpid(), tid, gReservedSignal) != 0)
        {
            error = errno; // ESRCH: ended meanwhile; EAGAIN: the signal queue is full
            record->state.fetch_sub(1);
            return error;
        }
    }
    if (self)
    {
        parkSelf(*record);
        return 0;
    }
    return waitUntilParked(*record, generation, tid);
}

int resume(uint32 threadId, uint32& previous)
{
    if (!isOwnThread(threadId))
    {
        return ESRCH;
    }
    TableLock lock;
    previous = 0;
    ThreadRecord* record = findRecord(static_cast<sint32>(threadId));
    if (record == nullptr)
    {
        return 0;
    }
    previous = record->state.load() & COUNT_MASK;
    if (previous == 0)
    {
        return 0;
    }
    record->state.fetch_sub(1);
    if (previous == 1)
    {
        futexWakeAll(record->state);
    }
    return 0;
}
} // namespace

uint32 suspendThread(uint32 threadId)
{
    uint32 previous = 0;
    return internal::succeedOrSetLastError(suspend(threadId, previous)) ? previous : FAILED;
}

uint32 resumeThread(uint32 threadId)
{
    uint32 previous = 0;
    return internal::succeedOrSetLastError(resume(threadId, previous)) ? previous : FAILED;
}
} // namespace process
} // namespace platform
} // namespace QELLIB
