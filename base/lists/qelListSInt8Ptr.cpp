/*
 * Gives qelListSInt8Ptr its list operations by instantiating qelListT here, after their
 * definitions are included, and defines constructors and assignment that only forward.
 */
#include "qelListSInt8Ptr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListSInt8Ptr, sint8*>;

qelListSInt8Ptr::qelListSInt8Ptr()
{
}

qelListSInt8Ptr::qelListSInt8Ptr(const qelListSInt8Ptr& other) : qelListT(other)
{
}

qelListSInt8Ptr& qelListSInt8Ptr::operator=(const qelListSInt8Ptr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
