#include "qelSocketDataMonitor.h"

#include "qelPlatformFs.h"
#include "qelPlatformNet.h"
#include "qelSocket.h"
#include "qelSocketTcp.h"
#include "qelSocketUdp.h"
#include "qelStringConverter.h"
#include "qelSystem.h"

#include <typeinfo>

namespace QELLIB
{
namespace net
{
namespace pnet = platform::net;
using platform::fs::StdFile;

namespace
{
constexpr uint32 SMALL_READ = qelSocketDataMonitor::READ_BUFFER_SIZE / 4;
} // namespace

struct qelSocketDataMonitor::Impl
{
    enum Kind
    {
        Other, // read through the socket's virtual operations
        Tcp,   // exactly the library's TCP socket: received at once
        Udp    // exactly the library's UDP socket: received at once
    };

    std::unique_ptr<StdFile> log;
    // What the reads know of the socket they last read; reset when the socket changes.
    qelSocket* socket = nullptr;
    sint32 socketId = 0;
    Kind kind = Other;
    bool peerKnown = false; // a TCP peer's address is read once, not per read
    qelIpAddress peerAddress;
    int peerPort = -1;
    bool endSeen = false;      // the TCP peer has ended its sending: nothing more can come
    bool hangUpSeen = false;   // the connection is gone: the socket shows nothing new any more
    bool probesDue = false;    // the last receive found the end or an error
    bool probing = false;      // a TCP monitor's probes follow the shutdowns
    uint32 shutdownsKnown = 0; // the socket's shutdowns the probes have seen
    uint32 lastError = 0;      // of the last receive that failed, 0 after one that did not
    bool logPending = false;   // a log is named but could not be opened: every pass retries it
    bool drained = false;      // the last read was short: nothing was left behind it
};

// Out of line so the interface's type information lives once, in this library.
qelSocketDataMonitor::IDataNotifier::~IDataNotifier() = default;

qelSocketDataMonitor::qelSocketDataMonitor() : mDataNotifier(nullptr), mImpl(new Impl)
{
    // The first pass reads at once: there is nothing to yield for.
    goOnAtOnce();
}

qelSocketDataMonitor::~qelSocketDataMonitor()
{
    // The body uses the log and the read state: it must end before they go.
    if (getThread() != nullptr)
    {
        getThread()->stopThread();
    }
}

void qelSocketDataMonitor::setDataNotifier(IDataNotifier* notifier)
{
    mDataNotifier.store(notifier);
}

qelSocketDataMonitor::IDataNotifier* qelSocketDataMonitor::getDataNotifier()
{
    return mDataNotifier.load();
}

void qelSocketDataMonitor::onMainProcessor()
{
    const bool logPending = openLogWhenDue();
    qelSocket* socket = getSocket();
    if (socket == nullptr)
    {
        setPause(IDLE_PAUSE);
        return;
    }
    Impl& state = recognise(socket);
    const sint32 id = state.socketId;
    const uint32 wake = lastWake();
    if (wake != NOT_WAITED && (wake & pnet::ACTIVITY_HANG_UP) != 0)
    {
        state.hangUpSeen = true;
    }
    state.probesDue = false;
    state.logPending = logPending;
    if (!state.probing)
    {
        state.shutdownsKnown = pnet::shutdownCount(id);
    }
    switch (state.kind)
    {
    case Impl::Tcp:
        readTcpNow(socket);
        break;
    case Impl::Udp:
        readUdpNow(socket);
        break;
    default:
        readThroughSocket(socket);
        break;
    }
}

qelSocketDataMonitor::Impl& qelSocketDataMonitor::recognise(qelSocket* socket)
{
    Impl& state = *mImpl;
    const sint32 id = socket->getSocketId();
    if (socket != state.socket || id != state.socketId)
    {
        std::unique_ptr<StdFile> log = std::move(state.log);
        state = Impl();
        state.log = std::move(log);
        state.socket = socket;
        state.socketId = id;
        state.shutdownsKnown = pnet::shutdownCount(id);
        // Only the exact classes: a class deriving from them may read in its own way.
        if (typeid(*socket) == typeid(tcp::qelSocketTcp))
        {
            state.kind = Impl::Tcp;
        }
        else if (typeid(*socket) == typeid(udp::qelSocketUdp))
        {
            state.kind = Impl::Udp;
        }
    }
    return state;
}

bool qelSocketDataMonitor::connectionProbesDue(qelSocket* socket)
{
    Impl& state = recognise(socket);
    if (state.kind != Impl::Tcp)
    {
        return true;
    }
    state.probing = true;
    const uint32 wake = lastWake();
    // A wait that saw bytes alone began with no shutdown unseen (it would have ended at once) and
    // had none while it lasted (that would have woken it).
    if (wake != pnet::ACTIVITY_READABLE)
    {
        const uint32 shutdowns = pnet::shutdownCount(state.socketId);
        if (shutdowns != state.shutdownsKnown)
        {
            state.shutdownsKnown = shutdowns;
            return true;
        }
    }
    if (state.probesDue)
    {
        return true;
    }
    // Bytes alone mean a peer still sending and a connection without error: every probe would
    // answer true.
    return wake != NOT_WAITED && wake != pnet::ACTIVITY_READABLE;
}

void qelSocketDataMonitor::deliver(qelSocket* socket, unsigned char* buffer, uint32 count,
                                   const qelIpAddress& address, int port)
{
    IDataNotifier* notifier = mDataNotifier.load();
    if (notifier != nullptr)
    {
        writeLogLine(buffer, count);
        notifier->onDataReceived(socket, buffer, count, address, port);
        setPause(0);
    }
}

void qelSocketDataMonitor::readThroughSocket(qelSocket* socket)
{
    if (socket->getPendingReadBufferSize() == 0)
    {
        setPause(IDLE_PAUSE);
        return;
    }
    unsigned char* buffer = loopBuffer(READ_BUFFER_SIZE);
    if (buffer == nullptr)
    {
        setPause(IDLE_PAUSE);
        return;
    }
    qelIpAddress address;
    int port = 0;
    const int count = socket->readData(buffer, static_cast<int>(READ_BUFFER_SIZE), address, port);
    if (count > 0)
    {
        deliver(socket, buffer, static_cast<uint32>(count), address, port);
    }
}

void qelSocketDataMonitor::readTcpNow(qelSocket* socket)
{
    Impl& state = *mImpl;
    if (state.endSeen)
    {
        // Nothing more can come, and the socket stays readable: an ended connection that its owner
        // has not closed yet passes on the clock's pause.
        setPause(IDLE_PAUSE);
        return;
    }
    if (state.drained)
    {
        // Bytes that came meanwhile end the wait at once.
        state.drained = false;
        setPause(IDLE_PAUSE);
        idleOnSocket(pnet::ACTIVITY_READABLE | pnet::ACTIVITY_HANG_UP);
        return;
    }
    unsigned char* buffer = loopBuffer(READ_BUFFER_SIZE);
    if (buffer == nullptr)
    {
        setPause(IDLE_PAUSE);
        return;
    }
    const sint32 count = pnet::receiveBytesNow(state.socketId, buffer, static_cast<sint32>(READ_BUFFER_SIZE), nullptr);
    if (count > 0)
    {
        state.lastError = 0;
        if (!state.peerKnown)
        {
            // What the socket's own read reports, 0.0.0.0 and -1 when the name cannot be had.
            state.peerKnown = static_cast<tcp::qelSocketTcp*>(socket)->getRemoteBinding(state.peerAddress,
                                                                                        state.peerPort);
        }
        deliver(socket, buffer, static_cast<uint32>(count), state.peerAddress, state.peerPort);
        // More may be there already: the next pass follows at once. After a small read (a message,
        // not a stretch of a stream, which keeps arriving while it is handled) it finds nothing
        // without asking and waits for more on the socket: a receive would only say so.
        state.drained = static_cast<uint32>(count) < SMALL_READ;
        goOnAtOnce();
        return;
    }
    setPause(IDLE_PAUSE);
    const uint32 error = count == 0 ? 0 : platform::getLastError();
    if (count == 0 || error == pnet::WSAESHUTDOWN)
    {
        // The peer's end, or this side's receiving shut down: nothing more can be read.
        state.endSeen = true;
        state.probesDue = true;
    }
    else if (error != pnet::WSAEWOULDBLOCK && error != state.lastError)
    {
        state.probesDue = true;
    }
    state.lastError = error == pnet::WSAEWOULDBLOCK ? 0 : error;
    if (state.probesDue)
    {
        // The next pass's probes tell what happened; they must not wait for more activity.
        goOnAtOnce();
        return;
    }
    // Once hung up, the socket shows nothing new: only a stop, a close or a shutdown wakes.
    idleOnSocket(state.hangUpSeen ? 0 : pnet::ACTIVITY_READABLE | pnet::ACTIVITY_HANG_UP);
}

void qelSocketDataMonitor::readUdpNow(qelSocket* socket)
{
    Impl& state = *mImpl;
    unsigned char* buffer = loopBuffer(READ_BUFFER_SIZE);
    if (buffer == nullptr)
    {
        setPause(IDLE_PAUSE);
        return;
    }
    pnet::SocketAddress from;
    const sint32 count = pnet::receiveBytesNow(state.socketId, buffer, static_cast<sint32>(READ_BUFFER_SIZE), &from);
    if (count > 0)
    {
        qelIpAddress address;
        address.fromBinary(&from.address);
        deliver(socket, buffer, static_cast<uint32>(count), address, from.port);
        goOnAtOnce();
        return;
    }
    if (count == 0)
    {
        // An empty datagram: a flood of them must not turn into a pass each, so the clock's pause
        // is slept out unless bytes come.
        setPause(IDLE_PAUSE);
        return;
    }
    const uint32 error = platform::getLastError();
    if (error == pnet::WSAESHUTDOWN)
    {
        // Receiving is shut down: the socket stays readable for ever with nothing to read.
        setPause(IDLE_PAUSE);
        idleOnSocket(0);
        return;
    }
    // Nothing there, or a datagram too long for the buffer (dropped as a failed read).
    if (error == pnet::WSAEWOULDBLOCK)
    {
        setPause(IDLE_PAUSE);
    }
    idleOnSocket(pnet::ACTIVITY_READABLE | pnet::ACTIVITY_HANG_UP);
}

bool qelSocketDataMonitor::openLogWhenDue()
{
    if (mImpl->log || !hasLogFilename())
    {
        return false;
    }
    const qelString name = copyLogFilename();
    if (name.empty())
    {
        return false;
    }
    mImpl->log = StdFile::open(name.c_str(), "wb", true);
    return !mImpl->log;
}

void qelSocketDataMonitor::idleOnSocket(uint32 watch)
{
    // A log still to be opened is retried at every pass: the clock's pause keeps them coming.
    if (!mImpl->logPending)
    {
        waitForSocketNext(watch, mImpl->shutdownsKnown);
    }
}

void qelSocketDataMonitor::writeLogLine(const unsigned char* data, uint32 length)
{
    StdFile* log = mImpl->log.get();
    if (log == nullptr)
    {
        return;
    }
    qelString line("<");
    line += qelStringConverter::toHex(data, length);
    line += ">, ";
    line += qelStringConverter::toPrintableString(data, length, '.');
    line += qelSystem::getLineSeparator();
    log->write(line.c_str(), line.size());
    log->flush();
}
} // namespace net
} // namespace QELLIB
