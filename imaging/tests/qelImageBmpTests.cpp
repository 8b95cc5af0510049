// The BMP plug-ins: the row padding, save and load round trips down to the bytes of the file,
// refusals of images, paths and hostile files, the 32-to-24-bit conversion, and ImageMagick as an
// independent writer and reader of the same files.

#include "qelColor.h"
#include "qelImageLoaderBMP.h"
#include "qelImageMagick.h"
#include "qelImageSaverBMP.h"
#include "qelImageTestBytes.h"
#include "qelListString.h"
#include "qelMemoryBuffer.h"
#include "qelNativeImage.h"
#include "qelString.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
using Mode = qelImage::Mode;
using qeltest::Bytes;
using qeltest::bytesOf;
using qeltest::exists;
using qeltest::get16;
using qeltest::get32;
using qeltest::put16;
using qeltest::put32;
using qeltest::readFile;
using qeltest::writeFile;

// An Rgb image whose every byte differs from its neighbours, so a swapped row or channel shows.
qelNativeImage patterned(unsigned char bits, uint32 width, uint32 height, uint32 seed = 0)
{
    qelNativeImage image;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and cannot be used in a
    // function that returns a value; a failed create still gives an image back, and the test then
    // fails on the missing bytes.
    EXPECT_TRUE(image.create(Mode::Rgb, bits, width, height));
    qelMemoryBuffer& buffer = image.getImageBuffer();
    for (uint32 i = 0; i < buffer.getSize(); ++i)
    {
        // Byte i gets (i * 37 + seed * 101 + 11) mod 256, so neighbouring bytes always differ by
        // 37. For example, with seed 0, bytes 0, 1 and 2 are 11, 48 and 85; the seed shifts the
        // whole pattern so that differently sized images in one loop do not share bytes.
        buffer[i] = static_cast<uint8>(i * 37 + seed * 101 + 11);
    }
    return image;
}

// Rounds a row's byte count up to the next multiple of 4. Width 5 at 3 bytes gives (15 + 3) / 4 *
// 4 = 16, and width 0 gives 0; it is computed in 32 bits, so it is only fed small widths here.
uint32 paddedRow(uint32 width, uint32 bytesPerPixel)
{
    return (width * bytesPerPixel + 3) / 4 * 4;
}

// The rows of a bitmap file for the image, encoded here from the file format: bottom row first,
// blue green red (alpha), zeros up to a multiple of 4 bytes.
Bytes storedRows(const qelNativeImage& image)
{
    // 8, 16, 24 and 32 bits give 1, 2, 3 and 4 bytes a pixel.
    const uint32 bytes = image.getBitsPerPixel() / 8u;
    const uint32 width = image.getWidth();
    const uint32 height = image.getHeight();
    const Bytes pixels = bytesOf(image);
    Bytes rows;
    // `r-- > 0` walks r from height - 1 down to 0 and stops without wrapping the unsigned counter;
    // a height of 0 gives no rows.
    for (uint32 r = height; r-- > 0;)
    {
        const size_t start = rows.size();
        for (uint32 x = 0; x < width; ++x)
        {
            // The image buffer is top row first and unpadded, so pixel (x, r) starts at (r * width
            // + x) * bytes; walking r downwards writes the picture's bottom row first.
            const unsigned char* pixel = pixels.data() + (r * width + x) * bytes;
            if (bytes >= 3)
            {
                // The buffer holds red, green, blue (and alpha) while the file holds blue, green,
                // red, so bytes 2, 1 and 0 are swapped in; alpha stays the fourth byte.
                rows.push_back(pixel[2]);
                rows.push_back(pixel[1]);
                rows.push_back(pixel[0]);
                if (bytes == 4)
                {
                    rows.push_back(pixel[3]);
                }
            }
            else
            {
                // One- and two-byte pixels (an index, or a 16-bit value low byte first) are copied
                // unchanged.
                rows.insert(rows.end(), pixel, pixel + bytes);
            }
        }
        // Pads the row just written with zeros up to its multiple of 4; for example, 5 one-byte
        // pixels get 3 zero bytes.
        rows.resize(start + paddedRow(width, bytes), 0);
    }
    return rows;
}

// A bitmap file put together by the test: the two headers, then `between` (palette, masks or a
// gap), then the rows; sizes and pixel offset as they follow from that.
Bytes bitmapFile(uint32 bits, sint32 width, sint32 height, uint32 compression, const Bytes& between, const Bytes& rows)
{
    // 54 bytes are the 14-byte file header plus the 40-byte info header, all zero until set;
    // resolution and colour-count fields stay zero.
    Bytes file(54, 0);
    file[0] = 'B';
    file[1] = 'M';
    // The file size field counts headers, `between` and rows, so it matches the returned vector's
    // length exactly.
    put32(file, 2, static_cast<uint32>(54 + between.size() + rows.size()));
    // The pixel offset points just past `between`: 54 with nothing between, 66 with three 4-byte
    // masks.
    put32(file, 10, static_cast<uint32>(54 + between.size()));
    put32(file, 14, 40);
    // Signed sizes are stored as their two's-complement bits, so the hostile cases can write
    // negative widths and heights through this helper.
    put32(file, 18, static_cast<uint32>(width));
    put32(file, 22, static_cast<uint32>(height));
    put16(file, 26, 1);
    put16(file, 28, bits);
    put32(file, 30, compression);
    // The image size field is the rows' length, padding included.
    put32(file, 34, static_cast<uint32>(rows.size()));
    file.insert(file.end(), between.begin(), between.end());
    file.insert(file.end(), rows.begin(), rows.end());
    return file;
}

// Builds a file with no palette or masks between, so the pixel offset is 54 even when the
// compression argument asks for bit fields.
Bytes bitmapFile(const qelNativeImage& image, uint32 compression = 0)
{
    return bitmapFile(image.getBitsPerPixel(), static_cast<sint32>(image.getWidth()),
                      static_cast<sint32>(image.getHeight()), compression, {}, storedRows(image));
}

bool loadBytes(const Bytes& data, qelNativeImage& image)
{
    qelImageLoaderBMP loader;
    // Reads from memory instead of a path; the size is narrowed to 32 bits, which is all
    // loadBuffer takes.
    return loader.loadBuffer(data.data(), static_cast<uint32>(data.size()), image);
}

void expectSameImage(const qelNativeImage& actual, const qelNativeImage& expected)
{
    // The mode is always expected to be Rgb, whatever the expected image says, since both plug-ins
    // deal only in Rgb images.
    EXPECT_EQ(actual.getMode().getValue(), Mode::Rgb);
    EXPECT_EQ(actual.getBitsPerPixel(), expected.getBitsPerPixel());
    EXPECT_EQ(actual.getWidth(), expected.getWidth());
    EXPECT_EQ(actual.getHeight(), expected.getHeight());
    // Comparing the whole buffers checks row order, channel order and that no padding is left in
    // the image.
    EXPECT_EQ(bytesOf(actual), bytesOf(expected));
}

