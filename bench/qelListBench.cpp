// The lists of numbers against std::vector on the same data. Each pair shares its name up to the
// '_', so the two lines sit next to each other: ratio = qelList time / std::vector time.

#include "qelIComparator.h"
#include "qelListDouble.h"
#include "qelListFloat.h"
#include "qelListFloat32.h"
#include "qelListFloat64.h"
#include "qelListInt.h"
#include "qelListLong.h"
#include "qelListSInt16.h"
#include "qelListSInt32.h"
#include "qelListSInt64.h"
#include "qelListSInt8.h"
#include "qelListUInt16.h"
#include "qelListUInt32.h"
#include "qelListUInt64.h"
#include "qelListUInt8.h"
#include "qelListUnsignedInt.h"
#include "qelListUnsignedLong.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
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

// glibc gives large freed blocks back to the system, and raises the size it keeps with the largest
// block freed so far; so whether a run pays the page faults of fresh memory (which cost more here
// than the work measured) would depend on what ran before it, on either side of a pair. One large
// block freed first keeps every block of the add-and-sum runs (at most 8 MiB) in the heap.
void settleHeap()
{
    static const bool settled = [] {
        void* block = std::malloc(std::size_t(16) << 20);
        benchmark::DoNotOptimize(block);
        std::free(block);
        return true;
    }();
    benchmark::DoNotOptimize(settled);
}

template <class L, class T>
void addAndSumList(benchmark::State& state)
{
    settleHeap();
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
    settleHeap();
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
} // namespace

BENCHMARK(SortDouble_qelList)->Unit(benchmark::kMillisecond);
BENCHMARK(SortDouble_stdVector)->Unit(benchmark::kMillisecond);
BENCHMARK(SortUInt32_qelList)->Unit(benchmark::kMillisecond);
BENCHMARK(SortUInt32_stdVector)->Unit(benchmark::kMillisecond);
BENCHMARK(SortComparatorDouble_qelList)->Unit(benchmark::kMillisecond);
BENCHMARK(SortComparatorDouble_stdVector)->Unit(benchmark::kMillisecond);
BENCHMARK(SortComparatorUInt32_qelList)->Unit(benchmark::kMillisecond);
BENCHMARK(SortComparatorUInt32_stdVector)->Unit(benchmark::kMillisecond);
QEL_BENCH_TARGET("sort(), qelListDouble", "SortDouble_qelList", "SortDouble_stdVector", 1.1);
QEL_BENCH_TARGET("sort(), qelListUInt32", "SortUInt32_qelList", "SortUInt32_stdVector", 1.1);
QEL_BENCH_TARGET("sort(comparator), qelListDouble", "SortComparatorDouble_qelList", "SortComparatorDouble_stdVector",
                 1.3);
QEL_BENCH_TARGET("sort(comparator), qelListUInt32", "SortComparatorUInt32_qelList", "SortComparatorUInt32_stdVector",
                 1.3);

// 1,000,000 add(value) into an empty list, then the sum through operator[]; the vector grows from
// empty by push_back. Neither side reserves. One pair per list of numbers.
#define QEL_LIST_ADD_SUM(Kind, List, T) \
    BENCHMARK_TEMPLATE2(addAndSumList, List, T)->Name("AddSum" #Kind "_qelList")->Unit(benchmark::kMillisecond); \
    BENCHMARK_TEMPLATE(addAndSumVector, T)->Name("AddSum" #Kind "_stdVector")->Unit(benchmark::kMillisecond); \
    QEL_BENCH_TARGET("add + sum, " #List, "AddSum" #Kind "_qelList", "AddSum" #Kind "_stdVector", 1.2)

QEL_LIST_ADD_SUM(UInt8, qelListUInt8, uint8);
QEL_LIST_ADD_SUM(UInt16, qelListUInt16, uint16);
QEL_LIST_ADD_SUM(UInt32, qelListUInt32, uint32);
QEL_LIST_ADD_SUM(UInt64, qelListUInt64, uint64);
QEL_LIST_ADD_SUM(SInt8, qelListSInt8, sint8);
QEL_LIST_ADD_SUM(SInt16, qelListSInt16, sint16);
QEL_LIST_ADD_SUM(SInt32, qelListSInt32, sint32);
QEL_LIST_ADD_SUM(SInt64, qelListSInt64, sint64);
QEL_LIST_ADD_SUM(Float32, qelListFloat32, float32);
QEL_LIST_ADD_SUM(Float64, qelListFloat64, float64);
QEL_LIST_ADD_SUM(Double, qelListDouble, float64);
QEL_LIST_ADD_SUM(Float, qelListFloat, float32);
QEL_LIST_ADD_SUM(Int, qelListInt, int);
QEL_LIST_ADD_SUM(Long, qelListLong, sint32);
QEL_LIST_ADD_SUM(UnsignedInt, qelListUnsignedInt, unsigned int);
QEL_LIST_ADD_SUM(UnsignedLong, qelListUnsignedLong, uint32);
