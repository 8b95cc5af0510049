// BMP files through the image manager against stb_image and stb_image_write and against plain loops:
// a 4096 x 4096 image at 24 bits per pixel (48 MiB). The file to load is written once into a fresh
// folder under /tmp (so it sits in the page cache) and the folder is removed at exit. Every
// iteration produces a new image or a whole file, as a caller would, from a warm heap.

#include "qelImageManager.h"
#include "qelNativeImage.h"
#include "internal/qelBenchHeap.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
// Side of the square test image in pixels.
constexpr uint32_t SIDE = 4096;
// 4096 × 4096 × 3 = 50331648 bytes, the 48 MiB of packed RGB every loader must produce.
constexpr size_t IMAGE_BYTES = static_cast<size_t>(SIDE) * SIDE * 3;
// 14 bytes of file header plus the 40-byte info header written at offset 14, so pixel rows start
// at byte 54.
constexpr uint32_t HEADERS = 54;
// The plain load holds the whole file and the pixels at once, the most any side holds.
constexpr size_t HEAP_ROOM = HEADERS + 2 * IMAGE_BYTES;

// Reads four bytes least significant first: 0x36 0x00 0x00 0x00 gives 54.
uint32_t le32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

// Writes the low 16 bits, low byte first; higher bits of value are dropped.
void putLe16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Low half at at, high half at at + 2, so the four bytes come out least significant first.
void putLe32(uint8_t* at, uint32_t value)
{
    putLe16(at, value);
    putLe16(at + 2, value >> 16);
}

// The plain references: what one would write by hand for 24-bit files, checks included.

// Top-down RGB rows of a bottom-up 24-bit file, or null.
std::unique_ptr<uint8_t[]> plainLoadBmp24(const char* path, uint32_t& width, uint32_t& height)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
    {
        return nullptr;
    }
    // The length comes from seeking to the end and back, before any byte is read.
    std::fseek(file, 0, SEEK_END);
    const long length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // A file shorter than the headers is refused before any header byte is looked at.
    if (length < HEADERS)
    {
        std::fclose(file);
        return nullptr;
    }
    const size_t size = static_cast<size_t>(length);
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    const size_t read = std::fread(bytes.get(), 1, size, file);
    std::fclose(file);
    const uint8_t* data = bytes.get();
    // Besides the read size, only the "BM" signature and the 16-bit depth at offset 28 are
    // checked: anything but 24 bits is refused.
    if (read != size || data[0] != 'B' || data[1] != 'M' || (data[28] | data[29] << 8) != 24)
    {
        return nullptr;
    }
    // Pixel data offset at 10, width at 18 and height at 22, the last two signed; a negative
    // height, a top-down file, fails the h <= 0 test below.
    const uint64_t offset = le32(data + 10);
    const int32_t w = static_cast<int32_t>(le32(data + 18));
    const int32_t h = static_cast<int32_t>(le32(data + 22));
    // Each stored row is padded to a multiple of 4 bytes: width 5 gives 15 bytes, (15 + 3) & ~3 =
    // 16; width 4096 gives 12288, already a multiple.
    const uint64_t rowSize = (static_cast<uint64_t>(w) * 3 + 3) & ~uint64_t(3);
    // Done in 64 bits, so a huge width or height cannot wrap the product and slip past the size
    // check.
    if (w <= 0 || h <= 0 || offset + rowSize * static_cast<uint64_t>(h) > size)
    {
        return nullptr;
    }
    width = static_cast<uint32_t>(w);
    height = static_cast<uint32_t>(h);
    const size_t outRow = static_cast<size_t>(width) * 3;
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[outRow * height]);
    for (uint32_t y = 0; y < height; ++y)
    {
        // The file stores the bottom row first, so output row y comes from stored row height - 1 -
        // y.
        const uint8_t* from = data + offset + (height - 1 - y) * rowSize;
        uint8_t* to = pixels.get() + y * outRow;
        for (uint32_t x = 0; x < width; ++x, from += 3, to += 3)
        {
            // Stored order is blue, green, red; swapping bytes 0 and 2 gives RGB.
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    return pixels;
}

// Headers and bottom-up padded BGR rows built in memory, then one write.
bool plainSaveBmp24(const char* path, const uint8_t* pixels, uint32_t width, uint32_t height)
{
    // Same padding rule as the loader.
    const size_t rowSize = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
    const size_t imageSize = rowSize * height;
    const size_t fileSize = HEADERS + imageSize;
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[fileSize]);
    uint8_t* out = bytes.get();
    // Zeroing the headers leaves every field not set below at 0, so the file's bytes depend only
    // on the pixels and size.
    std::memset(out, 0, HEADERS);
    out[0] = 'B';
    out[1] = 'M';
    // Fields: file size at 2, data offset at 10, info header size at 14, width and height at 18
    // and 22, one plane at 26, depth at 28 and pixel data size at 34.
    putLe32(out + 2, static_cast<uint32_t>(fileSize));
    putLe32(out + 10, HEADERS);
    putLe32(out + 14, 40);
    putLe32(out + 18, width);
    putLe32(out + 22, height);
    putLe16(out + 26, 1);
    putLe16(out + 28, 24);
    putLe32(out + 34, static_cast<uint32_t>(imageSize));
    const size_t inRow = static_cast<size_t>(width) * 3;
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t* from = pixels + y * inRow;
        // Row y of the image goes to stored row height - 1 - y, so the top row lands last in the
        // file.
        uint8_t* row = out + HEADERS + (height - 1 - y) * rowSize;
        uint8_t* to = row;
        for (uint32_t x = 0; x < width; ++x, from += 3, to += 3)
        {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
        // Padding bytes are zeroed so the file is fully determined; for a width of 4096 the
        // padding is empty.
        std::memset(row + inRow, 0, rowSize - inRow);
    }
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
    {
        return false;
    }
    // One write for the whole file; success also needs fclose, which flushes what is still
    // buffered and can fail there.
    const bool written = std::fwrite(out, 1, fileSize, file) == fileSize;
    return std::fclose(file) == 0 && written;
}

