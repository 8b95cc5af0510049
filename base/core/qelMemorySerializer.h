#pragma once
// A serializer over a fixed buffer that the caller owns and keeps alive.
//
// Writes append at the size and are dropped when they do not fit; reads run from a separate read
// position bounded by the capacity, so bytes the buffer held before construction can be read at
// once. A read past the capacity throws qelException. Copies share the caller's buffer, each with
// its own positions. No locks: a serializer is used by one thread at a time.

#include "qelAbstractSerializer.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelMemorySerializer : public qelAbstractSerializer
{
public:
    // No buffer: every read of one byte or more throws, every write of one byte or more is dropped.
    qelMemorySerializer();
    // The buffer's content is left as it is; writes start at its first byte.
    qelMemorySerializer(uint8* buffer, uint32 capacity);
    qelMemorySerializer(const qelMemorySerializer& other);
    ~qelMemorySerializer() override;

    uint32 getSize() const override;
    // 0 once the read position is at or past the size.
    uint32 getRemainingSize() const override;
    // Zeroes all capacity bytes of the caller's buffer.
    void clearData() override;
    // Keeps the first min(size, capacity) bytes; data may point into the caller's buffer.
    void loadData(const uint8* data, uint32 size) override;

    void serializeData(const void* data, uint32 size) override;
    void deserializeData(void* data, uint32 size) override;

    virtual uint8* getBuffer();
    virtual const uint8* getBuffer() const;

    qelMemorySerializer& operator=(const qelMemorySerializer& other);
    // Writes the other's whole buffer (its capacity, not its size).
    qelMemorySerializer& operator+=(const qelMemorySerializer& other);

private:
    uint8* mBuffer;
    uint32 mSize;
    uint32 mReadPosition;
    uint32 mCapacity;
};
} // namespace QELLIB
