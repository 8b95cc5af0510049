#pragma once
// The records of an INI file's tree, as qelIniFileHandler reads, changes, writes and frees them.
// Plain data without a lock, used by one thread at a time. The tree owns every record in it: the
// lists hold pointers and never free them, and qelIniFileHandler::freeMem frees the whole tree at
// once (records are never removed one by one). Names compare byte-wise; duplicates may exist, and
// lookups find the first record of a name.
//
// Lookups go through hash indexes that the lists keep, in constant time on average, as long as
// nobody outside the handler holds a record of the list: a list whose records were handed out
// through its own operations is scanned from then on, and a record the handler returned is
// compared by its current name at every lookup. So a record renamed in place is always found as
// the first of its new name, and a tree that is loaded and then read through getParam, setParam
// and a few findParam and findSection calls is looked up in constant time.

#include "qelListIniParamPtr.h"
#include "qelListIniSectionPtr.h"
#include "qelString.h"

namespace QELLIB
{
namespace config
{
// One "name=value" line.
struct QEL_API INIPARAM
{
    qelString name;  // the text before the line's first '='
    qelString value; // the text after it
};

// A section: its header's name and its parameters in file order.
struct QEL_API INISECTION
{
    qelString name;                // the header line, every '[' and ']' removed; empty: the global section
    qelListIniParamPtr parameters; // owned by the tree
};

// The whole file: the global section (name always empty; the parameters before the first header),
// extended by the sections in file order.
struct QEL_API INIFILE : INISECTION
{
    qelListIniSectionPtr sections; // the sections after the global one, owned by the tree
};
} // namespace config
} // namespace QELLIB
