/*
 * Gives qelListUInt8Ptr its list operations by instantiating qelListT here, after their
 * definitions are included, and defines constructors and assignment that only forward.
 */
#include "qelListUInt8Ptr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListUInt8Ptr, uint8*>;

qelListUInt8Ptr::qelListUInt8Ptr()
{
}

qelListUInt8Ptr::qelListUInt8Ptr(const qelListUInt8Ptr& other) : qelListT(other)
{
}

qelListUInt8Ptr& qelListUInt8Ptr::operator=(const qelListUInt8Ptr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
