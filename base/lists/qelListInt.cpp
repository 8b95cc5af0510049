/*
 * Compiles the int list's template code and copy members in this one unit.
 */
#include "qelListInt.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListInt, int>;

qelListInt::qelListInt(const qelListInt& other) : qelListT(other)
{
}

qelListInt& qelListInt::operator=(const qelListInt& other)
{
    // All copying is the base's; this class has no fields.
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
