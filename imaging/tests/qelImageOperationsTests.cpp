// The manager's whole-image operations: copy, compare, convert, diff, replace, negative, rotate,
// flip, subImage, pasteImage and randomize, each on every image kind on either side. A native
// image may be worked on its bytes, any other kind only through colours, so every table runs with
// plain native images, with a class derived from them (same pixels, colour path only) and with
// planar images (no 16-bit layout), and expects the same results. Every gray level goes through
// every operation, a refused create is a failure, and ImageMagick's convert checks the geometry on
// random images.

#include "qelColor.h"
#include "qelImageMagick.h"
#include "qelImageManager.h"
#include "qelImageTestBytes.h"
#include "qelMathUtils.h"
#include "qelMemoryBuffer.h"
#include "qelNativeImage.h"
#include "qelRawImage.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
using Mode = qelImage::Mode;
using Pixels = std::vector<uint32>;

qelImageManager& manager()
{
    return qelImageManager::getInstance();
}

// A native image the operations cannot take for one: they must go through its colours.
class DerivedImage : public qelNativeImage
{
};

// A native image whose create refuses without changing anything, as a planar image does for a
// layout it has no planes for.
class RefusingImage : public qelNativeImage
{
public:
    // Refuses every create, whatever the layout, and leaves the size and pixels as they were; the
    // refused-create test uses it to see whether an operation acts on create's answer or carries
    // on regardless.
    bool create(Mode, unsigned char, uint32, uint32) override { return false; }
    // Reaches the base class create past the refusing override, so a test can first give the
    // target real pixels and then check that a failed operation left them alone.
    bool createForReal(Mode mode, unsigned char bits, uint32 width, uint32 height)
    {
        return qelNativeImage::create(mode, bits, width, height);
    }
};

// The three image kinds every table runs with; makeImage gives each kind its class and kindName
// its trace label.
enum class Kind
{
    Native,
    Derived,
    Planar
};
const Kind kKinds[] = {Kind::Native, Kind::Derived, Kind::Planar};

// Label for SCOPED_TRACE; any value other than Native or Derived reads as planar, matching the
// default case of makeImage.
std::string kindName(Kind kind)
{
    switch (kind)
    {
    case Kind::Native:
        return "native";
    case Kind::Derived:
        return "derived";
    default:
        return "planar";
    }
}

// Returns a fresh, empty image of the kind; Planar reaches qelRawImage through the default case,
// so an added Kind without its own case would become planar here.
std::unique_ptr<qelImage> makeImage(Kind kind)
{
    switch (kind)
    {
    case Kind::Native:
        return std::make_unique<qelNativeImage>();
    case Kind::Derived:
        return std::make_unique<DerivedImage>();
    default:
        return std::make_unique<qelRawImage>();
    }
}

// First is the source (or both operands of diff), second is the target, as pairName prints them.
struct KindPair
{
    Kind first;
    Kind second;
};
// All nine ordered combinations, so each operation meets every source kind against every target
// kind.
const KindPair kKindPairs[] = {
    {Kind::Native, Kind::Native},  {Kind::Native, Kind::Derived},  {Kind::Native, Kind::Planar},
    {Kind::Derived, Kind::Native}, {Kind::Derived, Kind::Derived}, {Kind::Derived, Kind::Planar},
    {Kind::Planar, Kind::Native},  {Kind::Planar, Kind::Derived},  {Kind::Planar, Kind::Planar},
};

std::string pairName(const KindPair& pair)
{
    return kindName(pair.first) + " -> " + kindName(pair.second);
}

struct Layout
{
    Mode::Enum mode;
    unsigned char bits;
    const char* name;
};
// The order matters: kGray8 to kRgb32 below are taken by index.
const Layout kLayouts[] = {
    {Mode::Grayscale, 8, "Grayscale 8"},
    {Mode::Rgb, 16, "Rgb 16"},
    {Mode::Rgb, 24, "Rgb 24"},
    {Mode::Rgb, 32, "Rgb 32"},
};
// Picked by position, so reordering kLayouts changes what these four name.
const Layout kGray8 = kLayouts[0];
const Layout kRgb16 = kLayouts[1];
const Layout kRgb24 = kLayouts[2];
const Layout kRgb32 = kLayouts[3];

// Planar images have no 16-bit layout.
bool holds(Kind kind, const Layout& layout)
{
    // True for every pairing except a planar image at 16 bits: Planar with Rgb 24 gives true,
    // Planar with Rgb 16 gives false.
    return kind != Kind::Planar || layout.bits != 16;
}

bool holds(const KindPair& kinds, const Layout& layout)
{
    // For tests that put one layout on both sides; both kinds must hold it.
    return holds(kinds.first, layout) && holds(kinds.second, layout);
}

uint32 packed(const qelColor& color)
{
    // Red in the top byte down to alpha in the low byte, e.g. (1, 2, 3, 255) gives 0x010203FF;
    // pixel vectors compared in the tests therefore include alpha.
    return static_cast<uint32>(color.getRed()) << 24 | static_cast<uint32>(color.getGreen()) << 16 |
           static_cast<uint32>(color.getBlue()) << 8 | color.getAlpha();
}

qelColor gray(unsigned char level)
{
    // Opaque, so levelOf keeps its level as it is and the ramp tests can expect the same value
    // back.
    return qelColor(level, level, level, 255);
}

// Every pixel's colour, rows from the top.
Pixels pixelsOf(const qelImage& image)
{
    Pixels pixels;
    // Rows outside, columns inside, so pixel (x, y) lands at index y * width + x, the order every
    // expected vector below is built in.
    for (uint32 y = 0; y < image.getHeight(); ++y)
    {
        for (uint32 x = 0; x < image.getWidth(); ++x)
        {
            qelColor color;
            // getColor's return value is not checked; a failed read leaves the default-constructed
            // colour in the vector.
            image.getColor(x, y, color);
            pixels.push_back(packed(color));
        }
    }
    return pixels;
}

// Creates the image in the layout and gives every pixel a colour drawn from the seed.
void paint(qelImage& image, const Layout& layout, uint32 width, uint32 height, uint32 seed)
{
    // An ASSERT inside a helper returns only from the helper; the calling test goes on, so a
    // refused create shows up as this failure plus later mismatches.
    ASSERT_TRUE(image.create(layout.mode, layout.bits, width, height));
    // A fixed seed makes each call repeatable: two images painted with the same layout, size and
    // seed get the same colours, which the "equal copies" compare case relies on.
    std::mt19937 random(seed);
    for (uint32 y = 0; y < height; ++y)
    {
        for (uint32 x = 0; x < width; ++x)
        {
            // Each 32-bit draw becomes a colour through qelColor's 32-bit constructor, alpha
            // included; a layout that keeps less changes it on storing, which is why the
            // expectations go through stored.
            image.setColor(x, y, qelColor(static_cast<uint32>(random())));
        }
    }
}

// The colour an image of the layout gives back for a stored colour.
uint32 stored(const Layout& layout, const qelColor& color)
{
    // Round-trips the colour through a 1x1 plain native image of the layout, so expectations
    // follow whatever the layout drops (alpha at 24 bits, low bits at 16) without this file
    // restating those rules.
    qelNativeImage one;
    // EXPECT rather than ASSERT because gtest's ASSERT macros need a function returning void.
    EXPECT_TRUE(one.create(layout.mode, layout.bits, 1, 1));
    one.setColor(0, 0, color);
    qelColor back;
    one.getColor(0, 0, back);
    return packed(back);
}

// The gray level one byte keeps for a colour: an opaque gray its own level, else the luminance.
int levelOf(uint32 color)
{
    const qelColor c(color);
    // (7, 7, 7, 255) keeps 7; (7, 7, 7, 0) and any colour with unequal components go to
    // getGrayscale, so both branches of the converter's rule are mirrored.
    if (c.getRed() == c.getGreen() && c.getRed() == c.getBlue() && c.getAlpha() == 255)
    {
        return c.getRed();
    }
    return c.getGrayscale();
}

// Shapes around the tiles the byte paths may walk: one pixel, single rows and columns, odd sizes,
// sizes one off a multiple of 32 or 64 and several tiles with ragged edges.
const uint32 kShapes[][2] = {{1, 1},   {1, 70},  {70, 1},  {2, 3},    {31, 33},   {32, 32},
                             {33, 31}, {64, 65}, {97, 45}, {130, 67}, {131, 200}, {200, 97}};

