// The planar image in memory: its channel labels, the planes each order makes, create's orders,
// pixels through colours in every order, clear, the gray rule on Grayscale planes, comparison and
// deep copies (self-assignment included). Raw files are in qelRawFilesTests.cpp.

#include "qelColor.h"
#include "qelRawImage.h"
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
using Id = qelRawImage::ChannelId;

// The derivation is fixed at compile time, since the tests call create, clear, setColor and
// getColor on qelRawImage objects through qelImage references.
static_assert(std::is_base_of<qelImage, qelRawImage>::value, "");

// Formats a colour as "(r, g, b, a)". Comparing these strings makes a failure print both colours
// component by component, without needing an equality operator or printer for qelColor.
std::string text(const qelColor& c)
{
    return "(" + std::to_string(c.getRed()) + ", " + std::to_string(c.getGreen()) + ", " + std::to_string(c.getBlue()) +
           ", " + std::to_string(c.getAlpha()) + ")";
}

void expectColor(const qelColor& actual, const qelColor& expected)
{
    EXPECT_EQ(text(actual), text(expected));
}

// Starts from the marker (9, 8, 7, 6), so a getColor that writes nothing, as outside the image or
// on an empty image, hands the marker back instead of a pixel's colour.
qelColor colorAt(const qelImage& image, uint32 x, uint32 y)
{
    qelColor color(9, 8, 7, 6);
    image.getColor(x, y, color);
    return color;
}

// Checks the state of an image with no planes: zero size, Rgb order, top_to_bottom orientation, no
// readable pixel, and equality with a default-constructed image. Used after construction, after
// refused createRaw calls and after assignment from an empty image.
void expectEmpty(const qelRawImage& image)
{
    EXPECT_EQ(image.getWidth(), 0u);
    EXPECT_EQ(image.getHeight(), 0u);
    EXPECT_EQ(image.getComponentOrder().getValue(), ComponentOrder::Rgb);
    EXPECT_EQ(image.getFileOrientation().getValue(), FileOrientation::top_to_bottom);
    // The Rgb order's values, also without planes.
    EXPECT_EQ(image.getMode().getValue(), Mode::Rgb);
    EXPECT_EQ(image.getBitsPerPixel(), 24);
    // The marker coming back proves getColor left the colour untouched at (0, 0).
    expectColor(colorAt(image, 0, 0), qelColor(9, 8, 7, 6));
    EXPECT_TRUE(image == qelRawImage());
}

// A pattern that differs in every component of every pixel.
qelColor patternColor(uint32 x, uint32 y)
{
    // Each component has its own multipliers and offset: (0, 0) gives (1, 50, 100, 150) and (1, 0)
    // gives (8, 61, 113, 155). The uint8 casts wrap sums above 255 modulo 256.
    return qelColor(static_cast<uint8>(x * 7 + y * 31 + 1), static_cast<uint8>(x * 11 + y * 3 + 50),
                    static_cast<uint8>(x * 13 + y * 17 + 100), static_cast<uint8>(x * 5 + y * 23 + 150));
}

// Writes patternColor to every pixel through setColor, row by row. On a zero-size image both loops
// run zero times.
void paint(qelImage& image)
{
    for (uint32 y = 0; y < image.getHeight(); ++y)
    {
        for (uint32 x = 0; x < image.getWidth(); ++x)
        {
            image.setColor(x, y, patternColor(x, y));
        }
    }
}

// What a pixel of the order gives back after setColor of color.
qelColor stored(ComponentOrder order, const qelColor& color)
{
    // Begins with the written colour, then applies what the order's planes cannot keep.
    qelColor result = color;
    switch (order)
    {
    case ComponentOrder::Grayscale:
        // A Grayscale plane keeps one byte, so the expected colour is the colour's gray level from
        // internal::grayLevelOf, set through setGrayscale.
        result.setGrayscale(internal::grayLevelOf(color));
        break;
    case ComponentOrder::Rgb:
    case ComponentOrder::Bgr:
        // Rgb and Bgr have no alpha plane, so their pixels read back opaque whatever alpha was
        // written.
        result.setAlpha(255);
        break;
    // Rgba and Bgra keep all four components unchanged.
    default:
        break;
    }
    return result;
}

