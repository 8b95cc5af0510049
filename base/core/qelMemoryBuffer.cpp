#include "qelMemoryBuffer.h"

#include "qelISerializer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

namespace QELLIB
{
namespace
{
// The first allocation of a buffer being read; later ones at most double what has arrived.
constexpr uint32 FIRST_READ_SIZE = 64 * 1024;

// True when data points into [first, first + size). std::less orders unrelated pointers too.
bool pointsInto(const uint8* data, const uint8* first, uint32 size)
{
    const std::less<const uint8*> before;
    return first != nullptr && data != nullptr && !before(data, first) && before(data, first + size);
}

template <typename T>
T readAs(const uint8* bytes, uint32 size)
{
    T value = 0;
    if (size == sizeof(T))
    {
        std::memcpy(&value, bytes, sizeof(T));
    }
    return value;
}
} // namespace

qelMemoryBuffer::qelMemoryBuffer() : mBuffer(nullptr), mSize(0)
{
}

qelMemoryBuffer::qelMemoryBuffer(uint32 size) : mBuffer(nullptr), mSize(0)
{
    allocate(size);
}

qelMemoryBuffer::qelMemoryBuffer(const qelMemoryBuffer& other) : qelISerializable(other), mBuffer(nullptr), mSize(0)
{
    *this = other;
}

qelMemoryBuffer::~qelMemoryBuffer()
{
    clear();
}

void qelMemoryBuffer::clear()
{
    delete[] mBuffer;
    mBuffer = nullptr;
    mSize = 0;
}

const uint8* qelMemoryBuffer::getBuffer() const
{
    return mBuffer;
}

uint8* qelMemoryBuffer::getBuffer()
{
    return mBuffer;
}

bool qelMemoryBuffer::allocate(uint32 n)
{
    clear();
    uint8* fresh = new (std::nothrow) uint8[n];
    if (fresh == nullptr)
    {
        return false;
    }
    mBuffer = fresh;
    mSize = n;
    return true;
}

bool qelMemoryBuffer::reallocate(uint32 n)
{
    uint8* fresh = new (std::nothrow) uint8[n];
    if (fresh == nullptr)
    {
        return false;
    }
    const uint32 kept = std::min(mSize, n);
    if (mBuffer != nullptr && kept > 0)
    {
        std::memcpy(fresh, mBuffer, kept);
    }
    clear();
    mBuffer = fresh;
    mSize = n;
    return true;
}

uint32 qelMemoryBuffer::getSize() const
{
    return mSize;
}

bool qelMemoryBuffer::set(const uint8* data, uint32 n)
{
    // Bytes of this buffer itself would be released by reallocate before set(data) reads them:
    // take them out first.
    uint8* copy = nullptr;
    if (n > 0 && pointsInto(data, mBuffer, mSize))
    {
        copy = new (std::nothrow) uint8[n];
        if (copy == nullptr)
        {
            return false;
        }
        std::memcpy(copy, data, n);
        data = copy;
    }
    bool done = false;
    if (reallocate(n) && getBuffer() != nullptr && getSize() == n)
    {
        done = set(data);
    }
    delete[] copy;
    return done;
}

bool qelMemoryBuffer::set(const uint8* data)
{
    if (mBuffer == nullptr)
    {
        return false;
    }
    if (mSize > 0)
    {
        // data may point into this allocation.
        std::memmove(mBuffer, data, mSize);
    }
    return true;
}

bool qelMemoryBuffer::add(const qelMemoryBuffer& other)
{
    const uint32 added = other.getSize();
    const uint32 start = mSize;
    // A wrapped total would shrink the allocation and the copy would run past it.
    if (added > MAX_UINT32 - start || !reallocate(start + added))
    {
        return false;
    }
    if (added > 0)
    {
        // Asked after reallocate: adding this buffer to itself then reads the copy that reallocate
        // made of the old bytes, never the released allocation.
        std::memmove(mBuffer + start, other.getBuffer(), added);
    }
    return true;
}

qelString qelMemoryBuffer::toString() const
{
    return qelString::extractString(reinterpret_cast<const char*>(getBuffer()), getSize());
}

uint8 qelMemoryBuffer::toUInt8() const
{
    return readAs<uint8>(mBuffer, mSize);
}

sint8 qelMemoryBuffer::toSInt8() const
{
    return readAs<sint8>(mBuffer, mSize);
}

uint16 qelMemoryBuffer::toUInt16() const
{
    return readAs<uint16>(mBuffer, mSize);
}

sint16 qelMemoryBuffer::toSInt16() const
{
    return readAs<sint16>(mBuffer, mSize);
}

uint32 qelMemoryBuffer::toUInt32() const
{
    return readAs<uint32>(mBuffer, mSize);
}

sint32 qelMemoryBuffer::toSInt32() const
{
    return readAs<sint32>(mBuffer, mSize);
}

uint64 qelMemoryBuffer::toUInt64() const
{
    return readAs<uint64>(mBuffer, mSize);
}

sint64 qelMemoryBuffer::toSInt64() const
{
    return readAs<sint64>(mBuffer, mSize);
}

float32 qelMemoryBuffer::toFloat32() const
{
    return readAs<float32>(mBuffer, mSize);
}

float64 qelMemoryBuffer::toFloat64() const
{
    return readAs<float64>(mBuffer, mSize);
}

void qelMemoryBuffer::serializeTo(qelISerializer& serializer) const
{
    serializer.serialize(mSize);
    if (mSize > 0)
    {
        serializer.serialize(static_cast<const uint8*>(mBuffer), mSize);
    }
}

void qelMemoryBuffer::deserializeFrom(qelISerializer& serializer)
{
    uint32 size = 0;
    serializer.deserialize(size);
    // The size is outside data: allocate only for bytes that have arrived, at most doubling.
    uint32 step = std::min(size, FIRST_READ_SIZE);
    if (!allocate(step))
    {
        return;
    }
    try
    {
        uint32 arrived = 0;
        while (step > 0)
        {
            // Serializers that read short silently must not hand out stale heap bytes.
            std::memset(getBuffer() + arrived, 0, step);
            serializer.deserialize(getBuffer() + arrived, step);
            arrived += step;
            step = std::min(size - arrived, arrived);
            if (step > 0 && !reallocate(arrived + step))
            {
                clear();
                return;
            }
        }
    }
    catch (...)
    {
        // Never leave a buffer of the claimed size holding bytes nobody wrote.
        clear();
        throw;
    }
}

bool qelMemoryBuffer::operator==(const qelMemoryBuffer& other) const
{
    return mSize == other.mSize && mSize != 0 && std::memcmp(mBuffer, other.mBuffer, mSize) == 0;
}

bool qelMemoryBuffer::operator!=(const qelMemoryBuffer& other) const
{
    if (mSize != other.mSize)
    {
        return true;
    }
    return mSize != 0 && std::memcmp(mBuffer, other.mBuffer, mSize) != 0;
}

qelMemoryBuffer& qelMemoryBuffer::operator=(const qelMemoryBuffer& other)
{
    if (&other == this)
    {
        return *this;
    }
    const uint32 size = other.getSize();
    if (reallocate(size) && getBuffer() != nullptr && getSize() == size && size > 0)
    {
        std::memcpy(getBuffer(), other.getBuffer(), size);
    }
    return *this;
}

const uint8& qelMemoryBuffer::operator[](uint32 index) const
{
    return mBuffer[index];
}

uint8& qelMemoryBuffer::operator[](uint32 index)
{
    return mBuffer[index];
}
} // namespace QELLIB
