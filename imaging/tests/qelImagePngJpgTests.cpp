// The PNG and JPEG plug-ins: names, the colour type tables, round trips through every entry point,
// images refused before anything is opened, unwritable targets, refused and damaged files, the JFIF
// header test, and ImageMagick as an independent writer and reader of the same files.

#include "qelImageLoaderJPG.h"
#include "qelImageLoaderPNG.h"
#include "qelImageMagick.h"
#include "qelImageManager.h"
#include "qelImageSaverJPG.h"
#include "qelImageSaverPNG.h"
#include "qelListString.h"
#include "qelMemoryBuffer.h"
#include "qelNativeImage.h"
#include "qelPlatformFs.h"
#include "qelString.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
using Mode = qelImage::Mode;
using Bytes = std::vector<unsigned char>;

// Reads the whole file as bytes. A file that cannot be read gives an empty vector, the same as an
// empty file, so callers that need content assert that it is not empty.
Bytes readFile(const std::string& path)
{
    std::string text;
    if (!qeltest::readFileBytes(path, text))
    {
        return {};
    }
    return Bytes(text.begin(), text.end());
}

// Replaces the file's content with exactly these bytes through the shared test helper; the bool is
// the helper's success.
bool writeFile(const std::string& path, const Bytes& data)
{
    return qeltest::writeFileBytes(path, std::string(data.begin(), data.end()));
}

// True when stat succeeds, so a directory counts as existing as well as a regular file. Tests use
// it to show that a refused save created nothing.
bool exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Copies an image's pixel buffer into a byte vector, so whole buffers can be compared with one
// equality.
Bytes bytesOf(const qelNativeImage& image)
{
    const qelMemoryBuffer& buffer = image.getImageBuffer();
    // An empty buffer returns an empty vector without calling getBuffer, so a default image
    // compares equal to an empty expectation.
    if (buffer.getSize() == 0)
    {
        return {};
    }
    return Bytes(buffer.getBuffer(), buffer.getBuffer() + buffer.getSize());
}

// Lets ImageMagick's text output be compared with pixel buffers byte for byte.
Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Formats a size as ImageMagick's -size argument wants it and as trace messages show it: 7 and 9
// give "7x9".
std::string sizeText(uint32 width, uint32 height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// An image whose every byte differs from its neighbours, so a swapped row or channel shows; alpha
// runs through 0 and 255 as well.
qelNativeImage patterned(unsigned char bits, uint32 width, uint32 height, uint32 seed = 0, Mode mode = Mode::Rgb)
{
    qelNativeImage image;
    // EXPECT rather than ASSERT, because ASSERT needs a void function. A failed create is
    // recorded, and the loop below then runs over whatever buffer the image has.
    EXPECT_TRUE(image.create(mode, bits, width, height));
    qelMemoryBuffer& buffer = image.getImageBuffer();
    // Each byte i is i * 37 + seed * 101 + 11 modulo 256. Because 37 is odd, neighbours always
    // differ by 37 and the run repeats only after 256 bytes. With seed 0 the first bytes are 11,
    // 48 and 85.
    for (uint32 i = 0; i < buffer.getSize(); ++i)
    {
        buffer[i] = static_cast<uint8>(i * 37 + seed * 101 + 11);
    }
    // In 32-bit images, bytes 3 and 7 are the fourth byte of the first two four-byte pixels, and
    // they are forced to the two extremes. Images smaller than two pixels keep the plain pattern.
    if (bits == 32 && buffer.getSize() >= 8)
    {
        buffer[3] = 0;
        buffer[7] = 255;
    }
    return image;
}

// Bytes from a generator: no encoder can shrink them much.
qelNativeImage noisy(unsigned char bits, uint32 width, uint32 height)
{
    qelNativeImage image;
    EXPECT_TRUE(image.create(Mode::Rgb, bits, width, height));
    qelMemoryBuffer& buffer = image.getImageBuffer();
    // The seed depends only on width and bits, so equal arguments always give equal images. Each
    // step is a linear congruential update, and the byte kept is bits 16 to 23 of the state.
    uint32 state = width * 7919u + bits;
    for (uint32 i = 0; i < buffer.getSize(); ++i)
    {
        state = state * 1103515245u + 12345u;
        buffer[i] = static_cast<uint8>(state >> 16);
    }
    return image;
}

// Gentle gradients in every channel: what JPEG keeps closely.
qelNativeImage smooth(uint32 width, uint32 height)
{
    qelNativeImage image;
    EXPECT_TRUE(image.create(Mode::Rgb, 24, width, height));
    qelMemoryBuffer& buffer = image.getImageBuffer();
    for (uint32 y = 0; y < height; ++y)
    {
        for (uint32 x = 0; x < width; ++x)
        {
            // Three bytes per pixel, row after row: pixel (2, 1) of a 21-wide image starts at (1 *
            // 21 + 2) * 3 = 69.
            const uint32 at = (y * width + x) * 3;
            // Red rises 2 per column, green falls 2 per row, and blue rises with both. At the
            // largest size used here, 64x48, red reaches 146, green falls to 136 and blue reaches
            // 155, so no channel wraps.
            buffer[at] = static_cast<uint8>(20 + 2 * x);
            buffer[at + 1] = static_cast<uint8>(230 - 2 * y);
            buffer[at + 2] = static_cast<uint8>(100 + (x + y) / 2);
        }
    }
    return image;
}

void expectImage(const qelNativeImage& actual, unsigned char bits, uint32 width, uint32 height, const Bytes& pixels)
{
    // Every loaded image is expected in Rgb mode, whatever colour type or component count its file
    // had.
    EXPECT_EQ(Mode::Rgb, actual.getMode().getValue());
    EXPECT_EQ(bits, actual.getBitsPerPixel());
    EXPECT_EQ(width, actual.getWidth());
    EXPECT_EQ(height, actual.getHeight());
    // The whole buffer is compared at once. A mismatch only says that the pixels differ, and the
    // surrounding trace names the case.
    EXPECT_TRUE(bytesOf(actual) == pixels) << "the pixels differ";
}

void expectSameImage(const qelNativeImage& actual, const qelNativeImage& expected)
{
    // Bits, size and pixels all come from the expected image, so the expected image must be in Rgb
    // mode too for the mode check to pass.
    expectImage(actual, expected.getBitsPerPixel(), expected.getWidth(), expected.getHeight(), bytesOf(expected));
}

// The files' own headers, read here from the formats.
uint32 big32(const Bytes& data, size_t at)
{
    // Reads a big-endian 32-bit value. data.at throws when fewer than four bytes remain, and gtest
    // then reports the running test as failed.
    return static_cast<uint32>(data.at(at)) << 24 | static_cast<uint32>(data.at(at + 1)) << 16 |
           static_cast<uint32>(data.at(at + 2)) << 8 | data.at(at + 3);
}

// The eight-byte signature that the PNG standard puts at the start of every file.
const Bytes kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The IHDR fields that the tests check. The -1 defaults mark a header that could not be read.
struct PngHeader
{
    bool valid = false;
    uint32 width = 0;
    uint32 height = 0;
    int bitDepth = -1;
    int colorType = -1;
    int interlace = -1;
};

// Reads IHDR at its fixed place right after the signature. The chunk's CRC is not checked, so a
// header with a damaged checksum still parses here.
PngHeader pngHeader(const Bytes& file)
{
    PngHeader header;
    // The 33 bytes are the signature (8), IHDR's length and type (8), its 13 data bytes and its
    // 4-byte CRC. If the length is not 13 or the type is not IHDR, valid stays false.
    if (file.size() < 33 || !std::equal(kPngSignature.begin(), kPngSignature.end(), file.begin()) ||
        big32(file, 8) != 13 || std::string(file.begin() + 12, file.begin() + 16) != "IHDR")
    {
        return header;
    }
    header.valid = true;
    // The data starts at 16: width, then height at 20, bit depth at 24, colour type at 25,
    // compression at 26, filter at 27 and interlace at 28.
    header.width = big32(file, 16);
    header.height = big32(file, 20);
    header.bitDepth = file[24];
    header.colorType = file[25];
    header.interlace = file[28];
    return header;
}

struct Chunk
{
    std::string type;
    size_t start;  // of the length field
    uint32 length; // of the data
};

// Walks the chunk headers from just after the signature. It checks neither the signature nor any
// CRC.
std::vector<Chunk> pngChunks(const Bytes& file)
{
    std::vector<Chunk> chunks;
    size_t at = 8;
    // Every chunk takes 12 bytes besides its data: length, type and CRC. The walk stops when fewer
    // than 12 bytes remain, and a last chunk whose data runs past the end is still listed.
    while (at + 12 <= file.size())
    {
        const uint32 length = big32(file, at);
        const auto type = file.begin() + static_cast<long>(at) + 4;
        chunks.push_back({std::string(type, type + 4), at, length});
        // For example, IHDR at offset 8 with length 13 puts the next chunk at 8 + 12 + 13 = 33.
        at += 12 + static_cast<size_t>(length);
    }
    return chunks;
}

// Returns the first chunk of that type, or null. The pointer points into the vector and is valid
// only while the vector is.
const Chunk* findChunk(const std::vector<Chunk>& chunks, const std::string& type)
{
    for (const Chunk& chunk : chunks)
    {
        if (chunk.type == type)
        {
            return &chunk;
        }
    }
    return nullptr;
}

// The first frame header of a JPEG and where its scan data begins. The -1 and 0 defaults mark what
// was not found.
struct JpegFrame
{
    int marker = -1; // 0xC0 baseline, 0xC2 progressive, ...
    int components = -1;
    uint32 width = 0;
    uint32 height = 0;
    size_t scanStart = 0; // first byte of entropy-coded data
};

// Walks the marker segments from the start of image to the first scan.
JpegFrame jpegFrame(const Bytes& file)
{
    JpegFrame frame;
    // Nothing is read unless the file starts with the start-of-image marker FF D8.
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8)
    {
        return frame;
    }
    size_t at = 2;
    // Each segment is FF, a marker byte and a big-endian length that counts itself but not the two
    // marker bytes. The walk ends at a byte other than FF, or when a segment header no longer fits
    // in the data.
    while (at + 4 <= file.size() && file[at] == 0xFF)
    {
        const int marker = file[at + 1];
        const size_t length = static_cast<size_t>(file[at + 2]) << 8 | file[at + 3];
        // Markers C0 to CF are frame headers except C4, C8 and CC, which the JPEG standard gives
        // to Huffman tables, a reserved code and arithmetic conditioning. Only the first frame is
        // kept, and at + 10 makes sure its fields lie inside the data.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC &&
            at + 10 <= file.size() && frame.marker < 0)
        {
            frame.marker = marker;
            // After the two length bytes come the sample precision at at + 4, the height at at +
            // 5, the width at at + 7 and the component count at at + 9.
            frame.height = static_cast<uint32>(file[at + 5]) << 8 | file[at + 6];
            frame.width = static_cast<uint32>(file[at + 7]) << 8 | file[at + 8];
            frame.components = file[at + 9];
        }
        // The start-of-scan segment ends the walk, because entropy-coded data follows its header.
        // A file without one keeps scanStart at 0, and the tests assert against that.
        if (marker == 0xDA)
        {
            frame.scanStart = at + 2 + length;
            break;
        }
        at += 2 + length;
    }
    return frame;
}

