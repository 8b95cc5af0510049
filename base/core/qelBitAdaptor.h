#pragma once
// Single bits of a byte buffer that the caller owns, addressed by index.
//
// Bit n is bit n % 8 of byte n / 8, bit 0 being the least significant bit of its byte. The adaptor
// never allocates or frees the buffer: copies address the same bytes. Indexed access checks the
// bound: bits beyond the size (or of no buffer at all) read as false and are never written.

#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelBitAdaptor
{
public:
    qelBitAdaptor();
    qelBitAdaptor(void* buffer, uint32 size);
    qelBitAdaptor(const qelBitAdaptor& other);
    virtual ~qelBitAdaptor();
    qelBitAdaptor& operator=(const qelBitAdaptor& other);

    // The buffer and its size in bytes.
    virtual void setBuffer(void* buffer, uint32 size);
    virtual const uint8* getBuffer() const;
    virtual uint32 getBufferSize() const;

    // The indexed bit of the stored buffer.
    bool getBit(uint32 index);
    void setBit(uint32 index, bool value);

    // Byte index (index / 8) and the mask of the bit within that byte.
    static void getOffsets(uint32 index, uint32& byteIndex, uint8& mask);
    static bool getBit(uint32 index, uint8* buffer, uint32 size);
    static void setBit(uint32 index, uint8* buffer, uint32 size, bool value);

protected:
    uint8* mBuffer; // not owned
    uint32 mSize;   // bytes
};
} // namespace QELLIB
