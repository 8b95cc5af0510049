#pragma once
// A list of signed 8-bit integers. A class of its own, as every list is (qelListT.h describes the
// design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListSInt8;
extern template class qelListT<qelListSInt8, sint8>;

class QEL_API qelListSInt8 : public qelListT<qelListSInt8, sint8>
{
public:
    qelListSInt8() {}
    qelListSInt8(const qelListSInt8& other);
    ~qelListSInt8() override = default;
    qelListSInt8& operator=(const qelListSInt8& other);
};
} // namespace QELLIB
