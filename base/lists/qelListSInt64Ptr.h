#pragma once
// A list of pointers to signed 64-bit integers. It holds the pointers only: adding, removing,
// copying and destroying never touch the objects, which their owner keeps and frees. Equality is
// identity of address; sort() orders by address. A class of its own, as every list is (qelListT.h
// describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListSInt64Ptr;
extern template class qelListT<qelListSInt64Ptr, sint64*>;

class QEL_API qelListSInt64Ptr : public qelListT<qelListSInt64Ptr, sint64*>
{
public:
    qelListSInt64Ptr();
    qelListSInt64Ptr(const qelListSInt64Ptr& other);
    ~qelListSInt64Ptr() override = default;
    qelListSInt64Ptr& operator=(const qelListSInt64Ptr& other);
};
} // namespace QELLIB
