#pragma once
// The library's own HTTP/1.1 client: plain functions over one request record, reached through an
// opaque handle. One request at a time per context, over a non-blocking IPv4 socket of the
// platform's socket stand-in, waiting in short slices until a time-out of whole seconds. No
// threads, locks or callbacks; nothing here prints, logs or throws. Not exported: the download of
// qelWebUtils is its only caller in the library, and tests link these objects directly.
//
// Calling order: webOpenContext; optionally webSetVerb, webSetAuthScheme with webSetCredentials,
// webSetProxy; webSendRequest; webReceiveResponse; webReadData until 1000 or an error;
// webCloseContext. The sockets must be started (webStartSockets(1)) before webSendRequest.

#include "qelTypes.h"

#include "qelPlatformNet.h"

namespace QELLIB
{
namespace net
{
namespace web
{
// Result codes, the same in every operation.
enum WebResult : int
{
    WEB_OK = 0,
    WEB_NO_CONTEXT = 2,       // the handle is 0
    WEB_NO_HEADER_ROOM = 3,   // the 1024-byte header buffer is full
    WEB_NO_SOCKET = 4,        // no socket could be created (also: closing without a socket)
    WEB_NOT_NON_BLOCKING = 5, // the socket cannot be made non-blocking
    WEB_CONNECT_FAILED = 7,   // the connection cannot be started, or the name not resolved
    WEB_TIMED_OUT = 8,
    WEB_RECEIVE_FAILED = 9,
    WEB_SEND_FAILED = 10,
    WEB_HEADER_INCOMPLETE = 11, // the response header block cannot be read completely
    WEB_HEADER_NOT_FOUND = 12,  // internal to header look-ups
    WEB_HEADER_NAME_TOO_LONG = 13,
    WEB_POST_NEEDS_CHUNKED = 14, // a POST without a complete body needs WEB_OPTION_CHUNKED_POST
    WEB_CHUNK_LINE_TOO_LONG = 15,
    WEB_VERB_NOT_SUPPORTED = 18,
    WEB_ARGUMENT_TOO_LONG = 19,
    WEB_NO_RESPONSE_HEADERS = 20,
    WEB_CHUNK_SIZE_UNREADABLE = 21,
    WEB_BAD_URL = 22,
    WEB_BAD_RESPONSE = 23, // no "http" at the start, a required header missing, a bad length
    WEB_AUTH_BAD_SCHEME = 25,
    WEB_AUTH_SCHEME_MISMATCH = 26,
    WEB_AUTH_DIGEST_PARAMETER_MISSING = 27,
    WEB_AUTH_DIGEST_ALGORITHM = 28,
    WEB_BIND_FAILED = 29,
    WEB_SECURE_CHANNEL_FAILED = 30,
    WEB_AUTH_NEGOTIATE = 64,
    WEB_END_OF_DATA = 1000 // the body is complete, or the peer closed
};

// Option flags of a context.
constexpr uint32 WEB_OPTION_KEEP_ALIVE = 0x1;     // ask for a persistent connection
constexpr uint32 WEB_OPTION_CHUNKED_POST = 0x2;   // a POST may announce a chunked body
constexpr uint32 WEB_OPTION_NO_CACHE = 0x4;       // send "Cache-Control: no-cache"
constexpr uint32 WEB_OPTION_SECURE = 0x10;        // a secure channel is required ("https")
constexpr uint32 WEB_OPTION_EXPLICIT_PORT = 0x20; // the URL names its port
constexpr uint32 WEB_OPTION_HTTPS = 0x40;         // the scheme is "https"
constexpr uint32 WEB_OPTION_PROXY = 0x80;         // requests go through a proxy
constexpr uint32 WEB_OPTION_CHUNKED = 0x100;      // the current response is chunked

// Verbs.
constexpr int WEB_VERB_GET = 0;
constexpr int WEB_VERB_HEAD = 1; // recognised, not supported
constexpr int WEB_VERB_POST = 2;

// Authentication schemes.
constexpr int WEB_AUTH_NONE = 0;
constexpr int WEB_AUTH_BASIC = 1;
constexpr int WEB_AUTH_DIGEST = 2;
constexpr int WEB_AUTH_NEGOTIATE_SCHEME = 3;

constexpr uint32 WEB_HEADER_BUFFER_SIZE = 1024;
constexpr uint32 WEB_URL_SIZE = 513;       // 511 characters, a "/" that may be appended, the NUL
constexpr uint32 WEB_MAX_URL_LENGTH = 511; // a URL of 512 characters or more gives 19
constexpr uint32 WEB_CREDENTIAL_LENGTH = 15;
constexpr uint32 WEB_PROXY_HOST_LENGTH = 64;
constexpr uint32 WEB_READ_AHEAD_SIZE = 4096;
constexpr uint32 WEB_CHUNK_LINE_SIZE = 64; // a chunk-size line holds at most 63 bytes, its CR LF included

// One request and its response. Every text pointer points into url or headers.
struct WebRequestContext
{
    // URL parts, all within url.
    const char* protocol = nullptr;
    uint32 protocolLength = 0;
    const char* hostPart = nullptr; // between "://" and the next "/", port included
    uint32 hostPartLength = 0;
    const char* portText = nullptr; // the ":" of the port, when the URL names one
    uint32 portDigits = 0;
    const char* path = nullptr; // from the "/" that ends the host part to the end
    uint32 pathLength = 0;
    uint16 port = 80;
    char url[WEB_URL_SIZE] = {};

