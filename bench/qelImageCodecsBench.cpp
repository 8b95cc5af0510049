// PNG, JPEG and TGA files through the image manager against the codec libraries called directly
// with the same calls and settings (libpng, libjpeg-turbo) and against stb_image. PNG and JPEG use a
// 2048 x 2048 RGB photo-like image (smooth gradients and mild noise, so it compresses like a photo);
// TGA a 4096 x 4096 24-bit image, plain and run-length coded. The files sit in a fresh folder under
// /tmp (so they are in the page cache) that is removed at exit. Every iteration produces a new image
// or a whole file, as a caller would, from a warm heap. The Fopen_ and FsOpenCFile_ benchmarks show
// what opening through the library's FILE* over its own buffered file costs against a plain fopen.

#include "qelImageLoaderJPG.h"
#include "qelImageLoaderPNG.h"
#include "qelImageManager.h"
#include "qelImageSaverJPG.h"
#include "qelImageSaverPNG.h"
#include "qelNativeImage.h"
#include "qelPlatformFs.h"
#include "internal/qelBenchHeap.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <stb_image.h>
#include <stb_image_write.h>

// jpeglib.h needs FILE and size_t declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
// PNG and JPEG image side; 2048 × 2048 × 3 = 12582912 bytes.
constexpr uint32_t CODEC_SIDE = 2048;
constexpr size_t CODEC_BYTES = static_cast<size_t>(CODEC_SIDE) * CODEC_SIDE * 3;
// TGA image side; 4096 × 4096 × 3 = 50331648 bytes, four times CODEC_BYTES.
constexpr uint32_t TGA_SIDE = 4096;
constexpr size_t TGA_BYTES = static_cast<size_t>(TGA_SIDE) * TGA_SIDE * 3;
// More than any load or save holds at once: the largest is a TGA image and what its loader reads.
constexpr size_t HEAP_ROOM = 2 * TGA_BYTES;

// Scrambles a 32-bit value with xor-shifts and multiplies, so consecutive inputs give unrelated
// outputs; the same input always gives the same output, which keeps every image identical between
// runs.
uint32_t mix(uint32_t value)
{
    value ^= value >> 16;
    value *= 0x7FEB352Du;
    value ^= value >> 15;
    value *= 0x846CA68Bu;
    value ^= value >> 16;
    return value;
}

// Clamps to 0..255 and then truncates toward zero: 127.9 gives 127, -3 gives 0, 300 gives 255.
uint8_t clampByte(double value)
{
    return static_cast<uint8_t>(value < 0.0 ? 0.0 : (value > 255.0 ? 255.0 : value));
}

// Top-down RGB: slow waves per channel and up to +-4 of noise per byte.
std::vector<uint8_t> photoLike(uint32_t side)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 3);
    // Coordinates are scaled to a 0..2048 range, so the waves have the same shape at any side:
    // scale is 1 at 2048 and 0.5 at 4096.
    const double scale = 2048.0 / side;
    uint8_t* out = pixels.data();
    for (uint32_t y = 0; y < side; ++y)
    {
        for (uint32_t x = 0; x < side; ++x, out += 3)
        {
            const double u = x * scale;
            const double v = y * scale;
            const double base[3] = {128.0 + 90.0 * std::sin(u * 0.0031 + v * 0.0017),
                                    120.0 + 80.0 * std::cos(u * 0.0023 - v * 0.0029) + 20.0 * std::sin(v * 0.011),
                                    110.0 + 70.0 * std::sin((u + v) * 0.0019) * std::cos(u * 0.004)};
            // The hash of the pixel's index supplies one byte per channel: (byte % 9) - 4 lies
            // between -4 and +4 and is added before clamping.
            const uint32_t noise = mix(y * side + x);
            for (int c = 0; c < 3; ++c)
            {
                out[c] = clampByte(base[c] + static_cast<double>((noise >> (8 * c)) % 9) - 4.0);
            }
        }
    }
    return pixels;
}

