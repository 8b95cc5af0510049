#pragma once
// A socket monitor that reads whatever its socket has pending and hands it to a data notifier, one
// read of at most 102,400 bytes per pass: more pending bytes come in several calls with no pause
// between them. Without a notifier the bytes read are dropped.
//
// The library's own data monitors (these exact classes) on the library's own TCP and UDP sockets
// receive at once, without asking for the pending count first, and sleep while idle until their
// socket has data or an end, or a setter or a stop wakes them: nothing wakes them on a clock. A
// class deriving from a data monitor (an application's), and any socket class deriving from the
// library's, keep the clock: a pass about every 100 ms while idle, half-closed or fed empty
// datagrams, at once (after a yield) while bytes flow. The read buffer is made on the monitor's
// thread and goes when its loop ends.
//
// With a log name set, the first pass that finds no log open creates (or empties) the file, only
// for its owner since it holds raw traffic; a name that cannot be opened is retried every pass, and
// an open log stays in use when the name changes. One line per delivered read:
// "<" hex bytes ">, " the bytes with unprintable ones as '.', then "\r\n"; flushed at once.

#include "qelIpAddress.h"
#include "qelSocketMonitor.h"
#include "qelTypes.h"

#include <atomic>
#include <memory>

namespace QELLIB
{
namespace net
{
class QEL_API qelSocketDataMonitor : public qelSocketMonitor
{
public:
    // What a data monitor delivers to; called on the monitor's thread with no lock held. It may
    // write to the socket and close it, never stop or destroy the monitor.
    class QEL_API IDataNotifier
    {
    public:
        // The bytes as the socket delivered them, from the peer (TCP) or the sender (UDP) at
        // address and port. data is the monitor's buffer, valid only during the call.
        virtual void onDataReceived(qelSocket* socket, unsigned char* data, uint32 length, const qelIpAddress& address,
                                    int port) = 0;
        virtual ~IDataNotifier();
    };

    static constexpr uint32 READ_BUFFER_SIZE = 102400; // bytes asked for per read
    static constexpr uint32 IDLE_PAUSE = 100;          // the pause when nothing is pending

    qelSocketDataMonitor(); // no notifier, no log
    // Stops the thread, then closes the log.
    ~qelSocketDataMonitor() override;

    qelSocketDataMonitor(const qelSocketDataMonitor&) = delete;
    qelSocketDataMonitor& operator=(const qelSocketDataMonitor&) = delete;

    virtual void setDataNotifier(IDataNotifier* notifier); // not owned
    virtual IDataNotifier* getDataNotifier();

    // Opens the log when due, reads what is pending and delivers it.
    void onMainProcessor() override;

protected:
    // For the TCP monitor's probes, on the monitor's thread: whether anything since they last ran
    // (a wake for anything but bytes, a receive that found the end or an error, a shutdown) may
    // have changed their answers; on a new socket the first receive tells. Always true on a socket
    // that is read through its virtual operations.
    bool connectionProbesDue(qelSocket* socket);

private:
    struct Impl;
    // Opens the log when one is named and none is open; true when that failed.
    bool openLogWhenDue();
    // Sets the next pass from what this one found (an Impl::Found): the whole schedule.
    void schedule(int found);
    void writeLogLine(const unsigned char* data, uint32 length);
    // False when no notifier took the bytes.
    bool deliver(qelSocket* socket, unsigned char* buffer, uint32 count, const qelIpAddress& address, int port);
    // The read state of this socket, made anew when the socket differs from the last one read.
    Impl& recognise(qelSocket* socket);
    // Each reads once and tells what it found (an Impl::Found).
    int readThroughSocket(qelSocket* socket);
    int readTcpNow(qelSocket* socket);
    int readUdpNow(qelSocket* socket);

    std::atomic<IDataNotifier*> mDataNotifier;
    std::unique_ptr<Impl> mImpl; // the log and what the reads have seen, used on the monitor's thread only
};
} // namespace net
} // namespace QELLIB
