#include "qelBitsPacker.h"

#include <cmath>
#include <cstring>

namespace QELLIB
{
namespace
{
const uint64 kSignBit64 = 0x8000000000000000ULL;

// Shifts that give 0 instead of being undefined once the distance reaches the word.
uint64 shiftLeft(uint64 value, unsigned distance)
{
    return distance >= 64 ? 0 : value << distance;
}

uint64 shiftRight(uint64 value, unsigned distance)
{
    return distance >= 64 ? 0 : value >> distance;
}

// count one-bits; 64 or more is the whole word.
uint64 lowOnes(unsigned count)
{
    return count >= 64 ? ~0ULL : (1ULL << count) - 1;
}

uint64 wordMask(uint8 width)
{
    return lowOnes(width * 8u);
}

// The field's bits within a word of the given width; bits past bit 63 simply fall away.
uint64 fieldMask(uint8 bitOffset, uint8 bitCount, uint8 width)
{
    return shiftLeft(lowOnes(bitCount), bitOffset) & wordMask(width);
}

// Double to integer as x86-64 converts it, without the undefined cases: cut toward zero; within
// the signed 64-bit range its two's complement; within [2^63, 2^64) itself when the target is
// unsigned; anything else (NaN, infinities, larger magnitudes) the "integer indefinite" pattern.
uint64 toInteger(double value, bool toUnsigned)
{
    const double two63 = 9223372036854775808.0;
    if (value >= -two63 && value < two63)
    {
        return static_cast<uint64>(static_cast<sint64>(value));
    }
    if (toUnsigned && value >= two63 && value < 2.0 * two63)
    {
        return static_cast<uint64>(value);
    }
    return kSignBit64;
}

uint64 readWord(const uint8* buffer, uint8 width)
{
    uint64 word = 0;
    std::memcpy(&word, buffer, width); // little-endian: the low bytes of word
    return word;
}

void writeWord(uint8* buffer, uint8 width, uint64 word)
{
    std::memcpy(buffer, &word, width);
}
} // namespace

qelBitsPacker::qelBitsPacker(void* buffer, uint8 bitOffset, uint8 bitCount, double scaling, bool isSigned)
    : qelIPacker(), mBuffer(static_cast<uint8*>(buffer)), mBitOffset(bitOffset), mBitCount(bitCount), mScaling(scaling),
      mSigned(isSigned)
{
}

qelBitsPacker::qelBitsPacker(const qelBitsPacker& other)
    : qelIPacker(other), mBuffer(other.mBuffer), mBitOffset(other.mBitOffset), mBitCount(other.mBitCount),
      mScaling(other.mScaling), mSigned(other.mSigned)
{
}

qelBitsPacker::~qelBitsPacker()
{
}

qelBitsPacker& qelBitsPacker::operator=(const qelBitsPacker& other)
{
    qelIPacker::operator=(other);
    mBuffer = other.mBuffer;
    mBitOffset = other.mBitOffset;
    mBitCount = other.mBitCount;
    mScaling = other.mScaling;
    mSigned = other.mSigned;
    return *this;
}

qelIPacker& qelBitsPacker::operator=(double value)
{
    if (mBuffer == nullptr)
    {
        return *this;
    }
    const uint8 width = getByteLength(mBitOffset, mBitCount);
    const bool negative = value < 0.0;
    if (mSigned && negative)
    {
        value = -value;
    }
    // At exactly 1.0 the value is taken as it is: a stored format relies on the unclamped bits.
    if (mScaling != 1.0)
    {
        double minimum;
        double maximum;
        getRanges(mBitCount, mScaling, mSigned, minimum, maximum);
        if (value > maximum)
        {
            value = maximum;
        }
        if (value < minimum)
        {
            value = minimum;
        }
        value /= mScaling;
    }
    uint64 shifted = shiftLeft(toInteger(value, width == 8), mBitOffset);
    if (mSigned && !negative && mBitCount > 0)
    {
        shifted |= shiftLeft(1, mBitOffset + mBitCount - 1u);
    }
    const uint64 mask = fieldMask(mBitOffset, mBitCount, width);
    const uint64 word = readWord(mBuffer, width);
    writeWord(mBuffer, width, (word & ~mask) | (shifted & mask));
    return *this;
}

qelBitsPacker::operator double() const
{
    if (mBuffer == nullptr)
    {
        return 0.0;
    }
    const uint8 width = getByteLength(mBitOffset, mBitCount);
    uint64 raw = shiftRight(readWord(mBuffer, width) & fieldMask(mBitOffset, mBitCount, width), mBitOffset);
    bool negative = false;
    if (mSigned && mBitCount > 0)
    {
        const uint64 flag = shiftLeft(1, mBitCount - 1u);
        negative = (raw & flag) == 0;
        raw &= ~flag;
    }
    double result = static_cast<double>(raw);
    if (mScaling != 1.0)
    {
        result *= mScaling;
    }
    return negative ? -result : result;
}

uint8 qelBitsPacker::getByteLength(const uint8& bitOffset, const uint8& bitCount)
{
    const unsigned bits = static_cast<unsigned>(bitOffset) + bitCount;
    if (bits <= 8)
    {
        return 1;
    }
    if (bits <= 16)
    {
        return 2;
    }
    if (bits <= 32)
    {
        return 4;
    }
    return 8;
}

void qelBitsPacker::getRanges(const uint8& bitCount, const double& scaling, const bool& isSigned, double& minimum,
                              double& maximum)
{
    if (isSigned)
    {
        maximum = std::ldexp(1.0, bitCount - 1) * scaling - scaling;
        minimum = -maximum;
    }
    else
    {
        minimum = 0.0;
        maximum = std::ldexp(1.0, bitCount) * scaling - scaling;
    }
}

double qelBitsPacker::getScaling(double minimum, double maximum, uint8 bitCount)
{
    if (std::isnan(minimum) || bitCount == 0)
    {
        return 0.0;
    }
    unsigned count = bitCount;
    if (minimum != 0.0)
    {
        if (minimum != -maximum || count == 1)
        {
            return 0.0;
        }
        // The sign takes a bit; the magnitude spans 0 to maximum.
        --count;
        minimum = 0.0;
    }
    return (maximum - minimum) / (std::ldexp(1.0, static_cast<int>(count)) - 1.0);
}
} // namespace QELLIB