// Prints a byte as two hex digits for marker messages: 192 becomes "0xC0".
std::string hex(int value)
{
    char text[8];
    std::snprintf(text, sizeof(text), "0x%02X", value);
    return text;
}

// The ways a test opens a C FILE*: the C library's own, and the platform layer's.
enum class Opener
{
    CLibrary,
    Platform
};

// Every test that hands over a FILE* runs once with each opener.
const Opener kOpeners[] = {Opener::CLibrary, Opener::Platform};

const char* openerName(Opener opener)
{
    return opener == Opener::CLibrary ? "fopen" : "openCFile";
}

// Both openers return a C stream, and the tests close either kind with std::fclose.
std::FILE* openFile(Opener opener, const std::string& path, const char* mode)
{
    return opener == Opener::CLibrary ? std::fopen(path.c_str(), mode) : platform::fs::openCFile(path.c_str(), mode);
}

// Opens the file for reading, seeks to skip, hands the stream to the PNG loader and closes the
// stream after the loader returns. A skip lets a test start the load after a prefix.
bool pngLoadFile(Opener opener, const std::string& path, qelNativeImage& image, long skip = 0)
{
    std::FILE* file = openFile(opener, path, "rb");
    // EXPECT records the failure while the function can still return a bool, so the caller sees
    // false.
    EXPECT_NE(nullptr, file);
    if (file == nullptr)
    {
        return false;
    }
    // A failed seek is recorded, and the load still runs from wherever the stream stands.
    EXPECT_EQ(0, std::fseek(file, skip, SEEK_SET));
    qelImageLoaderPNG loader;
    const bool loaded = loader.loadFile(file, image);
    std::fclose(file);
    return loaded;
}

// Works like pngLoadFile, but with the JPEG loader.
bool jpgLoadFile(Opener opener, const std::string& path, qelNativeImage& image, long skip = 0)
{
    std::FILE* file = openFile(opener, path, "rb");
    EXPECT_NE(nullptr, file);
    if (file == nullptr)
    {
        return false;
    }
    EXPECT_EQ(0, std::fseek(file, skip, SEEK_SET));
    qelImageLoaderJPG loader;
    const bool loaded = loader.loadFile(file, image);
    std::fclose(file);
    return loaded;
}

// saveFile of either saver; false also when the close fails.
bool saveFileWith(const std::function<bool(std::FILE*)>& saveFile, Opener opener, const std::string& path,
                  const Bytes& before = {})
{
    // Opening for writing empties any file of that name before the prefix and the saver's bytes go
    // in.
    std::FILE* file = openFile(opener, path, "wb");
    EXPECT_NE(nullptr, file);
    if (file == nullptr)
    {
        return false;
    }
    // The prefix moves the stream past the file's start, so the saver has to write from the
    // current position.
    if (!before.empty())
    {
        EXPECT_EQ(before.size(), std::fwrite(before.data(), 1, before.size(), file));
    }
    const bool saved = saveFile(file);
    // The stream is closed even when the save failed. The close's result counts because bytes
    // still buffered in the stream reach the file only now, for example on /dev/full.
    const bool closed = std::fclose(file) == 0;
    return saved && closed;
}

// A loader's target before the load: a different image, so that stale pixels would show.
qelNativeImage stale()
{
    // The stale image is 16 bits, 2x2 and has its own seed, which no image loaded here matches. A
    // loader that leaves its target alone, or fills only part of it, therefore fails the later
    // comparisons.
    return patterned(16, 2, 2, 99);
}

// Runs ImageMagick's convert to write the file's pixels to standard output as raw 8-bit samples in
// the given layout: "rgb", "rgba" or "gray".
std::string imageMagickRaw(const std::string& file, const std::string& format)
{
    std::string output;
    if (!qeltest::runConvert({file, "-depth", "8", format + ":-"}, output))
    {
        // A failed run gives an empty string, which compares unequal to any image that has pixels.
        return std::string();
    }
    return output;
}

// GTEST_SKIP returns from the current function, so the macro belongs at the top of a test body.
#define SKIP_WITHOUT_IMAGEMAGICK() \
    if (!qeltest::imageMagickInstalled()) \
    { \
        GTEST_SKIP() << "ImageMagick's convert is not installed"; \
    }

// A 20-byte JFIF 1.01 start without thumbnail.
Bytes jfifHeader()
{
    // The layout is SOI (FF D8), APP0 (FF E0) with length 16, "JFIF" and its NUL at 6 to 10, the
    // version at 11 and 12, the density unit at 13, the densities at 14 to 17, and the thumbnail's
    // width and height at 18 and 19.
    return {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',
            0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Names, extensions and tables

TEST(qelImagePngJpg, NamesAndExtensions)
{
    qelImageLoaderPNG pngLoader;
    qelImageSaverPNG pngSaver;
    qelImageLoaderJPG jpgLoader;
    qelImageSaverJPG jpgSaver;
    // Each case pairs the name a plug-in reports with a call that fills an extension list.
    struct Case
    {
        const char* expectedName;
        const char* name;
        std::function<void(qelListString&)> extensions;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"PNG image loader v1.1",
         pngLoader.getName(),
         [&](qelListString& l) { pngLoader.getManagedExtentions(l); },
         {"png"}},
        {"PNG image saver v1.0",
         pngSaver.getName(),
         [&](qelListString& l) { pngSaver.getManagedExtentions(l); },
         {"png"}},
        {"JPG image loader v1.1",
         jpgLoader.getName(),
         [&](qelListString& l) { jpgLoader.getManagedExtentions(l); },
         {"jpg", "jpeg"}},
        {"JPG image saver v1.0",
         jpgSaver.getName(),
         [&](qelListString& l) { jpgSaver.getManagedExtentions(l); },
         {"jpg", "jpeg"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expectedName);
        EXPECT_STREQ(c.expectedName, c.name);
        qelListString extensions;
        // The list already holds an entry when it is handed over. The exact size check then shows
        // that the plug-in drops what was there before adding its own.
        extensions.add(qelString("stale"));
        c.extensions(extensions);
        ASSERT_EQ(c.expected.size(), extensions.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            // Order counts here: jpg must come before jpeg.
            EXPECT_TRUE(extensions[static_cast<uint32>(i)] == qelString(c.expected[i].c_str())) << c.expected[i];
        }
    }
    // A copy: the constant has no definition outside the class to bind a reference to.
    const int quality = qelImageSaverJPG::mQuality;
    // Pins the JPEG saver's quality constant, so a changed value fails this test.
    EXPECT_EQ(255, quality);
}

TEST(qelImagePngJpg, BytesPerPixelOfEveryColourType)
{
    // Every byte value is checked. Only colour types 2 (truecolour) and 6 (truecolour with alpha)
    // get a size, 3 and 4 bytes; every other type, gray, palette and gray with alpha included,
    // gives 0.
    for (int type = 0; type < 256; ++type)
    {
        SCOPED_TRACE("colour type " + std::to_string(type));
        const unsigned char expected = type == 2 ? 3 : type == 6 ? 4 : 0;
        EXPECT_EQ(expected, qelImageLoaderPNG::getBytesPerPixel(static_cast<unsigned char>(type)));
    }
}

TEST(qelImagePngJpg, ColourTypeOfEveryPixelSize)
{
    // The inverse table: 3 bytes give type 2, 4 bytes give type 6, and every other size, including
    // 1 byte for gray, gives 0.
    for (int bytes = 0; bytes < 256; ++bytes)
    {
        SCOPED_TRACE(std::to_string(bytes) + " bytes per pixel");
        const int expected = bytes == 4 ? 6 : bytes == 3 ? 2 : 0;
        EXPECT_EQ(expected, qelImageLoaderPNG::getColorType(static_cast<unsigned char>(bytes)));
    }
}

// ---------------------------------------------------------------------------------------------------
// PNG round trips

TEST(qelImagePngJpg, PngRoundTripsThroughEveryEntry)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.file("round.png");
    qelImageSaverPNG saver;
    qelImageLoaderPNG loader;
    // The manager is the shared singleton, and it picks the PNG plug-ins by the .png extension of
    // the path.
    qelImageManager& manager = qelImageManager::getInstance();
    // A way is a matching pair of save and load calls that share one path.
    struct Way
    {
        const char* name;
        std::function<bool(const qelNativeImage&)> save;
        std::function<bool(qelNativeImage&)> load;
    };
    const Way ways[] = {
        {"manager", [&](const qelNativeImage& i) { return manager.saveImage(path.c_str(), i); },
         [&](qelNativeImage& i) { return manager.loadImage(path.c_str(), i); }},
        {"save and load", [&](const qelNativeImage& i) { return saver.save(path.c_str(), i); },
         [&](qelNativeImage& i) { return loader.load(path.c_str(), i); }},
        {"saveFile and loadFile over fopen",
         [&](const qelNativeImage& i) {
             return saveFileWith([&](std::FILE* f) { return saver.saveFile(f, i); }, Opener::CLibrary, path);
         },
         [&](qelNativeImage& i) { return pngLoadFile(Opener::CLibrary, path, i); }},
        {"saveFile and loadFile over openCFile",
         [&](const qelNativeImage& i) {
             return saveFileWith([&](std::FILE* f) { return saver.saveFile(f, i); }, Opener::Platform, path);
         },
         [&](qelNativeImage& i) { return pngLoadFile(Opener::Platform, path, i); }},
    };
    const unsigned char depths[] = {24, 32};
    // 1x1 is the smallest image, and 5x3 beside 3x5 catches a swapped width and height.
    const uint32 sizes[][2] = {{1, 1}, {5, 3}, {7, 9}, {3, 5}};
    for (const Way& way : ways)
    {
        for (unsigned char bits : depths)
        {
            for (const auto& size : sizes)
            {
                SCOPED_TRACE(std::string(way.name) + ", " + std::to_string(bits) + " bits, " +
                             sizeText(size[0], size[1]));
                // The seed mixes width and depth, so successive cases write different bytes to the
                // same path.
                const qelNativeImage image = patterned(bits, size[0], size[1], size[0] * 7 + bits);
                // A longer file of that name is replaced whole.
                ASSERT_TRUE(writeFile(path, Bytes(5000, 0xAB)));
                ASSERT_TRUE(way.save(image));
                const PngHeader header = pngHeader(readFile(path));
                ASSERT_TRUE(header.valid);
                EXPECT_EQ(size[0], header.width);
                EXPECT_EQ(size[1], header.height);
                EXPECT_EQ(8, header.bitDepth);
                // 24 bits must be written as colour type 2 and 32 bits as type 6, each at 8 bits
                // per sample and without interlace.
                EXPECT_EQ(bits == 24 ? 2 : 6, header.colorType);
                EXPECT_EQ(0, header.interlace);
                const std::vector<Chunk> chunks = pngChunks(readFile(path));
                ASSERT_FALSE(chunks.empty());
                // If the 5000 filler bytes had survived past the new file's end, the chunk walk
                // would run on into them and the last chunk would not be IEND.
                EXPECT_EQ("IEND", chunks.back().type);

                // Loading into a different image shows that the load replaces size, depth and
                // every pixel.
                qelNativeImage loaded = stale();
                ASSERT_TRUE(way.load(loaded));
                expectSameImage(loaded, image);
            }
        }
    }
}

TEST(qelImagePngJpg, PngFilesWorkFromTheCurrentPosition)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.file("offset.png");
    // The last three bytes of the prefix begin the PNG signature and stop short of it.
    const Bytes prefix = {'j', 'u', 'n', 'k', 0x89, 'P', 'N'};
    qelImageSaverPNG saver;
    for (Opener opener : kOpeners)
    {
        SCOPED_TRACE(openerName(opener));
        const qelNativeImage image = patterned(24, 5, 3, 4);
        // saveFile gets a stream that is already seven bytes in. The prefix must stay, and the PNG
        // must follow right after it.
        ASSERT_TRUE(saveFileWith([&](std::FILE* f) { return saver.saveFile(f, image); }, opener, path, prefix));
        const Bytes file = readFile(path);
        ASSERT_GT(file.size(), prefix.size());
        EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), file.begin()));
        EXPECT_TRUE(pngHeader(Bytes(file.begin() + static_cast<long>(prefix.size()), file.end())).valid);

        qelNativeImage loaded = stale();
        // Seeking past the prefix before calling loadFile gives the saved image back.
        EXPECT_TRUE(pngLoadFile(opener, path, loaded, static_cast<long>(prefix.size())));
        expectSameImage(loaded, image);
        // From the start, the prefix is no signature.
        EXPECT_FALSE(pngLoadFile(opener, path, loaded, 0));
    }
}

