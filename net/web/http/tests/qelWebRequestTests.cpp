// The HTTP client's request side against a raw peer on 127.0.0.1 that records the exact bytes.
#include "qelPlatformNet.h"
#include "qelPlatformNetInfo.h"
#include "qelPlatformTime.h"
#include "qelWebRawPeer.h"

#include "internal/qelWebAuth.h"
#include "internal/qelWebContext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::net::web;
using webpeer::After;
using webpeer::RawPeer;
using webpeer::Step;
namespace pnet = QELLIB::platform::net;

namespace
{
// Every request carries this exact line, and the wire tests compare it byte for byte.
const std::string USER_AGENT_LINE = "User-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.0)\r\n";
// The zero-length body lets webReceiveResponse finish with nothing more to read.
const std::string OK_EMPTY = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";

// The path is appended as given, so an empty path leaves the URL without a "/".
std::string urlOf(const RawPeer& peer, const std::string& path)
{
    return "http://127.0.0.1:" + std::to_string(peer.port()) + path;
}

// An unset field (null pointer) compares as the empty string instead of being read.
std::string text(const char* start, uint32 length)
{
    return start == nullptr ? std::string() : std::string(start, length);
}

// Each test gets started sockets and an open mContext from ContextTest, and reopen gives a fresh
// one with other options.
class qelWebRequest : public webpeer::ContextTest
{
};

TEST_F(qelWebRequest, OpeningGivesTheDefaultsAndClosingClearsTheHandle)
{
    // This context is opened separately from mContext, so its defaults can be checked and its
    // close observed.
    WebContextHandle context = webOpenContext(WEB_OPTION_KEEP_ALIVE | WEB_OPTION_NO_CACHE);
    ASSERT_NE(nullptr, context);
    EXPECT_EQ(WEB_VERB_GET, context->verb);
    EXPECT_STREQ("GET", context->verbText);
    EXPECT_EQ(80, context->port);
    EXPECT_EQ(pnet::INVALID_SOCKET_ID, context->socket);
    EXPECT_EQ(WEB_OPTION_KEEP_ALIVE | WEB_OPTION_NO_CACHE, context->options);
    EXPECT_EQ(0, context->status);
    ASSERT_NE(nullptr, context->headers);
    // The whole header buffer, not just its first byte, starts zeroed.
    for (uint32 i = 0; i < WEB_HEADER_BUFFER_SIZE; ++i)
    {
        ASSERT_EQ('\0', context->headers[i]) << i;
    }
    // Closing sets the caller's handle to null, so a second close and a null pointer both return
    // WEB_NO_CONTEXT.
    EXPECT_EQ(0, webCloseContext(&context));
    EXPECT_EQ(nullptr, context);
    EXPECT_EQ(WEB_NO_CONTEXT, webCloseContext(&context));
    EXPECT_EQ(WEB_NO_CONTEXT, webCloseContext(nullptr));
    // Closing the socket of a context without one is reported and ignored.
    EXPECT_EQ(WEB_NO_SOCKET, webCloseSocket(mContext));
}

TEST_F(qelWebRequest, EveryOperationRefusesTheNullHandle)
{
    char buffer[8];
    uint32 received = 0;
    // Each call passes a null context; buffer and received are captured by reference only for
    // webReadData.
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"webSetVerb", [] { return webSetVerb(nullptr, WEB_VERB_GET); }},
        {"webSetProxy", [] { return webSetProxy(nullptr, "127.0.0.1", 8080, nullptr, nullptr); }},
        {"webSendRequest", [] { return webSendRequest(nullptr, "http://127.0.0.1/", nullptr, 0, 1, 1, 0); }},
        {"webReceiveResponse", [] { return webReceiveResponse(nullptr, 1); }},
        {"webReadData", [&] { return webReadData(nullptr, buffer, sizeof(buffer), 1, &received); }},
        {"webAttachSocket", [] { return webAttachSocket(nullptr, 1); }},
    };
    for (const auto& call : calls)
    {
        SCOPED_TRACE(call.first);
        EXPECT_EQ(WEB_NO_CONTEXT, call.second());
    }
}

