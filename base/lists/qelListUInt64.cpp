/*
 * Instantiates qelListT for qelListUInt64 here, with its definitions included above, and defines
 * copying, which forwards to the base.
 */
#include "qelListUInt64.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListUInt64, uint64>;

qelListUInt64::qelListUInt64(const qelListUInt64& other) : qelListT(other)
{
}

qelListUInt64& qelListUInt64::operator=(const qelListUInt64& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
