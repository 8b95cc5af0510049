#pragma once
// A list of pointers to 32-bit floating-point values (float*); the same element type as
// qelListFloat32Ptr. It holds the pointers only: adding, removing, copying and destroying never
// touch the objects, which their owner keeps and frees. Equality is identity of address; sort()
// orders by address. A class of its own, as every list is (qelListT.h describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListFloatPtr;
extern template class qelListT<qelListFloatPtr, float32*>;

class QEL_API qelListFloatPtr : public qelListT<qelListFloatPtr, float32*>
{
public:
    qelListFloatPtr();
    qelListFloatPtr(const qelListFloatPtr& other);
    ~qelListFloatPtr() override = default;
    qelListFloatPtr& operator=(const qelListFloatPtr& other);
};
} // namespace QELLIB
