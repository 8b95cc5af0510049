/*
 * Tests the ICO plug-in. They cover its name and its single claimed extension, and show that load
 * refuses every path while leaving both the image and the file as they were. They check the exact
 * bytes saveIcon writes for a 32-bit icon, and that refused handles leave the output buffer and
 * the GDI object counts alone. ImageMagick also reads the saved icons back when it is installed.
 * printHeader runs in a child role, and its captured output is compared with expectedHeader, which
 * formats the same fields on its own from the raw file bytes.
 */
#include "qelGdiTestObjects.h"
#include "qelImageLoaderICO.h"
#include "qelImageMagick.h"
#include "qelListString.h"
#include "qelMemoryBuffer.h"
#include "qelNativeImage.h"
#include "qelPlatformGdi.h"
#include "qelString.h"
#include "qelTestChild.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::imaging;
namespace gdi = QELLIB::platform::gdi;
using QELLIB::platform::Handle;
using QELLIB::platform::NULL_HANDLE;

namespace
{
typedef std::vector<unsigned char> Bytes;

// Builds the icon through the platform layer, turning the per-pixel flags into mask bytes. The
// caller destroys the handle.
Handle makeIcon(uint32 width, uint32 height, const std::vector<uint32>& colour, const std::vector<bool>& flags)
{
    return gdi::createIcon(sint32(width), sint32(height), colour.data(),
                           qeltest::iconMaskBytes(flags, width, height).data());
}

// Little-endian readers: le32 joins two le16 halves, so bytes 01 02 03 04 give 0x04030201. at + 2
// (or at + 4 for le32) must lie within bytes.
uint32 le16(const Bytes& bytes, size_t at)
{
    return uint32(bytes[at]) | uint32(bytes[at + 1]) << 8;
}

uint32 le32(const Bytes& bytes, size_t at)
{
    return le16(bytes, at) | le16(bytes, at + 2) << 16;
}

Bytes bytesOf(const qelMemoryBuffer& buffer)
{
    return Bytes(buffer.getBuffer(), buffer.getBuffer() + buffer.getSize());
}

std::string text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// What printHeader should print for a file whose first bytes are given, formatted here on its own.
std::string expectedHeader(const std::string& path, const Bytes& fileStart)
{
    Bytes bytes = fileStart;
    // Padding to 62 zero bytes lets the fixed header fields print 0 when the file is shorter,
    // which the truncated-file test expects of printHeader.
    bytes.resize(std::max<size_t>(bytes.size(), 62), 0);
    auto s16 = [&bytes](size_t at) { return std::to_string(le16(bytes, at)); };
    // The cast to sint32 makes 32-bit fields at or above 2^31 print negative, as %d does. Bytes D8
    // D5 D2 CF read as 0xCFD2D5D8 and print -808266280.
    auto s32 = [&bytes](size_t at) { return std::to_string(static_cast<sint32>(le32(bytes, at))); };
    std::string out = "Reading " + path + "\n";
    out += "ICONDIR.idReserved = " + s16(0) + "\n";
    out += "ICONDIR.idType = " + s16(2) + "\n";
    out += "ICONDIR.idCount = " + s16(4) + "\n";
    out += "ENTRIES:\n";
    // An entry prints only when all 16 of its bytes lie in the unpadded file start, whatever
    // idCount announces. With 53 bytes and idCount 3, entries 0 and 1 print.
    for (uint32 i = 0; i < le16(bytes, 4) && 6 + 16 * (i + 1) <= fileStart.size(); ++i)
    {
        const size_t at = 6 + 16 * i;
        const std::string name = "ICONDIR.idEntries[" + std::to_string(i) + "].";
        out += "ENTRY #" + std::to_string(i) + "\n";
        out += name + "bWidth = " + std::to_string(bytes[at]) + "\n";
        out += name + "bHeight = " + std::to_string(bytes[at + 1]) + "\n";
        out += name + "bColorCount = " + std::to_string(bytes[at + 2]) + "\n";
        out += name + "bReserved = " + std::to_string(bytes[at + 3]) + "\n";
        out += name + "wPlanes = " + s16(at + 4) + "\n";
        out += name + "wBitCount = " + s16(at + 6) + "\n";
        out += name + "dwBytesInRes = " + s32(at + 8) + "\n";
        out += name + "dwImageOffset = " + s32(at + 12) + "\n";
    }
    const char* fields[] = {"biSize",          "biWidth",       "biHeight",      "biPlanes",
                            "biBitCount",      "biCompression", "biSizeImage",   "biXPelsPerMeter",
                            "biYPelsPerMeter", "biClrUsed",     "biClrImportant"};
    // The info header is read at 22, right after the first entry, whatever idCount says. biPlanes
    // and biBitCount take 2 bytes and the other nine fields 4, so the header's 40 bytes end at 62.
    size_t at = 22;
    for (const char* field : fields)
    {
        const bool wide = std::strcmp(field, "biPlanes") != 0 && std::strcmp(field, "biBitCount") != 0;
        out += std::string("BITMAPINFO.bmiHeader.") + field + " = " + (wide ? s32(at) : s16(at)) + "\n";
        at += wide ? 4 : 2;
    }
    return out;
}

std::string printedHeader(const std::string& path)
{
    // printHeader writes to standard output, so it runs in a child role whose output comes back as
    // a string.
    return qeltest::outputOfChild("icoPrintHeader", {path});
}

std::string line(const std::string& output, const std::string& start)
{
    // Searches for start just after a newline, so it matches only at the beginning of a line other
    // than the first. It gives that whole line without its newline, or empty text when no line
    // matches.
    const size_t at = output.find("\n" + start);
    return at == std::string::npos ? std::string() : output.substr(at + 1, output.find('\n', at + 1) - at - 1);
}
} // namespace

