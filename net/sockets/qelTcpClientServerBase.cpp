#include "qelTcpClientServerBase.h"

namespace QELLIB
{
namespace net
{
namespace tcp
{
qelTcpClientServerBase::qelTcpClientServerBase() = default;

qelTcpClientServerBase::~qelTcpClientServerBase()
{
    mSocket.close();
}

qelSocketTcp& qelTcpClientServerBase::getSocket()
{
    return mSocket;
}
} // namespace tcp
} // namespace net
} // namespace QELLIB
