#pragma once
// A list of pointers to 64-bit floating-point values. It holds the pointers only: adding, removing,
// copying and destroying never touch the objects, which their owner keeps and frees. Equality is
// identity of address; sort() orders by address. A class of its own, as every list is (qelListT.h
// describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListFloat64Ptr;
extern template class qelListT<qelListFloat64Ptr, float64*>;

class QEL_API qelListFloat64Ptr : public qelListT<qelListFloat64Ptr, float64*>
{
public:
    qelListFloat64Ptr();
    qelListFloat64Ptr(const qelListFloat64Ptr& other);
    ~qelListFloat64Ptr() override = default;
    qelListFloat64Ptr& operator=(const qelListFloat64Ptr& other);
};
} // namespace QELLIB
