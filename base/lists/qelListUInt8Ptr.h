#pragma once
// A list of pointers to unsigned 8-bit integers. It holds the pointers only: adding, removing,
// copying and destroying never touch the objects, which their owner keeps and frees. Equality is
// identity of address; sort() orders by address. A class of its own, as every list is (qelListT.h
// describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListUInt8Ptr;
extern template class qelListT<qelListUInt8Ptr, uint8*>;

class QEL_API qelListUInt8Ptr : public qelListT<qelListUInt8Ptr, uint8*>
{
public:
    qelListUInt8Ptr();
    qelListUInt8Ptr(const qelListUInt8Ptr& other);
    ~qelListUInt8Ptr() override = default;
    qelListUInt8Ptr& operator=(const qelListUInt8Ptr& other);
};
} // namespace QELLIB
