#pragma once
// An IPv4 socket of the platform: its id, binding, options and pending-byte count. Abstract: TCP and
// UDP sockets derive from it and open their platform socket in their constructor, so sockets must
// have been started (initializeSockets) before one is built.
//
// The id is 0 when there is no socket (closed), -1 when the creation failed: such a socket is not
// closed, but every call on it fails. Bytes go to and come from the platform unchanged. Nothing
// throws: failures are results (false, -1, 0, 0.0.0.0); setters report nothing.
//
// No lock is held: one thread may read while others write or close. The id and the blocking flag are
// atomic, and close() sets the id to 0 at once, which is how other threads notice a closed socket.
// Not copyable: two objects would close the same socket.

#include "qelIpAddress.h"
#include "qelNetProtocol.h"
#include "qelNetworkInterface.h"
#include "qelTypes.h"

#include <atomic>

namespace QELLIB
{
namespace net
{
class QEL_API qelSocket
{
public:
    qelSocket(const qelSocket& other) = delete;
    qelSocket& operator=(const qelSocket& other) = delete;
    // Closes the socket, without a shutdown.
    virtual ~qelSocket();

    // Sends length bytes (to the address and port where the protocol uses them): the count sent or -1.
    virtual int writeData(unsigned char* data, int length, const qelIpAddress& address, int port) = 0;
    // Receives up to size bytes and tells where they came from: the count, or -1.
    virtual int readData(unsigned char* buffer, int size, qelIpAddress& address, int& port) = 0;
    virtual qelNetProtocol getProtocol() = 0;
    // Whether the socket speaks this protocol.
    virtual bool supportProtocol(const qelNetProtocol& protocol) = 0;
    // Closes the platform socket unless the id is 0; the id becomes 0 in any case.
    virtual void close();
    // Whether the id is 0.
    virtual bool isClosed();
    // The bytes the platform can deliver at once; 0 when it cannot tell.
    virtual uint32 getPendingReadBufferSize();
    // Stores an id as it is, without any check.
    virtual void setSocketId(int id);
    virtual int getSocketId();
    // The local address and port; false, 0.0.0.0 and -1 when the platform cannot tell.
    virtual bool getLocalBinding(qelIpAddress& address, int& port);
    // The local port, or -1.
    virtual int getLocalPortNumber();
    // The local address, or 0.0.0.0.
    virtual qelIpAddress getLocalIp();
    virtual void setDebug(bool on);
    virtual void setReuseAddr(bool on);
    virtual void setKeepAlive(bool on);
    // Switches lingering on or off; the linger time read from the socket stays.
    virtual void setLingerOnOff(bool on);
    // Above 0: lingering on for that many seconds (16 bits); otherwise off.
    virtual void setLingerSeconds(int seconds);
    // Blocking or non-blocking calls; the flag follows only when the platform accepts.
    virtual void setSocketBlocking(bool blocking);
    // Time-outs in milliseconds.
    virtual void setSendTimeout(int milliseconds);
    virtual void setReceiveTimeout(int milliseconds);
    // Buffer sizes in bytes.
    virtual void setSendBufSize(int bytes);
    virtual void setReceiveBufSize(int bytes);
    // The getters answer 0 (false) when the platform cannot tell.
    virtual bool getDebug();
    virtual bool getReuseAddr();
    virtual bool getKeepAlive();
    virtual int getSendBufSize();
    virtual int getReceiveBufSize();
    // The mode last set successfully; true for a new socket.
    virtual bool getSocketBlocking();
    virtual int getLingerSeconds();
    // True when the on/off field reads exactly 1.
    virtual bool getLingerOnOff();
    virtual int getSendTimeout();
    virtual int getReceiveTimeout();

    // Binds to an adapter's address, an address, or any local address (0.0.0.0), with the given port
    // or port 0 (one the platform picks); false when the platform refuses.
    bool bindSocket(const qelNetworkInterface& networkInterface, int port);
    bool bindSocket(const qelNetworkInterface& networkInterface);
    bool bindSocket(const qelIpAddress& address);
    bool bindSocket(const qelIpAddress& address, int port);
    bool bindSocket(int port);

    // Starts the platform's sockets with version 2.2; false when it fails or grants another version.
    static bool initializeSockets();
    // Ends one start of the platform's sockets; false when the platform reports a failure.
    static bool cleanupSockets();

protected:
    // Holds the id the derived class opened (or -1 when that failed), blocking.
    explicit qelSocket(sint32 socketId);

    // The id and the flag as the socket's own operations read them.
    sint32 socketId() const { return mSocketId.load(std::memory_order_acquire); }
    bool isBlocking() const { return mBlocking.load(std::memory_order_acquire); }

private:
    std::atomic<sint32> mSocketId;
    std::atomic<bool> mBlocking;
};
} // namespace net
} // namespace QELLIB
