// qelString against std::string on the same work, each pair declared with its target below.

#include "qelString.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

using QELLIB::qelString;
using QELLIB::uint32;

namespace
{
// Deterministic text of short lowercase words, one in about 40 of them the needle "foo".
std::string makeText(std::size_t size)
{
    // The generator is a linear congruential step; pick is one of 640 values, and the 16 values
    // below 16 give "foo", one pick in 40. Any other pick takes words[pick % 16], so pick 23 gives
    // "exercitation". None of the words contains "foo" or "amet", so each search hit is a whole
    // word.
    static const char* const words[] = {"lorem",   "ipsum",        "dolor",   "sit",     "amet", "quis",
                                        "nostrud", "exercitation", "ullamco", "laboris", "nisi", "aliquip",
                                        "commodo", "consequat",    "duis",    "aute"};
    std::string text;
    std::uint32_t state = 12345;
    while (text.size() < size)
    {
        state = state * 1103515245U + 12345U;
        const std::uint32_t pick = (state >> 16) % 640;
        text += pick < 16 ? "foo" : words[pick % 16];
        text += ' ';
    }
    // Cutting to size can end the text mid-word; it keeps the length at exactly the size the byte
    // counts below use.
    text.resize(size);
    return text;
}

const std::string& text64k()
{
    // Built once and shared, so the find and replace pairs read the same 65536 bytes.
    static const std::string text = makeText(64 * 1024);
    return text;
}

// Pairs of similar keys that differ late, as sorting and map look-ups see them.
std::vector<std::string> makeKeys(std::size_t count)
{
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i)
    {
        // All keys share the 26-character prefix "configuration/section/key_", so every comparison
        // reads past it. 7919 and 100003 have no common factor, so for fewer than 100003 keys the
        // suffixes all differ: key 1 ends in 7919, key 13 in 102947 - 100003 = 2944.
        keys.push_back("configuration/section/key_" + std::to_string(i * 7919 % 100003));
    }
    return keys;
}

// Appends per iteration: 1024 chunks of 17 bytes give a 17408-byte result, 1024 of 16 give 16384.
constexpr int kChunks = 1024;

// Texts the compiler cannot see through, as in real code: no length folded at compile time.
const char* opaque(const char* text)
{
    // DoNotOptimize makes the compiler treat the pointer as possibly changed, so the length of a
    // literal cannot be worked out at compile time.
    benchmark::DoNotOptimize(text);
    return text;
}

// Short texts built and destroyed, as temporaries and keys are: the text object's own cost.
const std::vector<std::string>& shortTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> v;
        for (int i = 0; i < 1024; ++i)
        {
            // Keys of 5 to 9 characters, from "key_0" up, distinct for the same reason as in
            // makeKeys.
            v.push_back("key_" + std::to_string(i * 7919 % 100003));
        }
        return v;
    }();
    return texts;
}

void Build_qelString(benchmark::State& state)
{
    const std::vector<std::string>& texts = shortTexts();
    for (auto _ : state)
    {
        for (const std::string& text : texts)
        {
            // Each string is built and destroyed once per text, 1024 per iteration, which is the
            // item count reported.
            const qelString s(opaque(text.c_str()));
            benchmark::DoNotOptimize(s.c_str());
        }
    }
    state.SetItemsProcessed(state.iterations() * shortTexts().size());
}

void Build_stdString(benchmark::State& state)
{
    const std::vector<std::string>& texts = shortTexts();
    for (auto _ : state)
    {
        for (const std::string& text : texts)
        {
            const std::string s(opaque(text.c_str()));
            benchmark::DoNotOptimize(s.c_str());
        }
    }
    state.SetItemsProcessed(state.iterations() * shortTexts().size());
}

