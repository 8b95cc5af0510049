#pragma once
// Process id reuse on demand. A scenario runs as the first process of new user, pid and mount
// namespaces with /proc mounted for them: there ids are handed out in order and ns_last_pid picks
// the next one, so a test can give an ended child's id to another process of its own. Scenarios
// report with sendToParent, one "check value" line per check; a line "skip <why>" means the machine
// cannot run them (unprivileged namespaces off, no ns_last_pid).

#include "qelTestChild.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qeltest
{
// From a child role: runs scenario as the first process of the new namespaces and gives its exit
// code (0 after a skip). Everything left in the namespace ends with that process.
inline int runInNewPidNamespace(const std::function<int()>& scenario)
{
    if (::unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS) != 0)
    {
        sendToParent("skip unshare");
        return 0;
    }
    std::fflush(nullptr);
    const pid_t first = ::fork();
    if (first < 0)
    {
        sendToParent("skip fork");
        return 0;
    }
    if (first == 0)
    {
        int result = 0;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        {
            sendToParent("skip mount");
        }
        else
        {
            result = scenario();
        }
        std::fflush(nullptr);
        ::_exit(result); // no leak check or static destructors in the namespace's first process
    }
    int status = 0;
    const int result = ::waitpid(first, &status, 0) == first && WIFEXITED(status) ? WEXITSTATUS(status) : 3;
    // Outside its first user namespace the leak checker cannot inspect this process.
    std::fflush(nullptr);
    ::_exit(result);
}

// True once /proc has no entry for id (reaped, not even a zombie), at most boundMs.
inline bool idFreedWithin(unsigned id, int boundMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    const std::string path = "/proc/" + std::to_string(id);
    while (::access(path.c_str(), F_OK) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Inside a scenario: forks a copy of this program that only waits, under id (free by now); it
// ignores SIGTERM, so only SIGKILL ends it. Gives its pid, or -1 after sending a skip line when the
// kernel handed out another id.
inline pid_t forkStrangerWithId(unsigned id)
{
    FILE* last = std::fopen("/proc/sys/kernel/ns_last_pid", "w");
    if (last == nullptr || std::fprintf(last, "%u", id - 1) < 0 || std::fclose(last) != 0)
    {
        sendToParent("skip ns_last_pid");
        return -1;
    }
    std::fflush(nullptr);
    // Ignored before the fork, so no request can arrive before the copy ignores it.
    void (*const before)(int) = ::signal(SIGTERM, SIG_IGN);
    const pid_t stranger = ::fork();
    if (stranger == 0)
    {
        for (;;)
        {
            ::pause();
        }
    }
    ::signal(SIGTERM, before);
    if (stranger != static_cast<pid_t>(id))
    {
        if (stranger > 0)
        {
            ::kill(stranger, SIGKILL);
            ::waitpid(stranger, nullptr, 0);
        }
        sendToParent("skip reuse");
        return -1;
    }
    return stranger;
}

// Waits at most boundMs for a child of this process to end: its wait status, or -1.
inline int statusWithin(pid_t child, int boundMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    for (;;)
    {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
        {
            return status;
        }
        if (done < 0 || std::chrono::steady_clock::now() > deadline)
        {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The "check value" lines of a scenario's output by check.
inline std::map<std::string, std::string> answersOf(const std::string& output)
{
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
    return answers;
}
// Runs a scenario role with its mode and checks each "name value" answer it printed; the test skips
// where unprivileged pid namespaces are off.
inline void expectScenarioAnswers(const char* role, const char* mode,
                                  const std::vector<std::pair<const char*, std::string>>& expected)
{
    const std::string output = outputOfChild(role, {mode}, 60000);
    if (output.compare(0, 5, "skip ") == 0)
    {
        GTEST_SKIP() << "no unprivileged pid namespace here: " << output;
    }
    std::map<std::string, std::string> answers = answersOf(output);
    for (const auto& check : expected)
    {
        SCOPED_TRACE(check.first);
        ASSERT_EQ(1u, answers.count(check.first)) << output;
        EXPECT_EQ(check.second, answers[check.first]);
    }
}
} // namespace qeltest
