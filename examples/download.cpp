// Downloads a page over HTTP into a file, from a one-page server this program runs on 127.0.0.1.
#include "qelException.h"
#include "qelFiles.h"
#include "qelIpAddress.h"
#include "qelSocket.h"
#include "qelSocketTcp.h"
#include "qelString.h"
#include "qelWebUtils.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace QELLIB;
using namespace QELLIB::net;
using tcp::qelSocketTcp;

// Answers one request on the listening socket with a small page, then closes the connection.
static void serveOnePage(qelSocketTcp& listener)
{
    std::unique_ptr<qelSocketTcp> client(listener.acceptClient()); // null after the time-out
    if (!client)
    {
        return;
    }
    client->setReceiveTimeout(10000);
    std::string request;
    unsigned char buffer[1024];
    int count = 0;
    while (request.find("\r\n\r\n") == std::string::npos && (count = client->readData(buffer, sizeof(buffer))) > 0)
    {
        request.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(count));
    }
    std::printf("server got: %s\n", request.substr(0, request.find("\r\n")).c_str());

    const std::string page = "<html><body>Hello from 127.0.0.1</body></html>\n";
    std::string response =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(page.size()) +
        "\r\nConnection: close\r\n\r\n" + page;
    client->writeData(reinterpret_cast<unsigned char*>(response.data()), static_cast<int>(response.size()));
    client->close();
}

// Serves one page on a free port of 127.0.0.1 and downloads it into target.
static bool downloadFromOwnServer(const char* target)
{
    qelSocketTcp listener;
    listener.setReceiveTimeout(10000); // accept gives up after 10 s
    if (!listener.bindSocket(qelIpAddress::LocalHostAddress, 0) || !listener.listenToClient())
    {
        return false;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.getLocalPortNumber()) + "/index.html";
    std::thread server(serveOnePage, std::ref(listener));
    const bool downloaded = qelWebUtils::downloadUrl(url.c_str(), target); // each read waits up to 30 s
    server.join();
    return downloaded;
}

int main()
{
    // A new folder of our own under the system's temporary folder, removed at the end.
    std::string folder = (std::filesystem::temp_directory_path() / "qelDownload.XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
    {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string target = folder + "/page.html";
    int result = 1;
    try
    {
        qelSocket::initializeSockets(); // before any socket is made
        const bool downloaded = downloadFromOwnServer(target.c_str());
        qelSocket::cleanupSockets();
        if (downloaded)
        {
            qelString text;
            qelFiles::getTextFileContent(target.c_str(), text);
            std::printf("page.html holds %u bytes: %s", text.size(), text.c_str());
            result = 0;
        }
        else
        {
            std::fprintf(stderr, "download failed\n");
        }
    }
    catch (const qelException& error) // not a std::exception: catch it by its own type
    {
        std::fprintf(stderr, "error: %s\n", error.getDescription());
    }
    std::filesystem::remove_all(folder);
    return result;
}
