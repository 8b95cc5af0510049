// qelWebUtils::downloadUrl against what a competent user writes with another client, all asking one
// loopback server thread of this file for canned replies, every body stored in a file: small GETs
// (connect, request, 200 with 512 bytes, store, close) against POCO's HTTPClientSession with a new
// session each, and the download of 50 MiB against libcurl's easy interface with a write callback
// into a FILE. Every reply carries Content-Length and the server closes after it.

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
#include <curl/curl.h>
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
// 512 bytes per small reply, and 50 MiB (52,428,800 bytes) sent as 50 blocks of SEND_BLOCK.
constexpr size_t SMALL_BODY = 512;
constexpr size_t LARGE_BODY = 50u << 20;
// Used as the fixed iteration count of both small-GET benchmarks; this count appears in their
// reported names.
constexpr int SMALL_GETS = 10000;
constexpr size_t SEND_BLOCK = 1u << 20;

using qelbench::sendAll;

// One thread serving connections one after another: "/small" gets 512 bytes, any other path 50 MiB.
class CannedServer
{
public:
    // The block repeats the alphabet and serves both bodies: the small reply copies its first 512
    // bytes, and the large body is the whole block sent 50 times. The small reply is built
    // complete, while the large one keeps only its head.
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
        // Without a listener no thread is started, and the destructor skips both the shutdown and
        // the join.
        if (mListener < 0)
        {
            return;
        }
        mThread = std::thread([this] { serve(); });
    }
    ~CannedServer()
    {
        // serve returns only when accept4 fails. Shutting the listener down first is what ends
        // that loop, so join does not wait forever.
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
    // Connections are served strictly one at a time, and each is closed right after its reply, as
    // the "Connection: close" header announces.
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

    // Reads until the blank line that ends the request head; any request body is ignored. Each
    // wait is capped at 5000 ms. A timeout, a receive error or a closed peer drops the connection
    // without a reply.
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
        // The trailing space makes the match exact: "/small?x" or "/smaller" get the large reply.
        // So does any method other than GET.
        if (head.compare(0, 11, "GET /small ") == 0)
        {
            sendAll(connection, mSmall.data(), mSmall.size());
            return;
        }
        if (!sendAll(connection, mLargeHead.data(), mLargeHead.size()))
        {
            return;
        }
        // Guarantees the loop below sends exactly LARGE_BODY bytes, with no partial last block.
        static_assert(LARGE_BODY % SEND_BLOCK == 0, "the large body is whole blocks");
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
    // -1 marks that no listening socket exists.
    int mListener = -1;
    int mPort = 0;
    std::thread mThread;
};

CannedServer& server()
{
    // Constructed on the first call, so the thread starts when a benchmark first asks for it, and
    // is torn down at program exit.
    static CannedServer instance;
    return instance;
}

// A scratch folder for the downloads, removed with its files at exit.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        // TMPDIR chooses the file system the files are stored on (tmpfs leaves out the disk).
        const char* folder = std::getenv("TMPDIR");
        // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer.
        std::string pattern =
            std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") + "/qelWebBench.XXXXXX";
        if (::mkdtemp(&pattern[0]) != nullptr)
        {
            mPath = pattern;
        }
    }
    // Removes the four fixed file names first, because rmdir only removes an empty folder.
    ~ScratchFolder()
    {
        for (const char* name : {"library-small.bin", "reference-small.bin", "library.bin", "reference.bin"})
        {
            std::remove(file(name).c_str());
        }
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

// A small GET as a POCO user writes it: a new session, the body copied into a file.
bool pocoGetToFile(const std::string& path, const std::string& file)
{
    // A new session per call, so every GET opens a new connection, and the connection closes when
    // the session is destroyed at return.
    Poco::Net::HTTPClientSession session("127.0.0.1", static_cast<Poco::UInt16>(server().port()));
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, path, Poco::Net::HTTPMessage::HTTP_1_1);
    session.sendRequest(request);
    Poco::Net::HTTPResponse response;
    std::istream& body = session.receiveResponse(response);
    // trunc overwrites the previous call's file, so the same file is reused across iterations.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const std::streamsize copied = Poco::StreamCopier::copyStream(body, out);
    out.close();
    // Success needs all three: a 200 status, a stream still good after close, and a byte count
    // equal to the body expected for the path.
    return response.getStatus() == Poco::Net::HTTPResponse::HTTP_OK && out &&
           copied == static_cast<std::streamsize>(path == "/small" ? SMALL_BODY : LARGE_BODY);
}