// Top-down RGB in runs of one colour within each row: a quarter of the stretches are single
// pixels (raw packets), the others 2 to 61 pixels long.
std::vector<uint8_t> withRuns(uint32_t side)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 3);
    // Two hashes per stretch, one for its length and one for its colour; the counter runs on
    // across rows, so no two stretches draw the same inputs.
    uint32_t counter = 1;
    for (uint32_t y = 0; y < side; ++y)
    {
        uint8_t* row = pixels.data() + static_cast<size_t>(y) * side * 3;
        for (uint32_t x = 0; x < side;)
        {
            const uint32_t chance = mix(counter++);
            const uint32_t colour = mix(counter++);
            // One time in four a stretch is a single pixel; otherwise 2 + (chance >> 8) % 60 gives
            // 2 to 61. A stretch that reaches the row end is cut there.
            const uint32_t length = chance % 4 == 0 ? 1 : 2 + (chance >> 8) % 60;
            for (uint32_t i = 0; i < length && x < side; ++i, ++x)
            {
                // The hash's three low bytes become red, green and blue.
                row[x * 3] = static_cast<uint8_t>(colour);
                row[x * 3 + 1] = static_cast<uint8_t>(colour >> 8);
                row[x * 3 + 2] = static_cast<uint8_t>(colour >> 16);
            }
        }
    }
    return pixels;
}

// Writes all bytes in one call; success needs both the full write and a clean fclose.
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// A 24-bit TGA of top-down RGB pixels, stored bottom row first (origin bits 0), type 2 or,
// run-length coded, type 10 with packets that never cross a row.
std::vector<uint8_t> encodeTga(const uint8_t* pixels, uint32_t side, bool runLength)
{
    // The 18-byte header starts zeroed: no ID field, no colour map, and descriptor byte 17 at 0.
    std::vector<uint8_t> file(18, 0);
    file[2] = runLength ? 10 : 2;
    // Width at 12 and height at 14, low byte first: 4096 is stored as 0x00 0x10.
    file[12] = static_cast<uint8_t>(side);
    file[13] = static_cast<uint8_t>(side >> 8);
    file[14] = static_cast<uint8_t>(side);
    file[15] = static_cast<uint8_t>(side >> 8);
    file[16] = 24;
    // The plain file needs exactly its pixel bytes; for run-length coding twice that is reserved,
    // more than the worst case of one-pixel raw packets, 4 bytes for every 3 pixel bytes.
    file.reserve(18 + static_cast<size_t>(side) * side * 3 * (runLength ? 2 : 1));
    auto pushBgr = [&file](const uint8_t* rgb) {
        file.push_back(rgb[2]);
        file.push_back(rgb[1]);
        file.push_back(rgb[0]);
    };
    for (uint32_t k = 0; k < side; ++k)
    {
        // Stored row k is image row side - 1 - k, so the bottom row comes first.
        const uint8_t* row = pixels + static_cast<size_t>(side - 1 - k) * side * 3;
        // Compares the three bytes of two pixels in the current row.
        auto same = [row](uint32_t a, uint32_t b) { return std::memcmp(row + a * 3, row + b * 3, 3) == 0; };
        if (!runLength)
        {
            for (uint32_t x = 0; x < side; ++x)
            {
                pushBgr(row + x * 3);
            }
            continue;
        }
        for (uint32_t x = 0; x < side;)
        {
            uint32_t run = 1;
            // Counts equal pixels from x, up to 128, the most one packet can hold.
            while (x + run < side && run < 128 && same(x, x + run))
            {
                ++run;
            }
            if (run >= 2)
            {
                // Bit 7 marks a run and the low 7 bits hold its length less one: 2 pixels give
                // 0x81, 128 give 0xFF; one pixel value follows.
                file.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
                pushBgr(row + x * 3);
                x += run;
                continue;
            }
            // Raw packet: up to the next pair of equal pixels, at most 128.
            uint32_t end = x;
            // A raw packet grows until a pixel equals the next one, which will start a run, or
            // until 128 pixels or the row end. For A B C C at x = 0, run is 1, the packet takes A
            // and B with header 1, and C C becomes a run of 2. Since run was 1, the pixel at x
            // never equals its successor, so the packet always holds at least one pixel.
            while (end < side && end - x < 128 && !(end + 1 < side && same(end, end + 1)))
            {
                ++end;
            }
            // Raw header: count less one with bit 7 clear, then each pixel in BGR.
            file.push_back(static_cast<uint8_t>(end - x - 1));
            for (uint32_t i = x; i < end; ++i)
            {
                pushBgr(row + i * 3);
            }
            x = end;
        }
    }
    return file;
}

// The references: the codec libraries called directly, with the plug-ins' calls and settings.