// Trace label for kShapes entries, e.g. 31x33.
std::string shapeName(uint32 width, uint32 height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// The native kinds: the plain class works on its bytes, the derived one through colours, and the
// bytes of both can be read back.
std::unique_ptr<qelNativeImage> makeNative(Kind kind)
{
    // Planar is not a native kind; any kind other than Derived gives the plain class.
    if (kind == Kind::Derived)
    {
        return std::make_unique<DerivedImage>();
    }
    return std::make_unique<qelNativeImage>();
}
// Only these two have getImageBuffer, so the byte-level tests loop over them instead of kKinds.
const Kind kNativeKinds[] = {Kind::Native, Kind::Derived};

// Creates the image in the layout with random bytes.
void randomBytes(qelNativeImage& image, const Layout& layout, uint32 width, uint32 height, uint32 seed)
{
    // Create first, then fill: the buffer only has its final size once create has run.
    ASSERT_TRUE(image.create(layout.mode, layout.bits, width, height));
    std::mt19937 random(seed);
    // Filling bytes past the colour interface makes every byte of every pixel random, including
    // the alpha byte at 32 bits and both bytes of a 16-bit pixel.
    qelMemoryBuffer& buffer = image.getImageBuffer();
    for (uint32 i = 0; i < buffer.getSize(); ++i)
    {
        buffer[i] = static_cast<uint8>(random());
    }
}

std::vector<uint8> bytesOfImage(const qelNativeImage& image)
{
    const qelMemoryBuffer& buffer = image.getImageBuffer();
    // Copies the whole buffer, so a later comparison sees the bytes as they were even after the
    // image is changed or re-created.
    return std::vector<uint8>(buffer.getBuffer(), buffer.getBuffer() + buffer.getSize());
}

// ---------------------------------------------------------------------------------------------
// copy and convert

TEST(ImageOperations, ConvertCarriesEveryPixelThroughItsColour)
{
    for (const Layout& from : kLayouts)
    {
        for (const Layout& to : kLayouts)
        {
            for (const KindPair& kinds : kKindPairs)
            {
                // Each side is checked against its own layout: a 16-bit native source may still
                // convert into a planar target at 24 bits.
                if (!holds(kinds.first, from) || !holds(kinds.second, to))
                {
                    continue;
                }
                SCOPED_TRACE(std::string(from.name) + " to " + to.name + ", " + pairName(kinds));
                std::unique_ptr<qelImage> source = makeImage(kinds.first);
                std::unique_ptr<qelImage> target = makeImage(kinds.second);
                // A 5x3 source; the target starts 2x9 at 32 bits so that convert must re-create
                // it, which the checks on width, height, mode and bits below catch.
                paint(*source, from, 5, 3, 7);
                ASSERT_TRUE(target->create(Mode::Rgb, 32, 2, 9));
                // Taken before convert, both to build the expectation and to show at the end that
                // the source was not touched.
                const Pixels before = pixelsOf(*source);

                // An ASSERT inside these loops ends the whole test, not just this combination.
                ASSERT_TRUE(manager().convert(*source, to.mode, to.bits, *target));

                EXPECT_EQ(5u, target->getWidth());
                EXPECT_EQ(3u, target->getHeight());
                EXPECT_EQ(to.mode, target->getMode().getValue());
                EXPECT_EQ(to.bits, target->getBitsPerPixel());
                Pixels expected;
                for (uint32 color : before)
                {
                    // Each source colour as the target layout would store it, e.g. a 32-bit colour
                    // going to Rgb 24 loses its alpha through stored.
                    expected.push_back(stored(to, qelColor(color)));
                }
                EXPECT_EQ(expected, pixelsOf(*target));
                EXPECT_EQ(before, pixelsOf(*source));
            }
        }
    }
}

// Random colours with every fourth pixel an opaque gray and, at 32 bits, every other pixel opaque,
// so that both sides of the gray rule and of the alpha weighting are met.
void grayTestBytes(qelNativeImage& image, const Layout& layout, uint32 width, uint32 height, uint32 seed)
{
    randomBytes(image, layout, width, height, seed);
    // 1, 2, 3 or 4 bytes; the loop condition fails at once for 8 and 16 bits, so those layouts
    // keep plain random bytes.
    const uint32 bytesPerPixel = layout.bits / 8u;
    uint8* pixel = image.getImageBuffer().getBuffer();
    for (uint32 i = 0; bytesPerPixel >= 3 && i < width * height; ++i, pixel += bytesPerPixel)
    {
        if (i % 4 == 0)
        {
            // Copying byte 0 into bytes 1 and 2 makes the three colour bytes equal, a gray
            // whatever their order.
            pixel[1] = pixel[0];
            pixel[2] = pixel[0];
        }
        // Since i % 4 == 0 implies i % 2 == 0, every gray pixel at 32 bits also gets byte 3 set to
        // 255 and so meets the opaque-gray branch of levelOf.
        if (bytesPerPixel == 4 && i % 2 == 0)
        {
            pixel[3] = 255;
        }
    }
}

TEST(ImageOperations, ConvertToGrayMatchesTheColourRuleOnEveryShape)
{
    for (const Layout& layout : kLayouts)
    {
        for (const auto& shape : kShapes)
        {
            for (Kind kind : kNativeKinds)
            {
                const uint32 width = shape[0];
                const uint32 height = shape[1];
                SCOPED_TRACE(std::string(layout.name) + ", " + shapeName(width, height) + ", " + kindName(kind));
                std::unique_ptr<qelNativeImage> source = makeNative(kind);
                // The seed comes from the shape, e.g. 31x33 gives 31033, so shapes get different
                // bytes while each run repeats.
                grayTestBytes(*source, layout, width, height, width * 1000 + height);
                qelNativeImage target;

                // The target is a plain native image, so its bytes can be read back directly as
                // one level per pixel.
                ASSERT_TRUE(manager().convert(*source, Mode::Grayscale, 8, target));

                std::vector<uint8> expected;
                for (uint32 y = 0; y < height; ++y)
                {
                    for (uint32 x = 0; x < width; ++x)
                    {
                        qelColor color;
                        // The expectation starts from the source's colour as read back, not its
                        // raw bytes, so it does not depend on how each layout orders its bytes.
                        source->getColor(x, y, color);
                        expected.push_back(static_cast<uint8>(levelOf(packed(color))));
                    }
                }
                // EXPECT_EQ would print both vectors on failure; comparing with == reports a
                // single line.
                EXPECT_TRUE(expected == bytesOfImage(target));
            }
        }
    }
}

TEST(ImageOperations, ConvertToGrayOfEveryOpaqueColour)
{
    // 4096 x 4096 pixels: every red, green and blue combination once.
    qelNativeImage source;
    // 4096 x 4096 is 2^24 pixels, one for every 24-bit value of i.
    ASSERT_TRUE(source.create(Mode::Rgb, 24, 4096, 4096));
    uint8* pixel = source.getImageBuffer().getBuffer();
    for (uint32 i = 0; i < 4096u * 4096u; ++i, pixel += 3)
    {
        // Bits 16 to 23 of i go to byte 0, bits 8 to 15 to byte 1 and bits 0 to 7 to byte 2, e.g.
        // i = 0x010203 writes 1, 2, 3.
        pixel[0] = static_cast<uint8>(i >> 16);
        pixel[1] = static_cast<uint8>(i >> 8);
        pixel[2] = static_cast<uint8>(i);
    }
    qelNativeImage target;
    ASSERT_TRUE(manager().convert(source, Mode::Grayscale, 8, target));
    // Confirms one byte per pixel before level[i] is read; an ASSERT stops the test before the
    // loop could read past a shorter buffer.
    ASSERT_EQ(4096u * 4096u, target.getImageBuffer().getSize());

    const uint8* level = target.getImageBuffer().getBuffer();
    uint32 wrong = 0;
    for (uint32 i = 0; i < 4096u * 4096u; ++i)
    {
        // Red, green and blue come from the same bits written to bytes 0, 1 and 2, so the
        // expectation matches only if those bytes are read as red, green and blue.
        const qelColor color(static_cast<unsigned char>(i >> 16), static_cast<unsigned char>(i >> 8),
                             static_cast<unsigned char>(i), 255);
        const int expected = levelOf(packed(color));
        // ++wrong runs only when the level differs, so the count stays exact while messages stop
        // after five on a bulk failure.
        if (level[i] != expected && ++wrong <= 5)
        {
            ADD_FAILURE() << "colour " << (i >> 16) << ", " << ((i >> 8) & 255) << ", " << (i & 255) << ": level "
                          << int(level[i]) << ", expected " << expected;
        }
    }
    EXPECT_EQ(0u, wrong);
}

TEST(ImageOperations, CopyKeepsTheSourceLayout)
{
    for (const Layout& layout : kLayouts)
    {
        for (const KindPair& kinds : kKindPairs)
        {
            if (!holds(kinds, layout))
            {
                continue;
            }
            SCOPED_TRACE(std::string(layout.name) + ", " + pairName(kinds));
            std::unique_ptr<qelImage> source = makeImage(kinds.first);
            std::unique_ptr<qelImage> target = makeImage(kinds.second);
            // The pixels differ by seed and layout, so a copy that merely kept the target's old
            // state would not match.
            paint(*source, layout, 4, 6, 11);
            // An 8-bit target is re-created at the source's depth.
            ASSERT_TRUE(target->create(Mode::Grayscale, 8, 4, 6));

            // The target is 8-bit gray beforehand; copy must re-create it in the source's layout,
            // which the mode and bits checks confirm.
            ASSERT_TRUE(manager().copy(*source, *target));

            EXPECT_EQ(layout.mode, target->getMode().getValue());
            EXPECT_EQ(layout.bits, target->getBitsPerPixel());
            EXPECT_EQ(pixelsOf(*source), pixelsOf(*target));
            // Both the per-pixel read-back and the manager's own compare must agree that the copy
            // is equal.
            EXPECT_TRUE(manager().compare(*source, *target));
        }
    }
}

TEST(ImageOperations, ConvertOfAnEmptySourceGivesAnEmptyTarget)
{
    for (const KindPair& kinds : kKindPairs)
    {
        SCOPED_TRACE(pairName(kinds));
        std::unique_ptr<qelImage> source = makeImage(kinds.first);
        std::unique_ptr<qelImage> target = makeImage(kinds.second);
        // The target is painted 3x3 first, so a convert that returned true without touching it
        // would leave a nonzero size.
        paint(*target, kRgb24, 3, 3, 1);
        // An empty source is not an error for convert: the expected result is true and an empty
        // target.
        EXPECT_TRUE(manager().convert(*source, Mode::Rgb, 24, *target));
        EXPECT_EQ(0u, target->getWidth());
        EXPECT_EQ(0u, target->getHeight());
    }
}

// ---------------------------------------------------------------------------------------------
// compare

TEST(ImageOperations, CompareNeedsEqualSizesAndEqualColours)
{
    struct Case
    {
        const char* name;
        // Fills the two images in place; their kinds come from the loop below, so each case runs
        // on all nine pairs.
        std::function<void(qelImage& a, qelImage& b)> make;
        bool equal;
    };
    // Each case isolates one thing: a colour, alpha alone, shape with the same pixel count, depth,
    // or emptiness.
    const Case cases[] = {
        {"equal copies",
         [](qelImage& a, qelImage& b) {
             paint(a, kRgb24, 4, 3, 5);
             paint(b, kRgb24, 4, 3, 5);
         },
         true},
        {"last pixel differs",
         [](qelImage& a, qelImage& b) {
             paint(a, kRgb24, 4, 3, 5);
             paint(b, kRgb24, 4, 3, 5);
             qelColor color;
             b.getColor(3, 2, color);
             // The cast wraps 255 + 1 to 0, so the blue component changes whatever value it had.
             color.setBlue(static_cast<unsigned char>(color.getBlue() + 1));
             b.setColor(3, 2, color);
         },
         false},
        {"first pixel differs in alpha only",
         [](qelImage& a, qelImage& b) {
             paint(a, kRgb32, 4, 3, 5);
             paint(b, kRgb32, 4, 3, 5);
             qelColor color;
             b.getColor(0, 0, color);
             // XOR with 1 flips the lowest alpha bit, so alpha changes even when it is 0 or 255.
             color.setAlpha(static_cast<unsigned char>(color.getAlpha() ^ 1));
             b.setColor(0, 0, color);
         },
         false},
        {"same pixel count, other shape",
         [](qelImage& a, qelImage& b) {
             ASSERT_TRUE(a.create(Mode::Rgb, 24, 4, 3));
             ASSERT_TRUE(b.create(Mode::Rgb, 24, 3, 4));
             // Both hold twelve pixels of one gray, so only the shape differs.
             a.clear(gray(9));
             b.clear(gray(9));
         },
         false},
        {"24 bits and its 32-bit conversion",
         [](qelImage& a, qelImage& b) {
             paint(a, kRgb24, 4, 3, 5);
             // Convert writes into b, so b ends up with the same colours at 32 bits; compare must
             // then look at colours, not depth.
             ASSERT_TRUE(manager().convert(a, Mode::Rgb, 32, b));
         },
         true},
        {"32 bits with a transparent pixel and 24 bits",
         [](qelImage& a, qelImage& b) {
             ASSERT_TRUE(a.create(Mode::Rgb, 32, 2, 1));
             ASSERT_TRUE(b.create(Mode::Rgb, 24, 2, 1));
             a.clear(qelColor(1, 2, 3, 255));
             b.clear(qelColor(1, 2, 3, 255));
             // The 24-bit image reads back opaque, so the only difference is alpha 0 at x = 1 of
             // the 32-bit image.
             a.setColor(1, 0, qelColor(1, 2, 3, 0));
         },
         false},
        {"8-bit gray and the same grays at 24 bits",
         [](qelImage& a, qelImage& b) {
             paint(a, kGray8, 5, 2, 3);
             // The grays convert to equal opaque 24-bit colours, so compare must treat 8-bit gray
             // and 24-bit RGB as equal.
             ASSERT_TRUE(manager().convert(a, Mode::Rgb, 24, b));
         },
         true},
        {"two empty images", [](qelImage&, qelImage&) {}, true},
        {"an empty and a loaded image", [](qelImage&, qelImage& b) { paint(b, kRgb24, 1, 1, 2); }, false},
    };
    for (const Case& c : cases)
    {
        for (const KindPair& kinds : kKindPairs)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + pairName(kinds));
            std::unique_ptr<qelImage> a = makeImage(kinds.first);
            std::unique_ptr<qelImage> b = makeImage(kinds.second);
            c.make(*a, *b);
            // Both argument orders are checked, so compare must give the same answer either way
            // round.
            EXPECT_EQ(c.equal, manager().compare(*a, *b));
            EXPECT_EQ(c.equal, manager().compare(*b, *a));
        }
    }
}