std::string text(const qelColor& c)
{
    // Colours are compared as strings so a failure prints all four channels at once.
    return "(" + std::to_string(c.getRed()) + ", " + std::to_string(c.getGreen()) + ", " + std::to_string(c.getBlue()) +
           ", " + std::to_string(c.getAlpha()) + ")";
}

// Each of red, green, blue and alpha at most `levels` apart.
void expectNear(const qelColor& actual, const qelColor& expected, int levels)
{
    for (unsigned char c = 0; c < 4; ++c)
    {
        // The int casts keep the difference signed; subtracting unsigned chars directly and then
        // taking a difference could not go below zero as intended.
        EXPECT_LE(std::abs(int(actual[c]) - int(expected[c])), levels) << text(actual) << " " << text(expected);
    }
}

qelColor rgba(const std::string& pixels, size_t index)
{
    // ImageMagick's output holds 4 bytes a pixel, red green blue alpha, so pixel `index` starts at
    // 4 * index; `at` throws if the string is short.
    const size_t at = 4 * index;
    return qelColor(static_cast<unsigned char>(pixels.at(at)), static_cast<unsigned char>(pixels.at(at + 1)),
                    static_cast<unsigned char>(pixels.at(at + 2)), static_cast<unsigned char>(pixels.at(at + 3)));
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Names and extensions

TEST(qelImageBmp, NamesAndExtensions)
{
    qelImageLoaderBMP loader;
    qelImageSaverBMP saver;
    EXPECT_STREQ("BMP image loader v1.0", loader.getName());
    EXPECT_STREQ("BMP image saver v1.0", saver.getName());
    for (int which = 0; which < 2; ++which)
    {
        SCOPED_TRACE(which == 0 ? "loader" : "saver");
        qelListString extensions;
        // A stale entry goes in first, so the size check of 1 shows that getManagedExtentions
        // replaces the list instead of appending to it.
        extensions.add(qelString("stale"));
        if (which == 0)
        {
            loader.getManagedExtentions(extensions);
        }
        else
        {
            saver.getManagedExtentions(extensions);
        }
        ASSERT_EQ(1u, extensions.size());
        EXPECT_TRUE(extensions[0] == qelString("bmp"));
    }
}

// ---------------------------------------------------------------------------------------------------
// Row padding

TEST(qelImageBmp, RowPaddingBringsARowToFourBytes)
{
    struct Case
    {
        unsigned char bytesPerPixel;
        uint32 width;
        unsigned char padding;
    };
    // The padding depends only on width * bytes modulo 4: it is (4 - that) mod 4. For example, {3,
    // 0x55555556} gives 3 * 0x55555556 = 0x100000002, which leaves 2 mod 4 and so padding 2,
    // although the product needs more than 32 bits.
    const Case cases[] = {
        {3, 1, 1},           {3, 2, 2},           {3, 3, 3},           {3, 4, 0},           {3, 5, 1},
        {1, 1, 3},           {1, 2, 2},           {1, 3, 1},           {1, 4, 0},           {1, 5, 3},
        {2, 1, 2},           {2, 2, 0},           {2, 3, 2},           {2, 5, 2},           {1, 0, 0},
        {3, 0, 0},           {1, 0xFFFFFFFFu, 1}, {2, 0xFFFFFFFFu, 2}, {3, 0xFFFFFFFFu, 3}, {1, 0xFFFFFFFEu, 2},
        {3, 0x80000001u, 1}, {3, 0x55555556u, 2}, {2, 0x80000001u, 2}, {3, 0xFFFFFFFDu, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.bytesPerPixel) + " bytes x " + std::to_string(c.width));
        EXPECT_EQ(c.padding, qelImageLoaderBMP::getRowPadding(c.bytesPerPixel, c.width, 1));
        // The height plays no part.
        EXPECT_EQ(c.padding, qelImageLoaderBMP::getRowPadding(c.bytesPerPixel, c.width, 0));
        EXPECT_EQ(c.padding, qelImageLoaderBMP::getRowPadding(c.bytesPerPixel, c.width, 0xFFFFFFFFu));
    }
    // At 4 bytes a pixel every row is already a multiple of 4, so even the largest widths must
    // give 0.
    const uint32 widths[] = {0, 1, 2, 3, 4, 5, 6, 7, 1000001, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    for (uint32 width : widths)
    {
        SCOPED_TRACE("4 bytes x " + std::to_string(width));
        EXPECT_EQ(0, qelImageLoaderBMP::getRowPadding(4, width, 3));
    }
}

// ---------------------------------------------------------------------------------------------------
// Saving, and loading back what was saved

TEST(qelImageBmp, SavedFilesHoldTheFormatsBytesAndLoadBack)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.file("round.bmp");
    // The saver writes these four depths; the refusals test covers the other depths.
    const unsigned char depths[] = {8, 16, 24, 32};
    const uint32 heights[] = {1, 2, 3, 4};
    qelImageSaverBMP saver;
    qelImageLoaderBMP loader;
    for (unsigned char bits : depths)
    {
        for (uint32 width = 1; width <= 5; ++width)
        {
            for (uint32 height : heights)
            {
                SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(width) + " x " + std::to_string(height));
                const qelNativeImage image = patterned(bits, width, height, width + height);
                // A longer file of that name is replaced whole.
                ASSERT_TRUE(writeFile(path, Bytes(3000, 0xAB)));
                ASSERT_TRUE(saver.save(path.c_str(), image));
                const Bytes file = readFile(path);

                const uint32 bytesPerPixel = bits / 8u;
                // For example, 24 bits at width 5 and height 3 gives 16-byte rows, 48 bytes of
                // image and a 102-byte file.
                const uint32 imageSize = paddedRow(width, bytesPerPixel) * height;
                // 8 bits adds a 256-entry palette of 4 bytes (54 + 1024 = 1078), 16 bits adds
                // three 4-byte masks (54 + 12 = 66), and the other depths have the pixels right
                // after the headers.
                const uint32 offset = bits == 8 ? 1078 : bits == 16 ? 66 : 54;
                const bool lowDepth = bits == 8 || bits == 16;
                // ASSERT, because every check below indexes into the file.
                ASSERT_EQ(offset + imageSize, file.size());
                EXPECT_EQ('B', file[0]);
                EXPECT_EQ('M', file[1]);
                EXPECT_EQ(file.size(), get32(file, 2));
                // Offsets 6 and 8 are the file header's two reserved 16-bit fields.
                EXPECT_EQ(0u, get16(file, 6));
                EXPECT_EQ(0u, get16(file, 8));
                EXPECT_EQ(offset, get32(file, 10));
                EXPECT_EQ(40u, get32(file, 14));
                EXPECT_EQ(width, get32(file, 18));
                EXPECT_EQ(height, get32(file, 22));
                // Offsets 26, 28 and 30 are the plane count, bits per pixel and compression; 3
                // (bit fields) is used only for 16 bits.
                EXPECT_EQ(1u, get16(file, 26));
                EXPECT_EQ(bits, get16(file, 28));
                EXPECT_EQ(bits == 16 ? 3u : 0u, get32(file, 30));
                EXPECT_EQ(imageSize, get32(file, 34));
                // The two resolution fields are set only for the palette and 16-bit depths; their
                // value is compared here as the saver writes it.
                EXPECT_EQ(lowDepth ? 2835u : 0u, get32(file, 38));
                EXPECT_EQ(lowDepth ? 2835u : 0u, get32(file, 42));
                // Colours used and important colours are both 256 for the 8-bit file and 0
                // otherwise.
                EXPECT_EQ(bits == 8 ? 256u : 0u, get32(file, 46));
                EXPECT_EQ(bits == 8 ? 256u : 0u, get32(file, 50));
                if (bits == 8)
                {
                    for (uint32 i = 0; i < 256; ++i)
                    {
                        // Read little-endian, i | i << 8 | i << 16 is the bytes i, i, i, 0: entry
                        // i is the gray of level i, blue green red and a zero byte.
                        EXPECT_EQ(i | i << 8 | i << 16, get32(file, 54 + 4 * i)) << "palette entry " << i;
                    }
                }
                if (bits == 16)
                {
                    // The masks give red the top 5 bits, green the middle 6 and blue the low 5 of
                    // each 16-bit pixel.
                    EXPECT_EQ(0xF800u, get32(file, 54));
                    EXPECT_EQ(0x07E0u, get32(file, 58));
                    EXPECT_EQ(0x001Fu, get32(file, 62));
                }
                // Bottom row first, blue before red, zero padding.
                EXPECT_EQ(storedRows(image), Bytes(file.begin() + offset, file.end()));

                qelNativeImage fromFile;
                ASSERT_TRUE(loader.load(path.c_str(), fromFile));
                expectSameImage(fromFile, image);
                // The image's own operator== must agree with the byte-by-byte comparison.
                EXPECT_TRUE(fromFile == image);
                qelNativeImage fromBuffer;
                // The same bytes through loadBuffer must give the same image as loading by path.
                ASSERT_TRUE(loadBytes(file, fromBuffer));
                expectSameImage(fromBuffer, image);
            }
        }
    }
}

