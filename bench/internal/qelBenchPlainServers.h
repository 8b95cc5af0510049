/*
 * Two echo servers on loopback that benchmarks measure against, each built by its constructor. The
 * constructor opens a listener with listenOnLoopback and starts one thread; port() reports -1 if
 * that setup failed. live() counts connections that are open and not yet finished. Each destructor
 * wakes its threads, waits for them, then closes every descriptor it still holds. The
 * thread-per-connection server shares a set of client descriptors under a mutex. The epoll server
 * keeps all connection state on its single thread.
 */
#pragma once
// Plain TCP echo servers on 127.0.0.1, the references a competent user would write without a
// library: a blocking thread per connection, and one thread on a level-triggered epoll with
// non-blocking sockets. Both echo every byte back and close a connection when its peer is gone.

#include "internal/qelBenchLoopback.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

namespace qelbench
{
// Receive buffer of the reference servers: larger than the library's 102,400-byte reads.
constexpr size_t PLAIN_BUFFER = 128u << 10;

// A listener thread that starts a detached blocking echo thread per connection.
class ThreadPerConnectionServer
{
public:
    ThreadPerConnectionServer()
    {
        // If no listener could be made, no thread starts and port() returns -1.
        mListener = listenOnLoopback(mPort);
        if (mListener >= 0)
        {
            mAccepting = std::thread([this] { accept(); });
        }
    }
    ~ThreadPerConnectionServer()
    {
        // Shutting down the listener makes the blocked accept4 fail, so accept() returns and the
        // join below can finish.
        if (mListener >= 0)
        {
            ::shutdown(mListener, SHUT_RDWR);
        }
        if (mAccepting.joinable())
        {
            mAccepting.join();
        }
        // Connections whose peers are still there: wakes their receives so the threads end.
        {
            // Taken under mLock so that no serve thread closes a descriptor, which could then be
            // reused, while it is being shut down here.
            std::lock_guard<std::mutex> hold(mLock);
            for (int client : mClients)
            {
                ::shutdown(client, SHUT_RDWR);
            }
        }
        // Waits at most 10 seconds, polling every millisecond, for the detached threads to report
        // that they are done.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (mLive.load() > 0 && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Closed only after the join, so the descriptor number cannot be reused while accept4 is
        // still running on it.
        if (mListener >= 0)
        {
            ::close(mListener);
        }
    }
    ThreadPerConnectionServer(const ThreadPerConnectionServer&) = delete;
    ThreadPerConnectionServer& operator=(const ThreadPerConnectionServer&) = delete;

    int port() const { return mListener >= 0 ? mPort : -1; }
    int live() const { return mLive.load(); }

private:
    // EINTR and ECONNABORTED only interrupt one accept, so the loop retries. Any other error,
    // including the one caused by the destructor's shutdown, ends the thread.
    void accept()
    {
        for (;;)
        {
            const int client = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
            {
                if (errno == EINTR || errno == ECONNABORTED)
                {
                    continue;
                }
                return;
            }
            {
                std::lock_guard<std::mutex> hold(mLock);
                // Recorded before the thread starts, so the destructor can shut the connection
                // down even if its thread has not begun.
                mClients.insert(client);
            }
            // Counted before the thread exists, so the destructor's wait also covers a thread that
            // is still starting.
            mLive.fetch_add(1);
            std::thread([this, client] { serve(client); }).detach();
        }
    }

    void serve(int client)
    {
        // Each connection has its own buffer, because every thread receives on its own.
        std::vector<unsigned char> buffer(PLAIN_BUFFER);
        for (;;)
        {
            const ssize_t count = ::recv(client, buffer.data(), buffer.size(), 0);
            if (count < 0 && errno == EINTR)
            {
                continue;
            }
            // A recv of 0 means the peer closed; that, any other error, or a failed send ends the
            // connection.
            if (count <= 0 || !sendAll(client, buffer.data(), static_cast<size_t>(count)))
            {
                break;
            }
        }
        {
            // Erasing and closing under one lock keeps the destructor from shutting down a number
            // that is already closed.
            std::lock_guard<std::mutex> hold(mLock);
            mClients.erase(client);
            ::close(client);
        }
        // Last: the destructor may go on once this is seen.
        mLive.fetch_sub(1);
    }

    int mListener = -1;
    int mPort = 0;
    std::atomic<int> mLive{0};
    std::mutex mLock;
    std::set<int> mClients;
    std::thread mAccepting;
};

// One thread, level-triggered epoll, non-blocking receives and sends. A reply the socket cannot
// take at once is kept and the connection waits for room before it is read again, so a peer that
// stops reading holds back only itself.
class EpollServer
{
public:
    // The listener is made non-blocking so that acceptAll can loop until accept4 reports no more
    // pending connections.
    EpollServer()
    {
        mListener = listenOnLoopback(mPort);
        mEpoll = ::epoll_create1(EPOLL_CLOEXEC);
        mWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (mListener < 0 || mEpoll < 0 || mWake < 0 ||
            ::fcntl(mListener, F_SETFL, ::fcntl(mListener, F_GETFL) | O_NONBLOCK) != 0 || !watch(mListener, EPOLLIN) ||
            !watch(mWake, EPOLLIN))
        {
            // On any failure no thread starts, and port() returns -1. Whatever descriptors were
            // made are closed by the destructor.
            mPort = -1;
            return;
        }
        mRunning = std::thread([this] { run(); });
    }
    ~EpollServer()
    {
        // Sets the stop flag first, then writes to the eventfd. The write makes epoll_wait return
        // at once, so run() sees the flag and the join does not wait for the timeout.
        mStop.store(true);
        if (mWake >= 0)
        {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(mWake, &one, sizeof one);
        }
        if (mRunning.joinable())
        {
            mRunning.join();
        }
        // After the join no other thread touches mPeers, so the connections can be closed without
        // a lock.
        for (const auto& peer : mPeers)
        {
            ::close(peer.first);
        }
        for (int descriptor : {mListener, mEpoll, mWake})
        {
            if (descriptor >= 0)
            {
                ::close(descriptor);
            }
        }
    }
    EpollServer(const EpollServer&) = delete;
    EpollServer& operator=(const EpollServer&) = delete;

