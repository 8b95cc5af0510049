#pragma once
// IPv4 sockets behind a Windows Sockets-like stand-in (WSAStartup, socket, bind, listen, accept,
// connect, send, recv, sendto, recvfrom, shutdown, closesocket, getsockname, getpeername,
// setsockopt, getsockopt, ioctlsocket, select on one socket).
//
// Decisions:
// - A socket id is a handle of the process-wide table (qelPlatform.h), never a descriptor: a
//   monitor may read an id that another thread closes, and Linux hands a closed descriptor's number
//   to the next socket at once, so a stale id would reach a stranger's connection. Ids lie in 1 to
//   2^31-1 (callers hold them as signed 32-bit numbers); 0 and -1 are refused, as is every stale id,
//   with 10038 and no system call.
// - Every call holds the socket while it runs. closeSocket takes the id out at once; when a call is
//   in progress on the socket (always for a listener) it shuts the socket down first, so a blocked
//   accept, receive or wait returns. The descriptor is closed after the last call has ended, so its
//   number cannot be reused while a call through the old id may still reach it.
// - A process-wide start-up count: creation fails with 10093 while it is 0 and every call on a
//   socket fails with 10093 too. startup takes a version word (low byte major, high byte minor) and
//   grants the lower of it and 2.2; below 1.0 it fails with 10092 and counts nothing. The clean-up
//   that brings the count to 0 closes every socket still open, as Windows resets them.
// - Errors are Windows Sockets numbers (below), kept as the thread's last error (getLastError of
//   qelPlatform.h, which is what WSAGetLastError reads); errno values map to them, and each has a
//   text (getErrorText): its errno counterpart's, or a fixed one where Linux has none.
// - Descriptors are SOCK_CLOEXEC; one that lands on 0 (stdin closed) is moved higher. Sends never
//   raise SIGPIPE. Waits use poll.
// - Option values arrive and leave as Windows lays them out: BOOL options as 1 to 4 bytes (non-zero
//   is on), time-outs as milliseconds in a 32-bit word (a read gives the kernel's value, rounded up
//   to its tick), linger as two 16-bit fields (on/off, then seconds), buffer sizes as 32-bit
//   numbers. A buffer-size read reports half the kernel's value, which Linux doubles on a write, so
//   what was set reads back.
// - A datagram longer than the receive buffer fills the buffer and fails with 10040 (Linux would
//   cut it silently). A negative length fails with 10014 and no system call.
// - The readable count (FIONREAD) of a datagram socket is the size of its first datagram (Windows
//   sums them all); empty datagrams at the head are drained so they never stall a reader that waits
//   for a count above 0.
// - Blocking calls (accept, connect, receive, send, waits) are points where a thread can be ended by
//   force, like the layer's waits.
// - A call that a close on another thread ends early fails with 10004 (what Windows gives a blocking
//   call cut short); a call begun after the close fails with 10038.
// - Where Windows and Linux differ on a socket's own state, the Windows answer holds: listen on an
//   unbound socket fails with 10022; send after shutting the sending side down, and receive after
//   shutting the receiving side down, fail with 10058; an accepted socket is non-blocking when its
//   listener is.

#include "qelPlatform.h"