// The five orders that the per-order tests loop over. The planes test also passes the values 5 and
// -1 as orders, and it expects no planes from them.
const ComponentOrder kOrders[] = {ComponentOrder::Grayscale, ComponentOrder::Rgb, ComponentOrder::Bgr,
                                  ComponentOrder::Rgba, ComponentOrder::Bgra};

TEST(qelRawImage, ChannelIdsHaveTheirValuesAndNames)
{
    struct Row
    {
        int constant;
        const char* name;
        int value;
    };
    const Row rows[] = {{Id::Red, "Red", 0},
                        {Id::Green, "Green", 1},
                        {Id::Blue, "Blue", 2},
                        {Id::Alpha, "Alpha", 3},
                        {Id::Grayscale, "Grayscale", 4}};
    // A default-constructed ChannelId holds 0, the Red value.
    Id id;
    EXPECT_EQ(id.getValue(), 0);
    // ASSERT ends the test if the count differs, because the loop below indexes getValues up to 4.
    ASSERT_EQ(id.getNumValues(), 5);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(rows[i].constant, rows[i].value);
        EXPECT_EQ(id.getValues()[i], rows[i].value);
        EXPECT_STREQ(Id(rows[i].value).toString(), rows[i].name);
        Id parsed;
        // Assigning a name string parses it into the matching value.
        parsed = rows[i].name;
        EXPECT_EQ(parsed.getValue(), rows[i].value);
    }
    // The values just past either end of the table have no name, and toString returns an empty
    // string for them.
    EXPECT_STREQ(Id(5).toString(), "");
    EXPECT_STREQ(Id(-1).toString(), "");
}

TEST(qelRawImage, StartsEmpty)
{
    qelRawImage image;
    expectEmpty(image);
    // On an image without planes, setColor and clear change nothing, which the second expectEmpty
    // shows.
    image.setColor(0, 0, qelColor(1, 2, 3, 4));
    image.clear(qelColor(1, 2, 3, 4));
    expectEmpty(image);
}

TEST(qelRawImage, CreateRawMakesTheOrdersPlanes)
{
    struct Case
    {
        ComponentOrder order;
        Mode mode;
        unsigned char bits;
        qelColor fresh; // what a new pixel reads: every plane byte 0
    };
    // Orders without an alpha plane read zeroed pixels as opaque black, while Rgba and Bgra read
    // alpha 0 from their zeroed alpha plane. Bgr and Bgra still report mode Rgb. The depth is 8
    // bits per plane: 8, 24 or 32.
    const Case cases[] = {{ComponentOrder::Grayscale, Mode::Grayscale, 8, qelColor(0, 0, 0, 255)},
                          {ComponentOrder::Rgb, Mode::Rgb, 24, qelColor(0, 0, 0, 255)},
                          {ComponentOrder::Bgr, Mode::Rgb, 24, qelColor(0, 0, 0, 255)},
                          {ComponentOrder::Rgba, Mode::Rgb, 32, qelColor(0, 0, 0, 0)},
                          {ComponentOrder::Bgra, Mode::Rgb, 32, qelColor(0, 0, 0, 0)}};
    const FileOrientation orientations[] = {FileOrientation::top_to_bottom, FileOrientation::bottom_to_top};
    for (const Case& c : cases)
    {
        for (const FileOrientation& orientation : orientations)
        {
            SCOPED_TRACE(std::string(c.order.toString()) + " " + orientation.toString());
            qelRawImage image;
            image.createRaw(orientation, c.order, 5, 3);
            EXPECT_EQ(image.getWidth(), 5u);
            EXPECT_EQ(image.getHeight(), 3u);
            EXPECT_EQ(image.getComponentOrder().getValue(), c.order.getValue());
            EXPECT_EQ(image.getFileOrientation().getValue(), orientation.getValue());
            EXPECT_EQ(image.getMode().getValue(), c.mode.getValue());
            EXPECT_EQ(image.getBitsPerPixel(), c.bits);
            expectColor(colorAt(image, 0, 0), c.fresh);
            expectColor(colorAt(image, 4, 2), c.fresh);
            // Column 5 and row 3 are one past the last pixel of a 5 by 3 image, so getColor leaves
            // the marker.
            expectColor(colorAt(image, 5, 0), qelColor(9, 8, 7, 6));
            expectColor(colorAt(image, 0, 3), qelColor(9, 8, 7, 6));
            // A created image differs from an empty one even when all its bytes are zero.
            EXPECT_FALSE(image == qelRawImage());

            // A second createRaw replaces the planes: zeroed, of the new size.
            paint(image);
            // Painting first and then finding zeros shows that no old bytes carry over. The new 2
            // by 7 size reaches pixel (1, 6), which lies outside the old 5 by 3 planes.
            image.createRaw(orientation, c.order, 2, 7);
            EXPECT_EQ(image.getWidth(), 2u);
            EXPECT_EQ(image.getHeight(), 7u);
            expectColor(colorAt(image, 1, 6), c.fresh);
            expectColor(colorAt(image, 0, 0), c.fresh);
        }
    }
}

