/*
 * Compiles the int* list's template code and its out-of-line members in this unit.
 */
#include "qelListIntPtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListIntPtr, int*>;

qelListIntPtr::qelListIntPtr()
{
}

qelListIntPtr::qelListIntPtr(const qelListIntPtr& other) : qelListT(other)
{
}

qelListIntPtr& qelListIntPtr::operator=(const qelListIntPtr& other)
{
    // Only the base assignment runs; this class has no fields.
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
