#pragma once
// A list of pointers to unsigned 32-bit integers (unsigned int*). It holds the pointers only:
// adding, removing, copying and destroying never touch the objects, which their owner keeps and
// frees. Equality is identity of address; sort() orders by address. A class of its own, as every
// list is (qelListT.h describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListUnsignedIntPtr;
extern template class qelListT<qelListUnsignedIntPtr, unsigned int*>;

class QEL_API qelListUnsignedIntPtr : public qelListT<qelListUnsignedIntPtr, unsigned int*>
{
public:
    qelListUnsignedIntPtr();
    qelListUnsignedIntPtr(const qelListUnsignedIntPtr& other);
    ~qelListUnsignedIntPtr() override = default;
    qelListUnsignedIntPtr& operator=(const qelListUnsignedIntPtr& other);
};
} // namespace QELLIB