TEST(qelImagePngJpg, EightBitImagesSaveAsGrayPngsThatTheLoaderRefuses)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.file("gray.png");
    qelImageSaverPNG saver;
    qelImageLoaderPNG loader;
    const Mode::Enum modes[] = {Mode::Rgb, Mode::Grayscale};
    for (Mode::Enum mode : modes)
    {
        SCOPED_TRACE(mode == Mode::Rgb ? "Rgb" : "Grayscale");
        // The same 8-bit pattern is saved under both modes, and both give the same kind of gray
        // file.
        const qelNativeImage image = patterned(8, 7, 9, 3, mode);
        ASSERT_TRUE(saver.save(path.c_str(), image));
        const PngHeader header = pngHeader(readFile(path));
        ASSERT_TRUE(header.valid);
        EXPECT_EQ(7u, header.width);
        EXPECT_EQ(9u, header.height);
        EXPECT_EQ(8, header.bitDepth);
        // Colour type 0 is gray, which getBytesPerPixel maps to 0, so the loader refuses a file
        // that the saver wrote.
        EXPECT_EQ(0, header.colorType);
        qelNativeImage loaded;
        EXPECT_FALSE(loader.load(path.c_str(), loaded));
        if (qeltest::imageMagickInstalled())
        {
            // Each byte is written as one gray level, so ImageMagick's gray dump equals the
            // buffer.
            EXPECT_TRUE(bytesOf(imageMagickRaw(path, "gray")) == bytesOf(image)) << "ImageMagick's gray levels";
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Images the savers refuse, and places they cannot write

namespace
{
// A named recipe for an image that a saver must refuse.
struct RefusedImage
{
    const char* name;
    std::function<void(qelNativeImage&)> make;
};

// Cuts the given number of bytes off the pixel buffer and leaves width, height and depth as they
// were, so the buffer is shorter than those values describe.
void shrink(qelNativeImage& image, uint32 bytes)
{
    qelMemoryBuffer& buffer = image.getImageBuffer();
    // ASSERT inside this helper ends only this function; the caller goes on with the image as it
    // stands.
    ASSERT_TRUE(buffer.reallocate(buffer.getSize() - bytes));
}

// Neither save nor saveFile nor the manager touches the file: an existing one keeps its content, a
// missing one is not made, and a file opened for saveFile stays empty.
void expectRefusedBeforeOpening(const RefusedImage& refused, qelImageSaver& saver,
                                const std::function<bool(std::FILE*, const qelNativeImage&)>& saveFile,
                                const std::string& extension)
{
    SCOPED_TRACE(refused.name);
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    qelNativeImage image;
    // The image is built once per case and then used for every entry point below.
    refused.make(image);
    const std::string existing = dir.file("existing." + extension);
    const Bytes content = {'k', 'e', 'e', 'p', ' ', 'm', 'e'};
    // A file with known content: a refused save must leave these seven bytes unchanged.
    ASSERT_TRUE(writeFile(existing, content));
    EXPECT_FALSE(saver.save(existing.c_str(), image));
    EXPECT_TRUE(readFile(existing) == content);
    // The manager picks the saver from the png or jpg extension and must refuse the image in the
    // same way.
    EXPECT_FALSE(qelImageManager::getInstance().saveImage(existing.c_str(), image));
    EXPECT_TRUE(readFile(existing) == content);

    const std::string missing = dir.file("missing." + extension);
    EXPECT_FALSE(saver.save(missing.c_str(), image));
    EXPECT_FALSE(exists(missing));
    EXPECT_FALSE(qelImageManager::getInstance().saveImage(missing.c_str(), image));
    EXPECT_FALSE(exists(missing));

    for (Opener opener : kOpeners)
    {
        SCOPED_TRACE(openerName(opener));
        // One file per opener, so the two streams never write to the same path.
        const std::string opened = dir.file(std::string("opened-") + openerName(opener) + "." + extension);
        std::FILE* file = openFile(opener, opened, "wb");
        ASSERT_NE(nullptr, file);
        EXPECT_FALSE(saveFile(file, image));
        EXPECT_EQ(0, std::fclose(file));
        // Nothing may reach the stream before the refusal: after closing, the file is still empty.
        EXPECT_TRUE(readFile(opened).empty());
    }
    // A null stream must be refused even with a good 24-bit image, a kind both savers accept
    // elsewhere.
    EXPECT_FALSE(saveFile(nullptr, patterned(24, 2, 2)));
}
} // namespace

TEST(qelImagePngJpg, PngSaverRefusesImagesBeforeOpening)
{
    // The PNG saver accepts 24, 32 and 8 bits, as the round-trip and gray tests show. These cases
    // cover 16 and 4 bits, zero sizes, and buffers shorter than width x height x bytes per pixel.
    const RefusedImage cases[] = {
        {"16 bits", [](qelNativeImage& i) { i = patterned(16, 5, 3); }},
        {"empty", [](qelNativeImage&) {}},
        {"width 0", [](qelNativeImage& i) { ASSERT_TRUE(i.create(Mode::Rgb, 24, 0, 3)); }},
        {"height 0", [](qelNativeImage& i) { ASSERT_TRUE(i.create(Mode::Rgb, 32, 3, 0)); }},
        {"24 bits, buffer a byte short",
         [](qelNativeImage& i) {
             i = patterned(24, 5, 3);
             // 5x3 pixels at 3 bytes need 45 bytes; 44 are left.
             shrink(i, 1);
         }},
        {"32 bits, buffer a pixel short",
         [](qelNativeImage& i) {
             i = patterned(32, 5, 3);
             // 5x3 pixels at 4 bytes need 60 bytes; 56 are left, exactly one pixel short.
             shrink(i, 4);
         }},
        {"8 bits, buffer a row short",
         [](qelNativeImage& i) {
             i = patterned(8, 5, 3);
             // At one byte per pixel, a 5-wide row is 5 bytes, so 10 of the 15 bytes are left.
             shrink(i, 5);
         }},
        {"Rgb of 4 bits", [](qelNativeImage& i) { ASSERT_TRUE(i.create(Mode::Rgb, 4, 5, 3)); }},
    };
    qelImageSaverPNG saver;
    for (const RefusedImage& c : cases)
    {
        expectRefusedBeforeOpening(
            c, saver, [&](std::FILE* f, const qelNativeImage& i) { return saver.saveFile(f, i); }, "png");
    }
}

TEST(qelImagePngJpg, JpgSaverRefusesImagesBeforeOpening)
{
    // Unlike the PNG saver, the JPEG saver also refuses 32 and 8 bits, and it refuses Grayscale
    // mode even at 24 bits.
    const RefusedImage cases[] = {
        {"32 bits", [](qelNativeImage& i) { i = patterned(32, 5, 3); }},
        {"16 bits", [](qelNativeImage& i) { i = patterned(16, 5, 3); }},
        {"8 bits", [](qelNativeImage& i) { i = patterned(8, 5, 3); }},
        {"Grayscale", [](qelNativeImage& i) { i = patterned(24, 5, 3, 0, Mode::Grayscale); }},
        {"empty", [](qelNativeImage&) {}},
        {"width 0", [](qelNativeImage& i) { ASSERT_TRUE(i.create(Mode::Rgb, 24, 0, 3)); }},
        {"height 0", [](qelNativeImage& i) { ASSERT_TRUE(i.create(Mode::Rgb, 24, 3, 0)); }},
        {"buffer a byte short",
         [](qelNativeImage& i) {
             i = patterned(24, 5, 3);
             shrink(i, 1);
         }},
        {"buffer a row short",
         [](qelNativeImage& i) {
             i = patterned(24, 5, 3);
             // 15 bytes are one row of a 5-wide 24-bit image, so 30 of the 45 bytes are left.
             shrink(i, 15);
         }},
        {"Rgb of 4 bits", [](qelNativeImage& i) { ASSERT_TRUE(i.create(Mode::Rgb, 4, 5, 3)); }},
    };
    qelImageSaverJPG saver;
    for (const RefusedImage& c : cases)
    {
        expectRefusedBeforeOpening(
            c, saver, [&](std::FILE* f, const qelNativeImage& i) { return saver.saveFile(f, i); }, "jpg");
    }
}

namespace
{
// One saver at one depth, reachable through its path entry and its stream entry.
struct SaverEntry
{
    const char* name;
    std::function<bool(const char*, const qelNativeImage&)> save;
    std::function<bool(std::FILE*, const qelNativeImage&)> saveFile;
    unsigned char bits;
};

std::vector<SaverEntry> saverEntries()
{
    // Each call builds its own saver object.
    return {
        {"PNG 24", [](const char* p, const qelNativeImage& i) { return qelImageSaverPNG().save(p, i); },
         [](std::FILE* f, const qelNativeImage& i) { return qelImageSaverPNG().saveFile(f, i); }, 24},
        {"PNG 32", [](const char* p, const qelNativeImage& i) { return qelImageSaverPNG().save(p, i); },
         [](std::FILE* f, const qelNativeImage& i) { return qelImageSaverPNG().saveFile(f, i); }, 32},
        {"PNG 8", [](const char* p, const qelNativeImage& i) { return qelImageSaverPNG().save(p, i); },
         [](std::FILE* f, const qelNativeImage& i) { return qelImageSaverPNG().saveFile(f, i); }, 8},
        {"JPG", [](const char* p, const qelNativeImage& i) { return qelImageSaverJPG().save(p, i); },
         [](std::FILE* f, const qelNativeImage& i) { return qelImageSaverJPG().saveFile(f, i); }, 24},
    };
}
} // namespace

TEST(qelImagePngJpg, SaversGiveFalseWhereTheyCannotWrite)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // A small image fits the streams' buffers and fails at the flush or the close; a large noisy one
    // already while the library writes.
    const uint32 sides[] = {1, 300};
    for (const SaverEntry& s : saverEntries())
    {
        for (uint32 side : sides)
        {
            SCOPED_TRACE(std::string(s.name) + ", " + sizeText(side, side));
            const qelNativeImage image = noisy(s.bits, side, side);
            // The directory's own path cannot be opened as a file to write.
            EXPECT_FALSE(s.save(dir.path().c_str(), image));
            // The parent directory does not exist, so opening fails, and the saver must not create
            // that directory.
            EXPECT_FALSE(s.save(dir.file("missing/image.out").c_str(), image));
            EXPECT_FALSE(exists(dir.file("missing")));
            // On Linux, /dev/full opens for writing, but every write to it fails for lack of
            // space.
            EXPECT_FALSE(s.save("/dev/full", image));
            std::FILE* file = std::fopen("/dev/full", "wb");
            ASSERT_NE(nullptr, file);
            // saveFile's result does not include a close, so the failure must already show inside
            // saveFile.
            EXPECT_FALSE(s.saveFile(file, image));
            std::fclose(file);
            // The next test covers the 1x1 image over openCFile.
            if (side > 1)
            {
                file = platform::fs::openCFile("/dev/full", "wb");
                ASSERT_NE(nullptr, file);
                EXPECT_FALSE(s.saveFile(file, image));
                std::fclose(file);
            }
        }
    }
}

// saveFile's final flush must put the bytes into the file, so that a full device shows there. Over
// openCFile's FILE* the flush only moves them into the stand-in's own buffer, which fclose alone
// empties: a small image "saves" to /dev/full and the file is still empty after saveFile.
TEST(qelImagePngJpg, SaveFileOverOpenCFileFlushesToTheFile)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    for (const SaverEntry& s : saverEntries())
    {
        SCOPED_TRACE(s.name);
        // One pixel of noise is small enough to stay in the stream's buffers until a flush.
        const qelNativeImage image = noisy(s.bits, 1, 1);
        std::FILE* file = platform::fs::openCFile("/dev/full", "wb");
        ASSERT_NE(nullptr, file);
        EXPECT_FALSE(s.saveFile(file, image));
        // Closing /dev/full must report the error as well.
        EXPECT_NE(0, std::fclose(file));

        const std::string path = dir.file("flushed.out");
        file = platform::fs::openCFile(path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        // With a real file the save succeeds. The size read before closing must already equal the
        // size of the finished file.
        EXPECT_TRUE(s.saveFile(file, image));
        const size_t flushed = readFile(path).size();
        EXPECT_EQ(0, std::fclose(file));
        EXPECT_EQ(readFile(path).size(), flushed) << "bytes still held back after saveFile";
    }
}

// ---------------------------------------------------------------------------------------------------
// PNG files the loader refuses

TEST(qelImagePngJpg, PngLoaderRefusesOtherFilesAndNothing)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // A real JPEG. Below it is copied under a .png name, so every entry point tries the PNG loader
    // on it.
    const std::string jpeg = dir.file("photo.jpg");
    ASSERT_TRUE(qelImageSaverJPG().save(jpeg.c_str(), patterned(24, 5, 3)));
    const Bytes jpegBytes = readFile(jpeg);
    ASSERT_FALSE(jpegBytes.empty());
    struct Case
    {
        const char* name;
        Bytes content;
    };
    // Each case is something other than a PNG, or the signature with nothing after it.
    const Case cases[] = {
        {"a JPEG file", jpegBytes},
        {"an empty file", {}},
        {"the signature alone", kPngSignature},
        {"a signature with its last byte wrong", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0B}},
        {"a text file", bytesOf(std::string("not a picture, just some words\n"))},
    };
    qelImageLoaderPNG loader;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The .png name makes the manager hand every case to the PNG loader.
        const std::string path = dir.file("file.png");
        ASSERT_TRUE(writeFile(path, c.content));
        qelNativeImage image;
        EXPECT_FALSE(loader.load(path.c_str(), image));
        EXPECT_FALSE(qelImageManager::getInstance().loadImage(path.c_str(), image));
        for (Opener opener : kOpeners)
        {
            SCOPED_TRACE(openerName(opener));
            EXPECT_FALSE(pngLoadFile(opener, path, image));
        }
    }
    qelNativeImage image;
    // A missing file, a directory and a null stream are refused as well.
    EXPECT_FALSE(loader.load(dir.file("missing.png").c_str(), image));
    EXPECT_FALSE(loader.load(dir.path().c_str(), image));
    EXPECT_FALSE(loader.loadFile(nullptr, image));
}