TEST(qelImageBmp, ThreeByTwoTrueColourIsA78ByteFile)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("small.bmp");
    qelNativeImage image;
    // A 24-bit row of 3 pixels is 9 bytes, padded to 12, so two rows and the headers make 54 + 24
    // = 78 bytes.
    ASSERT_TRUE(image.create(Mode::Rgb, 24, 3, 2));
    for (uint32 y = 0; y < 2; ++y)
    {
        for (uint32 x = 0; x < 3; ++x)
        {
            // Red follows x, green follows y and blue follows both, so every pixel in the file is
            // distinct.
            image.setColor(x, y,
                           qelColor(static_cast<unsigned char>(10 + x), static_cast<unsigned char>(20 + y),
                                    static_cast<unsigned char>(30 + x + 3 * y), 255));
        }
    }
    qelImageSaverBMP saver;
    ASSERT_TRUE(saver.save(path.c_str(), image));
    const Bytes file = readFile(path);
    ASSERT_EQ(78u, file.size());
    EXPECT_EQ(78u, get32(file, 2));
    EXPECT_EQ(54u, get32(file, 10));
    EXPECT_EQ(24u, get32(file, 34));
    // The first stored row is the picture's bottom row (y = 1), blue green red, then 3 zeros.
    const Bytes rows = {33, 21, 10, 34, 21, 11, 35, 21, 12, 0, 0, 0, 30, 20, 10, 31, 20, 11, 32, 20, 12, 0, 0, 0};
    EXPECT_EQ(rows, Bytes(file.begin() + 54, file.end()));

    qelImageLoaderBMP loader;
    qelNativeImage loaded;
    ASSERT_TRUE(loader.load(path.c_str(), loaded));
    expectSameImage(loaded, image);
    qelColor color;
    // Pixel (2, 1) was set to red 12, green 21 and blue 30 + 2 + 3 = 35; its stored bytes are 35,
    // 21, 12 in the first file row.
    loaded.getColor(2, 1, color);
    EXPECT_EQ(text(qelColor(12, 21, 35, 255)), text(color));
}

TEST(qelImageBmp, SaveRefusesOtherImagesAndPaths)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    qelImageSaverBMP saver;
    const qelNativeImage good = patterned(24, 5, 3);

    struct Refused
    {
        const char* name;
        int mode;
        unsigned char bits;
    };
    // Only Rgb at 8, 16, 24 or 32 bits is saved; these cases are other modes, other depths, and an
    // image that was never created.
    const Refused images[] = {
        {"Grayscale", Mode::Grayscale, 8}, {"Grayscale 24", Mode::Grayscale, 24},
        {"Indexed 24", Mode::Indexed, 24}, {"Indexed 8", Mode::Indexed, 8},
        {"Rgb 40", Mode::Rgb, 40},         {"Rgb 48", Mode::Rgb, 48},
        {"Rgb 64", Mode::Rgb, 64},         {"Rgb 4", Mode::Rgb, 4},
        {"empty", Mode::Rgb, 0},
    };
    const Bytes kept = {'k', 'e', 'p', 't'};
    for (const Refused& c : images)
    {
        SCOPED_TRACE(c.name);
        qelNativeImage image;
        // The empty case skips create, so the saver meets an image with no buffer at all.
        if (c.bits != 0)
        {
            // The result of create is not checked: whether or not such an image can be made, save
            // must return false.
            image.create(Mode(c.mode), c.bits, 5, 3);
        }
        const std::string fresh = dir.file(std::string(c.name) + ".bmp");
        EXPECT_FALSE(saver.save(fresh.c_str(), image));
        // A refused save leaves no file behind.
        EXPECT_FALSE(exists(fresh));
        const std::string old = dir.file(std::string(c.name) + " old.bmp");
        ASSERT_TRUE(writeFile(old, kept));
        EXPECT_FALSE(saver.save(old.c_str(), image));
        // An existing file of that name keeps its bytes, so the refusal comes before the file is
        // opened for writing.
        EXPECT_EQ(kept, readFile(old));
    }

    {
        SCOPED_TRACE("paths");
        EXPECT_FALSE(saver.save(nullptr, good));
        // A directory as the target must fail, and the check below confirms that it is still a
        // directory afterwards.
        EXPECT_FALSE(saver.save(dir.path().c_str(), good));
        struct stat info;
        ASSERT_EQ(0, ::stat(dir.path().c_str(), &info));
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // A path whose parent folder does not exist cannot be created.
        const std::string uncreatable = dir.file("no such folder/a.bmp");
        EXPECT_FALSE(saver.save(uncreatable.c_str(), good));
        EXPECT_FALSE(exists(uncreatable));
        EXPECT_FALSE(saver.save("", good));
    }
    // /dev/full is present only on some systems; every write to it fails for lack of space.
    if (exists("/dev/full"))
    {
        SCOPED_TRACE("/dev/full");
        // The small write is taken into the stream's buffer; only the close reports the full device.
        EXPECT_FALSE(saver.save("/dev/full", good));
    }
}

