// Targets of the benchmarks: each says that one benchmark (this library's) should take at most
// `maxRatio` times the time of another (the reference) measured in the same run. The targets are
// declared next to their benchmarks; the benchmark program's main prints them as one table after
// the run and writes the same as results.json beside the program.
//
// A bound is a row of the same table with no target: the reference does less than the library's
// job (it only touches the bytes, say) and shows how far the library is from the floor of the work.
// It is never met or missed.
#pragma once

#include <string>
#include <vector>

namespace qelbench
{
struct Target
{
    std::string work;      // what is measured, as the table shows it
    std::string library;   // full name of this library's benchmark, as the run reports it
    std::string reference; // full name of the reference benchmark
    double maxRatio;       // the target: library time / reference time at most this
    std::string goal;      // the target as the table shows it
    bool bound;            // informational: no target, only the ratio
};

// Records a target; returns true so that a namespace-scope constant can hold the call.
bool declareTarget(const char* work, const char* library, const char* reference, double maxRatio,
                   const char* goal = nullptr);

// Records a bound: a row with the ratio and no target.
bool declareBound(const char* work, const char* library, const char* reference);

// Every target and bound declared, in the order the program's files declared them.
const std::vector<Target>& targets();
} // namespace qelbench

#define QEL_BENCH_CONCAT_(a, b) a##b
#define QEL_BENCH_CONCAT(a, b) QEL_BENCH_CONCAT_(a, b)

// QEL_BENCH_TARGET("work", "Library_benchmark", "Reference_benchmark", 1.3): time ratio at most 1.3.
// An optional fifth argument replaces the goal's text, e.g. "at least 0.8x its throughput".
#define QEL_BENCH_TARGET(...) \
    [[maybe_unused]] static const bool QEL_BENCH_CONCAT(qelBenchTarget_, __COUNTER__) = \
        ::qelbench::declareTarget(__VA_ARGS__)

// QEL_BENCH_BOUND("work", "Library_benchmark", "Floor_benchmark"): the ratio shown, nothing judged.
#define QEL_BENCH_BOUND(...) \
    [[maybe_unused]] static const bool QEL_BENCH_CONCAT(qelBenchTarget_, __COUNTER__) = \
        ::qelbench::declareBound(__VA_ARGS__)
