// The due test of 10,000 heartbeats, as a scheduler pass makes it: qelHeartBeat::isBeatTime on
// beats held through a qelListHeartBeatPtr. Reference: the same test on a std::vector of plain
// records, with one clock_gettime(CLOCK_BOOTTIME) per record and the same millisecond arithmetic.

#include "qelHeartBeat.h"
#include "qelListHeartBeatPtr.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

using namespace QELLIB;

namespace
{
constexpr int kBeats = 10000;

// Intervals from 0 (due at every test) to 300 ms, the same in both.
uint32 intervalOf(int i)
{
    return static_cast<uint32>(i % 7) * 50u;
}

void IsBeatTime_qel(benchmark::State& state)
{
    qelListHeartBeatPtr beats;
    for (int i = 0; i < kBeats; ++i)
    {
        beats.add(new qelHeartBeat("beat", intervalOf(i)));
    }
    for (auto _ : state)
    {
        uint32 due = 0;
        for (uint32 i = 0; i < beats.size(); ++i)
        {
            due += beats[i]->isBeatTime() ? 1 : 0;
        }
        benchmark::DoNotOptimize(due);
    }
    for (uint32 i = 0; i < beats.size(); ++i)
    {
        delete beats[i];
    }
    state.SetItemsProcessed(state.iterations() * kBeats);
}

struct PlainBeat
{
    uint32 interval;
    uint64 lastBeat;
};

bool plainIsBeatTime(PlainBeat& beat)
{
    struct timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    const uint32 ms =
        static_cast<uint32>(static_cast<uint64>(now.tv_sec) * 1000u + static_cast<uint64>(now.tv_nsec) / 1000000u);
    const uint64 tick = ms;
    if (tick - beat.lastBeat < beat.interval)
    {
        return false;
    }
    beat.lastBeat = tick;
    return true;
}

void IsBeatTime_vectorClockGettime(benchmark::State& state)
{
    std::vector<PlainBeat> beats;
    for (int i = 0; i < kBeats; ++i)
    {
        beats.push_back({intervalOf(i), 0});
    }
    for (auto _ : state)
    {
        uint32 due = 0;
        for (PlainBeat& beat : beats)
        {
            due += plainIsBeatTime(beat) ? 1 : 0;
        }
        benchmark::DoNotOptimize(due);
    }
    state.SetItemsProcessed(state.iterations() * kBeats);
}
} // namespace

BENCHMARK(IsBeatTime_qel);
BENCHMARK(IsBeatTime_vectorClockGettime);

QEL_BENCH_TARGET("isBeatTime over 10,000 beats", "IsBeatTime_qel", "IsBeatTime_vectorClockGettime", 1.3);
