/*
 * Emits the shared list template's code for this void* list here and forwards copying and
 * assignment to that base.
 */
#include "qelListVoidPtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListVoidPtr, void*>;

qelListVoidPtr::qelListVoidPtr()
{
}

qelListVoidPtr::qelListVoidPtr(const qelListVoidPtr& other) : qelListT(other)
{
}

qelListVoidPtr& qelListVoidPtr::operator=(const qelListVoidPtr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
