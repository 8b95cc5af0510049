// The program's steps against the recording qelConsole. Each case runs in a child process whose
// standard output is a pipe: the steps' texts, the recorded console events and the pause's prompt
// all go to that one stream, so the output shows what happened and in which order. Standard input
// is a pipe too, so the pause returns at once.

#include "qelAnsiPrinterMain.h"
#include "qelRecordingConsole.h"
#include "qelTestChild.h"
#include "qelTestEnvironment.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

int qelAnsiPrinterProgramMain(int argc, char** argv);

namespace
{
const char* const USAGE = "Usage: qelAnsiPrinter [ansi file]\n";
const char* const PROMPT = "Press any key to continue . . . \n";

// argv as main gets it: the program's name, then the arguments, then a null.
class Arguments
{
public:
    explicit Arguments(const std::vector<std::string>& arguments, bool withName = true)
    {
        if (withName)
        {
            mWords.push_back("qelAnsiPrinter");
        }
        mWords.insert(mWords.end(), arguments.begin(), arguments.end());
        for (std::string& word : mWords)
        {
            mPointers.push_back(&word[0]);
        }
        mPointers.push_back(nullptr);
    }
    int count() const { return static_cast<int>(mWords.size()); }
    char** values() { return mPointers.data(); }

private:
    std::vector<std::string> mWords;
    std::vector<char*> mPointers;
};

std::string notFound(const std::string& path)
{
    return "File not found: \"" + path + "\"\n";
}

std::string printed(const std::string& path)
{
    return "[constructed]\n[print " + path + "]\n[destroyed]\n" + PROMPT;
}

struct StepsRun
{
    std::string output;
    int code = -1;
};

// Runs a role to its end: its whole output and exit code. Every wait is bounded.
StepsRun runRole(const std::string& role, const std::vector<std::string>& args)
{
    StepsRun run;
    qeltest::ChildProcess child(role, args);
    EXPECT_TRUE(child.started()) << role;
    std::string line;
    while (child.readLine(line, 60000))
    {
        run.output += line + "\n";
    }
    EXPECT_TRUE(child.wait(60000, &run.code)) << role << " did not end";
    return run;
}

// The steps with the role's arguments after the program's name.
StepsRun runSteps(const std::vector<std::string>& args)
{
    return runRole("ansiPrinterSteps", args);
}
} // namespace

QEL_TEST_CHILD_ROLE(ansiPrinterSteps)
{
    Arguments arguments(args);
    return runAnsiPrinter(arguments.count(), arguments.values());
}

// argc 0, as execve allows: not even the program's name.
QEL_TEST_CHILD_ROLE(ansiPrinterStepsNoName)
{
    Arguments arguments(args, false);
    return runAnsiPrinter(arguments.count(), arguments.values());
}

// The print function throws: the exception must leave the steps, after the commands object went and
// before any pause.
QEL_TEST_CHILD_ROLE(ansiPrinterStepsThrowing)
{
    qeltest::recordingconsole::setPrintThrows(true);
    Arguments arguments(args);
    try
    {
        runAnsiPrinter(arguments.count(), arguments.values());
    }
    catch (const std::runtime_error& error)
    {
        QELLIB::platform::fs::StdFile::standardOutput().print("[escaped: %s]\n", error.what());
        return 0;
    }
    return 7;
}

TEST(qelAnsiPrinterSteps, WrongNumberOfArgumentsGivesTheUsage)
{
    qeltest::TempDir dir;
    const std::string file = dir.file("art.ans");
    ASSERT_TRUE(qeltest::writeFileBytes(file, "text\x1a"));
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
    };
    // The file named is readable, so only the count can refuse it; the output shows that no
    // commands object was made.
    const Case cases[] = {
        {"no argument", {}},
        {"two arguments", {file, file}},
        {"three arguments", {file, "x", "y"}},
        {"one empty argument and another", {"", file}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StepsRun run = runSteps(c.args);
        EXPECT_EQ(USAGE, run.output);
        EXPECT_EQ(ANSI_PRINTER_USAGE, run.code);
    }
}

TEST(qelAnsiPrinterSteps, NoProgramNameGivesTheUsage)
{
    qeltest::TempDir dir;
    const std::string file = dir.file("art.ans");
    ASSERT_TRUE(qeltest::writeFileBytes(file, "text\x1a"));
    // Only the path: a count of 1, which is not 2.
    StepsRun run = runRole("ansiPrinterStepsNoName", {file});
    EXPECT_EQ(USAGE, run.output);
    EXPECT_EQ(ANSI_PRINTER_USAGE, run.code);
}

