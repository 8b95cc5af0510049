#pragma once
// Helpers shared by the process library's tests: the test program's own path, command lines that
// run it again in a child role, and bounded waits on processes.

#include "qelPlatformFs.h"
#include "qelPlatformProcess.h"
#include "qelProcess.h"

#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <unistd.h>

namespace qelproctest
{
inline std::string selfPath()
{
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// A native path as the library shows paths ("/a/b" is "C:\\a\\b").
inline std::string libraryPath(const std::string& nativePath)
{
    return QELLIB::platform::fs::toLibraryPath(nativePath);
}

inline std::string baseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "<test program>" --qel-child-role role args
inline std::string roleCommandLine(const std::string& role, const std::string& args = "")
{
    std::string line = "\"" + selfPath() + "\" --qel-child-role " + role;
    return args.empty() ? line : line + " " + args;
}

// Waits at most timeoutMs for a process this program started to end.
inline bool waitForEnd(QELLIB::uint32 pid, QELLIB::uint32 timeoutMs = 10000)
{
    return QELLIB::platform::process::waitForProcess(pid, timeoutMs) == 0;
}

// Polls a condition until it holds or timeoutMs passes.
template <class Condition>
bool eventually(Condition condition, int timeoutMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline std::string upper(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'a' && c <= 'z')
        {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// Kills a started process when a test leaves early.
class KillOnExit
{
public:
    explicit KillOnExit(QELLIB::uint32 pid) : mPid(pid) {}
    ~KillOnExit()
    {
        if (mPid != 0 && QELLIB::platform::process::isProcessId(mPid))
        {
            QELLIB::platform::process::killProcess(mPid);
            QELLIB::platform::process::waitForProcess(mPid, 10000);
        }
    }
    KillOnExit(const KillOnExit&) = delete;
    KillOnExit& operator=(const KillOnExit&) = delete;

private:
    QELLIB::uint32 mPid;
};
} // namespace qelproctest