QEL_TEST_CHILD_ROLE(icoPrintHeader)
{
    // With no argument, printHeader is passed a null path.
    qelImageLoaderICO().printHeader(args.empty() ? nullptr : args[0].c_str());
    // Flushes so that nothing printed is still held in the stdio buffer when the role returns.
    std::fflush(stdout);
    return 0;
}

TEST(qelImageIco, NameExtensionAndNoLoading)
{
    qelImageLoaderICO loader;
    EXPECT_STREQ("ICO image loader v1.0", loader.getName());
    qelListString extensions;
    // The stale entry shows the list is replaced, not appended to.
    extensions.add(qelString("stale"));
    loader.getManagedExtentions(extensions);
    ASSERT_EQ(1u, extensions.size());
    EXPECT_TRUE(extensions[0] == qelString("ico"));

    qeltest::TempDir dir;
    const std::string icon = dir.file("red.ico");
    // A file that begins like an icon directory is refused too, as are a missing file, a folder
    // and an empty path.
    ASSERT_TRUE(qeltest::writeFileBytes(icon, std::string("\0\0\1\0\1\0", 6)));
    const std::string paths[] = {icon, dir.file("missing.ico"), dir.path(), ""};
    for (const std::string& path : paths)
    {
        SCOPED_TRACE(path);
        qelNativeImage image;
        ASSERT_TRUE(image.create(qelImage::Mode::Rgb, 24, 3, 2));
        EXPECT_FALSE(loader.load(path.c_str(), image));
        // A refused load leaves the 3 x 2 image as it was.
        EXPECT_EQ(3u, image.getWidth());
        EXPECT_EQ(2u, image.getHeight());
    }
    std::string content;
    ASSERT_TRUE(qeltest::readFileBytes(icon, content));
    // The loader did not modify the file.
    EXPECT_EQ(std::string("\0\0\1\0\1\0", 6), content);
}

