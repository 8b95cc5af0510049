#include "qelUdpClientServerBase.h"

#include "qelPlatformThread.h"

namespace QELLIB
{
namespace net
{
namespace udp
{
// Out of line so the interface's type information lives once, in this library.
qelUdpClientServerBase::IConnectionCallBack::~IConnectionCallBack() = default;

qelUdpClientServerBase::qelUdpClientServerBase()
{
}

qelUdpClientServerBase::~qelUdpClientServerBase()
{
    platform::thread::ForcedEndHeldOff heldOff; // the close may block
    mSocket.close();
}

qelSocketUdp& qelUdpClientServerBase::getSocket()
{
    return mSocket;
}
} // namespace udp
} // namespace net
} // namespace QELLIB
