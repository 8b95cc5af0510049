#pragma once
// A serializer over a growable heap buffer that it owns.
//
// Writes append at the size, which is also the write position; reads run from a separate read
// position and are bounded by the capacity, not by the size, so bytes allocated but never written
// read back as 0 (every allocation is zero-filled). A serializer built from bytes, or by copying,
// has size 0 and is read up to its capacity.
//
// The capacity grows by the allocation chunk (1024 bytes unless changed); more memory may be
// reserved behind it so that a long run of writes does not reallocate per chunk, but only the
// capacity bounds reads. A write that cannot be stored (no memory, or a size beyond 4294967295
// bytes) is dropped without notice. A read past the capacity throws qelException.
// No locks: a serializer is used by one thread at a time.

#include "qelAbstractSerializer.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelBinarySerializer : public qelAbstractSerializer
{
public:
    qelBinarySerializer();
    // A private copy of the bytes: capacity size, size 0, read position 0.
    qelBinarySerializer(const uint8* data, uint32 size);
    // A private copy of the other's whole allocation with the other's capacity; size and read
    // position 0, chunk 1024.
    qelBinarySerializer(const qelBinarySerializer& other);
    ~qelBinarySerializer() override;

    uint32 getSize() const override;
    // 0 once the read position is at or past the size.
    uint32 getRemainingSize() const override;
    // Frees the buffer; the chunk stays.
    void clearData() override;
    // data may point into this serializer's own buffer.
    void loadData(const uint8* data, uint32 size) override;

    void serializeData(const void* data, uint32 size) override;
    void deserializeData(void* data, uint32 size) override;

    // 0 is ignored.
    virtual void setAllocationChunk(uint32 chunk);
    // The buffer itself, or null when there is none.
    virtual const uint8* getBufferC() const;
    virtual uint8* getBuffer();

    // Copies the other's whole allocation and, when that worked, takes over its size and read
    // position; the chunk stays.
    qelBinarySerializer& operator=(const qelBinarySerializer& other);
    // Appends the other's size bytes; appending a serializer to itself doubles its content.
    qelBinarySerializer& operator+=(const qelBinarySerializer& other);

private:
    // Grows the capacity to c (never shrinks the allocation; a smaller c lowers size and read
    // position instead). False leaves everything as it was.
    bool resize(uint32 c);
    // clearData, then an allocation of exactly n bytes holding data.
    bool copyBuffer(const uint8* data, uint32 n);
    // Makes at least c bytes allocated, zero-filling what is new.
    bool reserve(uint64 c);

    uint32 mAllocationChunk;
    uint8* mBuffer; // null exactly when mCapacity is 0
    uint32 mSize;
    uint32 mReadPosition;
    uint32 mCapacity;
    uint64 mReserved; // bytes actually allocated, at least mCapacity
};
} // namespace QELLIB
