/*
 * Instantiates qelListT for qelListUInt16 here, with its definitions included above, and defines
 * copying, which forwards to the base.
 */
#include "qelListUInt16.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListUInt16, uint16>;

qelListUInt16::qelListUInt16(const qelListUInt16& other) : qelListT(other)
{
}

qelListUInt16& qelListUInt16::operator=(const qelListUInt16& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