TEST(qelImagePngJpg, TruncatedOrDamagedPngsNeverLoadWrongPixels)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string source = dir.file("source.png");
    const std::string path = dir.file("cut.png");
    qelImageLoaderPNG loader;
    const unsigned char depths[] = {24, 32};
    for (unsigned char bits : depths)
    {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        // The seed is the depth, so the two depths write different bytes.
        const qelNativeImage image = patterned(bits, 37, 23, bits);
        ASSERT_TRUE(qelImageSaverPNG().save(source.c_str(), image));
        const Bytes file = readFile(source);
        const std::vector<Chunk> chunks = pngChunks(file);
        // The saver's first IDAT chunk and its IEND chunk provide the cut points.
        const Chunk* idat = findChunk(chunks, "IDAT");
        const Chunk* iend = findChunk(chunks, "IEND");
        ASSERT_NE(nullptr, idat);
        ASSERT_NE(nullptr, iend);
        // The data must be long enough that a cut halfway through leaves part of it.
        ASSERT_GT(idat->length, 20u);
        // idatData skips IDAT's length and type. idatEnd also skips its data and its 4-byte CRC,
        // so it is the first byte after the chunk.
        const size_t idatData = idat->start + 8;
        const size_t idatEnd = idatData + idat->length + 4;
        struct Cut
        {
            std::string name;
            size_t size;
            bool mustFail;
        };
        const Cut cuts[] = {
            {"within the signature", 3, true},
            {"after the signature", 8, true},
            {"within IHDR", 21, true},
            {"after IHDR", 33, true},
            {"within the IDAT header", idat->start + 5, true},
            {"at the start of the IDAT data", idatData, true},
            {"within the IDAT data", idatData + idat->length / 2, true},
            {"a byte into the IDAT data", idatData + 1, true},
            // Whether the image was read whole before the cut decides these.
            {"within the IDAT checksum", idatEnd - 2, false},
            {"before IEND", iend->start, false},
            {"within IEND", file.size() - 3, false},
            {"whole", file.size(), false},
        };
        for (const Cut& cut : cuts)
        {
            SCOPED_TRACE(cut.name + " (" + std::to_string(cut.size) + " of " + std::to_string(file.size()) + ")");
            ASSERT_LE(cut.size, file.size());
            // The file is rewritten at each cut length from the same saved bytes.
            ASSERT_TRUE(writeFile(path, Bytes(file.begin(), file.begin() + static_cast<long>(cut.size))));
            qelNativeImage loaded = stale();
            // With stale() as the target, a partial load would leave a size or pixels that differ
            // from the saved image.
            const bool ok = loader.load(path.c_str(), loaded);
            if (cut.mustFail)
            {
                EXPECT_FALSE(ok);
            }
            // Whether or not a cut is required to fail, any load reported as a success must give
            // exactly the saved image.
            if (ok)
            {
                expectSameImage(loaded, image);
            }
            // The whole file must load. The late cuts, whose mustFail is false, may go either way.
            if (cut.size == file.size())
            {
                EXPECT_TRUE(ok);
            }
        }

        // Checksums that do not match the data.
        struct Damage
        {
            const char* name;
            size_t at;
        };
        // Each damage XORs one byte with 0x5A, which always changes it. Offset 29 is IHDR's first
        // CRC byte, after 8 signature bytes, 8 length and type bytes and 13 data bytes; offset 19
        // is the lowest byte of the width.
        const Damage damages[] = {
            {"IDAT checksum", idatEnd - 1},
            {"IDAT data", idatData + idat->length / 2},
            {"IHDR checksum", 8 + 8 + 13},
            {"IHDR width", 16 + 3},
        };
        for (const Damage& damage : damages)
        {
            SCOPED_TRACE(damage.name);
            Bytes damaged = file;
            damaged.at(damage.at) ^= 0x5A;
            ASSERT_TRUE(writeFile(path, damaged));
            qelNativeImage loaded = stale();
            // Every damaged file leaves the data and its CRC out of step, so each one must be
            // refused.
            EXPECT_FALSE(loader.load(path.c_str(), loaded));
        }
    }
}

