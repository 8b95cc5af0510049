// The lists of numbers against std::vector on the same data. Each pair shares its name up to the
// '_', so the two lines sit next to each other: ratio = qelList time / std::vector time.
// Targets: sort() 1.1, sort(comparator) 1.3, add then operator[] 1.6.

#include "qelIComparator.h"
#include "qelListDouble.h"
#include "qelListUInt32.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace QELLIB;

namespace
{
constexpr std::size_t kCount = 1000000;

template <class T>
const std::vector<T>& randomValues()
{
    static const std::vector<T> values = [] {
        std::mt19937 engine(20261214);
        std::vector<T> v;
        v.reserve(kCount);
        for (std::size_t i = 0; i < kCount; ++i)
        {
            if constexpr (std::is_floating_point<T>::value)
            {
                v.push_back(std::uniform_real_distribution<T>(-1e6, 1e6)(engine));
            }
            else
            {
                v.push_back(static_cast<T>(engine()));
            }
        }
        return v;
    }();
    return values;
}

template <class L, class T>
L listOf(const std::vector<T>& values)
{
    L list;
    for (const T& value : values)
    {
        list.add(value);
    }
    return list;
}

// The numeric order, called through the interface by both sides.
template <class T>
class NumericComparator : public qelIComparator
{
public:
    int compare(const void* a, const void* b) const override
    {
        const T x = *static_cast<const T*>(a);
        const T y = *static_cast<const T*>(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
};

// Hides the comparator's class from the optimizer, so the reference cannot inline compare either.
template <class T>
const qelIComparator& opaqueComparator()
{
    static const NumericComparator<T> comparator;
    const qelIComparator* pointer = &comparator;
    benchmark::DoNotOptimize(pointer);
    return *pointer;
}

template <class L, class T>
void sortList(benchmark::State& state)
{
    const L master = listOf<L>(randomValues<T>());
    L list;
    for (auto _ : state)
    {
        state.PauseTiming();
        list = master;
        state.ResumeTiming();
        list.sort();
        benchmark::DoNotOptimize(&list[0]);
    }
}

template <class T>
void sortVector(benchmark::State& state)
{
    const std::vector<T>& master = randomValues<T>();
    std::vector<T> v;
    for (auto _ : state)
    {
        state.PauseTiming();
        v = master;
        state.ResumeTiming();
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
}

template <class L, class T>
void sortListByComparator(benchmark::State& state)
{
    const L master = listOf<L>(randomValues<T>());
    const qelIComparator& comparator = opaqueComparator<T>();
    L list;
    for (auto _ : state)
    {
        state.PauseTiming();
        list = master;
        state.ResumeTiming();
        list.sort(comparator);
        benchmark::DoNotOptimize(&list[0]);
    }
}

template <class T>
void sortVectorByComparator(benchmark::State& state)
{
    const std::vector<T>& master = randomValues<T>();
    const qelIComparator& comparator = opaqueComparator<T>();
    std::vector<T> v;
    for (auto _ : state)
    {
        state.PauseTiming();
        v = master;
        state.ResumeTiming();
        std::sort(v.begin(), v.end(), [&comparator](const T& x, const T& y) { return comparator.compare(&x, &y) < 0; });
        benchmark::DoNotOptimize(v.data());
    }
}

template <class L, class T>
void addAndSumList(benchmark::State& state)
{
    const std::vector<T>& values = randomValues<T>();
    for (auto _ : state)
    {
        L list;
        for (const T& value : values)
        {
            list.add(value);
        }
        T sum = 0;
        const uint32 n = list.size();
        for (uint32 i = 0; i < n; ++i)
        {
            sum += list[i];
        }
        benchmark::DoNotOptimize(sum);
    }
}

template <class T>
void addAndSumVector(benchmark::State& state)
{
    const std::vector<T>& values = randomValues<T>();
    for (auto _ : state)
    {
        std::vector<T> v;
        for (const T& value : values)
        {
            v.push_back(value);
        }
        T sum = 0;
        const std::size_t n = v.size();
        for (std::size_t i = 0; i < n; ++i)
        {
            sum += v[i];
        }
        benchmark::DoNotOptimize(sum);
    }
}

void SortDouble_qelList(benchmark::State& state)
{
    sortList<qelListDouble, float64>(state);
}

void SortDouble_stdVector(benchmark::State& state)
{
    sortVector<float64>(state);
}

void SortUInt32_qelList(benchmark::State& state)
{
    sortList<qelListUInt32, uint32>(state);
}

void SortUInt32_stdVector(benchmark::State& state)
{
    sortVector<uint32>(state);
}

void SortComparatorDouble_qelList(benchmark::State& state)
{
    sortListByComparator<qelListDouble, float64>(state);
}

void SortComparatorDouble_stdVector(benchmark::State& state)
{
    sortVectorByComparator<float64>(state);
}

void SortComparatorUInt32_qelList(benchmark::State& state)
{
    sortListByComparator<qelListUInt32, uint32>(state);
}

void SortComparatorUInt32_stdVector(benchmark::State& state)
{
    sortVectorByComparator<uint32>(state);
}

void AddSumDouble_qelList(benchmark::State& state)
{
    addAndSumList<qelListDouble, float64>(state);
}

void AddSumDouble_stdVector(benchmark::State& state)
{
    addAndSumVector<float64>(state);
}

void AddSumUInt32_qelList(benchmark::State& state)
{
    addAndSumList<qelListUInt32, uint32>(state);
}

void AddSumUInt32_stdVector(benchmark::State& state)
{
    addAndSumVector<uint32>(state);
}
} // namespace

BENCHMARK(SortDouble_qelList)->Unit(benchmark::kMillisecond);
BENCHMARK(SortDouble_stdVector)->Unit(benchmark::kMillisecond);
BENCHMARK(SortUInt32_qelList)->Unit(benchmark::kMillisecond);
BENCHMARK(SortUInt32_stdVector)->Unit(benchmark::kMillisecond);
BENCHMARK(SortComparatorDouble_qelList)->Unit(benchmark::kMillisecond);
BENCHMARK(SortComparatorDouble_stdVector)->Unit(benchmark::kMillisecond);
BENCHMARK(SortComparatorUInt32_qelList)->Unit(benchmark::kMillisecond);
BENCHMARK(SortComparatorUInt32_stdVector)->Unit(benchmark::kMillisecond);
BENCHMARK(AddSumDouble_qelList)->Unit(benchmark::kMillisecond);
BENCHMARK(AddSumDouble_stdVector)->Unit(benchmark::kMillisecond);
BENCHMARK(AddSumUInt32_qelList)->Unit(benchmark::kMillisecond);
BENCHMARK(AddSumUInt32_stdVector)->Unit(benchmark::kMillisecond);
