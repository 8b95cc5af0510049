#pragma once
// Threads that may start on a system thread which ran another such thread to its end: the socket
// monitors', whose bodies are the library's loops, so that a server's connections, started one
// after another, do not each cost a system thread. The layer keeps what it holds per thread apart;
// a hook's own thread-local variables may see what the previous connection's hooks left.

#include "qelTypes.h"

namespace QELLIB
{
class qelThread;

namespace internal
{
// For the thread's later starts; call before startThread.
QEL_API void allowReusedSystemThread(qelThread& thread);
} // namespace internal
} // namespace QELLIB
