#pragma once
// The records of an INI file's tree, as qelIniFileHandler reads, changes, writes and frees them.
// Plain data without a lock, used by one thread at a time. The tree owns every record in it: the
// lists hold pointers and never free them, and qelIniFileHandler::freeMem frees the whole tree at
// once (records are never removed one by one). Names compare byte-wise; duplicates may exist, and
// lookups find the first record of a name.
//
// Loading looks names up through hash indexes that the lists keep and rebuild after any change
// made through them; every other look-up scans, so a record renamed in place is always found as
// the first of its new name.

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
    qelString name;
    qelString value;
};

// A section: its header's name and its parameters in file order.
struct QEL_API INISECTION
{
    qelString name;
    qelListIniParamPtr parameters;
};

// The whole file: the global section (name always empty; the parameters before the first header),
// extended by the sections in file order.
struct QEL_API INIFILE : INISECTION
{
    qelListIniSectionPtr sections;
};
} // namespace config
} // namespace QELLIB
