#pragma once
// Processes: the services the library needs from the running process and its children. For now
// only ending the process.
//
// Where Linux and Windows differ:
// - exitProcess is ExitProcess as far as the application can see: the process ends at once, and
//   no atexit handler, static destructor or other thread's cleanup runs. Linux keeps only the low
//   8 bits of an exit code, so the parent sees code & 0xFF (ExitProcess(0xFFFFFFFF) gives 255).
//   The C streams are flushed first, so text already written with printf is not lost.

#include "qelTypes.h"

namespace QELLIB
{
namespace platform
{
namespace process
{
// ExitProcess(code): flushes the C streams, then ends the process with the low 8 bits of code.
[[noreturn]] QEL_API void exitProcess(uint32 code);
} // namespace process
} // namespace platform
} // namespace QELLIB
