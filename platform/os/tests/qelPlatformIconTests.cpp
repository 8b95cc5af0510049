/*
 * Tests icon loading. extractIconEx reads .ico fixture files into 32-pixel large and 16-pixel
 * small icons, and createIconFromIco builds one icon of a requested size from bytes in memory.
 * Each icon is taken apart through getIconInfo, its mask and colour bitmaps are read as 32-bit
 * pixels, and selected pixels are compared with each fixture's known pattern. Fixtures fall into
 * good, broken (no usable entry) and bad-pixel (sound directory, unreadable PNG data) groups. Each
 * test snapshots GdiCounts and checks after every case that the counts are back to it.
 */
#include "qelGdiTestObjects.h"
#include "qelPlatformFs.h"
#include "qelPlatformGdi.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::platform;

namespace
{
// Fixture directory, given by the compile-time macro QEL_ICON_FIXTURES.
const std::string FIXTURES = QEL_ICON_FIXTURES;

std::string fixturePath(const std::string& name)
{
    // Paths go through fs::toLibraryPath before reaching the gdi calls, while fixtureBytes reads
    // the file by its plain path.
    return fs::toLibraryPath(FIXTURES + "/" + name);
}

std::string fixtureBytes(const std::string& name)
{
    std::string bytes;
    EXPECT_TRUE(qeltest::readFileBytes(FIXTURES + "/" + name, bytes)) << name;
    return bytes;
}

// All pixels of a bitmap as 0xAARRGGBB, top row first; empty when reading failed.
std::vector<uint32> pixelsOf(Handle bitmap, sint32 width, sint32 height)
{
    // A DC for the null window, needed by getDIBits and released before returning.
    const Handle dc = gdi::getDC(NULL_HANDLE);
    // The BitmapInfo is followed by one more uint32, zeroed with it, which gives room for anything
    // the call writes just past the header.
    struct
    {
        gdi::BitmapInfo info;
        uint32 second;
    } request;
    std::memset(&request, 0, sizeof(request));
    request.info.bmiHeader.biSize = sizeof(gdi::BitmapInfoHeader);
    request.info.bmiHeader.biWidth = width;
    // A negative height asks for top-down rows, so index y*width + x is pixel (x, y) counting from
    // the top.
    request.info.bmiHeader.biHeight = -height;
    request.info.bmiHeader.biPlanes = 1;
    request.info.bmiHeader.biBitCount = 32;
    // Sizes are widened to size_t before multiplying.
    std::vector<uint32> pixels(size_t(width) * size_t(height), 0);
    const sint32 copied =
        gdi::getDIBits(dc, bitmap, 0, uint32(height), pixels.data(), &request.info, gdi::DIB_RGB_COLORS);
    EXPECT_TRUE(gdi::releaseDC(NULL_HANDLE, dc));
    // Anything short of every row counts as a failure: the empty result then makes size checks and
    // at() fail loudly.
    return copied == height ? pixels : std::vector<uint32>();
}

gdi::Bitmap describe(Handle bitmap)
{
    gdi::Bitmap record;
    std::memset(&record, 0, sizeof(record));
    // getObject returns the number of bytes it filled, which must be the whole record.
    EXPECT_EQ(sint32(sizeof(record)), gdi::getObject(bitmap, sizeof(record), &record));
    return record;
}

// What an icon holds, read back through getIconInfo; the icon is destroyed.
struct IconPixels
{
    sint32 width = 0;
    sint32 height = 0; // the icon's, not the monochrome mask's doubled height
    bool monochrome = false;
    std::vector<uint32> colour;
    std::vector<uint32> mask; // white where transparent; monochrome: the XOR image below
};

IconPixels readAndDestroy(Handle icon)
{
    IconPixels out;
    gdi::IconInfo info{};
    // The mask and colour bitmaps from getIconInfo are read after the icon is destroyed, and
    // deleted here.
    EXPECT_TRUE(gdi::getIconInfo(icon, info));
    EXPECT_TRUE(gdi::destroyIcon(icon));
    const gdi::Bitmap mask = describe(info.hbmMask);
    out.monochrome = info.hbmColor == NULL_HANDLE;
    out.width = mask.bmWidth;
    // A monochrome icon has one mask of double height, the AND half over the XOR half: 32 wide
    // gives a 32 × 64 mask, so height 32.
    out.height = out.monochrome ? mask.bmHeight / 2 : mask.bmHeight;
    out.mask = pixelsOf(info.hbmMask, mask.bmWidth, mask.bmHeight);
    if (!out.monochrome)
    {
        const gdi::Bitmap colour = describe(info.hbmColor);
        EXPECT_EQ(out.width, colour.bmWidth);
        EXPECT_EQ(out.height, colour.bmHeight);
        out.colour = pixelsOf(info.hbmColor, colour.bmWidth, colour.bmHeight);
        EXPECT_TRUE(gdi::deleteObject(info.hbmColor));
    }
    EXPECT_TRUE(gdi::deleteObject(info.hbmMask));
    return out;
}

bool whiteAt(const std::vector<uint32>& pixels, sint32 width, sint32 x, sint32 y)
{
    // Ignores the top byte: white means all of R, G and B are 0xFF.
    return (pixels.at(size_t(y) * size_t(width) + size_t(x)) & 0x00FFFFFF) == 0x00FFFFFF;
}

// A pixel to look at: colour is 0xAARRGGBB, or for a monochrome icon 1 where the image is white.
struct Probe
{
    sint32 x, y;
    uint32 colour;
    bool transparent;
};

// Checks the size and kind, then each probe: transparency from the mask at (x, y), and the image
// from mask row side + y for monochrome or the exact ARGB value otherwise.
void expectProbes(const IconPixels& icon, sint32 side, bool monochrome, const std::vector<Probe>& probes)
{
    ASSERT_EQ(side, icon.width);
    ASSERT_EQ(side, icon.height);
    ASSERT_EQ(monochrome, icon.monochrome);
    // A monochrome mask holds both halves: 2 × side × side pixels.
    ASSERT_EQ(size_t(side) * size_t(side) * (monochrome ? 2 : 1), icon.mask.size());
    for (const Probe& probe : probes)
    {
        SCOPED_TRACE("pixel " + std::to_string(probe.x) + ", " + std::to_string(probe.y));
        EXPECT_EQ(probe.transparent, whiteAt(icon.mask, side, probe.x, probe.y));
        if (monochrome)
        {
            EXPECT_EQ(probe.colour != 0, whiteAt(icon.mask, side, probe.x, side + probe.y));
        }
        else
        {
            EXPECT_EQ(probe.colour, icon.colour.at(size_t(probe.y) * size_t(side) + size_t(probe.x)));
        }
    }
}

// Each of these counts as exactly one icon and must load.
const char* const GOOD_FILES[] = {"colour32.ico", "multisize.ico",   "mono1.ico",    "palette8.ico",
                                  "palette4.ico", "rgb24.ico",       "nomask32.ico", "png16.ico",
                                  "grey_png.ico", "palette_png.ico", "depth_tie.ico"};

// Files with no usable entry: no icon, and a count of 0.
const char* const BROKEN_FILES[] = {
    "broken_empty.ico",          "broken_short_header.ico", "broken_cursor.ico",          "broken_no_entries.ico",
    "broken_count_past_end.ico", "broken_truncated.ico",    "broken_offset_past_end.ico", "broken_length_past_end.ico",
    "broken_huge_bmp.ico",       "broken_huge_png.ico",     "broken_size_mismatch.ico",   "broken_palette_too_big.ico",
    "broken_header_size.ico",    "broken_compressed.ico",   "broken_16_bits.ico",         "broken_odd_height.ico",
    "broken_top_down.ico",       "broken_no_mask_24.ico"};

// PNG entries whose directory and IHDR are sound but whose pixels are not: a count of 1, no icon.
const char* const BAD_PIXEL_FILES[] = {"broken_png_corrupt.ico", "broken_png_truncated.ico"};
} // namespace

