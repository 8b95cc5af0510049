#include "qelWebDownload.h"

#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "qelPlatformFsItems.h"
#include "qelPlatformEnv.h"
#include "qelPlatformTime.h"
#include "qelWebContext.h"
#include "internal/qelAscii.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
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
// Of a body held in memory; the rest waits in a temporary file. Small: fresh memory costs a page
// fault per page, while the page cache takes the bytes cheaply and the kernel copies them on.
constexpr size_t MEMORY_LIMIT = size_t(1) << 20;
constexpr uint32 SPILL_NAME_TRIES = 100;
constexpr uint32 HEADER_TIMEOUT_SECONDS = 3;
constexpr uint32 DEFAULT_TIMEOUT = 0; // the client's 30 seconds
constexpr int SOCKETS_VERSION_START = 1;
constexpr int SOCKETS_CLEANUP = 0;

bool isOptionLetter(char c)
{
    c = ascii::toUpper(c);
    return c == 'H' || c == 'R' || c == 'C' || c == 'A' || c == 'V';
}

// Whether an option starts here: "/" and its letter, then ':' (a valued option), a blank or the end.
bool startsOption(const char* text)
{
    return text[0] == '/' && isOptionLetter(text[1]) && (text[2] == ':' || text[2] == '\0' || ascii::isBlank(text[2]));
}

