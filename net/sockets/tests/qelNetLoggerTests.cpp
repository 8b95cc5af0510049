/*
 * Runs each logger scenario in a separate child process and compares that child's whole standard
 * output with the text it should produce. A child role and its test are linked by the role name
 * given to QEL_TEST_CHILD_ROLE and to qeltest::outputOfChild. A role's argument, when it takes
 * one, selects a row of the shared case table. Most roles end by writing END_MARK, so the expected
 * output carries the mark as its last piece. The scenarios cover single-thread output, logging
 * during static destruction, and eight threads writing at once, where every line must come out
 * whole and exactly once.
 */
#include "qelNetLogger.h"
#include "qelTestChild.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using QELLIB::net::qelNetLogger;

namespace
{
// Written after all of a case's output, so finding it at the very end shows that the role ran
// through to finish and that no log text arrived after it.
const char* const END_MARK = "|end\n";

int finish()
{
    // Uses the same stdout stream as the logger, so the mark also checks that logged text is not
    // written later than ordinary stdio output.
    std::fputs(END_MARK, stdout);
    return 0;
}

// Through a variable, so that the compiler's format check lets the null through.
const char* const NO_TEXT = nullptr;

// One row of the table that the parent and the child both build; the row's position is the index
// the parent passes on the child's command line.
struct LogCase
{
    const char* name;
    // Runs only inside the child process, never in the parent.
    std::function<void()> run; // in the child
    std::string expected;      // the child's whole standard output, before END_MARK
};

// A function-local static builds the table once per process in the same order in parent and child,
// so an index means the same case in both. The limit case expects 10,000 'a' and then 239 'b',
// which is 10,239 characters of a 20,000-character result. The format case expects "002.5" because
// %05.1f pads 2.5 to a width of five with zeros.
const std::vector<LogCase>& logCases()
{
    static const std::vector<LogCase> cases = {
        {"text unchanged, no line end added", [] { qelNetLogger::log("abc"); }, "abc"},
        {"line breaks pass unchanged", [] { qelNetLogger::log("a\nb\r\nc\r"); }, "a\nb\r\nc\r"},
        {"null and empty print nothing",
         [] {
             // The null goes through NO_TEXT so that no format warning stops the build, and the
             // expected empty output shows that a null text writes nothing.
             qelNetLogger::log(NO_TEXT);
             qelNetLogger::log("");
         },
         ""},
        {"log keeps a long text whole", [] { qelNetLogger::log(std::string(20000, 'l').c_str()); },
         std::string(20000, 'l')},
        {"logArgs formats", [] { qelNetLogger::logArgs("%d-%s-%c|%05.1f", 42, "net", 'x', 2.5); }, "42-net-x|002.5"},
        {"logArgs without arguments", [] { qelNetLogger::logArgs("100%% plain\n"); }, "100% plain\n"},
        {"logArgs of a null format or an empty result",
         [] {
             // Both a null format and a format whose result is empty must leave the output empty.
             qelNetLogger::logArgs(NO_TEXT);
             qelNetLogger::logArgs("%s", "");
         },
         ""},
        {"logArgs cut at 10,239 characters",
         [] { qelNetLogger::logArgs("%s", (std::string(10000, 'a') + std::string(10000, 'b')).c_str()); },
         std::string(10000, 'a') + std::string(239, 'b')},
        {"in order with the application's printf",
         [] {
             // Alternates stdio calls with logger calls; the expected "1234" shows that the
             // logger's text lands between them in call order and is not held back.
             std::printf("1");
             qelNetLogger::log("2");
             std::fputs("3", stdout);
             qelNetLogger::logArgs("%d", 4);
         },
         "1234"},
    };
    return cases;
}

// Logs at exit, after the point where an ordinary static logger made on first use would be gone.
struct LateLogger
{
    // Runs during static destruction at process exit, after the role has returned.
    ~LateLogger() { qelNetLogger::logArgs("late %d\n", 2); }
};
} // namespace