TEST_F(qelWebRequest, OnlyGetAndPostAreSupported)
{
    const struct
    {
        int verb;
        int result;
        const char* text; // after the call, starting from POST
    } cases[] = {
        {WEB_VERB_GET, WEB_OK, "GET"},
        {WEB_VERB_POST, WEB_OK, "POST"},
        {WEB_VERB_HEAD, WEB_VERB_NOT_SUPPORTED, "POST"},
        {3, WEB_VERB_NOT_SUPPORTED, "POST"},
        {-1, WEB_VERB_NOT_SUPPORTED, "POST"},
    };
    // Each case starts from POST, so a refused verb must leave both verb and verbText at POST.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.verb);
        ASSERT_EQ(WEB_OK, webSetVerb(mContext, WEB_VERB_POST));
        EXPECT_EQ(c.result, webSetVerb(mContext, c.verb));
        EXPECT_STREQ(c.text, mContext->verbText);
        EXPECT_EQ(c.result == WEB_OK ? c.verb : WEB_VERB_POST, mContext->verb);
    }
}

// A host of 64 characters fits and 65 does not; a user or password of 15 characters fits and 16
// does not. proxyCredentials becomes 1 only when both user and password are given.
TEST_F(qelWebRequest, SetProxyStoresWhatFitsAndRefusesTooLongArguments)
{
    const std::string host64(64, 'h');
    const std::string host65(65, 'h');
    const std::string name15(15, 'u');
    const std::string name16(16, 'u');
    const struct
    {
        const char* label;
        const char* host;
        const char* user;
        const char* password;
        int result;
        int credentials;
    } cases[] = {
        {"host only", "proxy.example", nullptr, nullptr, WEB_OK, 0},
        {"user only", "proxy.example", "user", nullptr, WEB_OK, 0},
        {"password only", "proxy.example", nullptr, "secret", WEB_OK, 0},
        {"both credentials", "proxy.example", "user", "secret", WEB_OK, 1},
        {"64-character host", host64.c_str(), name15.c_str(), name15.c_str(), WEB_OK, 1},
        {"65-character host", host65.c_str(), "user", "secret", WEB_ARGUMENT_TOO_LONG, 0},
        {"16-character user", "proxy.example", name16.c_str(), "secret", WEB_ARGUMENT_TOO_LONG, 0},
        {"16-character password", "proxy.example", "user", name16.c_str(), WEB_ARGUMENT_TOO_LONG, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A fresh context per case keeps a previous case's proxy from showing through.
        reopen(0);
        EXPECT_EQ(c.result, webSetProxy(mContext, c.host, 3128, c.user, c.password));
        EXPECT_EQ(c.credentials, mContext->proxyCredentials);
        if (c.result != WEB_OK)
        {
            // Nothing at all is stored: a cut host would be given the credentials.
            EXPECT_STREQ("", mContext->proxyHost);
            EXPECT_EQ(0, mContext->proxyPort);
            EXPECT_STREQ("", mContext->proxyUser);
            EXPECT_STREQ("", mContext->proxyPassword);
            EXPECT_EQ(0u, mContext->options & WEB_OPTION_PROXY);
            continue;
        }
        EXPECT_STREQ(c.host, mContext->proxyHost);
        EXPECT_EQ(3128, mContext->proxyPort);
        EXPECT_STREQ(c.user == nullptr ? "" : c.user, mContext->proxyUser);
        EXPECT_STREQ(c.password == nullptr ? "" : c.password, mContext->proxyPassword);
        EXPECT_EQ(WEB_OPTION_PROXY, mContext->options & WEB_OPTION_PROXY);
    }
}

// The default port is 80 for http and 443 for https; https also sets HTTPS and SECURE, and a
// written port sets EXPLICIT_PORT. The protocol keeps its case as written, and leading zeros are
// allowed, so ":00080" gives 80.
TEST_F(qelWebRequest, UrlsSplitIntoProtocolHostPortAndPath)
{
    const struct
    {
        const char* url;
        int result;
        const char* protocol;
        const char* hostPart;
        uint16 port;
        const char* path;
        uint32 options;
    } cases[] = {
        {"http://host", WEB_OK, "http", "host", 80, "/", 0},
        {"http://host/", WEB_OK, "http", "host", 80, "/", 0},
        {"http://host:8080/a?b=1", WEB_OK, "http", "host:8080", 8080, "/a?b=1", WEB_OPTION_EXPLICIT_PORT},
        {"HTTP://Host/x#frag", WEB_OK, "HTTP", "Host", 80, "/x#frag", 0},
        {"HTTPS://host/x", WEB_OK, "HTTPS", "host", 443, "/x", WEB_OPTION_HTTPS | WEB_OPTION_SECURE},
        {"https://host:8443", WEB_OK, "https", "host:8443", 8443, "/",
         WEB_OPTION_HTTPS | WEB_OPTION_SECURE | WEB_OPTION_EXPLICIT_PORT},
        {"http://host:1/", WEB_OK, "http", "host:1", 1, "/", WEB_OPTION_EXPLICIT_PORT},
        {"http://host:65535/", WEB_OK, "http", "host:65535", 65535, "/", WEB_OPTION_EXPLICIT_PORT},
        {"http://host:00080/", WEB_OK, "http", "host:00080", 80, "/", WEB_OPTION_EXPLICIT_PORT},
        // User information and "?" before the first "/" stay part of the host part.
        {"http://user@host/", WEB_OK, "http", "user@host", 80, "/", 0},
        {"http://host?q=1", WEB_OK, "http", "host?q=1", 80, "/", 0},
        {"ftp://host/", WEB_BAD_URL, "", "", 0, "", 0},
        {"host/x", WEB_BAD_URL, "", "", 0, "", 0},
        {"http:/host/", WEB_BAD_URL, "", "", 0, "", 0},
        {"http:host", WEB_BAD_URL, "", "", 0, "", 0},
        {"http:", WEB_BAD_URL, "", "", 0, "", 0},
        {"", WEB_BAD_URL, "", "", 0, "", 0},
        {"http://host:123456789/", WEB_BAD_URL, "", "", 0, "", 0}, // ten characters from the ":" on
        {"http://host:12345678/", WEB_BAD_URL, "", "", 0, "", 0},
        {"http://host:0/", WEB_BAD_URL, "", "", 0, "", 0},
        {"http://host:65536/", WEB_BAD_URL, "", "", 0, "", 0},
        {"http://host:131152/", WEB_BAD_URL, "", "", 0, "", 0}, // 65536 * 2 + 80: never taken modulo 65536
        {"http://host:/", WEB_BAD_URL, "", "", 0, "", 0},
        {"http://host:8a/", WEB_BAD_URL, "", "", 0, "", 0},
        {"http://host:-1/", WEB_BAD_URL, "", "", 0, "", 0},
        {"http://host/a b", WEB_BAD_URL, "", "", 0, "", 0},
        {"http://host/a\r\nX-Injected: 1", WEB_BAD_URL, "", "", 0, "", 0},
        {"http://host/\t", WEB_BAD_URL, "", "", 0, "", 0},
        {"http://host/\x7f", WEB_BAD_URL, "", "", 0, "", 0},
        {"http://ho\x01st/", WEB_BAD_URL, "", "", 0, "", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(c.result, webParseUrl(mContext, c.url));
        if (c.result != WEB_OK)
        {
            continue;
        }
        EXPECT_EQ(c.protocol, text(mContext->protocol, mContext->protocolLength));
        EXPECT_EQ(c.hostPart, text(mContext->hostPart, mContext->hostPartLength));
        EXPECT_EQ(c.port, mContext->port);
        EXPECT_EQ(c.path, text(mContext->path, mContext->pathLength));
        EXPECT_EQ(c.options, mContext->options);
        // portText points at the ":", and portDigits digits follow it, so the length portDigits +
        // 1 covers both.
        const std::string portText = text(mContext->portText, mContext->portDigits + 1);
        if ((c.options & WEB_OPTION_EXPLICIT_PORT) != 0)
        {
            EXPECT_EQ(':', portText[0]);
            // Comparing through stoi makes "00080" and 80 agree.
            EXPECT_EQ(std::to_string(c.port), std::to_string(std::stoi(portText.substr(1))));
        }
    }
}

TEST_F(qelWebRequest, UrlsUpTo511CharactersFit)
{
    const std::string head = "http://";
    const struct
    {
        const char* label;
        std::string url;
        int result;
    } cases[] = {
        {"511 with a path", head + "h/" + std::string(511 - head.size() - 2, 'p'), WEB_OK},
        // The appended "/" lands on the 512th byte, the terminator behind it.
        {"511 without a path", head + std::string(511 - head.size(), 'h'), WEB_OK},
        {"512 with a path", head + "h/" + std::string(512 - head.size() - 2, 'p'), WEB_ARGUMENT_TOO_LONG},
        {"512 without a path", head + std::string(512 - head.size(), 'h'), WEB_ARGUMENT_TOO_LONG},
        {"4000", head + std::string(4000, 'h'), WEB_ARGUMENT_TOO_LONG},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.result, webParseUrl(mContext, c.url.c_str()));
        if (c.result == WEB_OK)
        {
            // The stored URL is read from the protocol pointer for strlen(url) bytes; when the
            // parser appended a "/", the expected value is the given URL plus "/".
            const std::string whole = text(mContext->protocol, static_cast<uint32>(std::strlen(mContext->url)));
            EXPECT_EQ(whole.back() == '/' && c.url.back() != '/' ? c.url + "/" : c.url, whole);
            EXPECT_EQ('/', mContext->path[0]);
            EXPECT_EQ('\0', mContext->path[mContext->pathLength]);
        }
    }
    const std::string tooLong = head + std::string(600, 'h');
    // 7 + 600 = 607 characters are refused by webSendRequest as well as by the parser.
    EXPECT_EQ(WEB_ARGUMENT_TOO_LONG, webSendRequest(mContext, tooLong.c_str(), nullptr, 0, 1, 1, 0));
}

// One request to send: context options, verb, path, body with its completeness flag for
// webSendRequest, and whether the peer acts as a proxy.
struct WireCase
{
    const char* label;
    uint32 options;
    int verb;
    std::string path;
    std::string body;
    int bodyComplete;
    bool proxy;
    std::string expected; // {port} stands for the peer's port
};

// Every "{port}" is replaced; the search restarts from the beginning each time, which ends because
// the digits never contain the mark.
std::string withPort(std::string text, uint16_t port)
{
    const std::string mark = "{port}";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
    {
        text.replace(at, mark.size(), std::to_string(port));
    }
    return text;
}

// The Host line never carries the peer's port, and the header order is fixed: Host, User-Agent,
// then Connection, Content-Length and Cache-Control. With a chunked POST, Transfer-Encoding comes
// before User-Agent and no body bytes are sent.
TEST_F(qelWebRequest, TheRequestGoesOutByteForByte)
{
    const std::string host = "Host: 127.0.0.1\r\n";
    const WireCase cases[] = {
        {"options 0: request line, Host, User-Agent, empty line", 0, WEB_VERB_GET, "/a?b=1", "", 1, false,
         "GET /a?b=1 HTTP/1.1\r\n" + host + USER_AGENT_LINE + "\r\n"},
        {"no path", 0, WEB_VERB_GET, "", "", 1, false, "GET / HTTP/1.1\r\n" + host + USER_AGENT_LINE + "\r\n"},
        {"keep-alive", WEB_OPTION_KEEP_ALIVE, WEB_VERB_GET, "/", "", 1, false,
         "GET / HTTP/1.1\r\n" + host + USER_AGENT_LINE + "Connection: Keep-Alive\r\n\r\n"},
        {"no-cache", WEB_OPTION_NO_CACHE, WEB_VERB_GET, "/", "", 1, false,
         "GET / HTTP/1.1\r\n" + host + USER_AGENT_LINE + "Cache-Control: no-cache\r\n\r\n"},
        {"POST whole", WEB_OPTION_KEEP_ALIVE | WEB_OPTION_NO_CACHE, WEB_VERB_POST, "/form", "a=1&b=2", 1, false,
         "POST /form HTTP/1.1\r\n" + host + USER_AGENT_LINE +
             "Connection: Keep-Alive\r\nContent-Length: 7\r\nCache-Control: no-cache\r\n\r\na=1&b=2"},
        {"POST empty", 0, WEB_VERB_POST, "/", "", 1, false,
         "POST / HTTP/1.1\r\n" + host + USER_AGENT_LINE + "Content-Length: 0\r\n\r\n"},
        {"POST announced chunked: the body is the caller's", WEB_OPTION_CHUNKED_POST, WEB_VERB_POST, "/up", "ignored",
         0, false, "POST /up HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n" + USER_AGENT_LINE + "\r\n"},
        {"GET ignores a body", 0, WEB_VERB_GET, "/", "ignored", 1, false,
         "GET / HTTP/1.1\r\n" + host + USER_AGENT_LINE + "\r\n"},
        {"through a proxy: the whole URL, Proxy-Connection", WEB_OPTION_KEEP_ALIVE, WEB_VERB_GET, "/x?y", "", 1, true,
         "GET http://origin.invalid:81/x?y HTTP/1.1\r\nHost: origin.invalid\r\n" + USER_AGENT_LINE +
             "Proxy-Connection: Keep-Alive\r\n\r\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Options are fixed at opening, and the verb is set on the fresh context afterwards.
        reopen(c.options);
        ASSERT_EQ(WEB_OK, webSetVerb(mContext, c.verb));
        RawPeer peer({Step{OK_EMPTY}});
        ASSERT_NE(0, peer.port());
        std::string url = urlOf(peer, c.path);
        // The peer becomes the proxy. The request line must then carry the whole origin URL, and
        // the Host line carries the origin host without its port.
        if (c.proxy)
        {
            ASSERT_EQ(WEB_OK, webSetProxy(mContext, "127.0.0.1", peer.port(), nullptr, nullptr));
            url = "http://origin.invalid:81" + c.path;
        }
        // The timeout is 2 seconds, and local port 0 leaves the choice of local port to the
        // system.
        EXPECT_EQ(WEB_OK, webSendRequest(mContext, url.c_str(), c.body.data(), static_cast<uint32>(c.body.size()),
                                         c.bodyComplete, 2, 0));
        EXPECT_EQ(WEB_OK, webReceiveResponse(mContext, 2));
        // lastVerb records the verb of the request actually sent.
        EXPECT_EQ(c.verb, mContext->lastVerb);
        // finish joins the peer's thread, so requests() is complete when read.
        peer.finish();
        const auto requests = peer.requests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ(withPort(c.expected, peer.port()), requests[0]);
    }
}

// A POST whose body is marked incomplete is refused without the chunked option, and no socket is
// left open.
TEST_F(qelWebRequest, APostWithoutItsWholeBodyNeedsTheChunkedOption)
{
    ASSERT_EQ(WEB_OK, webSetVerb(mContext, WEB_VERB_POST));
    EXPECT_EQ(WEB_POST_NEEDS_CHUNKED, webSendRequest(mContext, "http://127.0.0.1:9/", "x", 1, 0, 1, 0));
    EXPECT_EQ(pnet::INVALID_SOCKET_ID, mContext->socket);
}

// The first header line is "Name: " + 480 + "\r\n" = 488 bytes.
TEST_F(qelWebRequest, HeaderLinesNeverOverflowTheBuffer)
{
    // A host name of 480 characters fits the URL; two header lines of it do not fit 1024 bytes.
    const std::string name(480, 'n');
    EXPECT_EQ(WEB_OK, webAddHeader(mContext, "Name", 4, name.data(), static_cast<uint32>(name.size())));
    EXPECT_EQ(WEB_NO_HEADER_ROOM, webAddHeader(mContext, "Name", 4, name.data(), 1024));
    const std::string filler(1024, 'f');
    // "X: ", the value and "\r\n": five bytes around the value.
    const uint32 room = WEB_HEADER_BUFFER_SIZE - mContext->outgoingLength - 4;
    EXPECT_EQ(WEB_NO_HEADER_ROOM, webAddHeader(mContext, "X", 1, filler.data(), room));
    EXPECT_EQ(WEB_OK, webAddHeader(mContext, "X", 1, filler.data(), room - 1));
    EXPECT_EQ(WEB_HEADER_BUFFER_SIZE, mContext->outgoingLength);
    // The refused additions must leave the first line intact at the start of the buffer.
    EXPECT_EQ("Name: " + name + "\r\n", std::string(mContext->headers, name.size() + 8));
}

TEST_F(qelWebRequest, ConnectionFailuresHaveTheirCodes)
{
    // A name that must not resolve never leaves the machine.
    pnet::failNextLookUp(pnet::WSAHOST_NOT_FOUND);
    // failNextLookUp makes the next name lookup fail with the given code; takeFailedLookUpName
    // returns the name that lookup was asked for.
    EXPECT_EQ(WEB_CONNECT_FAILED, webSendRequest(mContext, "http://nosuch.invalid/", nullptr, 0, 1, 1, 0));
    EXPECT_EQ("nosuch.invalid", pnet::takeFailedLookUpName());

    // User information is not recognised: the whole host part is the name looked up.
    reopen(0);
    pnet::failNextLookUp(pnet::WSAHOST_NOT_FOUND);
    EXPECT_EQ(WEB_CONNECT_FAILED, webSendRequest(mContext, "http://user@127.0.0.1:9/", nullptr, 0, 1, 1, 0));
    EXPECT_EQ("user@127.0.0.1", pnet::takeFailedLookUpName());

    // An out-of-range dotted address is no address.
    reopen(0);
    // 256 is outside a dotted address's 0 to 255 range.
    EXPECT_EQ(WEB_CONNECT_FAILED, webSendRequest(mContext, "http://127.0.0.256:9/", nullptr, 0, 1, 1, 0));

    reopen(0);
    // The next socket creation fails with WSAEMFILE; passing 0 afterwards stops any further
    // injected failure.
    pnet::failNextSocketCreation(pnet::WSAEMFILE);
    EXPECT_EQ(WEB_NO_SOCKET, webSendRequest(mContext, "http://127.0.0.1:9/", nullptr, 0, 1, 1, 0));
    pnet::failNextSocketCreation(0);

    // A port nobody listens on: the refusal shows at the connect or at the first send.
    {
        reopen(0);
        uint16_t closedPort = 0;
        {
            // A peer with no steps binds a port and releases it when it goes out of scope, which
            // leaves a port that just had no listener.
            RawPeer probe({});
            closedPort = probe.port();
        }
        const std::string url = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
        const int result = webSendRequest(mContext, url.c_str(), nullptr, 0, 1, 2, 0);
        EXPECT_TRUE(result == WEB_CONNECT_FAILED || result == WEB_SEND_FAILED) << result;
    }

    // A local port that another socket holds.
    {
        reopen(0);
        // holder keeps its listener bound, so asking for its port as the local port makes the bind
        // fail.
        RawPeer holder({});
        RawPeer peer({Step{OK_EMPTY}});
        EXPECT_EQ(WEB_BIND_FAILED, webSendRequest(mContext, urlOf(peer, "/").c_str(), nullptr, 0, 1, 1, holder.port()));
    }

    // No secure channel exists: "https" fails at its first send.
    {
        reopen(0);
        // The peer does not read the request; it sends its reply and closes.
        RawPeer peer({Step{OK_EMPTY, After::Close, false}});
        const std::string url = "https://127.0.0.1:" + std::to_string(peer.port()) + "/";
        EXPECT_EQ(WEB_SECURE_CHANNEL_FAILED, webSendRequest(mContext, url.c_str(), nullptr, 0, 1, 1, 0));
        // After the secure channel failed, receiving bytes on the context also fails.
        EXPECT_EQ(WEB_RECEIVE_FAILED, [&] {
            char byte;
            uint32 size = 1;
            return webReceiveBytes(mContext, &byte, &size);
        }());
    }
}

TEST_F(qelWebRequest, ALocalPortIsBoundBeforeConnecting)
{
    uint16_t freePort = 0;
    {
        // The probe's released port is asked for as the client's local port.
        RawPeer probe({});
        freePort = probe.port();
    }
    RawPeer peer({Step{OK_EMPTY}});
    EXPECT_EQ(WEB_OK, webSendRequest(mContext, urlOf(peer, "/").c_str(), nullptr, 0, 1, 2, freePort));
    pnet::SocketAddress local;
    // The socket's own address confirms the local port really was bound.
    ASSERT_EQ(0, pnet::getSocketName(mContext->socket, local));
    EXPECT_EQ(freePort, local.port);
    EXPECT_EQ(WEB_OK, webReceiveResponse(mContext, 2));
}

// The first reply either keeps the connection (After::Next, one connection) or closes it with
// Connection: close (a second connection). Either way, the second request must be byte-identical
// to the first, with no lines left over from it.
TEST_F(qelWebRequest, ASecondRequestSendsOnlyItsOwnLines)
{
    const std::string keep = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    const std::string close = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    const struct
    {
        const char* label;
        std::string firstReply;
        After after;
        size_t connections;
    } cases[] = {
        {"kept alive: the same connection", keep, After::Next, 1},
        {"closed: a new connection", close, After::Close, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        reopen(WEB_OPTION_KEEP_ALIVE);
        RawPeer peer({Step{c.firstReply, c.after}, Step{keep, After::Close}});
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round);
            ASSERT_EQ(WEB_OK, webSendRequest(mContext, urlOf(peer, "/r").c_str(), nullptr, 0, 1, 2, 0));
            ASSERT_EQ(WEB_OK, webReceiveResponse(mContext, 2));
            char buffer[16];
            uint32 received = 0;
            // The 2-byte body ends the data, and the test reads it back as the C string "ok".
            EXPECT_EQ(WEB_END_OF_DATA, webReadData(mContext, buffer, sizeof(buffer), 2, &received));
            EXPECT_STREQ("ok", buffer);
        }
        peer.finish();
        const std::string expected =
            "GET /r HTTP/1.1\r\nHost: 127.0.0.1\r\n" + USER_AGENT_LINE + "Connection: Keep-Alive\r\n\r\n";
        EXPECT_EQ(std::vector<std::string>({expected, expected}), peer.requests());
        EXPECT_EQ(c.connections, peer.connections().size());
    }
}

TEST_F(qelWebRequest, AConfiguredSchemeRunsTheExchange)
{
    // The 401 reply has a 4-byte body that the client must consume before resending on the same
    // connection.
    const std::string challenge = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\n"
                                  "Content-Length: 4\r\n\r\nnope";
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    const std::string request =
        "POST /p HTTP/1.1\r\nHost: 127.0.0.1\r\n" + USER_AGENT_LINE + "Connection: Keep-Alive\r\nContent-Length: 3\r\n";
    {
        SCOPED_TRACE("challenged, then answered with the authorization and the body again");
        reopen(WEB_OPTION_KEEP_ALIVE);
        ASSERT_EQ(WEB_OK, webSetVerb(mContext, WEB_VERB_POST));
        ASSERT_EQ(WEB_OK, webSetAuthScheme(mContext, WEB_AUTH_BASIC));
        ASSERT_EQ(WEB_OK, webSetCredentials(mContext, "user", "pass"));
        RawPeer peer({Step{challenge, After::Next}, Step{ok}});
        // With Basic configured, the first request goes out without Authorization. The 401 makes
        // the client resend on the same connection with an Authorization line and the 3-byte body
        // again.
        EXPECT_EQ(WEB_OK, webSendRequest(mContext, urlOf(peer, "/p").c_str(), "a=1", 3, 1, 2, 0));
        EXPECT_EQ(WEB_OK, webReceiveResponse(mContext, 2));
        EXPECT_EQ(200, mContext->status);
        peer.finish();
        EXPECT_EQ(
            std::vector<std::string>({request + "\r\na=1", request + "Authorization: Basic dXNlcjpwYXNz\r\n\r\na=1"}),
            peer.requests());
        EXPECT_EQ(1u, peer.connections().size());
    }
    {
        SCOPED_TRACE("a configured scheme answered without a challenge");
        reopen(0);
        ASSERT_EQ(WEB_OK, webSetAuthScheme(mContext, WEB_AUTH_DIGEST));
        ASSERT_EQ(WEB_OK, webSetCredentials(mContext, "user", "pass"));
        RawPeer peer({Step{ok}});
        // With Digest configured, a 200 reply that brings no challenge makes webSendRequest itself
        // return WEB_AUTH_SCHEME_MISMATCH.
        EXPECT_EQ(WEB_AUTH_SCHEME_MISMATCH, webSendRequest(mContext, urlOf(peer, "/").c_str(), nullptr, 0, 1, 2, 0));
    }
}

TEST_F(qelWebRequest, ALargePostReachesALateReaderWhole)
{
    // The 6 MiB body repeats 'a' to 'z', so a lost or shifted byte changes the comparison at the
    // end.
    std::string body(6 * 1024 * 1024, '\0');
    for (size_t i = 0; i < body.size(); ++i)
    {
        body[i] = static_cast<char>('a' + i % 26);
    }
    Step late{OK_EMPTY};
    late.readDelayMs = 300;
    // A 4096-byte receive buffer and a 300 ms delay before reading make the client's sends stall
    // and go out in parts.
    RawPeer peer({late}, 4096);
    ASSERT_EQ(WEB_OK, webSetVerb(mContext, WEB_VERB_POST));
    EXPECT_EQ(WEB_OK, webSendRequest(mContext, urlOf(peer, "/big").c_str(), body.data(),
                                     static_cast<uint32>(body.size()), 1, 10, 0));
    EXPECT_EQ(WEB_OK, webReceiveResponse(mContext, 10));
    peer.finish();
    const auto requests = peer.requests();
    ASSERT_EQ(1u, requests.size());
    ASSERT_GT(requests[0].size(), body.size());
    // The request's last body.size() bytes must be the body exactly.
    EXPECT_TRUE(requests[0].compare(requests[0].size() - body.size(), body.size(), body) == 0);
}

TEST_F(qelWebRequest, SendingEndsWithATimeOutOrTheConnectionsFailure)
{
    const std::string body(16 * 1024 * 1024, 'b');
    ASSERT_EQ(WEB_OK, webSetVerb(mContext, WEB_VERB_POST));
    {
        // A reader that never reads: the time-out of one second ends the send.
        Step stalled{"", After::Silent, false};
        stalled.drain = false;
        RawPeer peer({stalled}, 4096);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(WEB_TIMED_OUT, webSendRequest(mContext, urlOf(peer, "/").c_str(), body.data(),
                                                static_cast<uint32>(body.size()), 1, 1, 0));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // The client's socket closes here, before the peer's destructor finishes the silent step.
        webCloseSocket(mContext);
    }
    {
        // A reader that resets the connection after the head.
        Step reset{"", After::Reset, false};
        RawPeer peer({reset}, 4096);
        EXPECT_EQ(WEB_SEND_FAILED, webSendRequest(mContext, urlOf(peer, "/").c_str(), body.data(),
                                                  static_cast<uint32>(body.size()), 1, 5, 0));
    }
}

TEST_F(qelWebRequest, TimeOutsCountTheSixtyFourBitClock)
{
    // The 32-bit tick wraps half a second into the wait; a count built on it would end at once.
    const uint32 before = platform::time::getTickCountOffset();
    // The new offset shifts the current tick reading by -(tick) - 500, leaving it 500 below 2^32
    // so it wraps half a second later.
    const uint32 offset = static_cast<uint32>(0u - platform::time::getTickCount() + before - 500u);
    // The peer announces a 10-byte body, sends none of it and stays silent, so the read can only
    // end by its timeout.
    RawPeer peer({Step{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", After::Silent}});
    ASSERT_EQ(WEB_OK, webSendRequest(mContext, urlOf(peer, "/").c_str(), nullptr, 0, 1, 2, 0));
    ASSERT_EQ(WEB_OK, webReceiveResponse(mContext, 2));
    platform::time::setTickCountOffset(offset);
    char buffer[16];
    uint32 received = 0;
    const auto start = std::chrono::steady_clock::now();
    // With a 2-second timeout the read must last at least about a second, while a count broken by
    // the wrap would end near 500 ms.
    const int result = webReadData(mContext, buffer, sizeof(buffer), 2, &received);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The offset is restored before the checks, so later code sees the normal clock.
    platform::time::setTickCountOffset(before);
    EXPECT_EQ(WEB_TIMED_OUT, result);
    // A time-out of n seconds ends after n - 1 to n seconds.
    EXPECT_GE(elapsed, std::chrono::milliseconds(900));
}
} // namespace
