// qelColor's components, gray levels, RGB565 and negatives, its comparisons, and the table of
// named colours, also against ImageMagick's colours of the same names.

#include "qelColor.h"
#include "qelImageMagick.h"
#include "qelRandom.h"
#include "internal/qelRandomSeams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
// Expected components, kept as unsigned numbers so they compare with the getters' bytes as
// numbers; make narrows them to bytes.
struct Components
{
    unsigned red;
    unsigned green;
    unsigned blue;
    unsigned alpha;
};

// Builds the colour with the four-component constructor from an expected set of components.
qelColor make(const Components& c)
{
    return qelColor(static_cast<unsigned char>(c.red), static_cast<unsigned char>(c.green),
                    static_cast<unsigned char>(c.blue), static_cast<unsigned char>(c.alpha));
}

// Formats the four components for SCOPED_TRACE. The longest form, four three-digit numbers, fits
// well within 32 bytes.
std::string describe(const qelColor& color)
{
    char text[32];
    std::snprintf(text, sizeof(text), "(%u, %u, %u, %u)", color.getRed(), color.getGreen(), color.getBlue(),
                  color.getAlpha());
    return text;
}

// Checks one component at a time, so a failure names the component that differs.
void expectComponents(const qelColor& color, const Components& want)
{
    EXPECT_EQ(want.red, color.getRed());
    EXPECT_EQ(want.green, color.getGreen());
    EXPECT_EQ(want.blue, color.getBlue());
    EXPECT_EQ(want.alpha, color.getAlpha());
}

// Packs red into the top byte and alpha into the bottom, the layout of the packed constructor that
// the first test checks. The table's values and ImageMagick's bytes are compared in this form.
uint32 packedOf(const qelColor& color)
{
    return static_cast<uint32>(color.getRed()) << 24 | static_cast<uint32>(color.getGreen()) << 16 |
           static_cast<uint32>(color.getBlue()) << 8 | color.getAlpha();
}

// One table row: the name as passed to ImageMagick, the library's object, and the expected value
// in packedOf's layout.
struct NamedColor
{
    const char* name;
    const qelColor* color;
    uint32 packed;
};

