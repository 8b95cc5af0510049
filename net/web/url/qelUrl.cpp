#include "qelUrl.h"

#include "qelStringConverter.h"
#include "internal/qelAscii.h"

#include <cstring>
#include <functional>
#include <initializer_list>
#include <utility>

namespace QELLIB
{
namespace net
{
namespace
{
const uint32 NONE = 0xFFFFFFFFu;

struct Delimiter
{
    const char* text;
    uint32 length;
    uint32 maxCount; // occurrences allowed
};

// Searched in this order; an occurrence inside one recorded earlier is not recorded.
enum DelimiterIndex
{
    SCHEME,
    AT,
    COLON,
    SLASH,
    QUESTION,
    HASH,
    DELIMITER_COUNT
};

constexpr Delimiter DELIMITERS[DELIMITER_COUNT] = {
    {"://", 3, 1}, {"@", 1, 1}, {":", 1, 2}, {"/", 1, 0xFFFFFFFFu}, {"?", 1, 1}, {"#", 1, 1},
};

struct DefaultPort
{
    const char* protocol; // upper case
    int port;
};

const DefaultPort DEFAULT_PORTS[] = {{"HTTP", 80}, {"FTP", 21}};

// The first two recorded occurrences of each delimiter and their count.
struct Occurrences
{
    uint32 count[DELIMITER_COUNT];
    uint32 first[DELIMITER_COUNT];
    uint32 second[DELIMITER_COUNT];
    uint32 last[DELIMITER_COUNT];
};

// The one-character delimiters by byte value (unsigned), DELIMITER_COUNT for any other byte.
struct DelimiterKinds
{
    unsigned char kind[256];

