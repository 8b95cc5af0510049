// Reading processes from /proc: the listing, one process's record, priorities, thread ids and the
// calling process's arguments. Every id passes the guard of the status file first.
#include "qelPlatformFs.h"
#include "qelPlatformProcess.h"

#include "internal/qelPlatformChildRegistry.h"
#include "internal/qelPlatformErrors.h"
#include "internal/qelPlatformProcParsers.h"
#include "internal/qelPlatformProcessGlue.h"
#include "internal/qelPlatformRetry.h"
#include "internal/qelPlatformSmallFile.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <unordered_set>

namespace QELLIB
{
namespace platform
{
namespace process
{
namespace
{
// A status file is about 1.5 kB; anything far larger is not one.
constexpr size_t STATUS_LIMIT = 1 << 16;
// The kernel writes a link target into one page; more is not a target it wrote.
constexpr size_t LINK_LIMIT = 8192;
// One maps line: a path of at most PATH_MAX, its mark and the fixed fields. Longer ones are skipped.
constexpr size_t MAPS_LINE_LIMIT = 16384;
constexpr size_t MAPS_CHUNK = 65536;
constexpr size_t CMDLINE_LIMIT = 64 << 20;

// "/proc/<id>/<name>" without a heap allocation.
struct ProcPath
{
    char text[64];
    ProcPath(uint32 id, const char* name)
    {
        std::snprintf(text, sizeof text, "/proc/%u/%s", static_cast<unsigned>(id), name);
    }
};

bool isLiveState(char state)
{
    return state != 0 && state != 'Z' && state != 'X';
}

// The guard of /proc alone, with the status it read: 0, EINVAL for an id out of range, ESRCH for
// anything that is not a live thread-group leader (a thread, a zombie, no such entry).
int guardStatus(uint32 id, internal::ProcessStatus& status)
{
    if (id == 0 || id > static_cast<uint32>(INT32_MAX))
    {
        return EINVAL;
    }
    std::string text;
    if (internal::readSmallFile(ProcPath(id, "status").text, STATUS_LIMIT, text) != 0)
    {
        return ESRCH;
    }
    if (!internal::parseProcessStatus(text.data(), text.size(), status) || !status.hasTgid || status.tgid != id ||
        !isLiveState(status.state))
    {
        return ESRCH;
    }
    return 0;
}

// The guard: /proc, then the registry (a started child that ended no longer owns its id). Asked in
// this order, a child still running at the second look owned the status of the first.
int guardProcess(uint32 id, internal::ProcessStatus& status)
{
    const int error = guardStatus(id, status);
    if (error != 0)
    {
        return error;
    }
    return internal::isEndedChild(id) ? ESRCH : 0;
}

int guardProcess(uint32 id)
{
    internal::ProcessStatus status;
    return guardProcess(id, status);
}

// The target of /proc/<id>/exe: 0 or the errno value of readlink.
int readExeLink(uint32 id, std::string& target)
{
    char buffer[LINK_LIMIT];
    const ssize_t length = ::readlink(ProcPath(id, "exe").text, buffer, sizeof buffer);
    if (length < 0)
    {
        return errno;
    }
    if (static_cast<size_t>(length) >= sizeof buffer)
    {
        return ENAMETOOLONG;
    }
    target.assign(buffer, static_cast<size_t>(length));
    return 0;
}

// A live process for the listing: a readable exe link proves one, and so does a refused one
// (another user's). Only a missing link (zombie, vanished, kernel thread) needs the status.
bool isListedProcess(uint32 id)
{
    char buffer[8];
    if (::readlink(ProcPath(id, "exe").text, buffer, sizeof buffer) >= 0 || errno == EACCES || errno == EPERM)
    {
        return true;
    }
    std::string text;
    internal::ProcessStatus status;
    return internal::readSmallFile(ProcPath(id, "status").text, STATUS_LIMIT, text) == 0 &&
           internal::parseProcessStatus(text.data(), text.size(), status) && isLiveState(status.state);
}

// The class of an id that passed the guard: 0 or the errno value of getpriority.
int readPriorityClass(uint32 id, uint32& priorityClass)
{
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(id));
    if (nice == -1 && errno != 0)
    {
        return errno;
    }
    priorityClass = internal::classOfNice(nice);
    return 0;
}

// The numeric entries of a /proc folder in its order; 0 or the errno value of opendir.
int listIdsOfFolder(const char* folder, std::vector<uint32>& ids, size_t maxCount, bool skipZombies)
{
    DIR* stream = ::opendir(folder);
    if (stream == nullptr)
    {
        return errno;
    }
    while (ids.size() < maxCount)
    {
        const struct dirent* entry = ::readdir(stream);
        if (entry == nullptr)
        {
            break;
        }
        uint32 id = 0;
        if (internal::parseProcId(entry->d_name, id) && (!skipZombies || isListedProcess(id)))
        {
            ids.push_back(id);
        }
    }
    ::closedir(stream);
    return 0;
}

// Adds the executable file mappings of /proc/<id>/maps to modules, read in chunks so that a process
// with many mappings costs no large buffer; stops once modules holds maxModules paths.
void readModules(uint32 id, const std::string& executable, std::vector<std::string>& modules, size_t maxModules)
{
    if (modules.size() >= maxModules)
    {
        return;
    }
    const int fd = internal::retryOnInterrupt(::open, ProcPath(id, "maps").text, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        return;
    }
    internal::collectModules(
        [fd](char* buffer, size_t capacity) {
            return static_cast<long>(internal::retryOnInterrupt(::read, fd, buffer, capacity));
        },
        executable, modules, maxModules, MAPS_CHUNK, MAPS_LINE_LIMIT);
    ::close(fd);
}
} // namespace

bool listProcessIds(std::vector<uint32>& ids, size_t maxCount)
{
    ids.clear();
    return internal::succeedOrSetLastError(listIdsOfFolder("/proc", ids, maxCount, true));
}

bool canOpenProcess(uint32 id)
{
    if (!internal::succeedOrSetLastError(guardProcess(id)))
    {
        return false;
    }
    std::string target;
    return internal::succeedOrSetLastError(readExeLink(id, target));
}

bool readProcess(uint32 id, ProcessRecord& record, size_t maxModules)
{
    record.imageName.clear();
    record.executablePath.clear();
    record.memory = MemoryCounters();
    record.priorityClass = 0;
    record.modulePaths.clear();

    internal::ProcessStatus status;
    if (!internal::succeedOrSetLastError(guardProcess(id, status)))
    {
        return false;
    }
    std::string link;
    if (!internal::succeedOrSetLastError(readExeLink(id, link)))
    {
        return false;
    }
    const std::string executable = internal::withoutDeletedMark(link);
    const size_t slash = executable.rfind('/');
    record.imageName = slash == std::string::npos ? executable : executable.substr(slash + 1);
    record.executablePath = fs::toLibraryPath(executable);
    if (status.hasMemory)
    {
        record.memory.workingSet = status.vmRss;
        record.memory.peakWorkingSet = status.vmHwm;
        // Both come from the kernel's page counts; a sum past 64 bits is not a real one.
        record.memory.pageFileUsage =
            status.vmData <= UINT64_MAX - status.vmStk ? status.vmData + status.vmStk : UINT64_MAX;
        record.memory.peakPageFileUsage = status.vmPeak;
    }
    uint32 priorityClass = 0;
    if (readPriorityClass(id, priorityClass) == 0)
    {
        record.priorityClass = priorityClass;
    }
    if (maxModules > 0)
    {
        record.modulePaths.push_back(record.executablePath);
        readModules(id, executable, record.modulePaths, maxModules);
    }
    return true;
}

uint32 getPriorityClass(uint32 id)
{
    uint32 priorityClass = 0;
    if (!internal::succeedOrSetLastError(guardProcess(id)) ||
        !internal::succeedOrSetLastError(readPriorityClass(id, priorityClass)))
    {
        return 0;
    }
    return priorityClass;
}

bool setPriorityClass(uint32 id, uint32 priorityClass)
{
    // A started child that runs keeps its id while the registry's lock is held: hold it throughout,
    // so the nice values cannot land on another process that took the id.
    std::unique_lock<std::mutex> children = internal::lockChildren();
    const internal::ChildState state = internal::childStateLocked(id);
    if (state == internal::ChildState::Ended)
    {
        return internal::succeedOrSetLastError(ESRCH);
    }
    if (state == internal::ChildState::NotRegistered)
    {
        children.unlock();
    }
    internal::ProcessStatus status;
    if (!internal::succeedOrSetLastError(guardStatus(id, status)))
    {
        return false;
    }
    int nice = 0;
    if (!internal::niceOfClass(priorityClass, nice))
    {
        setLastError(EINVAL);
        return false;
    }
    std::vector<uint32> threadIds;
    if (!internal::succeedOrSetLastError(listIdsOfFolder(ProcPath(id, "task").text, threadIds, SIZE_MAX, false)))
    {
        return false;
    }
    // A thread that refuses (raising without privilege) is skipped; the main thread decides.
    int mainError = ESRCH;
    for (uint32 threadId : threadIds)
    {
        const int error = ::setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0 ? 0 : errno;
        if (threadId == id)
        {
            mainError = error;
        }
    }
    return internal::succeedOrSetLastError(mainError);
}

bool getProcessThreadIds(uint32 id, std::vector<uint32>& threadIds)
{
    threadIds.clear();
    if (guardProcess(id) == 0)
    {
        // A process that ends meanwhile has no threads left to list.
        listIdsOfFolder(ProcPath(id, "task").text, threadIds, SIZE_MAX, false);
    }
    return true;
}

std::vector<std::string> getOwnArguments()
{
    std::string text;
    if (internal::readSmallFile("/proc/self/cmdline", CMDLINE_LIMIT, text) != 0)
    {
        return std::vector<std::string>();
    }
    return splitArgumentBlock(text.data(), text.size());
}
} // namespace process
} // namespace platform
} // namespace QELLIB
