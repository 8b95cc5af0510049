#pragma once
// Child roles for process tests, included by exactly one source of a test program (roles register
// themselves at start-up). Every role that waits does so for a line on its standard input, or at
// most 60 s, so a child a failed test leaves behind still ends.
//
//   processPrint a b ...   prints "cwd=<folder>", then "arg=<text>" per argument, then "end"
//   processExit N          exits with the code N
//   processThreads N       runs N threads in all, prints "ready <tid> <tid> ...", then waits
//   processIgnoreTerm      ignores SIGTERM, prints "ready", then waits
//   processIsolated        calls setsid (and, as root, becomes nobody), starts a thread, prints
//                          "thread <tid>", then waits: a signal sent by mistake to that thread's
//                          id can end only this child

#include "qelTestChild.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qeltest
{
namespace processroles
{
inline void waitForParent()
{
    pollfd input = {0, POLLIN, 0};
    ::poll(&input, 1, 60000);
}

// A thread that stays until the process ends; its id lands in tid.
inline void startIdleThread(std::atomic<int>& tid)
{
    std::thread([&tid] {
        tid.store(static_cast<int>(::gettid()));
        for (;;)
        {
            ::pause();
        }
    }).detach();
}

inline int waitForTid(std::atomic<int>& tid)
{
    while (tid.load() == 0)
    {
        std::this_thread::yield();
    }
    return tid.load();
}
} // namespace processroles
} // namespace qeltest

QEL_TEST_CHILD_ROLE(processPrint)
{
    char folder[PATH_MAX];
    std::printf("cwd=%s\n", ::getcwd(folder, sizeof(folder)) != nullptr ? folder : "?");
    for (const std::string& arg : args)
    {
        std::printf("arg=%s\n", arg.c_str());
    }
    std::printf("end\n");
    std::fflush(stdout);
    return 0;
}

QEL_TEST_CHILD_ROLE(processExit)
{
    return args.empty() ? 0 : std::atoi(args[0].c_str());
}

QEL_TEST_CHILD_ROLE(processThreads)
{
    int count = args.empty() ? 1 : std::atoi(args[0].c_str());
    static std::atomic<int> tids[64];
    std::string line = "ready " + std::to_string(::gettid());
    for (int i = 1; i < count && i < 64; ++i)
    {
        qeltest::processroles::startIdleThread(tids[i]);
        line += " " + std::to_string(qeltest::processroles::waitForTid(tids[i]));
    }
    qeltest::sendToParent(line);
    qeltest::processroles::waitForParent();
    return 0;
}

QEL_TEST_CHILD_ROLE(processIgnoreTerm)
{
    (void)args;
    std::signal(SIGTERM, SIG_IGN);
    qeltest::sendToParent("ready");
    qeltest::processroles::waitForParent();
    return 0;
}

QEL_TEST_CHILD_ROLE(processIsolated)
{
    (void)args;
    ::setsid();
    if (::geteuid() == 0)
    {
        const uid_t nobody = 65534;
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
        {
            return 3;
        }
    }
    static std::atomic<int> tid(0);
    qeltest::processroles::startIdleThread(tid);
    qeltest::sendToParent("thread " + std::to_string(qeltest::processroles::waitForTid(tid)));
    qeltest::processroles::waitForParent();
    return 0;
}
