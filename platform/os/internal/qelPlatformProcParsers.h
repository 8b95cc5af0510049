// Parsers of the /proc files the process service reads. Their text belongs to whoever owns the
// process (a command name in stat, a mapped path in maps), so each one reads exactly the bytes it is
// given and takes anything it does not understand as missing.
#pragma once

#include "qelTypes.h"

#include <cstddef>
#include <string>

namespace QELLIB
{
namespace platform
{
namespace internal
{
// The fields of /proc/<id>/status the service uses. A field not found keeps has* false.
struct ProcessStatus
{
    bool hasTgid = false;
    uint32 tgid = 0;
    char state = 0; // the letter of "State:", 0 when missing
    // In bytes (the file gives kB); a value whose bytes overflow 64 bits counts as missing.
    bool hasMemory = false; // VmRSS was found (kernel threads have no Vm* lines)
    uint64 vmRss = 0;
    uint64 vmHwm = 0;
    uint64 vmData = 0;
    uint64 vmStk = 0;
    uint64 vmPeak = 0;
};

// Parses the whole text of a status file (lines "Key:\tvalue"). Reads exactly size bytes; false
// when neither Tgid nor State is present.
QEL_API bool parseProcessStatus(const char* text, std::size_t size, ProcessStatus& status);

// One line of /proc/<id>/maps (no line break): address range, permissions, offset, device, inode,
// then the path after blanks, which may itself hold blanks. True with executable set when the
// permissions hold 'x', and path the native path when the field begins with '/' (" (deleted)" at
// its end kept); anonymous and bracketed mappings give an empty path. False for a malformed line.
QEL_API bool parseMapsLine(const char* line, std::size_t size, bool& executable, std::string& path);

// A link target of /proc/<id>/exe without the kernel's " (deleted)" mark.
QEL_API std::string withoutDeletedMark(const std::string& path);
} // namespace internal
} // namespace platform
} // namespace QELLIB
