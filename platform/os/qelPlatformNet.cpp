#include "qelPlatformNet.h"
#include "qelPlatformNetInfo.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include "internal/qelPlatformDescriptors.h"
#include "internal/qelPlatformErrors.h"
#include "internal/qelPlatformRetry.h"
#include "internal/qelPlatformSocketErrors.h"
#include "internal/qelPlatformThreadWake.h"
#include "internal/qelPlatformWaits.h"

// Inside this file a helper returns 0 or a Windows Sockets number (not an errno value): the socket
// calls' last error is that number, and errno is mapped where the system call fails.

namespace QELLIB
{
namespace platform
{
namespace net
{
namespace
{
constexpr uint32 kForGood = 0xFFFFFFFF;
// Empty datagrams dropped by one count of the readable bytes at most: a flood of them is input,
// and the caller gets to run between.
constexpr int kMostEmptyDatagramsDrained = 1024;

std::atomic<uint32> gForcedFailure{0};

using internal::closeDescriptor;

class SocketObject : public HandleObject
{
public:
    SocketObject(int descriptor, bool datagram, bool blocking)
        : descriptor(descriptor), datagram(datagram), blocking(blocking)
    {
    }
    // The descriptor goes only after the last call through the id has ended, so its number is never
    // reused while such a call may still reach it.
    ~SocketObject() override { closeDescriptor(descriptor); }

    const int descriptor;
    const bool datagram;
    std::atomic<bool> blocking;
    std::atomic<bool> closed{false};
    std::atomic<bool> listening{false};
    std::atomic<bool> receiveShut{false}; // by shutdownSocket, not by a close
    std::atomic<bool> sendShut{false};
    std::atomic<bool> connected{false}; // accepted, or a connect was tried
    std::atomic<uint32> callsInProgress{0};
    std::atomic<uint32> shutdowns{0}; // successful shutdownSocket calls
    // What a wait for pending bytes sleeps on; a close wakes it.
    std::mutex wakeLock;
    std::condition_variable wake;
    // The wakes of threads in waitForSocketActivity on this socket, under wakeLock: a close or a
    // shutdown signals them.
    std::vector<internal::ThreadWake*> waiters;

