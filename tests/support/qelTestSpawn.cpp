/*
 * Starts a peer program with posix_spawnp and keeps the read end of a pipe holding its standard
 * output, and its standard error when asked. On any failure the constructor leaves mPid and
 * mOutput at -1, which every method treats as not running. Once exitedCleanly has reaped the
 * child, the destructor skips the kill and closes only the pipe.
 */
#include "qelTestSpawn.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qeltest
{
namespace
{
// "python3" means the system's own when the tree was configured with one and it is still there: a
// version manager's shim on PATH can take a second to start on a busy machine. Otherwise PATH's.
const char* pythonProgram()
{
#ifdef QEL_TEST_SYSTEM_PYTHON3
    if (::access(QEL_TEST_SYSTEM_PYTHON3, X_OK) == 0)
    {
        return QEL_TEST_SYSTEM_PYTHON3;
    }
#endif
    return "python3";
}
} // namespace

SpawnedProgram::SpawnedProgram(const std::vector<std::string>& arguments, bool errorsToOutput)
{
    int pipeEnds[2];
    if (arguments.empty() || ::pipe2(pipeEnds, O_CLOEXEC) != 0)
    {
        return;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
    {
        argv.push_back(const_cast<char*>(argument == "python3" ? pythonProgram() : argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    if (errorsToOutput)
    {
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    }
    else
    {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    // The write end is closed here right after the spawn, so reads see end-of-file once the child
    // and anything it started close their copies.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0)
    {
        ::close(pipeEnds[0]);
        return;
    }
    mPid = pid;
    mOutput = pipeEnds[0];
}

SpawnedProgram::~SpawnedProgram()
{
    if (mPid > 0)
    {
        ::kill(mPid, SIGKILL);
        int status = 0;
        while (::waitpid(mPid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
    if (mOutput >= 0)
    {
        ::close(mOutput);
    }
}

bool SpawnedProgram::readLine(std::string& text, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[1024];
    // A line end already in text on entry returns true without reading, and one read of up to 1024
    // bytes may leave several lines in text.
    while (text.find('\n') == std::string::npos)
    {
        // The time left is recomputed each round, so timeoutMs bounds the whole call rather than
        // each poll.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (mOutput < 0 || left <= 0)
        {
            return false;
        }
        pollfd entry{mOutput, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
        {
            continue;
        }
        if (ready <= 0)
        {
            return false;
        }
        const ssize_t got = ::read(mOutput, buffer, sizeof(buffer));
        if (got <= 0)
        {
            return false;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

void SpawnedProgram::readToEnd(std::string& text)
{
    char buffer[4096];
    // This loop has no bound: it ends only on end-of-file or an error other than EINTR.
    while (mOutput >= 0)
    {
        const ssize_t got = ::read(mOutput, buffer, sizeof(buffer));
        if (got > 0)
        {
            text.append(buffer, static_cast<size_t>(got));
        }
        else if (got == 0 || errno != EINTR)
        {
            return;
        }
    }
}

bool SpawnedProgram::exitedCleanly()
{
    if (mPid <= 0)
    {
        return false;
    }
    int status = 0;
    while (::waitpid(mPid, &status, 0) < 0)
    {
        if (errno != EINTR)
        {
            return false;
        }
    }
    // Clearing mPid stops the destructor from signalling an id that may now belong to another
    // process.
    mPid = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace qeltest
