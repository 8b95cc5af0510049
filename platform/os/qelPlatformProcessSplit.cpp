/*
 * Splits a command line into argument pieces, with the program first. The program is taken by its
 * own rule, where quotes only delimit and backslashes are plain. Every later piece is built by a
 * loop that drops blanks between pieces, toggles quoting at each bare quote and resolves backslash
 * runs before a quote.
 */
#include "qelPlatformProcess.h"

#include "internal/qelAscii.h"

namespace QELLIB
{
namespace platform
{
namespace process
{
std::vector<std::string> splitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> pieces;
    // Only an empty line gives no pieces; a line of blanks gives one empty program.
    if (commandLine.empty())
    {
        return pieces;
    }
    const size_t size = commandLine.size();
    size_t at = 0;
    // The program: up to the next blank or tab, or inside quotes up to the next quote; backslashes
    // are plain. Leading white space makes it empty.
    std::string program;
    // A quote that is never closed makes the rest of the line the program.
    if (commandLine[0] == '"')
    {
        at = 1;
        while (at < size && commandLine[at] != '"')
        {
            program += commandLine[at++];
        }
        if (at < size)
        {
            ++at;
        }
    }
    else
    {
        while (at < size && !ascii::isBlank(commandLine[at]))
        {
            program += commandLine[at++];
        }
    }
    pieces.push_back(program);
    for (;;)
    {
        while (at < size && ascii::isBlank(commandLine[at]))
        {
            ++at;
        }
        if (at >= size)
        {
            break;
        }
        std::string piece;
        bool quoted = false;
        // Inside quotes blanks stay in the piece and the quote marks are dropped, so a"b c"d
        // becomes ab cd.
        while (at < size && (quoted || !ascii::isBlank(commandLine[at])))
        {
            char c = commandLine[at];
            if (c == '\\')
            {
                size_t run = 0;
                while (at < size && commandLine[at] == '\\')
                {
                    ++run;
                    ++at;
                }
                if (at < size && commandLine[at] == '"')
                {
                    piece.append(run / 2, '\\');
                    if (run % 2 == 1)
                    {
                        piece += '"';
                        ++at;
                    }
                }
                else
                {
                    piece.append(run, '\\');
                }
                continue;
            }
            if (c == '"')
            {
                quoted = !quoted;
                ++at;
                continue;
            }
            piece += c;
            ++at;
        }
        pieces.push_back(piece);
    }
    return pieces;
}
} // namespace process
} // namespace platform
} // namespace QELLIB
