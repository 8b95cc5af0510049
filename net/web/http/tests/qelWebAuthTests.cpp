// Basic and Digest authentication of the HTTP client: configuration, the challenge's scheme and
// parameters, the authorization header on the wire, the cnonce, and whole exchanges with a Python
// Basic/Digest server.

#include "qelWebAuthPeer.h"

#include "internal/qelWebAuth.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::net::web;
using qelwebauthtest::AuthServer;
using qelwebauthtest::LoopbackPair;

namespace
{
const char RFC_NONCE[] = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
const char RFC_CHALLENGE[] =
    "Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
    "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"";
// The RFC 2617 example answered with qop auth and the RFC's cnonce.
const char RFC_AUTHORIZATION[] =
    "Authorization: Digest username=\"Mufasa\", realm=\"testrealm@host.com\", qop=\"auth\", algorithm=\"MD5\", "
    "uri=\"/dir/index.html\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", nc=00000001, cnonce=\"0a4f113b\", "
    "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\", response=\"6629fae49393a05397450978507c4ef1\"\r\n";

// A context with a challenge and a request set by hand, as the request and response sides leave them.
class Challenged
{
public:
    Challenged() : mContext(webOpenContext(0)) {}
    ~Challenged() { webCloseContext(&mContext); }
    Challenged(const Challenged&) = delete;
    Challenged& operator=(const Challenged&) = delete;

    WebRequestContext* operator->() const { return mContext; }
    WebRequestContext* get() const { return mContext; }

    void challenge(int status, const std::string& value, const std::string& name = "WWW-Authenticate")
    {
        mChallenge = "\r\n" + name + ": " + value;
        mContext->status = status;
        mContext->challenge = mChallenge.data();
        mContext->challengeLength = static_cast<uint32>(mChallenge.size());
    }
    void request(int verb, const std::string& path, const std::string& body = std::string())
    {
        EXPECT_EQ(WEB_OK, webSetVerb(mContext, verb));
        mPath = path;
        mBody = body;
        mContext->path = mPath.data();
        mContext->pathLength = static_cast<uint32>(mPath.size());
        mContext->body = reinterpret_cast<const unsigned char*>(mBody.data());
        mContext->bodyLength = static_cast<uint32>(mBody.size());
        mContext->bodyComplete = 1;
    }

private:
    WebRequestContext* mContext;
    std::string mChallenge;
    std::string mPath;
    std::string mBody;
};

// Sockets started for the test, the RFC's cnonce fixed.
class WebAuthTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, webStartSockets(1));
        mStarted = true;
        webSetFixedCnonce("0a4f113b");
    }
    void TearDown() override
    {
        webSetFixedCnonce(nullptr);
        if (mStarted)
        {
            webStartSockets(0);
        }
    }

    // What the write sends, read from the other end of a loopback connection.
    static std::string wire(Challenged& context, int (*write)(WebRequestContext*), int& result)
    {
        LoopbackPair pair;
        EXPECT_TRUE(pair.ok());
        EXPECT_EQ(WEB_OK, webAttachSocket(context.get(), pair.client()));
        result = write(context.get());
        webCloseSocket(context.get());
        return pair.readToEnd();
    }

    bool mStarted = false;
};
} // namespace

TEST(WebAuthConfigTests, SchemeNumbersAndTexts)
{
    Challenged context;
    const struct
    {
        int scheme;
        int result;
        int stored;
        const char* text;
    } steps[] = {
        {WEB_AUTH_DIGEST, WEB_OK, WEB_AUTH_DIGEST, "digest"},
        {4, WEB_AUTH_BAD_SCHEME, WEB_AUTH_DIGEST, "digest"},
        {-1, WEB_AUTH_BAD_SCHEME, WEB_AUTH_DIGEST, "digest"},
        {WEB_AUTH_NONE, WEB_OK, WEB_AUTH_NONE, "digest"}, // off, the text still steers the selection
        {WEB_AUTH_BASIC, WEB_OK, WEB_AUTH_BASIC, "basic"},
        {WEB_AUTH_NEGOTIATE_SCHEME, WEB_OK, WEB_AUTH_NEGOTIATE_SCHEME, "negotiate"},
        {WEB_AUTH_DIGEST, WEB_OK, WEB_AUTH_DIGEST, "digest"},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.scheme);
        EXPECT_EQ(step.result, webSetAuthScheme(context.get(), step.scheme));
        EXPECT_EQ(step.stored, context->scheme);
        EXPECT_STREQ(step.text, context->schemeText);
    }
    EXPECT_EQ(WEB_NO_CONTEXT, webSetAuthScheme(nullptr, WEB_AUTH_BASIC));
}

