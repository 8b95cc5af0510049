/*
 * Instantiates qelListT for qelListUInt32 here, with its definitions included above, and defines
 * copying, which forwards to the base.
 */
#include "qelListUInt32.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListUInt32, uint32>;

qelListUInt32::qelListUInt32(const qelListUInt32& other) : qelListT(other)
{
}

qelListUInt32& qelListUInt32::operator=(const qelListUInt32& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
