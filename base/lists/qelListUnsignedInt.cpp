/*
 * Instantiates qelListT over unsigned int for qelListUnsignedInt here, with its definitions
 * included above, and defines copying, which forwards to the base.
 */
#include "qelListUnsignedInt.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListUnsignedInt, unsigned int>;

qelListUnsignedInt::qelListUnsignedInt(const qelListUnsignedInt& other) : qelListT(other)
{
}

qelListUnsignedInt& qelListUnsignedInt::operator=(const qelListUnsignedInt& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
