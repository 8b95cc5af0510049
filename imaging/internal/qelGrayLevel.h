#pragma once
// The one rule that turns a colour into a stored gray byte, shared by every image kind and pixel
// operation that keeps one gray level per pixel. An opaque gray keeps its level, so a level written
// and read back is the same (the luminance would lose one on some levels); any other colour stores
// its alpha-weighted luminance. Not installed.

#include "qelColor.h"

namespace QELLIB
{
namespace imaging
{
namespace internal
{
inline unsigned char grayLevelOf(const qelColor& color)
{
    const unsigned char red = color.getRed();
    if (red == color.getGreen() && red == color.getBlue() && color.getAlpha() == 255)
    {
        return red;
    }
    return color.getGrayscale();
}
} // namespace internal
} // namespace imaging
} // namespace QELLIB