TEST(qelPlatformIcon, FixturesGiveTheirPixels)
{
    // Each case below must leave the counts as they are here.
    const qeltest::GdiCounts start;
    struct Case
    {
        const char* file;
        bool large;
        bool monochrome;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // Quadrants red, transparent, blue, half-transparent green.
        {"colour32.ico",
         true,
         false,
         {{4, 4, 0xFFFF0000, false},
          {20, 4, 0x00000000, true},
          {4, 20, 0xFF0000FF, false},
          {20, 20, 0x8000FF00, false}}},
        {"colour32.ico",
         false,
         false,
         {{2, 2, 0xFFFF0000, false},
          {10, 2, 0x00000000, true},
          {2, 10, 0xFF0000FF, false},
          {15, 15, 0x8000FF00, false}}},
        // 16 red, 32 green, 48 blue, 256 yellow: the exact sizes win.
        {"multisize.ico", true, false, {{0, 0, 0xFF00FF00, false}, {31, 31, 0xFF00FF00, false}}},
        {"multisize.ico", false, false, {{0, 0, 0xFFFF0000, false}, {15, 15, 0xFFFF0000, false}}},
        // White left half, transparent top half.
        {"mono1.ico", true, true, {{4, 4, 1, true}, {20, 4, 0, true}, {4, 20, 1, false}, {20, 20, 0, false}}},
        {"mono1.ico", false, true, {{2, 2, 1, true}, {10, 2, 0, true}, {2, 10, 1, false}, {15, 15, 0, false}}},
        // Palette entries 0, 1, 2, 1; the last quadrant transparent; no alpha below 32 bits.
        {"palette8.ico",
         true,
         false,
         {{4, 4, 0x000A141E, false},
          {20, 4, 0x00C86432, false},
          {4, 20, 0x0000FF00, false},
          {20, 20, 0x00C86432, true}}},
        // 15 x 13, column x names entry x % 4 of red, green, blue (the fourth is missing: black);
        // the bottom row transparent. Scaled: target x takes source x * 15 / side.
        {"palette4.ico",
         true,
         false,
         {{0, 0, 0x00FF0000, false},
          {3, 0, 0x0000FF00, false},
          {5, 29, 0x000000FF, false},
          {7, 0, 0x00000000, false},
          {0, 31, 0x00FF0000, true}}},
        {"palette4.ico",
         false,
         false,
         {{1, 0, 0x00FF0000, false},
          {2, 0, 0x0000FF00, false},
          {4, 0, 0x00000000, false},
          {15, 14, 0x000000FF, false},
          {15, 15, 0x000000FF, true}}},
        // Red 8x, green 8y, blue 128; the diagonal transparent.
        {"rgb24.ico", true, false, {{3, 5, 0x00182880, false}, {7, 7, 0x00383880, true}, {31, 0, 0x00F80080, false}}},
        {"rgb24.ico", false, false, {{3, 5, 0x00305080, false}, {7, 7, 0x00707080, true}}},
        // 32 bits with no AND mask: transparent where alpha is 0 (the left half).
        {"nomask32.ico", false, false, {{3, 2, 0x00300020, true}, {12, 5, 0xFFC00050, false}}},
        {"nomask32.ico", true, false, {{6, 4, 0x00300020, true}, {24, 10, 0xFFC00050, false}}},
        // PNG: red 16x, green 16y, blue 77, alpha 0, 100 then 255 across.
        {"png16.ico", false, false, {{2, 3, 0x0020304D, true}, {5, 6, 0x6450604D, false}, {9, 1, 0xFF90104D, false}}},
        {"png16.ico", true, false, {{18, 2, 0xFF90104D, false}, {4, 0, 0x0020004D, true}}},
        {"grey_png.ico", false, false, {{3, 0, 0xFF303030, false}, {15, 15, 0xFFF0F0F0, false}}},
        // Palette PNG: entry 0 (top half) transparent through tRNS.
        {"palette_png.ico", false, false, {{0, 0, 0x00010203, true}, {5, 12, 0xFF28323C, false}}},
        // Three 32 x 32 entries: 8 bits, 24 bits red, 24 bits green: the first deepest.
        {"depth_tie.ico", true, false, {{0, 0, 0x00FF0000, false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + (c.large ? " large" : " small"));
        Handle large = 0x5A5A;
        Handle small = 0x5A5A;
        // Index 0 and a count of 1, with only the requested output passed; the other is null.
        ASSERT_EQ(1u, gdi::extractIconEx(fixturePath(c.file).c_str(), 0, c.large ? &large : nullptr,
                                         c.large ? nullptr : &small, 1));
        const Handle icon = c.large ? large : small;
        ASSERT_NE(NULL_HANDLE, icon);
        // Large icons are checked at 32 pixels, small ones at 16.
        expectProbes(readAndDestroy(icon), c.large ? 32 : 16, c.monochrome, c.probes);
        qeltest::expectGdiCountsBackTo(start);
    }
}

TEST(qelPlatformIcon, LargeAndSmallTogether)
{
    const qeltest::GdiCounts start;
    Handle large = NULL_HANDLE;
    Handle small = NULL_HANDLE;
    // Both outputs in one call: the return is 2, one icon each, and each is the exact-size entry.
    ASSERT_EQ(2u, gdi::extractIconEx(fixturePath("multisize.ico").c_str(), 0, &large, &small, 1));
    expectProbes(readAndDestroy(large), 32, false, {{5, 5, 0xFF00FF00, false}});
    expectProbes(readAndDestroy(small), 16, false, {{5, 5, 0xFFFF0000, false}});
    qeltest::expectGdiCountsBackTo(start);
}

// Index -1 with no outputs and a count of 0 asks how many icons a file holds: 1 for good and
// bad-pixel files, 0 for broken ones, a missing file and a file that is not an icon.
TEST(qelPlatformIcon, CountOfIcons)
{
    struct Case
    {
        std::string file;
        uint32 count;
    };
    std::vector<Case> cases;
    for (const char* file : GOOD_FILES)
    {
        cases.push_back({file, 1});
    }
    for (const char* file : BAD_PIXEL_FILES)
    {
        cases.push_back({file, 1});
    }
    for (const char* file : BROKEN_FILES)
    {
        cases.push_back({file, 0});
    }
    cases.push_back({"missing.ico", 0});
    cases.push_back({"makeIcons.py", 0});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(c.count, gdi::extractIconEx(fixturePath(c.file).c_str(), -1, nullptr, nullptr, 0));
    }
}

TEST(qelPlatformIcon, BrokenFilesGiveNoIcon)
{
    const qeltest::GdiCounts start;
    std::vector<std::string> files(std::begin(BROKEN_FILES), std::end(BROKEN_FILES));
    files.insert(files.end(), std::begin(BAD_PIXEL_FILES), std::end(BAD_PIXEL_FILES));
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        // Outputs start at a value other than NULL_HANDLE, so the checks below prove the call
        // wrote null into both.
        Handle large = 0x5A5A;
        Handle small = 0x5A5A;
        EXPECT_EQ(0u, gdi::extractIconEx(fixturePath(file).c_str(), 0, &large, &small, 1));
        EXPECT_EQ(NULL_HANDLE, large);
        EXPECT_EQ(NULL_HANDLE, small);
        const std::string bytes = fixtureBytes(file);
        setLastError(0);
        // The same bytes from memory fail with EINVAL and no icon.
        EXPECT_EQ(NULL_HANDLE, gdi::createIconFromIco(bytes.data(), bytes.size(), 32, 32));
        EXPECT_EQ(uint32(EINVAL), getLastError());
        qeltest::expectGdiCountsBackTo(start);
    }
}

