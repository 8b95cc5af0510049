/*
 * Tests a GDI-style drawing layer in gdi:: that works over a simulated screen, which
 * ui::setScreenPixels and ui::setScreenSize set up and ScreenReset restores at scope exit. The
 * helpers build a pattern of distinct pixels, turn it into the 32-bit DIB bytes expected back, and
 * run a full screen capture. That capture gets the desktop window and its DC, creates a memory DC
 * and a compatible bitmap, selects it, blits, calls getDIBits twice and then undoes every step.
 * Tests check header fields, scan-line ranges, clipping, selection rules and the errno-style codes
 * from getLastError, which they clear with setLastError(0) first. They also check that live DC and
 * bitmap counts return to where they started.
 */
#include "qelPlatformEvent.h"
#include "qelPlatformGdi.h"
#include "qelPlatformUi.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::platform;

namespace
{
// Puts the default screen back whatever a test set.
struct ScreenReset
{
    // Size 0 x 0 selects the default screen, 1024 x 768 as SizeAndPixelsAgree shows, so no screen
    // a test sets outlives the test.
    ~ScreenReset() { ui::setScreenSize(0, 0); }
};

// Snapshot of live object counts taken at construction; comparing it with expectCountsBackTo after
// a test catches DCs or bitmaps that were created but never freed.
struct Counts
{
    uint32 dcs = gdi::liveObjectCount(gdi::ObjectKind::DeviceContext);
    uint32 bitmaps = gdi::liveObjectCount(gdi::ObjectKind::Bitmap);
};

void expectCountsBackTo(const Counts& start)
{
    EXPECT_EQ(start.dcs, gdi::liveObjectCount(gdi::ObjectKind::DeviceContext));
    EXPECT_EQ(start.bitmaps, gdi::liveObjectCount(gdi::ObjectKind::Bitmap));
}

// Every pixel different, the fourth byte included.
std::vector<uint32> patternPixels(uint32 width, uint32 height)
{
    std::vector<uint32> pixels;
    for (uint32 y = 0; y < height; ++y)
    {
        for (uint32 x = 0; x < width; ++x)
        {
            // Each byte of the value comes from one term: row, column, linear index and column
            // again in the low byte. Width 3, x = 1, y = 0 gives 0x01000000 + 0x00080000 +
            // 0x00000100 + 0xA1 = 0x010801A1. Terms that exceed a byte wrap in unsigned
            // arithmetic, which is well defined.
            pixels.push_back(0x01000000u * (y + 1) + 0x00010000u * (x + 7) + 0x00000100u * (y * width + x) + 0xA0 + x);
        }
    }
    return pixels;
}

// The pixels as 32-bit DIB bytes (blue, green, red, fourth), bottom row first unless topDown.
std::vector<unsigned char> dibBytes(const std::vector<uint32>& pixels, uint32 width, uint32 height, bool topDown)
{
    std::vector<unsigned char> bytes;
    for (uint32 i = 0; i < height; ++i)
    {
        // Bottom-up output starts with the last pixel row: with height 5, i = 0 reads row 4 and i
        // = 4 reads row 0.
        const uint32 row = topDown ? i : height - 1 - i;
        for (uint32 x = 0; x < width; ++x)
        {
            const uint32 pixel = pixels[row * width + x];
            // Low byte first, so 0x010801A1 becomes the bytes A1 01 08 01: blue, green, red, then
            // the fourth byte.
            bytes.push_back(static_cast<unsigned char>(pixel));
            bytes.push_back(static_cast<unsigned char>(pixel >> 8));
            bytes.push_back(static_cast<unsigned char>(pixel >> 16));
            bytes.push_back(static_cast<unsigned char>(pixel >> 24));
        }
    }
    return bytes;
}

// A zeroed header with only biSize set. Passed to getDIBits with null bits, it asks the call to
// fill in the bitmap's own format, including biSizeImage.
gdi::BitmapInfo headerOnly()
{
    gdi::BitmapInfo info{};
    info.bmiHeader.biSize = sizeof(gdi::BitmapInfoHeader);
    return info;
}

// The whole Windows capture sequence; false at the first step that fails (its last error kept).
bool captureScreen(std::vector<unsigned char>& bits, gdi::BitmapInfoHeader& header)
{
    const Handle desktop = gdi::getDesktopWindow();
    gdi::Rect rect{};
    if (desktop == NULL_HANDLE || !gdi::getWindowRect(desktop, rect))
    {
        return false;
    }
    // An empty desktop yields 0 x 0 here, and the zero-sized createCompatibleBitmap below then
    // fails with EINVAL.
    const sint32 width = rect.right - rect.left;
    const sint32 height = rect.bottom - rect.top;
    const Handle screen = gdi::getDC(desktop);
    if (screen == NULL_HANDLE)
    {
        return false;
    }
    bool done = false;
    const Handle memory = gdi::createCompatibleDC(screen);
    if (memory != NULL_HANDLE)
    {
        const Handle bitmap = gdi::createCompatibleBitmap(screen, width, height);
        if (bitmap != NULL_HANDLE)
        {
            // The returned handle is kept so it can be selected back before the bitmap is deleted,
            // because deleting a bitmap that is still selected fails with EBUSY.
            const Handle previous = gdi::selectObject(memory, bitmap);
            if (previous != NULL_HANDLE && gdi::bitBlt(memory, 0, 0, width, height, screen, 0, 0, gdi::SRCCOPY))
            {
                gdi::BitmapInfo info = headerOnly();
                // First call, with null bits, only fills info from the bitmap. The second call
                // then uses biSizeImage from that header to size the buffer.
                if (gdi::getDIBits(memory, bitmap, 0, 0, nullptr, &info, gdi::DIB_RGB_COLORS) != 0)
                {
                    header = info.bmiHeader;
                    // Prefilled with 0xEE so that any byte getDIBits leaves unwritten stands out
                    // in a comparison.
                    bits.assign(info.bmiHeader.biSizeImage, 0xEE);
                    // Success means every row was copied: getDIBits returns the number of scan
                    // lines written, which must equal the height.
                    done = gdi::getDIBits(memory, bitmap, 0, static_cast<uint32>(height), bits.data(), &info,
                                          gdi::DIB_RGB_COLORS) == height;
                }
            }
            // Cleanup runs whether or not the capture worked, in reverse order of creation:
            // reselect, delete the bitmap, delete the memory DC, release the window DC.
            // AnEmptyDesktopCannotBeCaptured relies on these successful calls leaving the earlier
            // failure's error in place.
            EXPECT_EQ(bitmap, gdi::selectObject(memory, previous));
            EXPECT_TRUE(gdi::deleteObject(bitmap));
        }
        EXPECT_TRUE(gdi::deleteDC(memory));
    }
    EXPECT_TRUE(gdi::releaseDC(desktop, screen));
    return done;
}
} // namespace

