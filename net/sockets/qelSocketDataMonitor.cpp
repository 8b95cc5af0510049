#include "qelSocketDataMonitor.h"

#include "qelPlatformFs.h"
#include "qelPlatformNet.h"
#include "qelPlatformThread.h"
#include "qelSocket.h"
#include "qelSocketTcp.h"
#include "qelSocketUdp.h"
#include "qelStringConverter.h"
#include "qelSystem.h"
#include "qelTcpDataMonitor.h"
#include "internal/qelExactClass.h"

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
    // What a TCP connection can still show.
    enum Stream
    {
        Open,
        Ended,  // the peer ended its sending, or this side's receiving is shut: nothing more comes
        HungUp  // gone: the socket shows nothing new any more
    };
    // What one pass found, which with the monitor's class, the stream and the log decides the
    // next pass (schedule).
    enum Found
    {
        Flowing,      // a full read delivered: more may be there
        Small,        // a small read delivered (a message): what follows comes later
        Nothing,      // nothing to read
        Changed,       // an end or an error the probes must see at once
        EmptyDatagram, // an empty datagram: a flood of them must not become a pass each
        Dropped        // bytes read with no notifier to take them: on the clock the pause stays
    };

    std::unique_ptr<StdFile> log;
    bool logPending = false; // a log is named but could not be opened: every pass retries it
    // Whether this is one of the library's own classes, which may sleep until activity; an
    // application's class keeps the clock. Known from the first pass on.
    enum Clock
    {
        Unknown,
        Own,
        Ticking
    } clock = Unknown;
    // What the reads know of the socket they last read; reset when the socket changes.
    qelSocket* socket = nullptr;
    sint32 socketId = 0;
    Kind kind = Other;
    Stream stream = Open;
    bool peerKnown = false; // a TCP peer's address is read once, not per read
    qelIpAddress peerAddress;
    int peerPort = -1;
    bool probesDue = false;    // the last receive found the end or an error
    bool probing = false;      // a TCP monitor's probes follow the shutdowns
    uint32 shutdownsKnown = 0; // the socket's shutdowns the probes have seen
    uint32 lastError = 0;      // of the last receive that failed, 0 after one that did not
};

// Out of line so the interface's type information lives once, in this library.
qelSocketDataMonitor::IDataNotifier::~IDataNotifier() = default;

qelSocketDataMonitor::qelSocketDataMonitor() : mDataNotifier(nullptr), mImpl(new Impl)
{
    // The first pass reads at once: there is nothing to yield for.
    setNextPass(NextPass::atOnce());
}

qelSocketDataMonitor::~qelSocketDataMonitor()
{
    platform::thread::ForcedEndHeldOff heldOff; // the stop waits
    // The body uses the log and the read state: it must end before they go.
    if (getThread() != nullptr)
    {
        getThread()->stopThread();
    }
}

void qelSocketDataMonitor::setDataNotifier(IDataNotifier* notifier)
{
    mDataNotifier.store(notifier);
    wakeForChange();
}

qelSocketDataMonitor::IDataNotifier* qelSocketDataMonitor::getDataNotifier()
{
    return mDataNotifier.load();
}

void qelSocketDataMonitor::onMainProcessor()
{
    Impl& impl = *mImpl;
    if (impl.clock == Impl::Unknown)
    {
        // Only the exact classes: an application's class keeps the clock its passes rely on.
        impl.clock = rtti::isExactly<qelSocketDataMonitor>(*this) || rtti::isExactly<tcp::qelTcpDataMonitor>(*this)
                         ? Impl::Own
                         : Impl::Ticking;
    }
    impl.logPending = openLogWhenDue();
    qelSocket* socket = getSocket();
    if (socket == nullptr)
    {
        schedule(Impl::Nothing);
        return;
    }
    Impl& state = recognise(socket);
    const uint32 wake = lastWake();
    if (wake != NOT_WAITED && (wake & pnet::ACTIVITY_HANG_UP) != 0)
    {
        state.stream = Impl::HungUp;
    }
    state.probesDue = false;
    if (!state.probing)
    {
        state.shutdownsKnown = pnet::shutdownCount(state.socketId);
    }
    switch (state.kind)
    {
    case Impl::Tcp:
        schedule(readTcpNow(socket));
        break;
    case Impl::Udp:
        schedule(readUdpNow(socket));
        break;
    default:
        schedule(readThroughSocket(socket));
        break;
    }
}

void qelSocketDataMonitor::schedule(int foundValue)
{
    const Impl& state = *mImpl;
    const Impl::Found found = static_cast<Impl::Found>(foundValue);
    const bool more = found == Impl::Flowing || found == Impl::Changed || found == Impl::Dropped;
    if (state.clock != Impl::Own || state.kind == Impl::Other || state.logPending)
    {
        // The clock: 0 (a yield) while bytes flow, else 100 ms; dropped bytes leave it as it was.
        // A log still to be opened is retried at every pass, which the clock keeps coming.
        if (found != Impl::Dropped)
        {
            setNextPass(NextPass::afterPause(more || found == Impl::Small ? 0 : IDLE_PAUSE));
        }
        return;
    }
    if (more)
    {
        setNextPass(NextPass::atOnce());
        return;
    }
    if (found == Impl::EmptyDatagram || state.stream == Impl::Ended)
    {
        // Nothing more can come on an ended stream, which stays readable: its owner closes it on
        // the clock's pause. Empty datagrams are slept out unless bytes come.
        setNextPass(NextPass::afterPause(IDLE_PAUSE));
        return;
    }
    // Once hung up, the socket shows nothing new: only a stop, a close, a shutdown or a setter.
    const uint32 watch = state.stream == Impl::HungUp ? 0 : pnet::ACTIVITY_READABLE | pnet::ACTIVITY_HANG_UP;
    setNextPass(NextPass::onActivity(watch, state.shutdownsKnown, IDLE_PAUSE));
}

