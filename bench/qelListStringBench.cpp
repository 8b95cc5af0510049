// qelListString::sort() against std::sort on a std::vector<std::string> holding the same texts.
// The pair shares its name up to the '_', so the two lines sit next to each other:
// ratio = qelListString time / std::vector time (target <= 1.6).

#include "qelListString.h"
#include "qelString.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
constexpr std::size_t kCount = 200000;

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
    for (auto _ : state)
    {
        state.PauseTiming();
        v = master;
        state.ResumeTiming();
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
}
} // namespace

BENCHMARK(SortStrings_qelListString)->Unit(benchmark::kMillisecond);
BENCHMARK(SortStrings_stdVector)->Unit(benchmark::kMillisecond);
