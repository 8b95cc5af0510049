#pragma once
// A list of pointers to 64-bit floating-point values (double*); the same element type as
// qelListFloat64Ptr. It holds the pointers only: adding, removing, copying and destroying never
// touch the objects, which their owner keeps and frees. Equality is identity of address; sort()
// orders by address. A class of its own, as every list is (qelListT.h describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListDoublePtr;
extern template class qelListT<qelListDoublePtr, float64*>;

class QEL_API qelListDoublePtr : public qelListT<qelListDoublePtr, float64*>
{
public:
    qelListDoublePtr();
    qelListDoublePtr(const qelListDoublePtr& other);
    ~qelListDoublePtr() override = default;
    qelListDoublePtr& operator=(const qelListDoublePtr& other);
};
} // namespace QELLIB
