// Native image clear against a plain loop: a 4096 x 4096 image at 24 bits per pixel (48 MiB), every
// pixel set to one colour.

#include "qelColor.h"
#include "qelNativeImage.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
constexpr uint32 SIDE = 4096;

void NativeImage_Clear24(benchmark::State& state)
{
    qelNativeImage image;
    if (!image.create(qelImage::Mode::Rgb, 24, SIDE, SIDE))
    {
        state.SkipWithError("cannot allocate the image");
        return;
    }
    // Pages touched before timing, as the reference's zero-filled vector is.
    image.clear(qelColor(0, 0, 0, 0));
    unsigned char level = 0;
    for (auto _ : state)
    {
        image.clear(qelColor(level, 2, 3, 255));
        benchmark::DoNotOptimize(image.getImageBuffer().getBuffer());
        benchmark::ClobberMemory();
        ++level;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SIDE * SIDE * 3);
}
BENCHMARK(NativeImage_Clear24)->Unit(benchmark::kMillisecond);

// The same stores written out by hand into a buffer of the same size.
void PlainLoop_Clear24(benchmark::State& state)
{
    std::vector<uint8> buffer(static_cast<size_t>(SIDE) * SIDE * 3);
    unsigned char level = 0;
    for (auto _ : state)
    {
        uint8 red = level;
        uint8 green = 2;
        uint8 blue = 3;
        benchmark::DoNotOptimize(red);
        benchmark::DoNotOptimize(green);
        benchmark::DoNotOptimize(blue);
        uint8* pixel = buffer.data();
        for (uint32 i = 0; i < SIDE * SIDE; ++i, pixel += 3)
        {
            pixel[0] = red;
            pixel[1] = green;
            pixel[2] = blue;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
        ++level;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SIDE * SIDE * 3);
}
BENCHMARK(PlainLoop_Clear24)->Unit(benchmark::kMillisecond);
} // namespace

QEL_BENCH_TARGET("native image clear, 4096 x 4096 at 24 bits", "NativeImage_Clear24", "PlainLoop_Clear24", 1.2);