// libpng's part of a load: setjmp here, with no object made after it and no local changed after it.
bool libpngRead(FILE* file, std::unique_ptr<uint8_t[]>& pixels, std::vector<png_bytep>& rows, uint32_t& width,
                uint32_t& height)
{
    // With no error functions given, libpng reports errors by long-jumping to png_jmpbuf, which
    // the setjmp below catches.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // The info struct is made only if the read struct was, so one null test covers both.
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Every libpng error during the read returns here; pixels may already be allocated, and
    // libpngLoad resets them on false.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    // libpngLoad has already read and checked the 8 signature bytes, so libpng is told not to
    // expect them.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    // Only 8-bit RGB files are accepted; other layouts are refused rather than converted.
    if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Lets png_read_image perform every interlace pass; png_read_update_info then applies the
    // settings before rows are read.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // The buffers live in the caller's objects, so nothing made here needs freeing when libpng
    // jumps back to the setjmp.
    pixels.reset(new uint8_t[rowBytes * height]);
    rows.resize(height);
    for (uint32_t i = 0; i < height; ++i)
    {
        // Row i points to row i of the pixels, so the result is top-down.
        rows[i] = pixels.get() + i * rowBytes;
    }
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// An 8-bit RGB PNG into fresh top-down rows, or null.
std::unique_ptr<uint8_t[]> libpngLoad(const char* path, uint32_t& width, uint32_t& height)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
    {
        return nullptr;
    }
    png_byte signature[8];
    std::unique_ptr<uint8_t[]> pixels;
    std::vector<png_bytep> rows;
    // Short-circuit order: the signature is read and checked first, and libpngRead is skipped when
    // either fails.
    if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0 ||
        !libpngRead(file, pixels, rows, width, height))
    {
        // Also clears pixels that libpngRead allocated before a failure, so a failed load always
        // returns null.
        pixels.reset();
    }
    std::fclose(file);
    return pixels;
}

bool libpngWrite(FILE* file, const uint8_t* pixels, uint32_t width, uint32_t height, std::vector<png_bytep>& rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // 8 bits per channel, RGB, no interlacing, default compression and filter method.
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    rows.resize(height);
    for (uint32_t i = 0; i < height; ++i)
    {
        // png_write_image takes non-const row pointers; it only reads the rows.
        rows[i] = const_cast<png_bytep>(pixels + i * rowBytes);
    }
    png_write_image(png, rows.data());
    // No info struct is passed, so only the end of the image is written after the rows.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool libpngSave(const char* path, const uint8_t* pixels, uint32_t width, uint32_t height)
{
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
    {
        return false;
    }
    // rows is made here, before libpngWrite's setjmp, as the load keeps its buffers in the caller;
    // success needs both the write and fclose.
    std::vector<png_bytep> rows;
    const bool written = libpngWrite(file, pixels, width, height, rows);
    return std::fclose(file) == 0 && written;
}

// The standard error manager ends the process on a fatal error; the files here are valid.
std::unique_ptr<uint8_t[]> libjpegLoad(const char* path, uint32_t& width, uint32_t& height)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
    {
        return nullptr;
    }
    jpeg_decompress_struct codec;
    jpeg_error_mgr errors;
    // The error manager is a local that must outlive the codec; both leave scope together.
    codec.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&codec);
    jpeg_stdio_src(&codec, file);
    // TRUE demands an image in the file; a header that is not OK frees the codec and closes the
    // file before returning null.
    if (jpeg_read_header(&codec, TRUE) != JPEG_HEADER_OK)
    {
        jpeg_destroy_decompress(&codec);
        std::fclose(file);
        return nullptr;
    }
    // Set before jpeg_start_decompress so the output has 3 components, matching rowBytes.
    codec.out_color_space = JCS_RGB;
    jpeg_start_decompress(&codec);
    width = codec.output_width;
    height = codec.output_height;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[rowBytes * height]);
    // One scanline per call; output_scanline advances as rows are read and so also picks the next
    // destination row.
    while (codec.output_scanline < codec.output_height)
    {
        JSAMPROW row = pixels.get() + codec.output_scanline * rowBytes;
        jpeg_read_scanlines(&codec, &row, 1);
    }
    // Finish, then destroy, and close the file last since the source reads from it.
    jpeg_finish_decompress(&codec);
    jpeg_destroy_decompress(&codec);
    std::fclose(file);
    return pixels;
}

