#include "qelTcpClientServerBase.h"

#include "qelPlatformThread.h"

namespace QELLIB
{
namespace net
{
namespace tcp
{
qelTcpClientServerBase::qelTcpClientServerBase() = default;

qelTcpClientServerBase::~qelTcpClientServerBase()
{
    platform::thread::ForcedEndHeldOff heldOff; // the close may block
    mSocket.close();
}

qelSocketTcp& qelTcpClientServerBase::getSocket()
{
    return mSocket;
}
} // namespace tcp
} // namespace net
} // namespace QELLIB
