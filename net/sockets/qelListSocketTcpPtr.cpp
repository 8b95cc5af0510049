/*
 * Explicitly instantiates the shared list template for pointers to TCP sockets; the constructors
 * and assignment forward to the base, which copies the pointers, not the sockets.
 */
#include "qelListSocketTcpPtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<net::tcp::qelListSocketTcpPtr, net::tcp::qelSocketTcp*>;

namespace net
{
namespace tcp
{
qelListSocketTcpPtr::qelListSocketTcpPtr()
{
}

qelListSocketTcpPtr::qelListSocketTcpPtr(const qelListSocketTcpPtr& other) : qelListT(other)
{
}

qelListSocketTcpPtr& qelListSocketTcpPtr::operator=(const qelListSocketTcpPtr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace tcp
} // namespace net
} // namespace QELLIB
