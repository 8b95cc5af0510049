// qelUrl and qelUrlEncoderDecoder against POCO's URI: parsing and printing 10,000 varied URLs, and
// percent-encoding and decoding the same 1 MiB of mixed text.

#include "qelUrl.h"
#include "qelUrlEncoderDecoder.h"

#include "internal/qelBenchTargets.h"

#include <Poco/URI.h>
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

using QELLIB::qelString;
using QELLIB::net::qelUrl;
using QELLIB::net::qelUrlEncoderDecoder;

namespace
{
// Returns shortest to longest characters, both inclusive, drawn from 36 letters and digits; sizeof
// letters - 1 leaves out the terminating NUL. For example, word(random, 3, 8) takes 3 + random() %
// 6, a length of 3 to 8.
std::string word(std::mt19937& random, std::size_t shortest, std::size_t longest)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::size_t length = shortest + random() % (longest - shortest + 1);
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
    {
        text += letters[random() % (sizeof letters - 1)];
    }
    return text;
}

// Absolute URLs with every part present now and then: protocols with and without a default port,
// user information, ports, paths of 0 to 5 segments, queries and fragments.
const std::vector<std::string>& urls()
{
    static const std::vector<std::string> list = [] {
        std::mt19937 random(27);
        // "http" appears twice, so it is drawn two times in five.
        static const char* const protocols[] = {"http", "https", "ftp", "http", "ws"};
        std::vector<std::string> result;
        result.reserve(10000);
        for (int i = 0; i < 10000; ++i)
        {
            std::string url = protocols[random() % 5];
            url += "://";
            // User information comes in one URL in four, and a password in half of those.
            if (random() % 4 == 0)
            {
                url += word(random, 3, 8);
                if (random() % 2 == 0)
                {
                    url += ":" + word(random, 4, 10);
                }
                url += "@";
            }
            url += word(random, 3, 12) + "." + word(random, 2, 8) + ".org";
            if (random() % 3 == 0)
            {
                url += ":" + std::to_string(1 + random() % 65000);
            }
            const unsigned segments = random() % 6;
            for (unsigned s = 0; s < segments; ++s)
            {
                url += "/" + word(random, 1, 12);
            }
            // Queries and fragments are only added after a path segment, so they are never
            // appended straight after the host or port.
            if (segments > 0 && random() % 3 == 0)
            {
                url += "?" + word(random, 1, 6) + "=" + word(random, 1, 10) + "&" + word(random, 1, 6) + "=" +
                       word(random, 1, 6);
            }
            if (segments > 0 && random() % 5 == 0)
            {
                url += "#" + word(random, 1, 10);
            }
            result.push_back(url);
        }
        return result;
    }();
    return list;
}

// 1 MiB of words, spaces, reserved characters, "%", control characters and UTF-8 letters.
const std::string& mixedText()
{
    // Every word is followed by one filler, so reserved and non-ASCII bytes recur every 1 to 10
    // letters. Seed 28 keeps the text fixed.
    static const std::string text = [] {
        std::mt19937 random(28);
        static const char* const fillers[] = {" ", "/",  "?",        "&",  "=",  "%", "#",
                                              "+", "\t", "\xC3\xA9", "<>", "\"", ":"};
        std::string t;
        t.reserve((1 << 20) + 32);
        while (t.size() < (1 << 20))
        {
            t += word(random, 1, 10);
            t += fillers[random() % (sizeof fillers / sizeof fillers[0])];
        }
        // The loop can overshoot 1 MiB by up to one word and one filler (12 bytes, within the 32
        // reserved); this cuts the text back to exactly 1 MiB.
        t.resize(1 << 20);
        return t;
    }();
    return text;
}

const std::string& encodedText()
{
    // Built once on first use from qel's own encoding. It is both the result POCO's encoder must
    // match and the input both decoders read.
    static const std::string text = qelUrlEncoderDecoder::encode(mixedText().c_str()).c_str();
    return text;
}