    constexpr DelimiterKinds() : kind{}
    {
        for (unsigned char& k : kind)
        {
            k = DELIMITER_COUNT;
        }
        for (int d = AT; d < DELIMITER_COUNT; ++d)
        {
            kind[static_cast<unsigned char>(DELIMITERS[d].text[0])] = static_cast<unsigned char>(d);
        }
    }
};

constexpr DelimiterKinds KINDS; // built at compile time: no order of static initialisers matters

// False when the delimiter occurs once more than allowed; else records the occurrence, unless it
// lies within the last one recorded or on the character after it.
bool record(Occurrences& found, int d, uint32 at)
{
    const uint32 count = found.count[d];
    if (count > 0 && at <= found.last[d] + DELIMITERS[d].length)
    {
        return true;
    }
    if (count == DELIMITERS[d].maxCount)
    {
        return false;
    }
    if (count == 0)
    {
        found.first[d] = at;
    }
    else if (count == 1)
    {
        found.second[d] = at;
    }
    found.last[d] = at;
    found.count[d] = count + 1;
    return true;
}

// Records the occurrences of every delimiter and measures the text; false as soon as a delimiter
// occurs more often than allowed, or the text is too long for 32-bit positions. Every delimiter's
// occurrences are taken from left to right, each skipped when it lies within an occurrence recorded
// before (of its own delimiter: or on the character after it). A one-character delimiter covers
// only its own character, which no other delimiter starts with, so only the recorded "://" can hide
// another delimiter's occurrence; and as it is recorded at its ":", before the scan reaches the
// characters it covers, one pass over the text finds what one pass per delimiter would.
bool findDelimiters(const char* text, uint32& length, Occurrences& found)
{
    for (int d = 0; d < DELIMITER_COUNT; ++d)
    {
        found.count[d] = 0;
        found.first[d] = NONE;
        found.second[d] = NONE;
        found.last[d] = 0;
    }
    uint32 at = 0;
    for (; text[at] != '\0'; ++at)
    {
        if (at >= NONE - 4)
        {
            return false;
        }
        const int d = KINDS.kind[static_cast<unsigned char>(text[at])];
        if (d == DELIMITER_COUNT)
        {
            continue;
        }
        // text[at + 1] is readable as text[at] is no NUL, text[at + 2] as text[at + 1] is "/".
        if (d == COLON && text[at + 1] == '/' && text[at + 2] == '/' && !record(found, SCHEME, at))
        {
            return false;
        }
        const uint32 scheme = found.first[SCHEME];
        if (scheme != NONE && at >= scheme && at < scheme + DELIMITERS[SCHEME].length)
        {
            continue;
        }
        if (!record(found, d, at))
        {
            return false;
        }
    }
    length = at;
    return true;
}

// The positions given (NONE for absent ones) increase strictly.
bool increasing(std::initializer_list<uint32> positions)
{
    uint32 previous = NONE;
    for (uint32 position : positions)
    {
        if (position == NONE)
        {
            continue;
        }
        if (previous != NONE && position <= previous)
        {
            return false;
        }
        previous = position;
    }
    return true;
}

bool within(const char* text, const qelString& part)
{
    const std::less_equal<const char*> notAfter;
    return notAfter(part.c_str(), text) && notAfter(text, part.c_str() + part.size());
}

// Whether the text lies in one of the URL's own parts.
bool pointsInto(const char* text, const qelUrl& url)
{
    const qelUrl::AUTHORITY& authority = url.getAuthority();
    return text != nullptr &&
           (within(text, url.getProtocol()) || within(text, authority.userInfo.first) ||
            within(text, authority.userInfo.second) || within(text, authority.host) || within(text, url.getPath()) ||
            within(text, url.getQuery()) || within(text, url.getFragment()));
}

qelString cut(const char* text, uint32 from, uint32 to)
{
    return qelString::extractString(text + from, to - from);
}

void clear(qelString& protocol, qelUrl::AUTHORITY& authority, qelString& path, qelString& query, qelString& fragment)
{
    protocol.clear();
    authority.userInfo.first.clear();
    authority.userInfo.second.clear();
    authority.host.clear();
    authority.port = -1;
    path.clear();
    query.clear();
    fragment.clear();
}
} // namespace

qelUrl::qelUrl()
{
    mAuthority.port = -1;
}

qelUrl::qelUrl(const char* url)
{
    mAuthority.port = -1;
    set(url);
}

qelUrl::qelUrl(const qelUrl& other) = default;

qelUrl::~qelUrl() = default;

qelUrl& qelUrl::operator=(const qelUrl& other)
{
    if (this != &other)
    {
        mProtocol = other.mProtocol;
        mAuthority = other.mAuthority;
        mPath = other.mPath;
        mQuery = other.mQuery;
        mFragment = other.mFragment;
    }
    return *this;
}

bool qelUrl::operator==(const qelUrl& other) const
{
    return mProtocol == other.mProtocol && mAuthority.host == other.mAuthority.host &&
           mAuthority.port == other.mAuthority.port && mAuthority.userInfo.first == other.mAuthority.userInfo.first &&
           mAuthority.userInfo.second == other.mAuthority.userInfo.second && mPath == other.mPath &&
           mQuery == other.mQuery && mFragment == other.mFragment;
}

bool qelUrl::operator!=(const qelUrl& other) const
{
    return !(*this == other);
}

bool qelUrl::operator<(const qelUrl& other) const
{
    return toString() < other.toString();
}

const qelString& qelUrl::getProtocol() const
{
    return mProtocol;
}

const qelUrl::AUTHORITY& qelUrl::getAuthority() const
{
    return mAuthority;
}

const qelString& qelUrl::getPath() const
{
    return mPath;
}

const qelString& qelUrl::getQuery() const
{
    return mQuery;
}

const qelString& qelUrl::getFragment() const
{
    return mFragment;
}

bool qelUrl::isAbsolute() const
{
    return !mProtocol.empty();
}

bool qelUrl::isRelative() const
{
    return !isAbsolute();
}

void qelUrl::set(const char* url)
{
    if (!pointsInto(url, *this))
    {
        parse(url, mProtocol, mAuthority, mPath, mQuery, mFragment);
        return;
    }
    // Fresh parts: the text is one of this URL's own.
    qelString protocol;
    AUTHORITY authority;
    qelString path;
    qelString query;
    qelString fragment;
    parse(url, protocol, authority, path, query, fragment);
    mProtocol = std::move(protocol);
    mAuthority.userInfo = std::move(authority.userInfo);
    mAuthority.host = std::move(authority.host);
    mAuthority.port = authority.port;
    mPath = std::move(path);
    mQuery = std::move(query);
    mFragment = std::move(fragment);
}

void qelUrl::set(const char* protocol, const char* host, int port, const char* path)
{
    // Copied first: an argument may be one of this URL's own texts.
    qelString newProtocol(protocol);
    qelString newHost(host);
    qelString newPath(path);
    mProtocol = std::move(newProtocol);
    mAuthority.userInfo.first.clear();
    mAuthority.userInfo.second.clear();
    mAuthority.host = std::move(newHost);
    mAuthority.port = port;
    mPath = std::move(newPath);
    mQuery.clear();
    mFragment.clear();
}

void qelUrl::set(const char* protocol, const AUTHORITY& authority, const char* path, const char* query,
                 const char* fragment)
{
    qelString newProtocol(protocol);
    AUTHORITY newAuthority(authority);
    qelString newPath(path);
    qelString newQuery(query);
    qelString newFragment(fragment);
    mProtocol = std::move(newProtocol);
    mAuthority.userInfo = std::move(newAuthority.userInfo);
    mAuthority.host = std::move(newAuthority.host);
    mAuthority.port = newAuthority.port;
    mPath = std::move(newPath);
    mQuery = std::move(newQuery);
    mFragment = std::move(newFragment);
}

namespace
{
// The bytes of a part before its first NUL, as an append of the part would take them.
struct Span
{
    const char* data;
    std::size_t size;

