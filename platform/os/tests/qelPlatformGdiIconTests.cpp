/*
 * Tests the gdi icon and bitmap calls: refusals when an icon is created, getIconInfo handing back
 * fresh bitmap copies, a monochrome icon's tall mask, getObject records, 1-bit getDIBits output
 * with its two-entry colour table, and the EBADF error for handles of the wrong kind or already
 * freed. The helpers in the anonymous namespace build the bytes a DIB read should return and read
 * a bitmap back through getDIBits, so each test compares whole buffers. Every test takes a
 * GdiCounts snapshot first and ends with expectGdiCountsBackTo, so any icon, bitmap or DC it leaks
 * fails the test.
 */
#include "qelGdiTestObjects.h"
#include "qelPlatformEvent.h"
#include "qelPlatformGdi.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::platform;

namespace
{
// The flags as 1-bit DIB rows padded to 4 bytes, bottom row first unless topDown.
std::vector<unsigned char> dibMask(const std::vector<bool>& flags, uint32 width, uint32 rows, bool topDown)
{
    // Each row's width in bits is rounded up to a multiple of 32, then turned into bytes: width 5
    // gives (5+31)/32*4 = 4 bytes, and width 33 gives 8.
    const uint32 rowBytes = (width + 31) / 32 * 4;
    std::vector<unsigned char> bytes(rowBytes * rows, 0);
    for (uint32 i = 0; i < rows; ++i)
    {
        // In bottom-up order, output row i holds image row rows-1-i. With rows 3, output row 0 is
        // image row 2.
        const uint32 y = topDown ? i : rows - 1 - i;
        for (uint32 x = 0; x < width; ++x)
        {
            if (flags[y * width + x])
            {
                // Bits are packed most significant first: x 0 sets 0x80 of byte 0, and x 9 sets
                // 0x40 of byte 1. Padding bytes stay zero.
                bytes[i * rowBytes + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
            }
        }
    }
    return bytes;
}

// The pixels as 32-bit DIB bytes (blue, green, red, alpha), bottom row first.
std::vector<unsigned char> dibColour(const std::vector<uint32>& pixels, uint32 width, uint32 height)
{
    std::vector<unsigned char> bytes;
    for (uint32 i = 0; i < height; ++i)
    {
        for (uint32 x = 0; x < width; ++x)
        {
            // The same bottom-up flip as dibMask. Each pixel is pushed low byte first, so the byte
            // order follows the uint32 value. At four bytes per pixel every row already fills
            // whole 32-bit words, so no padding is added.
            const uint32 pixel = pixels[(height - 1 - i) * width + x];
            for (int shift = 0; shift < 32; shift += 8)
            {
                bytes.push_back(static_cast<unsigned char>(pixel >> shift));
            }
        }
    }
    return bytes;
}

// A BitmapInfo followed by room for a second colour table entry, as 1-bit bits need.
struct InfoWithTable
{
    gdi::BitmapInfo info;
    // The 1-bit checks read this field as the second colour table entry, the one after
    // bmiColors[0].
    uint32 second;
};

InfoWithTable request(sint32 width, sint32 height, uint16 bitCount)
{
    InfoWithTable record;
    // Zeroing first leaves every header field not set below at zero, compression included.
    std::memset(&record, 0, sizeof(record));
    record.info.bmiHeader.biSize = sizeof(gdi::BitmapInfoHeader);
    record.info.bmiHeader.biWidth = width;
    record.info.bmiHeader.biHeight = height;
    record.info.bmiHeader.biPlanes = 1;
    record.info.bmiHeader.biBitCount = bitCount;
    // Both table entries start as 0xEEEEEEEE, so a test can tell whether getDIBits wrote the
    // table.
    record.info.bmiColors[0] = 0xEEEEEEEE;
    record.second = 0xEEEEEEEE;
    return record;
}

// All rows of a bitmap at bitCount, bottom-up unless topDown; empty when getDIBits failed.
std::vector<unsigned char> rowsOf(Handle bitmap, sint32 width, sint32 height, uint16 bitCount, bool topDown,
                                  InfoWithTable* table = nullptr)
{
    // A screen DC is used for the read and released before returning, so a call to rowsOf leaves
    // no DC behind.
    const Handle dc = gdi::getDC(NULL_HANDLE);
    // A negative height asks getDIBits for top-down rows.
    InfoWithTable record = request(width, topDown ? -height : height, bitCount);
    // The stride follows the same 32-bit padding as dibMask: 1 bit at width 33 gives 8 bytes, and
    // 32 bits at width 5 gives 20.
    const size_t rowBytes = (size_t(width) * bitCount + 31) / 32 * 4;
    // The 0xEE fill shows up in the comparison if any byte was left unwritten.
    std::vector<unsigned char> bits(rowBytes * size_t(height), 0xEE);
    const sint32 copied = gdi::getDIBits(dc, bitmap, 0, uint32(height), bits.data(), &record.info, gdi::DIB_RGB_COLORS);
    EXPECT_TRUE(gdi::releaseDC(NULL_HANDLE, dc));
    if (table != nullptr)
    {
        *table = record;
    }
    // An empty vector unless exactly height lines were copied, so a short read never matches
    // expected bytes.
    return copied == height ? bits : std::vector<unsigned char>();
}

gdi::Bitmap describe(Handle bitmap)
{
    gdi::Bitmap record;
    // The 0x5A fill marks any field that getObject leaves unwritten.
    std::memset(&record, 0x5A, sizeof(record));
    // getObject must report that it wrote exactly one whole Bitmap record.
    EXPECT_EQ(sint32(sizeof(gdi::Bitmap)), gdi::getObject(bitmap, sizeof(record), &record));
    return record;
}
} // namespace

TEST(qelPlatformGdiIcon, CreationRefusals)
{
    const qeltest::GdiCounts start;
    const unsigned char mask[16] = {};
    const uint32 colour[4] = {};
    struct Case
    {
        const char* name;
        sint32 width, height;
        bool withColour, withMask;
        uint32 error;
    };
    // Sizes are refused with EINVAL and byte totals that are too large with ENOMEM. For example,
    // 32768 x 16385 colour pixels at 4 bytes each is 2^31 + 131072 bytes.
    const Case cases[] = {
        {"width 0", 0, 1, true, true, EINVAL},
        {"height 0", 1, 0, true, true, EINVAL},
        {"negative width", -1, 1, true, true, EINVAL},
        {"negative height", 1, -2, true, true, EINVAL},
        {"no mask", 1, 1, true, false, EINVAL},
        {"no mask, monochrome", 1, 1, false, false, EINVAL},
        {"colour above 2^31 bytes", 1 << 15, (1 << 14) + 1, true, true, ENOMEM},
        {"largest width, one row", 0x7FFFFFFF, 1, true, true, ENOMEM},
        {"monochrome rows doubled above 2^31 bytes", 1 << 15, (1 << 13) + 1, false, true, ENOMEM},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clearing the error first keeps an earlier failure from satisfying the check.
        setLastError(0);
        EXPECT_EQ(NULL_HANDLE,
                  gdi::createIcon(c.width, c.height, c.withColour ? colour : nullptr, c.withMask ? mask : nullptr));
        EXPECT_EQ(c.error, getLastError());
        // A refused create must leave the object counts unchanged.
        qeltest::expectGdiCountsBackTo(start);
    }
}

TEST(qelPlatformGdiIcon, InformationGivesIndependentCopies)
{
    const qeltest::GdiCounts start;
    struct Case
    {
        sint32 width, height;
    };
    // The sizes include odd sizes, a width that crosses a 32-bit row boundary (33), and width and
    // height swapped (5 x 3 and 3 x 5).
    const Case cases[] = {{1, 1}, {5, 3}, {3, 5}, {32, 32}, {33, 2}, {16, 16}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::vector<uint32> colour = qeltest::iconColourPixels(c.width, c.height);
        const std::vector<bool> flags = qeltest::iconMaskFlags(c.width, c.height);
        const std::vector<unsigned char> mask = qeltest::iconMaskBytes(flags, c.width, c.height);
        const Handle icon = gdi::createIcon(c.width, c.height, colour.data(), mask.data());
        ASSERT_NE(NULL_HANDLE, icon) << getLastError();
        // Creating the icon adds one icon and no bitmaps. Bitmaps only appear once getIconInfo
        // hands out copies.
        EXPECT_EQ(start.icons + 1, gdi::liveObjectCount(gdi::ObjectKind::Icon));
        EXPECT_EQ(start.bitmaps, gdi::liveObjectCount(gdi::ObjectKind::Bitmap));

        gdi::IconInfo info{};
        ASSERT_TRUE(gdi::getIconInfo(icon, info)) << getLastError();
        EXPECT_TRUE(info.fIcon);
        // The hotspot is half of each side, rounded down by integer division: 5 x 3 gives 2, 1.
        EXPECT_EQ(uint32(c.width / 2), info.xHotspot);
        EXPECT_EQ(uint32(c.height / 2), info.yHotspot);
        ASSERT_NE(NULL_HANDLE, info.hbmMask);
        ASSERT_NE(NULL_HANDLE, info.hbmColor);
        EXPECT_NE(info.hbmMask, info.hbmColor);
        // getIconInfo made two new bitmaps. The caller deletes them later in this loop.
        EXPECT_EQ(start.bitmaps + 2, gdi::liveObjectCount(gdi::ObjectKind::Bitmap));
        EXPECT_EQ(dibColour(colour, c.width, c.height), rowsOf(info.hbmColor, c.width, c.height, 32, false));
        EXPECT_EQ(dibMask(flags, c.width, c.height, false), rowsOf(info.hbmMask, c.width, c.height, 1, false));

        // Overwriting the copies leaves the icon as it was.
        const Handle memory = gdi::createCompatibleDC(NULL_HANDLE);
        // A new compatible bitmap reads back as all zero bytes (see the check below), so it serves
        // as the black source for the blits.
        const Handle black = gdi::createCompatibleBitmap(memory, c.width, c.height);
        // The stock bitmap returned here must be selected back before black can be deleted.
        const Handle stock = gdi::selectObject(memory, black);
        ASSERT_NE(NULL_HANDLE, stock);
        const Handle copies[] = {info.hbmColor, info.hbmMask};
        const Handle other = gdi::createCompatibleDC(NULL_HANDLE);
        for (Handle copy : copies)
        {
            ASSERT_NE(NULL_HANDLE, gdi::selectObject(other, copy));
            ASSERT_TRUE(gdi::bitBlt(other, 0, 0, c.width, c.height, memory, 0, 0, gdi::SRCCOPY));
            // Selecting stock into other hands back the copy. This confirms the copy was the
            // selected object and leaves it free to be read.
            ASSERT_EQ(copy, gdi::selectObject(other, stock));
        }
        // After the blit the colour copy is all zero, and the 1-bit mask copy has every bit clear.
        EXPECT_EQ(std::vector<unsigned char>(size_t(c.width) * c.height * 4, 0),
                  rowsOf(info.hbmColor, c.width, c.height, 32, false));
        EXPECT_EQ(dibMask(std::vector<bool>(flags.size(), false), c.width, c.height, false),
                  rowsOf(info.hbmMask, c.width, c.height, 1, false));
        EXPECT_EQ(black, gdi::selectObject(memory, stock));
        EXPECT_TRUE(gdi::deleteObject(black));
        EXPECT_TRUE(gdi::deleteDC(memory));
        EXPECT_TRUE(gdi::deleteDC(other));

        gdi::IconInfo again{};
        ASSERT_TRUE(gdi::getIconInfo(icon, again));
        // A second getIconInfo returns new handles, not the ones handed out before.
        EXPECT_NE(info.hbmColor, again.hbmColor);
        EXPECT_NE(info.hbmMask, again.hbmMask);
        // Deleting copies leaves the icon valid.
        EXPECT_TRUE(gdi::deleteObject(info.hbmColor));
        EXPECT_TRUE(gdi::deleteObject(info.hbmMask));
        // The icon still holds its original pixels and mask after the first copies were blackened
        // and deleted.
        EXPECT_EQ(dibColour(colour, c.width, c.height), rowsOf(again.hbmColor, c.width, c.height, 32, false));
        EXPECT_EQ(dibMask(flags, c.width, c.height, false), rowsOf(again.hbmMask, c.width, c.height, 1, false));
        EXPECT_TRUE(gdi::deleteObject(again.hbmColor));
        EXPECT_TRUE(gdi::deleteObject(again.hbmMask));
        EXPECT_TRUE(gdi::destroyIcon(icon));
        qeltest::expectGdiCountsBackTo(start);
    }
}

TEST(qelPlatformGdiIcon, MonochromeIconHasOnlyATallMask)
{
    const qeltest::GdiCounts start;
    const sint32 width = 5;
    const sint32 height = 3;
    // The mask bits cover twice the icon height, since no colour pixels are given.
    const std::vector<bool> flags = qeltest::iconMaskFlags(width, height * 2);
    const Handle icon =
        gdi::createIcon(width, height, nullptr, qeltest::iconMaskBytes(flags, width, height * 2).data());
    ASSERT_NE(NULL_HANDLE, icon);
    gdi::IconInfo info{};
    ASSERT_TRUE(gdi::getIconInfo(icon, info));
    EXPECT_TRUE(info.fIcon);
    // The hotspot comes from the icon size, not the mask size: 5/2 = 2 and 3/2 = 1.
    EXPECT_EQ(2u, info.xHotspot);
    EXPECT_EQ(1u, info.yHotspot);
    // With no colour bitmap, getIconInfo adds only the one mask bitmap.
    EXPECT_EQ(NULL_HANDLE, info.hbmColor);
    EXPECT_EQ(start.bitmaps + 1, gdi::liveObjectCount(gdi::ObjectKind::Bitmap));
    const gdi::Bitmap mask = describe(info.hbmMask);
    EXPECT_EQ(width, mask.bmWidth);
    // The mask bitmap reports the doubled height, 6 rows.
    EXPECT_EQ(height * 2, mask.bmHeight);
    EXPECT_EQ(1, mask.bmBitsPixel);
    EXPECT_EQ(dibMask(flags, width, height * 2, false), rowsOf(info.hbmMask, width, height * 2, 1, false));
    EXPECT_TRUE(gdi::deleteObject(info.hbmMask));
    EXPECT_TRUE(gdi::destroyIcon(icon));
    qeltest::expectGdiCountsBackTo(start);
}

TEST(qelPlatformGdiIcon, ObjectDescribesBitmaps)
{
    const qeltest::GdiCounts start;
    const Handle memory = gdi::createCompatibleDC(NULL_HANDLE);
    struct Case
    {
        sint32 width, height;
        bool monochrome;
        sint32 widthBytes;
    };
    // In these cases the colour stride is width*4 (33 gives 132). The monochrome stride rounds up
    // to 16-bit words: 15 gives 2, 17 gives 4, 33 gives 6 and 49 gives 8. That is unlike the
    // 32-bit padding of DIB rows.
    const Case cases[] = {
        {1, 1, false, 4}, {5, 3, false, 20}, {33, 2, false, 132}, {1, 1, true, 2},  {5, 3, true, 2},  {15, 1, true, 2},
        {16, 4, true, 2}, {17, 1, true, 4},  {32, 32, true, 4},   {33, 7, true, 6}, {48, 2, true, 6}, {49, 2, true, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.monochrome ? " mono" : ""));
        Handle bitmap = NULL_HANDLE;
        gdi::IconInfo info{};
        if (c.monochrome)
        {
            // This test passes mask rows of (width+7)/8 bytes each.
            const std::vector<unsigned char> mask(size_t((c.width + 7) / 8) * c.height, 0);
            const std::vector<uint32> colour(size_t(c.width) * c.height, 0);
            const Handle icon = gdi::createIcon(c.width, c.height, colour.data(), mask.data());
            // The copies outlive the destroyed icon. The colour copy is deleted straight away,
            // leaving the mask as the 1-bit bitmap under test.
            ASSERT_TRUE(gdi::getIconInfo(icon, info));
            EXPECT_TRUE(gdi::destroyIcon(icon));
            EXPECT_TRUE(gdi::deleteObject(info.hbmColor));
            bitmap = info.hbmMask;
        }
        else
        {
            bitmap = gdi::createCompatibleBitmap(memory, c.width, c.height);
        }
        ASSERT_NE(NULL_HANDLE, bitmap);
        // With a null buffer, getObject returns the size the record needs.
        EXPECT_EQ(sint32(sizeof(gdi::Bitmap)), gdi::getObject(bitmap, 0, nullptr));
        const gdi::Bitmap record = describe(bitmap);
        EXPECT_EQ(0, record.bmType);
        EXPECT_EQ(c.width, record.bmWidth);
        EXPECT_EQ(c.height, record.bmHeight);
        EXPECT_EQ(c.widthBytes, record.bmWidthBytes);
        EXPECT_EQ(1, record.bmPlanes);
        EXPECT_EQ(c.monochrome ? 1 : 32, record.bmBitsPixel);
        // None of these bitmaps exposes a bits pointer through getObject.
        EXPECT_TRUE(record.bmBits == nullptr);

        // A buffer smaller than the record: refused, nothing written.
        unsigned char small[sizeof(gdi::Bitmap)];
        std::memset(small, 0xEE, sizeof(small));
        setLastError(0);
        // A buffer one byte short is refused with EINVAL, and none of its bytes is touched.
        EXPECT_EQ(0, gdi::getObject(bitmap, sint32(sizeof(gdi::Bitmap)) - 1, small));
        EXPECT_EQ(uint32(EINVAL), getLastError());
        EXPECT_EQ(std::vector<unsigned char>(sizeof(small), 0xEE),
                  std::vector<unsigned char>(small, small + sizeof(small)));
        EXPECT_TRUE(gdi::deleteObject(bitmap));
    }
    // The stock bitmap is a monochrome 1 x 1.
    const Handle black = gdi::createCompatibleBitmap(memory, 1, 1);
    const Handle stock = gdi::selectObject(memory, black);
    const gdi::Bitmap record = describe(stock);
    EXPECT_EQ(1, record.bmWidth);
    EXPECT_EQ(1, record.bmHeight);
    EXPECT_EQ(2, record.bmWidthBytes);
    EXPECT_EQ(1, record.bmBitsPixel);
    EXPECT_EQ(black, gdi::selectObject(memory, stock));
    EXPECT_TRUE(gdi::deleteObject(black));
    EXPECT_TRUE(gdi::deleteDC(memory));
    qeltest::expectGdiCountsBackTo(start);
}

