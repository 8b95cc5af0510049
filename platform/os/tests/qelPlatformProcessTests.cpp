/*
 * Checks that exitProcess ends the process with only the low byte of its code as the exit status,
 * flushes stdout, and runs neither atexit handlers nor static destructors. Each case runs a child
 * role in its own process and reads the child's stdout through a pipe. Only the unflushed line may
 * arrive. A gtest death test checks the same path with code 0xFFFFFFFF.
 */
#include "qelPlatformProcess.h"
#include "qelTestChild.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
// Would tell the parent that the process ended the ordinary way.
struct StaticMarker
{
    // If static destructors ran at exit, this line would follow "unflushed text", and the parent
    // would read it as a second line.
    ~StaticMarker()
    {
        std::fputs("static destructor ran\n", stdout);
        std::fflush(stdout);
    }
};

void atexitMarker()
{
    std::fputs("atexit handler ran\n", stdout);
    std::fflush(stdout);
}
} // namespace

// Child: leaves unflushed text in stdout (a pipe, so fully buffered), arms both markers and ends
// through exitProcess with the code given.
QEL_TEST_CHILD_ROLE(platformExitProcess)
{
    // No case expects 2, so a wrong argument count shows up as a code mismatch.
    if (args.size() != 1)
    {
        return 2;
    }
    // The destructor of this function-local static would run only on an ordinary exit.
    static StaticMarker marker;
    (void)marker;
    std::atexit(atexitMarker);
    std::fputs("unflushed text\n", stdout);
    platform::process::exitProcess(static_cast<uint32>(std::stoul(args[0])));
}

TEST(qelPlatformProcess, ExitKeepsTheLowByteFlushesAndRunsNoHandler)
{
    struct Case
    {
        uint32 code;
        int expected;
    };
    // Only the low byte survives: 256 gives 0, 0x12345678 gives 0x78, 0xFFFFFFFF gives 255.
    const Case cases[] = {
        {0xFFFFFFFFu, 255}, {0, 0}, {3, 3}, {255, 255}, {256, 0}, {0x12345678u, 0x78},
    };
    // Every child is started before any is waited on, so they all run at once.
    std::vector<std::unique_ptr<qeltest::ChildProcess>> children;
    for (const Case& c : cases)
    {
        children.push_back(std::make_unique<qeltest::ChildProcess>("platformExitProcess",
                                                                   std::vector<std::string>{std::to_string(c.code)}));
    }
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        SCOPED_TRACE(cases[i].code);
        qeltest::ChildProcess& child = *children[i];
        ASSERT_TRUE(child.started());
        int code = -1;
        ASSERT_TRUE(child.wait(60000, &code));
        EXPECT_EQ(cases[i].expected, code);

        std::string line;
        ASSERT_TRUE(child.readLine(line, 60000));
        EXPECT_EQ("unflushed text", line);
        // Any line within a second would come from a handler or a destructor that ran.
        EXPECT_FALSE(child.readLine(line, 1000)) << "unexpected output: " << line;
    }
}

TEST(qelPlatformProcess, ExitInADeathTest)
{
    // The handler writes to stderr, so stderr must match "^$" and show that the handler never ran.
    EXPECT_EXIT(
        {
            std::atexit([] { std::fputs("atexit handler ran", stderr); });
            platform::process::exitProcess(0xFFFFFFFFu);
        },
        ::testing::ExitedWithCode(255), "^$");
}
