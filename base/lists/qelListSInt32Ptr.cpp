/*
 * Gives qelListSInt32Ptr its list operations by instantiating qelListT here, after their
 * definitions are included, and defines constructors and assignment that only forward.
 */
#include "qelListSInt32Ptr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListSInt32Ptr, sint32*>;

qelListSInt32Ptr::qelListSInt32Ptr()
{
}

qelListSInt32Ptr::qelListSInt32Ptr(const qelListSInt32Ptr& other) : qelListT(other)
{
}

qelListSInt32Ptr& qelListSInt32Ptr::operator=(const qelListSInt32Ptr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