TEST(WebAuthConfigTests, CredentialsUpToFifteenCharacters)
{
    Challenged context;
    const std::string fifteen(15, 'u');
    const std::string sixteen(16, 'p');
    const struct
    {
        const char* user;
        const char* password;
        int result;
        const char* storedUser;
        const char* storedPassword;
    } steps[] = {
        {fifteen.c_str(), fifteen.c_str(), WEB_OK, fifteen.c_str(), fifteen.c_str()},
        {"Mufasa", sixteen.c_str(), WEB_ARGUMENT_TOO_LONG, fifteen.c_str(), fifteen.c_str()},
        {sixteen.c_str(), "x", WEB_ARGUMENT_TOO_LONG, fifteen.c_str(), fifteen.c_str()},
        {"Mufasa", "Circle Of Life", WEB_OK, "Mufasa", "Circle Of Life"},
        {"", "", WEB_OK, "", ""},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(testing::Message() << step.user << " / " << step.password);
        EXPECT_EQ(step.result, webSetCredentials(context.get(), step.user, step.password));
        EXPECT_STREQ(step.storedUser, context->user);
        EXPECT_STREQ(step.storedPassword, context->password);
    }
    EXPECT_EQ(WEB_NO_CONTEXT, webSetCredentials(nullptr, "a", "b"));
}

TEST(WebAuthChallengeTests, ParameterValues)
{
    const struct
    {
        const char* header;
        const char* name;
        int result;
        const char* value;
    } cases[] = {
        {RFC_CHALLENGE, "realm", WEB_OK, "testrealm@host.com"},
        {RFC_CHALLENGE, "qop", WEB_OK, "auth,auth-int"},
        {RFC_CHALLENGE, "nonce", WEB_OK, RFC_NONCE},
        {RFC_CHALLENGE, "opaque", WEB_OK, "5ccc069c403ebaf9f0171e9517f40e41"},
        {RFC_CHALLENGE, "algorithm", WEB_AUTH_DIGEST_PARAMETER_MISSING, nullptr},
        {"Digest REALM=\"Upper\"", "realm", WEB_OK, "Upper"},
        {"Digest realm=   \"spaced\"", "realm", WEB_OK, "spaced"},
        {"Digest realm=\"a b, c\", qop=auth", "realm", WEB_OK, "a b, c"},
        {"Digest algorithm=MD5-sess, qop=auth", "algorithm", WEB_OK, "MD5-sess"},
        {"Digest qop=auth nonce=x", "qop", WEB_OK, "auth"},
        {"Digest stale=true", "stale", WEB_OK, "true"},
        {"Digest opaque=\"\"", "opaque", WEB_OK, ""},
        {"Digest nonce=\"unterminated", "nonce", WEB_OK, "unterminated"},
        {"Digest nonce=\"to the line end\r\nX: y\"", "nonce", WEB_OK, "to the line end"},
        {"Digest nonce=bare\r\n", "nonce", WEB_OK, "bare"},
        {"Digest realm", "realm", WEB_AUTH_DIGEST_PARAMETER_MISSING, nullptr},
        {"Digest realm =\"x\"", "realm", WEB_AUTH_DIGEST_PARAMETER_MISSING, nullptr},
        {"Basic", "realm", WEB_AUTH_DIGEST_PARAMETER_MISSING, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.header << " / " << c.name);
        Challenged context;
        context.challenge(401, c.header);
        const char* value = nullptr;
        uint32 length = 0;
        EXPECT_EQ(c.result, webGetChallengeParameter(context.get(), c.name, &value, &length));
        if (c.value != nullptr)
        {
            EXPECT_EQ(c.value, std::string(value, length));
        }
    }
}

TEST(WebAuthChallengeTests, ParameterSearchStaysInTheChallengeLine)
{
    Challenged context;
    const std::string block = "\r\nWWW-Authenticate: Digest realm=\"r\"\r\nX-Other: nonce=\"elsewhere\"\r\n";
    context->status = 401;
    context->challenge = block.data();
    context->challengeLength = static_cast<uint32>(block.find("\r\nX-Other"));
    const char* value = nullptr;
    uint32 length = 0;
    EXPECT_EQ(WEB_AUTH_DIGEST_PARAMETER_MISSING, webGetChallengeParameter(context.get(), "nonce", &value, &length));
    EXPECT_EQ(WEB_OK, webGetChallengeParameter(context.get(), "realm", &value, &length));
    EXPECT_EQ("r", std::string(value, length));
}

