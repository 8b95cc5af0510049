// A TCP echo server on 127.0.0.1 and a client in the same program that sends it a line.
#include "qelException.h"
#include "qelIpAddress.h"
#include "qelSocket.h"
#include "qelSocketTcp.h"
#include "qelTcpServer.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace QELLIB;
using namespace QELLIB::net;
using tcp::qelSocketTcp;

// Sends every byte back on the connection it came from.
class EchoServer : public tcp::qelTcpServer
{
public:
    ~EchoServer() override { stopServer(); } // before this class's hooks are gone

    bool onConnectionRequest(qelSocketTcp*) override { return true; } // keep every client
    void onClientConnected(qelSocketTcp* client) override { client->setSendTimeout(5000); }
    void onConnectionEstablished(qelSocketTcp*) override {}
    void onDataReceived(qelSocket* socket, unsigned char* data, uint32 length, const qelIpAddress&, int) override
    {
        static_cast<qelSocketTcp*>(socket)->writeData(data, static_cast<int>(length));
    }
    void onPeerDisconnected(qelSocketTcp* socket) override { socket->close(); } // the server releases it
    void onDisconnectedFromPeer(qelSocketTcp*) override {}
    void onDisconnected(qelSocketTcp*) override {}
};

static bool echoOneLine()
{
    EchoServer server;
    server.startServer(qelIpAddress::LocalHostAddress, 0); // port 0: the system picks a free one
    if (!server.isServerRunning())
    {
        return false;
    }
    const int port = server.getSocket().getLocalPortNumber();
    std::printf("echo server listening on 127.0.0.1 (port %d)\n", port);

    qelSocketTcp client;
    client.setReceiveTimeout(5000); // no read waits longer than 5 s
    if (!client.connectToServer(qelIpAddress::LocalHostAddress, port))
    {
        return false;
    }
    char line[] = "hello, echo\n";
    client.writeData(reinterpret_cast<unsigned char*>(line), static_cast<int>(std::strlen(line)));
    std::printf("sent:     %s", line);

    // TCP keeps no message bounds: read until the line is whole.
    std::string reply;
    unsigned char buffer[256];
    int count = 0;
    while (reply.find('\n') == std::string::npos && (count = client.readData(buffer, sizeof(buffer))) > 0)
    {
        reply.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(count));
    }
    std::printf("received: %s", reply.c_str());
    client.close();
    return reply == line;
}

int main()
{
    try
    {
        qelSocket::initializeSockets(); // before any socket is made
        const bool echoed = echoOneLine();
        qelSocket::cleanupSockets();
        if (!echoed)
        {
            std::fprintf(stderr, "\nno echo\n");
        }
        return echoed ? 0 : 1;
    }
    catch (const qelException& error) // not a std::exception: catch it by its own type
    {
        std::fprintf(stderr, "error: %s\n", error.getDescription());
        return 1;
    }
}