// ---------------------------------------------------------------------------------------------------
// Loading files others wrote

TEST(qelImageBmp, EightBitFilesLoadAsPaletteIndices)
{
    // 8-bit pixels here are palette indices, patterned so that each index differs from its
    // neighbours.
    const qelNativeImage indices = patterned(8, 5, 3);
    Bytes oddPalette;
    for (uint32 i = 0; i < 256; ++i)
    {
        // Entries deliberately far from a gray ramp (blue falls, red climbs, a nonzero fourth
        // byte), so a loader that applied the palette would change the pixels.
        const unsigned char entry[] = {static_cast<unsigned char>(255 - i), 0, static_cast<unsigned char>(i * 7), 99};
        oddPalette.insert(oddPalette.end(), entry, entry + 4);
    }
    struct Case
    {
        const char* name;
        Bytes between;
    };
    // A full palette, four entries and none at all: each moves the pixel offset, and the loader
    // must start reading at that offset.
    const Case cases[] = {
        {"coloured palette", oddPalette},
        {"short palette", Bytes(oddPalette.begin(), oddPalette.begin() + 16)},
        {"no palette", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qelNativeImage loaded;
        ASSERT_TRUE(loadBytes(bitmapFile(8, 5, 3, 0, c.between, storedRows(indices)), loaded));
        expectSameImage(loaded, indices);
        for (uint32 y = 0; y < 3; ++y)
        {
            for (uint32 x = 0; x < 5; ++x)
            {
                const unsigned char level = bytesOf(indices)[y * 5 + x];
                qelColor color;
                loaded.getColor(x, y, color);
                // Whatever palette the file carries, the loaded indices read back as gray levels
                // equal to the index, opaque.
                EXPECT_EQ(text(qelColor(level, level, level, 255)), text(color));
            }
        }
    }
}

TEST(qelImageBmp, SixteenBitFilesKeepTheirValuesWithOrWithoutMasks)
{
    // The three masks alone, all bits set, none, the top bit with the bottom bit, and assorted
    // values.
    const uint16 values[] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x1234, 0x8001, 0xABCD, 0x7BEF, 0x0821};
    qelNativeImage image;
    ASSERT_TRUE(image.create(Mode::Rgb, 16, 5, 2));
    for (uint32 i = 0; i < 10; ++i)
    {
        // Each 16-bit value goes into the buffer low byte first.
        image.getImageBuffer()[2 * i] = static_cast<uint8>(values[i]);
        image.getImageBuffer()[2 * i + 1] = static_cast<uint8>(values[i] >> 8);
    }
    Bytes masks(12, 0);
    put32(masks, 0, 0xF800);
    put32(masks, 4, 0x07E0);
    put32(masks, 8, 0x001F);
    struct Case
    {
        const char* name;
        uint32 compression;
        Bytes between;
    };
    // Bit fields with the pixels at 54 means the loader takes the pixel offset and does not assume
    // masks follow the header; compression 0 must read the same values.
    const Case cases[] = {
        {"bit fields without masks, pixel offset 54", 3, {}},
        {"bit fields with masks, pixel offset 66", 3, masks},
        {"no compression", 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes file = bitmapFile(16, 5, 2, c.compression, c.between, storedRows(image));
        qelNativeImage loaded;
        ASSERT_TRUE(loadBytes(file, loaded));
        expectSameImage(loaded, image);
        qelColor color;
        loaded.getColor(0, 0, color);
        // Pixel 0 holds 0xF800, all five red bits set, so it reads as full red; pixel 2 holds
        // 0x001F, full blue.
        EXPECT_EQ(text(qelColor(255, 0, 0, 255)), text(color));
        loaded.getColor(2, 0, color);
        EXPECT_EQ(text(qelColor(0, 0, 255, 255)), text(color));
    }
}

TEST(qelImageBmp, HostileBitmapsAreRefused)
{
    // A valid 5 x 3 24-bit file: 54 + 3 rows of 16 bytes.
    const qelNativeImage source = patterned(24, 5, 3);
    // 24 bits at 5 x 3: 15 bytes padded to 16 a row, three rows, after 54 bytes of headers.
    const Bytes valid = bitmapFile(source);
    ASSERT_EQ(102u, valid.size());
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());

    // Keeps the size field equal to the length after a resize, so that a case tests only the
    // change it names.
    const auto sizeField = [](Bytes& f) { put32(f, 2, static_cast<uint32>(f.size())); };
    struct Case
    {
        const char* name;
        std::function<void(Bytes& file, qelNativeImage& expected)> change;
        bool loads;
    };
    const Case cases[] = {
        {"as written", [](Bytes&, qelNativeImage&) {}, true},
        {"bytes after the pixels",
         [&](Bytes& f, qelNativeImage&) {
             // Five trailing bytes are accepted as long as the size field counts them.
             f.resize(f.size() + 5, 0x77);
             sizeField(f);
         },
         true},
        {"a gap before the pixels",
         [&](Bytes& f, qelNativeImage&) {
             // Six bytes between headers and pixels, with the pixel offset moved to 60, still
             // load.
             f.insert(f.begin() + 54, 6, 0x55);
             put32(f, 10, 60);
             sizeField(f);
         },
         true},
        {"bit fields with 32 bits",
         [](Bytes& f, qelNativeImage& expected) {
             // Bit fields are accepted at 32 bits, with no masks and the pixels at 54; the
             // expected image changes with the file.
             expected = patterned(32, 5, 3);
             f = bitmapFile(expected, 3);
         },
         true},
        {"a 124-byte info header",
         [&](Bytes& f, qelNativeImage&) {
             // 84 zero bytes lengthen the info header from 40 to 124, and the pixels move to 54 +
             // 84 = 138.
             f.insert(f.begin() + 54, 84, 0);
             put32(f, 14, 124);
             put32(f, 10, 138);
             sizeField(f);
         },
         true},

        {"no byte", [](Bytes& f, qelNativeImage&) { f.clear(); }, false},
        {"one byte", [](Bytes& f, qelNativeImage&) { f.resize(1); }, false},
        {"53 bytes", [](Bytes& f, qelNativeImage&) { f.resize(53); }, false},
        {"53 bytes, size field 53",
         [&](Bytes& f, qelNativeImage&) {
             f.resize(53);
             put32(f, 2, 53);
         },
         false},
        {"headers only",
         [&](Bytes& f, qelNativeImage&) {
             // Exactly the headers with a matching size field: no row is present, so the file is
             // refused.
             f.resize(54);
             sizeField(f);
         },
         false},
        {"one pixel byte missing",
         [&](Bytes& f, qelNativeImage&) {
             // 101 bytes with a size field of 101: the last row is one byte short, which is enough
             // to refuse the file.
             f.pop_back();
             sizeField(f);
         },
         false},
        {"type MB", [](Bytes& f, qelNativeImage&) { std::swap(f[0], f[1]); }, false},
        {"type BA", [](Bytes& f, qelNativeImage&) { f[1] = 'A'; }, false},
        {"bit fields with 24 bits", [](Bytes& f, qelNativeImage&) { put32(f, 30, 3); }, false},
        {"compression 1 (RLE8)", [](Bytes& f, qelNativeImage&) { put32(f, 30, 1); }, false},
        {"compression 2 (RLE4)", [](Bytes& f, qelNativeImage&) { put32(f, 30, 2); }, false},
        {"compression 4", [](Bytes& f, qelNativeImage&) { put32(f, 30, 4); }, false},
        {"size field one more", [](Bytes& f, qelNativeImage&) { put32(f, 2, 103); }, false},
        {"size field one less", [](Bytes& f, qelNativeImage&) { put32(f, 2, 101); }, false},
        {"size field 0", [](Bytes& f, qelNativeImage&) { put32(f, 2, 0); }, false},
        {"1 bit", [](Bytes& f, qelNativeImage&) { put16(f, 28, 1); }, false},
        {"4 bits", [](Bytes& f, qelNativeImage&) { put16(f, 28, 4); }, false},
        {"0 bits", [](Bytes& f, qelNativeImage&) { put16(f, 28, 0); }, false},
        {"48 bits", [](Bytes& f, qelNativeImage&) { put16(f, 28, 48); }, false},
        {"12 bits", [](Bytes& f, qelNativeImage&) { put16(f, 28, 12); }, false},
        {"width 0", [](Bytes& f, qelNativeImage&) { put32(f, 18, 0); }, false},
        {"height 0", [](Bytes& f, qelNativeImage&) { put32(f, 22, 0); }, false},
        {"width -5", [](Bytes& f, qelNativeImage&) { put32(f, 18, static_cast<uint32>(-5)); }, false},
        {"height -3 (top-down)", [](Bytes& f, qelNativeImage&) { put32(f, 22, static_cast<uint32>(-3)); }, false},
        {"width and height -1",
         [](Bytes& f, qelNativeImage&) {
             put32(f, 18, 0xFFFFFFFFu);
             put32(f, 22, 0xFFFFFFFFu);
         },
         false},
        {"width 0x80000000", [](Bytes& f, qelNativeImage&) { put32(f, 18, 0x80000000u); }, false},
        {"height one more", [](Bytes& f, qelNativeImage&) { put32(f, 22, 4); }, false},
        {"width one more", [](Bytes& f, qelNativeImage&) { put32(f, 18, 6); }, false},
        // In 32 bits these sums wrap to at most the file's length.
        {"pixel offset wraps the end to 0", [](Bytes& f, qelNativeImage&) { put32(f, 10, 0xFFFFFFD0u); }, false},
        {"pixel offset wraps the end to 16", [](Bytes& f, qelNativeImage&) { put32(f, 10, 0xFFFFFFE0u); }, false},
        {"pixel offset 0xFFFFFFFF", [](Bytes& f, qelNativeImage&) { put32(f, 10, 0xFFFFFFFFu); }, false},
        {"height wraps the rows to 0", [](Bytes& f, qelNativeImage&) { put32(f, 22, 0x10000000u); }, false},
        {"width wraps a row to 4 bytes", [](Bytes& f, qelNativeImage&) { put32(f, 18, 0x55555556u); }, false},
        {"pixel offset one past", [](Bytes& f, qelNativeImage&) { put32(f, 10, 55); }, false},
        {"pixel offset at the end", [](Bytes& f, qelNativeImage&) { put32(f, 10, 102); }, false},
    };
    qelImageLoaderBMP loader;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes file = valid;
        // Each case starts from the valid file and source image; only the cases that load replace
        // what is expected.
        qelNativeImage expected = source;
        c.change(file, expected);
        // Exactly as long as the file: a read past it is a fault under the address sanitizer.
        file.shrink_to_fit();
        qelNativeImage fromBuffer;
        // An empty vector's data() is passed as nullptr explicitly, so the no-byte case always
        // meets the null branch.
        EXPECT_EQ(c.loads, loader.loadBuffer(file.empty() ? nullptr : file.data(), static_cast<uint32>(file.size()),
                                             fromBuffer));
        // Every case is also loaded from disk under one reused name, and both paths must give the
        // same answer.
        const std::string path = dir.file("hostile.bmp");
        ASSERT_TRUE(writeFile(path, file));
        qelNativeImage fromFile;
        EXPECT_EQ(c.loads, loader.load(path.c_str(), fromFile));
        if (c.loads)
        {
            expectSameImage(fromBuffer, expected);
            expectSameImage(fromFile, expected);
        }
    }

    qelNativeImage image;
    // A null buffer is refused whatever size comes with it.
    EXPECT_FALSE(loader.loadBuffer(nullptr, 102, image));
    EXPECT_FALSE(loader.loadBuffer(nullptr, 0, image));
}

