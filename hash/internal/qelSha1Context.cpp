#include "internal/qelSha1Context.h"

#include "internal/qelHashCores.h"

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
    mBuffer.clear();
    mComputed = false;
    mCorrupted = false;
}

void Sha1Context::setLength(uint32 high, uint32 low)
{
    mLengthHigh = high;
    mLengthLow = low;
}

void Sha1Context::input(const uint8* data, size_t size)
{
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

    mBuffer.add(data, taken, mHash, internal::sha1Blocks);
}

bool Sha1Context::result()
{
    if (mCorrupted)
    {
        return false;
    }
    if (!mComputed)
    {
        // The length in bits, most significant byte first.
        const uint64 bits = (static_cast<uint64>(mLengthHigh) << 32) | mLengthLow;
        uint8 length[8];
        for (int i = 0; i < 8; ++i)
        {
            length[i] = static_cast<uint8>(bits >> (56 - 8 * i));
        }
        mBuffer.pad(length, mHash, internal::sha1Blocks);
        mBuffer.clear(); // no message bytes outlive the result
        mComputed = true;
    }
    return true;
}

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
} // namespace hash
} // namespace QELLIB
