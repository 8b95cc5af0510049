// Screen capture over the virtual desktop: the image gets the desktop's size and pixels (32 bits,
// the fourth byte as the alpha, top row first), the path form writes a BMP whatever the extension,
// and no device context or bitmap outlives a call, also a failed one.
//
// Every test that sets the desktop puts the default back through a guard; none starts a thread.

#include "qelImageLoaderBMP.h"
#include "qelImageManager.h"
#include "qelImageTestBytes.h"
#include "qelNativeImage.h"
#include "qelPlatformGdi.h"
#include "qelPlatformUi.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::imaging;
using qeltest::bytesOf;
using qeltest::exists;

namespace
{
using Mode = qelImage::Mode;
namespace gdi = platform::gdi;
namespace ui = platform::ui;

// Puts the default desktop back at the end of a test, however it ends.
struct DefaultScreenAtEnd
{
    // Size 0 x 0 selects the default desktop, as DefaultScreen relies on. Running in a destructor
    // restores it even when an ASSERT leaves the test early.
    ~DefaultScreenAtEnd() { ui::setScreenSize(0, 0); }
};

// Device contexts and bitmaps alive when it was made, to compare with later.
struct GdiObjects
{
    // Default member initialisers take the counts when the object is constructed. A GdiObjects
    // declared just before a capture therefore holds exactly the state that call must leave
    // unchanged.
    uint32 contexts = gdi::liveObjectCount(gdi::ObjectKind::DeviceContext);
    uint32 bitmaps = gdi::liveObjectCount(gdi::ObjectKind::Bitmap);

