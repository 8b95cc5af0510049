#pragma once
// The partial block of a digest that works on 64-byte blocks (MD5, SHA-1), and the padding both
// end with. Whole blocks of the input go to the block function straight from the caller's bytes;
// only what does not fill a block waits here. The block function comes with each call, so every
// block reaches the dispatch of qelHashCores.h. Not installed.

#include "qelTypes.h"

#include <cstddef>
#include <cstring>

namespace QELLIB
{
namespace hash
{
namespace internal
{
class BlockBuffer
{
public:
    // md5Blocks or sha1Blocks: adds whole blocks into the digest's state words.
    using BlockFunction = void (*)(uint32* state, const uint8* data, size_t blocks);

    static constexpr size_t BLOCK_SIZE = 64;
    // Where the message length starts in the last block.
    static constexpr size_t LENGTH_OFFSET = 56;

    // Every block that the bytes complete goes to blocks, in order; the rest is kept.
    void add(const uint8* data, size_t size, uint32* state, BlockFunction blocks)
    {
        if (mUsed > 0)
        {
            const size_t part = size < BLOCK_SIZE - mUsed ? size : BLOCK_SIZE - mUsed;
            std::memcpy(mBlock + mUsed, data, part);
            mUsed += part;
            data += part;
            size -= part;
            if (mUsed < BLOCK_SIZE)
            {
                return;
            }
            blocks(state, mBlock, 1);
            mUsed = 0;
        }
        const size_t whole = size / BLOCK_SIZE;
        if (whole > 0)
        {
            blocks(state, data, whole);
            data += whole * BLOCK_SIZE;
            size -= whole * BLOCK_SIZE;
        }
        std::memcpy(mBlock, data, size);
        mUsed = size;
    }

    // Ends the message: 0x80, zeros up to the length (through one more block when the length no
    // longer fits), the 8 bytes of length as the digest orders them, and the last block.
    void pad(const uint8 (&length)[8], uint32* state, BlockFunction blocks)
    {
        mBlock[mUsed++] = 0x80;
        if (mUsed > LENGTH_OFFSET)
        {
            std::memset(mBlock + mUsed, 0, BLOCK_SIZE - mUsed);
            blocks(state, mBlock, 1);
            mUsed = 0;
        }
        std::memset(mBlock + mUsed, 0, LENGTH_OFFSET - mUsed);
        std::memcpy(mBlock + LENGTH_OFFSET, length, sizeof(length));
        blocks(state, mBlock, 1);
        mUsed = 0;
    }

    // Forgets the kept bytes, leaving none of them in memory.
    void clear()
    {
        std::memset(mBlock, 0, sizeof(mBlock));
        mUsed = 0;
    }

private:
    uint8 mBlock[BLOCK_SIZE] = {};
    size_t mUsed = 0;
};
} // namespace internal
} // namespace hash
} // namespace QELLIB