TEST(qelPlatformIcon, RefusedRequests)
{
    const qeltest::GdiCounts start;
    qeltest::TempDir temp;
    ASSERT_FALSE(temp.path().empty());
    // Above the size limit, though a valid .ico at its start.
    std::string oversized = fixtureBytes("palette4.ico");
    // Pads to 5 × 2^20 bytes with zeros after a valid icon.
    oversized.resize(5u << 20, '\0');
    ASSERT_TRUE(qeltest::writeFileBytes(temp.file("oversized.ico"), oversized));
    const std::string good = fixturePath("multisize.ico");
    // Opening a pipe with no writer must not wait for one.
    ASSERT_EQ(0, ::mkfifo(temp.file("pipe.ico").c_str(), 0600));
    struct Case
    {
        const char* name;
        std::string path;
        sint32 index;
        bool wantLarge, wantSmall;
        uint32 count;
        uint32 error; // 0: any
    };
    const Case cases[] = {
        {"index 1", good, 1, true, true, 1, EINVAL},
        {"index -2", good, -2, true, true, 1, EINVAL},
        {"count 0", good, 0, true, true, 0, EINVAL},
        {"count 2", good, 0, true, true, 2, EINVAL},
        {"index -1 with an output", good, -1, true, false, 1, EINVAL},
        {"no output", good, 0, false, false, 1, EINVAL},
        {"missing file", fixturePath("missing.ico"), 0, true, true, 1, ENOENT},
        {"folder", fs::toLibraryPath(FIXTURES), 0, true, true, 1, 0},
        {"named pipe", fs::toLibraryPath(temp.file("pipe.ico")), 0, true, true, 1, EINVAL},
        {"file above the size limit", fs::toLibraryPath(temp.file("oversized.ico")), 0, true, true, 1, EFBIG},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Handle large = 0x5A5A;
        Handle small = 0x5A5A;
        setLastError(0);
        EXPECT_EQ(0u, gdi::extractIconEx(c.path.c_str(), c.index, c.wantLarge ? &large : nullptr,
                                         c.wantSmall ? &small : nullptr, c.count));
        if (c.error != 0)
        {
            EXPECT_EQ(c.error, getLastError());
        }
        else
        {
            EXPECT_NE(0u, getLastError());
        }
        // Outputs may be left as they were or set to null, but never to an icon.
        EXPECT_TRUE(large == NULL_HANDLE || large == 0x5A5A);
        EXPECT_TRUE(small == NULL_HANDLE || small == 0x5A5A);
        qeltest::expectGdiCountsBackTo(start);
    }
    // Count mode returns 0 for a null path and for the oversized file.
    EXPECT_EQ(0u, gdi::extractIconEx(nullptr, -1, nullptr, nullptr, 0));
    EXPECT_EQ(0u, gdi::extractIconEx(fs::toLibraryPath(temp.file("oversized.ico")).c_str(), -1, nullptr, nullptr, 0));
}