// A PNG written here byte by byte, so a failure can be placed at an exact spot of a file whose
// checksums are all right: libpng and zlib then go as far as that spot before giving up.
uint32 crc32Of(const Bytes& data, size_t from, size_t count)
{
    // The CRC-32 that the PNG standard puts after each chunk, computed bit by bit: start at all
    // ones, shift each byte in against the reflected polynomial, and invert at the end.
    uint32 crc = 0xFFFFFFFFu;
    for (size_t i = from; i < from + count; ++i)
    {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
        {
            // 0u - (crc & 1) is all ones when the low bit is set and zero when it is not, so the
            // polynomial is applied without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void putBig32(Bytes& out, uint32 value)
{
    // Writes the high byte first, as PNG stores every length and CRC.
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        out.push_back(static_cast<unsigned char>(value >> shift));
    }
}

// Appends the length, the type, the data and the CRC. The CRC covers the type and the data but not
// the length.
void putChunk(Bytes& out, const std::string& type, const Bytes& data, bool rightCrc = true)
{
    putBig32(out, static_cast<uint32>(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    // A wrong CRC differs from the right one only in its lowest bit.
    putBig32(out, crc32Of(out, typeAt, 4 + data.size()) ^ (rightCrc ? 0u : 1u));
}

// The knobs of the hand-made file. With the defaults it is a valid 6x5 RGB image.
struct HandMadePng
{
    uint32 width = 6;
    uint32 height = 5;
    unsigned char colorType = 2;
    unsigned char compression = 0; // IHDR's compression method; only 0 is defined
    bool headerCrcRight = true;
    int badFilterRow = -1;      // this row's filter byte is 9, which no filter has
    int badBlockRow = -1;       // this row's deflate block has the reserved block type
    uint32 rowsStored = 5;      // rows in the zlib stream; fewer leaves it unfinished
    std::string chunkAfterData; // an empty chunk of this type between IDAT and IEND
    bool iendCrcRight = true;
    bool withIend = true;

    // At 6 pixels wide a row is 18 bytes for RGB and 24 for RGBA.
    uint32 rowBytes() const { return width * (colorType == 6 ? 4u : 3u); }

    // The pixels the file holds, top row first.
    Bytes pixels() const
    {
        Bytes out(static_cast<size_t>(rowBytes()) * height);
        for (size_t i = 0; i < out.size(); ++i)
        {
            // Each byte is i * 29 + 7, unrelated to patterned, so any wrong row or channel order
            // shows.
            out[i] = static_cast<unsigned char>(i * 29 + 7);
        }
        return out;
    }

    Bytes file() const
    {
        Bytes out = kPngSignature;
        Bytes header;
        putBig32(header, width);
        putBig32(header, height);
        // The five bytes are bit depth 8, the colour type, the compression method, filter method 0
        // and interlace 0.
        header.insert(header.end(), {8, colorType, compression, 0, 0});
        putChunk(out, "IHDR", header, headerCrcRight);
        // One stored deflate block per row, each scanline filter 0 (none) then its bytes.
        const Bytes image = pixels();
        // A zlib header for deflate with a 32K window. Its check bits make 0x78 * 256 + 0x01 =
        // 30721 = 31 * 991, divisible by 31 as zlib requires.
        Bytes stream = {0x78, 0x01};
        uint32 a = 1;
        uint32 b = 0;
        for (uint32 y = 0; y < rowsStored; ++y)
        {
            // A scanline is its filter byte followed by rowBytes pixel bytes: 19 bytes for a
            // 6-wide RGB row, 25 for RGBA.
            Bytes line = {static_cast<unsigned char>(static_cast<int>(y) == badFilterRow ? 9 : 0)};
            line.insert(line.end(), image.begin() + static_cast<long>(y * rowBytes()),
                        image.begin() + static_cast<long>((y + 1) * rowBytes()));
            // Only the block of the image's last row carries the final bit. When fewer rows are
            // stored, no block is final and the stream stays open.
            const bool last = y + 1 == height;
            // 1 is a final stored block, 0 a stored block that is not final, and 0x06 sets block
            // type 11 with the final bit clear.
            stream.push_back(static_cast<unsigned char>(static_cast<int>(y) == badBlockRow ? 0x06 : (last ? 1 : 0)));
            const uint32 length = static_cast<uint32>(line.size());
            // A stored block carries LEN and its ones' complement NLEN, both little-endian. A
            // 19-byte line gives 13 00 EC FF.
            stream.insert(stream.end(),
                          {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                           static_cast<unsigned char>(~length), static_cast<unsigned char>(~length >> 8)});
            stream.insert(stream.end(), line.begin(), line.end());
            // Adler-32 over the uncompressed bytes, filter bytes included: a starts at 1 and b at
            // 0, both kept modulo 65521.
            for (unsigned char c : line)
            {
                a = (a + c) % 65521u;
                b = (b + a) % 65521u;
            }
        }
        // The checksum follows only a complete stream, written as b then a, big-endian.
        if (rowsStored == height)
        {
            putBig32(stream, b << 16 | a);
        }
        // All the rows go into a single IDAT chunk.
        putChunk(out, "IDAT", stream);
        if (!chunkAfterData.empty())
        {
            // An extra chunk with no data, placed after the image data.
            putChunk(out, chunkAfterData, {});
        }
        if (withIend)
        {
            putChunk(out, "IEND", {}, iendCrcRight);
        }
        return out;
    }
};

// Whatever stops a load, and wherever: false, no memory left behind (the leak checker of the
// sanitizer build watches), and the image untouched, or created at the file's size but not filled
// once the header was read.
TEST(qelImagePngJpg, PngsFailingAtAnyPointLoadAsFailures)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.file("made.png");
    struct Case
    {
        const char* name;
        std::function<void(HandMadePng&)> change;
        bool headerRead; // whether the failure comes after the header
        bool loads;
    };
    const Case cases[] = {
        {"whole", [](HandMadePng&) {}, true, true},
        {"header: an unknown compression method", [](HandMadePng& p) { p.compression = 1; }, false, false},
        {"header: a wrong IHDR checksum", [](HandMadePng& p) { p.headerCrcRight = false; }, false, false},
        {"first row: an unknown filter", [](HandMadePng& p) { p.badFilterRow = 0; }, true, false},
        {"first row: a broken deflate block", [](HandMadePng& p) { p.badBlockRow = 0; }, true, false},
        {"middle row: an unknown filter", [](HandMadePng& p) { p.badFilterRow = 2; }, true, false},
        {"middle row: a broken deflate block", [](HandMadePng& p) { p.badBlockRow = 2; }, true, false},
        {"last row: an unknown filter", [](HandMadePng& p) { p.badFilterRow = 4; }, true, false},
        {"last row: the image data ends before it", [](HandMadePng& p) { p.rowsStored = 4; }, true, false},
        {"after the image data: a second IHDR", [](HandMadePng& p) { p.chunkAfterData = "IHDR"; }, true, false},
        {"after the image data: a wrong IEND checksum", [](HandMadePng& p) { p.iendCrcRight = false; }, true, false},
        {"after the image data: no IEND", [](HandMadePng& p) { p.withIend = false; }, true, false},
    };
    const unsigned char colorTypes[] = {2, 6};
    qelImageLoaderPNG loader;
    for (unsigned char colorType : colorTypes)
    {
        SCOPED_TRACE(colorType == 2 ? "RGB" : "RGBA");
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            HandMadePng png;
            png.colorType = colorType;
            c.change(png);
            // The same file serves both openers.
            ASSERT_TRUE(writeFile(path, png.file()));
            const unsigned char bits = colorType == 2 ? 24 : 32;
            for (Opener opener : kOpeners)
            {
                SCOPED_TRACE(openerName(opener));
                qelNativeImage loaded = stale();
                const bool ok = pngLoadFile(opener, path, loaded);
                EXPECT_EQ(c.loads, ok);
                if (ok)
                {
                    // On success the pixels must be exactly the hand-made ones; only the whole
                    // case gets here.
                    expectImage(loaded, bits, png.width, png.height, png.pixels());
                    continue;
                }
                // Untouched means equal to a freshly made stale image.
                const bool untouched = loaded == stale();
                // Once the header is read, the loader may have created the image at the file's
                // size and depth; its pixels are then not checked.
                const bool created = loaded.getWidth() == png.width && loaded.getHeight() == png.height &&
                                     loaded.getBitsPerPixel() == bits;
                // Neither untouched nor created means a failed load changed the target in some
                // other way, and the message shows the size it was left with.
                EXPECT_TRUE(untouched || (c.headerRead && created)) << sizeText(loaded.getWidth(), loaded.getHeight());
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// The JFIF header test

TEST(qelImagePngJpg, CheckHeaderOfBytes)
{
    // The exact 20 bytes pass.
    EXPECT_TRUE(qelImageLoaderJPG::checkHeader(jfifHeader().data(), 20));
    struct Case
    {
        std::string name;
        std::function<void(Bytes&)> change;
        bool expected;
    };
    // Each case changes one copy of the header and states the expected result.
    std::vector<Case> cases = {
        {"longer data", [](Bytes& b) { b.resize(64, 0xEE); }, true},
        {"19 bytes", [](Bytes& b) { b.resize(19); }, false},
        {"version 1.02", [](Bytes& b) { b[12] = 0x02; }, false},
        {"version 1.00", [](Bytes& b) { b[12] = 0x00; }, false},
        {"version 2.01", [](Bytes& b) { b[11] = 0x02; }, false},
        {"Exif", [](Bytes& b) { b[3] = 0xE1; }, false},
        {"thumbnail width 1", [](Bytes& b) { b[18] = 1; }, false},
        {"thumbnail height 1", [](Bytes& b) { b[19] = 1; }, false},
        {"thumbnail 255 x 255", [](Bytes& b) { b[18] = b[19] = 255; }, false},
        {"segment length 17", [](Bytes& b) { b[5] = 0x11; }, false},
        {"JFXX",
         [](Bytes& b) {
             b[8] = 'X';
             b[9] = 'X';
         },
         false},
        {"lower-case jfif", [](Bytes& b) { b[6] = 'j'; }, false},
    };
    // Every byte of the fixed start matters.
    for (size_t i = 0; i < 13; ++i)
    {
        cases.push_back({"byte " + std::to_string(i) + " changed", [i](Bytes& b) { b[i] ^= 0x01; }, false});
        // A byte that is already zero, such as the length's high byte at 4 or the NUL after "JFIF"
        // at 10, is set to 0xFF instead, so the byte always changes.
        cases.push_back({"byte " + std::to_string(i) + " zero", [i](Bytes& b) { b[i] = b[i] == 0 ? 0xFF : 0; }, false});
    }
    // Density unit and densities may hold anything.
    const unsigned char fills[] = {0x00, 0x01, 0x02, 0x48, 0x7F, 0x80, 0xFF};
    for (unsigned char fill : fills)
    {
        for (size_t i = 13; i < 18; ++i)
        {
            cases.push_back(
                {"density byte " + std::to_string(i) + " = " + hex(fill), [i, fill](Bytes& b) { b[i] = fill; }, true});
        }
        cases.push_back({"all density bytes = " + hex(fill),
                         [fill](Bytes& b) { std::fill(b.begin() + 13, b.begin() + 18, fill); }, true});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes data = jfifHeader();
        c.change(data);
        EXPECT_EQ(c.expected, qelImageLoaderJPG::checkHeader(data.data(), static_cast<uint32>(data.size())));
    }
    // Sizes below 20 are false even over a valid start.
    const Bytes valid = jfifHeader();
    // Below 20 the buffer still holds 20 readable bytes: the valid start followed by zeros. At 19
    // those bytes equal the full valid header, because its byte 19 is zero, so only the size
    // argument makes the result false.
    for (uint32 size = 0; size < 20; ++size)
    {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        Bytes data(valid.begin(), valid.begin() + size);
        data.resize(20, 0);
        EXPECT_FALSE(qelImageLoaderJPG::checkHeader(data.data(), size));
    }
    // A null pointer is refused, with or without a length.
    EXPECT_FALSE(qelImageLoaderJPG::checkHeader(nullptr, 20));
    EXPECT_FALSE(qelImageLoaderJPG::checkHeader(nullptr, 0));
}

TEST(qelImagePngJpg, CheckHeaderOfAFileReadsFromItsPositionAndRewinds)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.file("header.jpg");
    const Bytes header = jfifHeader();
    // The valid header with its APP0 marker turned into APP1.
    Bytes exif = header;
    exif[3] = 0xE1;
    const Bytes junk = {'a', 'b', 'c', 'd', 'e', 'f', 'g'};
    struct Case
    {
        const char* name;
        Bytes content;
        long position;
        bool expected;
    };
    std::vector<Case> cases = {
        {"header", header, 0, true},
        {"header and more", header, 0, true},
        {"Exif", exif, 0, false},
        {"19 bytes", Bytes(header.begin(), header.begin() + 19), 0, false},
        {"1 byte", Bytes(header.begin(), header.begin() + 1), 0, false},
        {"empty", {}, 0, false},
        {"header after junk, read from the header", junk, static_cast<long>(junk.size()), true},
        {"header after junk, read from the start", junk, 0, false},
        {"header read from its second byte", header, 1, false},
        {"at the end of the file", header, 20, false},
    };
    // Case 1 is the header followed by 280 bytes of 0x42.
    cases[1].content.resize(300, 0x42);
    // Cases 6 and 7 get the header after the seven junk bytes. Case 6 starts reading at the header
    // and is accepted; case 7 starts at the junk and is refused.
    for (size_t i : {6u, 7u})
    {
        cases[i].content.insert(cases[i].content.end(), header.begin(), header.end());
    }
    for (const Case& c : cases)
    {
        for (Opener opener : kOpeners)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + openerName(opener));
            // Each case is written once per opener, so each stream opens a fresh file.
            ASSERT_TRUE(writeFile(path, c.content));
            std::FILE* file = openFile(opener, path, "rb");
            ASSERT_NE(nullptr, file);
            // The position before the call, for example 7 bytes past the junk, or 20 at the end of
            // a 20-byte file.
            ASSERT_EQ(0, std::fseek(file, c.position, SEEK_SET));
            EXPECT_EQ(c.expected, qelImageLoaderJPG::checkHeader(file));
            // Back at the file's start, whatever the position before.
            EXPECT_EQ(0L, std::ftell(file));
            // fgetc gives the first byte as an unsigned char value, the same as content[0] after
            // promotion, or EOF for an empty file. So the stream reads again from the start.
            EXPECT_EQ(c.content.empty() ? EOF : c.content[0], std::fgetc(file));
            std::fclose(file);
        }
    }
    // The cast selects the FILE* overload over the byte-pointer one.
    EXPECT_FALSE(qelImageLoaderJPG::checkHeader(static_cast<std::FILE*>(nullptr)));
}

// ---------------------------------------------------------------------------------------------------
// JPEG saving and loading

TEST(qelImagePngJpg, JpgRoundTripsThroughEveryEntry)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.file("round.jpg");
    qelImageSaverJPG saver;
    qelImageLoaderJPG loader;
    // 21x13 is no whole number of the 8-pixel blocks that JPEG codes.
    const qelNativeImage image = smooth(21, 13);
    ASSERT_TRUE(saver.save(path.c_str(), image));
    // The file that save writes is the reference, and the stream entry must match it byte for
    // byte.
    const Bytes reference = readFile(path);
    qelNativeImage decoded;
    // The first decode, not the source, is the expected image below, since JPEG is lossy.
    ASSERT_TRUE(loader.load(path.c_str(), decoded));
    EXPECT_EQ(21u, decoded.getWidth());
    EXPECT_EQ(13u, decoded.getHeight());
    EXPECT_EQ(24, decoded.getBitsPerPixel());
    for (Opener opener : kOpeners)
    {
        SCOPED_TRACE(openerName(opener));
        // The encoder is deterministic: every entry writes the same file, decoded the same.
        ASSERT_TRUE(saveFileWith([&](std::FILE* f) { return saver.saveFile(f, image); }, opener, path));
        EXPECT_TRUE(readFile(path) == reference);
        qelNativeImage loaded = stale();
        ASSERT_TRUE(jpgLoadFile(opener, path, loaded));
        expectSameImage(loaded, decoded);

        // Both work from the file's current position.
        const Bytes prefix = {0xFF, 0xD8, 'j', 'u', 'n', 'k'};
        ASSERT_TRUE(saveFileWith([&](std::FILE* f) { return saver.saveFile(f, image); }, opener, path, prefix));
        Bytes expected = prefix;
        expected.insert(expected.end(), reference.begin(), reference.end());
        // saveFile writes at the stream's position: the file is the prefix followed by the
        // unchanged reference bytes.
        EXPECT_TRUE(readFile(path) == expected);
        loaded = stale();
        ASSERT_TRUE(jpgLoadFile(opener, path, loaded, static_cast<long>(prefix.size())));
        expectSameImage(loaded, decoded);
        EXPECT_FALSE(jpgLoadFile(opener, path, loaded, 0));
    }
}

TEST(qelImagePngJpg, JpgSavesBaselineFilesCloseToTheSource)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The sizes are 1x1, small odd sizes, 64x48 (a whole number of 16-pixel blocks) and 33x17 (one
    // pixel past such a number each way).
    const uint32 sizes[][2] = {{1, 1}, {5, 3}, {7, 9}, {64, 48}, {33, 17}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(sizeText(size[0], size[1]));
        const std::string path = dir.file("smooth.jpg");
        const qelNativeImage image = smooth(size[0], size[1]);
        ASSERT_TRUE(qelImageSaverJPG().save(path.c_str(), image));
        // The first frame of the saved file must be baseline C0, with three components, at the
        // image's size.
        const JpegFrame frame = jpegFrame(readFile(path));
        EXPECT_EQ(0xC0, frame.marker) << "baseline, not " << hex(frame.marker);
        EXPECT_EQ(3, frame.components);
        EXPECT_EQ(size[0], frame.width);
        EXPECT_EQ(size[1], frame.height);
        qelNativeImage loaded = stale();
        ASSERT_TRUE(qelImageLoaderJPG().load(path.c_str(), loaded));
        ASSERT_EQ(24, loaded.getBitsPerPixel());
        ASSERT_EQ(size[0], loaded.getWidth());
        ASSERT_EQ(size[1], loaded.getHeight());
        const Bytes expected = bytesOf(image);
        const Bytes actual = bytesOf(loaded);
        // The largest difference in any single byte of the whole buffer.
        int worst = 0;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            worst = std::max(worst, std::abs(int(actual[i]) - int(expected[i])));
        }
        // Every quantisation step is 1; what is left is the colour conversion's rounding and the halved
        // chroma, 3 levels here. A swapped channel, a shifted row or a lower quality goes far past 4.
        EXPECT_LE(worst, 4) << "levels away from the source at worst";
    }
}

TEST(qelImagePngJpg, DamagedJpegsAreRefused)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string source = dir.file("source.jpg");
    // 64x48 pixels of pattern give the scan data of more than 200 bytes that the assertion below
    // requires.
    ASSERT_TRUE(qelImageSaverJPG().save(source.c_str(), patterned(24, 64, 48, 5)));
    const Bytes file = readFile(source);
    const JpegFrame frame = jpegFrame(file);
    ASSERT_GT(frame.scanStart, 0u);
    ASSERT_GT(file.size(), frame.scanStart + 200);
    // Halfway between the scan's start and the file's end, inside the entropy-coded data.
    const size_t middle = (frame.scanStart + file.size()) / 2;
    const std::string png = dir.file("picture.png");
    ASSERT_TRUE(qelImageSaverPNG().save(png.c_str(), patterned(24, 5, 3)));

    struct Case
    {
        std::string name;
        Bytes content;
    };
    std::vector<Case> cases = {
        {"cut in half", Bytes(file.begin(), file.begin() + static_cast<long>(file.size() / 2))},
        {"cut before its end marker", Bytes(file.begin(), file.end() - 2)},
        {"cut at the scan", Bytes(file.begin(), file.begin() + static_cast<long>(frame.scanStart))},
        {"cut within the headers", Bytes(file.begin(), file.begin() + 100)},
        {"the start-of-image marker alone", {0xFF, 0xD8}},
        {"empty", {}},
        {"a PNG file", readFile(png)},
    };
    // An end-of-image marker in the middle of the scan data.
    Bytes ended = file;
    // Two bytes inside the scan are overwritten with FF D9, the end-of-image marker.
    ended[middle] = 0xFF;
    ended[middle + 1] = 0xD9;
    cases.push_back({"end marker in the scan", ended});
    Bytes restart = file;
    // FF D3, a restart marker, is placed inside the scan.
    restart[middle] = 0xFF;
    restart[middle + 1] = 0xD3;
    cases.push_back({"restart marker in the scan", restart});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("damaged.jpg");
        ASSERT_TRUE(writeFile(path, c.content));
        qelNativeImage image;
        // Each case is refused by path, by the manager and through both openers.
        EXPECT_FALSE(qelImageLoaderJPG().load(path.c_str(), image));
        EXPECT_FALSE(qelImageManager::getInstance().loadImage(path.c_str(), image));
        for (Opener opener : kOpeners)
        {
            SCOPED_TRACE(openerName(opener));
            EXPECT_FALSE(jpgLoadFile(opener, path, image));
        }
    }
    qelNativeImage image;
    EXPECT_FALSE(qelImageLoaderJPG().load(dir.file("missing.jpg").c_str(), image));
    EXPECT_FALSE(qelImageLoaderJPG().load(dir.path().c_str(), image));
    EXPECT_FALSE(qelImageLoaderJPG().loadFile(nullptr, image));
    // The original still loads: nothing above left the library in a bad state.
    EXPECT_TRUE(qelImageLoaderJPG().load(source.c_str(), image));
}

