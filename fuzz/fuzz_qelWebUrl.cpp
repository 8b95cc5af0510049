// Reads arbitrary bytes as a URL of the HTTP client and as the option text of the download,
// checking what always holds: every part of a parsed URL lies inside the context's own copy of
// it, which never outgrows its 511 characters; the option parser keeps each field terminated
// inside its 1024 bytes, and an accepted text has a URL that was written in it. Any mismatch
// aborts, so the fuzzer reports it like a crash.
//
// Input: the first byte picks the parser (even: URL, odd: options); the rest is the text (read up
// to its first NUL).

#include "internal/qelWebContext.h"
#include "internal/qelWebDownload.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace QELLIB;
using namespace QELLIB::net::web;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

bool terminatedWithin(const char* field, size_t size)
{
    return std::memchr(field, '\0', size) != nullptr;
}

// The part, when given, lies within the context's URL text (its terminating NUL included).
void checkPart(const WebRequestContext& context, const char* part, uint32 length)
{
    if (part == nullptr)
    {
        return;
    }
    const char* begin = context.url;
    const char* end = context.url + std::strlen(context.url);
    check(part >= begin && part <= end);
    check(length <= static_cast<size_t>(end - part));
}

void fuzzUrl(const std::string& text)
{
    WebRequestContext context;
    const int result = webParseUrl(&context, text.c_str());
    check(terminatedWithin(context.url, sizeof context.url));
    check(std::strlen(context.url) <= WEB_MAX_URL_LENGTH + 1);
    if (result == WEB_OK)
    {
        checkPart(context, context.protocol, context.protocolLength);
        checkPart(context, context.hostPart, context.hostPartLength);
        checkPart(context, context.portText, context.portDigits);
        checkPart(context, context.path, context.pathLength);
    }
}

void fuzzOptions(const std::string& text)
{
    WebClientOptions options;
    const bool parsed = webParseArguments(text.c_str(), &options);
    check(terminatedWithin(options.url, sizeof options.url));
    check(terminatedWithin(options.proxyHost, sizeof options.proxyHost));
    check(terminatedWithin(options.user, sizeof options.user));
    check(terminatedWithin(options.password, sizeof options.password));
    check(options.authType >= 0 && options.authType <= 2);
    if (parsed)
    {
        check(options.url[0] != '\0');
        check(text.find(options.url) != std::string::npos);
        check(options.useProxy == 0 || text.find(options.proxyHost) != std::string::npos);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The usage text of an empty URL would flood the fuzzer's output; its report goes to stderr.
    return std::freopen("/dev/null", "w", stdout) != nullptr ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const char* textStart = reinterpret_cast<const char*>(data + 1);
    const std::string text(textStart, strnlen(textStart, size - 1));
    if ((data[0] & 1) == 0)
    {
        fuzzUrl(text);
    }
    else
    {
        fuzzOptions(text);
    }
    return 0;
}
