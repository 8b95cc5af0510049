/*
 * Explicitly instantiates the shared list template for pointers to TCP data monitors; its
 * constructors and assignment forward to the base, which copies the pointers and leaves the
 * monitors alone.
 */
#include "qelListTcpDataMonitorPtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<net::tcp::qelListTcpDataMonitorPtr, net::tcp::qelTcpDataMonitor*>;

namespace net
{
namespace tcp
{
qelListTcpDataMonitorPtr::qelListTcpDataMonitorPtr()
{
}

qelListTcpDataMonitorPtr::qelListTcpDataMonitorPtr(const qelListTcpDataMonitorPtr& other) : qelListT(other)
{
}

qelListTcpDataMonitorPtr& qelListTcpDataMonitorPtr::operator=(const qelListTcpDataMonitorPtr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace tcp
} // namespace net
} // namespace QELLIB