TEST(qelRawImage, CreateRawWithoutPlanesLeavesTheImageEmpty)
{
    struct Case
    {
        const char* name;
        int order;
        uint32 width;
        uint32 height;
    };
    // 65536 times 65537 is 2^32 + 65536, which wraps to 65536 in 32 bits. A product taken in
    // uint32 would look small, yet the test expects the image to stay empty. The largest sizes
    // overflow the same way.
    const Case cases[] = {
        {"zero width", ComponentOrder::Rgb, 0, 4},
        {"zero height", ComponentOrder::Grayscale, 4, 0},
        {"zero size", ComponentOrder::Bgra, 0, 0},
        {"order past the table", 5, 4, 4},
        {"negative order", -1, 4, 4},
        {"more pixels than 32 bits count", ComponentOrder::Grayscale, 65536, 65537},
        {"largest sizes", ComponentOrder::Rgba, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qelRawImage image;
        image.createRaw(FileOrientation::top_to_bottom, ComponentOrder::Rgba, 3, 3);
        paint(image);
        // This call's orientation differs from the first call's, so expectEmpty also shows that a
        // refused call resets it to top_to_bottom.
        image.createRaw(FileOrientation::bottom_to_top, ComponentOrder(c.order), c.width, c.height);
        expectEmpty(image);
    }
}

TEST(qelRawImage, CreatePicksTheOrderByModeAndDepth)
{
    struct Case
    {
        Mode mode;
        unsigned char bits;
        bool created;
        ComponentOrder order;
    };
    // Grayscale mode gives Grayscale at every listed depth. Rgb gives Grayscale at 8 bits, Rgb at
    // 24 and Rgba at 32. The other listed pairs, including Indexed and the unknown mode value 7,
    // return false.
    const Case cases[] = {
        {Mode::Grayscale, 0, true, ComponentOrder::Grayscale},
        {Mode::Grayscale, 8, true, ComponentOrder::Grayscale},
        {Mode::Grayscale, 16, true, ComponentOrder::Grayscale},
        {Mode::Grayscale, 24, true, ComponentOrder::Grayscale},
        {Mode::Grayscale, 32, true, ComponentOrder::Grayscale},
        {Mode::Rgb, 8, true, ComponentOrder::Grayscale},
        {Mode::Rgb, 24, true, ComponentOrder::Rgb},
        {Mode::Rgb, 32, true, ComponentOrder::Rgba},
        {Mode::Rgb, 0, false, ComponentOrder::Rgb},
        {Mode::Rgb, 16, false, ComponentOrder::Rgb},
        {Mode::Rgb, 31, false, ComponentOrder::Rgb},
        {Mode::Indexed, 8, false, ComponentOrder::Rgb},
        {Mode::Indexed, 24, false, ComponentOrder::Rgb},
        {Mode(7), 24, false, ComponentOrder::Rgb},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mode.toString()) + " " + std::to_string(c.bits) + " bits");
        qelRawImage image;
        image.createRaw(FileOrientation::bottom_to_top, ComponentOrder::Bgr, 2, 2);
        paint(image);
        // The copy taken before create lets the refused cases prove that the painted Bgr
        // bottom_to_top image is left untouched.
        const qelRawImage before = image;
        qelImage& abstract = image;
        // Calling through the base reference goes through qelImage's create.
        EXPECT_EQ(abstract.create(c.mode, c.bits, 4, 3), c.created);
        if (!c.created)
        {
            EXPECT_TRUE(image == before);
            continue;
        }
        EXPECT_EQ(image.getComponentOrder().getValue(), c.order.getValue());
        // Each created case ends top_to_bottom, though the image was bottom_to_top before.
        EXPECT_EQ(image.getFileOrientation().getValue(), FileOrientation::top_to_bottom);
        EXPECT_EQ(image.getWidth(), 4u);
        EXPECT_EQ(image.getHeight(), 3u);
        // Of the orders create picks here, only Rgba has an alpha plane, so only it reads alpha 0.
        expectColor(colorAt(image, 3, 2), qelColor(0, 0, 0, c.order == ComponentOrder::Rgba ? 0 : 255));
    }
}

