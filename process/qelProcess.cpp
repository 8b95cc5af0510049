/*
 * Implements qelProcess over the platform process layer: every call passes the stored id to a
 * platform function, and only the id and the cached record persist between calls. Each object
 * holds the id's exit state from construction to destruction, and assignment moves that hold to
 * the new id. update resets the record and then fills it through readProcess; setPriority rereads
 * after changing the class. terminate builds on getThreadIds, waitForProcess and isAlive, and
 * isAlive falls back to a process lookup when no exit state is known.
 */
#include "qelProcess.h"

#include "qelPlatformProcess.h"
#include "qelPlatformSync.h"
#include "qelProcessHandler.h"
#include "internal/qelListStorage.h"

#include <string>
#include <vector>

namespace QELLIB
{
namespace process
{
QEL_ENUM_CLASS_IMPL(qelProcess::Priority, QEL_PROCESS_PRIORITY_ROWS)
QEL_ENUM_CLASS_IMPL(qelProcess::ResourceType, QEL_PROCESS_RESOURCE_TYPE_ROWS)
QEL_ENUM_CLASS_IMPL(qelProcess::ExitCodeResult, QEL_PROCESS_EXIT_CODE_RESULT_ROWS)

namespace
{
// The wait per thread in an unbounded terminate; passes repeat, so this only sets how often each
// thread is asked again.
constexpr uint32 INFINITE_TRY_MS = 200;
// Caps the module paths, both for the platform read and for the copy made in update.
constexpr size_t MAX_MODULES = 1024;

// Any class not listed maps to Normal.
qelProcess::Priority priorityOfClass(uint32 priorityClass)
{
    namespace pp = platform::process;
    switch (priorityClass)
    {
    case pp::IDLE_PRIORITY_CLASS:
        return qelProcess::Priority::Idle;
    case pp::BELOW_NORMAL_PRIORITY_CLASS:
        return qelProcess::Priority::BelowNormal;
    case pp::ABOVE_NORMAL_PRIORITY_CLASS:
        return qelProcess::Priority::AboveNormal;
    case pp::HIGH_PRIORITY_CLASS:
        return qelProcess::Priority::High;
    case pp::REALTIME_PRIORITY_CLASS:
        return qelProcess::Priority::Realtime;
    default:
        return qelProcess::Priority::Normal;
    }
}

// The inverse of priorityOfClass; BelowNormal and any value outside the table share the default
// branch.
uint32 classOfPriority(const qelProcess::Priority& priority)
{
    namespace pp = platform::process;
    switch (priority.getValue())
    {
    case qelProcess::Priority::Idle:
        return pp::IDLE_PRIORITY_CLASS;
    case qelProcess::Priority::AboveNormal:
        return pp::ABOVE_NORMAL_PRIORITY_CLASS;
    case qelProcess::Priority::High:
        return pp::HIGH_PRIORITY_CLASS;
    case qelProcess::Priority::Realtime:
        return pp::REALTIME_PRIORITY_CLASS;
    case qelProcess::Priority::Normal:
        return pp::NORMAL_PRIORITY_CLASS;
    default:
        return pp::BELOW_NORMAL_PRIORITY_CLASS;
    }
}
} // namespace

// Built from a record so that loading the library reads nothing.
qelProcess qelProcess::InvalidProcess(0, qelProcess::PROCESS_INFO());

qelProcess::qelProcess(uint32 pid) : mPid(pid)
{
    // The hold comes first, so even an id that cannot be read is held, and the destructor releases
    // it.
    platform::process::holdExitState(mPid);
    update();
}

qelProcess::qelProcess(uint32 pid, PROCESS_INFO info) : mPid(pid), mInfo(info)
{
    platform::process::holdExitState(mPid);
}

qelProcess::qelProcess(const qelProcess& other) : mPid(other.mPid), mInfo(other.mInfo)
{
    platform::process::holdExitState(mPid);
}

qelProcess qelProcess::operator=(const qelProcess& other)
{
    if (this != &other)
    {
        // Hold the new id before releasing the old one. When both ids are equal, the hold never
        // drops to none between the two calls, so a child's exit code is kept.
        reset();
        platform::process::holdExitState(other.mPid);
        platform::process::releaseExitState(mPid);
        mPid = other.mPid;
        mInfo = other.mInfo;
    }
    return *this;
}

bool qelProcess::operator==(const qelProcess& other) const
{
    return mPid == other.mPid;
}

bool qelProcess::operator!=(const qelProcess& other) const
{
    return mPid != other.mPid;
}

bool qelProcess::operator<(const qelProcess& other) const
{
    return mPid < other.mPid;
}

bool qelProcess::operator<=(const qelProcess& other) const
{
    return mPid <= other.mPid;
}

bool qelProcess::operator>(const qelProcess& other) const
{
    return mPid > other.mPid;
}

bool qelProcess::operator>=(const qelProcess& other) const
{
    return mPid >= other.mPid;
}

qelProcess::~qelProcess()
{
    platform::process::releaseExitState(mPid);
}

uint32 qelProcess::getPid() const
{
    return mPid;
}

const char* qelProcess::getImageName() const
{
    return mInfo.imageName.c_str();
}

const char* qelProcess::getExecutablePath() const
{
    return mInfo.executablePath.c_str();
}

qelProcess::MEMORY_INFO qelProcess::getMemory() const
{
    return mInfo.memory;
}

qelProcess::Priority qelProcess::getPriority() const
{
    return mInfo.priority;
}

void qelProcess::getModules(qelListString& modules) const
{
    modules.clear();
    for (uint32 i = 0; i < mInfo.modulePaths.size(); ++i)
    {
        modules.add(mInfo.modulePaths[i]);
    }
}

bool qelProcess::getResource(const char* name, const ResourceType& type, qelMemoryBuffer& buffer)
{
    if (!platform::process::canOpenProcess(mPid))
    {
        return false;
    }
    std::vector<uint8> bytes;
    // The size check keeps the byte count within the uint32 that buffer.set takes.
    if (!platform::process::findResource(mPid, name, type.toString(), bytes) || bytes.size() > 0xFFFFFFFFu)
    {
        return false;
    }
    // An empty resource still needs a source pointer that is not null.
    static const uint8 none = 0;
    return buffer.set(bytes.empty() ? &none : bytes.data(), static_cast<uint32>(bytes.size()));
}

bool qelProcess::kill()
{
    return platform::process::killProcess(mPid);
}

bool qelProcess::terminate(uint32 timeoutMs)
{
    // An id that names no process fails before any thread is asked.
    if (!platform::process::isProcessId(mPid))
    {
        return false;
    }
    qelListUInt32 threads;
    // An empty thread list also fails here, which keeps the division below from dividing by zero.
    if (!getThreadIds(threads) || threads.empty())
    {
        return false;
    }
    const bool infinite = timeoutMs == platform::sync::INFINITE;
    // Example: 1000 ms over 4 threads gives each wait 250 ms. The share rounds down, to 0 when
    // threads outnumber milliseconds.
    const uint32 tryTimeout = infinite ? INFINITE_TRY_MS : timeoutMs / threads.size();
    bool done = false;
    for (;;)
    {
        bool accepted = false;
        // The pass stops at the first thread whose request ends the process.
        for (uint32 i = 0; i < threads.size() && !done; ++i)
        {
            const uint32 threadId = threads[i];
            if (!platform::process::postCloseToThread(mPid, threadId))
            {
                continue;
            }
            // The first request may already have ended the process; a queue would still have
            // taken the second one, so only a process that still runs refuses it.
            if (!platform::process::postCloseToThread(mPid, threadId) && platform::process::isProcessId(mPid))
            {
                continue;
            }
            accepted = true;
            // A wait that times out still counts as done if isAlive finds the process gone.
            done = platform::process::waitForProcess(mPid, tryTimeout) == platform::sync::WAIT_OBJECT_0 || !isAlive();
            closeWindows();
        }
        // A bounded call makes one pass. An unbounded call repeats passes only while some thread
        // accepts the request; otherwise it would loop forever on a process that ignores every
        // request.
        if (done || !infinite || !accepted)
        {
            return done;
        }
    }
}

bool qelProcess::terminate()
{
    return terminate(platform::sync::INFINITE);
}

bool qelProcess::getThreadIds(qelListUInt32& ids)
{
    ids.clear();
    std::vector<uint32> threadIds;
    if (!platform::process::getProcessThreadIds(mPid, threadIds))
    {
        return false;
    }
    for (uint32 threadId : threadIds)
    {
        ids.add(threadId);
    }
    return true;
}

bool qelProcess::findProcessWindows(qelListVoidPtr& windows)
{
    windows.clear();
    return true;
}

bool qelProcess::closeWindows()
{
    qelListVoidPtr windows;
    // No window system: a listed window would have nothing to receive the request.
    return findProcessWindows(windows);
}

void qelProcess::setPriority(Priority priority)
{
    if (!platform::process::isProcessId(mPid))
    {
        return;
    }
    // Rereads so that getPriority reports the class the system now holds, not the requested value.
    platform::process::setPriorityClass(mPid, classOfPriority(priority));
    update();
}

void qelProcess::update()
{
    // Resets first, so a read that fails leaves the empty record instead of stale data.
    reset();
    platform::process::ProcessRecord record;
    if (!platform::process::readProcess(mPid, record, MAX_MODULES))
    {
        return;
    }
    mInfo.imageName = record.imageName.c_str();
    mInfo.memory.workingSetSize = record.memory.workingSet;
    mInfo.memory.peakWorkingSetSize = record.memory.peakWorkingSet;
    mInfo.memory.pagefileUsage = record.memory.pageFileUsage;
    mInfo.memory.peakPagefileUsage = record.memory.peakPageFileUsage;
    // Our own list: filled in place, sized once.
    std::vector<qelString>& modules = internal::ListStorage<qelListString, qelString>::of(mInfo.modulePaths);
    // Example: 1500 paths read are cut to 1024, and the reserve matches that final size.
    const size_t count = record.modulePaths.size() < MAX_MODULES ? record.modulePaths.size() : MAX_MODULES;
    modules.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        modules.emplace_back(record.modulePaths[i].c_str());
    }
    if (!modules.empty())
    {
        // The first module is the executable, so its path also serves as executablePath; with no
        // modules that path stays empty.
        mInfo.executablePath = modules.front();
    }
    mInfo.priority = priorityOfClass(record.priorityClass);
}

qelProcess::ExitCodeResult qelProcess::getExitCode(uint32& code)
{
    uint32 value = 0;
    // Only Exited writes code; every other state, including an unknown one, becomes Failed.
    switch (platform::process::getExitState(mPid, value))
    {
    case platform::process::ExitState::Exited:
        code = value;
        return ExitCodeResult::Success;
    case platform::process::ExitState::StillRunning:
        return ExitCodeResult::StillRunning;
    default:
        return ExitCodeResult::Failed;
    }
}

bool qelProcess::isAlive()
{
    uint32 code = 0;
    const ExitCodeResult result = getExitCode(code);
    if (result == ExitCodeResult::StillRunning)
    {
        return true;
    }
    if (result == ExitCodeResult::Success)
    {
        return false;
    }
    // With no known exit state, the process is alive when the lookup by id gives an object whose
    // id is not 0, the id InvalidProcess holds.
    return qelProcessHandler::findProcessByPid(mPid) != InvalidProcess;
}

void qelProcess::reset()
{
    // The id is left alone, so the exit-state hold still pairs with the release in the destructor.
    mInfo.imageName = "";
    mInfo.executablePath = "";
    mInfo.memory = MEMORY_INFO();
    mInfo.priority = Priority::Normal;
    mInfo.modulePaths.clear();
}
} // namespace process
} // namespace QELLIB
