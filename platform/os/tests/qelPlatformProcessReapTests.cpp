// Started children are reaped as they end, without a further call, and an ended child's id is
// answered from the registry even once another process holds it.
#include "qelPlatform.h"
#include "qelPlatformProcess.h"
#include "qelTestChild.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sched.h>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace QELLIB;
namespace process = QELLIB::platform::process;
using process::ExitState;
using process::StandardStreams;
using process::StartOptions;

namespace
{
constexpr uint32 WAIT_OBJECT_0 = 0;
// Generous: a loaded machine running the sanitizer build may be slow to run the watcher.
constexpr int REAP_BOUND_MS = 30000;

bool readText(const std::string& path, std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        return false;
    }
    text.clear();
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    {
        text.append(buffer, got);
    }
    std::fclose(file);
    return true;
}

// The ids of this program's children, zombies included, read from /proc without the library.
std::set<uint32> ownChildren()
{
    std::set<uint32> children;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
    {
        return children;
    }
    while (const dirent* entry = ::readdir(tasks))
    {
        std::string list;
        if (entry->d_name[0] == '.' || !readText(std::string("/proc/self/task/") + entry->d_name + "/children", list))
        {
            continue;
        }
        size_t begin = 0;
        while ((begin = list.find_first_not_of(' ', begin)) != std::string::npos)
        {
            const size_t end = list.find(' ', begin);
            children.insert(static_cast<uint32>(std::stoul(list.substr(begin, end - begin))));
            begin = end;
        }
    }
    ::closedir(tasks);
    return children;
}

// Waits, reading /proc only, until none of ids is a child of this program; the ids still there.
std::set<uint32> childrenLeftAfterWaiting(const std::vector<uint32>& ids, int boundMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    for (;;)
    {
        const std::set<uint32> children = ownChildren();
        std::set<uint32> left;
        for (uint32 id : ids)
        {
            if (children.count(id) != 0)
            {
                left.insert(id);
            }
        }
        if (left.empty() || std::chrono::steady_clock::now() > deadline)
        {
            return left;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

uint32 startHidden(const std::string& commandLine)
{
    StartOptions options;
    options.streams = StandardStreams::Hidden;
    return process::startProcess(commandLine.c_str(), options);
}
} // namespace

TEST(qelPlatformProcessReap, ChildrenAreReapedAsTheyEndWithoutAFurtherCall)
{
    constexpr int count = 20;
    std::vector<uint32> ids;
    for (int i = 0; i < count; ++i)
    {
        const std::string line = "/bin/sh -c \"exit " + std::to_string(100 + i) + "\"";
        const uint32 id = startHidden(line);
        ASSERT_NE(0u, id) << line;
        ids.push_back(id);
    }
    // No call into the library from here until every child is gone from the children list.
    const std::set<uint32> left = childrenLeftAfterWaiting(ids, REAP_BOUND_MS);
    EXPECT_TRUE(left.empty()) << left.size() << " children still unreaped (zombies) after the bound";
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE(i);
        uint32 code = 0xDEAD;
        EXPECT_EQ(ExitState::Exited, process::getExitState(ids[i], code));
        EXPECT_EQ(static_cast<uint32>(100 + i), code);
        EXPECT_EQ(WAIT_OBJECT_0, process::waitForProcess(ids[i], 0));
        EXPECT_FALSE(process::isProcessId(ids[i]));
    }
}

TEST(qelPlatformProcessReap, WaitsAndQueriesRaceTheWatcherSafely)
{
    // Threads wait on, ask about and kill children while the watcher reaps them.
    constexpr int threads = 4;
    constexpr int perThread = 8;
    std::vector<std::thread> workers;
    std::vector<std::string> wrong(threads);
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back([t, &wrong] {
            for (int i = 0; i < perThread; ++i)
            {
                const bool kill = i % 2 == 1;
                const uint32 expected = kill ? 255 : static_cast<uint32>(t * perThread + i);
                const uint32 id =
                    startHidden(kill ? "/bin/sleep 30" : "/bin/sh -c \"exit " + std::to_string(expected) + "\"");
                if (id == 0)
                {
                    wrong[t] += " start";
                    continue;
                }
                if (kill && !process::killProcess(id))
                {
                    wrong[t] += " kill";
                }
                uint32 code = 0xDEAD;
                if (process::waitForProcess(id, REAP_BOUND_MS) != WAIT_OBJECT_0 ||
                    process::getExitState(id, code) != ExitState::Exited || code != expected)
                {
                    wrong[t] += " code" + std::to_string(code);
                }
                if (process::killProcess(id) || process::postCloseToThread(id, id))
                {
                    wrong[t] += " ended child accepted a signal";
                }
            }
        });
    }
    for (std::thread& worker : workers)
    {
        worker.join();
    }
    for (int t = 0; t < threads; ++t)
    {
        SCOPED_TRACE(t);
        EXPECT_EQ("", wrong[t]);
    }
}