TEST(qelRawImage, CreateIsTrueWhenThePlanesCannotBeHad)
{
    qelRawImage image;
    // create returns true even when no planes can be made, and the image stays empty. Here the
    // width is zero; below, 70000 by 70000 is 4,900,000,000 pixels, above the uint32 maximum of
    // 4,294,967,295.
    EXPECT_TRUE(image.create(Mode::Rgb, 24, 0, 5));
    expectEmpty(image);
    EXPECT_TRUE(image.create(Mode::Grayscale, 8, 70000, 70000));
    expectEmpty(image);
}

TEST(qelRawImage, PixelsGoThroughTheirOrdersComponents)
{
    // The colours include alpha 0, alpha 255, values in between and grays, so both losses show up
    // in stored: Rgb and Bgr dropping alpha, and Grayscale reducing to one level.
    const qelColor colors[] = {qelColor(1, 2, 3, 4),         qelColor(255, 0, 128, 255), qelColor(10, 20, 30, 0),
                               qelColor(200, 200, 200, 255), qelColor(0, 0, 0, 0),       qelColor(77, 77, 77, 76)};
    for (const ComponentOrder& order : kOrders)
    {
        for (const qelColor& color : colors)
        {
            SCOPED_TRACE(std::string(order.toString()) + " " + text(color));
            qelRawImage image;
            image.createRaw(FileOrientation::top_to_bottom, order, 2, 2);
            // Writing one pixel of four checks that setColor reaches only that pixel's byte in
            // each plane. Bgr and Bgra reading back what Rgb and Rgba do shows the component order
            // is undone on read.
            image.setColor(1, 0, color);
            expectColor(colorAt(image, 1, 0), stored(order, color));
            // The neighbours keep their zero bytes.
            expectColor(colorAt(image, 0, 0), stored(order, qelColor()));
            expectColor(colorAt(image, 1, 1), stored(order, qelColor()));
            expectColor(colorAt(image, 0, 1), stored(order, qelColor()));
        }
    }
}

TEST(qelRawImage, PixelsOutsideTheImageAreIgnored)
{
    for (const ComponentOrder& order : kOrders)
    {
        SCOPED_TRACE(order.toString());
        qelRawImage image;
        image.createRaw(FileOrientation::top_to_bottom, order, 3, 2);
        paint(image);
        const qelRawImage before = image;
        // Besides positions one past the end, the list has the coordinates 0xFFFFFFFF and
        // 0x80000000, whose products with the width 3 exceed 32 bits. None of them may be read or
        // written.
        const uint32 outside[][2] = {{3, 0}, {0, 2}, {3, 2}, {0xFFFFFFFFu, 0}, {0, 0xFFFFFFFFu}, {1, 0x80000000u}};
        for (const auto& at : outside)
        {
            SCOPED_TRACE(std::to_string(at[0]) + ", " + std::to_string(at[1]));
            expectColor(colorAt(image, at[0], at[1]), qelColor(9, 8, 7, 6));
            image.setColor(at[0], at[1], qelColor(1, 1, 1, 1));
            // Equality with the copy proves that setColor at each outside position changed no
            // byte.
            EXPECT_TRUE(image == before);
        }
    }
}