    // Header buffer: the outgoing lines from its start, the incoming block right behind them.
    char* headers = nullptr; // WEB_HEADER_BUFFER_SIZE bytes, owned
    uint32 outgoingLength = 0;
    char* incoming = nullptr; // within headers, behind the outgoing lines
    uint32 incomingLength = 0;

    int verb = WEB_VERB_GET;
    char verbText[16] = "GET";
    int lastVerb = WEB_VERB_GET; // the verb of the request last sent

    // Response.
    int status = 0;
    char version[16] = {};
    uint32 contentLength = 0;   // 0: none given
    int alive = 0;              // the server keeps the connection open
    bool declaredEmpty = false; // "Content-Length: 0", 204 or 304: the download is complete at once

    // The request's body, kept for the authentication exchange (sent again, hashed for auth-int).
    const unsigned char* body = nullptr;
    uint32 bodyLength = 0;
    int bodyComplete = 0;

    // Authentication.
    const char* challenge = nullptr; // within the incoming block: from the "\r\n" before the name
    uint32 challengeLength = 0;      // to the end of its line
    int demandedScheme = WEB_AUTH_NONE;
    int scheme = WEB_AUTH_NONE;
    char schemeText[16] = {}; // "basic", "digest", "negotiate", or empty
    char user[WEB_CREDENTIAL_LENGTH + 1] = {};
    char password[WEB_CREDENTIAL_LENGTH + 1] = {};

    // Proxy.
    char proxyHost[WEB_PROXY_HOST_LENGTH + 1] = {};
    uint16 proxyPort = 0;
    char proxyUser[WEB_CREDENTIAL_LENGTH + 1] = {};
    char proxyPassword[WEB_CREDENTIAL_LENGTH + 1] = {};
    int proxyCredentials = 0; // both proxy credentials given

    platform::net::SocketId socket = platform::net::INVALID_SOCKET_ID;
    uint16 localPort = 0; // bound before connecting; 0: none

    // Bytes the connection brought and nobody took yet (what followed the header block, what
    // followed a chunk-size line): every read serves them before asking the socket again.
    char ahead[WEB_READ_AHEAD_SIZE] = {};
    uint32 aheadStart = 0;
    uint32 aheadLength = 0;

    // Body counters.
    uint32 bodyReceived = 0;
    uint32 chunkSize = 0;
    uint32 chunkRemaining = 0;
    // Bytes of the CR LF behind the current chunk's data still to come.
    uint32 chunkBreakDue = 0;
    // The chunk-size line read so far: a read may end mid-line.
    char chunkLine[WEB_CHUNK_LINE_SIZE] = {};
    uint32 chunkLineLength = 0;
    bool lastChunk = false; // the chunk of size 0 ended the body

    // Timing, in whole seconds of the 64-bit monotonic millisecond clock / 1000.
    uint64 startSeconds = 0;
    uint32 timeoutSeconds = 30;

    uint32 options = 0;
    int headersReceived = 0; // a response header block has been read and parsed
};

// Opaque to callers; 0 means no context.
typedef WebRequestContext* WebContextHandle;

// Request side.
int webStartSockets(int start); // start: WSAStartup(0x0201) and its result; else WSACleanup, 0
WebContextHandle webOpenContext(uint32 options);
int webCloseContext(WebContextHandle* handle);
int webSetVerb(WebContextHandle handle, int verb);
int webSetProxy(WebContextHandle handle, const char* host, uint16 port, const char* user, const char* password);
int webSendRequest(WebContextHandle handle, const char* url, const void* body, uint32 bodyLength, int bodyComplete,
                   uint32 timeoutSeconds, uint16 localPort);
int webParseUrl(WebRequestContext* context, const char* url);
int webAddHeader(WebRequestContext* context, const char* name, uint32 nameLength, const char* value,
                 uint32 valueLength);
int webSendHeaders(WebRequestContext* context);
int webConnect(WebRequestContext* context);
int webCloseSocket(WebRequestContext* context); // 4 without a socket
int webSendBytes(WebRequestContext* context, const void* data, uint32* length);
// Serves bytes already taken from the connection first; otherwise one receive from the socket.
int webReceiveBytes(WebRequestContext* context, void* buffer, uint32* size);
bool webIsTimedOut(const WebRequestContext* context);
uint64 webNowSeconds(); // the clock the time-outs count
// Test and fuzz seam: the context takes this connected socket as its own (closing any it had), as
// if a request had been sent on it; the clock restarts.
int webAttachSocket(WebContextHandle handle, platform::net::SocketId socket);

// Response side.
int webReceiveResponse(WebContextHandle handle, uint32 timeoutSeconds);
int webReadData(WebContextHandle handle, void* buffer, uint32 size, uint32 timeoutSeconds, uint32* received);
int webReadHeaderBlock(WebRequestContext* context);
int webParseResponseHeaders(WebRequestContext* context);
// The header's extent in the incoming block, from the "\r\n" before its name to the end of its line
// (searching from *start when it is not null, so that several headers of one name can be walked).
int webFindHeader(const WebRequestContext* context, const char* name, const char** start, uint32* length);
// The next chunk-size line, behind the CR LF that ends the previous chunk's data: 0 (also when the
// connection ended first: no new size then), 15 for a line of 64 bytes or more, 21 for anything but
// hexadecimal digits (an extension after ';' is allowed and ignored) or a chunk not ended by CR LF.
int webReadChunkSize(WebRequestContext* context);
} // namespace web
} // namespace net
} // namespace QELLIB