// Shapes include a single pixel, a single row and a single column. Both orientations of a
// non-square screen are covered, so any swap of width and height would show.
TEST(qelPlatformGdiCapture, TheBitsAreTheScreenBottomUp)
{
    ScreenReset reset;
    const Counts start;
    struct Case
    {
        uint32 width, height;
    };
    const Case cases[] = {{1, 1}, {3, 2}, {2, 3}, {7, 5}, {64, 1}, {1, 64}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::vector<uint32> pixels = patternPixels(c.width, c.height);
        ASSERT_TRUE(ui::setScreenPixels(c.width, c.height, pixels.data()));
        std::vector<unsigned char> bits;
        gdi::BitmapInfoHeader header{};
        ASSERT_TRUE(captureScreen(bits, header)) << getLastError();
        EXPECT_EQ(40u, header.biSize);
        EXPECT_EQ(sint32(c.width), header.biWidth);
        EXPECT_EQ(sint32(c.height), header.biHeight);
        EXPECT_EQ(1, header.biPlanes);
        EXPECT_EQ(32, header.biBitCount);
        EXPECT_EQ(gdi::BI_RGB, header.biCompression);
        // 32 bits per pixel leaves no row padding, so for 7 x 5 this is 7 * 4 * 5 = 140 bytes.
        EXPECT_EQ(c.width * 4 * c.height, header.biSizeImage);
        EXPECT_EQ(0, header.biXPelsPerMeter);
        EXPECT_EQ(0, header.biYPelsPerMeter);
        EXPECT_EQ(0u, header.biClrUsed);
        EXPECT_EQ(0u, header.biClrImportant);
        // With a positive biHeight the capture comes back bottom row first, so the expected bytes
        // are built bottom-up.
        EXPECT_EQ(dibBytes(pixels, c.width, c.height, false), bits);
        // Checked inside the loop, so a leak is tied to the size that caused it.
        expectCountsBackTo(start);
    }
}

// setScreenSize gives a screen with no stored pixels, and it reads back as zero in every byte, the
// fourth byte included: 5 * 3 * 4 = 60 zero bytes.
TEST(qelPlatformGdiCapture, AScreenOfSetSizeIsBlack)
{
    ScreenReset reset;
    ui::setScreenSize(5, 3);
    std::vector<unsigned char> bits;
    gdi::BitmapInfoHeader header{};
    ASSERT_TRUE(captureScreen(bits, header)) << getLastError();
    EXPECT_EQ(std::vector<unsigned char>(5 * 3 * 4, 0), bits);
}

TEST(qelPlatformGdiCapture, AnEmptyDesktopCannotBeCaptured)
{
    ScreenReset reset;
    const Counts start;
    // Zero width and height with null pixels gives an empty desktop.
    ASSERT_TRUE(ui::setScreenPixels(0, 0, nullptr));
    // Nonzero starting values prove that getWindowRect wrote all four fields and did not just
    // leave a zeroed rect alone.
    gdi::Rect rect{1, 2, 3, 4};
    ASSERT_TRUE(gdi::getWindowRect(gdi::getDesktopWindow(), rect));
    EXPECT_EQ(0, rect.left);
    EXPECT_EQ(0, rect.top);
    EXPECT_EQ(0, rect.right);
    EXPECT_EQ(0, rect.bottom);
    std::vector<unsigned char> bits;
    gdi::BitmapInfoHeader header{};
    setLastError(0);
    // The capture fails at the zero-sized bitmap, and everything it did create must still be
    // freed.
    EXPECT_FALSE(captureScreen(bits, header));
    EXPECT_EQ(uint32(EINVAL), getLastError());
    expectCountsBackTo(start);
}