TEST(qelRawImage, ClearFillsEachPlaneWithItsComponent)
{
    // (90, 90, 90, 255) and (90, 90, 90, 254) differ only in alpha. Grayscale planes weight the
    // gray level by alpha, while Rgb and Bgr drop it.
    const qelColor colors[] = {qelColor(1, 2, 3, 4), qelColor(255, 0, 128, 255), qelColor(90, 90, 90, 255),
                               qelColor(90, 90, 90, 254)};
    for (const ComponentOrder& order : kOrders)
    {
        for (const qelColor& color : colors)
        {
            SCOPED_TRACE(std::string(order.toString()) + " " + text(color));
            qelRawImage image;
            image.createRaw(FileOrientation::bottom_to_top, order, 3, 2);
            // Painting first makes clear overwrite every byte rather than match the zeros of fresh
            // planes.
            paint(image);
            qelImage& abstract = image;
            abstract.clear(color);
            for (uint32 y = 0; y < 2; ++y)
            {
                for (uint32 x = 0; x < 3; ++x)
                {
                    expectColor(colorAt(image, x, y), stored(order, color));
                }
            }
            // clear stores what setColor stores.
            qelRawImage byPixel;
            byPixel.createRaw(FileOrientation::bottom_to_top, order, 3, 2);
            for (uint32 y = 0; y < 2; ++y)
            {
                for (uint32 x = 0; x < 3; ++x)
                {
                    byPixel.setColor(x, y, color);
                }
            }
            // Equality with an image written pixel by pixel requires clear and setColor to store
            // the same bytes for the same colour.
            EXPECT_TRUE(image == byPixel);
        }
    }
}

TEST(qelRawImage, GrayscalePlanesKeepEveryOpaqueGrayLevel)
{
    qelRawImage image;
    image.createRaw(FileOrientation::top_to_bottom, ComponentOrder::Grayscale, 16, 16);
    for (uint32 level = 0; level < 256; ++level)
    {
        qelColor gray;
        gray.setGrayscale(static_cast<uint8>(level));
        // The 16 by 16 image holds each level from 0 to 255 once, level n at column n % 16 and row
        // n / 16. For example, level 37 lands at (5, 2).
        image.setColor(level % 16, level / 16, gray);
    }
    for (uint32 level = 0; level < 256; ++level)
    {
        SCOPED_TRACE(level);
        qelColor expected;
        expected.setGrayscale(static_cast<uint8>(level));
        expectColor(colorAt(image, level % 16, level / 16), expected);

        qelRawImage cleared;
        cleared.createRaw(FileOrientation::top_to_bottom, ComponentOrder::Grayscale, 2, 1);
        // A two-pixel clear for each level checks that clear applies the same gray rule as
        // setColor.
        cleared.clear(expected);
        expectColor(colorAt(cleared, 1, 0), expected);
    }
    // Any other colour stores its alpha-weighted gray level.
    image.setColor(0, 0, qelColor(255, 0, 0, 255));
    // Pure red at full alpha reads 76, white at alpha 128 reads 127, and a colour at alpha 0 reads
    // black. Each readback is opaque.
    expectColor(colorAt(image, 0, 0), qelColor(76, 76, 76, 255));
    image.setColor(0, 0, qelColor(255, 255, 255, 128));
    expectColor(colorAt(image, 0, 0), qelColor(127, 127, 127, 255));
    image.setColor(0, 0, qelColor(200, 200, 200, 0));
    expectColor(colorAt(image, 0, 0), qelColor(0, 0, 0, 255));
}

TEST(qelRawImage, ComparesHeaderAndPlanes)
{
    qelRawImage a;
    a.createRaw(FileOrientation::top_to_bottom, ComponentOrder::Rgba, 3, 2);
    paint(a);
    struct Case
    {
        const char* name;
        FileOrientation orientation;
        ComponentOrder order;
        uint32 width;
        uint32 height;
        bool repaint;
        bool equal;
    };
    // Only "same" matches a in orientation, order, size and bytes. "unpainted" differs only in its
    // zero bytes, and "same planes, other order" has Bgra planes left zero.
    const Case cases[] = {
        {"same", FileOrientation::top_to_bottom, ComponentOrder::Rgba, 3, 2, true, true},
        {"unpainted", FileOrientation::top_to_bottom, ComponentOrder::Rgba, 3, 2, false, false},
        {"orientation", FileOrientation::bottom_to_top, ComponentOrder::Rgba, 3, 2, true, false},
        {"same planes, other order", FileOrientation::top_to_bottom, ComponentOrder::Bgra, 3, 2, false, false},
        {"width and height swapped", FileOrientation::top_to_bottom, ComponentOrder::Rgba, 2, 3, true, false},
        {"fewer channels", FileOrientation::top_to_bottom, ComponentOrder::Rgb, 3, 2, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qelRawImage b;
        b.createRaw(c.orientation, c.order, c.width, c.height);
        if (c.repaint)
        {
            paint(b);
        }
        // Both operators are checked in both directions, so == and != must be symmetric and
        // opposite.
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a != b, !c.equal);
        EXPECT_EQ(b == a, c.equal);
        EXPECT_EQ(b != a, !c.equal);
    }
    // One byte of one plane.
    qelRawImage b = a;
    qelColor color = colorAt(b, 2, 1);
    // The uint8 cast wraps alpha 255 to 0, which still differs, so exactly one byte of one plane
    // changes.
    color.setAlpha(static_cast<uint8>(color.getAlpha() + 1));
    b.setColor(2, 1, color);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    // Two empty images are equal.
    EXPECT_TRUE(qelRawImage() == qelRawImage());
    EXPECT_FALSE(qelRawImage() != qelRawImage());
}

