// Response side of the library's HTTP/1.1 client: the header block, the headers the client acts
// on, and the body up to a Content-Length, in chunks or until the peer closes. Every search is
// bounded by the block's length: a full header buffer has no terminator.
#include "qelPlatformNet.h"

#include "internal/qelAscii.h"
#include "internal/qelWebContext.h"
#include "internal/qelWebTransport.h"

#include <cstring>

namespace QELLIB
{
namespace net
{
namespace web
{
namespace
{
constexpr uint32 DEFAULT_TIMEOUT_SECONDS = 30;
constexpr uint32 MAX_VALUE_LENGTH = 512;
constexpr uint32 MAX_HEADER_NAME_LENGTH = 1021;

// A header's value: the text behind its ":" to the end of its line without spaces (tabs count as
// spaces). False when the header is absent or its value is longer than 512 characters.
bool headerValue(const WebRequestContext* context, const char* name, char (&value)[MAX_VALUE_LENGTH + 1],
                 uint32& length, const char** from = nullptr)
{
    const char* start = from != nullptr ? *from : nullptr;
    uint32 extent = 0;
    if (webFindHeader(context, name, &start, &extent) != WEB_OK)
    {
        return false;
    }
    if (from != nullptr)
    {
        *from = start + extent;
    }
    const char* end = start + extent;
    const char* p = static_cast<const char*>(std::memchr(start + 2, ':', static_cast<size_t>(end - start - 2)));
    length = 0;
    for (++p; p < end; ++p)
    {
        if (ascii::isBlank(*p))
        {
            continue;
        }
        if (length == MAX_VALUE_LENGTH)
        {
            return false;
        }
        value[length++] = *p;
    }
    value[length] = '\0';
    return true;
}

// The challenge's first token: its scheme ('Digest realm="Basic area"' is Digest).
bool firstTokenIs(const char* header, uint32 extent, const char* scheme)
{
    const char* end = header + extent;
    const char* p = static_cast<const char*>(std::memchr(header + 2, ':', static_cast<size_t>(extent - 2)));
    for (++p; p < end && ascii::isBlank(*p); ++p)
    {
    }
    const char* token = p;
    for (; p < end && !ascii::isBlank(*p) && *p != ','; ++p)
    {
    }
    return ascii::equalsIgnoreCase(token, static_cast<uint32>(p - token), scheme);
}

// The first "www-authenticate" header whose scheme is the configured one (any, when none is).
int selectChallenge(WebRequestContext* context)
{
    const char* start = nullptr;
    uint32 extent = 0;
    bool any = false;
    while (webFindHeader(context, "www-authenticate", &start, &extent) == WEB_OK)
    {
        any = true;
        if (context->schemeText[0] == '\0' || firstTokenIs(start, extent, context->schemeText))
        {
            context->challenge = start;
            context->challengeLength = extent;
            return WEB_OK;
        }
        start += extent;
    }
    return any ? WEB_AUTH_SCHEME_MISMATCH : WEB_BAD_RESPONSE;
}

// The size of a whole chunk-size line (its CR LF included): hexadecimal digits that fit 32 bits,
// optional blanks, then nothing or an extension after ';', which is ignored. Anything else (a
// sign, "0x", a control byte) is no size.
bool parseChunkSize(const char* line, uint32 length, uint32& size)
{
    const uint32 end = length - 2;
    uint64 number = 0;
    uint32 i = 0;
    for (int digit = 0; i < end && (digit = ascii::hexValue(line[i])) >= 0; ++i)
    {
        number = number * 16 + static_cast<uint32>(digit);
        if (number > 0xFFFFFFFFull)
        {
            return false;
        }
    }
    if (i == 0)
    {
        return false;
    }
    while (i < end && ascii::isBlank(line[i]))
    {
        ++i;
    }
    if (i < end && line[i] != ';')
    {
        return false;
    }
    for (; i < end; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F)
        {
            return false;
        }
    }
    size = static_cast<uint32>(number);
    return true;
}

// Reads the CR LF behind the previous chunk's data and the next chunk-size line from the bytes kept
// ahead, receiving more only when they run out. got tells whether a size was read: a connection
// that ends or stays silent first is no error here (the body read that follows reports it), and
// what was read of the line waits in the context for the next call.
int readChunkLine(WebRequestContext* context, bool& got)
{
    got = false;
    for (;;)
    {
        if (webFillAhead(context) != WEB_OK)
        {
            return WEB_OK;
        }
        const char* bytes = context->ahead + context->aheadStart;
        const uint32 available = context->aheadLength;
        uint32 used = 0;
        while (context->chunkBreakDue > 0 && used < available)
        {
            const char expected = context->chunkBreakDue == 2 ? '\r' : '\n';
            if (bytes[used++] != expected)
            {
                return WEB_CHUNK_SIZE_UNREADABLE;
            }
            --context->chunkBreakDue;
        }
        bool ended = false;
        int result = WEB_OK;
        while (context->chunkBreakDue == 0 && used < available)
        {
            char* line = context->chunkLine;
            uint32& stored = context->chunkLineLength;
            line[stored++] = bytes[used++];
            if (stored >= 2 && line[stored - 2] == '\r' && line[stored - 1] == '\n')
            {
                ended = true;
                break;
            }
            if (stored >= WEB_CHUNK_LINE_SIZE - 1)
            {
                stored = 0;
                result = WEB_CHUNK_LINE_TOO_LONG;
                break;
            }
        }
        context->aheadStart += used;
        context->aheadLength -= used;
        if (result != WEB_OK)
        {
            return result;
        }
        if (ended)
        {
            uint32 size = 0;
            const bool valid = parseChunkSize(context->chunkLine, context->chunkLineLength, size);
            context->chunkLineLength = 0;
            if (!valid)
            {
                return WEB_CHUNK_SIZE_UNREADABLE;
            }
            context->chunkSize = size;
            context->chunkRemaining = size;
            got = true;
            return WEB_OK;
        }
    }
}

// The status: exactly three digits, then a space or the end of the line.
bool parseStatus(const char* block, uint32 length, uint32 at, int& status)
{
    if (length - at < 4 || !ascii::isDigit(block[at]) || !ascii::isDigit(block[at + 1]) ||
        !ascii::isDigit(block[at + 2]) || (block[at + 3] != ' ' && block[at + 3] != '\r'))
    {
        return false;
    }
    status = (block[at] - '0') * 100 + (block[at + 1] - '0') * 10 + (block[at + 2] - '0');
    return true;
}

// Every Content-Length header: decimal digits within 32 bits, all of one value. False refuses the
// response: two lengths leave the body's end in doubt.
bool readContentLength(const WebRequestContext* context, bool& given, uint32& length)
{
    given = false;
    length = 0;
    const char* start = nullptr;
    uint32 extent = 0;
    while (webFindHeader(context, "content-length", &start, &extent) == WEB_OK)
    {
        const char* end = start + extent;
        const char* p = static_cast<const char*>(std::memchr(start + 2, ':', static_cast<size_t>(extent - 2))) + 1;
        uint64 number = 0;
        uint32 digits = 0;
        for (; p < end; ++p)
        {
            if (ascii::isBlank(*p))
            {
                continue;
            }
            if (!ascii::isDigit(*p))
            {
                return false;
            }
            number = number * 10 + static_cast<uint32>(*p - '0');
            if (number > 0xFFFFFFFFull)
            {
                return false;
            }
            ++digits;
        }
        if (digits == 0 || (given && number != length))
        {
            return false;
        }
        given = true;
        length = static_cast<uint32>(number);
        start = end;
    }
    return true;
}

// The Transfer-Encoding headers: none, or exactly one whose value is "chunked" (any case, blanks
// around it). False refuses the response: another coding, a list, a folded line or a second header
// would leave the body's bytes or its end in doubt.
bool readTransferCoding(const WebRequestContext* context, bool& chunked)
{
    chunked = false;
    const char* start = nullptr;
    uint32 extent = 0;
    if (webFindHeader(context, "transfer-encoding", &start, &extent) != WEB_OK)
    {
        return true;
    }
    const char* end = start + extent;
    const char* p = static_cast<const char*>(std::memchr(start + 2, ':', static_cast<size_t>(extent - 2))) + 1;
    const char* last = end;
    while (p < last && ascii::isBlank(*p))
    {
        ++p;
    }
    while (last > p && ascii::isBlank(last[-1]))
    {
        --last;
    }
    if (!ascii::equalsIgnoreCase(p, static_cast<uint32>(last - p), "chunked"))
    {
        return false;
    }
    // A line starting with a blank continues the value: "chunked" would not be all of it.
    const char* blockEnd = context->incoming + context->incomingLength;
    if (blockEnd - end >= 3 && ascii::isBlank(end[2]))
    {
        return false;
    }
    start = end;
    if (webFindHeader(context, "transfer-encoding", &start, &extent) == WEB_OK)
    {
        return false;
    }
    chunked = true;
    return true;
}
} // namespace

int webReceiveResponse(WebContextHandle handle, uint32 timeoutSeconds)
{
    if (handle == nullptr)
    {
        return WEB_NO_CONTEXT;
    }
    WebRequestContext* context = handle;
    if (timeoutSeconds != 0)
    {
        context->timeoutSeconds = timeoutSeconds;
    }
    do
    {
        context->incoming = context->headers + context->outgoingLength;
        std::memset(context->incoming, 0, WEB_HEADER_BUFFER_SIZE - context->outgoingLength);
        context->incomingLength = 0;
        context->challenge = nullptr;
        context->challengeLength = 0;
        context->bodyReceived = 0;
        context->chunkSize = 0;
        context->chunkRemaining = 0;
        context->chunkBreakDue = 0;
        context->chunkLineLength = 0;
        context->lastChunk = false;
        context->declaredEmpty = false;
        context->startSeconds = webNowSeconds();
        int result = webReadHeaderBlock(context);
        if (result == WEB_OK)
        {
            result = webParseResponseHeaders(context);
        }
        if (result != WEB_OK)
        {
            return result;
        }
    } while (context->status == 100);
    context->headersReceived = 1;
    return WEB_OK;
}

int webReadHeaderBlock(WebRequestContext* context)
{
    // Whatever the connection brings is taken in whole; bytes behind the block's end stay ahead
    // for the body (or the next block, behind a 100 Continue).
    for (;;)
    {
        const uint32 used = context->outgoingLength + context->incomingLength;
        if (used + 1 > WEB_HEADER_BUFFER_SIZE)
        {
            return WEB_NO_HEADER_ROOM;
        }
        if (webFillAhead(context) != WEB_OK)
        {
            return WEB_HEADER_INCOMPLETE;
        }
        const uint32 room = WEB_HEADER_BUFFER_SIZE - used;
        uint32 take = context->aheadLength < room ? context->aheadLength : room;
        char* block = context->incoming;
        std::memcpy(block + context->incomingLength, context->ahead + context->aheadStart, take);
        // The end may straddle two receives: the search starts up to three bytes back.
        const uint32 from = context->incomingLength > 3 ? context->incomingLength - 3 : 0;
        const uint32 to = context->incomingLength + take;
        bool complete = false;
        for (uint32 i = from; i + 4 <= to; ++i)
        {
            if (block[i] == '\r' && block[i + 1] == '\n' && block[i + 2] == '\r' && block[i + 3] == '\n')
            {
                const uint32 blockEnd = i + 4;
                std::memset(block + blockEnd, 0, to - blockEnd);
                take = blockEnd - context->incomingLength;
                complete = true;
                break;
            }
        }
        context->incomingLength += take;
        context->aheadStart += take;
        context->aheadLength -= take;
        if (complete)
        {
            return WEB_OK;
        }
    }
}

int webFindHeader(const WebRequestContext* context, const char* name, const char** start, uint32* length)
{
    const uint32 nameLength = static_cast<uint32>(strnlen(name, MAX_HEADER_NAME_LENGTH + 1));
    if (nameLength > MAX_HEADER_NAME_LENGTH)
    {
        return WEB_HEADER_NAME_TOO_LONG;
    }
    const char* block = context->incoming;
    const char* blockEnd = block + context->incomingLength;
    const char* from = block;
    if (start != nullptr && *start != nullptr && *start >= block && *start <= blockEnd)
    {
        from = *start;
    }
    const uint32 needle = nameLength + 3; // "\r\n", the name, ":"
    for (const char* p = from; static_cast<uint32>(blockEnd - p) >= needle; ++p)
    {
        if (p[0] != '\r' || p[1] != '\n' || p[needle - 1] != ':')
        {
            continue;
        }
        if (!ascii::equalsIgnoreCase(p + 2, nameLength, name))
        {
            continue;
        }
        const char* lineEnd = p + needle;
        while (lineEnd < blockEnd && !(lineEnd[0] == '\r' && lineEnd + 1 < blockEnd && lineEnd[1] == '\n'))
        {
            ++lineEnd;
        }
        if (start != nullptr)
        {
            *start = p;
        }
        if (length != nullptr)
        {
            *length = static_cast<uint32>(lineEnd - p);
        }
        return WEB_OK;
    }
    return WEB_HEADER_NOT_FOUND;
}

int webParseResponseHeaders(WebRequestContext* context)
{
    const char* block = context->incoming;
    const uint32 length = context->incomingLength;
    if (length < 4 || !ascii::equalsIgnoreCase(block, 4, "http"))
    {
        return WEB_BAD_RESPONSE;
    }
    uint32 p = 0;
    uint32 versionLength = 0;
    for (; p < length && block[p] != ' ' && block[p] != '\r' && block[p] != '\n'; ++p)
    {
        if (versionLength < sizeof(context->version) - 1)
        {
            context->version[versionLength++] = block[p];
        }
    }
    context->version[versionLength] = '\0';
    if (p < length && block[p] == ' ')
    {
        ++p;
    }
    int status = 0;
    if (!parseStatus(block, length, p, status))
    {
        return WEB_BAD_RESPONSE;
    }
    context->status = status;

    char value[MAX_VALUE_LENGTH + 1];
    uint32 valueLength = 0;
    bool chunked = false;
    if (!readTransferCoding(context, chunked))
    {
        return WEB_BAD_RESPONSE;
    }
    context->options &= ~WEB_OPTION_CHUNKED;
    if (chunked)
    {
        context->options |= WEB_OPTION_CHUNKED;
    }
    // A length beside chunked coding, or two different lengths, leave the body's end in doubt.
    bool lengthGiven = false;
    uint32 length32 = 0;
    if (!readContentLength(context, lengthGiven, length32) || (chunked && lengthGiven))
    {
        return WEB_BAD_RESPONSE;
    }
    context->contentLength = length32;
    context->declaredEmpty = lengthGiven && length32 == 0;
    if (context->status == 204 || context->status == 304)
    {
        context->declaredEmpty = true;
    }

    // HTTP/1.0 closes unless it says otherwise; later versions keep the connection.
    context->alive = ascii::equalsIgnoreCase(context->version, versionLength, "http/1.0") ? 0 : 1;
    const char* connection = "connection";
    if (webFindHeader(context, connection, nullptr, nullptr) != WEB_OK)
    {
        connection = "proxy-connection";
    }
    if (headerValue(context, connection, value, valueLength) && valueLength > 0)
    {
        context->alive = ascii::equalsIgnoreCase(value, valueLength, "keep-alive") ? 1 : 0;
    }

    if (context->status == 401)
    {
        const int result = selectChallenge(context);
        if (result != WEB_OK)
        {
            return result;
        }
    }
    else if (context->status == 407)
    {
        const char* start = nullptr;
        uint32 extent = 0;
        if (webFindHeader(context, "proxy-authenticate", &start, &extent) != WEB_OK)
        {
            return WEB_BAD_RESPONSE;
        }
        context->challenge = start;
        context->challengeLength = extent;
    }
    else if (context->status == 301 || context->status == 302)
    {
        if (webFindHeader(context, "location", nullptr, nullptr) != WEB_OK)
        {
            return WEB_BAD_RESPONSE;
        }
    }
    return WEB_OK;
}

int webReadChunkSize(WebRequestContext* context)
{
    bool got = false;
    return readChunkLine(context, got);
}

int webReadData(WebContextHandle handle, void* buffer, uint32 size, uint32 timeoutSeconds, uint32* received)
{
    if (handle == nullptr)
    {
        return WEB_NO_CONTEXT;
    }
    if (buffer == nullptr || received == nullptr || size < 2)
    {
        return WEB_ARGUMENT_TOO_LONG;
    }
    WebRequestContext* context = handle;
    context->startSeconds = webNowSeconds();
    context->timeoutSeconds = timeoutSeconds != 0 ? timeoutSeconds : DEFAULT_TIMEOUT_SECONDS;
    char* out = static_cast<char*>(buffer);
    uint32 room = size - 1;
    out[0] = '\0';
    *received = 0;
    if (context->headersReceived == 0)
    {
        return WEB_NO_RESPONSE_HEADERS;
    }
    const bool chunked = (context->options & WEB_OPTION_CHUNKED) != 0;
    if (chunked)
    {
        if (context->chunkRemaining == 0)
        {
            bool got = false;
            if (readChunkLine(context, got) != WEB_OK)
            {
                // A malformed line or a chunk not closed by CR LF: the body cannot be trusted.
                return WEB_CHUNK_SIZE_UNREADABLE;
            }
            if (got && context->chunkSize == 0)
            {
                context->lastChunk = true;
                return WEB_END_OF_DATA;
            }
        }
        if (context->chunkRemaining < room)
        {
            room = context->chunkRemaining;
        }
    }
    else if (context->contentLength != 0)
    {
        const uint32 left =
            context->bodyReceived < context->contentLength ? context->contentLength - context->bodyReceived : 0;
        if (left < room)
        {
            room = left;
        }
    }
    uint32 got = room;
    const int result = webReceiveBytes(context, out, &got);
    out[got] = '\0';
    *received = got;
    if (result != WEB_OK)
    {
        return result;
    }
    context->bodyReceived += got;
    if (chunked)
    {
        context->chunkRemaining -= got;
        if (context->chunkRemaining == 0)
        {
            context->chunkBreakDue = 2;
        }
    }
    else if (context->contentLength != 0 && context->bodyReceived >= context->contentLength)
    {
        return WEB_END_OF_DATA;
    }
    return WEB_OK;
}
} // namespace web
} // namespace net
} // namespace QELLIB
