/*
 * Gives qelListUnsignedIntPtr, a list of unsigned int pointers, its list operations by
 * instantiating qelListT here, after their definitions are included, and defines constructors and
 * assignment that only forward.
 */
#include "qelListUnsignedIntPtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListUnsignedIntPtr, unsigned int*>;

qelListUnsignedIntPtr::qelListUnsignedIntPtr()
{
}

qelListUnsignedIntPtr::qelListUnsignedIntPtr(const qelListUnsignedIntPtr& other) : qelListT(other)
{
}

qelListUnsignedIntPtr& qelListUnsignedIntPtr::operator=(const qelListUnsignedIntPtr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
