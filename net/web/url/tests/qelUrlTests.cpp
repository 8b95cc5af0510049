#include "qelUrl.h"

#include <gtest/gtest.h>

#include <string>

using QELLIB::qelString;
using QELLIB::net::qelUrl;

namespace
{
std::string str(const qelString& text)
{
    return std::string(text.c_str(), text.size());
}

// Every part of a URL in one line, so a table row shows all of them at once.
std::string partsOf(const qelString& protocol, const qelUrl::AUTHORITY& authority, const qelString& path,
                    const qelString& query, const qelString& fragment)
{
    return "protocol=" + str(protocol) + " user=" + str(authority.userInfo.first) +
           " password=" + str(authority.userInfo.second) + " host=" + str(authority.host) +
           " port=" + std::to_string(authority.port) + " path=" + str(path) + " query=" + str(query) +
           " fragment=" + str(fragment);
}

std::string partsOf(const qelUrl& url)
{
    return partsOf(url.getProtocol(), url.getAuthority(), url.getPath(), url.getQuery(), url.getFragment());
}

std::string parts(const char* protocol, const char* user, const char* password, const char* host, int port,
                  const char* path, const char* query, const char* fragment)
{
    return std::string("protocol=") + protocol + " user=" + user + " password=" + password + " host=" + host +
           " port=" + std::to_string(port) + " path=" + path + " query=" + query + " fragment=" + fragment;
}

const std::string EMPTY_PARTS = parts("", "", "", "", -1, "", "", "");
} // namespace

