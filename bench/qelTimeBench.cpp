// qelTime's text conversions against the C library on the same times, each pair declared with its
// target below. The references check first that they give the same results.

#include "qelTime.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <random>
#include <string>
#include <vector>

using QELLIB::qelString;
using QELLIB::qelTime;
using QELLIB::uint64;

namespace
{
// Raw times spread over 1971 to 2037.
const std::vector<uint64>& rawTimes()
{
    // 31,536,000 seconds is 365 days, so the earliest value falls in 1971. Adding up to
    // 2,084,999,999 more gives at most 2,116,535,999, in 2037. Seed 1 fixes the set.
    static const std::vector<uint64> values = [] {
        std::mt19937_64 random(1);
        std::vector<uint64> v(4096);
        for (uint64& x : v)
        {
            x = 31536000 + random() % 2085000000;
        }
        return v;
    }();
    return values;
}

const std::vector<std::string>& texts()
{
    // The parse benchmarks read text that qelTime::toString wrote itself, one string per raw time
    // and in the same order.
    static const std::vector<std::string> values = [] {
        std::vector<std::string> v;
        for (uint64 raw : rawTimes())
        {
            v.emplace_back(qelTime(raw).toString().c_str());
        }
        return v;
    }();
    return values;
}

std::string referenceText(uint64 raw)
{
    const time_t value = static_cast<time_t>(raw);
    struct tm fields;
    // Converts to local time, which is also what the comparison in ToString_strftime requires of
    // toString. strftime returns 0 if the text does not fit, though "YYYY/MM/DD HH:MM:SS" takes 19
    // of the 32 bytes.
    localtime_r(&value, &fields);
    char buffer[32];
    const size_t length = strftime(buffer, sizeof(buffer), "%Y/%m/%d %H:%M:%S", &fields);
    return std::string(buffer, length);
}

void ToString_qel(benchmark::State& state)
{
    const std::vector<uint64>& values = rawTimes();
    std::size_t i = 0;
    for (auto _ : state)
    {
        qelString text = qelTime(values[i++ & 4095]).toString();
        benchmark::DoNotOptimize(text.c_str());
    }
}

void ToString_strftime(benchmark::State& state)
{
    const std::vector<uint64>& values = rawTimes();
    // The reference must write the same text, or the comparison means nothing.
    for (uint64 raw : values)
    {
        if (referenceText(raw) != qelTime(raw).toString().c_str())
        {
            state.SkipWithError("strftime differs from toString");
            return;
        }
    }
    std::size_t i = 0;
    for (auto _ : state)
    {
        std::string text = referenceText(values[i++ & 4095]);
        benchmark::DoNotOptimize(text.data());
    }
}

void FromString_qel(benchmark::State& state)
{
    const std::vector<std::string>& values = texts();
    std::size_t i = 0;
    // One qelTime is reused across iterations, so only fromString itself is timed, not
    // construction.
    qelTime time(static_cast<uint64>(0));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(time.fromString(values[i++ & 4095].c_str()));
        benchmark::DoNotOptimize(time.getRawTime());
    }
}

void FromString_strptime(benchmark::State& state)
{
    const std::vector<std::string>& values = texts();
    for (std::size_t k = 0; k < values.size(); ++k)
    {
        // Zeroing fields gives strptime a known start, since it fills only the fields the format
        // names.
        struct tm fields = {};
        strptime(values[k].c_str(), "%Y/%m/%d %H:%M:%S", &fields);
        // -1 makes mktime work out daylight saving itself instead of trusting a zeroed flag, which
        // could shift the result by an hour in summer.
        fields.tm_isdst = -1;
        qelTime time(static_cast<uint64>(0));
        // A fresh qelTime parses the same text, so the check compares two raw times, not two
        // strings.
        time.fromString(values[k].c_str());
        if (static_cast<uint64>(mktime(&fields)) != time.getRawTime())
        {
            state.SkipWithError("strptime + mktime differs from fromString");
            return;
        }
    }
    std::size_t i = 0;
    for (auto _ : state)
    {
        struct tm fields = {};
        benchmark::DoNotOptimize(strptime(values[i++ & 4095].c_str(), "%Y/%m/%d %H:%M:%S", &fields));
        fields.tm_isdst = -1;
        benchmark::DoNotOptimize(mktime(&fields));
    }
}
} // namespace

BENCHMARK(ToString_qel)->Name("ToString/qel");
BENCHMARK(ToString_strftime)->Name("ToString/strftime");
QEL_BENCH_TARGET("qelTime::toString", "ToString/qel", "ToString/strftime", 1.5);
BENCHMARK(FromString_qel)->Name("FromString/qel");
BENCHMARK(FromString_strptime)->Name("FromString/strptime");
// The fifth argument is passed through with the 0.5 ratio.
QEL_BENCH_TARGET("qelTime::fromString", "FromString/qel", "FromString/strptime", 0.5, "at most 0.5x");
