/*
 * Checks the process-reading layer against what Linux itself shows in /proc and through
 * getpriority. Helper child roles are started with qeltest::ChildProcess; each test first reads
 * the child's first line, which carries thread ids after its first word and shows the child is
 * running, and ends the child by sending "end" or killing it. Every reader is checked on the
 * calling process, on children, and on ids that must be refused. The parser tests hand
 * parseProcessStatus and parseMapsLine heap copies of exact size, then each input again one byte
 * short.
 */
#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "qelPlatformProcess.h"
#include "qelTestChild.h"
#include "internal/qelPlatformProcParsers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace QELLIB;
namespace process = QELLIB::platform::process;
using platform::internal::ProcessStatus;

namespace
{
// Each lies outside 1..0x7FFFFFFF, the range ListsLiveProcessesInBounds requires of every listed
// id, so these must fail with EINVAL rather than ESRCH.
const uint32 kBadRangeIds[] = {0u, 0x80000000u, 0xFFFFFFFFu};

// A literal's bytes, NULs inside included.
template <size_t N>
std::string bytes(const char (&text)[N])
{
    // N counts the NUL the literal adds at its end, so N - 1 keeps every written byte, inner NULs
    // too: bytes("a\0b") has N 4 and gives a 3-byte string.
    return std::string(text, N - 1);
}

// A copy of exactly size bytes on the heap, so that a read past them shows under the sanitizer.
std::unique_ptr<char[]> exactCopy(const std::string& text, size_t size)
{
    // For size 0 one byte is still allocated, so the parser gets a real pointer; memcpy then
    // copies nothing. Callers keep size at or below text.size().
    std::unique_ptr<char[]> copy(new char[size == 0 ? 1 : size]);
    std::memcpy(copy.get(), text.data(), size);
    return copy;
}

std::string readText(const std::string& path)
{
    // A path that cannot be opened leaves nothing to copy, so the result is an empty string, which
    // stateOf treats as unreadable.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The state letter of /proc/<id>/status, 0 when it cannot be read.
char stateOf(int id)
{
    // Searching with the leading line feed matches State only as a whole key at the start of a
    // line, so a key that merely ends in "State:" is not taken.
    const std::string text = readText("/proc/" + std::to_string(id) + "/status");
    const size_t at = text.find("\nState:");
    if (at == std::string::npos)
    {
        return 0;
    }
    // at + 7 steps over the seven characters of "\nState:", then over blanks: "\nState:\tZ
    // (zombie)" gives 'Z'.
    const size_t letter = text.find_first_not_of(" \t", at + 7);
    return letter == std::string::npos ? 0 : text[letter];
}

// Polls /proc until the child has ended but is not reaped yet.
bool waitForZombie(int id)
{
    // A child that is already reaped has no status file, stateOf gives 0, and the loop runs until
    // the ten seconds are up and returns false.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (stateOf(id) == 'Z')
        {
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

std::string ownExecutable()
{
    char buffer[4096];
    // readlink writes no terminating NUL, so the string is built from the returned length; on
    // failure it returns -1 and the result is empty.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // A path without a slash is its own base name; "/usr/bin/app" gives "app".
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool contains(const std::vector<uint32>& ids, uint32 id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The words after the first of a line such as "ready 12 13 14".
std::vector<uint32> idsOfLine(const std::string& line)
{
    std::vector<uint32> ids;
    // Each number is narrowed to uint32, the id type the process layer takes.
    for (unsigned long id : qeltest::numbersAfterFirstWord(line))
    {
        ids.push_back(static_cast<uint32>(id));
    }
    return ids;
}

int niceOfThread(uint32 tid)
{
    // errno is cleared first because -1 is a valid nice value, so only errno can tell a failed
    // call apart. On Linux PRIO_PROCESS with a thread id reads that one thread's nice value.
    errno = 0;
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
}

// Whether this user may lower a nice value: tried on a thread of its own that ends right after.
bool mayLowerNice()
{
    bool allowed = false;
    // The probe changes only its own thread's nice value, and that thread ends at join, so the
    // test process keeps its priority.
    std::thread probe([&allowed] {
        const id_t self = static_cast<id_t>(::gettid());
        errno = 0;
        const int before = ::getpriority(PRIO_PROCESS, self);
        // Raising nice by one needs no privilege; 19 is the highest nice value, so a thread
        // already there cannot take the step and the probe reports false.
        if (errno == 0 && before < 19 && ::setpriority(PRIO_PROCESS, self, before + 1) == 0)
        {
            // Setting the old value back lowers the nice value again, which Linux allows only with
            // privilege or a nice limit, so this second call decides the answer.
            allowed = ::setpriority(PRIO_PROCESS, self, before) == 0;
        }
    });
    probe.join();
    return allowed;
}

void fillWithJunk(process::ProcessRecord& record)
{
    // Every field gets a nonzero or nonempty value, so expectReset can show that a refusing reader
    // cleared each of them.
    record.imageName = "junk";
    record.executablePath = "C:\\junk";
    record.memory.workingSet = 1;
    record.memory.peakWorkingSet = 2;
    record.memory.pageFileUsage = 3;
    record.memory.peakPageFileUsage = 4;
    record.priorityClass = process::HIGH_PRIORITY_CLASS;
    record.modulePaths = {"C:\\junk"};
}

void expectReset(const process::ProcessRecord& record)
{
    EXPECT_TRUE(record.imageName.empty());
    EXPECT_TRUE(record.executablePath.empty());
    EXPECT_EQ(0u, record.memory.workingSet);
    EXPECT_EQ(0u, record.memory.peakWorkingSet);
    EXPECT_EQ(0u, record.memory.pageFileUsage);
    EXPECT_EQ(0u, record.memory.peakPageFileUsage);
    EXPECT_EQ(0u, record.priorityClass);
    EXPECT_TRUE(record.modulePaths.empty());
}

// Every reader refuses id with the last error given, and nothing about the id is set.
void expectRefusedByEveryReader(uint32 id, uint32 error)
{
    // isProcessId reports no error, so it is the one reader checked without resetting the last
    // error.
    EXPECT_FALSE(process::isProcessId(id));

    platform::setLastError(0);
    EXPECT_FALSE(process::canOpenProcess(id));
    EXPECT_EQ(error, platform::getLastError());

    // The record is filled with junk first: a refused readProcess must still clear every field,
    // not merely leave them untouched.
    process::ProcessRecord record;
    fillWithJunk(record);
    platform::setLastError(0);
    EXPECT_FALSE(process::readProcess(id, record, 1024));
    EXPECT_EQ(error, platform::getLastError());
    expectReset(record);

    platform::setLastError(0);
    EXPECT_EQ(0u, process::getPriorityClass(id));
    EXPECT_EQ(error, platform::getLastError());

    platform::setLastError(0);
    EXPECT_FALSE(process::setPriorityClass(id, process::IDLE_PRIORITY_CLASS));
    EXPECT_EQ(error, platform::getLastError());

    // A vanished or invalid id gives success with no threads rather than a failure; prefilling
    // with 1, 2, 3 shows the vector is emptied.
    std::vector<uint32> threadIds = {1, 2, 3};
    EXPECT_TRUE(process::getProcessThreadIds(id, threadIds));
    EXPECT_TRUE(threadIds.empty());
}
} // namespace

// Prints the arguments the layer reads back for this process, one "arg=" line each, then "end".
QEL_TEST_CHILD_ROLE(processReadOwnArguments)
{
    (void)args;
    // The role ignores the arguments it was given and sends back what getOwnArguments reads, so
    // the parent can compare the two.
    for (const std::string& argument : process::getOwnArguments())
    {
        qeltest::sendToParent("arg=" + argument);
    }
    qeltest::sendToParent("end");
    return 0;
}

TEST(qelPlatformProcessRead, IdsOutOfRangeAreRefusedWithoutAnyCall)
{
    for (uint32 id : kBadRangeIds)
    {
        SCOPED_TRACE(id);
        // The same EINVAL is expected from every reader in turn.
        expectRefusedByEveryReader(id, EINVAL);
    }
}

TEST(qelPlatformProcessRead, AThreadsIdIsNoProcess)
{
    // The first line of this child is expected to hold a single id, and that id must differ from
    // the child's pid, so it names a thread that is not the main one.
    qeltest::ChildProcess child("processIsolated");
    ASSERT_TRUE(child.started());
    std::string line;
    ASSERT_TRUE(child.readLine(line, 60000));
    const std::vector<uint32> ids = idsOfLine(line);
    ASSERT_EQ(1u, ids.size()) << line;
    const uint32 threadId = ids[0];
    ASSERT_NE(static_cast<uint32>(child.pid()), threadId);

    // Linux also shows thread ids as entries under /proc, so the layer must tell such an id from a
    // process; every reader is expected to answer ESRCH.
    expectRefusedByEveryReader(threadId, ESRCH);
    std::vector<uint32> listed;
    ASSERT_TRUE(process::listProcessIds(listed, 1000000));
    EXPECT_FALSE(contains(listed, threadId));

    // The child itself is a process, and the signal-free readers left it running.
    EXPECT_TRUE(process::isProcessId(static_cast<uint32>(child.pid())));
    // getPriorityClass gives 0 on refusal, so a nonzero class shows the child's own pid is still
    // read.
    EXPECT_NE(0u, process::getPriorityClass(static_cast<uint32>(child.pid())));
    EXPECT_NE('Z', stateOf(child.pid()));
    child.kill();
    EXPECT_TRUE(child.wait(60000));
}

TEST(qelPlatformProcessRead, AZombieIsNoProcessAndIsNotListed)
{
    // The child is not waited on, so after it exits its pid stays held by the zombie and cannot be
    // given to another process while the readers are checked.
    qeltest::ChildProcess child("processExit", {"0"});
    ASSERT_TRUE(child.started());
    const uint32 id = static_cast<uint32>(child.pid());
    ASSERT_TRUE(waitForZombie(child.pid()));

    expectRefusedByEveryReader(id, ESRCH);
    std::vector<uint32> listed;
    ASSERT_TRUE(process::listProcessIds(listed, 1000000));
    EXPECT_FALSE(contains(listed, id));
    // The current process must still be listed, so an empty list cannot pass the check above.
    EXPECT_TRUE(contains(listed, process::getCurrentProcessId()));

    int code = -1;
    EXPECT_TRUE(child.wait(60000, &code));
    EXPECT_EQ(0, code);
}

TEST(qelPlatformProcessRead, ListsLiveProcessesInBounds)
{
    qeltest::ChildProcess child("processThreads", {"1"});
    ASSERT_TRUE(child.started());
    std::string line;
    ASSERT_TRUE(child.readLine(line, 60000));

    // The 0 put in first would fail the range check below, so the list must be replaced, not
    // appended to.
    std::vector<uint32> listed = {0};
    ASSERT_TRUE(process::listProcessIds(listed, 1000000));
    EXPECT_TRUE(contains(listed, process::getCurrentProcessId()));
    EXPECT_TRUE(contains(listed, static_cast<uint32>(child.pid())));
    std::vector<uint32> sorted = listed;
    std::sort(sorted.begin(), sorted.end());
    // On a sorted copy adjacent_find finds any id listed twice.
    EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
    for (uint32 id : listed)
    {
        EXPECT_GE(id, 1u);
        EXPECT_LE(id, 0x7FFFFFFFu);
    }

    // The bound cuts the same order short.
    for (size_t count : {size_t(0), size_t(1), size_t(2)})
    {
        SCOPED_TRACE(count);
        std::vector<uint32> first = {7, 7, 7};
        // Each count asks for at most that many ids; with fewer processes than the bound the whole
        // list comes back, hence std::min. Only the size is compared here.
        ASSERT_TRUE(process::listProcessIds(first, count));
        EXPECT_EQ(std::min(count, listed.size()), first.size());
    }
    EXPECT_TRUE(child.writeLine("end"));
    EXPECT_TRUE(child.wait(60000));
}

TEST(qelPlatformProcessRead, ReadsTheCallingProcess)
{
    // The real path from /proc/self/exe is what the library's names and paths are compared
    // against.
    const std::string executable = ownExecutable();
    ASSERT_FALSE(executable.empty());
    const uint32 self = process::getCurrentProcessId();
    EXPECT_TRUE(process::canOpenProcess(self));

    process::ProcessRecord record;
    fillWithJunk(record);
    ASSERT_TRUE(process::readProcess(self, record, 1024));
    EXPECT_EQ(baseName(executable), record.imageName);
    // toLibraryPath gives the library's path form, which the module checks below expect to begin
    // with "C:\" and to hold no forward slash.
    EXPECT_EQ(platform::fs::toLibraryPath(executable), record.executablePath);
    EXPECT_GT(record.memory.workingSet, 0u);
    EXPECT_GE(record.memory.peakWorkingSet, record.memory.workingSet);
    EXPECT_GT(record.memory.pageFileUsage, 0u);
    EXPECT_GE(record.memory.peakPageFileUsage, record.memory.pageFileUsage);
    EXPECT_EQ(process::getPriorityClass(self), record.priorityClass);
    EXPECT_NE(0u, record.priorityClass);

    ASSERT_FALSE(record.modulePaths.empty());
    // The executable comes first among the modules.
    EXPECT_EQ(record.executablePath, record.modulePaths[0]);
    EXPECT_LE(record.modulePaths.size(), 1024u);
    bool platformLibrary = false;
    for (const std::string& path : record.modulePaths)
    {
        SCOPED_TRACE(path);
        // Every module path must be in the converted form, with no " (deleted)" mark left on it.
        EXPECT_EQ(0u, path.compare(0, 3, "C:\\"));
        EXPECT_EQ(std::string::npos, path.find('/'));
        EXPECT_EQ(std::string::npos, path.find(" (deleted)"));
        // The test binary is linked against libqelPlatform.so, so that library must appear among
        // its modules.
        platformLibrary = platformLibrary || path.find("\\libqelPlatform.so") != std::string::npos;
    }
    EXPECT_TRUE(platformLibrary);
    std::vector<std::string> sorted = record.modulePaths;
    std::sort(sorted.begin(), sorted.end());
    // A library is mapped several times in /proc/<id>/maps (code and data, as in the parser
    // cases), yet each file may appear only once here.
    EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());

    // Fewer modules asked for: the same ones, cut short; none still fills the rest.
    for (size_t count : {size_t(0), size_t(1), size_t(2)})
    {
        SCOPED_TRACE(count);
        process::ProcessRecord cut;
        // A fresh record is used, so the names checked here can only have come from this call,
        // even with a count of 0.
        ASSERT_TRUE(process::readProcess(self, cut, count));
        EXPECT_EQ(record.executablePath, cut.executablePath);
        EXPECT_EQ(record.imageName, cut.imageName);
        ASSERT_EQ(std::min(count, record.modulePaths.size()), cut.modulePaths.size());
        EXPECT_TRUE(std::equal(cut.modulePaths.begin(), cut.modulePaths.end(), record.modulePaths.begin()));
    }
}

TEST(qelPlatformProcessRead, ReadsAChildAndItsThreads)
{
    // With argument "3" the child's line is expected to hold three thread ids, the main thread
    // among them.
    qeltest::ChildProcess child("processThreads", {"3"});
    ASSERT_TRUE(child.started());
    std::string line;
    ASSERT_TRUE(child.readLine(line, 60000));
    std::vector<uint32> printed = idsOfLine(line);
    ASSERT_EQ(3u, printed.size()) << line;
    const uint32 id = static_cast<uint32>(child.pid());

    EXPECT_TRUE(process::isProcessId(id));
    EXPECT_TRUE(process::canOpenProcess(id));
    process::ProcessRecord record;
    ASSERT_TRUE(process::readProcess(id, record, 1024));
    EXPECT_EQ(baseName(ownExecutable()), record.imageName);
    EXPECT_EQ(platform::fs::toLibraryPath(ownExecutable()), record.executablePath);
    ASSERT_FALSE(record.modulePaths.empty());
    EXPECT_EQ(record.executablePath, record.modulePaths[0]);
    EXPECT_GT(record.memory.workingSet, 0u);
    EXPECT_GE(record.memory.peakWorkingSet, record.memory.workingSet);

    std::vector<uint32> threadIds;
    ASSERT_TRUE(process::getProcessThreadIds(id, threadIds));
    // The main thread's id equals the pid and is expected first; the rest have no fixed order, so
    // both lists are sorted before comparing.
    EXPECT_EQ(id, threadIds.empty() ? 0u : threadIds[0]);
    std::sort(threadIds.begin(), threadIds.end());
    std::sort(printed.begin(), printed.end());
    EXPECT_EQ(printed, threadIds);

    EXPECT_TRUE(child.writeLine("end"));
    EXPECT_TRUE(child.wait(60000));
}

TEST(qelPlatformProcessRead, PriorityClassesReachEveryThread)
{
    qeltest::ChildProcess child("processThreads", {"3"});
    ASSERT_TRUE(child.started());
    std::string line;
    ASSERT_TRUE(child.readLine(line, 60000));
    const std::vector<uint32> threadIds = idsOfLine(line);
    ASSERT_EQ(3u, threadIds.size()) << line;
    const uint32 id = static_cast<uint32>(child.pid());

    struct Case
    {
        uint32 priorityClass;
        int nice;
    };
    // Only ever lowered, which needs no privilege.
    const Case lowered[] = {
        {process::BELOW_NORMAL_PRIORITY_CLASS, 10},
        {process::IDLE_PRIORITY_CLASS, 19},
    };
    for (const Case& c : lowered)
    {
        SCOPED_TRACE(c.nice);
        // On Linux nice is kept per thread, so the class counts only if every thread's nice value
        // changed, not just the main one.
        EXPECT_TRUE(process::setPriorityClass(id, c.priorityClass));
        EXPECT_EQ(c.priorityClass, process::getPriorityClass(id));
        for (uint32 tid : threadIds)
        {
            SCOPED_TRACE(tid);
            EXPECT_EQ(c.nice, niceOfThread(tid));
        }
        process::ProcessRecord record;
        // A module count of 1 still reports the priority class, which must match getPriorityClass.
        ASSERT_TRUE(process::readProcess(id, record, 1));
        EXPECT_EQ(c.priorityClass, record.priorityClass);
    }

    platform::setLastError(0);
    // An unknown class value is refused with EINVAL.
    EXPECT_FALSE(process::setPriorityClass(id, 0x12345u));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
    // Zero is refused as well; after both refusals the class is still IDLE.
    EXPECT_FALSE(process::setPriorityClass(id, 0u));
    EXPECT_EQ(process::IDLE_PRIORITY_CLASS, process::getPriorityClass(id));

    // Raising back needs privilege (or a nice limit); without it the class stays.
    const bool allowed = mayLowerNice();
    SCOPED_TRACE(allowed ? "raising allowed" : "raising refused");
    // Whether raising succeeds must match the probe exactly; NORMAL corresponds to nice 0 on every
    // thread.
    EXPECT_EQ(allowed, process::setPriorityClass(id, process::NORMAL_PRIORITY_CLASS));
    if (allowed)
    {
        EXPECT_EQ(process::NORMAL_PRIORITY_CLASS, process::getPriorityClass(id));
        for (uint32 tid : threadIds)
        {
            SCOPED_TRACE(tid);
            EXPECT_EQ(0, niceOfThread(tid));
        }
    }
    else
    {
        EXPECT_EQ(process::IDLE_PRIORITY_CLASS, process::getPriorityClass(id));
    }

    EXPECT_TRUE(child.writeLine("end"));
    EXPECT_TRUE(child.wait(60000));
}

TEST(qelPlatformProcessRead, OwnArgumentsComeBackWhole)
{
    // A blank inside an argument, an empty argument and a tab each check that arguments are
    // neither split, merged nor dropped.
    const std::vector<std::string> args = {"a b", "", "tab\there", "last"};
    qeltest::ChildProcess child("processReadOwnArguments", args);
    ASSERT_TRUE(child.started());
    std::vector<std::string> read;
    std::string line;
    while (child.readLine(line, 60000) && line != "end")
    {
        ASSERT_EQ(0u, line.compare(0, 4, "arg=")) << line;
        read.push_back(line.substr(4));
    }
    EXPECT_EQ("end", line);
    // Three entries come before the role's own arguments: read[0] is the executable, read[2] the
    // role name, and read[1] is not checked.
    ASSERT_EQ(args.size() + 3, read.size());
    EXPECT_EQ(ownExecutable(), read[0]);
    EXPECT_EQ("processReadOwnArguments", read[2]);
    EXPECT_TRUE(std::equal(args.begin(), args.end(), read.begin() + 3));
    int code = -1;
    EXPECT_TRUE(child.wait(60000, &code));
    EXPECT_EQ(0, code);

    // The parent's own argument list must not be empty either.
    EXPECT_FALSE(process::getOwnArguments().empty());
}

TEST(qelPlatformProcessRead, StatusParserTakesOnlySoundFields)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool result;
        bool hasTgid;
        uint32 tgid;
        char state;
        bool hasMemory;
        uint64 rss;
        uint64 hwm;
        uint64 data;
        uint64 stk;
        uint64 peak;
    };
    // Sizes in status are in kB, so each expected size below is the number times 1024, with k
    // holding that factor.
    const std::string process =
        "Name:\tmy app\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t4242\nNgid:\t0\n"
        "Pid:\t4242\nPPid:\t1\nVmPeak:\t   10000 kB\nVmSize:\t    9000 kB\nVmHWM:\t     600 kB\n"
        "VmRSS:\t     500 kB\nVmData:\t     300 kB\nVmStk:\t     132 kB\nThreads:\t3\n";
    const uint64 k = 1024;
    // Only the first State, Tgid and each Vm key counts, even when that first one is bad. A size
    // needs the "kB" unit with nothing after it and must fit in 64 bits once in bytes:
    // 18014398509481984 kB times 1024 is 2^64 and is refused, one less gives 2^64 - 1024 and is
    // taken. hasMemory follows the first VmRSS alone. Result is expected true only in cases
    // holding a State line or a sound Tgid.
    const Case cases[] = {
        {"process", process, true, true, 4242, 'S', true, 500 * k, 600 * k, 300 * k, 132 * k, 10000 * k},
        {"no final line feed", "State:\tR (running)\nTgid:\t7\nVmRSS:\t 1 kB", true, true, 7, 'R', true, k, 0, 0, 0, 0},
        {"kernel thread", "Name:\tkworker/0:1\nState:\tI (idle)\nTgid:\t12\nPid:\t12\n", true, true, 12, 'I', false, 0,
         0, 0, 0, 0},
        {"zombie", "Name:\tx\nState:\tZ (zombie)\nTgid:\t99\n", true, true, 99, 'Z', false, 0, 0, 0, 0, 0},
        {"empty", "", false, false, 0, 0, false, 0, 0, 0, 0, 0},
        {"no keys", "Name:\tx\nPid:\t3\n", false, false, 0, 0, false, 0, 0, 0, 0, 0},
        {"state only", "State:\tD (disk sleep)", true, false, 0, 'D', false, 0, 0, 0, 0, 0},
        {"empty state", "State:\t\nTgid:\t5\n", true, true, 5, 0, false, 0, 0, 0, 0, 0},
        {"tgid with letters", "State:\tS\nTgid:\t12a\n", true, false, 0, 'S', false, 0, 0, 0, 0, 0},
        {"tgid negative", "State:\tS\nTgid:\t-1\n", true, false, 0, 'S', false, 0, 0, 0, 0, 0},
        {"tgid past 32 bits", "State:\tS\nTgid:\t4294967296\n", true, false, 0, 'S', false, 0, 0, 0, 0, 0},
        {"tgid of 32 bits", "State:\tS\nTgid:\t4294967295\n", true, true, 0xFFFFFFFFu, 'S', false, 0, 0, 0, 0, 0},
        {"tgid past 64 bits", "Tgid:\t99999999999999999999999\n", false, false, 0, 0, false, 0, 0, 0, 0, 0},
        {"first tgid counts", "Tgid:\t5\nTgid:\t6\nState:\tS\nState:\tZ\n", true, true, 5, 'S', false, 0, 0, 0, 0, 0},
        {"first bad tgid decides", "Tgid:\tx\nTgid:\t6\nState:\tS\n", true, false, 0, 'S', false, 0, 0, 0, 0, 0},
        {"first empty state decides", "State:\t\nState:\tR\nTgid:\t6\n", true, true, 6, 0, false, 0, 0, 0, 0, 0},
        {"first rss counts", "State:\tS\nVmRSS:\t1 kB\nVmRSS:\t2 kB\nVmRSS:\tx\n", true, false, 0, 'S', true, k, 0, 0,
         0, 0},
        {"first bad rss decides", "State:\tS\nVmRSS:\tx\nVmRSS:\t2 kB\n", true, false, 0, 'S', false, 0, 0, 0, 0, 0},
        {"first of each counter counts",
         "State:\tS\nVmRSS:\t1 kB\nVmHWM:\t2 kB\nVmData:\t3 kB\nVmStk:\t4 kB\n"
         "VmPeak:\t5 kB\nVmHWM:\t9 kB\nVmData:\t9 kB\nVmStk:\t9 kB\nVmPeak:\t9 kB\n",
         true, false, 0, 'S', true, k, 2 * k, 3 * k, 4 * k, 5 * k},
        {"key must match whole", "XTgid:\t5\nTgidx:\t6\nState:\tS\n", true, false, 0, 'S', false, 0, 0, 0, 0, 0},
        {"rss past 64 bits in bytes", "State:\tS\nVmRSS:\t18014398509481984 kB\n", true, false, 0, 'S', false, 0, 0, 0,
         0, 0},
        {"rss at the 64-bit edge", "State:\tS\nVmRSS:\t18014398509481983 kB\n", true, false, 0, 'S', true,
         18014398509481983ull * k, 0, 0, 0, 0},
        {"rss without unit", "State:\tS\nVmRSS:\t500\n", true, false, 0, 'S', false, 0, 0, 0, 0, 0},
        {"rss in MB", "State:\tS\nVmRSS:\t500 MB\n", true, false, 0, 'S', false, 0, 0, 0, 0, 0},
        {"rss with tail", "State:\tS\nVmRSS:\t500 kB x\n", true, false, 0, 'S', false, 0, 0, 0, 0, 0},
        {"rss empty", "State:\tS\nVmRSS:\t kB\n", true, false, 0, 'S', false, 0, 0, 0, 0, 0},
        {"NUL in a value",
         bytes("State:\tS\nTgid:\t4\0"
               "2\nVmRSS:\t1 kB\n"),
         true, false, 0, 'S', true, k, 0, 0, 0, 0},
        {"NUL before the keys", bytes("\0State:\tR\nTgid:\t8\n"), true, true, 8, 0, false, 0, 0, 0, 0, 0},
        {"no colon", "State S\nTgid 9\n", false, false, 0, 0, false, 0, 0, 0, 0, 0},
        {"line feeds only", "\n\n\n", false, false, 0, 0, false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<char[]> copy = exactCopy(c.text, c.text.size());
        ProcessStatus status;
        // vmPeak is preset, and "no final line feed" expects 0 for it, so the parser must clear
        // sizes whose key is absent.
        status.vmPeak = 77;
        EXPECT_EQ(c.result, platform::internal::parseProcessStatus(copy.get(), c.text.size(), status));
        EXPECT_EQ(c.hasTgid, status.hasTgid);
        EXPECT_EQ(c.tgid, status.tgid);
        EXPECT_EQ(c.state, status.state);
        EXPECT_EQ(c.hasMemory, status.hasMemory);
        // Without memory only vmRss is checked, which must still be 0.
        if (!c.hasMemory)
        {
            EXPECT_EQ(0u, status.vmRss);
        }
        else
        {
            EXPECT_EQ(c.rss, status.vmRss);
            EXPECT_EQ(c.hwm, status.vmHwm);
            EXPECT_EQ(c.data, status.vmData);
            EXPECT_EQ(c.stk, status.vmStk);
            EXPECT_EQ(c.peak, status.vmPeak);
        }
        if (!c.text.empty())
        {
            // One byte short, in a buffer that ends there.
            std::unique_ptr<char[]> shorter = exactCopy(c.text, c.text.size() - 1);
            // The result is ignored; the shorter buffer ends where its data does, so any read past
            // size shows under the sanitizer.
            platform::internal::parseProcessStatus(shorter.get(), c.text.size() - 1, status);
        }
    }
}

TEST(qelPlatformProcessRead, MapsLineParserFindsExecutableFiles)
{
    struct Case
    {
        const char* name;
        std::string line;
        bool result;
        bool executable;
        const char* path;
    };
    // The executable flag follows the x in the permissions, whatever the path; permissions must be
    // exactly four characters in the order r, w, x, then p or s. A path is kept only when it
    // starts with a slash, whole, with inner and trailing blanks and any " (deleted)"; "[heap]" or
    // "anon_inode:[...]" give an empty path. A line may end right after the inode.
    const Case cases[] = {
        {"library code",
         "7f1c2a028000-7f1c2a1bd000 r-xp 00028000 08:01 1835029                    "
         "/usr/lib/x86_64-linux-gnu/libc.so.6",
         true, true, "/usr/lib/x86_64-linux-gnu/libc.so.6"},
        {"library data", "7f1c2a213000-7f1c2a215000 rw-p 00212000 08:01 1835029 /usr/lib/libc.so.6", true, false,
         "/usr/lib/libc.so.6"},
        {"blanks in the path", "00400000-00401000 r-xp 00000000 fd:00 42          /opt/My App/lib  two.so", true, true,
         "/opt/My App/lib  two.so"},
        {"trailing blank kept", "00400000-00401000 r-xp 00000000 fd:00 42 /opt/name ", true, true, "/opt/name "},
        {"deleted kept", "00400000-00401000 r-xp 00000000 fd:00 42 /tmp/gone (deleted)", true, true,
         "/tmp/gone (deleted)"},
        {"shared mapping", "00400000-00401000 r-xs 00000000 00:05 7 /dev/zero", true, true, "/dev/zero"},
        {"tab before the path", "00400000-00401000 r-xp 00000000 fd:00 42\t/bin/x", true, true, "/bin/x"},
        {"upper-case hex", "7F1C2A028000-7F1C2A1BD000 r-xp 0002800A FD:0A 1 /bin/y", true, true, "/bin/y"},
        {"anonymous", "7ffd1c000000-7ffd1c021000 rw-p 00000000 00:00 0 ", true, false, ""},
        {"anonymous without blank", "7ffd1c000000-7ffd1c021000 rwxp 00000000 00:00 0", true, true, ""},
        {"heap", "55d0c5a8e000-55d0c5aaf000 rw-p 00000000 00:00 0                          [heap]", true, false, ""},
        {"vdso", "7ffd1c1f7000-7ffd1c1f9000 r-xp 00000000 00:00 0                          [vdso]", true, true, ""},
        {"vsyscall", "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0  [vsyscall]", true, true, ""},
        {"named anonymous", "7f0000000000-7f0000001000 r-xp 00000000 00:00 0 [anon:jit]", true, true, ""},
        {"anonymous inode", "7f0000000000-7f0000001000 r-xp 00000000 00:0e 1 anon_inode:[perf_event]", true, true, ""},
        {"memory file", "7f0000000000-7f0000001000 r-xp 00000000 00:01 5 /memfd:code (deleted)", true, true,
         "/memfd:code (deleted)"},
        {"empty", "", false, false, ""},
        {"words", "hello world", false, false, ""},
        {"no range", "00400000 r-xp 00000000 fd:00 42 /bin/x", false, false, ""},
        {"empty start", "-00401000 r-xp 00000000 fd:00 42 /bin/x", false, false, ""},
        {"not hex", "0040g000-00401000 r-xp 00000000 fd:00 42 /bin/x", false, false, ""},
        {"short permissions", "00400000-00401000 r-x 00000000 fd:00 42 /bin/x", false, false, ""},
        {"odd permissions", "00400000-00401000 rwxq 00000000 fd:00 42 /bin/x", false, false, ""},
        {"x in the wrong place", "00400000-00401000 xr-p 00000000 fd:00 42 /bin/x", false, false, ""},
        {"long permissions", "00400000-00401000 r-xpp 00000000 fd:00 42 /bin/x", false, false, ""},
        {"no device colon", "00400000-00401000 r-xp 00000000 fd00 42 /bin/x", false, false, ""},
        {"no inode", "00400000-00401000 r-xp 00000000 fd:00 /bin/x", false, false, ""},
        {"inode with letters", "00400000-00401000 r-xp 00000000 fd:00 4a2 /bin/x", false, false, ""},
        {"cut after the device", "00400000-00401000 r-xp 00000000 fd:00", false, false, ""},
        {"cut in the permissions", "00400000-00401000 r-", false, false, ""},
        {"NUL in the path", bytes("00400000-00401000 r-xp 00000000 fd:00 42 /bin/\0x"), false, false, ""},
        {"NUL in the range",
         bytes("00400000-0040\0"
               "000 r-xp 00000000 fd:00 42 /bin/x"),
         false, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<char[]> copy = exactCopy(c.line, c.line.size());
        // Both outputs start as the opposite of what is expected, so each case shows the parser
        // writes both, failures included.
        bool executable = !c.executable;
        std::string path = "junk";
        EXPECT_EQ(c.result, platform::internal::parseMapsLine(copy.get(), c.line.size(), executable, path));
        EXPECT_EQ(c.executable, executable);
        EXPECT_EQ(c.path, path);
        if (!c.line.empty())
        {
            std::unique_ptr<char[]> shorter = exactCopy(c.line, c.line.size() - 1);
            // As with the status parser, only reading past the end is checked here, not the
            // result.
            platform::internal::parseMapsLine(shorter.get(), c.line.size() - 1, executable, path);
        }
    }
}

TEST(qelPlatformProcessRead, DeletedMarkComesOffOnce)
{
    struct Case
    {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"/usr/bin/app (deleted)", "/usr/bin/app"},
        {"/usr/bin/app", "/usr/bin/app"},
        {"/a (deleted) (deleted)", "/a (deleted)"},
        {"/a (deleted)x", "/a (deleted)x"},
        {"/a(deleted)", "/a(deleted)"},
        {"", ""},
        {"(deleted)", "(deleted)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Only one trailing " (deleted)" comes off, blank included: "/a (deleted) (deleted)" gives
        // "/a (deleted)", while "(deleted)" alone, having no blank before it, stays as it is.
        EXPECT_EQ(c.expected, platform::internal::withoutDeletedMark(c.path));
    }
}