TEST(qelImageIco, SavedIconLayout)
{
    const qeltest::GdiCounts start;
    struct Case
    {
        uint32 width, height;
        uint32 total; // bytes of the file
    };
    // Each total is 62 header bytes, plus width x 4 x height colour bytes, plus the mask, whose
    // rows are padded to multiples of 4 bytes. So 5 x 3 gives 62 + 60 + 3 x 4, and 32 x 32 gives
    // 62 + 4096 + 128 = 4286.
    const Case cases[] = {
        {32, 32, 4286},         {5, 3, 62 + 60 + 12},     {3, 5, 62 + 60 + 20},  {1, 1, 62 + 4 + 4},
        {33, 2, 62 + 264 + 16}, {16, 16, 62 + 1024 + 64}, {64, 1, 62 + 256 + 8}, {256, 2, 62 + 2048 + 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::vector<uint32> colour = qeltest::iconColourPixels(c.width, c.height);
        const std::vector<bool> flags = qeltest::iconMaskFlags(c.width, c.height);
        const Handle icon = makeIcon(c.width, c.height, colour, flags);
        ASSERT_NE(NULL_HANDLE, icon);
        qelMemoryBuffer buffer;
        // Pre-filled, so the size check shows saveIcon replaces the buffer rather than appending
        // to it.
        ASSERT_TRUE(buffer.set(reinterpret_cast<const uint8*>("stale"), 5));
        ASSERT_TRUE(qelImageLoaderICO().saveIcon(icon, buffer));
        const Bytes file = bytesOf(buffer);
        ASSERT_EQ(c.total, file.size());

        // One bit a pixel, rounded up to whole 32-bit words: widths 1 to 32 need 4 bytes a row,
        // and width 33 needs 8.
        const uint32 maskRow = (c.width + 31) / 32 * 4;
        const uint32 colourBytes = c.width * 4 * c.height;
        // Directory and entry.
        EXPECT_EQ(0u, le16(file, 0));
        EXPECT_EQ(1u, le16(file, 2));
        EXPECT_EQ(1u, le16(file, 4));
        // The entry's width and height bytes keep only the low 8 bits, so 256 is stored as 0.
        EXPECT_EQ(c.width & 0xFF, file[6]);
        EXPECT_EQ(c.height & 0xFF, file[7]);
        EXPECT_EQ(0, file[8]); // no palette at 32 bits
        EXPECT_EQ(0, file[9]);
        EXPECT_EQ(1u, le16(file, 10));
        EXPECT_EQ(32u, le16(file, 12));
        // The entry's size counts everything after the 22 bytes of directory and entry, which is
        // where the image data starts.
        EXPECT_EQ(c.total - 22, le32(file, 14));
        EXPECT_EQ(22u, le32(file, 18));
        // Info header: height doubled, image size of colour and mask rows, no colour table.
        EXPECT_EQ(40u, le32(file, 22));
        EXPECT_EQ(c.width, le32(file, 26));
        // The info header's height covers the colour rows and the mask rows together, twice the
        // icon height.
        EXPECT_EQ(c.height * 2, le32(file, 30));
        EXPECT_EQ(1u, le16(file, 34));
        EXPECT_EQ(32u, le16(file, 36));
        EXPECT_EQ(0u, le32(file, 38));
        EXPECT_EQ(colourBytes + maskRow * c.height, le32(file, 42));
        // biXPelsPerMeter, biYPelsPerMeter, biClrUsed and biClrImportant, at 46, 50, 54 and 58,
        // are all 0.
        for (size_t at = 46; at < 62; at += 4)
        {
            EXPECT_EQ(0u, le32(file, at)) << at;
        }
        // Colour rows bottom-up in blue, green, red, alpha; then the mask rows, padded with 0.
        Bytes rows;
        // y-- > 0 runs y from height - 1 down to 0, bottom row first. Each 0xAARRGGBB pixel is
        // written low byte first.
        for (uint32 y = c.height; y-- > 0;)
        {
            for (uint32 x = 0; x < c.width; ++x)
            {
                const uint32 pixel = colour[y * c.width + x];
                rows.insert(rows.end(),
                            {static_cast<unsigned char>(pixel), static_cast<unsigned char>(pixel >> 8),
                             static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 24)});
            }
        }
        for (uint32 y = c.height; y-- > 0;)
        {
            Bytes row(maskRow, 0);
            for (uint32 x = 0; x < c.width; ++x)
            {
                if (flags[y * c.width + x])
                {
                    // The leftmost pixel of each group of 8 is the high bit, so x = 9 sets 0x40 in
                    // byte 1.
                    row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
                }
            }
            rows.insert(rows.end(), row.begin(), row.end());
        }
        EXPECT_EQ(rows, Bytes(file.begin() + 62, file.end()));

        // The icon stays valid: a second file is the same.
        qelMemoryBuffer again;
        // Saving again after the first save shows the handle is still usable and the output is
        // repeatable.
        ASSERT_TRUE(qelImageLoaderICO().saveIcon(icon, again));
        EXPECT_TRUE(buffer == again);
        EXPECT_TRUE(gdi::destroyIcon(icon));
        // Checked each round after destroyIcon, so an object left behind by any one size shows at
        // that size.
        qeltest::expectGdiCountsBackTo(start);
    }
}

