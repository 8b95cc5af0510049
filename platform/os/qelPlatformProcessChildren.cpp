// The registry of started children, exit codes, ending processes and waiting for them.
#include "qelPlatformProcess.h"

#include "internal/qelPlatformChildRegistry.h"
#include "internal/qelPlatformDescriptors.h"
#include "internal/qelPlatformErrors.h"
#include "internal/qelPlatformProcParsers.h"
#include "internal/qelPlatformRetry.h"
#include "internal/qelPlatformSmallFile.h"
#include "internal/qelPlatformWaits.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace internal
{
namespace
{
constexpr uint32 WAIT_OBJECT_0 = 0;
constexpr uint32 WAIT_TIMEOUT = 258;
constexpr uint32 WAIT_FAILED = 0xFFFFFFFFu;
constexpr uint32 INFINITE = 0xFFFFFFFFu;

// Ended children whose status is kept; older ones are forgotten (their codes become unknown).
constexpr size_t MAX_FINISHED = 4096;
// The poll period where the kernel has no pidfd.
constexpr long PROC_POLL_MS = 10;

struct Child
{
    int pidfd = -1;
    bool reaped = false; // status holds the wait status
    bool lost = false;   // the kernel reaped it (SIGCHLD ignored): no status
    bool killed = false; // killProcess sent it SIGKILL
    int status = 0;
    uint64 serial = 0; // tells a re-registered id from the entry a finished record names
};

class ChildRegistry
{
public:
    std::mutex mutex;
    std::unordered_map<uint32, Child> children;
    std::vector<uint32> running;                    // registered and not yet reaped
    std::deque<std::pair<uint32, uint64>> finished; // id and serial, oldest first
    uint64 nextSerial = 1;

    // Reaps every running child that ended; the caller holds mutex.
    void reapLocked()
    {
        size_t kept = 0;
        for (size_t i = 0; i < running.size(); ++i)
        {
            const uint32 id = running[i];
            auto found = children.find(id);
            if (found == children.end())
            {
                continue;
            }
            Child& child = found->second;
            int status = 0;
            pid_t done = retryOnInterrupt(::waitpid, static_cast<pid_t>(id), &status, WNOHANG);
            if (done == 0)
            {
                running[kept++] = id;
                continue;
            }
            if (done == static_cast<pid_t>(id))
            {
                child.reaped = true;
                child.status = status;
            }
            else
            {
                child.lost = true; // ECHILD: reaped by the kernel, the code is gone
            }
            if (child.pidfd >= 0)
            {
                closeDescriptor(child.pidfd);
                child.pidfd = -1;
            }
            finished.emplace_back(id, child.serial);
        }
        running.resize(kept);
        while (finished.size() > MAX_FINISHED)
        {
            auto oldest = finished.front();
            finished.pop_front();
            auto found = children.find(oldest.first);
            if (found != children.end() && found->second.serial == oldest.second)
            {
                children.erase(found);
            }
        }
    }

    // The entry of a child not reaped yet, or null; the caller holds mutex.
    Child* runningChild(uint32 id)
    {
        auto found = children.find(id);
        if (found == children.end() || found->second.reaped || found->second.lost)
        {
            return nullptr;
        }
        return &found->second;
    }
};

// Never destroyed: children may still be reaped while the program ends.
ChildRegistry& registry()
{
    static ChildRegistry* const instance = new ChildRegistry;
    return *instance;
}

// 0, or EINVAL for an id outside 1..INT32_MAX, ESRCH for one that names no live process.
int guardId(uint32 id)
{
    if (id == 0 || id > static_cast<uint32>(INT32_MAX))
    {
        return EINVAL;
    }
    return process::isProcessId(id) ? 0 : ESRCH;
}

// A thread-group leader that has ended but was not waited for yet.
bool isZombieProcess(uint32 id)
{
    std::string text;
    if (readSmallFile(("/proc/" + std::to_string(id) + "/status").c_str(), 1 << 16, text) != 0)
    {
        return false;
    }
    ProcessStatus status;
    return parseProcessStatus(text.data(), text.size(), status) && status.hasTgid && status.tgid == id &&
           status.state == 'Z';
}

int sendThroughDescriptor(int pidfd, int signal)
{
#ifdef SYS_pidfd_send_signal
    return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0 ? 0 : errno;
#else
    (void)pidfd;
    (void)signal;
    return ENOSYS;
#endif
}

uint32 exitCodeOf(const Child& child)
{
    if (WIFEXITED(child.status))
    {
        return static_cast<uint32>(WEXITSTATUS(child.status));
    }
    const int signal = WIFSIGNALED(child.status) ? WTERMSIG(child.status) : 0;
    if (child.killed && signal == SIGKILL)
    {
        return 255; // TerminateProcess(255)
    }
    return 128 + static_cast<uint32>(signal);
}

// Milliseconds left until deadline on the monotonic clock, at most INT_MAX; 0 once it passed.
int millisecondsLeft(const struct timespec& deadline)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long left = (static_cast<long long>(deadline.tv_sec) - now.tv_sec) * 1000LL +
                           (static_cast<long long>(deadline.tv_nsec) - now.tv_nsec + 999999LL) / 1000000LL;
    if (left <= 0)
    {
        return 0;
    }
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// Waits until pidfd reports the end: 0 with ended set (false at the time-out), or the poll's error.
int waitOnDescriptor(int pidfd, uint32 timeoutMs, bool& ended)
{
    ended = false;
    const struct timespec deadline = deadlineAfter(timeoutMs == INFINITE ? 0 : timeoutMs);
    for (;;)
    {
        const int slice = timeoutMs == INFINITE ? -1 : millisecondsLeft(deadline);
        struct pollfd entry = {pidfd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, slice);
        if (ready > 0)
        {
            ended = true;
            return 0;
        }
        if (ready < 0 && errno != EINTR)
        {
            return errno;
        }
        if (ready == 0 && slice == 0)
        {
            return 0;
        }
        // An interruption, or a slice of a very long time-out: go on with what is left.
    }
}

// Without pidfds: the guard read every 10 ms until the process is gone or the time is up.
bool waitByPolling(uint32 id, uint32 timeoutMs)
{
    const struct timespec deadline = deadlineAfter(timeoutMs == INFINITE ? 0 : timeoutMs);
    for (;;)
    {
        if (!process::isProcessId(id))
        {
            return true;
        }
        long pause = PROC_POLL_MS;
        if (timeoutMs != INFINITE)
        {
            const int left = millisecondsLeft(deadline);
            if (left == 0)
            {
                return false;
            }
            pause = left < pause ? left : pause;
        }
        struct timespec step = {0, pause * 1000000L};
        struct timespec rest;
        while (::nanosleep(&step, &rest) != 0 && errno == EINTR)
        {
            step = rest;
        }
    }
}
} // namespace

int openProcessDescriptor(uint32 id)
{
#ifdef SYS_pidfd_open
    // pidfd_open's descriptors are close-on-exec already.
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(id), 0));
#else
    (void)id;
    errno = ENOSYS;
    return -1;
