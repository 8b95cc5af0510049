// The library's HTTP client against POCO's HTTPClientSession, both asking one loopback server
// thread of this file for canned replies: a small GET (connect, request, 200 with 1 KiB, read,
// close) and the download of 64 MiB into a file (qelWebUtils::downloadUrl against
// HTTPClientSession with StreamCopier into an ofstream). Every reply carries Content-Length and
// the server closes after it.

#include "qelWebUtils.h"
#include "internal/qelBenchLoopback.h"
#include "internal/qelBenchTargets.h"
#include "internal/qelWebContext.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <string>
#include <thread>
#include <vector>

using namespace QELLIB;

namespace
{
constexpr size_t SMALL_BODY = 1024;
constexpr size_t LARGE_BODY = 64u << 20;
constexpr size_t SEND_BLOCK = 1u << 20;

using qelbench::sendAll;

// One thread serving connections one after another: "/small" gets 1 KiB, any other path 64 MiB.
class CannedServer
{
public:
    CannedServer() : mBlock(SEND_BLOCK)
    {
        for (size_t i = 0; i < mBlock.size(); ++i)
        {
            mBlock[i] = static_cast<char>('a' + i % 26);
        }
        mSmall = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(SMALL_BODY) +
                 "\r\nConnection: close\r\n\r\n" + std::string(mBlock.data(), SMALL_BODY);
        mLargeHead = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                     std::to_string(LARGE_BODY) + "\r\nConnection: close\r\n\r\n";
        mListener = qelbench::listenOnLoopback(mPort);
        if (mListener < 0)
        {
            return;
        }
        mThread = std::thread([this] { serve(); });
    }
    ~CannedServer()
    {
        if (mListener >= 0)
        {
            ::shutdown(mListener, SHUT_RDWR);
        }
        if (mThread.joinable())
        {
            mThread.join();
        }
        if (mListener >= 0)
        {
            ::close(mListener);
        }
    }

    int port() const { return mPort; }
    std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }

private:
    void serve()
    {
        for (;;)
        {
            const int connection = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
            {
                return;
            }
            answer(connection);
            ::close(connection);
        }
    }

    void answer(int connection)
    {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos)
        {
            pollfd entry{connection, POLLIN, 0};
            if (::poll(&entry, 1, 5000) <= 0)
            {
                return;
            }
            const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
            if (count <= 0)
            {
                return;
            }
            head.append(buffer, static_cast<size_t>(count));
        }
        if (head.compare(0, 11, "GET /small ") == 0)
        {
            sendAll(connection, mSmall.data(), mSmall.size());
            return;
        }
        if (!sendAll(connection, mLargeHead.data(), mLargeHead.size()))
        {
            return;
        }
        for (size_t sent = 0; sent < LARGE_BODY; sent += SEND_BLOCK)
        {
            if (!sendAll(connection, mBlock.data(), SEND_BLOCK))
            {
                return;
            }
        }
    }

    std::vector<char> mBlock;
    std::string mSmall;
    std::string mLargeHead;
    int mListener = -1;
    int mPort = 0;
    std::thread mThread;
};

CannedServer& server()
{
    static CannedServer instance;
    return instance;
}

// A scratch folder for the downloads, removed with its files at exit.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        char pattern[] = "/tmp/qelWebBench.XXXXXX";
        if (::mkdtemp(pattern) != nullptr)
        {
            mPath = pattern;
        }
    }
    ~ScratchFolder()
    {
        std::remove(file("library.bin").c_str());
        std::remove(file("reference.bin").c_str());
        ::rmdir(mPath.c_str());
    }
    std::string file(const char* name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

ScratchFolder& scratch()
{
    static ScratchFolder instance;
    return instance;
}

// The whole small exchange through the library's client; the bytes of the body read.
size_t libraryGet(const char* url)
{
    net::web::WebContextHandle context = net::web::webOpenContext(0);
    size_t total = 0;
    if (net::web::webSetVerb(context, net::web::WEB_VERB_GET) == net::web::WEB_OK &&
        net::web::webSendRequest(context, url, nullptr, 0, 1, 0, 0) == net::web::WEB_OK &&
        net::web::webReceiveResponse(context, 3) == net::web::WEB_OK)
    {
        char buffer[8192];
        uint32 received = 0;
        int result = net::web::WEB_OK;
        while (result == net::web::WEB_OK && total < SMALL_BODY)
        {
            received = 0;
            result = net::web::webReadData(context, buffer, sizeof buffer, 0, &received);
            total += received;
        }
    }
    net::web::webCloseContext(&context);
    return total;
}

size_t pocoGet(const std::string& path)
{
    Poco::Net::HTTPClientSession session("127.0.0.1", static_cast<Poco::UInt16>(server().port()));
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, path, Poco::Net::HTTPMessage::HTTP_1_1);
    session.sendRequest(request);
    Poco::Net::HTTPResponse response;
    std::istream& body = session.receiveResponse(response);
    char buffer[8192];
    size_t total = 0;
    while (body.read(buffer, sizeof buffer) || body.gcount() > 0)
    {
        total += static_cast<size_t>(body.gcount());
    }
    return total;
}
} // namespace

static void WebSmallGet_Qel(benchmark::State& state)
{
    const std::string url = server().url("/small");
    net::web::webStartSockets(1);
    for (auto _ : state)
    {
        if (libraryGet(url.c_str()) != SMALL_BODY)
        {
            state.SkipWithError("the library's GET failed");
            break;
        }
    }
    net::web::webStartSockets(0);
}

static void WebSmallGet_Poco(benchmark::State& state)
{
    server();
    for (auto _ : state)
    {
        if (pocoGet("/small") != SMALL_BODY)
        {
            state.SkipWithError("POCO's GET failed");
            break;
        }
    }
}

static void WebDownload64MiB_Qel(benchmark::State& state)
{
    const std::string url = server().url("/large");
    const std::string file = scratch().file("library.bin");
    for (auto _ : state)
    {
        if (!net::qelWebUtils::downloadUrl(url.c_str(), file.c_str()))
        {
            state.SkipWithError("downloadUrl failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * LARGE_BODY));
}

static void WebDownload64MiB_Poco(benchmark::State& state)
{
    server();
    const std::string file = scratch().file("reference.bin");
    for (auto _ : state)
    {
        Poco::Net::HTTPClientSession session("127.0.0.1", static_cast<Poco::UInt16>(server().port()));
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, "/large", Poco::Net::HTTPMessage::HTTP_1_1);
        session.sendRequest(request);
        Poco::Net::HTTPResponse response;
        std::istream& body = session.receiveResponse(response);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        const std::streamsize copied = Poco::StreamCopier::copyStream(body, out);
        out.close();
        if (copied != static_cast<std::streamsize>(LARGE_BODY) || !out)
        {
            state.SkipWithError("POCO's download failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * LARGE_BODY));
}

BENCHMARK(WebSmallGet_Qel)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(WebSmallGet_Poco)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(WebDownload64MiB_Qel)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WebDownload64MiB_Poco)->UseRealTime()->Unit(benchmark::kMillisecond);

QEL_BENCH_TARGET("small GET (connect, request, 200 with 1 KiB, read, close) vs POCO's HTTPClientSession",
                 "WebSmallGet_Qel/real_time", "WebSmallGet_Poco/real_time", 1.25);
QEL_BENCH_TARGET("downloadUrl of 64 MiB into a file vs HTTPClientSession and StreamCopier into an ofstream",
                 "WebDownload64MiB_Qel/real_time", "WebDownload64MiB_Poco/real_time", 1.1);
