/*
 * Gives qelListSInt64Ptr its list operations by instantiating qelListT here, after their
 * definitions are included, and defines constructors and assignment that only forward.
 */
#include "qelListSInt64Ptr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListSInt64Ptr, sint64*>;

qelListSInt64Ptr::qelListSInt64Ptr()
{
}

qelListSInt64Ptr::qelListSInt64Ptr(const qelListSInt64Ptr& other) : qelListT(other)
{
}

qelListSInt64Ptr& qelListSInt64Ptr::operator=(const qelListSInt64Ptr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
