// Started children are reaped as they end, without a further call, and an ended child's id is
// answered from the registry, while a process object holds it, even once another process holds it.
#include "qelPlatform.h"
#include "qelPlatformProcess.h"
#include "qelTestChild.h"
#include "qelTestPidReuse.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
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
constexpr uint32 WAIT_TIMEOUT = 258;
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
// Run by the first process of new namespaces: a child ends and is reaped, held by a process object
// or not, then another process takes its id. One "check value" line per check.
int reuseScenario(bool held)
{
    const uint32 ended = startHidden("/bin/sh -c \"exit 7\"");
    if (ended == 0)
    {
        qeltest::sendToParent("start failed");
        return 1;
    }
    if (held)
    {
        process::holdExitState(ended);
    }
    // The watcher reaps it; no call asks meanwhile.
    if (!childrenLeftAfterWaiting({ended}, REAP_BOUND_MS).empty())
    {
        qeltest::sendToParent("not reaped");
        return 1;
    }
    const pid_t stranger = qeltest::forkStrangerWithId(ended);
    if (stranger < 0)
    {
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
    const bool prioritySet = process::setPriorityClass(ended, process::IDLE_PRIORITY_CLASS);
    errno = 0;
    const int niceAfter = ::getpriority(PRIO_PROCESS, static_cast<id_t>(stranger));
    qeltest::sendToParent("priority " + std::to_string(prioritySet));
    qeltest::sendToParent("niceKept " + std::to_string(niceAfter == niceBefore));
    qeltest::sendToParent("niceIdle " + std::to_string(niceAfter == 19));
    // The stranger ignores the close request: delivered or refused, it stays.
    platform::setLastError(0);
    const bool posted = process::postCloseToThread(ended, ended);
    qeltest::sendToParent("post " + std::to_string(posted) + " " + std::to_string(platform::getLastError()));
    platform::setLastError(0);
    const bool killed = process::killProcess(ended);
    qeltest::sendToParent("kill " + std::to_string(killed) + " " + std::to_string(platform::getLastError()));
    // A kill that went astray shows within the long bound; a refused one keeps the stranger.
    const int status = qeltest::statusWithin(stranger, killed ? REAP_BOUND_MS : 50);
    qeltest::sendToParent("strangerKilled " +
                          std::to_string(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL));
    if (held)
    {
        process::releaseExitState(ended);
    }
    ::kill(stranger, SIGKILL);
    ::waitpid(stranger, nullptr, 0);
    return 0;
}
} // namespace

// Child: leaves for new namespaces, where the first process runs the scenario; "held" keeps the
// ended child's id held by a process object.
QEL_TEST_CHILD_ROLE(processIdReusedByAStranger)
{
    const bool held = !args.empty() && std::string(args[0]) == "held";
    return qeltest::runInNewPidNamespace([held] { return reuseScenario(held); });
}

TEST(qelPlatformProcessReap, AnEndedChildsIdTakenByAnotherProcess)
{
    const std::string esrch = std::to_string(ESRCH);
    struct Case
    {
        const char* mode;
        std::vector<std::pair<const char*, std::string>> expected;
    };
    const Case cases[] = {
        // A process object names the ended child: every answer is the child's, the stranger is safe.
        {"held",
         {{"exitState", std::to_string(static_cast<int>(ExitState::Exited)) + " 7"},
          {"waitNow", std::to_string(WAIT_OBJECT_0)},
          {"isProcess", "0"},
          {"canOpen", "0"},
          {"priority", "0"},
          {"niceKept", "1"},
          {"post", "0 " + esrch},
          {"kill", "0 " + esrch},
          {"strangerKilled", "0"}}},
        // Nothing names the child any more: the id is the stranger's, like any other process's.
        {"forgotten",
         {{"exitState", std::to_string(static_cast<int>(ExitState::StillRunning)) + " 0"},
          {"waitNow", std::to_string(WAIT_TIMEOUT)},
          {"isProcess", "1"},
          {"canOpen", "1"},
          {"priority", "1"},
          {"niceIdle", "1"},
          {"post", "1 0"},
          {"kill", "1 0"},
          {"strangerKilled", "1"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        qeltest::expectScenarioAnswers("processIdReusedByAStranger", c.mode, c.expected);
    }
}
