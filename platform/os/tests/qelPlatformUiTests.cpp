/*
 * Tests the platform message box in two ways. In-process tests install a recording responder
 * through the fixture, which puts the replaced responder back in TearDown. They check what
 * messageBox passes on and returns, a responder that replaces itself, and calls racing against
 * replacements. The default responder is tested in child processes, one per argument list, run
 * together. Each child has standard error on a pipe, or standard input and error on a pseudo
 * terminal with typed input queued beforehand. Each child sends one line holding the answer, last
 * error and flattened output, which runChildren splits at its first two spaces.
 */
#include "qelPlatform.h"
#include "qelPlatformUi.h"
#include "qelTestChild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::platform::ui;

namespace
{
// What the recording responder saw on its latest call; calls counts every call since SetUp.
struct Shown
{
    std::string text;
    std::string caption;
    uint32 style = 0;
    int calls = 0;
};

// Installs a recording responder for one test and puts the previous one back afterwards.
class qelPlatformUi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The replaced responder is kept so TearDown can restore it, so no test's responder
        // outlives its fixture, which the lambda captures through this.
        mPrevious = setMessageBoxResponder([this](const char* text, const char* caption, uint32 style) {
            mShown.text = text;
            mShown.caption = caption;
            mShown.style = style;
            ++mShown.calls;
            // mAnswer is read at call time, so a test may change it after SetUp and before calling
            // messageBox.
            return mAnswer;
        });
    }

    void TearDown() override { setMessageBoxResponder(mPrevious); }

    Shown mShown;
    int mAnswer = IDYES;
    MessageBoxResponder mPrevious;
};

// Everything read from fd up to now, without waiting longer than a moment for more.
std::string drain(int fd)
{
    std::string out;
    for (;;)
    {
        pollfd entry = {fd, POLLIN, 0};
        // Each round waits at most 50 ms. A timeout, a poll error or revents without POLLIN (for
        // example only POLLHUP) ends the drain with what was read so far.
        if (poll(&entry, 1, 50) <= 0 || (entry.revents & POLLIN) == 0)
        {
            return out;
        }
        char buffer[512];
        ssize_t got = read(fd, buffer, sizeof(buffer));
        // End of file or a read error also ends the drain.
        if (got <= 0)
        {
            return out;
        }
        out.append(buffer, static_cast<size_t>(got));
    }
}

// One line for the parent: the answer, the last error and what the box printed ('\r' dropped,
// '\n' as '|').
void report(int answer, const std::string& printed)
{
    std::string flat;
    for (char c : printed)
    {
        if (c != '\r')
        {
            // For example "A\r\nB\n" becomes "A|B|", so the report stays one line for readLine.
            flat += (c == '\n' ? '|' : c);
        }
    }
    // The printed text may hold spaces, so it goes last; the parent splits only at the first two
    // spaces.
    qeltest::sendToParent(std::to_string(answer) + " " + std::to_string(platform::getLastError()) + " " + flat);
}

int timesIn(const std::string& text, const std::string& part)
{
    int times = 0;
    // Each search resumes after the end of the previous match, so matches never overlap: "aaa"
    // holds "aa" once.
    for (std::string::size_type at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    {
        ++times;
    }
    return times;
}

struct ChildAnswer
{
    // These defaults stay when a report is malformed.
    int answer = -1;
    uint32 lastError = 0;
    std::string printed;
};

// Runs one child per argument list, all at once, and collects their reports in order.
std::vector<ChildAnswer> runChildren(const std::string& role, const std::vector<std::vector<std::string>>& argLists)
{
    // Every child is started before any report is read, so all of them run at the same time;
    // unique_ptr keeps each ChildProcess at a fixed address.
    std::vector<std::unique_ptr<qeltest::ChildProcess>> children;
    for (const std::vector<std::string>& args : argLists)
    {
        children.push_back(std::make_unique<qeltest::ChildProcess>(role, args));
        EXPECT_TRUE(children.back()->started());
    }
    std::vector<ChildAnswer> results(children.size());
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        std::string line;
        EXPECT_TRUE(children[i]->readLine(line, 60000));
        int code = -1;
        EXPECT_TRUE(children[i]->wait(5000, &code));
        EXPECT_EQ(0, code);
        size_t first = line.find(' ');
        // Without a first space the search starts at line.size() and finds nothing, so both cases
        // fall into the malformed branch. For example "1 0 a b" gives answer 1, lastError 0 and
        // printed "a b".
        size_t second = line.find(' ', first == std::string::npos ? line.size() : first + 1);
        if (first == std::string::npos || second == std::string::npos)
        {
            ADD_FAILURE() << "malformed report: " << line;
            // results[i] keeps its defaults, so the expectations on it fail too.
            continue;
        }
        results[i].answer = std::atoi(line.substr(0, first).c_str());
        results[i].lastError = static_cast<uint32>(std::atol(line.substr(first + 1, second - first - 1).c_str()));
        results[i].printed = line.substr(second + 1);
    }
    return results;
}
} // namespace