TEST(ImageOperations, TwoEmptyImagesCompareEqualThoughTheyAreNotEqual)
{
    qelNativeImage a;
    qelNativeImage b;
    // compare counts two empty images as equal, while operator== on the images says they are not;
    // a change to either side shows up here.
    EXPECT_TRUE(manager().compare(a, b));
    EXPECT_FALSE(a == b);
}

// ---------------------------------------------------------------------------------------------
// diff

TEST(ImageOperations, DiffGivesTheDistanceOfTheGrayLevels)
{
    for (const Layout& layoutA : kLayouts)
    {
        for (const Layout& layoutB : kLayouts)
        {
            for (const KindPair& kinds : kKindPairs)
            {
                // a and b are both of the first kind, so only that kind must hold both layouts;
                // the second kind is the result's, which is expected to become Grayscale 8, a
                // layout each kind holds.
                if (!holds(kinds.first, layoutA) || !holds(kinds.first, layoutB))
                {
                    continue;
                }
                SCOPED_TRACE(std::string(layoutA.name) + " and " + layoutB.name + ", " + pairName(kinds));
                std::unique_ptr<qelImage> a = makeImage(kinds.first);
                std::unique_ptr<qelImage> b = makeImage(kinds.first);
                std::unique_ptr<qelImage> result = makeImage(kinds.second);
                paint(*a, layoutA, 4, 3, 21);
                paint(*b, layoutB, 4, 3, 22);
                // 1x1 at 32 bits, so size, mode and bits after diff all show whether the result
                // was re-created.
                ASSERT_TRUE(result->create(Mode::Rgb, 32, 1, 1));

                ASSERT_TRUE(manager().diff(*a, *b, *result));

                EXPECT_EQ(4u, result->getWidth());
                EXPECT_EQ(3u, result->getHeight());
                EXPECT_EQ(Mode::Grayscale, result->getMode().getValue());
                EXPECT_EQ(8, result->getBitsPerPixel());
                const Pixels pixelsA = pixelsOf(*a);
                const Pixels pixelsB = pixelsOf(*b);
                Pixels expected;
                for (size_t i = 0; i < pixelsA.size(); ++i)
                {
                    expected.push_back(
                        packed(gray(static_cast<unsigned char>(std::abs(levelOf(pixelsA[i]) - levelOf(pixelsB[i]))))));
                }
                EXPECT_EQ(expected, pixelsOf(*result));
            }
        }
    }
}

TEST(ImageOperations, DiffOfAnImageWithItselfIsBlack)
{
    for (const KindPair& kinds : kKindPairs)
    {
        SCOPED_TRACE(pairName(kinds));
        std::unique_ptr<qelImage> a = makeImage(kinds.first);
        std::unique_ptr<qelImage> result = makeImage(kinds.second);
        paint(*a, kRgb24, 3, 2, 4);
        // The same image as both operands must give level 0 in all six pixels.
        ASSERT_TRUE(manager().diff(*a, *a, *result));
        EXPECT_EQ(Pixels(6, packed(gray(0))), pixelsOf(*result));
    }
}