TEST(qelUrlTest, ParsesAndPrints)
{
    struct Case
    {
        const char* text;
        bool valid;
        const char* protocol;
        const char* user;
        const char* password;
        const char* host;
        int port;
        const char* path;
        const char* query;
        const char* fragment;
        const char* printed;
    };
    const Case cases[] = {
        // Every part.
        {"http://u:p@host:8080/a/b?x=1#top", true, "http", "u", "p", "host", 8080, "/a/b", "x=1", "top",
         "http://u:p@host:8080/a/b?x=1#top"},
        {"http://host", true, "http", "", "", "host", -1, "", "", "", "http://host"},
        {"http://host/", true, "http", "", "", "host", -1, "/", "", "", "http://host/"},
        {"http://host:8080", true, "http", "", "", "host", 8080, "", "", "", "http://host:8080"},
        {"http://u:p@h", true, "http", "u", "p", "h", -1, "", "", "", "http://u:p@h"},
        {"http://user@host:99/", true, "http", "user", "", "host", 99, "/", "", "", "http://user@host:99/"},
        {"http://h/a?b/c#d/e", true, "http", "", "", "h", -1, "/a", "b/c", "d/e", "http://h/a?b/c#d/e"},
        {"http://h//a", true, "http", "", "", "h", -1, "//a", "", "", "http://h//a"},
        // Default ports are left out of the text, by protocol in any case; "https" has none.
        {"http://host:80/x", true, "http", "", "", "host", 80, "/x", "", "", "http://host/x"},
        {"HTTP://host:80/x", true, "HTTP", "", "", "host", 80, "/x", "", "", "HTTP://host/x"},
        {"HtTp://h:80", true, "HtTp", "", "", "h", 80, "", "", "", "HtTp://h"},
        {"ftp://h:21/f", true, "ftp", "", "", "h", 21, "/f", "", "", "ftp://h/f"},
        {"ftp://h:80/", true, "ftp", "", "", "h", 80, "/", "", "", "ftp://h:80/"},
        {"https://host:443/", true, "https", "", "", "host", 443, "/", "", "", "https://host:443/"},
        {"http://h:-1/", true, "http", "", "", "h", -1, "/", "", "", "http://h/"},
        // Port texts go through the number conversion: not a number, or too large, gives 0.
        {"http://h:abc/", true, "http", "", "", "h", 0, "/", "", "", "http://h:0/"},
        {"http://h:99999999999/", true, "http", "", "", "h", 0, "/", "", "", "http://h:0/"},
        // A delimiter right behind another one.
        {"http://h/?a=1", true, "http", "", "", "h", -1, "/", "a=1", "", "http://h/?a=1"},
        {"http://h/p?#f", true, "http", "", "", "h", -1, "/p", "", "f", "http://h/p#f"},
        {"http://h:/x", true, "http", "", "", "h", 0, "/x", "", "", "http://h:0/x"},
        {"http:///x", true, "http", "", "", "", -1, "/x", "", "", "http:///x"},
        {"http://h/?", true, "http", "", "", "h", -1, "/", "", "", "http://h/"},
        {"http://h/#", true, "http", "", "", "h", -1, "/", "", "", "http://h/"},
        {"http://u:@h/", true, "http", "u", "", "h", -1, "/", "", "", "http://u@h/"},
        {"http://@h/", true, "http", "", "", "h", -1, "/", "", "", "http://h/"},
        // Of two equal delimiters side by side the second is text.
        {"http://u@@host/", true, "http", "u", "", "@host", -1, "/", "", "", "http://u@@host/"},
        {"http://h/p??x", true, "http", "", "", "h", -1, "/p", "?x", "", "http://h/p??x"},
        {"http://h/p##x", true, "http", "", "", "h", -1, "/p", "", "#x", "http://h/p##x"},
        {"http://h::1/", true, "http", "", "", "h", 0, "/", "", "", "http://h:0/"},
        {"http://u::p@h/", true, "http", "u", ":p", "h", -1, "/", "", "", "http://u::p@h/"},
        {"http://://", true, "http", "", "", "", 0, "//", "", "", "http://:0//"},
        // Parsed, but printed without what only a user name brings: a password alone, "://" without protocol.
        {"http://:p@h/", true, "http", "", "p", "h", -1, "/", "", "", "http://:ph/"},
        {"://host/", true, "", "", "", "host", -1, "/", "", "", "host/"},
        // No "://".
        {"/docs/index.html", false, "", "", "", "", -1, "", "", "", ""},
        {"host/x", false, "", "", "", "", -1, "", "", "", ""},
        {"mailto:a", false, "", "", "", "", -1, "", "", "", ""},
        {"", false, "", "", "", "", -1, "", "", "", ""},
        // Too many of a delimiter.
        {"http://a@b@c/", false, "", "", "", "", -1, "", "", "", ""},
        {"http://h/p?a?b", false, "", "", "", "", -1, "", "", "", ""},
        {"http://h/a?b/c#d?e", false, "", "", "", "", -1, "", "", "", ""},
        {"http://h/p#a#b", false, "", "", "", "", -1, "", "", "", ""},
        {"http://h:1:2/", false, "", "", "", "", -1, "", "", "", ""},
        {"http://u:p@h:1:2/", false, "", "", "", "", -1, "", "", "", ""},
        {"http://a://b", false, "", "", "", "", -1, "", "", "", ""},
        // "?" or "#" without "/".
        {"http://host?x", false, "", "", "", "", -1, "", "", "", ""},
        {"http://h#f", false, "", "", "", "", -1, "", "", "", ""},
        {"http://h?", false, "", "", "", "", -1, "", "", "", ""},
        // Delimiters out of order.
        {"http://h#f/", false, "", "", "", "", -1, "", "", "", ""},
        {"http://h/p#f?q", false, "", "", "", "", -1, "", "", "", ""},
        {"http://h/a@b", false, "", "", "", "", -1, "", "", "", ""},
        {"http://h/a:b", false, "", "", "", "", -1, "", "", "", ""},
        {"http://a:b:c@h/", false, "", "", "", "", -1, "", "", "", ""},
        {"a@b://h", false, "", "", "", "", -1, "", "", "", ""},
        {"a/b://h", false, "", "", "", "", -1, "", "", "", ""},
        {"a:b://h", false, "", "", "", "", -1, "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string expected = parts(c.protocol, c.user, c.password, c.host, c.port, c.path, c.query, c.fragment);

        // parse writes every output, also over earlier contents.
        qelString protocol("old");
        qelUrl::AUTHORITY authority;
        authority.userInfo.first = "old";
        authority.userInfo.second = "old";
        authority.host = "old";
        authority.port = 7;
        qelString path("old");
        qelString query("old");
        qelString fragment("old");
        EXPECT_EQ(c.valid, qelUrl::parse(c.text, protocol, authority, path, query, fragment));
        EXPECT_EQ(expected, partsOf(protocol, authority, path, query, fragment));

        qelUrl url(c.text);
        EXPECT_EQ(expected, partsOf(url));
        EXPECT_EQ(c.printed, str(url.toString()));
        EXPECT_EQ(c.protocol[0] != '\0', url.isAbsolute());
        EXPECT_EQ(c.protocol[0] == '\0', url.isRelative());

        qelUrl reset("ftp://a:b@c:1/d?e#f");
        reset.set(c.text);
        EXPECT_EQ(expected, partsOf(reset));
    }
}

TEST(qelUrlTest, NullTextsReadAsEmpty)
{
    qelString protocol("old");
    qelUrl::AUTHORITY authority;
    authority.host = "old";
    authority.port = 3;
    qelString path("old");
    qelString query("old");
    qelString fragment("old");
    EXPECT_FALSE(qelUrl::parse(nullptr, protocol, authority, path, query, fragment));
    EXPECT_EQ(EMPTY_PARTS, partsOf(protocol, authority, path, query, fragment));

    EXPECT_EQ(EMPTY_PARTS, partsOf(qelUrl(nullptr)));
    qelUrl url("http://h/p");
    url.set(nullptr);
    EXPECT_EQ(EMPTY_PARTS, partsOf(url));
    EXPECT_TRUE(url.isRelative());
    EXPECT_EQ("", str(url.toString()));

    url.set(nullptr, nullptr, 5, nullptr);
    EXPECT_EQ(parts("", "", "", "", 5, "", "", ""), partsOf(url));
    EXPECT_EQ(":5", str(url.toString()));

    qelUrl::AUTHORITY given;
    given.host = "h";
    url.set(nullptr, given, nullptr, nullptr, nullptr);
    EXPECT_EQ(parts("", "", "", "h", -1, "", "", ""), partsOf(url));

    EXPECT_EQ(-1, qelUrl::getDefaultPort(nullptr));
}

TEST(qelUrlTest, SetsGivenParts)
{
    qelUrl url("ftp://a:b@c:1/d?e#f");
    url.set("http", "example.org", 8080, "/index.html");
    EXPECT_EQ(parts("http", "", "", "example.org", 8080, "/index.html", "", ""), partsOf(url));
    EXPECT_EQ("http://example.org:8080/index.html", str(url.toString()));
    url.set("http", "example.org", 80, "/");
    EXPECT_EQ("http://example.org/", str(url.toString()));
    // The path is printed as given: no "/" is put in front.
    url.set("http", "h", -1, "x");
    EXPECT_EQ("http://hx", str(url.toString()));

    qelUrl::AUTHORITY authority;
    authority.userInfo = {"user", "secret"};
    authority.host = "host";
    authority.port = 21;
    url.set("ftp", authority, "/pub", "q=1", "end");
    EXPECT_EQ(parts("ftp", "user", "secret", "host", 21, "/pub", "q=1", "end"), partsOf(url));
    EXPECT_EQ("ftp://user:secret@host/pub?q=1#end", str(url.toString()));

    // Arguments taken from the URL itself.
    url.set(url.getPath().c_str(), url.getAuthority(), url.getProtocol().c_str(), url.getFragment().c_str(),
            url.getQuery().c_str());
    EXPECT_EQ(parts("/pub", "user", "secret", "host", 21, "ftp", "end", "q=1"), partsOf(url));
    url.set(url.getAuthority().host.c_str(), url.getPath().c_str(), 9, url.getProtocol().c_str());
    EXPECT_EQ(parts("host", "", "", "ftp", 9, "/pub", "", ""), partsOf(url));
    qelUrl self("http://h/x");
    const qelString text = self.toString();
    self.set(self.getProtocol().c_str());
    EXPECT_EQ(EMPTY_PARTS, partsOf(self));
    self.set(text.c_str());
    self.set(self.toString().c_str());
    EXPECT_EQ(parts("http", "", "", "h", -1, "/x", "", ""), partsOf(self));
}

TEST(qelUrlTest, DefaultPorts)
{
    struct Case
    {
        const char* protocol;
        int port;
    };
    const Case cases[] = {
        {"http", 80},  {"HTTP", 80}, {"hTtP", 80}, {"ftp", 21}, {"FTP", 21},    {"https", -1},
        {"HTTPS", -1}, {"ftps", -1}, {"htt", -1},  {"", -1},    {"gopher", -1}, {"http ", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.protocol);
        EXPECT_EQ(c.port, qelUrl::getDefaultPort(c.protocol));
    }
}

TEST(qelUrlTest, Compares)
{
    struct Case
    {
        const char* left;
        const char* right;
        bool equal;
        bool less;    // left < right
        bool greater; // right < left
    };
    const Case cases[] = {
        {"http://h/p?q#f", "http://h/p?q#f", true, false, false},
        // == sees the port, < only the printed text, where ":80" of "http" is left out.
        {"http://h/", "http://h:80/", false, false, false},
        {"http://h:81/", "http://h:80/", false, false, true},
        {"https://h/", "https://h:443/", false, true, false},
        // Case-sensitive.
        {"http://H/", "http://h/", false, true, false},
        {"HTTP://h/", "http://h/", false, true, false},
        {"http://a/", "http://b/", false, true, false},
        {"http://u:p@h/", "http://u:q@h/", false, true, false},
        {"http://u@h/", "http://v@h/", false, true, false},
        {"http://h/a", "http://h/b", false, true, false},
        {"http://h/a?1", "http://h/a?2", false, true, false},
        {"http://h/a#1", "http://h/a#2", false, true, false},
        {"http://h/a?", "http://h/a", true, false, false},
        // Two texts that do not parse are both the empty URL.
        {"nothing", "", true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        const qelUrl left(c.left);
        const qelUrl right(c.right);
        EXPECT_EQ(c.equal, left == right);
        EXPECT_EQ(!c.equal, left != right);
        EXPECT_EQ(c.equal, right == left);
        EXPECT_EQ(c.less, left < right);
        EXPECT_EQ(c.greater, right < left);
        EXPECT_FALSE(left < left);
    }
}

TEST(qelUrlTest, CopiesAreDeep)
{
    qelUrl original("http://u:p@host:8080/a/b?x=1#top");
    const std::string parts = partsOf(original);

    qelUrl copy(original);
    EXPECT_EQ(parts, partsOf(copy));
    EXPECT_TRUE(copy == original);

    qelUrl assigned;
    assigned = original;
    EXPECT_EQ(parts, partsOf(assigned));

    // Through the virtual table as well.
    qelUrl& target = assigned;
    target = qelUrl("ftp://x/");
    EXPECT_EQ("ftp://x/", str(assigned.toString()));

    qelUrl& self = original;
    original = self;
    EXPECT_EQ(parts, partsOf(original));

    original.set("ftp", "other", 1, "/z");
    EXPECT_EQ(parts, partsOf(copy));
    copy.set("gone");
    EXPECT_EQ("ftp://other:1/z", str(original.toString()));

    qelUrl::AUTHORITY authority;
    authority.userInfo = {"a", "b"};
    authority.host = "c";
    authority.port = 4;
    qelUrl::AUTHORITY authorityCopy(authority);
    authority.userInfo.first = "changed";
    authority.host = "changed";
    EXPECT_EQ("a", str(authorityCopy.userInfo.first));
    EXPECT_EQ("b", str(authorityCopy.userInfo.second));
    EXPECT_EQ("c", str(authorityCopy.host));
    EXPECT_EQ(4, authorityCopy.port);
}

TEST(qelUrlTest, DefaultIsEmptyAndRelative)
{
    const qelUrl url;
    EXPECT_EQ(EMPTY_PARTS, partsOf(url));
    EXPECT_TRUE(url.isRelative());
    EXPECT_FALSE(url.isAbsolute());
    EXPECT_EQ("", str(url.toString()));
}

// Long runs of delimiters: each is found once, and the result is right (no timing here).
TEST(qelUrlTest, LongRunsOfDelimiters)
{
    const std::string slashes(1000000, '/');
    struct Case
    {
        std::string text;
        bool valid;
        std::string path;
    };
    const Case cases[] = {
        {"http://h" + slashes, true, slashes},
        {"http:" + slashes, true, slashes.substr(2)},
        {slashes, false, ""},
        {"http://h/" + std::string(1000000, '?'), false, ""},
        {"http://h" + std::string(1000000, ':') + "/", false, ""},
        {"http://h/p#" + std::string(1000000, '#'), false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 16));
        qelUrl url(c.text.c_str());
        EXPECT_EQ(c.valid, url.isAbsolute());
        EXPECT_EQ(c.path, str(url.getPath()));
    }

    std::string alternating = "http://h";
    for (int i = 0; i < 500000; ++i)
    {
        alternating += "/a";
    }
    const qelUrl url(alternating.c_str());
    EXPECT_EQ(alternating.substr(8), str(url.getPath()));
    EXPECT_EQ(alternating, str(url.toString()));

    std::string schemes = "http";
    for (int i = 0; i < 300000; ++i)
    {
        schemes += "://";
    }
    EXPECT_TRUE(qelUrl(schemes.c_str()).isRelative());
}
