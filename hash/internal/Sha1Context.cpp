/*
 * Computes SHA-1 incrementally. input keeps the bit count in two 32-bit halves, sends whole
 * 64-byte blocks to sha1Blocks and holds any remainder in mBlock. result pads once and freezes the
 * context, and digest reads the state words out. A nonempty input after result, or one that
 * carries the count past 2^64 bits, marks the context corrupted, and result then fails until
 * reset.
 */
#include "Sha1Context.h"

#include "qelHashCores.h"

#include <cstring>

namespace QELLIB
{
namespace hash
{
Sha1Context::Sha1Context()
{
    reset();
}

void Sha1Context::reset()
{
    mHash[0] = 0x67452301u;
    mHash[1] = 0xEFCDAB89u;
    mHash[2] = 0x98BADCFEu;
    mHash[3] = 0x10325476u;
    mHash[4] = 0xC3D2E1F0u;
    mLengthLow = 0;
    mLengthHigh = 0;
    std::memset(mBlock, 0, sizeof(mBlock));
    mBlockIndex = 0;
    mComputed = false;
    mCorrupted = false;
}

// Replaces the bit count that input adds to and padMessage writes; the kept bytes are left as they
// are.
void Sha1Context::setLength(uint32 high, uint32 low)
{
    mLengthHigh = high;
    mLengthLow = low;
}

void Sha1Context::input(const uint8* data, size_t size)
{
    // Empty input changes nothing, even after result or corruption.
    if (size == 0)
    {
        return;
    }
    if (mComputed || mCorrupted)
    {
        mCorrupted = true;
        return;
    }

    // Each byte adds 8 bits; the byte that carries the count past 2^64 bits is still taken, and
    // corrupts the context for all that follow.
    const uint64 bits = (static_cast<uint64>(mLengthHigh) << 32) | mLengthLow;
    const uint64 room = 0 - bits; // bits left below 2^64; 0 stands for all of them
    size_t taken = size;
    if (room != 0)
    {
        // Bytes needed to reach 2^64 bits, rounded up: with bits = 2^64 - 12, room is 12 and
        // untilWrap is 2, so two bytes are taken and the count wraps to 4.
        const uint64 untilWrap = room / 8 + (room % 8 != 0 ? 1 : 0);
        if (untilWrap <= size)
        {
            taken = static_cast<size_t>(untilWrap);
            mCorrupted = true;
        }
    }
    const uint64 counted = bits + static_cast<uint64>(taken) * 8;
    mLengthLow = static_cast<uint32>(counted);
    mLengthHigh = static_cast<uint32>(counted >> 32);

    // A kept partial block is filled first; only once it completes are whole blocks hashed
    // straight from the caller's bytes.
    if (mBlockIndex > 0)
    {
        const size_t part = taken < 64 - mBlockIndex ? taken : 64 - mBlockIndex;
        std::memcpy(mBlock + mBlockIndex, data, part);
        mBlockIndex += static_cast<uint32>(part);
        data += part;
        taken -= part;
        if (mBlockIndex < 64)
        {
            return;
        }
        processBlock();
    }
    const size_t blocks = taken / 64;
    if (blocks > 0)
    {
        internal::sha1Blocks(mHash, data, blocks);
        data += blocks * 64;
        taken -= blocks * 64;
    }
    std::memcpy(mBlock, data, taken);
    mBlockIndex = static_cast<uint32>(taken);
}

bool Sha1Context::result()
{
    if (mCorrupted)
    {
        return false;
    }
    // Padding runs once, so a repeated call keeps the same state.
    if (!mComputed)
    {
        padMessage();
        std::memset(mBlock, 0, sizeof(mBlock)); // no message bytes outlive the result
        mComputed = true;
    }
    return true;
}

// Writes each state word big-endian; this is the message's digest only after result has returned
// true.
void Sha1Context::digest(uint8 bytes[20]) const
{
    for (int i = 0; i < 5; ++i)
    {
        bytes[4 * i] = static_cast<uint8>(mHash[i] >> 24);
        bytes[4 * i + 1] = static_cast<uint8>(mHash[i] >> 16);
        bytes[4 * i + 2] = static_cast<uint8>(mHash[i] >> 8);
        bytes[4 * i + 3] = static_cast<uint8>(mHash[i]);
    }
}

void Sha1Context::processBlock()
{
    internal::sha1Blocks(mHash, mBlock, 1);
    mBlockIndex = 0;
}

void Sha1Context::padMessage()
{
    mBlock[mBlockIndex++] = 0x80;
    // No room for the 8-byte length: with 56 bytes kept, the 0x80 makes 57, so this block is
    // zero-filled and hashed and the length goes in a new one; with 55 kept it fits.
    if (mBlockIndex > 56)
    {
        std::memset(mBlock + mBlockIndex, 0, 64 - mBlockIndex);
        processBlock();
    }
    std::memset(mBlock + mBlockIndex, 0, 56 - mBlockIndex);
    // The bit count goes into bytes 56 to 63 big-endian, high half first.
    const uint32 halves[2] = {mLengthHigh, mLengthLow};
    for (int i = 0; i < 2; ++i)
    {
        mBlock[56 + 4 * i] = static_cast<uint8>(halves[i] >> 24);
        mBlock[57 + 4 * i] = static_cast<uint8>(halves[i] >> 16);
        mBlock[58 + 4 * i] = static_cast<uint8>(halves[i] >> 8);
        mBlock[59 + 4 * i] = static_cast<uint8>(halves[i]);
    }
    processBlock();
}
} // namespace hash
} // namespace QELLIB
