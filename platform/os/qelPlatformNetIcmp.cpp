#include "qelPlatformNetInfo.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/icmp.h>
#include <mutex>
#include <netinet/in.h>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "internal/qelPlatformDescriptors.h"
#include "internal/qelPlatformErrors.h"
#include "internal/qelPlatformNetParsers.h"
#include "internal/qelPlatformRetry.h"

// The ICMP services report Windows numbers: a Windows Sockets number when no socket opens, an IP_*
// status when an echo fails, EBADF for a bad handle.

namespace QELLIB
{
namespace platform
{
namespace net
{
namespace
{
// IP_GENERAL_FAILURE: the request could not be sent or the socket failed.
constexpr uint32 kGeneralFailure = 11050;
constexpr std::size_t kIcmpHeader = 8;
// Room for the largest IPv4 packet, its header included.
constexpr std::size_t kLargestPacket = 65536;
// The error queue's offender address follows its extended error.
struct QueuedError
{
    uint32 errorNumber;
    uint8 origin;
    uint8 type;
    uint8 code;
    uint8 pad;
    uint32 info;
    uint32 data;
};
constexpr uint8 kOriginIcmp = 2;

std::atomic<bool> gDenySockets{false};
std::atomic<bool> gDropReplies{false};
std::atomic<uint32> gDeadlineMs{0};
std::atomic<uint32> gSequence{0};

using internal::closeDescriptor;

class IcmpObject : public HandleObject
{
public:
    IcmpObject(int descriptor, bool raw, uint16 identifier) : descriptor(descriptor), raw(raw), identifier(identifier)
    {
    }
    ~IcmpObject() override { closeDescriptor(descriptor); }

