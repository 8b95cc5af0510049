/*
 * Tests qelProcessHandler against live processes on Linux. Its answers are checked through /proc,
 * the file system, and children of this test program started in named roles with --qel-child-role.
 * Each test builds what it needs in a temporary folder: a uniquely named copy of sleep for the
 * name searches, a symlink with a blank in its name for quoting, an output file, and a script
 * named xdg-open put first on PATH that records how it was called. Long-running children are
 * guarded by KillOnExit, and a spinning thread serves the suspend test.
 */
#include "qelListProcess.h"
#include "qelPlatformProcess.h"
#include "qelProcess.h"
#include "qelProcessHandler.h"
#include "qelProcessTestSupport.h"
#include "qelTestEnvironment.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using QELLIB::qelListString;
using QELLIB::uint32;
using QELLIB::process::qelListProcess;
using QELLIB::process::qelProcess;
using QELLIB::process::qelProcessHandler;

namespace
{
// Whether the read succeeds is ignored; callers compare only the text.
std::string fileText(const std::string& path)
{
    std::string text;
    qeltest::readFileBytes(path, text);
    return text;
}

std::string cwdOf(uint32 pid)
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the text is built from the n bytes it reports; a
    // failure gives an empty text.
    ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/cwd").c_str(), path, sizeof(path) - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// A copy of /bin/sleep under a name no other process has.
std::string uniqueSleeper(const qeltest::TempDir& dir, const std::string& name)
{
    std::error_code error;
    std::filesystem::copy_file("/bin/sleep", dir.file(name), error);
    ::chmod(dir.file(name).c_str(), 0755);
    // Only the copy's error decides the result; the result of chmod, which makes the copy
    // executable, is ignored.
    return error ? std::string() : dir.file(name);
}

// The position of a process in a listing, or -1.
int positionOf(const qelListProcess& list, uint32 pid)
{
    for (uint32 i = 0; i < list.size(); ++i)
    {
        if (list[i].getPid() == pid)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}
} // namespace

TEST(qelProcessHandler, ListsLiveProcessesWithTheirRecords)
{
    qelListProcess list;
    // An extra entry is put in first; its absence afterwards shows that getProcesses empties the
    // list before filling it.
    list.add(qelProcess(0x7FFFFFF0u, qelProcess::PROCESS_INFO()));
    qelProcessHandler::getProcesses(list);
    ASSERT_FALSE(list.empty());
    EXPECT_LE(list.size(), 1000u);
    EXPECT_EQ(-1, positionOf(list, 0x7FFFFFF0u));
    const int self = positionOf(list, static_cast<uint32>(::getpid()));
    ASSERT_GE(self, 0);
    EXPECT_STREQ(qelproctest::libraryPath(qelproctest::selfPath()).c_str(),
                 list[static_cast<uint32>(self)].getExecutablePath());
    // A set catches a pid listed twice; no listed pid may be 0.
    std::set<uint32> ids;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        EXPECT_TRUE(ids.insert(list[i].getPid()).second) << list[i].getPid();
        EXPECT_NE(0u, list[i].getPid());
    }
}

TEST(qelProcessHandler, FindsByIdAndTheCallingProcess)
{
    const uint32 own = static_cast<uint32>(::getpid());
    qelProcess current = qelProcessHandler::getCurrentProcess();
    EXPECT_EQ(own, current.getPid());
    EXPECT_STREQ(qelproctest::libraryPath(qelproctest::selfPath()).c_str(), current.getExecutablePath());
    qelProcess found = qelProcessHandler::findProcessByPid(own);
    EXPECT_EQ(own, found.getPid());
    EXPECT_STREQ(current.getImageName(), found.getImageName());

    std::atomic<uint32> threadId(0);
    std::atomic<bool> stop(false);
    // The worker publishes its kernel thread id and spins until told to stop, so the id stays a
    // live thread while it is looked up.
    std::thread worker([&] {
        threadId = static_cast<uint32>(::gettid());
        while (!stop)
        {
            std::this_thread::yield();
        }
    });
    while (threadId == 0)
    {
        std::this_thread::yield();
    }
    // A live thread's id is not a process id, so it must give InvalidProcess, as 0 and the other
    // ids do.
    const uint32 ids[] = {0u, 0x80000000u, 0xFFFFFFFFu, 0x7FFFFFF0u, threadId.load()};
    for (uint32 id : ids)
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(qelProcess::InvalidProcess, qelProcessHandler::findProcessByPid(id));
    }
    stop = true;
    worker.join();
}