// Every name, in the order the library builds them.
const NamedColor NAMED_COLORS[] = {
    {"AliceBlue", &qelColor::names::AliceBlue, 0xF0F8FFFFU},
    {"AntiqueWhite", &qelColor::names::AntiqueWhite, 0xFAEBD7FFU},
    {"Aqua", &qelColor::names::Aqua, 0x00FFFFFFU},
    {"Aquamarine", &qelColor::names::Aquamarine, 0x7FFFD4FFU},
    {"Azure", &qelColor::names::Azure, 0xF0FFFFFFU},
    {"Beige", &qelColor::names::Beige, 0xF5F5DCFFU},
    {"Bisque", &qelColor::names::Bisque, 0xFFE4C4FFU},
    {"Black", &qelColor::names::Black, 0x000000FFU},
    {"BlanchedAlmond", &qelColor::names::BlanchedAlmond, 0xFFEBCDFFU},
    {"Blue", &qelColor::names::Blue, 0x0000FFFFU},
    {"BlueViolet", &qelColor::names::BlueViolet, 0x8A2BE2FFU},
    {"Brown", &qelColor::names::Brown, 0xA52A2AFFU},
    {"BurlyWood", &qelColor::names::BurlyWood, 0xDEB887FFU},
    {"CadetBlue", &qelColor::names::CadetBlue, 0x5F9EA0FFU},
    {"Chartreuse", &qelColor::names::Chartreuse, 0x7FFF00FFU},
    {"Chocolate", &qelColor::names::Chocolate, 0xD2691EFFU},
    {"Coral", &qelColor::names::Coral, 0xFF7F50FFU},
    {"CornflowerBlue", &qelColor::names::CornflowerBlue, 0x6495EDFFU},
    {"Cornsilk", &qelColor::names::Cornsilk, 0xFFF8DCFFU},
    {"Crimson", &qelColor::names::Crimson, 0xDC143CFFU},
    {"Cyan", &qelColor::names::Cyan, 0x00FFFFFFU},
    {"DarkBlue", &qelColor::names::DarkBlue, 0x00008BFFU},
    {"DarkCyan", &qelColor::names::DarkCyan, 0x008B8BFFU},
    {"DarkGoldenRod", &qelColor::names::DarkGoldenRod, 0xB8860BFFU},
    {"DarkGray", &qelColor::names::DarkGray, 0xA9A9A9FFU},
    {"DarkGreen", &qelColor::names::DarkGreen, 0x006400FFU},
    {"DarkKhaki", &qelColor::names::DarkKhaki, 0xBDB76BFFU},
    {"DarkMagenta", &qelColor::names::DarkMagenta, 0x8B008BFFU},
    {"DarkOliveGreen", &qelColor::names::DarkOliveGreen, 0x556B2FFFU},
    {"DarkOrange", &qelColor::names::DarkOrange, 0xFF8C00FFU},
    {"DarkOrchid", &qelColor::names::DarkOrchid, 0x9932CCFFU},
    {"DarkRed", &qelColor::names::DarkRed, 0x8B0000FFU},
    {"DarkSalmon", &qelColor::names::DarkSalmon, 0xE9967AFFU},
    {"DarkSeaGreen", &qelColor::names::DarkSeaGreen, 0x8FBC8FFFU},
    {"DarkSlateBlue", &qelColor::names::DarkSlateBlue, 0x483D8BFFU},
    {"DarkSlateGray", &qelColor::names::DarkSlateGray, 0x2F4F4FFFU},
    {"DarkTurquoise", &qelColor::names::DarkTurquoise, 0x00CED1FFU},
    {"DarkViolet", &qelColor::names::DarkViolet, 0x9400D3FFU},
    {"DeepPink", &qelColor::names::DeepPink, 0xFF1493FFU},
    {"DeepSkyBlue", &qelColor::names::DeepSkyBlue, 0x00BFFFFFU},
    {"DimGray", &qelColor::names::DimGray, 0x696969FFU},
    {"DodgerBlue", &qelColor::names::DodgerBlue, 0x1E90FFFFU},
    {"FireBrick", &qelColor::names::FireBrick, 0xB22222FFU},
    {"FloralWhite", &qelColor::names::FloralWhite, 0xFFFAF0FFU},
    {"ForestGreen", &qelColor::names::ForestGreen, 0x228B22FFU},
    {"Fuchsia", &qelColor::names::Fuchsia, 0xFF00FFFFU},
    {"Gainsboro", &qelColor::names::Gainsboro, 0xDCDCDCFFU},
    {"GhostWhite", &qelColor::names::GhostWhite, 0xF8F8FFFFU},
    {"Gold", &qelColor::names::Gold, 0xFFD700FFU},
    {"GoldenRod", &qelColor::names::GoldenRod, 0xDAA520FFU},
    {"Gray", &qelColor::names::Gray, 0x808080FFU},
    {"Green", &qelColor::names::Green, 0x008000FFU},
    {"GreenYellow", &qelColor::names::GreenYellow, 0xADFF2FFFU},
    {"HoneyDew", &qelColor::names::HoneyDew, 0xF0FFF0FFU},
    {"HotPink", &qelColor::names::HotPink, 0xFF69B4FFU},
    {"IndianRed", &qelColor::names::IndianRed, 0xCD5C5CFFU},
    {"Indigo", &qelColor::names::Indigo, 0x4B0082FFU},
    {"Ivory", &qelColor::names::Ivory, 0xFFFFF0FFU},
    {"Khaki", &qelColor::names::Khaki, 0xF0E68CFFU},
    {"Lavender", &qelColor::names::Lavender, 0xE6E6FAFFU},
    {"LavenderBlush", &qelColor::names::LavenderBlush, 0xFFF0F5FFU},
    {"LawnGreen", &qelColor::names::LawnGreen, 0x7CFC00FFU},
    {"LemonChiffon", &qelColor::names::LemonChiffon, 0xFFFACDFFU},
    {"LightBlue", &qelColor::names::LightBlue, 0xADD8E6FFU},
    {"LightCoral", &qelColor::names::LightCoral, 0xF08080FFU},
    {"LightCyan", &qelColor::names::LightCyan, 0xE0FFFFFFU},
    {"LightGoldenRodYellow", &qelColor::names::LightGoldenRodYellow, 0xFAFAD2FFU},
    {"LightGrey", &qelColor::names::LightGrey, 0xD3D3D3FFU},
    {"LightGreen", &qelColor::names::LightGreen, 0x90EE90FFU},
    {"LightPink", &qelColor::names::LightPink, 0xFFB6C1FFU},
    {"LightSalmon", &qelColor::names::LightSalmon, 0xFFA07AFFU},
    {"LightSeaGreen", &qelColor::names::LightSeaGreen, 0x20B2AAFFU},
    {"LightSkyBlue", &qelColor::names::LightSkyBlue, 0x87CEFAFFU},
    {"LightSlateGray", &qelColor::names::LightSlateGray, 0x778899FFU},
    {"LightSteelBlue", &qelColor::names::LightSteelBlue, 0xB0C4DEFFU},
    {"LightYellow", &qelColor::names::LightYellow, 0xFFFFE0FFU},
    {"Lime", &qelColor::names::Lime, 0x00FF00FFU},
    {"LimeGreen", &qelColor::names::LimeGreen, 0x32CD32FFU},
    {"Linen", &qelColor::names::Linen, 0xFAF0E6FFU},
    {"Magenta", &qelColor::names::Magenta, 0xFF00FFFFU},
    {"Maroon", &qelColor::names::Maroon, 0x800000FFU},
    {"MediumAquaMarine", &qelColor::names::MediumAquaMarine, 0x66CDAAFFU},
    {"MediumBlue", &qelColor::names::MediumBlue, 0x0000CDFFU},
    {"MediumOrchid", &qelColor::names::MediumOrchid, 0xBA55D3FFU},
    {"MediumPurple", &qelColor::names::MediumPurple, 0x9370D8FFU},
    {"MediumSeaGreen", &qelColor::names::MediumSeaGreen, 0x3CB371FFU},
    {"MediumSlateBlue", &qelColor::names::MediumSlateBlue, 0x7B68EEFFU},
    {"MediumSpringGreen", &qelColor::names::MediumSpringGreen, 0x00FA9AFFU},
    {"MediumTurquoise", &qelColor::names::MediumTurquoise, 0x48D1CCFFU},
    {"MediumVioletRed", &qelColor::names::MediumVioletRed, 0xC71585FFU},
    {"MidnightBlue", &qelColor::names::MidnightBlue, 0x191970FFU},
    {"MintCream", &qelColor::names::MintCream, 0xF5FFFAFFU},
    {"MistyRose", &qelColor::names::MistyRose, 0xFFE4E1FFU},
    {"Moccasin", &qelColor::names::Moccasin, 0xFFE4B5FFU},
    {"NavajoWhite", &qelColor::names::NavajoWhite, 0xFFDEADFFU},
    {"Navy", &qelColor::names::Navy, 0x000080FFU},
    {"OldLace", &qelColor::names::OldLace, 0xFDF5E6FFU},
    {"Olive", &qelColor::names::Olive, 0x808000FFU},
    {"OliveDrab", &qelColor::names::OliveDrab, 0x6B8E23FFU},
    {"Orange", &qelColor::names::Orange, 0xFFA500FFU},
    {"OrangeRed", &qelColor::names::OrangeRed, 0xFF4500FFU},
    {"Orchid", &qelColor::names::Orchid, 0xDA70D6FFU},
    {"PaleGoldenRod", &qelColor::names::PaleGoldenRod, 0xEEE8AAFFU},
    {"PaleGreen", &qelColor::names::PaleGreen, 0x98FB98FFU},
    {"PaleTurquoise", &qelColor::names::PaleTurquoise, 0xAFEEEEFFU},
    {"PaleVioletRed", &qelColor::names::PaleVioletRed, 0xD87093FFU},
    {"PapayaWhip", &qelColor::names::PapayaWhip, 0xFFEFD5FFU},
    {"PeachPuff", &qelColor::names::PeachPuff, 0xFFDAB9FFU},
    {"Peru", &qelColor::names::Peru, 0xCD853FFFU},
    {"Pink", &qelColor::names::Pink, 0xFFC0CBFFU},
    {"Plum", &qelColor::names::Plum, 0xDDA0DDFFU},
    {"PowderBlue", &qelColor::names::PowderBlue, 0xB0E0E6FFU},
    {"Purple", &qelColor::names::Purple, 0x800080FFU},
    {"Red", &qelColor::names::Red, 0xFF0000FFU},
    {"RosyBrown", &qelColor::names::RosyBrown, 0xBC8F8FFFU},
    {"RoyalBlue", &qelColor::names::RoyalBlue, 0x4169E1FFU},
    {"SaddleBrown", &qelColor::names::SaddleBrown, 0x8B4513FFU},
    {"Salmon", &qelColor::names::Salmon, 0xFA8072FFU},
    {"SandyBrown", &qelColor::names::SandyBrown, 0xF4A460FFU},
    {"SeaGreen", &qelColor::names::SeaGreen, 0x2E8B57FFU},
    {"SeaShell", &qelColor::names::SeaShell, 0xFFF5EEFFU},
    {"Sienna", &qelColor::names::Sienna, 0xA0522DFFU},
    {"Silver", &qelColor::names::Silver, 0xC0C0C0FFU},
    {"SkyBlue", &qelColor::names::SkyBlue, 0x87CEEBFFU},
    {"SlateBlue", &qelColor::names::SlateBlue, 0x6A5ACDFFU},
    {"SlateGray", &qelColor::names::SlateGray, 0x708090FFU},
    {"Snow", &qelColor::names::Snow, 0xFFFAFAFFU},
    {"SpringGreen", &qelColor::names::SpringGreen, 0x00FF7FFFU},
    {"SteelBlue", &qelColor::names::SteelBlue, 0x4682B4FFU},
    {"Tan", &qelColor::names::Tan, 0xD2B48CFFU},
    {"Teal", &qelColor::names::Teal, 0x008080FFU},
    {"Thistle", &qelColor::names::Thistle, 0xD8BFD8FFU},
    {"Tomato", &qelColor::names::Tomato, 0xFF6347FFU},
    {"Turquoise", &qelColor::names::Turquoise, 0x40E0D0FFU},
    {"Violet", &qelColor::names::Violet, 0xEE82EEFFU},
    {"Wheat", &qelColor::names::Wheat, 0xF5DEB3FFU},
    {"White", &qelColor::names::White, 0xFFFFFFFFU},
    {"WhiteSmoke", &qelColor::names::WhiteSmoke, 0xF5F5F5FFU},
    {"Yellow", &qelColor::names::Yellow, 0xFFFF00FFU},
    {"YellowGreen", &qelColor::names::YellowGreen, 0x9ACD32FFU},
};
} // namespace