// The demanded scheme is the challenge's first token; proxy credentials open no Basic to the origin.
TEST(WebAuthChallengeTests, SchemeCheck)
{
    const struct
    {
        int status;
        int configured;
        int proxyCredentials;
        const char* header;
        int result;
        int demanded;
    } cases[] = {
        {401, WEB_AUTH_DIGEST, 0, "Digest realm=\"x\"", WEB_OK, WEB_AUTH_DIGEST},
        {401, WEB_AUTH_DIGEST, 0, "dIGEST realm=x", WEB_OK, WEB_AUTH_DIGEST},
        {401, WEB_AUTH_DIGEST, 0, "Digest\trealm=x", WEB_OK, WEB_AUTH_DIGEST},
        {401, WEB_AUTH_BASIC, 0, "Basic", WEB_OK, WEB_AUTH_BASIC},
        {401, WEB_AUTH_BASIC, 0, "Basic realm=\"x\"", WEB_OK, WEB_AUTH_BASIC},
        {401, WEB_AUTH_NEGOTIATE_SCHEME, 0, "Negotiate", WEB_OK, WEB_AUTH_NEGOTIATE_SCHEME},
        {401, WEB_AUTH_BASIC, 0, "Digest realm=\"Basic area\"", WEB_AUTH_SCHEME_MISMATCH, WEB_AUTH_DIGEST},
        {401, WEB_AUTH_DIGEST, 0, "Basic realm=\"digest\"", WEB_AUTH_SCHEME_MISMATCH, WEB_AUTH_BASIC},
        {401, WEB_AUTH_DIGEST, 0, "Negotiate", WEB_AUTH_SCHEME_MISMATCH, WEB_AUTH_NEGOTIATE_SCHEME},
        {401, WEB_AUTH_DIGEST, 0, "NTLM realm=\"digest basic\"", WEB_AUTH_BAD_SCHEME, WEB_AUTH_NONE},
        {401, WEB_AUTH_DIGEST, 0, "Digestive realm=x", WEB_AUTH_BAD_SCHEME, WEB_AUTH_NONE},
        {401, WEB_AUTH_DIGEST, 0, "", WEB_AUTH_BAD_SCHEME, WEB_AUTH_NONE},
        {401, WEB_AUTH_NONE, 1, "Basic realm=\"origin\"", WEB_AUTH_SCHEME_MISMATCH, WEB_AUTH_BASIC},
        {401, WEB_AUTH_NONE, 1, "Digest realm=\"origin\"", WEB_AUTH_SCHEME_MISMATCH, WEB_AUTH_DIGEST},
        {401, WEB_AUTH_DIGEST, 1, "Digest realm=\"basic\"", WEB_OK, WEB_AUTH_DIGEST},
        {407, WEB_AUTH_NONE, 1, "Basic realm=\"proxy\"", WEB_OK, WEB_AUTH_BASIC},
        {407, WEB_AUTH_DIGEST, 1, "Digest realm=\"proxy\"", WEB_AUTH_SCHEME_MISMATCH, WEB_AUTH_DIGEST},
        {407, WEB_AUTH_NONE, 1, "NTLM", WEB_AUTH_SCHEME_MISMATCH, WEB_AUTH_NONE},
        {407, WEB_AUTH_BASIC, 0, "Basic realm=\"proxy\"", WEB_OK, WEB_AUTH_BASIC},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.status << " " << c.header << " / configured " << c.configured
                                        << (c.proxyCredentials ? ", proxy credentials" : ""));
        Challenged context;
        context->scheme = c.configured;
        context->proxyCredentials = c.proxyCredentials;
        context.challenge(c.status, c.header, c.status == 407 ? "Proxy-Authenticate" : "WWW-Authenticate");
        EXPECT_EQ(c.result, webCheckChallengeScheme(context.get()));
        EXPECT_EQ(c.demanded, context->demandedScheme);
    }

    Challenged none;
    none->status = 401;
    none->scheme = WEB_AUTH_BASIC;
    EXPECT_EQ(WEB_AUTH_BAD_SCHEME, webCheckChallengeScheme(none.get()));
}

