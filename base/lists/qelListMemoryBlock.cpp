/*
 * Compiles the memory block record list's template code and out-of-line members in this unit.
 */
#include "qelListMemoryBlock.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListMemoryBlock, qelMemoryBlock>;

qelListMemoryBlock::qelListMemoryBlock()
{
}

qelListMemoryBlock::qelListMemoryBlock(const qelListMemoryBlock& other) : qelListT(other)
{
}

qelListMemoryBlock& qelListMemoryBlock::operator=(const qelListMemoryBlock& other)
{
    // Only the base assignment runs; this class has no fields.
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
