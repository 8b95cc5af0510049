/*
 * Stores an icon reference as a path string plus a 16-bit index, and compares references by path
 * first, then by index. When paths differ, each relational operator decides on the path alone.
 * Only when paths are equal does it fall back to the index. This gives an order that agrees with
 * operator==.
 */
#include "qelIcon.h"

namespace QELLIB
{
const qelIcon qelIcon::NullIcon("", 0);

qelIcon::qelIcon(const char* path, uint16 index) : mPath(path), mIndex(index)
{
}

qelIcon::qelIcon(const char* path) : mPath(path), mIndex(0)
{
}

qelIcon::qelIcon(const qelIcon& other) : mPath(other.mPath), mIndex(other.mIndex)
{
}

qelIcon::~qelIcon()
{
}

qelIcon& qelIcon::operator=(const qelIcon& other)
{
    mPath = other.mPath;
    mIndex = other.mIndex;
    return *this;
}

const char* qelIcon::getFileContainer() const
{
    return mPath.c_str();
}

uint16 qelIcon::getIndex() const
{
    return mIndex;
}

bool qelIcon::operator==(const qelIcon& other) const
{
    // Comparing the index first skips the string comparison whenever the indexes differ.
    return mIndex == other.mIndex && mPath == other.mPath;
}

bool qelIcon::operator!=(const qelIcon& other) const
{
    return !(*this == other);
}

bool qelIcon::operator<(const qelIcon& other) const
{
    if (mPath != other.mPath)
    {
        return mPath < other.mPath;
    }
    return mIndex < other.mIndex;
}

bool qelIcon::operator<=(const qelIcon& other) const
{
    // With different paths the index never matters, so <= reduces to a strict path comparison
    // here; the same holds for >= below.
    if (mPath != other.mPath)
    {
        return mPath < other.mPath;
    }
    return mIndex <= other.mIndex;
}

bool qelIcon::operator>(const qelIcon& other) const
{
    if (mPath != other.mPath)
    {
        return mPath > other.mPath;
    }
    return mIndex > other.mIndex;
}

bool qelIcon::operator>=(const qelIcon& other) const
{
    if (mPath != other.mPath)
    {
        return mPath > other.mPath;
    }
    return mIndex >= other.mIndex;
}
} // namespace QELLIB
