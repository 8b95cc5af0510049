#pragma once
// A list of pointers to signed 8-bit integers. It holds the pointers only: adding, removing,
// copying and destroying never touch the objects, which their owner keeps and frees. Equality is
// identity of address; sort() orders by address. A class of its own, as every list is (qelListT.h
// describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListSInt8Ptr;
extern template class qelListT<qelListSInt8Ptr, sint8*>;

class QEL_API qelListSInt8Ptr : public qelListT<qelListSInt8Ptr, sint8*>
{
public:
    qelListSInt8Ptr();
    qelListSInt8Ptr(const qelListSInt8Ptr& other);
    ~qelListSInt8Ptr() override = default;
    qelListSInt8Ptr& operator=(const qelListSInt8Ptr& other);
};
} // namespace QELLIB
