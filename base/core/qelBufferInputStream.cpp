/*
 * Reads a caller's bytes from a position that starts at 0 and only moves forward, through the
 * block read, the single-byte read and skip. Each step is bounded by the bytes left. Closing only
 * clears the pointer, so isClosed, size and every read test that pointer.
 */
#include "qelBufferInputStream.h"

#include <algorithm>
#include <cstring>

namespace QELLIB
{
qelBufferInputStream::qelBufferInputStream(const uint8* buffer, uint32 size)
    : mBuffer(buffer), mSize(size), mPosition(0)
{
}

qelBufferInputStream::qelBufferInputStream(const qelBufferInputStream& other)
    : qelInputStream(other), mBuffer(other.mBuffer), mSize(other.mSize), mPosition(other.mPosition)
{
}

qelBufferInputStream& qelBufferInputStream::operator=(const qelBufferInputStream& other)
{
    mBuffer = other.mBuffer;
    mSize = other.mSize;
    mPosition = other.mPosition;
    return *this;
}

qelBufferInputStream::~qelBufferInputStream()
{
    close();
}

uint32 qelBufferInputStream::size()
{
    // Example: size 10, position 4 gives 6; after close it gives 0 although the position is kept.
    return mBuffer == nullptr ? 0 : mSize - mPosition;
}

void qelBufferInputStream::close()
{
    mBuffer = nullptr;
}

bool qelBufferInputStream::isClosed()
{
    return mBuffer == nullptr;
}

uint32 qelBufferInputStream::read(uint8* buffer, uint32 count)
{
    if (mBuffer == nullptr || buffer == nullptr)
    {
        return 0;
    }
    // The position never passes mSize, so mSize - mPosition is the bytes left and cannot wrap;
    // example: size 10, position 8, count 5 reads 2.
    uint32 n = std::min(count, mSize - mPosition);
    // memmove: the caller may read into the very bytes the stream reads from.
    std::memmove(buffer, mBuffer + mPosition, n);
    mPosition += n;
    return n;
}

uint8 qelBufferInputStream::read()
{
    if (mBuffer == nullptr || mPosition == mSize)
    {
        return 0;
    }
    // Returns 0 both at the end and for a stored zero byte; size() tells the two apart.
    return mBuffer[mPosition++];
}

uint32 qelBufferInputStream::skip(uint32 count)
{
    if (mBuffer == nullptr)
    {
        return 0;
    }
    // Bounded like read: size 10, position 7, count 5 skips 3 and leaves the position at the end.
    uint32 n = std::min(count, mSize - mPosition);
    mPosition += n;
    return n;
}
} // namespace QELLIB
