#include "qelBinarySerializer.h"

#include "qelException.h"

#include <cstdlib>
#include <cstring>
#include <functional>

namespace QELLIB
{
namespace
{
constexpr uint32 DEFAULT_ALLOCATION_CHUNK = 1024;
constexpr const char* SOURCE = ".\\qelBinarySerializer";
constexpr uint32 LINE_BUFFER_TOO_SMALL = 188;

// True when data points into [first, first + size). std::less orders unrelated pointers too.
bool pointsInto(const void* data, const uint8* first, uint64 size)
{
    const std::less<const uint8*> before;
    const uint8* bytes = static_cast<const uint8*>(data);
    return first != nullptr && bytes != nullptr && !before(bytes, first) && before(bytes, first + size);
}
} // namespace

qelBinarySerializer::qelBinarySerializer()
    : mAllocationChunk(DEFAULT_ALLOCATION_CHUNK), mBuffer(nullptr), mSize(0), mReadPosition(0), mCapacity(0),
      mReserved(0)
{
}

qelBinarySerializer::qelBinarySerializer(const uint8* data, uint32 size)
    : mAllocationChunk(DEFAULT_ALLOCATION_CHUNK), mBuffer(nullptr), mSize(0), mReadPosition(0), mCapacity(0),
      mReserved(0)
{
    copyBuffer(data, size);
}

qelBinarySerializer::qelBinarySerializer(const qelBinarySerializer& other)
    : qelISerializer(other), qelAbstractSerializer(other), mAllocationChunk(DEFAULT_ALLOCATION_CHUNK), mBuffer(nullptr),
      mSize(0), mReadPosition(0), mCapacity(0), mReserved(0)
{
    // Size and read position are not taken over: the copy is read from its start up to the
    // capacity, as one built from bytes.
    copyBuffer(other.mBuffer, other.mCapacity);
}

qelBinarySerializer::~qelBinarySerializer()
{
    std::free(mBuffer);
}

uint32 qelBinarySerializer::getSize() const
{
    return mSize;
}

uint32 qelBinarySerializer::getRemainingSize() const
{
    return mReadPosition >= mSize ? 0 : mSize - mReadPosition;
}

void qelBinarySerializer::clearData()
{
    std::free(mBuffer);
    mBuffer = nullptr;
    mSize = 0;
    mReadPosition = 0;
    mCapacity = 0;
    mReserved = 0;
}

void qelBinarySerializer::loadData(const uint8* data, uint32 size)
{
    if (copyBuffer(data, size))
    {
        mSize = size;
    }
    mReadPosition = 0;
}

void qelBinarySerializer::serializeData(const void* data, uint32 size)
{
    if (size > 0 && data == nullptr)
    {
        return;
    }
    // The capacity must stay above the size after the write, so a write that fills the allocation
    // exactly grows it too. Counted in 64 bits: a size near 2^32 must not wrap into "fits".
    const uint64 end = static_cast<uint64>(mSize) + size;
    if (end >= mCapacity)
    {
        const uint64 steps = (end - mCapacity) / mAllocationChunk + 1;
        const uint64 capacity = mCapacity + steps * mAllocationChunk;
        if (capacity > MAX_UINT32)
        {
            return;
        }
        // The source may lie in our own buffer, which the growth can move.
        const bool own = pointsInto(data, mBuffer, mReserved);
        const uint64 offset = own ? static_cast<uint64>(static_cast<const uint8*>(data) - mBuffer) : 0;
        if (!reserve(capacity))
        {
            return;
        }
        mCapacity = static_cast<uint32>(capacity);
        if (own)
        {
            data = mBuffer + offset;
        }
    }
    if (size > 0)
    {
        std::memmove(mBuffer + mSize, data, size);
    }
    mSize += size;
}

void qelBinarySerializer::deserializeData(void* data, uint32 size)
{
    // Never "read position + size > capacity": that sum wraps for a length taken from the data.
    if (mReadPosition > mCapacity || size > mCapacity - mReadPosition)
    {
        throw qelException("Unable to desialize data. Buffer is too small", SOURCE, LINE_BUFFER_TOO_SMALL);
    }
    if (size > 0 && data != nullptr)
    {
        std::memmove(data, mBuffer + mReadPosition, size);
    }
    mReadPosition += size;
}

void qelBinarySerializer::setAllocationChunk(uint32 chunk)
{
    if (chunk != 0)
    {
        mAllocationChunk = chunk;
    }
}

const uint8* qelBinarySerializer::getBufferC() const
{
    return mBuffer;
}

uint8* qelBinarySerializer::getBuffer()
{
    return mBuffer;
}

qelBinarySerializer& qelBinarySerializer::operator=(const qelBinarySerializer& other)
{
    if (this == &other)
    {
        return *this;
    }
    qelAbstractSerializer::operator=(other);
    if (copyBuffer(other.mBuffer, other.mCapacity))
    {
        mSize = other.mSize;
        mReadPosition = other.mReadPosition;
    }
    return *this;
}

qelBinarySerializer& qelBinarySerializer::operator+=(const qelBinarySerializer& other)
{
    const uint32 added = other.getSize();
    const uint64 end = static_cast<uint64>(getSize()) + added;
    if (end > MAX_UINT32 || !resize(static_cast<uint32>(end)))
    {
        return *this;
    }
    // Read through other only now: when it is this serializer, resize may have moved the buffer.
    if (added > 0)
    {
        std::memmove(mBuffer + mSize, other.mBuffer, added);
    }
    mSize += added;
    return *this;
}

bool qelBinarySerializer::resize(uint32 c)
{
    if (c == mCapacity)
    {
        return true;
    }
    if (c > mCapacity)
    {
        if (!reserve(c))
        {
            return false;
        }
        mCapacity = c;
        return true;
    }
    // The allocation is never reduced.
    if (mSize > c)
    {
        mSize = c;
    }
    if (mReadPosition > c)
    {
        mReadPosition = c;
    }
    return true;
}

bool qelBinarySerializer::copyBuffer(const uint8* data, uint32 n)
{
    if (data == nullptr || n == 0)
    {
        clearData();
        return false;
    }
    // Allocated and filled before the old buffer goes, so data may lie in it.
    uint8* fresh = static_cast<uint8*>(std::malloc(n));
    if (fresh != nullptr)
    {
        std::memcpy(fresh, data, n);
    }
    clearData();
    if (fresh == nullptr)
    {
        return false;
    }
    mBuffer = fresh;
    mCapacity = n;
    mReserved = n;
    return true;
}

bool qelBinarySerializer::reserve(uint64 c)
{
    if (c <= mReserved)
    {
        return true;
    }
    // Reserve ahead geometrically so a long run of writes reallocates O(log n) times; the
    // capacity still grows chunk by chunk inside the reservation.
    uint64 wanted = mReserved + mReserved / 2;
    if (wanted < c)
    {
        wanted = c;
    }
    if (wanted > MAX_UINT32)
    {
        wanted = MAX_UINT32;
    }
    uint8* grown = static_cast<uint8*>(std::realloc(mBuffer, wanted));
    if (grown == nullptr && wanted > c)
    {
        wanted = c;
        grown = static_cast<uint8*>(std::realloc(mBuffer, wanted));
    }
    if (grown == nullptr)
    {
        return false;
    }
    // Bytes never written read as 0, not as stale heap content.
    std::memset(grown + mReserved, 0, wanted - mReserved);
    mBuffer = grown;
    mReserved = wanted;
    return true;
}
} // namespace QELLIB
