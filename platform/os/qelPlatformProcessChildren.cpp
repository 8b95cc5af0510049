// The registry of started children, the watcher that reaps them as they end, exit codes, ending
// processes and waiting for them.
#include "qelPlatformProcess.h"
#include "qelPlatformSync.h"
#include "qelPlatformThread.h"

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
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/epoll.h>
#include <sys/eventfd.h>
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
using sync::INFINITE;

// Ended children whose status is kept; older ones are forgotten (their codes become unknown) unless
// a process object still holds their id.
constexpr size_t MAX_FINISHED = 4096;
// The poll period of waits where the kernel has no pidfd.
constexpr long PROC_POLL_MS = 10;
// The watcher's pass over children it has no pidfd for.
constexpr int UNWATCHED_PASS_MS = 100;
// How long a watcher with nothing to reap waits before it looks whether it is still needed.
constexpr int QUIET_PERIOD_MS = 1000;
constexpr int WATCH_BATCH = 64;
// The epoll key of the wake descriptor; children are keyed by their id (never 0).
constexpr uint64 WAKE_KEY = 0;
// waitid's id type for a pidfd (reaps exactly the process the descriptor names).
constexpr int ID_TYPE_PIDFD = 3;

struct Child
{
    int pidfd = -1;
    bool polled = false; // the watcher has no pidfd of it in its set: found by a periodic pass
    bool reaped = false; // status holds the wait status
    bool lost = false;   // reaped by the kernel (SIGCHLD ignored) or by someone else: no status
    bool killed = false; // killProcess sent it SIGKILL
    int status = 0;
    uint64 serial = 0; // tells a re-registered id from the entry a finished record names
};

void* watchChildren(void* argument);

class ChildRegistry
{
public:
    std::mutex mutex;
    std::unordered_map<uint32, Child> children;
    std::vector<uint32> running;                    // registered and not yet reaped
    std::deque<std::pair<uint32, uint64>> finished; // id and serial, oldest first
    std::unordered_map<uint32, uint32> objects;     // open process objects by id
    uint64 nextSerial = 1;
    size_t polledCount = 0; // running children with polled set
    int epollFd = -1;
    int wakeFd = -1;
    bool watching = false;      // a watcher thread runs
    bool pidfdWaitWorks = true; // waitid on a pidfd (older kernels: EINVAL)

    // Wakes the watcher so that it reads the registry again; the caller holds mutex.
    void wakeLocked()
    {
        if (wakeFd >= 0)
        {
            const uint64 one = 1;
            (void)!::write(wakeFd, &one, sizeof one);
        }
    }

    // Starts the watcher when none runs; without one (no descriptors, no thread) every call into
    // the service still reaps. The caller holds mutex.
    void startWatcherLocked()
    {
        if (watching)
        {
            return;
        }
        if (epollFd < 0)
        {
            epollFd = ::epoll_create1(EPOLL_CLOEXEC);
            wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            struct epoll_event event;
            std::memset(&event, 0, sizeof event);
            event.events = EPOLLIN;
            event.data.u64 = WAKE_KEY;
            if (epollFd < 0 || wakeFd < 0 || ::epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &event) != 0)
            {
                closeWatchDescriptors();
                return;
            }
        }
        // The watcher takes no signal: the program's handlers run in its own threads.
        sigset_t all;
        sigset_t previous;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
        pthread_attr_t attributes;
        pthread_t thread;
        bool started = false;
        if (pthread_attr_init(&attributes) == 0)
        {
            pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
            started = pthread_create(&thread, &attributes, watchChildren, this) == 0;
            pthread_attr_destroy(&attributes);
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        if (started)
        {
            pthread_setname_np(thread, "qelChildReaper");
            watching = true;
        }
    }

    void closeWatchDescriptors()
    {
        if (epollFd >= 0)
        {
            ::close(epollFd);
        }
        if (wakeFd >= 0)
        {
            ::close(wakeFd);
        }
        epollFd = -1;
        wakeFd = -1;
    }

