// qelStringConverter against the standard library and POCO on the same data. Benchmarks that
// compare share a name up to the '/'.

#include "qelStringConverter.h"

#include "internal/qelBenchTargets.h"

#include <Poco/NumberFormatter.h>
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

using QELLIB::float32;
using QELLIB::float64;
using QELLIB::qelString;
using QELLIB::qelStringConverter;
using QELLIB::sint16;
using QELLIB::sint32;
using QELLIB::sint64;
using QELLIB::sint8;
using QELLIB::uint16;
using QELLIB::uint32;
using QELLIB::uint64;
using QELLIB::uint8;

namespace
{
// 4096 values of every length the type has, half of them negative for a signed type: a random
// word shifted right by a random amount (arithmetically for a signed type).
template <typename T>
const std::vector<T>& integers()
{
    // Built once on first call and shared by every benchmark of the same T. Each value keeps the
    // top bits of a random word after a shift of 0 to bits-1 places, so lengths are spread evenly.
    // For sint32, a shift of 28 leaves a value in -8..7, and a shift of 0 keeps all ten digits and
    // the sign. Seed 1 makes the set the same on every run.
    static const std::vector<T> values = [] {
        std::mt19937_64 random(1);
        std::vector<T> v(4096);
        for (T& x : v)
        {
            const T word = static_cast<T>(random());
            // For types narrower than int the shift works on the promoted int, which is
            // sign-extended for signed T and zero-extended for unsigned T; the cast takes it back
            // to T.
            x = static_cast<T>(word >> (random() % (8 * sizeof(T))));
        }
        return v;
    }();
    return values;
}

// The 8- and 16-bit types as the int they promote to: std::to_string and POCO's formatter take
// nothing narrower.
template <typename T>
using Widened = std::conditional_t<(sizeof(T) < sizeof(int)), int, T>;

// The values a toString benchmark cycles through: integers<T>(), or floatValues<T>() for the
// floating types.
template <typename T>
const std::vector<T>& samples();

// samples<T> is only declared above this template, so it compiles here; its definition, placed
// after the floatValues specialisations, is found when the template is instantiated at
// registration.
template <typename T>
void ToString_qel(benchmark::State& state)
{
    const std::vector<T>& values = samples<T>();
    std::size_t i = 0;
    for (auto _ : state)
    {
        // The mask works only because every sample vector holds exactly 4096 entries, a power of
        // two. The index wraps from 4095 back to 0 without a modulo, so the timed loop walks the
        // same values in the same order on every side.
        qelString text = qelStringConverter::toString(values[i++ & 4095]);
        benchmark::DoNotOptimize(text.c_str());
    }
}

template <typename T>
void ToString_stdToString(benchmark::State& state)
{
    // The std::to_string and POCO sides read integers<T>() directly because they are only
    // registered for the integer types.
    const std::vector<T>& values = integers<T>();
    std::size_t i = 0;
    for (auto _ : state)
    {
        std::string text = std::to_string(static_cast<Widened<T>>(values[i++ & 4095]));
        benchmark::DoNotOptimize(text.data());
    }
}

template <typename T>
void ToString_poco(benchmark::State& state)
{
    const std::vector<T>& values = integers<T>();
    std::size_t i = 0;
    for (auto _ : state)
    {
        std::string text = Poco::NumberFormatter::format(static_cast<Widened<T>>(values[i++ & 4095]));
        benchmark::DoNotOptimize(text.data());
    }
}

// Each value is a mantissa in [-10, 10) times 10^k, with k drawn from -10 to 10 (random() % 21
// gives 0..20, less 10). A draw of 3.7 and k = -4 gives 0.00037, so fixed and exponent forms of
// %.6g both occur. Seed 2 keeps the set fixed.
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
        // The string starts as 1 MiB of 'a' only to get its size; the loop overwrites every byte.
        std::string t(1 << 20, 'a');
        for (char& c : t)
        {
            // A draw of 0 out of ten picks one of the six specials, and any other draw picks one
            // of 26 lowercase letters.
            c = random() % 10 == 0 ? specials[random() % sizeof(specials)] : static_cast<char>('a' + random() % 26);
        }
        return t;
    }();
    return text;
}

// Uses general format at precision 6, the same text as printf's %.6g and as a classic-locale
// stream's default. Its longest output, a sign, six digits, a point and an exponent, fits well
// within 32 bytes. The string is built from buffer up to r.ptr because to_chars writes no
// terminator.
std::string referenceDouble(float64 value)
{
    char buffer[32];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    return std::string(buffer, r.ptr);
}

void ToStringSInt32_toChars(benchmark::State& state)
{
    const std::vector<sint32>& values = integers<sint32>();
    std::size_t i = 0;
    for (auto _ : state)
    {
        // 16 bytes hold the longest sint32, "-2147483648" (11 characters). The copy into a
        // std::string gives this side the same allocation cost that qelString's result carries.
        char buffer[16];
        const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), values[i++ & 4095]);
        std::string text(buffer, r.ptr);
        benchmark::DoNotOptimize(text.data());
    }
}