bool libjpegSave(const char* path, const uint8_t* pixels, uint32_t width, uint32_t height)
{
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
    {
        return false;
    }
    jpeg_compress_struct codec;
    jpeg_error_mgr errors;
    codec.err = jpeg_std_error(&errors);
    jpeg_create_compress(&codec);
    jpeg_stdio_dest(&codec, file);
    // Size, components and input colour space are set before jpeg_set_defaults, which uses the
    // colour space to choose its defaults.
    codec.image_width = width;
    codec.image_height = height;
    codec.input_components = 3;
    codec.in_color_space = JCS_RGB;
    jpeg_set_defaults(&codec);
    jpeg_set_quality(&codec, 255, TRUE);
    jpeg_start_compress(&codec, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // next_scanline counts rows written; each call writes one row, from the top down.
    while (codec.next_scanline < codec.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + codec.next_scanline * rowBytes);
        jpeg_write_scanlines(&codec, &row, 1);
    }
    jpeg_finish_compress(&codec);
    jpeg_destroy_compress(&codec);
    return std::fclose(file) == 0;
}

// Either pointer null counts as a mismatch, so a failed load never compares equal.
bool samePixels(const uint8_t* a, const uint8_t* b, size_t size)
{
    return a != nullptr && b != nullptr && std::memcmp(a, b, size) == 0;
}

// The folder, the files every loader reads and the images every saver writes, made once; every
// loader's pixels and every saver's file are checked before timing.
class CodecFiles
{
public:
    // The three pixel sets are made in declaration order before the folder; the plain TGA uses the
    // photo pattern at 4096, the run-length one the stretches from withRuns.
    CodecFiles() : mPhoto(photoLike(CODEC_SIDE)), mTgaPlain(photoLike(TGA_SIDE)), mTgaRuns(withRuns(TGA_SIDE))
    {
        std::string pattern = "/tmp/qelImageCodecsBench.XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr)
        {
            std::perror("mkdtemp");
            std::abort();
        }
        // Set before anything can fail, so the destructor always removes the folder.
        mRoot = pattern;
        if (!mImage.create(qelImage::Mode::Rgb, 24, CODEC_SIDE, CODEC_SIDE))
        {
            mError = "cannot allocate the image";
            return;
        }
        // The manager's savers use mImage, the reference savers mPhoto; the copy makes both hold
        // the same pixels.
        std::memcpy(mImage.getImageBuffer().getBuffer(), mPhoto.data(), CODEC_BYTES);
        // PNG and JPEG sources come from the reference libraries and the TGA ones from encodeTga;
        // the first write that fails stops the rest.
        if (!libpngSave(path("source.png").c_str(), mPhoto.data(), CODEC_SIDE, CODEC_SIDE) ||
            !libjpegSave(path("source.jpg").c_str(), mPhoto.data(), CODEC_SIDE, CODEC_SIDE) ||
            !writeBytes(path("plain.tga"), encodeTga(mTgaPlain.data(), TGA_SIDE, false)) ||
            !writeBytes(path("runs.tga"), encodeTga(mTgaRuns.data(), TGA_SIDE, true)))
        {
            mError = "cannot write the files to load";
            return;
        }
        // Each check runs only while no earlier one failed, so mError holds the first failure.
        mError = checkPng();
        if (mError.empty())
        {
            mError = checkJpeg();
        }
        if (mError.empty())
        {
            mError = checkTga("plain.tga", mTgaPlain);
        }
        if (mError.empty())
        {
            mError = checkTga("runs.tga", mTgaRuns);
        }
    }

    ~CodecFiles()
    {
        std::error_code error;
        std::filesystem::remove_all(mRoot, error);
    }