// The folder, the file every loader reads and the image every saver writes, made once; the
// results of the three loaders and of the two plain-format savers are compared before timing.
class BmpFiles
{
public:
    BmpFiles()
    {
        // mkdtemp replaces the six X in place and creates the folder; without it nothing can run,
        // so the process stops.
        std::string pattern = "/tmp/qelImageBmpBench.XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr)
        {
            std::perror("mkdtemp");
            std::abort();
        }
        // Set before any later step can fail, so the destructor removes the folder whatever
        // happens next.
        mRoot = pattern;
        if (!mImage.create(qelImage::Mode::Rgb, 24, SIDE, SIDE))
        {
            mError = "cannot allocate the image";
            return;
        }
        uint8_t* pixels = mImage.getImageBuffer().getBuffer();
        for (size_t i = 0; i < IMAGE_BYTES; ++i)
        {
            // Bytes vary along a block and between blocks: i = 1 gives 131, i = 4096 gives 4096 ×
            // 131 mod 256 = 0 plus 4096 >> 12 = 1, so 1.
            pixels[i] = static_cast<uint8_t>(i * 131 + (i >> 12));
        }
        // The file to load comes from the plain saver, not from the library, so loadImage is
        // tested on bytes it did not write.
        if (!plainSaveBmp24(source().c_str(), pixels, SIDE, SIDE))
        {
            mError = "cannot write the file to load";
            return;
        }
        // Runs last, once the file exists; an empty result means every check passed.
        mError = checkAgreement();
    }

    ~BmpFiles()
    {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code error;
        std::filesystem::remove_all(mRoot, error);
    }