TEST_F(WebAuthTest, BasicHeaderBytes)
{
    const struct
    {
        int status;
        const char* user;
        const char* password;
        int result;
        const char* bytes;
    } cases[] = {
        {401, "Aladdin", "open sesame", WEB_OK, "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"},
        {401, "abcdefghijklmno", "ABCDEFGHIJKLMNO", WEB_OK,
         "Authorization: Basic YWJjZGVmZ2hpamtsbW5vOkFCQ0RFRkdISUpLTE1OTw==\r\n"},
        {401, "", "", WEB_OK, "Authorization: Basic Og==\r\n"},
        {407, "Aladdin", "open sesame", WEB_OK, "Proxy-Authorization: Basic cHU6cHA=\r\n"},
        {200, "Aladdin", "open sesame", WEB_AUTH_BAD_SCHEME, ""},
        {403, "Aladdin", "open sesame", WEB_AUTH_BAD_SCHEME, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        Challenged context;
        ASSERT_EQ(WEB_OK, webSetCredentials(context.get(), c.user, c.password));
        std::strcpy(context->proxyUser, "pu");
        std::strcpy(context->proxyPassword, "pp");
        context.challenge(c.status, "Basic realm=\"x\"");
        int result = -1;
        EXPECT_EQ(c.bytes, wire(context, webWriteBasicAuthorization, result));
        EXPECT_EQ(c.result, result);
    }
}

TEST_F(WebAuthTest, DigestHeaderBytes)
{
    const std::string head = "Authorization: Digest username=\"Mufasa\", realm=\"testrealm@host.com\", qop=\"";
    const std::string rest = "\", uri=\"/dir/index.html\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
                             "nc=00000001, cnonce=\"0a4f113b\", response=\"";
    const std::string nonce = std::string(", nonce=\"") + RFC_NONCE + "\"";
    const struct
    {
        const char* title;
        int status;
        int verb;
        const char* body;
        std::string challenge;
        int result;
        std::string bytes;
    } cases[] = {
        {"RFC 2617 example, the qop list answered with auth", 401, WEB_VERB_GET, "", RFC_CHALLENGE, WEB_OK,
         RFC_AUTHORIZATION},
        {"no opaque, no opaque field", 401, WEB_VERB_GET, "",
         "Digest realm=\"testrealm@host.com\", qop=\"auth\"" + nonce, WEB_OK,
         head + "auth\", algorithm=\"MD5" + rest + "6629fae49393a05397450978507c4ef1\"\r\n"},
        {"explicit MD5", 401, WEB_VERB_GET, "",
         "Digest realm=\"testrealm@host.com\", qop=\"auth\", algorithm=MD5" + nonce, WEB_OK,
         head + "auth\", algorithm=\"MD5" + rest + "6629fae49393a05397450978507c4ef1\"\r\n"},
        {"MD5-sess over the hexadecimal HA1", 401, WEB_VERB_GET, "",
         "Digest realm=\"testrealm@host.com\", qop=\"auth\", algorithm=MD5-sess" + nonce, WEB_OK,
         head + "auth\", algorithm=\"MD5-sess" + rest + "8e3825c57e897f5a0dec6c2d4e5059d0\"\r\n"},
        {"md5-sess in any case, quoted", 401, WEB_VERB_GET, "",
         "Digest realm=\"testrealm@host.com\", algorithm=\"md5-SESS\", qop=\"auth\"" + nonce, WEB_OK,
         head + "auth\", algorithm=\"md5-SESS" + rest + "8e3825c57e897f5a0dec6c2d4e5059d0\"\r\n"},
        {"auth-int hashes the POST body", 401, WEB_VERB_POST, "hello",
         "Digest realm=\"testrealm@host.com\", qop=\"auth-int\"" + nonce, WEB_OK,
         head + "auth-int\", algorithm=\"MD5" + rest + "b3da9049011b9dafbd8fc28b2deecc0b\"\r\n"},
        {"auth-int of a GET hashes the empty body", 401, WEB_VERB_GET, "",
         "Digest realm=\"testrealm@host.com\", qop=\"auth-int\"" + nonce, WEB_OK,
         head + "auth-int\", algorithm=\"MD5" + rest + "5e6610ecf9ba3017a4870ad48e3ad30b\"\r\n"},
        {"a single value as given", 401, WEB_VERB_GET, "", "Digest realm=\"testrealm@host.com\", qop=Auth-Int" + nonce,
         WEB_OK, head + "Auth-Int\", algorithm=\"MD5" + rest + "a27905bf013ae986eb21c70485c9462e\"\r\n"},
        {"auth preferred wherever it stands in the list", 401, WEB_VERB_GET, "",
         "Digest realm=\"testrealm@host.com\", qop=\"auth-int, auth\"" + nonce, WEB_OK,
         head + "auth\", algorithm=\"MD5" + rest + "6629fae49393a05397450978507c4ef1\"\r\n"},
        {"auth-int when auth is not listed", 401, WEB_VERB_GET, "",
         "Digest realm=\"testrealm@host.com\", qop=\"auth-conf,auth-int\"" + nonce, WEB_OK,
         head + "auth-int\", algorithm=\"MD5" + rest + "5e6610ecf9ba3017a4870ad48e3ad30b\"\r\n"},
        {"to a proxy, with the credentials", 407, WEB_VERB_GET, "", RFC_CHALLENGE, WEB_OK,
         std::string("Proxy-") + RFC_AUTHORIZATION},
        {"no qop (RFC 2069 form)", 401, WEB_VERB_GET, "", std::string("Digest realm=\"testrealm@host.com\"") + nonce,
         WEB_AUTH_DIGEST_PARAMETER_MISSING, head},
        {"no qop that is auth or auth-int", 401, WEB_VERB_GET, "",
         "Digest realm=\"testrealm@host.com\", qop=\"auth-conf\"" + nonce, WEB_AUTH_DIGEST_PARAMETER_MISSING, head},
        {"no realm", 401, WEB_VERB_GET, "", "Digest qop=\"auth\"" + nonce, WEB_AUTH_DIGEST_PARAMETER_MISSING,
         "Authorization: Digest username=\"Mufasa\", realm=\""},
        {"no nonce", 401, WEB_VERB_GET, "", "Digest realm=\"testrealm@host.com\", qop=\"auth\"",
         WEB_AUTH_DIGEST_PARAMETER_MISSING, head + "auth\", algorithm=\"MD5\", uri=\"/dir/index.html\", nonce=\""},
        {"an algorithm that is not MD5", 401, WEB_VERB_GET, "",
         "Digest realm=\"testrealm@host.com\", qop=\"auth\", algorithm=SHA-256" + nonce, WEB_AUTH_DIGEST_ALGORITHM,
         head + "auth\", algorithm=\""},
        {"an algorithm shorter than MD5", 401, WEB_VERB_GET, "",
         "Digest realm=\"testrealm@host.com\", qop=\"auth\", algorithm=\"MD\"" + nonce, WEB_AUTH_DIGEST_ALGORITHM,
         head + "auth\", algorithm=\""},
        {"a status without a challenge", 200, WEB_VERB_GET, "", RFC_CHALLENGE, WEB_AUTH_BAD_SCHEME, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        Challenged context;
        ASSERT_EQ(WEB_OK, webSetCredentials(context.get(), "Mufasa", "Circle Of Life"));
        context.request(c.verb, "/dir/index.html", c.body);
        context.challenge(c.status, c.challenge);
        int result = -1;
        EXPECT_EQ(c.bytes, wire(context, webWriteDigestAuthorization, result));
        EXPECT_EQ(c.result, result);
    }
}

TEST_F(WebAuthTest, AuthorizationFollowsTheDemandedScheme)
{
    const struct
    {
        int status;
        int proxyCredentials;
        int demanded;
        const char* challenge;
        int result;
        const char* bytes;
    } cases[] = {
        {401, 0, WEB_AUTH_BASIC, "Basic realm=\"x\"", WEB_OK, "Authorization: Basic TXVmYXNhOkNpcmNsZSBPZiBMaWZl\r\n"},
        {401, 0, WEB_AUTH_DIGEST, RFC_CHALLENGE, WEB_OK, RFC_AUTHORIZATION},
        // Proxy credentials answer only the proxy's 407; the origin gets its own scheme.
        {407, 1, WEB_AUTH_BASIC, "Basic realm=\"proxy\"", WEB_OK, "Proxy-Authorization: Basic cHU6cHA=\r\n"},
        {401, 1, WEB_AUTH_DIGEST, RFC_CHALLENGE, WEB_OK, RFC_AUTHORIZATION},
        {401, 0, WEB_AUTH_NEGOTIATE_SCHEME, "Negotiate", WEB_AUTH_NEGOTIATE, ""},
        {401, 0, WEB_AUTH_NONE, "NTLM", WEB_AUTH_BAD_SCHEME, ""},
        {401, 1, WEB_AUTH_NONE, "NTLM", WEB_AUTH_BAD_SCHEME, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.status << " " << c.challenge);
        Challenged context;
        ASSERT_EQ(WEB_OK, webSetCredentials(context.get(), "Mufasa", "Circle Of Life"));
        std::strcpy(context->proxyUser, "pu");
        std::strcpy(context->proxyPassword, "pp");
        context->proxyCredentials = c.proxyCredentials;
        context->demandedScheme = c.demanded;
        context.request(WEB_VERB_GET, "/dir/index.html");
        context.challenge(c.status, c.challenge);
        int result = -1;
        EXPECT_EQ(c.bytes, wire(context, webWriteAuthorization, result));
        EXPECT_EQ(c.result, result);
    }
}

TEST(WebAuthCnonceTests, FixedSeamTakesAnyText)
{
    char cnonce[33];
    webSetFixedCnonce("0a4f113b");
    webMakeCnonce(cnonce);
    EXPECT_STREQ("0a4f113b", cnonce);
    webSetFixedCnonce("0123456789abcdef0123456789abcdef-cut");
    webMakeCnonce(cnonce);
    EXPECT_STREQ("0123456789abcdef0123456789abcdef", cnonce);
    webSetFixedCnonce(nullptr);
    webMakeCnonce(cnonce);
    EXPECT_EQ(32u, std::strlen(cnonce));
    EXPECT_STRNE("0123456789abcdef0123456789abcdef", cnonce);
}

TEST(WebAuthCnonceTests, ThirtyTwoHexDigitsThatDiffer)
{
    std::set<std::string> seen;
    for (int i = 0; i < 16; ++i)
    {
        char cnonce[34];
        std::memset(cnonce, '#', sizeof(cnonce));
        webMakeCnonce(cnonce);
        EXPECT_EQ('\0', cnonce[32]);
        EXPECT_EQ('#', cnonce[33]);
        const std::string text(cnonce);
        EXPECT_EQ(std::string::npos, text.find_first_not_of("0123456789abcdef")) << text;
        EXPECT_EQ(32u, text.size());
        seen.insert(text);
    }
    // Made within one second, and still all different.
    EXPECT_EQ(16u, seen.size());
}

TEST(WebAuthCnonceTests, LeavesTheCLibraryGeneratorAlone)
{
    std::srand(12345);
    const int expected = std::rand();
    std::srand(12345);
    char cnonce[33];
    webMakeCnonce(cnonce);
    EXPECT_EQ(expected, std::rand());
}

// Whole exchanges against qelWebAuthServer.py: one server for the suite, each case telling it in
// the query how to answer.
namespace
{
struct Exchange
{
    int sent = -1;
    int received = -1;
    int status = 0;
    std::string body;
};

// One case: how the server answers and how the client is set up.
struct Case
{
    const char* protocol = "1.1";
    std::vector<std::string> challenges;
    bool proxyServer = false; // the server answers as a proxy (407)
    bool alwaysOk = false;
    const char* serverUser = "Mufasa";
    const char* serverPassword = "Circle Of Life";

    int scheme = WEB_AUTH_NONE;
    const char* user = "Mufasa";
    const char* password = "Circle Of Life";
    bool proxy = false; // the client goes through the server as a proxy, with proxy credentials
    int verb = WEB_VERB_GET;
    std::string body;
};

std::string percentEncoded(const std::string& text)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text)
    {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~')
        {
            encoded += static_cast<char>(c);
        }
        else
        {
            encoded += '%';
            encoded += DIGITS[c >> 4];
            encoded += DIGITS[c & 15];
        }
    }
    return encoded;
}

std::string digestChallenge(const std::string& extra, const std::string& realm = "testrealm@host.com")
{
    return "Digest realm=\"" + realm + "\", nonce=\"" + RFC_NONCE + "\"" + extra;
}

const char* const PROTOCOLS[] = {"1.0", "1.1"};

class WebAuthExchangeTest : public WebAuthTest
{
protected:
    static void SetUpTestSuite() { sServer = new AuthServer(); }
    static void TearDownTestSuite()
    {
        delete sServer;
        sServer = nullptr;
    }
    void SetUp() override
    {
        WebAuthTest::SetUp();
        webSetFixedCnonce(nullptr);
        ASSERT_NE(0, sServer->port()) << sServer->output();
        nextCase();
    }
    // Each case has its own id in the server's reports.
    void nextCase() { mId = std::to_string(++sCases); }

    // The request's path: its query tells the server how to answer.
    std::string path(const Case& c) const
    {
        std::string text = "/x?id=" + mId + "&protocol=" + c.protocol + "&user=" + percentEncoded(c.serverUser) +
                           "&password=" + percentEncoded(c.serverPassword);
        for (const std::string& challenge : c.challenges)
        {
            text += "&challenge=" + percentEncoded(challenge);
        }
        text += c.proxyServer ? "&proxy=1" : "";
        text += c.alwaysOk ? "&always_ok=1" : "";
        return text;
    }

    Exchange run(const Case& c) const
    {
        Exchange exchange;
        WebContextHandle handle = webOpenContext(WEB_OPTION_KEEP_ALIVE);
        EXPECT_EQ(WEB_OK, webSetVerb(handle, c.verb));
        if (c.scheme != WEB_AUTH_NONE)
        {
            EXPECT_EQ(WEB_OK, webSetAuthScheme(handle, c.scheme));
        }
        EXPECT_EQ(WEB_OK, webSetCredentials(handle, c.user, c.password));
        std::string url = sServer->url(path(c));
        if (c.proxy)
        {
            EXPECT_EQ(WEB_OK,
                      webSetProxy(handle, "127.0.0.1", static_cast<uint16>(sServer->port()), "proxyuser", "proxypass"));
            // Nothing listens there: only the proxy can answer.
            url = "http://127.0.0.1:9" + path(c);
        }
        exchange.sent = webSendRequest(handle, url.c_str(), c.body.data(), static_cast<uint32>(c.body.size()), 1, 5, 0);
        if (exchange.sent == WEB_OK)
        {
            exchange.received = webReceiveResponse(handle, 5);
            exchange.status = handle->status;
            char buffer[256];
            uint32 got = 0;
            for (int result = WEB_OK; exchange.received == WEB_OK && result == WEB_OK;)
            {
                result = webReadData(handle, buffer, sizeof(buffer), 5, &got);
                exchange.body.append(buffer, got);
            }
        }
        webCloseContext(&handle);
        return exchange;
    }

    // The server's report of this case's requests: "<method> <origin|absolute> <scheme> <verdict>".
    // Read once the expected number of them is there (or the bound passed): a request refused by
    // the client may be reported after the client has given up on it.
    std::vector<std::string> requests(size_t expected) const
    {
        std::vector<std::string> found;
        const std::string prefix = "REQUEST " + mId + " ";
        sServer->waitUntil([&] { return sServer->lines(prefix).size() >= expected; });
        for (const std::string& line : sServer->lines(prefix))
        {
            found.push_back(line.substr(prefix.size()));
        }
        return found;
    }

    // The request head this case's connection broke off in, as the server received it.
    std::string partialHead() const
    {
        const std::string marker = "?id=" + mId + "&";
        std::string head;
        sServer->waitUntil([&] {
            for (const std::string& line : sServer->lines("PARTIAL "))
            {
                const std::string bytes = qelwebauthtest::fromHex(line.substr(8));
                if (bytes.find(marker) != std::string::npos)
                {
                    head = bytes;
                    return true;
                }
            }
            return false;
        });
        return head;
    }

    static AuthServer* sServer;
    static int sCases;
    std::string mId;
};

AuthServer* WebAuthExchangeTest::sServer = nullptr;
int WebAuthExchangeTest::sCases = 0;
} // namespace

