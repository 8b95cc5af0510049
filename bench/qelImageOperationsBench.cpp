// Whole-image operations of the image manager on a 2048 x 2048 image at 24 bits per pixel (12 MiB):
// conversion to 8-bit gray levels against a plain loop computing the same levels, a quarter turn
// against a tiled loop on the raw bytes, and a quarter turn, a vertical flip and the negative
// against Magick++ on the same pixels, limited to one thread.
// Each side applies its operation again and again to the image it holds (a square image keeps its
// size when turned), taking any new buffers from a warm heap; both sides are checked to give the
// same pixels before timing.

#include "qelColor.h"
#include "qelImageManager.h"
#include "qelNativeImage.h"
#include "internal/qelBenchHeap.h"
#include "internal/qelBenchTargets.h"

#include <Magick++.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
constexpr uint32 SIDE = 2048;
// Magick++ holds the old and the new pixel cache of a turn or flip at once, at up to 8 bytes a pixel
// each: the most any side holds.
constexpr size_t HEAP_ROOM = 2 * static_cast<size_t>(SIDE) * SIDE * 8 + (1u << 20);

// Random pixels with every eighth one an opaque gray, so both branches of the gray rule run.
bool makeSource(qelNativeImage& image)
{
    if (!image.create(qelImage::Mode::Rgb, 24, SIDE, SIDE))
    {
        return false;
    }
    std::mt19937 random(2048);
    uint8* bytes = image.getImageBuffer().getBuffer();
    for (uint32 i = 0; i < SIDE * SIDE; ++i, bytes += 3)
    {
        const uint32 value = static_cast<uint32>(random());
        bytes[0] = static_cast<uint8>(value);
        bytes[1] = i % 8 == 0 ? bytes[0] : static_cast<uint8>(value >> 8);
        bytes[2] = i % 8 == 0 ? bytes[0] : static_cast<uint8>(value >> 16);
    }
    return true;
}

