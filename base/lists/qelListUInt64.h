#pragma once
// A list of unsigned 64-bit integers. A class of its own, as every list is (qelListT.h describes
// the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListUInt64;
extern template class qelListT<qelListUInt64, uint64>;

class QEL_API qelListUInt64 : public qelListT<qelListUInt64, uint64>
{
public:
    qelListUInt64() {}
    qelListUInt64(const qelListUInt64& other);
    ~qelListUInt64() override = default;
    qelListUInt64& operator=(const qelListUInt64& other);
};
} // namespace QELLIB