TEST(WebAuthServerTests, HandlerAcceptsUrllibClients)
{
    AuthServer check({"--self-test"});
    EXPECT_TRUE(check.waitUntil([&] { return !check.lines("SELFTEST ").empty(); })) << check.output();
    EXPECT_EQ(std::vector<std::string>{"SELFTEST ok"}, check.lines("SELFTEST ")) << check.output();
}

TEST_F(WebAuthExchangeTest, CredentialsAccepted)
{
    const struct
    {
        const char* title;
        std::string challenge;
        int scheme;
        int verb;
        const char* body;
        const char* answer;
    } cases[] = {
        {"Basic", "Basic realm=\"testrealm@host.com\"", WEB_AUTH_BASIC, WEB_VERB_GET, "", "GET origin basic ok"},
        {"Digest MD5", digestChallenge(", qop=\"auth\", algorithm=MD5"), WEB_AUTH_DIGEST, WEB_VERB_GET, "",
         "GET origin digest ok"},
        {"Digest MD5-sess", digestChallenge(", qop=\"auth\", algorithm=\"MD5-sess\""), WEB_AUTH_DIGEST, WEB_VERB_GET,
         "", "GET origin digest ok"},
        {"Digest without algorithm, a qop list, opaque", digestChallenge(", qop=\"auth,auth-int\", opaque=\"op\""),
         WEB_AUTH_DIGEST, WEB_VERB_GET, "", "GET origin digest ok"},
        {"Digest auth-int over a POST body", digestChallenge(", qop=\"auth-int\""), WEB_AUTH_DIGEST, WEB_VERB_POST,
         "name=value&other=1", "POST origin digest ok"},
        {"Digest whose realm says basic", digestChallenge(", qop=\"auth\"", "basic area"), WEB_AUTH_DIGEST,
         WEB_VERB_GET, "", "GET origin digest ok"},
    };
    for (const char* protocol : PROTOCOLS)
    {
        for (const auto& c : cases)
        {
            nextCase();
            SCOPED_TRACE(testing::Message() << c.title << ", HTTP/" << protocol);
            Case setup;
            setup.protocol = protocol;
            setup.challenges = {c.challenge};
            setup.scheme = c.scheme;
            setup.verb = c.verb;
            setup.body = c.body;
            const Exchange exchange = run(setup);
            EXPECT_EQ(WEB_OK, exchange.sent);
            EXPECT_EQ(WEB_OK, exchange.received);
            EXPECT_EQ(200, exchange.status);
            EXPECT_EQ("ok", exchange.body);
            const std::string first = std::string(c.verb == WEB_VERB_POST ? "POST" : "GET") + " origin - none";
            EXPECT_EQ((std::vector<std::string>{first, c.answer}), requests(2)) << sServer->output();
        }
    }
}