TEST(qelPlatformIcon, FromMemoryTakesTheNearestEntry)
{
    const qeltest::GdiCounts start;
    const std::string bytes = fixtureBytes("multisize.ico");
    struct Case
    {
        sint32 width, height;
        std::vector<Probe> probes;
    };
    // multisize.ico holds 16, 32, 48 and 256 entries. 100 is 52 from 48 and 156 from 256, so blue
    // 48 is stretched. 200 is 56 from 256 and 152 from 48, so the 256 entry shrinks: its 64-pixel
    // transparent corner becomes 200 × 64 / 256 = 50 pixels, 0 to 49. A 1 × 1 request is nearest
    // to 16.
    const Case cases[] = {
        {48, 48, {{0, 0, 0xFF0000FF, false}}},
        // 32 and 48 are as near: equally deep, the first wins.
        {40, 40, {{0, 0, 0xFF00FF00, false}}},
        {100, 100, {{99, 99, 0xFF0000FF, false}}},
        // The 256 x 256 PNG entry: its top-left 64 x 64 is transparent.
        {200, 200, {{0, 0, 0x00000000, true}, {49, 49, 0x00000000, true}, {50, 50, 0xFFFFFF00, false}}},
        {256, 256, {{63, 63, 0x00000000, true}, {64, 64, 0xFFFFFF00, false}}},
        // 16, 32 and 48 wide are all 184 away from 16 x 200: the first, 16 x 16 red, stretched.
        {16, 200, {{0, 0, 0xFFFF0000, false}, {15, 199, 0xFFFF0000, false}}},
        {1, 1, {{0, 0, 0xFFFF0000, false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const Handle icon = gdi::createIconFromIco(bytes.data(), bytes.size(), c.width, c.height);
        ASSERT_NE(NULL_HANDLE, icon);
        const IconPixels pixels = readAndDestroy(icon);
        // The icon takes the requested size, not the chosen entry's.
        ASSERT_EQ(c.width, pixels.width);
        ASSERT_EQ(c.height, pixels.height);
        ASSERT_FALSE(pixels.monochrome);
        for (const Probe& probe : c.probes)
        {
            SCOPED_TRACE("pixel " + std::to_string(probe.x) + ", " + std::to_string(probe.y));
            EXPECT_EQ(probe.transparent, whiteAt(pixels.mask, c.width, probe.x, probe.y));
            EXPECT_EQ(probe.colour, pixels.colour.at(size_t(probe.y) * size_t(c.width) + size_t(probe.x)));
        }
        qeltest::expectGdiCountsBackTo(start);
    }
}

TEST(qelPlatformIcon, FromMemoryRefusals)
{
    const qeltest::GdiCounts start;
    const std::string good = fixtureBytes("palette4.ico");
    const std::string text = "not an icon at all";
    struct Case
    {
        const char* name;
        const void* bytes;
        uint64 size;
        sint32 width, height;
    };
    // Accepted sizes run from 1 to 256; bytes must be non-null, non-empty and a recognisable icon.
    const Case cases[] = {
        {"width 0", good.data(), good.size(), 0, 16},
        {"height 0", good.data(), good.size(), 16, 0},
        {"negative width", good.data(), good.size(), -16, 16},
        {"width above 256", good.data(), good.size(), 257, 16},
        {"height above 256", good.data(), good.size(), 16, 257},
        {"null bytes", nullptr, good.size(), 16, 16},
        {"no bytes", good.data(), 0, 16, 16},
        {"text", text.data(), text.size(), 16, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        setLastError(0);
        EXPECT_EQ(NULL_HANDLE, gdi::createIconFromIco(c.bytes, c.size, c.width, c.height));
        EXPECT_EQ(uint32(EINVAL), getLastError());
        qeltest::expectGdiCountsBackTo(start);
    }
}

// Any cut of a file leaves its entry past the end; any one byte changed must give an icon or none,
// reading nothing outside the bytes (the sanitizer build checks that).
TEST(qelPlatformIcon, CutAndChangedFilesStayInBounds)
{
    const qeltest::GdiCounts start;
    // Four fixtures that cover palette, monochrome, PNG and 32-bit-without-mask data.
    for (const char* file : {"palette4.ico", "mono1.ico", "png16.ico", "nomask32.ico"})
    {
        SCOPED_TRACE(file);
        const std::string bytes = fixtureBytes(file);
        // Every prefix shorter than the file, from 0 bytes up, must fail.
        for (size_t size = 0; size < bytes.size(); ++size)
        {
            // An exact-size copy, so a read past the cut is a read past the allocation.
            const std::vector<char> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_EQ(NULL_HANDLE, gdi::createIconFromIco(cut.data(), cut.size(), 16, 16)) << "cut at " << size;
        }
        for (size_t at = 0; at < bytes.size(); ++at)
        {
            std::vector<char> changed(bytes.begin(), bytes.end());
            // Inverts one byte at each position in turn; an icon may come out or not, but one that
            // does must destroy cleanly.
            changed[at] = static_cast<char>(changed[at] ^ 0xFF);
            const Handle icon = gdi::createIconFromIco(changed.data(), changed.size(), 32, 32);
            if (icon != NULL_HANDLE)
            {
                EXPECT_TRUE(gdi::destroyIcon(icon));
            }
        }
        // Counts are checked after all the cut and changed copies of each file.
        qeltest::expectGdiCountsBackTo(start);
    }
}
