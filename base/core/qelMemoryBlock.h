#pragma once
// A record of one block of bytes: where it starts, how much it can hold and how much is in use.
//
// The block never owns its bytes: copies share them and destruction frees nothing; whoever
// allocated the bytes frees them. The fields are the interface.

#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelMemoryBlock
{
public:
    qelMemoryBlock();
    qelMemoryBlock(const qelMemoryBlock& other);
    virtual ~qelMemoryBlock();
    qelMemoryBlock& operator=(const qelMemoryBlock& other);

    // Equal when all three fields are: the pointer is compared, not the bytes.
    bool operator==(const qelMemoryBlock& other) const;
    bool operator!=(const qelMemoryBlock& other) const;
    // Orders by size alone, the default order of a list of blocks.
    bool operator<(const qelMemoryBlock& other) const;

    uint8* buffer;   // first byte of the block, null in a new block
    uint32 capacity; // bytes the block can hold
    uint32 size;     // bytes in use
};
} // namespace QELLIB
