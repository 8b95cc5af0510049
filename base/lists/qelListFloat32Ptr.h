#pragma once
// A list of pointers to 32-bit floating-point values. It holds the pointers only: adding, removing,
// copying and destroying never touch the objects, which their owner keeps and frees. Equality is
// identity of address; sort() orders by address. A class of its own, as every list is (qelListT.h
// describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListFloat32Ptr;
extern template class qelListT<qelListFloat32Ptr, float32*>;

class QEL_API qelListFloat32Ptr : public qelListT<qelListFloat32Ptr, float32*>
{
public:
    qelListFloat32Ptr();
    qelListFloat32Ptr(const qelListFloat32Ptr& other);
    ~qelListFloat32Ptr() override = default;
    qelListFloat32Ptr& operator=(const qelListFloat32Ptr& other);
};
} // namespace QELLIB
