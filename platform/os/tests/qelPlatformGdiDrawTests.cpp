/*
 * Tests the platform GDI layer in two groups: making 32-bit bitmaps and moving their bits with
 * getBitmapBits and setBitmapBits, and drawing icons with drawIconEx in mask, image, normal and
 * alpha-blended modes, stretched and clipped, into 32-bit, monochrome and stock bitmaps. Every
 * result is read back two independent ways (pixelsOf through getBitmapBits, dibBytesOf through
 * getDIBits) and compared with a vector built from withBlock, bytesOf and placed. Canvas and Icon
 * own their GDI objects for one scope. Each test takes a GdiCounts snapshot first and checks
 * expectGdiCountsBackTo last, so those owners sit in an inner block that ends before the check.
 */
#include "qelGdiTestObjects.h"
#include "qelPlatformEvent.h"
#include "qelPlatformGdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::platform;

namespace
{
// The fourth byte is 0 because drawing clears it, so a drawn white pixel compares equal to W and
// not to 0xFFFFFFFF.
constexpr uint32 W = 0x00FFFFFF; // white as masks and monochrome bitmaps hold it

// The pixels as getBitmapBits gives 32-bit bits: blue, green, red, fourth; top row first.
std::vector<unsigned char> bytesOf(const std::vector<uint32>& pixels)
{
    // Each pixel becomes four bytes, low byte first: 0x00102030 gives 30 20 10 00, matching how
    // 32-bit bits are laid out in memory.
    std::vector<unsigned char> bytes;
    for (uint32 pixel : pixels)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            bytes.push_back(static_cast<unsigned char>(pixel >> shift));
        }
    }
    return bytes;
}

// All pixels of a 32-bit bitmap of width x height, read with getBitmapBits; empty on failure.
std::vector<uint32> pixelsOf(Handle bitmap, sint32 width, sint32 height)
{
    // The 0xEE filler shows any byte the call did not write.
    std::vector<unsigned char> bytes(size_t(width) * size_t(height) * 4, 0xEE);
    // A short count is failure and gives an empty vector, which never equals a non-empty expected
    // vector, so the test fails instead of comparing stale filler.
    if (gdi::getBitmapBits(bitmap, sint32(bytes.size()), bytes.data()) != sint32(bytes.size()))
    {
        return {};
    }
    std::vector<uint32> pixels;
    for (size_t i = 0; i < bytes.size(); i += 4)
    {
        // This is the inverse of bytesOf: byte 0 is the low byte of the pixel.
        pixels.push_back(uint32(bytes[i]) | uint32(bytes[i + 1]) << 8 | uint32(bytes[i + 2]) << 16 |
                         uint32(bytes[i + 3]) << 24);
    }
    return pixels;
}

// The same through getDIBits top-down, which is independent of getBitmapBits.
std::vector<unsigned char> dibBytesOf(Handle bitmap, sint32 width, sint32 height)
{
    gdi::BitmapInfo info{};
    info.bmiHeader.biSize = sizeof(gdi::BitmapInfoHeader);
    info.bmiHeader.biWidth = width;
    // A negative height asks for top-down rows, so the order matches getBitmapBits, which gives
    // the top row first.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    // getDIBits needs a DC. A memory DC made for this one call is deleted before returning, so the
    // GDI counts stay level.
    const Handle dc = gdi::createCompatibleDC(NULL_HANDLE);
    std::vector<unsigned char> bytes(size_t(width) * size_t(height) * 4, 0xEE);
    const sint32 rows = gdi::getDIBits(dc, bitmap, 0, uint32(height), bytes.data(), &info, gdi::DIB_RGB_COLORS);
    EXPECT_TRUE(gdi::deleteDC(dc));
    // Fewer rows than height means failure, reported as an empty vector, as pixelsOf does.
    return rows == height ? bytes : std::vector<unsigned char>();
}

gdi::Bitmap describe(Handle bitmap)
{
    gdi::Bitmap record{};
    // The returned size must be the whole record; a partial fill would leave zeroed fields that
    // could still look plausible.
    EXPECT_EQ(sint32(sizeof(gdi::Bitmap)), gdi::getObject(bitmap, sizeof(record), &record));
    return record;
}

// The stock bitmap's handle, as a new memory DC holds it.
Handle stockHandle()
{
    // A fresh memory DC starts with the stock bitmap selected. Selecting any bitmap into it
    // returns that stock handle.
    const Handle dc = gdi::createCompatibleDC(NULL_HANDLE);
    const Handle bitmap = gdi::createBitmap(1, 1, 1, 32, nullptr);
    const Handle stock = gdi::selectObject(dc, bitmap);
    // Selecting the stock bitmap back must return the temporary bitmap, which proves the swap.
    // Only then is the temporary bitmap deleted. The stock handle outlives deleteDC because it is
    // shared.
    EXPECT_EQ(bitmap, gdi::selectObject(dc, stock));
    EXPECT_TRUE(gdi::deleteObject(bitmap));
    EXPECT_TRUE(gdi::deleteDC(dc));
    return stock;
}

// A memory DC holding a 32-bit bitmap of width x height pixels, all fill at start.
class Canvas
{
public:
    Canvas(sint32 width, sint32 height, uint32 fill) : mWidth(width), mHeight(height)
    {
        // createBitmap takes its initial bits from this vector, so every pixel starts as fill,
        // fourth byte included.
        const std::vector<uint32> pixels(size_t(width) * size_t(height), fill);
        mDC = gdi::createCompatibleDC(NULL_HANDLE);
        mBitmap = gdi::createBitmap(width, height, 1, 32, pixels.data());
        // The displaced stock bitmap is kept so the destructor can put it back.
        mStock = gdi::selectObject(mDC, mBitmap);
        EXPECT_NE(NULL_HANDLE, mStock);
    }
    ~Canvas()
    {
        // The stock bitmap is reselected first, so the bitmap is no longer held by the DC when it
        // is deleted. The check also shows nothing else was left selected.
        EXPECT_EQ(mBitmap, gdi::selectObject(mDC, mStock));
        EXPECT_TRUE(gdi::deleteObject(mBitmap));
        EXPECT_TRUE(gdi::deleteDC(mDC));
    }
    // A copy would delete the same DC and bitmap twice.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Draw through this DC; read the result with pixels().
    Handle dc() const { return mDC; }
    std::vector<uint32> pixels() const { return pixelsOf(mBitmap, mWidth, mHeight); }

private:
    sint32 mWidth;
    sint32 mHeight;
    Handle mDC = NULL_HANDLE;
    Handle mBitmap = NULL_HANDLE;
    Handle mStock = NULL_HANDLE;
};

