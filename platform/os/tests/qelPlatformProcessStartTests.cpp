// Starting processes, their exit codes, ending them and waiting for them, with real children.
#include "qelPlatform.h"
#include "qelPlatformFsHandle.h"
#include "qelPlatformProcess.h"
#include "qelTestChild.h"
#include "qelTestEnvironment.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace QELLIB;
using platform::Handle;
using platform::NULL_HANDLE;
namespace process = QELLIB::platform::process;
using process::ExitState;
using process::StandardStreams;
using process::StartOptions;

namespace
{
// The answers waitForProcess gives that these tests compare against: ended, still running when the
// bound ran out, and failure. INFINITE is a timeout argument while WAIT_FAILED is a return value,
// so their equal bits are never compared with each other.
constexpr uint32 WAIT_OBJECT_0 = 0;
constexpr uint32 WAIT_TIMEOUT = 258;
constexpr uint32 WAIT_FAILED = 0xFFFFFFFFu;
constexpr uint32 INFINITE = 0xFFFFFFFFu;
// The bound, in milliseconds, for waits that a passing test expects to end: ended(), Started's
// cleanup and Recorder::nextLine all use it.
constexpr uint32 BOUND_MS = 10000;

// Path of this test program, read from the /proc/self/exe link, so a child can be started as the
// same binary in a given role.
std::string selfPath()
{
    char path[4096];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    // readlink writes no terminator, and one byte of the buffer is kept back for it; a failed
    // readlink (-1) puts the terminator at 0 and gives an empty string instead of indexing with a
    // negative length.
    path[length > 0 ? length : 0] = '\0';
    return path;
}

// The test program in a child role, as a command line.
std::string roleCommand(const std::string& role, const std::string& arguments = std::string())
{
    // The program path is quoted because it may contain blanks. For example, role processExit with
    // arguments 3 gives "<path>" --qel-child-role processExit 3. No trailing blank is added when
    // arguments is empty.
    return "\"" + selfPath() + "\" --qel-child-role " + role + (arguments.empty() ? "" : " " + arguments);
}

// Canonical form of a path, with links resolved, so it can be compared with what a child reports
// through pwd -P or through /proc links. When realpath fails, the path comes back unchanged.
std::string realPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    std::string text = resolved != nullptr ? resolved : path;
    // realpath allocates its result with malloc when given a null buffer, so it is freed here;
    // free does nothing with a null pointer from a failed call.
    std::free(resolved);
    return text;
}