TEST(qelAnsiPrinterSteps, PathThatDoesNotOpenGivesNotFound)
{
    qeltest::TempDir dir;
    ASSERT_EQ(0, ::mkdir(dir.file("folder.ans").c_str(), 0700));
    struct Case
    {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"a folder", dir.file("folder.ans")},
        {"the temporary folder itself", dir.path()},
        {"a missing file", dir.file("missing.ans")},
        {"a file in a missing folder", dir.file("missing/art.ans")},
        {"a missing file in the library's form", qeltest::libraryForm(dir.file("missing.ans"))},
        {"the empty path", ""},
        // Printed as it is: no format reads its '%', quotes are not escaped.
        {"a name with format characters and quotes", dir.file("100% \"%s\" %n.ans")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StepsRun run = runSteps({c.path});
        EXPECT_EQ(notFound(c.path), run.output);
        EXPECT_EQ(ANSI_PRINTER_NOT_FOUND, run.code);
    }
}

TEST(qelAnsiPrinterSteps, FileWithoutReadAccessGivesNotFound)
{
    qeltest::TempDir dir;
    const std::string file = dir.file("locked.ans");
    ASSERT_TRUE(qeltest::writeFileBytes(file, "text\x1a"));
    ASSERT_EQ(0, ::chmod(file.c_str(), 0));
    const int probe = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (probe >= 0)
    {
        ::close(probe);
        GTEST_SKIP() << "this user reads files without read permission (root): no file is unreadable";
    }
    StepsRun run = runSteps({file});
    EXPECT_EQ(notFound(file), run.output);
    EXPECT_EQ(ANSI_PRINTER_NOT_FOUND, run.code);
}

TEST(qelAnsiPrinterSteps, ReadableFileIsPrintedOnceThenThePause)
{
    qeltest::TempDir dir;
    struct Case
    {
        const char* name;
        std::string path; // handed to the steps and expected unchanged by the print function
        std::string native;
        std::string content;
    };
    const Case cases[] = {
        {"a native path", dir.file("art.ans"), dir.file("art.ans"), "\x1b[31mred\x1b[0m\r\n\x1a"},
        {"the library's form", qeltest::libraryForm(dir.file("lib.ans")), dir.file("lib.ans"), "text\x1a"},
        {"blanks, quotes and a percent sign", dir.file("my \"art\" 100%.ans"), dir.file("my \"art\" 100%.ans"), "x"},
        {"an empty file", dir.file("empty.ans"), dir.file("empty.ans"), ""},
        // The program does not judge the content: that is qelConsole's work.
        {"binary content", dir.file("binary.bin"), dir.file("binary.bin"), std::string("\0\x1b[6n\xff", 6)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(qeltest::writeFileBytes(c.native, c.content));
        StepsRun run = runSteps({c.path});
        EXPECT_EQ(printed(c.path), run.output);
        EXPECT_EQ(ANSI_PRINTER_PRINTED, run.code);
    }
}

TEST(qelAnsiPrinterSteps, ThrowingPrintDestroysTheCommandsAndSkipsThePause)
{
    qeltest::TempDir dir;
    const std::string file = dir.file("art.ans");
    ASSERT_TRUE(qeltest::writeFileBytes(file, "text\x1a"));
    StepsRun run = runRole("ansiPrinterStepsThrowing", {file});
    EXPECT_EQ("[constructed]\n[print " + file + "]\n[destroyed]\n[escaped: print failed]\n", run.output);
    EXPECT_EQ(0, run.code);
}

TEST(qelAnsiPrinterStepsDeathTest, ThrowingPrintLeavesMainAfterTheCommandsWent)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    qeltest::TempDir dir;
    const std::string file = dir.file("art.ans");
    ASSERT_TRUE(qeltest::writeFileBytes(file, "text\x1a"));
    // The events go to standard error here, the stream a death test reads; it is unbuffered, so
    // they are out before the abort. main runs on a thread of its own: as in the program, no handler
    // waits above it (the death test's own would catch the exception), so without main's own the
    // exception would end the process with the commands object never destroyed.
    EXPECT_EXIT(
        {
            qeltest::recordingconsole::recordTo(QELLIB::platform::fs::StdFile::standardError());
            qeltest::recordingconsole::setPrintThrows(true);
            Arguments arguments({file});
            std::thread program([&arguments] { qelAnsiPrinterProgramMain(arguments.count(), arguments.values()); });
            program.join();
        },
        ::testing::KilledBySignal(SIGABRT), "\\[constructed\\]\n\\[print [^]]*\\]\n\\[destroyed\\]\n");
}
