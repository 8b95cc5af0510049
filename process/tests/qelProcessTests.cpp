/*
 * Tests for qelProcess, qelListProcess and qelListProcessPtr, built on three kinds of process:
 * records made by hand from sampleInfo, the test program itself, and child roles started through
 * qeltest::ChildProcess or qelProcessHandler::startProcess. Hand-made records check what can be
 * checked without the system: identity by id, deep copies, enum names and list behaviour. Live
 * processes check reading the record, threads, priority, exit codes, terminate and kill, and
 * resources. Ids that name no reachable process must give the failure answers listed by
 * expectResetFields and GuardedIdsGetTheFailureAnswers.
 */
#include "qelListProcess.h"
#include "qelListProcessPtr.h"
#include "qelProcess.h"
#include "qelProcessHandler.h"
#include "qelProcessResources.h"
#include "qelProcessTestSupport.h"
#include "qelTestChild.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using QELLIB::qelListString;
using QELLIB::qelListUInt32;
using QELLIB::qelListVoidPtr;
using QELLIB::qelMemoryBuffer;
using QELLIB::qelString;
using QELLIB::uint32;
using QELLIB::uint8;
using QELLIB::process::qelListProcess;
using QELLIB::process::qelListProcessPtr;
using QELLIB::process::qelProcess;
using QELLIB::process::qelProcessHandler;

namespace
{
// Builds a record in which every field differs from its reset value, so a test can tell a kept
// record from a cleared or reread one.
qelProcess::PROCESS_INFO sampleInfo(const char* name)
{
    qelProcess::PROCESS_INFO info;
    info.imageName = name;
    info.executablePath = (std::string("/opt/") + name).c_str();
    info.memory.workingSetSize = 1;
    info.memory.peakWorkingSetSize = 2;
    info.memory.pagefileUsage = 3;
    info.memory.peakPagefileUsage = 4;
    info.priority = qelProcess::Priority::High;
    // The first module is the executable path, as the library lists it for a live process; tests
    // read "/lib/libx.so" back as modules[1].
    info.modulePaths.add(info.executablePath);
    info.modulePaths.add("/lib/libx.so");
    return info;
}

// Checks every readable field for its reset value: empty strings, zero counters, Normal priority
// and no modules.
void expectResetFields(const qelProcess& process)
{
    EXPECT_STREQ("", process.getImageName());
    EXPECT_STREQ("", process.getExecutablePath());
    qelProcess::MEMORY_INFO memory = process.getMemory();
    EXPECT_EQ(0u, memory.workingSetSize);
    EXPECT_EQ(0u, memory.peakWorkingSetSize);
    EXPECT_EQ(0u, memory.pagefileUsage);
    EXPECT_EQ(0u, memory.peakPagefileUsage);
    EXPECT_EQ(qelProcess::Priority::Normal, process.getPriority());
    // The list starts with an entry so that an emptied list proves getModules replaces the
    // contents rather than appending to them.
    qelListString modules;
    modules.add("left over");
    process.getModules(modules);
    EXPECT_TRUE(modules.empty());
}

// Skips the first word of a child's line and collects the numbers after it, stopping at the first
// word that is not a number; "w 10 11 12" gives {10, 11, 12}.
std::vector<uint32> idsOf(const std::string& readyLine)
{
    std::istringstream in(readyLine);
    std::string word;
    in >> word;
    std::vector<uint32> ids;
    uint32 id = 0;
    while (in >> id)
    {
        ids.push_back(id);
    }
    return ids;
}

// May this process give a process back the nice value 0 after lowering it?
bool mayRaisePriority()
{
    // Root may always raise priority. Otherwise Linux allows nice values down to 20 minus the
    // RLIMIT_NICE soft limit, so a limit of 20 or more is needed to reach nice 0 again.
    rlimit limit{};
    return ::geteuid() == 0 || (::getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur >= 20);
}
} // namespace

TEST(qelProcess, InvalidProcessIsIdZeroWithEmptyFields)
{
    // The shared InvalidProcess object has id 0 and an empty record.
    EXPECT_EQ(0u, qelProcess::InvalidProcess.getPid());
    expectResetFields(qelProcess::InvalidProcess);
    // Constructing from id 0 gives an object equal to InvalidProcess and with the same empty
    // fields.
    qelProcess zero(0);
    EXPECT_TRUE(zero == qelProcess::InvalidProcess);
    expectResetFields(zero);
    // Any object with id 0 is the absence of a process, whatever its record says.
    EXPECT_TRUE(qelProcess(0, sampleInfo("x")) == qelProcess::InvalidProcess);
}

