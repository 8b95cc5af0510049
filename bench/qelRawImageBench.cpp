// Raw pixel files through the image manager against a plain loop: a 4096 x 4096 Bgr file (48 MiB)
// stored bottom row first, loaded into a new image. The file is written once into a fresh folder
// under /tmp (so it sits in the page cache) and the folder is removed at exit; both sides are
// checked to give the same pixels before timing.
//
// Both sides take a new 48 MiB buffer per load. Where that memory comes from decides the figure more
// than the load does: fresh pages cost a fault each on their first touch, which on a loaded virtual
// machine takes several times the whole load, while a heap that already holds a free region that
// large (as it may after whatever ran before) hands back pages that are in place. So each run
// first leaves such a region in the heap, checked, and both sides load into memory the process has.

#include "qelImageManager.h"
#include "qelNativeImage.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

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

// Leaves the heap holding a free region of at least `bytes` whose pages are in place, below a block
// that is never freed, so that free() cannot give the region back to the system. True when an
// allocation of `bytes` is then served from the heap rather than mapped anew (malloc maps a request
// that large only when no free chunk of the heap fits it).
bool warmHeap(size_t bytes)
{
    // Below malloc's smallest mapping threshold, so the pieces come from the heap itself.
    constexpr size_t PIECE = 64 * 1024;
    static std::vector<void*> fences;
    for (size_t want = bytes + bytes / 4; want <= 8 * bytes; want *= 2)
    {
        std::vector<void*> pieces;
        pieces.reserve(want / PIECE + 1);
        for (size_t held = 0; held < want; held += PIECE)
        {
            void* piece = std::malloc(PIECE);
            if (piece == nullptr)
            {
                break;
            }
            std::memset(piece, 1, PIECE);
            pieces.push_back(piece);
        }
        // Taken after the pieces: from the heap's top when they were, so it lies above them.
        fences.push_back(std::malloc(PIECE));
        for (void* piece : pieces)
        {
            std::free(piece);
        }
        const size_t mappedBefore = mallinfo2().hblks;
        void* probe = std::malloc(bytes);
        const bool fromHeap = probe != nullptr && mallinfo2().hblks == mappedBefore;
        std::free(probe);
        if (fromHeap)
        {
            return true;
        }
    }
    return false;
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
    if (!warmHeap(IMAGE_BYTES))
    {
        state.SkipWithError("the heap holds no free region for the image");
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
    if (!warmHeap(IMAGE_BYTES))
    {
        state.SkipWithError("the heap holds no free region for the image");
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
