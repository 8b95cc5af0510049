#pragma once
// A polling loop over one socket on a thread of its own. Each pass: end when the thread is asked to
// stop or when the socket is null or closed, sleep the pause, then run onPreProcessor,
// onMainProcessor and onPostProcessor. Derived monitors fill in the three steps.
//
// The pause waits on the socket: pending bytes or the socket's close end it early, anything else
// (a peer's close, an error, an empty datagram) sleeps it out, so an idle monitor never spins.
// A pause of 0 only yields. A derived monitor may ask instead that the next pause last until the
// socket shows activity (waitForSocketNext), which costs nothing while the socket is idle and
// which a stop request, the socket's close or its shutdown end at once, or that the next pass
// follow at once (goOnAtOnce); getPause() still reads what the steps set.
//
// The owner starts the monitor with getThread()->startThread() and stops it with stopThread().
// The socket is not owned. Setters may be called while the thread runs. A step must not stop or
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

    // The milliseconds slept before each pass; set by the steps on the monitor's thread.
    void setPause(uint32 milliseconds);
    uint32 getPause() const;
    // A copy of the name taken under the lock, for use on the monitor's thread.
    qelString copyLogFilename() const;
    // Whether a name is set, without the lock: a pass with no log to open takes none.
    bool hasLogFilename() const;

    // For the steps, on the monitor's thread. The next pause lasts until the socket shows what
    // watch asks for (the ACTIVITY_ bits of the platform's socket waits; 0: only a stop, a close or
    // a shutdown, of which shutdownsKnown have been seen) instead of its length, whatever that is.
    void waitForSocketNext(uint32 watch, uint32 shutdownsKnown);
    // The next pass follows at once: no pause, no yield.
    void goOnAtOnce();
    // What ended the wait before this pass (the platform's ACTIVITY_ bits), or NOT_WAITED.
    uint32 lastWake() const;
    // A buffer of the given size for the steps, made on first use and kept until the loop ends,
    // so that a monitor whose loop has ended holds no buffer. Null when it cannot be allocated.
    unsigned char* loopBuffer(uint32 size);

private:
    friend void internal::setEndListener(qelSocketMonitor&, internal::MonitorEndListener*);
    friend bool internal::loopEnded(const qelSocketMonitor&);

    void run() override;
    void sleepPause(qelSocket* socket, uint32 pause);
    void endLoop(qelSocket* socket);

    std::atomic<qelSocket*> mSocket;
    std::atomic<uint32> mPause;
    mutable qelCriticalSection mNameLock; // guards mLogFilename
    qelString mLogFilename;
    std::atomic<bool> mLogNamed; // mLogFilename is not empty
    qelThread* mThread; // owned
    std::atomic<internal::MonitorEndListener*> mEndListener;
    std::atomic<bool> mLoopEnded;
    // The monitor's thread only: how the next pause is spent, what the last one saw, the buffer.
    bool mGoOn;
    bool mWaitForSocket;
    uint32 mWatch;
    uint32 mShutdownsKnown;
    uint32 mLastWake;
    std::unique_ptr<unsigned char[]> mLoopBuffer;
    uint32 mLoopBufferSize;
};
} // namespace net
} // namespace QELLIB
