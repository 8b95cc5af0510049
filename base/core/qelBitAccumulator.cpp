/*
 * Keeps a bit cursor as a byte index and a bit index from 0 to 7 over the adaptor's buffer. Reads
 * and writes at the cursor call the adaptor's static indexed access, with the buffer shifted to
 * the cursor's byte. Moves change only the two mutable indices, so they work on a constant
 * accumulator. Forward moves and moveTo end in keepInside, which pulls a cursor at or past the end
 * back onto the last bit, while backward moves stop at bit 0 of byte 0.
 */
#include "qelBitAccumulator.h"

namespace QELLIB
{
qelBitAccumulator::qelBitAccumulator() : qelBitAdaptor(), mByteIndex(0), mBitIndex(0)
{
}

qelBitAccumulator::qelBitAccumulator(void* buffer, uint32 size)
    : qelBitAdaptor(buffer, size), mByteIndex(0), mBitIndex(0)
{
}

qelBitAccumulator::qelBitAccumulator(const qelBitAccumulator& other)
    : qelBitAdaptor(other), mByteIndex(other.mByteIndex), mBitIndex(other.mBitIndex)
{
}

qelBitAccumulator::~qelBitAccumulator()
{
}

qelBitAccumulator& qelBitAccumulator::operator=(const qelBitAccumulator& other)
{
    qelBitAdaptor::operator=(other);
    mByteIndex = other.mByteIndex;
    mBitIndex = other.mBitIndex;
    return *this;
}

void qelBitAccumulator::reset()
{
    mByteIndex = 0;
    mBitIndex = 0;
}

// The cursor's byte may lie beyond 2^29, where its bit number no longer fits 32 bits, so the
// indexed access is given the cursor's byte as the start of the buffer.
bool qelBitAccumulator::getBit() const
{
    // With an empty buffer the cursor rests on byte 0, which is not below a size of 0; the check
    // also keeps mSize - mByteIndex from wrapping below zero.
    if (mBuffer == nullptr || mByteIndex >= mSize)
    {
        return false;
    }
    // The size passed is the number of bytes from the cursor's byte to the end, at least 1 here,
    // so the adaptor's bound check passes for bit 0 to 7.
    return qelBitAdaptor::getBit(mBitIndex, mBuffer + mByteIndex, mSize - mByteIndex);
}

void qelBitAccumulator::setBit(bool value)
{
    if (mBuffer == nullptr || mByteIndex >= mSize)
    {
        return;
    }
    qelBitAdaptor::setBit(mBitIndex, mBuffer + mByteIndex, mSize - mByteIndex, value);
}

qelBitAccumulator& qelBitAccumulator::operator=(const bool& value)
{
    setBit(value);
    return *this;
}

void qelBitAccumulator::insertBit(bool value)
{
    setBit(value);
    // The forward step clamps at the last bit, so repeated inserts at the end keep overwriting
    // that one bit.
    ++(*this);
}

void qelBitAccumulator::keepInside() const
{
    if (mByteIndex >= mSize)
    {
        // Example: with mSize 4, a cursor that reached byte 4 goes back to byte 3, bit 7; with
        // mSize 0 it rests on byte 0, bit 0.
        mByteIndex = mSize == 0 ? 0 : mSize - 1;
        mBitIndex = mSize == 0 ? 0 : 7;
    }
}

const qelBitAccumulator& qelBitAccumulator::operator++() const
{
    if (++mBitIndex >= 8)
    {
        mBitIndex = 0;
        // Example: bit 7 of byte 2 steps to bit 0 of byte 3; keepInside then catches a step off
        // the last byte.
        ++mByteIndex;
    }
    keepInside();
    return *this;
}

const qelBitAccumulator& qelBitAccumulator::operator--() const
{
    // At byte 0, bit 0 neither branch runs, so the cursor stays where it is.
    if (mBitIndex > 0)
    {
        --mBitIndex;
    }
    else if (mByteIndex > 0)
    {
        --mByteIndex;
        mBitIndex = 7;
    }
    return *this;
}

// Both moves land where that many single steps would, without taking them one by one.
void qelBitAccumulator::moveForward(uint32 count) const
{
    if (count == 0)
    {
        return;
    }
    // The sum is 64-bit so byte index times 8 plus count cannot overflow; example: byte 3, bit 5,
    // count 12 gives position 41, that is byte 5, bit 1.
    const uint64 position = static_cast<uint64>(mByteIndex) * 8 + mBitIndex + count;
    if (position / 8 >= mSize)
    {
        // Only the byte index is set past the end here; keepInside then replaces both indices with
        // the last bit.
        mByteIndex = mSize;
    }
    else
    {
        mByteIndex = static_cast<uint32>(position / 8);
        mBitIndex = static_cast<uint8>(position % 8);
    }
    keepInside();
}

void qelBitAccumulator::moveBackward(uint32 count) const
{
    const uint64 position = static_cast<uint64>(mByteIndex) * 8 + mBitIndex;
    // Clamps at position 0 instead of wrapping; example: byte 1, bit 2 is position 10, and count 4
    // gives 6, that is byte 0, bit 6.
    const uint64 target = count >= position ? 0 : position - count;
    mByteIndex = static_cast<uint32>(target / 8);
    mBitIndex = static_cast<uint8>(target % 8);
}

void qelBitAccumulator::moveTo(uint32 index) const
{
    // Example: index 19 gives byte 2, bit 3; an index past the buffer is then pulled onto its last
    // bit.
    mByteIndex = index / 8;
    mBitIndex = static_cast<uint8>(index % 8);
    keepInside();
}
} // namespace QELLIB
