#pragma once
// A list of signed 64-bit integers. A class of its own, as every list is (qelListT.h describes the
// design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListSInt64;
extern template class qelListT<qelListSInt64, sint64>;

class QEL_API qelListSInt64 : public qelListT<qelListSInt64, sint64>
{
public:
    qelListSInt64() {}
    qelListSInt64(const qelListSInt64& other);
    ~qelListSInt64() override = default;
    qelListSInt64& operator=(const qelListSInt64& other);
};
} // namespace QELLIB