// --- Components ---

TEST(qelColor, ConstructorsTakeComponentsAndThePackedForm)
{
    // A default colour is zero in all four components, alpha included.
    expectComponents(qelColor(), {0, 0, 0, 0});
    expectComponents(qelColor(1, 2, 3, 4), {1, 2, 3, 4});

    // The packed values have distinct bytes, all zeros, all 255s and single bytes set, which shows
    // that red comes from the top byte and alpha from the bottom.
    struct
    {
        uint32 packed;
        Components want;
    } cases[] = {
        {0x11223344U, {0x11, 0x22, 0x33, 0x44}}, {0x00000000U, {0, 0, 0, 0}},   {0xFFFFFFFFU, {255, 255, 255, 255}},
        {0x80000001U, {0x80, 0, 0, 1}},          {0x000000FFU, {0, 0, 0, 255}}, {0xFF000000U, {255, 0, 0, 0}},
        {0x00FF00FFU, {0, 255, 0, 255}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.packed);
        const qelColor color(c.packed);
        expectComponents(color, c.want);
        const qelColor copy(color);
        expectComponents(copy, c.want);
        // Starting from other components shows that assignment replaces all four.
        qelColor assigned(9, 9, 9, 9);
        assigned = color;
        expectComponents(assigned, c.want);
        // Packing the components again gives back the constructor's argument, so the packed form
        // round-trips.
        EXPECT_EQ(c.packed, packedOf(assigned));
    }
}

