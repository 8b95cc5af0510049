// qelStringConverter against standard-library references on the same data. Each pair shares a
// name up to the '/': ratio = converter time / reference time. Targets: toString within 2x of
// std::to_chars into a std::string, toXML within 1.3x of a plain escaping loop.

#include "qelStringConverter.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using QELLIB::float64;
using QELLIB::qelString;
using QELLIB::qelStringConverter;
using QELLIB::sint32;

namespace
{
const std::vector<sint32>& integers()
{
    static const std::vector<sint32> values = [] {
        std::mt19937 random(1);
        std::vector<sint32> v(4096);
        for (sint32& x : v)
        {
            // Mixed lengths: shift a random word by a random amount.
            x = static_cast<sint32>(random()) >> (random() % 31);
        }
        return v;
    }();
    return values;
}

const std::vector<float64>& doubles()
{
    static const std::vector<float64> values = [] {
        std::mt19937_64 random(2);
        std::uniform_real_distribution<float64> mantissa(-10.0, 10.0);
        std::vector<float64> v(4096);
        for (float64& x : v)
        {
            x = mantissa(random) * std::pow(10.0, static_cast<int>(random() % 21) - 10);
        }
        return v;
    }();
    return values;
}

// 1 MiB of letters with one byte in ten one that XML escapes.
const std::string& xmlText()
{
    static const std::string text = [] {
        const char specials[] = {'&', '<', '>', '"', '\'', '\t'};
        std::mt19937 random(3);
        std::string t(1 << 20, 'a');
        for (char& c : t)
        {
            c = random() % 10 == 0 ? specials[random() % sizeof(specials)] : static_cast<char>('a' + random() % 26);
        }
        return t;
    }();
    return text;
}

std::string referenceDouble(float64 value)
{
    char buffer[32];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    return std::string(buffer, r.ptr);
}

void ToStringSInt32_qel(benchmark::State& state)
{
    const std::vector<sint32>& values = integers();
    std::size_t i = 0;
    for (auto _ : state)
    {
        qelString text = qelStringConverter::toString(values[i++ & 4095]);
        benchmark::DoNotOptimize(text.c_str());
    }
}

void ToStringSInt32_toChars(benchmark::State& state)
{
    const std::vector<sint32>& values = integers();
    std::size_t i = 0;
    for (auto _ : state)
    {
        char buffer[16];
        const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), values[i++ & 4095]);
        std::string text(buffer, r.ptr);
        benchmark::DoNotOptimize(text.data());
    }
}

void ToStringFloat64_qel(benchmark::State& state)
{
    const std::vector<float64>& values = doubles();
    std::size_t i = 0;
    for (auto _ : state)
    {
        qelString text = qelStringConverter::toString(values[i++ & 4095]);
        benchmark::DoNotOptimize(text.c_str());
    }
}

void ToStringFloat64_toChars(benchmark::State& state)
{
    const std::vector<float64>& values = doubles();
    // The reference must write the stream's text, or the comparison means nothing.
    for (float64 v : values)
    {
        std::ostringstream stream;
        stream.imbue(std::locale::classic());
        stream << v;
        if (stream.str() != referenceDouble(v))
        {
            state.SkipWithError("to_chars differs from the stream's text");
            return;
        }
    }
    std::size_t i = 0;
    for (auto _ : state)
    {
        std::string text = referenceDouble(values[i++ & 4095]);
        benchmark::DoNotOptimize(text.data());
    }
}

void ToXML_qel(benchmark::State& state)
{
    const std::string& text = xmlText();
    for (auto _ : state)
    {
        qelString xml = qelStringConverter::toXML(text.c_str());
        benchmark::DoNotOptimize(xml.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void ToXML_plainLoop(benchmark::State& state)
{
    static const char digits[] = "0123456789ABCDEF";
    const std::string& text = xmlText();
    for (auto _ : state)
    {
        std::string xml;
        xml.reserve(text.size() * 6);
        for (char c : text)
        {
            switch (c)
            {
            case '&':
                xml += "&amp;";
                break;
            case '<':
                xml += "&lt;";
                break;
            case '>':
                xml += "&gt;";
                break;
            case '"':
                xml += "&quot;";
                break;
            case '\'':
                xml += "&apos;";
                break;
            default:
                if (static_cast<unsigned char>(c) < 32)
                {
                    xml += "&#x";
                    xml += digits[static_cast<unsigned char>(c) >> 4];
                    xml += digits[c & 0xF];
                    xml += ';';
                }
                else
                {
                    xml += c;
                }
            }
        }
        benchmark::DoNotOptimize(xml.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
} // namespace

BENCHMARK(ToStringSInt32_qel)->Name("ToStringSInt32/qel");
BENCHMARK(ToStringSInt32_toChars)->Name("ToStringSInt32/toChars");
BENCHMARK(ToStringFloat64_qel)->Name("ToStringFloat64/qel");
BENCHMARK(ToStringFloat64_toChars)->Name("ToStringFloat64/toChars");
BENCHMARK(ToXML_qel)->Name("ToXML/qel")->Unit(benchmark::kMicrosecond);
BENCHMARK(ToXML_plainLoop)->Name("ToXML/plainLoop")->Unit(benchmark::kMicrosecond);