size_t writeToFile(char* data, size_t size, size_t count, void* file)
{
    // libcurl expects the number of bytes handled. fwrite counts items, so multiplying by size
    // gives bytes, and any short write makes libcurl abort the transfer.
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

// A download as a libcurl user writes it: an easy handle, a write callback into a FILE.
bool curlGetToFile(const std::string& url, const std::string& file)
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr)
    {
        return false;
    }
    CURL* easy = curl_easy_init();
    bool stored = false;
    if (easy != nullptr)
    {
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeToFile);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, out);
        long status = 0;
        // Success needs both a completed transfer and a 200 status.
        stored = curl_easy_perform(easy) == CURLE_OK &&
                 curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
        curl_easy_cleanup(easy);
    }
    // The file is closed even when no easy handle was made, and a failed close fails the call.
    return std::fclose(out) == 0 && stored;
}

size_t fileSize(const std::string& file)
{
    // Opening at the end makes tellg the file's size; a file that cannot be opened counts as 0.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    return in ? static_cast<size_t>(in.tellg()) : 0;
}
} // namespace

static void WebSmallGet_Qel(benchmark::State& state)
{
    const std::string url = server().url("/small");
    const std::string file = scratch().file("library-small.bin");
    for (auto _ : state)
    {
        // The first failure marks the benchmark and breaks out, so no further iterations are
        // timed.
        if (!net::qelWebUtils::downloadUrl(url.c_str(), file.c_str()))
        {
            state.SkipWithError("downloadUrl failed");
            break;
        }
    }
    // Checked once after the loop on the file the last download left.
    if (fileSize(file) != SMALL_BODY)
    {
        state.SkipWithError("downloadUrl stored another size");
    }
}

static void WebSmallGet_Poco(benchmark::State& state)
{
    // Called only to start the server thread outside the timed loop; pocoGetToFile asks for it
    // again for the port.
    server();
    const std::string file = scratch().file("reference-small.bin");
    for (auto _ : state)
    {
        if (!pocoGetToFile("/small", file))
        {
            state.SkipWithError("POCO's GET failed");
            break;
        }
    }
}

static void WebDownload50MiB_Qel(benchmark::State& state)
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
    if (fileSize(file) != LARGE_BODY)
    {
        state.SkipWithError("downloadUrl stored another size");
    }
    // Throughput counts iterations times 52,428,800 body bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * LARGE_BODY));
}

static void WebDownload50MiB_Curl(benchmark::State& state)
{
    const std::string url = server().url("/large");
    const std::string file = scratch().file("reference.bin");
    // The global init and cleanup bracket the loop, so their cost is not timed.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (auto _ : state)
    {
        if (!curlGetToFile(url, file))
        {
            state.SkipWithError("libcurl's download failed");
            break;
        }
    }
    if (fileSize(file) != LARGE_BODY)
    {
        state.SkipWithError("libcurl stored another size");
    }
    curl_global_cleanup();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * LARGE_BODY));
}

// Real time is measured, since most of each request is spent waiting on the server thread and the
// kernel, not on this thread's CPU.
BENCHMARK(WebSmallGet_Qel)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(SMALL_GETS);
BENCHMARK(WebSmallGet_Poco)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(SMALL_GETS);
BENCHMARK(WebDownload50MiB_Qel)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WebDownload50MiB_Curl)->UseRealTime()->Unit(benchmark::kMillisecond);

// The target names carry the "/iterations:10000/real_time" suffix that the benchmark library adds
// to these registrations.
QEL_BENCH_TARGET("downloadUrl of 512 bytes into a file, a new connection each, vs POCO's HTTPClientSession (a new "
                 "session each) and StreamCopier into an ofstream",
                 "WebSmallGet_Qel/iterations:10000/real_time", "WebSmallGet_Poco/iterations:10000/real_time", 1.05);
QEL_BENCH_TARGET("downloadUrl of 50 MiB into a file vs libcurl's easy interface with a write callback into a FILE",
                 "WebDownload50MiB_Qel/real_time", "WebDownload50MiB_Curl/real_time", 1.05);
