// The HTTP client's response side: header blocks, the headers it acts on, and bodies by length,
// in chunks or until the peer closes, against a raw peer on 127.0.0.1.
#include "qelPlatformNet.h"
#include "qelPlatformNetInfo.h"
#include "qelWebRawPeer.h"

#include "internal/qelWebContext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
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
// Returns an empty string for a null start, so a header or challenge that was never set compares
// equal to "" instead of being read through a null pointer.
std::string text(const char* start, uint32 length)
{
    return start == nullptr ? std::string() : std::string(start, length);
}

// What a whole body read gave: the bytes and the result that ended it.
struct Body
{
    // Every byte the reads returned, in order, including bytes that came back together with the
    // final non-zero result.
    std::string bytes;
    int result = WEB_OK;
    // Counts loop passes; readBody stops at 100000, so a read that keeps returning WEB_OK cannot
    // loop forever.
    int reads = 0;
};

// Fixture over webpeer::ContextTest, which supplies mContext and reopen(); the looping tests call
// reopen() before every row and then talk to a new RawPeer.
class qelWebResponse : public webpeer::ContextTest
{
protected:
    // Sends a GET to the peer and reads the response head.
    int request(const RawPeer& peer, uint32 timeoutSeconds = 2)
    {
        // The path is always "/" and the port is the one the RawPeer listens on, so every request
        // here goes to that one peer.
        const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/";
        const int sent = webSendRequest(mContext, url.c_str(), nullptr, 0, 1, timeoutSeconds, 0);
        // The response head is read only when the send returned WEB_OK. Otherwise the send's own
        // result is returned, so a caller gets a single code for either stage.
        return sent != WEB_OK ? sent : webReceiveResponse(mContext, timeoutSeconds);
    }

    // Reads until a result other than 0, with buffers of the given size; bounded in reads.
    Body readBody(uint32 bufferSize, uint32 timeoutSeconds = 2)
    {
        Body body;
        // One byte more than the size handed to webReadData, all set to 0x55, so the last byte is
        // a guard that only changes if the call writes past its given size.
        std::vector<char> buffer(bufferSize + 1, '\x55');
        for (; body.reads < 100000; ++body.reads)
        {
            // Preset to a count no valid read can give while bufferSize stays at most 0xFFFF, so a
            // call that leaves the count unset fails the check below.
            uint32 received = 0xFFFF;
            body.result = webReadData(mContext, buffer.data(), bufferSize, timeoutSeconds, &received);
            // With the next check this asserts that webReadData keeps one byte for a terminating
            // zero. For example, with bufferSize 5 a read gives at most 4 bytes, so the 26-letter
            // body in the small-reads row needs at least seven reads.
            EXPECT_LT(received, bufferSize);
            EXPECT_EQ('\0', buffer[received]);
            EXPECT_EQ('\x55', buffer[bufferSize]) << "written past the buffer";
            // Appended before the result is tested, so bytes handed back together with
            // WEB_END_OF_DATA or an error are kept.
            body.bytes.append(buffer.data(), received);
            if (body.result != WEB_OK)
            {
                break;
            }
        }
        return body;
    }
};

