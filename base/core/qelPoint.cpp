/*
 * Stores a pair of unsigned coordinates that are set at construction or by assignment and read
 * back through the getters.
 */
#include "qelPoint.h"

namespace QELLIB
{
qelPoint::qelPoint() : mX(0), mY(0)
{
}

qelPoint::qelPoint(uint32 x, uint32 y) : mX(x), mY(y)
{
}

qelPoint::qelPoint(const qelPoint& other) : mX(other.mX), mY(other.mY)
{
}

qelPoint::~qelPoint()
{
}

qelPoint& qelPoint::operator=(const qelPoint& other)
{
    mX = other.mX;
    mY = other.mY;
    return *this;
}

uint32 qelPoint::getX()
{
    return mX;
}

uint32 qelPoint::getY()
{
    return mY;
}
} // namespace QELLIB