#endif
}

void registerChild(uint32 id)
{
    const int pidfd = openProcessDescriptor(id);
    ChildRegistry& children = registry();
    std::lock_guard<std::mutex> guard(children.mutex);
    Child& child = children.children[id];
    if (child.pidfd >= 0)
    {
        closeDescriptor(child.pidfd); // an id reused after its old status was kept
    }
    const bool wasRunning = !child.reaped && !child.lost && child.serial != 0;
    child = Child();
    child.pidfd = pidfd;
    child.serial = children.nextSerial++;
    if (!wasRunning)
    {
        children.running.push_back(id);
    }
}

void reapChildren()
{
    ChildRegistry& children = registry();
    std::lock_guard<std::mutex> guard(children.mutex);
    children.reapLocked();
}
} // namespace internal

namespace process
{
ExitState getExitState(uint32 id, uint32& code)
{
    internal::ChildRegistry& children = internal::registry();
    internal::reapChildren();
    if (isProcessId(id))
    {
        // A status kept for this id belonged to an earlier process that held it.
        std::lock_guard<std::mutex> guard(children.mutex);
        auto found = children.children.find(id);
        if (found != children.children.end() && (found->second.reaped || found->second.lost))
        {
            children.children.erase(found);
        }
        return ExitState::StillRunning;
    }
    std::lock_guard<std::mutex> guard(children.mutex);
    children.reapLocked(); // it may have ended since the first look
    auto found = children.children.find(id);
    if (found == children.children.end() || !found->second.reaped)
    {
        return ExitState::Unknown;
    }
    code = internal::exitCodeOf(found->second);
    return ExitState::Exited;
}

bool killProcess(uint32 id)
{
    internal::reapChildren();
    if (!internal::succeedOrSetLastError(internal::guardId(id)))
    {
        return false;
    }
    internal::ChildRegistry& children = internal::registry();
    {
        // A child not reaped yet keeps its id: no other process can hold it meanwhile.
        std::lock_guard<std::mutex> guard(children.mutex);
        internal::Child* child = children.runningChild(id);
        if (child != nullptr)
        {
            child->killed = true;
            int error = child->pidfd >= 0 ? internal::sendThroughDescriptor(child->pidfd, SIGKILL)
                                          : (::kill(static_cast<pid_t>(id), SIGKILL) == 0 ? 0 : errno);
            if (error != 0)
            {
                child->killed = false;
            }
            return internal::succeedOrSetLastError(error);
        }
    }
    const int pidfd = internal::openProcessDescriptor(id);
    if (pidfd < 0)
    {
        // EPERM: a sandbox that filters the call (pidfd_open itself checks no permission).
        if (errno != ENOSYS && errno != EPERM)
        {
            return internal::succeedOrSetLastError(errno == EINVAL ? ESRCH : errno);
        }
        // No pidfds: the guard above is as close as the check can come.
        return internal::succeedOrSetLastError(::kill(static_cast<pid_t>(id), SIGKILL) == 0 ? 0 : errno);
    }
    // The descriptor pins the process; check that it is still the one the guard accepted.
    int error = internal::guardId(id);
    if (error == 0)
    {
        error = internal::sendThroughDescriptor(pidfd, SIGKILL);
    }
    internal::closeDescriptor(pidfd);
    return internal::succeedOrSetLastError(error);
}

bool postCloseToThread(uint32 id, uint32 threadId)
{
    internal::reapChildren();
    if (!internal::succeedOrSetLastError(internal::guardId(id)))
    {
        return false;
    }
    if (threadId == 0 || threadId > static_cast<uint32>(INT32_MAX))
    {
        return internal::succeedOrSetLastError(EINVAL);
    }
    const long sent = ::syscall(SYS_tgkill, static_cast<pid_t>(id), static_cast<pid_t>(threadId), SIGTERM);
    return internal::succeedOrSetLastError(sent == 0 ? 0 : errno);
}

uint32 waitForProcess(uint32 id, uint32 timeoutMs)
{
    internal::reapChildren();
    if (id == 0 || id > static_cast<uint32>(INT32_MAX))
    {
        setLastError(EINVAL);
        return internal::WAIT_FAILED;
    }
    internal::ChildRegistry& children = internal::registry();
    if (!isProcessId(id))
    {
        bool registered;
        {
            std::lock_guard<std::mutex> guard(children.mutex);
            registered = children.children.count(id) != 0;
        }
        if (registered || internal::isZombieProcess(id))
        {
            return internal::WAIT_OBJECT_0;
        }
        setLastError(ESRCH);
        return internal::WAIT_FAILED;
    }
    int pidfd = -1;
    bool known = false; // a registered child: its id cannot move to another process
    {
        std::lock_guard<std::mutex> guard(children.mutex);
        internal::Child* child = children.runningChild(id);
        if (child != nullptr)
        {
            known = true;
            if (child->pidfd >= 0)
            {
                pidfd = ::fcntl(child->pidfd, F_DUPFD_CLOEXEC, 0);
            }
        }
    }
    if (pidfd < 0 && !known)
    {
        pidfd = internal::openProcessDescriptor(id);
        if (pidfd < 0 && errno == ESRCH)
        {
            return internal::WAIT_OBJECT_0; // ended between the two looks
        }
        if (pidfd >= 0 && !isProcessId(id))
        {
            internal::closeDescriptor(pidfd);
            return internal::WAIT_OBJECT_0;
        }
    }
    bool ended = false;
    if (pidfd >= 0)
    {
        const int error = internal::waitOnDescriptor(pidfd, timeoutMs, ended);
        internal::closeDescriptor(pidfd);
        if (error != 0)
        {
            setLastError(static_cast<uint32>(error));
            return internal::WAIT_FAILED;
        }
    }
    else
    {
        ended = internal::waitByPolling(id, timeoutMs);
    }
    return ended ? internal::WAIT_OBJECT_0 : internal::WAIT_TIMEOUT;
}
} // namespace process
} // namespace platform
} // namespace QELLIB
