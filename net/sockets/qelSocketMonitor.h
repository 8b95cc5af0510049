#pragma once
// A polling loop over one socket on a thread of its own. Each pass: end when the thread is asked to
// stop or when the socket is null or closed, sleep the pause, then run onPreProcessor,
// onMainProcessor and onPostProcessor. Derived monitors fill in the three steps.
//
// How each pass starts is one value, NextPass: after the pause (the clock: bytes arriving, the
// socket's close, a setter or a stop end it early; a peer's close, an error or an empty datagram
// do not, so such a monitor never spins; a pause of 0 only yields), at once, or when the socket
// shows activity (which costs nothing while the socket is idle). The steps set it; it holds until
// they set another.
//
// The owner starts the monitor with getThread()->startThread() and stops it with stopThread().
// The socket is not owned. Setters may be called while the thread runs: from another thread they
// wake the monitor, so the next pass uses the new value at once. A step must not stop or
// destroy its own monitor (the stop would wait for the calling thread). Destruction stops the
// thread first; a monitor whose socket blocks (a listener in its accept) is only stopped once the
// owner has closed that socket. A class deriving from a monitor whose steps use members of its own
// stops the thread in its own destructor too, as the monitor classes here do.

#include "qelCriticalSection.h"
#include "qelIRunnable.h"
#include "qelString.h"
#include "qelThread.h"
#include "qelTypes.h"

#include <atomic>
#include <memory>

namespace QELLIB
{
namespace net
{
class qelSocket;
class qelSocketMonitor;
namespace internal
{
class MonitorEndListener;
void setEndListener(qelSocketMonitor& monitor, MonitorEndListener* listener);
bool loopEnded(const qelSocketMonitor& monitor);
} // namespace internal

class QEL_API qelSocketMonitor : public virtual qelIRunnable
{
public:
    // No socket, empty log name, pause 0; the thread is created, not started.
    qelSocketMonitor();
    // Stops the thread without limit, then deletes it.
    ~qelSocketMonitor() override;

    qelSocketMonitor(const qelSocketMonitor&) = delete;
    qelSocketMonitor& operator=(const qelSocketMonitor&) = delete;

    virtual void onPreProcessor();  // nothing here
    virtual void onMainProcessor(); // nothing here
    virtual void onPostProcessor(); // nothing here
    // The monitor's thread (null only when it could not be allocated).
    virtual qelThread* getThread();
    virtual void setSocket(qelSocket* socket);
    virtual qelSocket* getSocket();
    // Stores the name (null counts as empty); only a data monitor writes a log.
    virtual void setLogFilename(const char* name);
    // Stores "SocketDataMonitor%03d.log" with the next process-wide sequence number; the name is
    // relative, so the file goes to the current folder.
    virtual void setLogFilenameAuto();
    // The stored name; the text stays valid until the name is set again.
    virtual const char* getLogFilename();

protected:
    // What lastWake() gives for a pass that no wait on the socket came before.
    static constexpr uint32 NOT_WAITED = 0x80000000u;

    // How the next pass starts: the monitor's whole schedule.
    struct NextPass
    {
        enum Start : uint8
        {
            AFTER_PAUSE, // after pause milliseconds (0 yields); bytes or a wake end it early
            AT_ONCE,     // no pause, no yield
            ON_ACTIVITY  // when the socket shows what watch asks for, or on a wake
        };
        Start start;
        uint32 pause;          // AFTER_PAUSE's length; also what ON_ACTIVITY falls back to
        uint32 watch;          // ON_ACTIVITY: the platform's ACTIVITY_ bits (0: wakes only)
        uint32 shutdownsKnown; // ON_ACTIVITY: the socket's shutdowns already seen, so a new one wakes

        static NextPass afterPause(uint32 ms) { return NextPass{AFTER_PAUSE, ms, 0, 0}; }
        static NextPass atOnce() { return NextPass{AT_ONCE, 0, 0, 0}; }
        static NextPass onActivity(uint32 watch, uint32 shutdownsKnown, uint32 fallbackMs)
        {
            return NextPass{ON_ACTIVITY, fallbackMs, watch, shutdownsKnown};
        }
    };
    // Sets how the next pass starts; from another thread than the monitor's it also wakes it.
    void setNextPass(const NextPass& next);
    NextPass getNextPass() const;
    // A copy of the name taken under the lock, for use on the monitor's thread.
    qelString copyLogFilename() const;
    // Whether a name is set, without the lock: a pass with no log to open takes none.
    bool hasLogFilename() const;
    // What ended the wait before this pass (the platform's ACTIVITY_ bits), or NOT_WAITED.
    uint32 lastWake() const;
    // A buffer of the given size for the steps, made on first use and kept until the loop ends,
    // so that a monitor whose loop has ended holds no buffer. Null when it cannot be allocated.
    unsigned char* loopBuffer(uint32 size);
    // For setters: a monitor asleep in its wait wakes, so that its next pass sees the change. Does
    // nothing on the monitor's own thread (a step needs no wake) or when no thread runs.
    void wakeForChange();

private:
    friend void internal::setEndListener(qelSocketMonitor&, internal::MonitorEndListener*);
    friend bool internal::loopEnded(const qelSocketMonitor&);

    void run() override;
    void waitBeforePass(qelSocket* socket);
    void sleepPause(qelSocket* socket, uint32 pause);
    void endLoop(qelSocket* socket);

    std::atomic<qelSocket*> mSocket;
    mutable qelCriticalSection mNameLock; // guards mLogFilename and mNext
    qelString mLogFilename;
    NextPass mNext;
    std::atomic<bool> mLogNamed; // mLogFilename is not empty
    qelThread* mThread;          // owned
    std::atomic<internal::MonitorEndListener*> mEndListener;
    std::atomic<bool> mLoopEnded;
    // The monitor's thread only: what the last wait saw, the buffer.
    uint32 mLastWake;
    std::unique_ptr<unsigned char[]> mLoopBuffer;
    uint32 mLoopBufferSize;
};
} // namespace net
} // namespace QELLIB