// Narrows each of the 4096 doubles, in order, so the float32 and float64 runs draw from one
// spread. Every magnitude, at most 10 × 10^10, is within float range.
const std::vector<float32>& floats()
{
    static const std::vector<float32> values = [] {
        std::vector<float32> v;
        for (float64 d : doubles())
        {
            v.push_back(static_cast<float32>(d));
        }
        return v;
    }();
    return values;
}

template <class F>
const std::vector<F>& floatValues();

template <>
const std::vector<float64>& floatValues<float64>()
{
    return doubles();
}

template <>
const std::vector<float32>& floatValues<float32>()
{
    return floats();
}

template <typename T>
const std::vector<T>& samples()
{
    // if constexpr drops the branch that does not apply, so integers<float64> and
    // floatValues<sint32> are never instantiated.
    if constexpr (std::is_floating_point_v<T>)
    {
        return floatValues<T>();
    }
    else
    {
        return integers<T>();
    }
}

// The reference must write the stream's text, or the comparison means nothing; a stream writes a
// float as the double it widens to.
template <class F>
void ToStringFloat_toChars(benchmark::State& state)
{
    // The check runs once over all 4096 values, outside the timed loop. One mismatch skips the
    // whole benchmark, so no timing is reported against different text.
    const std::vector<F>& values = floatValues<F>();
    for (F v : values)
    {
        std::ostringstream stream;
        // The classic locale keeps the decimal point '.' and drops digit grouping, which to_chars
        // never writes.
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
    // Every iteration escapes the whole 1 MiB, so the reported throughput is iterations times
    // 1,048,576 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void ToXML_plainLoop(benchmark::State& state)
{
    static const char digits[] = "0123456789ABCDEF";
    const std::string& text = xmlText();
    for (auto _ : state)
    {
        std::string xml;
        // Six bytes per input byte is the longest replacement ("&quot;", "&apos;", or "&#x" with
        // two hex digits and ';'). The string therefore never grows during the loop.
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
                // Only control bytes below 32 reach this branch; the text's one such byte is tab
                // (9), which becomes "&#x" + digits[0] + digits[9] + ';'.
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

// Every integer overload: within 1.3x std::to_string and ahead of POCO's formatter.
#define QEL_TO_STRING_BENCH(Label, T) \
    BENCHMARK_TEMPLATE(ToString_qel, T)->Name("ToString" #Label "/qel"); \
    BENCHMARK_TEMPLATE(ToString_stdToString, T)->Name("ToString" #Label "/stdToString"); \
    BENCHMARK_TEMPLATE(ToString_poco, T)->Name("ToString" #Label "/poco"); \
    QEL_BENCH_TARGET("toString(" #T ") vs std::to_string", "ToString" #Label "/qel", "ToString" #Label "/stdToString", \
                     1.3); \
    QEL_BENCH_TARGET("toString(" #T ") vs POCO", "ToString" #Label "/qel", "ToString" #Label "/poco", 1.0)

// Each line registers three benchmarks, such as ToStringSInt8/qel, ToStringSInt8/stdToString and
// ToStringSInt8/poco. It also declares two targets against the qel side, with ratios of 1.3 and
// 1.0.
QEL_TO_STRING_BENCH(SInt8, sint8);
QEL_TO_STRING_BENCH(UInt8, uint8);
QEL_TO_STRING_BENCH(SInt16, sint16);
QEL_TO_STRING_BENCH(UInt16, uint16);
QEL_TO_STRING_BENCH(SInt32, sint32);
QEL_TO_STRING_BENCH(UInt32, uint32);
QEL_TO_STRING_BENCH(SInt64, sint64);
QEL_TO_STRING_BENCH(UInt64, uint64);

// Only sint32 gets a to_chars side; it is held to a ratio of 2.0 against ToStringSInt32/qel
// registered above.
BENCHMARK(ToStringSInt32_toChars)->Name("ToStringSInt32/toChars");
QEL_BENCH_TARGET("toString(sint32) vs to_chars into a std::string", "ToStringSInt32/qel", "ToStringSInt32/toChars",
                 2.0);

// For float64 and float32, ToString_qel takes its values from floatValues through samples, and the
// to_chars side checks against the stream before timing.
BENCHMARK_TEMPLATE(ToString_qel, float64)->Name("ToStringFloat64/qel");
BENCHMARK_TEMPLATE(ToStringFloat_toChars, float64)->Name("ToStringFloat64/toChars");
QEL_BENCH_TARGET("toString(float64), %.6g", "ToStringFloat64/qel", "ToStringFloat64/toChars", 1.2);
BENCHMARK_TEMPLATE(ToString_qel, float32)->Name("ToStringFloat32/qel");
BENCHMARK_TEMPLATE(ToStringFloat_toChars, float32)->Name("ToStringFloat32/toChars");
QEL_BENCH_TARGET("toString(float32), %.6g", "ToStringFloat32/qel", "ToStringFloat32/toChars", 1.2);

// Reported in microseconds because one iteration escapes a whole mebibyte.
BENCHMARK(ToXML_qel)->Name("ToXML/qel")->Unit(benchmark::kMicrosecond);
BENCHMARK(ToXML_plainLoop)->Name("ToXML/plainLoop")->Unit(benchmark::kMicrosecond);
QEL_BENCH_TARGET("toXML, 1 MiB", "ToXML/qel", "ToXML/plainLoop", 1.3);
