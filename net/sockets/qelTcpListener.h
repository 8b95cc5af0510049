#pragma once
// A socket monitor that accepts connections on a TCP socket: every pass listens, blocks in accept
// and asks the listener notifier about the new client. An accepted client belongs to the notifier;
// a refused one is closed and deleted at once. The pause stays 0.
//
// The accept returns only when a client arrives or the socket is closed, so the owner closes the
// socket before stopping or destroying the listener.

#include "qelSocketMonitor.h"
#include "qelTypes.h"

#include <atomic>

namespace QELLIB
{
namespace net
{
namespace tcp
{
class qelSocketTcp;

class QEL_API qelTcpListener : public qelSocketMonitor
{
public:
    // Called on the listener's thread with no lock held.
    class QEL_API IListenerNotifier
    {
    public:
        // True keeps the client (onConnectionAccepted follows), false closes and deletes it.
        virtual bool onConnectionRequest(qelSocketTcp* client) = 0;
        // The client is the notifier's from now on.
        virtual void onConnectionAccepted(qelSocketTcp* client) = 0;
        virtual ~IListenerNotifier();
    };

    qelTcpListener();           // no listener notifier
    ~qelTcpListener() override; // stops the thread first

    qelTcpListener(const qelTcpListener&) = delete;
    qelTcpListener& operator=(const qelTcpListener&) = delete;

    virtual void setListenerNotifier(IListenerNotifier* notifier); // not owned
    virtual IListenerNotifier* getListenerNotifier();

    // Listens, accepts one client and asks the notifier about it.
    void onMainProcessor() override;

private:
    std::atomic<IListenerNotifier*> mListenerNotifier;
    qelSocketTcp* mTcpSocket; // the socket recognised as TCP; the listener's thread only
};
} // namespace tcp
} // namespace net
} // namespace QELLIB
