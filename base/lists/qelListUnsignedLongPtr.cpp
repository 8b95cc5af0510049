/*
 * Emits the shared list template's code for this list of uint32 pointers here, matching the
 * header's extern declaration, and forwards copying and assignment to that base.
 */
#include "qelListUnsignedLongPtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListUnsignedLongPtr, uint32*>;

qelListUnsignedLongPtr::qelListUnsignedLongPtr()
{
}

qelListUnsignedLongPtr::qelListUnsignedLongPtr(const qelListUnsignedLongPtr& other) : qelListT(other)
{
}

qelListUnsignedLongPtr& qelListUnsignedLongPtr::operator=(const qelListUnsignedLongPtr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
