#pragma once
// A list of unsigned 8-bit integers. A class of its own, as every list is (qelListT.h describes the
// design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListUInt8;
extern template class qelListT<qelListUInt8, uint8>;

class QEL_API qelListUInt8 : public qelListT<qelListUInt8, uint8>
{
public:
    qelListUInt8() {}
    qelListUInt8(const qelListUInt8& other);
    ~qelListUInt8() override = default;
    qelListUInt8& operator=(const qelListUInt8& other);
};
} // namespace QELLIB
