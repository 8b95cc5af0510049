#pragma once
// Bytes at 64-bit offsets in a chain of heap blocks. Growing appends blocks of the default size
// and never moves bytes already stored.
//
// An offset is located by walking the chain: a block takes every offset below its capacity
// counted from where the walk enters it, and the walk enters the next block after the used size
// of this one. In a buffer filled from its start every block but the last is full, so an offset
// is simply its byte; after a shrinking resize, or writes that leave gaps, offsets follow that
// walk. The walk's results are cached per block, so locating costs a binary search, not a pass
// over the chain.
//
// Blocks are zero-filled when they are made, so bytes never written read as 0. Nothing throws:
// failed allocations show as false results. Copies are deep. No lock: one thread at a time, also
// for const calls (read updates the location cache).

#include "qelListMemoryBlockPtr.h"
#include "qelMemoryBlock.h"
#include "qelTypes.h"

#include <vector>

namespace QELLIB
{
class QEL_API qelLinkedBuffer
{
public:
    // No blocks, default block size 1024.
    qelLinkedBuffer();
    // Same default block size and blocks of the same capacity, used size and bytes.
    qelLinkedBuffer(const qelLinkedBuffer& other);
    virtual ~qelLinkedBuffer();

    // Frees every block; size and capacity become 0, the default block size stays.
    virtual void clear();
    // The sum of the blocks' used sizes.
    virtual uint64 getSize() const;
    // The sum of the blocks' capacities.
    virtual uint64 getCapacity() const;
    // Copies up to count bytes from offset on; returns how many, fewer when the data in use ends
    // first (0 for a null buffer).
    virtual uint32 read(uint8* buffer, uint32 count, uint64 offset) const;
    // Reserves up to offset + count, then copies. False when the reserve fails (nothing written),
    // when offset + count passes 2^64 - 1 or the buffer is null with a count above 0 (nothing
    // reserved), or when the walk finds no block for a remaining offset (what was copied stays).
    // A write of 0 bytes still reserves up to its offset.
    virtual bool write(const uint8* buffer, uint32 count, uint64 offset);
    // Appends blocks of the default size until the capacity reaches the argument. False when a
    // block cannot be made (those appended stay) or the chain would pass 4294967295 blocks
    // (nothing appended).
    virtual bool reserve(uint64 capacity);
    // False, nothing changed, above the capacity. Otherwise the block where the new end falls
    // ends there and the blocks after it become unused. Growing fills the blocks before it, so
    // getSize() is the size asked; shrinking keeps their used sizes. No block is freed.
    virtual bool resize(uint64 size);
    virtual uint32 getDefaultBlockSize() const;
    // The capacity of the blocks appended from now on; 0 is ignored.
    virtual void setDefaultBlockSize(uint32 size);

    // Frees this buffer's blocks, then copies as the copy constructor does; self-assignment
    // changes nothing.
    qelLinkedBuffer& operator=(const qelLinkedBuffer& other);

private:
    // A zero-filled block of capacity bytes with used size 0; null when it cannot be allocated.
    qelMemoryBlock* getNewBlock(uint32 capacity);
    // Frees the block's bytes and the record; nothing for null.
    void deleteBlock(qelMemoryBlock* block);
    // The block holding offset and the offset inside it; false with a null block when none does.
    bool getBlockAt(uint64 offset, qelMemoryBlock*& block, uint32& blockOffset) const;

    // The index of the block holding offset, or false.
    bool locate(uint64 offset, uint32& index) const;
    // A block's used size changed: cached walk entries after it are stale.
    void usedSizeChanged(uint32 index);
    void copyBlocksFrom(const qelLinkedBuffer& other);

    uint32 mDefaultBlockSize;
    qelListMemoryBlockPtr mBlocks; // chain order; the buffer owns every record and its bytes

    uint64 mSize; // running sums of the blocks' used sizes and capacities
    uint64 mCapacity;
    // Walk cache, valid for the first mKnown blocks: mEntry[i] is the offset at which the walk
    // enters block i (the used sizes before it), mReach[i] the largest entry + capacity among
    // blocks 0..i. mReach never decreases, and the first block whose reach passes an offset is
    // the one the walk stops at.
    mutable std::vector<uint64> mEntry;
    mutable std::vector<uint64> mReach;
    mutable uint32 mKnown;
};
} // namespace QELLIB