void ImageOperations_ConvertToGray8(benchmark::State& state)
{
    qelNativeImage source;
    qelNativeImage target;
    if (!makeSource(source))
    {
        state.SkipWithError("cannot allocate the image");
        return;
    }
    if (!qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    qelImageManager& manager = qelImageManager::getInstance();
    for (auto _ : state)
    {
        if (!manager.convert(source, qelImage::Mode::Grayscale, 8, target))
        {
            state.SkipWithError("convert failed");
            return;
        }
        benchmark::DoNotOptimize(target.getImageBuffer().getBuffer());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SIDE * SIDE * 3);
}
BENCHMARK(ImageOperations_ConvertToGray8)->Unit(benchmark::kMillisecond);

// The same levels by hand: an opaque gray keeps its level, any other colour gets the luminance
// 0.3 R + 0.59 G + 0.11 B weighed by an alpha of 255 and truncated.
void plainGray(const uint8* pixel, uint8* out)
{
    for (uint32 i = 0; i < SIDE * SIDE; ++i, pixel += 3)
    {
        if (pixel[0] == pixel[1] && pixel[0] == pixel[2])
        {
            out[i] = pixel[0];
            continue;
        }
        const double alpha = 255;
        double level = 0.3 * pixel[0] * alpha / 255 + 0.59 * pixel[1] * alpha / 255;
        level += 0.11 * pixel[2] * alpha / 255;
        out[i] = static_cast<uint8>(level);
    }
}

// A fresh buffer each time, left uninitialised as the library's re-created target is; checked
// against the library's levels before timing.
void PlainLoop_ConvertToGray8(benchmark::State& state)
{
    qelNativeImage source;
    qelNativeImage expected;
    if (!makeSource(source))
    {
        state.SkipWithError("cannot allocate the image");
        return;
    }
    const uint8* in = source.getImageBuffer().getBuffer();
    constexpr size_t LEVELS = static_cast<size_t>(SIDE) * SIDE;
    {
        std::unique_ptr<uint8[]> out(new uint8[LEVELS]);
        plainGray(in, out.get());
        if (!qelImageManager::getInstance().convert(source, qelImage::Mode::Grayscale, 8, expected) ||
            expected.getImageBuffer().getSize() != LEVELS ||
            std::memcmp(expected.getImageBuffer().getBuffer(), out.get(), LEVELS) != 0)
        {
            state.SkipWithError("the plain loop and convert disagree");
            return;
        }
    }
    if (!qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        std::unique_ptr<uint8[]> out(new uint8[LEVELS]);
        plainGray(in, out.get());
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SIDE * SIDE * 3);
}
BENCHMARK(PlainLoop_ConvertToGray8)->Unit(benchmark::kMillisecond);

void ImageOperations_Rotate90(benchmark::State& state)
{
    qelNativeImage image;
    if (!makeSource(image))
    {
        state.SkipWithError("cannot allocate the image");
        return;
    }
    if (!qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    qelImageManager& manager = qelImageManager::getInstance();
    for (auto _ : state)
    {
        if (!manager.rotate(image, 90))
        {
            state.SkipWithError("rotate failed");
            return;
        }
        benchmark::DoNotOptimize(image.getImageBuffer().getBuffer());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SIDE * SIDE * 3);
}
BENCHMARK(ImageOperations_Rotate90)->Unit(benchmark::kMillisecond);

// The quarter turn a competent user writes on raw bytes: square tiles so that both the rows read
// and the columns written stay cached (32 pixels a side measured fastest here, ahead of 16, 24, 48
// and 64), each source column of a tile written as part of one target row, three bytes a pixel.
void plainRotate90(const uint8* in, uint8* out, uint32 width, uint32 height)
{
    constexpr uint32 TILE = 32;
    for (uint32 y0 = 0; y0 < height; y0 += TILE)
    {
        const uint32 y1 = std::min(height, y0 + TILE);
        for (uint32 x0 = 0; x0 < width; x0 += TILE)
        {
            const uint32 x1 = std::min(width, x0 + TILE);
            for (uint32 x = x0; x < x1; ++x)
            {
                for (uint32 y = y0; y < y1; ++y)
                {
                    // Clockwise: (x, y) goes to (height - 1 - y, x) of the height x width image.
                    std::memcpy(out + (static_cast<size_t>(x) * height + (height - 1 - y)) * 3,
                                in + (static_cast<size_t>(y) * width + x) * 3, 3);
                }
            }
        }
    }
}

// Turns its own copy of the pixels again and again as the manager turns the image: a new
// uninitialised buffer each time that then replaces the old one. Checked against rotate first.
void PlainLoop_Rotate90(benchmark::State& state)
{
    qelNativeImage source;
    if (!makeSource(source))
    {
        state.SkipWithError("cannot allocate the image");
        return;
    }
    constexpr size_t BYTES = static_cast<size_t>(SIDE) * SIDE * 3;
    std::unique_ptr<uint8[]> pixels(new uint8[BYTES]);
    std::memcpy(pixels.get(), source.getImageBuffer().getBuffer(), BYTES);
    {
        std::unique_ptr<uint8[]> turned(new uint8[BYTES]);
        plainRotate90(pixels.get(), turned.get(), SIDE, SIDE);
        if (!qelImageManager::getInstance().rotate(source, 90) || source.getImageBuffer().getSize() != BYTES ||
            std::memcmp(source.getImageBuffer().getBuffer(), turned.get(), BYTES) != 0)
        {
            state.SkipWithError("the plain loop and rotate disagree");
            return;
        }
    }
    if (!qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        std::unique_ptr<uint8[]> turned(new uint8[BYTES]);
        plainRotate90(pixels.get(), turned.get(), SIDE, SIDE);
        pixels = std::move(turned);
        benchmark::DoNotOptimize(pixels.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SIDE * SIDE * 3);
}
BENCHMARK(PlainLoop_Rotate90)->Unit(benchmark::kMillisecond);

void ImageOperations_FlipVertical(benchmark::State& state)
{
    qelNativeImage image;
    if (!makeSource(image))
    {
        state.SkipWithError("cannot allocate the image");
        return;
    }
    if (!qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    qelImageManager& manager = qelImageManager::getInstance();
    for (auto _ : state)
    {
        manager.flip(FlipDirection::Vertical, image);
        benchmark::DoNotOptimize(image.getImageBuffer().getBuffer());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SIDE * SIDE * 3);
}
BENCHMARK(ImageOperations_FlipVertical)->Unit(benchmark::kMillisecond);

void ImageOperations_Negative(benchmark::State& state)
{
    qelNativeImage image;
    if (!makeSource(image))
    {
        state.SkipWithError("cannot allocate the image");
        return;
    }
    if (!qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    qelImageManager& manager = qelImageManager::getInstance();
    for (auto _ : state)
    {
        manager.negative(image);
        benchmark::DoNotOptimize(image.getImageBuffer().getBuffer());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SIDE * SIDE * 3);
}
BENCHMARK(ImageOperations_Negative)->Unit(benchmark::kMillisecond);

// Magick++ started once per process, with one thread as the manager uses.
bool startMagick()
{
    static const bool oneThread = [] {
        Magick::InitializeMagick(nullptr);
        Magick::ResourceLimits::thread(1);
        return Magick::ResourceLimits::thread() == 1;
    }();
    return oneThread;
}

// Whether Magick++'s image holds the pixels of the manager's 24-bit Rgb image.
bool samePixels(const qelNativeImage& expected, Magick::Image& image)
{
    const uint32 width = expected.getWidth();
    const uint32 height = expected.getHeight();
    if (image.columns() != width || image.rows() != height)
    {
        return false;
    }
    std::vector<uint8> bytes(static_cast<size_t>(width) * height * 3);
    image.write(0, 0, width, height, "RGB", Magick::CharPixel, bytes.data());
    return expected.getImageBuffer().getSize() == bytes.size() &&
           std::memcmp(expected.getImageBuffer().getBuffer(), bytes.data(), bytes.size()) == 0;
}

// Times `operation` on a Magick++ image made from the source's pixels, after checking that one run
// of it gives what one run of `expected` gives in the manager.
template <typename Operation, typename Expected>
void timeMagick(benchmark::State& state, Operation operation, Expected expected)
{
    if (!startMagick())
    {
        state.SkipWithError("Magick++ does not run on one thread");
        return;
    }
    qelNativeImage source;
    if (!makeSource(source))
    {
        state.SkipWithError("cannot allocate the image");
        return;
    }
    try
    {
        Magick::Image image(SIDE, SIDE, "RGB", Magick::CharPixel, source.getImageBuffer().getBuffer());
        {
            // The copy shares the pixels until the operation writes, which then copies them.
            Magick::Image check(image);
            operation(check);
            if (!expected(source) || !samePixels(source, check))
            {
                state.SkipWithError("Magick++ and the manager disagree");
                return;
            }
        }
        if (!qelbench::warmHeap(state, HEAP_ROOM))
        {
            return;
        }
        for (auto _ : state)
        {
            operation(image);
            benchmark::DoNotOptimize(image);
            benchmark::ClobberMemory();
        }
    }
    catch (const Magick::Exception& error)
    {
        state.SkipWithError(error.what());
        return;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SIDE * SIDE * 3);
}

void Magick_Rotate90(benchmark::State& state)
{
    timeMagick(
        state, [](Magick::Image& image) { image.rotate(90.0); },
        [](qelNativeImage& image) { return qelImageManager::getInstance().rotate(image, 90); });
}
BENCHMARK(Magick_Rotate90)->Unit(benchmark::kMillisecond);

// Magick++'s flip turns the rows over, top to bottom.
void Magick_FlipVertical(benchmark::State& state)
{
    timeMagick(
        state, [](Magick::Image& image) { image.flip(); },
        [](qelNativeImage& image) { return qelImageManager::getInstance().flip(FlipDirection::Vertical, image); });
}
BENCHMARK(Magick_FlipVertical)->Unit(benchmark::kMillisecond);

void Magick_Negative(benchmark::State& state)
{
    timeMagick(
        state, [](Magick::Image& image) { image.negate(); },
        [](qelNativeImage& image) { return qelImageManager::getInstance().negative(image); });
}
BENCHMARK(Magick_Negative)->Unit(benchmark::kMillisecond);
} // namespace

QEL_BENCH_TARGET("convert to 8-bit gray levels, 2048 x 2048 at 24 bits", "ImageOperations_ConvertToGray8",
                 "PlainLoop_ConvertToGray8", 1.2);
QEL_BENCH_TARGET("rotate by 90 a 2048 x 2048 24-bit image", "ImageOperations_Rotate90", "Magick_Rotate90", 1.0,
                 "at most Magick++'s time, one thread");
QEL_BENCH_TARGET("rotate by 90 a 2048 x 2048 24-bit image, against a tiled loop", "ImageOperations_Rotate90",
                 "PlainLoop_Rotate90", 1.2);
QEL_BENCH_TARGET("flip top to bottom a 2048 x 2048 24-bit image", "ImageOperations_FlipVertical", "Magick_FlipVertical",
                 1.0, "at most Magick++'s time, one thread");
QEL_BENCH_TARGET("negative of a 2048 x 2048 24-bit image", "ImageOperations_Negative", "Magick_Negative", 1.0,
                 "at most Magick++'s time, one thread");
