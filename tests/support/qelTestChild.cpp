/*
 * Runs the test program again as a child in a named role and talks to it over pipes. Roles go into
 * a name-keyed table through registerChildRole, and runChildRoleIfAsked runs one when the command
 * line names it. In the child, sendToParent and receiveFromParent use standard output and input.
 * ChildProcess, on the parent's side, connects those to pipes, spawns its own executable, splits
 * the child's output into lines under a deadline, and reaps the child within a bounded wait.
 */
#include "qelTestChild.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qeltest
{
namespace
{
const char* const kRoleFlag = "--qel-child-role";

// A function-local static is built on first use, so registrations made by static initialisers in
// other files always find the table.
std::map<std::string, ChildRole>& roles()
{
    static std::map<std::string, ChildRole> table;
    return table;
}
} // namespace

bool registerChildRole(const std::string& name, ChildRole role)
{
    roles()[name] = std::move(role);
    return true;
}

int runChildRoleIfAsked(int argc, char** argv)
{
    // For "prog --qel-child-role holdMutex name", the role holdMutex runs with the arguments
    // {"name"}.
    if (argc < 3 || std::strcmp(argv[1], kRoleFlag) != 0)
    {
        return -1;
    }
    auto it = roles().find(argv[2]);
    if (it == roles().end())
    {
        std::fprintf(stderr, "unknown child role %s\n", argv[2]);
        return 99;
    }
    std::vector<std::string> args(argv + 3, argv + argc);
    return it->second(args);
}

void sendToParent(const std::string& line)
{
    // std::endl flushes, so the parent's poll sees the line at once.
    std::cout << line << std::endl;
}

bool receiveFromParent(std::string& line)
{
    return static_cast<bool>(std::getline(std::cin, line));
}

std::vector<unsigned long> numbersAfterFirstWord(const std::string& line)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    std::vector<unsigned long> numbers;
    unsigned long number = 0;
    // Reading stops at the first word that is not a number: "ready 12 x 14" gives only 12.
    while (in >> number)
    {
        numbers.push_back(number);
    }
    return numbers;
}

ChildProcess::ChildProcess(const std::string& role, const std::vector<std::string>& args)
{
    int toChild[2];
    int fromChild[2];
    // The pipes are close-on-exec, so only the ends duplicated onto descriptors 0 and 1 reach the
    // child. On any failure mPid stays -1 and started() is false.
    if (pipe2(toChild, O_CLOEXEC) != 0)
    {
        return;
    }
    if (pipe2(fromChild, O_CLOEXEC) != 0)
    {
        close(toChild[0]);
        close(toChild[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);

    char self[4096];
    // readlink writes no terminator, so one byte is kept for it. A failed read leaves an empty
    // path, and the spawn then fails.
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    self[length > 0 ? length : 0] = '\0';
    std::vector<std::string> words = {self, kRoleFlag, role};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
    {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ) == 0)
    {
        mPid = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends, so read sees end of file once the child closes its
    // output.
    close(toChild[0]);
    close(fromChild[1]);
    mToChild = toChild[1];
    mFromChild = fromChild[0];
}

ChildProcess::~ChildProcess()
{
    if (mPid > 0)
    {
        // SIGKILL, then a bounded wait, so the destructor leaves no unreaped child.
        kill(SIGKILL);
        wait(10000);
    }
    if (mToChild >= 0)
    {
        close(mToChild);
    }
    if (mFromChild >= 0)
    {
        close(mFromChild);
    }
}

bool ChildProcess::readLine(std::string& line, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        // Bytes after a line feed stay in mPending for the next call.
        size_t end = mPending.find('\n');
        if (end != std::string::npos)
        {
            line = mPending.substr(0, end);
            mPending.erase(0, end + 1);
            return true;
        }
        // The time left is recomputed on each pass, so a poll retried after EINTR keeps the
        // original deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || mFromChild < 0)
        {
            return false;
        }
        pollfd entry = {mFromChild, POLLIN, 0};
        int ready = poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
        {
            continue;
        }
        if (ready <= 0)
        {
            return false;
        }
        char buffer[256];
        ssize_t got = read(mFromChild, buffer, sizeof(buffer));
        // 0 means the child closed its output. A last line without a line feed stays in mPending
        // and is never returned.
        if (got <= 0)
        {
            return false;
        }
        mPending.append(buffer, static_cast<size_t>(got));
    }
}

bool ChildProcess::writeLine(const std::string& line)
{
    std::string data = line + "\n";
    // A short write counts as a failure and is not retried.
    return mToChild >= 0 && write(mToChild, data.data(), data.size()) == static_cast<ssize_t>(data.size());
}

bool ChildProcess::wait(int timeoutMs, int* exitCode)
{
    if (mPid <= 0)
    {
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        int status = 0;
        pid_t done = waitpid(mPid, &status, WNOHANG);
        if (done == mPid)
        {
            mPid = -1;
            // A child killed by SIGKILL gives 128 + 9 = 137.
            if (exitCode != nullptr)
            {
                *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            return true;
        }
        // The child is polled without blocking every 5 ms until the deadline.
        if (done < 0 || std::chrono::steady_clock::now() >= deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ChildProcess::kill(int signal)
{
    if (mPid > 0)
    {
        ::kill(mPid, signal);
    }
}
std::string outputOfChild(const std::string& role, const std::vector<std::string>& args, int timeoutMs)
{
    ChildProcess child(role, args);
    EXPECT_TRUE(child.started()) << role;
    std::string output;
    std::string line;
    while (child.readLine(line, timeoutMs))
    {
        output += line + "\n";
    }
    // If the wait fails, code stays -1, so the exit-code check fails as well.
    int code = -1;
    EXPECT_TRUE(child.wait(timeoutMs, &code)) << role;
    EXPECT_EQ(0, code) << role;
    return output;
}
} // namespace qeltest
