/*
 * Emits the shared list template's code for this uint32 list here and forwards copying and
 * assignment to that base.
 */
#include "qelListUnsignedLong.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListUnsignedLong, uint32>;

qelListUnsignedLong::qelListUnsignedLong(const qelListUnsignedLong& other) : qelListT(other)
{
}

qelListUnsignedLong& qelListUnsignedLong::operator=(const qelListUnsignedLong& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