TEST(qelPlatformGdiIcon, OneBitRowsArePaddedWithTheTwoColourTable)
{
    const qeltest::GdiCounts start;
    struct Case
    {
        sint32 width, height;
        bool topDown;
        uint32 startScan, scanLines;
        sint32 copied;
    };
    const Case cases[] = {
        {5, 3, false, 0, 3, 3},  {5, 3, true, 0, 3, 3},   {33, 4, false, 0, 4, 4}, {33, 4, true, 1, 2, 2},
        {1, 1, false, 0, 1, 1},  {32, 2, false, 0, 2, 2}, {31, 5, false, 2, 9, 3}, {64, 3, true, 2, 1, 1},
        {65, 2, false, 1, 1, 1}, {8, 9, false, 8, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.topDown ? " top-down" : "") +
                     " from " + std::to_string(c.startScan) + " count " + std::to_string(c.scanLines));
        const std::vector<uint32> colour = qeltest::iconColourPixels(c.width, c.height);
        const std::vector<bool> flags = qeltest::iconMaskFlags(c.width, c.height);
        const std::vector<unsigned char> mask = qeltest::iconMaskBytes(flags, c.width, c.height);
        const Handle icon = gdi::createIcon(c.width, c.height, colour.data(), mask.data());
        gdi::IconInfo info{};
        ASSERT_TRUE(gdi::getIconInfo(icon, info));
        const Handle dc = gdi::createCompatibleDC(NULL_HANDLE);
        InfoWithTable record = request(c.width, c.topDown ? -c.height : c.height, 1);
        // 1-bit stride with 32-bit padding: width 33 or 64 gives 8, and width 65 gives 12.
        const size_t rowBytes = (size_t(c.width) + 31) / 32 * 4;
        // One spare row beyond the bitmap height, all 0xEE, catches writes past the copied rows.
        std::vector<unsigned char> bits(rowBytes * (size_t(c.height) + 1), 0xEE);
        ASSERT_EQ(c.copied, gdi::getDIBits(dc, info.hbmMask, c.startScan, c.scanLines, bits.data(), &record.info,
                                           gdi::DIB_RGB_COLORS));
        const std::vector<unsigned char> all = dibMask(flags, c.width, c.height, c.topDown);
        // The copied rows land at the start of the buffer. For 33 x 4 top-down from 1 with count
        // 2, rowBytes is 8, so bytes 8 to 23 of the top-down mask are expected.
        std::vector<unsigned char> expected(all.begin() + c.startScan * rowBytes,
                                            all.begin() + (c.startScan + c.copied) * rowBytes);
        expected.resize(bits.size(), 0xEE); // nothing written past the rows copied
        EXPECT_EQ(expected, bits);
        // The 1-bit colour table comes back as black (0) and then white (0x00FFFFFF).
        EXPECT_EQ(0u, record.info.bmiColors[0]);
        EXPECT_EQ(0x00FFFFFFu, record.second);
        // The read leaves the requested width and bit count in the header as they were.
        EXPECT_EQ(c.width, record.info.bmiHeader.biWidth);
        EXPECT_EQ(1, record.info.bmiHeader.biBitCount);
        EXPECT_TRUE(gdi::deleteDC(dc));
        EXPECT_TRUE(gdi::deleteObject(info.hbmMask));
        EXPECT_TRUE(gdi::deleteObject(info.hbmColor));
        EXPECT_TRUE(gdi::destroyIcon(icon));
        qeltest::expectGdiCountsBackTo(start);
    }
}

