// qelStringTokenizer against a find loop into a std::vector<std::string> and against POCO's
// StringTokenizer, on the same 10 MiB text. Every side takes its memory from a warm heap.

#include "qelStringTokenizer.h"

#include "internal/qelBenchHeap.h"
#include "internal/qelBenchTargets.h"

#include <Poco/StringTokenizer.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using QELLIB::qelListString;
using QELLIB::qelString;
using QELLIB::qelStringTokenizer;
using QELLIB::uint32;

namespace
{
// More than the text's tokens (its fields average 12.5 letters).
constexpr std::size_t TOKENS_BOUND = 1 << 20;
// A growing list of them holds its old and its new array at once, under three times the tokens; a
// qelString is the larger element.
constexpr std::size_t HEAP_ROOM = 3 * TOKENS_BOUND * std::max(sizeof(qelString), sizeof(std::string));

// 10 MiB of ';'-separated fields of 1 to 24 letters (some past a short string's inline room),
// with one separator in 16 doubled.
const std::string& fields()
{
    static const std::string text = [] {
        std::mt19937 random(4);
        std::string t;
        // The loop stops at the first size at or past 10 MiB, and the last field adds at most 24
        // letters and two separators. The extra 32 bytes of capacity therefore mean no
        // reallocation.
        t.reserve((10 << 20) + 32);
        while (t.size() < (10 << 20))
        {
            // A field averages (1 + 24) / 2 = 12.5 letters plus about 1.06 separator bytes. 10 MiB
            // then holds roughly 10,485,760 / 13.56 ≈ 773,000 tokens, below TOKENS_BOUND's
            // 1,048,576.
            const std::size_t length = 1 + random() % 24;
            for (std::size_t i = 0; i < length; ++i)
            {
                t += static_cast<char>('a' + random() % 26);
            }
            // The text always ends in a separator. Each ";;" produces an empty piece that every
            // side must drop.
            t += random() % 16 == 0 ? ";;" : ";";
        }
        return t;
    }();
    return text;
}

// Splits at every ';' and drops empty pieces (end == i). This matches POCO's TOK_IGNORE_EMPTY and
// is what split is checked against. Without a separator, the rest of the text up to size() becomes
// the last token.
std::vector<std::string> findLoop(const std::string& text)
{
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < text.size())
    {
        const std::size_t match = text.find(';', i);
        const std::size_t end = match == std::string::npos ? text.size() : match;
        if (end > i)
        {
            // Constructs each token directly from the source range, so no temporary is made per
            // piece.
            tokens.emplace_back(text, i, end - i);
        }
        if (match == std::string::npos)
        {
            break;
        }
        i = match + 1;
    }
    return tokens;
}

// The references must find the same pieces, or the comparison means nothing.
bool sameTokens(const std::vector<std::string>& expected, const qelListString& list)
{
    // A size mismatch fails at once. Otherwise each entry is compared in order, through its
    // c_str() viewed as a std::string_view.
    if (expected.size() != list.size())
    {
        return false;
    }
    for (uint32 i = 0; i < list.size(); ++i)
    {
        if (expected[i] != std::string_view(list.get(qelListString::INDEX(i)).c_str()))
        {
            return false;
        }
    }
    return true;
}

void Split_qel(benchmark::State& state)
{
    const std::string& text = fields();
    // The check runs before warmHeap, so its own allocations are made and freed before the heap is
    // set up for the timed loop.
    if (!sameTokens(findLoop(text), qelStringTokenizer::split(text.c_str(), ";")))
    {
        state.SkipWithError("split differs from the find loop");
        return;
    }
    // A false return stops the benchmark before any timed iteration.
    if (!qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        qelListString tokens = qelStringTokenizer::split(text.c_str(), ";");
        benchmark::DoNotOptimize(tokens.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void NextToken_qel(benchmark::State& state)
{
    const std::string& text = fields();
    if (!qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        // Each iteration builds a new tokenizer over the whole text and drains it, copying every
        // token into a qelString that is freed at the end of the inner loop.
        qelStringTokenizer tokenizer(text.c_str(), ";");
        while (tokenizer.hasMoreTokens())
        {
            qelString token = tokenizer.nextToken();
            benchmark::DoNotOptimize(token.c_str());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void Tokenize_findLoop(benchmark::State& state)
{
    const std::string& text = fields();
    if (!qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        std::vector<std::string> tokens = findLoop(text);
        benchmark::DoNotOptimize(tokens.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void Tokenize_poco(benchmark::State& state)
{
    const std::string& text = fields();
    {
        const Poco::StringTokenizer tokenizer(text, ";", Poco::StringTokenizer::TOK_IGNORE_EMPTY);
        if (std::vector<std::string>(tokenizer.begin(), tokenizer.end()) != findLoop(text))
        {
            state.SkipWithError("POCO differs from the find loop");
            return;
        }
    }
    if (!qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        // POCO's constructor does the whole split; count() is read only to keep it from being
        // optimised away.
        Poco::StringTokenizer tokenizer(text, ";", Poco::StringTokenizer::TOK_IGNORE_EMPTY);
        benchmark::DoNotOptimize(tokenizer.count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
} // namespace

// Milliseconds, because one iteration splits all 10 MiB; the four targets each hold one qel side
// to the find loop or to POCO.
BENCHMARK(Split_qel)->Name("Tokenize/split")->Unit(benchmark::kMillisecond);
BENCHMARK(NextToken_qel)->Name("Tokenize/nextToken")->Unit(benchmark::kMillisecond);
BENCHMARK(Tokenize_findLoop)->Name("Tokenize/findLoop")->Unit(benchmark::kMillisecond);
BENCHMARK(Tokenize_poco)->Name("Tokenize/poco")->Unit(benchmark::kMillisecond);
QEL_BENCH_TARGET("split of 10 MiB at ';' vs a find loop", "Tokenize/split", "Tokenize/findLoop", 1.5);
QEL_BENCH_TARGET("split of 10 MiB at ';' vs POCO", "Tokenize/split", "Tokenize/poco", 1.0);
QEL_BENCH_TARGET("nextToken loop over 10 MiB vs a find loop", "Tokenize/nextToken", "Tokenize/findLoop", 1.3);
QEL_BENCH_TARGET("nextToken loop over 10 MiB vs POCO", "Tokenize/nextToken", "Tokenize/poco", 1.0);