TEST(qelColor, SettersAndGettersReachOneComponentEach)
{
    qelColor color;
    color.setComponents(10, 20, 30, 40);
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
    unsigned char alpha = 0;
    color.getComponents(red, green, blue, alpha);
    EXPECT_EQ(10, red);
    EXPECT_EQ(20, green);
    EXPECT_EQ(30, blue);
    EXPECT_EQ(40, alpha);

    // Each setter changes one component and leaves the other three as they were.
    color.setRed(200);
    expectComponents(color, {200, 20, 30, 40});
    color.setGreen(201);
    expectComponents(color, {200, 201, 30, 40});
    color.setBlue(202);
    expectComponents(color, {200, 201, 202, 40});
    color.setAlpha(203);
    expectComponents(color, {200, 201, 202, 203});
}

TEST(qelColor, IndexesZeroToThreeAreTheComponentsAndOthersNoColour)
{
    qelColor color(10, 20, 30, 40);
    const qelColor& constColor = color;
    const unsigned char want[] = {10, 20, 30, 40};
    // Indexes 0 to 3 are red, green, blue and alpha in that order, as the values 10 to 40 show.
    for (unsigned char index = 0; index < 4; ++index)
    {
        SCOPED_TRACE(static_cast<int>(index));
        EXPECT_EQ(want[index], constColor[index]);
        EXPECT_EQ(want[index], color[index]);
        // The const and non-const index reach the same component object, not copies.
        EXPECT_EQ(&constColor[index], &color[index]);
    }
    // Writing through an index changes the component itself.
    color[0] = 1;
    color[1] = 2;
    color[2] = 3;
    color[3] = 4;
    expectComponents(color, {1, 2, 3, 4});

    // These indexes run up to the largest byte value. Writes through them leave the components
    // alone, and const reads give 0 whatever was written.
    const unsigned char outside[] = {4, 5, 7, 128, 255};
    for (unsigned char index : outside)
    {
        SCOPED_TRACE(static_cast<int>(index));
        qelColor other(1, 2, 3, 4);
        other[index] = 99;
        expectComponents(other, {1, 2, 3, 4});
        expectComponents(color, {1, 2, 3, 4});
        EXPECT_EQ(0, constColor[index]);
        EXPECT_EQ(0, static_cast<const qelColor&>(other)[index]);
    }
    // The scratch byte is one for all colours (of the thread).
    qelColor first;
    qelColor second;
    first[7] = 42;
    // Every out-of-range index on every colour reaches one byte, so a write through one colour's
    // index 7 reads back through another colour's index 200.
    EXPECT_EQ(42, second[200]);
    EXPECT_EQ(&first[4], &second[255]);
    // The out-of-range writes left both colours' components at zero.
    expectComponents(first, {0, 0, 0, 0});
    expectComponents(second, {0, 0, 0, 0});
}

