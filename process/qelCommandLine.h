#pragma once
// Command lines: the calling process's own, arguments joined into one line, and a line split into
// arguments. Joining and splitting agree: a list whose entries do not begin with '"' and whose
// program holds no '"' at all (it need not be a real path; a quoted program ends at the next '"')
// splits back into itself once joined, the program coming back in quotes.
// Static operations only; the object holds nothing.

#include "qelListString.h"
#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelCommandLine
{
public:
    qelCommandLine();
    qelCommandLine(const qelCommandLine& other);
    virtual ~qelCommandLine();
    qelCommandLine& operator=(const qelCommandLine& other);

    // The calling process's arguments joined by getCommandLine, one trailing blank removed.
    static qelString getProcessCommandLine();
    // Joins the first count texts of arguments; a null array or a count below 1 gives the empty text
    // and a null entry counts as empty.
    static qelString getCommandLine(int count, char const* const* const arguments);
    // Joins the arguments: the program (first entry) is always quoted, a later one when it holds a
    // blank or a tab; from the second entry on '"' is escaped as \" and backslashes before a '"' or
    // ending a quoted entry are doubled, so no entry can add arguments. An entry beginning with '"' is
    // taken as it stands; an empty entry after the first adds only its separating blank.
    static qelString getCommandLine(const qelListString& arguments);
    // Splits a line with the platform's rules (blanks and tabs separate, quotes group, backslashes
    // escape quotes after the program); the program comes back wrapped in quotes. Null or empty: no
    // entry.
    static qelListString parseCommandLine(const char* commandLine);
};
} // namespace QELLIB
