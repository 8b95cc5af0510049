// Raw pixel files: the manager's loadRawImage and saveRawImage on native images and the planar
// image's load and save, in every component order and row order, down to the file's bytes; sizes
// that wrap in 32 bits, files past 4 GiB, short reads and failed closes; every gray level through a
// file; and ImageMagick reading the files of both writers and writing files both readers load.

#include "qelColor.h"
#include "qelImageMagick.h"
#include "qelImageManager.h"
#include "qelImageTestBytes.h"
#include "qelNativeImage.h"
#include "qelRawImage.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <random>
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
using qeltest::readFile;
using qeltest::writeFile;

const ComponentOrder kOrders[] = {ComponentOrder::Grayscale, ComponentOrder::Rgb, ComponentOrder::Bgr,
                                  ComponentOrder::Rgba, ComponentOrder::Bgra};
const FileOrientation kOrientations[] = {FileOrientation::top_to_bottom, FileOrientation::bottom_to_top};

qelImageManager& manager()
{
    return qelImageManager::getInstance();
}

// Renders a colour as "(r, g, b, a)" so that a failed comparison prints all four channels, and
// comparing the strings compares every channel at once; for example, qelColor(3, 2, 1, 255) gives
// "(3, 2, 1, 255)".
std::string text(const qelColor& c)
{
    return "(" + std::to_string(c.getRed()) + ", " + std::to_string(c.getGreen()) + ", " + std::to_string(c.getBlue()) +
           ", " + std::to_string(c.getAlpha()) + ")";
}

// Labels a SCOPED_TRACE with the order's name followed by the orientation's name, so a failure
// inside the nested loops names the case it came from.
std::string nameOf(const ComponentOrder& order, const FileOrientation& orientation)
{
    return std::string(order.toString()) + " " + orientation.toString();
}

// The library's own path form: "C:" and backslashes.
std::string libraryPath(const std::string& native)
{
    // For example, "/tmp/d/pixels.raw" becomes "C:\tmp\d\pixels.raw". Several tests pass this form
    // and others pass the plain path, and both are asserted to load and save.
    std::string path = "C:" + native;
    for (char& c : path)
    {
        if (c == '/')
        {
            c = '\\';
        }
    }
    return path;
}

// Sizes the files and picks the native image's depth: 1 byte for gray, 3 for Rgb and Bgr, and 4
// for the default case, which takes Rgba, Bgra and any other value.
uint32 bytesPerPixel(const ComponentOrder& order)
{
    switch (order)
    {
    case ComponentOrder::Grayscale:
        return 1;
    case ComponentOrder::Rgb:
    case ComponentOrder::Bgr:
        return 3;
    default:
        return 4;
    }
}

// ImageMagick's name of the raw format.
const char* magickFormat(const ComponentOrder& order)
{
    // These names go before the path as "format:path" in the convert arguments, which tells
    // ImageMagick how to read or write a headerless file.
    switch (order)
    {
    case ComponentOrder::Grayscale:
        return "gray";
    case ComponentOrder::Rgb:
        return "rgb";
    case ComponentOrder::Bgr:
        return "bgr";
    case ComponentOrder::Rgba:
        return "rgba";
    default:
        return "bgra";
    }
}

// The colour one pixel's file bytes stand for.
qelColor colorOfFileBytes(const ComponentOrder& order, const unsigned char* b)
{
    // b points at the first byte of one pixel in the file. The three-byte orders get alpha 255
    // because the file holds none. The orders that start with blue take red from b[2]; for
    // example, Bgr bytes 1, 2, 3 give (3, 2, 1, 255).
    switch (order)
    {
    case ComponentOrder::Grayscale:
        return qelColor(b[0], b[0], b[0], 255);
    case ComponentOrder::Rgb:
        return qelColor(b[0], b[1], b[2], 255);
    case ComponentOrder::Bgr:
        return qelColor(b[2], b[1], b[0], 255);
    case ComponentOrder::Rgba:
        return qelColor(b[0], b[1], b[2], b[3]);
    default:
        return qelColor(b[2], b[1], b[0], b[3]);
    }
}

// The image row that file row r holds.
uint32 rowOfFileRow(const FileOrientation& orientation, uint32 height, uint32 r)
{
    // With height 4, file row 0 is image row 3 and file row 3 is image row 0. The mapping is its
    // own inverse, so it also turns an image row into its file row; r must be below height.
    return orientation == FileOrientation::bottom_to_top ? height - 1 - r : r;
}

// A width x height picture, top row first, whose colours the order keeps exactly: opaque grays for
// Grayscale, opaque colours for Rgb and Bgr.
struct Picture
{
    // Pixels per row; the pixels vector holds width * height colours, row by row.
    uint32 width;
    uint32 height;
    std::vector<qelColor> pixels;

    // Row-major index: at width 4, pixel (1, 2) is element 9. There is no bounds check.
    const qelColor& at(uint32 x, uint32 y) const { return pixels[y * width + x]; }
};

