#pragma once
// A list of pointers to unsigned 32-bit integers: a Windows unsigned long is 32 bits; the same
// element type as qelListUInt32Ptr. It holds the pointers only: adding, removing, copying and
// destroying never touch the objects, which their owner keeps and frees. Equality is identity of
// address; sort() orders by address. A class of its own, as every list is (qelListT.h describes the
// design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListUnsignedLongPtr;
extern template class qelListT<qelListUnsignedLongPtr, uint32*>;

class QEL_API qelListUnsignedLongPtr : public qelListT<qelListUnsignedLongPtr, uint32*>
{
public:
    qelListUnsignedLongPtr();
    qelListUnsignedLongPtr(const qelListUnsignedLongPtr& other);
    ~qelListUnsignedLongPtr() override = default;
    qelListUnsignedLongPtr& operator=(const qelListUnsignedLongPtr& other);
};
} // namespace QELLIB
