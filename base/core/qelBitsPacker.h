#pragma once
// One scaled numeric value in a bit field of a machine word at the start of a caller's buffer.
//
// The word is 1, 2, 4 or 8 bytes wide, the narrowest that holds bit offset + bit count bits, read
// and written little-endian without alignment; bits outside the field never change. The stored
// integer is the value divided by the scaling, cut toward zero, and clamped to the field's range
// unless the scaling is exactly 1.0 (then only the integer's low bits are kept). A signed field
// keeps a sign flag in its top bit, 1 for zero and positive values, 0 for negative ones, and the
// magnitude below it (no two's complement).
//
// The packer is a view: it never allocates or frees the buffer, and copies address the same word.

#include "qelIPacker.h"

namespace QELLIB
{
class QEL_API qelBitsPacker : public virtual qelIPacker
{
public:
    qelBitsPacker(void* buffer, uint8 bitOffset, uint8 bitCount, double scaling, bool isSigned);
    qelBitsPacker(const qelBitsPacker& other);
    ~qelBitsPacker() override;
    qelBitsPacker& operator=(const qelBitsPacker& other);

    qelIPacker& operator=(double value) override;
    operator double() const override;

    // Width in bytes of the word holding a field: 1, 2, 4 or 8.
    static uint8 getByteLength(const uint8& bitOffset, const uint8& bitCount);
    // Smallest and largest value a field can hold.
    static void getRanges(const uint8& bitCount, const double& scaling, const bool& isSigned, double& minimum,
                          double& maximum);
    // The scaling that spreads minimum..maximum over a field of bitCount bits; 0.0 for a range
    // that neither starts at 0 nor is symmetric about 0.
    static double getScaling(double minimum, double maximum, uint8 bitCount);

private:
    uint8* mBuffer; // not owned
    uint8 mBitOffset;
    uint8 mBitCount;
    double mScaling;
    bool mSigned;
};
} // namespace QELLIB