TEST_F(qelWebResponse, TheStatusLineAndTheHeadersTheClientActsOn)
{
    // Each row is a head with no body, plus the fields the context should hold after it; rows that
    // end in an error leave the other fields unchecked. In the long-version row the stored version
    // is the first 15 characters of "HTTP/1.1234567890123", that is "HTTP/1.12345678".
    const struct
    {
        const char* label;
        std::string head;
        int result;
        int status;
        const char* version;
        uint32 contentLength;
        int alive;
        bool chunked;
        bool declaredEmpty;
    } cases[] = {
        {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\n", WEB_OK, 404, "HTTP/1.1", 3, 1, false, false},
        {"lower case", "http/1.1 200 ok\r\n\r\n", WEB_OK, 200, "http/1.1", 0, 1, false, false},
        {"no reason phrase", "HTTP/1.1 200\r\n\r\n", WEB_OK, 200, "HTTP/1.1", 0, 1, false, false},
        {"a long version is cut to 15", "HTTP/1.1234567890123 201 x\r\n\r\n", WEB_OK, 201, "HTTP/1.12345678", 0, 1,
         false, false},
        {"any status is stored", "HTTP/1.1 999 Odd\r\n\r\n", WEB_OK, 999, "HTTP/1.1", 0, 1, false, false},
        {"Connection: close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", WEB_OK, 200, "HTTP/1.1", 0, 0, false,
         false},
        {"Connection: Keep-Alive", "HTTP/1.1 200 OK\r\nconnection:Keep-Alive\r\n\r\n", WEB_OK, 200, "HTTP/1.1", 0, 1,
         false, false},
        {"Connection: upgrade", "HTTP/1.1 200 OK\r\nConnection: upgrade\r\n\r\n", WEB_OK, 200, "HTTP/1.1", 0, 0, false,
         false},
        {"Proxy-Connection: close", "HTTP/1.1 200 OK\r\nProxy-Connection: close\r\n\r\n", WEB_OK, 200, "HTTP/1.1", 0, 0,
         false, false},
        {"Connection wins over Proxy-Connection",
         "HTTP/1.1 200 OK\r\nProxy-Connection: close\r\nConnection: keep-alive\r\n\r\n", WEB_OK, 200, "HTTP/1.1", 0, 1,
         false, false},
        {"HTTP/1.0 closes by default", "HTTP/1.0 200 OK\r\n\r\n", WEB_OK, 200, "HTTP/1.0", 0, 0, false, false},
        {"HTTP/1.0 in any case", "http/1.0 200 OK\r\n\r\n", WEB_OK, 200, "http/1.0", 0, 0, false, false},
        {"HTTP/1.0 with keep-alive", "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\n\r\n", WEB_OK, 200, "HTTP/1.0", 0, 1,
         false, false},
        {"spaces inside values are removed",
         "HTTP/1.1 200 OK\r\nContent-Length: 1 2\r\nConnection: keep - alive\r\n\r\n", WEB_OK, 200, "HTTP/1.1", 12, 1,
         false, false},
        {"largest length", "HTTP/1.1 200 OK\r\nContent-Length: 4294967295\r\n\r\n", WEB_OK, 200, "HTTP/1.1",
         4294967295u, 1, false, false},
        {"a length of 2^32 is refused", "HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\n", WEB_BAD_RESPONSE, 0,
         "", 0, 0, false, false},
        {"a huge length is refused", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n",
         WEB_BAD_RESPONSE, 0, "", 0, 0, false, false},
        {"a negative length is refused", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", WEB_BAD_RESPONSE, 0, "", 0, 0,
         false, false},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n", WEB_OK, 200, "HTTP/1.1", 0, 1, true,
         false},
        {"the same length twice", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\ncontent-length:7\r\n\r\n", WEB_OK, 200,
         "HTTP/1.1", 7, 1, false, false},
        {"Content-Length: 0 declares an empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", WEB_OK, 200,
         "HTTP/1.1", 0, 1, false, true},
        {"204", "HTTP/1.1 204 No Content\r\n\r\n", WEB_OK, 204, "HTTP/1.1", 0, 1, false, true},
        {"304", "HTTP/1.1 304 Not Modified\r\n\r\n", WEB_OK, 304, "HTTP/1.1", 0, 1, false, true},
        {"302 with a location", "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\n\r\n", WEB_OK, 302, "HTTP/1.1", 0, 1,
         false, false},
        {"301 with a location", "HTTP/1.1 301 Moved\r\nlocation: /elsewhere\r\n\r\n", WEB_OK, 301, "HTTP/1.1", 0, 1,
         false, false},
        {"302 without a location", "HTTP/1.1 302 Found\r\n\r\n", WEB_BAD_RESPONSE, 0, "", 0, 0, false, false},
        {"301 without a location", "HTTP/1.1 301 Moved\r\nX-Location: /x\r\n\r\n", WEB_BAD_RESPONSE, 0, "", 0, 0, false,
         false},
        {"401 without a challenge", "HTTP/1.1 401 Unauthorized\r\n\r\n", WEB_BAD_RESPONSE, 0, "", 0, 0, false, false},
        {"407 without a challenge", "HTTP/1.1 407 Proxy\r\nWWW-Authenticate: Basic\r\n\r\n", WEB_BAD_RESPONSE, 0, "", 0,
         0, false, false},
        {"no http", "XTTP/1.1 200 OK\r\n\r\n", WEB_BAD_RESPONSE, 0, "", 0, 0, false, false},
        {"short", "HT\r\n\r\n", WEB_BAD_RESPONSE, 0, "", 0, 0, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Called before every row, so each row's checks start from reopen()'s context and not from
        // what the row before left behind.
        reopen();
        RawPeer peer({Step{c.head}});
        EXPECT_EQ(c.result, request(peer));
        // headersReceived is set only when the head was accepted; every refused row expects it to
        // stay 0.
        EXPECT_EQ(c.result == WEB_OK ? 1 : 0, mContext->headersReceived);
        if (c.result != WEB_OK)
        {
            continue;
        }
        // The incoming buffer holds exactly the bytes the peer sent, blank line included, because
        // no row carries body bytes after its head.
        EXPECT_EQ(c.head, text(mContext->incoming, mContext->incomingLength));
        EXPECT_EQ(c.status, mContext->status);
        EXPECT_STREQ(c.version, mContext->version);
        // Blanks inside a value are dropped before parsing, so "1 2" reads as 12 and "keep -
        // alive" as keep-alive. 4294967295 is the largest length taken, and one more is refused.
        EXPECT_EQ(c.contentLength, mContext->contentLength);
        // alive is 0 for close and upgrade, and for HTTP/1.0 unless it says keep-alive. A
        // Connection header decides over Proxy-Connection even when it comes after it.
        EXPECT_EQ(c.alive, mContext->alive);
        EXPECT_EQ(c.chunked, (mContext->options & WEB_OPTION_CHUNKED) != 0);
        // declaredEmpty is set for Content-Length: 0 and for 204 and 304, but not for a 200 head
        // that simply has no length.
        EXPECT_EQ(c.declaredEmpty, mContext->declaredEmpty);
    }
}

TEST_F(qelWebResponse, AnUnclearStatusOrLengthRefusesTheResponse)
{
    // Every row must be refused. The status has to be exactly three plain digits followed by a
    // blank or the line end. Content-Length has to be one unsigned decimal value, not repeated
    // with a different value and not placed beside chunked coding.
    const struct
    {
        const char* label;
        std::string head;
    } cases[] = {
        {"a negative status", "HTTP/1.1 -200 OK\r\n\r\n"},
        {"a signed status", "HTTP/1.1 +200 OK\r\n\r\n"},
        {"a 20-digit status", "HTTP/1.1 20000000000000000000 OK\r\n\r\n"},
        {"four digits", "HTTP/1.1 2000 OK\r\n\r\n"},
        {"two digits", "HTTP/1.1 20 OK\r\n\r\n"},
        {"letters in the status", "HTTP/1.1 2OO OK\r\n\r\n"},
        {"text glued to the status", "HTTP/1.1 200OK\r\n\r\n"},
        {"no status", "HTTP/1.1\r\n\r\n"},
        {"two different lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 50\r\n\r\nhello"},
        {"a length beside chunked coding",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"},
        {"chunked coding beside a bad length",
         "HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\nTransfer-Encoding: chunked\r\n\r\n"},
        {"a signed length", "HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\nhello"},
        {"text behind the length", "HTTP/1.1 200 OK\r\nContent-Length: 5abc\r\n\r\nhello"},
        {"an empty length", "HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\nhello"},
        {"a list of lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5, 5\r\n\r\nhello"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        reopen();
        RawPeer peer({Step{c.head}});
        EXPECT_EQ(WEB_BAD_RESPONSE, request(peer));
        // A refused head never sets headersReceived.
        EXPECT_EQ(0, mContext->headersReceived);
    }
}

TEST_F(qelWebResponse, OnlyALoneChunkedCodingFramesTheBody)
{
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string chunks = "5\r\nhello\r\n0\r\n\r\n";
    // Transfer-Encoding is taken only as a single header whose whole value is chunked, in any case
    // and with blanks around it. Lists, other codings, a second header, a folded continuation line
    // or a length beside it are refused. Names must match whole, so X-Transfer-Encoding and
    // Transfer-Encoding-X are ignored.
    const struct
    {
        const char* label;
        std::string reply;
        int result;
        bool chunked;
    } cases[] = {
        {"a list ending in chunked, beside a length",
         ok + "Transfer-Encoding: gzip, chunked\r\nContent-Length: 5\r\n\r\n" + chunks, WEB_BAD_RESPONSE, false},
        {"a list ending in chunked", ok + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunks, WEB_BAD_RESPONSE, false},
        {"identity, then a second header with chunked",
         ok + "Transfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks, WEB_BAD_RESPONSE, false},
        {"chunked, then a second header with gzip",
         ok + "Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n\r\n" + chunks, WEB_BAD_RESPONSE, false},
        {"gzip", ok + "Transfer-Encoding: gzip\r\n\r\nhello", WEB_BAD_RESPONSE, false},
        {"identity", ok + "Transfer-Encoding: identity\r\n\r\nhello", WEB_BAD_RESPONSE, false},
        {"chunked twice in one list", ok + "Transfer-Encoding: chunked, chunked\r\n\r\n" + chunks, WEB_BAD_RESPONSE,
         false},
        {"two headers both chunked", ok + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks,
         WEB_BAD_RESPONSE, false},
        {"an empty coding", ok + "Transfer-Encoding: \r\n\r\nhello", WEB_BAD_RESPONSE, false},
        {"a blank inside the coding", ok + "Transfer-Encoding: chun ked\r\n\r\n" + chunks, WEB_BAD_RESPONSE, false},
        {"a folded line behind chunked", ok + "Transfer-Encoding: chunked\r\n\tgzip\r\n\r\n" + chunks, WEB_BAD_RESPONSE,
         false},
        {"a 204 with gzip", "HTTP/1.1 204 No Content\r\nTransfer-Encoding: gzip\r\n\r\n", WEB_BAD_RESPONSE, false},
        {"chunked", ok + "Transfer-Encoding: chunked\r\n\r\n" + chunks, WEB_OK, true},
        {"Chunked with blanks around", ok + "TRANSFER-ENCODING:\t Chunked \t\r\n\r\n" + chunks, WEB_OK, true},
        {"chunked beside other headers",
         ok +
             "X-Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n"
             "Transfer-Encoding-X: gzip\r\n\r\n" +
             chunks,
         WEB_OK, true},
        {"a length only", ok + "Content-Length: 5\r\n\r\nhello", WEB_OK, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        reopen();
        RawPeer peer({Step{c.reply}});
        const int result = request(peer);
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.result == WEB_OK ? 1 : 0, mContext->headersReceived);
        // The second test skips the body when the head failed where success was expected; that
        // mismatch is already reported above.
        if (c.result != WEB_OK || result != WEB_OK)
        {
            continue;
        }
        EXPECT_EQ(c.chunked, (mContext->options & WEB_OPTION_CHUNKED) != 0);
        // Chunked and length-framed rows must yield the same five bytes and end with
        // WEB_END_OF_DATA.
        const Body body = readBody(64);
        EXPECT_EQ("hello", body.bytes);
        EXPECT_EQ(WEB_END_OF_DATA, body.result);
    }
}

TEST_F(qelWebResponse, TheChallengeIsTheFirstOfTheConfiguredScheme)
{
    const std::string digestBasicRealm = "WWW-Authenticate: Digest realm=\"Basic area\", nonce=\"n\", qop=\"auth\"";
    const std::string basic = "WWW-Authenticate: Basic realm=\"r\"";
    // Each row sets a scheme, gets a 401 or 407 with the given headers, and expects the stored
    // challenge to be the first line whose first token equals the scheme, case ignored. The token
    // is compared whole, so a Digest line with realm "Basic area" is no basic challenge and
    // "Basically" matches nothing. An empty scheme takes the first challenge, and a 407 looks only
    // at Proxy-Authenticate lines.
    const struct
    {
        const char* label;
        const char* schemeText;
        int status;
        std::vector<std::string> headers;
        int result;
        std::string challenge; // the header line, without its "\r\n"
    } cases[] = {
        {"the scheme is the first token", "basic", 401, {digestBasicRealm, basic}, WEB_OK, basic},
        {"digest configured", "digest", 401, {digestBasicRealm, basic}, WEB_OK, digestBasicRealm},
        {"any case",
         "digest",
         401,
         {basic, "www-authenticate:DIGEST nonce=1"},
         WEB_OK,
         "www-authenticate:DIGEST nonce=1"},
        {"no scheme: the first", "", 401, {basic, digestBasicRealm}, WEB_OK, basic},
        {"none of the configured scheme",
         "digest",
         401,
         {basic, "WWW-Authenticate: Negotiate"},
         WEB_AUTH_SCHEME_MISMATCH,
         ""},
        {"a token that only starts like it",
         "basic",
         401,
         {"WWW-Authenticate: Basically"},
         WEB_AUTH_SCHEME_MISMATCH,
         ""},
        {"no challenge at all", "basic", 401, {"X-Authenticate: Basic"}, WEB_BAD_RESPONSE, ""},
        {"407 takes its proxy challenge",
         "digest",
         407,
         {basic, "Proxy-Authenticate: Basic realm=\"p\""},
         WEB_OK,
         "Proxy-Authenticate: Basic realm=\"p\""},
        {"407 without one", "", 407, {basic}, WEB_BAD_RESPONSE, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        reopen();
        // Sets the scheme directly in the context before the request; an empty string means no
        // scheme is configured.
        std::strcpy(mContext->schemeText, c.schemeText);
        std::string head = "HTTP/1.1 " + std::to_string(c.status) + " Auth\r\n";
        for (const auto& header : c.headers)
        {
            head += header + "\r\n";
        }
        // The zero length ends the head with no body behind it.
        RawPeer peer({Step{head + "Content-Length: 0\r\n\r\n"}});
        EXPECT_EQ(c.result, request(peer));
        // The status is stored even when the challenge search fails, including the
        // WEB_BAD_RESPONSE rows.
        EXPECT_EQ(c.status, mContext->status);
        if (c.result == WEB_OK)
        {
            // challenge points at the line break in front of the header line, and its length stops
            // before the line's own CRLF, hence the "\r\n" prefix on the expected text.
            EXPECT_EQ("\r\n" + c.challenge, text(mContext->challenge, mContext->challengeLength));
        }
    }
}

TEST_F(qelWebResponse, HeadersAreFoundWithinTheBlockOnly)
{
    // Two headers differ only in case and a third only extends the name, so the search must
    // compare whole names without regard to case.
    RawPeer peer({Step{"HTTP/1.1 200 OK\r\nX-A: 1\r\nx-a:  2 \r\nX-AB: 3\r\nContent-Length: 0\r\n\r\n"}});
    ASSERT_EQ(WEB_OK, request(peer));
    const char* start = nullptr;
    uint32 length = 0;
    // A match reports the span from the CRLF before the line to just before the CRLF ending it,
    // with the blanks in the value kept.
    ASSERT_EQ(WEB_OK, webFindHeader(mContext, "x-a", &start, &length));
    EXPECT_EQ("\r\nX-A: 1", text(start, length));
    // Moving start past the match makes the next call resume after it; start serves both as the
    // resume point and as the output.
    start += length;
    ASSERT_EQ(WEB_OK, webFindHeader(mContext, "X-A", &start, &length));
    EXPECT_EQ("\r\nx-a:  2 ", text(start, length));
    start += length;
    EXPECT_EQ(WEB_HEADER_NOT_FOUND, webFindHeader(mContext, "x-a", &start, &length));
    // Null start and length only ask whether the header exists. "x-ab" finds X-AB here, while the
    // "x-a" searches above skipped it.
    EXPECT_EQ(WEB_OK, webFindHeader(mContext, "x-ab", nullptr, nullptr));
    // The status line is not a header and cannot be found by its text.
    EXPECT_EQ(WEB_HEADER_NOT_FOUND, webFindHeader(mContext, "HTTP/1.1 200 OK", nullptr, nullptr));
    // The outgoing lines are not searched.
    EXPECT_EQ(WEB_HEADER_NOT_FOUND, webFindHeader(mContext, "user-agent", nullptr, nullptr));
    const std::string name1021(1021, 'n');
    const std::string name1022(1022, 'n');
    // A 1021-byte name is searched normally and simply not found; a name one byte longer is
    // refused with its own code.
    EXPECT_EQ(WEB_HEADER_NOT_FOUND, webFindHeader(mContext, name1021.c_str(), nullptr, nullptr));
    EXPECT_EQ(WEB_HEADER_NAME_TOO_LONG, webFindHeader(mContext, name1022.c_str(), nullptr, nullptr));
}

TEST_F(qelWebResponse, AContinueIsFollowedByTheFinalResponse)
{
    // The interim 100 response and its blank line are consumed, and the context then describes the
    // 404 that follows in the same reply, whose body is read next.
    RawPeer peer({Step{"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone"}});
    ASSERT_EQ(WEB_OK, request(peer));
    EXPECT_EQ(404, mContext->status);
    EXPECT_EQ(4u, mContext->contentLength);
    const Body body = readBody(64);
    EXPECT_EQ("gone", body.bytes);
    EXPECT_EQ(WEB_END_OF_DATA, body.result);
}

TEST_F(qelWebResponse, AHeaderBlockThatDoesNotFitGivesThree)
{
    // Each filler line is 10 + 300 + 2 = 312 bytes. With the 17-byte status line, three fillers,
    // "X: " and the closing "\r\n\r\n" (7 bytes together), the first row has 1024 - 17 - 936 - 7 =
    // 64 x's and a head of exactly 1024 bytes, and the second row has one byte more. The third
    // head is only 17 + 936 + 2 = 955 bytes, yet it fails because the request's own lines share
    // the buffer.
    const std::string filler = "X-Filler: " + std::string(300, 'f') + "\r\n";
    const struct
    {
        const char* label;
        bool attached; // no request lines in front
        std::string head;
        int result;
    } cases[] = {
        {"1024 bytes alone fit", true,
         "HTTP/1.1 200 OK\r\n" + filler + filler + filler + "X: " + std::string(1024 - 17 - 3 * 312 - 7, 'x') +
             "\r\n\r\n",
         WEB_OK},
        {"1025 bytes alone do not", true,
         "HTTP/1.1 200 OK\r\n" + filler + filler + filler + "X: " + std::string(1025 - 17 - 3 * 312 - 7, 'x') +
             "\r\n\r\n",
         WEB_NO_HEADER_ROOM},
        {"behind the request's lines", false, "HTTP/1.1 200 OK\r\n" + filler + filler + filler + "\r\n",
         WEB_NO_HEADER_ROOM},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        reopen();
        // The third step field is false exactly for the attached rows, whose socket sends no
        // request before reading.
        RawPeer peer({Step{c.head, After::Close, !c.attached}});
        if (c.attached)
        {
            // A socket connected by hand and attached to the context, so no request lines occupy
            // the header buffer.
            const pnet::SocketId socket =
                pnet::createSocket(pnet::AF_INET_FAMILY, pnet::STREAM_TYPE, pnet::TCP_PROTOCOL);
            pnet::SocketAddress address;
            ASSERT_TRUE(pnet::parseDottedAddress("127.0.0.1", address.address));
            address.port = peer.port();
            ASSERT_EQ(0, pnet::connectSocket(socket, address));
            ASSERT_EQ(WEB_OK, webAttachSocket(mContext, socket));
            EXPECT_EQ(c.result, webReceiveResponse(mContext, 2));
        }
        else
        {
            EXPECT_EQ(c.result, request(peer));
        }
        // Whatever the outcome, outgoing and incoming lines together stay within the shared header
        // buffer.
        EXPECT_LE(mContext->outgoingLength + mContext->incomingLength, WEB_HEADER_BUFFER_SIZE);
    }
}

TEST_F(qelWebResponse, AHeaderBlockCutShortGivesEleven)
{
    // Each row stops the head before its blank line in a different way, and all must give
    // WEB_HEADER_INCOMPLETE. The "\r\n\r" row shows that a lone CR after the last line break does
    // not end the block.
    const struct
    {
        const char* label;
        Step step;
    } cases[] = {
        {"the peer closes", Step{"HTTP/1.1 200 OK\r\nContent-"}},
        {"the peer says nothing", Step{"", After::Silent}},
        {"the peer stops mid-block", Step{"HTTP/1.1 200 OK\r\n\r", After::Silent}},
        {"the peer resets", Step{"HTTP/1.1 200 OK\r\n", After::Reset}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        reopen();
        RawPeer peer({c.step});
        const auto start = std::chrono::steady_clock::now();
        // A one-second timeout, so the silent rows end quickly.
        EXPECT_EQ(WEB_HEADER_INCOMPLETE, request(peer, 1));
        // Three seconds bounds the wait against the one-second timeout, so a read that overruns
        // its timeout fails here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        EXPECT_EQ(0, mContext->headersReceived);
    }
}

TEST_F(qelWebResponse, ReadingChecksItsArgumentsAndTheResponseHead)
{
    char buffer[8] = "xxxxxxx";
    uint32 received = 7;
    // Before any request, a read with valid arguments reports WEB_NO_RESPONSE_HEADERS, yet it
    // still clears the first byte and the count.
    EXPECT_EQ(WEB_NO_RESPONSE_HEADERS, webReadData(mContext, buffer, sizeof(buffer), 1, &received));
    EXPECT_EQ('\0', buffer[0]);
    EXPECT_EQ(0u, received);
    const struct
    {
        const char* label;
        char* buffer;
        uint32 size;
        uint32* received;
    } cases[] = {
        {"size 0", buffer, 0, &received},
        {"size 1", buffer, 1, &received},
        {"no buffer", nullptr, 8, &received},
        {"no count", buffer, 8, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Restores the buffer and count, so each row's untouched check compares against known
        // values.
        std::memcpy(buffer, "xxxxxxx", 8);
        received = 7;
        EXPECT_EQ(WEB_ARGUMENT_TOO_LONG, webReadData(mContext, c.buffer, c.size, 1, c.received));
        EXPECT_STREQ("xxxxxxx", buffer);
        EXPECT_EQ(7u, received);
    }
    // A null context is reported with its own code.
    EXPECT_EQ(WEB_NO_CONTEXT, webReadData(nullptr, buffer, sizeof(buffer), 1, &received));
}

struct BodyCase
{
    const char* label;
    std::string reply;
    uint32 bufferSize;
    std::string body;
    int result;
    // Whether the zero-size chunk must have been seen by the time reading stops.
    bool lastChunk;
    // How many bytes the peer sends per write: 0 sends the whole reply at once and 1 sends it byte
    // by byte, as the chunk-framing test's labels show.
    size_t piece;
};

TEST_F(qelWebResponse, BodiesEndAtTheirLengthTheLastChunkOrTheClose)
{
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // In the first row, Content-Length 26 with "EXTRA" behind it stops after the alphabet. A
    // 27-byte buffer takes all 26 bytes in one read, since one byte is kept for the zero. "1a" and
    // "1A" are 26 in hex, so the chunked rows give the alphabet and then "xyz". A body that ends
    // without the zero-size chunk still ends with WEB_END_OF_DATA but leaves lastChunk false. A
    // size line may be 63 bytes with its CRLF: "3", 60 blanks and CRLF fit, while 64 digits do
    // not.
    const BodyCase cases[] = {
        {"Content-Length in small reads", "HTTP/1.1 200 OK\r\nContent-Length: 26\r\n\r\n" + alphabet + "EXTRA", 5,
         alphabet, WEB_END_OF_DATA, false, 0},
        {"Content-Length in one read", "HTTP/1.1 200 OK\r\nContent-Length: 26\r\n\r\n" + alphabet, 27, alphabet,
         WEB_END_OF_DATA, false, 0},
        {"Content-Length arriving byte by byte", "HTTP/1.1 200 OK\r\nContent-Length: 26\r\n\r\n" + alphabet, 100,
         alphabet, WEB_END_OF_DATA, false, 1},
        {"Content-Length: 0 reads until the close", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nafter", 3, "after",
         WEB_END_OF_DATA, false, 0},
        {"no length reads until the close", "HTTP/1.1 200 OK\r\n\r\n" + alphabet, 4, alphabet, WEB_END_OF_DATA, false,
         0},
        {"HTTP/1.0 until the close", "HTTP/1.0 200 OK\r\n\r\n" + alphabet, 64, alphabet, WEB_END_OF_DATA, false, 0},
        {"a 302 body is read like any other", "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 3\r\n\r\nabc", 64,
         "abc", WEB_END_OF_DATA, false, 0},
        {"a 404 body", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nabc", 64, "abc", WEB_END_OF_DATA, false, 0},
        {"chunked", chunked + "1a\r\n" + alphabet + "\r\n3\r\nxyz\r\n0\r\n\r\n", 8, alphabet + "xyz", WEB_END_OF_DATA,
         true, 0},
        {"chunked byte by byte", chunked + "1a\r\n" + alphabet + "\r\n3\r\nxyz\r\n0\r\n\r\n", 64, alphabet + "xyz",
         WEB_END_OF_DATA, true, 1},
        {"chunked in pieces of three", chunked + "1A\r\n" + alphabet + "\r\n003\r\nxyz\r\n0\r\n\r\n", 64,
         alphabet + "xyz", WEB_END_OF_DATA, true, 3},
        {"an extension ends the size", chunked + "1a;x=1\r\n" + alphabet + "\r\n0;last\r\n\r\n", 64, alphabet,
         WEB_END_OF_DATA, true, 0},
        {"a chunk's CR LF arriving late", chunked + "3\r\nabc\r", 64, "abc", WEB_END_OF_DATA, false, 0},
        {"trailers are not read", chunked + "3\r\nabc\r\n0\r\nX-Trailer: 1\r\n\r\n", 64, "abc", WEB_END_OF_DATA, true,
         0},
        {"closed before a size", chunked + "3\r\nabc\r\n", 64, "abc", WEB_END_OF_DATA, false, 0},
        {"closed inside a chunk", chunked + "10\r\nabc", 64, "abc", WEB_END_OF_DATA, false, 0},
        {"a size line of 64 bytes", chunked + std::string(64, '1'), 64, "", WEB_CHUNK_SIZE_UNREADABLE, false, 0},
        {"a size line of 63 bytes", chunked + "3" + std::string(60, ' ') + "\r\nabc\r\n0\r\n\r\n", 64, "abc",
         WEB_END_OF_DATA, true, 0},
        {"a size line of 63 bytes byte by byte", chunked + "3" + std::string(60, ' ') + "\r\nabc\r\n0\r\n\r\n", 64,
         "abc", WEB_END_OF_DATA, true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        reopen();
        // Content-Length: 0 is read here like a body without a length, up to the close, even
        // though the head test marks it declaredEmpty.
        Step step{c.reply};
        step.piece = c.piece;
        RawPeer peer({step});
        ASSERT_EQ(WEB_OK, request(peer));
        const Body body = readBody(c.bufferSize);
        EXPECT_EQ(c.body, body.bytes);
        EXPECT_EQ(c.result, body.result);
        EXPECT_EQ(c.lastChunk, mContext->lastChunk);
        // bodyReceived counts only the data bytes delivered, not chunk size lines or line breaks.
        EXPECT_EQ(c.body.size(), mContext->bodyReceived);
    }
}

TEST_F(qelWebResponse, BrokenChunkFramingEndsTheBodyWith21)
{
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Each row breaks the chunk framing at a different point. The data read before that point must
    // be returned, and the read then ends with WEB_CHUNK_SIZE_UNREADABLE. For example, "100000005"
    // has nine hex digits, which is past 32 bits.
    const struct
    {
        const char* label;
        std::string chunks;
        std::string body; // what was read before the fault
    } cases[] = {
        {"a negative size", "-5\r\nhello\r\n0\r\n\r\n", ""},
        {"bytes behind a chunk's data", "5\r\nhelloXX3\r\nabc\r\n0\r\n\r\n", "hello"},
        {"a line feed alone behind a chunk's data", "5\r\nhello\n3\r\nabc\r\n0\r\n\r\n", "hello"},
        {"nothing between two chunks", "5\r\nhello3\r\nabc\r\n0\r\n\r\n", "hello"},
        {"a size beyond 32 bits", "5\r\nhello\r\n100000005\r\nabc\r\n", "hello"},
        {"a 0x prefix", "0x3\r\nabc\r\n0\r\n\r\n", ""},
        {"a bad last chunk", "3\r\nabc\r\n0x\r\n\r\n", "abc"},
    };
    for (const auto& c : cases)
    {
        // Each row runs twice, with the reply sent at once and byte by byte, so the outcome must
        // not depend on how the bytes arrive.
        for (const size_t piece : {size_t{0}, size_t{1}})
        {
            SCOPED_TRACE(std::string(c.label) + (piece == 0 ? ", at once" : ", byte by byte"));
            reopen();
            Step step{chunked + c.chunks};
            step.piece = piece;
            RawPeer peer({step});
            ASSERT_EQ(WEB_OK, request(peer));
            const Body body = readBody(64);
            EXPECT_EQ(c.body, body.bytes);
            EXPECT_EQ(WEB_CHUNK_SIZE_UNREADABLE, body.result);
            // A broken size line never counts as the last chunk, not even the bad "0x" one.
            EXPECT_FALSE(mContext->lastChunk);
        }
    }
}

TEST_F(qelWebResponse, AReadBeyondTheEndWaitsForTheCloseOrTheTimeOut)
{
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    // The close is waited for far longer than a loaded machine may take to deliver it.
    const struct
    {
        const char* label;
        After after;
        uint32 timeout; // seconds
        int result;
    } cases[] = {
        {"the peer closes", After::Close, 60, WEB_END_OF_DATA},
        {"the peer stays silent", After::Silent, 1, WEB_TIMED_OUT},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        reopen();
        RawPeer peer({Step{head, c.after}});
        ASSERT_EQ(WEB_OK, request(peer));
        // readBody stops once the two declared bytes are delivered, while the peer's connection is
        // still open.
        EXPECT_EQ("ok", readBody(16).bytes);
        char buffer[16];
        uint32 received = 9;
        // A read past the declared length still waits on the socket: a close gives WEB_END_OF_DATA
        // and silence gives WEB_TIMED_OUT after the given seconds. Neither case hands back bytes.
        EXPECT_EQ(c.result, webReadData(mContext, buffer, sizeof(buffer), c.timeout, &received));
        EXPECT_EQ(0u, received);
        // A body without length on a silent peer ends with the time-out too.
    }
    reopen();
    RawPeer peer({Step{"HTTP/1.1 200 OK\r\n\r\nab", After::Silent}});
    ASSERT_EQ(WEB_OK, request(peer));
    const auto start = std::chrono::steady_clock::now();
    // Each read has a one-second timeout; the whole body must end within three seconds with both
    // bytes kept.
    const Body body = readBody(16, 1);
    EXPECT_EQ("ab", body.bytes);
    EXPECT_EQ(WEB_TIMED_OUT, body.result);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(qelWebResponse, AResetWhileReadingGivesNine)
{
    // The head promises 100000 bytes but only four arrive before the reset, so the read ends with
    // WEB_RECEIVE_FAILED and not with end of data.
    RawPeer peer({Step{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nsome", After::Reset}});
    ASSERT_EQ(WEB_OK, request(peer));
    const Body body = readBody(4096);
    EXPECT_EQ(WEB_RECEIVE_FAILED, body.result);
}

TEST_F(qelWebResponse, ChunkSizeLinesAreReadToTheirEnd)
{
    // Each row is one size line after a chunked head, followed by "rest", and is parsed by
    // webReadChunkSize alone. Digits are hex in any case, with no sign, no prefix and no leading
    // blank; blanks and a ";" extension may follow, and the value must fit in 32 bits. With its
    // CRLF a line may be 63 bytes: "9" plus 60 blanks passes, and one more blank gives
    // WEB_CHUNK_LINE_TOO_LONG. A close before any line end gives WEB_OK with size 0.
    const struct
    {
        const char* label;
        std::string line;
        int result;
        uint32 size;
    } cases[] = {
        {"hex", "1a\r\n", WEB_OK, 26},
        {"upper case", "FF\r\n", WEB_OK, 255},
        {"an extension is ignored", "1a;x=1\r\n", WEB_OK, 26},
        {"an extension with digits", "5;name=99ff\r\n", WEB_OK, 5},
        {"blanks before an extension", "5 \t;name=\"a b\"\r\n", WEB_OK, 5},
        {"blanks behind the digits", "5  \r\n", WEB_OK, 5},
        {"leading zeros", "000000000012\r\n", WEB_OK, 0x12},
        {"largest", "ffffffff\r\n", WEB_OK, 0xFFFFFFFF},
        {"zero", "0\r\n", WEB_OK, 0},
        {"61 characters and the line break", "9" + std::string(60, ' ') + "\r\n", WEB_OK, 9},
        {"62 characters and the line break", "9" + std::string(61, ' ') + "\r\n", WEB_CHUNK_LINE_TOO_LONG, 0},
        {"a sign", "-5\r\n", WEB_CHUNK_SIZE_UNREADABLE, 0},
        {"a plus sign", "+5\r\n", WEB_CHUNK_SIZE_UNREADABLE, 0},
        {"a 0x prefix", "0x1A\r\n", WEB_CHUNK_SIZE_UNREADABLE, 0},
        {"beyond 32 bits", "100000000\r\n", WEB_CHUNK_SIZE_UNREADABLE, 0},
        {"far beyond 32 bits", "fffffffffffffffff1\r\n", WEB_CHUNK_SIZE_UNREADABLE, 0},
        {"no digits", "\r\n", WEB_CHUNK_SIZE_UNREADABLE, 0},
        {"blanks before the digits", " 5\r\n", WEB_CHUNK_SIZE_UNREADABLE, 0},
        {"a letter past F", "G\r\n", WEB_CHUNK_SIZE_UNREADABLE, 0},
        {"text behind the digits", "5 x\r\n", WEB_CHUNK_SIZE_UNREADABLE, 0},
        {"a control byte in an extension", "5;a\x01\r\n", WEB_CHUNK_SIZE_UNREADABLE, 0},
        {"a line feed alone ends nothing", "5\nabc\r\n", WEB_CHUNK_SIZE_UNREADABLE, 0},
        {"64 bytes without a line break", std::string(64, '1'), WEB_CHUNK_LINE_TOO_LONG, 0},
        {"the peer closes: no size, no error", "12", WEB_OK, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        reopen();
        RawPeer peer({Step{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + c.line + "rest"}});
        ASSERT_EQ(WEB_OK, request(peer));
        EXPECT_EQ(c.result, webReadChunkSize(mContext));
        EXPECT_EQ(c.size, mContext->chunkSize);
        // Only accepted lines ending in CRLF are checked further; the "12" row has no line end, so
        // the check is skipped.
        if (c.result == WEB_OK && c.line.size() > 2 && c.line.substr(c.line.size() - 2) == "\r\n")
        {
            // Exactly the line was taken: the chunk's data is next.
            EXPECT_EQ(c.size, mContext->chunkRemaining);
            // The next four bytes must be "rest", which shows the parser took nothing beyond the
            // line's CRLF.
            char rest[8] = {};
            uint32 size = 4;
            // size is both the count wanted going in and the count read coming out.
            ASSERT_EQ(WEB_OK, webReceiveBytes(mContext, rest, &size));
            EXPECT_EQ("rest", std::string(rest, size));
        }
    }
}

TEST_F(qelWebResponse, AnAttachedSocketIsReadLikeARequestsOwn)
{
    RawPeer peer({Step{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", After::Close, false}});
    // The socket is opened and connected outside the context and then handed over with
    // webAttachSocket.
    const pnet::SocketId socket = pnet::createSocket(pnet::AF_INET_FAMILY, pnet::STREAM_TYPE, pnet::TCP_PROTOCOL);
    ASSERT_NE(pnet::INVALID_SOCKET_ID, socket);
    pnet::SocketAddress address;
    ASSERT_TRUE(pnet::parseDottedAddress("127.0.0.1", address.address));
    address.port = peer.port();
    ASSERT_EQ(0, pnet::connectSocket(socket, address));
    ASSERT_EQ(WEB_OK, webAttachSocket(mContext, socket));
    ASSERT_EQ(WEB_OK, webReceiveResponse(mContext, 2));
    // No request was sent on the attached socket, so the context holds no outgoing lines.
    EXPECT_EQ(0u, mContext->outgoingLength);
    // A 3-byte buffer gives at most two bytes per read, so the five bytes take at least three
    // reads.
    const Body body = readBody(3);
    EXPECT_EQ("hello", body.bytes);
    EXPECT_EQ(WEB_END_OF_DATA, body.result);
}
} // namespace
