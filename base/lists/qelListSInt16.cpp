/*
 * Compiles the sint16 list's template code and copy members in this one unit.
 */
#include "qelListSInt16.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListSInt16, sint16>;

qelListSInt16::qelListSInt16(const qelListSInt16& other) : qelListT(other)
{
}

qelListSInt16& qelListSInt16::operator=(const qelListSInt16& other)
{
    // All copying is the base's; this class has no fields.
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