// An icon destroyed at the end of the scope.
struct Icon
{
    // An empty colour vector makes a monochrome icon. Its mask then holds twice height rows, the
    // AND mask over the image, and mask must give flags for both halves.
    Icon(sint32 width, sint32 height, const std::vector<uint32>& colour, const std::vector<bool>& mask)
    {
        const uint32 rows = colour.empty() ? uint32(height) * 2 : uint32(height);
        // The byte vector from iconMaskBytes is a temporary. It lives until the end of this full
        // expression, so data() stays valid for the whole createIcon call.
        handle = gdi::createIcon(width, height, colour.empty() ? nullptr : colour.data(),
                                 qeltest::iconMaskBytes(mask, uint32(width), rows).data());
        EXPECT_NE(NULL_HANDLE, handle);
    }
    // The icon is destroyed, not deleted, and the check fails the test if the handle was already
    // invalid.
    ~Icon() { EXPECT_TRUE(gdi::destroyIcon(handle)); }
    // Copying is blocked so destroyIcon runs once per handle.
    Icon(const Icon&) = delete;
    Icon& operator=(const Icon&) = delete;

    Handle handle = NULL_HANDLE;
};

// width x height pixels of fill with block (blockWidth wide) put at x, y, clipped.
std::vector<uint32> withBlock(sint32 width, sint32 height, uint32 fill, sint32 x, sint32 y,
                              const std::vector<uint32>& block, sint32 blockWidth)
{
    std::vector<uint32> pixels(size_t(width) * size_t(height), fill);
    // The block's height follows from its size: 6 pixels 3 wide is 2 rows.
    const sint64 blockHeight = sint64(block.size()) / blockWidth;
    for (sint64 row = 0; row < blockHeight; ++row)
    {
        for (sint64 column = 0; column < blockWidth; ++column)
        {
            // The arithmetic is 64-bit because the clip tests place blocks at extreme positions.
            // With y = 2147483647, ty for row 1 would overflow a 32-bit int.
            const sint64 tx = x + column;
            const sint64 ty = y + row;
            // Block pixels outside the target are dropped, matching what drawing into a clipped DC
            // leaves.
            if (tx >= 0 && tx < width && ty >= 0 && ty < height)
            {
                pixels[size_t(ty * width + tx)] = block[size_t(row * blockWidth + column)];
            }
        }
    }
    return pixels;
}

// An icon pixel that names its place: red row + 1, blue column + 1, fourth byte 0.
uint32 placed(uint32 row, uint32 column)
{
    // Red holds row + 1 and blue holds column + 1, so placed(0, 0) is 0x00010001 and placed(1, 2)
    // is 0x00020003. Every pixel of a small icon differs, and a wrong source pixel shows which row
    // and column were taken.
    return 0x00010000u * (row + 1) + column + 1;
}

// Pixels are row-major with the top row first, the layout createIcon and withBlock expect.
std::vector<uint32> placedPixels(uint32 width, uint32 height)
{
    std::vector<uint32> pixels;
    for (uint32 row = 0; row < height; ++row)
    {
        for (uint32 column = 0; column < width; ++column)
        {
            pixels.push_back(placed(row, column));
        }
    }
    return pixels;
}
} // namespace

// Widths and heights of 17 and odd sizes check that 32-bit rows carry no padding beyond 4 bytes a
// pixel.
TEST(qelPlatformGdiBitmapBits, CreatedBitmapsHoldTheirPixels)
{
    struct Case
    {
        sint32 width, height;
        bool withBits;
    };
    const Case cases[] = {{1, 1, true}, {3, 2, true}, {2, 3, true}, {17, 1, true}, {1, 17, true}, {4, 3, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.withBits ? "" : ", no bits"));
        const qeltest::GdiCounts start;
        // A bitmap made with no bits is expected to read back all zero.
        const std::vector<uint32> pixels = c.withBits ? qeltest::iconColourPixels(uint32(c.width), uint32(c.height))
                                                      : std::vector<uint32>(size_t(c.width * c.height), 0);
        const Handle bitmap = gdi::createBitmap(c.width, c.height, 1, 32, c.withBits ? pixels.data() : nullptr);
        ASSERT_NE(NULL_HANDLE, bitmap) << getLastError();
        // Creating exactly one bitmap must raise the live bitmap count by one.
        EXPECT_EQ(start.bitmaps + 1, gdi::liveObjectCount(gdi::ObjectKind::Bitmap));
        const gdi::Bitmap record = describe(bitmap);
        EXPECT_EQ(c.width, record.bmWidth);
        EXPECT_EQ(c.height, record.bmHeight);
        EXPECT_EQ(c.width * 4, record.bmWidthBytes);
        EXPECT_EQ(32, record.bmBitsPixel);
        EXPECT_EQ(pixels, pixelsOf(bitmap, c.width, c.height));
        // The same bits through getDIBits catch a fault shared by createBitmap and getBitmapBits.
        EXPECT_EQ(bytesOf(pixels), dibBytesOf(bitmap, c.width, c.height));
        EXPECT_TRUE(gdi::deleteObject(bitmap));
        qeltest::expectGdiCountsBackTo(start);
    }
}

