/*
 * Compiles the sint16* list's template code and its out-of-line members in this unit.
 */
#include "qelListSInt16Ptr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListSInt16Ptr, sint16*>;

qelListSInt16Ptr::qelListSInt16Ptr()
{
}

qelListSInt16Ptr::qelListSInt16Ptr(const qelListSInt16Ptr& other) : qelListT(other)
{
}

qelListSInt16Ptr& qelListSInt16Ptr::operator=(const qelListSInt16Ptr& other)
{
    // Only the base assignment runs; this class has no fields.
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