// A fixed seed gives the same picture on every run, so a failing case reproduces.
Picture randomPicture(const ComponentOrder& order, uint32 width, uint32 height, uint32 seed)
{
    std::mt19937 random(seed);
    Picture picture{width, height, {}};
    for (uint32 i = 0; i < width * height; ++i)
    {
        // One 32-bit draw per pixel; the colour is built from the whole word, then narrowed below
        // to what the order can hold.
        const uint32 value = random();
        qelColor color(value);
        if (order == ComponentOrder::Grayscale)
        {
            // A one-byte file holds a single level per pixel, so the pixel becomes a gray taken
            // from the draw's low byte.
            color.setGrayscale(static_cast<unsigned char>(value));
        }
        else if (order == ComponentOrder::Rgb || order == ComponentOrder::Bgr)
        {
            // Three-byte files carry no alpha and are read back as opaque, so alpha is forced to
            // 255 to make the round trip exact. Rgba and Bgra keep the drawn alpha.
            color.setAlpha(255);
        }
        picture.pixels.push_back(color);
    }
    return picture;
}

// The raw file of the picture, built here byte by byte.
Bytes fileOf(const Picture& picture, const ComponentOrder& order, const FileOrientation& orientation)
{
    // An independent reference for the writers' output: file rows are walked in file order, and
    // each is mapped to the image row it holds.
    Bytes file;
    for (uint32 r = 0; r < picture.height; ++r)
    {
        const uint32 y = rowOfFileRow(orientation, picture.height, r);
        for (uint32 x = 0; x < picture.width; ++x)
        {
            const qelColor& c = picture.at(x, y);
            switch (order)
            {
            case ComponentOrder::Grayscale:
                // A gray picture has equal channels, so red alone gives the level.
                file.push_back(c.getRed());
                break;
            case ComponentOrder::Rgb:
            case ComponentOrder::Rgba:
                file.insert(file.end(), {c.getRed(), c.getGreen(), c.getBlue()});
                break;
            default:
                // The default takes Bgr and Bgra: blue first, red third.
                file.insert(file.end(), {c.getBlue(), c.getGreen(), c.getRed()});
                break;
            }
            // Alpha always comes last, after the three colour bytes of either order.
            if (order == ComponentOrder::Rgba || order == ComponentOrder::Bgra)
            {
                file.push_back(c.getAlpha());
            }
        }
    }
    return file;
}

// The picture's pixels as ImageMagick's rgba: output gives them.
std::string rgbaOf(const Picture& picture)
{
    // Four bytes per pixel in the vector's order, top row first. The ImageMagick tests flip
    // bottom_to_top files before output so that they match this string.
    std::string bytes;
    for (const qelColor& c : picture.pixels)
    {
        bytes += static_cast<char>(c.getRed());
        bytes += static_cast<char>(c.getGreen());
        bytes += static_cast<char>(c.getBlue());
        bytes += static_cast<char>(c.getAlpha());
    }
    return bytes;
}

void createNative(const ComponentOrder& order, uint32 width, uint32 height, qelNativeImage& image)
{
    // A one-byte order gets an 8-bit grayscale image; the others get Rgb at 24 or 32 bits, the
    // depth each order's saver accepts.
    const uint32 bytes = bytesPerPixel(order);
    ASSERT_TRUE(
        image.create(bytes == 1 ? Mode::Grayscale : Mode::Rgb, static_cast<unsigned char>(bytes * 8), width, height));
}

void paint(const Picture& picture, qelImage& image)
{
    // Works for both kinds of image because it only uses qelImage's setColor.
    for (uint32 y = 0; y < picture.height; ++y)
    {
        for (uint32 x = 0; x < picture.width; ++x)
        {
            image.setColor(x, y, picture.at(x, y));
        }
    }
}

void expectPicture(const qelImage& image, const Picture& picture)
{
    ASSERT_EQ(image.getWidth(), picture.width);
    ASSERT_EQ(image.getHeight(), picture.height);
    for (uint32 y = 0; y < picture.height; ++y)
    {
        for (uint32 x = 0; x < picture.width; ++x)
        {
            // Filled with a colour that no case expects, so a getColor that leaves the argument
            // untouched fails rather than matching by chance.
            qelColor color(9, 8, 7, 6);
            image.getColor(x, y, color);
            ASSERT_EQ(text(color), text(picture.at(x, y))) << "pixel " << x << ", " << y;
        }
    }
}

void expectEmpty(const qelRawImage& image)
{
    // The state a planar image takes after a failed load: 0 x 0, Rgb, top_to_bottom, and equal to
    // a default-constructed image.
    EXPECT_EQ(image.getWidth(), 0u);
    EXPECT_EQ(image.getHeight(), 0u);
    EXPECT_EQ(image.getComponentOrder().getValue(), ComponentOrder::Rgb);
    EXPECT_EQ(image.getFileOrientation().getValue(), FileOrientation::top_to_bottom);
    EXPECT_TRUE(image == qelRawImage());
}

// A native image whose bytes all differ, to show that a refusal left it alone.
qelNativeImage markedImage()
{
    // A 3 x 2 image at 24 bits; the loop fills every buffer byte with a value from 200 upwards, so
    // any write to the buffer changes the image's bytes.
    qelNativeImage image;
    EXPECT_TRUE(image.create(Mode::Rgb, 24, 3, 2));
    for (uint32 i = 0; i < image.getImageBuffer().getSize(); ++i)
    {
        image.getImageBuffer()[i] = static_cast<uint8>(200 + i);
    }
    return image;
}

