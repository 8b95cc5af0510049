// Uncontended lock costs, against std::recursive_mutex for the critical section and against a POSIX
// named semaphore and POCO's named mutex for the named mutex.

#include "qelCriticalSection.h"
#include "qelMutex.h"
#include "internal/qelBenchTargets.h"

#include <Poco/NamedMutex.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <semaphore.h>

#include <chrono>
#include <mutex>
#include <string>

using namespace QELLIB;

static void StdRecursiveMutex_LockUnlock(benchmark::State& state)
{
    std::recursive_mutex lock;
    for (auto _ : state)
    {
        lock.lock();
        // ClobberMemory between lock and unlock is a compiler barrier, so the empty critical
        // section is not merged or removed.
        benchmark::ClobberMemory();
        lock.unlock();
    }
}
BENCHMARK(StdRecursiveMutex_LockUnlock);

static void CriticalSection_EnterLeave(benchmark::State& state)
{
    qelCriticalSection lock;
    for (auto _ : state)
    {
        lock.enter();
        benchmark::ClobberMemory();
        lock.leave();
    }
}
BENCHMARK(CriticalSection_EnterLeave);
// The reference is recursive because the nested benchmarks below show that the critical section
// lets its holder enter again.
QEL_BENCH_TARGET("critical section enter and leave", "CriticalSection_EnterLeave", "StdRecursiveMutex_LockUnlock", 1.5);

// Re-entry: the holder entering again.
static void StdRecursiveMutex_Nested(benchmark::State& state)
{
    std::recursive_mutex lock;
    // Taken once before the loop, so every timed lock is a re-entry by the holder, going from
    // depth one to two and back. The unlock after the loop releases this outer hold before the
    // mutex is destroyed.
    lock.lock();
    for (auto _ : state)
    {
        lock.lock();
        benchmark::ClobberMemory();
        lock.unlock();
    }
    lock.unlock();
}
BENCHMARK(StdRecursiveMutex_Nested);

static void CriticalSection_Nested(benchmark::State& state)
{
    qelCriticalSection lock;
    // The outer enter makes each timed enter a nested one; the leave after the loop balances it.
    lock.enter();
    for (auto _ : state)
    {
        lock.enter();
        benchmark::ClobberMemory();
        lock.leave();
    }
    lock.leave();
}
BENCHMARK(CriticalSection_Nested);

static void Mutex_Unnamed_ReserveRelease(benchmark::State& state)
{
    qelMutex mutex;
    for (auto _ : state)
    {
        mutex.reserve();
        benchmark::ClobberMemory();
        mutex.release();
    }
}
BENCHMARK(Mutex_Unnamed_ReserveRelease);

// A name no other run uses.
static std::string uniqueName(const char* prefix)
{
    return prefix + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

static void Mutex_Named_ReserveRelease(benchmark::State& state)
{
    // A fresh name means the mutex cannot open an object that an earlier run left behind.
    std::string name = uniqueName("qelLockBench.");
    qelMutex mutex(name.c_str());
    for (auto _ : state)
    {
        mutex.reserve();
        benchmark::ClobberMemory();
        mutex.release();
    }
}
BENCHMARK(Mutex_Named_ReserveRelease);

// References: a POSIX named semaphore opened once, and POCO's named mutex.
static void PosixNamedSemaphore_WaitPost(benchmark::State& state)
{
    std::string name = uniqueName("/qelLockBench.sem.");
    // With O_CREAT | O_EXCL, the call fails if the name already exists. An initial count of 1
    // makes the semaphore a binary lock, so each uncontended sem_wait returns at once.
    sem_t* semaphore = sem_open(name.c_str(), O_CREAT | O_EXCL, 0600, 1);
    if (semaphore == SEM_FAILED)
    {
        state.SkipWithError("sem_open failed");
        return;
    }
    for (auto _ : state)
    {
        sem_wait(semaphore);
        benchmark::ClobberMemory();
        sem_post(semaphore);
    }
    // Closing drops this process's handle; unlinking removes the name, so no semaphore outlives
    // the run.
    sem_close(semaphore);
    sem_unlink(name.c_str());
}
BENCHMARK(PosixNamedSemaphore_WaitPost);

static void PocoNamedMutex_LockUnlock(benchmark::State& state)
{
    // One name for every run: POCO leaves a key file in /tmp per name.
    Poco::NamedMutex mutex("qelLockBench.poco");
    for (auto _ : state)
    {
        mutex.lock();
        benchmark::ClobberMemory();
        mutex.unlock();
    }
}
BENCHMARK(PocoNamedMutex_LockUnlock);

QEL_BENCH_TARGET("named mutex reserve and release", "Mutex_Named_ReserveRelease", "PosixNamedSemaphore_WaitPost", 1.5);
QEL_BENCH_TARGET("named mutex reserve and release (POCO)", "Mutex_Named_ReserveRelease", "PocoNamedMutex_LockUnlock",
                 1.0, "faster than it");
