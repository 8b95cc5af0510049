// Exit codes of started children stay known while an object holds the child's id, however many
// other children end meanwhile, and are let go once the last such object is gone.
#include "qelPlatformProcess.h"
#include "qelProcess.h"
#include "qelProcessHandler.h"
#include "qelProcessTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using QELLIB::uint32;
using QELLIB::process::qelProcess;
using QELLIB::process::qelProcessHandler;
namespace platformProcess = QELLIB::platform::process;

namespace
{
// More ended children than the registry keeps statuses for.
constexpr int MANY = 4100;
constexpr int BATCH = 40;

// True when the layer answers id with exactly this exit code.
bool answersCode(uint32 id, uint32 expected)
{
    uint32 code = 0xDEAD;
    return platformProcess::getExitState(id, code) == platformProcess::ExitState::Exited && code == expected;
}

// Starts and waits for MANY short children; false when one fails to start or end.
bool endManyChildren()
{
    platformProcess::StartOptions options;
    options.streams = platformProcess::StandardStreams::Hidden;
    for (int done = 0; done < MANY; done += BATCH)
    {
        std::vector<uint32> ids;
        for (int i = 0; i < BATCH; ++i)
        {
            const uint32 id = platformProcess::startProcess("/bin/true", options);
            if (id == 0)
            {
                return false;
            }
            ids.push_back(id);
        }
        for (uint32 id : ids)
        {
            if (!qelproctest::waitForEnd(id, 30000))
            {
                return false;
            }
        }
    }
    return true;
}
} // namespace

TEST(qelProcess, AnObjectKeepsItsChildsCodeWhileManyOthersEnd)
{
    struct Case
    {
        const char* name;
        int how; // 0: the object itself, 1: a copy of it (the first one gone), 2: no object
        uint32 code;
    };
    const Case cases[] = {{"held by its object", 0, 41}, {"held by a copy", 1, 42}, {"no object", 2, 43}};
    std::vector<qelProcess> holders;
    std::vector<uint32> ids;
    for (const Case& c : cases)
    {
        const std::string line = "/bin/sh -c \"exit " + std::to_string(c.code) + "\"";
        qelProcess started = qelProcessHandler::startProcess(line.c_str(), nullptr);
        ASSERT_NE(qelProcess::InvalidProcess, started) << c.name;
        ids.push_back(started.getPid());
        if (c.how == 0)
        {
            holders.push_back(started);
        }
        else if (c.how == 1)
        {
            qelProcess copy(started);
            qelProcess assigned = qelProcess::InvalidProcess;
            assigned = copy;
            holders.push_back(assigned);
        }
        ASSERT_TRUE(qelproctest::waitForEnd(ids.back()));
    }
    ASSERT_TRUE(endManyChildren());
    for (size_t i = 0; i < ids.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        const bool held = cases[i].how != 2;
        // A new id of the many may equal an old one: then it is that child's code, never this one.
        EXPECT_EQ(held, answersCode(ids[i], cases[i].code));
    }
    for (size_t i = 0; i < holders.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        uint32 code = 0xDEAD;
        EXPECT_EQ(qelProcess::ExitCodeResult::Success, holders[i].getExitCode(code));
        EXPECT_EQ(cases[i].code, code);
        EXPECT_FALSE(holders[i].isAlive());
        EXPECT_FALSE(holders[i].kill());
    }
    // The last objects gone, the old statuses are let go.
    holders.clear();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        EXPECT_FALSE(answersCode(ids[i], cases[i].code));
    }
}
