#pragma once
// A size of two unsigned 32-bit dimensions (the screen resolution, for one).

#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelSize
{
public:
    qelSize(); // 0 x 0
    qelSize(uint32 width, uint32 height);
    qelSize(const qelSize& other);
    virtual ~qelSize();
    qelSize& operator=(const qelSize& other);

    // Not const: callers compiled against these signatures call them as they are.
    uint32 getWidth();
    uint32 getHeight();

private:
    uint32 mWidth;
    uint32 mHeight;
};
} // namespace QELLIB
