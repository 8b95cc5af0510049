#pragma once
// A list of 32-bit floating-point values (float); the same element type as qelListFloat32. A class
// of its own, as every list is (qelListT.h describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListFloat;
extern template class qelListT<qelListFloat, float32>;

class QEL_API qelListFloat : public qelListT<qelListFloat, float32>
{
public:
    qelListFloat() {}
    qelListFloat(const qelListFloat& other);
    ~qelListFloat() override = default;
    qelListFloat& operator=(const qelListFloat& other);
};
} // namespace QELLIB