TEST(qelProcessHandler, FindsByExecutableFirstAndByModuleLast)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // Ends in a mark, so that no other test program's sleeper (another pid) matches a part of it.
    const std::string name = "QelSleeper" + std::to_string(::getpid()) + "_";
    const std::string path = uniqueSleeper(dir, name);
    ASSERT_FALSE(path.empty());
    // Two copies of the same sleeper, so which one comes first depends on the listing read below.
    qelProcess one = qelProcessHandler::startProcess(path.c_str(), "30", nullptr);
    qelProcess two = qelProcessHandler::startProcess(path.c_str(), "30", nullptr);
    // Made before the asserts, so the guards are in place even when one of the asserts fails.
    qelproctest::KillOnExit killOne(one.getPid()), killTwo(two.getPid());
    ASSERT_NE(qelProcess::InvalidProcess, one);
    ASSERT_NE(qelProcess::InvalidProcess, two);
    EXPECT_STREQ(name.c_str(), one.getImageName());

    qelListProcess list;
    qelProcessHandler::getProcesses(list);
    const int first = positionOf(list, one.getPid());
    const int second = positionOf(list, two.getPid());
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // Which pid counts as first is taken from the listing, not assumed from the start order.
    const uint32 firstId = first < second ? one.getPid() : two.getPid();
    const uint32 lastId = first < second ? two.getPid() : one.getPid();

    std::string lower = name;
    for (char& c : lower)
    {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Lower case, upper case, a part without the first three letters, and the full path in the
    // form qelproctest::libraryPath gives: each must find the same pair.
    const std::string queries[] = {lower, qelproctest::upper(name), name.substr(3), qelproctest::libraryPath(path)};
    for (const std::string& query : queries)
    {
        SCOPED_TRACE(query);
        EXPECT_EQ(firstId, qelProcessHandler::findProcessByExec(query.c_str()).getPid());
        EXPECT_EQ(lastId, qelProcessHandler::findProcessByModule(query.c_str()).getPid());
    }

    // A library every process of this library loads: the answer really holds it.
    qelProcess holder = qelProcessHandler::findProcessByModule("libqelplatform");
    ASSERT_NE(qelProcess::InvalidProcess, holder);
    qelListString modules;
    holder.getModules(modules);
    bool holds = false;
    for (uint32 i = 0; i < modules.size(); ++i)
    {
        holds = holds || qelproctest::upper(modules[i].c_str()).find("LIBQELPLATFORM") != std::string::npos;
    }
    EXPECT_TRUE(holds);
    // The test program itself is found by its upper-cased base name.
    qelProcess self = qelProcessHandler::findProcessByExec(
        qelproctest::upper(qelproctest::baseName(qelproctest::selfPath())).c_str());
    EXPECT_NE(qelProcess::InvalidProcess, self);

    for (const char* none : {static_cast<const char*>(nullptr), "", "no process has such a name \x01"})
    {
        SCOPED_TRACE(none == nullptr ? "null" : none);
        EXPECT_EQ(qelProcess::InvalidProcess, qelProcessHandler::findProcessByExec(none));
        EXPECT_EQ(qelProcess::InvalidProcess, qelProcessHandler::findProcessByModule(none));
    }
}

TEST(qelProcessHandler, StartsInAFolderAndBuildsTheCommandLine)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string folder = dir.file("work folder");
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    const std::string blankProgram = dir.file("my prog");
    // A symlink named "my prog" that points to this test program gives a path with a blank that
    // still runs the child roles.
    ASSERT_EQ(0, ::symlink(qelproctest::selfPath().c_str(), blankProgram.c_str()));

    // The two-argument form: the working folder.
    qelProcess sleeper = qelProcessHandler::startProcess("sleep 30", folder.c_str());
    qelproctest::KillOnExit guard(sleeper.getPid());
    ASSERT_NE(qelProcess::InvalidProcess, sleeper);
    EXPECT_STREQ("sleep", sleeper.getImageName());
    EXPECT_EQ(folder, cwdOf(sleeper.getPid()));
    EXPECT_TRUE(sleeper.kill());

    // The three-argument form quotes a path with a blank and passes the arguments on.
    struct Case
    {
        const char* what;
        std::string path;
        const char* arguments;
        uint32 code;
    };
    // The expected code equals the number after processExit, so a matching exit code shows that
    // the path and the arguments arrived intact.
    const Case cases[] = {
        {"path with a blank", blankProgram, "--qel-child-role processExit 7", 7},
        {"path without blank", qelproctest::selfPath(), "--qel-child-role processExit 5", 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qelProcess child = qelProcessHandler::startProcess(c.path.c_str(), c.arguments, folder.c_str());
        ASSERT_NE(qelProcess::InvalidProcess, child);
        ASSERT_TRUE(qelproctest::waitForEnd(child.getPid()));
        uint32 code = 0;
        EXPECT_EQ(qelProcess::ExitCodeResult::Success, child.getExitCode(code));
        EXPECT_EQ(c.code, code);
    }
    // Null arguments add nothing, so the line is just /bin/true.
    qelProcess noArguments = qelProcessHandler::startProcess("/bin/true", nullptr, nullptr);
    ASSERT_NE(qelProcess::InvalidProcess, noArguments);
    EXPECT_TRUE(qelproctest::waitForEnd(noArguments.getPid()));

    const char* nothing = nullptr;
    // Both parts null or empty, a missing program, or a missing working folder: no process.
    EXPECT_EQ(qelProcess::InvalidProcess, qelProcessHandler::startProcess(nothing, nothing, nullptr));
    EXPECT_EQ(qelProcess::InvalidProcess, qelProcessHandler::startProcess("", "", nullptr));
    EXPECT_EQ(qelProcess::InvalidProcess, qelProcessHandler::startProcess(nothing, nullptr));
    EXPECT_EQ(qelProcess::InvalidProcess, qelProcessHandler::startProcess("/no/such/program here", nullptr));
    EXPECT_EQ(qelProcess::InvalidProcess, qelProcessHandler::startProcess("/bin/true", dir.file("missing").c_str()));
}