    void signalWaiters()
    {
        std::lock_guard<std::mutex> hold(wakeLock);
        for (internal::ThreadWake* waiter : waiters)
        {
            waiter->signal();
        }
    }
};

// The start-up count and the sockets open, for the last clean-up. Never destroyed: sockets may be
// closed while static destructors run.
struct NetState
{
    std::mutex lock;
    std::atomic<uint32> startups{0}; // written under lock, read without it
    std::unordered_set<SocketId> open;
};

NetState& netState()
{
    static NetState* state = new NetState;
    return *state;
}

// errno values against Windows Sockets numbers. An errno maps to the first entry that has it; a
// number reads as the text of its first entry, so the entries of errno values that only map to a
// number come after the one that names it. Entries without errno give their own text.
constexpr internal::SocketError kSocketErrors[] = {
    {WSAEINTR, EINTR, nullptr},
    {WSAEACCES, EACCES, nullptr},
    {WSAEFAULT, EFAULT, nullptr},
    {WSAEINVAL, EINVAL, nullptr},
    {WSAEMFILE, EMFILE, nullptr},
    {WSAEWOULDBLOCK, EAGAIN, nullptr},
    {WSAEINPROGRESS, EINPROGRESS, nullptr},
    {WSAEALREADY, EALREADY, nullptr},
    {WSAENOTSOCK, ENOTSOCK, nullptr},
    {WSAEDESTADDRREQ, EDESTADDRREQ, nullptr},
    {WSAEMSGSIZE, EMSGSIZE, nullptr},
    {WSAEPROTOTYPE, EPROTOTYPE, nullptr},
    {WSAENOPROTOOPT, ENOPROTOOPT, nullptr},
    {WSAEPROTONOSUPPORT, EPROTONOSUPPORT, nullptr},
    {WSAESOCKTNOSUPPORT, ESOCKTNOSUPPORT, nullptr},
    {WSAEOPNOTSUPP, EOPNOTSUPP, nullptr},
    {WSAEAFNOSUPPORT, EAFNOSUPPORT, nullptr},
    {WSAEADDRINUSE, EADDRINUSE, nullptr},
    {WSAEADDRNOTAVAIL, EADDRNOTAVAIL, nullptr},
    {WSAENETDOWN, ENETDOWN, nullptr},
    {WSAENETUNREACH, ENETUNREACH, nullptr},
    {WSAENETRESET, ENETRESET, nullptr},
    {WSAECONNABORTED, ECONNABORTED, nullptr},
    {WSAECONNRESET, ECONNRESET, nullptr},
    {WSAENOBUFS, ENOBUFS, nullptr},
    {WSAEISCONN, EISCONN, nullptr},
    {WSAENOTCONN, ENOTCONN, nullptr},
    {WSAESHUTDOWN, ESHUTDOWN, nullptr},
    {WSAETIMEDOUT, ETIMEDOUT, nullptr},
    {WSAECONNREFUSED, ECONNREFUSED, nullptr},
    {WSAEHOSTUNREACH, EHOSTUNREACH, nullptr},
    // errno values that only map.
    {WSAENOTSOCK, EBADF, nullptr},
    {WSAECONNABORTED, EPROTO, nullptr},
    {WSAECONNRESET, EPIPE, nullptr},
    {WSAENOBUFS, ENOMEM, nullptr},
    {WSAEHOSTUNREACH, EHOSTDOWN, nullptr},
    {WSAEACCES, EPERM, nullptr},
    {WSAEMFILE, ENFILE, nullptr},
    // Numbers Linux has no errno for.
    {WSASYSNOTREADY, 0, "Network subsystem not ready"},
    {WSAVERNOTSUPPORTED, 0, "Sockets version not supported"},
    {WSANOTINITIALISED, 0, "Sockets not started"},
    {WSAHOST_NOT_FOUND, 0, "Host not found"},
    {WSATRY_AGAIN, 0, "Temporary failure in name resolution"},
    {WSANO_RECOVERY, 0, "Non-recoverable failure in name resolution"},
    {WSANO_DATA, 0, "No address associated with hostname"},
};

uint32 mapError(int error, bool blocking)
{
    if (error == 0)
    {
        return 0;
    }
    // A blocking socket gives it only when its time-out expired.
    if (error == EAGAIN && blocking)
    {
        return WSAETIMEDOUT;
    }
    for (const internal::SocketError& entry : kSocketErrors)
    {
        if (entry.number == error)
        {
            return entry.code;
        }
    }
    return WSAEINVAL;
}

struct sockaddr_in toNative(const SocketAddress& address)
{
    struct sockaddr_in native;
    std::memset(&native, 0, sizeof native);
    native.sin_family = AF_INET;
    native.sin_port = htons(address.port);
    native.sin_addr.s_addr = address.address;
    return native;
}

SocketAddress fromNative(const struct sockaddr_in& native)
{
    SocketAddress address;
    address.address = native.sin_addr.s_addr;
    address.port = ntohs(native.sin_port);
    return address;
}

// Windows flag bits to Linux ones; false for a bit with no counterpart.
bool toNativeFlags(sint32 flags, int& native)
{
    if ((flags & ~(OUT_OF_BAND_FLAG | PEEK_FLAG | DONT_ROUTE_FLAG | WAIT_ALL_FLAG)) != 0)
    {
        return false;
    }
    native = ((flags & OUT_OF_BAND_FLAG) != 0 ? MSG_OOB : 0) | ((flags & PEEK_FLAG) != 0 ? MSG_PEEK : 0) |
             ((flags & DONT_ROUTE_FLAG) != 0 ? MSG_DONTROUTE : 0) | ((flags & WAIT_ALL_FLAG) != 0 ? MSG_WAITALL : 0);
    return true;
}

// Time left until deadline, never negative.
struct timespec timeLeft(const struct timespec& deadline)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    struct timespec left = {deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
    if (left.tv_nsec < 0)
    {
        left.tv_sec -= 1;
        left.tv_nsec += 1000000000L;
    }
    if (left.tv_sec < 0)
    {
        left.tv_sec = 0;
        left.tv_nsec = 0;
    }
    return left;
}

// The blocking system calls, each a point where a forced end may act. Uninstrumented and not
// inlined so that a forced end here leaves no poisoned frame below the caller's handler. Each
// gives the call's result and, on failure, errno in error.

__attribute__((noinline, no_sanitize_address)) int systemAccept(int descriptor, struct sockaddr_in* peer, int flags,
                                                                int& error)
{
    socklen_t length = sizeof *peer;
    int result =
        internal::retryOnInterrupt(::accept4, descriptor, reinterpret_cast<struct sockaddr*>(peer), &length, flags);
    error = result < 0 ? errno : 0;
    return result;
}

__attribute__((noinline, no_sanitize_address)) int systemConnect(int descriptor, const struct sockaddr_in* to)
{
    if (::connect(descriptor, reinterpret_cast<const struct sockaddr*>(to), sizeof *to) == 0)
    {
        return 0;
    }
    if (errno != EINTR)
    {
        return errno;
    }
    // Interrupted, the attempt goes on: wait for its end as the blocking connect would have.
    struct pollfd entry = {descriptor, POLLOUT, 0};
    if (internal::retryOnInterrupt(::poll, &entry, 1, -1) < 0)
    {
        return errno;
    }
    int pending = 0;
    socklen_t length = sizeof pending;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &pending, &length) != 0)
    {
        return errno;
    }
    return pending;
}

__attribute__((noinline, no_sanitize_address)) ssize_t systemSend(int descriptor, const void* data, size_t length,
                                                                  int flags, const struct sockaddr_in* to, int& error)
{
    ssize_t result =
        internal::retryOnInterrupt(::sendto, descriptor, data, length, flags,
                                   reinterpret_cast<const struct sockaddr*>(to), to == nullptr ? 0 : sizeof *to);
    error = result < 0 ? errno : 0;
    return result;
}

__attribute__((noinline, no_sanitize_address)) ssize_t systemReceive(int descriptor, void* buffer, size_t length,
                                                                     int flags, struct sockaddr_in* from,
                                                                     socklen_t* fromLength, int& error)
{
    ssize_t result = internal::retryOnInterrupt(::recvfrom, descriptor, buffer, length, flags,
                                                reinterpret_cast<struct sockaddr*>(from), fromLength);
    error = result < 0 ? errno : 0;
    return result;
}

__attribute__((noinline, no_sanitize_address)) int pollOnce(struct pollfd* entry, const struct timespec* deadline)
{
    if (deadline == nullptr)
    {
        return ::ppoll(entry, 1, nullptr, nullptr);
    }
    const struct timespec left = timeLeft(*deadline);
    return ::ppoll(entry, 1, &left, nullptr);
}

// poll on one entry until deadline (null: for good); interruptions go on with the time left.
__attribute__((noinline, no_sanitize_address)) int systemPoll(struct pollfd* entry, const struct timespec* deadline,
                                                              int& error)
{
    int result = internal::retryOnInterrupt(pollOnce, entry, deadline);
    error = result < 0 ? errno : 0;
    return result;
}

// The size of the first datagram waiting, empty ones at the head dropped first; 0 when none.
__attribute__((noinline, no_sanitize_address)) int systemDatagramSize(int descriptor)
{
    for (int dropped = 0; dropped < kMostEmptyDatagramsDrained; ++dropped)
    {
        char byte;
        ssize_t head = internal::retryOnInterrupt(::recv, descriptor, &byte, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        if (head > 0)
        {
            return static_cast<int>(std::min<ssize_t>(head, 0x7FFFFFFF));
        }
        if (head < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            return 0;
        }
        // An empty datagram, or a pending error that the peek has taken: the empty one is dropped.
        if (head == 0)
        {
            internal::retryOnInterrupt(::recv, descriptor, &byte, 1, MSG_TRUNC | MSG_DONTWAIT);
        }
    }
    return 0;
}

// Sleeps until the socket is closed or deadline (null: for good) passes, with wakeLock held
// through hold.
__attribute__((noinline, no_sanitize_address)) void sleepUntilClosed(SocketObject& socket,
                                                                     std::unique_lock<std::mutex>& hold,
                                                                     const struct timespec* deadline)
{
    pthread_cond_t* condition = socket.wake.native_handle();
    pthread_mutex_t* mutex = hold.mutex()->native_handle();
    while (!socket.closed.load())
    {
        if (deadline == nullptr)
        {
            pthread_cond_wait(condition, mutex);
        }
        else if (pthread_cond_clockwait(condition, mutex, CLOCK_MONOTONIC, deadline) == ETIMEDOUT)
        {
            return;
        }
    }
}

// One call's hold on a socket. It counts as in progress from before it checks the closed mark,
// and a close marks before it looks at the count: so either the close sees the call (and shuts the
// socket down, ending whatever it blocks in) or the call sees the close.
class SocketCall
{
public:
    explicit SocketCall(SocketId id, bool counted = true)
        : mUse(id > 0 ? static_cast<Handle>(id) : NULL_HANDLE), mCounted(false), mId(id)
    {
        if (netState().startups.load() == 0)
        {
            mError = WSANOTINITIALISED;
        }
        else if (!mUse)
        {
            mError = WSAENOTSOCK;
        }
        else if (counted)
        {
            mUse->callsInProgress.fetch_add(1);
            mCounted = true;
            mError = mUse->closed.load() ? WSAENOTSOCK : 0;
        }
        else
        {
            mError = mUse->closed.load() ? WSAENOTSOCK : 0;
        }
    }
    ~SocketCall()
    {
        if (mCounted)
        {
            mUse->callsInProgress.fetch_sub(1);
        }
    }
    SocketCall(const SocketCall&) = delete;
    SocketCall& operator=(const SocketCall&) = delete;

    // 0, or why the socket cannot be used.
    uint32 error() const { return mError; }
    SocketId id() const { return mId; }
    SocketObject& socket() const { return *mUse.get(); }
    // After a blocking call: whether a close came meanwhile.
    bool closedMeanwhile() const { return mUse->closed.load(); }

private:
    HandleUseAs<SocketObject> mUse;
    bool mCounted;
    uint32 mError;
    SocketId mId;
};

// Sets the last error to error when it is not 0; the result for it is -1.
sint32 countOrFail(uint32 error, sint32 count)
{
    return internal::succeedOrSetLastError(static_cast<int>(error)) ? count : SOCKET_ERROR_RESULT;
}

// A socket never stays on descriptor 0, which code reading stdin would take for its input.
uint32 moveOffStandardInput(int& descriptor)
{
    if (descriptor != 0)
    {
        return 0;
    }
    int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    int error = errno;
    closeDescriptor(descriptor);
    if (moved < 0)
    {
        return mapError(error, true);
    }
    descriptor = moved;
    return 0;
}

// Makes the descriptor a socket of the table; the descriptor is closed on failure.
uint32 adopt(int descriptor, bool datagram, bool blocking, SocketId& id, bool connected)
{
    std::shared_ptr<SocketObject> object;
    try
    {
        object = std::make_shared<SocketObject>(descriptor, datagram, blocking);
        object->connected.store(connected);
    }
    catch (const std::bad_alloc&)
    {
        closeDescriptor(descriptor);
        return WSAENOBUFS;
    }
    NetState& state = netState();
    std::lock_guard<std::mutex> hold(state.lock);
    // A clean-up may have ended the start-up since the call began.
    if (state.startups.load() == 0)
    {
        return WSANOTINITIALISED; // the object closes the descriptor
    }
    Handle handle = registerHandle(object);
    if (handle == NULL_HANDLE)
    {
        return WSAEMFILE;
    }
    try
    {
        state.open.insert(static_cast<SocketId>(handle));
    }
    catch (const std::bad_alloc&)
    {
        object->closed.store(true);
        closeHandle(handle);
        return WSAENOBUFS;
    }
    id = static_cast<SocketId>(handle);
    return 0;
}

// Closes a socket: under netState().lock, with a use of it held by the caller. False when it was
// closed already.
bool closeLocked(SocketId id, SocketObject& socket)
{
    if (socket.closed.exchange(true))
    {
        return false;
    }
    closeHandle(static_cast<Handle>(id));
    netState().open.erase(id);
    if (socket.listening.load() || socket.callsInProgress.load() > 0)
    {
        ::shutdown(socket.descriptor, SHUT_RDWR);
    }
    socket.signalWaiters();
    socket.wake.notify_all();
    return true;
}

uint32 create(sint32 family, sint32 type, sint32 protocol, SocketId& id)
{
    if (netState().startups.load() == 0)
    {
        return WSANOTINITIALISED;
    }
    if (family != AF_INET_FAMILY)
    {
        return WSAEAFNOSUPPORT;
    }
    if (type != STREAM_TYPE && type != DATAGRAM_TYPE)
    {
        return WSAESOCKTNOSUPPORT;
    }
    int descriptor = ::socket(AF_INET, (type == STREAM_TYPE ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, protocol);
    if (descriptor < 0)
    {
        return mapError(errno, true);
    }
    uint32 error = moveOffStandardInput(descriptor);
    if (error != 0)
    {
        return error;
    }
    return adopt(descriptor, type == DATAGRAM_TYPE, true, id, false);
}

uint32 acceptOn(const SocketCall& call, SocketAddress* peer, SocketId& id)
{
    SocketObject& socket = call.socket();
    const bool blocking = socket.blocking.load();
    struct sockaddr_in from;
    std::memset(&from, 0, sizeof from);
    int error = 0;
    int descriptor;
    try
    {
        descriptor = systemAccept(socket.descriptor, &from, SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), error);
    }
    catch (...)
    {
        // A forced end, in practice: passed on, the stack first made clean for the sanitizer.
        internal::forgetUnwoundFrames();
        throw;
    }
    if (call.closedMeanwhile())
    {
        if (descriptor >= 0)
        {
            closeDescriptor(descriptor);
        }
        return WSAEINTR;
    }
    if (descriptor < 0)
    {
        return mapError(error, blocking);
    }
    uint32 moved = moveOffStandardInput(descriptor);
    if (moved != 0)
    {
        return moved;
    }
    uint32 adopted = adopt(descriptor, false, blocking, id, true);
    if (adopted == 0 && peer != nullptr)
    {
        *peer = fromNative(from);
    }
    return adopted;
}

uint32 connectOn(const SocketCall& call, const SocketAddress& address)
{
    SocketObject& socket = call.socket();
    const struct sockaddr_in to = toNative(address);
    socket.connected.store(true);
    int error;
    try
    {
        error = systemConnect(socket.descriptor, &to);
    }
    catch (...)
    {
        internal::forgetUnwoundFrames();
        throw;
    }
    if (error == 0)
    {
        return 0;
    }
    if (call.closedMeanwhile())
    {
        return WSAEINTR;
    }
    const bool blocking = socket.blocking.load();
    if (error == EINPROGRESS)
    {
        // Non-blocking: Windows says it would block. Blocking: the send time-out expired.
        return blocking ? WSAETIMEDOUT : WSAEWOULDBLOCK;
    }
    return mapError(error, blocking);
}

uint32 sendOn(const SocketCall& call, const void* data, sint32 length, sint32 flags, const SocketAddress* to,
              sint32& sent)
{
    if (length < 0 || (data == nullptr && length > 0))
    {
        return WSAEFAULT;
    }
    int native = 0;
    if (!toNativeFlags(flags, native))
    {
        return WSAEOPNOTSUPP;
    }
    SocketObject& socket = call.socket();
    if (socket.sendShut.load())
    {
        return WSAESHUTDOWN;
    }
    struct sockaddr_in target;
    if (to != nullptr)
    {
        target = toNative(*to);
    }
    int error = 0;
    ssize_t result;
    try
    {
        result = systemSend(socket.descriptor, data, static_cast<size_t>(length), native | MSG_NOSIGNAL,
                            to == nullptr ? nullptr : &target, error);
    }
    catch (...)
    {
        internal::forgetUnwoundFrames();
        throw;
    }
    if (result >= 0)
    {
        sent = static_cast<sint32>(result);
        return 0;
    }
    if (call.closedMeanwhile())
    {
        return WSAEINTR;
    }
    // Linux says EPIPE for a stream never connected too.
    if (error == EPIPE && !socket.datagram && !socket.connected.load())
    {
        return WSAENOTCONN;
    }
    return mapError(error, socket.blocking.load());
}

uint32 receiveOn(const SocketCall& call, void* buffer, sint32 length, sint32 flags, SocketAddress* from,
                 sint32& received, bool now = false)
{
    if (length < 0 || (buffer == nullptr && length > 0))
    {
        return WSAEFAULT;
    }
    int native = 0;
    if (!toNativeFlags(flags, native))
    {
        return WSAEOPNOTSUPP;
    }
    SocketObject& socket = call.socket();
    if (socket.receiveShut.load())
    {
        return WSAESHUTDOWN;
    }
    // A datagram's real size, to tell one longer than the buffer (on a stream MSG_TRUNC discards).
    if (socket.datagram)
    {
        native |= MSG_TRUNC;
    }
    if (now)
    {
        native |= MSG_DONTWAIT;
    }
    struct sockaddr_in source;
    std::memset(&source, 0, sizeof source);
    socklen_t sourceLength = sizeof source;
    int error = 0;
    ssize_t result;
    try
    {
        result = systemReceive(socket.descriptor, buffer, static_cast<size_t>(length), native, &source, &sourceLength,
                               error);
    }
    catch (...)
    {
        internal::forgetUnwoundFrames();
        throw;
    }
    if (result <= 0 && call.closedMeanwhile())
    {
        return WSAEINTR;
    }
    if (result < 0)
    {
        return mapError(error, socket.blocking.load() && !now);
    }
    if (from != nullptr && sourceLength >= sizeof source && source.sin_family == AF_INET)
    {
        *from = fromNative(source);
    }
    if (result > length)
    {
        received = length;
        return WSAEMSGSIZE;
    }
    received = static_cast<sint32>(result);
    return 0;
}

// The bytes a receive could take at once. On a datagram socket that is the first datagram's
// size; empty datagrams at the head are dropped first, so a count of 0 means nothing to read.
uint32 pendingBytes(SocketObject& socket, uint32& count)
{
    int pending = 0;
    if (::ioctl(socket.descriptor, FIONREAD, &pending) != 0)
    {
        if (errno == EINVAL && socket.listening.load())
        {
            count = 0;
            return 0;
        }
        return mapError(errno, socket.blocking.load());
    }
    // After a shutdown a datagram socket reads as empty datagrams for ever: nothing to drop then.
    if (pending == 0 && socket.datagram && !socket.receiveShut.load() && !socket.closed.load())
    {
        try
        {
            pending = systemDatagramSize(socket.descriptor);
        }
        catch (...)
        {
            internal::forgetUnwoundFrames();
            throw;
        }
    }
    count = static_cast<uint32>(std::max(pending, 0));
    return 0;
}

uint32 pollOn(const SocketCall& call, uint32 timeoutMs, bool& readable, bool& writable, bool& failed, sint32& result)
{
    SocketObject& socket = call.socket();
    struct pollfd entry = {socket.descriptor, POLLIN | POLLOUT, 0};
    const struct timespec deadline = internal::deadlineAfter(timeoutMs == kForGood ? 0 : timeoutMs);
    int error = 0;
    int ready;
    try
    {
        ready = systemPoll(&entry, timeoutMs == kForGood ? nullptr : &deadline, error);
    }
    catch (...)
    {
        internal::forgetUnwoundFrames();
        throw;
    }
    if (call.closedMeanwhile())
    {
        return WSAEINTR;
    }
    if (ready < 0)
    {
        return mapError(error, true);
    }
    readable = (entry.revents & (POLLIN | POLLHUP)) != 0;
    writable = (entry.revents & POLLOUT) != 0;
    failed = (entry.revents & POLLERR) != 0;
    result = readable || writable || failed ? 1 : 0;
    return 0;
}

uint32 waitOn(const SocketCall& call, uint32 timeoutMs, bool& pending)
{
    SocketObject& socket = call.socket();
    const bool forGood = timeoutMs == kForGood;
    const struct timespec deadline = internal::deadlineAfter(forGood ? 0 : timeoutMs);
    struct pollfd entry = {socket.descriptor, POLLIN, 0};
    uint32 count = 0;
    try
    {
        int error = 0;
        int ready = systemPoll(&entry, forGood ? nullptr : &deadline, error);
        if (socket.closed.load() || ready == 0)
        {
            return 0;
        }
        if (ready < 0)
        {
            return mapError(error, true);
        }
        uint32 failed = pendingBytes(socket, count);
        if (failed == 0 && count > 0)
        {
            pending = true;
            return 0;
        }
        // Ready with nothing to read (the peer closed, an error, an empty datagram): looking again
        // would find the same at once, so the rest of the time is slept; a close ends it early.
        {
            std::unique_lock<std::mutex> hold(socket.wakeLock);
            sleepUntilClosed(socket, hold, forGood ? nullptr : &deadline);
        }
    }
    catch (...)
    {
        internal::forgetUnwoundFrames();
        throw;
    }
    if (!socket.closed.load() && pendingBytes(socket, count) == 0)
    {
        pending = count > 0;
    }
    return 0;
}

// Keeps the calling thread's wake in a socket's waiters for one wait; the destructor also runs
// when a forced end unwinds the wait.
class WaiterEntry
{
public:
    WaiterEntry(SocketObject& socket, internal::ThreadWake* wake) : mSocket(socket), mWake(wake)
    {
        std::lock_guard<std::mutex> hold(mSocket.wakeLock);
        mSocket.waiters.push_back(mWake);
    }
    ~WaiterEntry()
    {
        std::lock_guard<std::mutex> hold(mSocket.wakeLock);
        std::vector<internal::ThreadWake*>& waiters = mSocket.waiters;
        waiters.erase(std::find(waiters.begin(), waiters.end(), mWake));
    }
    WaiterEntry(const WaiterEntry&) = delete;
    WaiterEntry& operator=(const WaiterEntry&) = delete;

private:
    SocketObject& mSocket;
    internal::ThreadWake* mWake;
};

// One ppoll with the wake signal open, until deadline (null: for good). EINTR is the caller's:
// it means a wake, or another signal, and the caller looks which.
__attribute__((noinline, no_sanitize_address)) int systemPollWoken(struct pollfd* entries, nfds_t count,
                                                                   const struct timespec* deadline,
                                                                   const sigset_t* mask, int& error)
{
    int result;
    if (deadline == nullptr)
    {
        result = ::ppoll(entries, count, nullptr, mask);
    }
    else
    {
        const struct timespec left = timeLeft(*deadline);
        result = ::ppoll(entries, count, &left, mask);
    }
    error = result < 0 ? errno : 0;
    return result;
}

uint32 activityOn(const SocketCall& call, uint32 watch, uint32 shutdownsKnown, uint32 timeoutMs, uint32& seen)
{
    SocketObject& socket = call.socket();
    internal::ThreadWake& wake = internal::currentThreadWake();
    if (wake.stopAsked.load())
    {
        seen = ACTIVITY_WOKEN;
        return 0;
    }
    const sigset_t* open = wake.openMask();
    internal::WakeSignalBlock block(open == nullptr);
    if (open == nullptr)
    {
        open = block.mask();
    }
    wake.beginWait();
    WaiterEntry entry(socket, &wake);
    bool woken = wake.take();
    // A close or shutdown before the entry was in place signalled nobody: look once more.
    if (woken || socket.closed.load() || socket.shutdowns.load() != shutdownsKnown)
    {
        wake.endWait();
        seen = ACTIVITY_WOKEN;
        return 0;
    }
    const bool watchSocket = (watch & (ACTIVITY_READABLE | ACTIVITY_HANG_UP)) != 0;
    const short wanted = static_cast<short>((watch & ACTIVITY_READABLE) != 0 ? POLLIN | POLLRDHUP : 0);
    const struct timespec deadline = internal::deadlineAfter(timeoutMs == kForGood ? 0 : timeoutMs);
    const struct timespec* until = timeoutMs == kForGood ? nullptr : &deadline;
    struct pollfd entries[1] = {{socket.descriptor, wanted, 0}};
    uint32 socketEvents = 0;
    int error = 0;
    int ready;
    try
    {
        for (;;)
        {
            ready = systemPollWoken(entries, watchSocket ? 1 : 0, until, open, error);
            if (ready >= 0 || error != EINTR)
            {
                break;
            }
            // A wake, or a signal of somebody else's (then the wait goes on with the time left).
            if (wake.take() || wake.stopAsked.load() || socket.closed.load())
            {
                woken = true;
                ready = 0;
                break;
            }
        }
    }
    catch (...)
    {
        wake.endWait();
        internal::forgetUnwoundFrames();
        throw;
    }
    wake.endWait();
    if (ready < 0)
    {
        return mapError(error, true);
    }
    // A wake that came with the socket's own activity (a shutdown makes it readable) is taken too.
    woken = wake.take() || woken;
    if (ready > 0)
    {
        socketEvents = static_cast<uint16>(entries[0].revents);
    }
    seen = ((socketEvents & POLLIN) != 0 ? ACTIVITY_READABLE : 0) |
           ((socketEvents & POLLRDHUP) != 0 ? ACTIVITY_PEER_END : 0) |
           ((socketEvents & (POLLHUP | POLLNVAL)) != 0 ? ACTIVITY_HANG_UP : 0) |
           ((socketEvents & POLLERR) != 0 ? ACTIVITY_ERROR : 0) |
           (woken || socket.closed.load() || wake.stopAsked.load() ? ACTIVITY_WOKEN : 0);
    return 0;
}

uint32 setOption(SocketObject& socket, sint32 level, sint32 name, const void* value, sint32 length)
{
    if (value == nullptr || length < 0)
    {
        return WSAEFAULT;
    }
    const uint8* bytes = static_cast<const uint8*>(value);
    int nativeLevel = SOL_SOCKET;
    int nativeName;
    int flag = 0;
    bool isFlag = true;
    if (level == TCP_LEVEL && name == OPTION_TCP_NODELAY)
    {
        nativeLevel = IPPROTO_TCP;
        nativeName = TCP_NODELAY;
    }
    else if (level != SOCKET_LEVEL)
    {
        return WSAENOPROTOOPT;
    }
    else
    {
        switch (name)
        {
        case OPTION_DEBUG:
            nativeName = SO_DEBUG;
            break;
        case OPTION_REUSEADDR:
            nativeName = SO_REUSEADDR;
            break;
        case OPTION_KEEPALIVE:
            nativeName = SO_KEEPALIVE;
            break;
        case OPTION_BROADCAST:
            nativeName = SO_BROADCAST;
            break;
        case OPTION_LINGER:
        case OPTION_SNDBUF:
        case OPTION_RCVBUF:
        case OPTION_SNDTIMEO:
        case OPTION_RCVTIMEO:
            isFlag = false;
            nativeName = 0;
            break;
        default:
            return WSAENOPROTOOPT;
        }
    }
    int result;
    if (isFlag)
    {
        // A BOOL of 1 to 4 bytes: any non-zero byte turns it on.
        if (length < 1)
        {
            return WSAEFAULT;
        }
        for (sint32 i = 0; i < std::min<sint32>(length, 4); ++i)
        {
            flag |= bytes[i] != 0 ? 1 : 0;
        }
        result = ::setsockopt(socket.descriptor, nativeLevel, nativeName, &flag, sizeof flag);
    }
    else if (length < 4)
    {
        return WSAEFAULT;
    }
    else if (name == OPTION_LINGER)
    {
        uint16 fields[2];
        std::memcpy(fields, bytes, sizeof fields);
        struct linger linger = {fields[0] != 0 ? 1 : 0, fields[1]};
        result = ::setsockopt(socket.descriptor, SOL_SOCKET, SO_LINGER, &linger, sizeof linger);
    }
    else if (name == OPTION_SNDTIMEO || name == OPTION_RCVTIMEO)
    {
        uint32 ms;
        std::memcpy(&ms, bytes, sizeof ms);
        struct timeval time = {static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000) * 1000};
        result = ::setsockopt(socket.descriptor, SOL_SOCKET, name == OPTION_SNDTIMEO ? SO_SNDTIMEO : SO_RCVTIMEO, &time,
                              sizeof time);
    }
    else
    {
        sint32 size;
        std::memcpy(&size, bytes, sizeof size);
        int native = size;
        result = ::setsockopt(socket.descriptor, SOL_SOCKET, name == OPTION_SNDBUF ? SO_SNDBUF : SO_RCVBUF, &native,
                              sizeof native);
    }
    return result == 0 ? 0 : mapError(errno, true);
}

// Reads an int option of the kernel.
uint32 readNative(SocketObject& socket, int level, int name, int& value)
{
    socklen_t size = sizeof value;
    return ::getsockopt(socket.descriptor, level, name, &value, &size) == 0 ? 0 : mapError(errno, true);
}

uint32 getOption(SocketObject& socket, sint32 level, sint32 name, void* value, sint32& length)
{
    if (value == nullptr || length < 0)
    {
        return WSAEFAULT;
    }
    uint8* bytes = static_cast<uint8*>(value);
    int native = 0;
    uint32 error = 0;
    if (level == TCP_LEVEL && name == OPTION_TCP_NODELAY)
    {
        error = readNative(socket, IPPROTO_TCP, TCP_NODELAY, native);
    }
    else if (level != SOCKET_LEVEL)
    {
        return WSAENOPROTOOPT;
    }
    else
    {
        switch (name)
        {
        case OPTION_DEBUG:
            error = readNative(socket, SOL_SOCKET, SO_DEBUG, native);
            break;
        case OPTION_REUSEADDR:
            error = readNative(socket, SOL_SOCKET, SO_REUSEADDR, native);
            break;
        case OPTION_KEEPALIVE:
            error = readNative(socket, SOL_SOCKET, SO_KEEPALIVE, native);
            break;
        case OPTION_BROADCAST:
            error = readNative(socket, SOL_SOCKET, SO_BROADCAST, native);
            break;
        case OPTION_LINGER:
        {
            if (length < 4)
            {
                return WSAEFAULT;
            }
            struct linger linger = {0, 0};
            socklen_t size = sizeof linger;
            if (::getsockopt(socket.descriptor, SOL_SOCKET, SO_LINGER, &linger, &size) != 0)
            {
                return mapError(errno, true);
            }
            const uint16 fields[2] = {static_cast<uint16>(linger.l_onoff != 0 ? 1 : 0),
                                      static_cast<uint16>(std::min(std::max(linger.l_linger, 0), 0xFFFF))};
            std::memcpy(bytes, fields, sizeof fields);
            length = 4;
            return 0;
        }
        case OPTION_SNDTIMEO:
        case OPTION_RCVTIMEO:
        {
            if (length < 4)
            {
                return WSAEFAULT;
            }
            struct timeval time = {0, 0};
            socklen_t size = sizeof time;
            if (::getsockopt(socket.descriptor, SOL_SOCKET, name == OPTION_SNDTIMEO ? SO_SNDTIMEO : SO_RCVTIMEO, &time,
                             &size) != 0)
            {
                return mapError(errno, true);
            }
            const uint64 ms = static_cast<uint64>(time.tv_sec) * 1000 + static_cast<uint64>(time.tv_usec + 999) / 1000;
            const uint32 word = static_cast<uint32>(std::min<uint64>(ms, 0xFFFFFFFFu));
            std::memcpy(bytes, &word, sizeof word);
            length = 4;
            return 0;
        }
        case OPTION_SNDBUF:
        case OPTION_RCVBUF:
        case OPTION_ERROR:
        {
            if (length < 4)
            {
                return WSAEFAULT;
            }
            error =
                readNative(socket, SOL_SOCKET,
                           name == OPTION_SNDBUF ? SO_SNDBUF : (name == OPTION_RCVBUF ? SO_RCVBUF : SO_ERROR), native);
            if (error != 0)
            {
                return error;
            }
            // Linux doubles a buffer size it is given; half of it is what was set.
            const sint32 word =
                name == OPTION_ERROR ? static_cast<sint32>(mapError(native, true)) : static_cast<sint32>(native / 2);
            std::memcpy(bytes, &word, sizeof word);
            length = 4;
            return 0;
        }
        default:
            return WSAENOPROTOOPT;
        }
    }
    if (error != 0)
    {
        return error;
    }
    // A BOOL: four bytes when there is room, else one.
    if (length < 1)
    {
        return WSAEFAULT;
    }
    if (length >= 4)
    {
        const uint32 word = native != 0 ? 1 : 0;
        std::memcpy(bytes, &word, sizeof word);
        length = 4;
    }
    else
    {
        bytes[0] = native != 0 ? 1 : 0;
        length = 1;
    }
    return 0;
}

uint32 ioctlOn(SocketObject& socket, uint32 command, uint32& argument)
{
    if (command == IOCTL_FIONREAD)
    {
        return pendingBytes(socket, argument);
    }
    if (command != IOCTL_FIONBIO)
    {
        return WSAEINVAL;
    }
    int flags = ::fcntl(socket.descriptor, F_GETFL);
    if (flags < 0)
    {
        return mapError(errno, true);
    }
    const bool nonBlocking = argument != 0;
    flags = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (::fcntl(socket.descriptor, F_SETFL, flags) != 0)
    {
        return mapError(errno, true);
    }
    socket.blocking.store(!nonBlocking);
    return 0;
}

uint32 listenOn(SocketObject& socket, sint32 backlog)
{
    if (socket.datagram)
    {
        return WSAEOPNOTSUPP;
    }
    // Linux would bind an unbound socket to a port of its choice; Windows refuses.
    struct sockaddr_in own;
    socklen_t size = sizeof own;
    if (::getsockname(socket.descriptor, reinterpret_cast<struct sockaddr*>(&own), &size) != 0)
    {
        return mapError(errno, true);
    }
    if (own.sin_port == 0)
    {
        return WSAEINVAL;
    }
    // Linux cuts a backlog above its maximum to it.
    if (::listen(socket.descriptor, backlog) != 0)
    {
        return mapError(errno, true);
    }
    socket.listening.store(true);
    return 0;
}

uint32 shutdownOn(SocketObject& socket, sint32 how)
{
    if (how != SHUTDOWN_RECEIVE && how != SHUTDOWN_SEND && how != SHUTDOWN_BOTH)
    {
        return WSAEINVAL;
    }
    const int native = how == SHUTDOWN_RECEIVE ? SHUT_RD : (how == SHUTDOWN_SEND ? SHUT_WR : SHUT_RDWR);
    if (::shutdown(socket.descriptor, native) != 0)
    {
        return mapError(errno, true);
    }
    if (how != SHUTDOWN_SEND)
    {
        socket.receiveShut.store(true);
    }
    if (how != SHUTDOWN_RECEIVE)
    {
        socket.sendShut.store(true);
    }
    // What the connection probes answer has changed: a monitor waiting on the socket looks again.
    socket.shutdowns.fetch_add(1);
    socket.signalWaiters();
    return 0;
}

uint32 nameOf(SocketObject& socket, bool peer, SocketAddress& address)
{
    struct sockaddr_in native;
    std::memset(&native, 0, sizeof native);
    socklen_t size = sizeof native;
    struct sockaddr* raw = reinterpret_cast<struct sockaddr*>(&native);
    int result = peer ? ::getpeername(socket.descriptor, raw, &size) : ::getsockname(socket.descriptor, raw, &size);
    if (result != 0)
    {
        return mapError(errno, true);
    }
    address = fromNative(native);
    return 0;
}

uint32 bindOn(SocketObject& socket, const SocketAddress& address)
{
    const struct sockaddr_in native = toNative(address);
    if (::bind(socket.descriptor, reinterpret_cast<const struct sockaddr*>(&native), sizeof native) != 0)
    {
        return mapError(errno, true);
    }
    return 0;
}
} // namespace

sint32 startup(uint16 requested, uint16& granted, uint16& highest)
{
    const uint32 major = requested & 0xFF;
    const uint32 minor = requested >> 8;
    highest = 0x0202;
    if (major == 0)
    {
        granted = highest;
        return static_cast<sint32>(WSAVERNOTSUPPORTED);
    }
    granted = major > 2 || (major == 2 && minor >= 2) ? highest : requested;
    NetState& state = netState();
    std::lock_guard<std::mutex> hold(state.lock);
    state.startups.store(state.startups.load() + 1);
    return 0;
}

sint32 cleanup()
{
    NetState& state = netState();
    std::lock_guard<std::mutex> hold(state.lock);
    const uint32 count = state.startups.load();
    if (count == 0)
    {
        setLastError(WSANOTINITIALISED);
        return SOCKET_ERROR_RESULT;
    }
    if (count == 1)
    {
        // Closed while still counted as started, so that their uses can be taken.
        const std::unordered_set<SocketId> open = state.open;
        for (SocketId id : open)
        {
            HandleUseAs<SocketObject> use(static_cast<Handle>(id));
            if (use)
            {
                closeLocked(id, *use.get());
            }
        }
        state.open.clear();
    }
    state.startups.store(count - 1);
    return 0;
}

uint32 startupCount()
{
    return netState().startups.load();
}

SocketId createSocket(sint32 family, sint32 type, sint32 protocol)
{
    uint32 forced = gForcedFailure.exchange(0);
    if (forced != 0)
    {
        setLastError(forced);
        return INVALID_SOCKET_ID;
    }
    SocketId id = INVALID_SOCKET_ID;
    return internal::succeedOrSetLastError(static_cast<int>(create(family, type, protocol, id))) ? id
                                                                                                 : INVALID_SOCKET_ID;
}

sint32 closeSocket(SocketId socket)
{
    SocketCall call(socket, false);
    uint32 error = call.error();
    if (error == 0)
    {
        std::lock_guard<std::mutex> hold(netState().lock);
        error = closeLocked(socket, call.socket()) ? 0 : WSAENOTSOCK;
    }
    return countOrFail(error, 0);
}

sint32 bindSocket(SocketId socket, const SocketAddress& address)
{
    SocketCall call(socket);
    const uint32 error = call.error() != 0 ? call.error() : bindOn(call.socket(), address);
    return countOrFail(error, 0);
}

sint32 listenSocket(SocketId socket, sint32 backlog)
{
    SocketCall call(socket);
    const uint32 error = call.error() != 0 ? call.error() : listenOn(call.socket(), backlog);
    return countOrFail(error, 0);
}

sint32 connectSocket(SocketId socket, const SocketAddress& address)
{
    SocketCall call(socket);
    const uint32 error = call.error() != 0 ? call.error() : connectOn(call, address);
    return countOrFail(error, 0);
}

SocketId acceptSocket(SocketId socket, SocketAddress* peer)
{
    SocketCall call(socket);
    SocketId id = INVALID_SOCKET_ID;
    uint32 error = call.error() != 0 ? call.error() : acceptOn(call, peer, id);
    return internal::succeedOrSetLastError(static_cast<int>(error)) ? id : INVALID_SOCKET_ID;
}

sint32 sendBytes(SocketId socket, const void* data, sint32 length, sint32 flags)
{
    SocketCall call(socket);
    sint32 sent = 0;
    const uint32 error = call.error() != 0 ? call.error() : sendOn(call, data, length, flags, nullptr, sent);
    return countOrFail(error, sent);
}

sint32 receiveBytes(SocketId socket, void* buffer, sint32 length, sint32 flags)
{
    SocketCall call(socket);
    sint32 received = 0;
    const uint32 error = call.error() != 0 ? call.error() : receiveOn(call, buffer, length, flags, nullptr, received);
    return countOrFail(error, received);
}

sint32 sendBytesTo(SocketId socket, const void* data, sint32 length, sint32 flags, const SocketAddress& to)
{
    SocketCall call(socket);
    sint32 sent = 0;
    const uint32 error = call.error() != 0 ? call.error() : sendOn(call, data, length, flags, &to, sent);
    return countOrFail(error, sent);
}

sint32 receiveBytesFrom(SocketId socket, void* buffer, sint32 length, sint32 flags, SocketAddress* from)
{
    SocketCall call(socket);
    sint32 received = 0;
    const uint32 error = call.error() != 0 ? call.error() : receiveOn(call, buffer, length, flags, from, received);
    return countOrFail(error, received);
}

sint32 receiveBytesNow(SocketId socket, void* buffer, sint32 length, SocketAddress* from)
{
    SocketCall call(socket);
    sint32 received = 0;
    const uint32 error = call.error() != 0 ? call.error() : receiveOn(call, buffer, length, 0, from, received, true);
    return countOrFail(error, received);
}

sint32 shutdownSocket(SocketId socket, sint32 how)
{
    SocketCall call(socket);
    const uint32 error = call.error() != 0 ? call.error() : shutdownOn(call.socket(), how);
    return countOrFail(error, 0);
}

sint32 getSocketName(SocketId socket, SocketAddress& address)
{
    SocketCall call(socket);
    const uint32 error = call.error() != 0 ? call.error() : nameOf(call.socket(), false, address);
    return countOrFail(error, 0);
}

sint32 getPeerName(SocketId socket, SocketAddress& address)
{
    SocketCall call(socket);
    const uint32 error = call.error() != 0 ? call.error() : nameOf(call.socket(), true, address);
    return countOrFail(error, 0);
}

sint32 setSocketOption(SocketId socket, sint32 level, sint32 name, const void* value, sint32 length)
{
    SocketCall call(socket);
    const uint32 error = call.error() != 0 ? call.error() : setOption(call.socket(), level, name, value, length);
    return countOrFail(error, 0);
}

sint32 getSocketOption(SocketId socket, sint32 level, sint32 name, void* value, sint32& length)
{
    SocketCall call(socket);
    const uint32 error = call.error() != 0 ? call.error() : getOption(call.socket(), level, name, value, length);
    return countOrFail(error, 0);
}

sint32 ioctlSocket(SocketId socket, uint32 command, uint32& argument)
{
    SocketCall call(socket);
    const uint32 error = call.error() != 0 ? call.error() : ioctlOn(call.socket(), command, argument);
    return countOrFail(error, 0);
}

sint32 pollSocket(SocketId socket, uint32 timeoutMs, bool& readable, bool& writable, bool& failed)
{
    readable = false;
    writable = false;
    failed = false;
    SocketCall call(socket);
    sint32 result = 0;
    const uint32 error = call.error() != 0 ? call.error() : pollOn(call, timeoutMs, readable, writable, failed, result);
    return countOrFail(error, result);
}

bool waitForPendingBytes(SocketId socket, uint32 timeoutMs)
{
    SocketCall call(socket);
    bool pending = false;
    return internal::succeedOrSetLastError(
               static_cast<int>(call.error() != 0 ? call.error() : waitOn(call, timeoutMs, pending))) &&
           pending;
}

sint32 waitForSocketActivity(SocketId socket, uint32 watch, uint32 shutdownsKnown, uint32 timeoutMs, uint32& seen)
{
    seen = 0;
    SocketCall call(socket);
    const uint32 error = call.error() != 0 ? call.error() : activityOn(call, watch, shutdownsKnown, timeoutMs, seen);
    return countOrFail(error, 0);
}

uint32 shutdownCount(SocketId socket)
{
    SocketCall call(socket, false);
    return call.error() != 0 ? 0 : call.socket().shutdowns.load();
}

void failNextSocketCreation(uint32 error)
{
    gForcedFailure.store(error);
}
} // namespace net

const internal::SocketError* internal::findSocketError(uint32 code)
{
    for (const SocketError& entry : net::kSocketErrors)
    {
        if (entry.code == code)
        {
            return &entry;
        }
    }
    return nullptr;
}
} // namespace platform
} // namespace QELLIB