TEST_F(WebAuthExchangeTest, WrongPasswordMeetsTheChallengeAgain)
{
    const struct
    {
        std::string challenge;
        int scheme;
        const char* answer;
    } cases[] = {
        {"Basic realm=\"r\"", WEB_AUTH_BASIC, "GET origin basic bad"},
        {digestChallenge(", qop=\"auth\""), WEB_AUTH_DIGEST, "GET origin digest bad"},
    };
    for (const char* protocol : PROTOCOLS)
    {
        for (const auto& c : cases)
        {
            nextCase();
            SCOPED_TRACE(testing::Message() << c.answer << ", HTTP/" << protocol);
            Case setup;
            setup.protocol = protocol;
            setup.challenges = {c.challenge};
            setup.scheme = c.scheme;
            setup.password = "Circle of Life";
            const Exchange exchange = run(setup);
            EXPECT_EQ(WEB_OK, exchange.sent);
            EXPECT_EQ(WEB_OK, exchange.received);
            EXPECT_EQ(401, exchange.status);
            EXPECT_EQ((std::vector<std::string>{"GET origin - none", c.answer}), requests(2)) << sServer->output();
        }
    }
}

TEST_F(WebAuthExchangeTest, RefusedExchanges)
{
    const struct
    {
        const char* title;
        std::vector<std::string> challenges;
        bool alwaysOk;
        int scheme;
        int result;
    } cases[] = {
        {"Digest configured, the server answers 200", {}, true, WEB_AUTH_DIGEST, WEB_AUTH_SCHEME_MISMATCH},
        {"Digest configured, only a Basic challenge",
         {"Basic realm=\"digest\""},
         false,
         WEB_AUTH_DIGEST,
         WEB_AUTH_SCHEME_MISMATCH},
        {"Basic configured, a Digest challenge whose realm says basic",
         {digestChallenge(", qop=\"auth\"", "basic")},
         false,
         WEB_AUTH_BASIC,
         WEB_AUTH_SCHEME_MISMATCH},
        {"Negotiate demanded", {"Negotiate"}, false, WEB_AUTH_NEGOTIATE_SCHEME, WEB_AUTH_NEGOTIATE},
        {"Digest configured, Negotiate demanded", {"Negotiate"}, false, WEB_AUTH_DIGEST, WEB_AUTH_SCHEME_MISMATCH},
    };
    for (const char* protocol : PROTOCOLS)
    {
        for (const auto& c : cases)
        {
            nextCase();
            SCOPED_TRACE(testing::Message() << c.title << ", HTTP/" << protocol);
            Case setup;
            setup.protocol = protocol;
            setup.challenges = c.challenges;
            setup.alwaysOk = c.alwaysOk;
            setup.scheme = c.scheme;
            EXPECT_EQ(c.result, run(setup).sent);
            // The request without credentials, and nothing after it.
            EXPECT_EQ(std::vector<std::string>{"GET origin - none"}, requests(1)) << sServer->output();
        }
    }
}

