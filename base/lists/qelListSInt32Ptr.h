#pragma once
// A list of pointers to signed 32-bit integers. It holds the pointers only: adding, removing,
// copying and destroying never touch the objects, which their owner keeps and frees. Equality is
// identity of address; sort() orders by address. A class of its own, as every list is (qelListT.h
// describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListSInt32Ptr;
extern template class qelListT<qelListSInt32Ptr, sint32*>;

class QEL_API qelListSInt32Ptr : public qelListT<qelListSInt32Ptr, sint32*>
{
public:
    qelListSInt32Ptr();
    qelListSInt32Ptr(const qelListSInt32Ptr& other);
    ~qelListSInt32Ptr() override = default;
    qelListSInt32Ptr& operator=(const qelListSInt32Ptr& other);
};
} // namespace QELLIB
