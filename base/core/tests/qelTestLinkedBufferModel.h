#pragma once
// The linked buffer's rules applied literally, walking the chain from its first block on every
// step, for tests and the fuzz target to compare qelLinkedBuffer's cached locating against.
// Header-only: every .cpp in this folder is a test source. Keep requests small: reserve here
// never fails.

#include "qelTypes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace qeltest
{
class LinkedBufferModel
{
public:
    struct Block
    {
        std::vector<QELLIB::uint8> bytes; // capacity bytes, zero-filled when made
        QELLIB::uint32 used;
    };

    std::vector<Block> blocks;
    QELLIB::uint32 defaultBlockSize = 1024;

    QELLIB::uint64 size() const
    {
        QELLIB::uint64 total = 0;
        for (const Block& block : blocks)
        {
            total += block.used;
        }
        return total;
    }

    QELLIB::uint64 capacity() const
    {
        QELLIB::uint64 total = 0;
        for (const Block& block : blocks)
        {
            total += block.bytes.size();
        }
        return total;
    }

    void clear() { blocks.clear(); }

    void setDefaultBlockSize(QELLIB::uint32 size)
    {
        if (size != 0)
        {
            defaultBlockSize = size;
        }
    }

    bool reserve(QELLIB::uint64 wanted)
    {
        QELLIB::uint64 have = capacity();
        while (have < wanted)
        {
            blocks.push_back(Block{std::vector<QELLIB::uint8>(defaultBlockSize, 0), 0});
            have += defaultBlockSize;
        }
        return true;
    }

    // Enters each block at the used sizes before it; the first block whose capacity passes the
    // offset from there holds it.
    bool at(QELLIB::uint64 offset, std::size_t& index, QELLIB::uint32& blockOffset) const
    {
        QELLIB::uint64 r = offset;
        for (std::size_t i = 0; i < blocks.size(); ++i)
        {
            if (r < blocks[i].bytes.size())
            {
                index = i;
                blockOffset = static_cast<QELLIB::uint32>(r);
                return true;
            }
            r -= blocks[i].used;
        }
        return false;
    }

    bool write(const QELLIB::uint8* data, QELLIB::uint32 count, QELLIB::uint64 offset)
    {
        reserve(offset + count);
        while (count != 0)
        {
            std::size_t index = 0;
            QELLIB::uint32 blockOffset = 0;
            if (!at(offset, index, blockOffset))
            {
                return false;
            }
            Block& block = blocks[index];
            const QELLIB::uint32 n =
                std::min<QELLIB::uint32>(count, static_cast<QELLIB::uint32>(block.bytes.size()) - blockOffset);
            std::memcpy(block.bytes.data() + blockOffset, data, n);
            block.used = std::max(block.used, blockOffset + n);
            data += n;
            offset += n;
            count -= n;
        }
        return true;
    }

    QELLIB::uint32 read(QELLIB::uint8* out, QELLIB::uint32 count, QELLIB::uint64 offset) const
    {
        QELLIB::uint32 total = 0;
        while (count != 0)
        {
            std::size_t index = 0;
            QELLIB::uint32 blockOffset = 0;
            if (!at(offset, index, blockOffset) || blockOffset >= blocks[index].used)
            {
                break;
            }
            const Block& block = blocks[index];
            const QELLIB::uint32 n = std::min(count, block.used - blockOffset);
            std::memcpy(out, block.bytes.data() + blockOffset, n);
            out += n;
            offset += n;
            count -= n;
            total += n;
        }
        return total;
    }

    // Growing fills the blocks before the new end; shrinking keeps their used sizes.
    bool resize(QELLIB::uint64 wanted)
    {
        if (wanted > capacity())
        {
            return false;
        }
        const bool growing = wanted > size();
        QELLIB::uint64 r = wanted;
        for (Block& block : blocks)
        {
            const QELLIB::uint64 capacity = block.bytes.size();
            if (r <= capacity)
            {
                block.used = static_cast<QELLIB::uint32>(r);
                r = 0;
            }
            else
            {
                r -= capacity;
                if (growing)
                {
                    block.used = static_cast<QELLIB::uint32>(capacity);
                }
            }
        }
        return true;
    }
};
} // namespace qeltest