// A file holding length bytes without taking the room; false where the file system cannot.
bool makeSparseFile(const std::string& path, uint64 length)
{
    // The empty file is created first, then truncate lengthens it without writing data. A failure
    // of either step gives false, and the caller skips the test.
    return writeFile(path, Bytes()) && ::truncate(path.c_str(), static_cast<off_t>(length)) == 0;
}

// ---------------------------------------------------------------------------------------------------
// Native images

TEST(qelRawFiles, LoadRawImageReadsEveryOrderAndOrientation)
{
    qeltest::TempDir dir;
    // An empty path means the temporary folder could not be made.
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.file("pixels.raw");
    const std::string saved = dir.file("saved.raw");
    // Both odd and even row counts, so bottom_to_top is checked with and without a middle row that
    // stays in place.
    const uint32 heights[] = {1, 2, 3, 4};
    for (const ComponentOrder& order : kOrders)
    {
        for (const FileOrientation& orientation : kOrientations)
        {
            for (uint32 height : heights)
            {
                SCOPED_TRACE(nameOf(order, orientation) + ", height " + std::to_string(height));
                // With width 3, rows are 3, 9 or 12 bytes long.
                const uint32 width = 3;
                const uint32 bpp = bytesPerPixel(order);
                Bytes file(width * height * bpp);
                for (size_t i = 0; i < file.size(); ++i)
                {
                    // The byte differs from pixel to pixel and from height to height, so a swapped
                    // row or channel shows. For height 1 the bytes start 16, 53, 90; the cast
                    // keeps the value modulo 256.
                    file[i] = static_cast<unsigned char>(i * 37 + height * 5 + 11);
                }
                ASSERT_TRUE(writeFile(path, file));

                qelNativeImage image;
                ASSERT_TRUE(
                    manager().loadRawImage(libraryPath(path).c_str(), order, orientation, width, height, image));
                EXPECT_EQ(image.getBitsPerPixel(), bpp * 8);
                EXPECT_EQ(image.getMode().getValue(), bpp == 1 ? Mode::Grayscale : Mode::Rgb);
                // The buffer must hold exactly the file's bytes, so these rows carry no padding.
                ASSERT_EQ(image.getImageBuffer().getSize(), file.size());
                for (uint32 r = 0; r < height; ++r)
                {
                    const uint32 y = rowOfFileRow(orientation, height, r);
                    for (uint32 x = 0; x < width; ++x)
                    {
                        qelColor color;
                        image.getColor(x, y, color);
                        // (r * width + x) * bpp is the offset of the first byte of pixel x in file
                        // row r.
                        EXPECT_EQ(text(color), text(colorOfFileBytes(order, &file[(r * width + x) * bpp])))
                            << "pixel " << x << ", " << y;
                    }
                }

                // Saved the same way, the file comes back byte for byte; the image stays.
                const qelNativeImage before = image;
                // Saved to the plain path, while the load above used the library form.
                ASSERT_TRUE(manager().saveRawImage(saved.c_str(), order, orientation, image));
                EXPECT_EQ(readFile(saved), file);
                EXPECT_TRUE(image == before);
            }
        }
    }
}

TEST(qelRawFiles, LoadAndSaveMatchAPlainLoopOnEveryShape)
{
    // Rows from 1 byte to beyond 128 KiB, counts odd and even, so that files are read in one
    // piece or in several with a ragged last one, and a row may be longer than a piece.
    const uint32 shapes[][2] = {{1, 1}, {1, 7}, {7, 1}, {5, 3}, {3, 4}, {5000, 13}, {50000, 3}, {1, 100001}};
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.file("pixels.raw");
    const std::string saved = dir.file("saved.raw");
    for (const auto& shape : shapes)
    {
        for (const ComponentOrder& order : kOrders)
        {
            for (const FileOrientation& orientation : kOrientations)
            {
                const uint32 width = shape[0];
                const uint32 height = shape[1];
                SCOPED_TRACE(nameOf(order, orientation) + ", " + std::to_string(width) + "x" + std::to_string(height));
                const uint32 bpp = bytesPerPixel(order);
                // The seed depends only on the shape, so all ten order and orientation cases of
                // one shape use the same bytes.
                std::mt19937 random(width * 7 + height);
                // size_t keeps the product wide; the largest shape here, 50000 x 3 at 4 bytes,
                // needs 600000 bytes.
                Bytes file(static_cast<size_t>(width) * height * bpp);
                for (unsigned char& byte : file)
                {
                    byte = static_cast<unsigned char>(random());
                }
                ASSERT_TRUE(writeFile(path, file));

                qelNativeImage image;
                ASSERT_TRUE(
                    manager().loadRawImage(libraryPath(path).c_str(), order, orientation, width, height, image));

                // Each file pixel's bytes to its row, blue and red exchanged for the orders that
                // store blue first.
                const bool swap = order == ComponentOrder::Bgr || order == ComponentOrder::Bgra;
                // Built in the native buffer's layout: image row y, then pixel x, with the same
                // count of bytes as the file.
                Bytes expected(file.size());
                for (uint32 r = 0; r < height; ++r)
                {
                    const uint32 y = rowOfFileRow(orientation, height, r);
                    for (uint32 x = 0; x < width; ++x)
                    {
                        const unsigned char* from = &file[(static_cast<size_t>(r) * width + x) * bpp];
                        unsigned char* to = &expected[(static_cast<size_t>(y) * width + x) * bpp];
                        for (uint32 b = 0; b < bpp; ++b)
                        {
                            // For a swapped order, bytes 0 and 2 change places while green (1) and
                            // alpha (3) stay, so Bgra's b, g, r, a becomes r, g, b, a. The native
                            // buffer is therefore expected red first, whatever the file's order.
                            to[b] = from[swap && b != 1 && b != 3 ? 2 - b : b];
                        }
                    }
                }
                const qelMemoryBuffer& pixels = image.getImageBuffer();
                ASSERT_EQ(pixels.getSize(), expected.size());
                // Comparing with EXPECT_TRUE keeps a failure from printing buffers of up to 600000
                // bytes.
                EXPECT_TRUE(Bytes(pixels.getBuffer(), pixels.getBuffer() + pixels.getSize()) == expected);

                ASSERT_TRUE(manager().saveRawImage(saved.c_str(), order, orientation, image));
                EXPECT_TRUE(readFile(saved) == file);
            }
        }
    }
}