// A value runs to the blank before the next option (so a URL may hold blanks) or to the end;
// blanks before that option are not part of it.
const char* valueEnd(const char* value)
{
    const char* end = value;
    while (*end != '\0')
    {
        if (ascii::isBlank(*end))
        {
            const char* next = end;
            while (ascii::isBlank(*next))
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
            if (!ascii::isDigit(*c))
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
    const char type = ascii::toUpper(value[0]);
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

// A well-formed URL holds no blank, control byte or byte above 126 unencoded; one that does could
// carry more options into the option text than the URL ("/R:", "/C:" behind a blank).
bool urlBytesAllowed(const char* url)
{
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(url); *c != 0; ++c)
    {
        if (*c <= 0x20 || *c >= 0x7F)
        {
            return false;
        }
    }
    return true;
}

// How the target was found, which decides how its old bytes give way to the body.
enum class TargetKind
{
    Existing,      // opened for reading and writing: overwritten in place, then cut to the body's length
    WriteOnly,     // no read access: opened in append mode, emptied just before the body goes in
    Created,       // made by this call: empty, and removed again when the download fails
    LinkToMissing, // a symbolic link to a missing file: its file is made only once a body is stored
};

// The target, opened for writing in place without emptying it: its symbolic link, mode, owner and
// hard links stay what they are. Folders and read-only files are refused by the open itself. For a
// link to a missing file nothing is opened (true, stream null): making its file now could not be
// undone, as removing it by the target's name would take the link.
bool openTarget(const char* file, TargetKind& kind, std::unique_ptr<platform::fs::StdFile>& stream)
{
    kind = TargetKind::Existing;
    stream = platform::fs::StdFile::open(file, "r+b");
    if (stream)
    {
        return true;
    }
    const uint32 error = platform::getLastError();
    if (error == 2 /* ENOENT */)
    {
        stream = platform::fs::StdFile::open(file, "wbx");
        if (stream)
        {
            kind = TargetKind::Created;
            return true;
        }
        kind = TargetKind::LinkToMissing;
        return platform::getLastError() == 17 /* EEXIST */;
    }
    if (error != 13 /* EACCES */)
    {
        return false;
    }
    // Append mode needs no read access (a write-only file).
    kind = TargetKind::WriteOnly;
    stream = platform::fs::StdFile::open(file, "ab");
    return stream != nullptr;
}

// Whether nothing more of the body is due: asking for more would wait for a close that need not come.
bool bodyEnded(const WebRequestContext* context)
{
    return context->declaredEmpty || context->lastChunk ||
           ((context->options & WEB_OPTION_CHUNKED) == 0 && context->contentLength > 0 &&
            context->bodyReceived >= context->contentLength);
}

// Whether the body arrived whole: its last chunk, its declared length, an empty body declared as
// such, or (with neither a length nor chunks) the peer's orderly close.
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

// A fresh owner-only file named after the target, which keeps its name (path set) so that the
// complete body can be renamed over the target; or, where the target's folder takes no new file,
// one in the system's temporary folder whose name is removed at once (path empty).
std::unique_ptr<platform::fs::StdFile> openSpillFile(const char* file, std::string& named)
{
    static std::atomic<uint32> gCounter{static_cast<uint32>(platform::time::getTickCount64())};
    std::string temporaryFolder;
    if (!platform::env::get("TMPDIR", temporaryFolder) || temporaryFolder.empty())
    {
        temporaryFolder = "/tmp";
    }
    named.clear();
    const std::string bases[] = {std::string(file) + ".", temporaryFolder + "/qel-download."};
    for (const std::string& base : bases)
    {
        const bool besideTarget = &base == &bases[0];
        for (uint32 tries = 0; tries < SPILL_NAME_TRIES; ++tries)
        {
            const std::string path =
                base + std::to_string(gCounter.fetch_add(1, std::memory_order_relaxed) % 1000000u) + ".part";
            std::unique_ptr<platform::fs::StdFile> stream = platform::fs::StdFile::open(path.c_str(), "w+bx", true);
            if (stream)
            {
                if (besideTarget)
                {
                    named = path;
                    return stream;
                }
                if (platform::fs::removeFile(path.c_str()))
                {
                    return stream;
                }
                stream.reset();
                platform::fs::removeFile(path.c_str());
                break;
            }
            if (platform::getLastError() != 17 /* EEXIST */)
            {
                break;
            }
        }
    }
    return nullptr;
}

// The body as it arrives, kept off the target until it is complete, so that a body that breaks off
// leaves the target's old bytes. In memory up to the limit, the rest in a temporary file (the memory
// then serves as its write batch); one beside the target can take the target's place, so that a
// large body needs room only once. Whatever is not renamed goes when the body goes.
class HeldBody
{
public:
    HeldBody(const char* file, size_t memoryLimit) : mFile(file), mLimit(memoryLimit > 0 ? memoryLimit : 1) {}

    ~HeldBody()
    {
        if (!mSpillName.empty())
        {
            mSpill.reset();
            platform::fs::removeFile(mSpillName.c_str());
        }
    }

    HeldBody(const HeldBody&) = delete;
    HeldBody& operator=(const HeldBody&) = delete;

    // Room for the next read (a byte more than the bytes it takes: the client ends them with a NUL).
    bool room(char*& at, uint32& size, uint64 expected)
    {
        if (mFilled == mCapacity && !makeRoom(expected))
        {
            return false;
        }
        at = mBytes.get() + mFilled;
        const size_t free = mCapacity - mFilled;
        size = static_cast<uint32>(std::min<size_t>(free, MOST_PER_READ) + 1);
        return true;
    }

    void took(uint32 count) { mFilled += count; }

    uint64 size() const { return mSpilled + mFilled; }

    // The body's bytes [from, from + count) written at the target's current position.
    bool writeInto(platform::fs::StdFile& target, uint64 from, uint64 count)
    {
        if (!mSpill)
        {
            return target.write(mBytes.get() + from, static_cast<size_t>(count)) == count;
        }
        if ((mFilled > 0 && !spill()) || mBroken)
        {
            return false;
        }
        return mSpill->seek(static_cast<sint64>(from), platform::fs::StdFile::SeekOrigin::Begin) &&
               mSpill->copyTo(target, static_cast<size_t>(count)) == count;
    }

    // Renames the whole body over the target where that leaves the target what it is: the target's
    // name leads to the open target itself (no symbolic link), which has one link and the owner and
    // group a new file gets here (the spill file's), and the spill file takes its mode. False, with
    // the target untouched, where it cannot; the body can then still be written into the target.
    bool renameOver(platform::fs::StdFile& target)
    {
        if (mSpillName.empty() || (mFilled > 0 && !spill()) || mBroken)
        {
            return false;
        }
        platform::fs::StdFile::Status old;
        platform::fs::StdFile::Status spilled;
        uint64 device = 0;
        uint64 inode = 0;
        if (!target.getStatus(old) || !old.regular || old.linkCount != 1 || !mSpill->getStatus(spilled) ||
            old.owner != spilled.owner || old.group != spilled.group ||
            !platform::fs::getItemIdentity(mFile, device, inode) || device != old.device || inode != old.inode)
        {
            return false;
        }
        // A mode bit the system drops silently (set-group-id of a group not ours) is seen here.
        if (!mSpill->setMode(old.mode) || !mSpill->getStatus(spilled) || spilled.mode != old.mode ||
            !platform::fs::replaceItem(mSpillName.c_str(), mFile))
        {
            return false;
        }
        mSpillName.clear();
        return true;
    }

private:
    bool makeRoom(uint64 expected)
    {
        if (mCapacity < mLimit)
        {
            // A declared length is taken at once; otherwise the memory doubles as the body grows.
            const size_t capacity = static_cast<size_t>(
                std::min<uint64>(expected > mCapacity ? expected : std::max(mCapacity * 2, FIRST_HOLD), mLimit));
            std::unique_ptr<char[]> bytes(new (std::nothrow) char[capacity + 1]);
            if (!bytes)
            {
                return false;
            }
            if (mFilled > 0)
            {
                std::memcpy(bytes.get(), mBytes.get(), mFilled);
            }
            mBytes = std::move(bytes);
            mCapacity = capacity;
            return true;
        }
        if (!mSpill)
        {
            mSpill = openSpillFile(mFile, mSpillName);
            if (!mSpill)
            {
                return false;
            }
        }
        return spill();
    }

    bool spill()
    {
        const bool written = mSpill->write(mBytes.get(), mFilled) == mFilled && mSpill->flush();
        mSpilled += mFilled;
        mFilled = 0;
        mBroken = mBroken || !written;
        return written;
    }

    static constexpr size_t FIRST_HOLD = 256 * 1024;
    static constexpr size_t MOST_PER_READ = size_t(1) << 30;
    const char* mFile;
    size_t mLimit;
    std::unique_ptr<char[]> mBytes;
    size_t mCapacity = 0;
    size_t mFilled = 0; // in memory
    uint64 mSpilled = 0;
    std::unique_ptr<platform::fs::StdFile> mSpill;
    std::string mSpillName; // while the spill file is named beside the target
    bool mBroken = false;   // a spill failed: the file lacks bytes of the body
};

// The complete body into the target, which stays the same file: a symbolic link keeps leading to
// it, and its mode, owner and hard links stay. Its old bytes go only once the file has grown to
// the body's length, so a full disk or a size limit fails before one of them is overwritten (the
// file is then cut back to its old length); a shorter body cuts the file at the end.
bool storeInto(platform::fs::StdFile& target, TargetKind kind, HeldBody& body)
{
    const uint64 length = body.size();
    if (kind == TargetKind::Created || !target.isRegularFile())
    {
        // Nothing to keep, or a device or pipe without a length.
        return body.writeInto(target, 0, length) && target.flush();
    }
    const sint64 oldLength = target.getSize();
    if (oldLength < 0)
    {
        return false;
    }
    const uint64 kept = std::min(length, static_cast<uint64>(oldLength));
    if (length > kept)
    {
        // In append mode the growth goes to the end as well.
        const bool grown = target.seek(oldLength, platform::fs::StdFile::SeekOrigin::Begin) &&
                           body.writeInto(target, kept, length - kept) && target.flush();
        if (!grown)
        {
            target.truncate(oldLength);
            return false;
        }
        if (oldLength == 0)
        {
            return true;
        }
    }
    if (kind == TargetKind::WriteOnly)
    {
        // Writes land at the end only: the room proven above is given back and the body written anew.
        return target.truncate(0) && (length == 0 || (body.writeInto(target, 0, length) && target.flush()));
    }
    return (kept == 0 || (target.seek(0, platform::fs::StdFile::SeekOrigin::Begin) &&
                          body.writeInto(target, 0, kept) && target.flush())) &&
           (length == static_cast<uint64>(oldLength) || target.truncate(static_cast<sint64>(length)));
}

// The request, and the body off the target until it is complete: 1 when the response was accepted
// and its whole body stored, else 0 (the target as it was).
int fetchInto(const char* url, const char* file, TargetKind kind, std::unique_ptr<platform::fs::StdFile>& target,
              size_t memoryLimit)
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
        HeldBody body(file, memoryLimit);
        const uint64 expected = (context->options & WEB_OPTION_CHUNKED) == 0 ? context->contentLength : 0;
        int read = WEB_OK;
        bool held = true;
        while (read == WEB_OK && held && !bodyEnded(context))
        {
            char* at = nullptr;
            uint32 size = 0;
            held = body.room(at, size, expected);
            if (held)
            {
                uint32 received = 0;
                read = webReadData(context, at, size, DEFAULT_TIMEOUT, &received);
                body.took(received);
            }
        }
        if (held && bodyComplete(context, read))
        {
            webCloseContext(&context);
            if (!target && kind == TargetKind::LinkToMissing)
            {
                target = platform::fs::StdFile::open(file, "ab");
                kind = TargetKind::WriteOnly;
            }
            result = target && (body.renameOver(*target) || storeInto(*target, kind, body)) ? 1 : 0;
        }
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
        if (ascii::isBlank(*cursor))
        {
            ++cursor;
            continue;
        }
        if (!startsOption(cursor))
        {
            return false;
        }
        const char letter = ascii::toUpper(cursor[1]);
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
    return webDownloadToFile(url, file, MEMORY_LIMIT);
}

int webDownloadToFile(const char* url, const char* file, size_t memoryLimit)
{
    if (url == nullptr || file == nullptr || file[0] == '\0' || !urlBytesAllowed(url))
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
    TargetKind kind = TargetKind::Existing;
    std::unique_ptr<platform::fs::StdFile> stream;
    if (!parsed || !openTarget(file, kind, stream))
    {
        webStartSockets(SOCKETS_CLEANUP);
        return -1;
    }
    int result = fetchInto(options.url, file, kind, stream, memoryLimit);
    if (stream && !stream->close())
    {
        result = 0;
    }
    if (result != 1 && kind == TargetKind::Created)
    {
        platform::fs::removeFile(file);
    }
    webStartSockets(SOCKETS_CLEANUP);
    return result;
}
} // namespace web
} // namespace net
} // namespace QELLIB