    // Empty when the set-up worked.
    const std::string& error() const { return mError; }
    std::string path(const char* name) const { return mRoot + "/" + name; }
    const qelNativeImage& image() const { return mImage; }
    const uint8_t* pixels() const { return mPhoto.data(); }

private:
    // PNG is lossless, so every reader must give back mPhoto exactly, and both savers' files must
    // decode to it.
    std::string checkPng() const
    {
        const uint8_t* expected = mPhoto.data();
        qelNativeImage loaded;
        if (!qelImageManager::getInstance().loadImage(path("source.png").c_str(), loaded) ||
            loaded.getBitsPerPixel() != 24 || loaded.getWidth() != CODEC_SIDE || loaded.getHeight() != CODEC_SIDE ||
            !samePixels(loaded.getImageBuffer().getBuffer(), expected, CODEC_BYTES))
        {
            return "PNG: loadImage does not give the pixels written";
        }
        // libpngLoad stores its size in mWidth and mHeight before sameAsWritten reads them, since
        // an argument is fully evaluated before the call.
        if (!sameAsWritten(libpngLoad(path("source.png").c_str(), mWidth, mHeight)))
        {
            return "PNG: libpng does not give the pixels written";
        }
        int w = 0;
        int h = 0;
        int channels = 0;
        stbi_uc* stb = stbi_load(path("source.png").c_str(), &w, &h, &channels, 3);
        const bool stbSame = stb != nullptr && w == static_cast<int>(CODEC_SIDE) && h == static_cast<int>(CODEC_SIDE) &&
                             samePixels(stb, expected, CODEC_BYTES);
        stbi_image_free(stb);
        if (!stbSame)
        {
            return "PNG: stbi_load does not give the pixels written";
        }
        const std::string saved = path("check.png");
        // The manager's file is read back with libpng rather than compared byte for byte, so any
        // encoding that holds the same pixels passes.
        if (!qelImageManager::getInstance().saveImage(saved.c_str(), mImage) ||
            !sameAsWritten(libpngLoad(saved.c_str(), mWidth, mHeight)))
        {
            return "PNG: the file saveImage writes does not hold the image";
        }
        // stb's file replaces the manager's at the same path and is checked the same way.
        if (stbi_write_png(saved.c_str(), CODEC_SIDE, CODEC_SIDE, 3, expected, CODEC_SIDE * 3) == 0 ||
            !sameAsWritten(libpngLoad(saved.c_str(), mWidth, mHeight)))
        {
            return "PNG: the file stbi_write_png writes does not hold the image";
        }
        std::error_code error;
        // Removed only when every PNG check passed; otherwise it goes with the folder at exit.
        std::filesystem::remove(saved, error);
        return std::string();
    }

    // JPEG is lossy, so the reference is libjpeg's decode of the file libjpegSave wrote, not
    // mPhoto.
    std::string checkJpeg() const
    {
        uint32_t width = 0;
        uint32_t height = 0;
        std::unique_ptr<uint8_t[]> reference = libjpegLoad(path("source.jpg").c_str(), width, height);
        if (!reference || width != CODEC_SIDE || height != CODEC_SIDE)
        {
            return "JPEG: libjpeg cannot decode the file written";
        }
        qelNativeImage loaded;
        if (!qelImageManager::getInstance().loadImage(path("source.jpg").c_str(), loaded) ||
            loaded.getBitsPerPixel() != 24 || loaded.getWidth() != CODEC_SIDE || loaded.getHeight() != CODEC_SIDE ||
            !samePixels(loaded.getImageBuffer().getBuffer(), reference.get(), CODEC_BYTES))
        {
            return "JPEG: loadImage does not give libjpeg's decode of the same file";
        }
        const std::string saved = path("check.jpg");
        std::unique_ptr<uint8_t[]> ours;
        // The manager's file is decoded with libjpeg and must give the very pixels of the
        // reference decode.
        if (qelImageManager::getInstance().saveImage(saved.c_str(), mImage))
        {
            ours = libjpegLoad(saved.c_str(), width, height);
        }
        std::error_code error;
        // Removed before the verdict, so the check file never outlives this call.
        std::filesystem::remove(saved, error);
        if (!ours || width != CODEC_SIDE || height != CODEC_SIDE ||
            !samePixels(ours.get(), reference.get(), CODEC_BYTES))
        {
            return "JPEG: the file saveImage writes does not decode like libjpeg's own";
        }
        return std::string();
    }

    // Each TGA file is checked against the pixels it was made from, through loadImage and through
    // stbi_load.
    std::string checkTga(const char* name, const std::vector<uint8_t>& expected) const
    {
        const std::string file = path(name);
        qelNativeImage loaded;
        if (!qelImageManager::getInstance().loadImage(file.c_str(), loaded) || loaded.getBitsPerPixel() != 24 ||
            loaded.getWidth() != TGA_SIDE || loaded.getHeight() != TGA_SIDE ||
            !samePixels(loaded.getImageBuffer().getBuffer(), expected.data(), TGA_BYTES))
        {
            return std::string("TGA: loadImage does not give the pixels of ") + name;
        }
        int w = 0;
        int h = 0;
        int channels = 0;
        stbi_uc* stb = stbi_load(file.c_str(), &w, &h, &channels, 3);
        const bool stbSame = stb != nullptr && w == static_cast<int>(TGA_SIDE) && h == static_cast<int>(TGA_SIDE) &&
                             samePixels(stb, expected.data(), TGA_BYTES);
        stbi_image_free(stb);
        return stbSame ? std::string() : std::string("TGA: stbi_load does not give the pixels of ") + name;
    }

