#pragma once
// A list of 32-bit floating-point values. A class of its own, as every list is (qelListT.h
// describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListFloat32;
extern template class qelListT<qelListFloat32, float32>;

class QEL_API qelListFloat32 : public qelListT<qelListFloat32, float32>
{
public:
    qelListFloat32() {}
    qelListFloat32(const qelListFloat32& other);
    ~qelListFloat32() override = default;
    qelListFloat32& operator=(const qelListFloat32& other);
};
} // namespace QELLIB
