#include "qelBufferedSerializer.h"

#include <cstring>

namespace QELLIB
{
qelBufferedSerializer::qelBufferedSerializer() : mWriteOffset(0), mReadOffset(0)
{
}

qelBufferedSerializer::qelBufferedSerializer(const qelBufferedSerializer& other)
    : qelISerializer(other), qelAbstractSerializer(other), mBuffer(other.mBuffer), mWriteOffset(other.mWriteOffset),
      mReadOffset(other.mReadOffset)
{
}

qelBufferedSerializer::~qelBufferedSerializer()
{
}

qelBufferedSerializer& qelBufferedSerializer::operator=(const qelBufferedSerializer& other)
{
    if (this != &other)
    {
        qelAbstractSerializer::operator=(other);
        mBuffer = other.mBuffer;
        mWriteOffset = other.mWriteOffset;
        mReadOffset = other.mReadOffset;
    }
    return *this;
}

uint32 qelBufferedSerializer::getSize() const
{
    return static_cast<uint32>(mBuffer.getSize());
}

uint32 qelBufferedSerializer::getRemainingSize() const
{
    const uint32 size = getSize();
    return size > mReadOffset ? size - mReadOffset : 0;
}

void qelBufferedSerializer::clearData()
{
    mBuffer.clear();
    mWriteOffset = 0;
    mReadOffset = 0;
}

void qelBufferedSerializer::loadData(const uint8* data, uint32 size)
{
    clearData();
    if (data != nullptr && size > 0)
    {
        serializeData(data, size);
    }
}

void qelBufferedSerializer::serializeData(const void* data, uint32 size)
{
    // The write offset is a uint32: a write it cannot reach the end of is dropped whole.
    if (size > MAX_UINT32 - mWriteOffset)
    {
        return;
    }
    // Writing on where the last write ended, in the same block, is the common case: no locating.
    if (data != nullptr)
    {
        uint8* target = mBuffer.append(size, mWriteOffset);
        if (target != nullptr)
        {
            mWriteOffset += size;
            std::memcpy(target, data, size);
            return;
        }
    }
    if (mBuffer.write(static_cast<const uint8*>(data), size, mWriteOffset))
    {
        mWriteOffset += size;
    }
}

void qelBufferedSerializer::deserializeData(void* data, uint32 size)
{
    const uint32 delivered = mBuffer.read(static_cast<uint8*>(data), size, mReadOffset);
    if (delivered != 0)
    {
        // Advances by the full request, as a short read is not reported; stops at the last
        // offset rather than wrapping to the start.
        mReadOffset = size > MAX_UINT32 - mReadOffset ? MAX_UINT32 : mReadOffset + size;
    }
}

const qelLinkedBuffer* qelBufferedSerializer::getLinkedBuffer() const
{
    return &mBuffer;
}
} // namespace QELLIB
