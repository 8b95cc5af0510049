/*
 * A plain value record: copies and assignment take the pointer, capacity and size field by field,
 * destruction frees nothing, and comparisons look at the fields, never at the bytes addressed.
 */
#include "qelMemoryBlock.h"

namespace QELLIB
{
qelMemoryBlock::qelMemoryBlock() : buffer(nullptr), capacity(0), size(0)
{
}

qelMemoryBlock::qelMemoryBlock(const qelMemoryBlock& other)
    : buffer(other.buffer), capacity(other.capacity), size(other.size)
{
}

qelMemoryBlock::~qelMemoryBlock()
{
}

qelMemoryBlock& qelMemoryBlock::operator=(const qelMemoryBlock& other)
{
    buffer = other.buffer;
    capacity = other.capacity;
    size = other.size;
    return *this;
}

bool qelMemoryBlock::operator==(const qelMemoryBlock& other) const
{
    return buffer == other.buffer && capacity == other.capacity && size == other.size;
}

bool qelMemoryBlock::operator!=(const qelMemoryBlock& other) const
{
    return !(*this == other);
}

// Blocks of equal size compare equivalent here even when their pointers differ.
bool qelMemoryBlock::operator<(const qelMemoryBlock& other) const
{
    return size < other.size;
}
} // namespace QELLIB