TEST(qelProcess, ComparesByIdOnly)
{
    // five and otherFive share an id but carry different records; seven shares a record with five
    // but has another id.
    const qelProcess five(5, sampleInfo("a"));
    const qelProcess otherFive(5, sampleInfo("b"));
    const qelProcess seven(7, sampleInfo("a"));
    struct Case
    {
        const char* name;
        const qelProcess& left;
        const qelProcess& right;
        bool eq, ne, lt, le, gt, ge;
    };
    // Each row gives the expected result of ==, !=, <, <=, > and >= for left against right. The
    // first row shows that the record plays no part in any of them.
    const Case cases[] = {
        {"same id, other record", five, otherFive, true, false, false, true, false, true},
        {"smaller id", five, seven, false, true, true, true, false, false},
        {"larger id", seven, five, false, true, false, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.eq, c.left == c.right);
        EXPECT_EQ(c.ne, c.left != c.right);
        EXPECT_EQ(c.lt, c.left < c.right);
        EXPECT_EQ(c.le, c.left <= c.right);
        EXPECT_EQ(c.gt, c.left > c.right);
        EXPECT_EQ(c.ge, c.left >= c.right);
    }
}

TEST(qelProcess, CopiesAreDeepAndReadNothing)
{
    // Id 1 is a live process: a copy that read the system would show its record instead.
    qelProcess original(1, sampleInfo("made"));
    // Three ways to copy: the copy constructor, assignment, and a copy of the reference that
    // assignment returns.
    qelProcess copy(original);
    qelProcess assigned(0);
    qelProcess returned = (assigned = original);
    // Resetting the original afterwards shows that the copies do not share its record.
    original.reset();
    for (const qelProcess* p : {&copy, &assigned, &returned})
    {
        EXPECT_EQ(1u, p->getPid());
        EXPECT_STREQ("made", p->getImageName());
        EXPECT_STREQ("/opt/made", p->getExecutablePath());
        EXPECT_EQ(4u, p->getMemory().peakPagefileUsage);
        EXPECT_EQ(qelProcess::Priority::High, p->getPriority());
        qelListString modules;
        p->getModules(modules);
        ASSERT_EQ(2u, modules.size());
        EXPECT_STREQ("/lib/libx.so", modules[1].c_str());
    }
    // reset clears the record but keeps the id.
    expectResetFields(original);
    EXPECT_EQ(1u, original.getPid());
}

TEST(qelProcess, EnumClassesKeepTheirNamesAndValues)
{
    struct Row
    {
        const QELLIB::qelBaseEnum& value;
        const char* name;
        int number;
    };
    // Priority values run from 1 to 6, while ResourceType and ExitCodeResult start at 0, as the
    // rows below require.
    const qelProcess::Priority idle(qelProcess::Priority::Idle), below(qelProcess::Priority::BelowNormal),
        normal(qelProcess::Priority::Normal), above(qelProcess::Priority::AboveNormal),
        high(qelProcess::Priority::High), realtime(qelProcess::Priority::Realtime);
    const qelProcess::ResourceType custom(qelProcess::ResourceType::CUSTOM), bitmap(qelProcess::ResourceType::BITMAP),
        icon(qelProcess::ResourceType::ICON);
    const qelProcess::ExitCodeResult success(qelProcess::ExitCodeResult::Success),
        running(qelProcess::ExitCodeResult::StillRunning), failed(qelProcess::ExitCodeResult::Failed);
    const Row rows[] = {
        {idle, "Idle", 1}, {below, "BelowNormal", 2}, {normal, "Normal", 3},        {above, "AboveNormal", 4},
        {high, "High", 5}, {realtime, "Realtime", 6}, {custom, "CUSTOM", 0},        {bitmap, "BITMAP", 1},
        {icon, "ICON", 2}, {success, "Success", 0},   {running, "StillRunning", 1}, {failed, "Failed", 2},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(row.name, row.value.toString());
        EXPECT_EQ(row.number, row.value.getValue());
    }
    EXPECT_EQ(6, idle.getNumValues());
    EXPECT_EQ(3, custom.getNumValues());
    EXPECT_EQ(3, success.getNumValues());
    qelProcess::Priority parsed;
    // Assigning a name parses it, and an all-uppercase spelling is accepted.
    parsed = "ABOVENORMAL";
    EXPECT_EQ(qelProcess::Priority::AboveNormal, parsed);
    // 0 is not a Priority value, so it has no name and toString gives an empty string.
    EXPECT_STREQ("", qelProcess::Priority(0).toString());
}