TEST(qelImagePngJpg, JpegScanDataOverwrittenWithNoiseNeverCrashes)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.file("noise.jpg");
    const qelNativeImage source = patterned(24, 64, 48, 6);
    ASSERT_TRUE(qelImageSaverJPG().save(path.c_str(), source));
    const Bytes file = readFile(path);
    qelNativeImage clean;
    ASSERT_TRUE(qelImageLoaderJPG().load(path.c_str(), clean));
    const JpegFrame frame = jpegFrame(file);
    ASSERT_GT(frame.scanStart, 0u);
    // The scan bytes run from scanStart to just before the final two-byte end marker.
    const size_t scanBytes = file.size() - 2 - frame.scanStart;
    // The generator starts from a fixed state, so every run of the test damages the same places
    // with the same bytes.
    uint32 state = 12345;
    int refused = 0;
    const int runs = 40;
    for (int run = 0; run < runs; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        Bytes damaged = file;
        state = state * 1103515245u + 12345u;
        // The start is drawn from the first scanBytes - 40 positions, so the 32 bytes written
        // always end before the end marker.
        const size_t at = frame.scanStart + (state >> 8) % (scanBytes - 40);
        for (size_t i = 0; i < 32; ++i)
        {
            state = state * 1103515245u + 12345u;
            damaged[at + i] = static_cast<unsigned char>(state >> 16);
        }
        ASSERT_TRUE(writeFile(path, damaged));
        qelNativeImage image;
        const bool loaded = qelImageLoaderJPG().load(path.c_str(), image);
        refused += loaded ? 0 : 1;
        // A load that succeeds must still give the full image: 64 * 48 * 3 = 9216 bytes.
        if (loaded)
        {
            EXPECT_EQ(64u, image.getWidth());
            EXPECT_EQ(48u, image.getHeight());
            EXPECT_EQ(64u * 48u * 3u, image.getImageBuffer().getSize());
        }
    }
    // Noise that makes the decoder stop short of the scan's end only draws libjpeg's "extraneous
    // bytes" warning, which the loader accepts (the same warning as padding before a marker), so
    // not every run is refused; the rest run out of data or hit bad codes.
    EXPECT_GT(refused, 0);
    // The count is written to the test report as a property.
    RecordProperty("refused", refused);
}