qelSocketDataMonitor::Impl& qelSocketDataMonitor::recognise(qelSocket* socket)
{
    Impl& state = *mImpl;
    const sint32 id = socket->getSocketId();
    if (socket != state.socket || id != state.socketId)
    {
        Impl fresh;
        fresh.log = std::move(state.log);
        fresh.logPending = state.logPending;
        fresh.clock = state.clock;
        state = std::move(fresh);
        state.socket = socket;
        state.socketId = id;
        state.shutdownsKnown = pnet::shutdownCount(id);
        // Only the exact classes: a class deriving from them may read in its own way.
        if (rtti::isExactly<tcp::qelSocketTcp>(*socket))
        {
            state.kind = Impl::Tcp;
        }
        else if (rtti::isExactly<udp::qelSocketUdp>(*socket))
        {
            state.kind = Impl::Udp;
        }
    }
    return state;
}

bool qelSocketDataMonitor::connectionProbesDue(qelSocket* socket)
{
    Impl& state = recognise(socket);
    if (state.kind != Impl::Tcp || state.clock != Impl::Own)
    {
        // On the clock every pass probes.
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

bool qelSocketDataMonitor::deliver(qelSocket* socket, unsigned char* buffer, uint32 count,
                                   const qelIpAddress& address, int port)
{
    IDataNotifier* notifier = mDataNotifier.load();
    if (notifier == nullptr)
    {
        return false;
    }
    writeLogLine(buffer, count);
    notifier->onDataReceived(socket, buffer, count, address, port);
    return true;
}

int qelSocketDataMonitor::readThroughSocket(qelSocket* socket)
{
    if (socket->getPendingReadBufferSize() == 0)
    {
        return Impl::Nothing;
    }
    unsigned char* buffer = loopBuffer(READ_BUFFER_SIZE);
    if (buffer == nullptr)
    {
        return Impl::Nothing;
    }
    qelIpAddress address;
    int port = 0;
    const int count = socket->readData(buffer, static_cast<int>(READ_BUFFER_SIZE), address, port);
    if (count <= 0)
    {
        return Impl::Dropped; // the pause as it was
    }
    return deliver(socket, buffer, static_cast<uint32>(count), address, port) ? Impl::Flowing : Impl::Dropped;
}

int qelSocketDataMonitor::readTcpNow(qelSocket* socket)
{
    Impl& state = *mImpl;
    if (state.stream == Impl::Ended)
    {
        return Impl::Nothing;
    }
    unsigned char* buffer = loopBuffer(READ_BUFFER_SIZE);
    if (buffer == nullptr)
    {
        return Impl::Nothing;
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
        if (!deliver(socket, buffer, static_cast<uint32>(count), state.peerAddress, state.peerPort))
        {
            return Impl::Dropped;
        }
        // After a small read (a message, not a stretch of a stream, which keeps arriving while it
        // is handled) more comes later: the socket's activity says when, a receive would only say
        // there is nothing yet.
        return static_cast<uint32>(count) < SMALL_READ ? Impl::Small : Impl::Flowing;
    }
    const uint32 error = count == 0 ? 0 : platform::getLastError();
    if (count == 0 || error == pnet::WSAESHUTDOWN)
    {
        // The peer's end, or this side's receiving shut down: nothing more can be read.
        state.stream = Impl::Ended;
        state.probesDue = true;
    }
    else if (error != pnet::WSAEWOULDBLOCK && error != state.lastError)
    {
        state.probesDue = true;
    }
    state.lastError = error == pnet::WSAEWOULDBLOCK ? 0 : error;
    // The next pass's probes tell what happened; they must not wait for more activity.
    return state.probesDue ? Impl::Changed : Impl::Nothing;
}

int qelSocketDataMonitor::readUdpNow(qelSocket* socket)
{
    Impl& state = *mImpl;
    unsigned char* buffer = loopBuffer(READ_BUFFER_SIZE);
    if (buffer == nullptr)
    {
        return Impl::Nothing;
    }
    pnet::SocketAddress from;
    const sint32 count = pnet::receiveBytesNow(state.socketId, buffer, static_cast<sint32>(READ_BUFFER_SIZE), &from);
    if (count > 0)
    {
        qelIpAddress address;
        address.fromBinary(&from.address);
        return deliver(socket, buffer, static_cast<uint32>(count), address, from.port) ? Impl::Flowing : Impl::Dropped;
    }
    if (count == 0)
    {
        return Impl::EmptyDatagram;
    }
    if (platform::getLastError() == pnet::WSAESHUTDOWN)
    {
        // Receiving is shut down: the socket stays readable for ever with nothing to read.
        state.stream = Impl::HungUp;
    }
    // Nothing there, or a datagram too long for the buffer (dropped as a failed read).
    return Impl::Nothing;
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
