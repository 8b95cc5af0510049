#pragma once
// What the TCP server and client tests share on top of the socket tests' support: a server and a
// client that record their hooks and let the test wait for them, a digest of byte streams, and
// the process's thread and descriptor counts.

#include "qelConnectionHandler.h"
#include "qelIpAddress.h"
#include "qelSocket.h"
#include "qelSocketTcp.h"
#include "qelSocketTestSupport.h"
#include "qelTcpClient.h"
#include "qelTcpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace tcpservertest
{
using namespace sockettest;
using QELLIB::net::qelConnectionHandler;
using QELLIB::net::tcp::qelTcpClient;
using QELLIB::net::tcp::qelTcpServer;

// Entries of a folder of /proc/self: threads ("task") or open descriptors ("fd").
inline int countEntries(const char* folder)
{
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it(std::string("/proc/self/") + folder, error), end; !error && it != end;
         it.increment(error))
    {
        ++count;
    }
    return count;
}

inline int threadCount()
{
    return countEntries("task");
}

inline int descriptorCount()
{
    return countEntries("fd");
}

// The registry's size, read under its lock.
inline QELLIB::uint32 sizeOf(qelConnectionHandler& registry)
{
    return registry.getSize();
}

// 64-bit FNV-1a, continued over the chunks of a stream.
inline std::uint64_t digest(std::uint64_t state, const unsigned char* data, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        state = (state ^ data[i]) * 1099511628211ull;
    }
    return state;
}
constexpr std::uint64_t DIGEST_START = 14695981039346656037ull;

// A list of hook names, in the order they came, that a test waits on.
class HookLog
{
public:
    void add(const std::string& name)
    {
        {
            std::lock_guard<std::mutex> hold(mLock);
            mNames.push_back(name);
        }
        mChanged.notify_all();
    }
    bool waitFor(const std::string& name, int timeoutMs = BOUND_MS)
    {
        std::unique_lock<std::mutex> hold(mLock);
        return mChanged.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
            for (const std::string& each : mNames)
            {
                if (each == name)
                {
                    return true;
                }
            }
            return false;
        });
    }
    int count(const std::string& name)
    {
        std::lock_guard<std::mutex> hold(mLock);
        int found = 0;
        for (const std::string& each : mNames)
        {
            found += each == name ? 1 : 0;
        }
        return found;
    }
    std::string text()
    {
        std::lock_guard<std::mutex> hold(mLock);
        std::string all;
        for (const std::string& each : mNames)
        {
            all += (all.empty() ? "" : " ") + each;
        }
        return all;
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<std::string> mNames;
};

// A server that logs its hooks (data as "data"), answers what data says (nothing by default) and
// closes a connection's socket when its peer is gone, unless told not to.
class RecordingServer : public qelTcpServer
{
public:
    ~RecordingServer() override { stopServer(); }

    std::atomic<bool> accept{true};
    std::atomic<bool> closeOnPeerGone{true};
    std::atomic<bool> logData{true};
    // Set before the server starts; runs on the connection's data monitor thread.
    std::function<void(qelSocketTcp*, unsigned char*, uint32)> data;
    HookLog log;

    bool start()
    {
        startServer(qelIpAddress::LocalHostAddress, 0);
        return isServerRunning();
    }
    int port() { return getSocket().getLocalPortNumber(); }

    bool onConnectionRequest(qelSocketTcp*) override
    {
        log.add("request");
        return accept.load();
    }
    void onClientConnected(qelSocketTcp* client) override
    {
        bound(*client);
        log.add("clientConnected");
    }
    void onConnectionEstablished(qelSocketTcp*) override { log.add("established"); }
    void onDataReceived(QELLIB::net::qelSocket* socket, unsigned char* bytes, uint32 length, const qelIpAddress&,
                        int) override
    {
        if (logData.load())
        {
            log.add("data");
        }
        if (data)
        {
            data(static_cast<qelSocketTcp*>(socket), bytes, length);
        }
    }
    void onPeerDisconnected(qelSocketTcp* socket) override
    {
        log.add("peer");
        if (closeOnPeerGone.load())
        {
            socket->close();
        }
    }
    void onDisconnectedFromPeer(qelSocketTcp*) override { log.add("fromPeer"); }
    void onDisconnected(qelSocketTcp*) override { log.add("disconnected"); }
};

// Sends every byte it receives back on the same connection.
inline void echoBack(qelSocketTcp* socket, unsigned char* bytes, uint32 length)
{
    uint32 sent = 0;
    while (sent < length)
    {
        const int count = socket->writeData(bytes + sent, static_cast<int>(length - sent));
        if (count <= 0)
        {
            return;
        }
        sent += static_cast<uint32>(count);
    }
}

// A client that logs its hooks, keeps what it receives and closes its socket when the peer is gone.
class RecordingClient : public qelTcpClient
{
public:
    ~RecordingClient() override { stopClient(); }

    std::atomic<bool> closeOnPeerGone{true};
    HookLog log;

    void onConnectionEstablished(qelSocketTcp*) override { log.add("established"); }
    void onDataReceived(QELLIB::net::qelSocket*, unsigned char* bytes, uint32 length, const qelIpAddress&, int) override
    {
        {
            std::lock_guard<std::mutex> hold(mLock);
            mReceived.append(reinterpret_cast<char*>(bytes), length);
        }
        mChanged.notify_all();
    }
    void onPeerDisconnected(qelSocketTcp* socket) override
    {
        log.add("peer");
        if (closeOnPeerGone.load())
        {
            socket->close();
        }
    }
    void onDisconnectedFromPeer(qelSocketTcp*) override { log.add("fromPeer"); }
    void onDisconnected(qelSocketTcp*) override { log.add("disconnected"); }

    bool waitForBytes(size_t count, int timeoutMs = BOUND_MS)
    {
        std::unique_lock<std::mutex> hold(mLock);
        return mChanged.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return mReceived.size() >= count; });
    }
    std::string received()
    {
        std::lock_guard<std::mutex> hold(mLock);
        return mReceived;
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    std::string mReceived;
};
} // namespace tcpservertest