// ---------------------------------------------------------------------------------------------------
// The manager's choice by extension

TEST(qelImagePngJpg, ManagerHandsPngJpgAndJpegToThesePlugins)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    qelImageManager& manager = qelImageManager::getInstance();
    const qelNativeImage image = smooth(9, 7);
    struct Case
    {
        const char* name;
        bool handled;
        bool jpeg;
    };
    // Only lower-case extensions belong to these plug-ins; upper- or mixed-case names are handled
    // by none.
    const Case cases[] = {
        {"a.jpg", true, true},   {"a.jpeg", true, true},   {"a.png", true, false},
        {"a.JPG", false, false}, {"a.Jpeg", false, false}, {"a.PNG", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        // For an unhandled name, saveImage returns false and leaves no file.
        EXPECT_EQ(c.handled, manager.saveImage(path.c_str(), image));
        EXPECT_EQ(c.handled, exists(path));
        if (!c.handled)
        {
            // A file that the plug-ins would read is still not theirs under that name.
            ASSERT_TRUE(qelImageSaverJPG().save(path.c_str(), image));
            qelNativeImage loaded;
            EXPECT_FALSE(manager.loadImage(path.c_str(), loaded));
            continue;
        }
        const Bytes file = readFile(path);
        if (c.jpeg)
        {
            // For both jpg and jpeg names, the manager must have written a baseline JPEG.
            EXPECT_EQ(0xC0, jpegFrame(file).marker);
        }
        else
        {
            EXPECT_TRUE(pngHeader(file).valid);
        }
        qelNativeImage loaded;
        ASSERT_TRUE(manager.loadImage(path.c_str(), loaded));
        EXPECT_EQ(9u, loaded.getWidth());
        EXPECT_EQ(7u, loaded.getHeight());
        // Only the PNG is lossless, so only its pixels must match; for the JPEG just the size is
        // checked.
        if (!c.jpeg)
        {
            expectSameImage(loaded, image);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// ImageMagick as the independent writer and reader

namespace
{
// Raw 8-bit pixels of the given channel count, as ImageMagick reads them with -size and -depth 8.
Bytes rawPixels(uint32 width, uint32 height, uint32 channels, uint32 seed)
{
    // Each byte is i * 53 + seed * 29 + 7, so the same size, channel count and seed always give
    // the same bytes.
    Bytes pixels(static_cast<size_t>(width) * height * channels);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        pixels[i] = static_cast<unsigned char>(i * 53 + seed * 29 + 7);
    }
    return pixels;
}

const char* rawFormat(uint32 channels)
{
    // Any channel count other than 1 or 3 maps to "rgba".
    return channels == 1 ? "gray" : channels == 3 ? "rgb" : "rgba";
}
} // namespace

TEST(qelImagePngJpg, ImageMagickPngsLoadToItsOwnPixelsOrAreRefused)
{
    SKIP_WITHOUT_IMAGEMAGICK();
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    struct Case
    {
        const char* name;
        uint32 channels; // of the raw input
        std::vector<std::string> options;
        const char* output; // prefix of the written file's name
        int colorType;
        int bitDepth;
        int interlace;
        unsigned char loadsAs; // bits per pixel, 0 when refused
    };
    // RGB and RGBA at 8 bits load, interlaced or not. Palette, gray, gray with alpha and 16-bit
    // files are refused.
    const Case cases[] = {
        {"RGB", 3, {}, "PNG24:", 2, 8, 0, 24},
        {"RGBA", 4, {}, "PNG32:", 6, 8, 0, 32},
        {"RGB interlaced", 3, {"-interlace", "PNG"}, "PNG24:", 2, 8, 1, 24},
        {"RGBA interlaced", 4, {"-interlace", "Line"}, "PNG32:", 6, 8, 1, 32},
        {"palette", 3, {}, "PNG8:", 3, 8, 0, 0},
        {"gray", 1, {"-define", "png:color-type=0"}, "PNG:", 0, 8, 0, 0},
        {"gray and alpha", 4, {"-colorspace", "Gray", "-define", "png:color-type=4"}, "PNG:", 4, 8, 0, 0},
        {"16-bit RGB", 3, {"-depth", "16"}, "PNG48:", 2, 16, 0, 0},
        {"16-bit RGBA", 4, {"-depth", "16"}, "PNG64:", 6, 16, 0, 0},
        {"16-bit RGB interlaced", 3, {"-depth", "16", "-interlace", "PNG"}, "PNG48:", 2, 16, 1, 0},
    };
    const uint32 sizes[][2] = {{1, 1}, {7, 9}, {13, 5}};
    qelImageLoaderPNG loader;
    for (const auto& size : sizes)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + sizeText(size[0], size[1]));
            // The seed is the width plus the channel count and ignores the options, so a plain
            // case and its interlaced twin get the same raw input.
            const Bytes raw = rawPixels(size[0], size[1], c.channels, size[0] + c.channels);
            const std::string rawPath = dir.file("pixels.raw");
            const std::string path = dir.file("made.png");
            ASSERT_TRUE(writeFile(rawPath, raw));
            // -size and -depth 8 tell convert how to read the headerless input; the case's options
            // and the output path come after it.
            std::vector<std::string> arguments = {"-size", sizeText(size[0], size[1]), "-depth", "8",
                                                  std::string(rawFormat(c.channels)) + ":" + rawPath};
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            arguments.push_back(c.output + path);
            ASSERT_TRUE(qeltest::runConvert(arguments));
            // ImageMagick may choose another kind than asked for: the file must be the one wanted.
            const PngHeader header = pngHeader(readFile(path));
            ASSERT_TRUE(header.valid);
            EXPECT_EQ(size[0], header.width);
            EXPECT_EQ(size[1], header.height);
            // ASSERT stops a case whose file is of another kind, so the wrong file is never
            // tested.
            ASSERT_EQ(c.colorType, header.colorType);
            ASSERT_EQ(c.bitDepth, header.bitDepth);
            ASSERT_EQ(c.interlace, header.interlace);

            // Plain and interlaced cases of one channel count get the same raw pixels: twins load alike.
            qelNativeImage loaded = stale();
            const bool ok = loader.load(path.c_str(), loaded);
            EXPECT_EQ(c.loadsAs != 0, ok);
            if (ok)
            {
                // ImageMagick's own reading of the file is the expected image.
                const Bytes dump = bytesOf(imageMagickRaw(path, c.loadsAs == 24 ? "rgb" : "rgba"));
                expectImage(loaded, c.loadsAs, size[0], size[1], dump);
                // And both are the pixels ImageMagick was given.
                EXPECT_TRUE(dump == raw);
            }
        }
    }
}

