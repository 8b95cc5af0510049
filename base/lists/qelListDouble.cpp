/*
 * Compiles the float64 list's template code and copy members in this one unit.
 */
#include "qelListDouble.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListDouble, float64>;

qelListDouble::qelListDouble(const qelListDouble& other) : qelListT(other)
{
}

qelListDouble& qelListDouble::operator=(const qelListDouble& other)
{
    // All copying is the base's; this class has no fields.
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
