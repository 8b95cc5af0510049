// qelFileLogger against a std::string translated per call and written with one fwrite under a
// std::mutex. Both sides write to /dev/null, so only the bytes and the locked write are measured.

#include "qelFileLogger.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

using namespace QELLIB;

namespace
{
const char* const SINK = "/dev/null";

// 80 bytes with the line feed.
const std::string& line80()
{
    static const std::string line = std::string(79, 'l') + "\n";
    return line;
}

// 70 characters: "%s %d\n" with a four-digit number makes a line of 76 bytes.
const std::string& word70()
{
    static const std::string word(70, 'w');
    return word;
}

// What the file logger does, written plainly: a new std::string per call with each LF as CR LF,
// then one fwrite under a std::mutex.
class ReferenceLogger
{
public:
    ReferenceLogger() : mFile(std::fopen(SINK, "wb"))
    {
        if (mFile == nullptr)
        {
            std::perror(SINK);
            std::abort();
        }
    }
    ~ReferenceLogger() { std::fclose(mFile); }

    void print(const char* text)
    {
        std::string translated;
        translated.reserve(std::strlen(text) + 16);
        for (const char* rest = text;;)
        {
            const char* feed = std::strchr(rest, '\n');
            if (feed == nullptr)
            {
                translated.append(rest);
                break;
            }
            translated.append(rest, static_cast<size_t>(feed - rest));
            translated.append("\r\n", 2);
            rest = feed + 1;
        }
        std::lock_guard<std::mutex> guard(mLock);
        std::fwrite(translated.data(), 1, translated.size(), mFile);
    }

    void printArgs(const char* word, int number)
    {
        char text[10240];
        std::snprintf(text, sizeof(text), "%s %d\n", word, number);
        print(text);
    }

private:
    std::mutex mLock;
    std::FILE* mFile;
};

void FileLogger_Print80(benchmark::State& state)
{
    qelFileLogger logger(SINK, false);
    const char* line = line80().c_str();
    for (auto _ : state)
    {
        logger.print(line);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line80().size()));
}
BENCHMARK(FileLogger_Print80);

void Reference_StringCrLfFwrite80(benchmark::State& state)
{
    ReferenceLogger logger;
    const char* line = line80().c_str();
    for (auto _ : state)
    {
        logger.print(line);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line80().size()));
}
BENCHMARK(Reference_StringCrLfFwrite80);

void FileLogger_PrintArgs(benchmark::State& state)
{
    qelFileLogger logger(SINK, false);
    const char* word = word70().c_str();
    int number = 1000;
    for (auto _ : state)
    {
        logger.printArgs("%s %d\n", word, number);
        number = number == 9999 ? 1000 : number + 1;
    }
}
BENCHMARK(FileLogger_PrintArgs);

void Reference_SnprintfCrLfFwrite(benchmark::State& state)
{
    ReferenceLogger logger;
    const char* word = word70().c_str();
    int number = 1000;
    for (auto _ : state)
    {
        logger.printArgs(word, number);
        number = number == 9999 ? 1000 : number + 1;
    }
}
BENCHMARK(Reference_SnprintfCrLfFwrite);
} // namespace

QEL_BENCH_TARGET("qelFileLogger::print, 80-byte lines", "FileLogger_Print80", "Reference_StringCrLfFwrite80", 1.3);
QEL_BENCH_TARGET("qelFileLogger::printArgs(\"%s %d\\n\")", "FileLogger_PrintArgs", "Reference_SnprintfCrLfFwrite", 1.3);
