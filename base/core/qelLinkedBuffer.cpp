#include "qelLinkedBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace QELLIB
{
namespace
{
constexpr uint32 DEFAULT_BLOCK_SIZE = 1024;
}

qelLinkedBuffer::qelLinkedBuffer()
    : mDefaultBlockSize(DEFAULT_BLOCK_SIZE), mSize(0), mCapacity(0), mKnown(0)
{
}

qelLinkedBuffer::qelLinkedBuffer(const qelLinkedBuffer& other)
    : mDefaultBlockSize(other.mDefaultBlockSize), mSize(0), mCapacity(0), mKnown(0)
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
    const uint32 count = mBlocks.size();
    for (uint32 i = 0; i < count; ++i)
    {
        deleteBlock(mBlocks.get(i));
    }
    mBlocks.clear();
    mEntry.clear();
    mReach.clear();
    mKnown = 0;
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
        qelMemoryBlock* block = mBlocks.get(index);
        const uint32 blockOffset = static_cast<uint32>(offset - mEntry[index]);
        const uint32 n = std::min(count, block->capacity - blockOffset);
        std::memcpy(block->buffer + blockOffset, buffer, n);
        const uint32 used = blockOffset + n;
        if (used > block->size)
        {
            mSize += used - block->size;
            block->size = used;
            usedSizeChanged(index);
        }
        buffer += n;
        offset += n;
        count -= n;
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
            mEntry.resize(count + 1);
            mReach.resize(count + 1);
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
        qelMemoryBlock* block = mBlocks.get(i);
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
        total += block->size;
    }
    mSize = total;
    mKnown = 0;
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
    qelMemoryBlock* block = new (std::nothrow) qelMemoryBlock();
    if (block == nullptr)
    {
        return nullptr;
    }
    uint8* bytes = new (std::nothrow) uint8[capacity]();
    if (bytes == nullptr)
    {
        delete block;
        return nullptr;
    }
    block->buffer = bytes;
    block->capacity = capacity;
    block->size = 0;
    return block;
}

void qelLinkedBuffer::deleteBlock(qelMemoryBlock* block)
{
    if (block == nullptr)
    {
        return;
    }
    delete[] block->buffer;
    block->buffer = nullptr;
    block->capacity = 0;
    block->size = 0;
    delete block;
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
    if (mKnown != 0 && mReach[mKnown - 1] > offset)
    {
        const auto first = mReach.begin();
        index = static_cast<uint32>(std::upper_bound(first, first + mKnown, offset) - first);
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
        const qelMemoryBlock* source = other.mBlocks.get(i);
        qelMemoryBlock* block = getNewBlock(source->capacity);
        if (block == nullptr)
        {
            return;
        }
        if (source->buffer != nullptr && source->capacity != 0)
        {
            std::memcpy(block->buffer, source->buffer, source->capacity);
        }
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
