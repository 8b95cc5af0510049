#pragma once
// Writes values out as raw bytes, one way only: no header, no type tag, no length. Numbers take
// the bytes the serializers write for them (host order, IEEE 754 bit patterns, bool as 0 or 1);
// a text gives its characters without a terminator and a buffer its bytes, neither with a length.
//
// Arrays come as a pointer to the first element and a count of elements; count x element size is
// formed in 32 bits, so callers keep it below 2^32 bytes. An array with count 0 writes nothing.
//
// The order of the operations below is the interface's virtual table: do not change it.

#include "qelTypes.h"

namespace QELLIB
{
class qelMemoryBuffer;
class qelString;

class QEL_API qelIDumper
{
public:
    virtual ~qelIDumper();

    // Each buffer's getSize() bytes in turn.
    virtual void dump(const qelMemoryBuffer* buffers, uint32 count) = 0;
    virtual void dump(const qelMemoryBuffer& buffer) = 0;
    // Each text's size() characters in turn.
    virtual void dump(const qelString* texts, uint32 count) = 0;
    virtual void dump(const qelString& text) = 0;
    virtual void dump(const float64* values, uint32 count) = 0;
    virtual void dump(float64 value) = 0;
    virtual void dump(const float32* values, uint32 count) = 0;
    virtual void dump(float32 value) = 0;
    virtual void dump(const sint64* values, uint32 count) = 0;
    virtual void dump(sint64 value) = 0;
    virtual void dump(const sint32* values, uint32 count) = 0;
    virtual void dump(sint32 value) = 0;
    virtual void dump(const sint16* values, uint32 count) = 0;
    virtual void dump(sint16 value) = 0;
    virtual void dump(const sint8* values, uint32 count) = 0;
    virtual void dump(sint8 value) = 0;
    virtual void dump(const uint64* values, uint32 count) = 0;
    virtual void dump(uint64 value) = 0;
    virtual void dump(const uint32* values, uint32 count) = 0;
    virtual void dump(uint32 value) = 0;
    virtual void dump(const uint16* values, uint32 count) = 0;
    virtual void dump(uint16 value) = 0;
    virtual void dump(const uint8* values, uint32 count) = 0;
    virtual void dump(uint8 value) = 0;
    virtual void dump(const bool* values, uint32 count) = 0;
    virtual void dump(bool value) = 0;

protected:
    // The interface holds no data: copies and assignments copy nothing.
    qelIDumper();
    qelIDumper(const qelIDumper& other);
    qelIDumper& operator=(const qelIDumper& other);
};
} // namespace QELLIB
