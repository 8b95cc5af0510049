/*
 * Compiles the template code and out-of-line members of the list of memory block record pointers
 * in this unit.
 */
#include "qelListMemoryBlockPtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListMemoryBlockPtr, qelMemoryBlock*>;

qelListMemoryBlockPtr::qelListMemoryBlockPtr()
{
}

qelListMemoryBlockPtr::qelListMemoryBlockPtr(const qelListMemoryBlockPtr& other) : qelListT(other)
{
}

qelListMemoryBlockPtr& qelListMemoryBlockPtr::operator=(const qelListMemoryBlockPtr& other)
{
    // Only the base assignment runs; this class has no fields of its own.
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
