#include "qelTcpDataMonitor.h"

#include "qelPlatformThread.h"
#include "qelSocketTcp.h"
#include "internal/qelTcpRecognition.h"

namespace QELLIB
{
namespace net
{
namespace tcp
{
// Out of line so the interface's type information lives once, in this library.
qelTcpDataMonitor::IConnectionNotifier::~IConnectionNotifier() = default;

qelTcpDataMonitor::qelTcpDataMonitor()
    : mConnectionNotifier(nullptr), mTcpSocket(nullptr), mPeerGone(false), mDisconnectedFromPeer(false),
      mDisconnected(false)
{
}

qelTcpDataMonitor::~qelTcpDataMonitor()
{
    platform::thread::ForcedEndHeldOff heldOff; // the stop waits
    if (getThread() != nullptr)
    {
        getThread()->stopThread();
    }
}

void qelTcpDataMonitor::setConnectionNotifier(IConnectionNotifier* notifier)
{
    mConnectionNotifier.store(notifier);
    wakeForChange();
}

qelTcpDataMonitor::IConnectionNotifier* qelTcpDataMonitor::getConnectionNotifier()
{
    return mConnectionNotifier.load();
}

void qelTcpDataMonitor::onPreProcessor()
{
    qelSocket* socket = getSocket();
    IConnectionNotifier* notifier = mConnectionNotifier.load();
    if (socket == nullptr || notifier == nullptr)
    {
        return;
    }
    qelSocketTcp* tcp = internal::recogniseTcp(mTcpSocket, socket);
    if (tcp == nullptr || !connectionProbesDue(tcp))
    {
        return;
    }
    // Each probe runs even when a hook before it closed the socket: the probes are false for a
    // closed socket, so the remaining notifications of this pass still come.
    if (!mPeerGone && !tcp->isPeerConnected())
    {
        mPeerGone = true;
        notifier->onPeerDisconnected(tcp);
    }
    if (!mDisconnectedFromPeer && !tcp->isConnectedToPeer())
    {
        mDisconnectedFromPeer = true;
        notifier->onDisconnectedFromPeer(tcp);
    }
    if (!mDisconnected && !tcp->isConnected())
    {
        mDisconnected = true;
        notifier->onDisconnected(tcp);
    }
}
} // namespace tcp
} // namespace net
} // namespace QELLIB