TEST(qelImageBmp, LoadRefusesPathsItCannotRead)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    qelImageLoaderBMP loader;
    qelNativeImage image;
    // A null path, an empty path, a missing file, a directory and an empty file are all refused.
    EXPECT_FALSE(loader.load(nullptr, image));
    EXPECT_FALSE(loader.load("", image));
    EXPECT_FALSE(loader.load(dir.file("missing.bmp").c_str(), image));
    EXPECT_FALSE(loader.load(dir.path().c_str(), image));
    const std::string empty = dir.file("empty.bmp");
    ASSERT_TRUE(writeFile(empty, {}));
    EXPECT_FALSE(loader.load(empty.c_str(), image));

    // The same file loads from a real folder, and no longer once its length disagrees.
    const qelNativeImage source = patterned(32, 3, 5);
    const std::string path = dir.file("image.bmp");
    Bytes file = bitmapFile(source);
    ASSERT_TRUE(writeFile(path, file));
    ASSERT_TRUE(loader.load(path.c_str(), image));
    expectSameImage(image, source);
    // One byte is appended without updating the size field (still 114 against a length of 115), so
    // the same file no longer loads.
    file.push_back(0);
    ASSERT_TRUE(writeFile(path, file));
    EXPECT_FALSE(loader.load(path.c_str(), image));
}

TEST(qelImageBmp, LoadRefusesAFileAbove4GiB)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // Sparse: the length is set, no block written. Its size field names the length modulo 2^32,
    // which a 32-bit count of the length would take for a match.
    const uint64 length = 0x100000000ull + 102;
    // The 102-byte valid file comes first, and its size field stays 102.
    Bytes file = bitmapFile(patterned(24, 5, 3));
    const std::string path = dir.file("huge.bmp");
    ASSERT_TRUE(writeFile(path, file));
    // truncate lengthens the file to 2^32 + 102 bytes; this needs a 64-bit off_t and a filesystem
    // that allows such a length, otherwise the test is skipped.
    if (::truncate(path.c_str(), static_cast<off_t>(length)) != 0)
    {
        GTEST_SKIP() << "no file of 4 GiB here";
    }
    qelImageLoaderBMP loader;
    qelNativeImage image;
    // The length agrees with the size field only modulo 2^32, so the load must fail.
    EXPECT_FALSE(loader.load(path.c_str(), image));
}