TEST(qelRawFiles, TwelveBytesAreTwoByTwoBgrButNotTwoByThreeRgb)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("twelve.raw");
    // Twelve bytes are exactly 2 x 2 pixels of 3 bytes.
    ASSERT_TRUE(writeFile(path, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    qelNativeImage image;
    ASSERT_TRUE(manager().loadRawImage(path.c_str(), ComponentOrder::Bgr, FileOrientation::top_to_bottom, 2, 2, image));
    EXPECT_EQ(image.getBitsPerPixel(), 24);
    qelColor first;
    image.getColor(0, 0, first);
    // The first pixel's bytes 1, 2, 3 are blue, green and red, giving red 3 and blue 1.
    EXPECT_EQ(text(first), text(qelColor(3, 2, 1, 255)));
    // 2 x 3 x 3 is 18 bytes against a 12-byte file, so the size must match exactly, not merely be
    // reachable.
    EXPECT_FALSE(
        manager().loadRawImage(path.c_str(), ComponentOrder::Rgb, FileOrientation::top_to_bottom, 2, 3, image));
}

TEST(qelRawFiles, LoadRawImageRefusesWithoutTouchingTheImage)
{
    qeltest::TempDir dir;
    const std::string twelve = dir.file("twelve.raw");
    const std::string empty = dir.file("empty.raw");
    ASSERT_TRUE(writeFile(twelve, Bytes(12, 0x5A)));
    ASSERT_TRUE(writeFile(empty, Bytes()));
    // The order is an int so that a value outside the enumeration can be passed through
    // ComponentOrder.
    struct Case
    {
        const char* name;
        std::string path;
        int order;
        uint32 width;
        uint32 height;
    };
    // Worked through: 4 x (2^30 + 3) = 2^32 + 12, and (2^31 + 2) x 2 x 3 = 3 x 2^32 + 12, so a
    // 32-bit product would read 12 and match the file.
    const Case cases[] = {
        {"missing file", dir.file("missing.raw"), ComponentOrder::Rgb, 2, 2},
        {"empty file", empty, ComponentOrder::Rgb, 0, 0},
        {"folder", dir.path(), ComponentOrder::Grayscale, 4096, 1},
        {"one byte too long", twelve, ComponentOrder::Grayscale, 11, 1},
        {"one byte too short", twelve, ComponentOrder::Grayscale, 13, 1},
        {"other order's size", twelve, ComponentOrder::Rgba, 2, 2},
        {"order past the table", twelve, 5, 3, 4},
        {"zero width", twelve, ComponentOrder::Rgb, 0, 4},
        {"zero height", twelve, ComponentOrder::Rgb, 4, 0},
        // Products that wrap to 12 in 32 bits.
        {"gray product wraps", twelve, ComponentOrder::Grayscale, 4, (1u << 30) + 3},
        {"rgb product wraps", twelve, ComponentOrder::Rgb, (1u << 31) + 2, 2},
        {"rgba product wraps", twelve, ComponentOrder::Rgba, 1, (1u << 30) + 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh marked image for each case, so that one case's change cannot hide in the next.
        qelNativeImage image = markedImage();
        const qelNativeImage before = image;
        EXPECT_FALSE(manager().loadRawImage(c.path.c_str(), ComponentOrder(c.order), FileOrientation::top_to_bottom,
                                            c.width, c.height, image));
        // Equality with the copy shows the refused load neither resized nor rewrote the image.
        EXPECT_TRUE(image == before);
    }
    qelNativeImage image;
    EXPECT_FALSE(manager().loadRawImage(nullptr, ComponentOrder::Rgb, FileOrientation::top_to_bottom, 2, 2, image));
}

TEST(qelRawFiles, FilesPast4GiBAreRefusedUnread)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("huge.raw");
    // 4 GiB and 12 bytes: in 32 bits the size would read 12, a 4 x 3 gray image.
    if (!makeSparseFile(path, (uint64(1) << 32) + 12))
    {
        GTEST_SKIP() << "the file system cannot hold a sparse file past 4 GiB";
    }
    qelNativeImage image = markedImage();
    const qelNativeImage before = image;
    EXPECT_FALSE(
        manager().loadRawImage(path.c_str(), ComponentOrder::Grayscale, FileOrientation::top_to_bottom, 4, 3, image));
    EXPECT_TRUE(image == before);

    qelRawImage planar;
    // The planar image is given the matching shape first, so resetting it to empty is the only
    // outcome that counts as a refusal.
    planar.createRaw(FileOrientation::top_to_bottom, ComponentOrder::Grayscale, 4, 3);
    planar.load(path.c_str());
    expectEmpty(planar);
}

// A file whose reported size is more than it holds: sysfs gives its attributes one page.
std::string shortFile(uint64& reported, std::string& content)
{
    // sysfs attribute files whose stat size can exceed the bytes a read returns.
    const char* candidates[] = {"/sys/devices/system/cpu/online", "/sys/devices/system/cpu/possible",
                                "/sys/kernel/mm/transparent_hugepage/enabled"};
    for (const char* candidate : candidates)
    {
        struct stat info;
        // A candidate qualifies only if stat works, reports a positive size, the read succeeds
        // with some bytes, and fewer bytes came back than stat reported.
        if (::stat(candidate, &info) != 0 || info.st_size <= 0 || !qeltest::readFileBytes(candidate, content) ||
            content.empty() || content.size() >= static_cast<size_t>(info.st_size))
        {
            continue;
        }
        // The size goes out through the argument; an empty return means no candidate qualified.
        reported = static_cast<uint64>(info.st_size);
        return candidate;
    }
    return std::string();
}

TEST(qelRawFiles, ShortReadsStop)
{
    uint64 reported = 0;
    std::string content;
    const std::string path = shortFile(reported, content);
    // A reported size that is a multiple of 16 splits into whole 16-byte rows, so width x height
    // equals the reported size and the size check passes, leaving the short read as the only way
    // to fail.
    if (path.empty() || reported % 16 != 0)
    {
        GTEST_SKIP() << "no readable file that reports more bytes than it holds";
    }
    const uint32 width = 16;
    const uint32 height = static_cast<uint32>(reported / 16);

    qelNativeImage image;
    EXPECT_FALSE(manager().loadRawImage(path.c_str(), ComponentOrder::Grayscale, FileOrientation::top_to_bottom, width,
                                        height, image));

    // The planar image stores the bytes read, each as its gray level, and nothing past them.
    for (const FileOrientation& orientation : kOrientations)
    {
        SCOPED_TRACE(orientation.toString());
        qelRawImage planar;
        planar.createRaw(orientation, ComponentOrder::Grayscale, width, height);
        // Level 7 marks pixels that no file byte reached.
        planar.clear(qelColor(7, 7, 7, 255));
        planar.load(path.c_str());
        ASSERT_EQ(planar.getWidth(), width);
        for (uint32 i = 0; i < width * height; ++i)
        {
            const uint32 x = i % width;
            const uint32 y = rowOfFileRow(orientation, height, i / width);
            // File byte i lands at x = i mod 16 in file row i / 16; bytes past what the read
            // returned are expected to keep level 7.
            const uint8 level = i < content.size() ? static_cast<uint8>(content[i]) : 7;
            qelColor color;
            planar.getColor(x, y, color);
            ASSERT_EQ(text(color), text(qelColor(level, level, level, 255))) << "file byte " << i;
        }
    }
}

TEST(qelRawFiles, SaveRawImageRefusesDepthsTheOrderCannotHold)
{
    qeltest::TempDir dir;
    struct Case
    {
        Mode mode;
        unsigned char bits;
        ComponentOrder order;
    };
    // Depths that do not fit the order: 24 bits without alpha for four-byte orders or gray, 8 bits
    // for Rgb and Bgr, 32 bits for three-byte orders, and order values 5 and -1.
    std::vector<Case> cases = {
        {Mode::Rgb, 24, ComponentOrder::Rgba},     {Mode::Rgb, 24, ComponentOrder::Grayscale},
        {Mode::Rgb, 24, ComponentOrder::Bgra},     {Mode::Rgb, 8, ComponentOrder::Rgb},
        {Mode::Grayscale, 8, ComponentOrder::Bgr}, {Mode::Rgb, 32, ComponentOrder::Rgb},
        {Mode::Rgb, 32, ComponentOrder::Bgr},      {Mode::Rgb, 24, ComponentOrder(5)},
        {Mode::Rgb, 32, ComponentOrder(-1)},
    };
    for (const ComponentOrder& order : kOrders)
    {
        // 16 bits is refused for every order, and 0 bits as well.
        cases.push_back({Mode::Rgb, 16, order});
        cases.push_back({Mode::Rgb, 0, order}); // no bytes per pixel
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mode.toString()) + " " + std::to_string(c.bits) + " bits as " +
                     std::to_string(c.order.getValue()));
        qelNativeImage image;
        ASSERT_TRUE(image.create(c.mode, c.bits, 2, 2));
        // The same name for every case; each refusal must leave no file behind.
        const std::string path = dir.file("refused.raw");
        EXPECT_FALSE(manager().saveRawImage(path.c_str(), c.order, FileOrientation::top_to_bottom, image));
        EXPECT_FALSE(exists(path));
    }
    // An empty image, a null path and a folder.
    const FileOrientation top = FileOrientation::top_to_bottom;
    qelNativeImage empty;
    EXPECT_FALSE(manager().saveRawImage(dir.file("empty.raw").c_str(), ComponentOrder::Rgb, top, empty));
    EXPECT_FALSE(exists(dir.file("empty.raw")));
    qelNativeImage image = markedImage();
    EXPECT_FALSE(manager().saveRawImage(nullptr, ComponentOrder::Rgb, top, image));
    // Saving to the folder's own path fails, and the check below shows the folder is still a
    // folder.
    EXPECT_FALSE(manager().saveRawImage(dir.path().c_str(), ComponentOrder::Rgb, top, image));
    struct stat info;
    ASSERT_EQ(::stat(dir.path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST(qelRawFiles, EightBitImagesAreSavedAsTheyAre)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("gray.raw");
    const Mode modes[] = {Mode::Grayscale, Mode::Rgb};
    for (const Mode& mode : modes)
    {
        SCOPED_TRACE(mode.toString());
        qelNativeImage image;
        // 5 x 3 at 8 bits is 15 bytes; the levels 1, 18, ..., 239 are all distinct.
        ASSERT_TRUE(image.create(mode, 8, 5, 3));
        for (uint32 i = 0; i < 15; ++i)
        {
            image.getImageBuffer()[i] = static_cast<uint8>(i * 17 + 1);
        }
        ASSERT_TRUE(
            manager().saveRawImage(path.c_str(), ComponentOrder::Grayscale, FileOrientation::top_to_bottom, image));
        // For both modes, the 8-bit buffer goes to the file unchanged as Grayscale.
        EXPECT_EQ(readFile(path), bytesOf(image));
    }
}

TEST(qelRawFiles, FailedWritesAndClosesAreFailures)
{
    // /dev/full takes the open and fails every write: a small file fails only at the close.
    if (!exists("/dev/full"))
    {
        GTEST_SKIP() << "no /dev/full";
    }
    // 2 x 2 at 4 bytes is 16 bytes, which fails only at the close; 200 x 200 at 4 bytes is 160000
    // bytes, which reaches a write that fails.
    const uint32 sides[] = {2, 200};
    for (uint32 side : sides)
    {
        SCOPED_TRACE(side);
        qelNativeImage image;
        ASSERT_TRUE(image.create(Mode::Rgb, 32, side, side));
        image.clear(qelColor(1, 2, 3, 4));
        EXPECT_FALSE(
            manager().saveRawImage("C:\\dev\\full", ComponentOrder::Bgra, FileOrientation::bottom_to_top, image));
        // The planar image reports nothing, and stays.
        qelRawImage planar;
        planar.createRaw(FileOrientation::top_to_bottom, ComponentOrder::Rgba, side, side);
        planar.clear(qelColor(1, 2, 3, 4));
        // save gives no result, so the test can only check that the failure left the image
        // unchanged.
        const qelRawImage before = planar;
        planar.save("C:\\dev\\full");
        EXPECT_TRUE(planar == before);
    }
}

// ---------------------------------------------------------------------------------------------------
// Planar images

TEST(qelRawFiles, PlanarImagesSaveAndLoadEveryOrderAndOrientation)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("planar.raw");
    const uint32 heights[] = {1, 2, 5};
    for (const ComponentOrder& order : kOrders)
    {
        for (const FileOrientation& orientation : kOrientations)
        {
            for (uint32 height : heights)
            {
                SCOPED_TRACE(nameOf(order, orientation) + ", height " + std::to_string(height));
                // The seed mixes height and order, so each case draws its own picture.
                const Picture picture = randomPicture(order, 4, height, height * 10 + order.getValue());
                qelRawImage image;
                image.createRaw(orientation, order, picture.width, picture.height);
                paint(picture, image);
                // Saved through the library path form, then read through the plain path and
                // compared with the reference bytes.
                image.save(libraryPath(path).c_str());
                EXPECT_EQ(readFile(path), fileOf(picture, order, orientation));

                qelRawImage loaded;
                loaded.createRaw(orientation, order, picture.width, picture.height);
                loaded.load(path.c_str());
                expectPicture(loaded, picture);
                // Equality also covers the order, the orientation and the size that createRaw set.
                EXPECT_TRUE(loaded == image);
            }
        }
    }
}

