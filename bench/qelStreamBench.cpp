// Stream throughput against the runtime's own copies, on 16 MiB in memory and a cached 64 MiB file
// read in pieces of 10240 bytes.

#include "qelBufferInputStream.h"
#include "qelBufferOutputStream.h"
#include "qelFileInputStream.h"
#include "qelStreamUtils.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
// 16 MiB fits the uint32 sizes the buffer streams take. 64 MiB is not a multiple of 10240: 6553
// full reads leave 6144 bytes, so each pass over the file ends with one short read before the read
// that gives nothing.
constexpr size_t COPY_SIZE = 16u << 20;
constexpr size_t FILE_SIZE = 64u << 20;
constexpr size_t READ_SIZE = 10240;

// Each byte is the low eight bits of i * 131 plus i / 4096, so the pattern does not repeat every
// 256 bytes: byte 1 is 131, byte 2 is 262 - 256 = 6, and byte 4096 is 1 where i * 131 alone gives
// 0.
std::vector<uint8> filled(size_t size)
{
    std::vector<uint8> bytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8>(i * 131 + (i >> 12));
    }
    return bytes;
}

// One 64 MiB file for the whole run, read once so that both readers find it in the page cache.
class CachedFile
{
public:
    CachedFile()
    {
        std::error_code error;
        // The name carries the steady clock's tick count; a failed temporary folder look-up is
        // reported through error rather than thrown.
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        std::string name = "qelStreamBench." + std::to_string(stamp);
        mPath = (std::filesystem::temp_directory_path(error) / name).string();
        std::vector<uint8> bytes = filled(FILE_SIZE);
        std::ofstream out(mPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        // Reading the whole file back brings its pages into the page cache before any timed pass;
        // the bytes read over the vector are the ones just written, and are then dropped.
        std::ifstream in(mPath, std::ios::binary);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    ~CachedFile()
    {
        // The error_code overload keeps a failed removal at exit from throwing.
        std::error_code error;
        std::filesystem::remove(mPath, error);
    }

    const char* path() const { return mPath.c_str(); }

private:
    std::string mPath;
};

const CachedFile& cachedFile()
{
    // Built on the first call, so only the two file benchmarks pay for writing 64 MiB; the file is
    // removed when statics are destroyed at exit.
    static CachedFile file;
    return file;
}
} // namespace

static void Memcpy_Whole(benchmark::State& state)
{
    std::vector<uint8> source = filled(COPY_SIZE);
    std::vector<uint8> target(COPY_SIZE);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), COPY_SIZE);
        // ClobberMemory keeps the copy into target from being dropped as unused.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * COPY_SIZE));
}
BENCHMARK(Memcpy_Whole)->Unit(benchmark::kMicrosecond);

static void StreamUtils_CopyBufferToBuffer(benchmark::State& state)
{
    std::vector<uint8> source = filled(COPY_SIZE);
    std::vector<uint8> target(COPY_SIZE);
    for (auto _ : state)
    {
        // Both streams are built inside the loop, so their set-up is timed with the copy; the
        // sizes are cast to the uint32 the constructors take.
        qelBufferInputStream input(source.data(), static_cast<uint32>(COPY_SIZE));
        qelBufferOutputStream output(target.data(), static_cast<uint32>(COPY_SIZE));
        bool copied = qelStreamUtils::copyStream(&input, &output);
        benchmark::DoNotOptimize(copied);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * COPY_SIZE));
}
BENCHMARK(StreamUtils_CopyBufferToBuffer)->Unit(benchmark::kMicrosecond);

// For comparison: the same copy through the chunk, the path any other pair of streams takes.
class DerivedBufferInput : public qelBufferInputStream
{
public:
    using qelBufferInputStream::qelBufferInputStream;
};

// No target names this one; it is reported beside the direct copy for scale.
static void StreamUtils_CopyThroughChunk(benchmark::State& state)
{
    std::vector<uint8> source = filled(COPY_SIZE);
    std::vector<uint8> target(COPY_SIZE);
    for (auto _ : state)
    {
        DerivedBufferInput input(source.data(), static_cast<uint32>(COPY_SIZE));
        qelBufferOutputStream output(target.data(), static_cast<uint32>(COPY_SIZE));
        bool copied = qelStreamUtils::copyStream(&input, &output);
        benchmark::DoNotOptimize(copied);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * COPY_SIZE));
}
BENCHMARK(StreamUtils_CopyThroughChunk)->Unit(benchmark::kMicrosecond);

static void Fread(benchmark::State& state)
{
    const char* path = cachedFile().path();
    std::vector<uint8> chunk(READ_SIZE);
    for (auto _ : state)
    {
        // Opening and closing sit inside the loop, as building the stream does in
        // FileInputStream_Read, so both sides pay for them.
        std::FILE* file = std::fopen(path, "rb");
        size_t total = 0;
        size_t got;
        while ((got = std::fread(chunk.data(), 1, READ_SIZE, file)) > 0)
        {
            total += got;
        }
        std::fclose(file);
        // Any total other than 64 MiB ends the run with an error instead of timing a partial read.
        if (total != FILE_SIZE)
        {
            state.SkipWithError("short read");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FILE_SIZE));
}
BENCHMARK(Fread)->Unit(benchmark::kMicrosecond);

static void FileInputStream_Read(benchmark::State& state)
{
    const char* path = cachedFile().path();
    std::vector<uint8> chunk(READ_SIZE);
    for (auto _ : state)
    {
        qelFileInputStream stream(path);
        size_t total = 0;
        uint32 got;
        // The loop runs until read gives zero; the total is then checked as on the fread side.
        while ((got = stream.read(chunk.data(), static_cast<uint32>(READ_SIZE))) > 0)
        {
            total += got;
        }
        if (total != FILE_SIZE)
        {
            state.SkipWithError("short read");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FILE_SIZE));
}
BENCHMARK(FileInputStream_Read)->Unit(benchmark::kMicrosecond);

// Each target names the qel benchmark first and the reference it is measured against second.
QEL_BENCH_TARGET("stream copy, buffer to buffer", "StreamUtils_CopyBufferToBuffer", "Memcpy_Whole", 1.5);
QEL_BENCH_TARGET("file input stream, 10240-byte reads", "FileInputStream_Read", "Fread", 1.1);