// ---------------------------------------------------------------------------------------------------
// 32 to 24 bits in memory

namespace
{
// A 32-bit bitmap file as screen capture makes it: headers, then unpadded rows of blue, green,
// red and a fourth byte.
qelMemoryBuffer capture32(sint32 width, sint32 height, uint32 extra = 0)
{
    // Non-positive sizes give no pixels, which avoids casting a negative number to unsigned.
    const uint32 pixels = width > 0 && height > 0 ? static_cast<uint32>(width) * static_cast<uint32>(height) : 0;
    // Four bytes a pixel, with no row padding, plus `extra` trailing bytes.
    Bytes rows(pixels * 4 + extra);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        rows[i] = static_cast<unsigned char>(i * 13 + 7);
    }
    // Compression 0 and no palette, so the pixels start at 54.
    Bytes file = bitmapFile(32, width, height, 0, {}, rows);
    put32(file, 38, 1234); // copied as it is
    // A nonzero colours-used field, like the resolution above, lets the test see header bytes
    // carried over.
    put32(file, 46, 77);
    qelMemoryBuffer buffer;
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(buffer.set(file.data(), static_cast<uint32>(file.size())));
    return buffer;
}

} // namespace

TEST(qelImageBmp, ConvertThirtyTwoToTwentyFourBitsPadsEachRow)
{
    // Widths 1 to 7 cover every amount of padding: 3 bytes (width 1 pads 1, width 2 pads 2, width
    // 3 pads 3), width 4 pads none, width 5 pads 1 and width 7 pads 3.
    const uint32 sizes[][2] = {{5, 3}, {1, 1}, {2, 2}, {3, 4}, {4, 1}, {7, 2}};
    for (const auto& size : sizes)
    {
        const uint32 width = size[0];
        const uint32 height = size[1];
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const qelMemoryBuffer source = capture32(static_cast<sint32>(width), static_cast<sint32>(height));
        const Bytes in = bytesOf(source);
        qelMemoryBuffer target;
        ASSERT_TRUE(qelImageLoaderBMP::convert32bppTo24bpp(source, target));
        const Bytes out = bytesOf(target);
        const uint32 row = paddedRow(width, 3);
        // Example: 5 x 3 gives 16-byte rows and 54 + 48 = 102 bytes.
        ASSERT_EQ(54 + row * height, out.size());
        EXPECT_EQ(out.size(), get32(out, 2));
        EXPECT_EQ(24u, get16(out, 28));
        EXPECT_EQ(row * height, get32(out, 34));
        // Every other header byte is the source's.
        for (size_t at = 0; at < 54; ++at)
        {
            // Bytes 2 to 5 (file size), 28 to 29 (bits) and 34 to 37 (image size) are rewritten;
            // all others must match the source.
            const bool changed = (at >= 2 && at < 6) || (at >= 28 && at < 30) || (at >= 34 && at < 38);
            if (!changed)
            {
                EXPECT_EQ(in[at], out[at]) << "header byte " << at;
            }
        }
        for (uint32 y = 0; y < height; ++y)
        {
            for (uint32 x = 0; x < width; ++x)
            {
                for (uint32 c = 0; c < 3; ++c)
                {
                    // Each pixel's first three bytes keep their order and the fourth is dropped;
                    // row y of the source stays row y of the target, so nothing is flipped.
                    EXPECT_EQ(in[54 + (y * width + x) * 4 + c], out[54 + y * row + x * 3 + c]);
                }
            }
            // Bytes past width * 3 in each row are zero.
            for (uint32 pad = width * 3; pad < row; ++pad)
            {
                EXPECT_EQ(0, out[54 + y * row + pad]) << "pad byte of row " << y;
            }
        }
        // The result is a bitmap file the loader takes: bottom-up rows, blue first.
        qelNativeImage image;
        ASSERT_TRUE(loadBytes(out, image));
        EXPECT_EQ(24, image.getBitsPerPixel());
        ASSERT_EQ(width, image.getWidth());
        ASSERT_EQ(height, image.getHeight());
        for (uint32 y = 0; y < height; ++y)
        {
            for (uint32 x = 0; x < width; ++x)
            {
                // The loader turns the rows over: picture row y comes from stored row height - 1 -
                // y, and bytes 2, 1, 0 give red, green, blue.
                const unsigned char* pixel = in.data() + 54 + ((height - 1 - y) * width + x) * 4;
                qelColor color;
                image.getColor(x, y, color);
                EXPECT_EQ(text(qelColor(pixel[2], pixel[1], pixel[0], 255)), text(color));
            }
        }
    }

    // Five pixels: 15 pixel bytes and one pad byte a row.
    const qelMemoryBuffer five = capture32(5, 3);
    qelMemoryBuffer target;
    ASSERT_TRUE(qelImageLoaderBMP::convert32bppTo24bpp(five, target));
    EXPECT_EQ(54u + 3 * 16, target.getSize());

    // A longer source (its size field ignored) converts its first width x height pixels.
    const qelMemoryBuffer longer = capture32(5, 3, 9);
    qelMemoryBuffer fromLonger;
    ASSERT_TRUE(qelImageLoaderBMP::convert32bppTo24bpp(longer, fromLonger));
    EXPECT_EQ(bytesOf(target), bytesOf(fromLonger));
}