TEST(qelColor, WritesOutsideTheComponentsFromSeveralThreadsStayApart)
{
    // Each thread has a scratch byte of its own: the last value a thread wrote is the one it reads.
    constexpr int THREADS = 2;
    constexpr int ROUNDS = 20000;
    std::atomic<int> ready{0};
    std::atomic<int> mismatches{0};
    // Both threads write one colour's out-of-range index, so a single scratch byte shared across
    // threads would make their values collide.
    qelColor shared(1, 2, 3, 4);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
    {
        // Each thread counts itself in and spins until both have, so the two threads' writes
        // overlap in time rather than run one after the other.
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < THREADS)
            {
            }
            for (int round = 0; round < ROUNDS; ++round)
            {
                // One thread writes 0 to 49 and the other 100 to 149, so reading the other
                // thread's write always shows as a mismatch.
                const unsigned char value = static_cast<unsigned char>(t * 100 + round % 50);
                shared[7] = value;
                if (shared[7] != value)
                {
                    mismatches.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(0, mismatches.load());
    // The shared colour's own components are untouched by all those writes.
    expectComponents(shared, {1, 2, 3, 4});
}

// --- Gray levels ---

TEST(qelColor, GrayscaleIsTheAlphaWeightedLuminanceTruncated)
{
    // Red, green and blue alone give 76, 150 and 28, and white gives 255. Alpha scales the level
    // down: white at alpha 128 gives 127, at alpha 1 gives 0.
    struct
    {
        Components color;
        unsigned gray;
    } cases[] = {
        {{255, 255, 255, 255}, 255},
        {{255, 0, 0, 255}, 76},
        {{0, 255, 0, 255}, 150},
        {{0, 0, 255, 255}, 28},
        {{255, 255, 255, 128}, 127},
        {{255, 255, 255, 254}, 254},
        {{255, 255, 255, 1}, 0},
        {{200, 100, 50, 0}, 0},
        {{255, 255, 255, 0}, 0},
        {{0, 0, 0, 255}, 0},
        {{10, 20, 30, 255}, 18},
        {{30, 20, 10, 255}, 21},
        {{20, 20, 20, 255}, 19},
        {{30, 10, 40, 255}, 19},
        {{10, 20, 30, 40}, 2},
        {{1, 2, 3, 4}, 0},
        {{100, 150, 200, 77}, 42},
        {{17, 34, 51, 68}, 8},
        {{250, 128, 114, 200}, 127},
        {{0x93, 0x70, 0xD8, 255}, 133},
        // Each of these reads differently when the terms are grouped or summed in another order.
        {{55, 236, 166, 85}, 57},
        {{101, 220, 90, 213}, 142},
        {{223, 252, 222, 51}, 47},
        {{68, 32, 130, 60}, 12},
        {{176, 176, 106, 50}, 33},
        {{207, 143, 123, 255}, 159},
        {{238, 142, 212, 70}, 49},
        {{46, 125, 170, 84}, 35},
        {{139, 3, 223, 180}, 48},
    };
    for (const auto& c : cases)
    {
        const qelColor color = make(c.color);
        SCOPED_TRACE(describe(color));
        EXPECT_EQ(c.gray, color.getGrayscale());

        qelColor converted = color;
        converted.toGrayscale();
        // toGrayscale puts the level into all three components and makes the colour opaque.
        expectComponents(converted, {c.gray, c.gray, c.gray, 255});
    }
}

TEST(qelColor, SomeGrayLevelsReadBackOneLower)
{
    // The weights add up to just below 1 for these levels, and the sum is truncated.
    const std::set<unsigned> lower = {
        1,   2,   4,   5,   8,   10,  16,  20,  21,  31,  32,  39,  40,  41,  42,  55,  57,
        59,  61,  62,  63,  64,  78,  80,  82,  84,  101, 103, 105, 107, 109, 110, 114, 118,
        122, 124, 126, 128, 139, 143, 156, 160, 164, 168, 181, 185, 189, 193, 202, 206, 210,
        214, 218, 219, 220, 223, 228, 231, 236, 237, 239, 243, 244, 245, 248, 252, 253,
    };
    // The set's size is asserted so that a lost or repeated entry is caught before the loop relies
    // on the set.
    ASSERT_EQ(67U, lower.size());
    unsigned readLower = 0;
    for (unsigned level = 0; level < 256; ++level)
    {
        SCOPED_TRACE(level);
        qelColor color(1, 2, 3, 4);
        color.setGrayscale(static_cast<unsigned char>(level));
        // setGrayscale sets all three components to the level and alpha to 255, whatever the
        // colour held before.
        expectComponents(color, {level, level, level, 255});
        // Example: level 1 reads back as 0, while level 3 reads back as 3.
        const unsigned want = lower.count(level) != 0 ? level - 1 : level;
        EXPECT_EQ(want, color.getGrayscale());
        readLower += color.getGrayscale() != level ? 1 : 0;
    }
    // Counted from the actual readings, the levels that read lower must also come to 67.
    EXPECT_EQ(67U, readLower);
}

// --- RGB565 ---

TEST(qelColor, SixteenBitColourConvertsBothWays)
{
    struct
    {
        Components color;
        // Example of the packing: 128 is 16 in 5 bits and 32 in 6 bits, so (128, 128, 128) gives
        // 16 << 11 | 32 << 5 | 16 = 0x8410.
        uint16 value;
    } toValue[] = {
        {{128, 128, 128, 255}, 0x8410}, {{128, 128, 128, 0}, 0x8410}, // alpha ignored
        {{255, 255, 255, 255}, 0xFFFF}, {{0, 0, 0, 255}, 0x0000},
        {{255, 0, 0, 7}, 0xF800},       {{0, 255, 0, 255}, 0x07E0},
        {{0, 0, 255, 255}, 0x001F},     {{4, 2, 4, 255}, 0x0000}, // just below half a step
        {{5, 3, 5, 255}, 0x0821},                                 // just above it
    };
    // Red and blue 4 stay at level 0 while 5 reaches level 1, and green 2 and 3 behave alike, so
    // the conversion rounds to the nearest level rather than truncating.
    for (const auto& c : toValue)
    {
        const qelColor color = make(c.color);
        SCOPED_TRACE(describe(color));
        EXPECT_EQ(c.value, color.get16BppColor());
    }

    struct
    {
        uint16 value;
        Components color;
    } fromValue[] = {
        {0x8410, {132, 130, 132, 255}}, {0xFFFF, {255, 255, 255, 255}}, {0x0000, {0, 0, 0, 255}},
        {0xF800, {255, 0, 0, 255}},     {0x07E0, {0, 255, 0, 255}},     {0x001F, {0, 0, 255, 255}},
        {0x0821, {8, 4, 8, 255}},       {0x1082, {16, 16, 16, 255}},
    };
    // Expanding back, 16 of 31 gives 132 and 32 of 63 gives 130, so 0x8410 reads (132, 130, 132),
    // and alpha is set to 255.
    for (const auto& c : fromValue)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.value);
        // Starting from (1, 2, 3, 4) shows that set16BppColor replaces every component, alpha
        // included.
        qelColor color(1, 2, 3, 4);
        color.set16BppColor(c.value);
        expectComponents(color, c.color);
    }

    // White is a fixed point: 0xFFFF expands to 255 in every component and packs back to 0xFFFF.
    qelColor white(255, 255, 255, 255);
    white.set16BppColor(0xFFFF);
    EXPECT_EQ(0xFFFF, white.get16BppColor());
}

