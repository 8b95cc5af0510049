/*
 * Gives qelListUInt64Ptr its list operations by instantiating qelListT here, after their
 * definitions are included, and defines constructors and assignment that only forward.
 */
#include "qelListUInt64Ptr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListUInt64Ptr, uint64*>;

qelListUInt64Ptr::qelListUInt64Ptr()
{
}

qelListUInt64Ptr::qelListUInt64Ptr(const qelListUInt64Ptr& other) : qelListT(other)
{
}

qelListUInt64Ptr& qelListUInt64Ptr::operator=(const qelListUInt64Ptr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