    // Reads mWidth and mHeight as left by the latest libpngLoad.
    bool sameAsWritten(const std::unique_ptr<uint8_t[]>& pixels) const
    {
        return pixels && mWidth == CODEC_SIDE && mHeight == CODEC_SIDE &&
               samePixels(pixels.get(), mPhoto.data(), CODEC_BYTES);
    }

    std::vector<uint8_t> mPhoto;
    std::vector<uint8_t> mTgaPlain;
    std::vector<uint8_t> mTgaRuns;
    std::string mRoot;
    std::string mError;
    qelNativeImage mImage;
    // mutable because the const check methods pass them to libpngLoad as out-parameters.
    mutable uint32_t mWidth = 0;
    mutable uint32_t mHeight = 0;
};

const CodecFiles* files(benchmark::State& state)
{
    // Made by the first benchmark that asks and destroyed at exit; the heap is warmed by loadLoop
    // and saveLoop, not here, so readLoop runs without it.
    static const CodecFiles shared;
    if (!shared.error().empty())
    {
        state.SkipWithError(shared.error().c_str());
        return nullptr;
    }
    return &shared;
}

void finish(benchmark::State& state, size_t imageBytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(imageBytes));
}

// Load is any callable taking the path and returning success; imageBytes is the size of the
// decoded pixels, which is what throughput counts.
template <typename Load>
void loadLoop(benchmark::State& state, const char* name, size_t imageBytes, Load load)
{
    const CodecFiles* codec = files(state);
    // warmHeap runs only once the files exist, and either failing returns before the loop.
    if (codec == nullptr || !qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    const std::string path = codec->path(name);
    for (auto _ : state)
    {
        if (!load(path.c_str()))
        {
            state.SkipWithError("the load failed");
            break;
        }
        // Makes the load's stores count as done inside the iteration.
        benchmark::ClobberMemory();
    }
    finish(state, imageBytes);
}

// Every save rewrites the same path each iteration and is counted as CODEC_BYTES, the pixel size
// of the PNG and JPEG image.
template <typename Save>
void saveLoop(benchmark::State& state, const char* name, Save save)
{
    const CodecFiles* codec = files(state);
    if (codec == nullptr || !qelbench::warmHeap(state, HEAP_ROOM))
    {
        return;
    }
    const std::string path = codec->path(name);
    for (auto _ : state)
    {
        if (!save(path.c_str(), *codec))
        {
            state.SkipWithError("the save failed");
            break;
        }
    }
    finish(state, CODEC_BYTES);
}

// The image is local, so each call makes and frees a whole image.
bool managerLoad(const char* path)
{
    qelNativeImage image;
    const bool loaded = qelImageManager::getInstance().loadImage(path, image);
    benchmark::DoNotOptimize(image.getImageBuffer().getBuffer());
    return loaded;
}

// Frees at once; afterwards only whether the pointer was null is used.
bool stbLoad(const char* path)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load(path, &width, &height, &channels, 3);
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
    return pixels != nullptr;
}

// The plug-in's loadFile on a plain fopen FILE*: load() without the library's file layer.
template <typename Loader>
bool loadFileFopen(const char* path)
{
    // Opened with plain fopen and closed here after loadFile returns.
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
    {
        return false;
    }
    // A fresh plug-in object per call.
    Loader loader;
    qelNativeImage image;
    const bool loaded = loader.loadFile(file, image);
    benchmark::DoNotOptimize(image.getImageBuffer().getBuffer());
    std::fclose(file);
    return loaded;
}

template <typename Saver>
bool saveFileFopen(const char* path, const CodecFiles& codec)
{
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
    {
        return false;
    }
    Saver saver;
    const bool saved = saver.saveFile(file, codec.image());
    // Success needs both the plug-in's saveFile and fclose, which flushes what is still buffered.
    return std::fclose(file) == 0 && saved;
}

// PNG

void ImageManager_LoadPng(benchmark::State& state)
{
    // Same file, heap room and pixel count for every PNG loader, so their rates compare directly.
    loadLoop(state, "source.png", CODEC_BYTES, managerLoad);
}
BENCHMARK(ImageManager_LoadPng)->Unit(benchmark::kMillisecond);

