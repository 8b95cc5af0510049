/*
 * Gives qelListUInt16Ptr its list operations by instantiating qelListT here, after their
 * definitions are included, and defines constructors and assignment that only forward.
 */
#include "qelListUInt16Ptr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListUInt16Ptr, uint16*>;

qelListUInt16Ptr::qelListUInt16Ptr()
{
}

qelListUInt16Ptr::qelListUInt16Ptr(const qelListUInt16Ptr& other) : qelListT(other)
{
}

qelListUInt16Ptr& qelListUInt16Ptr::operator=(const qelListUInt16Ptr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