TEST_F(qelPlatformUi, TheResponderGetsTheBoxAndGivesTheAnswer)
{
    mAnswer = IDNO;
    EXPECT_EQ(IDNO, messageBox("the text", "the caption", MB_YESNO | MB_ICONERROR));
    EXPECT_EQ(1, mShown.calls);
    EXPECT_EQ("the text", mShown.text);
    EXPECT_EQ("the caption", mShown.caption);
    // The style reaches the responder unchanged: MB_YESNO (0x4) with MB_ICONERROR (0x10) is 0x14.
    EXPECT_EQ(0x14u, mShown.style);
}

TEST_F(qelPlatformUi, NullTextAndCaptionReachTheResponderAsWindowsShowsThem)
{
    // A null text arrives as an empty string, and a null caption arrives as "Error".
    messageBox(nullptr, nullptr, MB_OK);
    EXPECT_EQ("", mShown.text);
    EXPECT_EQ("Error", mShown.caption);
}

TEST_F(qelPlatformUi, SettingReturnsTheReplacedResponder)
{
    MessageBoxResponder recorder = setMessageBoxResponder([](const char*, const char*, uint32) { return IDIGNORE; });
    EXPECT_EQ(IDIGNORE, messageBox("x", "y", MB_ABORTRETRYIGNORE));
    // The fixture's recorder is no longer installed, so its count stays at zero.
    EXPECT_EQ(0, mShown.calls);

    MessageBoxResponder ignoring = setMessageBoxResponder(recorder);
    // The returned responder is the ignoring lambda, still callable directly.
    EXPECT_EQ(IDIGNORE, ignoring("x", "y", 0));
    mAnswer = IDRETRY;
    EXPECT_EQ(IDRETRY, messageBox("x", "y", MB_ABORTRETRYIGNORE));
    EXPECT_EQ(1, mShown.calls);
}

TEST_F(qelPlatformUi, AResponderMayShowABoxAndReplaceItself)
{
    setMessageBoxResponder([](const char* text, const char*, uint32) {
        if (std::string(text) == "outer")
        {
            // The responder is replaced from inside a responder call, and the nested box already
            // uses the replacement. The second outer call therefore gets IDCANCEL directly.
            setMessageBoxResponder([](const char*, const char*, uint32) { return IDCANCEL; });
            return messageBox("inner", "c", MB_OKCANCEL) == IDCANCEL ? IDOK : 0;
        }
        return 0;
    });
    EXPECT_EQ(IDOK, messageBox("outer", "c", MB_OKCANCEL));
    EXPECT_EQ(IDCANCEL, messageBox("outer", "c", MB_OKCANCEL));
}

TEST_F(qelPlatformUi, BoxesAndReplacementsFromManyThreads)
{
    auto yes = [](const char*, const char*, uint32) { return IDYES; };
    auto no = [](const char*, const char*, uint32) { return IDNO; };
    setMessageBoxResponder(yes);
    std::atomic<int> wrong(0);
    std::vector<std::thread> threads;
    // Four threads make 2000 calls each while the main thread swaps responders. Every answer must
    // come from one of the two lambdas.
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&wrong] {
            for (int i = 0; i < 2000; ++i)
            {
                int answer = messageBox("t", "c", MB_YESNO);
                if (answer != IDYES && answer != IDNO)
                {
                    ++wrong;
                }
            }
        });
    }
    for (int i = 0; i < 2000; ++i)
    {
        // This alternates no and yes; the final iteration (i = 1999) leaves yes installed.
        setMessageBoxResponder(i % 2 == 0 ? MessageBoxResponder(no) : MessageBoxResponder(yes));
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(0, wrong.load());
}

// Child: the default responder with standard input a pipe and standard error captured.
QEL_TEST_CHILD_ROLE(platformBoxWithoutTerminal)
{
    if (args.size() != 1)
    {
        return 2;
    }
    int captured[2];
    // Standard error now writes into the pipe, so whatever the box prints can be drained from
    // captured[0].
    if (pipe(captured) != 0 || dup2(captured[1], STDERR_FILENO) < 0)
    {
        return 3;
    }
    // An empty responder selects the default one.
    setMessageBoxResponder(MessageBoxResponder()); // the default, also if something replaced it
    // The last error is cleared so only the box's error counts. It is saved before drain, whose
    // poll and read may change it, and restored so report sends it.
    platform::setLastError(0);
    int answer = messageBox("Something failed", "The caption", static_cast<uint32>(std::stoul(args[0])));
    uint32 error = platform::getLastError();
    std::string printed = drain(captured[0]);
    platform::setLastError(error);
    report(answer, printed);
    return 0;
}

