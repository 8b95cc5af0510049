// Basic and Digest access authentication (RFC 2617) of the HTTP client: configuration, the second
// round of the exchange, the challenge's scheme and parameters, and the authorization header.

#include "internal/qelWebAuth.h"

#include "qelPlatform.h"
#include "qelPlatformTime.h"
#include "internal/qelAscii.h"

#include <atomic>
#include <cstring>

namespace QELLIB
{
namespace net
{
namespace web
{
namespace
{
// The cnonce is 32 hexadecimal digits made from 16 bytes, so every cnonce buffer holds 33 bytes
// with its NUL.
constexpr uint32 CNONCE_LENGTH = 32;
constexpr uint32 HEX_DIGEST_LENGTH = 32;

// Process-wide state shared by every context: webSetFixedCnonce writes it and webMakeCnonce reads
// it, so a fixed cnonce, once set, reaches every later Digest header until it is cleared with
// null.
bool fixedCnonceSet = false;
char fixedCnonce[CNONCE_LENGTH + 1] = {};

// Length of a credential text, which fits its field of 15 characters and the NUL.
uint32 credentialLength(const char* text)
{
    uint32 length = 0;
    // Stops at 15 even without a NUL, so the Basic pair buffer of 31 bytes can never be overrun by
    // a credential field.
    while (length < WEB_CREDENTIAL_LENGTH && text[length] != '\0')
    {
        ++length;
    }
    return length;
}

// Volatile stores: the clearing of a buffer that held credentials survives the optimiser.
void wipe(void* buffer, size_t size)
{
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(buffer);
    while (size-- > 0)
    {
        *bytes++ = 0;
    }
}

// Needs 2 * count + 1 bytes in out; each byte becomes its high nibble then its low nibble, so 0x3c
// gives "3c".
void toHex(const unsigned char* bytes, uint32 count, char* out)
{
    static const char DIGITS[] = "0123456789abcdef";
    for (uint32 i = 0; i < count; ++i)
    {
        out[2 * i] = DIGITS[bytes[i] >> 4];
        out[2 * i + 1] = DIGITS[bytes[i] & 15];
    }
    out[2 * count] = '\0';
}

// MD5 of the fields fed in, joined by single colons, as 32 lower-case hexadecimal digits.
class ColonHash
{
public:
    ColonHash() { mMd5.init(); }
    ~ColonHash() { wipe(&mMd5, sizeof(mMd5)); }
    ColonHash(const ColonHash&) = delete;
    ColonHash& operator=(const ColonHash&) = delete;

    ColonHash& add(const char* text, uint32 length)
    {
        // A colon goes before every field but the first, so add("a").add("b") hashes exactly
        // "a:b".
        if (mFields++ > 0)
        {
            mMd5.update(":", 1);
        }
        mMd5.update(text, length);
        return *this;
    }
    ColonHash& add(const char* text) { return add(text, static_cast<uint32>(std::strlen(text))); }
    // The finished digest becomes 32 hexadecimal digits; a ColonHash is meant to be finished once.
    void finish(char out[HEX_DIGEST_LENGTH + 1])
    {
        unsigned char digest[16];
        mMd5.final(digest);
        toHex(digest, 16, out);
    }

private:
    WebMd5Context mMd5;
    uint32 mFields = 0;
};

// Sends the header text by text through webSendBytes (webSendHeaders joins them into its one
// write). After the first failing send nothing more goes out and that failure is kept.
class HeaderSender
{
public:
    explicit HeaderSender(WebRequestContext* context) : mContext(context) {}

