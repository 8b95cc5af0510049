#pragma once
// A raw HTTP peer for the client's tests: a listener on 127.0.0.1 (port 0) served by a thread of
// the test. It plays a script of steps: each reads one request (head and Content-Length body) and
// records its exact bytes, then answers with canned bytes and goes on, closes or stays silent.
// Every wait is bounded, so a hung client fails the test instead of hanging it. Header-only; test
// code reaches the OS directly.

#include "internal/qelWebContext.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace webpeer
{
constexpr int PEER_BOUND_MS = 60000;

// Starts the sockets for each test and owns one context.
class ContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, QELLIB::net::web::webStartSockets(1));
        mContext = QELLIB::net::web::webOpenContext(0);
        ASSERT_NE(nullptr, mContext);
    }

    void TearDown() override
    {
        if (mContext != nullptr)
        {
            EXPECT_EQ(0, QELLIB::net::web::webCloseContext(&mContext));
        }
        EXPECT_EQ(0, QELLIB::net::web::webStartSockets(0));
    }

    // Reopens the context with these options.
    void reopen(QELLIB::uint32 options = 0)
    {
        QELLIB::net::web::webCloseContext(&mContext);
        mContext = QELLIB::net::web::webOpenContext(options);
        ASSERT_NE(nullptr, mContext);
    }

    QELLIB::net::web::WebContextHandle mContext = nullptr;
};

// What the peer does after a step's reply.
enum class After
{
    Next,   // the next step on the same connection
    Close,  // close; the next step waits for a new connection
    Reset,  // close with a reset (linger 0); the next step waits for a new connection
    Silent, // keep the connection open and say nothing until the peer is finished
};

struct Step
{
    std::string reply;
    After after = After::Close;
    bool readRequest = true; // read a whole request before replying
    size_t piece = 0;        // above 0: the reply goes out in pieces of this size, one send each
    int readDelayMs = 0;     // a late reader: waits this long before reading the request
    bool drain = true;       // Silent: keeps reading (and dropping) what the client sends
};

inline bool sendAllBytes(int descriptor, const char* data, size_t length)
{
    size_t sent = 0;
    while (sent < length)
    {
        const ssize_t count = ::send(descriptor, data + sent, length - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count <= 0)
        {
            return false;
        }
        sent += static_cast<size_t>(count);
    }
    return true;
}

class RawPeer
{
public:
    // receiveBuffer above 0 shrinks the accepted sockets' receive buffer (a reader the client outruns).
    explicit RawPeer(std::vector<Step> steps, int receiveBuffer = 0) : mSteps(std::move(steps))
    {
        mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
        {
            ::setsockopt(mListener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (mListener < 0 || ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(mListener, 8) != 0 ||
            ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        {
            return;
        }
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] { run(); });
    }

    ~RawPeer() { finish(); }

    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    // 0 when the listener could not be opened.
    uint16_t port() const { return mPort; }

    // Ends a silent step and waits for the script's end; the records are complete afterwards.
    void finish()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStop.store(true);
        }
        mStopped.notify_all();
        if (mThread.joinable())
        {
            mThread.join();
        }
        if (mListener >= 0)
        {
            ::close(mListener);
            mListener = -1;
        }
    }

    // The requests read, one per step that read one (what arrived, also when it broke off).
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mRequests;
    }

    // Every byte each connection brought, in connection order.
    std::vector<std::string> connections()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mConnections;
    }

