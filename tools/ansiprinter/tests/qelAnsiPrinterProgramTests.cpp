// The built program as a child process, as a user runs it: standard input from /dev/null (so the
// pause returns at once), its standard output and error read to their end within a bound.

#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
const char* const USAGE = "Usage: qelAnsiPrinter [ansi file]\n";
const char* const PROMPT = "Press any key to continue . . . \n";
const int WAIT_MS = 20000;

struct Outcome
{
    bool started = false;
    bool ended = false; // within the bound; the child is killed otherwise
    int code = -1;      // the exit code, or 128 + the signal that ended it
    std::string output;
    std::string errors;
};

int millisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads both pipes to their end, or until the deadline.
bool readToEnd(int output, int errors, Outcome& outcome, std::chrono::steady_clock::time_point deadline)
{
    pollfd entries[2] = {{output, POLLIN, 0}, {errors, POLLIN, 0}};
    std::string* targets[2] = {&outcome.output, &outcome.errors};
    while (entries[0].fd >= 0 || entries[1].fd >= 0)
    {
        const int ready = ::poll(entries, 2, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
        {
            continue;
        }
        if (ready <= 0)
        {
            return false;
        }
        for (int i = 0; i < 2; ++i)
        {
            if (entries[i].fd < 0 || entries[i].revents == 0)
            {
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::read(entries[i].fd, buffer, sizeof(buffer));
            if (got > 0)
            {
                targets[i]->append(buffer, static_cast<size_t>(got));
            }
            else if (got == 0 || errno != EINTR)
            {
                entries[i].fd = -1; // poll skips negative descriptors
            }
        }
    }
    return true;
}

// Waits for the child's end through a process descriptor, so the wait has a bound without polling.
bool waitForEnd(pid_t pid, Outcome& outcome, std::chrono::steady_clock::time_point deadline)
{
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (process >= 0)
    {
        pollfd entry{process, POLLIN, 0};
        int ready = 0;
        do
        {
            ready = ::poll(&entry, 1, millisecondsLeft(deadline));
        } while (ready < 0 && errno == EINTR);
        ::close(process);
        if (ready <= 0)
        {
            return false;
        }
    }
    int status = 0;
    // Both pipes are at their end: without a process descriptor the child is about to end anyway.
    while (::waitpid(pid, &status, 0) < 0)
    {
        if (errno != EINTR)
        {
            return false;
        }
    }
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

Outcome runProgram(const std::vector<std::string>& arguments)
{
    Outcome outcome;
    int output[2];
    int errors[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
    {
        return outcome;
    }
    if (::pipe2(errors, O_CLOEXEC) != 0)
    {
        ::close(output[0]);
        ::close(output[1]);
        return outcome;
    }
    std::vector<std::string> words = {QEL_ANSI_PRINTER_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
    {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    pid_t pid = -1;
    outcome.started = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ::close(errors[1]);
    if (outcome.started)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        outcome.ended = readToEnd(output[0], errors[0], outcome, deadline) && waitForEnd(pid, outcome, deadline);
        if (!outcome.ended)
        {
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
    ::close(output[0]);
    ::close(errors[0]);
    return outcome;
}

std::string notFound(const std::string& path)
{
    return "File not found: \"" + path + "\"\n";
}
} // namespace

TEST(qelAnsiPrinterProgram, RefusedArgumentsGiveTheirTextAndCode)
{
    qeltest::TempDir dir;
    ASSERT_EQ(0, ::mkdir(dir.file("folder").c_str(), 0700));
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        std::string output;
        int code;
    };
    const Case cases[] = {
        {"no argument", {}, USAGE, 1},
        {"two arguments", {QEL_ANSI_PRINTER_SAMPLE, QEL_ANSI_PRINTER_SAMPLE}, USAGE, 1},
        {"a folder", {dir.file("folder")}, notFound(dir.file("folder")), 2},
        {"a missing file", {dir.file("missing.ans")}, notFound(dir.file("missing.ans")), 2},
        {"a missing file named with a format", {dir.file("%s%n.ans")}, notFound(dir.file("%s%n.ans")), 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Outcome outcome = runProgram(c.args);
        ASSERT_TRUE(outcome.started);
        ASSERT_TRUE(outcome.ended) << "no end within " << WAIT_MS << " ms";
        EXPECT_EQ(c.output, outcome.output);
        EXPECT_EQ("", outcome.errors);
        EXPECT_EQ(c.code, outcome.code);
    }
}

TEST(qelAnsiPrinterProgram, SampleIsPrintedWithAttributesResetThenThePrompt)
{
    Outcome outcome = runProgram({QEL_ANSI_PRINTER_SAMPLE});
    ASSERT_TRUE(outcome.started);
    ASSERT_TRUE(outcome.ended) << "no end within " << WAIT_MS << " ms";
    EXPECT_EQ(0, outcome.code);
    EXPECT_EQ("", outcome.errors);
    const std::string& out = outcome.output;
    // The sample's own text, and a CP437 box corner as UTF-8.
    EXPECT_NE(std::string::npos, out.find("qelAnsiPrinter sample")) << out;
    EXPECT_NE(std::string::npos, out.find("\xe2\x95\x94")) << out; // U+2554, CP437 0xC9
    EXPECT_EQ(std::string::npos, out.find('\x1a')) << "the end-of-file mark reached the terminal";
    // The prompt comes last, and the last sequence before it sets the attributes back.
    ASSERT_GE(out.size(), std::string(PROMPT).size());
    const size_t promptAt = out.size() - std::string(PROMPT).size();
    EXPECT_EQ(PROMPT, out.substr(promptAt));
    // Before the prompt (and the line ends the console may add) the attributes are set back.
    std::string printed = out.substr(0, promptAt);
    printed.erase(printed.find_last_not_of("\r\n") + 1);
    const auto endsWith = [&printed](const std::string& tail) {
        return printed.size() >= tail.size() && printed.compare(printed.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_TRUE(endsWith("\x1b[0m") || endsWith("\x1b[m")) << "no reset at the end: " << out;
}
