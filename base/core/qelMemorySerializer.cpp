/*
 * Reads and writes raw bytes in a caller's fixed buffer through two cursors: mSize, where
 * serializeData appends and which never passes mCapacity, and mReadPosition, where deserializeData
 * reads, bounded by mCapacity rather than mSize. loadData and clearData reset both cursors; copies
 * share the pointer and copy both cursors.
 */
#include "qelMemorySerializer.h"

#include "qelException.h"

#include <cstring>

namespace QELLIB
{
namespace
{
constexpr const char* SOURCE = ".\\qelMemorySerializer";
constexpr uint32 LINE_BUFFER_TOO_SMALL = 171;
} // namespace

qelMemorySerializer::qelMemorySerializer() : mBuffer(nullptr), mSize(0), mReadPosition(0), mCapacity(0)
{
}

// A null buffer forces capacity 0, so every later bounds test refuses any count above 0.
qelMemorySerializer::qelMemorySerializer(uint8* buffer, uint32 capacity)
    : mBuffer(buffer), mSize(0), mReadPosition(0), mCapacity(buffer != nullptr ? capacity : 0)
{
}

qelMemorySerializer::qelMemorySerializer(const qelMemorySerializer& other)
    : qelISerializer(other), qelAbstractSerializer(other), mBuffer(other.mBuffer), mSize(other.mSize),
      mReadPosition(other.mReadPosition), mCapacity(other.mCapacity)
{
}

qelMemorySerializer::~qelMemorySerializer()
{
}

uint32 qelMemorySerializer::getSize() const
{
    return mSize;
}

uint32 qelMemorySerializer::getRemainingSize() const
{
    // Reads may run up to the capacity, so the read position can pass the size; this then gives 0
    // rather than a wrapped difference.
    return mReadPosition >= mSize ? 0 : mSize - mReadPosition;
}

void qelMemorySerializer::clearData()
{
    if (mBuffer != nullptr && mCapacity != 0)
    {
        std::memset(mBuffer, 0, mCapacity);
    }
    mSize = 0;
    mReadPosition = 0;
}

void qelMemorySerializer::loadData(const uint8* data, uint32 size)
{
    if (mBuffer == nullptr || mCapacity == 0 || data == nullptr)
    {
        clearData();
        return;
    }
    // Moved to the start before the rest is zeroed, so data may lie in the buffer itself.
    const uint32 kept = size < mCapacity ? size : mCapacity;
    if (kept > 0)
    {
        std::memmove(mBuffer, data, kept);
    }
    // Example: capacity 8 and size 3 keep 3 bytes and zero bytes 3 to 7; size 20 keeps 8 and
    // zeroes none.
    std::memset(mBuffer + kept, 0, mCapacity - kept);
    mSize = kept;
    mReadPosition = 0;
}

void qelMemorySerializer::serializeData(const void* data, uint32 size)
{
    // Never "size + n <= capacity": that sum wraps for a huge n. The size never passes the capacity.
    if (size > mCapacity - mSize)
    {
        return;
    }
    if (size > 0)
    {
        if (data == nullptr)
        {
            return;
        }
        std::memmove(mBuffer + mSize, data, size);
    }
    mSize += size;
}

void qelMemorySerializer::deserializeData(void* data, uint32 size)
{
    // The first test keeps the subtraction from wrapping; with capacity 8 and read position 6, a
    // size of 3 throws and a size of 2 moves the position to 8.
    if (mReadPosition > mCapacity || size > mCapacity - mReadPosition)
    {
        throw qelException("Unable to desialize data. Buffer is too small", SOURCE, LINE_BUFFER_TOO_SMALL);
    }
    // A null data with a size above 0 still advances the position, skipping those bytes.
    if (size > 0 && data != nullptr)
    {
        std::memmove(data, mBuffer + mReadPosition, size);
    }
    mReadPosition += size;
}

uint8* qelMemorySerializer::getBuffer()
{
    return mBuffer;
}

const uint8* qelMemorySerializer::getBuffer() const
{
    return mBuffer;
}

qelMemorySerializer& qelMemorySerializer::operator=(const qelMemorySerializer& other)
{
    qelAbstractSerializer::operator=(other);
    mBuffer = other.mBuffer;
    mSize = other.mSize;
    mReadPosition = other.mReadPosition;
    mCapacity = other.mCapacity;
    return *this;
}

qelMemorySerializer& qelMemorySerializer::operator+=(const qelMemorySerializer& other)
{
    // A serializer without a buffer has capacity 0, so this then writes nothing.
    serializeData(other.mBuffer, other.mCapacity);
    return *this;
}
} // namespace QELLIB
