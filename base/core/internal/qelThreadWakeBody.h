#pragma once
// What the socket monitors' setters need of a running thread: its body, asleep in a socket wait of
// the platform layer, wakes once and goes on (no stop is asked). Nothing when no thread runs.

#include "qelTypes.h"

namespace QELLIB
{
class qelThread;

namespace internal
{
QEL_API void wakeBody(qelThread& thread);
} // namespace internal
} // namespace QELLIB
