#pragma once
// A list of pointers to unsigned 64-bit integers. It holds the pointers only: adding, removing,
// copying and destroying never touch the objects, which their owner keeps and frees. Equality is
// identity of address; sort() orders by address. A class of its own, as every list is (qelListT.h
// describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListUInt64Ptr;
extern template class qelListT<qelListUInt64Ptr, uint64*>;

class QEL_API qelListUInt64Ptr : public qelListT<qelListUInt64Ptr, uint64*>
{
public:
    qelListUInt64Ptr();
    qelListUInt64Ptr(const qelListUInt64Ptr& other);
    ~qelListUInt64Ptr() override = default;
    qelListUInt64Ptr& operator=(const qelListUInt64Ptr& other);
};
} // namespace QELLIB
