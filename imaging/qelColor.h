#pragma once
// One colour: red, green, blue and alpha as unsigned bytes, the value every image reads and writes
// one pixel at a time. Alpha is an opacity (255 opaque) and only weighs the gray level; nothing
// blends. The packed form is the 32-bit value 0xRRGGBBAA.

#include "qelTypes.h"

namespace QELLIB
{
namespace imaging
{
class QEL_API qelColor
{
public:
    // The 140 named colours, all opaque. Built constant while qelImage loads, so any static
    // initialiser may read them; they are ordinary objects, and an assignment to one is seen by
    // every later user in the process.
    class QEL_API names;

    // (0, 0, 0, 0).
    constexpr qelColor() : mRed(0), mGreen(0), mBlue(0), mAlpha(0) {}
    // Red from bits 31-24, green 23-16, blue 15-8, alpha 7-0.
    constexpr qelColor(uint32 packed)
        : mRed(static_cast<unsigned char>(packed >> 24)), mGreen(static_cast<unsigned char>(packed >> 16)),
          mBlue(static_cast<unsigned char>(packed >> 8)), mAlpha(static_cast<unsigned char>(packed))
    {
    }
    constexpr qelColor(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha)
        : mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha)
    {
    }
    constexpr qelColor(const qelColor& other) = default;
    virtual ~qelColor();
    qelColor& operator=(const qelColor& other) = default;

    void setComponents(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha);
    void getComponents(unsigned char& red, unsigned char& green, unsigned char& blue, unsigned char& alpha) const;

    void setRed(unsigned char red) { mRed = red; }
    void setGreen(unsigned char green) { mGreen = green; }
    void setBlue(unsigned char blue) { mBlue = blue; }
    void setAlpha(unsigned char alpha) { mAlpha = alpha; }
    unsigned char getRed() const { return mRed; }
    unsigned char getGreen() const { return mGreen; }
    unsigned char getBlue() const { return mBlue; }
    unsigned char getAlpha() const { return mAlpha; }

    // 0 red, 1 green, 2 blue, 3 alpha. Any other index gives a byte of no colour: a scratch byte
    // of the calling thread, so writing through it changes nothing.
    unsigned char& operator[](unsigned char index);
    // Any index above 3 reads 0.
    const unsigned char& operator[](unsigned char index) const;

    // Red, green and blue set to value; opaque.
    void setGrayscale(unsigned char value);
    // The alpha-weighted luminance 0.3 R + 0.59 G + 0.11 B (each term times alpha / 255) in
    // double, truncated: some levels set by setGrayscale read back one lower.
    unsigned char getGrayscale() const;
    // setGrayscale(getGrayscale()).
    void toGrayscale();

    // From RGB565 (red in the top five bits), each field scaled to 0-255 and rounded; opaque.
    void set16BppColor(uint16 value);
    // To RGB565, each component scaled and rounded; alpha is ignored.
    uint16 get16BppColor() const;
    // The colour quantised to RGB565 and made opaque.
    void to16BppColor();

    // Red, green and blue complemented; opaque whatever this alpha.
    qelColor getNegative() const;
    void toNegative();

    // All four components, alpha included, from one draw of qelRandom.
    static qelColor randomColor();