    // Hands a running child to the watcher: its pidfd in the set, else the periodic pass.
    void watchLocked(uint32 id, Child& child)
    {
        child.polled = true;
        if (child.pidfd >= 0 && epollFd >= 0)
        {
            struct epoll_event event;
            std::memset(&event, 0, sizeof event);
            event.events = EPOLLIN;
            event.data.u64 = id;
            child.polled = ::epoll_ctl(epollFd, EPOLL_CTL_ADD, child.pidfd, &event) != 0;
        }
        if (child.polled)
        {
            ++polledCount;
            wakeLocked(); // the watcher may sleep without a period
        }
    }

    // Drops a child's descriptor and its place in the watcher's set.
    void unwatchLocked(Child& child)
    {
        if (child.polled)
        {
            child.polled = false;
            --polledCount;
        }
        if (child.pidfd >= 0)
        {
            // Explicitly: a duplicate held by a wait would keep the set's entry alive.
            if (epollFd >= 0)
            {
                ::epoll_ctl(epollFd, EPOLL_CTL_DEL, child.pidfd, nullptr);
            }
            closeDescriptor(child.pidfd);
            child.pidfd = -1;
        }
    }

    // Reaps child when it has ended (that process only, no waiting): true once its status (or its
    // loss) is recorded. The caller holds mutex and removes the id from running.
    bool tryReapLocked(uint32 id, Child& child)
    {
        // A forced end cannot act between a reap and the record of its status.
        thread::ForcedEndHeldOff heldOff;
        int status = 0;
        bool known = false;
        bool lost = false;
        if (child.pidfd >= 0 && pidfdWaitWorks)
        {
            siginfo_t info;
            std::memset(&info, 0, sizeof info);
            if (retryOnInterrupt(::waitid, static_cast<idtype_t>(ID_TYPE_PIDFD), static_cast<id_t>(child.pidfd), &info,
                                 WEXITED | WNOHANG) == 0)
            {
                if (info.si_pid == 0)
                {
                    return false;
                }
                known = true;
                status = info.si_code == CLD_EXITED ? W_EXITCODE(info.si_status & 0xFF, 0) : (info.si_status & 0x7F);
            }
            else if (errno == EINVAL)
            {
                pidfdWaitWorks = false;
            }
            else
            {
                lost = true; // ECHILD: reaped by the kernel or by someone else, the code is gone
            }
        }
        if (!known && !lost)
        {
            // The child is not reaped yet, so its id still names it.
            const pid_t done = retryOnInterrupt(::waitpid, static_cast<pid_t>(id), &status, WNOHANG);
            if (done == 0)
            {
                return false;
            }
            known = done == static_cast<pid_t>(id);
            lost = !known;
        }
        child.reaped = known;
        child.lost = lost;
        child.status = status;
        unwatchLocked(child);
        finished.emplace_back(id, child.serial);
        forgetOldLocked();
        return true;
    }

    // Keeps at most MAX_FINISHED statuses, but never one whose id a process object holds.
    void forgetOldLocked()
    {
        while (finished.size() > MAX_FINISHED)
        {
            const std::pair<uint32, uint64> oldest = finished.front();
            finished.pop_front();
            auto found = children.find(oldest.first);
            if (found == children.end() || found->second.serial != oldest.second)
            {
                continue;
            }
            // A held one goes with its last hold.
            if (objects.count(oldest.first) == 0)
            {
                children.erase(found);
            }
        }
    }

    // Reaps every running child that ended; the caller holds mutex.
    void reapLocked()
    {
        size_t kept = 0;
        for (size_t i = 0; i < running.size(); ++i)
        {
            const uint32 id = running[i];
            auto found = children.find(id);
            if (found == children.end() || found->second.reaped || found->second.lost)
            {
                continue;
            }
            if (!tryReapLocked(id, found->second))
            {
                running[kept++] = id;
            }
        }
        running.resize(kept);
    }