TEST(qelImagePngJpg, ImageMagickReadsThePixelsOurPngsHold)
{
    SKIP_WITHOUT_IMAGEMAGICK();
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.file("ours.png");
    struct Case
    {
        unsigned char bits;
        Mode::Enum mode;
        const char* format;
    };
    // At 8 bits, either mode must read back as one gray level per byte.
    const Case cases[] = {
        {24, Mode::Rgb, "rgb"}, {32, Mode::Rgb, "rgba"}, {8, Mode::Rgb, "gray"}, {8, Mode::Grayscale, "gray"}};
    // 40x2 adds rows much longer than the image is tall.
    const uint32 sizes[][2] = {{1, 1}, {5, 3}, {7, 9}, {40, 2}};
    for (const Case& c : cases)
    {
        for (const auto& size : sizes)
        {
            SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.bits) + ", " + sizeText(size[0], size[1]));
            const qelNativeImage image = patterned(c.bits, size[0], size[1], size[1], c.mode);
            ASSERT_TRUE(qelImageSaverPNG().save(path.c_str(), image));
            // ImageMagick's raw dump must equal the saved buffer exactly, since PNG is lossless.
            EXPECT_TRUE(bytesOf(imageMagickRaw(path, c.format)) == bytesOf(image));
        }
    }
}

TEST(qelImagePngJpg, ImageMagickJpegsLoadToItsOwnDecodeOrAreRefused)
{
    SKIP_WITHOUT_IMAGEMAGICK();
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    struct Case
    {
        const char* name;
        uint32 channels;
        std::vector<std::string> options;
        int marker;
        int components;
        bool accepted;
    };
    // Baseline and progressive files, with chroma subsampled or not, and gray made from gray or
    // from colour input, are all accepted. A four-component CMYK file is refused.
    const Case cases[] = {
        {"RGB, quality 75", 3, {"-quality", "75"}, 0xC0, 3, true},
        {"RGB, quality 95", 3, {"-quality", "95"}, 0xC0, 3, true},
        {"RGB, 4:2:2", 3, {"-quality", "85", "-sampling-factor", "2x1"}, 0xC0, 3, true},
        {"RGB, 4:4:4", 3, {"-quality", "85", "-sampling-factor", "1x1"}, 0xC0, 3, true},
        {"progressive (Plane)", 3, {"-quality", "80", "-interlace", "Plane"}, 0xC2, 3, true},
        {"progressive (JPEG)", 3, {"-quality", "90", "-interlace", "JPEG"}, 0xC2, 3, true},
        {"gray", 1, {"-quality", "80"}, 0xC0, 1, true},
        {"gray from colour", 3, {"-quality", "80", "-colorspace", "Gray"}, 0xC0, 1, true},
        {"gray progressive", 1, {"-quality", "80", "-interlace", "Plane"}, 0xC2, 1, true},
        {"CMYK", 3, {"-quality", "80", "-colorspace", "CMYK"}, 0xC0, 4, false},
    };
    const uint32 sizes[][2] = {{1, 1}, {7, 9}, {37, 29}};
    qelImageLoaderJPG loader;
    for (const auto& size : sizes)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + sizeText(size[0], size[1]));
            // The seed here is the height.
            const Bytes raw = rawPixels(size[0], size[1], c.channels, size[1]);
            const std::string rawPath = dir.file("pixels.raw");
            const std::string path = dir.file("made.jpg");
            ASSERT_TRUE(writeFile(rawPath, raw));
            std::vector<std::string> arguments = {"-size", sizeText(size[0], size[1]), "-depth", "8",
                                                  std::string(rawFormat(c.channels)) + ":" + rawPath};
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            arguments.push_back("JPEG:" + path);
            ASSERT_TRUE(qeltest::runConvert(arguments));
            const JpegFrame frame = jpegFrame(readFile(path));
            // ASSERT stops the case when the frame is not the kind it names, so the wrong file is
            // never tested.
            ASSERT_EQ(c.marker, frame.marker) << hex(frame.marker);
            ASSERT_EQ(c.components, frame.components);
            EXPECT_EQ(size[0], frame.width);
            EXPECT_EQ(size[1], frame.height);

            qelNativeImage loaded = stale();
            // An accepted file must load byte for byte as ImageMagick decodes the same file.
            const bool ok = loader.load(path.c_str(), loaded);
            EXPECT_EQ(c.accepted, ok);
            if (!ok)
            {
                continue;
            }
            Bytes expected;
            if (c.components == 1)
            {
                // Gray becomes R = G = B.
                for (unsigned char level : bytesOf(imageMagickRaw(path, "gray")))
                {
                    // Each gray level becomes three equal bytes.
                    expected.insert(expected.end(), 3, level);
                }
            }
            else
            {
                expected = bytesOf(imageMagickRaw(path, "rgb"));
            }
            expectImage(loaded, 24, size[0], size[1], expected);
        }
    }
}

TEST(qelImagePngJpg, ImageMagickReadsOurJpegsAsWeDo)
{
    SKIP_WITHOUT_IMAGEMAGICK();
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.file("ours.jpg");
    struct Case
    {
        const char* name;
        qelNativeImage image;
    };
    // Smooth images at two sizes and patterned ones, including a single pixel.
    const Case cases[] = {
        {"smooth 64x48", smooth(64, 48)},
        {"smooth 7x9", smooth(7, 9)},
        {"noisy 33x17", patterned(24, 33, 17, 8)},
        {"noisy 1x1", patterned(24, 1, 1, 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(qelImageSaverJPG().save(path.c_str(), c.image));
        std::string quality;
        // "%Q" makes ImageMagick print the quality it estimates for the JPEG.
        ASSERT_TRUE(qeltest::runConvert({path, "-format", "%Q", "info:-"}, quality));
        // The saver's files must be estimated at quality 100.
        EXPECT_EQ("100", quality);
        qelNativeImage loaded;
        ASSERT_TRUE(qelImageLoaderJPG().load(path.c_str(), loaded));
        // Our decode of our own file must be identical to ImageMagick's decode of it.
        expectImage(loaded, 24, c.image.getWidth(), c.image.getHeight(), bytesOf(imageMagickRaw(path, "rgb")));
    }
}
