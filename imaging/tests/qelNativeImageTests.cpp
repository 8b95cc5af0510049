// The packed image: create and its byte counts, the pixel encodings, access outside the image or
// past a resized buffer, clear, comparison and deep copies; and the gray rule the image kinds share.

#include "qelColor.h"
#include "qelNativeImage.h"
#include "internal/qelGrayLevel.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
using Mode = qelImage::Mode;

// Checks the packed image through its public calls and its raw byte buffer. The helpers turn a
// color into text, copy the buffer into a vector and overwrite every byte with one value. A test
// can then mark the bytes before a call and see exactly which ones the call changed. kMarker is a
// color no call should produce, so a getColor that writes nothing leaves it in place. Table-driven
// tests run each case under SCOPED_TRACE so a failure names its case. The two static_asserts pin
// the class layout: the native image derives from an image type that cannot be built on its own.
static_assert(std::is_abstract<qelImage>::value, "the abstract image has only pure operations");
static_assert(std::is_base_of<qelImage, qelNativeImage>::value, "");

std::string text(const qelColor& c)
{
    return "(" + std::to_string(c.getRed()) + ", " + std::to_string(c.getGreen()) + ", " + std::to_string(c.getBlue()) +
           ", " + std::to_string(c.getAlpha()) + ")";
}

// Compares the text forms so that a failure prints all four channels of both colors side by side.
void expectColor(const qelColor& actual, const qelColor& expected)
{
    EXPECT_EQ(text(actual), text(expected));
}

std::vector<uint8> bytesOf(const qelNativeImage& image)
{
    const qelMemoryBuffer& buffer = image.getImageBuffer();
    // An empty image's getBuffer() can be null (expectEmpty checks this), so the size test keeps a
    // null pointer from ever forming the copied range.
    if (buffer.getSize() == 0)
    {
        return {};
    }
    return std::vector<uint8>(buffer.getBuffer(), buffer.getBuffer() + buffer.getSize());
}

void fill(qelNativeImage& image, uint8 value)
{
    qelMemoryBuffer& buffer = image.getImageBuffer();
    // Writes through operator[] up to getSize(), so after a reallocate it covers the resized
    // buffer rather than width x height pixels.
    for (uint32 i = 0; i < buffer.getSize(); ++i)
    {
        buffer[i] = value;
    }
}

// This is the state of a default image and of any image after a refused create: Rgb mode, zero
// bits, zero size and no buffer at all.
void expectEmpty(const qelNativeImage& image)
{
    EXPECT_EQ(image.getWidth(), 0u);
    EXPECT_EQ(image.getHeight(), 0u);
    EXPECT_EQ(image.getMode().getValue(), Mode::Rgb);
    EXPECT_EQ(image.getBitsPerPixel(), 0);
    EXPECT_EQ(image.getImageBuffer().getSize(), 0u);
    EXPECT_EQ(image.getImageBuffer().getBuffer(), nullptr);
}

// No encoding used below yields this color from the pixels the tests read, so finding it after
// getColor means nothing was written.
const qelColor kMarker(9, 8, 7, 6);

// A default image has no pixels, so getColor keeps the marker and setColor and clear change
// nothing.
TEST(qelNativeImage, StartsEmpty)
{
    qelNativeImage image;
    expectEmpty(image);
    qelColor color = kMarker;
    image.getColor(0, 0, color);
    expectColor(color, kMarker);
    image.setColor(0, 0, qelColor(1, 2, 3, 4));
    image.clear(qelColor(1, 2, 3, 4));
    expectEmpty(image);
}