// Checks which rows getDIBits copies for each start and count, in both row orders, and that it
// never writes past the rows it reports.
TEST(qelPlatformGdiCapture, ScanLinesInBothDirections)
{
    ScreenReset reset;
    const uint32 width = 3;
    const uint32 height = 5;
    const std::vector<uint32> pixels = patternPixels(width, height);
    ASSERT_TRUE(ui::setScreenPixels(width, height, pixels.data()));
    // A null window for getDC and a null DC for createCompatibleDC both stand for the screen here.
    const Handle screen = gdi::getDC(NULL_HANDLE);
    const Handle memory = gdi::createCompatibleDC(NULL_HANDLE);
    const Handle bitmap = gdi::createCompatibleBitmap(screen, width, height);
    ASSERT_NE(NULL_HANDLE, bitmap);
    const Handle stock = gdi::selectObject(memory, bitmap);
    ASSERT_TRUE(gdi::bitBlt(memory, 0, 0, width, height, screen, 0, 0, gdi::SRCCOPY));
    // Rows are asked with the bitmap still selected: allowed here.
    struct Case
    {
        bool topDown;
        uint32 startScan, scanLines;
        sint32 copied;
    };
    const Case cases[] = {
        {false, 0, 5, 5}, {false, 1, 2, 2}, {false, 3, 9, 2}, {false, 4, 1, 1},
        {true, 0, 5, 5},  {true, 1, 2, 2},  {true, 3, 9, 2},  {true, 4, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.topDown ? "top-down" : "bottom-up") + " from " + std::to_string(c.startScan) +
                     " count " + std::to_string(c.scanLines));
        gdi::BitmapInfo info = headerOnly();
        info.bmiHeader.biWidth = width;
        // A negative height asks for top-down rows. Scan lines are counted in the order of the
        // requested layout, and the first copied row goes to the start of the buffer.
        info.bmiHeader.biHeight = c.topDown ? -sint32(height) : sint32(height);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        // One row larger than the image (3 * 4 * 6 = 72 bytes) and prefilled with 0xEE, so any
        // write past the copied rows shows.
        std::vector<unsigned char> bits(width * 4 * (height + 1), 0xEE);
        ASSERT_EQ(c.copied,
                  gdi::getDIBits(memory, bitmap, c.startScan, c.scanLines, bits.data(), &info, gdi::DIB_RGB_COLORS));
        const std::vector<unsigned char> all = dibBytes(pixels, width, height, c.topDown);
        std::vector<unsigned char> expected(all.begin() + c.startScan * width * 4,
                                            all.begin() + (c.startScan + c.copied) * width * 4);
        expected.resize(bits.size(), 0xEE); // nothing written past the rows copied
        EXPECT_EQ(expected, bits);
    }
    EXPECT_EQ(bitmap, gdi::selectObject(memory, stock));
    EXPECT_TRUE(gdi::deleteObject(bitmap));
    EXPECT_TRUE(gdi::deleteDC(memory));
    EXPECT_TRUE(gdi::releaseDC(NULL_HANDLE, screen));
}

