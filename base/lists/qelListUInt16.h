#pragma once
// A list of unsigned 16-bit integers. A class of its own, as every list is (qelListT.h describes
// the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListUInt16;
extern template class qelListT<qelListUInt16, uint16>;

class QEL_API qelListUInt16 : public qelListT<qelListUInt16, uint16>
{
public:
    qelListUInt16() {}
    qelListUInt16(const qelListUInt16& other);
    ~qelListUInt16() override = default;
    qelListUInt16& operator=(const qelListUInt16& other);
};
} // namespace QELLIB
