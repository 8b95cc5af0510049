// Request side of the library's HTTP/1.1 client: the context, URL splitting, the header lines,
// connecting, sending, and the socket waits that both sides use.
#include "qelPlatform.h"
#include "qelPlatformNet.h"
#include "qelPlatformNetInfo.h"
#include "qelPlatformTime.h"

#include "internal/qelAscii.h"
#include "internal/qelWebAuth.h"
#include "internal/qelWebContext.h"
#include "internal/qelWebTransport.h"

#include <cstring>
#include <new>

namespace QELLIB
{
namespace net
{
namespace web
{
namespace pnet = platform::net;

namespace
{
// The poll slice of sendWhole; the deadline is checked between slices, so a stalled send ends at
// most about a second past it.
constexpr uint32 SEND_WAIT_MS = 1000;
constexpr uint32 RECEIVE_WAIT_MS = 10; // at most 50; a short slice sees a close or reset sooner
// Taken by webSendRequest when it is given a time-out of 0.
constexpr uint32 DEFAULT_TIMEOUT_SECONDS = 30;
// One send never asks for more than this (the stand-in takes signed 32-bit lengths).
constexpr uint32 LARGEST_SEND = 0x40000000u;
// The User-Agent value of each request that webSendRequest builds.
const char USER_AGENT[] = "Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.0)";

// The request line, header lines and authorization go out in one write; webSendBytes feeds this
// while webSendHeaders runs, so the authentication side's pieces join the same write.
struct SendCollector
{
    WebRequestContext* context;
    // Bytes waiting to go out; flushed whenever full and once when webSendHeaders ends.
    char data[4096];
    uint32 length;
    int result; // the first failed flush, kept
};
// The collector of the webSendHeaders running on this thread, null otherwise; being per thread,
// headers sent on two threads at once never share one buffer.
thread_local SendCollector* tCollector = nullptr;

// Four groups of one to three decimal digits separated by ".": the form read as a dotted address.
bool isDottedQuad(const char* name)
{
    uint32 groups = 0;
    uint32 digits = 0;
    for (const char* p = name;; ++p)
    {
        if (ascii::isDigit(*p))
        {
            if (++digits > 3)
            {
                return false;
            }
        }
        else if (*p == '.' || *p == '\0')
        {
            if (digits == 0)
            {
                return false;
            }
            ++groups;
            digits = 0;
            if (*p == '\0')
            {
                return groups == 4;
            }
        }
        else
        {
            return false;
        }
    }
}

// Sends everything, waiting for room while the peer reads late.
int sendWhole(WebRequestContext* context, const char* data, uint32* length)
{
    // On every return *length holds the bytes taken so far, except after a failed poll, where it
    // is 0.
    const uint32 total = *length;
    uint32 taken = 0;
    for (;;)
    {
        if (taken == total)
        {
            return WEB_OK;
        }
        *length = taken;
        // The deadline is checked before each attempt, so a peer that never reads ends the send
        // with WEB_TIMED_OUT and *length telling how much went.
        if (webIsTimedOut(context))
        {
            return WEB_TIMED_OUT;
        }
        if ((context->options & WEB_OPTION_SECURE) != 0)
        {
            // No secure channel exists: its handshake fails at the first send.
            return WEB_SECURE_CHANNEL_FAILED;
        }
        // Keeps each piece within what a sint32 holds: 3 GiB of data go out in pieces of at most 1
        // GiB.
        const uint32 piece = total - taken < LARGEST_SEND ? total - taken : LARGEST_SEND;
        const sint32 sent = pnet::sendBytes(context->socket, data + taken, static_cast<sint32>(piece), 0);
        if (sent > 0)
        {
            taken += static_cast<uint32>(sent);
            *length = taken;
            continue;
        }
        // A send that takes nothing without an error falls through to the wait as well.
        if (sent < 0)
        {
            const uint32 error = platform::getLastError();
            // Still connecting, or no room: wait until the socket takes more.
            if (error != pnet::WSAEWOULDBLOCK && error != pnet::WSAENOTCONN && error != pnet::WSAEINPROGRESS &&
                error != pnet::WSAEALREADY)
            {
                return WEB_SEND_FAILED;
            }
        }
        bool readable = false;
        bool writable = false;
        bool failed = false;
        // Only the poll's failure matters here; either way the loop then tries to send again.
        const sint32 ready = pnet::pollSocket(context->socket, SEND_WAIT_MS, readable, writable, failed);
        // A poll error, or an error condition while the socket is not writable, ends the send with
        // nothing reported taken.
        if (ready < 0 || (failed && !writable))
        {
            *length = 0;
            return WEB_SEND_FAILED;
        }
    }
}

// The length is cleared before sending, so the collector is empty even after a failure; only the
// first failure is kept, which stops every later collect.
int flushCollector(SendCollector& collector)
{
    uint32 length = collector.length;
    collector.length = 0;
    const int result = sendWhole(collector.context, collector.data, &length);
    if (result != WEB_OK && collector.result == WEB_OK)
    {
        collector.result = result;
    }
    return result;
}

// Copies in pieces, flushing whenever the buffer is full; once a flush has failed it copies
// nothing more and returns that failure.
int collect(SendCollector& collector, const char* data, uint32 length)
{
    while (length > 0)
    {
        if (collector.result != WEB_OK)
        {
            return collector.result;
        }
        if (collector.length == sizeof(collector.data))
        {
            flushCollector(collector);
            continue;
        }
        const uint32 room = static_cast<uint32>(sizeof(collector.data)) - collector.length;
        const uint32 piece = length < room ? length : room;
        std::memcpy(collector.data + collector.length, data, piece);
        collector.length += piece;
        data += piece;
        length -= piece;
    }
    return collector.result;
}

// webAddHeader for a name and value that end with NUL.
int addHeaderText(WebRequestContext* context, const char* name, const char* value)
{
    return webAddHeader(context, name, static_cast<uint32>(std::strlen(name)), value,
                        static_cast<uint32>(std::strlen(value)));
}

// The outgoing lines and the incoming block of an earlier request are dropped: a second request on
// one context must not repeat the first one's lines.
void resetForRequest(WebRequestContext* context)
{
    // The whole buffer is zeroed, outgoing lines and any incoming block alike.
    std::memset(context->headers, 0, WEB_HEADER_BUFFER_SIZE);
    context->outgoingLength = 0;
    // With no outgoing lines the incoming block starts at the buffer's start.
    context->incoming = context->headers;
    context->incomingLength = 0;
    context->challenge = nullptr;
    context->challengeLength = 0;
    context->status = 0;
    context->headersReceived = 0;
    context->declaredEmpty = false;
    context->lastChunk = false;
    context->bodyReceived = 0;
    context->chunkSize = 0;
    context->chunkRemaining = 0;
    context->chunkBreakDue = 0;
    context->chunkLineLength = 0;
}

// A copy of the length, because webSendBytes rewrites it with the bytes taken.
int sendBody(WebRequestContext* context)
{
    uint32 length = context->bodyLength;
    return webSendBytes(context, context->body, &length);
}

// Step 6 of a request with a scheme or proxy credentials: request, challenge, request again.
int exchangeAuthentication(WebRequestContext* context, uint32 timeoutSeconds, bool sendsBody)
{
    // The first pass carries no authorization: resetForRequest set status to 0, and webSendHeaders
    // writes it only after a 401 or 407.
    int result = webSendHeaders(context);
    if (result != WEB_OK)
    {
        return result;
    }
    if (sendsBody)
    {
        result = sendBody(context);
        if (result != WEB_OK)
        {
            return result;
        }
    }
    result = webReceiveResponse(context, timeoutSeconds);
    if (result != WEB_OK)
    {
        return result;
    }
    // Any other answer to the first pass, a 200 included, counts as a mismatch; a challenge goes
    // on to webAuthenticate.
    if (context->status != 401 && context->status != 407)
    {
        return WEB_AUTH_SCHEME_MISMATCH;
    }
    return webAuthenticate(context);
}
} // namespace

// Loops until bytes arrive (WEB_OK), the peer closes in order (WEB_END_OF_DATA), a receive fails
// with other than would-block, or the deadline passes; *size is 0 on every result but WEB_OK.
int webReceiveFromSocket(WebRequestContext* context, void* buffer, uint32* size)
{
    const uint32 wanted = *size;
    // A zero-byte read still waits: for the peer's close (1000), for bytes (0, none taken) or for the time-out.
    char probe = 0;
    void* target = wanted == 0 ? &probe : buffer;
    // A zero-byte ask peeks one byte into probe, leaving it in the socket; other asks are capped
    // so the sint32 stays positive.
    const sint32 asked = wanted == 0 ? 1 : static_cast<sint32>(wanted < LARGEST_SEND ? wanted : LARGEST_SEND);
    const sint32 flags = wanted == 0 ? pnet::PEEK_FLAG : 0;
    for (;;)
    {
        if (webIsTimedOut(context))
        {
            *size = 0;
            return WEB_TIMED_OUT;
        }
        if ((context->options & WEB_OPTION_SECURE) != 0)
        {
            *size = 0;
            return WEB_RECEIVE_FAILED;
        }
        // Bytes already there are taken without waiting first.
        const sint32 got = pnet::receiveBytes(context->socket, target, asked, flags);
        if (got > 0)
        {
            *size = wanted == 0 ? 0 : static_cast<uint32>(got);
            return WEB_OK;
        }
        if (got == 0)
        {
            *size = 0;
            return WEB_END_OF_DATA;
        }
        // Only would-block is waited on; any other error ends the read.
        if (platform::getLastError() != pnet::WSAEWOULDBLOCK)
        {
            *size = 0;
            return WEB_RECEIVE_FAILED;
        }
        // Waits for bytes only: a wait that a writable socket also ends would come back at once and
        // spin until the peer answers. A close or an error found while waiting is seen by the next
        // receive, at the latest when the slice ends; the slice is kept short for that.
        pnet::waitForPendingBytes(context->socket, RECEIVE_WAIT_MS);
    }
}

// Refills only when empty, so unread bytes ahead are never overwritten; a failed read or a close
// leaves nothing ahead and returns that result.
int webFillAhead(WebRequestContext* context)
{
    if (context->aheadLength > 0)
    {
        return WEB_OK;
    }
    uint32 size = sizeof(context->ahead);
    const int result = webReceiveFromSocket(context, context->ahead, &size);
    context->aheadStart = 0;
    context->aheadLength = result == WEB_OK ? size : 0;
    return result;
}

// Used when a socket is closed or attached, so bytes read ahead from an earlier connection are not
// handed out for the next one.
void webDropAhead(WebRequestContext* context)
{
    context->aheadStart = 0;
    context->aheadLength = 0;
}

// A nonzero start returns startup's result as it is; 0 cleans up and always gives WEB_OK, so each
// start is meant to be paired with one cleanup.
int webStartSockets(int start)
{
    if (start != 0)
    {
        uint16 granted = 0;
        uint16 highest = 0;
        return pnet::startup(0x0201, granted, highest);
    }
    pnet::cleanup();
    return WEB_OK;
}

WebContextHandle webOpenContext(uint32 options)
{
    WebRequestContext* context = new (std::nothrow) WebRequestContext;
    if (context == nullptr)
    {
        return nullptr;
    }
    // The trailing () zeroes the header buffer; without it the context is freed again and null
    // returned.
    context->headers = new (std::nothrow) char[WEB_HEADER_BUFFER_SIZE]();
    if (context->headers == nullptr)
    {
        delete context;
        return nullptr;
    }
    context->incoming = context->headers;
    context->options = options;
    return context;
}

// The handle is set to null, so a second close of the same handle gives WEB_NO_CONTEXT and frees
// nothing twice; a context without a socket still closes.
int webCloseContext(WebContextHandle* handle)
{
    if (handle == nullptr || *handle == nullptr)
    {
        return WEB_NO_CONTEXT;
    }
    WebRequestContext* context = *handle;
    delete[] context->headers;
    context->headers = nullptr;
    webCloseSocket(context);
    delete context;
    *handle = nullptr;
    return WEB_OK;
}

int webSetVerb(WebContextHandle handle, int verb)
{
    if (handle == nullptr)
    {
        return WEB_NO_CONTEXT;
    }
    if (verb == WEB_VERB_GET)
    {
        // The copies include the NUL: four bytes for "GET", five for "POST".
        std::memcpy(handle->verbText, "GET", 4);
    }
    else if (verb == WEB_VERB_POST)
    {
        std::memcpy(handle->verbText, "POST", 5);
    }
    else
    {
        return WEB_VERB_NOT_SUPPORTED;
    }
    // An unsupported verb leaves the verb and its text as they were.
    handle->verb = verb;
    return WEB_OK;
}

int webSetProxy(WebContextHandle handle, const char* host, uint16 port, const char* user, const char* password)
{
    if (handle == nullptr)
    {
        return WEB_NO_CONTEXT;
    }
    if (host == nullptr)
    {
        host = "";
    }
    // A host cut short would receive the proxy credentials meant for another: refuse, store nothing.
    const size_t hostLength = strnlen(host, WEB_PROXY_HOST_LENGTH + 1);
    const size_t userLength = user == nullptr ? 0 : strnlen(user, WEB_CREDENTIAL_LENGTH + 1);
    const size_t passwordLength = password == nullptr ? 0 : strnlen(password, WEB_CREDENTIAL_LENGTH + 1);
    if (hostLength > WEB_PROXY_HOST_LENGTH || userLength > WEB_CREDENTIAL_LENGTH ||
        passwordLength > WEB_CREDENTIAL_LENGTH)
    {
        return WEB_ARGUMENT_TOO_LONG;
    }
    std::memcpy(handle->proxyHost, host, hostLength);
    handle->proxyHost[hostLength] = '\0';
    handle->proxyPort = port;
    // A null user or password keeps the value stored before; credentials are marked only when both
    // are given, and nothing here clears that mark.
    if (user != nullptr)
    {
        std::memcpy(handle->proxyUser, user, userLength);
        handle->proxyUser[userLength] = '\0';
    }
    if (password != nullptr)
    {
        std::memcpy(handle->proxyPassword, password, passwordLength);
        handle->proxyPassword[passwordLength] = '\0';
    }
    handle->options |= WEB_OPTION_PROXY;
    if (user != nullptr && password != nullptr)
    {
        handle->proxyCredentials = 1;
    }
    return WEB_OK;
}

int webParseUrl(WebRequestContext* context, const char* url)
{
    if (url == nullptr)
    {
        return WEB_BAD_URL;
    }
    const size_t length = strnlen(url, WEB_MAX_URL_LENGTH + 1);
    if (length > WEB_MAX_URL_LENGTH)
    {
        return WEB_ARGUMENT_TOO_LONG;
    }
    // Control bytes, spaces and DEL never reach the wire: CR LF would start a header of their own.
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (c <= 0x20 || c == 0x7F)
        {
            return WEB_BAD_URL;
        }
    }
    // Every pointer set below points into this copy, so it stays valid until the context parses
    // another URL.
    std::memset(context->url, 0, sizeof(context->url));
    std::memcpy(context->url, url, length);
    uint32 end = static_cast<uint32>(length);
    // Flags of an earlier URL are cleared first, so an http URL after an https one is not sent as
    // secure.
    context->options &= ~(WEB_OPTION_SECURE | WEB_OPTION_EXPLICIT_PORT | WEB_OPTION_HTTPS);
    context->port = 80;
    context->protocol = context->url;
    context->protocolLength = 0;
    context->hostPart = nullptr;
    context->hostPartLength = 0;
    context->portText = nullptr;
    context->portDigits = 0;
    context->path = nullptr;
    context->pathLength = 0;