// Each case breaks one thing in an otherwise valid request for the 4 x 2 bitmap. Every one must
// return 0, set EINVAL and leave the buffer untouched.
TEST(qelPlatformGdiCapture, BadRequestsForBitsFail)
{
    ScreenReset reset;
    const Counts start;
    const Handle memory = gdi::createCompatibleDC(NULL_HANDLE);
    const Handle bitmap = gdi::createCompatibleBitmap(memory, 4, 2);
    ASSERT_NE(NULL_HANDLE, bitmap);
    struct Case
    {
        const char* name;
        uint32 biSize;
        sint32 biWidth, biHeight;
        uint16 biBitCount;
        uint32 biCompression;
        uint32 startScan, scanLines;
        uint32 usage;
        bool withBits;
    };
    // The cases show that these are refused: a header size other than 40 (even for a header
    // query), palette usage, 24 bits, bit-field compression, a width or height magnitude that
    // differs from the bitmap (-1 against 2), a start at or past the last row, and a count of
    // zero.
    const Case cases[] = {
        {"header size 0", 0, 4, 2, 32, 0, 0, 2, 0, true},
        {"header size 0, query", 0, 4, 2, 32, 0, 0, 2, 0, false},
        {"header size 124", 124, 4, 2, 32, 0, 0, 2, 0, true},
        {"palette colours", 40, 4, 2, 32, 0, 0, 2, gdi::DIB_PAL_COLORS, true},
        {"24 bits", 40, 4, 2, 24, 0, 0, 2, 0, true},
        {"bit fields", 40, 4, 2, 32, 3, 0, 2, 0, true},
        {"other width", 40, 3, 2, 32, 0, 0, 2, 0, true},
        {"other height", 40, 4, 3, 32, 0, 0, 2, 0, true},
        {"other height, top-down", 40, 4, -1, 32, 0, 0, 2, 0, true},
        {"start past the last row", 40, 4, 2, 32, 0, 2, 1, 0, true},
        {"no lines", 40, 4, 2, 32, 0, 0, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gdi::BitmapInfo info{};
        info.bmiHeader.biSize = c.biSize;
        info.bmiHeader.biWidth = c.biWidth;
        info.bmiHeader.biHeight = c.biHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = c.biBitCount;
        info.bmiHeader.biCompression = c.biCompression;
        // 48 bytes, more than the 32 a full copy would need, so a refused call writing anything
        // would show.
        std::vector<unsigned char> bits(4 * 4 * 3, 0xEE);
        setLastError(0);
        EXPECT_EQ(0, gdi::getDIBits(memory, bitmap, c.startScan, c.scanLines, c.withBits ? bits.data() : nullptr, &info,
                                    c.usage));
        EXPECT_EQ(uint32(EINVAL), getLastError());
        EXPECT_EQ(std::vector<unsigned char>(bits.size(), 0xEE), bits);
    }
    setLastError(0);
    // A null info pointer is refused the same way.
    EXPECT_EQ(0, gdi::getDIBits(memory, bitmap, 0, 2, nullptr, nullptr, gdi::DIB_RGB_COLORS));
    EXPECT_EQ(uint32(EINVAL), getLastError());
    EXPECT_TRUE(gdi::deleteObject(bitmap));
    EXPECT_TRUE(gdi::deleteDC(memory));
    expectCountsBackTo(start);
}

// Each case copies from the 6 x 4 pattern screen into a 4 x 3 bitmap with some mix of negative,
// oversized or out-of-range coordinates. A pixel must change only where both its source and
// destination lie inside their surfaces.
TEST(qelPlatformGdiBitBlt, CopiesClippedToBothSurfaces)
{
    ScreenReset reset;
    const sint32 screenWidth = 6;
    const sint32 screenHeight = 4;
    const std::vector<uint32> pixels = patternPixels(screenWidth, screenHeight);
    ASSERT_TRUE(ui::setScreenPixels(screenWidth, screenHeight, pixels.data()));
    const sint32 width = 4;
    const sint32 height = 3;
    const uint32 unset = 0x5A5A5A5A;
    struct Case
    {
        sint32 x, y, w, h, srcX, srcY;
    };
    const Case cases[] = {
        {0, 0, 4, 3, 0, 0},   {0, 0, 4, 3, 2, 1}, {0, 0, 4, 3, 4, 2}, {0, 0, 4, 3, -2, -1},     {1, 1, 10, 10, 0, 0},
        {-1, -2, 4, 3, 0, 0}, {2, 1, 4, 3, 5, 3}, {0, 0, 4, 3, 6, 0}, {0, 0, 4, 3, 0, 4},       {4, 0, 4, 3, 0, 0},
        {0, -3, 4, 3, 0, 0},  {0, 0, 0, 3, 0, 0}, {1, 0, 2, 2, 3, 2}, {-5, -5, 20, 20, -3, -3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("to " + std::to_string(c.x) + "," + std::to_string(c.y) + " size " + std::to_string(c.w) + " x " +
                     std::to_string(c.h) + " from " + std::to_string(c.srcX) + "," + std::to_string(c.srcY));
        const Handle screen = gdi::getDC(NULL_HANDLE);
        const Handle memory = gdi::createCompatibleDC(screen);
        const Handle bitmap = gdi::createCompatibleBitmap(screen, width, height);
        ASSERT_NE(NULL_HANDLE, bitmap);
        const Handle stock = gdi::selectObject(memory, bitmap);
        // Marks every pixel of the bitmap: a screen of that colour copied in first.
        const std::vector<uint32> marks(width * height, unset);
        // The screen is briefly the 4 x 3 marker image, so the blit after it fills the whole
        // bitmap with the marker before the real screen is put back.
        ASSERT_TRUE(ui::setScreenPixels(width, height, marks.data()));
        ASSERT_TRUE(gdi::bitBlt(memory, 0, 0, width, height, screen, 0, 0, gdi::SRCCOPY));
        ASSERT_TRUE(ui::setScreenPixels(screenWidth, screenHeight, pixels.data()));

        // Even a case that copies nothing, such as zero width or a source entirely off-screen,
        // must still report success.
        ASSERT_TRUE(gdi::bitBlt(memory, c.x, c.y, c.w, c.h, screen, c.srcX, c.srcY, gdi::SRCCOPY));
        std::vector<uint32> expected(width * height, unset);
        for (sint32 dy = 0; dy < c.h; ++dy)
        {
            for (sint32 dx = 0; dx < c.w; ++dx)
            {
                const sint32 tx = c.x + dx, ty = c.y + dy, sx = c.srcX + dx, sy = c.srcY + dy;
                // A pixel counts only when both ends are in range. For destination (-1, -2), dx =
                // 1 and dy = 2 land on (0, 0) and read the source at (1, 2).
                if (tx >= 0 && ty >= 0 && tx < width && ty < height && sx >= 0 && sy >= 0 && sx < screenWidth &&
                    sy < screenHeight)
                {
                    expected[ty * width + tx] = pixels[sy * screenWidth + sx];
                }
            }
        }
        gdi::BitmapInfo info = headerOnly();
        info.bmiHeader.biWidth = width;
        // Read back top-down so the bitmap's rows come out in the same order as expected, matching
        // dibBytes with topDown true.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        std::vector<unsigned char> bits(width * height * 4);
        ASSERT_EQ(height, gdi::getDIBits(memory, bitmap, 0, height, bits.data(), &info, gdi::DIB_RGB_COLORS));
        EXPECT_EQ(dibBytes(expected, width, height, true), bits);

        EXPECT_EQ(bitmap, gdi::selectObject(memory, stock));
        EXPECT_TRUE(gdi::deleteObject(bitmap));
        EXPECT_TRUE(gdi::deleteDC(memory));
        EXPECT_TRUE(gdi::releaseDC(NULL_HANDLE, screen));
    }
}

// Covers copies from the screen into one memory DC, an overlapping copy within that same bitmap,
// and a copy between two memory DCs. It then checks how colours land in the monochrome stock
// bitmap.
TEST(qelPlatformGdiBitBlt, BetweenMemorySurfacesAndWithinOne)
{
    ScreenReset reset;
    const sint32 side = 4;
    const std::vector<uint32> pixels = patternPixels(side, side);
    ASSERT_TRUE(ui::setScreenPixels(side, side, pixels.data()));
    const Handle screen = gdi::getDC(NULL_HANDLE);
    const Handle first = gdi::createCompatibleDC(screen);
    const Handle second = gdi::createCompatibleDC(screen);
    const Handle one = gdi::createCompatibleBitmap(screen, side, side);
    const Handle two = gdi::createCompatibleBitmap(screen, side, side);
    const Handle stock = gdi::selectObject(first, one);
    ASSERT_NE(NULL_HANDLE, stock);
    ASSERT_NE(NULL_HANDLE, gdi::selectObject(second, two));
    ASSERT_TRUE(gdi::bitBlt(first, 0, 0, side, side, screen, 0, 0, gdi::SRCCOPY));
    // Within one bitmap, overlapping: each row and column moves by one as if copied through a buffer.
    ASSERT_TRUE(gdi::bitBlt(first, 1, 1, side, side, first, 0, 0, gdi::SRCCOPY));
    ASSERT_TRUE(gdi::bitBlt(second, 0, 0, side, side, first, 0, 0, gdi::SRCCOPY));
    std::vector<uint32> expected = pixels;
    for (sint32 y = 1; y < side; ++y)
    {
        for (sint32 x = 1; x < side; ++x)
        {
            expected[y * side + x] = pixels[(y - 1) * side + (x - 1)];
        }
    }
    gdi::BitmapInfo info = headerOnly();
    info.bmiHeader.biWidth = side;
    info.bmiHeader.biHeight = side;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<unsigned char> bits(side * side * 4);
    ASSERT_EQ(side, gdi::getDIBits(second, two, 0, side, bits.data(), &info, gdi::DIB_RGB_COLORS));
    EXPECT_EQ(dibBytes(expected, side, side, false), bits);
    // The stock bitmap is monochrome: white stays white, any other colour turns black.
    const uint32 colours[] = {0x00FFFFFF, 0xFFFFFFFF, 0x00FFFFFE, 0x12345678};
    const uint32 stored[] = {0x00FFFFFF, 0x00FFFFFF, 0, 0};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_TRUE(ui::setScreenPixels(1, 1, &colours[i]));
        // Swapping the stock bitmap into second returns two, and the stock stays selected in
        // first's place as well. The same stock handle can sit in several DCs at once.
        ASSERT_EQ(two, gdi::selectObject(second, stock));
        // Screen to monochrome, then monochrome into first's 32-bit bitmap, so the read back shows
        // what the stock bitmap kept.
        ASSERT_TRUE(gdi::bitBlt(second, 0, 0, 1, 1, screen, 0, 0, gdi::SRCCOPY));
        ASSERT_TRUE(gdi::bitBlt(first, 0, 0, 1, 1, second, 0, 0, gdi::SRCCOPY));
        ASSERT_EQ(stock, gdi::selectObject(second, two));
        ASSERT_EQ(side, gdi::getDIBits(first, one, 0, side, bits.data(), &info, gdi::DIB_RGB_COLORS));
        // Bottom-up with side 4, the top row starts at byte (4 - 1) * 4 * 4 = 48.
        const size_t topLeft = size_t(side - 1) * side * 4; // bottom-up: the top row comes last
        // Rebuilds the pixel from its four bytes, low byte first, the reverse of dibBytes.
        const uint32 read = uint32(bits[topLeft]) | uint32(bits[topLeft + 1]) << 8 | uint32(bits[topLeft + 2]) << 16 |
                            uint32(bits[topLeft + 3]) << 24;
        EXPECT_EQ(stored[i], read);
    }
    // The stock bitmap goes back into both DCs first, since a bitmap still selected somewhere
    // cannot be deleted.
    EXPECT_EQ(one, gdi::selectObject(first, stock));
    EXPECT_EQ(two, gdi::selectObject(second, stock));
    EXPECT_TRUE(gdi::deleteObject(one));
    EXPECT_TRUE(gdi::deleteObject(two));
    EXPECT_TRUE(gdi::deleteDC(first));
    EXPECT_TRUE(gdi::deleteDC(second));
    EXPECT_TRUE(gdi::releaseDC(NULL_HANDLE, screen));
}

// Each refused blit returns false with its own error: EINVAL for any raster operation other than
// SRCCOPY and for a negative width or height, and EACCES when the destination is a screen DC.
TEST(qelPlatformGdiBitBlt, RefusedCopiesChangeNothing)
{
    ScreenReset reset;
    const Handle screen = gdi::getDC(NULL_HANDLE);
    const Handle memory = gdi::createCompatibleDC(screen);
    struct Case
    {
        const char* name;
        Handle dest;
        sint32 w, h;
        uint32 rop;
        uint32 error;
    };
    const Case cases[] = {
        {"raster operation SRCPAINT", memory, 1, 1, 0x00EE0086, EINVAL},
        {"raster operation 0", memory, 1, 1, 0, EINVAL},
        {"negative width", memory, -1, 1, gdi::SRCCOPY, EINVAL},
        {"negative height", memory, 1, -1, gdi::SRCCOPY, EINVAL},
        {"to the screen", screen, 1, 1, gdi::SRCCOPY, EACCES},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        setLastError(0);
        EXPECT_FALSE(gdi::bitBlt(c.dest, 0, 0, c.w, c.h, screen, 0, 0, c.rop));
        EXPECT_EQ(c.error, getLastError());
    }
    EXPECT_TRUE(gdi::deleteDC(memory));
    EXPECT_TRUE(gdi::releaseDC(NULL_HANDLE, screen));
}

// Covers where a bitmap may be selected and when it may be deleted, including the shared stock
// bitmap and what deleting a DC releases.
TEST(qelPlatformGdiObjects, SelectionRules)
{
    ScreenReset reset;
    const Counts start;
    const Handle screen = gdi::getDC(gdi::getDesktopWindow());
    const Handle first = gdi::createCompatibleDC(screen);
    const Handle second = gdi::createCompatibleDC(screen);
    const Handle bitmap = gdi::createCompatibleBitmap(first, 2, 2);
    ASSERT_NE(NULL_HANDLE, bitmap);
    // Three DCs, because the window DC from getDC counts alongside the two memory DCs.
    EXPECT_EQ(start.dcs + 3, gdi::liveObjectCount(gdi::ObjectKind::DeviceContext));
    EXPECT_EQ(start.bitmaps + 1, gdi::liveObjectCount(gdi::ObjectKind::Bitmap));

    // A memory DC starts with the 1 x 1 monochrome stock bitmap, the same in every DC.
    const Handle stock = gdi::selectObject(first, bitmap);
    ASSERT_NE(NULL_HANDLE, stock);
    gdi::BitmapInfo info = headerOnly();
    // Query mode on the stock bitmap. A 1-bit row of one pixel is still padded to a 4-byte DIB
    // row, hence biSizeImage 4.
    ASSERT_NE(0, gdi::getDIBits(first, stock, 0, 0, nullptr, &info, gdi::DIB_RGB_COLORS));
    EXPECT_EQ(1, info.bmiHeader.biWidth);
    EXPECT_EQ(1, info.bmiHeader.biHeight);
    EXPECT_EQ(1, info.bmiHeader.biBitCount);
    EXPECT_EQ(4u, info.bmiHeader.biSizeImage);
    // selectObject returns the bitmap it replaces, so getting stock back from second shows that
    // second already held that same stock bitmap.
    EXPECT_EQ(stock, gdi::selectObject(second, stock));
    EXPECT_EQ(bitmap, gdi::selectObject(first, bitmap)); // selecting it again where it is

    setLastError(0);
    EXPECT_EQ(NULL_HANDLE, gdi::selectObject(second, bitmap));
    // A bitmap already selected in another DC cannot be selected again or deleted, and both calls
    // fail with EBUSY.
    EXPECT_EQ(uint32(EBUSY), getLastError());
    setLastError(0);
    EXPECT_FALSE(gdi::deleteObject(bitmap));
    EXPECT_EQ(uint32(EBUSY), getLastError());
    setLastError(0);
    // A screen DC takes no bitmap, and unlike a bad handle this fails with EINVAL.
    EXPECT_EQ(NULL_HANDLE, gdi::selectObject(screen, bitmap));
    EXPECT_EQ(uint32(EINVAL), getLastError());
    // Deleting the stock bitmap reports success but leaves it usable, as the next select shows.
    EXPECT_TRUE(gdi::deleteObject(stock)); // does nothing
    EXPECT_EQ(stock, gdi::selectObject(second, stock));

    // Deleting the DC lets its bitmap go.
    EXPECT_TRUE(gdi::deleteDC(first));
    EXPECT_EQ(stock, gdi::selectObject(second, bitmap));
    EXPECT_EQ(bitmap, gdi::selectObject(second, stock));
    EXPECT_TRUE(gdi::deleteObject(bitmap));
    EXPECT_TRUE(gdi::deleteDC(second));
    EXPECT_TRUE(gdi::releaseDC(gdi::getDesktopWindow(), screen));
    expectCountsBackTo(start);
}

// Sizes of zero or below fail with EINVAL and sizes too large fail with ENOMEM. A bitmap made
// compatible with a memory DC still reports 32 bits, not the stock bitmap's 1.
TEST(qelPlatformGdiObjects, BitmapSizes)
{
    const Counts start;
    const Handle memory = gdi::createCompatibleDC(NULL_HANDLE);
    struct Case
    {
        sint32 width, height;
        uint32 error; // 0: made
    };
    const Case cases[] = {
        {1, 1, 0},
        {640, 480, 0},
        {0, 1, EINVAL},
        {1, 0, EINVAL},
        {-1, 5, EINVAL},
        {5, -1, EINVAL},
        {0x7FFFFFFF, 1, ENOMEM},
        {65536, 65536, ENOMEM},
        {0x7FFFFFFF, 0x7FFFFFFF, ENOMEM},
        {1 << 16, (1 << 13) + 1, ENOMEM},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        setLastError(0);
        const Handle bitmap = gdi::createCompatibleBitmap(memory, c.width, c.height);
        EXPECT_EQ(c.error, getLastError());
        // A handle comes back exactly when no error is expected, and a failure must return
        // NULL_HANDLE.
        EXPECT_EQ(c.error == 0, bitmap != NULL_HANDLE);
        if (bitmap != NULL_HANDLE)
        {
            gdi::BitmapInfo info = headerOnly();
            ASSERT_NE(0, gdi::getDIBits(memory, bitmap, 0, 0, nullptr, &info, gdi::DIB_RGB_COLORS));
            EXPECT_EQ(c.width, info.bmiHeader.biWidth);
            EXPECT_EQ(c.height, info.bmiHeader.biHeight);
            EXPECT_EQ(32, info.bmiHeader.biBitCount);
            EXPECT_TRUE(gdi::deleteObject(bitmap));
        }
    }
    EXPECT_TRUE(gdi::deleteDC(memory));
    expectCountsBackTo(start);
}

// Each function is given handles of the wrong kind, null or already closed, and must fail with
// EBADF. Two further cases use a DC of the wrong kind and expect EINVAL.
TEST(qelPlatformGdiObjects, BadHandlesFail)
{
    const Counts start;
    const Handle desktop = gdi::getDesktopWindow();
    ASSERT_NE(NULL_HANDLE, desktop);
    EXPECT_EQ(desktop, gdi::getDesktopWindow());
    const Handle screen = gdi::getDC(desktop);
    const Handle memory = gdi::createCompatibleDC(screen);
    const Handle bitmap = gdi::createCompatibleBitmap(screen, 2, 2);
    const Handle event = sync::createEvent(true, false);
    const Handle closedDC = gdi::createCompatibleDC(screen);
    const Handle closedBitmap = gdi::createCompatibleBitmap(screen, 2, 2);
    ASSERT_TRUE(gdi::deleteDC(closedDC));
    ASSERT_TRUE(gdi::deleteObject(closedBitmap));
    ASSERT_NE(NULL_HANDLE, event);
    ASSERT_NE(NULL_HANDLE, bitmap);

    gdi::BitmapInfo info = headerOnly();
    gdi::Rect rect{};
    struct Case
    {
        std::string name;
        // Each lambda returns true when its call failed, so one EXPECT_TRUE fits calls that return
        // either bool or Handle.
        std::function<bool()> call; // true when the call failed
        uint32 error;
    };
    std::vector<Case> cases;
    // A screen DC, a bitmap, an event and a deleted DC are all refused where a window is required.
    const Handle notWindows[] = {screen, bitmap, event, closedDC};
    for (Handle h : notWindows)
    {
        const std::string id = std::to_string(h);
        cases.push_back({"getWindowRect " + id, [&rect, h] { return !gdi::getWindowRect(h, rect); }, EBADF});
        cases.push_back({"getDC " + id, [h] { return gdi::getDC(h) == NULL_HANDLE; }, EBADF});
        cases.push_back({"releaseDC window " + id, [h, screen] { return !gdi::releaseDC(h, screen); }, EBADF});
    }
    // NULL_HANDLE is a bad DC for these calls, but createCompatibleDC takes null as the screen, so
    // it gets its own list without null.
    const Handle notDCs[] = {NULL_HANDLE, desktop, bitmap, event, closedDC};
    for (Handle h : notDCs)
    {
        const std::string id = std::to_string(h);
        cases.push_back({"releaseDC " + id, [h] { return !gdi::releaseDC(NULL_HANDLE, h); }, EBADF});
        cases.push_back({"deleteDC " + id, [h] { return !gdi::deleteDC(h); }, EBADF});
        cases.push_back({"createCompatibleBitmap " + id,
                         [h] { return gdi::createCompatibleBitmap(h, 1, 1) == NULL_HANDLE; }, EBADF});
        cases.push_back(
            {"selectObject into " + id, [h, bitmap] { return gdi::selectObject(h, bitmap) == NULL_HANDLE; }, EBADF});
        cases.push_back({"bitBlt to " + id,
                         [h, screen] { return !gdi::bitBlt(h, 0, 0, 1, 1, screen, 0, 0, gdi::SRCCOPY); }, EBADF});
        cases.push_back({"bitBlt from " + id,
                         [h, memory] { return !gdi::bitBlt(memory, 0, 0, 1, 1, h, 0, 0, gdi::SRCCOPY); }, EBADF});
        cases.push_back({"getDIBits in " + id,
                         [h, bitmap, &info] { return gdi::getDIBits(h, bitmap, 0, 0, nullptr, &info, 0) == 0; },
                         EBADF});
    }
    const Handle notDCsNotNull[] = {desktop, bitmap, event, closedDC};
    for (Handle h : notDCsNotNull)
    {
        cases.push_back({"createCompatibleDC " + std::to_string(h),
                         [h] { return gdi::createCompatibleDC(h) == NULL_HANDLE; }, EBADF});
    }
    // The two DCs are here too: a DC handle is refused wherever a bitmap is required.
    const Handle notBitmaps[] = {NULL_HANDLE, desktop, screen, memory, event, closedBitmap};
    for (Handle h : notBitmaps)
    {
        const std::string id = std::to_string(h);
        cases.push_back({"deleteObject " + id, [h] { return !gdi::deleteObject(h); }, EBADF});
        cases.push_back(
            {"selectObject " + id, [h, memory] { return gdi::selectObject(memory, h) == NULL_HANDLE; }, EBADF});
        cases.push_back({"getDIBits of " + id,
                         [h, memory, &info] { return gdi::getDIBits(memory, h, 0, 0, nullptr, &info, 0) == 0; },
                         EBADF});
    }
    // Each DC must be freed by its own kind of call: deleteDC for memory DCs and releaseDC for
    // screen DCs. Using the other call gives EINVAL, not EBADF.
    cases.push_back({"deleteDC of a screen DC", [screen] { return !gdi::deleteDC(screen); }, EINVAL});
    cases.push_back({"releaseDC of a memory DC", [memory] { return !gdi::releaseDC(NULL_HANDLE, memory); }, EINVAL});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        setLastError(0);
        EXPECT_TRUE(c.call());
        EXPECT_EQ(c.error, getLastError());
    }
    // Still only the screen DC, the memory DC and the bitmap made above, so none of the failed
    // calls created an object.
    EXPECT_EQ(start.dcs + 2, gdi::liveObjectCount(gdi::ObjectKind::DeviceContext));
    EXPECT_EQ(start.bitmaps + 1, gdi::liveObjectCount(gdi::ObjectKind::Bitmap));
    EXPECT_TRUE(closeHandle(event));
    EXPECT_TRUE(gdi::deleteObject(bitmap));
    EXPECT_TRUE(gdi::deleteDC(memory));
    EXPECT_TRUE(gdi::releaseDC(desktop, screen));
    setLastError(0);
    // A DC already released is gone, and releasing it again fails with EBADF.
    EXPECT_FALSE(gdi::releaseDC(desktop, screen));
    EXPECT_EQ(uint32(EBADF), getLastError());
    expectCountsBackTo(start);
}