void SetToString_qel(benchmark::State& state)
{
    const std::vector<std::string>& list = urls();
    for (const std::string& url : list)
    {
        // The list is checked before timing: every URL must parse as absolute, or no time is
        // reported.
        if (!qelUrl(url.c_str()).isAbsolute())
        {
            state.SkipWithError("a URL of the list does not parse");
            return;
        }
    }
    for (auto _ : state)
    {
        // One iteration parses and prints all 10,000 URLs, so items processed is iterations times
        // 10,000.
        for (const std::string& url : list)
        {
            qelUrl parsed(url.c_str());
            qelString text = parsed.toString();
            benchmark::DoNotOptimize(text.c_str());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(list.size()));
}

void SetToString_poco(benchmark::State& state)
{
    const std::vector<std::string>& list = urls();
    for (auto _ : state)
    {
        for (const std::string& url : list)
        {
            Poco::URI parsed(url);
            std::string text = parsed.toString();
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(list.size()));
}

void Encode_qel(benchmark::State& state)
{
    const std::string& text = mixedText();
    for (auto _ : state)
    {
        qelString encoded = qelUrlEncoderDecoder::encode(text.c_str());
        benchmark::DoNotOptimize(encoded.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// POCO always escapes "!$'()*,[]" and keeps the other reserved characters unless told otherwise: with no
// extra reserved characters it is nearest to the set kept here (the text holds none of the nine).
void Encode_poco(benchmark::State& state)
{
    const std::string& text = mixedText();
    {
        std::string encoded;
        Poco::URI::encode(text, "", encoded);
        if (encoded != encodedText())
        {
            state.SkipWithError("POCO's encoding differs");
            return;
        }
    }
    for (auto _ : state)
    {
        std::string encoded;
        Poco::URI::encode(text, "", encoded);
        benchmark::DoNotOptimize(encoded.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void Decode_qel(benchmark::State& state)
{
    const std::string& text = encodedText();
    // The round trip must give the exact 1 MiB back before decode is timed against anything.
    if (std::string(qelUrlEncoderDecoder::decode(text.c_str()).c_str()) != mixedText())
    {
        state.SkipWithError("decode does not give the text back");
        return;
    }
    for (auto _ : state)
    {
        qelString decoded = qelUrlEncoderDecoder::decode(text.c_str());
        benchmark::DoNotOptimize(decoded.c_str());
    }
    // Bytes are counted on the encoded input, which is longer than the 1 MiB it decodes to.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void Decode_poco(benchmark::State& state)
{
    const std::string& text = encodedText();
    {
        std::string decoded;
        Poco::URI::decode(text, decoded);
        if (decoded != mixedText())
        {
            state.SkipWithError("POCO's decoding differs");
            return;
        }
    }
    for (auto _ : state)
    {
        std::string decoded;
        Poco::URI::decode(text, decoded);
        benchmark::DoNotOptimize(decoded.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
} // namespace

// All six in milliseconds, as each iteration covers 10,000 URLs or a mebibyte of text.
BENCHMARK(SetToString_qel)->Name("Url/setToString")->Unit(benchmark::kMillisecond);
BENCHMARK(SetToString_poco)->Name("Url/setToString_poco")->Unit(benchmark::kMillisecond);
BENCHMARK(Encode_qel)->Name("Url/encode")->Unit(benchmark::kMillisecond);
BENCHMARK(Encode_poco)->Name("Url/encode_poco")->Unit(benchmark::kMillisecond);
BENCHMARK(Decode_qel)->Name("Url/decode")->Unit(benchmark::kMillisecond);
BENCHMARK(Decode_poco)->Name("Url/decode_poco")->Unit(benchmark::kMillisecond);
QEL_BENCH_TARGET("set and toString of 10,000 URLs vs POCO's URI", "Url/setToString", "Url/setToString_poco", 1.0);
QEL_BENCH_TARGET("encode of 1 MiB of mixed text vs POCO's URI::encode", "Url/encode", "Url/encode_poco", 0.5);
QEL_BENCH_TARGET("decode of 1 MiB vs POCO's URI::decode", "Url/decode", "Url/decode_poco", 1.0);
