#pragma once
// Peers for the authentication tests, on 127.0.0.1 only, every wait bounded:
// - LoopbackPair: a connected pair of the platform's sockets; a context takes one end
//   (webAttachSocket), the test reads what was written from the other.
// - AuthServer: qelWebAuthServer.py (Basic and Digest, HTTP/1.0 or 1.1, origin or proxy) as a child
//   process, killed and reaped at the end; its report lines are read from its output.
// Header-only; test code reaches the OS directly.

#include "qelPlatformNet.h"
#include "qelTestSpawn.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qelwebauthtest
{
constexpr int WAIT_MS = 60000; // only a hung peer or client waits this long: the test then fails

namespace pnet = QELLIB::platform::net;

class LoopbackPair
{
public:
    LoopbackPair()
    {
        const pnet::SocketId listener = pnet::createSocket(pnet::AF_INET_FAMILY, pnet::STREAM_TYPE, pnet::TCP_PROTOCOL);
        pnet::SocketAddress address;
        address.address = loopbackAddress();
        if (listener != pnet::INVALID_SOCKET_ID && pnet::bindSocket(listener, address) == 0 &&
            pnet::listenSocket(listener, 1) == 0 && pnet::getSocketName(listener, address) == 0)
        {
            mClient = pnet::createSocket(pnet::AF_INET_FAMILY, pnet::STREAM_TYPE, pnet::TCP_PROTOCOL);
            if (mClient != pnet::INVALID_SOCKET_ID && pnet::connectSocket(mClient, address) == 0)
            {
                mServer = pnet::acceptSocket(listener, nullptr);
            }
        }
        if (listener != pnet::INVALID_SOCKET_ID)
        {
            pnet::closeSocket(listener);
        }
    }
    ~LoopbackPair()
    {
        if (mServer != pnet::INVALID_SOCKET_ID)
        {
            pnet::closeSocket(mServer);
        }
    }
    LoopbackPair(const LoopbackPair&) = delete;
    LoopbackPair& operator=(const LoopbackPair&) = delete;

    bool ok() const { return mClient != pnet::INVALID_SOCKET_ID && mServer != pnet::INVALID_SOCKET_ID; }
    // The end a context takes as its own (and closes).
    pnet::SocketId client() const { return mClient; }

    // Everything received until the client's end closes; stops early when a wait runs out.
    std::string readToEnd()
    {
        std::string text;
        char buffer[1024];
        for (;;)
        {
            bool readable = false;
            bool writable = false;
            bool failed = false;
            if (pnet::pollSocket(mServer, WAIT_MS, readable, writable, failed) != 1 || !readable)
            {
                ADD_FAILURE() << "the client's end did not close";
                return text;
            }
            const QELLIB::sint32 got = pnet::receiveBytes(mServer, buffer, sizeof(buffer), 0);
            if (got <= 0)
            {
                return text;
            }
            text.append(buffer, static_cast<size_t>(got));
        }
    }

private:
    static QELLIB::uint32 loopbackAddress()
    {
        const unsigned char bytes[4] = {127, 0, 0, 1};
        QELLIB::uint32 address = 0;
        std::memcpy(&address, bytes, sizeof(address));
        return address;
    }

    pnet::SocketId mClient = pnet::INVALID_SOCKET_ID;
    pnet::SocketId mServer = pnet::INVALID_SOCKET_ID;
};

// The bytes of a hexadecimal text.
inline std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
    {
        bytes += static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
    }
    return bytes;
}

class AuthServer
{
public:
    // The arguments of qelWebAuthServer.py (next to this header).
    explicit AuthServer(const std::vector<std::string>& arguments = {})
        : mProgram(commandLine(arguments), true), mOutput(mProgram.output())
    {
        if (waitUntil([this] { return mText.find('\n') != std::string::npos; }))
        {
            const size_t at = mText.find("PORT ");
            if (at != std::string::npos)
            {
                mPort = std::atoi(mText.c_str() + at + 5);
            }
        }
    }
    AuthServer(const AuthServer&) = delete;
    AuthServer& operator=(const AuthServer&) = delete;

    int port() const { return mPort; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }

    // Reads the server's output until the condition holds; false when it does not in time.
    template <typename Condition>
    bool waitUntil(Condition condition)
    {
        char buffer[1024];
        drain();
        while (!condition())
        {
            if (mOutput < 0)
            {
                return false;
            }
            pollfd entry{mOutput, POLLIN, 0};
            int ready;
            do
            {
                ready = ::poll(&entry, 1, WAIT_MS);
            } while (ready < 0 && errno == EINTR);
            if (ready <= 0)
            {
                return false;
            }
            const ssize_t got = ::read(mOutput, buffer, sizeof(buffer));
            if (got <= 0)
            {
                return false;
            }
            mText.append(buffer, static_cast<size_t>(got));
        }
        return true;
    }
    // The report lines that start with the prefix. A request is reported before it is answered, so
    // once the client has the answer its line is in the pipe already.
    std::vector<std::string> lines(const std::string& prefix)
    {
        drain();
        std::vector<std::string> found;
        size_t start = 0;
        for (size_t end; (end = mText.find('\n', start)) != std::string::npos; start = end + 1)
        {
            const std::string line = mText.substr(start, end - start);
            if (line.compare(0, prefix.size(), prefix) == 0)
            {
                found.push_back(line);
            }
        }
        return found;
    }
    const std::string& output()
    {
        drain();
        return mText;
    }

private:
    // Takes what the pipe holds now, without waiting.
    void drain()
    {
        char buffer[1024];
        for (;;)
        {
            pollfd entry{mOutput, POLLIN, 0};
            if (mOutput < 0 || ::poll(&entry, 1, 0) <= 0)
            {
                return;
            }
            const ssize_t got = ::read(mOutput, buffer, sizeof(buffer));
            if (got <= 0)
            {
                return;
            }
            mText.append(buffer, static_cast<size_t>(got));
        }
    }

    // python3 -u qelWebAuthServer.py (next to this header) and the arguments.
    static std::vector<std::string> commandLine(const std::vector<std::string>& arguments)
    {
        std::string script = __FILE__;
        script = script.substr(0, script.find_last_of('/') + 1) + "qelWebAuthServer.py";
        std::vector<std::string> line = {"python3", "-u", script};
        line.insert(line.end(), arguments.begin(), arguments.end());
        return line;
    }

    qeltest::SpawnedProgram mProgram;
    int mOutput;
    int mPort = 0;
    std::string mText;
};
} // namespace qelwebauthtest
