#pragma once
// The process operations that are not about one known process: list, find and start processes,
// run a command-line job to its end, and suspend, resume or probe threads of the calling process.
// No state: every search takes a fresh list. A search that finds nothing and a failed start give a
// copy of qelProcess::InvalidProcess. Null folders mean the caller's current folder; null
// arguments, parameters or output file mean none. Nothing throws or logs.

#include "qelListProcess.h"
#include "qelProcess.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace process
{
class QEL_API qelProcessHandler
{
public:
    qelProcessHandler();                               // holds no data
    qelProcessHandler(const qelProcessHandler& other); // nothing to copy
    virtual ~qelProcessHandler();
    qelProcessHandler& operator=(const qelProcessHandler& other); // nothing to assign

    // Empties processes, then adds one refreshed object per live process (at most 1000) in the
    // system's order.
    static void getProcesses(qelListProcess& processes);
    // The last listed process with a module path holding name (case-insensitive, ASCII).
    static qelProcess findProcessByModule(const char* name);
    // The first listed process whose executable path holds name (case-insensitive, ASCII).
    static qelProcess findProcessByExec(const char* name);
    // The process with that id.
    static qelProcess findProcessByPid(uint32 pid);
    // The calling process.
    static qelProcess getCurrentProcess();
    // Starts a command line (no shell) in folder with the caller's standard streams.
    static qelProcess startProcess(const char* commandLine, const char* folder);
    // Starts path (quoted when it holds a blank) followed by one blank and arguments.
    static qelProcess startProcess(const char* path, const char* arguments, const char* folder);
    // Opens file with verb: an executable starts (its process comes back); a document or a URL
    // goes to the desktop's opener and gives InvalidProcess, as an unknown verb does.
    static qelProcess startShellExecuteProcess(const char* verb, const char* file, const char* parameters,
                                               const char* folder);
    // The same with the verb "open".
    static qelProcess startShellExecuteProcess(const char* file, const char* parameters, const char* folder);
    // Runs a command line to its end, its output and errors in outputFile (created anew) when one
    // is given; hidden (no streams) unless visible. False when the file cannot be created or the
    // start fails; the job's exit code is not reported.
    static bool runCommandLineProcess(const char* commandLine, const char* folder, const char* outputFile,
                                      bool visible);
    // Adds one to the suspend count of a thread of the calling process and returns once the thread
    // is parked; it stays parked while the count is above 0. False for an id that is no thread of
    // the calling process, a count already at 127, 1,024 threads counted already, or a thread that
    // does not park in time (one that blocks the library's reserved real-time signal).
    static bool suspendThreadId(uint32 threadId);
    // Takes one from the suspend count of a thread of the calling process, which runs again at 0;
    // true without change for a running thread. False for an id that is no thread of the calling
    // process.
    static bool resumeThreadId(uint32 threadId);
    // True when the thread was suspended (probes by resuming, then restores the count).
    static bool isThreadIdResumed(uint32 threadId);
    // True when the thread was suspended (probes by suspending, then restores the count).
    static bool isThreadIdSuspended(uint32 threadId);
};
} // namespace process
} // namespace QELLIB