TEST(qelPlatformGdiIcon, OneBitRowsOfAColourBitmapMarkWhite)
{
    const qeltest::GdiCounts start;
    const sint32 width = 9;
    // Only pixels whose low 24 bits are all 0xFF come out as 1, whatever the top byte: 0x7FFFFFFF
    // is white, and 0x00FFFFFE or 0x00FEFFFF is not.
    const uint32 colours[] = {0x00FFFFFF, 0xFFFFFFFF, 0x7FFFFFFF, 0x00FFFFFE, 0x00FEFFFF,
                              0,          0xFF000000, 0x12345678, 0x00FFFFFF};
    const bool white[] = {true, true, true, false, false, false, false, false, true};
    // One row of 9 mask bits needs 2 bytes.
    const std::vector<unsigned char> noMask(2, 0);
    const Handle icon = gdi::createIcon(width, 1, colours, noMask.data());
    gdi::IconInfo info{};
    ASSERT_TRUE(gdi::getIconInfo(icon, info));
    InfoWithTable table;
    // The table is captured so the two-entry colour table can be checked for a colour bitmap too.
    const std::vector<unsigned char> bits = rowsOf(info.hbmColor, width, 1, 1, false, &table);
    EXPECT_EQ(dibMask(std::vector<bool>(white, white + width), width, 1, false), bits);
    EXPECT_EQ(0u, table.info.bmiColors[0]);
    EXPECT_EQ(0x00FFFFFFu, table.second);
    // The 32-bit path is unchanged: all four bytes as stored.
    EXPECT_EQ(dibColour(std::vector<uint32>(colours, colours + width), width, 1),
              rowsOf(info.hbmColor, width, 1, 32, false));
    EXPECT_TRUE(gdi::deleteObject(info.hbmMask));
    EXPECT_TRUE(gdi::deleteObject(info.hbmColor));
    EXPECT_TRUE(gdi::destroyIcon(icon));
    qeltest::expectGdiCountsBackTo(start);
}