TEST(qelPlatformUiDefault, WithoutATerminalItPrintsAndFails)
{
    const std::vector<ChildAnswer> got = runChildren(
        "platformBoxWithoutTerminal", {{std::to_string(MB_OK)}, {std::to_string(MB_YESNO | MB_ICONERROR)}, {"7"}});
    ASSERT_EQ(3u, got.size());
    for (std::size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(0, got[i].answer);
        EXPECT_EQ(static_cast<uint32>(ENOTTY), got[i].lastError);
        EXPECT_NE(std::string::npos, got[i].printed.find("The caption|Something failed|")) << got[i].printed;
    }
    // An invalid style prints nothing and fails with EINVAL instead of ENOTTY.
    EXPECT_EQ(0, got[2].answer); // no such button set
    EXPECT_EQ(static_cast<uint32>(EINVAL), got[2].lastError);
    EXPECT_EQ("", got[2].printed);
}

// Child: the default responder on a pseudo terminal that stands for standard input and standard
// error; args: the style and what the person types.
QEL_TEST_CHILD_ROLE(platformBoxOnTerminal)
{
    if (args.size() != 2)
    {
        return 2;
    }
    // The master side plays the person: the test writes typed input to it and reads back what the
    // box printed.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
    {
        return 3;
    }
    // O_NOCTTY keeps the terminal from becoming the child's controlling terminal.
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0 || dup2(slave, STDIN_FILENO) < 0 || dup2(slave, STDERR_FILENO) < 0)
    {
        return 4;
    }
    // The input is typed before the box prints; its echo would come whenever the terminal gets
    // to it, in the middle of the box's lines. Without echo, all the terminal shows is the box.
    termios modes;
    if (tcgetattr(slave, &modes) != 0)
    {
        return 6;
    }
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    if (tcsetattr(slave, TCSANOW, &modes) != 0)
    {
        return 6;
    }
    const std::string& typed = args[1];
    // The typed input is written before messageBox, so it already waits in the terminal's input
    // queue; empty input writes nothing.
    if (!typed.empty() && write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
    {
        return 5;
    }
    setMessageBoxResponder(MessageBoxResponder());
    platform::setLastError(0);
    int answer = messageBox("Go on?", "Question time", static_cast<uint32>(std::stoul(args[0])));
    uint32 error = platform::getLastError();
    // What the box wrote to standard error (the slave) is read from the master.
    std::string printed = drain(master);
    platform::setLastError(error);
    report(answer, printed);
    return 0;
}

TEST(qelPlatformUiDefault, OnATerminalItAsksForAButton)
{
    struct Case
    {
        uint32 style;
        const char* typed;
        int answer;
        uint32 lastError;
        const char* prompt;
        int asked; // times the prompt is shown: once, and again after each line naming no button
    };
    // "\x04" is the terminal's end-of-file character in canonical mode, so the box reads end of
    // input and is expected to fail with EIO.
    const Case cases[] = {
        {MB_YESNO | MB_ICONERROR, "y\n", IDYES, 0, "[Yes/No] ", 1},
        {MB_YESNO, "N\n", IDNO, 0, "[Yes/No] ", 1},
        {MB_YESNO, "  yes \n", IDYES, 0, "[Yes/No] ", 1},
        {MB_YESNO, "maybe\n\nno\n", IDNO, 0, "[Yes/No] ", 3},
        {MB_YESNOCANCEL, "c\n", IDCANCEL, 0, "[Yes/No/Cancel] ", 1},
        {MB_ABORTRETRYIGNORE, "i\n", IDIGNORE, 0, "[Abort/Retry/Ignore] ", 1},
        // 'c' names two buttons here, so only the whole word or another letter counts.
        {MB_CANCELTRYCONTINUE, "c\ncontinue\n", IDCONTINUE, 0, "[Cancel/Try Again/Continue] ", 2},
        {MB_CANCELTRYCONTINUE, "t\n", IDTRYAGAIN, 0, "[Cancel/Try Again/Continue] ", 1},
        {MB_OK, "", IDOK, 0, nullptr, 0},
        {MB_YESNO, "\x04", 0, EIO, "[Yes/No] ", 1}, // end of input
    };
    std::vector<std::vector<std::string>> argLists;
    for (const Case& c : cases)
    {
        argLists.push_back({std::to_string(c.style), c.typed});
    }
    const std::vector<ChildAnswer> answers = runChildren("platformBoxOnTerminal", argLists);
    ASSERT_EQ(argLists.size(), answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i)
    {
        const Case& c = cases[i];
        const ChildAnswer& got = answers[i];
        SCOPED_TRACE(std::string("typed: ") + c.typed);
        EXPECT_EQ(c.answer, got.answer);
        EXPECT_EQ(c.lastError, got.lastError);
        // With the error icon, the caption line is prefixed with "[Error] ".
        const std::string shown =
            (c.style & MB_ICONMASK) == MB_ICONERROR ? "[Error] Question time|Go on?|" : "Question time|Go on?|";
        EXPECT_NE(std::string::npos, got.printed.find(shown)) << got.printed;
        if (c.prompt != nullptr)
        {
            EXPECT_EQ(c.asked, timesIn(got.printed, c.prompt)) << got.printed;
        }
        else
        {
            // MB_OK has a single button and no icon here, so no '[' means that no prompt was
            // printed.
            EXPECT_EQ(std::string::npos, got.printed.find('[')) << got.printed;
        }
    }
}