TEST(qelColor, EverySixteenBitValueSurvivesTheRoundTrip)
{
    unsigned failures = 0;
    // All 65,536 values are checked. Reporting stops after ten failures, so a broken conversion
    // does not flood the output.
    for (uint32 value = 0; value <= 0xFFFF; ++value)
    {
        qelColor color;
        color.set16BppColor(static_cast<uint16>(value));
        if (color.get16BppColor() != value || color.getAlpha() != 255)
        {
            ADD_FAILURE() << std::hex << value << " reads back " << color.get16BppColor();
            if (++failures == 10)
            {
                break;
            }
        }
    }
}

TEST(qelColor, QuantisingToSixteenBitsKeepsEachComponentNear)
{
    // The channels are independent: each lands on the nearest of 32 (or 64) levels.
    for (unsigned level = 0; level < 256; ++level)
    {
        SCOPED_TRACE(level);
        const unsigned char v = static_cast<unsigned char>(level);
        const unsigned char opposite = static_cast<unsigned char>(255 - level);
        qelColor color(v, opposite, v, 9);
        color.to16BppColor();
        EXPECT_EQ(255, color.getAlpha());
        // Half a 5-bit step is about 4.1 and half a 6-bit step about 2.0, hence the bounds 4 and
        // 2.
        EXPECT_LE(std::abs(static_cast<int>(color.getRed()) - static_cast<int>(level)), 4);
        EXPECT_LE(std::abs(static_cast<int>(color.getGreen()) - static_cast<int>(255 - level)), 2);
        EXPECT_EQ(color.getRed(), color.getBlue());

        const qelColor once = color;
        // Quantising again changes nothing, because a quantised colour already lies on the levels.
        color.to16BppColor();
        EXPECT_EQ(once, color);

        // Converting each channel alone and joining the bits gives the same value as converting
        // all three, so no channel's bits reach another's.
        const uint16 joined = qelColor(v, opposite, v, 0).get16BppColor();
        const uint16 apart =
            static_cast<uint16>(qelColor(v, 0, 0, 0).get16BppColor() | qelColor(0, opposite, 0, 0).get16BppColor() |
                                qelColor(0, 0, v, 0).get16BppColor());
        EXPECT_EQ(apart, joined);
    }
}

