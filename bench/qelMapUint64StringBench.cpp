// qelMapUint64String against std::map<uint64_t, std::string> on the same 100,000 random keys with
// short values. The maps made anew take their memory from a warm heap.

#include "qelListUInt64.h"
#include "qelMapUint64String.h"
#include "qelString.h"
#include "internal/qelBenchHeap.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
// Entries per map and look-ups per timed pass; SetItemsProcessed multiplies iterations by it, so 5
// iterations report 500,000 items.
constexpr std::size_t kCount = 100000;
// More than either map of kCount entries holds.
constexpr std::size_t NEW_MAP_HEAP_ROOM = 32u << 20;

// The shared input: keys[i] pairs with values[i], so both maps are filled with the same 100,000
// entries in the same order.
struct Data
{
    std::vector<uint64_t> keys;        // distinct, in insertion order
    std::vector<std::string> values;   // 3 to 12 bytes, short enough for std::string's own buffer
    std::vector<uint64_t> lookupOrder; // the same keys, shuffled
};

// Builds the input once, on the first call, as a function-local static and returns a reference to
// it, so every filled map and every benchmark reads the same keys, values and look-up order.
const Data& data()
{
    static const Data d = [] {
        // A fixed seed makes every run draw the same keys, values and order, so results from
        // separate runs can be compared.
        std::mt19937_64 engine(20240705);
        std::uniform_int_distribution<int> length(3, 12);
        std::uniform_int_distribution<int> byte('a', 'z');
        Data result;
        // Random 64-bit draws can repeat; the set drops a repeat and the loop keeps drawing until
        // kCount distinct keys exist, which keeps both maps at exactly kCount entries.
        std::set<uint64_t> seen;
        while (result.keys.size() < kCount)
        {
            const uint64_t key = engine();
            if (seen.insert(key).second)
            {
                result.keys.push_back(key);
            }
        }
        // Values are drawn only after all keys, so the key sequence does not depend on how long
        // the values turn out.
        for (std::size_t i = 0; i < kCount; ++i)
        {
            // A length draw of 5, for example, makes five characters, each then replaced by a
            // letter from 'a' to 'z'.
            std::string text(static_cast<std::size_t>(length(engine)), ' ');
            for (char& c : text)
            {
                c = static_cast<char>(byte(engine));
            }
            result.values.push_back(text);
        }
        result.lookupOrder = result.keys;
        // Shuffling a copy makes the look-ups visit keys in an order unrelated to the order they
        // were inserted.
        std::shuffle(result.lookupOrder.begin(), result.lookupOrder.end(), engine);
        return result;
    }();
    return d;
}

// The values as named strings, since set takes a qelString&.
std::vector<qelString>& qelValues()
{
    // Converted once, in the order of data().values, so the timed set loops do no string
    // conversion and values()[i] still belongs with keys[i].
    static std::vector<qelString> values = [] {
        std::vector<qelString> v;
        v.reserve(kCount);
        for (const std::string& text : data().values)
        {
            v.emplace_back(text.c_str());
        }
        return v;
    }();
    return values;
}

qelMapUint64String& filledQelMap()
{
    // Filled once, on first use, and shared by the get, containsKey and getKeys benchmarks; the
    // keys are distinct, so the map ends with kCount entries.
    static qelMapUint64String map = [] {
        qelMapUint64String m;
        std::vector<qelString>& values = qelValues();
        for (std::size_t i = 0; i < kCount; ++i)
        {
            m.set(data().keys[i], values[i]);
        }
        return m;
    }();
    return map;
}

const std::map<uint64_t, std::string>& filledStdMap()
{
    // The reference map, filled with the same pairs in the same order; insert_or_assign copies
    // each std::string value in.
    static const std::map<uint64_t, std::string> map = [] {
        std::map<uint64_t, std::string> m;
        for (std::size_t i = 0; i < kCount; ++i)
        {
            m.insert_or_assign(data().keys[i], data().values[i]);
        }
        return m;
    }();
    return map;
}