    // All four components.
    bool operator==(const qelColor& other) const;
    bool operator!=(const qelColor& other) const;
    // These compare gray levels only: colours of one gray level are <= and >= each other even
    // when they differ.
    bool operator<(const qelColor& other) const;
    bool operator<=(const qelColor& other) const;
    bool operator>(const qelColor& other) const;
    bool operator>=(const qelColor& other) const;

private:
    unsigned char mRed;
    unsigned char mGreen;
    unsigned char mBlue;
    unsigned char mAlpha;
};

class QEL_API qelColor::names
{
public:
    static qelColor AliceBlue;
    static qelColor AntiqueWhite;
    static qelColor Aqua;
    static qelColor Aquamarine;
    static qelColor Azure;
    static qelColor Beige;
    static qelColor Bisque;
    static qelColor Black;
    static qelColor BlanchedAlmond;
    static qelColor Blue;
    static qelColor BlueViolet;
    static qelColor Brown;
    static qelColor BurlyWood;
    static qelColor CadetBlue;
    static qelColor Chartreuse;
    static qelColor Chocolate;
    static qelColor Coral;
    static qelColor CornflowerBlue;
    static qelColor Cornsilk;
    static qelColor Crimson;
    static qelColor Cyan;
    static qelColor DarkBlue;
    static qelColor DarkCyan;
    static qelColor DarkGoldenRod;
    static qelColor DarkGray;
    static qelColor DarkGreen;
    static qelColor DarkKhaki;
    static qelColor DarkMagenta;
    static qelColor DarkOliveGreen;
    static qelColor DarkOrange;
    static qelColor DarkOrchid;
    static qelColor DarkRed;
    static qelColor DarkSalmon;
    static qelColor DarkSeaGreen;
    static qelColor DarkSlateBlue;
    static qelColor DarkSlateGray;
    static qelColor DarkTurquoise;
    static qelColor DarkViolet;
    static qelColor DeepPink;
    static qelColor DeepSkyBlue;
    static qelColor DimGray;
    static qelColor DodgerBlue;
    static qelColor FireBrick;
    static qelColor FloralWhite;
    static qelColor ForestGreen;
    static qelColor Fuchsia;
    static qelColor Gainsboro;
    static qelColor GhostWhite;
    static qelColor Gold;
    static qelColor GoldenRod;
    static qelColor Gray;
    static qelColor Green;
    static qelColor GreenYellow;
    static qelColor HoneyDew;
    static qelColor HotPink;
    static qelColor IndianRed;
    static qelColor Indigo;
    static qelColor Ivory;
    static qelColor Khaki;
    static qelColor Lavender;
    static qelColor LavenderBlush;
    static qelColor LawnGreen;
    static qelColor LemonChiffon;
    static qelColor LightBlue;
    static qelColor LightCoral;
    static qelColor LightCyan;
    static qelColor LightGoldenRodYellow;
    static qelColor LightGrey;
    static qelColor LightGreen;
    static qelColor LightPink;
    static qelColor LightSalmon;
    static qelColor LightSeaGreen;
    static qelColor LightSkyBlue;
    static qelColor LightSlateGray;
    static qelColor LightSteelBlue;
    static qelColor LightYellow;
    static qelColor Lime;
    static qelColor LimeGreen;
    static qelColor Linen;
    static qelColor Magenta;
    static qelColor Maroon;
    static qelColor MediumAquaMarine;
    static qelColor MediumBlue;
    static qelColor MediumOrchid;
    static qelColor MediumPurple;
    static qelColor MediumSeaGreen;
    static qelColor MediumSlateBlue;
    static qelColor MediumSpringGreen;
    static qelColor MediumTurquoise;
    static qelColor MediumVioletRed;
    static qelColor MidnightBlue;
    static qelColor MintCream;
    static qelColor MistyRose;
    static qelColor Moccasin;
    static qelColor NavajoWhite;
    static qelColor Navy;
    static qelColor OldLace;
    static qelColor Olive;
    static qelColor OliveDrab;
    static qelColor Orange;
    static qelColor OrangeRed;
    static qelColor Orchid;
    static qelColor PaleGoldenRod;
    static qelColor PaleGreen;
    static qelColor PaleTurquoise;
    static qelColor PaleVioletRed;
    static qelColor PapayaWhip;
    static qelColor PeachPuff;
    static qelColor Peru;
    static qelColor Pink;
    static qelColor Plum;
    static qelColor PowderBlue;
    static qelColor Purple;
    static qelColor Red;
    static qelColor RosyBrown;
    static qelColor RoyalBlue;
    static qelColor SaddleBrown;
    static qelColor Salmon;
    static qelColor SandyBrown;
    static qelColor SeaGreen;
    static qelColor SeaShell;
    static qelColor Sienna;
    static qelColor Silver;
    static qelColor SkyBlue;
    static qelColor SlateBlue;
    static qelColor SlateGray;
    static qelColor Snow;
    static qelColor SpringGreen;
    static qelColor SteelBlue;
    static qelColor Tan;
    static qelColor Teal;
    static qelColor Thistle;
    static qelColor Tomato;
    static qelColor Turquoise;
    static qelColor Violet;
    static qelColor Wheat;
    static qelColor White;
    static qelColor WhiteSmoke;
    static qelColor Yellow;
    static qelColor YellowGreen;
};
} // namespace imaging
} // namespace QELLIB
