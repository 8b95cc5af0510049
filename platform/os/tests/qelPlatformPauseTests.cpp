#include "qelPlatformShell.h"
#include "qelTestChild.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace QELLIB;

namespace
{
const char* const PROMPT = "Press any key to continue . . . ";

// Standard input for the pause: "pipe" keeps the parent's pipe (a line already waits in it),
// "devnull" puts /dev/null in its place, "closed" closes descriptor 0.
bool replaceStandardInput(const std::string& how)
{
    if (how == "devnull")
    {
        const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const bool replaced = nothing >= 0 && dup2(nothing, STDIN_FILENO) == STDIN_FILENO;
        if (nothing >= 0)
        {
            close(nothing);
        }
        return replaced;
    }
    if (how == "closed")
    {
        return close(STDIN_FILENO) == 0;
    }
    return how == "pipe";
}
} // namespace

// Pauses without a terminal, then puts the parent's pipe back and reports the line waiting in it,
// which the pause must have left alone.
QEL_TEST_CHILD_ROLE(pauseWithoutTerminal)
{
    const int parentPipe = dup(STDIN_FILENO);
    if (parentPipe < 0 || args.size() != 1 || !replaceStandardInput(args[0]))
    {
        return 3;
    }
    platform::shell::pause();
    if (dup2(parentPipe, STDIN_FILENO) != STDIN_FILENO)
    {
        return 4;
    }
    close(parentPipe);
    char line[64] = {};
    if (std::fgets(line, sizeof line, stdin) == nullptr)
    {
        return 5;
    }
    std::printf("after %s", line);
    return 0;
}

TEST(qelPlatformPause, WithoutATerminalPrintsThePromptEndsTheLineAndReturnsAtOnce)
{
    for (const char* how : {"devnull", "pipe", "closed"})
    {
        SCOPED_TRACE(how);
        qeltest::ChildProcess child("pauseWithoutTerminal", {how});
        ASSERT_TRUE(child.started());
        // Written before the pause runs: a pause that read standard input would take it.
        ASSERT_TRUE(child.writeLine("typed"));
        std::string line;
        ASSERT_TRUE(child.readLine(line, 60000));
        EXPECT_EQ(PROMPT, line); // the prompt, then a line feed and nothing else
        ASSERT_TRUE(child.readLine(line, 60000));
        EXPECT_EQ("after typed", line);
        int code = -1;
        ASSERT_TRUE(child.wait(60000, &code));
        EXPECT_EQ(0, code);
    }
}

QEL_TEST_CHILD_ROLE(pauseOrder)
{
    (void)args;
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing < 0 || dup2(nothing, STDIN_FILENO) != STDIN_FILENO)
    {
        return 3;
    }
    close(nothing);
    // Text still buffered in the C stream comes out before the prompt.
    std::fputs("before|", stdout);
    platform::shell::pause();
    platform::shell::pause();
    std::fputs("|end\n", stdout);
    return 0;
}

TEST(qelPlatformPause, PromptKeepsItsPlaceAmongTheProgramsOutput)
{
    EXPECT_EQ(std::string("before|") + PROMPT + "\n" + PROMPT + "\n|end\n", qeltest::outputOfChild("pauseOrder"));
}