void Append_qelString(benchmark::State& state)
{
    for (auto _ : state)
    {
        const char* chunk = opaque("0123456789abcdef");
        // The string starts empty each iteration, so every reallocation on the way to 17408 bytes
        // is timed.
        qelString s;
        for (int i = 0; i < kChunks; ++i)
        {
            s.append(chunk);
            s += ',';
        }
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetBytesProcessed(state.iterations() * kChunks * 17);
}

void Append_stdString(benchmark::State& state)
{
    for (auto _ : state)
    {
        const char* chunk = opaque("0123456789abcdef");
        std::string s;
        for (int i = 0; i < kChunks; ++i)
        {
            s.append(chunk);
            s += ',';
        }
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetBytesProcessed(state.iterations() * kChunks * 17);
}

void AppendString_qelString(benchmark::State& state)
{
    // The chunk is built outside the loop, so only the appends are timed, not building the
    // 16-character chunk.
    const qelString chunk("0123456789abcdef");
    for (auto _ : state)
    {
        qelString s;
        for (int i = 0; i < kChunks; ++i)
        {
            s += chunk;
        }
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetBytesProcessed(state.iterations() * kChunks * 16);
}

void AppendString_stdString(benchmark::State& state)
{
    const std::string chunk("0123456789abcdef");
    for (auto _ : state)
    {
        std::string s;
        for (int i = 0; i < kChunks; ++i)
        {
            s += chunk;
        }
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetBytesProcessed(state.iterations() * kChunks * 16);
}

// Every occurrence of a word, each search resuming after the last hit.
void Find_qelString(benchmark::State& state)
{
    const qelString text(text64k().c_str());
    for (auto _ : state)
    {
        const char* needle = opaque("amet");
        uint32 count = 0;
        // find reports a hit's position through index; the loop ends when it returns false.
        uint32 index = 0;
        uint32 start = 0;
        while (text.find(needle, start, index))
        {
            ++count;
            // Resuming one past the hit would count overlapping occurrences; "amet" cannot overlap
            // itself, so this finds the same hits as stepping by its length, and both sides count
            // alike.
            start = index + 1;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(state.iterations() * text64k().size());
}

void Find_stdString(benchmark::State& state)
{
    // The copy from the shared text is made once, before timing.
    const std::string text = text64k();
    for (auto _ : state)
    {
        const char* needle = opaque("amet");
        uint32 count = 0;
        std::size_t start = 0;
        std::size_t index;
        while ((index = text.find(needle, start)) != std::string::npos)
        {
            ++count;
            start = index + 1;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(state.iterations() * text64k().size());
}

void Compare_qelString(benchmark::State& state)
{
    const std::vector<std::string> keys = makeKeys(1024);
    std::vector<qelString> left;
    std::vector<qelString> right;
    for (const std::string& key : keys)
    {
        left.emplace_back(key.c_str());
        right.emplace_back(key.c_str());
    }
    for (auto _ : state)
    {
        uint32 less = 0;
        uint32 equal = 0;
        // Each step makes one < between neighbouring keys, which differ after the shared prefix,
        // and one == between equal contents built separately; the last key has no right neighbour,
        // hence 2 * 1023 items.
        for (std::size_t i = 0; i + 1 < left.size(); ++i)
        {
            less += left[i] < left[i + 1];
            equal += left[i] == right[i];
        }
        benchmark::DoNotOptimize(less);
        benchmark::DoNotOptimize(equal);
    }
    state.SetItemsProcessed(state.iterations() * 2 * (keys.size() - 1));
}

void Compare_stdString(benchmark::State& state)
{
    const std::vector<std::string> left = makeKeys(1024);
    const std::vector<std::string> right = left;
    for (auto _ : state)
    {
        uint32 less = 0;
        uint32 equal = 0;
        for (std::size_t i = 0; i + 1 < left.size(); ++i)
        {
            less += left[i] < left[i + 1];
            equal += left[i] == right[i];
        }
        benchmark::DoNotOptimize(less);
        benchmark::DoNotOptimize(equal);
    }
    state.SetItemsProcessed(state.iterations() * 2 * (left.size() - 1));
}

void CompareText_qelString(benchmark::State& state)
{
    const std::vector<std::string> keys = makeKeys(1024);
    std::vector<qelString> left;
    for (const std::string& key : keys)
    {
        left.emplace_back(key.c_str());
    }
    for (auto _ : state)
    {
        uint32 equal = 0;
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            // Each key is compared with a C text of the same contents; std::string's operator==
            // with a const char* is the matching reference.
            equal += left[i] == keys[i].c_str();
        }
        benchmark::DoNotOptimize(equal);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

void CompareText_stdString(benchmark::State& state)
{
    const std::vector<std::string> keys = makeKeys(1024);
    const std::vector<std::string> left = keys;
    for (auto _ : state)
    {
        uint32 equal = 0;
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            equal += left[i] == keys[i].c_str();
        }
        benchmark::DoNotOptimize(equal);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

// Linear look-up among similar keys: mostly unequal comparisons, as in a small map or list.
void Lookup_qelString(benchmark::State& state)
{
    const std::vector<std::string> keys = makeKeys(128);
    std::vector<qelString> table;
    std::vector<qelString> probes;
    for (const std::string& key : keys)
    {
        table.emplace_back(key.c_str());
        probes.emplace_back(key.c_str());
    }
    for (auto _ : state)
    {
        std::size_t sum = 0;
        for (const qelString& probe : probes)
        {
            std::size_t i = 0;
            // Every probe is in the table, so the scan always stops; probe i stops after i unequal
            // comparisons. The sum of 0 to 127 is 8128, close to the 128 * 128 / 2 = 8192 items
            // reported.
            while (!(table[i] == probe))
            {
                ++i;
            }
            sum += i;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keys.size() * keys.size() / 2);
}

void Lookup_stdString(benchmark::State& state)
{
    const std::vector<std::string> table = makeKeys(128);
    const std::vector<std::string> probes = table;
    for (auto _ : state)
    {
        std::size_t sum = 0;
        for (const std::string& probe : probes)
        {
            std::size_t i = 0;
            while (!(table[i] == probe))
            {
                ++i;
            }
            sum += i;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * table.size() * table.size() / 2);
}

// Replace every occurrence, left to right, resuming after the inserted text. Both sides start
// from the same C text, so the copy in is the same work too.
void replaceWithQelString(benchmark::State& state, const char* to)
{
    const char* source = text64k().c_str();
    for (auto _ : state)
    {
        qelString s(source);
        // Whatever replace returns goes to DoNotOptimize so the call is not dropped.
        benchmark::DoNotOptimize(s.replace("foo", to));
        benchmark::DoNotOptimize(s.c_str());
    }
    // Bytes are counted on the source length, 65536, whatever length the result reaches.
    state.SetBytesProcessed(state.iterations() * text64k().size());
}

// The good std::string way: build the result in one pass.
void replaceWithStdString(benchmark::State& state, const char* to)
{
    const char* source = text64k().c_str();
    const std::string from = "foo";
    const std::string with = to;
    for (auto _ : state)
    {
        std::string s(source);
        std::string result;
        // "quux" is one byte longer than "foo", so the result ends longer than the source and may
        // grow past this reservation once the hits add up.
        result.reserve(s.size());
        uint32 count = 0;
        std::size_t rest = 0;
        std::size_t position;
        while ((position = s.find(from, rest)) != std::string::npos)
        {
            result.append(s, rest, position - rest);
            result += with;
            // Resuming after the matched "foo" means the inserted text is never searched.
            rest = position + from.size();
            ++count;
        }
        result.append(s, rest, std::string::npos);
        s.swap(result);
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetBytesProcessed(state.iterations() * text64k().size());
}

void Replace_qelString(benchmark::State& state)
{
    replaceWithQelString(state, "quux");
}

void Replace_stdString(benchmark::State& state)
{
    replaceWithStdString(state, "quux");
}

// The in-place loop most code writes: every growing replacement moves the rest of the text.
void ReplaceInPlace_stdString(benchmark::State& state)
{
    // No target names this one; it is shown beside Replace_stdString for scale.
    const char* source = text64k().c_str();
    for (auto _ : state)
    {
        std::string s(source);
        uint32 count = 0;
        std::size_t position = 0;
        while ((position = s.find("foo", position)) != std::string::npos)
        {
            s.replace(position, 3, "quux");
            // Skipping the four inserted bytes keeps the search out of "quux"; each replace also
            // moves the rest of the text one byte right.
            position += 4;
            ++count;
        }
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetBytesProcessed(state.iterations() * text64k().size());
}
} // namespace

BENCHMARK(Build_qelString);
BENCHMARK(Build_stdString);
// Each target pairs a qel benchmark with its std::string reference named second.
QEL_BENCH_TARGET("qelString: build and destroy short strings", "Build_qelString", "Build_stdString", 1.15);
BENCHMARK(Append_qelString);
BENCHMARK(Append_stdString);
QEL_BENCH_TARGET("qelString: append texts and characters", "Append_qelString", "Append_stdString", 1.2);
BENCHMARK(AppendString_qelString);
BENCHMARK(AppendString_stdString);
QEL_BENCH_TARGET("qelString: append a qelString", "AppendString_qelString", "AppendString_stdString", 1.2);
BENCHMARK(Find_qelString);
BENCHMARK(Find_stdString);
QEL_BENCH_TARGET("qelString: find every occurrence", "Find_qelString", "Find_stdString", 1.3);
BENCHMARK(Compare_qelString);
BENCHMARK(Compare_stdString);
QEL_BENCH_TARGET("qelString: compare two strings", "Compare_qelString", "Compare_stdString", 1.3);
BENCHMARK(CompareText_qelString);
BENCHMARK(CompareText_stdString);
QEL_BENCH_TARGET("qelString: compare with a text", "CompareText_qelString", "CompareText_stdString", 1.3);
BENCHMARK(Lookup_qelString);
BENCHMARK(Lookup_stdString);
QEL_BENCH_TARGET("qelString: linear look-up among similar keys", "Lookup_qelString", "Lookup_stdString", 1.3);
BENCHMARK(Replace_qelString);
BENCHMARK(Replace_stdString);
BENCHMARK(ReplaceInPlace_stdString);
QEL_BENCH_TARGET("qelString: replace every occurrence", "Replace_qelString", "Replace_stdString", 1.3);
