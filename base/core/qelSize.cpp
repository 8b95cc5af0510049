/*
 * Holds a width and height, 0 by 0 by default, that are set at construction or by assignment;
 * copies take both fields.
 */
#include "qelSize.h"

namespace QELLIB
{
qelSize::qelSize() : mWidth(0), mHeight(0)
{
}

qelSize::qelSize(uint32 width, uint32 height) : mWidth(width), mHeight(height)
{
}

qelSize::qelSize(const qelSize& other) : mWidth(other.mWidth), mHeight(other.mHeight)
{
}

qelSize::~qelSize()
{
}

qelSize& qelSize::operator=(const qelSize& other)
{
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    return *this;
}

uint32 qelSize::getWidth()
{
    return mWidth;
}

uint32 qelSize::getHeight()
{
    return mHeight;
}
} // namespace QELLIB