TEST(qelProcessHandler, RunsAJobToItsEndWithItsOutputInAFile)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string output = dir.file("out.txt");
    // Filled in advance with 4096 bytes, so the check below shows that the old content is gone,
    // not partly overwritten.
    ASSERT_TRUE(qeltest::writeFileBytes(output, std::string(4096, 'o')));
    const std::string blankProgram = dir.file("my prog");
    ASSERT_EQ(0, ::symlink(qelproctest::selfPath().c_str(), blankProgram.c_str()));

    // Expected to split as a, b c, an empty argument, and d\\e kept whole, since its backslashes
    // stand before no quote.
    const std::string line = qelproctest::roleCommandLine("processPrint", "a \"b c\" \"\" d\\\\e");
    ASSERT_TRUE(qelProcessHandler::runCommandLineProcess(line.c_str(), dir.path().c_str(), output.c_str(), false));
    EXPECT_EQ("cwd=" + dir.path() + "\narg=a\narg=b c\narg=\narg=d\\\\e\nend\n", fileText(output));

    const std::string quoted = "\"" + blankProgram + "\" --qel-child-role processPrint x";
    // visible is true here, yet the output still lands in the file; the working folder is the
    // caller's, so only the end of the text is matched.
    ASSERT_TRUE(qelProcessHandler::runCommandLineProcess(quoted.c_str(), nullptr, output.c_str(), true));
    EXPECT_NE(std::string::npos, fileText(output).find("\narg=x\nend\n"));

    // An output file that cannot be made: nothing starts.
    const std::string marker = dir.file("marker");
    const std::string touch = "/bin/touch \"" + marker + "\"";
    // The output file's folder does not exist: the call returns false, and the missing marker
    // shows the touch job never ran.
    EXPECT_FALSE(
        qelProcessHandler::runCommandLineProcess(touch.c_str(), nullptr, dir.file("no/out.txt").c_str(), false));
    EXPECT_NE(0, ::access(marker.c_str(), F_OK));
    // Without an output file, hidden and visible.
    EXPECT_TRUE(qelProcessHandler::runCommandLineProcess(touch.c_str(), nullptr, nullptr, false));
    // The marker exists as soon as the call returns, since the job was waited for.
    EXPECT_EQ(0, ::access(marker.c_str(), F_OK));
    EXPECT_TRUE(qelProcessHandler::runCommandLineProcess("/bin/true", nullptr, nullptr, true));

    // A program that does not exist: false, and the output file is there, empty.
    EXPECT_FALSE(qelProcessHandler::runCommandLineProcess("/no/such/program", nullptr, output.c_str(), false));
    std::string text;
    EXPECT_TRUE(qeltest::readFileBytes(output, text));
    EXPECT_EQ("", text);
    EXPECT_FALSE(qelProcessHandler::runCommandLineProcess(nullptr, nullptr, nullptr, false));
}

