// Loading the large icon (32 x 32) of an .ico holding one 256 x 256 PNG entry through
// createIconFromIco over the bytes in memory (no file: the bytes are what both sides read), against
// libpng decoding the same PNG bytes from memory to 8-bit RGBA with the same calls. The picture is
// icon-like: flat areas, soft gradients and a transparent margin. Each library iteration makes and
// destroys an icon; each reference iteration decodes into a buffer of its own.

#include "qelPlatformGdi.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::platform;

namespace
{
constexpr uint32_t SIDE = 256;

struct MemoryPng
{
    unsigned char* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    size_t at = 0;
    bool failed = false;
};

void writeToMemory(png_structp png, png_bytep bytes, size_t count)
{
    MemoryPng* out = static_cast<MemoryPng*>(png_get_io_ptr(png));
    // Grows to twice the needed size, so repeated small writes do not realloc each time: with size
    // 100, capacity 100 and a 50-byte write, capacity becomes 300. When realloc fails, png_error
    // longjmps out, so the lines after it are never reached with a null pointer.
    if (out->size + count > out->capacity)
    {
        const size_t capacity = (out->size + count) * 2;
        unsigned char* grown = static_cast<unsigned char*>(std::realloc(out->data, capacity));
        if (grown == nullptr)
        {
            out->failed = true;
            png_error(png, "out of memory");
        }
        out->data = grown;
        out->capacity = capacity;
    }
    std::memcpy(out->data + out->size, bytes, count);
    out->size += count;
}

void flushNothing(png_structp)
{
}

void readFromMemory(png_structp png, png_bytep bytes, size_t count)
{
    MemoryPng* in = static_cast<MemoryPng*>(png_get_io_ptr(png));
    if (count > in->size - in->at)
    {
        png_error(png, "truncated");
    }
    std::memcpy(bytes, in->data + in->at, count);
    in->at += count;
}

// No C++ object lives between setjmp and the returns: libpng's errors longjmp here.
bool encodePng(const unsigned char* rgba, png_bytep* rows, MemoryPng* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // setjmp returns nonzero when a libpng error longjmps back, such as writeToMemory running out
    // of memory. Bytes already written stay in out->data, and the caller frees them either way.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, writeToMemory, flushNothing);
    png_set_IHDR(png, info, SIDE, SIDE, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < SIDE; ++y)
    {
        // png_write_image takes non-const row pointers, so each row pointer into the read-only
        // picture is cast. A row is SIDE * 4 bytes of RGBA.
        rows[y] = const_cast<png_bytep>(rgba + size_t(y) * SIDE * 4);
    }
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The reference: what a caller of libpng writes to get RGBA pixels out of PNG bytes in memory.
bool decodePng(MemoryPng* in, unsigned char* rgba, png_bytep* rows)
{
    // This mirrors encodePng: a null png gives a null info, so one test covers both failed
    // creations.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, in, readFromMemory);
    png_read_info(png, info);
    // Only a 256 x 256 image fits the caller's buffer of SIDE rows of SIDE * 4 bytes, so any other
    // size is refused before a row is read.
    if (png_get_image_width(png, info) != SIDE || png_get_image_height(png, info) != SIDE)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // These transforms make every PNG kind come out as 8-bit RGBA. Palette and low-depth grey are
    // expanded, 16-bit is stripped to 8, grey becomes RGB, and an opaque alpha is added only where
    // the image has none. The result matches the four bytes per pixel assumed by rows.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // With this call png_read_image also runs all passes of an interlaced file, so the buffer is
    // complete either way.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    for (uint32_t y = 0; y < SIDE; ++y)
    {
        rows[y] = rgba + size_t(y) * SIDE * 4;
    }
    png_read_image(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// An icon-like picture: a soft gradient disc on a transparent background, with a flat band.
std::vector<unsigned char> iconPicture()
{
    // Pixels outside the disc stay all zero, transparent black. That is the transparent margin.
    std::vector<unsigned char> rgba(size_t(SIDE) * SIDE * 4, 0);
    for (uint32_t y = 0; y < SIDE; ++y)
    {
        for (uint32_t x = 0; x < SIDE; ++x)
        {
            unsigned char* pixel = &rgba[(size_t(y) * SIDE + x) * 4];
            const int dx = int(x) - 128;
            const int dy = int(y) - 128;
            // Squared distance from the centre (128, 128), compared against squared radii so no
            // square root is needed.
            const int distance = dx * dx + dy * dy;
            if (distance > 120 * 120)
            {
                continue;
            }
            // Rows 110 to 145 are a flat band of 250 grey inside the disc. Elsewhere the channels
            // follow x, y and distance. For (128, 20): distance 11664, so R 104, G 66, B 200 - 97
            // = 103. B never drops below 200 - 14400/120 = 80.
            const bool band = y >= 110 && y < 146;
            pixel[0] = band ? 250 : static_cast<unsigned char>(40 + x / 2);
            pixel[1] = band ? 250 : static_cast<unsigned char>(60 + y / 3);
            pixel[2] = band ? 250 : static_cast<unsigned char>(200 - distance / 120);
            // A one-ring edge between radii 118 and 120 gets half alpha. Everything else inside
            // the disc is opaque.
            pixel[3] = distance > 118 * 118 ? 128 : 255;
        }
    }
    return rgba;
}

// The PNG bytes, and the same wrapped as the only entry of an .ico.
struct Files
{
    std::vector<unsigned char> png;
    std::vector<unsigned char> ico;
};

const Files& files()
{
    // Built once, on the first call. Both benchmarks call files() before their timed loop, so
    // encoding never counts.
    static const Files made = [] {
        Files out;
        const std::vector<unsigned char> rgba = iconPicture();
        std::vector<png_bytep> rows(SIDE);
        MemoryPng encoded;
        if (encodePng(rgba.data(), rows.data(), &encoded))
        {
            out.png.assign(encoded.data, encoded.data + encoded.size);
        }
        // Freed on success and on failure alike, because the bytes were copied into out.png.
        std::free(encoded.data);
        const uint32_t length = static_cast<uint32_t>(out.png.size());
        // The PNG length goes into four bytes, least significant first.
        const unsigned char header[22] = {0,
                                          0,
                                          1,
                                          0,
                                          1,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          1,
                                          0,
                                          32,
                                          0, // 256 x 256, 1 plane, 32 bits
                                          static_cast<unsigned char>(length),
                                          static_cast<unsigned char>(length >> 8),
                                          static_cast<unsigned char>(length >> 16),
                                          static_cast<unsigned char>(length >> 24),
                                          22,
                                          0,
                                          0,
                                          0};
        out.ico.assign(header, header + sizeof(header));
        // The PNG bytes follow the 22 header bytes directly.
        out.ico.insert(out.ico.end(), out.png.begin(), out.png.end());
        return out;
    }();
    return made;
}

void IcoLargeIcon_createIconFromIco(benchmark::State& state)
{
    const Files& input = files();
    for (auto _ : state)
    {
        // Asks for the 32 x 32 size from the 256 x 256 entry. Any scaling done by the library is
        // part of the measured time.
        const Handle icon = gdi::createIconFromIco(input.ico.data(), input.ico.size(), 32, 32);
        if (icon == NULL_HANDLE)
        {
            state.SkipWithError("createIconFromIco failed");
            break;
        }
        gdi::destroyIcon(icon);
    }
    // The label reports how large the encoded PNG is, for comparing runs.
    state.SetLabel(std::to_string(input.png.size()) + " PNG bytes");
}
BENCHMARK(IcoLargeIcon_createIconFromIco)->Unit(benchmark::kMicrosecond);

void IcoLargeIcon_libpngDecode(benchmark::State& state)
{
    const Files& input = files();
    for (auto _ : state)
    {
        std::vector<unsigned char> rgba(size_t(SIDE) * SIDE * 4);
        std::vector<png_bytep> rows(SIDE);
        MemoryPng in;
        // A fresh MemoryPng starts reading at 0 every iteration. readFromMemory only copies out of
        // data, so casting away const here leaves the shared bytes untouched.
        in.data = const_cast<unsigned char*>(input.png.data());
        in.size = input.png.size();
        if (!decodePng(&in, rgba.data(), rows.data()))
        {
            state.SkipWithError("libpng failed");
            break;
        }
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(IcoLargeIcon_libpngDecode)->Unit(benchmark::kMicrosecond);
} // namespace

// The names are those of the two registered functions, so renaming a benchmark means renaming it
// here too.
QEL_BENCH_TARGET("Large icon of an .ico with one 256 x 256 PNG entry (in memory)", "IcoLargeIcon_createIconFromIco",
                 "IcoLargeIcon_libpngDecode", 1.2);
