#pragma once
// An absolute URL split into its parts:
//     protocol "://" [user [":" password] "@"] host [":" port] ["/" path] ["?" query] ["#" fragment]
// A value: every part is a text of its own (the port a number), copies are deep, nothing is shared.
// The protocol is held without "://", the query without "?", the fragment without "#"; a parsed path
// keeps its leading "/"; the port is -1 when the URL names none. A null text reads as the empty text.
// A text that is not a valid absolute URL leaves every part empty (port -1): parse never throws.

#include "qelString.h"
#include "qelTypes.h"

#include <utility>

namespace QELLIB
{
namespace net
{
class QEL_API qelUrl
{
public:
    // The part between "://" and the path: plain data, copied member by member.
    struct AUTHORITY
    {
        std::pair<qelString, qelString> userInfo; // user name (first) and password (second)
        qelString host;                           // as written, case kept
        sint32 port = -1;                         // -1: none named
    };

    qelUrl();                    // every text empty, port -1
    qelUrl(const char* url);     // as set(url)
    qelUrl(const qelUrl& other); // copies every part
    virtual ~qelUrl();

    virtual qelUrl& operator=(const qelUrl& other); // copies every part
    // Protocol, host, port, user name, password, path, query and fragment all equal (case-sensitive).
    virtual bool operator==(const qelUrl& other) const;
    virtual bool operator!=(const qelUrl& other) const;
    // Orders by the printed texts (toString), so ":80" of an "http" URL does not count here.
    virtual bool operator<(const qelUrl& other) const;

    // The protocol, without "://"; empty for a relative URL.
    const qelString& getProtocol() const;
    // User name, password, host and port.
    const AUTHORITY& getAuthority() const;
    // The path, with its leading "/" when parsed; empty when the URL names none.
    const qelString& getPath() const;
    // The query, without "?"; empty when there is none.
    const qelString& getQuery() const;
    // The fragment, without "#"; empty when there is none.
    const qelString& getFragment() const;

    bool isAbsolute() const; // the protocol is not empty
    bool isRelative() const; // the protocol is empty

    // Parses the text; a text that does not parse leaves an empty, relative URL.
    void set(const char* url);
    // Protocol, host, port and path as given; user, password, query and fragment empty.
    void set(const char* protocol, const char* host, int port, const char* path);
    // Every part as given.
    void set(const char* protocol, const AUTHORITY& authority, const char* path, const char* query,
             const char* fragment);

    // The text form: "protocol://" when there is a protocol, "user[:password]@" when there is a user,
    // the host, ":port" unless the port is -1 or the protocol's default, the path, "?query" and
    // "#fragment" when not empty.
    qelString toString() const;

    // 80 for "http", 21 for "ftp" (in any case), -1 for any other protocol ("https" too).
    static int getDefaultPort(const char* protocol);
    // Splits the URL text into its parts, true when it is a valid absolute URL. Every output is
    // written: on false all texts are empty and the port is -1.
    static bool parse(const char* url, qelString& protocol, AUTHORITY& authority, qelString& path, qelString& query,
                      qelString& fragment);

private:
    qelString mProtocol;
    AUTHORITY mAuthority;
    qelString mPath;
    qelString mQuery;
    qelString mFragment;
};
} // namespace net
} // namespace QELLIB
