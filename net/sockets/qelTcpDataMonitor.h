#pragma once
// A data monitor for a TCP connection that also reports how the connection ends. Before a pass's
// data it probes the socket and tells the connection notifier, at most once each in the monitor's
// life and in this order: the peer is gone (isPeerConnected false), this side can no longer send
// (isConnectedToPeer false), the connection is down (isConnected false). An orderly close by the
// peer may give only the first; a reset gives all three in one pass.
//
// On the library's own TCP socket the probes run on each pass after anything that may change their
// answers: a receive that found the end or an error (the first receive tells of a connection that
// ended before the monitor started), a wake for anything but bytes, a shutdown. While bytes keep
// coming they do not run: each would answer true.
//
// A disconnection does not end the monitor: its thread ends when the socket is closed (typically
// by a notifier) or when it is asked to stop.

#include "qelSocketDataMonitor.h"
#include "qelTypes.h"

#include <atomic>

namespace QELLIB
{
namespace net
{
namespace tcp
{
class qelSocketTcp;

class QEL_API qelTcpDataMonitor : public qelSocketDataMonitor
{
public:
    // Called on the monitor's thread with no lock held; a hook may close the socket (the rest of
    // that pass's notifications still come, then the thread ends), never stop or destroy the
    // monitor.
    class QEL_API IConnectionNotifier
    {
    public:
        virtual void onPeerDisconnected(qelSocketTcp* socket) = 0;
        virtual void onDisconnectedFromPeer(qelSocketTcp* socket) = 0;
        virtual void onDisconnected(qelSocketTcp* socket) = 0;
        virtual ~IConnectionNotifier();
    };

    qelTcpDataMonitor();           // no connection notifier, nothing reported yet
    ~qelTcpDataMonitor() override; // stops the thread first

    qelTcpDataMonitor(const qelTcpDataMonitor&) = delete;
    qelTcpDataMonitor& operator=(const qelTcpDataMonitor&) = delete;

    virtual void setConnectionNotifier(IConnectionNotifier* notifier); // not owned
    virtual IConnectionNotifier* getConnectionNotifier();

    // Probes the connection and reports what changed.
    void onPreProcessor() override;

private:
    std::atomic<IConnectionNotifier*> mConnectionNotifier;
    // The monitor's thread only: the socket recognised as TCP, and what has been reported.
    qelSocketTcp* mTcpSocket;
    bool mPeerGone;
    bool mDisconnectedFromPeer;
    bool mDisconnected;
};
} // namespace tcp
} // namespace net
} // namespace QELLIB
