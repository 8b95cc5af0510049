/*
 * Tests how qelCommandLine joins arguments into one line and splits a line back into arguments,
 * using tables of cases and round trips. A child of this test program, run in the commandLinePrint
 * role, shows the command line a process reads for itself. The cases show that the program is
 * quoted unless it already starts with a quote, that an argument starting with a quote is passed
 * unchanged, and that splitting puts the program back in quotes.
 */
#include "qelCommandLine.h"
#include "qelProcessTestSupport.h"
#include "qelTestChild.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using QELLIB::qelCommandLine;
using QELLIB::qelListString;
using QELLIB::qelString;

// Prints the child's own command line between two markers, so trailing blanks show.
QEL_TEST_CHILD_ROLE(commandLinePrint)
{
    (void)args;
    std::printf("[%s]\n", qelCommandLine::getProcessCommandLine().c_str());
    // Flushed so that the line is in the pipe before the role returns.
    std::fflush(stdout);
    return 0;
}

namespace
{
// Converts between std::vector and qelListString, so cases are written and compared as plain
// vectors.
qelListString listOf(const std::vector<std::string>& texts)
{
    qelListString list;
    for (const std::string& text : texts)
    {
        list.add(qelString(text.c_str()));
    }
    return list;
}

std::vector<std::string> textsOf(const qelListString& list)
{
    std::vector<std::string> texts;
    for (QELLIB::uint32 i = 0; i < list.size(); ++i)
    {
        texts.push_back(list[i].c_str());
    }
    return texts;
}
} // namespace

TEST(qelCommandLine, JoinsWithTheProgramQuoted)
{
    struct Case
    {
        std::vector<std::string> arguments;
        const char* line;
    };
    // An empty argument adds only its separating blank, giving two blanks in a row, while an empty
    // program adds nothing, not even a blank: {"", "a b", "c"} gives "a b" c.
    const Case cases[] = {
        {{"prog", "a b", "c"}, "\"prog\" \"a b\" c"},
        {{"\"prog\"", "x"}, "\"prog\" x"},
        {{"\"pro", "\"a b", "c"}, "\"pro \"a b c"},
        {{"prog", "", "x"}, "\"prog\"  x"},
        {{"", "a b", "c"}, "\"a b\" c"},
        {{"prog", "\"already\" quoted"}, "\"prog\" \"already\" quoted"},
        {{"C:\\Program Files\\x"}, "\"C:\\Program Files\\x\""},
        {{}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_STREQ(c.line, qelCommandLine::getCommandLine(listOf(c.arguments)).c_str());
    }
}

TEST(qelCommandLine, JoinsAnArrayOfTexts)
{
    // A null entry joins as an empty argument, hence the two blanks before c; a count of zero or
    // below, or a null array, gives an empty line.
    const char* arguments[] = {"prog", "a b", nullptr, "c"};
    EXPECT_STREQ("\"prog\" \"a b\"  c", qelCommandLine::getCommandLine(4, arguments).c_str());
    EXPECT_STREQ("\"prog\" \"a b\"", qelCommandLine::getCommandLine(2, arguments).c_str());
    EXPECT_STREQ("", qelCommandLine::getCommandLine(0, arguments).c_str());
    EXPECT_STREQ("", qelCommandLine::getCommandLine(-3, arguments).c_str());
    EXPECT_STREQ("", qelCommandLine::getCommandLine(5, nullptr).c_str());
}

TEST(qelCommandLine, SplitsWithTheProgramBackInQuotes)
{
    struct Case
    {
        const char* line;
        std::vector<std::string> arguments;
    };
    // In the third case a\\"b c" gives a\b c, since two backslashes before a quote become one and
    // the quote opens a quoted part; d\"e gives d"e, a single backslash keeping the quote as text;
    // f\g keeps its backslash, which stands before no quote.
    const Case cases[] = {
        {"prog a \"b c\"", {"\"prog\"", "a", "b c"}},
        {"\"C:\\a b\\p\" x\ty", {"\"C:\\a b\\p\"", "x", "y"}},
        {"p a\\\\\"b c\" d\\\"e f\\g", {"\"p\"", "a\\b c", "d\"e", "f\\g"}},
        {"p \"\" x", {"\"p\"", "", "x"}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.arguments, textsOf(qelCommandLine::parseCommandLine(c.line)));
    }
    EXPECT_TRUE(qelCommandLine::parseCommandLine(nullptr).empty());
    EXPECT_STREQ("\"prog\" a \"b c\"",
                 qelCommandLine::getCommandLine(qelCommandLine::parseCommandLine("prog a \"b c\"")).c_str());
}

TEST(qelCommandLine, JoinedArgumentsSplitBackSoNoneCanAddAnother)
{
    const std::vector<std::vector<std::string>> lists = {
        {"prog", "plain", "with blank"},
        {"prog", "tab\there", "\ttab first", "tab last\t"},
        {"prog", "in\"ner", "two \" quotes \"", "end\""},
        {"prog", "back\\\"slash", "two\\\\\"before", "odd\\\\\\\"three"},
        {"prog", "trailing\\", "trailing blank \\", "many\\\\\\\\", "\\"},
        {"prog", "x\" \"injected", "y\\\" z", "a\\\\\" b"},
        {"C:\\dir with blank\\prog.exe", "\\\\server\\share\\", "c:\\path\\"},
        {"prog\\", "arg"},
        {"prog"},
    };
    for (const std::vector<std::string>& list : lists)
    {
        const qelString line = qelCommandLine::getCommandLine(listOf(list));
        SCOPED_TRACE(line.c_str());
        // Splitting adds quotes to the program only; every other text, with its quotes, tabs and
        // trailing backslashes, must come back whole.
        std::vector<std::string> expected = list;
        expected[0] = "\"" + expected[0] + "\"";
        EXPECT_EQ(expected, textsOf(qelCommandLine::parseCommandLine(line.c_str())));
    }
}

TEST(qelCommandLine, TheOwnCommandLineLosesOneTrailingBlank)
{
    struct Case
    {
        std::vector<std::string> arguments;
        const char* ending;
    };
    // The arguments end in " x " and " x  " as given; the child reads them with one trailing blank
    // fewer.
    const Case cases[] = {
        {{"x", "y z"}, " x \"y z\"]"},
        {{"x", ""}, " x]"},
        {{"x", "", ""}, " x ]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ending);
        const std::string output = qeltest::outputOfChild("commandLinePrint", c.arguments);
        const std::string expected = "[\"" + qelproctest::selfPath() + "\" --qel-child-role commandLinePrint";
        // The prefix is checked first, so that a mismatch reports the whole output.
        ASSERT_EQ(0u, output.rfind(expected, 0)) << output;
        EXPECT_EQ(expected + c.ending + "\n", output);
    }
}