void Libpng_LoadPng(benchmark::State& state)
{
    loadLoop(state, "source.png", CODEC_BYTES, [](const char* path) {
        uint32_t width = 0;
        uint32_t height = 0;
        std::unique_ptr<uint8_t[]> pixels = libpngLoad(path, width, height);
        benchmark::DoNotOptimize(pixels.get());
        return pixels != nullptr;
    });
}
BENCHMARK(Libpng_LoadPng)->Unit(benchmark::kMillisecond);

void Stb_LoadPng(benchmark::State& state)
{
    loadLoop(state, "source.png", CODEC_BYTES, stbLoad);
}
BENCHMARK(Stb_LoadPng)->Unit(benchmark::kMillisecond);

void LoaderPng_LoadFileFopen(benchmark::State& state)
{
    loadLoop(state, "source.png", CODEC_BYTES, loadFileFopen<qelImageLoaderPNG>);
}
BENCHMARK(LoaderPng_LoadFileFopen)->Unit(benchmark::kMillisecond);

void ImageManager_SavePng(benchmark::State& state)
{
    saveLoop(state, "manager.png", [](const char* path, const CodecFiles& codec) {
        return qelImageManager::getInstance().saveImage(path, codec.image());
    });
}
BENCHMARK(ImageManager_SavePng)->Unit(benchmark::kMillisecond);

void Libpng_SavePng(benchmark::State& state)
{
    saveLoop(state, "libpng.png", [](const char* path, const CodecFiles& codec) {
        return libpngSave(path, codec.pixels(), CODEC_SIDE, CODEC_SIDE);
    });
}
BENCHMARK(Libpng_SavePng)->Unit(benchmark::kMillisecond);

void Stb_SavePng(benchmark::State& state)
{
    saveLoop(state, "stb.png", [](const char* path, const CodecFiles& codec) {
        // Row stride CODEC_SIDE * 3: packed RGB rows with no padding.
        return stbi_write_png(path, CODEC_SIDE, CODEC_SIDE, 3, codec.pixels(), CODEC_SIDE * 3) != 0;
    });
}
BENCHMARK(Stb_SavePng)->Unit(benchmark::kMillisecond);

// The plug-in's saveFile on a fopen FILE*, the save without the library's file layer.
void SaverPng_SaveFileFopen(benchmark::State& state)
{
    saveLoop(state, "fopen.png", saveFileFopen<qelImageSaverPNG>);
}
BENCHMARK(SaverPng_SaveFileFopen)->Unit(benchmark::kMillisecond);

// JPEG

void ImageManager_LoadJpg(benchmark::State& state)
{
    loadLoop(state, "source.jpg", CODEC_BYTES, managerLoad);
}
BENCHMARK(ImageManager_LoadJpg)->Unit(benchmark::kMillisecond);

void Libjpeg_LoadJpg(benchmark::State& state)
{
    loadLoop(state, "source.jpg", CODEC_BYTES, [](const char* path) {
        uint32_t width = 0;
        uint32_t height = 0;
        std::unique_ptr<uint8_t[]> pixels = libjpegLoad(path, width, height);
        benchmark::DoNotOptimize(pixels.get());
        return pixels != nullptr;
    });
}
BENCHMARK(Libjpeg_LoadJpg)->Unit(benchmark::kMillisecond);

void LoaderJpg_LoadFileFopen(benchmark::State& state)
{
    loadLoop(state, "source.jpg", CODEC_BYTES, loadFileFopen<qelImageLoaderJPG>);
}
BENCHMARK(LoaderJpg_LoadFileFopen)->Unit(benchmark::kMillisecond);

void ImageManager_SaveJpg(benchmark::State& state)
{
    saveLoop(state, "manager.jpg", [](const char* path, const CodecFiles& codec) {
        return qelImageManager::getInstance().saveImage(path, codec.image());
    });
}
BENCHMARK(ImageManager_SaveJpg)->Unit(benchmark::kMillisecond);

void Libjpeg_SaveJpg(benchmark::State& state)
{
    saveLoop(state, "libjpeg.jpg", [](const char* path, const CodecFiles& codec) {
        return libjpegSave(path, codec.pixels(), CODEC_SIDE, CODEC_SIDE);
    });
}
BENCHMARK(Libjpeg_SaveJpg)->Unit(benchmark::kMillisecond);

void SaverJpg_SaveFileFopen(benchmark::State& state)
{
    saveLoop(state, "fopen.jpg", saveFileFopen<qelImageSaverJPG>);
}
BENCHMARK(SaverJpg_SaveFileFopen)->Unit(benchmark::kMillisecond);

// TGA

