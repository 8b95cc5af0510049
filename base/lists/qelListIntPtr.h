#pragma once
// A list of pointers to signed 32-bit integers (int*). It holds the pointers only: adding,
// removing, copying and destroying never touch the objects, which their owner keeps and frees.
// Equality is identity of address; sort() orders by address. A class of its own, as every list is
// (qelListT.h describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListIntPtr;
extern template class qelListT<qelListIntPtr, int*>;

class QEL_API qelListIntPtr : public qelListT<qelListIntPtr, int*>
{
public:
    qelListIntPtr();
    qelListIntPtr(const qelListIntPtr& other);
    ~qelListIntPtr() override = default;
    qelListIntPtr& operator=(const qelListIntPtr& other);
};
} // namespace QELLIB