// A link's target, or "" when there is none.
std::string linkTarget(const std::string& path)
{
    char target[4096];
    ssize_t length = ::readlink(path.c_str(), target, sizeof(target) - 1);
    // The string is built from the returned length because readlink does not terminate it; both -1
    // (no link) and 0 give an empty string.
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

// Names of the open descriptors of process id, as listed under /proc/<id>/fd, skipping . and ..; a
// missing or unreadable folder gives an empty set.
std::set<std::string> descriptorsOf(uint32 id)
{
    std::set<std::string> names;
    DIR* folder = ::opendir(("/proc/" + std::to_string(id) + "/fd").c_str());
    if (folder == nullptr)
    {
        return names;
    }
    while (dirent* entry = ::readdir(folder))
    {
        if (entry->d_name[0] != '.')
        {
            names.insert(entry->d_name);
        }
    }
    ::closedir(folder);
    return names;
}

// The children of every thread of this program (zombies included).
std::multiset<std::string> ownChildren()
{
    // A multiset of ids kept as text, so the failed-starts test can count how often each id
    // appeared before. Each thread's children file lists that thread's children, separated by
    // blanks.
    std::multiset<std::string> children;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
    {
        return children;
    }
    while (dirent* entry = ::readdir(tasks))
    {
        std::string list;
        if (entry->d_name[0] != '.' &&
            qeltest::readFileBytes(std::string("/proc/self/task/") + entry->d_name + "/children", list))
        {
            size_t begin = 0;
            while ((begin = list.find_first_not_of(' ', begin)) != std::string::npos)
            {
                // When no blank follows, end is npos: substr takes the rest of the list, and the
                // next find_first_not_of, started from npos, ends the loop.
                size_t end = list.find(' ', begin);
                children.insert(list.substr(begin, end - begin));
                begin = end;
            }
        }
    }
    ::closedir(tasks);
    return children;
}

// True only when the child ends within BOUND_MS; a timeout or a failed wait gives false, which the
// tests turn into a failed expectation.
bool ended(uint32 id)
{
    return process::waitForProcess(id, BOUND_MS) == WAIT_OBJECT_0;
}

// A started process that is killed and waited for if the test leaves it running.
class Started
{
public:
    explicit Started(uint32 id) : mId(id) {}
    // Only a live id is killed. An id of 0 (a failed start) or a process already gone is left
    // alone, and the wait makes the child end before the next case starts.
    ~Started()
    {
        if (mId != 0 && process::isProcessId(mId))
        {
            process::killProcess(mId);
            process::waitForProcess(mId, BOUND_MS);
        }
    }
    // Not copyable: two owners would each kill and wait for the same id.
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    uint32 id() const { return mId; }

private:
    uint32 mId;
};

// A file that a child's stdout and stderr go to.
class OutputFile
{
public:
    explicit OutputFile(const std::string& path) : mPath(path)
    {
        // CREATE_ALWAYS replaces any earlier file at path. Callers compare handle() with
        // NULL_HANDLE to detect a failed create.
        mHandle = platform::fs::createFile(path.c_str(), platform::fs::GENERIC_WRITE, 0, platform::fs::CREATE_ALWAYS);
    }
    ~OutputFile() { close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    Handle handle() const { return mHandle; }
    // Can be called more than once: the handle is reset after closing, so the destructor and
    // text() may both call it.
    void close()
    {
        if (mHandle != NULL_HANDLE)
        {
            platform::closeHandle(mHandle);
            mHandle = NULL_HANDLE;
        }
    }
    std::string text()
    {
        // Closed first, so the object no longer gives out a usable output handle once its text has
        // been read.
        close();
        std::string bytes;
        qeltest::readFileBytes(mPath, bytes);
        return bytes;
    }

private:
    std::string mPath;
    Handle mHandle = NULL_HANDLE;
};

// Runs a command line to its end with its output in a file: the file's text, and the exit code.
std::string runToFile(const std::string& commandLine, const char* workingFolder, uint32& code)
{
    // The output file lives in a temporary folder that is removed at return, after its text has
    // been read. Start, wait for the end, read the code, then read the file: this order means the
    // child has finished writing before the file is read.
    qeltest::TempDir folder;
    OutputFile output(folder.file("output"));
    EXPECT_NE(NULL_HANDLE, output.handle());
    StartOptions options;
    options.workingFolder = workingFolder;
    options.outputFile = output.handle();
    // If an expectation fails before the child ends, Started kills it at return, so a stuck child
    // does not outlive the call.
    Started child(process::startProcess(commandLine.c_str(), options));
    EXPECT_NE(0u, child.id()) << commandLine << ": " << platform::getLastError();
    // With no child there is nothing to wait for, and code keeps the caller's value.
    if (child.id() == 0)
    {
        return std::string();
    }
    EXPECT_TRUE(ended(child.id()));
    // No exit code in these tests has this value (they stay within 0 to 255), so a getExitState
    // that writes nothing shows up as a mismatch.
    code = 0xDEAD;
    EXPECT_EQ(ExitState::Exited, process::getExitState(child.id(), code));
    return output.text();
}

// Puts the caller's current folder back.
class FolderGuard
{
public:
    FolderGuard()
    {
        char folder[4096];
        // Falls back to "/" when getcwd fails, for example when the path does not fit in 4096
        // bytes, so the destructor always has a folder to return to.
        mFolder = ::getcwd(folder, sizeof(folder)) != nullptr ? folder : "/";
    }
    // A failed return fails the test instead of silently leaving later tests in the changed
    // folder.
    ~FolderGuard() { EXPECT_EQ(0, ::chdir(mFolder.c_str())); }
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;

private:
    std::string mFolder;
};

bool makeFolder(const std::string& path)
{
    return ::mkdir(path.c_str(), 0700) == 0;
}

bool makeLink(const std::string& target, const std::string& path)
{
    return ::symlink(target.c_str(), path.c_str()) == 0;
}

// The file is written and then made executable; both steps are needed for it to start as a
// program, and the result is false if either fails.
bool writeScript(const std::string& path, const std::string& text)
{
    return qeltest::writeFileBytes(path, text) && ::chmod(path.c_str(), 0700) == 0;
}

// A FIFO that recording scripts write lines to; read with a bounded wait.
class Recorder
{
public:
    explicit Recorder(const std::string& path) : mPath(path)
    {
        // Opened for both directions: a writer that comes and goes never makes it report a hang-up.
        if (::mkfifo(path.c_str(), 0600) == 0)
        {
            // O_NONBLOCK keeps read from waiting past the poll, and O_CLOEXEC keeps this
            // descriptor out of the scripts the test starts. If mkfifo fails, mDescriptor stays -1
            // and ready() answers false.
            mDescriptor = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        }
    }
    ~Recorder()
    {
        if (mDescriptor >= 0)
        {
            ::close(mDescriptor);
        }
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    const std::string& path() const { return mPath; }
    bool ready() const { return mDescriptor >= 0; }

    // The next line written (without its line feed); false when none came within the bound.
    bool nextLine(std::string& line)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(BOUND_MS);
        for (;;)
        {
            // Buffered lines are answered before any read, so several lines that arrive in one
            // read are handed out one per call. For example, pending "a\nb\n" answers "a", then
            // "b", without polling.
            size_t end = mPending.find('\n');
            if (end != std::string::npos)
            {
                line = mPending.substr(0, end);
                mPending.erase(0, end + 1);
                return true;
            }
            // The poll gets only the time left, so the whole call stays within one BOUND_MS even
            // after wakeups that bring no complete line.
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
            {
                return false;
            }
            pollfd entry = {mDescriptor, POLLIN, 0};
            // A timeout, or a poll interrupted by a signal (-1), goes round again, where the
            // deadline check decides whether to give up.
            if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            {
                continue;
            }
            char buffer[512];
            // A partial line stays in mPending until its line feed arrives. A read that gets
            // nothing, which can happen on the non-blocking descriptor, is ignored.
            ssize_t got = ::read(mDescriptor, buffer, sizeof(buffer));
            if (got > 0)
            {
                mPending.append(buffer, static_cast<size_t>(got));
            }
        }
    }

private:
    std::string mPath;
    int mDescriptor = -1;
    std::string mPending;
};

// A signal mask line of /proc/<id>/status ("SigBlk:\t<hex>"); all bits set when it is missing.
unsigned long long signalMask(const std::string& status, const std::string& name)
{
    // The name is searched for after a line feed so it cannot match inside another line. With
    // "SigBlk", the hex digits start 1 + 6 + 2 bytes on, which is at + name.size() + 3. A missing
    // line gives all bits set, so a check that no bit is set fails rather than passes.
    const size_t at = status.find("\n" + name + ":\t");
    return at == std::string::npos ? ~0ULL : std::strtoull(status.c_str() + at + name.size() + 3, nullptr, 16);
}

// A child that stays alive long enough to be inspected, signalled or killed; Started ends it if
// the test does not.
uint32 startSleep(StandardStreams streams = StandardStreams::Hidden)
{
    StartOptions options;
    options.streams = streams;
    return process::startProcess("/bin/sleep 30", options);
}
} // namespace

// All cases are joined into one command line, so a single child run checks every quoting rule
// together. The expected text is the working folder line, one arg line per case, then an end line.
TEST(qelPlatformProcessStart, ChildGetsTheWorkingFolderAndTheArgumentsExactly)
{
    qeltest::TempDir folder;
    // Each argument as the command line writes it, and what the child must receive.
    struct Case
    {
        const char* written;
        const char* received;
    };
    // For example, a"b c"d joins quoted and unquoted parts into the single argument ab cd,
    // "trail\\" (two backslashes before the closing quote) gives trail\, and a backslash not
    // before a quote, as in back\slash, stays as written.
    const Case cases[] = {
        {"plain", "plain"},
        {"\"with blank\"", "with blank"},
        {"\"say \\\"hi\\\"\"", "say \"hi\""},
        {"back\\slash", "back\\slash"},
        {"\"trail\\\\\"", "trail\\"},
        {"a\"b c\"d", "ab cd"},
        {"\"\"", ""},
        {"tab\"\t\"in", "tab\tin"},
    };
    std::string arguments;
    // The folder is compared in canonical form, because the temporary folder's path may pass
    // through links.
    std::string expected = "cwd=" + realPath(folder.path()) + "\n";
    for (const Case& c : cases)
    {
        arguments += std::string(arguments.empty() ? "" : " ") + c.written;
        expected += std::string("arg=") + c.received + "\n";
    }
    expected += "end\n";
    // The working folder as a library path, and as a native one.
    const std::string folders[] = {qeltest::libraryForm(folder.path()), folder.path()};
    for (const std::string& workingFolder : folders)
    {
        SCOPED_TRACE(workingFolder);
        uint32 code = 0xDEAD;
        EXPECT_EQ(expected, runToFile(roleCommand("processPrint", arguments), workingFolder.c_str(), code));
        EXPECT_EQ(0u, code);
    }
}

TEST(qelPlatformProcessStart, ProgramPathsWithBlanksRelativePathsAndBareNames)
{
    qeltest::TempDir caller;
    qeltest::TempDir work;
    // Every program is a link to /bin/echo. The caller runs in caller's folder with caller's bin
    // first on PATH, while each child runs in work, so a relative path resolved against work would
    // find nothing.
    ASSERT_TRUE(makeFolder(caller.file("with blank")));
    ASSERT_TRUE(makeLink("/bin/echo", caller.file("with blank/my echo")));
    ASSERT_TRUE(makeFolder(caller.file("tools")));
    ASSERT_TRUE(makeLink("/bin/echo", caller.file("tools/say")));
    ASSERT_TRUE(makeLink("/bin/echo", caller.file("qel-say-here")));
    ASSERT_TRUE(makeFolder(caller.file("bin")));
    ASSERT_TRUE(makeLink("/bin/echo", caller.file("bin/qel-say-on-path")));

    FolderGuard restoreFolder;
    ASSERT_EQ(0, ::chdir(caller.path().c_str()));
    qeltest::VariableGuard path("PATH");
    path.set(caller.file("bin") + ":/usr/bin:/bin");

    struct Case
    {
        std::string commandLine;
        std::string output;
    };
    // tools\say uses a backslash between the folder and the name and still finds tools/say. Bare
    // echo is found through the system folders at the end of PATH.
    const Case cases[] = {
        {"\"" + caller.file("with blank/my echo") + "\" one \"two three\"", "one two three\n"},
        {"\"" + qeltest::libraryForm(caller.file("with blank/my echo")) + "\" x", "x\n"},
        // Relative program paths name the caller's folder, not the child's working folder.
        {"tools\\say relative", "relative\n"},
        {"./tools/say dot", "dot\n"},
        {"qel-say-on-path found", "found\n"},
        {"echo system", "system\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.commandLine);
        uint32 code = 0xDEAD;
        EXPECT_EQ(c.output, runToFile(c.commandLine, work.path().c_str(), code));
        EXPECT_EQ(0u, code);
    }
}

TEST(qelPlatformProcessStart, FailedStartsReportTheErrorAndStartNothing)
{
    qeltest::TempDir folder;
    ASSERT_TRUE(qeltest::writeFileBytes(folder.file("text"), "not a program\n"));
    ASSERT_EQ(0, ::chmod(folder.file("text").c_str(), 0644));
    ASSERT_TRUE(makeLink("/bin/echo", folder.file("qel-only-here")));
    // OutputFile creates the file, which is then opened again for reading only, giving a handle
    // that a child cannot write its output through.
    OutputFile readOnlyTarget(folder.file("read-only"));
    readOnlyTarget.close();
    const Handle readOnly = platform::fs::createFile(folder.file("read-only").c_str(), platform::fs::GENERIC_READ, 0,
                                                     platform::fs::OPEN_EXISTING);
    ASSERT_NE(NULL_HANDLE, readOnly);

    FolderGuard restoreFolder;
    ASSERT_EQ(0, ::chdir(folder.path().c_str()));
    qeltest::VariableGuard path("PATH");
    // PATH leaves out the current folder, so qel-only-here, a bare name present only in the
    // current folder, must not be found.
    path.set("/usr/bin:/bin");

    struct Case
    {
        const char* name;
        const char* commandLine;
        std::string workingFolder; // "-": none
        Handle output;
        uint32 error;
    };
    const std::string missingFolder = folder.file("missing");
    const std::string fileAsFolder = folder.file("text");
    // As SplitCommandLineFollowsTheRule shows, a line with a leading blank splits with an empty
    // first piece; here such a line is refused with EINVAL, like an empty or null line.
    const Case cases[] = {
        {"missing program path", "/nonexistent/qel-missing x", "-", NULL_HANDLE, ENOENT},
        {"missing bare name", "qel-missing-program-name x", "-", NULL_HANDLE, ENOENT},
        {"bare name only in the current folder", "qel-only-here x", "-", NULL_HANDLE, ENOENT},
        {"not executable", "./text", "-", NULL_HANDLE, EACCES},
        {"a folder", "/tmp", "-", NULL_HANDLE, EACCES},
        {"empty command line", "", "-", NULL_HANDLE, EINVAL},
        {"leading blank", "  /bin/echo x", "-", NULL_HANDLE, EINVAL},
        {"null command line", nullptr, "-", NULL_HANDLE, EINVAL},
        {"missing working folder", "/bin/echo x", missingFolder, NULL_HANDLE, ENOENT},
        {"file as working folder", "/bin/echo x", fileAsFolder, NULL_HANDLE, ENOTDIR},
        {"other drive as working folder", "/bin/echo x", "D:\\", NULL_HANDLE, ENOENT},
        {"stale output handle", "/bin/echo x", "-", 0x7FFFFFF0u, EBADF},
        {"read-only output handle", "/bin/echo x", "-", readOnly, EBADF},
    };
    // Taken before any start. Afterwards every listed child must already be in this set, so any
    // process a failed start left behind, even as a zombie, is caught.
    const std::multiset<std::string> before = ownChildren();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartOptions options;
        options.workingFolder = c.workingFolder == "-" ? nullptr : c.workingFolder.c_str();
        options.outputFile = c.output;
        options.streams = StandardStreams::Hidden;
        // Cleared first, so an error left by an earlier call cannot pass for this one.
        platform::setLastError(0);
        EXPECT_EQ(0u, process::startProcess(c.commandLine, options));
        EXPECT_EQ(c.error, platform::getLastError());
    }
    // Children of earlier tests may have been reaped meanwhile, but none is new.
    for (const std::string& child : ownChildren())
    {
        EXPECT_EQ(1u, before.count(child)) << child;
    }
    platform::closeHandle(readOnly);
}

TEST(qelPlatformProcessStart, OutputFileIsReplacedAndTakesBothStreams)
{
    qeltest::TempDir folder;
    // The file starts with 4096 bytes that must not survive. The one handle is passed to three
    // children in turn, so their output follows on in the file.
    ASSERT_TRUE(qeltest::writeFileBytes(folder.file("output"), std::string(4096, 'o')));
    OutputFile output(folder.file("output"));
    ASSERT_NE(NULL_HANDLE, output.handle());
    StartOptions options;
    options.outputFile = output.handle();
    // stdin is /dev/null whatever the streams say: readlink shows what it inherited.
    const StandardStreams kinds[] = {StandardStreams::Inherit, StandardStreams::Hidden, StandardStreams::InheritOutput};
    std::string expected;
    for (StandardStreams kind : kinds)
    {
        options.streams = kind;
        Started child(
            process::startProcess("/bin/sh -c \"echo out; echo err >&2; readlink /proc/self/fd/0; exit 5\"", options));
        ASSERT_NE(0u, child.id());
        ASSERT_TRUE(ended(child.id()));
        uint32 code = 0;
        EXPECT_EQ(ExitState::Exited, process::getExitState(child.id(), code));
        EXPECT_EQ(5u, code);
        // Every kind appends the same three lines, because stdout and stderr share the file and
        // stdin is /dev/null.
        expected += "out\nerr\n/dev/null\n";
    }
    EXPECT_EQ(expected, output.text());
}

TEST(qelPlatformProcessStart, StreamsAndDescriptorsTheChildGets)
{
    // A descriptor the caller leaves inheritable must not reach the child all the same.
    qeltest::TempDir folder;
    ASSERT_TRUE(qeltest::writeFileBytes(folder.file("marker"), "x"));
    const std::string marker = realPath(folder.file("marker"));
    const int opened = ::open(marker.c_str(), O_RDONLY);
    ASSERT_GE(opened, 0);
    // F_DUPFD makes a copy at 100 or above, and the copy lacks the close-on-exec flag, so only the
    // library's own handling keeps it out of the child.
    const int leaked = ::fcntl(opened, F_DUPFD, 100); // no close-on-exec
    ::close(opened);
    ASSERT_GE(leaked, 100);
    OutputFile output(folder.file("output"));
    ASSERT_NE(NULL_HANDLE, output.handle());
    const std::string file = realPath(folder.file("output"));
    // This program's own standard streams, which Inherit and InheritOutput must pass on unchanged.
    const std::string own[] = {linkTarget("/proc/self/fd/0"), linkTarget("/proc/self/fd/1"),
                               linkTarget("/proc/self/fd/2")};
    struct Case
    {
        const char* name;
        StandardStreams streams;
        Handle output;
        std::string expected[3];
    };
    // Each case gives what the child's descriptors 0, 1 and 2 must link to. Inherit keeps all
    // three of the caller's, InheritOutput replaces only stdin, Hidden sends all three to
    // /dev/null, and an output file takes stdout and stderr while stdin stays /dev/null.
    const Case cases[] = {
        {"inherit", StandardStreams::Inherit, NULL_HANDLE, {own[0], own[1], own[2]}},
        {"hidden", StandardStreams::Hidden, NULL_HANDLE, {"/dev/null", "/dev/null", "/dev/null"}},
        {"visible job", StandardStreams::InheritOutput, NULL_HANDLE, {"/dev/null", own[1], own[2]}},
        {"output file", StandardStreams::Hidden, output.handle(), {"/dev/null", file, file}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartOptions options;
        options.streams = c.streams;
        options.outputFile = c.output;
        Started child(process::startProcess("/bin/sleep 30", options));
        ASSERT_NE(0u, child.id());
        // posix_spawn returns once the program runs, so its descriptors are in place.
        for (int fd = 0; fd < 3; ++fd)
        {
            EXPECT_EQ(c.expected[fd], linkTarget("/proc/" + std::to_string(child.id()) + "/fd/" + std::to_string(fd)))
                << fd;
        }
        // The program's loader may hold a library open for a moment; nothing of the caller's is there.
        for (const std::string& name : descriptorsOf(child.id()))
        {
            // Descriptors 0 to 2 were checked above. Any further descriptor must point at neither
            // test file and must not have the leaked descriptor's number.
            if (name != "0" && name != "1" && name != "2")
            {
                const std::string target = linkTarget("/proc/" + std::to_string(child.id()) + "/fd/" + name);
                EXPECT_NE(marker, target) << name;
                EXPECT_NE(file, target) << name;
                EXPECT_NE(std::to_string(leaked), name);
            }
        }
        // Ended inside the case, which also checks killProcess on a live child; Started's cleanup
        // then finds the child gone.
        EXPECT_TRUE(process::killProcess(child.id()));
        EXPECT_TRUE(ended(child.id()));
    }
    ::close(leaked);
}

TEST(qelPlatformProcessStart, ChildStartsWithNoSignalBlockedOrIgnored)
{
    // What the calling thread blocks and what the program ignores stay with the caller.
    sigset_t blocked;
    sigset_t previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGUSR1);
    // SIGTERM and SIGUSR1 are blocked in this thread, and SIGUSR2 ignored program-wide, only
    // around the start; both are restored at once, so only the child's view of them is tested.
    ASSERT_EQ(0, ::pthread_sigmask(SIG_BLOCK, &blocked, &previous));
    struct sigaction ignore = {};
    struct sigaction before = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(0, ::sigaction(SIGUSR2, &ignore, &before));
    Started child(startSleep());
    ::sigaction(SIGUSR2, &before, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ASSERT_NE(0u, child.id());
    std::string status;
    ASSERT_TRUE(qeltest::readFileBytes("/proc/" + std::to_string(child.id()) + "/status", status));
    // The standard signals (1 to 31); the C library keeps two real-time ones of its own ignored.
    EXPECT_EQ(0u, signalMask(status, "SigBlk") & 0x7FFFFFFFu) << status;
    EXPECT_EQ(0u, signalMask(status, "SigIgn") & 0x7FFFFFFFu) << status;
    // So a posted close ends it.
    EXPECT_TRUE(process::postCloseToThread(child.id(), child.id()));
    EXPECT_TRUE(ended(child.id()));
}

TEST(qelPlatformProcessStart, ExitStatesOfChildrenAndOtherProcesses)
{
    struct Case
    {
        const char* name;
        std::string commandLine;
        uint32 code;
    };
    // A child killed by a signal reports 128 plus the signal number: the shell killing itself with
    // SIGKILL (9) gives 137, while a program's own exit 255 gives 255.
    const Case cases[] = {
        {"exit 0", roleCommand("processExit", "0"), 0},
        {"exit 3", roleCommand("processExit", "3"), 3},
        {"exit 255 by the program", "/bin/sh -c \"exit 255\"", 255},
        {"SIGKILL not sent by killProcess", "/bin/sh -c \"kill -KILL $$\"", 128 + SIGKILL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartOptions options;
        options.streams = StandardStreams::Hidden;
        Started child(process::startProcess(c.commandLine.c_str(), options));
        ASSERT_NE(0u, child.id());
        ASSERT_TRUE(ended(child.id()));
        // The stored status answers every time, long after the id left /proc.
        for (int ask = 0; ask < 3; ++ask)
        {
            uint32 code = 0xDEAD;
            EXPECT_EQ(ExitState::Exited, process::getExitState(child.id(), code));
            EXPECT_EQ(c.code, code);
        }
        // Once ended and its status collected, the id no longer names a live process.
        EXPECT_FALSE(process::isProcessId(child.id()));
    }

    // Live processes: a started child, this program; no code is written.
    Started sleeper(startSleep());
    ASSERT_NE(0u, sleeper.id());
    // This program's own id also answers StillRunning, and code is left as it was.
    const uint32 live[] = {sleeper.id(), process::getCurrentProcessId()};
    for (uint32 id : live)
    {
        uint32 code = 12345;
        EXPECT_EQ(ExitState::StillRunning, process::getExitState(id, code));
        EXPECT_EQ(12345u, code);
    }

    // Not started here: unknown once it is gone, and no id beyond the kernel's range is known.
    int reaped = -1;
    {
        // ChildProcess starts this child through other means, so its status belongs to its real
        // parent. waitForProcess still sees it end, but getExitState has no code for it.
        qeltest::ChildProcess other("processExit", {"4"});
        ASSERT_TRUE(other.started());
        reaped = other.pid();
        uint32 code = 12345;
        EXPECT_TRUE(ended(static_cast<uint32>(reaped)));
        int exitCode = -1;
        EXPECT_TRUE(other.wait(BOUND_MS, &exitCode));
        EXPECT_EQ(4, exitCode);
        // Checked only while no other process holds the id; once another process takes it, the
        // answer would be about that process.
        if (!process::isProcessId(static_cast<uint32>(reaped)))
        {
            EXPECT_EQ(ExitState::Unknown, process::getExitState(static_cast<uint32>(reaped), code));
            EXPECT_EQ(12345u, code);
        }
    }
    uint32 code = 12345;
    // INT32_MAX is above any process id the kernel hands out, so no process is known by it.
    EXPECT_EQ(ExitState::Unknown, process::getExitState(static_cast<uint32>(INT32_MAX), code));
    EXPECT_EQ(12345u, code);
}

// Child: with SIGCHLD ignored the kernel reaps, so a started child's end is seen but its code is not.
QEL_TEST_CHILD_ROLE(processStartWithChildSignalIgnored)
{
    (void)args;
    // With SIGCHLD ignored, the kernel discards each child's status as it ends, so the wait can
    // see the end but no exit code is left to collect.
    std::signal(SIGCHLD, SIG_IGN);
    StartOptions options;
    options.streams = StandardStreams::Hidden;
    const uint32 id = process::startProcess("/bin/sh -c \"exit 3\"", options);
    if (id == 0)
    {
        return 2;
    }
    const uint32 waited = process::waitForProcess(id, BOUND_MS);
    // 12345 is not any exit code, so the parent can tell whether getExitState wrote one.
    uint32 code = 12345;
    const ExitState state = process::getExitState(id, code);
    qeltest::sendToParent("waited " + std::to_string(waited) + " state " + std::to_string(static_cast<int>(state)) +
                          " code " + std::to_string(code));
    return 0;
}

TEST(qelPlatformProcessStart, NoCodeIsKnownWhenTheKernelReaps)
{
    // Run in a separate process, so ignoring SIGCHLD there cannot change how this program collects
    // its own children.
    EXPECT_EQ("waited 0 state " + std::to_string(static_cast<int>(ExitState::Unknown)) + " code 12345\n",
              qeltest::outputOfChild("processStartWithChildSignalIgnored"));
}

TEST(qelPlatformProcessStart, ThreadsStartAndReapEachOthersChildren)
{
    // Any call reaps every registered child, so each thread's codes may be collected by another.
    constexpr int threads = 4;
    constexpr int perThread = 6;
    std::vector<std::thread> workers;
    // Atomic because all worker threads increment it concurrently.
    std::atomic<int> wrong(0);
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back([t, &wrong] {
            StartOptions options;
            options.streams = StandardStreams::Hidden;
            std::vector<uint32> ids;
            for (int i = 0; i < perThread; ++i)
            {
                // Every code, t * perThread + i, is unique across threads (thread 2's fourth child
                // exits with 15, for example), so a code recorded against the wrong id is caught.
                const std::string line = "/bin/sh -c \"exit " + std::to_string(t * perThread + i) + "\"";
                ids.push_back(process::startProcess(line.c_str(), options));
            }
            for (int i = 0; i < perThread; ++i)
            {
                uint32 code = 0xDEAD;
                if (ids[i] == 0 || process::waitForProcess(ids[i], BOUND_MS) != WAIT_OBJECT_0 ||
                    process::getExitState(ids[i], code) != ExitState::Exited ||
                    code != static_cast<uint32>(t * perThread + i))
                {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& worker : workers)
    {
        worker.join();
    }
    EXPECT_EQ(0, wrong.load());
}

TEST(qelPlatformProcessStart, EndingChildrenGivesTheirCodes)
{
    struct Case
    {
        const char* name;
        int how; // 0: killProcess, -1: postCloseToThread, else a signal sent from outside
        uint32 code;
    };
    // killProcess gives 255. A SIGTERM, posted or sent from outside, gives 128 + 15 = 143, and a
    // SIGKILL from outside gives 137, so a kill by this layer can be told apart from an outside
    // SIGKILL.
    const Case cases[] = {
        {"killProcess", 0, 255},
        {"posted close", -1, 128 + SIGTERM},
        {"SIGTERM from outside", SIGTERM, 128 + SIGTERM},
        {"SIGKILL from outside", SIGKILL, 128 + SIGKILL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Started child(startSleep());
        ASSERT_NE(0u, child.id());
        if (c.how == 0)
        {
            EXPECT_TRUE(process::killProcess(child.id()));
        }
        else if (c.how == -1)
        {
            EXPECT_TRUE(process::postCloseToThread(child.id(), child.id()));
        }
        else
        {
            // Sent with kill directly, outside the library, to show that the code comes from how
            // the child died, not from which call ended it.
            ASSERT_EQ(0, ::kill(static_cast<pid_t>(child.id()), c.how));
        }
        ASSERT_TRUE(ended(child.id()));
        uint32 code = 0xDEAD;
        EXPECT_EQ(ExitState::Exited, process::getExitState(child.id(), code));
        EXPECT_EQ(c.code, code);
        // An ended child cannot be killed again.
        platform::setLastError(0);
        EXPECT_FALSE(process::killProcess(child.id()));
        EXPECT_EQ(static_cast<uint32>(ESRCH), platform::getLastError());
    }
}

TEST(qelPlatformProcessStart, PostedCloseReachesTheThreadAndMayBeIgnored)
{
    {
        // SIGTERM to any thread ends the process when nothing handles it.
        qeltest::ChildProcess child("processThreads", {"3"});
        std::string line;
        ASSERT_TRUE(child.readLine(line, BOUND_MS));
        ASSERT_EQ(0u, line.find("ready "));
        // The child's ready line ends with a thread id. It must differ from the process id, so the
        // close goes to a thread other than the main one.
        const uint32 thread = static_cast<uint32>(std::stoul(line.substr(line.rfind(' ') + 1)));
        ASSERT_NE(static_cast<uint32>(child.pid()), thread);
        EXPECT_TRUE(process::postCloseToThread(static_cast<uint32>(child.pid()), thread));
        EXPECT_EQ(WAIT_OBJECT_0, process::waitForProcess(static_cast<uint32>(child.pid()), BOUND_MS));
        int code = -1;
        EXPECT_TRUE(child.wait(BOUND_MS, &code));
        EXPECT_EQ(128 + SIGTERM, code);
    }
    {
        qeltest::ChildProcess child("processIgnoreTerm");
        std::string line;
        ASSERT_TRUE(child.readLine(line, BOUND_MS));
        ASSERT_EQ("ready", line);
        const uint32 id = static_cast<uint32>(child.pid());
        EXPECT_TRUE(process::postCloseToThread(id, id));
        // The child ignores the close, so a short wait times out and the child keeps running.
        EXPECT_EQ(WAIT_TIMEOUT, process::waitForProcess(id, 200));
        EXPECT_TRUE(process::isProcessId(id));
        // A thread of another process is not this one's.
        platform::setLastError(0);
        EXPECT_FALSE(process::postCloseToThread(id, process::getCurrentProcessId()));
        EXPECT_EQ(static_cast<uint32>(ESRCH), platform::getLastError());
        EXPECT_TRUE(process::isProcessId(id));
    }
}

TEST(qelPlatformProcessStart, GuardedIdsGetNoSignalAndNoWait)
{
    qeltest::ChildProcess isolated("processIsolated");
    std::string line;
    ASSERT_TRUE(isolated.readLine(line, BOUND_MS));
    ASSERT_EQ(0u, line.find("thread "));
    // The isolated child reports one of its threads; that id is not a process id, so calls that
    // treat it as a process must fail with ESRCH.
    const uint32 thread = static_cast<uint32>(std::stoul(line.substr(7)));
    const uint32 child = static_cast<uint32>(isolated.pid());
    ASSERT_NE(child, thread);
    struct Case
    {
        uint32 id;
        uint32 error;
    };
    // As a pid_t, 0 and the two high values would be 0 or negative, which kill() treats as process
    // groups; they are refused with EINVAL. The thread id is in range but names no process.
    const Case cases[] = {{0, EINVAL}, {0x80000000u, EINVAL}, {0xFFFFFFFFu, EINVAL}, {thread, ESRCH}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        platform::setLastError(0);
        EXPECT_FALSE(process::killProcess(c.id));
        EXPECT_EQ(c.error, platform::getLastError());
        platform::setLastError(0);
        EXPECT_FALSE(process::postCloseToThread(c.id, thread));
        EXPECT_EQ(c.error, platform::getLastError());
        platform::setLastError(0);
        EXPECT_FALSE(process::postCloseToThread(c.id, c.id));
        EXPECT_EQ(c.error, platform::getLastError());
        platform::setLastError(0);
        EXPECT_EQ(WAIT_FAILED, process::waitForProcess(c.id, 0));
        EXPECT_EQ(c.error, platform::getLastError());
        uint32 code = 12345;
        // The unknown id leaves code untouched.
        EXPECT_EQ(ExitState::Unknown, process::getExitState(c.id, code));
        EXPECT_EQ(12345u, code);
    }
    // Thread ids out of range on a real process.
    const uint32 badThreads[] = {0, 0x80000000u, 0xFFFFFFFFu};
    for (uint32 bad : badThreads)
    {
        SCOPED_TRACE(bad);
        platform::setLastError(0);
        EXPECT_FALSE(process::postCloseToThread(child, bad));
        EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
    }
    // A process that never was: nothing to wait for.
    platform::setLastError(0);
    EXPECT_EQ(WAIT_FAILED, process::waitForProcess(static_cast<uint32>(INT32_MAX), 0));
    EXPECT_EQ(static_cast<uint32>(ESRCH), platform::getLastError());
    // Nothing reached the isolated child.
    EXPECT_TRUE(process::isProcessId(child));
    // wait(0) answering false means the child still runs: none of the calls above ended it.
    EXPECT_FALSE(isolated.wait(0));
}

TEST(qelPlatformProcessStart, WaitingTimesOutAndSeesTheEnd)
{
    Started child(startSleep());
    ASSERT_NE(0u, child.id());
    // A zero bound only checks, without waiting.
    EXPECT_EQ(WAIT_TIMEOUT, process::waitForProcess(child.id(), 0));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WAIT_TIMEOUT, process::waitForProcess(child.id(), 50));
    // The timed wait must take at least its full bound before reporting a timeout.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_TRUE(process::killProcess(child.id()));
    EXPECT_EQ(WAIT_OBJECT_0, process::waitForProcess(child.id(), BOUND_MS));
    // Ended stays ended, also once reaped.
    uint32 code = 0;
    EXPECT_EQ(ExitState::Exited, process::getExitState(child.id(), code));
    // Once the status has been collected, waits with a zero or an INFINITE bound answer at once.
    EXPECT_EQ(WAIT_OBJECT_0, process::waitForProcess(child.id(), 0));
    EXPECT_EQ(WAIT_OBJECT_0, process::waitForProcess(child.id(), INFINITE));

    // INFINITE on a child that ends by itself.
    StartOptions options;
    options.streams = StandardStreams::Hidden;
    Started quick(process::startProcess("/bin/sh -c \"exit 7\"", options));
    ASSERT_NE(0u, quick.id());
    EXPECT_EQ(WAIT_OBJECT_0, process::waitForProcess(quick.id(), INFINITE));
    EXPECT_EQ(ExitState::Exited, process::getExitState(quick.id(), code));
    EXPECT_EQ(7u, code);

    // A process this layer did not start, ended but not yet reaped by its parent (a zombie).
    qeltest::ChildProcess other("processExit", {"0"});
    ASSERT_TRUE(other.started());
    const uint32 id = static_cast<uint32>(other.pid());
    // The process is this program's child through ChildProcess, not through this layer, yet
    // waitForProcess still sees its end before other.wait collects its status.
    EXPECT_EQ(WAIT_OBJECT_0, process::waitForProcess(id, BOUND_MS));
    EXPECT_FALSE(process::isProcessId(id));
    EXPECT_EQ(WAIT_OBJECT_0, process::waitForProcess(id, 0));
    EXPECT_TRUE(other.wait(BOUND_MS));
}

TEST(qelPlatformProcessStart, ShellOpenStartsProgramsAndHandsTheRestToTheDesktop)
{
    qeltest::TempDir folder;
    Recorder recorder(folder.file("record"));
    ASSERT_TRUE(recorder.ready());
    ASSERT_TRUE(makeFolder(folder.file("bin")));
    ASSERT_TRUE(makeFolder(folder.file("work")));
    ASSERT_TRUE(makeFolder(folder.file("empty")));
    // Each script records its name, its folder and its arguments on one line.
    const std::string record =
        "for a in \"$@\"; do printf '|%s' \"$a\"; done; printf '\\n'; } > '" + recorder.path() + "'\n";
    // xdg-open records its argument count, so exactly one argument is checked.
    ASSERT_TRUE(writeScript(folder.file("bin/xdg-open"), "#!/bin/sh\n{ printf 'xdg-open %s' \"$#\"; " + record));
    // qel-tool records pwd -P, its resolved working folder, which is why work is compared in
    // canonical form.
    ASSERT_TRUE(writeScript(folder.file("bin/qel-tool"), "#!/bin/sh\n{ printf 'tool %s' \"$(pwd -P)\"; " + record));
    ASSERT_TRUE(qeltest::writeFileBytes(folder.file("my doc.txt"), "text\n"));
    const std::string work = realPath(folder.file("work"));

    qeltest::VariableGuard path("PATH");
    std::string systemPath;
    platform::env::get("PATH", systemPath);
    // The scripts' folder comes first on PATH, so these scripts are found before any system
    // xdg-open.
    path.set(folder.file("bin") + ":" + systemPath);

    struct Opened
    {
        const char* verb;
        std::string file;
        std::string recorded;
    };
    // The verb is matched without regard to case and may be null or empty. Documents, folders and
    // addresses each go to xdg-open as one argument, and the "ignored" parameters are not passed
    // on.
    const Opened opened[] = {
        {"open", folder.file("my doc.txt"), "xdg-open 1|" + folder.file("my doc.txt")},
        {nullptr, qeltest::libraryForm(folder.file("my doc.txt")), "xdg-open 1|" + folder.file("my doc.txt")},
        {"", folder.file("work"), "xdg-open 1|" + folder.file("work")},
        {"OPEN", "https://example.com/a b?x=1&y=\"2\"", "xdg-open 1|https://example.com/a b?x=1&y=\"2\""},
        {"Open", "mailto:someone@example.com", "xdg-open 1|mailto:someone@example.com"},
    };
    for (const Opened& c : opened)
    {
        SCOPED_TRACE(c.file);
        // EINVAL is set first so the test sees shellExecute clear the error to 0; for a
        // handed-over document a 0 return is success.
        platform::setLastError(EINVAL);
        EXPECT_EQ(0u, process::shellExecute(c.verb, c.file.c_str(), "ignored", nullptr));
        EXPECT_EQ(0u, platform::getLastError());
        std::string line;
        ASSERT_TRUE(recorder.nextLine(line));
        EXPECT_EQ(c.recorded, line);
    }

    // Executables start with the parameters split as later arguments, in the folder given.
    const std::string programs[] = {"qel-tool", folder.file("bin/qel-tool"),
                                    qeltest::libraryForm(folder.file("bin/qel-tool"))};
    for (const std::string& program : programs)
    {
        SCOPED_TRACE(program);
        // The parameters are split by the command-line rule, so a "b c" d\e gives a, b c and d\e.
        // The folder is given in library form, and the script sees it resolved.
        const uint32 id =
            process::shellExecute("open", program.c_str(), "a \"b c\" d\\e", qeltest::libraryForm(work).c_str());
        ASSERT_NE(0u, id) << platform::getLastError();
        Started child(id);
        std::string line;
        ASSERT_TRUE(recorder.nextLine(line));
        EXPECT_EQ("tool " + work + "|a|b c|d\\e", line);
        EXPECT_TRUE(ended(id));
        uint32 code = 0xDEAD;
        EXPECT_EQ(ExitState::Exited, process::getExitState(id, code));
        EXPECT_EQ(0u, code);
    }

    struct Failed
    {
        const char* verb;
        std::string file;
        uint32 error;
    };
    // Verbs other than open are refused with EINVAL; missing files, names and an empty name give
    // ENOENT.
    const Failed failed[] = {
        {"edit", folder.file("my doc.txt"), EINVAL}, {"print", "qel-tool", EINVAL},
        {"openx", "https://example.com", EINVAL},    {"open", folder.file("missing.txt"), ENOENT},
        {"open", "qel-missing-name", ENOENT},        {"open", "", ENOENT},
    };
    for (const Failed& c : failed)
    {
        SCOPED_TRACE(c.file);
        platform::setLastError(0);
        EXPECT_EQ(0u, process::shellExecute(c.verb, c.file.c_str(), nullptr, nullptr));
        EXPECT_EQ(c.error, platform::getLastError());
    }

    // Without xdg-open a document cannot be opened.
    path.set(folder.file("empty"));
    platform::setLastError(0);
    // The empty folder is now the whole PATH, so no xdg-open can be found.
    EXPECT_EQ(0u, process::shellExecute("open", folder.file("my doc.txt").c_str(), nullptr, nullptr));
    EXPECT_EQ(static_cast<uint32>(ENOENT), platform::getLastError());
}

TEST(qelPlatformProcessStart, SplitCommandLineFollowsTheRule)
{
    struct Case
    {
        const char* line;
        std::vector<std::string> pieces;
    };
    // The first piece follows a simpler rule. If it begins with a quote, it ends at the next quote
    // with backslashes kept, so "a\"b c gives a\, then b and c. Otherwise it runs to the next
    // blank with quotes as written, as in x"y". A leading blank gives an empty first piece.
    const Case cases[] = {
        {"", {}},
        {"prog", {"prog"}},
        {"prog a b", {"prog", "a", "b"}},
        {"prog\ta\t\tb   ", {"prog", "a", "b"}},
        {"  prog a", {"", "prog", "a"}},
        {"\tprog", {"", "prog"}},
        {"\"C:\\Program Files\\x\" a", {"C:\\Program Files\\x", "a"}},
        {"\"a\\\"b c", {"a\\", "b", "c"}},
        {"\"prog", {"prog"}},
        {"\"\" a", {"", "a"}},
        {"pro\\g\\ a", {"pro\\g\\", "a"}},
        {"x\"y\" z", {"x\"y\"", "z"}},
        {"prog a\\b", {"prog", "a\\b"}},
        {"prog a\\\\b", {"prog", "a\\\\b"}},
        {"prog a\\\"b", {"prog", "a\"b"}},
        {"prog a\\\\\"b c\"", {"prog", "a\\b c"}},
        {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},
        {"prog a\\\\\\\\\"b\"", {"prog", "a\\\\b"}},
        {"prog \"a b", {"prog", "a b"}},
        {"prog \"\"", {"prog", ""}},
        {"prog \"\" \"\"", {"prog", "", ""}},
        {"prog a\"\"b", {"prog", "ab"}},
        {"prog a\"b c\"d e", {"prog", "ab cd", "e"}},
        {"prog \"a\tb\"", {"prog", "a\tb"}},
        {"prog \\\\", {"prog", "\\\\"}},
        {"prog \"a\\\\\"", {"prog", "a\\"}},
        {"prog \"a\\\"\" b", {"prog", "a\"", "b"}},
    };
    // In later pieces, backslashes before a quote are halved and an odd count leaves a literal
    // quote; elsewhere they stay as written. For example, a\\"b c" (two backslashes, then a quote)
    // gives a\b c, and a\\\"b (three) gives a\"b.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.pieces, process::splitCommandLine(c.line));
    }
}
