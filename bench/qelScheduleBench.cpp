// qelSchedule::matches against the C library on the same questions, each pair declared with its
// target below: for a daily schedule on working days, localtime_r of the asked moment and a
// comparison of its fields with the start's, read once before the questions; for a schedule
// repeating every minute, the arithmetic on the difference of the raw times, which is all the
// answer needs (the target's reference). Both schedules start ten years back and are asked about
// moments spread over those ten years. The references check first that they give the same answers.
// matches takes the start's view only when the moment's weekday leaves a match possible, as a
// caller could too.
// EveryMinute/localtime_r, the arithmetic after two localtime_r calls the answer does not need, is
// kept for scale.

#include "qelSchedule.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <random>
#include <vector>

using QELLIB::DailyType;
using QELLIB::qelSchedule;
using QELLIB::qelTime;
using QELLIB::RepetitiveType;
using QELLIB::uint64;

namespace
{
constexpr std::size_t COUNT = 4096;
constexpr uint64 TEN_YEARS = (10 * 365 + 2) * 86400;

// The start: ten years before a fixed day, at 07:45.
uint64 startRaw()
{
    qelTime start(static_cast<uint64>(0));
    start.set(2016, 3, 14, 7, 45, 0);
    return start.getRawTime();
}

// Moments over the ten years from the start; every other one a whole number of days on, so
// that about half share the start's time of day and the daily test goes on to the weekday.
const std::vector<uint64>& moments()
{
    static const std::vector<uint64> values = [] {
        std::mt19937_64 random(7);
        std::vector<uint64> v(COUNT);
        const uint64 start = startRaw();
        for (std::size_t i = 0; i < COUNT; ++i)
        {
            const uint64 offset = random() % TEN_YEARS;
            v[i] = start + ((i & 1) != 0 ? offset - offset % 86400 + offset % 60 : offset);
        }
        return v;
    }();
    return values;
}

std::vector<qelTime> momentTimes()
{
    std::vector<qelTime> times;
    for (uint64 raw : moments())
    {
        times.emplace_back(raw);
    }
    return times;
}

qelSchedule dailySchedule()
{
    qelSchedule s;
    s.setDaily(qelTime(startRaw()), DailyType::WeekDays);
    return s;
}

qelSchedule minuteSchedule(int value)
{
    qelSchedule s;
    s.setRepetitive(qelTime(startRaw()), value, RepetitiveType::Minutes);
    return s;
}

// The start's fields are read once, before the questions: they never change.
bool dailyByHand(time_t moment, const struct tm& from)
{
    struct tm at;
    localtime_r(&moment, &at);
    return at.tm_hour == from.tm_hour && at.tm_min == from.tm_min && at.tm_wday >= 1 && at.tm_wday <= 5;
}

bool minutesByHand(uint64 moment, uint64 start, long long value)
{
    return moment >= start && static_cast<long long>(moment / 60 - start / 60) % value == 0;
}

bool minutesWithLocalTimes(uint64 moment, uint64 start, long long value)
{
    const time_t at = static_cast<time_t>(moment);
    const time_t from = static_cast<time_t>(start);
    struct tm atFields;
    struct tm fromFields;
    localtime_r(&at, &atFields);
    localtime_r(&from, &fromFields);
    benchmark::DoNotOptimize(atFields);
    benchmark::DoNotOptimize(fromFields);
    return minutesByHand(moment, start, value);
}

// The references must give matches' answers, or the comparison means nothing.
bool sameAnswers(benchmark::State& state)
{
    const uint64 start = startRaw();
    for (int v : {1, 7})
    {
        const qelSchedule schedule = minuteSchedule(v);
        for (uint64 raw : moments())
        {
            if (minutesByHand(raw, start, v) != schedule.matches(qelTime(raw)))
            {
                state.SkipWithError("the arithmetic by hand differs from matches");
                return false;
            }
        }
    }
    return true;
}

void Daily_qel(benchmark::State& state)
{
    const qelSchedule schedule = dailySchedule();
    const std::vector<qelTime> times = momentTimes();
    std::size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(schedule.matches(times[i++ & (COUNT - 1)]));
    }
}

void Daily_localtime(benchmark::State& state)
{
    const qelSchedule schedule = dailySchedule();
    const std::vector<uint64>& values = moments();
    const time_t startTime = static_cast<time_t>(startRaw());
    struct tm start;
    localtime_r(&startTime, &start);
    std::size_t matched = 0;
    for (uint64 raw : values)
    {
        const bool byHand = dailyByHand(static_cast<time_t>(raw), start);
        matched += byHand ? 1 : 0;
        if (byHand != schedule.matches(qelTime(raw)))
        {
            state.SkipWithError("the fields by hand differ from matches");
            return;
        }
    }
    if (matched == 0)
    {
        state.SkipWithError("no moment matches: the comparison stops early");
        return;
    }
    std::size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(dailyByHand(static_cast<time_t>(values[i++ & (COUNT - 1)]), start));
    }
}

void EveryMinute_qel(benchmark::State& state)
{
    const qelSchedule schedule = minuteSchedule(1);
    const std::vector<qelTime> times = momentTimes();
    std::size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(schedule.matches(times[i++ & (COUNT - 1)]));
    }
}

// The reference for the every-minute schedule, with the test it makes for each moment.
template <bool (*matchesMinute)(uint64, uint64, long long)>
void EveryMinute_reference(benchmark::State& state)
{
    if (!sameAnswers(state))
    {
        return;
    }
    const std::vector<uint64>& values = moments();
    const uint64 start = startRaw();
    // The value is not known to the compiler, as it is not to matches.
    long long value = 1;
    benchmark::DoNotOptimize(value);
    std::size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(matchesMinute(values[i++ & (COUNT - 1)], start, value));
    }
}
} // namespace

BENCHMARK(Daily_qel)->Name("ScheduleMatches/DailyWeekDays/qel");
BENCHMARK(Daily_localtime)->Name("ScheduleMatches/DailyWeekDays/localtime_r");
QEL_BENCH_TARGET("qelSchedule::matches, daily on working days", "ScheduleMatches/DailyWeekDays/qel",
                 "ScheduleMatches/DailyWeekDays/localtime_r", 2.0);
BENCHMARK(EveryMinute_qel)->Name("ScheduleMatches/EveryMinute/qel");
BENCHMARK_TEMPLATE(EveryMinute_reference, minutesWithLocalTimes)->Name("ScheduleMatches/EveryMinute/localtime_r");
BENCHMARK_TEMPLATE(EveryMinute_reference, minutesByHand)->Name("ScheduleMatches/EveryMinute/arithmetic");
QEL_BENCH_TARGET("qelSchedule::matches, repetitive every minute, vs the arithmetic on the raw times",
                 "ScheduleMatches/EveryMinute/qel", "ScheduleMatches/EveryMinute/arithmetic", 2.0);
