#pragma once
// A polling loop over one socket on a thread of its own. Each pass: end when the thread is asked to
// stop or when the socket is null or closed, sleep the pause, then run onPreProcessor,
// onMainProcessor and onPostProcessor. Derived monitors fill in the three steps.
//
// The pause waits on the socket: pending bytes or the socket's close end it early, anything else
// (a peer's close, an error, an empty datagram) sleeps it out, so an idle monitor never spins.
// A pause of 0 only yields.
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

namespace QELLIB
{
namespace net
{
class qelSocket;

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
    // The milliseconds slept before each pass; set by the steps on the monitor's thread.
    void setPause(uint32 milliseconds);
    uint32 getPause() const;
    // A copy of the name taken under the lock, for use on the monitor's thread.
    qelString copyLogFilename() const;

private:
    void run() override;
    void sleepPause(qelSocket* socket, uint32 pause);

    std::atomic<qelSocket*> mSocket;
    std::atomic<uint32> mPause;
    mutable qelCriticalSection mNameLock; // guards mLogFilename
    qelString mLogFilename;
    qelThread* mThread; // owned
};
} // namespace net
} // namespace QELLIB
