#pragma once
// Holds a logger's lock for one scope, so that a thread ended by force inside a write (the runtime's
// write is a cancellation point) leaves the lock as often as it entered it.

#include "qelBaseLogger.h"
#include "internal/qelScopeHold.h"

namespace QELLIB
{
namespace internal
{
using LoggerHold = ScopeHold<qelBaseLogger, &qelBaseLogger::enterCriticalSection, &qelBaseLogger::leaveCriticalSection>;
} // namespace internal
} // namespace QELLIB
