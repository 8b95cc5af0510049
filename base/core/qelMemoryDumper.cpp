#include "qelMemoryDumper.h"

#include "qelString.h"

namespace QELLIB
{
qelMemoryDumper::qelMemoryDumper()
{
}

qelMemoryDumper::qelMemoryDumper(const qelMemoryDumper& other) : qelIDumper(other), mBuffer(other.mBuffer)
{
}

qelMemoryDumper& qelMemoryDumper::operator=(const qelMemoryDumper& other)
{
    mBuffer = other.mBuffer;
    return *this;
}

qelMemoryDumper::~qelMemoryDumper()
{
}

const qelMemoryBuffer& qelMemoryDumper::getBuffer() const
{
    return mBuffer;
}

qelMemoryBuffer& qelMemoryDumper::getBuffer()
{
    return mBuffer;
}

// Through a piece of its own, so a dump of this dumper's own buffer reads its bytes before the
// append reallocates them.
void qelMemoryDumper::append(const void* data, uint32 size)
{
    if ((data == nullptr && size > 0) || size > MAX_UINT32 - mBuffer.getSize())
    {
        return; // nothing to read, or past what a 32-bit size holds
    }
    qelMemoryBuffer piece;
    if (piece.set(static_cast<const uint8*>(data), size))
    {
        mBuffer.add(piece);
    }
}

void qelMemoryDumper::dump(const qelMemoryBuffer* buffers, uint32 count)
{
    for (uint32 i = 0; buffers != nullptr && i < count; ++i)
    {
        dump(buffers[i]);
    }
}

void qelMemoryDumper::dump(const qelMemoryBuffer& buffer)
{
    // Through the virtual table, as every text and buffer goes.
    dump(buffer.getBuffer(), buffer.getSize());
}

void qelMemoryDumper::dump(const qelString* texts, uint32 count)
{
    for (uint32 i = 0; texts != nullptr && i < count; ++i)
    {
        dump(texts[i]);
    }
}

void qelMemoryDumper::dump(const qelString& text)
{
    dump(reinterpret_cast<const uint8*>(text.c_str()), text.size());
}

void qelMemoryDumper::dump(const float64* values, uint32 count)
{
    append(values, count * static_cast<uint32>(sizeof(float64)));
}

void qelMemoryDumper::dump(float64 value)
{
    append(&value, static_cast<uint32>(sizeof(float64)));
}

void qelMemoryDumper::dump(const float32* values, uint32 count)
{
    append(values, count * static_cast<uint32>(sizeof(float32)));
}

void qelMemoryDumper::dump(float32 value)
{
    append(&value, static_cast<uint32>(sizeof(float32)));
}

void qelMemoryDumper::dump(const sint64* values, uint32 count)
{
    append(values, count * static_cast<uint32>(sizeof(sint64)));
}

void qelMemoryDumper::dump(sint64 value)
{
    append(&value, static_cast<uint32>(sizeof(sint64)));
}

void qelMemoryDumper::dump(const sint32* values, uint32 count)
{
    append(values, count * static_cast<uint32>(sizeof(sint32)));
}

void qelMemoryDumper::dump(sint32 value)
{
    append(&value, static_cast<uint32>(sizeof(sint32)));
}

void qelMemoryDumper::dump(const sint16* values, uint32 count)
{
    append(values, count * static_cast<uint32>(sizeof(sint16)));
}

void qelMemoryDumper::dump(sint16 value)
{
    append(&value, static_cast<uint32>(sizeof(sint16)));
}

void qelMemoryDumper::dump(const sint8* values, uint32 count)
{
    append(values, count * static_cast<uint32>(sizeof(sint8)));
}

void qelMemoryDumper::dump(sint8 value)
{
    append(&value, static_cast<uint32>(sizeof(sint8)));
}

void qelMemoryDumper::dump(const uint64* values, uint32 count)
{
    append(values, count * static_cast<uint32>(sizeof(uint64)));
}

void qelMemoryDumper::dump(uint64 value)
{
    append(&value, static_cast<uint32>(sizeof(uint64)));
}

void qelMemoryDumper::dump(const uint32* values, uint32 count)
{
    append(values, count * static_cast<uint32>(sizeof(uint32)));
}

void qelMemoryDumper::dump(uint32 value)
{
    append(&value, static_cast<uint32>(sizeof(uint32)));
}

void qelMemoryDumper::dump(const uint16* values, uint32 count)
{
    append(values, count * static_cast<uint32>(sizeof(uint16)));
}

void qelMemoryDumper::dump(uint16 value)
{
    append(&value, static_cast<uint32>(sizeof(uint16)));
}

void qelMemoryDumper::dump(const uint8* values, uint32 count)
{
    append(values, count * static_cast<uint32>(sizeof(uint8)));
}

void qelMemoryDumper::dump(uint8 value)
{
    append(&value, static_cast<uint32>(sizeof(uint8)));
}

void qelMemoryDumper::dump(const bool* values, uint32 count)
{
    append(values, count * static_cast<uint32>(sizeof(bool)));
}

void qelMemoryDumper::dump(bool value)
{
    append(&value, static_cast<uint32>(sizeof(bool)));
}
} // namespace QELLIB
