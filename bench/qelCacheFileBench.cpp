// qelCacheFile against plain standard-library copies of the same bytes. The files are made once
// in a fresh folder under /tmp and removed at exit. The 64 MiB reload takes its buffers from a warm
// heap, as its reference does.

#include "qelCacheFile.h"
#include "qelPlatformFs.h"
#include "internal/qelBenchHeap.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
constexpr size_t SMALL_SIZE = 1u << 20;
constexpr size_t BIG_SIZE = 64u << 20;
// A reload holds the cache's old entry, its new one and the caller's copy at once.
constexpr size_t RELOAD_HEAP_ROOM = 3 * BIG_SIZE + (1u << 20);

class CacheBenchFiles
{
public:
    CacheBenchFiles()
    {
        std::string pattern = "/tmp/qelCacheFileBench.XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr)
        {
            std::perror("mkdtemp");
            std::abort();
        }
        mRoot = pattern;
        mBytes.resize(BIG_SIZE);
        for (size_t i = 0; i < BIG_SIZE; ++i)
        {
            mBytes[i] = static_cast<uint8>(i * 131 + (i >> 12));
        }
        write(small(), SMALL_SIZE);
        write(big(), BIG_SIZE);
    }

    ~CacheBenchFiles()
    {
        std::error_code error;
        std::filesystem::remove_all(mRoot, error);
    }

    std::string small() const { return mRoot + "/small.bin"; }
    std::string big() const { return mRoot + "/big.bin"; }
    const std::vector<uint8>& bytes() const { return mBytes; }

private:
    void write(const std::string& path, size_t size) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(mBytes.data()), static_cast<std::streamsize>(size));
    }

    std::string mRoot;
    std::vector<uint8> mBytes;
};

const CacheBenchFiles& files()
{
    static CacheBenchFiles instance;
    return instance;
}
} // namespace

// What a cached retreive hands over at the least: a fresh copy of the bytes.
static void Reference_CopyVector1MiB(benchmark::State& state)
{
    const std::vector<uint8> source(files().bytes().begin(), files().bytes().begin() + SMALL_SIZE);
    for (auto _ : state)
    {
        std::vector<uint8> copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SMALL_SIZE));
}
BENCHMARK(Reference_CopyVector1MiB);

static void CacheFile_RetreiveCached1MiB(benchmark::State& state)
{
    const std::string path = platform::fs::toLibraryPath(files().small());
    qelCacheFile cache;
    qelCacheFile::FILE_DATA first;
    if (!cache.retreive(path.c_str(), first) || first.size != SMALL_SIZE)
    {
        state.SkipWithError("load failed");
        return;
    }
    for (auto _ : state)
    {
        // A fresh record each time, as the reference makes a fresh vector.
        qelCacheFile::FILE_DATA data;
        bool found = cache.retreive(path.c_str(), data);
        benchmark::DoNotOptimize(data.content.getBuffer());
        if (!found)
        {
            state.SkipWithError("retreive failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SMALL_SIZE));
}
BENCHMARK(CacheFile_RetreiveCached1MiB);
QEL_BENCH_TARGET("retreive of a cached 1 MiB file", "CacheFile_RetreiveCached1MiB", "Reference_CopyVector1MiB", 1.2);

static void CacheFile_Reload64MiB(benchmark::State& state)
{
    const std::string path = platform::fs::toLibraryPath(files().big());
    qelCacheFile cache;
    if (!qelbench::warmHeap(state, RELOAD_HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        // A fresh record each time, as the reference makes a fresh vector; the cache keeps its entry.
        qelCacheFile::FILE_DATA data;
        bool loaded = cache.reload(path.c_str(), data);
        benchmark::DoNotOptimize(data.content.getBuffer());
        if (!loaded || data.size != BIG_SIZE)
        {
            state.SkipWithError("reload failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BIG_SIZE));
}
BENCHMARK(CacheFile_Reload64MiB)->Unit(benchmark::kMillisecond);
// The reference is the file benchmarks' fread of a 64 MiB file into a vector: run both together.
QEL_BENCH_TARGET("reload of a 64 MiB file in the page cache (two copies)", "CacheFile_Reload64MiB",
                 "Reference_FreadIntoVector", 2.2);
