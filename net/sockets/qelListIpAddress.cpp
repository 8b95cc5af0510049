/*
 * Explicitly instantiates the shared list template for IPv4 addresses held by value; the members
 * only forward to the base.
 */
#include "qelListIpAddress.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<net::qelListIpAddress, net::qelIpAddress>;

namespace net
{
qelListIpAddress::qelListIpAddress()
{
}

qelListIpAddress::qelListIpAddress(const qelListIpAddress& other) : qelListT(other)
{
}

qelListIpAddress& qelListIpAddress::operator=(const qelListIpAddress& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace net
} // namespace QELLIB