TEST(qelRawFiles, PlanarBgraPixelIsWrittenBlueFirst)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("bgra.raw");
    qelRawImage image;
    image.createRaw(FileOrientation::top_to_bottom, ComponentOrder::Bgra, 2, 1);
    // Only pixel 0 is set; the file shows pixel 1 as four zero bytes, so alpha starts at 0 too.
    image.setColor(0, 0, qelColor(1, 2, 3, 4));
    image.save(path.c_str());
    EXPECT_EQ(readFile(path), Bytes({3, 2, 1, 4, 0, 0, 0, 0}));

    qelRawImage loaded;
    loaded.createRaw(FileOrientation::top_to_bottom, ComponentOrder::Bgra, 2, 1);
    loaded.load(path.c_str());
    qelColor color;
    loaded.getColor(0, 0, color);
    EXPECT_EQ(text(color), text(qelColor(1, 2, 3, 4)));
    // clear reaches the last pixel, which setColor never touched.
    loaded.clear(qelColor(1, 2, 3, 4));
    loaded.getColor(1, 0, color);
    EXPECT_EQ(text(color), text(qelColor(1, 2, 3, 4)));
}

TEST(qelRawFiles, PlanarLoadOfAFileOfAnotherSizeEmptiesTheImage)
{
    qeltest::TempDir dir;
    const std::string longer = dir.file("longer.raw");
    const std::string shorter = dir.file("shorter.raw");
    const std::string empty = dir.file("empty.raw");
    // A 4 x 3 Bgr image needs 36 bytes; these files hold 37 and 35.
    ASSERT_TRUE(writeFile(longer, Bytes(4 * 3 * 3 + 1, 9)));
    ASSERT_TRUE(writeFile(shorter, Bytes(4 * 3 * 3 - 1, 9)));
    ASSERT_TRUE(writeFile(empty, Bytes()));
    const std::string paths[] = {longer, shorter, empty, dir.file("missing.raw"), dir.path()};
    for (const std::string& path : paths)
    {
        SCOPED_TRACE(path);
        qelRawImage image;
        // Every path below fails, and each one resets the image to empty.
        image.createRaw(FileOrientation::bottom_to_top, ComponentOrder::Bgr, 4, 3);
        image.load(path.c_str());
        expectEmpty(image);
    }
    qelRawImage image;
    image.createRaw(FileOrientation::bottom_to_top, ComponentOrder::Bgr, 4, 3);
    image.load(nullptr);
    expectEmpty(image);
    // An empty image matches no file, an empty one included.
    image.load(empty.c_str());
    expectEmpty(image);
}

