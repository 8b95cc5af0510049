#pragma once
// A list of 64-bit floating-point values (double); the same element type as qelListFloat64. A class
// of its own, as every list is (qelListT.h describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListDouble;
extern template class qelListT<qelListDouble, float64>;

class QEL_API qelListDouble : public qelListT<qelListDouble, float64>
{
public:
    qelListDouble() {}
    qelListDouble(const qelListDouble& other);
    ~qelListDouble() override = default;
    qelListDouble& operator=(const qelListDouble& other);
};
} // namespace QELLIB
