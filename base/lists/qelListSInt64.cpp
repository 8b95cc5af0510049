/*
 * Instantiates qelListT for qelListSInt64 here, with its definitions included above, and defines
 * copying, which forwards to the base.
 */
#include "qelListSInt64.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListSInt64, sint64>;

qelListSInt64::qelListSInt64(const qelListSInt64& other) : qelListT(other)
{
}

qelListSInt64& qelListSInt64::operator=(const qelListSInt64& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
