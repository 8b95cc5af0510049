#pragma once
// A list of pointers to TCP data monitors, never owned: equality and sort() compare the pointers,
// not the monitors. A class of its own, as every list is (see qelListT.h).

#include "qelListT.h"
#include "qelTcpDataMonitor.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
namespace tcp
{
class QEL_API qelListTcpDataMonitorPtr;
}
} // namespace net
extern template class qelListT<net::tcp::qelListTcpDataMonitorPtr, net::tcp::qelTcpDataMonitor*>;

namespace net
{
namespace tcp
{
class QEL_API qelListTcpDataMonitorPtr : public qelListT<qelListTcpDataMonitorPtr, qelTcpDataMonitor*>
{
public:
    qelListTcpDataMonitorPtr();
    qelListTcpDataMonitorPtr(const qelListTcpDataMonitorPtr& other);
    ~qelListTcpDataMonitorPtr() override = default;
    qelListTcpDataMonitorPtr& operator=(const qelListTcpDataMonitorPtr& other);
};
} // namespace tcp
} // namespace net
} // namespace QELLIB
