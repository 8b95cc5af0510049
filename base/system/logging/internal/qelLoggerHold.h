#pragma once
// Holds a logger's lock for one scope, so that a thread ended by force inside a write (the runtime's
// write is a cancellation point) leaves the lock as often as it entered it.

#include "qelBaseLogger.h"

namespace QELLIB
{
namespace internal
{
class LoggerHold
{
public:
    explicit LoggerHold(qelBaseLogger& logger) : mLogger(logger) { mLogger.enterCriticalSection(); }
    ~LoggerHold() { mLogger.leaveCriticalSection(); }
    LoggerHold(const LoggerHold&) = delete;
    LoggerHold& operator=(const LoggerHold&) = delete;

private:
    qelBaseLogger& mLogger;
};
} // namespace internal
} // namespace QELLIB
