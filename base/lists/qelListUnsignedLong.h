#pragma once
// A list of unsigned 32-bit integers: a Windows unsigned long is 32 bits; the same element type as
// qelListUInt32. A class of its own, as every list is (qelListT.h describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListUnsignedLong;
extern template class qelListT<qelListUnsignedLong, uint32>;

class QEL_API qelListUnsignedLong : public qelListT<qelListUnsignedLong, uint32>
{
public:
    qelListUnsignedLong() {}
    qelListUnsignedLong(const qelListUnsignedLong& other);
    ~qelListUnsignedLong() override = default;
    qelListUnsignedLong& operator=(const qelListUnsignedLong& other);
};
} // namespace QELLIB
