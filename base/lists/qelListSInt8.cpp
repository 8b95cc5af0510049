/*
 * Instantiates qelListT for qelListSInt8 here, with its definitions included above, and defines
 * copying, which forwards to the base.
 */
#include "qelListSInt8.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListSInt8, sint8>;

qelListSInt8::qelListSInt8(const qelListSInt8& other) : qelListT(other)
{
}

qelListSInt8& qelListSInt8::operator=(const qelListSInt8& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
