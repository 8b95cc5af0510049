// Reads arbitrary bytes as a URL and as a text to percent-encode, checking what always holds:
// parse and set agree; a URL that parses prints a text that parses to the same parts, but for a
// port equal to the protocol's default, which the text leaves out (when there is a protocol, and an
// "@" only with a user name, as the text shows neither otherwise); decode(encode(s)) is s.
// Any mismatch aborts, so the fuzzer reports it like a crash.
//
// Input: the bytes, read up to their first NUL.

#include "qelUrl.h"
#include "qelUrlEncoderDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using QELLIB::qelString;
using QELLIB::net::qelUrl;
using QELLIB::net::qelUrlEncoderDecoder;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

bool sameParts(const qelUrl& a, const qelUrl& b, bool ignorePort)
{
    const qelUrl::AUTHORITY& x = a.getAuthority();
    const qelUrl::AUTHORITY& y = b.getAuthority();
    return a.getProtocol() == b.getProtocol() && x.userInfo.first == y.userInfo.first &&
           x.userInfo.second == y.userInfo.second && x.host == y.host && (ignorePort || x.port == y.port) &&
           a.getPath() == b.getPath() && a.getQuery() == b.getQuery() && a.getFragment() == b.getFragment();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* url = text.c_str();

    qelString protocol;
    qelUrl::AUTHORITY authority;
    qelString path;
    qelString query;
    qelString fragment;
    const bool valid = qelUrl::parse(url, protocol, authority, path, query, fragment);
    const qelUrl parsed(url);
    check(parsed.getProtocol() == protocol && parsed.getAuthority().host == authority.host &&
          parsed.getAuthority().port == authority.port && parsed.getPath() == path);
    if (!valid)
    {
        check(parsed.isRelative() && parsed.getAuthority().port == -1 && parsed.getAuthority().host.empty() &&
              parsed.getPath().empty() && parsed.getQuery().empty() && parsed.getFragment().empty());
        check(parsed.toString().empty());
    }
    const qelString printed = parsed.toString();
    // Without a user name the text has no "@": a password, or a host that starts with "@" ("://@@"),
    // does not come back.
    const bool userShown = !authority.userInfo.first.empty() ||
                           (authority.userInfo.second.empty() && (authority.host.empty() || authority.host[0] != '@'));
    if (valid && !protocol.empty() && userShown)
    {
        const qelUrl again(printed.c_str());
        const int port = authority.port;
        const bool defaultPort = port != -1 && port == qelUrl::getDefaultPort(protocol.c_str());
        check(sameParts(parsed, again, defaultPort));
        check(again.getAuthority().port == (defaultPort ? -1 : port));
        check(again.toString() == printed);
    }

    const qelString encoded = qelUrlEncoderDecoder::encode(url);
    for (uint32_t i = 0; i < encoded.size(); ++i)
    {
        check(qelUrlEncoderDecoder::isValidUrlCharacter(encoded[i]) || encoded[i] == '%');
    }
    check(std::string(qelUrlEncoderDecoder::decode(encoded.c_str()).c_str()) == url);
    // Any text decodes without growing.
    check(qelUrlEncoderDecoder::decode(url).size() <= std::strlen(url));
    return 0;
}
