#pragma once
// An owned heap byte array with a 32-bit size: the type in which bytes travel between libraries.
//
// The allocation always holds exactly getSize() bytes (no spare capacity), so every change of
// size allocates anew and copies. The pointer is null only when nothing is allocated (a new
// buffer, after clear); allocate(0), reallocate(0), set(data, 0) and assignment from an empty
// buffer leave a zero-length allocation with a pointer that is not null.
//
// Nothing throws: a failed allocation shows as a false result and leaves the buffer as each
// operation describes. set, add and assignment may take their source from this buffer itself.
// No locks: a buffer must not be used from two threads at once.

#include "qelISerializable.h"
#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class qelISerializer;

class QEL_API qelMemoryBuffer : public virtual qelISerializable
{
public:
    qelMemoryBuffer();
    // The contents are not initialised; when the allocation fails the buffer is empty.
    explicit qelMemoryBuffer(uint32 size);
    qelMemoryBuffer(const qelMemoryBuffer& other);
    virtual ~qelMemoryBuffer();

    virtual void clear();
    virtual const uint8* getBuffer() const;
    virtual uint8* getBuffer();
    // Discards the contents, then allocates n bytes left uninitialised. False leaves it empty.
    virtual bool allocate(uint32 n);
    // A new allocation of n bytes keeping the first min(old size, n); false leaves it unchanged.
    virtual bool reallocate(uint32 n);
    virtual uint32 getSize() const;
    // Resizes to n and copies n bytes from data; false (nothing copied) when the resize fails.
    virtual bool set(const uint8* data, uint32 n);
    // Copies getSize() bytes from data without resizing; false only when nothing is allocated.
    virtual bool set(const uint8* data);
    // Appends the other buffer's bytes; adding a buffer to itself doubles it.
    virtual bool add(const qelMemoryBuffer& other);
    // The bytes up to the first 0, or all of them; never reads past the end.
    virtual qelString toString() const;
    // The bytes as one value in host byte order when the size is exactly the type's, else 0.
    virtual uint8 toUInt8() const;
    virtual sint8 toSInt8() const;
    virtual uint16 toUInt16() const;
    virtual sint16 toSInt16() const;
    virtual uint32 toUInt32() const;
    virtual sint32 toSInt32() const;
    virtual uint64 toUInt64() const;
    virtual sint64 toSInt64() const;
    virtual float32 toFloat32() const;
    virtual float64 toFloat64() const;

    // Form: uint32 size, then the bytes (none when the size is 0).
    void serializeTo(qelISerializer& serializer) const override;
    // Replaces the contents by what it reads. The size comes from outside data, so the buffer
    // grows as the bytes arrive instead of allocating the claimed size up front. When the size
    // cannot be read the buffer is unchanged; when the bytes cannot be read it is left empty.
    // The serializer's exceptions pass on.
    void deserializeFrom(qelISerializer& serializer) override;

    // Equal: same size, not 0, same bytes. Different: other size, or same size (not 0) and other
    // bytes. Two empty buffers are neither equal nor different.
    bool operator==(const qelMemoryBuffer& other) const;
    bool operator!=(const qelMemoryBuffer& other) const;
    qelMemoryBuffer& operator=(const qelMemoryBuffer& other);
    // index must be below getSize(); there is no bounds test.
    const uint8& operator[](uint32 index) const;
    uint8& operator[](uint32 index);

private:
    uint8* mBuffer; // null when nothing is allocated
    uint32 mSize;
};
} // namespace QELLIB
