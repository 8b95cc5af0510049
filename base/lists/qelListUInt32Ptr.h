#pragma once
// A list of pointers to unsigned 32-bit integers. It holds the pointers only: adding, removing,
// copying and destroying never touch the objects, which their owner keeps and frees. Equality is
// identity of address; sort() orders by address. A class of its own, as every list is (qelListT.h
// describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListUInt32Ptr;
extern template class qelListT<qelListUInt32Ptr, uint32*>;

class QEL_API qelListUInt32Ptr : public qelListT<qelListUInt32Ptr, uint32*>
{
public:
    qelListUInt32Ptr();
    qelListUInt32Ptr(const qelListUInt32Ptr& other);
    ~qelListUInt32Ptr() override = default;
    qelListUInt32Ptr& operator=(const qelListUInt32Ptr& other);
};
} // namespace QELLIB
