#pragma once
// A list of unsigned 32-bit integers. A class of its own, as every list is (qelListT.h describes
// the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListUInt32;
extern template class qelListT<qelListUInt32, uint32>;

class QEL_API qelListUInt32 : public qelListT<qelListUInt32, uint32>
{
public:
    qelListUInt32() {}
    qelListUInt32(const qelListUInt32& other);
    ~qelListUInt32() override = default;
    qelListUInt32& operator=(const qelListUInt32& other);
};
} // namespace QELLIB
