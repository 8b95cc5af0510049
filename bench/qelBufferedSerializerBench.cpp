// Writing into the buffered serializer against appending to a std::vector: 16 MiB in pieces of
// 64 bytes, each round starting from an empty store and growing it from a warm heap.

#include "qelBufferedSerializer.h"
#include "internal/qelBenchHeap.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace QELLIB;

namespace
{
constexpr size_t TOTAL_SIZE = 16u << 20;
constexpr uint32 PIECE_SIZE = 64;
// A growing vector holds its old store and one up to twice the size at once.
constexpr size_t HEAP_ROOM = 3 * TOTAL_SIZE;

const uint8* piece()
{
    static const std::vector<uint8> bytes = [] {
        std::vector<uint8> filled(PIECE_SIZE);
        for (uint32 i = 0; i < PIECE_SIZE; ++i)
        {
            filled[i] = static_cast<uint8>(i * 37 + 5);
        }
        return filled;
    }();
    return bytes.data();
}

void BufferedSerializer_Write64(benchmark::State& state)
{
    const uint8* data = piece();
    if (!qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        qelBufferedSerializer serializer;
        for (size_t written = 0; written < TOTAL_SIZE; written += PIECE_SIZE)
        {
            serializer.serialize(data, PIECE_SIZE);
        }
        benchmark::DoNotOptimize(serializer.getSize());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(TOTAL_SIZE));
}

void VectorAppend_64(benchmark::State& state)
{
    const uint8* data = piece();
    if (!qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        std::vector<uint8> bytes;
        for (size_t written = 0; written < TOTAL_SIZE; written += PIECE_SIZE)
        {
            bytes.insert(bytes.end(), data, data + PIECE_SIZE);
        }
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(TOTAL_SIZE));
}
} // namespace

BENCHMARK(BufferedSerializer_Write64)->Unit(benchmark::kMillisecond);
BENCHMARK(VectorAppend_64)->Unit(benchmark::kMillisecond);

QEL_BENCH_TARGET("64-byte pieces into qelBufferedSerializer", "BufferedSerializer_Write64", "VectorAppend_64", 1.5);
