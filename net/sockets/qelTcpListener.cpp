#include "qelTcpListener.h"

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
qelTcpListener::IListenerNotifier::~IListenerNotifier() = default;

qelTcpListener::qelTcpListener() : mListenerNotifier(nullptr), mTcpSocket(nullptr)
{
    // Its accept blocks: a yield between accepts would only cost a call. Its pause stays 0.
    setNextPass(NextPass::atOnce());
}

qelTcpListener::~qelTcpListener()
{
    platform::thread::ForcedEndHeldOff heldOff; // the stop waits
    if (getThread() != nullptr)
    {
        getThread()->stopThread();
    }
}

void qelTcpListener::setListenerNotifier(IListenerNotifier* notifier)
{
    mListenerNotifier.store(notifier);
}

qelTcpListener::IListenerNotifier* qelTcpListener::getListenerNotifier()
{
    return mListenerNotifier.load();
}

void qelTcpListener::onMainProcessor()
{
    qelSocket* socket = getSocket();
    IListenerNotifier* notifier = mListenerNotifier.load();
    if (socket == nullptr || notifier == nullptr)
    {
        return;
    }
    qelSocketTcp* listening = internal::recogniseTcp(mTcpSocket, socket);
    if (listening == nullptr || !listening->listenToClient())
    {
        return;
    }
    qelSocketTcp* client = listening->acceptClient();
    if (client == nullptr)
    {
        return;
    }
    if (notifier->onConnectionRequest(client))
    {
        notifier->onConnectionAccepted(client);
    }
    else
    {
        client->close();
        delete client;
    }
}
} // namespace tcp
} // namespace net
} // namespace QELLIB