TEST(qelProcess, TheCallingProcessShowsItsImagePathModulesAndCounters)
{
    // The library reports paths in its own form, so the expected path goes through the same
    // conversion first.
    const std::string self = qelproctest::libraryPath(qelproctest::selfPath());
    qelProcess process(static_cast<uint32>(::getpid()));
    EXPECT_STREQ(qelproctest::baseName(qelproctest::selfPath()).c_str(), process.getImageName());
    EXPECT_STREQ(self.c_str(), process.getExecutablePath());
    qelListString modules;
    process.getModules(modules);
    // The executable is the first module, and the library under test must appear among the loaded
    // modules.
    ASSERT_FALSE(modules.empty());
    EXPECT_STREQ(self.c_str(), modules[0].c_str());
    bool foundLibrary = false;
    for (uint32 i = 0; i < modules.size(); ++i)
    {
        foundLibrary = foundLibrary || std::strstr(modules[i].c_str(), "libqelProcess") != nullptr;
    }
    EXPECT_TRUE(foundLibrary);
    qelProcess::MEMORY_INFO memory = process.getMemory();
    EXPECT_GT(memory.workingSetSize, 0u);
    // Peak counters can never be below the current ones.
    EXPECT_GE(memory.peakWorkingSetSize, memory.workingSetSize);
    EXPECT_GT(memory.pagefileUsage, 0u);
    EXPECT_GE(memory.peakPagefileUsage, memory.pagefileUsage);
    EXPECT_EQ(static_cast<uint32>(::getpid()), process.getPid());

    // A reset keeps the id; a refresh reads the record again.
    process.reset();
    expectResetFields(process);
    process.update();
    EXPECT_STREQ(self.c_str(), process.getExecutablePath());
}

TEST(qelProcess, ThreadsAndPriorityOfAThreeThreadChild)
{
    // The child role starts three threads and then writes one line with their ids after a leading
    // word.
    qeltest::ChildProcess child("processThreads", {"3"});
    ASSERT_TRUE(child.started());
    std::string line;
    ASSERT_TRUE(child.readLine(line, 60000));
    const std::vector<uint32> expected = idsOf(line);
    ASSERT_EQ(3u, expected.size());

    qelProcess process(static_cast<uint32>(child.pid()));
    qelListUInt32 threads;
    // The placeholder entry must not survive: getThreadIds replaces the list's contents.
    threads.add(12345);
    ASSERT_TRUE(process.getThreadIds(threads));
    std::set<uint32> seen;
    for (uint32 i = 0; i < threads.size(); ++i)
    {
        seen.insert(threads[i]);
    }
    EXPECT_EQ(std::set<uint32>(expected.begin(), expected.end()), seen);
    // The first id listed is the main thread, whose id equals the process id.
    EXPECT_EQ(static_cast<uint32>(child.pid()), threads[0]);

    struct Step
    {
        int asked;
        qelProcess::Priority::Enum readBack;
        int nice;
        bool raises; // above the nice value the step before left: needs privilege
    };
    // Each step sets a priority, then checks the value read back and the nice value of every
    // thread. Known mappings: BelowNormal 10, Idle 19, Normal 0, High -10.
    const Step steps[] = {
        {42, qelProcess::Priority::BelowNormal, 10, false}, // outside the table: BelowNormal
        {qelProcess::Priority::BelowNormal, qelProcess::Priority::BelowNormal, 10, false},
        {qelProcess::Priority::Idle, qelProcess::Priority::Idle, 19, false},
        {qelProcess::Priority::Normal, qelProcess::Priority::Normal, 0, true},
        {qelProcess::Priority::High, qelProcess::Priority::High, -10, true},
        {qelProcess::Priority::Normal, qelProcess::Priority::Normal, 0, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.asked);
        // A step that lowers the nice value is skipped without privilege. The step after it still
        // holds, because it sets its own value rather than relying on the one before.
        if (step.raises && !mayRaisePriority())
        {
            continue;
        }
        process.setPriority(qelProcess::Priority(step.asked));
        EXPECT_EQ(step.readBack, process.getPriority());
        for (uint32 tid : expected)
        {
            // getpriority can return -1 as a valid nice value, so errno is cleared before each
            // call.
            errno = 0;
            // Every thread is checked, because on Linux each thread has its own nice value and
            // setPriority must change all of them.
            EXPECT_EQ(step.nice, ::getpriority(PRIO_PROCESS, tid)) << "thread " << tid;
        }
        // The refresh after the change read the rest of the record too.
        EXPECT_STREQ(qelproctest::baseName(qelproctest::selfPath()).c_str(), process.getImageName());
    }
    child.writeLine("end");
    int code = -1;
    EXPECT_TRUE(child.wait(60000, &code));
    EXPECT_EQ(0, code);
}

