/*
 * Maps a pixel of a width x height image to its place after a clockwise quarter or half turn; x
 * must be below width and y below height.
 */
#include "qelMathUtils.h"

namespace QELLIB
{
bool qelMathUtils::rotatePoint(uint32 width, uint32 height, sint32 angle, uint32 x, uint32 y, uint32& outX,
                               uint32& outY)
{
    switch (angle)
    {
    case 90:
        outX = height - 1 - y;
        outY = x;
        return true;
    case 180:
        outX = width - 1 - x;
        outY = height - 1 - y;
        return true;
    case 270:
        outX = y;
        outY = width - 1 - x;
        return true;
    default:
        return false;
    }
}
} // namespace QELLIB
