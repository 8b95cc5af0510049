#pragma once
// A list of unsigned 32-bit integers (unsigned int). A class of its own, as every list is
// (qelListT.h describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListUnsignedInt;
extern template class qelListT<qelListUnsignedInt, unsigned int>;

class QEL_API qelListUnsignedInt : public qelListT<qelListUnsignedInt, unsigned int>
{
public:
    qelListUnsignedInt() {}
    qelListUnsignedInt(const qelListUnsignedInt& other);
    ~qelListUnsignedInt() override = default;
    qelListUnsignedInt& operator=(const qelListUnsignedInt& other);
};
} // namespace QELLIB