private:
    // Waits for readability in short slices until the bound or a finish; false when neither came.
    bool waitReadable(int descriptor, int boundMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        while (std::chrono::steady_clock::now() < deadline)
        {
            pollfd entry{descriptor, POLLIN, 0};
            const int ready = ::poll(&entry, 1, 20);
            if (ready > 0)
            {
                return true;
            }
            if (mStop.load() && boundMs == PEER_BOUND_MS)
            {
                return false;
            }
        }
        return false;
    }

    void record(size_t connection, const char* data, size_t length)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mConnections[connection].append(data, length);
    }

    // The declared body length of a request head (0 when none).
    static size_t contentLength(const std::string& head)
    {
        std::string lower(head);
        for (char& c : lower)
        {
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        const size_t at = lower.find("\r\ncontent-length:");
        return at == std::string::npos ? 0 : std::strtoul(lower.c_str() + at + 17, nullptr, 10);
    }

    // Reads one request; what arrived is recorded also when the client stops early.
    void readRequest(int descriptor, size_t connection)
    {
        std::string request;
        size_t headEnd = std::string::npos;
        size_t wanted = 0;
        char buffer[65536];
        while (headEnd == std::string::npos || request.size() < headEnd + wanted)
        {
            if (!waitReadable(descriptor, PEER_BOUND_MS))
            {
                break;
            }
            size_t ask = sizeof(buffer);
            if (headEnd != std::string::npos)
            {
                ask = std::min(ask, headEnd + wanted - request.size());
            }
            const ssize_t count = ::recv(descriptor, buffer, ask, 0);
            if (count <= 0)
            {
                break;
            }
            record(connection, buffer, static_cast<size_t>(count));
            // A head is read without reaching into the next request.
            request.append(buffer, static_cast<size_t>(count));
            if (headEnd == std::string::npos)
            {
                const size_t at = request.find("\r\n\r\n");
                if (at != std::string::npos)
                {
                    headEnd = at + 4;
                    wanted = contentLength(request.substr(0, headEnd));
                }
            }
        }
        std::lock_guard<std::mutex> lock(mMutex);
        mRequests.push_back(request);
    }

    void closeConnection(int descriptor, bool reset)
    {
        if (reset)
        {
            linger option{1, 0};
            ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &option, sizeof(option));
        }
        ::close(descriptor);
    }

    void run()
    {
        int connection = -1;
        for (const Step& step : mSteps)
        {
            if (connection < 0)
            {
                if (!waitReadable(mListener, PEER_BOUND_MS))
                {
                    return;
                }
                connection = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection < 0)
                {
                    return;
                }
                const int on = 1;
                ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
                std::lock_guard<std::mutex> lock(mMutex);
                mConnections.emplace_back();
            }
            const size_t index = mConnections.size() - 1;
            if (step.readDelayMs > 0)
            {
                // The late reader's own pace, not a synchronisation.
                std::this_thread::sleep_for(std::chrono::milliseconds(step.readDelayMs));
            }
            if (step.readRequest)
            {
                readRequest(connection, index);
            }
            const size_t piece = step.piece == 0 ? step.reply.size() : step.piece;
            for (size_t at = 0; at < step.reply.size(); at += piece)
            {
                if (!sendAllBytes(connection, step.reply.data() + at, std::min(piece, step.reply.size() - at)))
                {
                    break;
                }
            }
            if (step.after == After::Silent)
            {
                // Drain until finished, so the client's sends never fill up and fail.
                char buffer[4096];
                while (step.drain && !mStop.load() &&
                       !(waitReadable(connection, 50) && ::recv(connection, buffer, sizeof(buffer), 0) <= 0))
                {
                }
                std::unique_lock<std::mutex> lock(mMutex);
                mStopped.wait(lock, [this] { return mStop.load(); });
            }
            if (step.after != After::Next)
            {
                closeConnection(connection, step.after == After::Reset);
                connection = -1;
            }
        }
        if (connection >= 0)
        {
            closeConnection(connection, false);
        }
    }

    std::vector<Step> mSteps;
    int mListener = -1;
    uint16_t mPort = 0;
    std::atomic<bool> mStop{false};
    std::condition_variable mStopped;
    std::thread mThread;
    std::mutex mMutex;
    std::vector<std::string> mRequests;
    std::vector<std::string> mConnections;
};
} // namespace webpeer
