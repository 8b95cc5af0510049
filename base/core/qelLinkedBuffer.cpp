#include "qelLinkedBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace QELLIB
{
// Memory blocks are carved from: their bytes from the front of the room that follows this header,
// their records from its back, so the bytes of consecutive blocks are adjacent and aligned.
struct qelLinkedBuffer::Slab
{
    Slab* next;
    uint64 room;
    uint64 bytesUsed;
    uint64 recordsUsed;
};

namespace
{
constexpr uint32 DEFAULT_BLOCK_SIZE = 1024;
// Slabs double the room of those before them up to this; a larger block gets a slab of its own.
constexpr uint64 MAX_SLAB_ROOM = 4u << 20;
// Slabs start on a cache line, so blocks of a multiple of its size keep pieces of that size in
// whole lines; every block starts at a multiple of BLOCK_ALIGNMENT.
constexpr uint64 SLAB_ALIGNMENT = 64;
constexpr uint64 BLOCK_ALIGNMENT = 16;

constexpr uint64 roundUp(uint64 size, uint64 alignment)
{
    return (size + alignment - 1) & ~(alignment - 1);
}

} // namespace

// Zeroes the bytes up to end that were never filled, before the block shows them.
void qelLinkedBuffer::fillTo(Record* block, uint32 end)
{
    if (end > block->filled)
    {
        std::memset(block->buffer + block->filled, 0, end - block->filled);
        block->filled = end;
    }
}

qelLinkedBuffer::qelLinkedBuffer()
    : mDefaultBlockSize(DEFAULT_BLOCK_SIZE), mSize(0), mCapacity(0), mKnown(0), mLastFound(0), mSlabs(nullptr),
      mSlabBytes(0), mTail(nullptr), mTailIndex(0), mTailUsed(0), mTailEnd(0)
{
}

qelLinkedBuffer::qelLinkedBuffer(const qelLinkedBuffer& other)
    : mDefaultBlockSize(other.mDefaultBlockSize), mSize(0), mCapacity(0), mKnown(0), mLastFound(0), mSlabs(nullptr),
      mSlabBytes(0), mTail(nullptr), mTailIndex(0), mTailUsed(0), mTailEnd(0)
{
    copyBlocksFrom(other);
}

qelLinkedBuffer::~qelLinkedBuffer()
{
    clear();
}

qelLinkedBuffer& qelLinkedBuffer::operator=(const qelLinkedBuffer& other)
{
    if (this != &other)
    {
        clear();
        copyBlocksFrom(other);
    }
    return *this;
}

void qelLinkedBuffer::clear()
{
    // The records hold nothing of their own: they go with their slabs.
    mBlocks.clear();
    freeSlabs();
    mEntry.clear();
    mReach.clear();
    mKnown = 0;
    mLastFound = 0;
    mTail = nullptr;
    mSize = 0;
    mCapacity = 0;
}

uint64 qelLinkedBuffer::getSize() const
{
    return mSize;
}

uint64 qelLinkedBuffer::getCapacity() const
{
    return mCapacity;
}

uint32 qelLinkedBuffer::read(uint8* buffer, uint32 count, uint64 offset) const
{
    if (buffer == nullptr)
    {
        return 0;
    }
    uint32 total = 0;
    while (count != 0)
    {
        qelMemoryBlock* block = nullptr;
        uint32 blockOffset = 0;
        if (!getBlockAt(offset, block, blockOffset) || blockOffset >= block->size)
        {
            break;
        }
        const uint32 n = std::min(count, block->size - blockOffset);
        std::memcpy(buffer, block->buffer + blockOffset, n);
        buffer += n;
        offset += n;
        count -= n;
        total += n;
    }
    return total;
}

bool qelLinkedBuffer::write(const uint8* buffer, uint32 count, uint64 offset)
{
    if (count != 0 && buffer == nullptr)
    {
        return false;
    }
    // An end past 2^64 - 1 would wrap and reserve for the wrong offset.
    if (offset > MAX_UINT64 - count)
    {
        return false;
    }
    const uint64 end = offset + count;
    if (getCapacity() < end && !reserve(end))
    {
        return false;
    }
    while (count != 0)
    {
        uint32 index = 0;
        if (!locate(offset, index))
        {
            break;
        }
        Record* block = static_cast<Record*>(mBlocks.get(index));
        const uint32 blockOffset = static_cast<uint32>(offset - mEntry[index]);
        const uint32 n = std::min(count, block->capacity - blockOffset);
        fillTo(block, blockOffset); // a gap before the copy reads as zero
        std::memcpy(block->buffer + blockOffset, buffer, n);
        const uint32 used = blockOffset + n;
        block->filled = std::max(block->filled, used);
        if (used > block->size)
        {
            mSize += used - block->size;
            block->size = used;
            usedSizeChanged(index);
        }
        buffer += n;
        offset += n;
        count -= n;
        // Nothing changes after the last copy, so the walk still gives its end here.
        mTail = block;
        mTailIndex = index;
        mTailUsed = used;
        mTailEnd = offset;
    }
    return count == 0;
}

bool qelLinkedBuffer::reserve(uint64 capacity)
{
    const uint64 current = getCapacity();
    if (current >= capacity)
    {
        return true;
    }
    // The chain is indexed by uint32: refuse up front what it could never hold.
    const uint64 needed = (capacity - current - 1) / mDefaultBlockSize + 1;
    if (needed > static_cast<uint64>(MAX_UINT32) - mBlocks.size())
    {
        return false;
    }
    while (getCapacity() < capacity)
    {
        qelMemoryBlock* block = getNewBlock(mDefaultBlockSize);
        if (block == nullptr)
        {
            return false;
        }
        const uint32 count = mBlocks.size();
        try
        {
            // The walk cache gets its room here, so locating never allocates.
            mEntry.push_back(0);
            mReach.push_back(0);
            mBlocks.add(block);
        }
        catch (const std::bad_alloc&)
        {
            mEntry.resize(count);
            mReach.resize(count);
            deleteBlock(block);
            return false;
        }
        mCapacity += block->capacity;
    }
    return true;
}

bool qelLinkedBuffer::resize(uint64 size)
{
    if (size > getCapacity())
    {
        return false;
    }
    // Growing fills the blocks before the new end, so the size is the one asked; shrinking keeps
    // their used sizes.
    const bool growing = size > mSize;
    uint64 remaining = size;
    uint64 total = 0;
    const uint32 count = mBlocks.size();
    for (uint32 i = 0; i < count; ++i)
    {
        Record* block = static_cast<Record*>(mBlocks.get(i));
        if (remaining <= block->capacity)
        {
            block->size = static_cast<uint32>(remaining);
            remaining = 0;
        }
        else
        {
            remaining -= block->capacity;
            if (growing)
            {
                block->size = block->capacity;
            }
        }
        fillTo(block, block->size);
        total += block->size;
    }
    mSize = total;
    mKnown = 0;
    mTail = nullptr;
    return true;
}

uint32 qelLinkedBuffer::getDefaultBlockSize() const
{
    return mDefaultBlockSize;
}

void qelLinkedBuffer::setDefaultBlockSize(uint32 size)
{
    // Blocks of 0 bytes add no capacity: reserve would append them forever.
    if (size != 0)
    {
        mDefaultBlockSize = size;
    }
}

qelMemoryBlock* qelLinkedBuffer::getNewBlock(uint32 capacity)
{
    constexpr uint64 SLAB_HEADER = roundUp(sizeof(Slab), SLAB_ALIGNMENT);
    constexpr uint64 RECORD_SIZE = roundUp(sizeof(Record), BLOCK_ALIGNMENT);
    static_assert(BLOCK_ALIGNMENT % alignof(Record) == 0, "records at the back of a slab stay aligned");
    const uint64 bytes = roundUp(capacity, BLOCK_ALIGNMENT);
    Slab* slab = mSlabs;
    if (slab == nullptr || slab->room - slab->bytesUsed - slab->recordsUsed < bytes + RECORD_SIZE)
    {
        const uint64 room =
            roundUp(std::max(bytes + RECORD_SIZE, std::min(mSlabBytes, MAX_SLAB_ROOM)), BLOCK_ALIGNMENT);
        if (room > SIZE_MAX - SLAB_HEADER)
        {
            return nullptr;
        }
        void* memory = ::operator new(static_cast<std::size_t>(SLAB_HEADER + room), std::align_val_t(SLAB_ALIGNMENT),
                                      std::nothrow);
        if (memory == nullptr)
        {
            return nullptr;
        }
        slab = new (memory) Slab{mSlabs, room, 0, 0};
        mSlabs = slab;
        mSlabBytes += room;
    }
    uint8* room = reinterpret_cast<uint8*>(slab) + SLAB_HEADER;
    slab->recordsUsed += RECORD_SIZE;
    Record* block = new (room + slab->room - slab->recordsUsed) Record();
    block->buffer = room + slab->bytesUsed;
    slab->bytesUsed += bytes;
    block->capacity = capacity;
    block->size = 0;
    block->filled = 0;
    return block;
}

void qelLinkedBuffer::deleteBlock(qelMemoryBlock* block)
{
    if (block != nullptr)
    {
        static_cast<Record*>(block)->~Record();
    }
}

void qelLinkedBuffer::freeSlabs()
{
    while (mSlabs != nullptr)
    {
        Slab* next = mSlabs->next;
        mSlabs->~Slab();
        ::operator delete(mSlabs, std::align_val_t(SLAB_ALIGNMENT));
        mSlabs = next;
    }
    mSlabBytes = 0;
}

bool qelLinkedBuffer::getBlockAt(uint64 offset, qelMemoryBlock*& block, uint32& blockOffset) const
{
    block = nullptr;
    blockOffset = 0;
    uint32 index = 0;
    if (!locate(offset, index))
    {
        return false;
    }
    block = mBlocks.get(index);
    blockOffset = static_cast<uint32>(offset - mEntry[index]);
    return true;
}

bool qelLinkedBuffer::locate(uint64 offset, uint32& index) const
{
    // Writing or reading on from the last offset found mostly stays in its block.
    const uint32 last = mLastFound;
    if (last < mKnown && mReach[last] > offset && (last == 0 || mReach[last - 1] <= offset))
    {
        index = last;
        return true;
    }
    if (mKnown != 0 && mReach[mKnown - 1] > offset)
    {
        const auto first = mReach.begin();
        index = static_cast<uint32>(std::upper_bound(first, first + mKnown, offset) - first);
        mLastFound = index;
        return true;
    }
    // Extend the cache block by block as the walk would go on from the last known block.
    const uint32 count = mBlocks.size();
    while (mKnown < count)
    {
        const uint32 i = mKnown;
        const qelMemoryBlock* block = mBlocks.get(i);
        uint64 entry = 0;
        uint64 reach = block->capacity;
        if (i != 0)
        {
            entry = mEntry[i - 1] + mBlocks.get(i - 1)->size;
            reach = std::max(mReach[i - 1], entry + block->capacity);
        }
        mEntry[i] = entry;
        mReach[i] = reach;
        mKnown = i + 1;
        if (reach > offset)
        {
            index = i;
            mLastFound = i;
            return true;
        }
    }
    return false;
}

void qelLinkedBuffer::usedSizeChanged(uint32 index)
{
    // Later blocks are entered at other offsets now; this block's own entry still holds.
    if (mKnown > index + 1)
    {
        mKnown = index + 1;
    }
}

void qelLinkedBuffer::copyBlocksFrom(const qelLinkedBuffer& other)
{
    mDefaultBlockSize = other.mDefaultBlockSize;
    const uint32 count = other.mBlocks.size();
    for (uint32 i = 0; i < count; ++i)
    {
        const Record* source = static_cast<const Record*>(other.mBlocks.get(i));
        Record* block = static_cast<Record*>(getNewBlock(source->capacity));
        if (block == nullptr)
        {
            return;
        }
        // Bytes never filled stay so in the copy.
        if (source->filled != 0)
        {
            std::memcpy(block->buffer, source->buffer, source->filled);
        }
        block->filled = source->filled;
        block->size = source->size;
        try
        {
            mEntry.resize(i + 1);
            mReach.resize(i + 1);
            mBlocks.add(block);
        }
        catch (const std::bad_alloc&)
        {
            mEntry.resize(i);
            mReach.resize(i);
            deleteBlock(block);
            return;
        }
        mCapacity += block->capacity;
        mSize += block->size;
    }
}
} // namespace QELLIB
