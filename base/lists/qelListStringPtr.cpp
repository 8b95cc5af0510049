/*
 * Gives qelListStringPtr its list operations by instantiating qelListT here, after their
 * definitions are included, and defines constructors and assignment that only forward.
 */
#include "qelListStringPtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListStringPtr, qelString*>;

qelListStringPtr::qelListStringPtr()
{
}

qelListStringPtr::qelListStringPtr(const qelListStringPtr& other) : qelListT(other)
{
}

qelListStringPtr& qelListStringPtr::operator=(const qelListStringPtr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
