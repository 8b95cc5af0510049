#include "qelWebDownload.h"

#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "qelPlatformFsItems.h"
#include "qelPlatformTime.h"
#include "qelWebContext.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

namespace QELLIB
{
namespace net
{
namespace web
{
namespace
{
constexpr uint32 READ_BUFFER_SIZE = 8192; // pieces of at most 8191 bytes: the client keeps one for a NUL
constexpr uint32 WRITE_BATCH_SIZE = 64 * 1024;
constexpr uint32 HEADER_TIMEOUT_SECONDS = 3;
constexpr uint32 DEFAULT_TIMEOUT = 0; // the client's 30 seconds
constexpr int SOCKETS_VERSION_START = 1;
constexpr int SOCKETS_CLEANUP = 0;
constexpr uint32 TEMPORARY_NAME_TRIES = 100;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

char toUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isOptionLetter(char c)
{
    c = toUpper(c);
    return c == 'H' || c == 'R' || c == 'C' || c == 'A' || c == 'V';
}

// Whether an option starts here: "/" and its letter, then ':' (a valued option), a blank or the end.
bool startsOption(const char* text)
{
    return text[0] == '/' && isOptionLetter(text[1]) && (text[2] == ':' || text[2] == '\0' || isBlank(text[2]));
}

// A value runs to the blank before the next option (so a URL may hold blanks) or to the end;
// blanks before that option are not part of it.
const char* valueEnd(const char* value)
{
    const char* end = value;
    while (*end != '\0')
    {
        if (isBlank(*end))
        {
            const char* next = end;
            while (isBlank(*next))
            {
                ++next;
            }
            if (*next == '\0' || startsOption(next))
            {
                return end;
            }
            end = next;
            continue;
        }
        ++end;
    }
    return end;
}

// Copies the value into a field of WEB_OPTION_TEXT_SIZE bytes; false when it does not fit.
bool copyField(char* field, const char* value, size_t length)
{
    if (length >= WEB_OPTION_TEXT_SIZE)
    {
        return false;
    }
    std::memcpy(field, value, length);
    field[length] = '\0';
    return true;
}

// "host:port", the port decimal 0 to 65535; the host alone when no ':' follows it.
bool parseProxy(const char* value, size_t length, WebClientOptions* options)
{
    const char* colon = static_cast<const char*>(std::memchr(value, ':', length));
    const size_t hostLength = colon != nullptr ? static_cast<size_t>(colon - value) : length;
    if (!copyField(options->proxyHost, value, hostLength))
    {
        return false;
    }
    if (colon != nullptr)
    {
        const char* digits = colon + 1;
        const char* end = value + length;
        if (digits == end)
        {
            return false;
        }
        uint32 port = 0;
        for (const char* c = digits; c < end; ++c)
        {
            if (*c < '0' || *c > '9')
            {
                return false;
            }
            port = port * 10 + static_cast<uint32>(*c - '0');
            if (port > 0xFFFF)
            {
                return false;
            }
        }
        options->proxyPort = static_cast<uint16>(port);
    }
    options->useProxy = 1;
    return true;
}

// "user@password", split at the first '@'; a user without '@' has no password.
bool parseCredentials(const char* value, size_t length, WebClientOptions* options)
{
    const char* at = static_cast<const char*>(std::memchr(value, '@', length));
    if (at == nullptr)
    {
        return copyField(options->user, value, length) && copyField(options->password, "", 0);
    }
    const size_t userLength = static_cast<size_t>(at - value);
    return copyField(options->user, value, userLength) && copyField(options->password, at + 1, length - userLength - 1);
}

bool parseAuthType(const char* value, size_t length, WebClientOptions* options)
{
    if (length != 1)
    {
        return false;
    }
    const char type = toUpper(value[0]);
    if (type == 'B')
    {
        options->authType = 1;
        return true;
    }
    if (type == 'D')
    {
        options->authType = 2;
        return true;
    }
    return false;
}

// The temporary file beside the target, created exclusively; its name goes into path.
std::unique_ptr<platform::fs::StdFile> createBeside(const char* file, std::string& path)
{
    static std::atomic<uint32> gCounter{static_cast<uint32>(platform::time::getTickCount64())};
    std::unique_ptr<platform::fs::StdFile> stream;
    for (uint32 tries = 0; tries < TEMPORARY_NAME_TRIES && !stream; ++tries)
    {
        path = file;
        path += ".";
        path += std::to_string(gCounter.fetch_add(1, std::memory_order_relaxed) % 1000000u);
        path += ".part";
        stream = platform::fs::StdFile::open(path.c_str(), "wbx");
        if (!stream && platform::getLastError() != 17 /* EEXIST */)
        {
            break;
        }
    }
    return stream;
}

// Whether the target itself could be replaced: not a folder, not read-only (by its mode bits, so
// root answers as everybody else). A missing target is for the folder to decide.
bool targetReplaceable(const char* file)
{
    const uint32 attributes = platform::fs::getAttributes(file);
    if (attributes == platform::fs::INVALID_ATTRIBUTES)
    {
        return platform::getLastError() == 2 /* ENOENT */;
    }
    return (attributes & (platform::fs::ATTRIBUTE_DIRECTORY | platform::fs::ATTRIBUTE_READONLY)) == 0;
}

// Whether the body arrived whole: its last chunk, its declared length, an empty body declared as
// such, or (with neither a length nor chunks) the peer's close.
bool bodyComplete(const WebRequestContext* context, int lastRead)
{
    if (context->declaredEmpty || context->lastChunk)
    {
        return true;
    }
    if ((context->options & WEB_OPTION_CHUNKED) != 0)
    {
        return false;
    }
    if (context->contentLength > 0)
    {
        return context->bodyReceived == context->contentLength;
    }
    return lastRead == WEB_END_OF_DATA;
}

// Whether nothing more of the body is due: asking for more would wait for a close that need not come.
bool bodyEnded(const WebRequestContext* context)
{
    return context->declaredEmpty || context->lastChunk ||
           ((context->options & WEB_OPTION_CHUNKED) == 0 && context->contentLength > 0 &&
            context->bodyReceived >= context->contentLength);
}

// The request and the body into the open file: 1 when the whole body is there, else 0.
int fetchInto(const char* url, platform::fs::StdFile& stream)
{
    WebContextHandle context = webOpenContext(0);
    if (context == nullptr)
    {
        return 0;
    }
    int result = 0;
    if (webSetVerb(context, WEB_VERB_GET) == WEB_OK &&
        webSendRequest(context, url, nullptr, 0, 1, DEFAULT_TIMEOUT, 0) == WEB_OK &&
        webReceiveResponse(context, HEADER_TIMEOUT_SECONDS) == WEB_OK)
    {
        // Pieces are gathered so that the file sees few large writes.
        std::unique_ptr<char[]> batch(new char[WRITE_BATCH_SIZE + READ_BUFFER_SIZE]);
        uint32 filled = 0;
        int read = WEB_OK;
        bool written = true;
        while (read == WEB_OK && written && !bodyEnded(context))
        {
            uint32 received = 0;
            read = webReadData(context, batch.get() + filled, READ_BUFFER_SIZE, DEFAULT_TIMEOUT, &received);
            filled += received;
            if (filled >= WRITE_BATCH_SIZE)
            {
                written = stream.write(batch.get(), filled) == filled;
                filled = 0;
            }
        }
        written = written && (filled == 0 || stream.write(batch.get(), filled) == filled);
        result = written && bodyComplete(context, read) ? 1 : 0;
    }
    webCloseContext(&context);
    return result;
}
} // namespace

bool webParseArguments(const char* text, WebClientOptions* options)
{
    if (text == nullptr || options == nullptr)
    {
        return false;
    }
    *options = WebClientOptions{};
    const char* cursor = text;
    while (*cursor != '\0')
    {
        if (isBlank(*cursor))
        {
            ++cursor;
            continue;
        }
        if (!startsOption(cursor))
        {
            return false;
        }
        const char letter = toUpper(cursor[1]);
        const char* value = cursor[2] == ':' ? cursor + 3 : cursor + 2;
        const char* end = cursor[2] == ':' ? valueEnd(value) : value;
        const size_t length = static_cast<size_t>(end - value);
        bool fits = true;
        switch (letter)
        {
        case 'H':
            fits = copyField(options->url, value, length);
            break;
        case 'R':
            fits = parseProxy(value, length, options);
            break;
        case 'C':
            fits = parseCredentials(value, length, options);
            break;
        case 'A':
            fits = parseAuthType(value, length, options);
            break;
        default:
            fits = length == 0;
            options->verbose = 1;
            break;
        }
        if (!fits)
        {
            return false;
        }
        cursor = end;
    }
    if (options->url[0] == '\0')
    {
        webPrintUsage("Error: /H argument is missing");
        return false;
    }
    return true;
}

void webPrintUsage(const char* message)
{
    platform::fs::StdFile& out = platform::fs::StdFile::standardOutput();
    // Errors are ignored, as printf's.
    out.writeText("\nUsage: Pelvar [/H:Host name] [/R:Proxy host name (Host:Port)] \n\t[/C:Credentials "
                  "(User@Password)] [/A:Authentication type (b or d)]\n");
    out.writeText("For example:\n Pelvar /H:http://www.example.com:82/ /R:proxy.example.com:8080 "
                  "/C:tovan@plover /A:b\n [/V]");
    out.writeText("\tFetches the page of www.example.com on TCP port 82 through the proxy "
                  "proxy.example.com:8080 with basic authentication.\n\n");
    out.writeText(message != nullptr ? message : "");
    out.writeText("\n\n");
    out.flush();
}

int webDownloadToFile(const char* url, const char* file)
{
    if (url == nullptr || file == nullptr || file[0] == '\0')
    {
        return -1;
    }
    webStartSockets(SOCKETS_VERSION_START);
    static constexpr char OPTION[] = "/H:";
    const size_t urlLength = std::strlen(url);
    WebClientOptions options;
    char text[WEB_OPTION_TEXT_SIZE];
    bool parsed = false;
    if (sizeof(OPTION) - 1 + urlLength < WEB_OPTION_TEXT_SIZE)
    {
        std::memcpy(text, OPTION, sizeof(OPTION) - 1);
        std::memcpy(text + sizeof(OPTION) - 1, url, urlLength + 1);
        parsed = webParseArguments(text, &options);
    }
    std::string temporary;
    std::unique_ptr<platform::fs::StdFile> stream;
    if (parsed && targetReplaceable(file))
    {
        stream = createBeside(file, temporary);
    }
    if (!stream)
    {
        webStartSockets(SOCKETS_CLEANUP);
        return -1;
    }
    int result = fetchInto(options.url, *stream);
    if (!stream->close())
    {
        result = 0;
    }
    if (result == 1 && !platform::fs::replaceItem(temporary.c_str(), file))
    {
        result = 0;
    }
    if (result != 1)
    {
        platform::fs::removeFile(temporary.c_str());
    }
    webStartSockets(SOCKETS_CLEANUP);
    return result;
}
} // namespace web
} // namespace net
} // namespace QELLIB