TEST(qelProcess, ExitCodesOfStartedChildren)
{
    struct Case
    {
        const char* code;
        uint32 expected;
    };
    // The role passes the given code to its exit; 0 and 3 must be read back unchanged.
    for (const Case& c : {Case{"0", 0u}, Case{"3", 3u}})
    {
        SCOPED_TRACE(c.code);
        qelProcess child =
            qelProcessHandler::startProcess(qelproctest::roleCommandLine("processExit", c.code).c_str(), nullptr);
        ASSERT_NE(qelProcess::InvalidProcess, child);
        ASSERT_TRUE(qelproctest::waitForEnd(child.getPid()));
        // 777 is a sentinel. When the result is not Success, getExitCode must leave the value
        // untouched.
        uint32 code = 777;
        EXPECT_EQ(qelProcess::ExitCodeResult::Success, child.getExitCode(code));
        EXPECT_EQ(c.expected, code);
        EXPECT_FALSE(child.isAlive());
    }

    qelProcess sleeper = qelProcessHandler::startProcess("/bin/sleep 30", nullptr);
    ASSERT_NE(qelProcess::InvalidProcess, sleeper);
    // If an ASSERT leaves the test early, the guard kills the sleeper so it does not outlive the
    // test.
    qelproctest::KillOnExit guard(sleeper.getPid());
    uint32 code = 777;
    EXPECT_EQ(qelProcess::ExitCodeResult::StillRunning, sleeper.getExitCode(code));
    EXPECT_EQ(777u, code);
    EXPECT_TRUE(sleeper.isAlive());
    EXPECT_TRUE(sleeper.kill());
    ASSERT_TRUE(qelproctest::waitForEnd(sleeper.getPid()));
    EXPECT_EQ(qelProcess::ExitCodeResult::Success, sleeper.getExitCode(code));
    // A process ended by kill reports 255 as its code.
    EXPECT_EQ(255u, code);
    EXPECT_FALSE(sleeper.isAlive());
    EXPECT_FALSE(sleeper.kill());

    // A process this program did not start runs without a known code; an unknown id has none.
    qelProcess self = qelProcessHandler::getCurrentProcess();
    code = 777;
    // The test program itself is running and was not started by itself, so its answer is
    // StillRunning and the code stays 777.
    EXPECT_EQ(qelProcess::ExitCodeResult::StillRunning, self.getExitCode(code));
    EXPECT_EQ(777u, code);
    EXPECT_TRUE(self.isAlive());
    // An id far above any in use, with an empty record, is neither alive nor has a code.
    qelProcess unknown(0x7FFFFFF0u, qelProcess::PROCESS_INFO());
    EXPECT_EQ(qelProcess::ExitCodeResult::Failed, unknown.getExitCode(code));
    EXPECT_EQ(777u, code);
    EXPECT_FALSE(unknown.isAlive());
}

TEST(qelProcess, TerminateEndsAChildThatTakesTheRequestAndGivesUpOnOneThatIgnoresIt)
{
    qelProcess sleeper = qelProcessHandler::startProcess("/bin/sleep 30", nullptr);
    ASSERT_NE(qelProcess::InvalidProcess, sleeper);
    qelproctest::KillOnExit guard(sleeper.getPid());
    EXPECT_TRUE(sleeper.terminate(10000));
    uint32 code = 0;
    EXPECT_EQ(qelProcess::ExitCodeResult::Success, sleeper.getExitCode(code));
    // Ending through terminate reports 128 plus the signal number, which is 143 for SIGTERM.
    EXPECT_EQ(128u + SIGTERM, code);
    // An ended process has no thread to ask.
    EXPECT_FALSE(sleeper.terminate(100));

    qeltest::ChildProcess stubborn("processIgnoreTerm");
    ASSERT_TRUE(stubborn.started());
    std::string line;
    ASSERT_TRUE(stubborn.readLine(line, 60000));
    // Wait until the child has set itself up to ignore the request; otherwise terminate could end
    // it before that.
    ASSERT_EQ("ready", line);
    qelProcess process(static_cast<uint32>(stubborn.pid()));
    const auto start = std::chrono::steady_clock::now();
    // terminate gives up once its 300 ms bound passes. The 250 ms floor below allows for clock
    // granularity while still showing that it waited.
    EXPECT_FALSE(process.terminate(300));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_TRUE(process.isAlive());
    EXPECT_TRUE(process.kill());
    int status = 0;
    EXPECT_TRUE(stubborn.wait(60000, &status));
    // The child's wait helper reports death by a signal as 128 plus the signal number.
    EXPECT_EQ(128 + SIGKILL, status);
}

