#pragma once
// Processes: ending the calling process, and the process services the library needs (the process
// status, tool-help snapshot, CreateProcess, ShellExecuteEx, priority, exit code, TerminateProcess,
// thread suspension, module resources and CommandLineToArgvW of Windows).
//
// Where Linux and Windows differ:
// - exitProcess is ExitProcess as far as the application can see: the process ends at once, and
//   no atexit handler, static destructor or other thread's cleanup runs. Linux keeps only the low
//   8 bits of an exit code, so the parent sees code & 0xFF (ExitProcess(0xFFFFFFFF) gives 255).
//   The C streams are flushed first, so text already written with printf is not lost.
// - Ids are guarded on every path, reads included: an id names a process only when it lies in
//   1 to INT32_MAX and is a live thread-group leader (/proc/<id>/status: Tgid equals the id, the
//   state is not Z). 0, anything above INT32_MAX, a thread's id and a zombie get the failure
//   answer (last error EINVAL for 0 and above INT32_MAX, ESRCH otherwise) without a signal, a
//   wait or a priority call, since kill(0), kill(-1), waitpid(-1) and getpriority(0) address
//   groups or the caller, and kill(thread id) ends the thread's whole process. Listings skip
//   zombies. /proc belongs to other users too: every reader treats its text as untrusted.
// - A process opens (for reading) when /proc/<id>/exe can be read; its fields come from /proc:
//   image name is that link's base name without " (deleted)"; modules are the executable, then
//   the other executable mappings of /proc/<id>/maps by first appearance, at most 1024, as library
//   paths; counters are VmRSS, VmHWM, VmData + VmStk and VmPeak of /proc/<id>/status, in bytes.
// - Priority classes are nice values set on every thread of the process: Idle 19, BelowNormal 10,
//   Normal 0, AboveNormal -5, High -10, Realtime -20 (no real-time scheduling policy). Read back
//   from the main thread: >= 15 Idle, 1..14 BelowNormal, 0 Normal, -1..-7 AboveNormal, -8..-15
//   High, <= -16 Realtime. Raising needs privilege; a refused thread is skipped.
// - Exit codes exist for the children this layer started (a registry): an exit gives its code; a
//   signal gives 255 when killProcess sent it (TerminateProcess(255)), else 128 plus the signal.
//   Only the registry reaps, with waitid on the child's pidfd (else waitpid on its id), never
//   waitpid(-1), and no SIGCHLD handler is installed. A watcher thread, started at the first child,
//   reaps each child as it ends (its pidfd becomes readable); children without a pidfd (ENOSYS,
//   EPERM, no descriptor left) are reaped by the watcher's pass every 100 ms, and every call that
//   asks about a child reaps it first when it has ended. The watcher blocks every signal, ends after
//   a quiet second with no child running or with no other live thread left (so it never keeps the
//   program alive), and a process made by fork starts with an empty registry. Without a watcher
//   (no thread could start) children are reaped at the next call.
// - Once reaped, a child's id may be given to another process. Every call answers for a registered
//   child from the registry first: an ended child is Exited (or Unknown when its code was lost),
//   a wait returns at once, and killing it, posting to it, reading it or setting its priority
//   fails with ESRCH; isProcessId is false for it. While a process object holds the id (see
//   holdExitState) the stored status answers for it, even when another process holds the id by
//   then: ids are all that process objects keep. Once the last hold is released the status of an
//   ended child is dropped at once and the id is the system's again. A child no object holds keeps
//   its status until it is forgotten (the oldest of more than 4096 ended children) or until a live
//   process is seen under its id: that process is then answered for like any other. With SIGCHLD
//   ignored the kernel reaps and no code is known. Other processes: still running while alive,
//   else unknown.
// - killProcess sends SIGKILL through a pidfd where the kernel has them (no race with id reuse).
//   A posted close request to a thread (PostThreadMessage WM_CLOSE / WM_QUIT) is SIGTERM sent to
//   that thread with tgkill, accepted when delivered. Waits on a process poll a pidfd, else
//   /proc (the registry for a started child) every 10 ms; a zombie counts as ended.
// - Starting never uses a shell: the command line is split by splitCommandLine (the first piece
//   unquoted); a bare program name is looked up on PATH only, a program path is translated and
//   resolved against the caller's folder; arguments pass unchanged; only descriptors 0 to 2 reach
//   the child; spawning holds the environment lock (posix_spawnp reads environ). posix_spawn runs
//   no code of this library in the new process and fork handlers do not run, so no lock is taken
//   there; a fork by the program takes the registry's lock around it. The child starts
//   with no signal blocked and default dispositions, whatever the starting thread had (else an
//   ignored SIGTERM would pass on and a close request could never end it). Input idle is not
//   waited for (console programs have no message queue either).
// - Thread suspension works for the calling process's threads only: a real-time signal reserved
//   by this layer (SIGRTMIN + 4) parks the thread while its suspend count (0 to 127) is above 0.
//   suspendThread returns once the thread is parked, or fails after a bounded wait (a thread that
//   blocks the signal cannot be parked). Interrupted system calls restart (SA_RESTART). A parked
//   thread runs no other signal handler, and a forced end (thread::terminateThread) acts only
//   once it is resumed. At most 1024 threads are counted at once (EAGAIN beyond).
// - Module resources: an in-process table that the application fills; other processes have none.
// - Windows of other processes: none (no windowing system).

