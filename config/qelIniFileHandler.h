#pragma once
// Reads an INI file into a tree of records (qelIniRecords.h), looks up, changes and adds parameters
// and sections, writes the tree back and frees it. The handler holds no state: every operation works
// on the tree it is given. The operations call one another through the virtual table, so a derived
// handler that replaces one step (how a section is created, say) changes its callers too.
//
// Files go through the stdio stand-in: read in text mode (CR LF is a line end, 0x1A the end),
// written with CR LF line ends, as text mode writes them. A line is "[name]" (every '[' and ']' removed
// from it, nothing trimmed) or "name=value" (split at the first '='); any other line is ignored,
// and a line's text ends at its first NUL byte. A parameter read goes through setParam with the
// current section's name, so a repeated header's parameters join the first section of that name
// and an empty header's join the global section. Nothing throws: failures are null or false.
//
// What would read back differently is refused: a name or value holding a line feed or 0x1A, a
// parameter name holding '=' or beginning with '[', and a section name holding '[' or ']'
// (saveIni also refuses a NUL byte inside a name or value changed directly in a record).

#include "qelIniRecords.h"
#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace config
{
class QEL_API qelIniFileHandler
{
public:
    // A handler; it holds no state, so any handler serves any tree.
    qelIniFileHandler();
    // Copies nothing, as there is nothing to copy.
    qelIniFileHandler(const qelIniFileHandler& other);
    virtual ~qelIniFileHandler();
    // Copies nothing; returns this handler.
    qelIniFileHandler& operator=(const qelIniFileHandler& other);

    // A new tree read from the file at path (lines of any length); null when it cannot be opened.
    virtual INIFILE* loadIni(const char* path);
    // Writes the tree: global parameters, then each section, each block ended by an empty line.
    // False for a null tree, a refused record (checked before the file is opened, which then stays
    // untouched), a file that cannot be opened for writing, or a failed write, flush or close.
    virtual bool saveIni(const char* path, INIFILE* file);
    // Replaces the value of the section's first parameter of that name, or appends the parameter.
    // False for a null tree, a missing section (never created here) or a refused name or value.
    virtual bool setParam(const char* section, const char* name, INIFILE* file, const char* value);
    // Copies the value into out; false, out untouched, for a null tree or a missing section or parameter.
    virtual bool getParam(const char* section, const char* name, INIFILE* file, qelString& out);
    // The section's first parameter of that name; null for a null section or none.
    virtual INIPARAM* findParam(const char* name, INISECTION* section);
    // The tree itself for the empty name, else its first section of that name; null for a null tree or none.
    virtual INISECTION* findSection(const char* name, INIFILE* file);
    // Frees every parameter, every section and the tree; nothing for null.
    virtual void freeMem(INIFILE* file);
    // A new empty tree.
    virtual INIFILE* createFile();
    // Appends a new empty section (no duplicate check); null for a null tree or a refused name.
    virtual INISECTION* createSection(const char* name, INIFILE* file);
    // Appends a new parameter (no duplicate check); null for a null section or a refused name or value.
    virtual INIPARAM* createParam(const char* name, const char* value, INISECTION* section);
};
} // namespace config
} // namespace QELLIB