// A challenge the client cannot answer ends the second request head where the text broke off.
TEST_F(WebAuthExchangeTest, UnanswerableDigestChallenges)
{
    const struct
    {
        const char* title;
        std::string challenge;
        int result;
        const char* ending;
    } cases[] = {
        {"no qop", digestChallenge(""), WEB_AUTH_DIGEST_PARAMETER_MISSING,
         "\r\nAuthorization: Digest username=\"Mufasa\", realm=\"testrealm@host.com\", qop=\""},
        {"an unknown algorithm", digestChallenge(", qop=\"auth\", algorithm=SHA-256"), WEB_AUTH_DIGEST_ALGORITHM,
         "\r\nAuthorization: Digest username=\"Mufasa\", realm=\"testrealm@host.com\", qop=\"auth\", algorithm=\""},
    };
    for (const char* protocol : PROTOCOLS)
    {
        for (const auto& c : cases)
        {
            nextCase();
            SCOPED_TRACE(testing::Message() << c.title << ", HTTP/" << protocol);
            Case setup;
            setup.protocol = protocol;
            setup.challenges = {c.challenge};
            setup.scheme = WEB_AUTH_DIGEST;
            EXPECT_EQ(c.result, run(setup).sent);
            const std::string head = partialHead();
            EXPECT_EQ(0u, head.find("GET /x?id=" + mId + "&")) << head;
            const size_t lineStart = head.rfind("\r\n");
            EXPECT_EQ(c.ending, head.substr(lineStart == std::string::npos ? 0 : lineStart)) << head;
            EXPECT_EQ(std::vector<std::string>{"GET origin - none"}, requests(1)) << sServer->output();
        }
    }
}