TEST(qelProcess, GuardedIdsGetTheFailureAnswers)
{
    qeltest::ChildProcess isolated("processIsolated");
    ASSERT_TRUE(isolated.started());
    std::string line;
    ASSERT_TRUE(isolated.readLine(line, 60000));
    // The child's line must start with "thread "; the id follows at offset 7.
    ASSERT_EQ(0u, line.rfind("thread ", 0)) << line;
    const uint32 threadId = static_cast<uint32>(std::stoul(line.substr(7)));
    errno = 0;
    // The nice value is taken before the loop so the test can prove that setPriority on the thread
    // id changed nothing.
    const int niceBefore = ::getpriority(PRIO_PROCESS, threadId);

    // Id 0, two ids at the top of the 32-bit range, and the id of a thread the isolated child
    // reports. Each must get the failure answer from every call below.
    const uint32 ids[] = {0u, 0x80000000u, 0xFFFFFFFFu, threadId};
    for (uint32 id : ids)
    {
        SCOPED_TRACE(id);
        qelProcess process(id);
        expectResetFields(process);
        qelListUInt32 threads;
        threads.add(1);
        // getThreadIds still succeeds for these ids but returns an empty list, emptied from its
        // placeholder.
        EXPECT_TRUE(process.getThreadIds(threads));
        EXPECT_TRUE(threads.empty());
        EXPECT_FALSE(process.kill());
        EXPECT_FALSE(process.terminate(100));
        EXPECT_FALSE(process.terminate());
        // setPriority has no result; expectResetFields afterwards shows it read no record.
        process.setPriority(qelProcess::Priority::Idle);
        expectResetFields(process);
        uint32 code = 777;
        EXPECT_EQ(qelProcess::ExitCodeResult::Failed, process.getExitCode(code));
        EXPECT_EQ(777u, code);
        EXPECT_FALSE(process.isAlive());
        qelMemoryBuffer buffer;
        EXPECT_FALSE(process.getResource("any", qelProcess::ResourceType::CUSTOM, buffer));
        // findProcessByPid gives InvalidProcess for each of these ids.
        EXPECT_EQ(qelProcess::InvalidProcess, qelProcessHandler::findProcessByPid(id));
        // Only threads of this process can be suspended.
        EXPECT_FALSE(qelProcessHandler::suspendThreadId(id));
        EXPECT_FALSE(qelProcessHandler::resumeThreadId(id));
        EXPECT_FALSE(qelProcessHandler::isThreadIdSuspended(id));
        EXPECT_FALSE(qelProcessHandler::isThreadIdResumed(id));
    }
    EXPECT_EQ(niceBefore, ::getpriority(PRIO_PROCESS, threadId));
    // The child took no signal: it still answers and ends normally.
    ASSERT_TRUE(isolated.writeLine("end"));
    int status = -1;
    EXPECT_TRUE(isolated.wait(60000, &status));
    EXPECT_EQ(0, status);
}

