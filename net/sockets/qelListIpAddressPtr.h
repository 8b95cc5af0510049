#pragma once
// A list of pointers to IPv4 addresses, never owned: equality and sort() compare the pointers, not
// the addresses. A class of its own, as every list is (qelListT.h describes the design).

#include "qelIpAddress.h"
#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
class QEL_API qelListIpAddressPtr;
}
extern template class qelListT<net::qelListIpAddressPtr, net::qelIpAddress*>;

namespace net
{
class QEL_API qelListIpAddressPtr : public qelListT<qelListIpAddressPtr, qelIpAddress*>
{
public:
    qelListIpAddressPtr();
    qelListIpAddressPtr(const qelListIpAddressPtr& other);
    ~qelListIpAddressPtr() override = default;
    qelListIpAddressPtr& operator=(const qelListIpAddressPtr& other);
};
} // namespace net
} // namespace QELLIB
