#pragma once
// A list of pointers to memory block records (qelMemoryBlock*). It holds the pointers only: adding,
// removing, copying and destroying never touch the objects, which their owner keeps and frees.
// Equality is identity of address; sort() orders by address. A class of its own, as every list is
// (qelListT.h describes the design).

#include "qelListT.h"
#include "qelMemoryBlock.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListMemoryBlockPtr;
extern template class qelListT<qelListMemoryBlockPtr, qelMemoryBlock*>;

class QEL_API qelListMemoryBlockPtr : public qelListT<qelListMemoryBlockPtr, qelMemoryBlock*>
{
public:
    qelListMemoryBlockPtr();
    qelListMemoryBlockPtr(const qelListMemoryBlockPtr& other);
    ~qelListMemoryBlockPtr() override = default;
    qelListMemoryBlockPtr& operator=(const qelListMemoryBlockPtr& other);
};
} // namespace QELLIB
