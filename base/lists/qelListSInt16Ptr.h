#pragma once
// A list of pointers to signed 16-bit integers. It holds the pointers only: adding, removing,
// copying and destroying never touch the objects, which their owner keeps and frees. Equality is
// identity of address; sort() orders by address. A class of its own, as every list is (qelListT.h
// describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListSInt16Ptr;
extern template class qelListT<qelListSInt16Ptr, sint16*>;

class QEL_API qelListSInt16Ptr : public qelListT<qelListSInt16Ptr, sint16*>
{
public:
    qelListSInt16Ptr();
    qelListSInt16Ptr(const qelListSInt16Ptr& other);
    ~qelListSInt16Ptr() override = default;
    qelListSInt16Ptr& operator=(const qelListSInt16Ptr& other);
};
} // namespace QELLIB
