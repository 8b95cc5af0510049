#pragma once
// A polling loop over a connection registry on a thread of its own. Each pass: end when the thread
// is asked to stop or no registry is set, sleep the update time, then run onPreProcessor,
// onMainProcessor and onPostProcessor. Derived monitors fill in the three steps.
//
// An update time of 0 or less only yields (a monitor left there occupies a processor while it
// runs); a stop requested during the sleep ends the loop without waiting for the sleep's end.
//
// The owner starts the monitor with getThread()->startThread() and stops it with stopThread().
// The registry is not owned and must outlive the running loop. Setters may be called while the
// thread runs. A step must not stop or destroy its own monitor (the stop would wait for the
// calling thread). Destruction stops the thread first; a class deriving from a monitor whose steps
// use members of its own stops the thread in its own destructor too, as the monitors here do.

#include "qelIRunnable.h"
#include "qelThread.h"
#include "qelTypes.h"

#include <atomic>

namespace QELLIB
{
namespace net
{
class qelConnectionHandler;

class QEL_API qelConnectionMonitor : public virtual qelIRunnable
{
public:
    // No registry, update time 0; the thread is created, not started.
    qelConnectionMonitor();
    // Stops the thread without limit, then deletes it.
    ~qelConnectionMonitor() override;

    qelConnectionMonitor(const qelConnectionMonitor&) = delete;
    qelConnectionMonitor& operator=(const qelConnectionMonitor&) = delete;

    virtual void onPreProcessor();  // nothing here
    virtual void onMainProcessor(); // nothing here
    virtual void onPostProcessor(); // nothing here
    // The monitor's thread (null only when it could not be allocated).
    virtual qelThread* getThread();
    // The registry the steps work on, not owned; null ends the loop at its next pass.
    virtual void setConnectionHandler(qelConnectionHandler* handler);
    virtual qelConnectionHandler* getConnectionHandler();
    // Milliseconds slept before each pass; 0 or less only yields.
    virtual void setUpdateTime(int milliseconds);
    // The update time in milliseconds.
    virtual int getUpdateTimer();

private:
    void run() override;
    // Sleeps the update time in short slices; false when a stop was requested meanwhile.
    bool sleepUpdateTime();

    std::atomic<qelConnectionHandler*> mHandler; // not owned
    std::atomic<int> mUpdateTime;
    qelThread* mThread; // owned
};
} // namespace net
} // namespace QELLIB
