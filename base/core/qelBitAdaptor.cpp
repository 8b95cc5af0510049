/*
 * Holds a pointer to a caller's bytes and their size, and maps a bit index to byte index / 8 and a
 * one-bit mask for index % 8. The member getBit and setBit pass the stored pointer and size to the
 * static forms, which do the bound check, so a derived class can call the static forms with a
 * buffer starting at any byte.
 */
#include "qelBitAdaptor.h"

namespace QELLIB
{
qelBitAdaptor::qelBitAdaptor() : mBuffer(nullptr), mSize(0)
{
}

qelBitAdaptor::qelBitAdaptor(void* buffer, uint32 size) : mBuffer(nullptr), mSize(0)
{
    // setBuffer is virtual, but called from this constructor it runs this class's version, not an
    // override.
    setBuffer(buffer, size);
}

qelBitAdaptor::qelBitAdaptor(const qelBitAdaptor& other) : mBuffer(other.mBuffer), mSize(other.mSize)
{
}

qelBitAdaptor::~qelBitAdaptor()
{
}

qelBitAdaptor& qelBitAdaptor::operator=(const qelBitAdaptor& other)
{
    mBuffer = other.mBuffer;
    mSize = other.mSize;
    return *this;
}

void qelBitAdaptor::setBuffer(void* buffer, uint32 size)
{
    mBuffer = static_cast<uint8*>(buffer);
    mSize = size;
}

const uint8* qelBitAdaptor::getBuffer() const
{
    return mBuffer;
}

uint32 qelBitAdaptor::getBufferSize() const
{
    return mSize;
}

bool qelBitAdaptor::getBit(uint32 index)
{
    return getBit(index, mBuffer, mSize);
}

void qelBitAdaptor::setBit(uint32 index, bool value)
{
    setBit(index, mBuffer, mSize, value);
}

void qelBitAdaptor::getOffsets(uint32 index, uint32& byteIndex, uint8& mask)
{
    byteIndex = index / 8;
    // Example: index 13 gives byte 1 and mask 0x20, that is bit 5.
    mask = static_cast<uint8>(1u << (index % 8));
}

bool qelBitAdaptor::getBit(uint32 index, uint8* buffer, uint32 size)
{
    uint32 byteIndex;
    uint8 mask;
    getOffsets(index, byteIndex, mask);
    // The byte index, not the bit index, is compared with the size, so every bit of the last byte
    // is in range.
    if (buffer == nullptr || byteIndex >= size)
    {
        return false;
    }
    return (buffer[byteIndex] & mask) != 0;
}

void qelBitAdaptor::setBit(uint32 index, uint8* buffer, uint32 size, bool value)
{
    uint32 byteIndex;
    uint8 mask;
    getOffsets(index, byteIndex, mask);
    if (buffer == nullptr || byteIndex >= size)
    {
        return;
    }
    if (value)
    {
        buffer[byteIndex] = static_cast<uint8>(buffer[byteIndex] | mask);
    }
    else
    {
        // Only the masked bit changes; the other seven bits of the byte keep their values.
        buffer[byteIndex] = static_cast<uint8>(buffer[byteIndex] & ~mask);
    }
}
} // namespace QELLIB
