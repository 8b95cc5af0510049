#pragma once
// How a TCP server's cleanup monitor learns of ended connections without scanning its registry:
// every socket monitor reports the end of its loop, to the listener its owner set or, without one,
// to a process-wide count that a cleanup monitor takes as a reason to look through its registry.

#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
class qelSocket;
class qelSocketMonitor;

namespace internal
{
class MonitorEndListener
{
public:
    // Called on the monitor's thread as its loop ends, with the socket it watched then. The
    // monitor may be deleted right after: the listener keeps the pointers only to compare them.
    virtual void monitorEnded(qelSocketMonitor* monitor, qelSocket* socket) = 0;

protected:
    ~MonitorEndListener() = default;
};

// Set before the monitor's thread starts; null reports to the count.
void setEndListener(qelSocketMonitor& monitor, MonitorEndListener* listener);
// Whether the monitor's loop has ended since its thread last started.
bool loopEnded(const qelSocketMonitor& monitor);
// How many loops of monitors without a listener have ended in this process.
uint64 unheardMonitorEnds();
} // namespace internal
} // namespace net
} // namespace QELLIB