TEST(qelPlatformGdiIcon, BadHandlesFail)
{
    const qeltest::GdiCounts start;
    const unsigned char mask[1] = {0x80};
    const uint32 colour[1] = {0x11223344};
    const Handle icon = gdi::createIcon(1, 1, colour, mask);
    // staleIcon is destroyed, and staleBitmap deleted, before the cases run, so their handles are
    // dead values.
    const Handle staleIcon = gdi::createIcon(1, 1, colour, mask);
    const Handle memory = gdi::createCompatibleDC(NULL_HANDLE);
    const Handle screen = gdi::getDC(NULL_HANDLE);
    const Handle bitmap = gdi::createCompatibleBitmap(memory, 1, 1);
    const Handle staleBitmap = gdi::createCompatibleBitmap(memory, 1, 1);
    const Handle event = sync::createEvent(true, false);
    ASSERT_NE(NULL_HANDLE, icon);
    ASSERT_NE(NULL_HANDLE, event);
    ASSERT_TRUE(gdi::destroyIcon(staleIcon));
    ASSERT_TRUE(gdi::deleteObject(staleBitmap));

    struct Case
    {
        std::string name;
        std::function<bool()> call; // true when the call failed
    };
    std::vector<Case> cases;
    // The list includes each other kind of handle: a DC, the screen DC, an event, the desktop
    // window and a bitmap.
    const Handle notIcons[] = {NULL_HANDLE, staleIcon, bitmap, memory, screen, event, gdi::getDesktopWindow()};
    for (Handle h : notIcons)
    {
        const std::string id = std::to_string(h);
        cases.push_back({"destroyIcon " + id, [h] { return !gdi::destroyIcon(h); }});
        cases.push_back({"getIconInfo " + id, [h] {
                             // The struct is filled with 7s beforehand, so the check can confirm
                             // that a failed call leaves it untouched.
                             gdi::IconInfo info{true, 7, 7, 7, 7};
                             const bool failed = !gdi::getIconInfo(h, info);
                             return failed && info.hbmMask == 7 && info.hbmColor == 7 && info.xHotspot == 7;
                         }});
    }
    // This list holds the same kinds as the icon list but has no desktop window, and puts the live
    // icon in place of the bitmap.
    const Handle notBitmaps[] = {NULL_HANDLE, staleBitmap, icon, memory, screen, event};
    for (Handle h : notBitmaps)
    {
        const std::string id = std::to_string(h);
        cases.push_back({"getObject " + id, [h] {
                             gdi::Bitmap record{};
                             return gdi::getObject(h, sizeof(record), &record) == 0;
                         }});
        cases.push_back({"getObject size " + id, [h] { return gdi::getObject(h, 0, nullptr) == 0; }});
    }
    // An icon is refused by the bitmap calls deleteObject, selectObject and getDIBits, each with
    // EBADF.
    cases.push_back({"deleteObject of an icon", [icon] { return !gdi::deleteObject(icon); }});
    cases.push_back(
        {"selectObject of an icon", [icon, memory] { return gdi::selectObject(memory, icon) == NULL_HANDLE; }});
    cases.push_back({"getDIBits of an icon", [icon, memory] {
                         InfoWithTable record = request(1, 1, 1);
                         unsigned char bits[4] = {};
                         return gdi::getDIBits(memory, icon, 0, 1, bits, &record.info, gdi::DIB_RGB_COLORS) == 0;
                     }});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        setLastError(0);
        EXPECT_TRUE(c.call());
        EXPECT_EQ(uint32(EBADF), getLastError());
    }
    // The refused deleteObject left the icon alive, so the live icon count is still one above the
    // start.
    EXPECT_EQ(start.icons + 1, gdi::liveObjectCount(gdi::ObjectKind::Icon));
    EXPECT_TRUE(gdi::destroyIcon(icon));
    setLastError(0);
    // Destroying an icon a second time fails with EBADF.
    EXPECT_FALSE(gdi::destroyIcon(icon));
    EXPECT_EQ(uint32(EBADF), getLastError());
    EXPECT_TRUE(closeHandle(event));
    EXPECT_TRUE(gdi::deleteObject(bitmap));
    EXPECT_TRUE(gdi::deleteDC(memory));
    EXPECT_TRUE(gdi::releaseDC(NULL_HANDLE, screen));
    qeltest::expectGdiCountsBackTo(start);
}
