/*
 * Compiles the float32 list's template code and copy members in this one unit.
 */
#include "qelListFloat.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListFloat, float32>;

qelListFloat::qelListFloat(const qelListFloat& other) : qelListT(other)
{
}

qelListFloat& qelListFloat::operator=(const qelListFloat& other)
{
    // All copying is the base's; this class has no fields.
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
