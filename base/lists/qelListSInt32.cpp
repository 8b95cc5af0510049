/*
 * Holds the qelListSInt32 instantiation of qelListT and its copy members.
 */
#include "qelListSInt32.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
// Separate from qelListLong's, because the first template argument differs.
template class qelListT<qelListSInt32, sint32>;

qelListSInt32::qelListSInt32(const qelListSInt32& other) : qelListT(other)
{
}

qelListSInt32& qelListSInt32::operator=(const qelListSInt32& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