    int port() const { return mListener >= 0 ? mPort : -1; }
    int live() const { return mLive.load(); }

private:
    // What is left of a reply the socket could not take.
    struct Peer
    {
        // The bytes from offset to the end are those the socket has not yet taken.
        std::vector<unsigned char> pending;
        size_t offset = 0;
    };

    bool watch(int descriptor, uint32_t events)
    {
        epoll_event event{};
        event.events = events;
        // run() uses data.fd to tell the listener, the wake-up eventfd and the connections apart.
        event.data.fd = descriptor;
        return ::epoll_ctl(mEpoll, EPOLL_CTL_ADD, descriptor, &event) == 0;
    }

    // Switches a connection between waiting to read and waiting to send; the result of epoll_ctl
    // is not checked.
    void rewatch(int descriptor, uint32_t events)
    {
        epoll_event event{};
        event.events = events;
        event.data.fd = descriptor;
        ::epoll_ctl(mEpoll, EPOLL_CTL_MOD, descriptor, &event);
    }

    // Erasing invalidates any Peer reference a caller holds, so every caller returns right after
    // drop.
    void drop(int descriptor)
    {
        ::epoll_ctl(mEpoll, EPOLL_CTL_DEL, descriptor, nullptr);
        ::close(descriptor);
        mPeers.erase(descriptor);
        mLive.fetch_sub(1);
    }

    void run()
    {
        // One buffer serves all connections. Each echo is either fully sent or copied into pending
        // before the next event is handled.
        std::vector<unsigned char> buffer(PLAIN_BUFFER);
        std::vector<epoll_event> events(256);
        while (!mStop.load(std::memory_order_relaxed))
        {
            // Bounded so a lost wake-up cannot keep the thread forever.
            const int count = ::epoll_wait(mEpoll, events.data(), static_cast<int>(events.size()), 1000);
            // On error epoll_wait returns -1, so the loop body is skipped and the stop flag is
            // checked again.
            for (int i = 0; i < count; ++i)
            {
                const int descriptor = events[static_cast<size_t>(i)].data.fd;
                if (descriptor == mWake)
                {
                    // The eventfd only ends the wait. Its counter is never read; the stop flag
                    // decides whether the loop goes on.
                    continue;
                }
                if (descriptor == mListener)
                {
                    acceptAll();
                }
                else
                {
                    serve(descriptor, buffer);
                }
            }
        }
    }

    void acceptAll()
    {
        for (;;)
        {
            // Accepts until the queue is empty, when accept4 fails with EAGAIN. Any error at all
            // ends the round.
            const int client = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0)
            {
                return;
            }
            if (!watch(client, EPOLLIN))
            {
                ::close(client);
                continue;
            }
            // Creates an empty Peer, which means no reply is pending.
            mPeers[client];
            mLive.fetch_add(1);
        }
    }

    void serve(int descriptor, std::vector<unsigned char>& buffer)
    {
        const auto found = mPeers.find(descriptor);
        if (found == mPeers.end())
        {
            return;
        }
        Peer& peer = found->second;
        // While a reply is pending the connection watches only for room to send, so this event
        // means it may flush.
        if (!peer.pending.empty())
        {
            flush(descriptor, peer);
            return;
        }
        // One receive per event. With level-triggered epoll, any data still unread reports the
        // descriptor again.
        const ssize_t count = ::recv(descriptor, buffer.data(), buffer.size(), 0);
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        {
            return;
        }
        if (count <= 0)
        {
            drop(descriptor);
            return;
        }
        ssize_t sent = ::send(descriptor, buffer.data(), static_cast<size_t>(count), MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        {
            sent = 0;
        }
        if (sent < 0)
        {
            drop(descriptor);
            return;
        }
        // Keeps the unsent rest of the reply. For example, 100,000 bytes received and 60,000 sent
        // leaves 40,000 pending from offset 0. The connection is then not read again until those
        // bytes have been sent.
        if (sent < count)
        {
            peer.pending.assign(buffer.data() + sent, buffer.data() + count);
            peer.offset = 0;
            rewatch(descriptor, EPOLLOUT);
        }
    }

    void flush(int descriptor, Peer& peer)
    {
        const ssize_t sent =
            ::send(descriptor, peer.pending.data() + peer.offset, peer.pending.size() - peer.offset, MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        {
            return;
        }
        if (sent < 0)
        {
            drop(descriptor);
            return;
        }
        peer.offset += static_cast<size_t>(sent);
        // Once the whole reply has gone, the connection goes back to waiting for input.
        if (peer.offset == peer.pending.size())
        {
            peer.pending.clear();
            peer.offset = 0;
            rewatch(descriptor, EPOLLIN);
        }
    }

    int mListener = -1;
    int mPort = 0;
    int mEpoll = -1;
    int mWake = -1;
    std::atomic<bool> mStop{false};
    std::atomic<int> mLive{0};
    std::unordered_map<int, Peer> mPeers; // used by the server's thread only, then by the destructor
    std::thread mRunning;
};
} // namespace qelbench
