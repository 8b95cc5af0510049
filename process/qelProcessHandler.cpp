/*
 * Lists, finds and starts processes, and suspends or probes threads, through static calls into the
 * platform process layer; the class holds nothing. Both name searches go through startSearch,
 * which upper-cases the name and fills a fresh list from getProcesses; the name is then looked for
 * inside each upper-cased path. The start methods fill StartOptions and turn a platform id of 0
 * into a copy of InvalidProcess. The thread probes change a suspend count, read the count the
 * platform returns, then undo the change.
 */
#include "qelProcessHandler.h"

#include "qelPlatform.h"
#include "qelPlatformFsHandle.h"
#include "qelPlatformProcess.h"
#include "qelPlatformSync.h"
#include "internal/qelExactClass.h"
#include "internal/qelListStorage.h"

#include <string>
#include <vector>

namespace QELLIB
{
namespace process
{
namespace
{
// Cap passed to listProcessIds, so processes past it are in no listing and no name search.
constexpr size_t MAX_PROCESSES = 1000;
// Failure result of suspendThread and resumeThread; any other result is the suspend count before
// the call.
constexpr uint32 SUSPEND_FAILED = 0xFFFFFFFFu;
constexpr uint32 FILE_WRITE_DATA = 2;
constexpr uint32 NO_SHARING = 0;

// Only a space counts: a path holding a tab is not quoted.
bool holdsBlank(const char* text)
{
    for (const char* at = text; *at != '\0'; ++at)
    {
        if (*at == ' ')
        {
            return true;
        }
    }
    return false;
}

bool contains(const qelString& upperText, const qelString& upperName)
{
    uint32 at = 0;
    return upperText.find(upperName, at);
}
// A search's name in upper case and the processes to search: false, listing nothing, for no name.
bool startSearch(const char* name, qelString& wanted, qelListProcess& processes)
{
    if (name == nullptr || name[0] == '\0')
    {
        return false;
    }
    // Upper-casing the name here and each path in the callers makes the match ignore case: "sleep"
    // is found as "SLEEP" in "/BIN/SLEEP".
    wanted = name;
    wanted.makeUpper();
    qelProcessHandler::getProcesses(processes);
    return true;
}
} // namespace

qelProcessHandler::qelProcessHandler()
{
}

qelProcessHandler::qelProcessHandler(const qelProcessHandler&)
{
}

qelProcessHandler::~qelProcessHandler()
{
}

qelProcessHandler& qelProcessHandler::operator=(const qelProcessHandler&)
{
    return *this;
}

void qelProcessHandler::getProcesses(qelListProcess& processes)
{
    // Cleared first, so old entries go even when the listing then fails and the list stays empty.
    processes.clear();
    std::vector<uint32> ids;
    if (!platform::process::listProcessIds(ids, MAX_PROCESSES))
    {
        return;
    }
    // Sized once: growth would copy every process (its texts have no move).
    std::vector<qelProcess>& storage = internal::ListStorage<qelListProcess, qelProcess>::of(processes);
    storage.reserve(storage.size() + ids.size());
    // Checked once: an exact qelListProcess gets each process built in place in its storage,
    // skipping add.
    const bool plainList = rtti::isExactly<qelListProcess>(processes);
    for (uint32 id : ids)
    {
        if (plainList)
        {
            storage.emplace_back(id);
        }
        else
        {
            // A derived list may replace add: it sees every process.
            processes.add(qelProcess(id));
        }
    }
}

qelProcess qelProcessHandler::findProcessByModule(const char* name)
{
    qelString wanted;
    qelListProcess processes;
    if (!startSearch(name, wanted, processes))
    {
        return qelProcess::InvalidProcess;
    }
    // Points into processes, which is not resized after listing; each match overwrites it, so the
    // last listed holder is the one copied out.
    const qelProcess* found = nullptr;
    qelListString modules;
    for (uint32 i = 0; i < processes.size(); ++i)
    {
        processes[i].getModules(modules);
        for (uint32 m = 0; m < modules.size(); ++m)
        {
            qelString path(modules[m]);
            path.makeUpper();
            if (contains(path, wanted))
            {
                found = &processes[i];
            }
        }
    }
    return found != nullptr ? *found : qelProcess::InvalidProcess;
}

qelProcess qelProcessHandler::findProcessByExec(const char* name)
{
    qelString wanted;
    qelListProcess processes;
    if (!startSearch(name, wanted, processes))
    {
        return qelProcess::InvalidProcess;
    }
    for (uint32 i = 0; i < processes.size(); ++i)
    {
        qelString path(processes[i].getExecutablePath());
        path.makeUpper();
        if (contains(path, wanted))
        {
            // Returns at the first hit, unlike the module search.
            return processes[i];
        }
    }
    return qelProcess::InvalidProcess;
}

qelProcess qelProcessHandler::findProcessByPid(uint32 pid)
{
    // Asked directly: a listing holds at most 1000 processes.
    if (pid == 0 || !platform::process::isProcessId(pid))
    {
        return qelProcess::InvalidProcess;
    }
    return qelProcess(pid);
}

qelProcess qelProcessHandler::getCurrentProcess()
{
    return qelProcess(platform::process::getCurrentProcessId());
}

qelProcess qelProcessHandler::startProcess(const char* commandLine, const char* folder)
{
    if (commandLine == nullptr)
    {
        return qelProcess::InvalidProcess;
    }
    platform::process::StartOptions options;
    options.workingFolder = folder;
    options.streams = platform::process::StandardStreams::Inherit;
    const uint32 id = platform::process::startProcess(commandLine, options);
    return id != 0 ? qelProcess(id) : qelProcess::InvalidProcess;
}

qelProcess qelProcessHandler::startProcess(const char* path, const char* arguments, const char* folder)
{
    // Example: path /tmp/my prog with arguments -x gives "/tmp/my prog" -x; /bin/true with null
    // arguments gives /bin/true.
    qelString commandLine;
    if (path != nullptr)
    {
        if (holdsBlank(path))
        {
            commandLine += '"';
            commandLine += path;
            commandLine += '"';
        }
        else
        {
            commandLine += path;
        }
    }
    if (arguments != nullptr && arguments[0] != '\0')
    {
        commandLine += ' ';
        commandLine += arguments;
    }
    // Reached when path and arguments are both null or empty: nothing is started.
    if (commandLine.empty())
    {
        return qelProcess::InvalidProcess;
    }
    return startProcess(commandLine.c_str(), folder);
}

qelProcess qelProcessHandler::startShellExecuteProcess(const char* verb, const char* file, const char* parameters,
                                                       const char* folder)
{
    const uint32 id = platform::process::shellExecute(verb, file, parameters, folder);
    return id != 0 ? qelProcess(id) : qelProcess::InvalidProcess;
}

qelProcess qelProcessHandler::startShellExecuteProcess(const char* file, const char* parameters, const char* folder)
{
    return startShellExecuteProcess("open", file, parameters, folder);
}

bool qelProcessHandler::runCommandLineProcess(const char* commandLine, const char* folder, const char* outputFile,
                                              bool visible)
{
    platform::process::StartOptions options;
    options.workingFolder = folder;
    platform::Handle file = platform::NULL_HANDLE;
    if (outputFile != nullptr)
    {
        // Created before the start, so a file that cannot be made stops the job before it runs.
        file = platform::fs::createFile(outputFile, FILE_WRITE_DATA, NO_SHARING, platform::fs::CREATE_ALWAYS);
        if (file == platform::NULL_HANDLE)
        {
            return false;
        }
        options.outputFile = file;
    }
    else
    {
        options.streams =
            visible ? platform::process::StandardStreams::InheritOutput : platform::process::StandardStreams::Hidden;
    }
    const uint32 id = platform::process::startProcess(commandLine != nullptr ? commandLine : "", options);
    if (id != 0)
    {
        // No time limit: the call returns only once the job has ended.
        platform::process::waitForProcess(id, platform::sync::INFINITE);
    }
    // Closed after a failed start too, which leaves the created file behind, empty.
    if (file != platform::NULL_HANDLE)
    {
        platform::closeHandle(file);
    }
    return id != 0;
}

bool qelProcessHandler::suspendThreadId(uint32 threadId)
{
    return platform::process::suspendThread(threadId) != SUSPEND_FAILED;
}

bool qelProcessHandler::resumeThreadId(uint32 threadId)
{
    return platform::process::resumeThread(threadId) != SUSPEND_FAILED;
}

bool qelProcessHandler::isThreadIdResumed(uint32 threadId)
{
    // before is the count prior to this resume: 0 means the thread was running and nothing
    // changed; above 0, the suspend below restores it. Example: count 1, resume returns 1, suspend
    // brings back 1, answer true.
    const uint32 before = platform::process::resumeThread(threadId);
    if (before == 0 || before == SUSPEND_FAILED)
    {
        return false;
    }
    platform::process::suspendThread(threadId);
    return true;
}

bool qelProcessHandler::isThreadIdSuspended(uint32 threadId)
{
    // The probe's own suspend is counted in before: a running thread goes from 0 to 1 and resume
    // returns 1, so false; a thread suspended once goes from 1 to 2 and resume returns 2, so true.
    if (platform::process::suspendThread(threadId) == SUSPEND_FAILED)
    {
        return false;
    }
    const uint32 before = platform::process::resumeThread(threadId);
    return before != SUSPEND_FAILED && before > 1;
}
} // namespace process
} // namespace QELLIB
