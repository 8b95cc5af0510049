/*
 * Explicitly instantiates the shared list template for pointers to IPv4 addresses; construction
 * and assignment go through the base and copy only the pointers.
 */
#include "qelListIpAddressPtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<net::qelListIpAddressPtr, net::qelIpAddress*>;

namespace net
{
qelListIpAddressPtr::qelListIpAddressPtr()
{
}

qelListIpAddressPtr::qelListIpAddressPtr(const qelListIpAddressPtr& other) : qelListT(other)
{
}

qelListIpAddressPtr& qelListIpAddressPtr::operator=(const qelListIpAddressPtr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace net
} // namespace QELLIB