void ImageManager_LoadTga24(benchmark::State& state)
{
    // TGA loads count TGA_BYTES, the 48 MiB of pixels, not the file size.
    loadLoop(state, "plain.tga", TGA_BYTES, managerLoad);
}
BENCHMARK(ImageManager_LoadTga24)->Unit(benchmark::kMillisecond);

void Stb_LoadTga24(benchmark::State& state)
{
    loadLoop(state, "plain.tga", TGA_BYTES, stbLoad);
}
BENCHMARK(Stb_LoadTga24)->Unit(benchmark::kMillisecond);

void ImageManager_LoadTga24Rle(benchmark::State& state)
{
    // The run-length file decodes to the same size as the plain one, so the two rates compare
    // directly.
    loadLoop(state, "runs.tga", TGA_BYTES, managerLoad);
}
BENCHMARK(ImageManager_LoadTga24Rle)->Unit(benchmark::kMillisecond);

void Stb_LoadTga24Rle(benchmark::State& state)
{
    loadLoop(state, "runs.tga", TGA_BYTES, stbLoad);
}
BENCHMARK(Stb_LoadTga24Rle)->Unit(benchmark::kMillisecond);

// The file layer alone: the plain TGA file read whole in blocks of the argument's size, through
// openCFile's FILE* and through fopen's.

template <typename Open>
void readLoop(benchmark::State& state, Open open)
{
    const CodecFiles* codec = files(state);
    if (codec == nullptr)
    {
        return;
    }
    const std::string path = codec->path("plain.tga");
    // The only buffer, made before timing; its size is the benchmark's argument, 8192 or 65536
    // bytes as registered below.
    std::vector<char> block(static_cast<size_t>(state.range(0)));
    size_t total = 0;
    for (auto _ : state)
    {
        FILE* file = open(path.c_str());
        if (file == nullptr)
        {
            state.SkipWithError("the open failed");
            break;
        }
        total = 0;
        size_t read;
        // Reads until fread returns 0, at the end of the file or on an error.
        while ((read = std::fread(block.data(), 1, block.size(), file)) != 0)
        {
            total += read;
        }
        std::fclose(file);
        benchmark::DoNotOptimize(block.data());
    }
    // total is the byte count of the last iteration, the whole plain TGA file of 18 + 50331648
    // bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(total));
}

void FsOpenCFile_ReadBlocks(benchmark::State& state)
{
    // The FILE* from platform::fs::openCFile goes through the same std::fread and std::fclose as
    // fopen's, so only the file layer differs.
    readLoop(state, [](const char* path) { return platform::fs::openCFile(path, "rb"); });
}
// Two block sizes, each run as a separate benchmark.
BENCHMARK(FsOpenCFile_ReadBlocks)->Arg(8192)->Arg(65536)->Unit(benchmark::kMillisecond);

void Fopen_ReadBlocks(benchmark::State& state)
{
    readLoop(state, [](const char* path) { return std::fopen(path, "rb"); });
}
BENCHMARK(Fopen_ReadBlocks)->Arg(8192)->Arg(65536)->Unit(benchmark::kMillisecond);
} // namespace

// Each target names the manager's benchmark, its reference and the ratio it is held to.
QEL_BENCH_TARGET("PNG loadImage, 2048 x 2048 RGB photo", "ImageManager_LoadPng", "Libpng_LoadPng", 1.1);
QEL_BENCH_TARGET("PNG saveImage, 2048 x 2048 RGB photo", "ImageManager_SavePng", "Libpng_SavePng", 1.1);
QEL_BENCH_TARGET("JPEG loadImage, 2048 x 2048 RGB photo", "ImageManager_LoadJpg", "Libjpeg_LoadJpg", 1.1);
QEL_BENCH_TARGET("JPEG saveImage, 2048 x 2048 RGB photo, quality 255", "ImageManager_SaveJpg", "Libjpeg_SaveJpg", 1.1);
// TGA targets are held against stb, the only other TGA reader here.
QEL_BENCH_TARGET("TGA loadImage, 4096 x 4096 at 24 bits", "ImageManager_LoadTga24", "Stb_LoadTga24", 1.5);
QEL_BENCH_TARGET("TGA loadImage, 4096 x 4096 at 24 bits, RLE", "ImageManager_LoadTga24Rle", "Stb_LoadTga24Rle", 1.5);
// stb's PNG load and save, the loaders' and savers' loadFile/saveFile on a plain fopen FILE* and the
// block reads run for comparison only: they have no target.
