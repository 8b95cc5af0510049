#include "qelBoolPacker.h"

#include "qelBitsPacker.h"

namespace QELLIB
{
// The flag is an unsigned one-bit field at scaling 1.0: 1.0 stores 1, 0.0 stores 0.

qelBoolPacker::qelBoolPacker(void* buffer, uint8 bitOffset)
    : qelIPacker(), mBuffer(static_cast<uint8*>(buffer)), mBitOffset(bitOffset)
{
}

qelBoolPacker::qelBoolPacker(const qelBoolPacker& other)
    : qelIPacker(other), mBuffer(other.mBuffer), mBitOffset(other.mBitOffset)
{
}

qelBoolPacker::~qelBoolPacker()
{
}

qelBoolPacker& qelBoolPacker::operator=(const qelBoolPacker& other)
{
    qelIPacker::operator=(other);
    mBuffer = other.mBuffer;
    mBitOffset = other.mBitOffset;
    return *this;
}

qelIPacker& qelBoolPacker::operator=(double value)
{
    // NaN compares unequal to 0.0 and so counts as true; -0.0 equals it.
    qelBitsPacker field(mBuffer, mBitOffset, 1, 1.0, false);
    field = value != 0.0 ? 1.0 : 0.0;
    return *this;
}

qelBoolPacker::operator double() const
{
    const qelBitsPacker field(mBuffer, mBitOffset, 1, 1.0, false);
    return static_cast<double>(field) != 0.0 ? 1.0 : 0.0;
}
} // namespace QELLIB
