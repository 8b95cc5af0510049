// Uncontended lock costs. The critical section's target: within 1.5x of std::recursive_mutex
// (compare CriticalSection_EnterLeave with StdRecursiveMutex_LockUnlock).

#include "qelCriticalSection.h"
#include "qelMutex.h"

#include <benchmark/benchmark.h>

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

// Re-entry: the holder entering again.
static void StdRecursiveMutex_Nested(benchmark::State& state)
{
    std::recursive_mutex lock;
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

static void Mutex_Named_ReserveRelease(benchmark::State& state)
{
    std::string name = "qelLockBench." + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    qelMutex mutex(name.c_str());
    for (auto _ : state)
    {
        mutex.reserve();
        benchmark::ClobberMemory();
        mutex.release();
    }
}
BENCHMARK(Mutex_Named_ReserveRelease);