TEST(qelImageIco, RefusedIconsLeaveTheBufferAlone)
{
    const qeltest::GdiCounts start;
    const uint32 colour[1] = {0xFF112233};
    const unsigned char mask[2] = {0x80, 0x00};
    // A handle that was valid and has since been destroyed.
    const Handle stale = gdi::createIcon(1, 1, colour, mask);
    ASSERT_TRUE(gdi::destroyIcon(stale));
    // An icon with a mask but no colour bitmap.
    const Handle monochrome = gdi::createIcon(1, 1, nullptr, mask);
    const Handle dc = gdi::createCompatibleDC(NULL_HANDLE);
    const Handle bitmap = gdi::createCompatibleBitmap(dc, 1, 1);
    ASSERT_NE(NULL_HANDLE, monochrome);
    ASSERT_NE(NULL_HANDLE, bitmap);
    // Snapshot taken with the test's own objects alive; each refusal must leave exactly these.
    const qeltest::GdiCounts withObjects;
    struct Case
    {
        const char* name;
        uint32 icon;
    };
    const Case cases[] = {
        {"0", 0},
        {"a stale icon", stale},
        {"a bitmap", bitmap},
        {"a device context", dc},
        {"an icon without colour bitmap", monochrome},
        {"a value never handed out", 0xFFFFFFFF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qelMemoryBuffer buffer;
        ASSERT_TRUE(buffer.set(reinterpret_cast<const uint8*>("kept"), 4));
        // Each refusal returns false without writing, so the buffer still holds "kept".
        EXPECT_FALSE(qelImageLoaderICO().saveIcon(c.icon, buffer));
        EXPECT_EQ("kept", text(bytesOf(buffer)));
        qeltest::expectGdiCountsBackTo(withObjects);
    }
    EXPECT_TRUE(gdi::destroyIcon(monochrome));
    EXPECT_TRUE(gdi::deleteObject(bitmap));
    EXPECT_TRUE(gdi::deleteDC(dc));
    // Once the test's own objects are gone, the counts match the start.
    qeltest::expectGdiCountsBackTo(start);
}

TEST(qelImageIco, ImageMagickReadsTheSavedIcon)
{
    // Skips rather than fails where convert is missing.
    if (!qeltest::imageMagickInstalled())
    {
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    }
    const qeltest::GdiCounts start;
    qeltest::TempDir dir;
    struct Case
    {
        uint32 width, height;
        bool maskAgrees; // alpha 0 where the mask hides the pixel, 255 elsewhere; else any alpha
    };
    const Case cases[] = {{32, 32, true}, {5, 3, true}, {16, 16, true}, {33, 2, true}, {7, 4, false}, {32, 32, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.maskAgrees ? "" : ", any alpha"));
        // ImageMagick takes a 32-bit icon's transparency from the alpha bytes alone, as the mask
        // is only there for 32-bit-unaware readers: every pixel reads back as stored.
        std::vector<uint32> colour = qeltest::iconColourPixels(c.width, c.height);
        const std::vector<bool> flags = qeltest::iconMaskFlags(c.width, c.height);
        // With maskAgrees, alpha is forced to 0 where the mask flag is set and to 255 elsewhere.
        // Otherwise the generated alpha stays as it is.
        for (size_t i = 0; i < colour.size() && c.maskAgrees; ++i)
        {
            colour[i] = flags[i] ? (colour[i] & 0x00FFFFFF) : (colour[i] | 0xFF000000);
        }
        const Handle icon = makeIcon(c.width, c.height, colour, flags);
        qelMemoryBuffer buffer;
        ASSERT_TRUE(qelImageLoaderICO().saveIcon(icon, buffer));
        EXPECT_TRUE(gdi::destroyIcon(icon));
        const std::string path = dir.file("saved.ico");
        ASSERT_TRUE(qeltest::writeFileBytes(path, text(bytesOf(buffer))));
        const std::string rgba = qeltest::imageMagickRgba(path);
        // rgba:- at depth 8 gives 4 bytes a pixel.
        ASSERT_EQ(size_t(c.width) * c.height * 4, rgba.size());
        std::string expected;
        for (size_t i = 0; i < colour.size(); ++i)
        {
            const uint32 pixel = colour[i];
            // The expected bytes are each 0xAARRGGBB reordered to R, G, B, A.
            expected += static_cast<char>(pixel >> 16);
            expected += static_cast<char>(pixel >> 8);
            expected += static_cast<char>(pixel);
            expected += static_cast<char>(pixel >> 24);
        }
        EXPECT_EQ(expected, rgba);
    }
    qeltest::expectGdiCountsBackTo(start);
}

