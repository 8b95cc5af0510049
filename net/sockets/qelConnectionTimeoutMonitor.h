#pragma once
// A connection monitor that reports connections idle for longer than a limit. Each pass stops the
// idle timer of every registered record (which adds the time since its last start or stop) and
// reports those whose idle seconds exceed the maximum idle time strictly, in registration order.
//
// The registry's lock is held only while the ids are collected; the notifier is called after it
// is released, on the monitor's thread, and may lock the registry and remove or delete records.
// The monitor removes nothing itself: a connection left idle after its report is reported again
// at every pass until its idle timer is restarted or it is removed. A maximum idle time of 0 or
// less turns the reports off. Idle time is counted in milliseconds, so with an update time of u
// a connection is reported within about u of passing its limit.

#include "qelConnectionMonitor.h"
#include "qelTypes.h"

#include <atomic>

namespace QELLIB
{
namespace net
{
class QEL_API qelConnectionTimeoutMonitor : public qelConnectionMonitor
{
public:
    // Called on the monitor's thread with no lock held; must not stop or destroy the monitor.
    class QEL_API ITimeoutNotifier
    {
    public:
        virtual void onConnectionTimeout(uint64 id) = 0;
        virtual ~ITimeoutNotifier();
    };

    // No notifier, maximum idle time 0 (nothing reported); the thread is created, not started.
    qelConnectionTimeoutMonitor();
    // Stops the thread first.
    ~qelConnectionTimeoutMonitor() override;

    qelConnectionTimeoutMonitor(const qelConnectionTimeoutMonitor&) = delete;
    qelConnectionTimeoutMonitor& operator=(const qelConnectionTimeoutMonitor&) = delete;

    // One time-out pass.
    void onMainProcessor() override;
    // Not owned; null turns the reports off.
    virtual void setTimeoutNotifier(ITimeoutNotifier* notifier);
    virtual ITimeoutNotifier* getTimeoutNotifier();
    // Seconds; 0 or less turns the reports off.
    virtual void setMaxIdleTime(int seconds);
    virtual int getMaxIdleTime();

private:
    std::atomic<ITimeoutNotifier*> mNotifier; // not owned
    std::atomic<int> mMaxIdleTime;
};
} // namespace net
} // namespace QELLIB