// Child: forks while the watcher is busy; the forked process uses the service at once.
QEL_TEST_CHILD_ROLE(processForkWhileWatching)
{
    (void)args;
    int failures = 0;
    for (int round = 0; round < 40; ++round)
    {
        std::vector<uint32> ids;
        for (int i = 0; i < 4; ++i)
        {
            ids.push_back(startHidden("/bin/sh -c \"exit 3\""));
        }
        const pid_t forked = ::fork();
        if (forked == 0)
        {
            // The parent's children are not this process's: nothing is known of them here.
            uint32 code = 0;
            int result = process::getExitState(ids[0], code) == ExitState::Exited ? 1 : 0;
            const uint32 own = startHidden("/bin/sh -c \"exit 9\"");
            if (own == 0 || process::waitForProcess(own, REAP_BOUND_MS) != WAIT_OBJECT_0 ||
                process::getExitState(own, code) != ExitState::Exited || code != 9)
            {
                result = 1;
            }
            std::fflush(nullptr);
            ::_exit(result);
        }
        int status = 0;
        // A deadlocked fork would never end: bounded by the parent test's own wait.
        if (forked < 0 || ::waitpid(forked, &status, 0) != forked || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            ++failures;
        }
        for (uint32 id : ids)
        {
            uint32 code = 0;
            if (process::waitForProcess(id, REAP_BOUND_MS) != WAIT_OBJECT_0 ||
                process::getExitState(id, code) != ExitState::Exited || code != 3)
            {
                ++failures;
            }
        }
    }
    qeltest::sendToParent("failures " + std::to_string(failures));
    return 0;
}

TEST(qelPlatformProcessReap, AForkedProcessNeitherDeadlocksNorKnowsTheParentsChildren)
{
    EXPECT_EQ("failures 0\n", qeltest::outputOfChild("processForkWhileWatching", {}, 120000));
}

// Child: main ends its thread while a started child still runs; the program must end all the
// same (the watcher never keeps it alive), leaving the child running.
QEL_TEST_CHILD_ROLE(processMainThreadLeaves)
{
    (void)args;
    const uint32 ended = startHidden("/bin/sh -c \"exit 0\"");
    const uint32 running = startHidden("/bin/sleep 60");
    if (ended == 0 || running == 0)
    {
        return 2;
    }
    qeltest::sendToParent("running " + std::to_string(running));
    pthread_exit(nullptr);
}

TEST(qelPlatformProcessReap, TheWatcherNeverKeepsTheProgramAlive)
{
    const std::string output = qeltest::outputOfChild("processMainThreadLeaves", {}, REAP_BOUND_MS);
    ASSERT_EQ(0u, output.find("running ")) << output;
    const pid_t left = static_cast<pid_t>(std::stoul(output.substr(8)));
    // Orphaned, it no longer is anyone's here: end it.
    std::string stat;
    if (left > 0 && readText("/proc/" + std::to_string(left) + "/cmdline", stat) &&
        stat.find("sleep") != std::string::npos)
    {
        ::kill(left, SIGKILL);
    }
}

