#pragma once
// A point of two unsigned 32-bit coordinates.

#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelPoint
{
public:
    qelPoint(); // (0, 0)
    qelPoint(uint32 x, uint32 y);
    qelPoint(const qelPoint& other);
    virtual ~qelPoint();
    qelPoint& operator=(const qelPoint& other);

    // Not const: callers compiled against these signatures call them as they are.
    uint32 getX();
    uint32 getY();

private:
    uint32 mX;
    uint32 mY;
};
} // namespace QELLIB