    Span(const char* text) : data(text), size(std::strlen(text)) {}
    Span(const qelString& text) : data(text.c_str()), size(std::strlen(text.c_str())) {}
};
} // namespace

qelString qelUrl::toString() const
{
    Span spans[16] = {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""};
    int count = 0;
    if (!mProtocol.empty())
    {
        spans[count++] = mProtocol;
        spans[count++] = "://";
    }
    const bool hasUser = !mAuthority.userInfo.first.empty();
    if (hasUser)
    {
        spans[count++] = mAuthority.userInfo.first;
    }
    if (!mAuthority.userInfo.second.empty())
    {
        spans[count++] = ":";
        spans[count++] = mAuthority.userInfo.second;
    }
    if (hasUser)
    {
        spans[count++] = "@";
    }
    spans[count++] = mAuthority.host;
    qelString port;
    if (mAuthority.port != -1 && mAuthority.port != getDefaultPort(mProtocol.c_str()))
    {
        port = qelStringConverter::toString(static_cast<sint32>(mAuthority.port));
        spans[count++] = ":";
        spans[count++] = port;
    }
    spans[count++] = mPath;
    if (!mQuery.empty())
    {
        spans[count++] = "?";
        spans[count++] = mQuery;
    }
    if (!mFragment.empty())
    {
        spans[count++] = "#";
        spans[count++] = mFragment;
    }
    // Put together in one buffer, then copied once into the result.
    std::size_t total = 0;
    for (int i = 0; i < count; ++i)
    {
        total += spans[i].size;
    }
    char local[512];
    std::string large;
    char* buffer = local;
    if (total > sizeof local)
    {
        large.resize(total);
        buffer = &large[0];
    }
    char* end = buffer;
    for (int i = 0; i < count; ++i)
    {
        if (spans[i].size > 0)
        {
            std::memcpy(end, spans[i].data, spans[i].size);
            end += spans[i].size;
        }
    }
    return qelString::extractString(buffer, static_cast<uint32>(total));
}

int qelUrl::getDefaultPort(const char* protocol)
{
    const char* text = protocol != nullptr ? protocol : "";
    const std::size_t length = std::strlen(text);
    for (const DefaultPort& entry : DEFAULT_PORTS)
    {
        if (ascii::equalsIgnoreCase(text, length, entry.protocol))
        {
            return entry.port;
        }
    }
    return -1;
}

bool qelUrl::parse(const char* url, qelString& protocol, AUTHORITY& authority, qelString& path, qelString& query,
                   qelString& fragment)
{
    clear(protocol, authority, path, query, fragment);
    const char* text = url != nullptr ? url : "";
    uint32 length = 0;
    Occurrences found;
    if (!findDelimiters(text, length, found) || found.count[SCHEME] == 0)
    {
        return false;
    }
    const uint32 scheme = found.first[SCHEME];
    const uint32 at = found.first[AT];
    const uint32 slash = found.first[SLASH]; // of the slashes only the first counts
    const uint32 question = found.first[QUESTION];
    const uint32 hash = found.first[HASH];
    if ((question != NONE || hash != NONE) && slash == NONE)
    {
        return false;
    }
    if (!increasing({scheme, at, slash, question, hash}))
    {
        return false;
    }

    uint32 userColon = NONE;
    uint32 portColon = NONE;
    if (at != NONE)
    {
        if (found.count[COLON] == 2)
        {
            userColon = found.first[COLON];
            portColon = found.second[COLON];
        }
        else if (found.count[COLON] == 1)
        {
            (found.first[COLON] < at ? userColon : portColon) = found.first[COLON];
        }
    }
    else if (found.count[COLON] == 1)
    {
        portColon = found.first[COLON];
    }
    else if (found.count[COLON] == 2)
    {
        return false;
    }
    if (!increasing({scheme, userColon, at, portColon, slash, question, hash}))
    {
        return false;
    }

    // Each part ends at the next delimiter present; the cursor then moves behind that delimiter.
    uint32 cursor = 0;
    protocol = cut(text, cursor, scheme);
    cursor = scheme + DELIMITERS[SCHEME].length;
    if (at != NONE)
    {
        authority.userInfo.first = cut(text, cursor, userColon != NONE ? userColon : at);
        if (userColon != NONE)
        {
            cursor = userColon + 1;
            authority.userInfo.second = cut(text, cursor, at);
        }
        cursor = at + 1;
    }
    const uint32 hostEnd = portColon != NONE ? portColon : slash != NONE ? slash : length;
    authority.host = cut(text, cursor, hostEnd);
    cursor = hostEnd == length ? length : hostEnd + 1;
    if (portColon != NONE)
    {
        const uint32 portEnd = slash != NONE ? slash : length;
        authority.port = qelStringConverter::toInt(cut(text, cursor, portEnd));
        cursor = portEnd == length ? length : portEnd + 1;
    }
    if (slash != NONE)
    {
        const uint32 pathEnd = question != NONE ? question : hash != NONE ? hash : length;
        // The slash itself stands in front of the path.
        path = cut(text, slash, pathEnd);
        cursor = pathEnd == length ? length : pathEnd + 1;
    }
    if (question != NONE)
    {
        const uint32 queryEnd = hash != NONE ? hash : length;
        query = cut(text, cursor, queryEnd);
        cursor = queryEnd == length ? length : queryEnd + 1;
    }
    if (hash != NONE)
    {
        fragment = cut(text, cursor, length);
        cursor = length;
    }
    if (cursor != length)
    {
        clear(protocol, authority, path, query, fragment);
        return false;
    }
    return true;
}
} // namespace net
} // namespace QELLIB