TEST(qelRawFiles, PlanarSaveWithoutAFileWritesNothing)
{
    qeltest::TempDir dir;
    qelRawImage image;
    image.createRaw(FileOrientation::top_to_bottom, ComponentOrder::Rgb, 2, 2);
    image.save(dir.path().c_str());
    image.save(nullptr);
    // A path into a missing folder writes nothing, and the folder is not created.
    image.save(dir.file("no/such/folder.raw").c_str());
    EXPECT_FALSE(exists(dir.file("no")));
    // An empty image writes an empty file.
    qelRawImage().save(dir.file("empty.raw").c_str());
    EXPECT_TRUE(exists(dir.file("empty.raw")));
    EXPECT_TRUE(readFile(dir.file("empty.raw")).empty());
}

TEST(qelRawFiles, BothWritersWriteTheSameFileAndBothReadersReadIt)
{
    qeltest::TempDir dir;
    const std::string nativeFile = dir.file("native.raw");
    const std::string planarFile = dir.file("planar.raw");
    for (const ComponentOrder& order : kOrders)
    {
        for (const FileOrientation& orientation : kOrientations)
        {
            SCOPED_TRACE(nameOf(order, orientation));
            const Picture picture = randomPicture(order, 7, 5, 99 + order.getValue());
            qelNativeImage native;
            // Each order gets a native image of the depth its saver accepts.
            createNative(order, picture.width, picture.height, native);
            paint(picture, native);
            qelRawImage planar;
            planar.createRaw(orientation, order, picture.width, picture.height);
            paint(picture, planar);
            ASSERT_TRUE(manager().saveRawImage(nativeFile.c_str(), order, orientation, native));
            planar.save(planarFile.c_str());
            // The two writers must produce identical bytes.
            EXPECT_EQ(readFile(nativeFile), readFile(planarFile));

            qelNativeImage fromPlanar;
            // Each reader loads the other writer's file.
            ASSERT_TRUE(manager().loadRawImage(planarFile.c_str(), order, orientation, picture.width, picture.height,
                                               fromPlanar));
            expectPicture(fromPlanar, picture);
            qelRawImage fromNative;
            fromNative.createRaw(orientation, order, picture.width, picture.height);
            fromNative.load(nativeFile.c_str());
            expectPicture(fromNative, picture);
        }
    }
}

