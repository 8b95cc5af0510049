#pragma once
// A list of pointers to unsigned 16-bit integers. It holds the pointers only: adding, removing,
// copying and destroying never touch the objects, which their owner keeps and frees. Equality is
// identity of address; sort() orders by address. A class of its own, as every list is (qelListT.h
// describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListUInt16Ptr;
extern template class qelListT<qelListUInt16Ptr, uint16*>;

class QEL_API qelListUInt16Ptr : public qelListT<qelListUInt16Ptr, uint16*>
{
public:
    qelListUInt16Ptr();
    qelListUInt16Ptr(const qelListUInt16Ptr& other);
    ~qelListUInt16Ptr() override = default;
    qelListUInt16Ptr& operator=(const qelListUInt16Ptr& other);
};
} // namespace QELLIB
