/*
 * Gives qelListUInt32Ptr its list operations by instantiating qelListT here, after their
 * definitions are included, and defines constructors and assignment that only forward.
 */
#include "qelListUInt32Ptr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListUInt32Ptr, uint32*>;

qelListUInt32Ptr::qelListUInt32Ptr()
{
}

qelListUInt32Ptr::qelListUInt32Ptr(const qelListUInt32Ptr& other) : qelListT(other)
{
}

qelListUInt32Ptr& qelListUInt32Ptr::operator=(const qelListUInt32Ptr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
