#pragma once
// The TCP monitors act on their socket only once it has answered that it speaks TCP; the answer is
// kept until the monitored socket changes.

#include "qelNetProtocol.h"
#include "qelSocketTcp.h"

namespace QELLIB
{
namespace net
{
namespace tcp
{
namespace internal
{
// The current socket as a TCP socket, or null: recognised is what the last call found, and is asked
// again only when the socket differs from it.
inline qelSocketTcp* recogniseTcp(qelSocketTcp*& recognised, qelSocket* socket)
{
    if (static_cast<qelSocket*>(recognised) != socket)
    {
        recognised = nullptr;
        if (socket != nullptr && socket->supportProtocol(qelNetProtocol(qelNetProtocol::TCP)))
        {
            recognised = dynamic_cast<qelSocketTcp*>(socket);
        }
    }
    return recognised;
}
} // namespace internal
} // namespace tcp
} // namespace net
} // namespace QELLIB