TEST(qelImageIco, HeaderOfAnImageMagickIcon)
{
    if (!qeltest::imageMagickInstalled())
    {
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    }
    qeltest::TempDir dir;
    const std::string path = dir.file("red.ico");
    // A 16 x 16 red icon written by ImageMagick, not by qelImageLoaderICO.
    ASSERT_TRUE(qeltest::runConvert({"-size", "16x16", "xc:red", path}));
    std::string content;
    ASSERT_TRUE(qeltest::readFileBytes(path, content));
    const std::string output = printedHeader(path);
    EXPECT_EQ(expectedHeader(path, Bytes(content.begin(), content.end())), output);
    // What any writer of a one-image 16 x 16 icon gives.
    const char* const lines[] = {
        "ICONDIR.idReserved = 0",
        "ICONDIR.idType = 1",
        "ICONDIR.idCount = 1",
        "ICONDIR.idEntries[0].bWidth = 16",
        "ICONDIR.idEntries[0].bHeight = 16",
        "ICONDIR.idEntries[0].dwImageOffset = 22",
        "BITMAPINFO.bmiHeader.biSize = 40",
        "BITMAPINFO.bmiHeader.biWidth = 16",
        "BITMAPINFO.bmiHeader.biHeight = 32",
        "BITMAPINFO.bmiHeader.biPlanes = 1",
    };
    EXPECT_EQ("Reading " + path, output.substr(0, output.find('\n')));
    for (const char* expected : lines)
    {
        SCOPED_TRACE(expected);
        // The key is the text up to and including " = ", so each line is found by its field name
        // and then compared whole.
        EXPECT_EQ(expected, line(output, std::string(expected).substr(0, std::string(expected).find(" = ") + 3)));
    }
}

