#pragma once
// A list of IPv4 addresses, held by value. find and unique use the address's ==, sort() its < (the
// order of toInetAddress()). A class of its own, as every list is (qelListT.h describes the design).

#include "qelIpAddress.h"
#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
class QEL_API qelListIpAddress;
}
extern template class qelListT<net::qelListIpAddress, net::qelIpAddress>;

namespace net
{
class QEL_API qelListIpAddress : public qelListT<qelListIpAddress, qelIpAddress>
{
public:
    qelListIpAddress();
    qelListIpAddress(const qelListIpAddress& other);
    ~qelListIpAddress() override = default;
    qelListIpAddress& operator=(const qelListIpAddress& other);
};
} // namespace net
} // namespace QELLIB