    const char* text = context->url;
    const char* colon = static_cast<const char*>(std::memchr(text, ':', end));
    if (colon == nullptr)
    {
        return WEB_BAD_URL;
    }
    context->protocolLength = static_cast<uint32>(colon - text);
    if (ascii::equalsIgnoreCase(text, context->protocolLength, "https"))
    {
        context->options |= WEB_OPTION_HTTPS | WEB_OPTION_SECURE;
    }
    else if (!ascii::equalsIgnoreCase(text, context->protocolLength, "http"))
    {
        return WEB_BAD_URL;
    }
    const uint32 afterColon = context->protocolLength + 1;
    // Two slashes must follow the colon: "http:/x" and "http:" are refused.
    if (end - afterColon < 2 || text[afterColon] != '/' || text[afterColon + 1] != '/')
    {
        return WEB_BAD_URL;
    }
    const uint32 hostStart = afterColon + 2;
    const char* slash = static_cast<const char*>(std::memchr(text + hostStart, '/', end - hostStart));
    if (slash == nullptr)
    {
        // The copy has room for this "/" also behind 511 characters.
        context->url[end] = '/';
        slash = context->url + end;
        ++end;
    }
    context->hostPart = text + hostStart;
    context->hostPartLength = static_cast<uint32>(slash - context->hostPart);
    // A port colon counts only inside the host part, not in the path.
    const char* portColon = static_cast<const char*>(std::memchr(context->hostPart, ':', context->hostPartLength));
    if (portColon != nullptr)
    {
        // The tail counts the colon and the digits: ":8080" gives 5, so 4 digits; a tail of 10 or
        // more is refused before the loop, so the digit sum cannot overflow.
        const uint32 tail = static_cast<uint32>(slash - portColon);
        if (tail >= 10)
        {
            return WEB_BAD_URL;
        }
        const uint32 digits = tail - 1;
        uint32 port = 0;
        for (uint32 i = 1; i <= digits; ++i)
        {
            if (!ascii::isDigit(portColon[i]))
            {
                return WEB_BAD_URL;
            }
            port = port * 10 + static_cast<uint32>(portColon[i] - '0');
        }
        // 1 to 5 digits worth 1 to 65535: never taken modulo 65536.
        if (digits == 0 || digits > 5 || port == 0 || port > 65535)
        {
            return WEB_BAD_URL;
        }
        context->portText = portColon;
        context->portDigits = digits;
        context->port = static_cast<uint16>(port);
        context->options |= WEB_OPTION_EXPLICIT_PORT;
    }
    else if ((context->options & WEB_OPTION_HTTPS) != 0)
    {
        // An https URL without a port gets 443; every other URL keeps the 80 set above.
        context->port = 443;
    }
    context->path = slash;
    // The path runs to the end of the URL, query included.
    context->pathLength = static_cast<uint32>(context->url + end - slash);
    return WEB_OK;
}

// One buffer holds the outgoing lines and, right behind them, the incoming block; each line adds
// its name, value, ": " and CR LF, so "Host" with "example.com" takes 4 + 11 + 4 = 19 bytes.
int webAddHeader(WebRequestContext* context, const char* name, uint32 nameLength, const char* value, uint32 valueLength)
{
    const uint64 needed =
        static_cast<uint64>(context->outgoingLength) + context->incomingLength + nameLength + valueLength + 4;
    if (needed > WEB_HEADER_BUFFER_SIZE)
    {
        return WEB_NO_HEADER_ROOM;
    }
    char* line = context->headers + context->outgoingLength;
    if (context->incomingLength > 0)
    {
        // The incoming block stays right behind the outgoing lines.
        std::memmove(line + nameLength + valueLength + 4, context->incoming, context->incomingLength);
        if (context->challenge != nullptr)
        {
            context->challenge += nameLength + valueLength + 4;
        }
    }
    std::memcpy(line, name, nameLength);
    line[nameLength] = ':';
    line[nameLength + 1] = ' ';
    std::memcpy(line + nameLength + 2, value, valueLength);
    line[nameLength + 2 + valueLength] = '\r';
    line[nameLength + 3 + valueLength] = '\n';
    context->outgoingLength += nameLength + valueLength + 4;
    // The incoming block's start follows the outgoing lines even while it is empty.
    context->incoming = context->headers + context->outgoingLength;
    return WEB_OK;
}

int webSendHeaders(WebRequestContext* context)
{
    SendCollector collector;
    collector.context = context;
    collector.length = 0;
    collector.result = WEB_OK;
    // The collector in place is kept and restored at the end, so a nested call leaves the outer
    // one working.
    SendCollector* const outer = tCollector;
    tCollector = &collector;

    collect(collector, context->verbText, static_cast<uint32>(strnlen(context->verbText, sizeof(context->verbText))));
    collect(collector, " ", 1);
    // Through a proxy the request line carries the whole URL; directly it carries only the path.
    if ((context->options & WEB_OPTION_PROXY) != 0)
    {
        collect(collector, context->url, static_cast<uint32>(strnlen(context->url, sizeof(context->url))));
    }
    else
    {
        collect(collector, context->path, context->pathLength);
    }
    collect(collector, " HTTP/1.1\r\n", 11);
    collect(collector, context->headers, context->outgoingLength);
    context->lastVerb = context->verb;
    int result = WEB_OK;
    // Authorization is written only in answer to a 401 or 407 of the response before; its writes
    // reach this collector through webSendBytes.
    if (context->status == 401 || context->status == 407)
    {
        result = webWriteAuthorization(context);
    }
    if (result == WEB_OK)
    {
        // The blank line that ends the header is left out when the authorization failed.
        collect(collector, "\r\n", 2);
    }
    tCollector = outer;
    // What the authorization wrote before it failed goes out too, as piece-by-piece sends would have.
    const int sent = collector.result == WEB_OK ? flushCollector(collector) : collector.result;
    return sent != WEB_OK ? sent : result;
}

int webConnect(WebRequestContext* context)
{
    // A socket already open is reused as it is: no new connect is made.
    if (context->socket != pnet::INVALID_SOCKET_ID)
    {
        return WEB_OK;
    }
    const pnet::SocketId socket = pnet::createSocket(pnet::AF_INET_FAMILY, pnet::STREAM_TYPE, pnet::TCP_PROTOCOL);
    if (socket == pnet::INVALID_SOCKET_ID)
    {
        return WEB_NO_SOCKET;
    }
    // Stored before the steps that can still fail, so webCloseSocket or webCloseContext closes the
    // socket after any of them.
    context->socket = socket;
    uint32 nonBlocking = 1;
    if (pnet::ioctlSocket(socket, pnet::IOCTL_FIONBIO, nonBlocking) != 0)
    {
        return WEB_NOT_NON_BLOCKING;
    }
    // A request goes out in few writes; a body behind its head must not wait for the peer's delayed ACK.
    const uint32 noDelay = 1;
    pnet::setSocketOption(socket, pnet::TCP_LEVEL, pnet::OPTION_TCP_NODELAY, &noDelay, sizeof(noDelay));
    const bool proxy = (context->options & WEB_OPTION_PROXY) != 0;
    char name[WEB_URL_SIZE];
    if (proxy)
    {
        std::memcpy(name, context->proxyHost, sizeof(context->proxyHost));
    }
    else if (context->hostPart == nullptr)
    {
        // An attached socket's context has no URL to connect to.
        return WEB_CONNECT_FAILED;
    }
    else
    {
        // The host name without its port, for the address lookup.
        const char* portColon = static_cast<const char*>(std::memchr(context->hostPart, ':', context->hostPartLength));
        const uint32 nameLength =
            portColon != nullptr ? static_cast<uint32>(portColon - context->hostPart) : context->hostPartLength;
        std::memcpy(name, context->hostPart, nameLength);
        name[nameLength] = '\0';
    }
    pnet::SocketAddress address;
    // A dotted address is parsed directly; any other name is looked up.
    const bool found = isDottedQuad(name) ? pnet::parseDottedAddress(name, address.address)
                                          : pnet::lookUpHostAddress(name, address.address);
    if (!found)
    {
        return WEB_CONNECT_FAILED;
    }
    address.port = proxy ? context->proxyPort : context->port;
    if (context->localPort != 0)
    {
        pnet::SocketAddress local;
        local.port = context->localPort;
        if (pnet::bindSocket(socket, local) != 0)
        {
            return WEB_BIND_FAILED;
        }
    }
    if ((context->options & WEB_OPTION_SECURE) != 0)
    {
        // The secure connect step does nothing; the first send reports the failure.
        return WEB_OK;
    }
    // The socket is non-blocking: a connect still under way counts as success, and sendWhole waits
    // out its completion through the errors it retries on.
    if (pnet::connectSocket(socket, address) != 0)
    {
        const uint32 error = platform::getLastError();
        if (error != pnet::WSAEWOULDBLOCK && error != pnet::WSAEINPROGRESS)
        {
            return WEB_CONNECT_FAILED;
        }
    }
    return WEB_OK;
}

int webCloseSocket(WebRequestContext* context)
{
    if (context->socket == pnet::INVALID_SOCKET_ID)
    {
        return WEB_NO_SOCKET;
    }
    // The secure close step fails like every secure step.
    const int result = (context->options & WEB_OPTION_SECURE) != 0 ? -1 : WEB_OK;
    // Sending is shut down before closing; bytes read ahead belong to this socket and are dropped
    // with it.
    pnet::shutdownSocket(context->socket, pnet::SHUTDOWN_SEND);
    pnet::closeSocket(context->socket);
    context->socket = pnet::INVALID_SOCKET_ID;
    webDropAhead(context);
    return result;
}

int webSendRequest(WebContextHandle handle, const char* url, const void* body, uint32 bodyLength, int bodyComplete,
                   uint32 timeoutSeconds, uint16 localPort)
{
    if (handle == nullptr)
    {
        return WEB_NO_CONTEXT;
    }
    WebRequestContext* context = handle;
    // The deadline counts from here: URL parsing, connecting, sending and the reads that follow
    // share one time-out.
    context->startSeconds = webNowSeconds();
    context->timeoutSeconds = timeoutSeconds != 0 ? timeoutSeconds : DEFAULT_TIMEOUT_SECONDS;
    context->localPort = localPort;
    resetForRequest(context);
    const bool post = context->verb == WEB_VERB_POST;
    // The body is sent only for a POST whose body is complete; for a GET the body passed is
    // ignored.
    const bool wholeBody = post && bodyComplete == 1;
    context->body = wholeBody ? static_cast<const unsigned char*>(body) : nullptr;
    context->bodyLength = wholeBody ? bodyLength : 0;
    context->bodyComplete = bodyComplete;

    int result = webParseUrl(context, url);
    if (result != WEB_OK)
    {
        return result;
    }
    const char* portColon = static_cast<const char*>(std::memchr(context->hostPart, ':', context->hostPartLength));
    const uint32 hostLength =
        portColon != nullptr ? static_cast<uint32>(portColon - context->hostPart) : context->hostPartLength;
    result = webAddHeader(context, "Host", 4, context->hostPart, hostLength);
    // A POST whose body is not complete needs the chunked option; without it the request stops
    // here, before any connect.
    if (result == WEB_OK && post && bodyComplete == 0)
    {
        if ((context->options & WEB_OPTION_CHUNKED_POST) == 0)
        {
            return WEB_POST_NEEDS_CHUNKED;
        }
        result = addHeaderText(context, "Transfer-Encoding", "chunked");
    }
    if (result == WEB_OK)
    {
        result = addHeaderText(context, "User-Agent", USER_AGENT);
    }
    if (result == WEB_OK && (context->options & WEB_OPTION_KEEP_ALIVE) != 0)
    {
        result = addHeaderText(context, (context->options & WEB_OPTION_PROXY) != 0 ? "Proxy-Connection" : "Connection",
                               "Keep-Alive");
    }
    if (result == WEB_OK && wholeBody)
    {
        // Decimal digits of the length, built backwards and then reversed: 1234 gives "4321", then
        // "1234" with 4 digits; a uint32 has at most 10, so 16 bytes suffice, and no NUL is needed
        // as the length is passed.
        char number[16];
        uint32 digits = 0;
        uint32 value = bodyLength;
        char reversed[16];
        do
        {
            reversed[digits++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        for (uint32 i = 0; i < digits; ++i)
        {
            number[i] = reversed[digits - 1 - i];
        }
        result = webAddHeader(context, "Content-Length", 14, number, digits);
    }
    if (result == WEB_OK && (context->options & WEB_OPTION_NO_CACHE) != 0)
    {
        result = addHeaderText(context, "Cache-Control", "no-cache");
    }
    if (result != WEB_OK)
    {
        return result;
    }
    if (webIsTimedOut(context))
    {
        return WEB_TIMED_OUT;
    }
    // An open socket is reused only while the context is marked alive; otherwise any old socket is
    // closed and a new connection made.
    if (context->alive == 0 || context->socket == pnet::INVALID_SOCKET_ID)
    {
        if (context->socket != pnet::INVALID_SOCKET_ID)
        {
            webCloseSocket(context);
        }
        result = webConnect(context);
        if (result != WEB_OK)
        {
            return result;
        }
    }
    if (context->scheme != WEB_AUTH_NONE || context->proxyCredentials != 0)
    {
        result = exchangeAuthentication(context, timeoutSeconds, wholeBody);
    }
    else
    {
        result = webSendHeaders(context);
    }
    if (result != WEB_OK)
    {
        return result;
    }
    // With authentication the body already went with the first pass, so it is sent again after the
    // authorized header.
    return wholeBody ? sendBody(context) : WEB_OK;
}

int webSendBytes(WebRequestContext* context, const void* data, uint32* length)
{
    // Only writes for the context whose header is being collected on this thread are collected;
    // any other context sends at once.
    if (tCollector != nullptr && tCollector->context == context)
    {
        return collect(*tCollector, static_cast<const char*>(data), *length);
    }
    return sendWhole(context, static_cast<const char*>(data), length);
}

int webReceiveBytes(WebRequestContext* context, void* buffer, uint32* size)
{
    // Bytes read ahead are served first, and one call never mixes them with socket bytes: 10 ahead
    // and a size of 100 return 10.
    if (context->aheadLength == 0)
    {
        return webReceiveFromSocket(context, buffer, size);
    }
    const uint32 piece = *size < context->aheadLength ? *size : context->aheadLength;
    std::memcpy(buffer, context->ahead + context->aheadStart, piece);
    context->aheadStart += piece;
    context->aheadLength -= piece;
    *size = piece;
    return WEB_OK;
}

bool webIsTimedOut(const WebRequestContext* context)
{
    const uint64 now = webNowSeconds();
    // The deadline itself counts as passed: started at 100 with 30 seconds, the time-out holds
    // from 130.
    return now - context->startSeconds >= context->timeoutSeconds;
}

uint64 webNowSeconds()
{
    // The 64-bit clock: the 32-bit tick / 1000 wraps into a false time-out after 49.7 days.
    return platform::time::getTickCount64() / 1000u;
}

int webAttachSocket(WebContextHandle handle, platform::net::SocketId socket)
{
    if (handle == nullptr)
    {
        return WEB_NO_CONTEXT;
    }
    // A different socket in place is closed first; attaching the same socket again keeps it open.
    if (handle->socket != pnet::INVALID_SOCKET_ID && handle->socket != socket)
    {
        webCloseSocket(handle);
    }
    handle->socket = socket;
    webDropAhead(handle);
    // The clock restarts at the attach, so the deadline counts from here.
    handle->startSeconds = webNowSeconds();
    handle->lastVerb = handle->verb;
    uint32 nonBlocking = 1;
    if (pnet::ioctlSocket(socket, pnet::IOCTL_FIONBIO, nonBlocking) != 0)
    {
        return WEB_NOT_NON_BLOCKING;
    }
    return WEB_OK;
}
} // namespace web
} // namespace net
} // namespace QELLIB