TEST(qelImageIco, HeaderOfTruncatedAndOddFiles)
{
    qeltest::TempDir dir;
    // Three entries, values past 2^31 and 2^15 to show the signs.
    Bytes full(6 + 3 * 16 + 40 + 8, 0);
    const unsigned char start[] = {0, 0, 1, 0, 3, 0};
    std::memcpy(full.data(), start, sizeof(start));
    for (size_t i = 0; i < 3 * 16; ++i)
    {
        // The entry bytes fall by 3 from 0xF0, which puts high bits in the fields. bWidth reads
        // 240, entry 0's wPlanes 0xE1E4 = 57828, and its dwBytesInRes 0xCFD2D5D8, printed as
        // -808266280.
        full[6 + i] = static_cast<unsigned char>(0xF0 - 3 * i);
    }
    // Each pair straddles a boundary: the 6-byte directory, the ends of entries 0, 1 and 2 at 22,
    // 38 and 54, and the 62 bytes the fixed fields reach.
    const size_t ends[] = {0, 1, 5, 6, 21, 22, 37, 38, 53, 54, 61, 62, 70, full.size()};
    for (size_t end : ends)
    {
        SCOPED_TRACE(std::to_string(end) + " bytes");
        const std::string path = dir.file("cut.ico");
        const Bytes part(full.begin(), full.begin() + end);
        ASSERT_TRUE(qeltest::writeFileBytes(path, text(part)));
        EXPECT_EQ(expectedHeader(path, part), printedHeader(path));
    }
    // The fixed spellings of a few values, signed as %d prints them.
    const std::string path = dir.file("signs.ico");
    ASSERT_TRUE(qeltest::writeFileBytes(path, text(full)));
    const std::string output = printedHeader(path);
    EXPECT_EQ("ICONDIR.idCount = 3", line(output, "ICONDIR.idCount"));
    EXPECT_EQ("ICONDIR.idEntries[0].bWidth = 240", line(output, "ICONDIR.idEntries[0].bWidth"));
    EXPECT_EQ("ICONDIR.idEntries[0].wPlanes = 57828", line(output, "ICONDIR.idEntries[0].wPlanes"));
    EXPECT_EQ("ICONDIR.idEntries[0].dwBytesInRes = -808266280", line(output, "ICONDIR.idEntries[0].dwBytesInRes"));
    EXPECT_EQ("ENTRY #2", line(output, "ENTRY #2"));
    // idCount is 3, so no fourth entry prints.
    EXPECT_EQ("", line(output, "ENTRY #3"));
}

TEST(qelImageIco, HeaderOfMissingAndLargeFiles)
{
    qeltest::TempDir dir;
    // A path that cannot be opened prints nothing, not even the Reading line.
    EXPECT_EQ("", printedHeader(dir.file("missing.ico")));
    EXPECT_EQ("", printedHeader(dir.path())); // a folder cannot be opened as a file

    // More entries than the first 102,400 bytes hold: only those wholly inside them print.
    Bytes large(102400 + 1000, 0);
    large[2] = 1;
    large[4] = 0x00;
    // idCount 0x1900 = 6400 entries.
    large[5] = 0x19; // 6400 entries
    for (size_t at = 6; at < large.size(); at += 16)
    {
        // at / 16 is the entry's index, truncated to 8 bits, so neighbouring entries print
        // different widths.
        large[at] = static_cast<unsigned char>(at / 16);
    }
    const std::string path = dir.file("large.ico");
    ASSERT_TRUE(qeltest::writeFileBytes(path, text(large)));
    const std::string output = printedHeader(path);
    // Entry i lies wholly in the first 102,400 bytes when 6 + 16 (i + 1) <= 102400, so the last
    // entry that prints is 6398.
    EXPECT_EQ(expectedHeader(path, Bytes(large.begin(), large.begin() + 102400)), output);
    EXPECT_EQ("ENTRY #6398", line(output, "ENTRY #6398"));
    EXPECT_EQ("", line(output, "ENTRY #6399"));
}