// A zero width or height is not refused: createBitmap hands back the shared stock bitmap, and no
// new object is counted.
TEST(qelPlatformGdiBitmapBits, AnEmptySizeGivesTheStockBitmap)
{
    const Handle stock = stockHandle();
    ASSERT_NE(NULL_HANDLE, stock);
    const uint32 pixel = 0xFFFFFFFF;
    struct Case
    {
        sint32 width, height;
    };
    const Case cases[] = {{0, 0}, {0, 5}, {5, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const qeltest::GdiCounts start;
        // The same handle as the stock bitmap must come back for each case.
        EXPECT_EQ(stock, gdi::createBitmap(c.width, c.height, 1, 32, &pixel));
        const gdi::Bitmap record = describe(stock);
        EXPECT_EQ(1, record.bmWidth);
        EXPECT_EQ(1, record.bmHeight);
        // The stock bitmap is 1 x 1 and monochrome whatever depth was asked for.
        EXPECT_EQ(1, record.bmBitsPixel);
        // The bits given are not used: the stock bitmap stays black.
        unsigned char bits[2] = {0xEE, 0xEE};
        // One monochrome pixel still reads as 2 bytes, because monochrome rows are padded to two
        // bytes.
        EXPECT_EQ(2, gdi::getBitmapBits(stock, 2, bits));
        EXPECT_EQ(0, bits[0]);
        EXPECT_EQ(0, bits[1]);
        EXPECT_TRUE(gdi::deleteObject(stock)); // does nothing
        // The counts are unchanged: nothing was created, and deleting the stock bitmap freed
        // nothing.
        qeltest::expectGdiCountsBackTo(start);
    }
}

TEST(qelPlatformGdiBitmapBits, CreationRefusals)
{
    const uint32 pixel = 0;
    struct Case
    {
        const char* name;
        sint32 width, height;
        uint32 planes, bitsPerPixel;
        uint32 error;
    };
    // The order of checks shows in the cases. A negative size fails even with a zero height, and a
    // bad depth fails even with an empty size, so both are checked before the stock-bitmap
    // shortcut. Size limits: 16384 pixels of 4 bytes make 65536-byte rows, and 32769 rows give
    // 2^31 + 65536 bytes. 65536 x 65536 x 4 is 2^34.
    const Case cases[] = {
        {"negative width", -1, 1, 1, 32, EINVAL},
        {"negative height", 1, -1, 1, 32, EINVAL},
        {"negative width, height 0", -1, 0, 1, 32, EINVAL},
        {"smallest width", sint32(0x80000000u), 1, 1, 32, EINVAL},
        {"0 planes", 1, 1, 0, 32, EINVAL},
        {"2 planes", 1, 1, 2, 32, EINVAL},
        {"1 bit", 1, 1, 1, 1, EINVAL},
        {"8 bits", 1, 1, 1, 8, EINVAL},
        {"24 bits", 1, 1, 1, 24, EINVAL},
        {"0 bits", 1, 1, 1, 0, EINVAL},
        {"64 bits", 1, 1, 1, 64, EINVAL},
        {"bad depth, empty size", 0, 0, 1, 24, EINVAL},
        {"one row past 2^31 bytes", 1 << 14, (1 << 15) + 1, 1, 32, ENOMEM},
        {"2^34 bytes", 1 << 16, 1 << 16, 1, 32, ENOMEM},
        {"largest sizes", 0x7FFFFFFF, 0x7FFFFFFF, 1, 32, ENOMEM},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qeltest::GdiCounts start;
        // The error is cleared first, so a code left by an earlier call cannot satisfy the check.
        setLastError(0);
        EXPECT_EQ(NULL_HANDLE, gdi::createBitmap(c.width, c.height, c.planes, c.bitsPerPixel, &pixel));
        EXPECT_EQ(c.error, getLastError());
        // A refusal must not leave a half-made object behind.
        qeltest::expectGdiCountsBackTo(start);
    }
}

TEST(qelPlatformGdiBitmapBits, SetThenGetRoundTrips)
{
    struct Case
    {
        sint32 width, height;
    };
    const Case cases[] = {{1, 1}, {3, 2}, {2, 5}, {9, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const qeltest::GdiCounts start;
        const Handle bitmap = gdi::createBitmap(c.width, c.height, 1, 32, nullptr);
        ASSERT_NE(NULL_HANDLE, bitmap);
        const std::vector<unsigned char> bytes = bytesOf(qeltest::iconColourPixels(uint32(c.width), uint32(c.height)));
        // setBitmapBits returns the number of bytes it took, here the whole 4 x width x height.
        EXPECT_EQ(sint32(bytes.size()), gdi::setBitmapBits(bitmap, uint32(bytes.size()), bytes.data()));
        std::vector<unsigned char> read(bytes.size(), 0xEE);
        EXPECT_EQ(sint32(bytes.size()), gdi::getBitmapBits(bitmap, sint32(read.size()), read.data()));
        EXPECT_EQ(bytes, read);
        // Written bytes must also come back through getDIBits, not only through the getBitmapBits
        // path that wrote them.
        EXPECT_EQ(bytes, dibBytesOf(bitmap, c.width, c.height));
        EXPECT_TRUE(gdi::deleteObject(bitmap));
        qeltest::expectGdiCountsBackTo(start);
    }
}

TEST(qelPlatformGdiBitmapBits, CountsShorterOrLongerThanTheBits)
{
    // 3 x 2 pixels: 24 bytes.
    const std::vector<uint32> before = qeltest::iconColourPixels(3, 2);
    const std::vector<unsigned char> beforeBytes = bytesOf(before);
    // The written bytes are 0xC0 + index, all unlike the starting pixels, so each byte that moved
    // can be traced to its source.
    std::vector<unsigned char> written(64);
    for (size_t i = 0; i < written.size(); ++i)
    {
        written[i] = static_cast<unsigned char>(0xC0 + i);
    }
    struct Case
    {
        uint32 count, moved;
    };
    // Each case gives the count asked for and the bytes that move. Counts up to 24 move exactly
    // that many, even 1, 3, 5 or 23, which end mid-pixel. Counts of 25 and 64 stop at the bitmap's
    // 24 bytes.
    const Case cases[] = {{1, 1}, {3, 3}, {4, 4}, {5, 5}, {23, 23}, {24, 24}, {25, 24}, {64, 24}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        const qeltest::GdiCounts start;
        const Handle bitmap = gdi::createBitmap(3, 2, 1, 32, before.data());
        ASSERT_NE(NULL_HANDLE, bitmap);
        // Reading writes the bytes it counts and no more.
        std::vector<unsigned char> read(64, 0xEE);
        // The read's return value is the clamped count, and only that many bytes of the 0xEE
        // buffer may change.
        EXPECT_EQ(sint32(c.moved), gdi::getBitmapBits(bitmap, sint32(c.count), read.data()));
        std::vector<unsigned char> expectedRead(64, 0xEE);
        std::copy(beforeBytes.begin(), beforeBytes.begin() + c.moved, expectedRead.begin());
        EXPECT_EQ(expectedRead, read);
        // Writing changes the bytes it counts, even part of a pixel, and no more.
        EXPECT_EQ(sint32(c.moved), gdi::setBitmapBits(bitmap, c.count, written.data()));
        std::vector<unsigned char> expected = beforeBytes;
        std::copy(written.begin(), written.begin() + c.moved, expected.begin());
        // After a partial write, the bytes past c.moved must still hold the starting pixels.
        EXPECT_EQ(expected, dibBytesOf(bitmap, 3, 2));
        EXPECT_TRUE(gdi::deleteObject(bitmap));
        qeltest::expectGdiCountsBackTo(start);
    }
}

TEST(qelPlatformGdiBitmapBits, MonochromeRowsArePaddedToTwoBytes)
{
    const sint32 widths[] = {1, 8, 15, 16, 17, 33};
    for (sint32 width : widths)
    {
        SCOPED_TRACE(width);
        const qeltest::GdiCounts start;
        const sint32 height = 3;
        {
            const std::vector<bool> flags = qeltest::iconMaskFlags(uint32(width), height);
            const Icon icon(width, height, qeltest::iconColourPixels(uint32(width), height), flags);
            gdi::IconInfo info{};
            ASSERT_TRUE(gdi::getIconInfo(icon.handle, info));
            // Rows round up to a multiple of 16 bits. Width 1 or 16 gives 2 bytes, 17 gives 4, 33
            // gives 6.
            const size_t rowBytes = size_t(width + 15) / 16 * 2;
            EXPECT_EQ(sint32(rowBytes), describe(info.hbmMask).bmWidthBytes);
            // 1 for a white (transparent) pixel, the leftmost highest, padding 0.
            std::vector<unsigned char> expected(rowBytes * height, 0);
            for (sint32 y = 0; y < height; ++y)
            {
                for (sint32 x = 0; x < width; ++x)
                {
                    if (flags[size_t(y * width + x)])
                    {
                        // Pixel x sets bit 0x80 >> (x % 8) of byte x / 8. For x = 9 that is 0x40
                        // in byte 1.
                        expected[size_t(y) * rowBytes + size_t(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
                    }
                }
            }
            // The buffer is 4 bytes longer than the bits. The call must return only the real size
            // and leave the extra 4 bytes as 0xEE.
            std::vector<unsigned char> read(expected.size() + 4, 0xEE);
            EXPECT_EQ(sint32(expected.size()), gdi::getBitmapBits(info.hbmMask, sint32(read.size()), read.data()));
            EXPECT_EQ(expected, std::vector<unsigned char>(read.begin(), read.begin() + sint32(expected.size())));
            EXPECT_EQ(std::vector<unsigned char>(4, 0xEE), std::vector<unsigned char>(read.end() - 4, read.end()));

            // Written: every bit counts but the padding, which reads back as 0.
            std::vector<unsigned char> inverted(expected.size());
            for (size_t i = 0; i < inverted.size(); ++i)
            {
                inverted[i] = static_cast<unsigned char>(~expected[i]);
            }
            EXPECT_EQ(sint32(inverted.size()),
                      gdi::setBitmapBits(info.hbmMask, uint32(inverted.size()), inverted.data()));
            std::vector<uint32> pixels;
            // After inversion a formerly transparent pixel is 0 and an opaque one is 1, which
            // getDIBits expands to black (0) or W.
            for (bool transparent : flags)
            {
                pixels.push_back(transparent ? 0 : W);
            }
            EXPECT_EQ(bytesOf(pixels), dibBytesOf(info.hbmMask, width, height));
            std::vector<unsigned char> readAgain(expected.size());
            EXPECT_EQ(sint32(expected.size()),
                      gdi::getBitmapBits(info.hbmMask, sint32(readAgain.size()), readAgain.data()));
            for (size_t i = 0; i < readAgain.size(); ++i)
            {
                // This finds how many bits of byte i are real pixels. For width 17 with 4-byte
                // rows, byte 2 has 16 pixels before it, so 1 is used and the mask is 0x80. Byte 3
                // has none used, so its mask is 0.
                const size_t used = std::min<size_t>(8, size_t(width) - std::min(size_t(width), i % rowBytes * 8));
                const unsigned char usedBits = static_cast<unsigned char>(0xFF00 >> used);
                EXPECT_EQ(inverted[i] & usedBits, readAgain[i]) << "byte " << i;
            }
            // getIconInfo hands out both bitmaps for the caller to delete. The counts only return
            // to start if both are deleted.
            EXPECT_TRUE(gdi::deleteObject(info.hbmMask));
            EXPECT_TRUE(gdi::deleteObject(info.hbmColor));
        }
        qeltest::expectGdiCountsBackTo(start);
    }
}

TEST(qelPlatformGdiBitmapBits, BadRequestsFail)
{
    const qeltest::GdiCounts start;
    const uint32 pixel = 0x11223344;
    const Handle bitmap = gdi::createBitmap(1, 1, 1, 32, &pixel);
    // This bitmap is deleted before the cases run, so it stands for a handle that was once a valid
    // bitmap.
    const Handle stale = gdi::createBitmap(1, 1, 1, 32, &pixel);
    const Handle dc = gdi::createCompatibleDC(NULL_HANDLE);
    const Handle event = sync::createEvent(true, false);
    const uint32 colour = 0;
    const unsigned char mask = 0;
    const Handle icon = gdi::createIcon(1, 1, &colour, &mask);
    ASSERT_NE(NULL_HANDLE, bitmap);
    ASSERT_NE(NULL_HANDLE, icon);
    ASSERT_NE(NULL_HANDLE, event);
    ASSERT_TRUE(gdi::deleteObject(stale));
    struct Case
    {
        std::string name;
        Handle handle;
        sint32 count;
        bool withBuffer;
        uint32 error;
    };
    std::vector<Case> cases = {
        {"null buffer", bitmap, 4, false, EINVAL},
        {"count 0", bitmap, 0, true, EINVAL},
    };
    // Each of these is a handle of some kind but not a live bitmap, and each must fail with EBADF,
    // not EINVAL.
    const Handle notBitmaps[] = {NULL_HANDLE, stale, dc, icon, event};
    for (Handle h : notBitmaps)
    {
        cases.push_back({"handle " + std::to_string(h), h, 4, true, EBADF});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        unsigned char bits[4] = {1, 2, 3, 4};
        setLastError(0);
        // Both directions must return 0 and set the same error for the same bad input.
        EXPECT_EQ(0, gdi::getBitmapBits(c.handle, c.count, c.withBuffer ? bits : nullptr));
        EXPECT_EQ(c.error, getLastError());
        setLastError(0);
        // A zero count or null buffer passed to setBitmapBits on the live bitmap must leave its
        // one pixel untouched.
        EXPECT_EQ(0, gdi::setBitmapBits(c.handle, uint32(c.count), c.withBuffer ? bits : nullptr));
        EXPECT_EQ(c.error, getLastError());
        // The real bitmap is checked after every case, so a stray write through any handle would
        // show.
        EXPECT_EQ(std::vector<uint32>{pixel}, pixelsOf(bitmap, 1, 1));
    }
    // A negative count cannot be read.
    unsigned char bits[4] = {};
    setLastError(0);
    // A negative count is tried on getBitmapBits alone, because setBitmapBits takes an unsigned
    // count.
    EXPECT_EQ(0, gdi::getBitmapBits(bitmap, -1, bits));
    EXPECT_EQ(uint32(EINVAL), getLastError());
    EXPECT_TRUE(gdi::destroyIcon(icon));
    EXPECT_TRUE(closeHandle(event));
    EXPECT_TRUE(gdi::deleteDC(dc));
    EXPECT_TRUE(gdi::deleteObject(bitmap));
    qeltest::expectGdiCountsBackTo(start);
}

TEST(qelPlatformGdiDraw, MaskImageAndNormal)
{
    // Drawn at 1, 1 of a 4 x 4 target whose fourth bytes are set: drawn pixels have a fourth byte of 0.
    const uint32 fill = 0xFF0F0F0F;
    // The colours are chosen so XOR with the 0x0F0F0F0F fill gives visible values: 0x102030 ^
    // 0x0F0F0F = 0x1F2F3F.
    const std::vector<uint32> colour = {0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0};
    const std::vector<bool> colourMask = {true, false, false, true};
    // A monochrome icon: the upper half is the mask, the lower half the image.
    const std::vector<bool> monochromeMask = {true, false, false, true, true, true, false, false};
    struct Case
    {
        const char* name;
        bool monochrome;
        uint32 flags;
        // A zero size draws at the icon's own size; giving 2 x 2 explicitly must match it.
        sint32 width, height; // 0: the icon's size
        std::vector<uint32> drawn;
    };
    const Case cases[] = {
        {"colour, mask", false, gdi::DI_MASK, 0, 0, {W, 0, 0, W}},
        {"colour, image", false, gdi::DI_IMAGE, 0, 0, colour},
        // Transparent: the target's colour XOR the image; opaque: the image.
        {"colour, normal", false, gdi::DI_NORMAL, 0, 0, {0x001F2F3F, 0x00405060, 0x00708090, 0x00AFBFCF}},
        {"colour, normal, size given", false, gdi::DI_NORMAL, 2, 2, {0x001F2F3F, 0x00405060, 0x00708090, 0x00AFBFCF}},
        {"monochrome, mask", true, gdi::DI_MASK, 0, 0, {W, 0, 0, W}},
        {"monochrome, image", true, gdi::DI_IMAGE, 0, 0, {W, W, 0, 0}},
        // AND 1, XOR 1 inverts the target; AND 0 gives the image; AND 1, XOR 0 leaves the colour.
        {"monochrome, normal", true, gdi::DI_NORMAL, 0, 0, {0x00F0F0F0, W, 0, 0x000F0F0F}},
        {"monochrome, normal, size given", true, gdi::DI_NORMAL, 2, 2, {0x00F0F0F0, W, 0, 0x000F0F0F}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qeltest::GdiCounts start;
        {
            const Icon icon(2, 2, c.monochrome ? std::vector<uint32>() : colour,
                            c.monochrome ? monochromeMask : colourMask);
            const Canvas canvas(4, 4, fill);
            // The icon is drawn at 1, 1, so the expected picture is the fill with a 2 x 2 block at
            // that offset.
            ASSERT_TRUE(gdi::drawIconEx(canvas.dc(), 1, 1, icon.handle, c.width, c.height, 0, NULL_HANDLE, c.flags))
                << getLastError();
            EXPECT_EQ(withBlock(4, 4, fill, 1, 1, c.drawn, 2), canvas.pixels());
        }
        qeltest::expectGdiCountsBackTo(start);
    }
}

// Worked with the 8 x 6 icon drawn at 3 x 4: columns 0, 8/3 and 16/3 round down to 0, 2 and 5.
// Rows 0, 6/4, 12/4 and 18/4 give 0, 1, 3 and 4.
TEST(qelPlatformGdiDraw, StretchesByNearestNeighbour)
{
    // Target column x takes source column x * iconWidth / width, rounded down; rows alike.
    struct Case
    {
        sint32 iconWidth, iconHeight, width, height;
        std::vector<uint32> columns, rows;
    };
    const Case cases[] = {
        {3, 2, 7, 5, {0, 0, 0, 1, 1, 2, 2}, {0, 0, 0, 1, 1}},
        {3, 2, 6, 4, {0, 0, 1, 1, 2, 2}, {0, 0, 1, 1}},
        {3, 2, 5, 1, {0, 0, 1, 1, 2}, {0}},
        {3, 2, 2, 1, {0, 1}, {0}},
        {3, 2, 1, 1, {0}, {0}},
        {5, 4, 2, 3, {0, 2}, {0, 1, 2}},
        {4, 1, 3, 1, {0, 1, 2}, {0}},
        {1, 1, 3, 2, {0, 0, 0}, {0, 0}},
        {8, 6, 3, 4, {0, 2, 5}, {0, 1, 3, 4}},
    };
    const uint32 fill = 0xFF000000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.iconWidth) + " x " + std::to_string(c.iconHeight) + " to " +
                     std::to_string(c.width) + " x " + std::to_string(c.height));
        const qeltest::GdiCounts start;
        {
            // An all-opaque mask makes DI_NORMAL draw the plain image, so each target pixel is
            // exactly one source pixel.
            const Icon icon(c.iconWidth, c.iconHeight, placedPixels(uint32(c.iconWidth), uint32(c.iconHeight)),
                            std::vector<bool>(size_t(c.iconWidth * c.iconHeight), false));
            // The 8 x 6 canvas holds the largest target size, 7 x 5, so no case is clipped.
            const Canvas canvas(8, 6, fill);
            ASSERT_TRUE(
                gdi::drawIconEx(canvas.dc(), 0, 0, icon.handle, c.width, c.height, 0, NULL_HANDLE, gdi::DI_NORMAL));
            std::vector<uint32> block;
            // The expected block picks placed(row, column) for each target row and column from the
            // case's tables.
            for (uint32 row : c.rows)
            {
                for (uint32 column : c.columns)
                {
                    block.push_back(placed(row, column));
                }
            }
            EXPECT_EQ(withBlock(8, 6, fill, 0, 0, block, c.width), canvas.pixels());
        }
        qeltest::expectGdiCountsBackTo(start);
    }
}

TEST(qelPlatformGdiDraw, ClipsToTheTarget)
{
    // A 3 x 2 icon into a 4 x 3 target.
    const uint32 fill = 0xFF000000;
    const std::vector<uint32> own = placedPixels(3, 2);
    struct Case
    {
        const char* name;
        sint32 x, y, width, height;
        std::vector<uint32> expected; // empty: the icon at its size, clipped
    };
    // Stretched case worked: 6 x 4 from a 3 x 2 icon halves each coordinate. Visible target
    // columns 1..4 read source 0, 1, 1, 2, and rows 1..3 read 0, 1, 1. Largest case: visible
    // target column 2147483000 + k maps to (2147483000 + k) * 3 / 2147483647, about 6.4e9 before
    // dividing, and rounds down to 2. Rows map to 1 likewise.
    const Case cases[] = {
        {"inside", 1, 1, 0, 0, {}},
        {"past the top left", -1, -1, 0, 0, {}},
        {"past the left", -2, 0, 0, 0, {}},
        {"past the bottom right", 2, 2, 0, 0, {}},
        {"past the right and top", 3, -1, 0, 0, {}},
        {"wholly right", 4, 0, 0, 0, {}},
        {"wholly left", -3, 0, 0, 0, {}},
        {"wholly below", 0, 3, 0, 0, {}},
        {"wholly above", 0, -2, 0, 0, {}},
        {"far away", -2147483647 - 1, 2147483647, 0, 0, {}},
        // Stretched to 6 x 4 from -1, -1: the visible columns are 1..4 of 6, the rows 1..3 of 4.
        {"stretched past the top left",
         -1,
         -1,
         6,
         4,
         {placed(0, 0), placed(0, 1), placed(0, 1), placed(0, 2), placed(1, 0), placed(1, 1), placed(1, 1),
          placed(1, 2), placed(1, 0), placed(1, 1), placed(1, 1), placed(1, 2)}},
        // The largest sizes, far to the left and top: source x * 3 needs more than 32 bits.
        {"largest size from far away", -2147483000, -2147483000, 0x7FFFFFFF, 0x7FFFFFFF,
         std::vector<uint32>(12, placed(1, 2))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qeltest::GdiCounts start;
        {
            const Icon icon(3, 2, own, std::vector<bool>(6, false));
            const Canvas canvas(4, 3, fill);
            // DI_IMAGE copies the colour image and ignores the mask.
            ASSERT_TRUE(
                gdi::drawIconEx(canvas.dc(), c.x, c.y, icon.handle, c.width, c.height, 0, NULL_HANDLE, gdi::DI_IMAGE));
            // An empty expected vector means the icon is drawn unstretched at x, y, which
            // withBlock clips the same way.
            const std::vector<uint32> expected =
                c.expected.empty() ? withBlock(4, 3, fill, c.x, c.y, own, 3) : c.expected;
            EXPECT_EQ(expected, canvas.pixels());
        }
        qeltest::expectGdiCountsBackTo(start);
    }
}

// Worked "half" case, icon 0x80FF8000 over 0xFF0000FF with alpha 128. Red: (255 x 128 + 127) / 255
// = 128. Green: (128 x 128 + 127) / 255 = 64. Blue: (255 x 127 + 127) / 255 = 127. The result is
// 0x0080407F, and the icon's channels are not premultiplied.
TEST(qelPlatformGdiDraw, AlphaBlendsOverTheTarget)
{
    // Per channel: (icon x alpha + target x (255 - alpha) + 127) / 255, the nearest value; the fourth
    // byte becomes 0. The mask is transparent throughout: blending ignores it. (A pixel of alpha 0 is
    // seen with one of another alpha, as an icon of alpha 0 alone is copied.)
    struct Case
    {
        const char* name;
        uint32 icon, target, blended;
    };
    const Case cases[] = {
        {"opaque", 0xFF123456, 0xFFABCDEF, 0x00123456},
        {"half", 0x80FF8000, 0xFF0000FF, 0x0080407F},
        {"faint over black", 0x01FFFFFF, 0x00000000, 0x00010101},
        {"almost opaque over white", 0xFE000000, 0x00FFFFFF, 0x00010101},
        {"rounded up", 0x02C80000, 0x00000000, 0x00020000},
        {"rounded down", 0x03640000, 0x00000000, 0x00010000},
    };
    // Both flags must give the same blend, which shows the mask plays no part once an icon has
    // alpha.
    const uint32 flags[] = {gdi::DI_IMAGE, gdi::DI_NORMAL};
    for (const Case& c : cases)
    {
        for (uint32 f : flags)
        {
            SCOPED_TRACE(std::string(c.name) + (f == gdi::DI_IMAGE ? ", image" : ", normal"));
            const qeltest::GdiCounts start;
            {
                // A fully transparent mask would XOR under DI_NORMAL, so an equal result proves
                // blending took over.
                const Icon icon(1, 1, {c.icon}, {true});
                const Canvas canvas(1, 1, c.target);
                ASSERT_TRUE(gdi::drawIconEx(canvas.dc(), 0, 0, icon.handle, 0, 0, 0, NULL_HANDLE, f));
                EXPECT_EQ(std::vector<uint32>{c.blended}, canvas.pixels());
            }
            qeltest::expectGdiCountsBackTo(start);
        }
    }
}

TEST(qelPlatformGdiDraw, OnePixelWithAlphaMakesTheWholeIconBlend)
{
    const qeltest::GdiCounts start;
    {
        // The first pixel's alpha is 0: blended, it leaves the target as it was (fourth byte aside).
        const Icon icon(2, 1, {0x00123456, 0x80FFFFFF}, {false, false});
        // Pixel 2 worked with alpha 128 over 0xAB: (255 x 128 + 171 x 127 + 127) / 255 = 213 =
        // 0xD5. Pixel 1, with alpha 0, gives the target back unchanged.
        const Canvas canvas(2, 1, 0x55ABCDEF);
        ASSERT_TRUE(gdi::drawIconEx(canvas.dc(), 0, 0, icon.handle, 0, 0, 0, NULL_HANDLE, gdi::DI_IMAGE));
        EXPECT_EQ((std::vector<uint32>{0x00ABCDEF, 0x00D5E6F7}), canvas.pixels());
        // The mask of such an icon is drawn as it is.
        ASSERT_TRUE(gdi::drawIconEx(canvas.dc(), 0, 0, icon.handle, 0, 0, 0, NULL_HANDLE, gdi::DI_MASK));
        EXPECT_EQ((std::vector<uint32>{0, 0}), canvas.pixels());
    }
    qeltest::expectGdiCountsBackTo(start);
}

TEST(qelPlatformGdiDraw, MonochromeTargetsKeepWhiteOnly)
{
    // Into a monochrome bitmap a result stays white when white, else becomes black.
    struct Case
    {
        const char* name;
        std::vector<uint32> colour;
        uint32 flags;
        std::vector<uint32> expected;
    };
    // 0x00FFFFFE is not white, so it ends black. In the blended case, the icon's alpha makes the
    // 0x00FFFFFF pixel, alpha 0, leave the black target black instead of drawing white.
    const Case cases[] = {
        {"image", {0x00FFFFFF, 0x00FFFFFE, 0x00000000, 0x00123456}, gdi::DI_IMAGE, {W, 0, 0, 0}},
        {"mask", {0x00FFFFFF, 0x00FFFFFE, 0x00000000, 0x00123456}, gdi::DI_MASK, {0, W, 0, W}},
        // Black target: AND leaves black, XOR gives the image.
        {"normal", {0x00FFFFFF, 0x00FFFFFE, 0x00000000, 0x00123456}, gdi::DI_NORMAL, {W, 0, 0, 0}},
        // Over black: opaque white stays white, half white is grey and turns black.
        {"blended", {0xFFFFFFFF, 0x80FFFFFF, 0x00FFFFFF, 0xFF000000}, gdi::DI_IMAGE, {W, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qeltest::GdiCounts start;
        {
            // A monochrome target: the mask copy of another icon, all black.
            const Icon shape(2, 2, {0, 0, 0, 0}, {false, false, false, false});
            gdi::IconInfo info{};
            ASSERT_TRUE(gdi::getIconInfo(shape.handle, info));
            const Handle dc = gdi::createCompatibleDC(NULL_HANDLE);
            // The monochrome bitmap is selected into a fresh DC, so drawIconEx writes into it
            // directly.
            const Handle stock = gdi::selectObject(dc, info.hbmMask);
            ASSERT_NE(NULL_HANDLE, stock);
            const Icon icon(2, 2, c.colour, {false, true, false, true});
            ASSERT_TRUE(gdi::drawIconEx(dc, 0, 0, icon.handle, 0, 0, 0, NULL_HANDLE, c.flags));
            // getDIBits expands each monochrome bit into a 32-bit W or 0, so bytesOf of the
            // expected pixels is comparable.
            EXPECT_EQ(bytesOf(c.expected), dibBytesOf(info.hbmMask, 2, 2));
            EXPECT_EQ(info.hbmMask, gdi::selectObject(dc, stock));
            EXPECT_TRUE(gdi::deleteDC(dc));
            EXPECT_TRUE(gdi::deleteObject(info.hbmMask));
            EXPECT_TRUE(gdi::deleteObject(info.hbmColor));
        }
        qeltest::expectGdiCountsBackTo(start);
    }
}

TEST(qelPlatformGdiDraw, IntoTheStockBitmap)
{
    // A new memory DC draws into the shared 1 x 1 stock bitmap; put back to black at the end.
    const qeltest::GdiCounts start;
    const Handle stock = stockHandle();
    const Handle dc = gdi::createCompatibleDC(NULL_HANDLE);
    struct Case
    {
        uint32 colour;
        unsigned char bits;
    };
    // Each case pairs an icon colour with the byte read back. Bit 0x80 is the single pixel: white
    // sets it and anything else clears it. 0xFFFFFFFF blends opaque white. The final black case
    // returns the shared stock bitmap to black for later tests.
    const Case cases[] = {{0x00FFFFFF, 0x80}, {0x00FF00FF, 0x00}, {0xFFFFFFFF, 0x80}, {0x00000000, 0x00}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.colour);
        const Icon icon(1, 1, {c.colour}, {false});
        // A 3 x 3 draw into a 1 x 1 bitmap is clipped to the one pixel, not refused.
        ASSERT_TRUE(gdi::drawIconEx(dc, 0, 0, icon.handle, 3, 3, 0, NULL_HANDLE, gdi::DI_IMAGE));
        unsigned char bits[2] = {0xEE, 0xEE};
        EXPECT_EQ(2, gdi::getBitmapBits(stock, 2, bits));
        EXPECT_EQ(c.bits, bits[0]);
        // The second byte is row padding and stays 0.
        EXPECT_EQ(0, bits[1]);
    }
    EXPECT_TRUE(gdi::deleteDC(dc));
    qeltest::expectGdiCountsBackTo(start);
}

TEST(qelPlatformGdiDraw, BadRequestsFailAndDrawNothing)
{
    const qeltest::GdiCounts start;
    const uint32 fill = 0x11223344;
    const Canvas canvas(2, 2, fill);
    const Icon icon(2, 2, {0, 0, 0, 0}, {false, false, false, false});
    const uint32 colour = 0;
    const unsigned char mask = 0;
    const Handle staleIcon = gdi::createIcon(1, 1, &colour, &mask);
    const Handle staleDC = gdi::createCompatibleDC(NULL_HANDLE);
    const Handle screen = gdi::getDC(NULL_HANDLE);
    const Handle bitmap = gdi::createBitmap(1, 1, 1, 32, nullptr);
    const Handle event = sync::createEvent(true, false);
    ASSERT_NE(NULL_HANDLE, screen);
    ASSERT_NE(NULL_HANDLE, event);
    ASSERT_TRUE(gdi::destroyIcon(staleIcon));
    ASSERT_TRUE(gdi::deleteDC(staleDC));
    struct Case
    {
        std::string name;
        Handle dc, icon;
        sint32 width, height;
        uint32 step;
        Handle brush;
        uint32 flags, error;
    };
    const Handle dc = canvas.dc();
    const Handle ok = icon.handle;
    // Every case must fail and draw nothing. Each covers one cause: a refused flag value, a
    // nonzero step, any brush (even a real bitmap handle), a negative size, or the screen DC,
    // which is refused with EACCES.
    std::vector<Case> cases = {
        {"flags 0", dc, ok, 0, 0, 0, NULL_HANDLE, 0, EINVAL},
        {"flags 4", dc, ok, 0, 0, 0, NULL_HANDLE, 4, EINVAL},
        {"flags 7", dc, ok, 0, 0, 0, NULL_HANDLE, 7, EINVAL},
        {"flags 8", dc, ok, 0, 0, 0, NULL_HANDLE, 8, EINVAL},
        {"normal with flag 8", dc, ok, 0, 0, 0, NULL_HANDLE, gdi::DI_NORMAL | 8, EINVAL},
        {"step 1", dc, ok, 0, 0, 1, NULL_HANDLE, gdi::DI_NORMAL, EINVAL},
        {"a brush", dc, ok, 0, 0, 0, bitmap, gdi::DI_NORMAL, EINVAL},
        {"negative width", dc, ok, -1, 0, 0, NULL_HANDLE, gdi::DI_NORMAL, EINVAL},
        {"negative height", dc, ok, 0, -1, 0, NULL_HANDLE, gdi::DI_NORMAL, EINVAL},
        {"the screen", screen, ok, 0, 0, 0, NULL_HANDLE, gdi::DI_NORMAL, EACCES},
    };
    // Handles that are not live icons, the canvas DC among them, fail with EBADF.
    const Handle notIcons[] = {NULL_HANDLE, staleIcon, bitmap, dc, event};
    for (Handle h : notIcons)
    {
        cases.push_back({"icon " + std::to_string(h), dc, h, 0, 0, 0, NULL_HANDLE, gdi::DI_NORMAL, EBADF});
    }
    // The desktop window is a window handle, not a DC, and is refused like the rest.
    const Handle notDCs[] = {NULL_HANDLE, staleDC, bitmap, ok, event, gdi::getDesktopWindow()};
    for (Handle h : notDCs)
    {
        cases.push_back({"dc " + std::to_string(h), h, ok, 0, 0, 0, NULL_HANDLE, gdi::DI_NORMAL, EBADF});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        setLastError(0);
        EXPECT_FALSE(gdi::drawIconEx(c.dc, 0, 0, c.icon, c.width, c.height, c.step, c.brush, c.flags));
        EXPECT_EQ(c.error, getLastError());
        // The canvas is checked after every case, so a failed call that still drew would show.
        EXPECT_EQ(std::vector<uint32>(4, fill), canvas.pixels());
    }
    EXPECT_TRUE(closeHandle(event));
    EXPECT_TRUE(gdi::deleteObject(bitmap));
    EXPECT_TRUE(gdi::releaseDC(NULL_HANDLE, screen));
    // The canvas and icon still exist here, so each count is start plus one. Their destructors run
    // after this check, which is why expectGdiCountsBackTo is not used.
    EXPECT_EQ(start.dcs + 1, gdi::liveObjectCount(gdi::ObjectKind::DeviceContext));
    EXPECT_EQ(start.icons + 1, gdi::liveObjectCount(gdi::ObjectKind::Icon));
}
