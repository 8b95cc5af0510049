#pragma once
// The SHA-1 working state of one hash() call: hash words, the message length in bits as two
// halves, the partial block, and the flags that stop input after the result or an overflow.

#include "qelTypes.h"
#include "internal/qelBlockBuffer.h"

#include <cstddef>

namespace QELLIB
{
namespace hash
{
class QEL_API Sha1Context
{
public:
    Sha1Context();

    // The FIPS 180-1 initial words, an empty message, both flags clear.
    void reset();
    // Nothing for 0 bytes. After the result, or once corrupted, input corrupts the context and is
    // ignored; a message of 2^64 bits or more corrupts it too.
    void input(const uint8* data, size_t size);
    // Pads once and processes the last block; false, and nothing changed, when corrupted.
    bool result();
    // H0 to H4, each most significant byte first.
    void digest(uint8 bytes[20]) const;

    bool isComputed() const { return mComputed; }
    bool isCorrupted() const { return mCorrupted; }
    // The message length in bits so far.
    uint32 lengthLow() const { return mLengthLow; }
    uint32 lengthHigh() const { return mLengthHigh; }
    // Sets the bits counted so far, as if that much input had been taken (checks the overflow guard
    // without feeding 2^61 bytes).
    void setLength(uint32 high, uint32 low);

private:
    uint32 mHash[5];
    uint32 mLengthLow;
    uint32 mLengthHigh;
    internal::BlockBuffer mBuffer;
    bool mComputed;
    bool mCorrupted;
};
} // namespace hash
} // namespace QELLIB
