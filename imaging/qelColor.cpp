/*
 * Holds one RGBA color as four byte components and converts it. It can give an alpha-weighted gray
 * level, pack to and unpack from RGB565, give its negative, or make a random color; each to*
 * method overwrites the color with the result of its get* twin. == and != compare all four bytes,
 * while <, <=, > and >= compare only getGrayscale, so those order colors by gray level alone.
 * operator[] maps indices 0 to 3 to red, green, blue and alpha. The named colors are defined here
 * as objects any code can assign.
 */
#include "qelColor.h"

#include "qelRandom.h"

namespace QELLIB
{
namespace imaging
{
namespace
{
// What the const operator[] gives for an index of no component.
const unsigned char noComponent = 0;

// The RGB565 scale factors, spelled out so the conversions stay bit for bit the same.
constexpr double from5Bits = 8.225806451612904;  // 255 / 31
// 31 * from5Bits comes out at 255 up to rounding, and the + 0.5 before truncation still gives 255
// for a full channel.
constexpr double from6Bits = 4.0476190476190474; // 255 / 63
// Scaling by these and then adding 0.5 before truncation rounds to the nearest 5- or 6-bit level.
constexpr double to5Bits = 0.12156862745098039;  // 31 / 255
constexpr double to6Bits = 0.24705882352941178;  // 63 / 255
} // namespace

qelColor::~qelColor()
{
}

void qelColor::setComponents(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha)
{
    mRed = red;
    mGreen = green;
    mBlue = blue;
    mAlpha = alpha;
}

void qelColor::getComponents(unsigned char& red, unsigned char& green, unsigned char& blue, unsigned char& alpha) const
{
    red = mRed;
    green = mGreen;
    blue = mBlue;
    alpha = mAlpha;
}

// Indices 0 to 3 give the component itself. Any larger index gives a scratch byte instead, so a
// write there changes no component, and the next out-of-range index on the same thread reads back
// the last byte written.
unsigned char& qelColor::operator[](unsigned char index)
{
    if (index > 3)
    {
        // Per thread, so stray writes from several threads never race.
        thread_local unsigned char scratch = 0;
        return scratch;
    }
    // The const_cast only removes the const that the cast on this line added, since indices 0 to 3
    // name this object's own members. noComponent is never returned here, because larger indices
    // returned above.
    return const_cast<unsigned char&>(static_cast<const qelColor&>(*this)[index]);
}

const unsigned char& qelColor::operator[](unsigned char index) const
{
    switch (index)
    {
    case 0:
        return mRed;
    case 1:
        return mGreen;
    case 2:
        return mBlue;
    case 3:
        return mAlpha;
    default:
        return noComponent;
    }
}

void qelColor::setGrayscale(unsigned char value)
{
    // Alpha always becomes 255, whatever it was before.
    setComponents(value, value, value, 255);
}

// Red, green and blue are weighted 0.3, 0.59 and 0.11 and then scaled by alpha / 255. Opaque red
// (255, 0, 0, 255) gives 76.5, truncated to 76, while any color with alpha 0 gives 0.
unsigned char qelColor::getGrayscale() const
{
    // The order of the operations is part of the result: no rounding, truncated at the end.
    const double alpha = mAlpha;
    double gray = 0.3 * mRed * alpha / 255 + 0.59 * mGreen * alpha / 255;
    gray += 0.11 * mBlue * alpha / 255;
    return static_cast<unsigned char>(gray);
}

void qelColor::toGrayscale()
{
    // The old alpha goes into the gray level, and then alpha is set to 255. Red at alpha 255
    // becomes (76, 76, 76, 255).
    setGrayscale(getGrayscale());
}

void qelColor::set16BppColor(uint16 value)
{
    // Bits 15-11 give red, 10-5 green and 4-0 blue, each scaled up to 0-255 and rounded. Red bits
    // 16 give 16 * 8.2258 + 0.5 = 132.1, so 132, and bits 31 give 255.
    mRed = static_cast<unsigned char>(((value >> 11) & 0x1F) * from5Bits + 0.5);
    mGreen = static_cast<unsigned char>(((value >> 5) & 0x3F) * from6Bits + 0.5);
    mBlue = static_cast<unsigned char>((value & 0x1F) * from5Bits + 0.5);
    // Alpha is not part of the 16-bit value and becomes 255.
    mAlpha = 255;
}

uint16 qelColor::get16BppColor() const
{
    // Alpha is ignored. Red 132 gives 16.05 + 0.5, so 16, which matches the example above; red 255
    // gives 31, which shifts to 0xF800.
    const unsigned int red = static_cast<unsigned int>(mRed * to5Bits + 0.5);
    const unsigned int green = static_cast<unsigned int>(mGreen * to6Bits + 0.5);
    const unsigned int blue = static_cast<unsigned int>(mBlue * to5Bits + 0.5);
    return static_cast<uint16>(red << 11 | green << 5 | blue);
}

void qelColor::to16BppColor()
{
    // Snaps each channel to the nearest RGB565 level and sets alpha to 255. Green 1 becomes 0,
    // while green 130 maps to level 32 and back to 130.
    set16BppColor(get16BppColor());
}

qelColor qelColor::getNegative() const
{
    // Only red, green and blue are inverted; alpha is set to 255, not inverted.
    return qelColor(static_cast<unsigned char>(255 - mRed), static_cast<unsigned char>(255 - mGreen),
                    static_cast<unsigned char>(255 - mBlue), 255);
}

void qelColor::toNegative()
{
    *this = getNegative();
}

qelColor qelColor::randomColor()
{
    // Makes one getUInt32 call per color. How that value is split into components is decided by
    // the uint32 constructor, as for the named colors below.
    return qelColor(qelRandom::getUInt32());
}

bool qelColor::operator==(const qelColor& other) const
{
    // Alpha counts here, unlike in the ordering operators below.
    return mRed == other.mRed && mGreen == other.mGreen && mBlue == other.mBlue && mAlpha == other.mAlpha;
}

bool qelColor::operator!=(const qelColor& other) const
{
    return !(*this == other);
}

bool qelColor::operator<(const qelColor& other) const
{
    // Two different colors with the same gray level are neither < nor > each other, yet != is
    // true. For example, every color with alpha 0 has gray level 0.
    return getGrayscale() < other.getGrayscale();
}

bool qelColor::operator<=(const qelColor& other) const
{
    return getGrayscale() <= other.getGrayscale();
}

bool qelColor::operator>(const qelColor& other) const
{
    return getGrayscale() > other.getGrayscale();
}

bool qelColor::operator>=(const qelColor& other) const
{
    return getGrayscale() >= other.getGrayscale();
}

// Constant-initialised (the constructors are constexpr): ready before any static initialiser
// runs, whatever the order of the translation units.
qelColor qelColor::names::AliceBlue(0xF0F8FFFFU);
// These objects are not const: an assignment to one changes it for every later user.
qelColor qelColor::names::AntiqueWhite(0xFAEBD7FFU);
// Aqua and Cyan, and Fuchsia and Magenta, hold the same value, so == finds them equal.
qelColor qelColor::names::Aqua(0x00FFFFFFU);
qelColor qelColor::names::Aquamarine(0x7FFFD4FFU);
qelColor qelColor::names::Azure(0xF0FFFFFFU);
qelColor qelColor::names::Beige(0xF5F5DCFFU);
qelColor qelColor::names::Bisque(0xFFE4C4FFU);
qelColor qelColor::names::Black(0x000000FFU);
qelColor qelColor::names::BlanchedAlmond(0xFFEBCDFFU);
qelColor qelColor::names::Blue(0x0000FFFFU);
qelColor qelColor::names::BlueViolet(0x8A2BE2FFU);
qelColor qelColor::names::Brown(0xA52A2AFFU);
qelColor qelColor::names::BurlyWood(0xDEB887FFU);
qelColor qelColor::names::CadetBlue(0x5F9EA0FFU);
qelColor qelColor::names::Chartreuse(0x7FFF00FFU);
qelColor qelColor::names::Chocolate(0xD2691EFFU);
qelColor qelColor::names::Coral(0xFF7F50FFU);
qelColor qelColor::names::CornflowerBlue(0x6495EDFFU);
qelColor qelColor::names::Cornsilk(0xFFF8DCFFU);
qelColor qelColor::names::Crimson(0xDC143CFFU);
qelColor qelColor::names::Cyan(0x00FFFFFFU);
qelColor qelColor::names::DarkBlue(0x00008BFFU);
qelColor qelColor::names::DarkCyan(0x008B8BFFU);
qelColor qelColor::names::DarkGoldenRod(0xB8860BFFU);
qelColor qelColor::names::DarkGray(0xA9A9A9FFU);
qelColor qelColor::names::DarkGreen(0x006400FFU);
qelColor qelColor::names::DarkKhaki(0xBDB76BFFU);
qelColor qelColor::names::DarkMagenta(0x8B008BFFU);
qelColor qelColor::names::DarkOliveGreen(0x556B2FFFU);
qelColor qelColor::names::DarkOrange(0xFF8C00FFU);
qelColor qelColor::names::DarkOrchid(0x9932CCFFU);
qelColor qelColor::names::DarkRed(0x8B0000FFU);
qelColor qelColor::names::DarkSalmon(0xE9967AFFU);
qelColor qelColor::names::DarkSeaGreen(0x8FBC8FFFU);
qelColor qelColor::names::DarkSlateBlue(0x483D8BFFU);
qelColor qelColor::names::DarkSlateGray(0x2F4F4FFFU);
qelColor qelColor::names::DarkTurquoise(0x00CED1FFU);
qelColor qelColor::names::DarkViolet(0x9400D3FFU);
qelColor qelColor::names::DeepPink(0xFF1493FFU);
qelColor qelColor::names::DeepSkyBlue(0x00BFFFFFU);
qelColor qelColor::names::DimGray(0x696969FFU);
qelColor qelColor::names::DodgerBlue(0x1E90FFFFU);
qelColor qelColor::names::FireBrick(0xB22222FFU);
qelColor qelColor::names::FloralWhite(0xFFFAF0FFU);
qelColor qelColor::names::ForestGreen(0x228B22FFU);
qelColor qelColor::names::Fuchsia(0xFF00FFFFU);
qelColor qelColor::names::Gainsboro(0xDCDCDCFFU);
qelColor qelColor::names::GhostWhite(0xF8F8FFFFU);
qelColor qelColor::names::Gold(0xFFD700FFU);
qelColor qelColor::names::GoldenRod(0xDAA520FFU);
qelColor qelColor::names::Gray(0x808080FFU);
qelColor qelColor::names::Green(0x008000FFU);
qelColor qelColor::names::GreenYellow(0xADFF2FFFU);
qelColor qelColor::names::HoneyDew(0xF0FFF0FFU);
qelColor qelColor::names::HotPink(0xFF69B4FFU);
qelColor qelColor::names::IndianRed(0xCD5C5CFFU);
qelColor qelColor::names::Indigo(0x4B0082FFU);
qelColor qelColor::names::Ivory(0xFFFFF0FFU);
qelColor qelColor::names::Khaki(0xF0E68CFFU);
qelColor qelColor::names::Lavender(0xE6E6FAFFU);
qelColor qelColor::names::LavenderBlush(0xFFF0F5FFU);
qelColor qelColor::names::LawnGreen(0x7CFC00FFU);
qelColor qelColor::names::LemonChiffon(0xFFFACDFFU);
qelColor qelColor::names::LightBlue(0xADD8E6FFU);
qelColor qelColor::names::LightCoral(0xF08080FFU);
qelColor qelColor::names::LightCyan(0xE0FFFFFFU);
qelColor qelColor::names::LightGoldenRodYellow(0xFAFAD2FFU);
qelColor qelColor::names::LightGrey(0xD3D3D3FFU);
qelColor qelColor::names::LightGreen(0x90EE90FFU);
qelColor qelColor::names::LightPink(0xFFB6C1FFU);
qelColor qelColor::names::LightSalmon(0xFFA07AFFU);
qelColor qelColor::names::LightSeaGreen(0x20B2AAFFU);
qelColor qelColor::names::LightSkyBlue(0x87CEFAFFU);
qelColor qelColor::names::LightSlateGray(0x778899FFU);
qelColor qelColor::names::LightSteelBlue(0xB0C4DEFFU);
qelColor qelColor::names::LightYellow(0xFFFFE0FFU);
qelColor qelColor::names::Lime(0x00FF00FFU);
qelColor qelColor::names::LimeGreen(0x32CD32FFU);
qelColor qelColor::names::Linen(0xFAF0E6FFU);
qelColor qelColor::names::Magenta(0xFF00FFFFU);
qelColor qelColor::names::Maroon(0x800000FFU);
qelColor qelColor::names::MediumAquaMarine(0x66CDAAFFU);
qelColor qelColor::names::MediumBlue(0x0000CDFFU);
qelColor qelColor::names::MediumOrchid(0xBA55D3FFU);
qelColor qelColor::names::MediumPurple(0x9370D8FFU);
qelColor qelColor::names::MediumSeaGreen(0x3CB371FFU);
qelColor qelColor::names::MediumSlateBlue(0x7B68EEFFU);
qelColor qelColor::names::MediumSpringGreen(0x00FA9AFFU);
qelColor qelColor::names::MediumTurquoise(0x48D1CCFFU);
qelColor qelColor::names::MediumVioletRed(0xC71585FFU);
qelColor qelColor::names::MidnightBlue(0x191970FFU);
qelColor qelColor::names::MintCream(0xF5FFFAFFU);
qelColor qelColor::names::MistyRose(0xFFE4E1FFU);
qelColor qelColor::names::Moccasin(0xFFE4B5FFU);
qelColor qelColor::names::NavajoWhite(0xFFDEADFFU);
qelColor qelColor::names::Navy(0x000080FFU);
qelColor qelColor::names::OldLace(0xFDF5E6FFU);
qelColor qelColor::names::Olive(0x808000FFU);
qelColor qelColor::names::OliveDrab(0x6B8E23FFU);
qelColor qelColor::names::Orange(0xFFA500FFU);
qelColor qelColor::names::OrangeRed(0xFF4500FFU);
qelColor qelColor::names::Orchid(0xDA70D6FFU);
qelColor qelColor::names::PaleGoldenRod(0xEEE8AAFFU);
qelColor qelColor::names::PaleGreen(0x98FB98FFU);
qelColor qelColor::names::PaleTurquoise(0xAFEEEEFFU);
qelColor qelColor::names::PaleVioletRed(0xD87093FFU);
qelColor qelColor::names::PapayaWhip(0xFFEFD5FFU);
qelColor qelColor::names::PeachPuff(0xFFDAB9FFU);
qelColor qelColor::names::Peru(0xCD853FFFU);
qelColor qelColor::names::Pink(0xFFC0CBFFU);
qelColor qelColor::names::Plum(0xDDA0DDFFU);
qelColor qelColor::names::PowderBlue(0xB0E0E6FFU);
qelColor qelColor::names::Purple(0x800080FFU);
qelColor qelColor::names::Red(0xFF0000FFU);
qelColor qelColor::names::RosyBrown(0xBC8F8FFFU);
qelColor qelColor::names::RoyalBlue(0x4169E1FFU);
qelColor qelColor::names::SaddleBrown(0x8B4513FFU);
qelColor qelColor::names::Salmon(0xFA8072FFU);
qelColor qelColor::names::SandyBrown(0xF4A460FFU);
qelColor qelColor::names::SeaGreen(0x2E8B57FFU);
qelColor qelColor::names::SeaShell(0xFFF5EEFFU);
qelColor qelColor::names::Sienna(0xA0522DFFU);
qelColor qelColor::names::Silver(0xC0C0C0FFU);
qelColor qelColor::names::SkyBlue(0x87CEEBFFU);
qelColor qelColor::names::SlateBlue(0x6A5ACDFFU);
qelColor qelColor::names::SlateGray(0x708090FFU);
qelColor qelColor::names::Snow(0xFFFAFAFFU);
qelColor qelColor::names::SpringGreen(0x00FF7FFFU);
qelColor qelColor::names::SteelBlue(0x4682B4FFU);
qelColor qelColor::names::Tan(0xD2B48CFFU);
qelColor qelColor::names::Teal(0x008080FFU);
qelColor qelColor::names::Thistle(0xD8BFD8FFU);
qelColor qelColor::names::Tomato(0xFF6347FFU);
qelColor qelColor::names::Turquoise(0x40E0D0FFU);
qelColor qelColor::names::Violet(0xEE82EEFFU);
qelColor qelColor::names::Wheat(0xF5DEB3FFU);
qelColor qelColor::names::White(0xFFFFFFFFU);
qelColor qelColor::names::WhiteSmoke(0xF5F5F5FFU);
qelColor qelColor::names::Yellow(0xFFFF00FFU);
qelColor qelColor::names::YellowGreen(0x9ACD32FFU);

} // namespace imaging
} // namespace QELLIB
