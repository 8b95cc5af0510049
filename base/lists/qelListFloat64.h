#pragma once
// A list of 64-bit floating-point values. A class of its own, as every list is (qelListT.h
// describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListFloat64;
extern template class qelListT<qelListFloat64, float64>;

class QEL_API qelListFloat64 : public qelListT<qelListFloat64, float64>
{
public:
    qelListFloat64() {}
    qelListFloat64(const qelListFloat64& other);
    ~qelListFloat64() override = default;
    qelListFloat64& operator=(const qelListFloat64& other);
};
} // namespace QELLIB