TEST(qelProcess, ResourcesOfTheCallingProcessOnly)
{
    // The bytes include 0 and 0xFF, so a copy that stopped at a zero byte or mishandled high bytes
    // would fail the memcmp.
    const uint8 bytes[] = {'i', 'm', 0, 'g', 0xFF, 1};
    ASSERT_TRUE(
        QELLIB::process::addProcessResource("qelTestPicture", qelProcess::ResourceType::BITMAP, bytes, sizeof(bytes)));
    qelProcess self = qelProcessHandler::getCurrentProcess();
    qelMemoryBuffer buffer;
    ASSERT_TRUE(self.getResource("qelTestPicture", qelProcess::ResourceType::BITMAP, buffer));
    ASSERT_EQ(sizeof(bytes), buffer.getSize());
    EXPECT_EQ(0, std::memcmp(bytes, buffer.getBuffer(), sizeof(bytes)));

    struct Miss
    {
        const char* what;
        const char* name;
        qelProcess::ResourceType::Enum type;
    };
    // A resource is found only by exact type and name. A name that differs only in case misses,
    // and a null name misses.
    const Miss misses[] = {
        {"other type", "qelTestPicture", qelProcess::ResourceType::ICON},
        {"other name", "qelTestpicture", qelProcess::ResourceType::BITMAP},
        {"null name", nullptr, qelProcess::ResourceType::BITMAP},
    };
    for (const Miss& miss : misses)
    {
        SCOPED_TRACE(miss.what);
        EXPECT_FALSE(self.getResource(miss.name, miss.type, buffer));
    }
    // Another process's resources are not readable, even under the same name.
    qelProcess other(1);
    EXPECT_FALSE(other.getResource("qelTestPicture", qelProcess::ResourceType::BITMAP, buffer));

    // An empty resource is found and copies nothing.
    ASSERT_TRUE(QELLIB::process::addProcessResource("qelTestEmpty", qelProcess::ResourceType::CUSTOM, nullptr, 0));
    EXPECT_TRUE(self.getResource("qelTestEmpty", qelProcess::ResourceType::CUSTOM, buffer));
    EXPECT_EQ(0u, buffer.getSize());
    EXPECT_FALSE(QELLIB::process::addProcessResource(nullptr, qelProcess::ResourceType::CUSTOM, bytes, 1));
    EXPECT_FALSE(QELLIB::process::addProcessResource("qelTestNull", qelProcess::ResourceType::CUSTOM, nullptr, 1));

    // Each resource is removed once. A second removal, or a read after removal, finds nothing.
    EXPECT_TRUE(QELLIB::process::removeProcessResource("qelTestPicture", qelProcess::ResourceType::BITMAP));
    EXPECT_TRUE(QELLIB::process::removeProcessResource("qelTestEmpty", qelProcess::ResourceType::CUSTOM));
    EXPECT_FALSE(QELLIB::process::removeProcessResource("qelTestPicture", qelProcess::ResourceType::BITMAP));
    EXPECT_FALSE(self.getResource("qelTestPicture", qelProcess::ResourceType::BITMAP, buffer));
}

TEST(qelProcess, NoWindowsToFindOrClose)
{
    qelProcess self = qelProcessHandler::getCurrentProcess();
    qelListVoidPtr windows;
    // The list holds a placeholder so that an empty result proves findProcessWindows cleared it.
    // Both calls report success even though no windows are found.
    windows.add(&windows);
    EXPECT_TRUE(self.findProcessWindows(windows));
    EXPECT_TRUE(windows.empty());
    EXPECT_TRUE(self.closeWindows());
}

TEST(qelListProcess, FindsSortsAndComparesByIdAndPointersByAddress)
{
    qelListProcess list;
    list.add(qelProcess(9, sampleInfo("nine")));
    list.add(qelProcess(4, sampleInfo("four")));
    list.add(qelProcess(6, sampleInfo("six")));
    // contains matches on id only: id 4 with an empty record is found, while id 5 with the "four"
    // record is not.
    EXPECT_TRUE(list.contains(qelProcess(4, qelProcess::PROCESS_INFO())));
    EXPECT_FALSE(list.contains(qelProcess(5, sampleInfo("four"))));
    // sort orders entries by id ascending, and each record moves with its id.
    list.sort();
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(4u, list[0].getPid());
    EXPECT_STREQ("four", list[0].getImageName());
    EXPECT_EQ(9u, list[2].getPid());
    qelListProcess copy(list);
    EXPECT_TRUE(copy == list);
    // erase also matches by id. Removing 6 leaves nine at index 1 and makes the copy unequal to
    // the list.
    EXPECT_TRUE(copy.erase(qelProcess(6, qelProcess::PROCESS_INFO())));
    EXPECT_TRUE(copy != list);
    EXPECT_STREQ("nine", copy[1].getImageName());

    qelListProcessPtr pointers;
    qelProcess a(4, sampleInfo("a"));
    qelProcess sameId(4, sampleInfo("b"));
    pointers.add(&a);
    EXPECT_TRUE(pointers.contains(&a));
    // The pointer list compares addresses, so an object with the same id at another address is not
    // found.
    EXPECT_FALSE(pointers.contains(&sameId));
    pointers.clear();
    // clear removes only the pointers; the object it pointed to is unchanged.
    EXPECT_STREQ("a", a.getImageName());
}