namespace
{
// In a new user and pid namespace, with /proc mounted for it: its pids are handed out in order and
// ns_last_pid can pick the next one. Writes one "check value" line per check to stdout.
int reuseScenario()
{
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
    {
        qeltest::sendToParent("skip mount");
        return 0;
    }
    const uint32 ended = startHidden("/bin/sh -c \"exit 7\"");
    if (ended == 0)
    {
        qeltest::sendToParent("start failed");
        return 1;
    }
    // The watcher reaps it; no call asks meanwhile.
    if (!childrenLeftAfterWaiting({ended}, REAP_BOUND_MS).empty())
    {
        qeltest::sendToParent("not reaped");
        return 1;
    }
    // The next process takes the ended child's id.
    FILE* last = std::fopen("/proc/sys/kernel/ns_last_pid", "w");
    if (last == nullptr || std::fprintf(last, "%u", ended - 1) < 0 || std::fclose(last) != 0)
    {
        qeltest::sendToParent("skip ns_last_pid");
        return 0;
    }
    std::fflush(nullptr);
    const pid_t stranger = ::fork();
    if (stranger == 0)
    {
        for (;;)
        {
            ::pause();
        }
    }
    if (stranger != static_cast<pid_t>(ended))
    {
        ::kill(stranger, SIGKILL);
        ::waitpid(stranger, nullptr, 0);
        qeltest::sendToParent("skip reuse");
        return 0;
    }
    errno = 0;
    const int niceBefore = ::getpriority(PRIO_PROCESS, static_cast<id_t>(stranger));
    uint32 code = 0;
    const ExitState state = process::getExitState(ended, code);
    qeltest::sendToParent("exitState " + std::to_string(static_cast<int>(state)) + " " + std::to_string(code));
    qeltest::sendToParent("waitNow " + std::to_string(process::waitForProcess(ended, 0)));
    qeltest::sendToParent("isProcess " + std::to_string(process::isProcessId(ended)));
    qeltest::sendToParent("canOpen " + std::to_string(process::canOpenProcess(ended)));
    platform::setLastError(0);
    const bool killed = process::killProcess(ended);
    qeltest::sendToParent("kill " + std::to_string(killed) + " " + std::to_string(platform::getLastError()));
    platform::setLastError(0);
    const bool posted = process::postCloseToThread(ended, ended);
    qeltest::sendToParent("post " + std::to_string(posted) + " " + std::to_string(platform::getLastError()));
    const bool prioritySet = process::setPriorityClass(ended, process::IDLE_PRIORITY_CLASS);
    errno = 0;
    const int niceAfter = ::getpriority(PRIO_PROCESS, static_cast<id_t>(stranger));
    qeltest::sendToParent("priority " + std::to_string(prioritySet) + " " + std::to_string(niceAfter == niceBefore));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int status = 0;
    qeltest::sendToParent("strangerAlive " + std::to_string(::waitpid(stranger, &status, WNOHANG) == 0));
    ::kill(stranger, SIGKILL);
    ::waitpid(stranger, nullptr, 0);
    return 0;
}
} // namespace

// Child: leaves for new namespaces, where the first process forked runs the scenario.
QEL_TEST_CHILD_ROLE(processIdReusedByAStranger)
{
    (void)args;
    if (::unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS) != 0)
    {
        qeltest::sendToParent("skip unshare");
        return 0;
    }
    std::fflush(nullptr);
    const pid_t first = ::fork();
    if (first < 0)
    {
        qeltest::sendToParent("skip fork");
        return 0;
    }
    if (first == 0)
    {
        const int result = reuseScenario();
        std::fflush(nullptr);
        ::_exit(result); // no leak check or static destructors in the namespace's first process
    }
    int status = 0;
    const int result = ::waitpid(first, &status, 0) == first && WIFEXITED(status) ? WEXITSTATUS(status) : 3;
    // Outside its first user namespace the leak checker cannot inspect this process.
    std::fflush(nullptr);
    ::_exit(result);
}

TEST(qelPlatformProcessReap, AnEndedChildsIdTakenByAnotherProcessAnswersForTheChild)
{
    const std::string output = qeltest::outputOfChild("processIdReusedByAStranger", {}, 60000);
    if (output.compare(0, 5, "skip ") == 0)
    {
        GTEST_SKIP() << "no unprivileged pid namespace here: " << output;
    }
    std::map<std::string, std::string> answers;
    size_t begin = 0;
    while (begin < output.size())
    {
        size_t end = output.find('\n', begin);
        end = end == std::string::npos ? output.size() : end;
        const std::string line = output.substr(begin, end - begin);
        const size_t blank = line.find(' ');
        answers[line.substr(0, blank)] = blank == std::string::npos ? "" : line.substr(blank + 1);
        begin = end + 1;
    }
    const std::string esrch = std::to_string(ESRCH);
    const std::pair<const char*, std::string> expected[] = {
        {"exitState", std::to_string(static_cast<int>(ExitState::Exited)) + " 7"},
        {"waitNow", std::to_string(WAIT_OBJECT_0)},
        {"isProcess", "0"},
        {"canOpen", "0"},
        {"kill", "0 " + esrch},
        {"post", "0 " + esrch},
        {"priority", "0 1"},
        {"strangerAlive", "1"},
    };
    for (const auto& check : expected)
    {
        SCOPED_TRACE(check.first);
        ASSERT_EQ(1u, answers.count(check.first)) << output;
        EXPECT_EQ(check.second, answers[check.first]);
    }
}
