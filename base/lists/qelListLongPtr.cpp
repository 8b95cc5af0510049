/*
 * Compiles the sint32* list's template code and out-of-line members in this unit.
 */
#include "qelListLongPtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
// Separate from qelListSInt32Ptr's, because the first template argument differs.
template class qelListT<qelListLongPtr, sint32*>;

qelListLongPtr::qelListLongPtr()
{
}

qelListLongPtr::qelListLongPtr(const qelListLongPtr& other) : qelListT(other)
{
}

qelListLongPtr& qelListLongPtr::operator=(const qelListLongPtr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
