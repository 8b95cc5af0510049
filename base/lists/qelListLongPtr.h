#pragma once
// A list of pointers to signed 32-bit integers: a Windows long is 32 bits; the same element type as
// qelListSInt32Ptr. It holds the pointers only: adding, removing, copying and destroying never
// touch the objects, which their owner keeps and frees. Equality is identity of address; sort()
// orders by address. A class of its own, as every list is (qelListT.h describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListLongPtr;
extern template class qelListT<qelListLongPtr, sint32*>;

class QEL_API qelListLongPtr : public qelListT<qelListLongPtr, sint32*>
{
public:
    qelListLongPtr();
    qelListLongPtr(const qelListLongPtr& other);
    ~qelListLongPtr() override = default;
    qelListLongPtr& operator=(const qelListLongPtr& other);
};
} // namespace QELLIB
