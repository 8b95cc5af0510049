// Binary serializer growth against plain vector appends: 1,000,000 records (uint32, float64,
// 32-byte array) written with the default allocation chunk of 1024 bytes, each store grown from a
// warm heap.

#include "qelBinarySerializer.h"
#include "qelISerializer.h"
#include "internal/qelBenchHeap.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace QELLIB;

namespace
{
constexpr uint32 RECORDS = 1000000;
constexpr uint32 ARRAY_SIZE = 32;
// The sum of the field sizes, without any padding inside Record, because both writers emit the
// fields one by one.
constexpr size_t RECORD_SIZE = sizeof(uint32) + sizeof(float64) + ARRAY_SIZE;
// A growing vector holds its old store and one up to twice the size at once.
constexpr size_t HEAP_ROOM = 3 * RECORDS * RECORD_SIZE;

struct Record
{
    uint32 id;
    float64 value;
    uint8 bytes[ARRAY_SIZE];
};

// Each byte is cast to uint8 and so wraps at 256; recordAt(7) fills the array with 7 to 38.
Record recordAt(uint32 i)
{
    Record record;
    record.id = i;
    record.value = i * 0.5;
    for (uint32 b = 0; b < ARRAY_SIZE; ++b)
    {
        record.bytes[b] = static_cast<uint8>(i + b);
    }
    return record;
}

// Appends the raw object bytes in host order; count is in elements, not bytes.
template <typename T>
void append(std::vector<uint8>& out, const T* values, size_t count)
{
    const uint8* first = reinterpret_cast<const uint8*>(values);
    out.insert(out.end(), first, first + count * sizeof(T));
}

// Through the interface, as serializable objects write.
void BinarySerializer_Records(benchmark::State& state)
{
    Record record = recordAt(7);
    // The heap is warmed before the timed loop, so first-touch costs of the growing store stay out
    // of the timing. On false the state already carries the error.
    if (!qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        // A fresh serializer each round, so every round grows from empty with the default chunk.
        qelBinarySerializer serializer;
        // Writes go through the base reference, so the timed path is the interface's.
        qelISerializer& out = serializer;
        for (uint32 i = 0; i < RECORDS; ++i)
        {
            record.id = i;
            out.serialize(record.id);
            out.serialize(record.value);
            out.serialize(record.bytes, ARRAY_SIZE);
        }
        benchmark::DoNotOptimize(serializer.getBufferC());
        benchmark::ClobberMemory();
        // 1,000,000 records times RECORD_SIZE; the product is taken as size_t.
        if (serializer.getSize() != RECORDS * RECORD_SIZE)
        {
            state.SkipWithError("wrong size");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * RECORDS * RECORD_SIZE);
}
BENCHMARK(BinarySerializer_Records)->Unit(benchmark::kMillisecond);

// The same record stream as BinarySerializer_Records, appended to a vector that grows by its own
// policy.
void Vector_Records(benchmark::State& state)
{
    Record record = recordAt(7);
    if (!qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        std::vector<uint8> out;
        for (uint32 i = 0; i < RECORDS; ++i)
        {
            record.id = i;
            append(out, &record.id, 1);
            append(out, &record.value, 1);
            append(out, record.bytes, ARRAY_SIZE);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        if (out.size() != RECORDS * RECORD_SIZE)
        {
            state.SkipWithError("wrong size");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * RECORDS * RECORD_SIZE);
}
BENCHMARK(Vector_Records)->Unit(benchmark::kMillisecond);
} // namespace

// Met when the serializer takes at most twice the vector's time, after main rounds the ratio to
// two places.
QEL_BENCH_TARGET("binary serializer, 1,000,000 records", "BinarySerializer_Records", "Vector_Records", 2.0);