TEST(qelImageBmp, ConvertRefusesSourcesItCannotHold)
{
    // The valid source is a 60-byte 5 x 3 32-bit capture after its headers.
    const Bytes valid = bytesOf(capture32(5, 3));
    struct Case
    {
        const char* name;
        std::function<void(Bytes&)> change;
    };
    const Case cases[] = {
        {"empty", [](Bytes& f) { f.clear(); }},
        {"one byte", [](Bytes& f) { f.resize(1); }},
        {"53 bytes", [](Bytes& f) { f.resize(53); }},
        {"headers only", [](Bytes& f) { f.resize(54); }},
        {"one pixel byte missing", [](Bytes& f) { f.pop_back(); }},
        {"24 bits", [](Bytes& f) { put16(f, 28, 24); }},
        {"16 bits", [](Bytes& f) { put16(f, 28, 16); }},
        {"0 bits", [](Bytes& f) { put16(f, 28, 0); }},
        {"width 0", [](Bytes& f) { put32(f, 18, 0); }},
        {"height 0", [](Bytes& f) { put32(f, 22, 0); }},
        {"width -5", [](Bytes& f) { put32(f, 18, static_cast<uint32>(-5)); }},
        {"height -3", [](Bytes& f) { put32(f, 22, static_cast<uint32>(-3)); }},
        {"height one more", [](Bytes& f) { put32(f, 22, 4); }},
        // Sizes that pass 32 bits; in 32 bits their products wrap to small numbers.
        {"width 0x40000000", [](Bytes& f) { put32(f, 18, 0x40000000u); }},
        {"width 0x40000000, height 1",
         [](Bytes& f) {
             put32(f, 18, 0x40000000u);
             put32(f, 22, 1);
         }},
        {"width 0x40000000, height 4",
         [](Bytes& f) {
             put32(f, 18, 0x40000000u);
             put32(f, 22, 4);
         }},
        {"height 0x40000000, width 1",
         [](Bytes& f) {
             put32(f, 18, 1);
             put32(f, 22, 0x40000000u);
         }},
        {"width 0x7FFFFFFF", [](Bytes& f) { put32(f, 18, 0x7FFFFFFFu); }},
        {"width and height 0x10000",
         [](Bytes& f) {
             put32(f, 18, 0x10000u);
             put32(f, 22, 0x10000u);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes file = valid;
        c.change(file);
        qelMemoryBuffer source;
        // An empty file leaves the source buffer as default-constructed rather than set with zero
        // bytes.
        if (!file.empty())
        {
            ASSERT_TRUE(source.set(file.data(), static_cast<uint32>(file.size())));
        }
        qelMemoryBuffer target;
        const Bytes before = {'o', 'l', 'd'};
        // The target starts with known bytes, and after a refusal they must be unchanged.
        ASSERT_TRUE(target.set(before.data(), 3));
        EXPECT_FALSE(qelImageLoaderBMP::convert32bppTo24bpp(source, target));
        EXPECT_EQ(before, bytesOf(target));
    }
}

// ---------------------------------------------------------------------------------------------------
// ImageMagick as the other side

namespace
{
// 5 x 3 gives every padding case a row can have at 24 bits, 15 bytes and one pad.
constexpr uint32 IM_WIDTH = 5;
constexpr uint32 IM_HEIGHT = 3;

// Known pixels, red green blue alpha, top row first; alpha never 0 nor all 255.
Bytes knownRgba()
{
    Bytes pixels;
    for (uint32 y = 0; y < IM_HEIGHT; ++y)
    {
        for (uint32 x = 0; x < IM_WIDTH; ++x)
        {
            // Red 5 to 205 by column and green 10, 90 or 170 by row; for example, pixel (4, 2) is
            // red 205, green 170, blue (240 + 200) mod 256 = 184, alpha 250 - 160 - 20 = 70.
            pixels.push_back(static_cast<unsigned char>(x * 50 + 5));
            pixels.push_back(static_cast<unsigned char>(y * 80 + 10));
            pixels.push_back(static_cast<unsigned char>((x * y * 30 + 200) % 256));
            // Alpha runs from 250 at (0, 0) down to 70 at (4, 2), so it is never 0 and never 255.
            pixels.push_back(static_cast<unsigned char>(250 - x * 40 - y * 10));
        }
    }
    return pixels;
}

Bytes withoutAlpha(const Bytes& rgbaPixels)
{
    Bytes rgb;
    for (size_t i = 0; i < rgbaPixels.size(); i += 4)
    {
        // Keeps the first three of every four bytes; the casts give the iterator arithmetic a
        // signed offset.
        rgb.insert(rgb.end(), rgbaPixels.begin() + static_cast<long>(i), rgbaPixels.begin() + static_cast<long>(i) + 3);
    }
    return rgb;
}

std::string sizeArgument()
{
    // Gives "5x3", the form the -size option takes.
    return std::to_string(IM_WIDTH) + "x" + std::to_string(IM_HEIGHT);
}
} // namespace

TEST(qelImageBmpMagick, LoadsTheBitmapsImageMagickWrites)
{
    if (!qeltest::imageMagickInstalled())
    {
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    }
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const Bytes pixels = knownRgba();
    ASSERT_TRUE(writeFile(dir.file("in.rgba"), pixels));
    ASSERT_TRUE(writeFile(dir.file("in.rgb"), withoutAlpha(pixels)));

    struct Case
    {
        const char* name;
        const char* input;
        std::vector<std::string> options;
        const char* output; // the file name, with ImageMagick's format prefix
        uint32 bits;
        bool largerHeader; // pixel offset past 54
        bool alpha;
    };
    const Case cases[] = {
        {"BMP3 24 bits", "rgb", {"-type", "TrueColor"}, "BMP3:t24.bmp", 24, false, false},
        // ImageMagick 6.9.11 writes alpha into BMP3 only when asked this way: 32 bits, compression 0.
        {"BMP3 32 bits with alpha", "rgba", {"-define", "bmp3:alpha=true"}, "BMP3:t32.bmp", 32, false, true},
        // Without that define it drops the alpha, also when the type asks for it.
        {"BMP3 of TrueColorAlpha", "rgba", {"-type", "TrueColorAlpha"}, "BMP3:t32b.bmp", 24, false, false},
        {"default BMP", "rgb", {}, "tdefault.bmp", 24, true, false},
        {"default BMP with alpha", "rgba", {}, "tdefaulta.bmp", 32, true, true},
    };
    qelImageLoaderBMP loader;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The raw input needs its size and depth given, and the "rgb:" or "rgba:" prefix names its
        // format.
        std::vector<std::string> arguments = {"-size", sizeArgument(), "-depth", "8",
                                              std::string(c.input) + ":" + dir.file(std::string("in.") + c.input)};
        // A case's options come after the input and before the output.
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const std::string output = c.output;
        // An output with a colon is split, so "BMP3:t24.bmp" writes dir/t24.bmp as "BMP3:" plus
        // that path; without a colon the path goes in bare.
        const size_t colon = output.find(':');
        const std::string path = dir.file(colon == std::string::npos ? output : output.substr(colon + 1));
        arguments.push_back(colon == std::string::npos ? path : output.substr(0, colon + 1) + path);
        ASSERT_TRUE(qeltest::runConvert(arguments));
        const Bytes file = readFile(path);
        ASSERT_GE(file.size(), 54u);
        EXPECT_EQ(c.bits, get16(file, 28));
        // The default writer's longer header puts the pixels past 54, and the loader must follow
        // the pixel offset to find them.
        if (c.largerHeader)
        {
            EXPECT_GT(get32(file, 10), 54u);
            EXPECT_GT(get32(file, 14), 40u);
        }
        else
        {
            EXPECT_EQ(54u, get32(file, 10));
            EXPECT_EQ(40u, get32(file, 14));
        }

        qelNativeImage image;
        ASSERT_TRUE(loader.load(path.c_str(), image));
        EXPECT_EQ(c.bits, image.getBitsPerPixel());
        ASSERT_EQ(IM_WIDTH, image.getWidth());
        ASSERT_EQ(IM_HEIGHT, image.getHeight());
        // The loaded buffer is top row first, red first, with alpha only at 32 bits.
        EXPECT_EQ(c.alpha ? pixels : withoutAlpha(pixels), bytesOf(image));
    }
}

TEST(qelImageBmpMagick, LoadsImageMagicksRgb565Bitmaps)
{
    if (!qeltest::imageMagickInstalled())
    {
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    }
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const Bytes pixels = withoutAlpha(knownRgba());
    const std::string input = "rgb:" + dir.file("in.rgb");
    ASSERT_TRUE(writeFile(dir.file("in.rgb"), pixels));
    // The subtype define asks for 16-bit 5-6-5 pixels.
    const std::vector<std::string> make = {"-size",   sizeArgument(),      "-depth", "8", input,
                                           "-define", "bmp:subtype=RGB565"};

    // Its default header carries the masks (pixel offset past 54).
    const std::string withMasks = dir.file("t16.bmp");
    std::vector<std::string> arguments = make;
    arguments.push_back(withMasks);
    ASSERT_TRUE(qeltest::runConvert(arguments));
    const Bytes file = readFile(withMasks);
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(16u, get16(file, 28));
    // Compression 3 is bit fields.
    EXPECT_EQ(3u, get32(file, 30));
    EXPECT_GT(get32(file, 10), 54u);

    qelImageLoaderBMP loader;
    qelNativeImage image;
    ASSERT_TRUE(loader.load(withMasks.c_str(), image));
    EXPECT_EQ(16, image.getBitsPerPixel());
    ASSERT_EQ(IM_WIDTH, image.getWidth());
    ASSERT_EQ(IM_HEIGHT, image.getHeight());
    // Our RGB565 expansion against ImageMagick's reading of its own file: one level apart at most
    // (the two scale 5 and 6 bits up differently); against the pixels given, one 5-bit step.
    const std::string theirs = qeltest::imageMagickRgba(withMasks);
    ASSERT_EQ(4u * IM_WIDTH * IM_HEIGHT, theirs.size());
    for (uint32 y = 0; y < IM_HEIGHT; ++y)
    {
        for (uint32 x = 0; x < IM_WIDTH; ++x)
        {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            const size_t index = y * IM_WIDTH + x;
            qelColor ours;
            image.getColor(x, y, ours);
            expectNear(ours, rgba(theirs, index), 1);
            const unsigned char* given = pixels.data() + 3 * index;
            // Nine levels covers what 5 bits of red and blue lose from the 8-bit input.
            expectNear(ours, qelColor(given[0], given[1], given[2], 255), 9);
        }
    }

    // Its BMP3 form writes compression 3 but no masks, the pixels at 54: the same values load.
    const std::string withoutMasks = dir.file("t16bmp3.bmp");
    arguments = make;
    arguments.push_back("BMP3:" + withoutMasks);
    ASSERT_TRUE(qeltest::runConvert(arguments));
    const Bytes bare = readFile(withoutMasks);
    ASSERT_GE(bare.size(), 54u);
    EXPECT_EQ(16u, get16(bare, 28));
    EXPECT_EQ(3u, get32(bare, 30));
    EXPECT_EQ(54u, get32(bare, 10));
    qelNativeImage bareImage;
    ASSERT_TRUE(loader.load(withoutMasks.c_str(), bareImage));
    // With or without masks in the file, the loaded bytes are identical.
    expectSameImage(bareImage, image);
}

TEST(qelImageBmpMagick, ReadsEveryFileTheSaverWrites)
{
    if (!qeltest::imageMagickInstalled())
    {
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    }
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const Bytes known = knownRgba();
    qelImageSaverBMP saver;
    const unsigned char depths[] = {8, 16, 24, 32};
    for (unsigned char bits : depths)
    {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        qelNativeImage image;
        // Each depth gets the same known colours; the 8- and 16-bit images keep them only as well
        // as their pixels can.
        ASSERT_TRUE(image.create(Mode::Rgb, bits, IM_WIDTH, IM_HEIGHT));
        for (uint32 y = 0; y < IM_HEIGHT; ++y)
        {
            for (uint32 x = 0; x < IM_WIDTH; ++x)
            {
                const unsigned char* p = known.data() + 4 * (y * IM_WIDTH + x);
                // The colour is set by red, green, blue and alpha, and the image stores it in its
                // own depth.
                image.setColor(x, y, qelColor(p[0], p[1], p[2], p[3]));
            }
        }
        const std::string path = dir.file("ours" + std::to_string(bits) + ".bmp");
        ASSERT_TRUE(saver.save(path.c_str(), image));
        const std::string theirs = qeltest::imageMagickRgba(path);
        ASSERT_EQ(4u * IM_WIDTH * IM_HEIGHT, theirs.size());
        for (uint32 y = 0; y < IM_HEIGHT; ++y)
        {
            for (uint32 x = 0; x < IM_WIDTH; ++x)
            {
                SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
                qelColor saved;
                // The saved colour is read back from the image, so the 8- and 16-bit cases compare
                // against what the image holds, not the known colours.
                image.getColor(x, y, saved);
                const qelColor read = rgba(theirs, y * IM_WIDTH + x);
                if (bits == 8)
                {
                    // The gray-ramp palette: index i is gray level i.
                    const unsigned char level = bytesOf(image)[y * IM_WIDTH + x];
                    EXPECT_EQ(text(qelColor(level, level, level, 255)), text(read));
                }
                else if (bits == 16)
                {
                    // Read through the masks; ImageMagick scales 5 and 6 bits up its own way.
                    expectNear(read, saved, 1);
                    // A 5-6-5 pixel has no alpha, so ImageMagick reads each one opaque.
                    EXPECT_EQ(255, read.getAlpha());
                }
                else
                {
                    // 32 bits: ImageMagick takes the fourth byte as alpha (all of them 0 would read
                    // as opaque, below).
                    EXPECT_EQ(text(saved), text(read));
                }
            }
        }
    }

    // A 32-bit file whose fourth bytes are all 0 is read opaque by ImageMagick; the colours stay.
    qelNativeImage clear;
    // The same colours at 32 bits with every alpha set to 0.
    ASSERT_TRUE(clear.create(Mode::Rgb, 32, IM_WIDTH, IM_HEIGHT));
    for (uint32 i = 0; i < IM_WIDTH * IM_HEIGHT; ++i)
    {
        const unsigned char* p = known.data() + 4 * i;
        // Pixel i sits at column i % 5 and row i / 5, top row first, as in knownRgba.
        clear.setColor(i % IM_WIDTH, i / IM_WIDTH, qelColor(p[0], p[1], p[2], 0));
    }
    const std::string path = dir.file("clear32.bmp");
    ASSERT_TRUE(saver.save(path.c_str(), clear));
    const std::string theirs = qeltest::imageMagickRgba(path);
    ASSERT_EQ(4u * IM_WIDTH * IM_HEIGHT, theirs.size());
    for (uint32 i = 0; i < IM_WIDTH * IM_HEIGHT; ++i)
    {
        SCOPED_TRACE(i);
        const unsigned char* p = known.data() + 4 * i;
        // Red, green and blue come through unchanged, with alpha 255.
        EXPECT_EQ(text(qelColor(p[0], p[1], p[2], 255)), text(rgba(theirs, i)));
    }
}