#include "qelTypes.h"

#include <string>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace process
{
// ExitProcess(code): flushes the C streams, then ends the process with the low 8 bits of code.
[[noreturn]] QEL_API void exitProcess(uint32 code);

// --- Ids and listing -------------------------------------------------------------------------

// The guard: true when id is a live thread-group leader (see above). Sets no last error.
QEL_API bool isProcessId(uint32 id);
// GetCurrentProcessId.
QEL_API uint32 getCurrentProcessId();
// EnumProcesses: the ids of live processes (numeric entries of /proc, zombies skipped) in the
// order /proc lists them, at most maxCount. False only when /proc cannot be read.
QEL_API bool listProcessIds(std::vector<uint32>& ids, size_t maxCount);

// --- Reading one process ---------------------------------------------------------------------

// PROCESS_MEMORY_COUNTERS, the four fields the library keeps, in bytes.
struct MemoryCounters
{
    uint64 workingSet = 0;        // VmRSS
    uint64 peakWorkingSet = 0;    // VmHWM
    uint64 pageFileUsage = 0;     // VmData + VmStk
    uint64 peakPageFileUsage = 0; // VmPeak
};

// Priority classes (GetPriorityClass / SetPriorityClass values).
constexpr uint32 IDLE_PRIORITY_CLASS = 0x40;
constexpr uint32 BELOW_NORMAL_PRIORITY_CLASS = 0x4000;
constexpr uint32 NORMAL_PRIORITY_CLASS = 0x20;
constexpr uint32 ABOVE_NORMAL_PRIORITY_CLASS = 0x8000;
constexpr uint32 HIGH_PRIORITY_CLASS = 0x80;
constexpr uint32 REALTIME_PRIORITY_CLASS = 0x100;

// OpenProcess for reading: true when the id passes the guard and /proc/<id>/exe can be read.
QEL_API bool canOpenProcess(uint32 id);

// What a refresh of one process reads, in one pass over its /proc files.
struct ProcessRecord
{
    std::string imageName;      // the executable's base name, " (deleted)" dropped
    std::string executablePath; // the executable's library path
    MemoryCounters memory;
    uint32 priorityClass = 0;             // getPriorityClass's answer
    std::vector<std::string> modulePaths; // the executable, then other executable mappings
};
// EnumProcessModules, GetModuleBaseNameA, GetModuleFileNameExA, GetProcessMemoryInfo and
// GetPriorityClass at once: false with the record reset when the process cannot be opened; parts
// that cannot be read stay reset. At most maxModules module paths.
QEL_API bool readProcess(uint32 id, ProcessRecord& record, size_t maxModules);
// GetPriorityClass: the class of the main thread's nice value, or 0 (last error set) on failure.
QEL_API uint32 getPriorityClass(uint32 id);
// SetPriorityClass: sets the class's nice value on every thread. True when at least the main
// thread took it; an unknown class is EINVAL.
QEL_API bool setPriorityClass(uint32 id, uint32 priorityClass);
// Thread ids of a process in /proc/<id>/task order. True with an empty list when the id is not a
// process (a tool-help snapshot simply holds no thread of it).
QEL_API bool getProcessThreadIds(uint32 id, std::vector<uint32>& threadIds);

// --- Starting --------------------------------------------------------------------------------

// What the child's standard streams are.
enum class StandardStreams
{
    Inherit,       // a visible start: the caller's 0, 1 and 2
    Hidden,        // stdin, stdout and stderr /dev/null
    InheritOutput, // a visible job with no output file: stdin /dev/null, stdout and stderr the caller's
};

// How to start.
struct StartOptions
{
    const char* workingFolder = nullptr; // library path; null: the caller's current folder
    StandardStreams streams = StandardStreams::Inherit;
    // A file handle of fs::createFile (writable): takes stdout and stderr; stdin /dev/null.
    // NULL_HANDLE: the streams rule above.
    uint32 outputFile = 0;
};

// CreateProcessA without a shell: the new process's id (registered for its exit code), or 0 with
// the last error (ENOENT no such program, EACCES not executable, ENOTDIR/ENOENT a bad working
// folder, EINVAL an empty command line, EBADF a bad output handle).
QEL_API uint32 startProcess(const char* commandLine, const StartOptions& options);
// ShellExecuteExA: "open" or no verb on an executable (execute bit, or a bare name on PATH) starts
// it with the parameters as startProcess does and gives its id; another file or a URL goes to
// xdg-open as one argument (registered and reaped here), giving 0 with last error 0, as Windows
// does when a running program takes the document; other verbs, a missing file or a failed start
// give 0 with the last error set.
QEL_API uint32 shellExecute(const char* verb, const char* file, const char* parameters, const char* workingFolder);

// --- Exit codes, ending and waiting ----------------------------------------------------------

// GetExitCodeProcess with the wait of time-out 0 folded in.
enum class ExitState
{
    Exited,       // the code is known (a registered child)
    StillRunning, // a live process
    Unknown,      // not a process now and no stored status for the id
};
// The state of a process and, for Exited, its code (else code is left alone).
QEL_API ExitState getExitState(uint32 id, uint32& code);
// TerminateProcess(id, 255): SIGKILL. False (last error) for a guarded id or a refused signal.
QEL_API bool killProcess(uint32 id);
// PostThreadMessage to a thread of the process: SIGTERM through tgkill. True when delivered.
QEL_API bool postCloseToThread(uint32 id, uint32 threadId);
// WaitForSingleObject on a process: WAIT_OBJECT_0 when it ended (or is a zombie), WAIT_TIMEOUT,
// WAIT_FAILED for an id that was never a process here. INFINITE waits for good.
QEL_API uint32 waitForProcess(uint32 id, uint32 timeoutMs);
// A process object holding id: a started child's status is not forgotten while holds remain; the
// last release drops the status of an ended child. A first hold on the id of an ended child that
// another process has taken names that process. Every hold needs one release; id 0 is ignored.
QEL_API void holdExitState(uint32 id);
QEL_API void releaseExitState(uint32 id);

// --- Threads of the calling process ----------------------------------------------------------

// The thread suspend count limit (MAXIMUM_SUSPEND_COUNT).
constexpr uint32 MAXIMUM_SUSPEND_COUNT = 127;
// SuspendThread: the count before the call, or 0xFFFFFFFF (last error: ESRCH not a thread of this
// process, EINVAL at the limit, ETIMEDOUT the thread did not park).
QEL_API uint32 suspendThread(uint32 threadId);
// ResumeThread: the count before the call (0: it was running, nothing changes), or 0xFFFFFFFF.
QEL_API uint32 resumeThread(uint32 threadId);

// --- Module resources of the calling process -------------------------------------------------

// Adds or replaces a resource of the table under a name and a type text; false for null texts.
QEL_API bool addResource(const char* name, const char* type, const void* data, size_t size);
// Removes one; false when it is not there.
QEL_API bool removeResource(const char* name, const char* type);
// FindResourceA + LoadResource + SizeofResource for the calling process (id); other ids, a missing
// resource or null texts give false. Names and types match exactly.
QEL_API bool findResource(uint32 id, const char* name, const char* type, std::vector<uint8>& data);

// --- Command lines ---------------------------------------------------------------------------

// CommandLineToArgvW on bytes: blanks and tabs separate. The first piece (empty after leading white
// space) ends at a blank or tab or, when it begins with '"', at the next '"'; its backslashes are
// plain. Later, 2n backslashes before '"' give n and toggle quoting, 2n+1 give n and a literal
// '"'; other backslashes are literal. An empty text gives no piece.
QEL_API std::vector<std::string> splitCommandLine(const std::string& commandLine);
// The arguments of a /proc/<id>/cmdline block: one per NUL-ended run, a last run without its NUL
// included; an empty block gives none.
QEL_API std::vector<std::string> splitArgumentBlock(const char* data, size_t size);
// The calling process's arguments as /proc/self/cmdline holds them (GetCommandLineA's source;
// joining them into one line is the caller's rule). Empty when it cannot be read.
QEL_API std::vector<std::string> getOwnArguments();
} // namespace process
} // namespace platform
} // namespace QELLIB
