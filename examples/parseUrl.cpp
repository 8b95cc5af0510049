// Splits a URL into its parts, builds one from parts, and decodes and encodes a percent-encoded text.
#include "qelException.h"
#include "qelString.h"
#include "qelUrl.h"
#include "qelUrlEncoderDecoder.h"

#include <cstdio>

int main()
{
    using namespace QELLIB;
    using namespace QELLIB::net;
    try
    {
        qelUrl url("http://guest:secret@example.com:8080/docs/index.html?lang=en&page=2#intro");
        if (url.isRelative()) // what a text that does not parse gives
        {
            std::fprintf(stderr, "not an absolute URL\n");
            return 1;
        }
        const qelUrl::AUTHORITY& authority = url.getAuthority();
        std::printf("protocol: %s\n", url.getProtocol().c_str());
        std::printf("user:     %s (password %s)\n", authority.userInfo.first.c_str(),
                    authority.userInfo.second.c_str());
        std::printf("host:     %s, port %d\n", authority.host.c_str(), authority.port);
        std::printf("path:     %s\n", url.getPath().c_str());
        std::printf("query:    %s\n", url.getQuery().c_str());
        std::printf("fragment: %s\n", url.getFragment().c_str());

        // A URL built from parts; the default port (80 for http) is left out of the text.
        qelUrl other;
        other.set("http", "example.com", 80, "/search");
        std::printf("built:    %s\n", other.toString().c_str()); // "http://example.com/search"

        // Query values travel percent-encoded.
        qelString decoded = qelUrlEncoderDecoder::decode("50%25%20off");
        std::printf("decoded:  %s\n", decoded.c_str());
        std::printf("encoded:  %s\n", qelUrlEncoderDecoder::encode(decoded.c_str()).c_str());
        return 0;
    }
    catch (const qelException& error) // not a std::exception: catch it by its own type
    {
        std::fprintf(stderr, "error: %s\n", error.getDescription());
        return 1;
    }
}