TEST(ImageOperations, DiffOfOtherSizesFailsAndLeavesTheResult)
{
    struct Case
    {
        uint32 widthA, heightA, widthB, heightB;
    };
    // 3x2 against 2x3 (same count, other shape), against another width, against another height,
    // and an empty image against 1x1.
    const Case cases[] = {{3, 2, 2, 3}, {3, 2, 4, 2}, {3, 2, 3, 1}, {0, 0, 1, 1}};
    for (const Case& c : cases)
    {
        for (const KindPair& kinds : kKindPairs)
        {
            SCOPED_TRACE(std::to_string(c.widthA) + "x" + std::to_string(c.heightA) + " and " +
                         std::to_string(c.widthB) + "x" + std::to_string(c.heightB) + ", " + pairName(kinds));
            std::unique_ptr<qelImage> a = makeImage(kinds.first);
            std::unique_ptr<qelImage> b = makeImage(kinds.first);
            std::unique_ptr<qelImage> result = makeImage(kinds.second);
            // A 0x0 case goes through paint too, since create accepts a zero size (see the
            // randomize test below).
            paint(*a, kRgb24, c.widthA, c.heightA, 1);
            paint(*b, kRgb24, c.widthB, c.heightB, 2);
            // The result starts 2x2 at 32 bits, so a failed diff that re-created or wrote it would
            // change bits per pixel or colours.
            paint(*result, kRgb32, 2, 2, 3);
            const Pixels before = pixelsOf(*result);
            EXPECT_FALSE(manager().diff(*a, *b, *result));
            EXPECT_EQ(32, result->getBitsPerPixel());
            EXPECT_EQ(before, pixelsOf(*result));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// replace and negative

TEST(ImageOperations, ReplaceMatchesAllFourComponents)
{
    struct Case
    {
        const char* name;
        Layout layout;
        qelColor from;
        std::vector<bool> replaced; // per pixel of the row below
    };
    // The row written: opaque red, transparent red, opaque red, blue.
    const Case cases[] = {
        {"opaque red at 32 bits", kRgb32, qelColor(255, 0, 0, 255), {true, false, true, false}},
        {"transparent red at 32 bits", kRgb32, qelColor(255, 0, 0, 0), {false, true, false, false}},
        {"transparent red at 24 bits reads opaque", kRgb24, qelColor(255, 0, 0, 0), {false, false, false, false}},
        {"opaque red at 24 bits", kRgb24, qelColor(255, 0, 0, 255), {true, true, true, false}},
        {"a colour not there", kRgb32, qelColor(1, 2, 3, 4), {false, false, false, false}},
    };
    // Alpha differs between the first two entries, so matching on all four components replaces
    // only exact alpha matches at 32 bits.
    const qelColor row[] = {qelColor(255, 0, 0, 255), qelColor(255, 0, 0, 0), qelColor(255, 0, 0, 255),
                            qelColor(0, 0, 255, 255)};
    // Alpha 40 marks the replacement at 32 bits; at 24 bits stored gives the opaque form the
    // layout keeps.
    const qelColor to(10, 20, 30, 40);
    for (const Case& c : cases)
    {
        for (Kind kind : kKinds)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + kindName(kind));
            std::unique_ptr<qelImage> image = makeImage(kind);
            ASSERT_TRUE(image->create(c.layout.mode, c.layout.bits, 4, 1));
            for (uint32 x = 0; x < 4; ++x)
            {
                // At 24 bits the transparent red is stored opaque, which is why the 24-bit
                // opaque-red case expects three pixels replaced.
                image->setColor(x, 0, row[x]);
            }
            const Pixels before = pixelsOf(*image);
            EXPECT_TRUE(manager().replace(c.from, to, *image));
            const Pixels after = pixelsOf(*image);
            for (uint32 x = 0; x < 4; ++x)
            {
                SCOPED_TRACE("pixel " + std::to_string(x));
                // A replaced pixel must read as the replacement colour stored in the layout, any
                // other must keep its colour from before.
                EXPECT_EQ(c.replaced[x] ? stored(c.layout, to) : before[x], after[x]);
            }
        }
    }
}

TEST(ImageOperations, ReplaceOnAnEmptyImageIsTrue)
{
    for (Kind kind : kKinds)
    {
        SCOPED_TRACE(kindName(kind));
        std::unique_ptr<qelImage> image = makeImage(kind);
        // An empty image has nothing to match, and the answer must still be true for every kind.
        EXPECT_TRUE(manager().replace(qelColor(), gray(1), *image));
    }
}

TEST(ImageOperations, NegativeComplementsEveryPixelAndMakesItOpaque)
{
    for (const Layout& layout : kLayouts)
    {
        for (Kind kind : kKinds)
        {
            if (!holds(kind, layout))
            {
                continue;
            }
            SCOPED_TRACE(std::string(layout.name) + ", " + kindName(kind));
            std::unique_ptr<qelImage> image = makeImage(kind);
            paint(*image, layout, 7, 5, 31);
            const Pixels before = pixelsOf(*image);
            EXPECT_TRUE(manager().negative(*image));
            Pixels expected;
            for (uint32 color : before)
            {
                // Each colour's negative passed through stored, so a 24-bit layout compares
                // against the negative as it would keep it, and a 16-bit layout with its low bits
                // dropped.
                expected.push_back(stored(layout, qelColor(color).getNegative()));
            }
            EXPECT_EQ(expected, pixelsOf(*image));
            // negative must keep the depth rather than re-create the image in another layout.
            EXPECT_EQ(layout.bits, image->getBitsPerPixel());
        }
    }
}

TEST(ImageOperations, NegativeOfAnEmptyImageIsTrue)
{
    for (Kind kind : kKinds)
    {
        SCOPED_TRACE(kindName(kind));
        std::unique_ptr<qelImage> image = makeImage(kind);
        // No pixels to change is still success for every kind.
        EXPECT_TRUE(manager().negative(*image));
    }
}

// ---------------------------------------------------------------------------------------------
// rotate

// Where pixel (x, y) of a width x height image goes when turned clockwise.
void turnedPlace(uint32 angle, uint32 width, uint32 height, uint32 x, uint32 y, uint32& outX, uint32& outY)
{
    // With width 5 and height 3, pixel (0, 0) goes to (2, 0) at 90, to (4, 2) at 180 and to (0, 4)
    // at 270; any angle other than 90 or 180 takes the 270 formula.
    switch (angle)
    {
    case 90:
        outX = height - 1 - y;
        outY = x;
        break;
    case 180:
        outX = width - 1 - x;
        outY = height - 1 - y;
        break;
    default:
        outX = y;
        outY = width - 1 - x;
        break;
    }
}

TEST(ImageOperations, RotateTurnsClockwise)
{
    const uint32 angles[] = {90, 180, 270};
    for (const Layout& layout : kLayouts)
    {
        for (uint32 angle : angles)
        {
            for (Kind kind : kKinds)
            {
                if (!holds(kind, layout))
                {
                    continue;
                }
                SCOPED_TRACE(std::string(layout.name) + ", " + std::to_string(angle) + ", " + kindName(kind));
                const uint32 width = 5;
                const uint32 height = 3;
                std::unique_ptr<qelImage> image = makeImage(kind);
                // The angle doubles as the seed, so the three angles see different pixels.
                paint(*image, layout, width, height, angle);
                const Pixels before = pixelsOf(*image);

                ASSERT_TRUE(manager().rotate(*image, angle));

                // A quarter turn swaps width and height; a half turn keeps them.
                const uint32 newWidth = angle == 180 ? width : height;
                const uint32 newHeight = angle == 180 ? height : width;
                // ASSERT here because the indexing below uses newWidth; a wrong size would put the
                // expectation out of line.
                ASSERT_EQ(newWidth, image->getWidth());
                ASSERT_EQ(newHeight, image->getHeight());
                EXPECT_EQ(layout.mode, image->getMode().getValue());
                EXPECT_EQ(layout.bits, image->getBitsPerPixel());
                Pixels expected(before.size());
                for (uint32 y = 0; y < height; ++y)
                {
                    for (uint32 x = 0; x < width; ++x)
                    {
                        uint32 outX = 0;
                        uint32 outY = 0;
                        turnedPlace(angle, width, height, x, y, outX, outY);
                        // The placement index uses the new width, e.g. 3 after a quarter turn of a
                        // 5x3 image.
                        expected[outY * newWidth + outX] = before[y * width + x];
                    }
                }
                EXPECT_EQ(expected, pixelsOf(*image));
            }
        }
    }
}

TEST(ImageOperations, RotateBy90ThenBy270RestoresTheImage)
{
    // Non-square, single-row, single-column, one-pixel and square sizes.
    const uint32 sizes[][2] = {{5, 3}, {1, 4}, {4, 1}, {1, 1}, {6, 6}};
    for (const auto& size : sizes)
    {
        for (Kind kind : kKinds)
        {
            SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + ", " + kindName(kind));
            std::unique_ptr<qelImage> image = makeImage(kind);
            paint(*image, kRgb32, size[0], size[1], 3);
            const Pixels before = pixelsOf(*image);
            ASSERT_TRUE(manager().rotate(*image, 90));
            EXPECT_EQ(size[1], image->getWidth());
            ASSERT_TRUE(manager().rotate(*image, 270));
            EXPECT_EQ(size[0], image->getWidth());
            EXPECT_EQ(size[1], image->getHeight());
            // 90 then 270 must restore size and colours exactly, so no turn may lose a bit of a
            // 32-bit pixel.
            EXPECT_EQ(before, pixelsOf(*image));
            // Four quarter turns and two half turns come back too.
            for (int i = 0; i < 4; ++i)
            {
                ASSERT_TRUE(manager().rotate(*image, 90));
            }
            ASSERT_TRUE(manager().rotate(*image, 180));
            ASSERT_TRUE(manager().rotate(*image, 180));
            EXPECT_EQ(before, pixelsOf(*image));
        }
    }
}

TEST(ImageOperations, RotateOfAThreeByTwoImage)
{
    // 0 1 2        3 0
    // 3 4 5   ->   4 1
    //              5 2
    for (Kind kind : kKinds)
    {
        SCOPED_TRACE(kindName(kind));
        std::unique_ptr<qelImage> image = makeImage(kind);
        ASSERT_TRUE(image->create(Mode::Grayscale, 8, 3, 2));
        for (uint32 i = 0; i < 6; ++i)
        {
            // i % 3 and i / 3 lay levels 0 to 5 row by row over the 3x2 image drawn above.
            image->setColor(i % 3, i / 3, gray(static_cast<unsigned char>(i)));
        }
        ASSERT_TRUE(manager().rotate(*image, 90));
        ASSERT_EQ(2u, image->getWidth());
        ASSERT_EQ(3u, image->getHeight());
        const Pixels expected = {packed(gray(3)), packed(gray(0)), packed(gray(4)),
                                 packed(gray(1)), packed(gray(5)), packed(gray(2))};
        EXPECT_EQ(expected, pixelsOf(*image));
    }
}