    void put(const char* text, uint32 length)
    {
        // Once a send has failed, later pieces are dropped, so the result that end reports is the
        // first failure.
        if (mResult == WEB_OK)
        {
            mResult = webSendBytes(mContext, text, &length);
        }
    }
    void put(const char* text) { put(text, static_cast<uint32>(std::strlen(text))); }
    // The result of the header ended here: the failed send, or else the given result.
    int end(int result) const { return mResult != WEB_OK ? mResult : result; }

private:
    WebRequestContext* mContext;
    int mResult = WEB_OK;
};

// The qop to answer with: "auth" when listed, else "auth-int"; a token as the challenge writes it.
bool chooseQop(const char* value, uint32 length, const char** chosen, uint32* chosenLength)
{
    const char* authInt = nullptr;
    uint32 authIntLength = 0;
    uint32 position = 0;
    while (position < length)
    {
        // Skips separators, so "auth-int, auth" yields the tokens "auth-int" and "auth", with
        // spaces and tabs trimmed from both ends.
        while (position < length && (value[position] == ' ' || value[position] == '\t' || value[position] == ','))
        {
            ++position;
        }
        const uint32 start = position;
        while (position < length && value[position] != ',')
        {
            ++position;
        }
        uint32 end = position;
        while (end > start && (value[end - 1] == ' ' || value[end - 1] == '\t'))
        {
            --end;
        }
        // "auth" wins at once; "auth-int" is only remembered, so for "auth-int, auth" the answer
        // is "auth", and for "auth-int" alone it is "auth-int".
        if (ascii::equalsIgnoreCase(value + start, end - start, "auth"))
        {
            *chosen = value + start;
            *chosenLength = end - start;
            return true;
        }
        if (authInt == nullptr && ascii::equalsIgnoreCase(value + start, end - start, "auth-int"))
        {
            authInt = value + start;
            authIntLength = end - start;
        }
    }
    *chosen = authInt;
    *chosenLength = authIntLength;
    return authInt != nullptr;
}
} // namespace

int webSetAuthScheme(WebContextHandle handle, int scheme)
{
    if (handle == nullptr)
    {
        return WEB_NO_CONTEXT;
    }
    // A negative number names no scheme either.
    if (scheme < WEB_AUTH_NONE || scheme > WEB_AUTH_NEGOTIATE_SCHEME)
    {
        return WEB_AUTH_BAD_SCHEME;
    }
    static const char* const TEXTS[] = {"", "basic", "digest", "negotiate"};
    if (scheme != WEB_AUTH_NONE)
    {
        std::strcpy(handle->schemeText, TEXTS[scheme]);
    }
    handle->scheme = scheme;
    return WEB_OK;
}

int webSetCredentials(WebContextHandle handle, const char* user, const char* password)
{
    if (handle == nullptr)
    {
        return WEB_NO_CONTEXT;
    }
    // A null user or password is taken as an empty one.
    user = user != nullptr ? user : "";
    password = password != nullptr ? password : "";
    const size_t userLength = std::strlen(user);
    const size_t passwordLength = std::strlen(password);
    // At most 15 characters each, so the copy below, with its NUL, fits the 16-byte fields.
    if (userLength > WEB_CREDENTIAL_LENGTH || passwordLength > WEB_CREDENTIAL_LENGTH)
    {
        return WEB_ARGUMENT_TOO_LONG;
    }
    std::memcpy(handle->user, user, userLength + 1);
    std::memcpy(handle->password, password, passwordLength + 1);
    return WEB_OK;
}

int webAuthenticate(WebRequestContext* context)
{
    // A server that did not keep the connection open needs a new one: any old socket is closed
    // first, then webConnect opens another.
    if (!context->alive)
    {
        if (context->socket != platform::net::INVALID_SOCKET_ID)
        {
            webCloseSocket(context);
        }
        const int connected = webConnect(context);
        if (connected != WEB_OK)
        {
            return connected;
        }
    }
    // The challenge is checked before any bytes are read or sent, so a mismatch leaves the
    // connection untouched.
    const int checked = webCheckChallengeScheme(context);
    if (checked != WEB_OK)
    {
        return checked;
    }
    // Only on a kept-alive connection does the challenge's body still stand before the next
    // response. With a length of 70 the loop takes 32, 32, then 6; a failing or empty receive ends
    // it early.
    if (context->alive && context->contentLength > 0)
    {
        // The challenge's body goes before the next response can be read.
        char scrap[32];
        uint32 size = sizeof(scrap);
        uint32 dropped = 0;
        while (dropped < context->contentLength)
        {
            const uint32 remaining = context->contentLength - dropped;
            if (size > remaining)
            {
                size = remaining;
            }
            if (webReceiveBytes(context, scrap, &size) != WEB_OK || size == 0)
            {
                break;
            }
            dropped += size;
        }
    }
    // The full request goes again; webSendHeaders is expected to write the authorization line
    // through webWriteAuthorization.
    return webSendHeaders(context);
}

int webCheckChallengeScheme(WebRequestContext* context)
{
    if (context->challenge == nullptr)
    {
        return WEB_AUTH_BAD_SCHEME;
    }
    // The scheme is the first token of the value: 'Digest realm="basic"' asks for Digest.
    const char* text = context->challenge;
    const char* end = text + context->challengeLength;
    // challenge starts at the CR LF before the header name, so those bytes are skipped, then
    // everything up to and past the colon, then blanks, leaving the first token of the value.
    while (text < end && (*text == '\r' || *text == '\n'))
    {
        ++text;
    }
    while (text < end && *text != ':')
    {
        ++text;
    }
    if (text < end)
    {
        ++text;
    }
    while (text < end && (*text == ' ' || *text == '\t'))
    {
        ++text;
    }
    const char* token = text;
    while (text < end && *text != ' ' && *text != '\t' && *text != ',' && *text != '\r' && *text != '\n')
    {
        ++text;
    }
    const uint32 tokenLength = static_cast<uint32>(text - token);

    int demanded = WEB_AUTH_NONE;
    if (ascii::equalsIgnoreCase(token, tokenLength, "basic"))
    {
        demanded = WEB_AUTH_BASIC;
    }
    else if (ascii::equalsIgnoreCase(token, tokenLength, "digest"))
    {
        demanded = WEB_AUTH_DIGEST;
    }
    else if (ascii::equalsIgnoreCase(token, tokenLength, "negotiate"))
    {
        demanded = WEB_AUTH_NEGOTIATE_SCHEME;
    }
    context->demandedScheme = demanded;

    // Proxy credentials go only as Basic, and only to a proxy that asks for Basic.
    if (context->proxyCredentials && context->status == 407)
    {
        return demanded == WEB_AUTH_BASIC ? WEB_OK : WEB_AUTH_SCHEME_MISMATCH;
    }
    if (demanded == WEB_AUTH_NONE)
    {
        return WEB_AUTH_BAD_SCHEME;
    }
    // A recognised scheme must match the one set with webSetAuthScheme: a Digest challenge to a
    // Basic configuration gives 26.
    return demanded == context->scheme ? WEB_OK : WEB_AUTH_SCHEME_MISMATCH;
}

int webWriteAuthorization(WebRequestContext* context)
{
    // The same test as in webCheckChallengeScheme, so a proxy challenge always gets a Basic
    // answer.
    if (context->proxyCredentials && context->status == 407)
    {
        return webWriteBasicAuthorization(context);
    }
    switch (context->demandedScheme)
    {
    case WEB_AUTH_BASIC:
        return webWriteBasicAuthorization(context);
    case WEB_AUTH_DIGEST:
        return webWriteDigestAuthorization(context);
    case WEB_AUTH_NEGOTIATE_SCHEME:
        // No header is written for Negotiate; the caller gets 64.
        return WEB_AUTH_NEGOTIATE;
    default:
        return WEB_AUTH_BAD_SCHEME;
    }
}

int webWriteBasicAuthorization(WebRequestContext* context)
{
    const char* prefix;
    const char* user;
    const char* password;
    // The status picks both the header name and the credential pair: 401 uses the server's, 407
    // the proxy's; any other status writes nothing.
    if (context->status == 401)
    {
        prefix = "Authorization: Basic ";
        user = context->user;
        password = context->password;
    }
    else if (context->status == 407)
    {
        prefix = "Proxy-Authorization: Basic ";
        user = context->proxyUser;
        password = context->proxyPassword;
    }
    else
    {
        return WEB_AUTH_BAD_SCHEME;
    }

    // user ":" password, at most 31 bytes, and its Base64 text.
    unsigned char pair[2 * WEB_CREDENTIAL_LENGTH + 1];
    // pair holds at most 15 + 1 + 15 = 31 bytes and encoded 4 * 11 + 1 = 45. User "ab" with
    // password "cd" gives "ab:cd", encoded as "YWI6Y2Q=".
    const uint32 userLength = credentialLength(user);
    const uint32 passwordLength = credentialLength(password);
    std::memcpy(pair, user, userLength);
    pair[userLength] = ':';
    std::memcpy(pair + userLength + 1, password, passwordLength);
    char encoded[4 * ((sizeof(pair) + 2) / 3) + 1];
    webBase64Encode(encoded, pair, userLength + 1 + passwordLength);

    // Each text goes in turn; the last send's result is the header's.
    uint32 length = static_cast<uint32>(std::strlen(prefix));
    // The results of the first two sends are not checked; the header's result is that of the final
    // CR LF.
    webSendBytes(context, prefix, &length);
    length = static_cast<uint32>(std::strlen(encoded));
    webSendBytes(context, encoded, &length);
    length = 2;
    const int result = webSendBytes(context, "\r\n", &length);
    // Both buffers held the password in readable form and are zeroed before returning.
    wipe(pair, sizeof(pair));
    wipe(encoded, sizeof(encoded));
    return result;
}

int webWriteDigestAuthorization(WebRequestContext* context)
{
    char cnonce[CNONCE_LENGTH + 1];
    webMakeCnonce(cnonce);

    HeaderSender writer(context);
    // The status picks the header name; any status but 401 or 407 returns before anything is sent.
    if (context->status == 401)
    {
        writer.put("Authorization: Digest username=\"");
    }
    else if (context->status == 407)
    {
        writer.put("Proxy-Authorization: Digest username=\"");
    }
    else
    {
        return WEB_AUTH_BAD_SCHEME;
    }
    writer.put(context->user);

    const char* realm;
    uint32 realmLength;
    writer.put("\", realm=\"");
    // Parameters are written while they are looked up, so a missing realm, qop or nonce stops the
    // header partway; end still reports an earlier send failure ahead of 27.
    if (webGetChallengeParameter(context, "realm", &realm, &realmLength) != WEB_OK)
    {
        return writer.end(WEB_AUTH_DIGEST_PARAMETER_MISSING);
    }
    writer.put(realm, realmLength);

    const char* qopList;
    uint32 qopListLength;
    const char* qop;
    uint32 qopLength;
    writer.put("\", qop=\"");
    if (webGetChallengeParameter(context, "qop", &qopList, &qopListLength) != WEB_OK ||
        !chooseQop(qopList, qopListLength, &qop, &qopLength))
    {
        return writer.end(WEB_AUTH_DIGEST_PARAMETER_MISSING);
    }
    writer.put(qop, qopLength);

    const char* algorithm;
    uint32 algorithmLength;
    writer.put("\", algorithm=\"");
    // Without an algorithm parameter MD5 is assumed. Only values starting with "md5" pass, in any
    // case, so "MD5" and "MD5-sess" are accepted and "SHA-256" gives 28.
    if (webGetChallengeParameter(context, "algorithm", &algorithm, &algorithmLength) != WEB_OK)
    {
        algorithm = "MD5";
        algorithmLength = 3;
    }
    if (algorithmLength < 3 || !ascii::equalsIgnoreCase(algorithm, 3, "md5"))
    {
        return writer.end(WEB_AUTH_DIGEST_ALGORITHM);
    }
    // Session hashing is used only when the whole value is "md5-sess".
    const bool session = ascii::equalsIgnoreCase(algorithm, algorithmLength, "md5-sess");
    writer.put(algorithm, algorithmLength);

    writer.put("\", uri=\"");
    writer.put(context->path, context->pathLength);

    const char* nonce;
    uint32 nonceLength;
    writer.put("\", nonce=\"");
    if (webGetChallengeParameter(context, "nonce", &nonce, &nonceLength) != WEB_OK)
    {
        return writer.end(WEB_AUTH_DIGEST_PARAMETER_MISSING);
    }
    writer.put(nonce, nonceLength);

    // The nonce count is always 00000001, and the same text goes into the response hash below, so
    // both always agree.
    writer.put("\", nc=00000001, cnonce=\"");
    writer.put(cnonce);

    const char* opaque;
    uint32 opaqueLength;
    // opaque is optional and is echoed only when the challenge carries it.
    if (webGetChallengeParameter(context, "opaque", &opaque, &opaqueLength) == WEB_OK)
    {
        writer.put("\", opaque=\"");
        writer.put(opaque, opaqueLength);
    }

    char ha1[HEX_DIGEST_LENGTH + 1];
    // HA1 is MD5 of user:realm:password in hexadecimal.
    ColonHash().add(context->user).add(realm, realmLength).add(context->password).finish(ha1);
    if (session)
    {
        // For md5-sess HA1 becomes MD5 of HA1:nonce:cnonce; the old ha1 text is fed in before
        // finish overwrites the same buffer.
        ColonHash().add(ha1).add(nonce, nonceLength).add(cnonce).finish(ha1);
    }

    char ha2[HEX_DIGEST_LENGTH + 1];
    ColonHash a2;
    // HA2 is MD5 of method:uri, with a third field, the body's hash, for auth-int.
    a2.add(context->verbText).add(context->path, context->pathLength);
    if (ascii::equalsIgnoreCase(qop, qopLength, "auth-int"))
    {
        // Only a complete POST body is hashed; any other request hashes the empty text, so the
        // field is still present.
        const bool withBody = context->verb == WEB_VERB_POST && context->bodyComplete && context->body != nullptr;
        char bodyHash[HEX_DIGEST_LENGTH + 1];
        WebMd5Context md5;
        md5.init();
        md5.update(withBody ? static_cast<const void*>(context->body) : "", withBody ? context->bodyLength : 0);
        unsigned char digest[16];
        md5.final(digest);
        toHex(digest, 16, bodyHash);
        a2.add(bodyHash);
    }
    a2.finish(ha2);

    char response[HEX_DIGEST_LENGTH + 1];
    // The response is MD5 of HA1:nonce:nc:cnonce:qop:HA2, using the same nonce, cnonce and qop
    // text that the header carries.
    ColonHash()
        .add(ha1)
        .add(nonce, nonceLength)
        .add("00000001")
        .add(cnonce)
        .add(qop, qopLength)
        .add(ha2)
        .finish(response);
    // ha1 is derived from the password and is wiped once the response is known.
    wipe(ha1, sizeof(ha1));

    writer.put("\", response=\"");
    writer.put(response);
    writer.put("\"");
    writer.put("\r\n");
    return writer.end(WEB_OK);
}

int webGetChallengeParameter(const WebRequestContext* context, const char* name, const char** value, uint32* length)
{
    if (context->challenge == nullptr)
    {
        return WEB_AUTH_DIGEST_PARAMETER_MISSING;
    }
    const char* text = context->challenge;
    const char* end = text + context->challengeLength;
    const uint32 nameLength = static_cast<uint32>(std::strlen(name));

    // name "=" anywhere in the header, case-insensitive.
    const char* found = nullptr;
    // The first place where the name is followed directly by '=' wins, matched in any case; the
    // loop bound keeps at[nameLength] inside the challenge.
    for (const char* at = text; at + nameLength < end; ++at)
    {
        if (ascii::equalsIgnoreCase(at, nameLength, name) && at[nameLength] == '=')
        {
            found = at + nameLength + 1;
            break;
        }
    }
    if (found == nullptr)
    {
        return WEB_AUTH_DIGEST_PARAMETER_MISSING;
    }
    // The returned pointer points into the challenge itself. For realm="x y", nonce=abc, realm
    // gives "x y" of length 3 and nonce gives "abc".
    while (found < end && *found == ' ')
    {
        ++found;
    }
    const char* stop = found;
    if (found < end && *found == '"')
    {
        ++found;
        stop = found;
        // A quoted value runs to its closing quote or to the end of the line, without the quotes.
        while (stop < end && *stop != '"' && *stop != '\r' && *stop != '\n')
        {
            ++stop;
        }
    }
    else
    {
        // An unquoted value ends at a space, a comma or the end of the line.
        while (stop < end && *stop != ' ' && *stop != ',' && *stop != '\r' && *stop != '\n')
        {
            ++stop;
        }
    }
    *value = found;
    *length = static_cast<uint32>(stop - found);
    return WEB_OK;
}

void webMakeCnonce(char out[33])
{
    // A fixed cnonce set through webSetFixedCnonce is returned unchanged.
    if (fixedCnonceSet)
    {
        std::memcpy(out, fixedCnonce, sizeof(fixedCnonce));
        return;
    }
    unsigned char bytes[CNONCE_LENGTH / 2];
    if (!platform::getRandomBytes(bytes, sizeof(bytes)))
    {
        // Without the system's bytes the cnonces at least differ from one another.
        static std::atomic<uint64> counter(0);
        // Each call raises the counter, so two fallback cnonces made within the same tick still
        // differ.
        const uint64 mixed = (++counter * 0x9E3779B97F4A7C15ull) ^ platform::time::getTickCount64();
        for (uint32 i = 0; i < sizeof(bytes); ++i)
        {
            // The 16 bytes are the eight bytes of mixed taken twice over.
            bytes[i] = static_cast<unsigned char>(mixed >> (8 * (i % 8)));
        }
    }
    toHex(bytes, sizeof(bytes), out);
}

void webSetFixedCnonce(const char* cnonce)
{
    // A null argument turns the fixed cnonce off again.
    fixedCnonceSet = cnonce != nullptr;
    // The buffer is zeroed first, so a text shorter than 32 characters still ends with a NUL; a
    // longer text is cut to 32.
    std::memset(fixedCnonce, 0, sizeof(fixedCnonce));
    if (cnonce != nullptr)
    {
        size_t length = 0;
        while (length < CNONCE_LENGTH && cnonce[length] != '\0')
        {
            ++length;
        }
        std::memcpy(fixedCnonce, cnonce, length);
    }
}
} // namespace web
} // namespace net
} // namespace QELLIB