    // Empty when the set-up worked.
    const std::string& error() const { return mError; }
    std::string source() const { return mRoot + "/source.bmp"; }
    // Each saver writes its own named file, so savers never overwrite one another's output.
    std::string target(const char* name) const { return mRoot + "/" + name + ".bmp"; }
    const qelNativeImage& image() const { return mImage; }
    // Points into mImage's buffer, valid as long as this object lives.
    const uint8_t* pixels() const { return mImage.getImageBuffer().getBuffer(); }

private:
    // Checks in order: loadImage against the image, the plain loader and stbi_load against the raw
    // pixels, then saveImage's file against the file the plain saver wrote; the first failure is
    // returned.
    std::string checkAgreement() const
    {
        qelNativeImage loaded;
        if (!qelImageManager::getInstance().loadImage(source().c_str(), loaded) || loaded != mImage)
        {
            return "loadImage does not give the pixels written";
        }
        uint32_t width = 0;
        uint32_t height = 0;
        std::unique_ptr<uint8_t[]> plain = plainLoadBmp24(source().c_str(), width, height);
        if (!plain || width != SIDE || height != SIDE || std::memcmp(plain.get(), pixels(), IMAGE_BYTES) != 0)
        {
            return "the plain loader does not give the pixels written";
        }
        int w = 0;
        int h = 0;
        int channels = 0;
        // Asking for 3 channels makes stbi_load return packed RGB rows whatever the file's layout.
        stbi_uc* stb = stbi_load(source().c_str(), &w, &h, &channels, 3);
        const bool stbSame = stb != nullptr && w == static_cast<int>(SIDE) && h == static_cast<int>(SIDE) &&
                             std::memcmp(stb, pixels(), IMAGE_BYTES) == 0;
        stbi_image_free(stb);
        if (!stbSame)
        {
            return "stbi_load does not give the pixels written";
        }
        const std::string saved = target("check");
        // Compares whole files, so saveImage must match the plain saver's header fields and
        // padding exactly, not just the pixels.
        const bool savedSame =
            qelImageManager::getInstance().saveImage(saved.c_str(), mImage) && contents(saved) == contents(source());
        std::error_code error;
        // The check file is removed whether or not the bytes matched.
        std::filesystem::remove(saved, error);
        return savedSame ? std::string() : "saveImage does not write the bytes the plain loop writes";
    }

    // Reads the whole file into a string; a file that cannot be opened gives an empty string.
    static std::string contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string mRoot;
    std::string mError;
    qelNativeImage mImage;
};

// The shared files, with the heap warmed for an iteration's buffers; null, with the benchmark
// skipped, when either fails.
const BmpFiles* files(benchmark::State& state)
{
    // Made by the first benchmark that calls this and destroyed at exit, which removes the folder;
    // a failed set-up is reported by every benchmark that asks.
    static const BmpFiles shared;
    if (!shared.error().empty())
    {
        state.SkipWithError(shared.error().c_str());
        return nullptr;
    }
    // qelbench::warmHeap is given HEAP_ROOM; when it returns false the benchmark gets null and
    // runs no loop.
    return qelbench::warmHeap(state, HEAP_ROOM) ? &shared : nullptr;
}

void ImageManager_LoadBmp24(benchmark::State& state)
{
    const BmpFiles* bmp = files(state);
    if (bmp == nullptr)
    {
        return;
    }
    const std::string path = bmp->source();
    qelImageManager& manager = qelImageManager::getInstance();
    for (auto _ : state)
    {
        // Declared inside the loop so every iteration makes and frees a whole image.
        qelNativeImage image;
        if (!manager.loadImage(path.c_str(), image))
        {
            state.SkipWithError("loadImage failed");
            break;
        }
        benchmark::DoNotOptimize(image.getImageBuffer().getBuffer());
        benchmark::ClobberMemory();
    }
    // Every load reports the 48 MiB of pixels it produces, not the file size, so all three loaders
    // compare on the same scale.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(IMAGE_BYTES));
}
BENCHMARK(ImageManager_LoadBmp24)->Unit(benchmark::kMillisecond);

