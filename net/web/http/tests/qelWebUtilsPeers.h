#pragma once
// Peers for the download tests, on 127.0.0.1 only, every wait bounded:
// - PythonFileServer: Python's http.server as a child process, serving one folder.
// - ScriptedPeer: a raw listener whose one connection runs a script after reading the request
//   head, for replies no ordinary server gives (a body broken off, silence mid-body).
// - Signal: a one-shot flag with a bounded wait.
// Header-only; test code reaches the OS directly.

#include "qelTestSpawn.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace qelwebtest
{
constexpr int PEER_WAIT_MS = 60000; // a hung peer or client fails the test instead of hanging it

inline bool sendAll(int descriptor, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        const ssize_t count = ::send(descriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
        {
            return false;
        }
        sent += static_cast<size_t>(count);
    }
    return true;
}

// Whether the descriptor becomes readable within the time.
inline bool waitReadable(int descriptor, int timeoutMs)
{
    pollfd entry{descriptor, POLLIN, 0};
    int result;
    do
    {
        result = ::poll(&entry, 1, timeoutMs);
    } while (result < 0 && errno == EINTR);
    return result > 0;
}

// Reads until the blank line that ends a request head; false when it does not come in time.
inline bool readRequestHead(int descriptor, std::string& head)
{
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos)
    {
        if (!waitReadable(descriptor, PEER_WAIT_MS))
        {
            return false;
        }
        const ssize_t count = ::recv(descriptor, buffer, sizeof buffer, 0);
        if (count <= 0)
        {
            return false;
        }
        head.append(buffer, static_cast<size_t>(count));
    }
    return true;
}

// Waits until the other side closes; false when it does not within the time.
inline bool waitForClose(int descriptor, int timeoutMs = PEER_WAIT_MS)
{
    char buffer[4096];
    for (;;)
    {
        if (!waitReadable(descriptor, timeoutMs))
        {
            return false;
        }
        const ssize_t count = ::recv(descriptor, buffer, sizeof buffer, 0);
        if (count <= 0)
        {
            return true;
        }
    }
}

class Signal
{
public:
    void set()
    {
        std::lock_guard<std::mutex> lock(mLock);
        mSet = true;
        mChanged.notify_all();
    }
    bool waitFor(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return mSet; });
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mSet = false;
};

// A free port on 127.0.0.1 that nobody listens on (bound, then released).
inline int unusedPort()
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (descriptor >= 0 && ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    {
        port = ntohs(address.sin_port);
    }
    if (descriptor >= 0)
    {
        ::close(descriptor);
    }
    return port;
}

class ScriptedPeer
{
public:
    // The script gets the connection and the request head; the connection closes when it returns.
    typedef std::function<void(int descriptor, const std::string& head)> Script;

    ScriptedPeer()
    {
        mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (mListener >= 0 && ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(mListener, 8) == 0 &&
            ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        {
            mPort = ntohs(address.sin_port);
        }
    }
    ~ScriptedPeer()
    {
        join();
        if (mListener >= 0)
        {
            ::close(mListener);
        }
    }
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    int port() const { return mPort; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }

    // Serves one connection on a thread of its own.
    void serveOnce(Script script)
    {
        mThread = std::thread([this, script] {
            if (!waitReadable(mListener, PEER_WAIT_MS))
            {
                return;
            }
            const int connection = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
            {
                return;
            }
            std::string head;
            if (readRequestHead(connection, head))
            {
                {
                    std::lock_guard<std::mutex> lock(mLock);
                    mHead = head;
                }
                script(connection, head);
            }
            ::close(connection);
        });
    }

    void join()
    {
        if (mThread.joinable())
        {
            mThread.join();
        }
    }
    // The request head the connection brought (after join).
    std::string head()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mHead;
    }
    // Whether a connection waits to be accepted (for a peer that serves nothing).
    bool connectionPending() const { return waitReadable(mListener, 0); }

private:
    int mListener = -1;
    int mPort = 0;
    std::thread mThread;
    std::mutex mLock;
    std::string mHead;
};

// python3 -u -m http.server on 127.0.0.1, port 0, serving a folder; killed and reaped at the end.
class PythonFileServer
{
public:
    explicit PythonFileServer(const std::string& folder)
        : mProgram({"python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder, "0"})
    {
        // "Serving HTTP on 127.0.0.1 port 41234 (http://127.0.0.1:41234/) ..."
        std::string line;
        mProgram.readLine(line, PEER_WAIT_MS);
        const size_t at = line.find(" port ");
        if (at != std::string::npos)
        {
            mPort = std::atoi(line.c_str() + at + 6);
        }
    }
    PythonFileServer(const PythonFileServer&) = delete;
    PythonFileServer& operator=(const PythonFileServer&) = delete;

    int port() const { return mPort; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }

private:
    qeltest::SpawnedProgram mProgram;
    int mPort = 0;
};
} // namespace qelwebtest
