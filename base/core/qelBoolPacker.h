#pragma once
// One flag in a single bit of a machine word at the start of a caller's buffer: any value other
// than 0.0 (NaN too) sets it; it reads back as 1.0 or 0.0. The word is chosen as for a one-bit
// field of qelBitsPacker. A view: it never allocates or frees the buffer.

#include "qelIPacker.h"

namespace QELLIB
{
class QEL_API qelBoolPacker : public virtual qelIPacker
{
public:
    qelBoolPacker(void* buffer, uint8 bitOffset);
    qelBoolPacker(const qelBoolPacker& other);
    ~qelBoolPacker() override;
    qelBoolPacker& operator=(const qelBoolPacker& other);

    qelIPacker& operator=(double value) override;
    operator double() const override;

private:
    uint8* mBuffer; // not owned
    uint8 mBitOffset;
};
} // namespace QELLIB