    const int descriptor;
    const bool raw;          // sees every ICMP packet of the host, with its IP header
    const uint16 identifier; // a datagram socket's is the kernel's (its port)
    // One echo at a time: calls sharing the socket would take each other's replies.
    std::mutex callLock;
    std::vector<uint8> packet; // the receive buffer, under callLock
};

uint32 socketError(int error)
{
    switch (error)
    {
    case EACCES:
    case EPERM:
        return WSAEACCES;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case EAFNOSUPPORT:
        return WSAEAFNOSUPPORT;
    case EPROTONOSUPPORT:
    case ESOCKTNOSUPPORT:
        return WSAEPROTONOSUPPORT;
    default:
        return WSAEINVAL;
    }
}

// A socket never stays on descriptor 0, which code reading stdin would take for its input.
int moveOffStandardInput(int& descriptor)
{
    if (descriptor != 0)
    {
        return 0;
    }
    const int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    const int error = errno;
    closeDescriptor(descriptor);
    descriptor = moved;
    return moved < 0 ? error : 0;
}

int setOn(int descriptor, int level, int name)
{
    const int on = 1;
    return ::setsockopt(descriptor, level, name, &on, sizeof on) == 0 ? 0 : errno;
}

// An ICMP datagram socket bound to its identifier, with the IP header's fields and the errors about
// its requests delivered: 0 or an errno value.
int openDatagram(int& descriptor, uint16& identifier)
{
    descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (descriptor < 0)
    {
        return errno;
    }
    int error = moveOffStandardInput(descriptor);
    if (error != 0)
    {
        return error;
    }
    struct sockaddr_in own;
    std::memset(&own, 0, sizeof own);
    own.sin_family = AF_INET;
    socklen_t size = sizeof own;
    if (::bind(descriptor, reinterpret_cast<const struct sockaddr*>(&own), sizeof own) != 0 ||
        ::getsockname(descriptor, reinterpret_cast<struct sockaddr*>(&own), &size) != 0)
    {
        error = errno;
    }
    for (int option : {IP_RECVTTL, IP_RECVTOS, IP_RECVERR})
    {
        error = error != 0 ? error : setOn(descriptor, IPPROTO_IP, option);
    }
    if (error != 0)
    {
        closeDescriptor(descriptor);
        return error;
    }
    identifier = ntohs(own.sin_port);
    return 0;
}

int openRaw(int& descriptor, uint16& identifier)
{
    descriptor = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (descriptor < 0)
    {
        return errno;
    }
    const int error = moveOffStandardInput(descriptor);
    if (error != 0)
    {
        return error;
    }
    // Only the types a reply can be; the kernel's filter is a help, the packets are checked anyway.
    struct icmp_filter filter;
    filter.data = ~((1u << ICMP_ECHOREPLY) | (1u << ICMP_DEST_UNREACH) | (1u << ICMP_TIME_EXCEEDED));
    ::setsockopt(descriptor, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    identifier = static_cast<uint16>(::getpid());
    return 0;
}

uint32 open(Handle& handle)
{
    if (gDenySockets.load())
    {
        return WSAEACCES;
    }
    int descriptor = -1;
    uint16 identifier = 0;
    bool raw = false;
    if (openDatagram(descriptor, identifier) != 0)
    {
        const int error = openRaw(descriptor, identifier);
        if (error != 0)
        {
            return socketError(error);
        }
        raw = true;
    }
    std::shared_ptr<IcmpObject> object;
    try
    {
        object = std::make_shared<IcmpObject>(descriptor, raw, identifier);
    }
    catch (const std::bad_alloc&)
    {
        closeDescriptor(descriptor);
        return WSAENOBUFS;
    }
    handle = registerHandle(object);
    return handle == NULL_HANDLE ? WSAEMFILE : 0;
}

struct timespec now()
{
    struct timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return time;
}

sint64 nanosecondsBetween(const struct timespec& from, const struct timespec& to)
{
    return static_cast<sint64>(to.tv_sec - from.tv_sec) * 1000000000LL + (to.tv_nsec - from.tv_nsec);
}

// Waits for the socket until deadline: its poll events, 0 when the deadline passed first (an
// interruption also gives 0: the caller looks at the time again). Not inlined and uninstrumented:
// a forced end may act here.
__attribute__((noinline, no_sanitize_address)) short waitForPacket(int descriptor, sint64 leftNs)
{
    struct pollfd entry = {descriptor, POLLIN, 0};
    const struct timespec left = {static_cast<time_t>(leftNs / 1000000000LL), static_cast<long>(leftNs % 1000000000LL)};
    return ::ppoll(&entry, 1, &left, nullptr) > 0 ? entry.revents : 0;
}

// One received packet: its length (-1 when none) and what came with it.
struct Received
{
    ssize_t length = -1;
    uint32 sender = 0;
    uint8 ttl = 0;
    uint8 tos = 0;
    const QueuedError* error = nullptr; // from the error queue: the extended error
    uint32 offender = 0;                // ... and who reported it
};

Received receive(IcmpObject& icmp, int flags, uint8* control, std::size_t controlSize)
{
    Received got;
    struct sockaddr_in from;
    std::memset(&from, 0, sizeof from);
    struct iovec part = {icmp.packet.data(), icmp.packet.size()};
    struct msghdr message;
    std::memset(&message, 0, sizeof message);
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = controlSize;
    got.length = internal::retryOnInterrupt(::recvmsg, icmp.descriptor, &message, flags | MSG_DONTWAIT);
    if (got.length < 0 || (message.msg_flags & MSG_TRUNC) != 0)
    {
        got.length = -1;
        return got;
    }
    got.sender = from.sin_addr.s_addr;
    for (struct cmsghdr* item = CMSG_FIRSTHDR(&message); item != nullptr; item = CMSG_NXTHDR(&message, item))
    {
        if (item->cmsg_level != IPPROTO_IP)
        {
            continue;
        }
        const uint8* value = CMSG_DATA(item);
        const std::size_t size = item->cmsg_len - CMSG_LEN(0);
        if (item->cmsg_type == IP_TTL && size >= sizeof(int))
        {
            int ttl;
            std::memcpy(&ttl, value, sizeof ttl);
            got.ttl = static_cast<uint8>(ttl);
        }
        else if (item->cmsg_type == IP_TOS && size >= 1)
        {
            got.tos = value[0];
        }
        else if (item->cmsg_type == IP_RECVERR && size >= sizeof(QueuedError))
        {
            got.error = reinterpret_cast<const QueuedError*>(value);
            struct sockaddr_in offender;
            if (size >= sizeof(QueuedError) + sizeof offender)
            {
                std::memcpy(&offender, value + sizeof(QueuedError), sizeof offender);
                got.offender = offender.sin_family == AF_INET ? offender.sin_addr.s_addr : 0;
            }
        }
    }
    return got;
}

// Reads what is waiting: true and answer for a reply to request. The packet is in icmp.packet.
bool readReply(IcmpObject& icmp, short events, const internal::IcmpRequest& request, internal::IcmpAnswer& answer)
{
    alignas(struct cmsghdr) uint8 control[512];
    if (!icmp.raw && (events & POLLERR) != 0)
    {
        // An ICMP error about a datagram socket's request: the queue holds the request itself.
        const Received got = receive(icmp, MSG_ERRQUEUE, control, sizeof control);
        if (got.length >= 0 && got.error != nullptr && !gDropReplies.load() && got.error->origin == kOriginIcmp &&
            got.sender == request.target &&
            internal::isOwnEchoHeader(icmp.packet.data(), static_cast<std::size_t>(got.length), request))
        {
            answer = internal::IcmpAnswer();
            answer.status = internal::icmpErrorStatus(got.error->type, got.error->code);
            answer.from = got.offender;
            if (answer.status != 0)
            {
                return true;
            }
        }
    }
    if ((events & (POLLIN | POLLERR | POLLHUP)) == 0)
    {
        return false;
    }
    // A pending socket error is taken by this read too.
    const Received got = receive(icmp, 0, control, sizeof control);
    if (got.length < 0 || gDropReplies.load() ||
        !internal::parseIcmpPacket(icmp.packet.data(), static_cast<std::size_t>(got.length), icmp.raw, got.sender,
                                   request, answer))
    {
        return false;
    }
    if (!icmp.raw)
    {
        answer.ttl = got.ttl;
        answer.tos = got.tos;
    }
    return true;
}

uint32 echo(IcmpObject& icmp, uint32 address, const uint8* data, uint16 length, uint8* replyBuffer, uint32 timeoutMs)
{
    std::lock_guard<std::mutex> hold(icmp.callLock);
    std::vector<uint8> request;
    try
    {
        icmp.packet.resize(kLargestPacket);
        request.resize(kIcmpHeader + length);
    }
    catch (const std::bad_alloc&)
    {
        return kGeneralFailure;
    }
    internal::IcmpRequest sent;
    sent.target = address;
    sent.identifier = icmp.identifier;
    sent.sequence = static_cast<uint16>(gSequence.fetch_add(1) + 1);
    sent.data = data;
    sent.length = length;
    request[0] = 8; // echo request, code 0
    request[4] = static_cast<uint8>(sent.identifier >> 8);
    request[5] = static_cast<uint8>(sent.identifier);
    request[6] = static_cast<uint8>(sent.sequence >> 8);
    request[7] = static_cast<uint8>(sent.sequence);
    if (length > 0)
    {
        std::memcpy(request.data() + kIcmpHeader, data, length);
    }
    // A raw socket sends it as it is; a datagram socket's kernel puts its own checksum in.
    const uint16 checksum = internal::internetChecksum(request.data(), request.size());
    request[2] = static_cast<uint8>(checksum >> 8);
    request[3] = static_cast<uint8>(checksum);

    const uint32 cut = gDeadlineMs.load();
    const uint32 waitMs = cut != 0 ? std::min(cut, timeoutMs) : timeoutMs;
    const struct timespec start = now();
    struct sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    if (internal::retryOnInterrupt(::sendto, icmp.descriptor, request.data(), request.size(), MSG_NOSIGNAL,
                                   reinterpret_cast<const struct sockaddr*>(&to), sizeof to) < 0)
    {
        switch (errno)
        {
        case ENETUNREACH:
            return IP_DEST_NET_UNREACHABLE;
        case EHOSTUNREACH:
            return IP_DEST_HOST_UNREACHABLE;
        default:
            return kGeneralFailure;
        }
    }
    // The whole call's deadline: foreign packets read meanwhile do not extend it.
    const sint64 waitNs = static_cast<sint64>(waitMs) * 1000000LL;
    for (;;)
    {
        const sint64 leftNs = waitNs - nanosecondsBetween(start, now());
        if (leftNs <= 0)
        {
            return IP_REQ_TIMED_OUT;
        }
        const short events = waitForPacket(icmp.descriptor, leftNs);
        internal::IcmpAnswer answer;
        if (events == 0 || !readReply(icmp, events, sent, answer))
        {
            continue;
        }
        IcmpEchoReply record;
        record.Address = answer.from;
        record.Status = answer.status;
        record.RoundTripTime = static_cast<uint32>(nanosecondsBetween(start, now()) / 1000000LL);
        record.DataSize = static_cast<uint16>(answer.dataLength);
        record.Reserved = 1;
        record.Data = replyBuffer + sizeof record;
        record.Options.Ttl = answer.ttl;
        record.Options.Tos = answer.tos;
        std::memcpy(replyBuffer, &record, sizeof record);
        if (answer.dataLength > 0)
        {
            std::memcpy(replyBuffer + sizeof record, icmp.packet.data() + answer.dataOffset, answer.dataLength);
        }
        return 0;
    }
}
} // namespace

Handle openIcmp()
{
    Handle handle = NULL_HANDLE;
    return internal::succeedOrSetLastError(static_cast<int>(open(handle))) ? handle : NULL_HANDLE;
}

bool closeIcmp(Handle icmp)
{
    {
        HandleUseAs<IcmpObject> use(icmp);
        if (!use)
        {
            return false;
        }
    }
    return closeHandle(icmp);
}

uint32 sendEcho(Handle icmp, uint32 address, const void* data, uint16 length, void* replyBuffer, uint32 replyLength,
                uint32 timeoutMs)
{
    HandleUseAs<IcmpObject> use(icmp);
    if (!use)
    {
        return 0;
    }
    uint32 error = 0;
    if (data == nullptr && length > 0)
    {
        error = EINVAL;
    }
    else if (replyBuffer == nullptr || replyLength < sizeof(IcmpEchoReply) + length)
    {
        error = IP_BUF_TOO_SMALL;
    }
    else
    {
        error = echo(*use.get(), address, static_cast<const uint8*>(data), length, static_cast<uint8*>(replyBuffer),
                     timeoutMs);
    }
    return internal::succeedOrSetLastError(static_cast<int>(error)) ? 1 : 0;
}

void setIcmpTestMode(bool denySockets, bool dropReplies, uint32 deadlineMs)
{
    gDenySockets.store(denySockets);
    gDropReplies.store(dropReplies);
    gDeadlineMs.store(deadlineMs);
}
} // namespace net
} // namespace platform
} // namespace QELLIB