    // Reaps one id when it is a running child that ended; the caller holds mutex.
    void reapOneLocked(uint32 id)
    {
        auto found = children.find(id);
        if (found != children.end() && !found->second.reaped && !found->second.lost && tryReapLocked(id, found->second))
        {
            for (size_t i = 0; i < running.size(); ++i)
            {
                if (running[i] == id)
                {
                    running[i] = running.back();
                    running.pop_back();
                    break;
                }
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

    // In a child made by fork: the registry's children are the parent's, its descriptors (the
    // watcher's set included) are shared with the parent, and no watcher thread was copied.
    void forgetAfterFork()
    {
        for (auto& entry : children)
        {
            if (entry.second.pidfd >= 0)
            {
                ::close(entry.second.pidfd);
            }
        }
        children.clear();
        running.clear();
        finished.clear();
        polledCount = 0;
        closeWatchDescriptors();
        watching = false;
    }
};

ChildRegistry* gRegistry = nullptr;

// fork: the registry's lock is taken around it, so the new process never inherits it locked by a
// thread that does not exist there.
void lockBeforeFork()
{
    gRegistry->mutex.lock();
}

void unlockInParent()
{
    gRegistry->mutex.unlock();
}

void resetInChild()
{
    gRegistry->forgetAfterFork();
    gRegistry->mutex.unlock();
}

ChildRegistry* makeRegistry()
{
    gRegistry = new ChildRegistry;
    pthread_atfork(lockBeforeFork, unlockInParent, resetInChild);
    return gRegistry;
}

// Never destroyed: the watcher and late callers may use it while the program ends.
ChildRegistry& registry()
{
    static ChildRegistry* const instance = makeRegistry();
    return *instance;
}

// True when no other thread of the program is left (a main thread that called pthread_exit stays
// listed, as a zombie, until the whole program ends).
bool isLastThread()
{
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
    {
        return false;
    }
    int live = 0;
    std::string text;
    while (const struct dirent* entry = ::readdir(tasks))
    {
        if (entry->d_name[0] == '.')
        {
            continue;
        }
        ProcessStatus status;
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/status";
        if (readSmallFile(path.c_str(), 1 << 16, text) == 0 && parseProcessStatus(text.data(), text.size(), status) &&
            (status.state == 'Z' || status.state == 'X'))
        {
            continue;
        }
        if (++live > 1)
        {
            break;
        }
    }
    ::closedir(tasks);
    return live == 1;
}

// The watcher: reaps each child whose pidfd reports its end, and the children it has no pidfd for
// every UNWATCHED_PASS_MS. It ends after a quiet period with no child running (the next child
// starts another), and when it is the last thread, so it never keeps the program alive. It touches
// only the registry.
void* watchChildren(void* argument)
{
    ChildRegistry& registry = *static_cast<ChildRegistry*>(argument);
    int epollFd;
    {
        std::lock_guard<std::mutex> guard(registry.mutex);
        epollFd = registry.epollFd;
    }
    struct epoll_event events[WATCH_BATCH];
    int timeout = UNWATCHED_PASS_MS;
    for (;;)
    {
        const int count = ::epoll_wait(epollFd, events, WATCH_BATCH, timeout);
        std::lock_guard<std::mutex> guard(registry.mutex);
        for (int i = 0; i < count; ++i)
        {
            if (events[i].data.u64 == WAKE_KEY)
            {
                uint64 value;
                (void)!::read(registry.wakeFd, &value, sizeof value);
            }
            else
            {
                registry.reapOneLocked(static_cast<uint32>(events[i].data.u64));
            }
        }
        if (registry.polledCount > 0)
        {
            registry.reapLocked();
        }
        // Idle for a whole period (no churn of threads when children come one after another).
        if (count == 0 && (registry.running.empty() || isLastThread()))
        {
            registry.watching = false;
            return nullptr;
        }
        timeout = registry.polledCount > 0 ? UNWATCHED_PASS_MS : QUIET_PERIOD_MS;
    }
}

// /proc alone, no registry: true when id is a live thread-group leader.
bool isLiveLeader(uint32 id)
{
    std::string text;
    if (readSmallFile(("/proc/" + std::to_string(id) + "/status").c_str(), 1 << 16, text) != 0)
    {
        return false;
    }
    ProcessStatus status;
    return parseProcessStatus(text.data(), text.size(), status) && status.hasTgid && status.tgid == id &&
           status.state != 0 && status.state != 'Z' && status.state != 'X';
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

// Without a pidfd: asks ended() every 10 ms until it holds or the time is up.
template <class Ended>
bool waitByPolling(uint32 timeoutMs, Ended ended)
{
    const struct timespec deadline = deadlineAfter(timeoutMs == INFINITE ? 0 : timeoutMs);
    for (;;)
    {
        if (ended())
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
    const bool wasRunning = !child.reaped && !child.lost && child.serial != 0;
    children.unwatchLocked(child); // an id reused after its old status was kept
    child = Child();
    child.pidfd = pidfd;
    child.serial = children.nextSerial++;
    if (!wasRunning)
    {
        children.running.push_back(id);
    }
    children.startWatcherLocked();
    children.watchLocked(id, child);
}

void reapChildren()
{
    ChildRegistry& children = registry();
    std::lock_guard<std::mutex> guard(children.mutex);
    children.reapLocked();
}

std::unique_lock<std::mutex> lockChildren()
{
    return std::unique_lock<std::mutex>(registry().mutex);
}

ChildState childStateLocked(uint32 id)
{
    ChildRegistry& children = registry();
    auto found = children.children.find(id);
    if (found == children.children.end())
    {
        return ChildState::NotRegistered;
    }
    if (!found->second.reaped && !found->second.lost)
    {
        children.reapOneLocked(id);
    }
    if (!found->second.reaped && !found->second.lost)
    {
        return ChildState::Running;
    }
    // Our child is reaped, so a live process under its id is another one: with no object naming
    // the child, the id is that process's.
    if (children.objects.count(id) == 0 && isLiveLeader(id))
    {
        children.children.erase(found);
        return ChildState::NotRegistered;
    }
    return ChildState::Ended;
}

bool isEndedChild(uint32 id)
{
    std::unique_lock<std::mutex> guard = lockChildren();
    return childStateLocked(id) == ChildState::Ended;
}
} // namespace internal

namespace process
{
void holdExitState(uint32 id)
{
    if (id == 0)
    {
        return;
    }
    internal::ChildRegistry& children = internal::registry();
    std::lock_guard<std::mutex> guard(children.mutex);
    auto held = children.objects.find(id);
    if (held != children.objects.end())
    {
        ++held->second;
        return;
    }
    // A first hold on an id another process took names that process, not our ended child.
    internal::childStateLocked(id);
    children.objects[id] = 1;
}

void releaseExitState(uint32 id)
{
    if (id == 0)
    {
        return;
    }
    internal::ChildRegistry& children = internal::registry();
    std::lock_guard<std::mutex> guard(children.mutex);
    auto object = children.objects.find(id);
    if (object == children.objects.end() || --object->second != 0)
    {
        return;
    }
    children.objects.erase(object);
    // The last object naming an ended child is gone: the id is the system's again. A running one
    // stays registered, to be reaped.
    children.reapOneLocked(id);
    auto found = children.children.find(id);
    if (found != children.children.end() && (found->second.reaped || found->second.lost))
    {
        children.children.erase(found);
    }
}

ExitState getExitState(uint32 id, uint32& code)
{
    std::unique_lock<std::mutex> guard = internal::lockChildren();
    switch (internal::childStateLocked(id))
    {
    case internal::ChildState::Running:
        return ExitState::StillRunning;
    case internal::ChildState::Ended:
    {
        // Our child's, even when another process holds the id by now.
        const internal::Child& child = internal::registry().children[id];
        if (!child.reaped)
        {
            return ExitState::Unknown;
        }
        code = internal::exitCodeOf(child);
        return ExitState::Exited;
    }
    case internal::ChildState::NotRegistered:
        break;
    }
    guard.unlock();
    return isProcessId(id) ? ExitState::StillRunning : ExitState::Unknown;
}

bool killProcess(uint32 id)
{
    if (id == 0 || id > static_cast<uint32>(INT32_MAX))
    {
        return internal::succeedOrSetLastError(EINVAL);
    }
    {
        std::unique_lock<std::mutex> guard = internal::lockChildren();
        switch (internal::childStateLocked(id))
        {
        case internal::ChildState::Ended:
            return internal::succeedOrSetLastError(ESRCH);
        case internal::ChildState::Running:
        {
            // Not reaped while the lock is held: no other process can hold the id meanwhile.
            internal::Child* child = internal::registry().runningChild(id);
            child->killed = true;
            const int error = child->pidfd >= 0 ? internal::sendThroughDescriptor(child->pidfd, SIGKILL)
                                                : (::kill(static_cast<pid_t>(id), SIGKILL) == 0 ? 0 : errno);
            if (error != 0)
            {
                child->killed = false;
            }
            return internal::succeedOrSetLastError(error);
        }
        case internal::ChildState::NotRegistered:
            break;
        }
    }
    if (!internal::succeedOrSetLastError(internal::guardId(id)))
    {
        return false;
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
    if (id == 0 || id > static_cast<uint32>(INT32_MAX))
    {
        return internal::succeedOrSetLastError(EINVAL);
    }
    std::unique_lock<std::mutex> guard = internal::lockChildren();
    const internal::ChildState state = internal::childStateLocked(id);
    if (state == internal::ChildState::Ended)
    {
        return internal::succeedOrSetLastError(ESRCH);
    }
    if (state == internal::ChildState::NotRegistered)
    {
        guard.unlock();
        if (!internal::succeedOrSetLastError(internal::guardId(id)))
        {
            return false;
        }
    }
    // A running child stays unreaped while the lock is held, so the id is still its own.
    if (threadId == 0 || threadId > static_cast<uint32>(INT32_MAX))
    {
        return internal::succeedOrSetLastError(EINVAL);
    }
    const long sent = ::syscall(SYS_tgkill, static_cast<pid_t>(id), static_cast<pid_t>(threadId), SIGTERM);
    return internal::succeedOrSetLastError(sent == 0 ? 0 : errno);
}

uint32 waitForProcess(uint32 id, uint32 timeoutMs)
{
    if (id == 0 || id > static_cast<uint32>(INT32_MAX))
    {
        setLastError(EINVAL);
        return sync::WAIT_FAILED;
    }
    int pidfd = -1;
    bool child = false; // a running registered child: its end is read from the registry
    {
        std::unique_lock<std::mutex> guard = internal::lockChildren();
        switch (internal::childStateLocked(id))
        {
        case internal::ChildState::Ended:
            return sync::WAIT_OBJECT_0;
        case internal::ChildState::Running:
        {
            child = true;
            const internal::Child* entry = internal::registry().runningChild(id);
            if (entry->pidfd >= 0)
            {
                pidfd = ::fcntl(entry->pidfd, F_DUPFD_CLOEXEC, 0);
            }
            break;
        }
        case internal::ChildState::NotRegistered:
            break;
        }
    }
    if (!child)
    {
        if (!isProcessId(id))
        {
            if (internal::isZombieProcess(id))
            {
                return sync::WAIT_OBJECT_0;
            }
            setLastError(ESRCH);
            return sync::WAIT_FAILED;
        }
        pidfd = internal::openProcessDescriptor(id);
        if (pidfd < 0 && errno == ESRCH)
        {
            return sync::WAIT_OBJECT_0; // ended between the two looks
        }
        if (pidfd >= 0 && !isProcessId(id))
        {
            internal::closeDescriptor(pidfd);
            return sync::WAIT_OBJECT_0;
        }
    }
    bool ended = false;
    if (pidfd >= 0)
    {
        // The pidfd names the process itself: reaping by the watcher makes it readable too.
        const int error = internal::waitOnDescriptor(pidfd, timeoutMs, ended);
        internal::closeDescriptor(pidfd);
        if (error != 0)
        {
            setLastError(static_cast<uint32>(error));
            return sync::WAIT_FAILED;
        }
    }
    else if (child)
    {
        // The registry, not /proc: once reaped, the id may name another process.
        ended = internal::waitByPolling(timeoutMs, [id] { return internal::isEndedChild(id); });
    }
    else
    {
        ended = internal::waitByPolling(timeoutMs, [id] { return !isProcessId(id); });
    }
    return ended ? sync::WAIT_OBJECT_0 : sync::WAIT_TIMEOUT;
}
} // namespace process
} // namespace platform
} // namespace QELLIB
