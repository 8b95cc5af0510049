// Raw pixel files through the image manager against a plain loop: a 4096 x 4096 Bgr file (48 MiB)
// stored bottom row first, loaded into a new image. The file is written once into a fresh folder
// under /tmp (so it sits in the page cache) and the folder is removed at exit; both sides are
// checked to give the same pixels before timing. Both sides take a new 48 MiB buffer per load, from
// a warm heap.

#include "qelImageManager.h"
#include "qelNativeImage.h"
#include "internal/qelBenchHeap.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
constexpr uint32_t SIDE = 4096;
constexpr size_t ROW_BYTES = static_cast<size_t>(SIDE) * 3;
constexpr size_t IMAGE_BYTES = ROW_BYTES * SIDE;

// Leaves a vector's new bytes uninitialised, as the library's image buffer is: fread writes them
// all, and a zero fill first would add a pass over 48 MiB that the library does not make.
template <typename T>
struct UninitialisedAllocator
{
    using value_type = T;

    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U>
    bool operator==(const UninitialisedAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const UninitialisedAllocator<U>&) const noexcept
    {
        return false;
    }
};
using PlainPixels = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

// What one would write by hand: fread the file, exchange blue and red, turn the rows over.
bool plainLoadBgrBottomUp(const char* path, PlainPixels& pixels)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
    {
        return false;
    }
    pixels = PlainPixels(IMAGE_BYTES);
    const bool read = std::fread(pixels.data(), 1, IMAGE_BYTES, file) == IMAGE_BYTES;
    std::fclose(file);
    if (!read)
    {
        return false;
    }
    for (size_t i = 0; i < IMAGE_BYTES; i += 3)
    {
        std::swap(pixels[i], pixels[i + 2]);
    }
    for (uint32_t r = 0; r < SIDE / 2; ++r)
    {
        uint8_t* top = pixels.data() + r * ROW_BYTES;
        std::swap_ranges(top, top + ROW_BYTES, pixels.data() + (SIDE - 1 - r) * ROW_BYTES);
    }
    return true;
}

// The folder and the file both loaders read, made once.
class RawFile
{
public:
    RawFile()
    {
        std::string pattern = "/tmp/qelRawImageBench.XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr)
        {
            std::perror("mkdtemp");
            std::abort();
        }
        mRoot = pattern;
        std::vector<uint8_t> bytes(IMAGE_BYTES);
        for (size_t i = 0; i < IMAGE_BYTES; ++i)
        {
            bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 12));
        }
        FILE* file = std::fopen(path().c_str(), "wb");
        const bool written = file != nullptr && std::fwrite(bytes.data(), 1, IMAGE_BYTES, file) == IMAGE_BYTES;
        if (file == nullptr || std::fclose(file) != 0 || !written)
        {
            mError = "cannot write the file to load";
            return;
        }
        qelNativeImage image;
        PlainPixels plain;
        if (!qelImageManager::getInstance().loadRawImage(path().c_str(), ComponentOrder::Bgr,
                                                         FileOrientation::bottom_to_top, SIDE, SIDE, image) ||
            !plainLoadBgrBottomUp(path().c_str(), plain) || image.getImageBuffer().getSize() != IMAGE_BYTES ||
            std::memcmp(image.getImageBuffer().getBuffer(), plain.data(), IMAGE_BYTES) != 0)
        {
            mError = "loadRawImage and the plain loop disagree";
        }
    }

    ~RawFile()
    {
        std::error_code error;
        std::filesystem::remove_all(mRoot, error);
    }

    // Empty when the set-up worked.
    const std::string& error() const { return mError; }
    std::string path() const { return mRoot + "/source.bgr"; }

private:
    std::string mRoot;
    std::string mError;
};

RawFile& rawFile()
{
    static RawFile file;
    return file;
}

void RawImage_LoadBgrBottomUp(benchmark::State& state)
{
    RawFile& file = rawFile();
    if (!file.error().empty())
    {
        state.SkipWithError(file.error().c_str());
        return;
    }
    if (!qelbench::warmHeap(state, IMAGE_BYTES))
    {
        return;
    }
    const std::string path = file.path();
    for (auto _ : state)
    {
        qelNativeImage image;
        if (!qelImageManager::getInstance().loadRawImage(path.c_str(), ComponentOrder::Bgr,
                                                         FileOrientation::bottom_to_top, SIDE, SIDE, image))
        {
            state.SkipWithError("loadRawImage failed");
            return;
        }
        benchmark::DoNotOptimize(image.getImageBuffer().getBuffer());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(IMAGE_BYTES));
}
BENCHMARK(RawImage_LoadBgrBottomUp)->Unit(benchmark::kMillisecond);

void PlainLoop_LoadBgrBottomUp(benchmark::State& state)
{
    RawFile& file = rawFile();
    if (!file.error().empty())
    {
        state.SkipWithError(file.error().c_str());
        return;
    }
    if (!qelbench::warmHeap(state, IMAGE_BYTES))
    {
        return;
    }
    const std::string path = file.path();
    for (auto _ : state)
    {
        PlainPixels pixels;
        if (!plainLoadBgrBottomUp(path.c_str(), pixels))
        {
            state.SkipWithError("the plain load failed");
            return;
        }
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(IMAGE_BYTES));
}
BENCHMARK(PlainLoop_LoadBgrBottomUp)->Unit(benchmark::kMillisecond);
} // namespace

QEL_BENCH_TARGET("loadRawImage of a 4096 x 4096 Bgr file stored bottom to top", "RawImage_LoadBgrBottomUp",
                 "PlainLoop_LoadBgrBottomUp", 1.2);