TEST(qelRawImage, CopiesAreDeep)
{
    for (const ComponentOrder& order : kOrders)
    {
        SCOPED_TRACE(order.toString());
        qelRawImage original;
        original.createRaw(FileOrientation::bottom_to_top, order, 4, 3);
        paint(original);
        // reference is a second copy, so later checks can tell whether changes to copy or assigned
        // reached original.
        const qelRawImage reference = original;

        qelRawImage copy(original);
        EXPECT_TRUE(copy == original);
        EXPECT_EQ(copy.getFileOrientation().getValue(), FileOrientation::bottom_to_top);
        EXPECT_EQ(copy.getComponentOrder().getValue(), order.getValue());
        // Clearing the copy must leave original equal to reference, which shows the copy has its
        // own planes.
        copy.clear(qelColor(1, 2, 3, 4));
        EXPECT_TRUE(original == reference);
        EXPECT_FALSE(copy == original);

        qelRawImage assigned;
        // The target already holds 9 by 9 Grayscale planes, so assignment must replace its order,
        // size and bytes.
        assigned.createRaw(FileOrientation::top_to_bottom, ComponentOrder::Grayscale, 9, 9);
        assigned = original;
        EXPECT_TRUE(assigned == original);
        assigned.setColor(0, 0, qelColor(250, 251, 252, 253));
        EXPECT_TRUE(original == reference);

        // An empty source empties the target.
        assigned = qelRawImage();
        expectEmpty(assigned);
        // The braces make this a copy construction from a temporary; with parentheses the line
        // would declare a function.
        qelRawImage fromEmpty{qelRawImage()};
        expectEmpty(fromEmpty);
    }
}

TEST(qelRawImage, AssigningAnImageToItselfKeepsItsPlanes)
{
    for (const ComponentOrder& order : kOrders)
    {
        SCOPED_TRACE(order.toString());
        qelRawImage image;
        image.createRaw(FileOrientation::bottom_to_top, order, 4, 3);
        paint(image);
        const qelRawImage before = image;
        qelRawImage& alias = image;
        // Assigning through a reference to the image itself is self-assignment. The result must
        // still equal the earlier copy, so the planes must survive being both source and target.
        image = alias;
        EXPECT_TRUE(image == before);
        EXPECT_EQ(image.getWidth(), 4u);
        EXPECT_EQ(image.getFileOrientation().getValue(), FileOrientation::bottom_to_top);
        expectColor(colorAt(image, 3, 2), colorAt(before, 3, 2));
    }
}

TEST(qelRawImage, WorksThroughTheAbstractImage)
{
    qelRawImage planar;
    qelImage& image = planar;
    // Rgb at 32 bits gives the Rgba order, so the alpha 8 written below comes back unchanged.
    ASSERT_TRUE(image.create(Mode::Rgb, 32, 3, 2));
    EXPECT_EQ(image.getWidth(), 3u);
    EXPECT_EQ(image.getHeight(), 2u);
    EXPECT_EQ(image.getMode().getValue(), Mode::Rgb);
    EXPECT_EQ(image.getBitsPerPixel(), 32);
    image.setColor(2, 1, qelColor(5, 6, 7, 8));
    qelColor color;
    image.getColor(2, 1, color);
    expectColor(color, qelColor(5, 6, 7, 8));
    image.clear(qelColor(1, 2, 3, 4));
    image.getColor(2, 1, color);
    expectColor(color, qelColor(1, 2, 3, 4));
    // The destructor unloads through the base.
    qelImage* owned = new qelRawImage(planar);
    delete owned;
}
} // namespace