TEST(ImageOperations, RotateByOtherAnglesOrOfAnEmptyImage)
{
    struct Case
    {
        uint32 angle;
        uint32 width, height;
        bool result;
    };
    // Only 0 and 360 give true on a loaded image; 0 on an empty image gives true too, while a
    // quarter or half turn of an image with a zero side gives false.
    const Case cases[] = {
        {0, 4, 3, true},    {360, 4, 3, true},         {45, 4, 3, false},         {1, 4, 3, false},
        {89, 4, 3, false},  {91, 4, 3, false},         {359, 4, 3, false},        {450, 4, 3, false},
        {720, 4, 3, false}, {0xFFFFFFFF, 4, 3, false}, {0xFFFFFFA6, 4, 3, false}, {90, 0, 3, false},
        {180, 4, 0, false}, {270, 0, 0, false},        {0, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        for (Kind kind : kKinds)
        {
            SCOPED_TRACE(std::to_string(c.angle) + " on " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                         ", " + kindName(kind));
            std::unique_ptr<qelImage> image = makeImage(kind);
            // Zero sizes go through paint too, so every case starts from create.
            paint(*image, kRgb24, c.width, c.height, 8);
            // A planar image without pixels is 0 x 0.
            const uint32 width = image->getWidth();
            const uint32 height = image->getHeight();
            const Pixels before = pixelsOf(*image);
            // Whatever the answer, the image must come back unchanged: for 0 and 360 nothing
            // turns, for the rest the call is refused.
            EXPECT_EQ(c.result, manager().rotate(*image, c.angle));
            EXPECT_EQ(width, image->getWidth());
            EXPECT_EQ(height, image->getHeight());
            EXPECT_EQ(before, pixelsOf(*image));
        }
    }
}

TEST(ImageOperations, RotateMatchesAPlainLoopOnEveryShape)
{
    const uint32 angles[] = {90, 180, 270};
    for (const Layout& layout : kLayouts)
    {
        for (const auto& shape : kShapes)
        {
            for (uint32 angle : angles)
            {
                for (Kind kind : kNativeKinds)
                {
                    const uint32 width = shape[0];
                    const uint32 height = shape[1];
                    SCOPED_TRACE(std::string(layout.name) + ", " + shapeName(width, height) + ", " +
                                 std::to_string(angle) + ", " + kindName(kind));
                    std::unique_ptr<qelNativeImage> image = makeNative(kind);
                    // The seed mixes shape and angle so that every combination sees different
                    // bytes.
                    randomBytes(*image, layout, width, height, width * 1000 + height + angle);
                    // Raw bytes, so the check also covers the alpha byte and 16-bit pixels that
                    // colours would not show directly.
                    const std::vector<uint8> before = bytesOfImage(*image);

                    ASSERT_TRUE(manager().rotate(*image, angle));

                    // Each pixel's bytes, one at a time, to where the geometry library puts it.
                    const uint32 newWidth = angle == 180 ? width : height;
                    // 1 to 4 bytes; each pixel is moved as a unit of this many bytes.
                    const size_t bytesPerPixel = layout.bits / 8u;
                    std::vector<uint8> expected(before.size());
                    for (uint32 y = 0; y < height; ++y)
                    {
                        for (uint32 x = 0; x < width; ++x)
                        {
                            uint32 outX = 0;
                            uint32 outY = 0;
                            // qelMathUtils::rotatePoint gives the destination, with the angle cast
                            // to sint32; an ASSERT stops the test if it refuses a point.
                            ASSERT_TRUE(
                                qelMathUtils::rotatePoint(width, height, static_cast<sint32>(angle), x, y, outX, outY));
                            // Moves each pixel's bytes as a block, so the check holds for any byte
                            // order inside a pixel, 16-bit words included.
                            std::memcpy(&expected[(static_cast<size_t>(outY) * newWidth + outX) * bytesPerPixel],
                                        &before[(static_cast<size_t>(y) * width + x) * bytesPerPixel], bytesPerPixel);
                        }
                    }
                    ASSERT_EQ(newWidth, image->getWidth());
                    ASSERT_EQ(angle == 180 ? height : width, image->getHeight());
                    EXPECT_EQ(layout.bits, image->getBitsPerPixel());
                    // The whole buffer must match, not just the colours read back.
                    EXPECT_TRUE(expected == bytesOfImage(*image));
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// flip

TEST(ImageOperations, FlipMirrorsAndTwiceRestores)
{
    // Sizes with an odd side, a square, one pixel, one row and one column, so the middle row or
    // column that stays put is also checked.
    const uint32 sizes[][2] = {{5, 3}, {4, 4}, {1, 1}, {6, 1}, {1, 5}, {2, 7}};
    const FlipDirection directions[] = {FlipDirection::Horizontal, FlipDirection::Vertical};
    for (const Layout& layout : kLayouts)
    {
        for (const auto& size : sizes)
        {
            for (const FlipDirection& direction : directions)
            {
                for (Kind kind : kKinds)
                {
                    if (!holds(kind, layout))
                    {
                        continue;
                    }
                    SCOPED_TRACE(std::string(layout.name) + ", " + std::to_string(size[0]) + "x" +
                                 std::to_string(size[1]) + ", " + direction.toString() + ", " + kindName(kind));
                    const uint32 width = size[0];
                    const uint32 height = size[1];
                    std::unique_ptr<qelImage> image = makeImage(kind);
                    // The seed differs by size, so no two sizes share a picture.
                    paint(*image, layout, width, height, width * 16 + height);
                    const Pixels before = pixelsOf(*image);

                    ASSERT_TRUE(manager().flip(direction, *image));

                    Pixels expected(before.size());
                    for (uint32 y = 0; y < height; ++y)
                    {
                        for (uint32 x = 0; x < width; ++x)
                        {
                            // Vertical keeps x and mirrors y, horizontal mirrors x and keeps y,
                            // e.g. on 5x3 horizontal, (0, 1) takes its colour from (4, 1).
                            const bool vertical = direction == FlipDirection::Vertical;
                            const uint32 fromX = vertical ? x : width - 1 - x;
                            const uint32 fromY = vertical ? height - 1 - y : y;
                            expected[y * width + x] = before[fromY * width + fromX];
                        }
                    }
                    EXPECT_EQ(expected, pixelsOf(*image));
                    // The same flip again must give back the original, since a mirror is its own
                    // inverse.
                    ASSERT_TRUE(manager().flip(direction, *image));
                    EXPECT_EQ(before, pixelsOf(*image));
                }
            }
        }
    }
}

TEST(ImageOperations, FlipMatchesAPlainLoopOnEveryShape)
{
    const FlipDirection directions[] = {FlipDirection::Horizontal, FlipDirection::Vertical};
    for (const Layout& layout : kLayouts)
    {
        for (const auto& shape : kShapes)
        {
            for (const FlipDirection& direction : directions)
            {
                for (Kind kind : kNativeKinds)
                {
                    const uint32 width = shape[0];
                    const uint32 height = shape[1];
                    SCOPED_TRACE(std::string(layout.name) + ", " + shapeName(width, height) + ", " +
                                 direction.toString() + ", " + kindName(kind));
                    std::unique_ptr<qelNativeImage> image = makeNative(kind);
                    randomBytes(*image, layout, width, height, width * 1000 + height);
                    const std::vector<uint8> before = bytesOfImage(*image);

                    ASSERT_TRUE(manager().flip(direction, *image));

                    const bool vertical = direction == FlipDirection::Vertical;
                    const size_t bytesPerPixel = layout.bits / 8u;
                    std::vector<uint8> expected(before.size());
                    for (uint32 y = 0; y < height; ++y)
                    {
                        for (uint32 x = 0; x < width; ++x)
                        {
                            // Where source pixel (x, y) lands; because the mirror is its own
                            // inverse these are the same formulas as the from-coordinates in the
                            // previous test.
                            const uint32 toX = vertical ? x : width - 1 - x;
                            const uint32 toY = vertical ? height - 1 - y : y;
                            std::memcpy(&expected[(static_cast<size_t>(toY) * width + toX) * bytesPerPixel],
                                        &before[(static_cast<size_t>(y) * width + x) * bytesPerPixel], bytesPerPixel);
                        }
                    }
                    // Compared with == to keep a failure from printing both buffers.
                    EXPECT_TRUE(expected == bytesOfImage(*image));
                }
            }
        }
    }
}

TEST(ImageOperations, FlipRefusesAnUnknownDirection)
{
    // Values outside the two known directions, on both sides of them.
    const int values[] = {2, -1, 1000};
    for (int value : values)
    {
        for (Kind kind : kKinds)
        {
            SCOPED_TRACE(std::to_string(value) + ", " + kindName(kind));
            std::unique_ptr<qelImage> image = makeImage(kind);
            paint(*image, kRgb24, 3, 3, 5);
            const Pixels before = pixelsOf(*image);
            // The direction is built straight from the int, so the manager sees a value it does
            // not know.
            EXPECT_FALSE(manager().flip(FlipDirection(value), *image));
            EXPECT_EQ(before, pixelsOf(*image));
            std::unique_ptr<qelImage> empty = makeImage(kind);
            // An unknown direction fails even on an empty image, while a known one on an empty
            // image returns true in the next test.
            EXPECT_FALSE(manager().flip(FlipDirection(value), *empty));
        }
    }
}

TEST(ImageOperations, FlipOfAnEmptyImageIsTrue)
{
    for (Kind kind : kKinds)
    {
        SCOPED_TRACE(kindName(kind));
        std::unique_ptr<qelImage> image = makeImage(kind);
        EXPECT_TRUE(manager().flip(FlipDirection::Horizontal, *image));
        EXPECT_TRUE(manager().flip(FlipDirection::Vertical, *image));
    }
}

// ---------------------------------------------------------------------------------------------
// subImage

TEST(ImageOperations, SubImageCutsTheRectangleThatFits)
{
    struct Case
    {
        uint32 x, y, width, height;
        bool result;
        uint32 cutWidth, cutHeight;
    };
    // The cut is clipped to the 4x4 source, e.g. (3, 3, 5, 5) gives 1x1 and (2, 1, max, 1) gives
    // 2x1; an origin off the image or a zero width or height gives false.
    const Case cases[] = {
        {0, 0, 4, 4, true, 4, 4},           {1, 2, 2, 1, true, 2, 1},
        {3, 3, 5, 5, true, 1, 1},           {0, 0, 0xFFFFFFFF, 0xFFFFFFFF, true, 4, 4},
        {2, 1, 0xFFFFFFFF, 1, true, 2, 1},  {0, 3, 4, 1, true, 4, 1},
        {4, 0, 1, 1, false, 0, 0},          {0, 4, 1, 1, false, 0, 0},
        {0xFFFFFFFF, 0, 1, 1, false, 0, 0}, {1, 1, 0, 2, false, 0, 0},
        {1, 1, 2, 0, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        for (const Layout& layout : kLayouts)
        {
            for (const KindPair& kinds : kKindPairs)
            {
                if (!holds(kinds, layout))
                {
                    continue;
                }
                SCOPED_TRACE("at " + std::to_string(c.x) + "," + std::to_string(c.y) + " size " +
                             std::to_string(c.width) + "x" + std::to_string(c.height) + ", " + layout.name + ", " +
                             pairName(kinds));
                std::unique_ptr<qelImage> source = makeImage(kinds.first);
                std::unique_ptr<qelImage> target = makeImage(kinds.second);
                paint(*source, layout, 4, 4, 13);
                // The target starts 2x3 at 32 bits, so a refused cut that re-created it would show
                // in width or pixels.
                paint(*target, kRgb32, 2, 3, 14);
                const Pixels sourcePixels = pixelsOf(*source);
                const Pixels targetBefore = pixelsOf(*target);

                // ASSERT_EQ ends the whole test on a wrong answer, since the checks below depend
                // on it.
                ASSERT_EQ(c.result, manager().subImage(*source, c.x, c.y, c.width, c.height, *target));

                if (!c.result)
                {
                    EXPECT_EQ(2u, target->getWidth());
                    EXPECT_EQ(targetBefore, pixelsOf(*target));
                    continue;
                }
                ASSERT_EQ(c.cutWidth, target->getWidth());
                ASSERT_EQ(c.cutHeight, target->getHeight());
                // The cut keeps the source's depth, not the target's 32 bits.
                EXPECT_EQ(layout.bits, target->getBitsPerPixel());
                Pixels expected;
                for (uint32 i = 0; i < c.cutHeight; ++i)
                {
                    for (uint32 j = 0; j < c.cutWidth; ++j)
                    {
                        // Row-major index into the 4-wide source, e.g. case (1, 2, 2, 1) reads
                        // indexes 9 and 10.
                        expected.push_back(sourcePixels[(c.y + i) * 4 + c.x + j]);
                    }
                }
                EXPECT_EQ(expected, pixelsOf(*target));
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// pasteImage

TEST(ImageOperations, PasteImageSetsThePixelsThatLand)
{
    struct Case
    {
        uint32 x, y;
    };
    // The sums x + j and y + i wrap in 32 bits, so a "negative" origin lands the rest of the image.
    const Case cases[] = {{0, 0},          {3, 3},          {1, 2},          {4, 0},
                          {0, 4},          {0xFFFFFFFF, 0}, {0, 0xFFFFFFFE}, {0xFFFFFFFE, 0xFFFFFFFF},
                          {0xFFFFFFFD, 0}, {100, 100}};
    // No 16-bit target, so every kind pair can take every layout without a holds check.
    const Layout targetLayouts[] = {kGray8, kRgb24, kRgb32};
    for (const Case& c : cases)
    {
        for (const Layout& layout : targetLayouts)
        {
            for (const KindPair& kinds : kKindPairs)
            {
                SCOPED_TRACE("at " + std::to_string(c.x) + "," + std::to_string(c.y) + ", " + layout.name + ", " +
                             pairName(kinds));
                std::unique_ptr<qelImage> source = makeImage(kinds.first);
                std::unique_ptr<qelImage> target = makeImage(kinds.second);
                // The source is always 32-bit, so its alpha reaches each target layout and stored
                // decides what remains.
                paint(*source, kRgb32, 3, 2, 40);
                paint(*target, layout, 4, 4, 41);
                const Pixels sourcePixels = pixelsOf(*source);
                Pixels expected = pixelsOf(*target);

                // true even when nothing lands, as at (100, 100).
                EXPECT_TRUE(manager().pasteImage(*source, c.x, c.y, *target));

                for (uint32 i = 0; i < 2; ++i)
                {
                    for (uint32 j = 0; j < 3; ++j)
                    {
                        // The uint32 sums wrap, e.g. x = 0xFFFFFFFF with j = 1 gives 0, so source
                        // column 1 lands at target column 0.
                        const uint32 x = c.x + j;
                        const uint32 y = c.y + i;
                        // Only pixels landing inside the 4x4 target change; the rest keep the
                        // target's colours.
                        if (x < 4 && y < 4)
                        {
                            // i * 3 + j indexes the 3-wide source; its colour is stored as the
                            // target layout keeps it.
                            expected[y * 4 + x] = stored(layout, qelColor(sourcePixels[i * 3 + j]));
                        }
                    }
                }
                EXPECT_EQ(expected, pixelsOf(*target));
                EXPECT_EQ(layout.bits, target->getBitsPerPixel());
            }
        }
    }
}

TEST(ImageOperations, PasteOfTwoByTwoAtThreeThreeSetsOnePixel)
{
    for (const KindPair& kinds : kKindPairs)
    {
        SCOPED_TRACE(pairName(kinds));
        std::unique_ptr<qelImage> source = makeImage(kinds.first);
        std::unique_ptr<qelImage> target = makeImage(kinds.second);
        ASSERT_TRUE(source->create(Mode::Rgb, 24, 2, 2));
        source->clear(qelColor(9, 8, 7, 255));
        ASSERT_TRUE(target->create(Mode::Rgb, 24, 4, 4));
        target->clear(qelColor(0, 0, 0, 255));
        // A 2x2 at (3, 3) on 4x4 lands only source (0, 0), at target index 3 * 4 + 3 = 15.
        EXPECT_TRUE(manager().pasteImage(*source, 3, 3, *target));
        Pixels expected(16, packed(qelColor(0, 0, 0, 255)));
        expected[15] = packed(qelColor(9, 8, 7, 255));
        EXPECT_EQ(expected, pixelsOf(*target));
    }
}

TEST(ImageOperations, PasteOfAnImageIntoItself)
{
    for (Kind kind : kKinds)
    {
        SCOPED_TRACE(kindName(kind));
        std::unique_ptr<qelImage> image = makeImage(kind);
        ASSERT_TRUE(image->create(Mode::Grayscale, 8, 3, 1));
        for (uint32 x = 0; x < 3; ++x)
        {
            image->setColor(x, 0, gray(static_cast<unsigned char>(x + 1)));
        }
        // Pixels are visited from the left, so each reads the one just written.
        EXPECT_TRUE(manager().pasteImage(*image, 1, 0, *image));
        // x = 1 takes level 1 from x = 0, then x = 2 takes x = 1, already 1, so all three end at
        // level 1 instead of 1, 1, 2.
        EXPECT_EQ(Pixels(3, packed(gray(1))), pixelsOf(*image));
    }
}

// ---------------------------------------------------------------------------------------------
// randomize

TEST(ImageOperations, RandomizeFillsEveryPixel)
{
    for (Kind kind : kKinds)
    {
        SCOPED_TRACE(kindName(kind));
        std::unique_ptr<qelImage> image = makeImage(kind);
        ASSERT_TRUE(image->create(Mode::Rgb, 32, 16, 16));
        // Transparent black, so any pixel randomize skipped would read as the same single value.
        image->clear(qelColor(0, 0, 0, 0));
        EXPECT_TRUE(manager().randomize(*image));
        const Pixels pixels = pixelsOf(*image);
        const std::set<uint32> distinct(pixels.begin(), pixels.end());
        // 256 draws of 32 bits: repeats are all but impossible, a constant fill would be one value.
        EXPECT_GT(distinct.size(), 200u);
        std::set<unsigned char> alphas;
        for (uint32 color : pixels)
        {
            // The cast keeps the low byte of the packed value, which holds alpha, so this counts
            // distinct alphas and shows randomize fills alpha too.
            alphas.insert(static_cast<unsigned char>(color));
        }
        EXPECT_GT(alphas.size(), 100u);
    }
}

TEST(ImageOperations, RandomizeRefusesAnImageWithoutPixels)
{
    const uint32 sizes[][2] = {{0, 0}, {0, 5}, {5, 0}};
    for (const auto& size : sizes)
    {
        for (Kind kind : kKinds)
        {
            SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + ", " + kindName(kind));
            std::unique_ptr<qelImage> image = makeImage(kind);
            // create accepts a zero size for every kind; the refusal must come from randomize
            // itself.
            ASSERT_TRUE(image->create(Mode::Rgb, 24, size[0], size[1]));
            EXPECT_FALSE(manager().randomize(*image));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// every gray level through every operation

// A 256 x 1 image holding level x at column x, at 8 or 24 bits.
void grayRamp(qelImage& image, const Layout& layout)
{
    // One row of 256 columns, so column x can hold level x.
    ASSERT_TRUE(image.create(layout.mode, layout.bits, 256, 1));
    for (uint32 x = 0; x < 256; ++x)
    {
        image.setColor(x, 0, gray(static_cast<unsigned char>(x)));
    }
}

// The expectation for every step: level x as an opaque gray at index x.
Pixels rampPixels()
{
    Pixels pixels;
    for (uint32 x = 0; x < 256; ++x)
    {
        pixels.push_back(packed(gray(static_cast<unsigned char>(x))));
    }
    return pixels;
}

TEST(ImageOperations, EveryGrayLevelSurvivesEveryOperation)
{
    const Pixels ramp = rampPixels();
    // The source takes each of these two layouts in turn.
    const Layout grayLayouts[] = {kGray8, kRgb24};
    for (const Layout& layout : grayLayouts)
    {
        for (const KindPair& kinds : kKindPairs)
        {
            SCOPED_TRACE(std::string(layout.name) + ", " + pairName(kinds));
            std::unique_ptr<qelImage> source = makeImage(kinds.first);
            grayRamp(*source, layout);
            // The ramp must survive being stored before any operation is tried.
            ASSERT_EQ(ramp, pixelsOf(*source));

            // One target is reused across the steps below; each step first overwrites it with
            // copy, convert, diff or subImage.
            std::unique_ptr<qelImage> target = makeImage(kinds.second);
            {
                SCOPED_TRACE("copy and compare");
                ASSERT_TRUE(manager().copy(*source, *target));
                EXPECT_EQ(ramp, pixelsOf(*target));
                EXPECT_TRUE(manager().compare(*source, *target));
            }
            for (const Layout& to : kLayouts)
            {
                if (to.bits == 16)
                {
                    continue; // RGB565 has no room for every level
                }
                SCOPED_TRACE(std::string("convert to ") + to.name);
                // Each convert writes into the same target, so each must re-create it in the new
                // layout rather than keep the last.
                ASSERT_TRUE(manager().convert(*source, to.mode, to.bits, *target));
                EXPECT_EQ(ramp, pixelsOf(*target));
            }
            {
                SCOPED_TRACE("diff against black and against itself");
                // Black is of the source's kind and layout, so diff sees two equal layouts here
                // and two different ones further down.
                std::unique_ptr<qelImage> black = makeImage(kinds.first);
                ASSERT_TRUE(black->create(layout.mode, layout.bits, 256, 1));
                black->clear(gray(0));
                ASSERT_TRUE(manager().diff(*source, *black, *target));
                EXPECT_EQ(ramp, pixelsOf(*target));
                // Swapped operands must give the same ramp, since the distance goes through an
                // absolute value.
                ASSERT_TRUE(manager().diff(*black, *source, *target));
                EXPECT_EQ(ramp, pixelsOf(*target));
                std::unique_ptr<qelImage> other = makeImage(kinds.first);
                // A ramp in the other of the two gray layouts: equal levels across depths must
                // differ by zero everywhere.
                grayRamp(*other, layout.bits == 8 ? kRgb24 : kGray8);
                ASSERT_TRUE(manager().diff(*source, *other, *target));
                EXPECT_EQ(Pixels(256, packed(gray(0))), pixelsOf(*target));
            }
            {
                SCOPED_TRACE("replace");
                for (uint32 level = 0; level < 256; ++level)
                {
                    // copy restores the ramp before each replace, so replacements do not pile up.
                    ASSERT_TRUE(manager().copy(*source, *target));
                    // 255 - level never equals level, since 255 is odd, so every replacement shows
                    // as a change.
                    const qelColor to = gray(static_cast<unsigned char>(255 - level));
                    EXPECT_TRUE(manager().replace(gray(static_cast<unsigned char>(level)), to, *target));
                    Pixels expected = ramp;
                    expected[level] = packed(to);
                    EXPECT_EQ(expected, pixelsOf(*target)) << "level " << level;
                }
            }
            {
                SCOPED_TRACE("negative");
                ASSERT_TRUE(manager().copy(*source, *target));
                EXPECT_TRUE(manager().negative(*target));
                Pixels expected;
                for (uint32 x = 0; x < 256; ++x)
                {
                    expected.push_back(packed(gray(static_cast<unsigned char>(255 - x))));
                }
                EXPECT_EQ(expected, pixelsOf(*target));
            }
            {
                SCOPED_TRACE("rotate");
                ASSERT_TRUE(manager().copy(*source, *target));
                // A 256x1 row turned by 90 becomes 1x256, and read top to bottom it gives the ramp
                // in the same order.
                ASSERT_TRUE(manager().rotate(*target, 90));
                EXPECT_EQ(1u, target->getWidth());
                EXPECT_EQ(ramp, pixelsOf(*target));
                // 270 undoes the 90, then 180 reverses the single row.
                ASSERT_TRUE(manager().rotate(*target, 270));
                ASSERT_TRUE(manager().rotate(*target, 180));
                EXPECT_EQ(Pixels(ramp.rbegin(), ramp.rend()), pixelsOf(*target));
            }
            {
                SCOPED_TRACE("flip");
                ASSERT_TRUE(manager().copy(*source, *target));
                ASSERT_TRUE(manager().flip(FlipDirection::Horizontal, *target));
                EXPECT_EQ(Pixels(ramp.rbegin(), ramp.rend()), pixelsOf(*target));
                ASSERT_TRUE(manager().flip(FlipDirection::Horizontal, *target));
                // The horizontal flip is undone first; a vertical flip of a one-row image changes
                // nothing.
                ASSERT_TRUE(manager().flip(FlipDirection::Vertical, *target));
                EXPECT_EQ(ramp, pixelsOf(*target));
            }
            {
                SCOPED_TRACE("subImage and pasteImage");
                ASSERT_TRUE(manager().subImage(*source, 0, 0, 256, 1, *target));
                EXPECT_EQ(ramp, pixelsOf(*target));
                // Width 256 from x = 100 is clipped to the 156 pixels that remain.
                ASSERT_TRUE(manager().subImage(*source, 100, 0, 256, 1, *target));
                EXPECT_EQ(Pixels(ramp.begin() + 100, ramp.end()), pixelsOf(*target));
                // A fresh target in the source's layout, cleared to black, so the paste at (0, 0)
                // must overwrite all 256 pixels.
                ASSERT_TRUE(target->create(layout.mode, layout.bits, 256, 1));
                target->clear(gray(0));
                EXPECT_TRUE(manager().pasteImage(*source, 0, 0, *target));
                EXPECT_EQ(ramp, pixelsOf(*target));
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// a refused create

TEST(ImageOperations, ARefusedCreateIsAFailure)
{
    struct Case
    {
        const char* name;
        // The rotate cases ignore the source and act on the target alone.
        std::function<bool(const qelImage& source, qelImage& target)> run;
    };
    // Each case needs the target re-created: a copy or conversion, a diff result, a cut, or a
    // rotation.
    const Case cases[] = {
        {"copy", [](const qelImage& s, qelImage& t) { return manager().copy(s, t); }},
        {"convert to 16 bits", [](const qelImage& s, qelImage& t) { return manager().convert(s, Mode::Rgb, 16, t); }},
        {"convert to Indexed",
         [](const qelImage& s, qelImage& t) { return manager().convert(s, Mode::Indexed, 24, t); }},
        {"diff", [](const qelImage& s, qelImage& t) { return manager().diff(s, s, t); }},
        {"subImage", [](const qelImage& s, qelImage& t) { return manager().subImage(s, 0, 0, 5, 3, t); }},
        {"rotate by 180", [](const qelImage&, qelImage& t) { return manager().rotate(t, 180); }},
        {"rotate by 90", [](const qelImage&, qelImage& t) { return manager().rotate(t, 90); }},
    };
    for (const Case& c : cases)
    {
        for (Kind kind : kKinds)
        {
            SCOPED_TRACE(std::string(c.name) + ", source " + kindName(kind));
            std::unique_ptr<qelImage> source = makeImage(kind);
            paint(*source, kRgb24, 5, 3, 50);
            // The target already has the source's size and layout, so only create's answer tells.
            RefusingImage target;
            // The target gets real 5x3 pixels through the base create before the refusing override
            // is put to the test.
            ASSERT_TRUE(target.createForReal(Mode::Rgb, 24, 5, 3));
            target.clear(qelColor(1, 2, 3, 255));
            const Pixels before = pixelsOf(target);
            EXPECT_FALSE(c.run(*source, target));
            // Besides false, the pixels must be as before, so nothing may be written after the
            // refused create.
            EXPECT_EQ(before, pixelsOf(target));
        }
    }
}

TEST(ImageOperations, APlanarTargetWithoutTheLayoutFails)
{
    struct Case
    {
        const char* name;
        // The layout the source is painted in, which sometimes is one a planar target cannot take.
        Layout source;
        std::function<bool(const qelImage& source, qelImage& target)> run;
    };
    // A planar image has no 16-bit or Indexed layout: its create refuses and keeps the old one.
    const Case cases[] = {
        {"convert to 16 bits", kRgb24,
         [](const qelImage& s, qelImage& t) { return manager().convert(s, Mode::Rgb, 16, t); }},
        {"convert to Indexed", kRgb24,
         [](const qelImage& s, qelImage& t) { return manager().convert(s, Mode::Indexed, 24, t); }},
        {"copy of a 16-bit image", kRgb16, [](const qelImage& s, qelImage& t) { return manager().copy(s, t); }},
        {"copy of an Indexed image",
         {Mode::Indexed, 24, "Indexed 24"},
         [](const qelImage& s, qelImage& t) { return manager().copy(s, t); }},
        {"subImage of a 16-bit image", kRgb16,
         [](const qelImage& s, qelImage& t) { return manager().subImage(s, 0, 0, 5, 3, t); }},
    };
    // Native and derived only: a planar source could not be painted in the 16-bit and Indexed
    // layouts these cases use.
    const Kind sourceKinds[] = {Kind::Native, Kind::Derived};
    for (const Case& c : cases)
    {
        for (Kind kind : sourceKinds)
        {
            SCOPED_TRACE(std::string(c.name) + ", source " + kindName(kind));
            std::unique_ptr<qelImage> source = makeImage(kind);
            paint(*source, c.source, 5, 3, 51);
            qelRawImage target;
            // A 24-bit layout the planar target does hold, so a failure that kept the old layout
            // shows as 24 bits below.
            ASSERT_TRUE(target.create(Mode::Rgb, 24, 5, 3));
            target.clear(qelColor(1, 2, 3, 255));
            const Pixels before = pixelsOf(target);
            EXPECT_FALSE(c.run(*source, target));
            // The refused create must leave the target's own layout in place.
            EXPECT_EQ(24, target.getBitsPerPixel());
            EXPECT_EQ(before, pixelsOf(target));
        }
    }
}

TEST(ImageOperations, RotateRecreatesAPlanarImageInItsModesOrder)
{
    struct Case
    {
        ComponentOrder::Enum order;
        ComponentOrder::Enum rotated;
    };
    // Bgr comes back as Rgb and Bgra as Rgba; Rgb, Rgba and Grayscale are expected to stay as they
    // were.
    const Case cases[] = {
        {ComponentOrder::Rgb, ComponentOrder::Rgb},
        {ComponentOrder::Bgr, ComponentOrder::Rgb},
        {ComponentOrder::Rgba, ComponentOrder::Rgba},
        {ComponentOrder::Bgra, ComponentOrder::Rgba},
        {ComponentOrder::Grayscale, ComponentOrder::Grayscale},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(ComponentOrder(c.order).toString());
        qelRawImage image;
        // createRaw's return value is not checked; the pixel comparison below would expose a
        // failed create.
        image.createRaw(FileOrientation::top_to_bottom, c.order, 3, 2);
        // Seeded from the order's enum value, so each case has different but repeatable colours.
        std::mt19937 random(static_cast<uint32>(c.order));
        for (uint32 i = 0; i < 6; ++i)
        {
            image.setColor(i % 3, i / 3, qelColor(static_cast<uint32>(random())));
        }
        const Pixels before = pixelsOf(image);
        ASSERT_TRUE(manager().rotate(image, 180));
        EXPECT_EQ(c.rotated, image.getComponentOrder().getValue());
        // On 3x2 a half turn moves index y * 3 + x to 5 - (y * 3 + x), which reverses the list.
        EXPECT_EQ(Pixels(before.rbegin(), before.rend()), pixelsOf(image));
    }
}

// ---------------------------------------------------------------------------------------------
// ImageMagick as an independent reference

std::string sizeText(uint32 width, uint32 height)
{
    // ImageMagick's WIDTHxHEIGHT form, e.g. 3x2.
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string offsetText(uint32 value)
{
    // Read as signed 32-bit so a wrapped origin prints negative, e.g. 0xFFFFFFFF gives "-1" while
    // 2 gives "+2"; std::to_string supplies the minus sign.
    const int32_t signedValue = static_cast<int32_t>(value);
    return (signedValue < 0 ? "" : "+") + std::to_string(signedValue);
}

class ImageOperationsMagick : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qeltest::imageMagickInstalled())
        {
            // GTEST_SKIP in SetUp skips the test body, so these tests pass quietly where
            // ImageMagick is absent.
            GTEST_SKIP() << "ImageMagick's convert is not installed";
        }
        // The temporary directory must exist before input writes files into it.
        ASSERT_FALSE(mDir.path().empty());
    }

    // Writes the 24-bit image's bytes as a raw rgb file and returns its ImageMagick input name.
    std::string input(const qelNativeImage& image, const std::string& name)
    {
        const std::string path = mDir.file(name);
        EXPECT_TRUE(qeltest::writeFile(path, qeltest::bytesOf(image)));
        // The "rgb:" prefix tells ImageMagick the file is headerless raw RGB, so the caller must
        // give -size and -depth before it, as every test does.
        return "rgb:" + path;
    }

    // ImageMagick's result as raw rgb bytes.
    qeltest::Bytes magick(std::vector<std::string> arguments)
    {
        // Appended last so the result goes to standard output ("rgb:-") as raw 8-bit RGB,
        // comparable byte for byte with a 24-bit native buffer.
        arguments.push_back("-depth");
        arguments.push_back("8");
        arguments.push_back("rgb:-");
        std::string output;
        // EXPECT, not ASSERT, so a failed run still returns its output and the comparison that
        // follows reports the mismatch.
        EXPECT_TRUE(qeltest::runConvert(arguments, output));
        return qeltest::Bytes(output.begin(), output.end());
    }

    // One directory per test; input files of the same name are overwritten by each loop pass.
    qeltest::TempDir mDir;
};

// A random 24-bit native image and the same pixels in the derived kind (planar copies are made with copy).
void randomPair(uint32 width, uint32 height, uint32 seed, qelNativeImage& native, DerivedImage& derived)
{
    // The native image gets random colours through paint, and the derived one the same buffer.
    paint(native, kRgb24, width, height, seed);
    ASSERT_TRUE(derived.create(Mode::Rgb, 24, width, height));
    // Copies the bytes rather than painting again; the copy takes the native buffer's size, so
    // both buffers must be the same size, as the same layout and size in both creates make them.
    std::memcpy(derived.getImageBuffer().getBuffer(), native.getImageBuffer().getBuffer(),
                native.getImageBuffer().getSize());
}

TEST_F(ImageOperationsMagick, RotateAsMinusRotate)
{
    const uint32 angles[] = {90, 180, 270};
    for (uint32 angle : angles)
    {
        SCOPED_TRACE(angle);
        qelNativeImage native;
        DerivedImage derived;
        randomPair(7, 5, angle, native, derived);
        // ImageMagick's -rotate turns clockwise for a positive angle, the same sense as the
        // manager's rotate.
        const qeltest::Bytes expected =
            magick({"-size", "7x5", "-depth", "8", input(native, "in.rgb"), "-rotate", std::to_string(angle)});
        qelRawImage planar;
        // The planar copy is taken before the native image is rotated, so all three start from the
        // same pixels.
        ASSERT_TRUE(manager().copy(native, planar));
        ASSERT_TRUE(manager().rotate(native, angle));
        ASSERT_TRUE(manager().rotate(derived, angle));
        ASSERT_TRUE(manager().rotate(planar, angle));
        EXPECT_EQ(expected, qeltest::bytesOf(native));
        EXPECT_EQ(expected, qeltest::bytesOf(derived));
        // A planar image has no native buffer, so it is compared with the native result through
        // colours.
        EXPECT_EQ(pixelsOf(native), pixelsOf(planar));
    }
}

TEST_F(ImageOperationsMagick, FlipAsMinusFlipAndMinusFlop)
{
    struct Case
    {
        FlipDirection direction;
        const char* option;
    };
    // ImageMagick's -flip mirrors top to bottom and -flop left to right, matching Vertical and
    // Horizontal.
    const Case cases[] = {{FlipDirection::Vertical, "-flip"}, {FlipDirection::Horizontal, "-flop"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.option);
        qelNativeImage native;
        DerivedImage derived;
        randomPair(6, 5, 3, native, derived);
        const qeltest::Bytes expected = magick({"-size", "6x5", "-depth", "8", input(native, "in.rgb"), c.option});
        qelRawImage planar;
        ASSERT_TRUE(manager().copy(native, planar));
        ASSERT_TRUE(manager().flip(c.direction, native));
        ASSERT_TRUE(manager().flip(c.direction, derived));
        ASSERT_TRUE(manager().flip(c.direction, planar));
        EXPECT_EQ(expected, qeltest::bytesOf(native));
        EXPECT_EQ(expected, qeltest::bytesOf(derived));
        EXPECT_EQ(pixelsOf(native), pixelsOf(planar));
    }
}

TEST_F(ImageOperationsMagick, SubImageAsMinusCrop)
{
    struct Case
    {
        uint32 x, y, width, height;
    };
    // The larger cuts are clipped by both sides, e.g. 10x10 at (5, 3) on the 7x5 image gives 2x2.
    const Case cases[] = {{0, 0, 7, 5}, {2, 1, 3, 2}, {5, 3, 10, 10}, {6, 4, 1, 1}, {0, 2, 7, 1}};
    for (const Case& c : cases)
    {
        // E.g. 3x2+2+1 for the second case.
        const std::string geometry = sizeText(c.width, c.height) + offsetText(c.x) + offsetText(c.y);
        SCOPED_TRACE(geometry);
        qelNativeImage source;
        DerivedImage derived;
        randomPair(7, 5, c.x + c.y, source, derived);
        const qeltest::Bytes expected =
            magick({"-size", "7x5", "-depth", "8", input(source, "in.rgb"), "-crop", geometry, "+repage"});
        qelNativeImage target;
        ASSERT_TRUE(manager().subImage(source, c.x, c.y, c.width, c.height, target));
        EXPECT_EQ(expected, qeltest::bytesOf(target));
        DerivedImage derivedTarget;
        ASSERT_TRUE(manager().subImage(derived, c.x, c.y, c.width, c.height, derivedTarget));
        EXPECT_EQ(expected, qeltest::bytesOf(derivedTarget));
        qelRawImage planar;
        // A planar copy taken from the unchanged native source; its cut is compared through
        // colours.
        ASSERT_TRUE(manager().copy(source, planar));
        qelRawImage planarTarget;
        ASSERT_TRUE(manager().subImage(planar, c.x, c.y, c.width, c.height, planarTarget));
        EXPECT_EQ(pixelsOf(target), pixelsOf(planarTarget));
    }
}

TEST_F(ImageOperationsMagick, PasteImageAsComposeCopy)
{
    struct Case
    {
        uint32 x, y;
    };
    // Wrapped origins print as negative offsets, and (9, 0) lies past the right edge, where
    // nothing lands.
    const Case cases[] = {{0, 0}, {2, 1}, {5, 4}, {0xFFFFFFFF, 0xFFFFFFFE}, {6, 0xFFFFFFFF}, {9, 0}};
    for (const Case& c : cases)
    {
        const std::string geometry = offsetText(c.x) + offsetText(c.y);
        SCOPED_TRACE(geometry);
        qelNativeImage source;
        DerivedImage derivedSource;
        randomPair(3, 2, 60, source, derivedSource);
        qelNativeImage target;
        DerivedImage derivedTarget;
        randomPair(7, 5, 61, target, derivedTarget);
        const qeltest::Bytes expected =
            magick({"-size", "7x5", "-depth", "8", input(target, "target.rgb"), "-size", "3x2", "-depth", "8",
                    input(source, "source.rgb"), "-geometry", geometry, "-compose", "Copy", "-composite"});
        qelRawImage planarSource;
        qelRawImage planarTarget;
        // Both planar copies are taken before the native target is pasted into at 1578, so all
        // three pastes start from the same target.
        ASSERT_TRUE(manager().copy(source, planarSource));
        ASSERT_TRUE(manager().copy(target, planarTarget));
        ASSERT_TRUE(manager().pasteImage(source, c.x, c.y, target));
        ASSERT_TRUE(manager().pasteImage(derivedSource, c.x, c.y, derivedTarget));
        ASSERT_TRUE(manager().pasteImage(planarSource, c.x, c.y, planarTarget));
        EXPECT_EQ(expected, qeltest::bytesOf(target));
        EXPECT_EQ(expected, qeltest::bytesOf(derivedTarget));
        // The planar result must match the native one pixel for pixel through colours.
        EXPECT_EQ(pixelsOf(target), pixelsOf(planarTarget));
    }
}
} // namespace
