// The id of a started child that ended: while an object names the child it reads the child's exit
// code; once every such object is gone, another process that takes the id is found, read, listed
// and killed like any other process.
#include "qelListProcess.h"
#include "qelProcess.h"
#include "qelProcessHandler.h"
#include "qelProcessTestSupport.h"
#include "qelTestChild.h"
#include "qelTestPidReuse.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

using QELLIB::uint32;
using QELLIB::process::qelListProcess;
using QELLIB::process::qelProcess;
using QELLIB::process::qelProcessHandler;

namespace
{
constexpr int BOUND_MS = 30000;

// Run by the first process of new namespaces: a child ends with code 3, its objects go (or one
// stays when held), then a waiting copy of this program takes its id. One "check value" line per
// check.
int reuseScenario(bool held)
{
    qelProcess kept = qelProcess::InvalidProcess;
    uint32 id = 0;
    {
        qelProcess started = qelProcessHandler::startProcess("/bin/sh -c \"exit 3\"", nullptr);
        id = started.getPid();
        if (id == 0 || !qelproctest::waitForEnd(id, BOUND_MS))
        {
            qeltest::sendToParent("start failed");
            return 1;
        }
        if (held)
        {
            kept = started;
        }
    }
    if (!qeltest::idFreedWithin(id, BOUND_MS))
    {
        qeltest::sendToParent("not reaped");
        return 1;
    }
    const pid_t stranger = qeltest::forkStrangerWithId(id);
    if (stranger < 0)
    {
        return 0;
    }
    const std::string name = qelproctest::baseName(qelproctest::selfPath());
    if (held)
    {
        uint32 code = 0xDEAD;
        const qelProcess::ExitCodeResult result = kept.getExitCode(code);
        qeltest::sendToParent("heldCode " + std::to_string(result == qelProcess::ExitCodeResult::Success) + " " +
                              std::to_string(code));
    }
    else
    {
        qeltest::sendToParent("found " + std::to_string(qelProcessHandler::findProcessByPid(id).getPid() == id));
        qelProcess named(id);
        qeltest::sendToParent("image " + std::to_string(name == named.getImageName()));
        qelListProcess processes;
        qelProcessHandler::getProcesses(processes);
        bool listed = false;
        for (uint32 i = 0; i < processes.size(); ++i)
        {
            listed = listed || (processes[i].getPid() == id && name == processes[i].getImageName());
        }
        qeltest::sendToParent("listed " + std::to_string(listed));
        qeltest::sendToParent("kill " + std::to_string(named.kill()));
        const int status = qeltest::statusWithin(stranger, BOUND_MS);
        qeltest::sendToParent("strangerKilled " +
                              std::to_string(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL));
    }
    ::kill(stranger, SIGKILL);
    ::waitpid(stranger, nullptr, 0);
    return 0;
}
} // namespace

// Child: leaves for new namespaces, where the first process runs the scenario; "held" keeps an
// object naming the ended child.
QEL_TEST_CHILD_ROLE(processObjectIdReused)
{
    const bool held = !args.empty() && std::string(args[0]) == "held";
    return qeltest::runInNewPidNamespace([held] { return reuseScenario(held); });
}

TEST(qelProcess, AnEndedChildsIdTakenByAnotherProcess)
{
    struct Case
    {
        const char* mode;
        std::vector<std::pair<const char*, std::string>> expected;
    };
    const Case cases[] = {
        // No object names the child any more: the id is the other process's.
        {"gone", {{"found", "1"}, {"image", "1"}, {"listed", "1"}, {"kill", "1"}, {"strangerKilled", "1"}}},
        // An object still names the child: it reads the child's code.
        {"held", {{"heldCode", "1 3"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        qeltest::expectScenarioAnswers("processObjectIdReused", c.mode, c.expected);
    }
}