TEST(qelProcessHandler, ShellStartsProgramsAndHandsTheRestToTheOpener)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string record = dir.file("record.txt");
    const std::string opener = dir.file("xdg-open");
    // The script appends its argument count and its first argument, as count|argument, to the
    // record file.
    ASSERT_TRUE(qeltest::writeFileBytes(opener, "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"" + record + "\"\n"));
    ASSERT_EQ(0, ::chmod(opener.c_str(), 0755));
    const std::string document = dir.file("a document.txt");
    ASSERT_TRUE(qeltest::writeFileBytes(document, "text"));

    std::string oldPath;
    QELLIB::platform::env::get("PATH", oldPath);
    qeltest::VariableGuard pathGuard("PATH");
    // The script's folder goes first on PATH, so it is the opener that gets found.
    pathGuard.set(dir.path() + ":" + oldPath);

    // The blanks, ? and & in the URL must reach the opener as one argument, as the count of 1
    // shows.
    const std::string url = "https://example.com/a b?c=d&e=f";
    EXPECT_EQ(qelProcess::InvalidProcess,
              qelProcessHandler::startShellExecuteProcess(document.c_str(), nullptr, nullptr));
    const std::string expected = "1|" + document + "\n";
    // Polled, since nothing says the opener has finished when the call returns.
    ASSERT_TRUE(qelproctest::eventually([&] { return fileText(record) == expected; })) << fileText(record);
    EXPECT_EQ(qelProcess::InvalidProcess,
              qelProcessHandler::startShellExecuteProcess(nullptr, url.c_str(), nullptr, nullptr));
    ASSERT_TRUE(qelproctest::eventually([&] { return fileText(record) == expected + "1|" + url + "\n"; }))
        << fileText(record);

    // An executable starts with its parameters, by path or by a bare name on PATH.
    for (const char* program : {"/bin/sleep", "sleep"})
    {
        SCOPED_TRACE(program);
        // By path or by bare name, sleep starts and its own process comes back alive.
        qelProcess sleeper = qelProcessHandler::startShellExecuteProcess(program, "30", nullptr);
        qelproctest::KillOnExit guard(sleeper.getPid());
        ASSERT_NE(qelProcess::InvalidProcess, sleeper);
        EXPECT_STREQ("sleep", sleeper.getImageName());
        EXPECT_TRUE(sleeper.isAlive());
    }
    // An unknown verb and a missing file give no process, and the record shows the opener was not
    // run for either.
    EXPECT_EQ(qelProcess::InvalidProcess,
              qelProcessHandler::startShellExecuteProcess("frobnicate", document.c_str(), nullptr, nullptr));
    EXPECT_EQ(qelProcess::InvalidProcess,
              qelProcessHandler::startShellExecuteProcess(dir.file("missing").c_str(), nullptr, nullptr));
    EXPECT_EQ(expected + "1|" + url + "\n", fileText(record));
}

TEST(qelProcessHandler, SuspendsAndResumesAThreadOfThisProcess)
{
    // The spinner counts without pause, so a counter that stops changing shows the thread is
    // parked.
    std::atomic<unsigned long> counter(0);
    std::atomic<uint32> threadId(0);
    std::atomic<bool> stop(false);
    std::thread spinner([&] {
        threadId = static_cast<uint32>(::gettid());
        while (!stop)
        {
            counter.fetch_add(1);
        }
    });
    while (threadId == 0)
    {
        std::this_thread::yield();
    }
    const uint32 tid = threadId;
    // True once the counter changes, waiting up to the limit passed to eventually.
    auto moves = [&] {
        const unsigned long before = counter.load();
        return qelproctest::eventually([&] { return counter.load() != before; }, 10000);
    };
    ASSERT_TRUE(moves());

    // Running: both probes say no and leave it running.
    EXPECT_FALSE(qelProcessHandler::isThreadIdSuspended(tid));
    EXPECT_FALSE(qelProcessHandler::isThreadIdResumed(tid));
    EXPECT_TRUE(moves());

    ASSERT_TRUE(qelProcessHandler::suspendThreadId(tid));
    const unsigned long parked = counter.load();
    // Many yields give a parked thread every chance to make a change it should not make.
    for (int i = 0; i < 1000; ++i)
    {
        std::this_thread::yield();
    }
    EXPECT_EQ(parked, counter.load());
    EXPECT_TRUE(qelProcessHandler::isThreadIdSuspended(tid));
    EXPECT_TRUE(qelProcessHandler::isThreadIdResumed(tid));
    // Both probes left the count at 1: one resume lets it run.
    EXPECT_EQ(1u, QELLIB::platform::process::resumeThread(tid));
    EXPECT_TRUE(moves());
    EXPECT_TRUE(qelProcessHandler::suspendThreadId(tid));
    EXPECT_TRUE(qelProcessHandler::resumeThreadId(tid));
    EXPECT_TRUE(moves());
    // Resuming a running thread changes nothing and is no failure.
    EXPECT_TRUE(qelProcessHandler::resumeThreadId(tid));

    // 0, the failure value, a high id, and 1, the system's first process, are not threads of this
    // process, so all four calls fail on each.
    const uint32 strangers[] = {0u, 0xFFFFFFFFu, 0x7FFFFFF0u, 1u};
    for (uint32 id : strangers)
    {
        SCOPED_TRACE(id);
        EXPECT_FALSE(qelProcessHandler::suspendThreadId(id));
        EXPECT_FALSE(qelProcessHandler::resumeThreadId(id));
        EXPECT_FALSE(qelProcessHandler::isThreadIdSuspended(id));
        EXPECT_FALSE(qelProcessHandler::isThreadIdResumed(id));
    }
    // Stopped and joined only after the last resume, so the thread is running and can see stop.
    stop = true;
    spinner.join();
}