TEST(qelRawFiles, EveryGrayLevelSurvivesAFileRoundTrip)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("levels.raw");
    // 16 x 16 is 256 pixels; pixel i has level i, so image row y, column x has level y * 16 + x.
    Picture levels{16, 16, {}};
    Bytes expected;
    for (uint32 level = 0; level < 256; ++level)
    {
        levels.pixels.push_back(
            qelColor(static_cast<uint8>(level), static_cast<uint8>(level), static_cast<uint8>(level), 255));
        expected.push_back(static_cast<uint8>(level));
    }
    for (const FileOrientation& orientation : kOrientations)
    {
        SCOPED_TRACE(orientation.toString());
        qelRawImage image;
        image.createRaw(orientation, ComponentOrder::Grayscale, 16, 16);
        paint(levels, image);
        image.save(path.c_str());
        const Bytes file = readFile(path);
        ASSERT_EQ(file.size(), 256u);
        for (uint32 r = 0; r < 16; ++r)
        {
            const uint32 y = rowOfFileRow(orientation, 16, r);
            for (uint32 x = 0; x < 16; ++x)
            {
                // With bottom_to_top, file row 0 holds image row 15, so file byte 0 is 240.
                ASSERT_EQ(file[r * 16 + x], y * 16 + x) << "file byte " << r * 16 + x;
            }
        }
        qelRawImage loaded;
        loaded.createRaw(orientation, ComponentOrder::Grayscale, 16, 16);
        loaded.load(path.c_str());
        expectPicture(loaded, levels);

        qelNativeImage native;
        ASSERT_TRUE(manager().loadRawImage(path.c_str(), ComponentOrder::Grayscale, orientation, 16, 16, native));
        // The native buffer is top row first, so it holds the levels 0 to 255 in order, whatever
        // the orientation.
        EXPECT_EQ(bytesOf(native), expected);
        expectPicture(native, levels);
    }
}