// Each pass looks up all kCount present keys in shuffled order; get writes into one reused
// qelString, and its result is kept from being optimised away.
void MapGet_qelMapUint64String(benchmark::State& state)
{
    qelMapUint64String& map = filledQelMap();
    const std::vector<uint64_t>& keys = data().lookupOrder;
    qelString out;
    for (auto _ : state)
    {
        for (const uint64_t key : keys)
        {
            benchmark::DoNotOptimize(map.get(key, out));
        }
        // The barrier makes the writes into out count as observed, so the value copies cannot be
        // dropped from the pass.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}

// The reference for get: a find plus a copy into one reused std::string, so both sides pay for
// handing the value out; hit stands in for get's result.
void MapGet_stdMap(benchmark::State& state)
{
    const std::map<uint64_t, std::string>& map = filledStdMap();
    const std::vector<uint64_t>& keys = data().lookupOrder;
    std::string out;
    for (auto _ : state)
    {
        for (const uint64_t key : keys)
        {
            const auto found = map.find(key);
            const bool hit = found != map.end();
            if (hit)
            {
                out = found->second;
            }
            benchmark::DoNotOptimize(hit);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}

// Presence only: no value is copied, so this times the look-up path alone.
void MapContainsKey_qelMapUint64String(benchmark::State& state)
{
    qelMapUint64String& map = filledQelMap();
    const std::vector<uint64_t>& keys = data().lookupOrder;
    for (auto _ : state)
    {
        for (const uint64_t key : keys)
        {
            benchmark::DoNotOptimize(map.containsKey(key));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}

// The stricter reference: the find alone, without the assignment that get's reference pays.
void MapContainsKey_stdMap(benchmark::State& state)
{
    const std::map<uint64_t, std::string>& map = filledStdMap();
    const std::vector<uint64_t>& keys = data().lookupOrder;
    for (auto _ : state)
    {
        for (const uint64_t key : keys)
        {
            benchmark::DoNotOptimize(map.find(key) != map.end());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}

// The list is built and destroyed inside each iteration, so both are timed; &keys[0] keeps it
// alive and indexes an element that exists because the map holds kCount entries.
void MapGetKeys_qelMapUint64String(benchmark::State& state)
{
    qelMapUint64String& map = filledQelMap();
    for (auto _ : state)
    {
        qelListUInt64 keys = map.getKeys();
        benchmark::DoNotOptimize(&keys[0]);
    }
}

// The walk grows its vector as the list must: the list has no way to reserve.
void MapGetKeys_stdMap(benchmark::State& state)
{
    const std::map<uint64_t, std::string>& map = filledStdMap();
    for (auto _ : state)
    {
        // A new vector each iteration, so its growth and freeing fall inside the timing as the
        // list's do; std::map walks its keys in ascending order.
        std::vector<uint64_t> keys;
        for (const auto& entry : map)
        {
            keys.push_back(entry.first);
        }
        benchmark::DoNotOptimize(keys.data());
    }
}

// Fills an empty map with the 100,000 keys; the map is made and destroyed outside the timing.
void MapSetNew_qelMapUint64String(benchmark::State& state)
{
    // The inputs are fetched here, before the heap is warmed and before timing, so their one-time
    // construction is never measured.
    const std::vector<uint64_t>& keys = data().keys;
    std::vector<qelString>& values = qelValues();
    // When warmHeap returns false the benchmark returns without running a single iteration.
    if (!qelbench::warmHeap(state, NEW_MAP_HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        // Construction and destruction sit behind PauseTiming, so only the kCount set calls and
        // the barrier are timed; each iteration starts empty, so every set adds a new key.
        state.PauseTiming();
        auto map = std::make_unique<qelMapUint64String>();
        state.ResumeTiming();
        for (std::size_t i = 0; i < kCount; ++i)
        {
            map->set(keys[i], values[i]);
        }
        // The barrier runs before the pause so the inserts' writes are complete inside the timed
        // span.
        benchmark::ClobberMemory();
        state.PauseTiming();
        map.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}

// The same shape as the qel version: a new std::map per iteration, filled with insert_or_assign,
// which copies each std::string.
void MapSetNew_stdMap(benchmark::State& state)
{
    const std::vector<uint64_t>& keys = data().keys;
    const std::vector<std::string>& values = data().values;
    if (!qelbench::warmHeap(state, NEW_MAP_HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        auto map = std::make_unique<std::map<uint64_t, std::string>>();
        state.ResumeTiming();
        for (std::size_t i = 0; i < kCount; ++i)
        {
            map->insert_or_assign(keys[i], values[i]);
        }
        benchmark::ClobberMemory();
        state.PauseTiming();
        map.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
} // namespace

// The units only set how results print: milliseconds for the whole-map passes, microseconds for
// the key lists.
BENCHMARK(MapGet_qelMapUint64String)->Unit(benchmark::kMillisecond);
BENCHMARK(MapGet_stdMap)->Unit(benchmark::kMillisecond);
BENCHMARK(MapContainsKey_qelMapUint64String)->Unit(benchmark::kMillisecond);
BENCHMARK(MapContainsKey_stdMap)->Unit(benchmark::kMillisecond);
BENCHMARK(MapGetKeys_qelMapUint64String)->Unit(benchmark::kMicrosecond);
BENCHMARK(MapGetKeys_stdMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(MapSetNew_qelMapUint64String)->Unit(benchmark::kMillisecond);
BENCHMARK(MapSetNew_stdMap)->Unit(benchmark::kMillisecond);

// Each target names a qel benchmark and its reference exactly as registered above, so renaming a
// function means changing its string here too.
QEL_BENCH_TARGET("qelMapUint64String: get present keys", "MapGet_qelMapUint64String", "MapGet_stdMap", 1.3);
QEL_BENCH_TARGET("qelMapUint64String: containsKey", "MapContainsKey_qelMapUint64String", "MapContainsKey_stdMap", 1.3);
QEL_BENCH_TARGET("qelMapUint64String: getKeys", "MapGetKeys_qelMapUint64String", "MapGetKeys_stdMap", 1.3);
QEL_BENCH_TARGET("qelMapUint64String: set new keys", "MapSetNew_qelMapUint64String", "MapSetNew_stdMap", 1.5);