void Stb_LoadBmp24(benchmark::State& state)
{
    const BmpFiles* bmp = files(state);
    if (bmp == nullptr)
    {
        return;
    }
    const std::string path = bmp->source();
    for (auto _ : state)
    {
        int width = 0;
        int height = 0;
        int channels = 0;
        stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
        if (pixels == nullptr)
        {
            state.SkipWithError("stbi_load failed");
            break;
        }
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
        // Freed inside the loop, so the release is timed as it is for the other loaders.
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(IMAGE_BYTES));
}
BENCHMARK(Stb_LoadBmp24)->Unit(benchmark::kMillisecond);

void PlainLoop_LoadBmp24(benchmark::State& state)
{
    const BmpFiles* bmp = files(state);
    if (bmp == nullptr)
    {
        return;
    }
    const std::string path = bmp->source();
    for (auto _ : state)
    {
        uint32_t width = 0;
        uint32_t height = 0;
        std::unique_ptr<uint8_t[]> pixels = plainLoadBmp24(path.c_str(), width, height);
        if (!pixels)
        {
            state.SkipWithError("plain load failed");
            break;
        }
        benchmark::DoNotOptimize(pixels.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(IMAGE_BYTES));
}
BENCHMARK(PlainLoop_LoadBmp24)->Unit(benchmark::kMillisecond);

void ImageManager_SaveBmp24(benchmark::State& state)
{
    const BmpFiles* bmp = files(state);
    if (bmp == nullptr)
    {
        return;
    }
    // Each iteration rewrites the same file.
    const std::string path = bmp->target("manager");
    qelImageManager& manager = qelImageManager::getInstance();
    for (auto _ : state)
    {
        if (!manager.saveImage(path.c_str(), bmp->image()))
        {
            state.SkipWithError("saveImage failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(IMAGE_BYTES));
}
BENCHMARK(ImageManager_SaveBmp24)->Unit(benchmark::kMillisecond);

void Stb_SaveBmp24(benchmark::State& state)
{
    const BmpFiles* bmp = files(state);
    if (bmp == nullptr)
    {
        return;
    }
    const std::string path = bmp->target("stb");
    for (auto _ : state)
    {
        // stbi_write_bmp reports failure with 0; it takes the RGB pixels straight, without the
        // image object.
        if (stbi_write_bmp(path.c_str(), SIDE, SIDE, 3, bmp->pixels()) == 0)
        {
            state.SkipWithError("stbi_write_bmp failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(IMAGE_BYTES));
}
BENCHMARK(Stb_SaveBmp24)->Unit(benchmark::kMillisecond);

void PlainLoop_SaveBmp24(benchmark::State& state)
{
    const BmpFiles* bmp = files(state);
    if (bmp == nullptr)
    {
        return;
    }
    const std::string path = bmp->target("plain");
    for (auto _ : state)
    {
        if (!plainSaveBmp24(path.c_str(), bmp->pixels(), SIDE, SIDE))
        {
            state.SkipWithError("plain save failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(IMAGE_BYTES));
}
BENCHMARK(PlainLoop_SaveBmp24)->Unit(benchmark::kMillisecond);
} // namespace

// Two targets share a description: the manager's load is held against stb and against the plain
// loop with different ratios.
QEL_BENCH_TARGET("BMP loadImage, 4096 x 4096 at 24 bits", "ImageManager_LoadBmp24", "Stb_LoadBmp24", 1.0);
QEL_BENCH_TARGET("BMP loadImage, 4096 x 4096 at 24 bits", "ImageManager_LoadBmp24", "PlainLoop_LoadBmp24", 1.2);
// stbi_write_bmp runs beside the save for comparison only: it has no target.
QEL_BENCH_TARGET("BMP saveImage, 4096 x 4096 at 24 bits", "ImageManager_SaveBmp24", "PlainLoop_SaveBmp24", 1.2);
