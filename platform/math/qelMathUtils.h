#pragma once
// Geometry helpers of the matrix library stand-in: where a pixel goes when an image turns.

#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelMathUtils
{
public:
    // The place of pixel (x, y) of a width x height image turned clockwise by angle degrees (as
    // ImageMagick's -rotate): 90 gives (height - 1 - y, x) in a height x width image, 180 gives
    // (width - 1 - x, height - 1 - y), 270 gives (y, width - 1 - x), so 270 undoes 90. False, the
    // outputs untouched, for any other angle.
    static bool rotatePoint(uint32 width, uint32 height, sint32 angle, uint32 x, uint32 y, uint32& outX, uint32& outY);
};
} // namespace QELLIB