QEL_TEST_CHILD_ROLE(netLoggerCase)
{
    // Exit status 2 marks a wrong argument count and 3 an index past the table, so they differ
    // from finish's 0. std::stoul throws on text that is not a number.
    if (args.size() != 1)
    {
        return 2;
    }
    const size_t index = std::stoul(args[0]);
    if (index >= logCases().size())
    {
        return 3;
    }
    // Each child runs exactly one case and then writes the mark.
    logCases()[index].run();
    return finish();
}

TEST(qelNetLogger, WritesExactlyTheTextToStandardOutput)
{
    // Every case gets a fresh process, so no state left by one case can change the output of the
    // next.
    for (size_t i = 0; i < logCases().size(); ++i)
    {
        SCOPED_TRACE(logCases()[i].name);
        // The expected text has END_MARK appended because finish writes it after the case.
        EXPECT_EQ(logCases()[i].expected + END_MARK, qeltest::outputOfChild("netLoggerCase", {std::to_string(i)}));
    }
}

QEL_TEST_CHILD_ROLE(netLoggerAtExit)
{
    (void)args;
    static LateLogger late; // destroyed after anything made later
    // The logger is first used here, after late has been constructed. Statics are destroyed in the
    // reverse order of construction, so late's destructor runs after anything this call created.
    qelNetLogger::log("early\n");
    return 0;
}

TEST(qelNetLogger, LogsWhileTheProcessEnds)
{
    // "late 2" after "early" shows that logging still writes during static destruction. This role
    // writes no END_MARK.
    EXPECT_EQ("early\nlate 2\n", qeltest::outputOfChild("netLoggerAtExit"));
}

namespace
{
// 8 threads times 300 lines gives 2,400 distinct lines to check.
constexpr int LOG_THREADS = 8;
constexpr int LINES_PER_THREAD = 300;

// Long enough that a line formatted over another's in the shared buffer shows.
std::string body(int thread, int line)
{
    return std::string(static_cast<size_t>(40 + (thread * 7 + line) % 60), static_cast<char>('a' + thread));
}

std::string expectedLine(int thread, int line)
{
    return "t" + std::to_string(thread) + " n" + std::to_string(line) + " " + body(thread, line);
}
} // namespace

QEL_TEST_CHILD_ROLE(netLoggerThreads)
{
    (void)args;
    std::vector<std::thread> threads;
    for (int t = 0; t < LOG_THREADS; ++t)
    {
        threads.emplace_back([t] {
            for (int i = 0; i < LINES_PER_THREAD; ++i)
            {
                // Each call formats its thread and line numbers into the text, so any mixing of
                // two calls yields a line that is not in the expected set.
                qelNetLogger::logArgs("t%d n%d %s\n", t, i, body(t, i).c_str());
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    return finish();
}

TEST(qelNetLogger, LinesFromSeveralThreadsComeOutWhole)
{
    std::string output = qeltest::outputOfChild("netLoggerThreads");
    const std::string mark(END_MARK);
    // Checks that the mark ends the output before removing it, so that the remaining text is the
    // logged lines only.
    ASSERT_GE(output.size(), mark.size());
    ASSERT_EQ(mark, output.substr(output.size() - mark.size()));
    output.resize(output.size() - mark.size());

    // A set is enough because the thread and line numbers make every expected line unique.
    std::set<std::string> expected;
    for (int t = 0; t < LOG_THREADS; ++t)
    {
        for (int i = 0; i < LINES_PER_THREAD; ++i)
        {
            expected.insert(expectedLine(t, i));
        }
    }
    // A multiset keeps duplicates, so a line logged twice can be counted.
    std::multiset<std::string> seen;
    size_t start = 0;
    while (start < output.size())
    {
        const size_t end = output.find('\n', start);
        // Every logged line ends in a newline, so text left after the last newline means a line
        // was cut or mixed.
        ASSERT_NE(std::string::npos, end);
        seen.insert(output.substr(start, end - start));
        start = end + 1;
    }
    // Equal sizes, every seen line found in the expected set, and no seen line counted twice
    // together prove that the output is exactly the expected set.
    EXPECT_EQ(expected.size(), seen.size());
    for (const std::string& line : seen)
    {
        EXPECT_EQ(1u, expected.count(line)) << "unexpected or mixed line: " << line;
        EXPECT_EQ(1u, seen.count(line)) << "line repeated: " << line;
    }
}