    // Uses EXPECT rather than ASSERT, so both kinds are reported and a test's loop goes on to its
    // next size.
    void expectSameNow() const
    {
        EXPECT_EQ(gdi::liveObjectCount(gdi::ObjectKind::DeviceContext), contexts);
        EXPECT_EQ(gdi::liveObjectCount(gdi::ObjectKind::Bitmap), bitmaps);
    }
};

// width x height desktop values 0xAARRGGBB, all different, some with a fourth byte that is not 0.
std::vector<uint32> knownPixels(uint32 width, uint32 height)
{
    std::vector<uint32> pixels;
    for (uint32 y = 0; y < height; ++y)
    {
        for (uint32 x = 0; x < width; ++x)
        {
            // For n = 1 the fourth byte is 0x11, red 0x11, green 0x82 and blue 0xEF, giving
            // 0x111182EF. Each multiple of 3 keeps the fourth byte 0, and the others cycle through
            // multiples of 0x11.
            const uint32 n = y * width + x;
            const uint32 fourth = (n % 3 == 0) ? 0 : 0x11 * (n % 15);
            pixels.push_back(fourth << 24 | (0x10 + n) << 16 | (0x80 + 2 * n) << 8 | (0xF0 - n));
        }
    }
    return pixels;
}

// The image buffer a capture of those pixels gives: red, green, blue, fourth byte; top row first.
std::vector<uint8> expectedBytes(const std::vector<uint32>& pixels)
{
    std::vector<uint8> bytes;
    for (uint32 value : pixels)
    {
        // Reorders each 0xAARRGGBB into red, green, blue, then the fourth byte, so 0x111182EF
        // becomes 11 82 EF 11. The pixels keep the desktop's order, top row first.
        bytes.push_back(static_cast<uint8>(value >> 16));
        bytes.push_back(static_cast<uint8>(value >> 8));
        bytes.push_back(static_cast<uint8>(value));
        bytes.push_back(static_cast<uint8>(value >> 24));
    }
    return bytes;
}

qelImageManager& manager()
{
    return qelImageManager::getInstance();
}

TEST(qelImageCapture, GivesTheDesktopPixels)
{
    DefaultScreenAtEnd restore;
    struct Size
    {
        uint32 width;
        uint32 height;
    };
    // Includes single-row and single-column desktops as well as wide and tall shapes, so the row
    // and column edges are covered.
    const Size sizes[] = {{5, 3}, {1, 1}, {7, 1}, {1, 4}, {3, 5}};
    for (const Size& size : sizes)
    {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const std::vector<uint32> pixels = knownPixels(size.width, size.height);
        ASSERT_TRUE(ui::setScreenPixels(size.width, size.height, pixels.data()));
        // Taken after the desktop is set, so only the capture's own device contexts and bitmaps
        // are compared.
        const GdiObjects before;
        qelNativeImage image;
        ASSERT_TRUE(manager().captureScreen(image));
        before.expectSameNow();
        EXPECT_EQ(image.getMode().getValue(), Mode::Rgb);
        EXPECT_EQ(image.getBitsPerPixel(), 32);
        EXPECT_EQ(image.getWidth(), size.width);
        EXPECT_EQ(image.getHeight(), size.height);
        EXPECT_EQ(bytesOf(image), expectedBytes(pixels));
    }
}

TEST(qelImageCapture, ReplacesAnImageThatWasThere)
{
    DefaultScreenAtEnd restore;
    const std::vector<uint32> pixels = knownPixels(5, 3);
    ASSERT_TRUE(ui::setScreenPixels(5, 3, pixels.data()));
    qelNativeImage image;
    // Starts from an 8-bit grayscale 9 x 9 image, so the capture must replace the mode, depth and
    // size rather than keep any of them.
    ASSERT_TRUE(image.create(Mode::Grayscale, 8, 9, 9));
    ASSERT_TRUE(manager().captureScreen(image));
    EXPECT_EQ(image.getMode().getValue(), Mode::Rgb);
    EXPECT_EQ(image.getBitsPerPixel(), 32);
    EXPECT_EQ(image.getWidth(), 5u);
    EXPECT_EQ(image.getHeight(), 3u);
    EXPECT_EQ(bytesOf(image), expectedBytes(pixels));
}

TEST(qelImageCapture, SizeSetAloneGivesABlackDesktop)
{
    DefaultScreenAtEnd restore;
    // Only the size is set, with no pixels, so every byte comes back 0, including the fourth.
    ui::setScreenSize(6, 2);
    qelNativeImage image;
    ASSERT_TRUE(manager().captureScreen(image));
    EXPECT_EQ(image.getWidth(), 6u);
    EXPECT_EQ(image.getHeight(), 2u);
    EXPECT_EQ(bytesOf(image), std::vector<uint8>(6 * 2 * 4, 0));
}

TEST(qelImageCapture, DefaultScreen)
{
    DefaultScreenAtEnd restore;
    // Sets 0 x 0 explicitly, so the test does not depend on the size another test left.
    ui::setScreenSize(0, 0);
    const GdiObjects before;
    qelNativeImage image;
    ASSERT_TRUE(manager().captureScreen(image));
    before.expectSameNow();
    EXPECT_EQ(image.getWidth(), ui::DEFAULT_SCREEN_WIDTH);
    EXPECT_EQ(image.getHeight(), ui::DEFAULT_SCREEN_HEIGHT);
    EXPECT_EQ(image.getBitsPerPixel(), 32);
    EXPECT_EQ(bytesOf(image), std::vector<uint8>(ui::DEFAULT_SCREEN_WIDTH * ui::DEFAULT_SCREEN_HEIGHT * 4, 0));
}

TEST(qelImageCapture, EmptyDesktopGivesFalseAndLeavesNoObjects)
{
    DefaultScreenAtEnd restore;
    const std::vector<uint32> pixels = knownPixels(5, 3);
    struct Size
    {
        uint32 width;
        uint32 height;
    };
    // A zero in either dimension counts as empty, even when the other dimension is not zero.
    const Size sizes[] = {{0, 0}, {0, 3}, {5, 0}};
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    for (const Size& size : sizes)
    {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        // Setting an empty desktop with no pixel data succeeds, so the failures below come from
        // the capture itself.
        ASSERT_TRUE(ui::setScreenPixels(size.width, size.height, nullptr));
        const GdiObjects before;
        qelNativeImage image;
        EXPECT_FALSE(manager().captureScreen(image));
        before.expectSameNow();
        // The same file name is used each round. No round writes it, so exists stays false
        // throughout.
        const std::string path = dir.file("empty.bmp");
        EXPECT_FALSE(manager().captureScreen(path.c_str()));
        before.expectSameNow();
        EXPECT_FALSE(exists(path));
    }
}

TEST(qelImageCapture, PathFormWritesBmpWhateverTheExtension)
{
    DefaultScreenAtEnd restore;
    const std::vector<uint32> pixels = knownPixels(5, 3);
    ASSERT_TRUE(ui::setScreenPixels(5, 3, pixels.data()));
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // PNG, upper-case JPG and no extension all still give a bitmap, shown by the "BM" start and at
    // least the 54 bytes of a bitmap's file and info headers.
    const char* const names[] = {"shot.png", "shot.bmp", "shot.JPG", "shot"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        const GdiObjects before;
        ASSERT_TRUE(manager().captureScreen(path.c_str()));
        before.expectSameNow();
        std::string bytes;
        ASSERT_TRUE(qeltest::readFileBytes(path, bytes));
        ASSERT_GE(bytes.size(), 54u);
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        qelNativeImage back;
        // Reading the file back with the BMP loader and comparing with the expected capture bytes
        // shows the file keeps 32 bits and the fourth byte.
        ASSERT_TRUE(qelImageLoaderBMP().load(path.c_str(), back));
        EXPECT_EQ(back.getBitsPerPixel(), 32);
        EXPECT_EQ(back.getWidth(), 5u);
        EXPECT_EQ(back.getHeight(), 3u);
        EXPECT_EQ(bytesOf(back), expectedBytes(pixels));
    }
}

TEST(qelImageCapture, PathFormFailsWhereNoFileCanBeWritten)
{
    DefaultScreenAtEnd restore;
    const std::vector<uint32> pixels = knownPixels(5, 3);
    ASSERT_TRUE(ui::setScreenPixels(5, 3, pixels.data()));
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string missingFolder = dir.file("missing/shot.bmp");
    const std::string folder = dir.path();
    // The paths are null, empty, a file in a folder that does not exist, and an existing folder.
    // None of them can be opened as a file to write.
    const char* const paths[] = {nullptr, "", missingFolder.c_str(), folder.c_str()};
    for (const char* path : paths)
    {
        SCOPED_TRACE(path != nullptr ? path : "(null)");
        const GdiObjects before;
        EXPECT_FALSE(manager().captureScreen(path));
        before.expectSameNow();
    }
    // The capture does not create the missing folder on the way.
    EXPECT_FALSE(exists(dir.file("missing")));
}
} // namespace