// Four threads each run 200 full captures at once, and every capture must succeed and match the
// screen. Each thread writes only its own element of matches, so the counters are not shared
// between threads.
TEST(qelPlatformGdiObjects, CapturesFromManyThreads)
{
    ScreenReset reset;
    const Counts start;
    const uint32 width = 8;
    const uint32 height = 6;
    const std::vector<uint32> pixels = patternPixels(width, height);
    ASSERT_TRUE(ui::setScreenPixels(width, height, pixels.data()));
    const std::vector<unsigned char> expected = dibBytes(pixels, width, height, false);
    std::vector<int> matches(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < matches.size(); ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
            {
                std::vector<unsigned char> bits;
                gdi::BitmapInfoHeader header{};
                matches[t] += captureScreen(bits, header) && bits == expected ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    for (int count : matches)
    {
        EXPECT_EQ(200, count);
    }
    // Back to the starting counts after all 800 captures, so no thread left an object behind.
    expectCountsBackTo(start);
}

// Checks that getScreenSize, getScreenSurface and the desktop window's rect all report the same
// size after each way of setting the screen.
TEST(qelPlatformGdiScreen, SizeAndPixelsAgree)
{
    ScreenReset reset;
    struct Case
    {
        const char* name;
        bool pixels; // setScreenPixels with a pattern, else setScreenSize
        uint32 width, height;
        uint32 expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {"size 3 x 2", false, 3, 2, 3, 2},         {"size 0 x 0: the default", false, 0, 0, 1024, 768},
        {"pixels 2 x 5", true, 2, 5, 2, 5},        {"pixels 0 x 0: empty", true, 0, 0, 0, 0},
        {"pixels 4 x 0: empty", true, 4, 0, 0, 0}, {"size 7 x 1", false, 7, 1, 7, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint32> pattern = patternPixels(c.width, c.height);
        if (c.pixels)
        {
            ASSERT_TRUE(ui::setScreenPixels(c.width, c.height, pattern.data()));
        }
        else
        {
            ui::setScreenSize(c.width, c.height);
        }
        uint32 width = 0;
        uint32 height = 0;
        ui::getScreenSize(width, height);
        EXPECT_EQ(c.expectedWidth, width);
        EXPECT_EQ(c.expectedHeight, height);
        const ui::ScreenSurface surface = ui::getScreenSurface();
        EXPECT_EQ(c.expectedWidth, surface.width);
        EXPECT_EQ(c.expectedHeight, surface.height);
        // Only setScreenPixels with a nonzero size stores pixels. Every other case leaves pixels
        // null, which reads as all black.
        if (c.pixels && c.expectedWidth != 0)
        {
            ASSERT_TRUE(surface.pixels != nullptr);
            EXPECT_EQ(pattern, *surface.pixels);
        }
        else
        {
            EXPECT_TRUE(surface.pixels == nullptr); // all black
        }
        gdi::Rect rect{};
        ASSERT_TRUE(gdi::getWindowRect(gdi::getDesktopWindow(), rect));
        EXPECT_EQ(sint32(c.expectedWidth), rect.right);
        EXPECT_EQ(sint32(c.expectedHeight), rect.bottom);
    }
    // Too many pixels: refused, the screen unchanged.
    ui::setScreenSize(3, 2);
    setLastError(0);
    // 32768 x 16385 is 2^29 + 2^15 pixels. It is refused with ENOMEM, and the earlier 3 x 2 size
    // must remain.
    EXPECT_FALSE(ui::setScreenPixels(1u << 15, (1u << 14) + 1, nullptr));
    EXPECT_EQ(uint32(ENOMEM), getLastError());
    uint32 width = 0;
    uint32 height = 0;
    ui::getScreenSize(width, height);
    EXPECT_EQ(3u, width);
    EXPECT_EQ(2u, height);
    // Null pixels: a black screen of the size given.
    ASSERT_TRUE(ui::setScreenPixels(4, 4, nullptr));
    EXPECT_EQ(4u, ui::getScreenSurface().width);
    EXPECT_TRUE(ui::getScreenSurface().pixels == nullptr);
}