namespace QELLIB
{
namespace platform
{
namespace net
{
typedef sint32 SocketId;
constexpr SocketId INVALID_SOCKET_ID = -1;
constexpr sint32 SOCKET_ERROR_RESULT = -1;

// Windows Sockets error numbers.
constexpr uint32 WSAEINTR = 10004;
constexpr uint32 WSAEACCES = 10013;
constexpr uint32 WSAEFAULT = 10014;
constexpr uint32 WSAEINVAL = 10022;
constexpr uint32 WSAEMFILE = 10024;
constexpr uint32 WSAEWOULDBLOCK = 10035;
constexpr uint32 WSAEINPROGRESS = 10036;
constexpr uint32 WSAEALREADY = 10037;
constexpr uint32 WSAENOTSOCK = 10038;
constexpr uint32 WSAEDESTADDRREQ = 10039;
constexpr uint32 WSAEMSGSIZE = 10040;
constexpr uint32 WSAEPROTOTYPE = 10041;
constexpr uint32 WSAENOPROTOOPT = 10042;
constexpr uint32 WSAEPROTONOSUPPORT = 10043;
constexpr uint32 WSAESOCKTNOSUPPORT = 10044;
constexpr uint32 WSAEOPNOTSUPP = 10045;
constexpr uint32 WSAEAFNOSUPPORT = 10047;
constexpr uint32 WSAEADDRINUSE = 10048;
constexpr uint32 WSAEADDRNOTAVAIL = 10049;
constexpr uint32 WSAENETDOWN = 10050;
constexpr uint32 WSAENETUNREACH = 10051;
constexpr uint32 WSAENETRESET = 10052;
constexpr uint32 WSAECONNABORTED = 10053;
constexpr uint32 WSAECONNRESET = 10054;
constexpr uint32 WSAENOBUFS = 10055;
constexpr uint32 WSAEISCONN = 10056;
constexpr uint32 WSAENOTCONN = 10057;
constexpr uint32 WSAESHUTDOWN = 10058;
constexpr uint32 WSAETIMEDOUT = 10060;
constexpr uint32 WSAECONNREFUSED = 10061;
constexpr uint32 WSAEHOSTUNREACH = 10065;
constexpr uint32 WSASYSNOTREADY = 10091;
constexpr uint32 WSAVERNOTSUPPORTED = 10092;
constexpr uint32 WSANOTINITIALISED = 10093;

// socket() arguments: only IPv4 is offered.
constexpr sint32 AF_INET_FAMILY = 2;
constexpr sint32 STREAM_TYPE = 1;
constexpr sint32 DATAGRAM_TYPE = 2;
constexpr sint32 TCP_PROTOCOL = 6;
constexpr sint32 UDP_PROTOCOL = 17;

// Flags of send and receive (Windows values); any other bit fails with 10045.
constexpr sint32 OUT_OF_BAND_FLAG = 1; // MSG_OOB
constexpr sint32 PEEK_FLAG = 2;        // MSG_PEEK
constexpr sint32 DONT_ROUTE_FLAG = 4;  // MSG_DONTROUTE
constexpr sint32 WAIT_ALL_FLAG = 8;    // MSG_WAITALL

// shutdown directions.
constexpr sint32 SHUTDOWN_RECEIVE = 0;
constexpr sint32 SHUTDOWN_SEND = 1;
constexpr sint32 SHUTDOWN_BOTH = 2;

// Option level and names, Windows values.
constexpr sint32 SOCKET_LEVEL = 0xFFFF;
constexpr sint32 OPTION_DEBUG = 0x0001;
constexpr sint32 OPTION_REUSEADDR = 0x0004;
constexpr sint32 OPTION_KEEPALIVE = 0x0008;
constexpr sint32 OPTION_BROADCAST = 0x0020;
constexpr sint32 OPTION_LINGER = 0x0080;
constexpr sint32 OPTION_SNDBUF = 0x1001;
constexpr sint32 OPTION_RCVBUF = 0x1002;
constexpr sint32 OPTION_SNDTIMEO = 0x1005;
constexpr sint32 OPTION_RCVTIMEO = 0x1006;
constexpr sint32 OPTION_ERROR = 0x1007; // read only: the pending error as a Windows Sockets number
// TCP level (IPPROTO_TCP) and its one option here, a BOOL.
constexpr sint32 TCP_LEVEL = 6;
constexpr sint32 OPTION_TCP_NODELAY = 0x0001;

// ioctlsocket commands, Windows values.
constexpr uint32 IOCTL_FIONBIO = 0x8004667E;
constexpr uint32 IOCTL_FIONREAD = 0x4004667F;

// An IPv4 socket address: the address in memory order (as qelIpAddress::toInetAddress gives it,
// 127.0.0.1 is the bytes 127, 0, 0, 1) and the port as a number.
struct SocketAddress
{
    uint32 address = 0;
    uint16 port = 0;
};

// WSAStartup: 0, or the error (10092 for a version below 1.0). granted is the version obtained
// (low byte major); highest is 2.2.
QEL_API sint32 startup(uint16 requested, uint16& granted, uint16& highest);
// WSACleanup: 0, or -1 with 10093 when not started. The last one closes every open socket.
QEL_API sint32 cleanup();
// The start-up count (tests check it is balanced).
QEL_API uint32 startupCount();

// socket(): a new id, or INVALID_SOCKET_ID with the last error.
QEL_API SocketId createSocket(sint32 family, sint32 type, sint32 protocol);
// closesocket: 0, or -1 with the last error.
QEL_API sint32 closeSocket(SocketId socket);

// bind, listen (a backlog above the kernel's maximum is cut to it), connect: 0 or -1.
QEL_API sint32 bindSocket(SocketId socket, const SocketAddress& address);
QEL_API sint32 listenSocket(SocketId socket, sint32 backlog);
QEL_API sint32 connectSocket(SocketId socket, const SocketAddress& address);
// accept: the new socket's id (blocking unless the socket is non-blocking), the peer's address in
// peer when it is not null; INVALID_SOCKET_ID with the last error.
QEL_API SocketId acceptSocket(SocketId socket, SocketAddress* peer);

// send / recv / sendto / recvfrom: the count moved, or -1 with the last error. A receive of 0 on a
// stream means the peer closed; on a datagram socket, an empty datagram.
QEL_API sint32 sendBytes(SocketId socket, const void* data, sint32 length, sint32 flags);
QEL_API sint32 receiveBytes(SocketId socket, void* buffer, sint32 length, sint32 flags);
QEL_API sint32 sendBytesTo(SocketId socket, const void* data, sint32 length, sint32 flags, const SocketAddress& to);
QEL_API sint32 receiveBytesFrom(SocketId socket, void* buffer, sint32 length, sint32 flags, SocketAddress* from);

// A receive that never blocks, whatever the socket's mode (no Windows counterpart; MSG_DONTWAIT):
// what is there now, 0 when a stream's peer has closed, -1 with 10035 when nothing is there yet.
// from as for receiveBytesFrom (may be null).
QEL_API sint32 receiveBytesNow(SocketId socket, void* buffer, sint32 length, SocketAddress* from);

// shutdown: 0 or -1.
QEL_API sint32 shutdownSocket(SocketId socket, sint32 how);
// getsockname / getpeername: 0 or -1.
QEL_API sint32 getSocketName(SocketId socket, SocketAddress& address);
QEL_API sint32 getPeerName(SocketId socket, SocketAddress& address);

// setsockopt / getsockopt with Windows layouts (see above); length is in bytes. 0 or -1 (10042 for
// an option this stand-in does not offer, 10014 for a length too short for it).
QEL_API sint32 setSocketOption(SocketId socket, sint32 level, sint32 name, const void* value, sint32 length);
QEL_API sint32 getSocketOption(SocketId socket, sint32 level, sint32 name, void* value, sint32& length);

// ioctlsocket: FIONBIO (argument non-zero: non-blocking) and FIONREAD (argument: bytes readable at
// once). 0 or -1.
QEL_API sint32 ioctlSocket(SocketId socket, uint32 command, uint32& argument);

// select on this one socket: waits up to timeoutMs (0 only looks, 0xFFFFFFFF waits for good) and
// tells which states hold: readable (bytes, a pending connection, the peer's close), writable,
// failed (an error, such as a refused connection). 1 when one does, 0 when none by the deadline, -1
// with the last error.
QEL_API sint32 pollSocket(SocketId socket, uint32 timeoutMs, bool& readable, bool& writable, bool& failed);

// Waits up to timeoutMs for bytes to read, ending early only when some are pending or the socket is
// closed. Readiness with nothing to read (a peer's close, an error, an empty datagram) does not end
// it: the rest of the time is slept, so a caller that loops on it never spins. True when bytes are
// pending at the end (false with the last error for a bad id; 0xFFFFFFFF waits for good).
QEL_API bool waitForPendingBytes(SocketId socket, uint32 timeoutMs);

// What waitForSocketActivity watches for and saw.
constexpr uint32 ACTIVITY_READABLE = 1; // bytes, or the peer's end of sending (POLLIN)
constexpr uint32 ACTIVITY_HANG_UP = 2;  // the connection is gone (POLLHUP); watched, errors come too
constexpr uint32 ACTIVITY_PEER_END = 4; // seen only: the peer has ended its sending (POLLRDHUP)
constexpr uint32 ACTIVITY_WOKEN = 8;    // seen only: the thread's stop, or a close or shutdown
constexpr uint32 ACTIVITY_ERROR = 16;   // seen only: an error is pending (POLLERR)

// A monitor's idle wait (no Windows counterpart): sleeps until the socket shows what watch asks
// for (ACTIVITY_READABLE: readable; ACTIVITY_HANG_UP: hang-up or error, which readable includes;
// neither: the socket is not looked at), the calling thread is asked to stop (thread::wakeThread),
// the socket is closed or shut down through this layer (also before the call: when its shutdown
// count differs from shutdownsKnown), or timeoutMs passes (0xFFFFFFFF: for good). Nothing wakes it
// on a clock. seen tells what ended it (0: the time); a thread whose stop was asked returns at once
// for good. 0, or -1 with the last error (10055 when the thread's wake descriptor cannot be had).
QEL_API sint32 waitForSocketActivity(SocketId socket, uint32 watch, uint32 shutdownsKnown, uint32 timeoutMs,
                                     uint32& seen);
// How often the socket was shut down through this layer (no system call); 0 for a bad id.
QEL_API uint32 shutdownCount(SocketId socket);

// Test seam: the next createSocket fails with this error (0 clears it).
QEL_API void failNextSocketCreation(uint32 error);
} // namespace net
} // namespace platform
} // namespace QELLIB
