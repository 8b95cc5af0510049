/*
 * Writes into a caller's bytes from a position that starts at 0 and counts the bytes written. Each
 * write is bounded by the room left below the capacity. Closing only clears the pointer, so writes
 * then return 0 while size and available still report the position.
 */
#include "qelBufferOutputStream.h"

#include <algorithm>
#include <cstring>

namespace QELLIB
{
qelBufferOutputStream::qelBufferOutputStream(uint8* buffer, uint32 capacity)
    : mBuffer(buffer), mCapacity(capacity), mPosition(0)
{
}

qelBufferOutputStream::qelBufferOutputStream(const qelBufferOutputStream& other)
    : qelOutputStream(other), mBuffer(other.mBuffer), mCapacity(other.mCapacity), mPosition(other.mPosition)
{
}

qelBufferOutputStream& qelBufferOutputStream::operator=(const qelBufferOutputStream& other)
{
    mBuffer = other.mBuffer;
    mCapacity = other.mCapacity;
    mPosition = other.mPosition;
    return *this;
}

qelBufferOutputStream::~qelBufferOutputStream()
{
    close();
}

uint32 qelBufferOutputStream::size()
{
    return mPosition;
}

uint32 qelBufferOutputStream::available()
{
    // The position never exceeds the capacity, so this cannot wrap.
    return mCapacity - mPosition;
}

void qelBufferOutputStream::close()
{
    mBuffer = nullptr;
}

bool qelBufferOutputStream::isClosed()
{
    return mBuffer == nullptr;
}

void qelBufferOutputStream::flush()
{
}

uint32 qelBufferOutputStream::write(const uint8* buffer, uint32 count)
{
    if (mBuffer == nullptr || buffer == nullptr)
    {
        return 0;
    }
    // Example: capacity 8, position 6, count 5 writes 2 bytes and returns 2; the rest of the
    // source is not written.
    uint32 n = std::min(count, mCapacity - mPosition);
    // memmove: the caller may write from the very bytes the stream writes into.
    std::memmove(mBuffer + mPosition, buffer, n);
    mPosition += n;
    return n;
}

uint32 qelBufferOutputStream::write(uint8 value)
{
    // A full buffer drops the byte and returns 0 rather than moving the position.
    if (mBuffer == nullptr || mPosition == mCapacity)
    {
        return 0;
    }
    mBuffer[mPosition++] = value;
    return 1;
}
} // namespace QELLIB
