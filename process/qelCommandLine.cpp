/*
 * Joins argument lists into one command line and splits lines back into lists. Quoting and
 * escaping are chosen so the platform splitter returns each later argument unchanged. The
 * process's own arguments and a /proc-style block both pass through commandLineOfBlock, which
 * joins them via getCommandLine. parseCommandLine re-quotes the program so that a split list joins
 * back to the same line.
 */
#include "qelCommandLine.h"

#include "qelPlatformProcess.h"
#include "internal/qelCommandLineBlock.h"

#include <string>
#include <vector>

namespace QELLIB
{
namespace
{
// Returns true at the first blank, or at the first tab when tabsToo is set; either forces a later
// argument into quotes.
bool holdsBlank(const qelString& text, bool tabsToo)
{
    for (uint32 i = 0; i < text.size(); ++i)
    {
        if (text[i] == ' ' || (tabsToo && text[i] == '\t'))
        {
            return true;
        }
    }
    return false;
}

// An argument after the program, written so the splitter gives it back unchanged: a run of
// backslashes before a '"' (escaped) or before the closing quote is doubled.
std::string escapedArgument(const qelString& argument, bool quoted)
{
    std::string out;
    uint32 backslashes = 0;
    for (uint32 i = 0; i < argument.size(); ++i)
    {
        char c = argument[i];
        if (c == '\\')
        {
            ++backslashes;
            continue;
        }
        if (c == '"')
        {
            // Before a '"' the pending run is doubled and one more backslash is added to escape
            // the quote itself. For example, one backslash before a quote becomes three.
            out.append(backslashes * 2 + 1, '\\');
        }
        else
        {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    // A closing quote follows only a quoted argument, so only then is a trailing run doubled. A
    // single trailing backslash becomes two, and the closing quote stays unescaped.
    out.append(quoted ? backslashes * 2 : backslashes, '\\');
    return out;
}
} // namespace

qelCommandLine::qelCommandLine()
{
}

qelCommandLine::qelCommandLine(const qelCommandLine&)
{
}

qelCommandLine::~qelCommandLine()
{
}

qelCommandLine& qelCommandLine::operator=(const qelCommandLine&)
{
    return *this;
}

namespace internal
{
qelString commandLineOfBlock(const char* data, std::size_t size)
{
    qelListString arguments;
    for (const std::string& argument : platform::process::splitArgumentBlock(data, size))
    {
        arguments.add(qelString(argument.c_str()));
    }
    qelString line = qelCommandLine::getCommandLine(arguments);
    // An empty last entry still adds its separating blank; that one blank is cut here.
    if (!line.empty() && line[line.size() - 1] == ' ')
    {
        line.erase(line.size() - 1);
    }
    return line;
}
} // namespace internal

qelString qelCommandLine::getProcessCommandLine()
{
    // Rebuilds a NUL-separated block so the process's own line takes the same path as a block read
    // from /proc.
    std::string block;
    for (const std::string& argument : platform::process::getOwnArguments())
    {
        block += argument;
        block += '\0';
    }
    return internal::commandLineOfBlock(block.data(), block.size());
}

qelString qelCommandLine::getCommandLine(int count, char const* const* const arguments)
{
    qelListString list;
    if (arguments != nullptr)
    {
        // A count below 1 runs no loop and leaves the list empty, so the joined line is empty.
        for (int i = 0; i < count; ++i)
        {
            list.add(qelString(arguments[i] != nullptr ? arguments[i] : ""));
        }
    }
    return getCommandLine(list);
}

qelString qelCommandLine::getCommandLine(const qelListString& arguments)
{
    std::string line;
    for (uint32 i = 0; i < arguments.size(); ++i)
    {
        const qelString& argument = arguments[i];
        std::string text;
        if (!argument.empty() && argument[0] != '"')
        {
            // Example: {"/bin/prog", "a b", "x"} joins to "/bin/prog" "a b" x.
            if (i == 0)
            {
                // The splitter ends the program at the next quote and keeps its backslashes.
                text = std::string("\"") + argument.c_str() + "\"";
            }
            else
            {
                bool quoted = holdsBlank(argument, true);
                text = escapedArgument(argument, quoted);
                if (quoted)
                {
                    text = "\"" + text + "\"";
                }
            }
        }
        else
        {
            text = argument.c_str();
        }
        if (!line.empty())
        {
            line += ' ';
        }
        line += text;
    }
    return qelString(line.c_str());
}

qelListString qelCommandLine::parseCommandLine(const char* commandLine)
{
    qelListString result;
    if (commandLine == nullptr || commandLine[0] == '\0')
    {
        return result;
    }
    std::vector<std::string> pieces = platform::process::splitCommandLine(commandLine);
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        // Wrapping the program in quotes makes it begin with '"'. getCommandLine then takes it as
        // it stands, so a split list joins back unchanged.
        result.add(i == 0 ? qelString(("\"" + pieces[i] + "\"").c_str()) : qelString(pieces[i].c_str()));
    }
    return result;
}
} // namespace QELLIB
