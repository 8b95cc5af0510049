// Response side of the library's HTTP/1.1 client: the header block, the headers the client acts
// on, and the body up to a Content-Length, in chunks or until the peer closes. Every search is
// bounded by the block's length: a full header buffer has no terminator.
#include "qelPlatformNet.h"

#include "internal/qelWebContext.h"
#include "internal/qelWebTransport.h"

#include <climits>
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
constexpr uint32 CHUNK_LINE_SIZE = 64;
constexpr uint32 MAX_CHUNK_DIGITS = 8;

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoreCase(const char* text, uint32 length, const char* word)
{
    uint32 i = 0;
    for (; i < length; ++i)
    {
        if (word[i] == '\0' || lowerAscii(text[i]) != lowerAscii(word[i]))
        {
            return false;
        }
    }
    return word[i] == '\0';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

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
        if (*p == ' ' || *p == '\t')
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
    for (++p; p < end && (*p == ' ' || *p == '\t'); ++p)
    {
    }
    const char* token = p;
    for (; p < end && *p != ' ' && *p != '\t' && *p != ','; ++p)
    {
    }
    return equalsIgnoreCase(token, static_cast<uint32>(p - token), scheme);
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

// Reads the next chunk-size line; got tells whether a size was read (a failed read is no error).
int readChunkLine(WebRequestContext* context, bool& got)
{
    got = false;
    char line[CHUNK_LINE_SIZE];
    uint32 stored = 0;
    uint32 taken = 0; // bytes of this line read, dropped ones included
    bool ended = false;
    while (!ended)
    {
        // Peek, then take exactly up to the line's end: the chunk's data stays for the body read.
        char window[CHUNK_LINE_SIZE];
        uint32 size = sizeof(window);
        if (webReceiveWithFlags(context, window, &size, platform::net::PEEK_FLAG) != WEB_OK || size == 0)
        {
            return WEB_OK;
        }
        uint32 used = 0;
        int result = WEB_OK;
        while (used < size)
        {
            const char c = window[used++];
            ++taken;
            // The line break behind the previous chunk's data.
            if ((taken == 1 && c == '\r') || (taken == 2 && c == '\n'))
            {
                continue;
            }
            line[stored++] = c;
            if (stored >= 2 && line[stored - 2] == '\r' && line[stored - 1] == '\n')
            {
                ended = true;
                break;
            }
            if (stored == CHUNK_LINE_SIZE - 1)
            {
                result = WEB_CHUNK_LINE_TOO_LONG;
                break;
            }
        }
        if (webConsumeBytes(context, used) != WEB_OK)
        {
            return WEB_OK;
        }
        if (result != WEB_OK)
        {
            return result;
        }
    }
    uint32 number = 0;
    uint32 digits = 0;
    for (uint32 i = 0; i < stored && digits < MAX_CHUNK_DIGITS; ++i)
    {
        char c = line[i];
        if (c == ';')
        {
            // A chunk extension: skipped to the line's end.
            break;
        }
        if (c >= 'a' && c <= 'z')
        {
            c = static_cast<char>(c - 'a' + 'A');
        }
        uint32 value;
        if (isDigit(c))
        {
            value = static_cast<uint32>(c - '0');
        }
        else if (c == 'X')
        {
            number = 0;
            digits = 0;
            continue;
        }
        else if (c >= 'A' && c <= 'Z')
        {
            value = static_cast<uint32>(c - 'A' + 10);
            if (value > 15)
            {
                value = 15;
            }
        }
        else
        {
            continue;
        }
        number = number * 16 + value;
        if (number != 0)
        {
            ++digits;
        }
    }
    context->chunkSize = number;
    context->chunkRemaining = number;
    got = true;
    return WEB_OK;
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
    for (;;)
    {
        const uint32 used = context->outgoingLength + context->incomingLength;
        if (used + 1 > WEB_HEADER_BUFFER_SIZE)
        {
            return WEB_NO_HEADER_ROOM;
        }
        // Peek what fits, then take exactly up to the block's end: the body stays on the socket.
        char* free = context->incoming + context->incomingLength;
        uint32 size = WEB_HEADER_BUFFER_SIZE - used;
        if (webReceiveWithFlags(context, free, &size, platform::net::PEEK_FLAG) != WEB_OK || size == 0)
        {
            std::memset(free, 0, WEB_HEADER_BUFFER_SIZE - used);
            return WEB_HEADER_INCOMPLETE;
        }
        uint32 take = size;
        bool complete = false;
        for (uint32 i = 0; i < size; ++i)
        {
            const uint32 end = context->incomingLength + i + 1;
            if (end >= 4 && std::memcmp(context->incoming + end - 4, "\r\n\r\n", 4) == 0)
            {
                take = i + 1;
                complete = true;
                break;
            }
        }
        std::memset(free + take, 0, size - take);
        if (webConsumeBytes(context, take) != WEB_OK)
        {
            return WEB_HEADER_INCOMPLETE;
        }
        context->incomingLength += take;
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
        uint32 i = 0;
        while (i < nameLength && lowerAscii(p[2 + i]) == lowerAscii(name[i]))
        {
            ++i;
        }
        if (i != nameLength)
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
    if (length < 4 || !equalsIgnoreCase(block, 4, "http"))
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
    // The status: atoi over the next token, clamped instead of overflowing.
    if (p < length && block[p] == ' ')
    {
        ++p;
    }
    bool negative = false;
    if (p < length && (block[p] == '-' || block[p] == '+'))
    {
        negative = block[p] == '-';
        ++p;
    }
    sint64 status = 0;
    for (uint32 digits = 0; p < length && digits < 512 && isDigit(block[p]); ++p, ++digits)
    {
        if (status <= INT_MAX)
        {
            status = status * 10 + (block[p] - '0');
        }
    }
    if (status > INT_MAX)
    {
        status = INT_MAX;
    }
    context->status = static_cast<int>(negative ? -status : status);

    char value[MAX_VALUE_LENGTH + 1];
    uint32 valueLength = 0;
    const bool chunked = headerValue(context, "transfer-encoding", value, valueLength) &&
                         equalsIgnoreCase(value, valueLength, "chunked");
    context->options &= ~WEB_OPTION_CHUNKED;
    if (chunked)
    {
        context->options |= WEB_OPTION_CHUNKED;
    }
    // Chunked coding overrides any Content-Length; a length beyond 32 bits is refused, never wrapped.
    context->contentLength = 0;
    context->declaredEmpty = false;
    if (!chunked && headerValue(context, "content-length", value, valueLength))
    {
        if (valueLength > 0 && value[0] == '-')
        {
            return WEB_BAD_RESPONSE;
        }
        uint64 number = 0;
        uint32 i = value[0] == '+' ? 1 : 0;
        const uint32 first = i;
        for (; i < valueLength && isDigit(value[i]); ++i)
        {
            number = number * 10 + static_cast<uint32>(value[i] - '0');
            if (number > 0xFFFFFFFFull)
            {
                return WEB_BAD_RESPONSE;
            }
        }
        context->contentLength = static_cast<uint32>(number);
        context->declaredEmpty = i > first && number == 0;
    }
    if (context->status == 204 || context->status == 304)
    {
        context->declaredEmpty = true;
    }

    // HTTP/1.0 closes unless it says otherwise; later versions keep the connection.
    context->alive = equalsIgnoreCase(context->version, versionLength, "http/1.0") ? 0 : 1;
    const char* connection = "connection";
    if (webFindHeader(context, connection, nullptr, nullptr) != WEB_OK)
    {
        connection = "proxy-connection";
    }
    if (headerValue(context, connection, value, valueLength) && valueLength > 0)
    {
        context->alive = equalsIgnoreCase(value, valueLength, "keep-alive") ? 1 : 0;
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