// The scheme is a challenge's first token: Basic skips a Digest challenge whose realm says "basic".
TEST_F(WebAuthExchangeTest, SelectionByFirstToken)
{
    const struct
    {
        int scheme;
        const char* answer;
    } cases[] = {
        {WEB_AUTH_DIGEST, "GET origin digest ok"},
        {WEB_AUTH_BASIC, "GET origin basic ok"},
    };
    for (const auto& c : cases)
    {
        nextCase();
        SCOPED_TRACE(c.answer);
        Case setup;
        setup.challenges = {digestChallenge(", qop=\"auth\"", "Basic area"), "Basic realm=\"b\""};
        setup.scheme = c.scheme;
        const Exchange exchange = run(setup);
        EXPECT_EQ(WEB_OK, exchange.sent);
        EXPECT_EQ(200, exchange.status);
        EXPECT_EQ((std::vector<std::string>{"GET origin - none", c.answer}), requests(2)) << sServer->output();
    }
}

TEST_F(WebAuthExchangeTest, ProxyBasic)
{
    for (const char* protocol : PROTOCOLS)
    {
        nextCase();
        SCOPED_TRACE(protocol);
        Case setup;
        setup.protocol = protocol;
        setup.proxyServer = true;
        setup.serverUser = "proxyuser";
        setup.serverPassword = "proxypass";
        setup.challenges = {"Basic realm=\"proxy\""};
        setup.proxy = true;
        const Exchange exchange = run(setup);
        EXPECT_EQ(WEB_OK, exchange.sent);
        EXPECT_EQ(200, exchange.status);
        EXPECT_EQ("ok", exchange.body);
        EXPECT_EQ((std::vector<std::string>{"GET absolute - none", "GET absolute basic ok"}), requests(2))
            << sServer->output();
    }

    // A proxy that asks for Digest gets no Basic password.
    nextCase();
    Case setup;
    setup.proxyServer = true;
    setup.challenges = {digestChallenge(", qop=\"auth\"")};
    setup.proxy = true;
    EXPECT_EQ(WEB_AUTH_SCHEME_MISMATCH, run(setup).sent);
    EXPECT_EQ(std::vector<std::string>{"GET absolute - none"}, requests(1)) << sServer->output();
}

// Proxy credentials never reach an origin that asks with 401.
TEST_F(WebAuthExchangeTest, ProxyCredentialsWithOriginDigest)
{
    const struct
    {
        const char* title;
        int scheme;
        std::string challenge;
        int result;
        std::vector<std::string> requests;
    } cases[] = {
        {"Digest configured",
         WEB_AUTH_DIGEST,
         digestChallenge(", qop=\"auth\""),
         WEB_OK,
         {"GET absolute - none", "GET absolute digest ok"}},
        {"no scheme configured",
         WEB_AUTH_NONE,
         digestChallenge(", qop=\"auth\""),
         WEB_AUTH_SCHEME_MISMATCH,
         {"GET absolute - none"}},
        {"no scheme configured, the origin asks for Basic",
         WEB_AUTH_NONE,
         "Basic realm=\"origin\"",
         WEB_AUTH_SCHEME_MISMATCH,
         {"GET absolute - none"}},
    };
    for (const auto& c : cases)
    {
        nextCase();
        SCOPED_TRACE(c.title);
        Case setup;
        setup.challenges = {c.challenge};
        setup.scheme = c.scheme;
        setup.proxy = true;
        const Exchange exchange = run(setup);
        EXPECT_EQ(c.result, exchange.sent);
        EXPECT_EQ(c.requests, requests(c.requests.size())) << sServer->output();
    }
}
