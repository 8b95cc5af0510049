#pragma once
// Time: the clock readings the library needs. For now only what seeding the random generator
// takes; tick counts and calendar conversions come later.
//
// Where Linux and Windows differ:
// - getCurrentTime is _time64: seconds since 1970-01-01 UTC, 64 bits on both.
// - getProcessorClock is the runtime's clock() cut to its low 32 bits (the Windows clock_t is a
//   32-bit long). Linux's clock() counts the process's processor time in microseconds
//   (CLOCKS_PER_SEC 1000000) and wraps the 32 bits after about 72 minutes of processor time;
//   the Windows runtime counts milliseconds since the process started. Callers only mix it into
//   a seed, so neither unit nor wrap matters to them. clock() failing gives 0xFFFFFFFF, its -1.

#include "qelTypes.h"

namespace QELLIB
{
namespace platform
{
namespace time
{
// Seconds since 1970-01-01 00:00:00 UTC.
QEL_API sint64 getCurrentTime();

// Processor time of the process as clock() reports it, low 32 bits.
QEL_API uint32 getProcessorClock();
} // namespace time
} // namespace platform
} // namespace QELLIB