// --- Negative and random ---

TEST(qelColor, NegativeComplementsTheComponentsAndIsOpaque)
{
    struct
    {
        Components color;
        Components negative;
    } cases[] = {
        {{10, 20, 30, 40}, {245, 235, 225, 255}},
        {{0, 0, 0, 0}, {255, 255, 255, 255}},
        {{255, 255, 255, 255}, {0, 0, 0, 255}},
        {{128, 127, 1, 254}, {127, 128, 254, 255}},
    };
    for (const auto& c : cases)
    {
        const qelColor color = make(c.color);
        SCOPED_TRACE(describe(color));
        // getNegative leaves the original untouched, and a negative is opaque even when taken from
        // alpha 0.
        expectComponents(color.getNegative(), c.negative);
        expectComponents(color, c.color);
        qelColor changed = color;
        changed.toNegative();
        expectComponents(changed, c.negative);
        changed.toNegative();
        // Negating twice restores the colour components, but not an alpha below 255.
        expectComponents(changed, {c.color.red, c.color.green, c.color.blue, 255});
    }
}

TEST(qelColor, RandomColourIsOneDrawOfTheSharedGenerator)
{
    constexpr int DRAWS = 64;
    // Reseeding with the same value makes the generator repeat its words, so the colours can be
    // matched against the words drawn before.
    seams::reseedRandomWord(2024);
    std::vector<uint32> words;
    for (int i = 0; i < DRAWS; ++i)
    {
        words.push_back(qelRandom::getUInt32());
    }
    seams::reseedRandomWord(2024);
    std::set<unsigned> alphas;
    for (int i = 0; i < DRAWS; ++i)
    {
        SCOPED_TRACE(i);
        const qelColor color = qelColor::randomColor();
        // Each colour uses exactly one word, in packedOf's layout, so the colours follow the words
        // one to one.
        EXPECT_EQ(words[i], packedOf(color));
        alphas.insert(color.getAlpha());
    }
    // Alpha is drawn too, not forced opaque.
    EXPECT_GT(alphas.size(), 1U);
    // The word's top byte is also red for the packed constructor, which ties randomColor's layout
    // to that constructor.
    EXPECT_EQ(words.front() >> 24, qelColor(words.front()).getRed());
}

// --- Comparisons ---

TEST(qelColor, EqualityTakesAllComponentsOrderTakesGrayLevels)
{
    struct
    {
        Components left;
        Components right;
        bool equal;
        bool less;
        bool greater;
    } cases[] = {
        {{10, 20, 30, 255}, {30, 20, 10, 255}, false, true, false},  // gray 18 and 21
        {{30, 20, 10, 255}, {10, 20, 30, 255}, false, false, true},  // 21 and 18
        {{20, 20, 20, 255}, {30, 10, 40, 255}, false, false, false}, // both 19
        {{1, 2, 3, 4}, {1, 2, 3, 4}, true, false, false},
        {{1, 2, 3, 4}, {1, 2, 3, 5}, false, false, false},                // only alpha differs, both 0
        {{255, 255, 255, 0}, {0, 0, 0, 255}, false, false, false},        // both 0
        {{255, 0, 0, 255}, {0, 255, 0, 255}, false, true, false},         // 76 and 150
        {{255, 255, 255, 255}, {255, 255, 255, 254}, false, false, true}, // 255 and 254
    };
    for (const auto& c : cases)
    {
        const qelColor left = make(c.left);
        const qelColor right = make(c.right);
        SCOPED_TRACE(describe(left) + " against " + describe(right));
        // Equality compares all four components while the order compares gray levels only, so
        // colours of one gray level but other components are unequal yet neither less nor greater.
        EXPECT_EQ(c.equal, left == right);
        EXPECT_EQ(!c.equal, left != right);
        EXPECT_EQ(c.less, left < right);
        EXPECT_EQ(c.greater, left > right);
        // <= is checked as not greater and >= as not less, so both hold for different colours of
        // one gray level.
        EXPECT_EQ(!c.greater, left <= right);
        EXPECT_EQ(!c.less, left >= right);
    }
}

// --- Named colours ---