// ---------------------------------------------------------------------------------------------------
// ImageMagick as the other side

TEST(qelRawFilesMagick, ReadsTheFilesOfBothWriters)
{
    if (!qeltest::imageMagickInstalled())
    {
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    }
    qeltest::TempDir dir;
    const std::string nativeFile = dir.file("native.raw");
    const std::string planarFile = dir.file("planar.raw");
    for (const ComponentOrder& order : kOrders)
    {
        for (const FileOrientation& orientation : kOrientations)
        {
            SCOPED_TRACE(nameOf(order, orientation));
            // The seed differs for each order and orientation pair.
            const Picture picture = randomPicture(order, 9, 6, 1000 + order.getValue() * 2 + orientation.getValue());
            qelNativeImage native;
            createNative(order, picture.width, picture.height, native);
            paint(picture, native);
            ASSERT_TRUE(manager().saveRawImage(nativeFile.c_str(), order, orientation, native));
            qelRawImage planar;
            planar.createRaw(orientation, order, picture.width, picture.height);
            paint(picture, planar);
            planar.save(planarFile.c_str());

            for (const std::string& file : {nativeFile, planarFile})
            {
                SCOPED_TRACE(file);
                // Raw files carry no header, so size and depth describe the input; the order's
                // format name sets the byte order.
                std::vector<std::string> arguments = {"-size", "9x6", "-depth", "8",
                                                      std::string(magickFormat(order)) + ":" + file};
                if (orientation == FileOrientation::bottom_to_top)
                {
                    // Turns a bottom_to_top file into top row first, the order that rgbaOf uses.
                    arguments.push_back("-flip");
                }
                // Writes 8-bit rgba to standard output, which the call below gathers.
                arguments.insert(arguments.end(), {"-depth", "8", "rgba:-"});
                std::string theirs;
                ASSERT_TRUE(qeltest::runConvert(arguments, theirs));
                EXPECT_EQ(theirs, rgbaOf(picture));
            }
        }
    }
}

TEST(qelRawFilesMagick, ItsFilesLoadToTheirPixels)
{
    if (!qeltest::imageMagickInstalled())
    {
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    }
    qeltest::TempDir dir;
    const std::string input = dir.file("input.rgba");
    const std::string output = dir.file("output.raw");
    for (const ComponentOrder& order : kOrders)
    {
        for (const FileOrientation& orientation : kOrientations)
        {
            SCOPED_TRACE(nameOf(order, orientation));
            const Picture picture = randomPicture(order, 8, 7, 2000 + order.getValue() * 2 + orientation.getValue());
            const std::string rgba = rgbaOf(picture);
            ASSERT_TRUE(qeltest::writeFileBytes(input, rgba));
            // In the other direction, the picture goes in as rgba and convert writes it in the
            // order's raw format.
            std::vector<std::string> arguments = {"-size", "8x7", "-depth", "8", "rgba:" + input};
            if (orientation == FileOrientation::bottom_to_top)
            {
                // Flipping on the way out stores the bottom row first, as bottom_to_top files do.
                arguments.push_back("-flip");
            }
            arguments.insert(arguments.end(), {"-depth", "8", std::string(magickFormat(order)) + ":" + output});
            ASSERT_TRUE(qeltest::runConvert(arguments));

            qelNativeImage native;
            ASSERT_TRUE(
                manager().loadRawImage(output.c_str(), order, orientation, picture.width, picture.height, native));
            expectPicture(native, picture);
            qelRawImage planar;
            planar.createRaw(orientation, order, picture.width, picture.height);
            // The same file is read through the planar loader as well.
            planar.load(output.c_str());
            expectPicture(planar, picture);
        }
    }
}
} // namespace
