#pragma once
// A list of pointers to TCP sockets, never owned: equality and sort() compare the pointers, not the
// sockets. A class of its own, as every list is (see qelListT.h).

#include "qelListT.h"
#include "qelSocketTcp.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
namespace tcp
{
class QEL_API qelListSocketTcpPtr;
}
} // namespace net
extern template class qelListT<net::tcp::qelListSocketTcpPtr, net::tcp::qelSocketTcp*>;

namespace net
{
namespace tcp
{
class QEL_API qelListSocketTcpPtr : public qelListT<qelListSocketTcpPtr, qelSocketTcp*>
{
public:
    qelListSocketTcpPtr();
    qelListSocketTcpPtr(const qelListSocketTcpPtr& other);
    ~qelListSocketTcpPtr() override = default;
    qelListSocketTcpPtr& operator=(const qelListSocketTcpPtr& other);
};
} // namespace tcp
} // namespace net
} // namespace QELLIB
