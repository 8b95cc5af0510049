#pragma once
// Bytes at 64-bit offsets in a chain of heap blocks. Growing appends blocks of the default size
// and never moves bytes already stored.
//
// An offset is located by walking the chain: a block takes every offset below its capacity
// counted from where the walk enters it, and the walk enters the next block after the used size
// of this one. In a buffer filled from its start every block but the last is full, so an offset
// is simply its byte; after a shrinking resize, or writes that leave gaps, offsets follow that
// walk. The walk's results are cached per block, so locating costs a binary search, not a pass
// over the chain; the block found last is tried first, and a write that goes on where the last
// one ended in the same block needs no locating at all (append).
//
// Blocks are carved out of slabs that grow geometrically, so making one rarely allocates. Bytes
// never written read as 0: they are zeroed when a gap or a resize first exposes them rather
// than when the block is made. Nothing throws: failed allocations show as false results.
// Copies are deep. No lock: one thread at a time, also for const calls (read updates the
// location cache).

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

    // Room for count bytes at offset when offset is where the last write ended and they fit in
    // the block it ended in: the sizes are those write would leave, and the caller copies the
    // bytes to the address returned before any other call. Null, nothing changed, in every other
    // case (write them then), also for count 0.
    uint8* append(uint32 count, uint64 offset);

private:
    struct Slab;
    // The record every block gets: its bytes from filled on were never written nor zeroed, so
    // nothing may show them before they are. The used size never passes filled.
    struct Record : qelMemoryBlock
    {
        uint32 filled;
    };

    // A block of capacity bytes, none of them filled, with used size 0; null when it cannot be
    // allocated.
    qelMemoryBlock* getNewBlock(uint32 capacity);
    // Ends the record; its room in the slab comes back with clear(). Nothing for null.
    void deleteBlock(qelMemoryBlock* block);
    // Frees every slab.
    void freeSlabs();
    // Zeroes the block's bytes up to end that were never filled, before anything shows them.
    static void fillTo(Record* block, uint32 end);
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
    mutable uint32 mLastFound; // the block locate found last: tried first, checked against mKnown

    Slab* mSlabs;      // newest first; every block's record and bytes live in one of them
    uint64 mSlabBytes; // room of all slabs, which the next slab matches to grow geometrically

    // Where the last write ended: block mTail (index mTailIndex) at byte mTailUsed, which the
    // walk gives for offset mTailEnd. Null when a later change may have moved it.
    Record* mTail;
    uint32 mTailIndex;
    uint32 mTailUsed;
    uint64 mTailEnd;
};

inline uint8* qelLinkedBuffer::append(uint32 count, uint64 offset)
{
    Record* block = mTail;
    // count - 1 wraps for count 0, which is refused too.
    if (block == nullptr || offset != mTailEnd || count - 1 >= block->capacity - mTailUsed)
    {
        return nullptr;
    }
    uint8* target = block->buffer + mTailUsed;
    const uint32 used = mTailUsed + count;
    mTailUsed = used;
    mTailEnd = offset + count;
    if (used > block->filled)
    {
        block->filled = used;
    }
    if (used > block->size)
    {
        mSize += used - block->size;
        block->size = used;
        // The walk enters later blocks elsewhere now.
        if (mKnown > mTailIndex + 1)
        {
            mKnown = mTailIndex + 1;
        }
    }
    return target;
}
} // namespace QELLIB
