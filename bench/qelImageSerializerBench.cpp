// Hiding 1 MiB in a 2048 x 2048 24-bit image with BPP3 (bit 0 of every colour byte) and reading it
// back, against a plain loop setting and reading bit 0 of each byte of a std::vector.

#include "qelImageSerializer.h"
#include "qelImageSerializerFormat.h"
#include "qelNativeImage.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
// With one hidden bit per colour byte, 1 MiB needs 8,388,608 bytes of carrier, and a 2048 x 2048 x
// 3 image gives 12,582,912, so the data fits.
constexpr uint32 SIDE = 2048;
constexpr uint32 DATA_BYTES = 1024 * 1024;

std::vector<uint8> someData()
{
    std::vector<uint8> data(DATA_BYTES);
    uint32 state = 12345;
    for (uint8& byte : data)
    {
        // A fixed-seed linear congruential step gives both benchmarks the same data; the top byte
        // is kept because the low bits of such a generator repeat on short cycles.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8>(state >> 24);
    }
    return data;
}

void ImageSerializer_Bpp3WriteRead1MiB(benchmark::State& state)
{
    qelNativeImage image;
    if (!image.create(qelImage::Mode::Rgb, 24, SIDE, SIDE))
    {
        state.SkipWithError("cannot allocate the image");
        return;
    }
    // Pages touched before timing, as the reference's zero-filled vector is.
    qelMemoryBuffer& buffer = image.getImageBuffer();
    // The same varied i * 7 pattern as the plain loop, so writing bit 0 must keep the upper seven
    // bits of real, non-zero bytes on both sides.
    for (uint32 i = 0; i < buffer.getSize(); ++i)
    {
        buffer[i] = static_cast<uint8>(i * 7);
    }
    const std::vector<uint8> data = someData();
    std::vector<uint8> read(DATA_BYTES);
    qelImageSerializer serializer;
    qelImageSerializerFormat format(qelImageSerializerFormat::BPP3);
    serializer.setFormat(format);
    serializer.setImage(&image);
    for (auto _ : state)
    {
        serializer.clearData();
        serializer.serializeData(data.data(), DATA_BYTES);
        serializer.deserializeData(read.data(), DATA_BYTES);
        // Together with ClobberMemory, this makes the read buffer count as used, so the write and
        // read passes cannot be dropped as dead work.
        benchmark::DoNotOptimize(read.data());
        benchmark::ClobberMemory();
    }
    // Checked once after timing, so the comparison costs nothing in the measurement; a mismatch
    // marks the run as failed.
    if (read != data)
    {
        state.SkipWithError("the data did not come back");
    }
    // Each iteration moves 1 MiB in and 1 MiB out, hence the factor 2.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * DATA_BYTES * 2);
}
BENCHMARK(ImageSerializer_Bpp3WriteRead1MiB)->Unit(benchmark::kMicrosecond);

// The same bits set and read by hand in a buffer of the image's size.
void PlainLoop_Bit0WriteRead1MiB(benchmark::State& state)
{
    std::vector<uint8> buffer(static_cast<size_t>(SIDE) * SIDE * 3);
    for (size_t i = 0; i < buffer.size(); ++i)
    {
        buffer[i] = static_cast<uint8>(i * 7);
    }
    const std::vector<uint8> data = someData();
    std::vector<uint8> read(DATA_BYTES);
    for (auto _ : state)
    {
        uint8* target = buffer.data();
        // Data byte i occupies buffer bytes 8i to 8i+7, lowest bit first; for example, 0x05 sets
        // bit 0 of target[0] and target[2] to 1 and clears the other six.
        for (uint32 i = 0; i < DATA_BYTES; ++i, target += 8)
        {
            const uint32 value = data[i];
            for (uint32 bit = 0; bit < 8; ++bit)
            {
                // Masking with 0xFE keeps the upper seven bits of the carrier byte and replaces
                // only bit 0.
                target[bit] = static_cast<uint8>((target[bit] & 0xFE) | ((value >> bit) & 1));
            }
        }
        const uint8* source = buffer.data();
        for (uint32 i = 0; i < DATA_BYTES; ++i, source += 8)
        {
            uint32 value = 0;
            for (uint32 bit = 0; bit < 8; ++bit)
            {
                value |= static_cast<uint32>(source[bit] & 1) << bit;
            }
            read[i] = static_cast<uint8>(value);
        }
        benchmark::DoNotOptimize(read.data());
        benchmark::ClobberMemory();
    }
    if (read != data)
    {
        state.SkipWithError("the data did not come back");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * DATA_BYTES * 2);
}
BENCHMARK(PlainLoop_Bit0WriteRead1MiB)->Unit(benchmark::kMicrosecond);
} // namespace

QEL_BENCH_TARGET("image serializer BPP3, 1 MiB written and read back", "ImageSerializer_Bpp3WriteRead1MiB",
                 "PlainLoop_Bit0WriteRead1MiB", 1.5);
