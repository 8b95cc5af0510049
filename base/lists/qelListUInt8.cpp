/*
 * Instantiates qelListT for qelListUInt8 here, with its definitions included above, and defines
 * copying, which forwards to the base.
 */
#include "qelListUInt8.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListUInt8, uint8>;

qelListUInt8::qelListUInt8(const qelListUInt8& other) : qelListT(other)
{
}

qelListUInt8& qelListUInt8::operator=(const qelListUInt8& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
