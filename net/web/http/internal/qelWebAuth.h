#pragma once
// Basic and Digest access authentication for the HTTP client, with the client's own Base64 and
// MD5 context (the network library does not link the hash library; the compression underneath is
// the library's one, internal/qelMd5Compress.h).

#include "internal/qelWebContext.h"

namespace QELLIB
{
namespace net
{
namespace web
{
// MD5 over bytes given in pieces.
struct WebMd5Context
{
    uint32 state[4];    // A, B, C, D
    uint32 bitCount[2]; // the message length in bits: low, high
    unsigned char block[64];

    void init();
    void update(const void* data, uint32 count);
    void final(unsigned char digest[16]); // A, B, C, D, each least significant byte first
};

int webSetAuthScheme(WebContextHandle handle, int scheme);
int webSetCredentials(WebContextHandle handle, const char* user, const char* password);
// The second round of the exchange: reconnects when needed, checks the challenge, drops the
// challenge's body and sends the headers again with the authorization.
int webAuthenticate(WebRequestContext* context);
int webCheckChallengeScheme(WebRequestContext* context);
int webWriteAuthorization(WebRequestContext* context);
int webWriteBasicAuthorization(WebRequestContext* context);
int webWriteDigestAuthorization(WebRequestContext* context);
// A parameter's value within the challenge header: its start and length (not copied). 27 when absent.
int webGetChallengeParameter(const WebRequestContext* context, const char* name, const char** value, uint32* length);
// Standard Base64 of count bytes into out (4 * ((count + 2) / 3) + 1 bytes), NUL-terminated.
void webBase64Encode(char* out, const unsigned char* in, uint32 count);
// 32 lower-case hexadecimal digits from 16 random bytes of the system, NUL-terminated.
void webMakeCnonce(char out[33]);
// Test seam: webMakeCnonce gives this text (32 characters) until called with null.
void webSetFixedCnonce(const char* cnonce);
} // namespace web
} // namespace net
} // namespace QELLIB
