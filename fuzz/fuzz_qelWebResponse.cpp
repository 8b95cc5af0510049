// Runs any bytes through the HTTP client's response side as a peer's whole reply: written into a
// loopback connection whose writer then closes, the reading end attached to a context, the head
// and the body read to the end with buffers of odd sizes. With credentials set, a 401 or 407
// challenge goes on to the authentication. Every read must end with a result code, never hang,
// and never write past the buffer's size.
//
// Input: buffer size, mode (bit 0 credentials, bits 1-2 scheme, bit 3 proxy credentials, bit 4 no
// scheme text, bit 5 keep-alive option), then the reply.

#include "qelPlatformNet.h"
#include "qelPlatformNetInfo.h"

#include "internal/qelWebAuth.h"
#include "internal/qelWebContext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::net::web;
namespace pnet = QELLIB::platform::net;

namespace
{
constexpr size_t LARGEST_REPLY = 65536; // fits the loopback buffers, so one thread writes it all first

void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

// A listener on 127.0.0.1, opened once.
pnet::SocketId listener()
{
    static const pnet::SocketId socket = [] {
        check(webStartSockets(1) == 0);
        const pnet::SocketId id = pnet::createSocket(pnet::AF_INET_FAMILY, pnet::STREAM_TYPE, pnet::TCP_PROTOCOL);
        pnet::SocketAddress address;
        check(pnet::parseDottedAddress("127.0.0.1", address.address));
        check(pnet::bindSocket(id, address) == 0 && pnet::listenSocket(id, 4) == 0);
        return id;
    }();
    return socket;
}

// The reading end of a connection whose other end has sent the reply and closed.
pnet::SocketId connectionWith(const uint8_t* reply, size_t size)
{
    pnet::SocketAddress address;
    check(pnet::getSocketName(listener(), address) == 0);
    const pnet::SocketId client = pnet::createSocket(pnet::AF_INET_FAMILY, pnet::STREAM_TYPE, pnet::TCP_PROTOCOL);
    check(client != pnet::INVALID_SOCKET_ID && pnet::connectSocket(client, address) == 0);
    const pnet::SocketId server = pnet::acceptSocket(listener(), nullptr);
    check(server != pnet::INVALID_SOCKET_ID);
    size_t sent = 0;
    while (sent < size)
    {
        const sint32 count = pnet::sendBytes(server, reply + sent, static_cast<sint32>(size - sent), 0);
        check(count > 0);
        sent += static_cast<size_t>(count);
    }
    pnet::shutdownSocket(server, pnet::SHUTDOWN_SEND);
    pnet::closeSocket(server);
    return client;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
    {
        return 0;
    }
    const uint32 bufferSize = data[0] < 200 ? 2u + data[0] % 61u : 2u + data[0] * 31u;
    const uint8_t mode = data[1];
    data += 2;
    size -= 2;
    if (size > LARGEST_REPLY)
    {
        size = LARGEST_REPLY;
    }

    WebContextHandle context = webOpenContext((mode & 0x20) != 0 ? WEB_OPTION_KEEP_ALIVE : 0);
    check(context != nullptr);
    // A request's URL, so that the authentication can name its path and reconnect (to a closed port).
    check(webParseUrl(context, "http://127.0.0.1:1/dir/index.html?q=1") == WEB_OK);
    const bool credentials = (mode & 0x01) != 0;
    if (credentials)
    {
        check(webSetAuthScheme(context, (mode >> 1) & 0x03) == WEB_OK);
        check(webSetCredentials(context, "Mufasa", "Circle Of Life") == WEB_OK);
        if ((mode & 0x08) != 0)
        {
            check(webSetProxy(context, "127.0.0.1", 1, "proxyuser", "proxypass") == WEB_OK);
        }
        if ((mode & 0x10) != 0)
        {
            context->schemeText[0] = '\0';
        }
    }
    check(webAttachSocket(context, connectionWith(data, size)) == WEB_OK);

    int result = webReceiveResponse(context, 2);
    check(context->outgoingLength + context->incomingLength <= WEB_HEADER_BUFFER_SIZE);
    if (result == WEB_OK && credentials && (context->status == 401 || context->status == 407))
    {
        webAuthenticate(context);
    }
    else if (result == WEB_OK)
    {
        std::vector<char> buffer(bufferSize + 1, '\x5a');
        uint64 total = 0;
        for (int reads = 0; reads <= static_cast<int>(LARGEST_REPLY) + 2; ++reads)
        {
            uint32 received = 0xFFFFFFFFu;
            result = webReadData(context, buffer.data(), bufferSize, 2, &received);
            check(received < bufferSize && buffer[received] == '\0' && buffer[bufferSize] == '\x5a');
            total += received;
            if (result != WEB_OK)
            {
                break;
            }
        }
        // The writer closed, so nothing ends with the time-out, and a body ends within the reply.
        check(result != WEB_OK && result != WEB_TIMED_OUT);
        check(total <= size);
    }
    check(webCloseContext(&context) == WEB_OK);
    return 0;
}
