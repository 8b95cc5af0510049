#include "qelAnsi.h"
#include "qelConsoleCommands.h"
#include "qelTestChild.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace QELLIB;
using console::qelConsoleCommands;

namespace
{
// Ends a child's output with a line feed, so it comes back byte for byte, and shows that the C
// stream's own text keeps its place after the commands'.
int finish()
{
    std::fputs("|end\n", stdout);
    return 0;
}

std::string parameterList(uint32 count)
{
    std::string text;
    for (uint32 i = 1; i <= count; ++i)
    {
        text += (i != 1 ? ";" : "") + std::to_string(i * 101);
    }
    return text;
}

bool runCommand(const std::string& what)
{
    qelConsoleCommands commands;
    const uint32 colours[] = {1, 31};
    const uint32 large[] = {12345, 0, 9999, 4294967295u};
    std::vector<uint32> many;
    for (uint32 i = 1; i <= 40; ++i)
    {
        many.push_back(i * 101);
    }
    if (what == "text")
        commands.writeText("Hi \xe2\x94\x80!", 7);
    else if (what == "empty text")
        commands.writeText("", 0);
    else if (what == "CR")
        commands.writeControl('\r');
    else if (what == "LF")
        commands.writeControl('\n');
    else if (what == "TAB")
        commands.writeControl('\t');
    else if (what == "BEL")
        commands.writeControl('\a');
    else if (what == "ESC")
        commands.writeControl('\x1b');
    else if (what == "colours")
        commands.writeSequence(colours, 2, 'm');
    else if (what == "no parameter")
        commands.writeSequence(nullptr, 0, 'H');
    else if (what == "large parameters")
        commands.writeSequence(large, 4, 'f');
    else if (what == "forty parameters")
        commands.writeSequence(many.data(), many.size(), 'm');
    else if (what == "final n")
        commands.writeSequence(colours, 1, 'n');
    else if (what == "null parameters")
        commands.writeSequence(nullptr, 2, 'm');
    else if (what == "reset")
        commands.resetAttributes();
    else
        return false;
    return true;
}
} // namespace

// One command (args[0]) on a console commands object that ends before the next text of the C
// stream.
QEL_TEST_CHILD_ROLE(consoleCommand)
{
    std::fputs("<", stdout);
    if (!runCommand(args.empty() ? "" : args[0]))
    {
        return 3;
    }
    std::fputs(">", stdout);
    return finish();
}

TEST(qelConsoleCommands, WritesEachCommandToStandardOutput)
{
    const struct
    {
        const char* command;
        std::string output; // between "<" and ">"
    } cases[] = {
        {"text", "Hi \xe2\x94\x80!"},
        {"empty text", ""},
        {"CR", "\r"},
        {"LF", "\n"}, // kept as it is, no CR added
        {"TAB", "\t"},
        {"BEL", ""},
        {"ESC", ""},
        {"colours", "\x1b[1;31m"},
        {"no parameter", "\x1b[H"},
        {"large parameters", "\x1b[9999;0;9999;9999f"},
        {"forty parameters", "\x1b[" + parameterList(40) + "m"},
        {"final n", ""},
        {"null parameters", ""},
        {"reset", "\x1b[0m"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        EXPECT_EQ("<" + c.output + ">|end\n", qeltest::outputOfChild("consoleCommand", {c.command}));
    }
}

// An object's commands reach standard output at the reset that ends a file, when they outgrow its
// buffer (after what waits) and when the object ends, before any later text of the program. Two
// objects gather apart.
QEL_TEST_CHILD_ROLE(consoleOrder)
{
    (void)args;
    const std::string large(200000, 'L');
    {
        qelConsoleCommands first;
        first.writeText("a", 1);
        first.resetAttributes();
        std::fputs("|", stdout);
        first.writeText(large.data(), large.size());
        first.writeControl('\n');
        qelConsoleCommands second;
        second.writeText("b", 1);
        first.writeText("c", 1);
        second.resetAttributes();
        std::fputs("|", stdout);
        first.writeText("d", 1);
    }
    std::fputs("|", stdout);
    return finish();
}

TEST(qelConsoleCommands, OutputKeepsItsPlaceAmongTheProgramsTexts)
{
    const std::string large(200000, 'L');
    EXPECT_EQ("a\x1b[0m|" + large + "b\x1b[0m|\ncd|" + "|end\n", qeltest::outputOfChild("consoleOrder"));
}

// Prints the file at args[0] to the console.
QEL_TEST_CHILD_ROLE(consolePrintFile)
{
    std::fputs("<", stdout);
    {
        qelConsoleCommands commands;
        console::qelAnsi::printAnsiFile(args.empty() ? nullptr : args[0].c_str(), &commands);
    }
    std::fputs(">", stdout);
    return finish();
}

TEST(qelConsoleCommands, PrintedFileReachesStandardOutputFiltered)
{
    qeltest::TempDir folder;
    const struct
    {
        const char* name;
        std::string file;
        std::string output;
    } cases[] = {
        {"art", "\x1b[1;33m\xc9\xcd\xbb\r\n\xba\x1b[0;44mHi\t\xba\r\n\x1a\x1b[31mgone",
         "\x1b[1;33m\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\r\n\xe2\x95\x91\x1b[0;44mHi\t\xe2\x95\x91\r\n\x1b[0m"},
        {"dropped sequences",
         "a\x1b]0;title\x07\x1b[6n\x1b[?25l\x1b"
         "cb\x07",
         "ab\x1b[0m"},
        {"empty", "", "\x1b[0m"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(std::string(c.name) + ".ans");
        ASSERT_TRUE(qeltest::writeFileBytes(path, c.file));
        EXPECT_EQ("<" + c.output + ">|end\n", qeltest::outputOfChild("consolePrintFile", {path}));
    }
    // A file that cannot be opened prints nothing, not even the reset.
    EXPECT_EQ("<>|end\n", qeltest::outputOfChild("consolePrintFile", {folder.file("missing.ans")}));
}