TEST(qelColorNames, HoldTheTableInOrderAllOpaque)
{
    // The table's size is asserted first so that the check of row 139 below stays in range.
    ASSERT_EQ(140U, sizeof(NAMED_COLORS) / sizeof(NAMED_COLORS[0]));
    std::set<std::string> names;
    std::set<const qelColor*> objects;
    for (const NamedColor& named : NAMED_COLORS)
    {
        SCOPED_TRACE(named.name);
        names.insert(named.name);
        // Names and object addresses go into sets to show that no two rows share either one.
        objects.insert(named.color);
        EXPECT_EQ(named.packed, packedOf(*named.color));
        EXPECT_EQ(255, named.color->getAlpha());
    }
    EXPECT_EQ(140U, names.size());
    EXPECT_EQ(140U, objects.size()); // Aqua and Cyan are two objects of one value
    EXPECT_EQ(qelColor::names::Aqua, qelColor::names::Cyan);
    // Fuchsia and Magenta are another pair of names with one value.
    EXPECT_EQ(qelColor::names::Fuchsia, qelColor::names::Magenta);
    // MediumPurple is checked component by component because its value differs from ImageMagick's.
    expectComponents(qelColor::names::MediumPurple, {0x93, 0x70, 0xD8, 0xFF});
    // The first and last rows pin the table's order at both ends.
    EXPECT_STREQ("AliceBlue", NAMED_COLORS[0].name);
    EXPECT_STREQ("YellowGreen", NAMED_COLORS[139].name);
}

TEST(qelColorNames, AreOrdinaryObjectsEveryUserShares)
{
    const qelColor saved = qelColor::names::Tomato;
    // A write to the named object shows through the table's pointer, so the names are shared,
    // writable objects. The saved value is put back so later tests see the table's colour.
    qelColor::names::Tomato = qelColor(1, 2, 3, 4);
    const qelColor* seen = nullptr;
    for (const NamedColor& named : NAMED_COLORS)
    {
        if (std::string(named.name) == "Tomato")
        {
            seen = named.color;
        }
    }
    ASSERT_NE(nullptr, seen);
    expectComponents(*seen, {1, 2, 3, 4});
    qelColor::names::Tomato = saved;
    EXPECT_EQ(0xFF6347FFU, packedOf(qelColor::names::Tomato));
}

namespace
{
// ImageMagick's answer for every name, one 4-byte RGBA pixel each in the order asked; empty when
// it failed.
std::string imageMagickPixels(const std::vector<std::string>& names)
{
    // Each name becomes a one-pixel canvas. +append joins them left to right, and rgba:- writes
    // their 8-bit RGBA bytes to standard output in that order.
    std::vector<std::string> arguments;
    for (const std::string& name : names)
    {
        arguments.push_back("xc:" + name);
    }
    arguments.insert(arguments.end(), {"+append", "-depth", "8", "rgba:-"});
    std::string output;
    // Output of any length other than four bytes per name counts as a failure, so callers can
    // index it per name.
    if (!qeltest::runConvert(arguments, output) || output.size() != 4 * names.size())
    {
        return std::string();
    }
    return output;
}
} // namespace

TEST(qelColorNames, MatchImageMagickExceptWhereTheTableDiffers)
{
    if (!qeltest::imageMagickInstalled())
    {
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    }
    // ImageMagick's values for these names; ours stay as the table has them.
    const std::map<std::string, uint32> differing = {
        {"Gray", 0x7E7E7EFFU},
        {"MediumPurple", 0x9370DBFFU},
        {"PaleVioletRed", 0xDB7093FFU},
    };
    // Names are taken in table order, so the i-th pixel of the output belongs to the i-th row.
    std::vector<std::string> names;
    for (const NamedColor& named : NAMED_COLORS)
    {
        names.push_back(named.name);
    }
    // All 140 names go into one run; only when that run fails is each name asked alone.
    const std::string pixels = imageMagickPixels(names);
    if (pixels.empty())
    {
        // Asked one by one, to name the colour ImageMagick does not know.
        for (const std::string& name : names)
        {
            EXPECT_FALSE(imageMagickPixels({name}).empty()) << name;
        }
        // The test ends here, since the pixels cannot be indexed after a failed run.
        FAIL() << "convert failed";
    }
    for (size_t i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE(names[i]);
        uint32 theirs = 0;
        for (size_t b = 0; b < 4; ++b)
        {
            // The bytes arrive red first, so shifting each one in from the right builds the same
            // layout as packedOf.
            theirs = theirs << 8 | static_cast<unsigned char>(pixels[4 * i + b]);
        }
        const uint32 ours = packedOf(*NAMED_COLORS[i].color);
        const auto known = differing.find(names[i]);
        if (known == differing.end())
        {
            EXPECT_EQ(theirs, ours) << std::hex << theirs << " " << ours;
        }
        else
        {
            // Another ImageMagick release may have come to our value.
            EXPECT_TRUE(theirs == known->second || theirs == ours) << std::hex << theirs;
            // For a differing name, the library must still hold the table's value.
            EXPECT_EQ(NAMED_COLORS[i].packed, ours);
        }
    }
}