TEST(qelNativeImage, CreateSetsBytesPerPixelAndBufferSize)
{
    struct Case
    {
        const char* name;
        int mode;
        unsigned char bits;
        uint32 width;
        uint32 height;
        unsigned char expectedBits;
        uint32 expectedSize;
    };
    // Grayscale always stores 8 bits. Other modes round the bits down to whole bytes (12 gives 8,
    // 7 gives 0, 255 gives 248). The size is width x height x bytes per pixel, for example 3 x 5 x
    // 4 = 60 and 1 x 1 x 31 = 31.
    const Case cases[] = {
        {"grayscale ignores the bits", Mode::Grayscale, 32, 4, 3, 8, 12},
        {"grayscale with no bits", Mode::Grayscale, 0, 4, 3, 8, 12},
        {"rgb 24", Mode::Rgb, 24, 2, 2, 24, 12},
        {"rgb 32", Mode::Rgb, 32, 3, 5, 32, 60},
        {"rgb 16", Mode::Rgb, 16, 7, 1, 16, 14},
        {"rgb 8 holds gray levels", Mode::Rgb, 8, 5, 5, 8, 25},
        {"12 bits drop the remainder", Mode::Rgb, 12, 2, 3, 8, 6},
        {"7 bits give no byte", Mode::Rgb, 7, 10, 10, 0, 0},
        {"4 bits give no byte", Mode::Rgb, 4, 10, 10, 0, 0},
        {"indexed like rgb", Mode::Indexed, 24, 3, 3, 24, 27},
        {"zero width", Mode::Rgb, 24, 0, 100, 24, 0},
        {"zero height", Mode::Grayscale, 8, 100, 0, 8, 0},
        {"one pixel of 31 bytes", Mode::Rgb, 255, 1, 1, 248, 31},
    };
    // A create with zero bytes per pixel or a zero side still succeeds; it just allocates nothing.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qelNativeImage image;
        ASSERT_TRUE(image.create(c.mode, c.bits, c.width, c.height));
        EXPECT_EQ(image.getMode().getValue(), c.mode);
        EXPECT_EQ(image.getBitsPerPixel(), c.expectedBits);
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
        EXPECT_EQ(image.getImageBuffer().getSize(), c.expectedSize);
    }
}

