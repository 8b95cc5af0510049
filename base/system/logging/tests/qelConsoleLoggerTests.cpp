/*
 * Runs each console case in a child process and compares the child's whole standard output with
 * the expected text. The parent and the child both index the same static case table, the child
 * receiving the index as an argument, and finish writes END_MARK through stdout last, so
 * everything before it is the case's output and its presence shows the child ran to the end. A
 * second child prints from four threads through two loggers and the parent checks every line is
 * whole.
 */
#include "qelConsoleLogger.h"
#include "qelTestChild.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace QELLIB;

namespace
{
const char* const END_MARK = "|end\n";

struct ConsoleCase
{
    const char* name;
    std::function<void(qelConsoleLogger&)> run; // in the child
    std::string expected;                       // the child's whole standard output, before END_MARK
};

const std::vector<ConsoleCase>& consoleCases()
{
    // The table is built once per process, so a given index means the same case in the parent and
    // in the child.
    static const std::vector<ConsoleCase> cases = {
        {"three characters, no line break", [](qelConsoleLogger& l) { l.print("abc"); }, "abc"},
        {"printArgs of %d", [](qelConsoleLogger& l) { l.printArgs("%d", 3); }, "3"},
        {"line breaks pass unchanged", [](qelConsoleLogger& l) { l.print("a\nb\r\nc\r"); }, "a\nb\r\nc\r"},
        {"null and empty texts",
         [](qelConsoleLogger& l) {
             l.print(nullptr);
             l.print("");
             l.printArgs("%s", "");
         },
         ""},
        {"in order with the application's printf",
         [](qelConsoleLogger& l) {
             // The logger's writes are mixed with printf, fputs and fwrite on stdout and must come
             // out in the order of the calls.
             std::printf("1");
             l.print("2\n");
             std::fputs("3", stdout);
             l.printArgs("%s%d", "4", 5);
             std::fwrite("6", 1, 1, stdout);
             l.print("7");
         },
         "12\n34567"},
        {"held lock around several prints",
         [](qelConsoleLogger& l) {
             // The lock is entered twice and print takes it again inside, so it must be
             // re-entrant; "z" shows the lock was released.
             l.enterCriticalSection();
             l.enterCriticalSection();
             l.print("x");
             l.printArgs("%c", 'y');
             l.leaveCriticalSection();
             l.leaveCriticalSection();
             l.print("z");
         },
         "xyz"},
        {"through the interface",
         [](qelConsoleLogger& l) {
             qelILogger& logger = l;
             logger.print("i");
             logger.printArgs("%s", "j");
         },
         "ij"},
        {"over-long text cut", [](qelConsoleLogger& l) { l.printArgs("%s", std::string(20000, 'w').c_str()); },
         std::string(10239, 'w')},
    };
    return cases;
}

int finish()
{
    std::fputs(END_MARK, stdout);
    return 0;
}

} // namespace

QEL_TEST_CHILD_ROLE(consoleLoggerCase)
{
    // Codes 2 and 3 mark a bad argument count and an index out of range, both distinct from
    // finish's 0.
    if (args.size() != 1)
    {
        return 2;
    }
    // stoul throws on an argument that is not a number.
    const size_t index = std::stoul(args[0]);
    if (index >= consoleCases().size())
    {
        return 3;
    }
    qelConsoleLogger logger;
    consoleCases()[index].run(logger);
    return finish();
}

TEST(qelConsoleLogger, WritesExactlyTheTextToStandardOutput)
{
    for (size_t i = 0; i < consoleCases().size(); ++i)
    {
        SCOPED_TRACE(consoleCases()[i].name);
        EXPECT_EQ(consoleCases()[i].expected + END_MARK,
                  qeltest::outputOfChild("consoleLoggerCase", {std::to_string(i)}));
    }
}

// Threads 0 and 2 use the first logger and 1 and 3 the second; each writes 200 lines of 300 copies
// of its own letter, alternating print and printArgs.
QEL_TEST_CHILD_ROLE(consoleLoggerThreads)
{
    (void)args;
    // Two loggers on one stdout: each print is whole whichever logger it went through.
    qelConsoleLogger first;
    qelConsoleLogger second;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            qelConsoleLogger& logger = t % 2 == 0 ? first : second;
            const std::string body(300, static_cast<char>('a' + t));
            for (int i = 0; i < 200; ++i)
            {
                if (i % 2 == 0)
                {
                    logger.print((body + "\n").c_str());
                }
                else
                {
                    logger.printArgs("%s\n", body.c_str());
                }
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    return finish();
}

TEST(qelConsoleLogger, PrintsFromSeveralThreadsNeverInterleave)
{
    // The output must end in END_MARK, which is cut off before the lines are checked.
    std::string output = qeltest::outputOfChild("consoleLoggerThreads", {});
    const std::string mark(END_MARK);
    ASSERT_GE(output.size(), mark.size());
    EXPECT_EQ(mark, output.substr(output.size() - mark.size()));
    output.resize(output.size() - mark.size());
    int counts[4] = {0, 0, 0, 0};
    size_t start = 0;
    while (start < output.size())
    {
        const size_t end = output.find('\n', start);
        // A last line without its "\n" fails here.
        ASSERT_NE(std::string::npos, end);
        const std::string line = output.substr(start, end - start);
        ASSERT_FALSE(line.empty());
        const int t = line[0] - 'a';
        ASSERT_TRUE(t >= 0 && t < 4) << line;
        // A line of mixed letters, or one of the wrong length, means two prints ran into each
        // other.
        EXPECT_EQ(std::string(300, line[0]), line);
        ++counts[t];
        start = end + 1;
    }
    // Each of the four threads must have produced all 200 of its lines.
    for (int count : counts)
    {
        EXPECT_EQ(200, count);
    }
}
