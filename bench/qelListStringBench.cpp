// qelListString against a std::vector<std::string> holding the same texts. Each pair shares its
// name up to the '_', so the two lines sit next to each other: ratio = qelListString time /
// std::vector time. Both sides of a pair take their memory from a warm heap.

#include "qelListString.h"
#include "qelString.h"
#include "internal/qelBenchHeap.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
constexpr std::size_t kCount = 200000;
constexpr std::size_t kShortCount = 1000000;
// A growing store holds its old and its new array at once, under three times its elements; a
// qelString is the larger element.
constexpr std::size_t HEAP_ROOM = 3 * kShortCount * std::max(sizeof(qelString), sizeof(std::string));

// Random printable texts of 3 to 40 bytes, the same every run.
const std::vector<std::string>& randomTexts()
{
    static const std::vector<std::string> texts = [] {
        std::mt19937 engine(20240611);
        std::uniform_int_distribution<int> length(3, 40);
        std::uniform_int_distribution<int> byte(0x21, 0x7e);
        std::vector<std::string> v;
        v.reserve(kCount);
        for (std::size_t i = 0; i < kCount; ++i)
        {
            std::string text(static_cast<std::size_t>(length(engine)), ' ');
            for (char& c : text)
            {
                c = static_cast<char>(byte(engine));
            }
            v.push_back(text);
        }
        return v;
    }();
    return texts;
}

void SortStrings_qelListString(benchmark::State& state)
{
    qelListString master;
    for (const std::string& text : randomTexts())
    {
        master.add(qelString(text.c_str()));
    }
    qelListString list;
    if (!qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        list = master;
        state.ResumeTiming();
        list.sort();
        benchmark::DoNotOptimize(&list[0]);
    }
}

void SortStrings_stdVector(benchmark::State& state)
{
    const std::vector<std::string>& master = randomTexts();
    std::vector<std::string> v;
    if (!qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        v = master;
        state.ResumeTiming();
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
}

// Short texts of 8 to 15 bytes, the same every run.
const std::vector<std::string>& shortTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> v;
        v.reserve(kShortCount);
        for (std::size_t i = 0; i < kShortCount; ++i)
        {
            v.push_back("item_" + std::to_string(i * 7919 % 1000003));
        }
        return v;
    }();
    return texts;
}

// The short texts as qelStrings, made once.
const std::vector<qelString>& shortQelStrings()
{
    static const std::vector<qelString> strings = [] {
        std::vector<qelString> v;
        v.reserve(kShortCount);
        for (const std::string& text : shortTexts())
        {
            v.emplace_back(text.c_str());
        }
        return v;
    }();
    return strings;
}

// The list grows from empty, so its growth moves what it holds as the vector's does.
void AddShortStrings_qelListString(benchmark::State& state)
{
    const std::vector<qelString>& source = shortQelStrings();
    if (!qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        qelListString list;
        for (const qelString& text : source)
        {
            list.add(text);
        }
        benchmark::DoNotOptimize(&list[0]);
    }
    state.SetItemsProcessed(state.iterations() * kShortCount);
}

// The same qelStrings into a std::vector: what the list itself adds to the copies and moves of
// its elements.
void AddShortStrings_stdVectorOfQelString(benchmark::State& state)
{
    const std::vector<qelString>& source = shortQelStrings();
    if (!qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        std::vector<qelString> v;
        for (const qelString& text : source)
        {
            v.push_back(text);
        }
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kShortCount);
}

void AddShortStrings_stdVector(benchmark::State& state)
{
    const std::vector<std::string>& source = shortTexts();
    if (!qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        std::vector<std::string> v;
        for (const std::string& text : source)
        {
            v.push_back(text);
        }
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kShortCount);
}
} // namespace

BENCHMARK(SortStrings_qelListString)->Unit(benchmark::kMillisecond);
BENCHMARK(SortStrings_stdVector)->Unit(benchmark::kMillisecond);
BENCHMARK(AddShortStrings_qelListString)->Unit(benchmark::kMillisecond);
BENCHMARK(AddShortStrings_stdVector)->Unit(benchmark::kMillisecond);
BENCHMARK(AddShortStrings_stdVectorOfQelString)->Unit(benchmark::kMillisecond);

QEL_BENCH_TARGET("sort(), qelListString", "SortStrings_qelListString", "SortStrings_stdVector", 1.6);
// 1,000,000 short texts, each copied in from a const reference as add() takes it.
QEL_BENCH_TARGET("strings into qelListString", "AddShortStrings_qelListString", "AddShortStrings_stdVector", 1.3);
QEL_BENCH_TARGET("strings into qelListString, list's own share", "AddShortStrings_qelListString",
                 "AddShortStrings_stdVectorOfQelString", 1.2);