TEST(qelNativeImage, CreateRefusesByteCountsAbove32BitsAndLeavesTheImageEmpty)
{
    struct Case
    {
        const char* name;
        int mode;
        unsigned char bits;
        uint32 width;
        uint32 height;
    };
    // The largest 32-bit size is 2^32 - 1. 65536 x 65536 x 1 and 65536 x 16384 x 4 both reach
    // 2^32. 1431655765 pixels x 3 fill the limit exactly, so one more pixel goes past it.
    // 0xFFFFFFFF pixels of 2 bytes overflow even though the pixel count fits.
    const Case cases[] = {
        {"2^32 gray bytes", Mode::Grayscale, 8, 65536, 65536},
        {"2^32 bytes at 4 per pixel", Mode::Rgb, 32, 65536, 16384},
        {"one byte over at 3 per pixel", Mode::Rgb, 24, 1431655766, 1},
        {"largest sizes", Mode::Rgb, 32, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"largest sizes at 31 bytes", Mode::Indexed, 255, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"pixels fit, bytes do not", Mode::Rgb, 16, 0xFFFFFFFFu, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qelNativeImage image;
        // Starting from a valid 3 x 3 image shows that a refused create discards the old image
        // rather than keeping it.
        ASSERT_TRUE(image.create(Mode::Grayscale, 8, 3, 3));
        EXPECT_FALSE(image.create(c.mode, c.bits, c.width, c.height));
        expectEmpty(image);
    }
}

TEST(qelNativeImage, PixelsAreEncodedByTheirBytesPerPixel)
{
    struct Case
    {
        const char* name;
        int mode;
        unsigned char bits;
        qelColor written;
        std::vector<uint8> stored; // the bytes of pixel (1, 0) of a 2 x 2 image
        qelColor read;
    };
    // Each 16-bit case lists its stored bytes low byte first. For gray 128, keeping the top 5 bits
    // of red and blue (16) and the top 6 of green (32) gives 0x8000 + 0x0400 + 0x0010 = 0x8410,
    // stored as {0x10, 0x84}. Gray and 8-bit Rgb store one level that depends on alpha:
    // transparent red stores 0. They read back as an opaque gray.
    const Case cases[] = {
        {"rgb drops alpha", Mode::Rgb, 24, qelColor(1, 2, 3, 4), {1, 2, 3}, qelColor(1, 2, 3, 255)},
        {"rgba keeps alpha", Mode::Rgb, 32, qelColor(1, 2, 3, 4), {1, 2, 3, 4}, qelColor(1, 2, 3, 4)},
        {"indexed stores like rgb",
         Mode::Indexed,
         24,
         qelColor(10, 20, 30, 0),
         {10, 20, 30},
         qelColor(10, 20, 30, 255)},
        {"565 white, any alpha",
         Mode::Rgb,
         16,
         qelColor(255, 255, 255, 17),
         {0xFF, 0xFF},
         qelColor(255, 255, 255, 255)},
        {"565 gray 128 is 0x8410", Mode::Rgb, 16, qelColor(128, 128, 128, 255), {0x10, 0x84}, qelColor()},
        {"565 black", Mode::Rgb, 16, qelColor(0, 0, 0, 0), {0, 0}, qelColor(0, 0, 0, 255)},
        {"gray of opaque red", Mode::Grayscale, 8, qelColor(255, 0, 0, 255), {76}, qelColor(76, 76, 76, 255)},
        {"gray of transparent red", Mode::Grayscale, 8, qelColor(255, 0, 0, 0), {0}, qelColor(0, 0, 0, 255)},
        {"opaque gray keeps its level",
         Mode::Grayscale,
         8,
         qelColor(200, 200, 200, 255),
         {200},
         qelColor(200, 200, 200, 255)},
        {"rgb at 8 bits holds gray", Mode::Rgb, 8, qelColor(255, 0, 0, 255), {76}, qelColor(76, 76, 76, 255)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qelNativeImage image;
        // In a 2 x 2 image, pixel (1, 0) is the second pixel, so its bytes run from n to 2n - 1
        // when each pixel takes n bytes.
        ASSERT_TRUE(image.create(c.mode, c.bits, 2, 2));
        fill(image, 0xAB);
        image.setColor(1, 0, c.written);
        const std::vector<uint8> bytes = bytesOf(image);
        const size_t n = c.stored.size();
        // This checks that the bytes per pixel match the length of the expected encoding before
        // the slice is taken.
        ASSERT_EQ(bytes.size(), 4 * n);
        EXPECT_EQ(std::vector<uint8>(bytes.begin() + n, bytes.begin() + 2 * n), c.stored);
        for (size_t i = 0; i < bytes.size(); ++i)
        {
            if (i < n || i >= 2 * n)
            {
                EXPECT_EQ(bytes[i], 0xAB) << "byte " << i << " of another pixel";
            }
        }
        qelColor expected = c.read;
        // 16-bit pixels lose low bits, so the expected read is rebuilt from the stored bytes (low
        // | high << 8). This replaces the case's read color, including the qelColor() placeholder.
        if (n == 2)
        {
            expected.set16BppColor(static_cast<uint16>(c.stored[0] | c.stored[1] << 8));
        }
        qelColor read = kMarker;
        image.getColor(1, 0, read);
        expectColor(read, expected);
    }
}

TEST(qelNativeImage, EveryGrayLevelReadsBackUnchanged)
{
    // Both an 8-bit grayscale image and an 8-bit Rgb image must round-trip every level unchanged.
    for (int mode : {static_cast<int>(Mode::Grayscale), static_cast<int>(Mode::Rgb)})
    {
        SCOPED_TRACE(mode);
        qelNativeImage image;
        ASSERT_TRUE(image.create(mode, 8, 16, 16));
        for (int level = 0; level < 256; ++level)
        {
            qelColor gray;
            gray.setGrayscale(static_cast<unsigned char>(level));
            // The level goes at (level % 16, level / 16). With one byte per pixel in row-major
            // order that is byte `level`, which the buffer check below relies on.
            image.setColor(static_cast<uint32>(level % 16), static_cast<uint32>(level / 16), gray);
        }
        for (int level = 0; level < 256; ++level)
        {
            SCOPED_TRACE(level);
            EXPECT_EQ(image.getImageBuffer()[static_cast<uint32>(level)], level);
            qelColor read;
            image.getColor(static_cast<uint32>(level % 16), static_cast<uint32>(level / 16), read);
            const unsigned char l = static_cast<unsigned char>(level);
            expectColor(read, qelColor(l, l, l, 255));
        }
    }
}

TEST(qelNativeImage, GrayRuleKeepsOpaqueGraysAndWeighsAnythingElse)
{
    // grayLevelOf must return the level itself for an opaque gray. For a translucent gray or a
    // tinted color it must agree with qelColor::getGrayscale, so every image kind reduces colors
    // to gray the same way.
    for (int level = 0; level < 256; ++level)
    {
        const unsigned char l = static_cast<unsigned char>(level);
        SCOPED_TRACE(level);
        EXPECT_EQ(imaging::internal::grayLevelOf(qelColor(l, l, l, 255)), l);
        const qelColor translucent(l, l, l, 128);
        EXPECT_EQ(imaging::internal::grayLevelOf(translucent), translucent.getGrayscale());
        const qelColor tinted(l, static_cast<unsigned char>(255 - l), l, 255);
        EXPECT_EQ(imaging::internal::grayLevelOf(tinted), tinted.getGrayscale());
    }
}

TEST(qelNativeImage, PixelsOutsideTheImageAreIgnored)
{
    // For a 3 x 2 image, x = 3 and y = 2 are the first coordinates outside it. The uint32 maxima
    // also make a row-major offset product exceed 32 bits, and they too must be ignored.
    const uint32 outside[][2] = {{3, 0},           {0, 2},           {3, 2},
                                 {0xFFFFFFFFu, 0}, {0, 0xFFFFFFFFu}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (unsigned char bits : {8, 16, 24, 32})
    {
        qelNativeImage image;
        ASSERT_TRUE(image.create(Mode::Rgb, bits, 3, 2));
        fill(image, 0x5A);
        const std::vector<uint8> before = bytesOf(image);
        for (const auto& xy : outside)
        {
            SCOPED_TRACE(std::to_string(bits) + " bits at (" + std::to_string(xy[0]) + ", " + std::to_string(xy[1]) +
                         ")");
            qelColor color = kMarker;
            image.getColor(xy[0], xy[1], color);
            expectColor(color, kMarker);
            image.setColor(xy[0], xy[1], qelColor(1, 2, 3, 4));
            // Out-of-range writes must leave every byte as it was, not just the pixel being
            // addressed.
            EXPECT_EQ(bytesOf(image), before);
        }
    }
}

TEST(qelNativeImage, ImageWithoutBytesPerPixelHasNoPixels)
{
    qelNativeImage image;
    // 4 bits round down to zero bytes per pixel. The width is kept but no buffer exists, so pixel
    // access and clear do nothing.
    ASSERT_TRUE(image.create(Mode::Rgb, 4, 10, 10));
    EXPECT_EQ(image.getBitsPerPixel(), 0);
    EXPECT_EQ(image.getWidth(), 10u);
    EXPECT_EQ(image.getImageBuffer().getSize(), 0u);
    qelColor color = kMarker;
    image.getColor(0, 0, color);
    expectColor(color, kMarker);
    image.setColor(0, 0, qelColor(1, 2, 3, 4));
    image.clear(qelColor(1, 2, 3, 4));
    EXPECT_EQ(image.getImageBuffer().getSize(), 0u);
}

TEST(qelNativeImage, PixelsPastAResizedBufferAreIgnored)
{
    // A 4 x 4 RGB image whose buffer a caller cut to 20 bytes: pixels 0 to 5 remain whole.
    qelNativeImage image;
    // The 4 x 4 x 3 image has 48 bytes. After the cut to 20 bytes, pixels 0 to 5 use bytes 0 to
    // 17; pixel 6 would need bytes 18 to 20.
    ASSERT_TRUE(image.create(Mode::Rgb, 24, 4, 4));
    fill(image, 0);
    ASSERT_TRUE(image.getImageBuffer().reallocate(20));
    const qelColor red(255, 0, 0, 255);

    image.setColor(1, 1, red); // pixel 5, bytes 15 to 17
    qelColor read = kMarker;
    image.getColor(1, 1, read);
    expectColor(read, red);

    // (2, 1) is pixel 6, which would straddle the end, and (3, 1) is pixel 7, which lies past it.
    // Neither is written or read.
    for (uint32 x : {2u, 3u})
    {
        SCOPED_TRACE(x);
        image.setColor(x, 1, red); // pixel 6 would straddle the end, pixel 7 lies past it
        qelColor color = kMarker;
        image.getColor(x, 1, color);
        expectColor(color, kMarker);
    }
    // (3, 3) is pixel 15, far past the 20 bytes, and bytes 18 and 19 of the partial pixel stay
    // untouched.
    image.setColor(3, 3, red);
    const std::vector<uint8> shrunk = bytesOf(image);
    ASSERT_EQ(shrunk.size(), 20u);
    EXPECT_EQ(shrunk[18], 0);
    EXPECT_EQ(shrunk[19], 0);

    image.clear(qelColor(1, 2, 3, 4));
    const std::vector<uint8> cleared = bytesOf(image);
    // Clear writes 1, 2, 3 into each whole pixel only, so byte i holds i % 3 + 1 up to byte 17.
    for (uint32 i = 0; i < 18; ++i)
    {
        EXPECT_EQ(cleared[i], i % 3 + 1) << "byte " << i;
    }
    EXPECT_EQ(cleared[18], 0);
    EXPECT_EQ(cleared[19], 0);

    // Grown: the image still covers its own pixels only.
    ASSERT_TRUE(image.create(Mode::Rgb, 32, 2, 2));
    // The 2 x 2 x 4 image owns 16 bytes. Growing the buffer to 24 adds bytes 16 to 23, which clear
    // must not touch because it covers width x height pixels only.
    ASSERT_TRUE(image.getImageBuffer().reallocate(24));
    for (uint32 i = 16; i < 24; ++i)
    {
        image.getImageBuffer()[i] = 0xEE;
    }
    image.clear(red);
    const std::vector<uint8> grown = bytesOf(image);
    for (uint32 i = 16; i < 24; ++i)
    {
        EXPECT_EQ(grown[i], 0xEE) << "byte " << i;
    }
}

TEST(qelNativeImage, ClearStoresWhatSetColorStoresInEveryPixel)
{
    // The colors cover translucent, opaque, opaque gray and fully transparent gray, so alpha
    // handling in gray and 16-bit clears is exercised.
    const qelColor colors[] = {qelColor(1, 2, 3, 4), qelColor(255, 0, 0, 255), qelColor(200, 200, 200, 255),
                               qelColor(128, 128, 128, 0)};
    // Sizes below, at and above whole multiples of 48 bytes, with and without a partial rest.
    const uint32 sizes[][2] = {{1, 1}, {5, 3}, {16, 1}, {12, 2}, {17, 5}, {33, 7}};
    for (unsigned char bits : {8, 16, 24, 32})
    {
        for (const auto& size : sizes)
        {
            for (const qelColor& color : colors)
            {
                SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(size[0]) + " x " +
                             std::to_string(size[1]) + ", " + text(color));
                qelNativeImage cleared;
                qelNativeImage set;
                ASSERT_TRUE(cleared.create(Mode::Rgb, bits, size[0], size[1]));
                ASSERT_TRUE(set.create(Mode::Rgb, bits, size[0], size[1]));
                // Different prefills mean any byte that clear skips and setColor writes, or the
                // reverse, shows up as a mismatch.
                fill(cleared, 0x77);
                fill(set, 0x11);
                cleared.clear(color);
                for (uint32 y = 0; y < size[1]; ++y)
                {
                    for (uint32 x = 0; x < size[0]; ++x)
                    {
                        set.setColor(x, y, color);
                    }
                }
                EXPECT_EQ(bytesOf(cleared), bytesOf(set));
            }
        }
    }
}

TEST(qelNativeImage, ComparesModeSizeBytesPerPixelAndPixels)
{
    struct Case
    {
        const char* name;
        int modeA;
        unsigned char bitsA;
        uint32 widthA;
        int modeB;
        unsigned char bitsB;
        uint32 widthB;
        bool equal;
        bool different;
    };
    // Every pixel byte is 0 in both images.
    const Case cases[] = {
        {"same", Mode::Rgb, 24, 4, Mode::Rgb, 24, 4, true, false},
        {"other mode", Mode::Rgb, 8, 4, Mode::Grayscale, 8, 4, false, true},
        {"other bytes per pixel", Mode::Rgb, 24, 4, Mode::Rgb, 32, 3, false, true},
        {"other width, same byte count", Mode::Rgb, 24, 4, Mode::Rgb, 24, 2, false, true},
        {"no bytes per pixel", Mode::Rgb, 4, 4, Mode::Rgb, 4, 4, false, false},
        {"zero width", Mode::Rgb, 24, 0, Mode::Rgb, 24, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qelNativeImage a;
        qelNativeImage b;
        ASSERT_TRUE(a.create(c.modeA, c.bitsA, c.widthA, 2));
        // Same byte count for "other width": 4 x 2 against 2 x 4.
        ASSERT_TRUE(b.create(c.modeB, c.bitsB, c.widthB, c.widthB == c.widthA ? 2 : 4));
        fill(a, 0);
        fill(b, 0);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a != b, c.different);
    }

    qelNativeImage emptyA;
    qelNativeImage emptyB;
    // Two default images have no buffer, so they too are neither equal nor unequal.
    EXPECT_FALSE(emptyA == emptyB);
    EXPECT_FALSE(emptyA != emptyB);
}

TEST(qelNativeImage, CopiesAreDeep)
{
    qelNativeImage original;
    ASSERT_TRUE(original.create(Mode::Grayscale, 8, 3, 2));
    fill(original, 40);

    qelNativeImage copy(original);
    EXPECT_TRUE(copy == original);
    EXPECT_FALSE(copy != original);
    // Distinct buffer pointers show that the copy owns its own bytes rather than sharing the
    // original's.
    EXPECT_NE(copy.getImageBuffer().getBuffer(), original.getImageBuffer().getBuffer());
    EXPECT_EQ(copy.getMode().getValue(), Mode::Grayscale);
    EXPECT_EQ(copy.getBitsPerPixel(), 8);

    // Pixel (2, 1) of a 3 x 2 one-byte image is byte 5. Writing it in the copy must leave the
    // original's byte 5 at 40.
    copy.setColor(2, 1, qelColor(255, 255, 255, 255));
    EXPECT_FALSE(copy == original);
    EXPECT_TRUE(copy != original);
    EXPECT_EQ(original.getImageBuffer()[5], 40);

    qelNativeImage assigned;
    ASSERT_TRUE(assigned.create(Mode::Rgb, 32, 10, 10));
    // Assignment must replace the 10 x 10 x 32 image completely: its size, its mode and a 6-byte
    // buffer.
    assigned = original;
    EXPECT_TRUE(assigned == original);
    EXPECT_EQ(assigned.getWidth(), 3u);
    EXPECT_EQ(assigned.getHeight(), 2u);
    EXPECT_EQ(assigned.getImageBuffer().getSize(), 6u);
    assigned.setColor(0, 0, qelColor(1, 1, 1, 255));
    EXPECT_EQ(original.getImageBuffer()[0], 40);

    qelNativeImage& self = assigned;
    // Self-assignment must keep the data. Byte 0 still holds 1, the level that the opaque gray (1,
    // 1, 1) stored.
    assigned = self;
    EXPECT_EQ(assigned.getImageBuffer()[0], 1);
    EXPECT_EQ(assigned.getImageBuffer().getSize(), 6u);

    // The buffer's assignment leaves a zero-length allocation; the image is empty all the same.
    assigned = qelNativeImage();
    EXPECT_EQ(assigned.getWidth(), 0u);
    EXPECT_EQ(assigned.getHeight(), 0u);
    EXPECT_EQ(assigned.getMode().getValue(), Mode::Rgb);
    EXPECT_EQ(assigned.getBitsPerPixel(), 0);
    EXPECT_EQ(assigned.getImageBuffer().getSize(), 0u);
    // A default-assigned image has a zero-length buffer, so comparison again returns false both
    // ways.
    EXPECT_FALSE(assigned == qelNativeImage());
    EXPECT_FALSE(assigned != qelNativeImage());
}

TEST(qelNativeImage, WorksThroughTheAbstractImage)
{
    qelNativeImage native;
    qelImage& image = native;
    // Every call goes through the qelImage reference, so the results show that the native image
    // overrides these calls.
    ASSERT_TRUE(image.create(Mode::Rgb, 32, 2, 3));
    EXPECT_EQ(image.getWidth(), 2u);
    EXPECT_EQ(image.getHeight(), 3u);
    EXPECT_EQ(image.getBitsPerPixel(), 32);
    EXPECT_STREQ(image.getMode().toString(), "Rgb");
    image.clear(qelColor(5, 6, 7, 8));
    image.setColor(1, 2, qelColor(1, 2, 3, 4));
    qelColor color;
    image.getColor(0, 0, color);
    expectColor(color, qelColor(5, 6, 7, 8));
    image.getColor(1, 2, color);
    expectColor(color, qelColor(1, 2, 3, 4));
    // Pixel (1, 2) of a 2-wide image is pixel 2 x 2 + 1 = 5. At 4 bytes per pixel it starts at
    // byte 20, which holds red.
    EXPECT_EQ(native.getImageBuffer()[20], 1);
}
} // namespace
