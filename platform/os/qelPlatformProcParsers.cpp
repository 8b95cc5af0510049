/*
 * Reads /proc text held in memory: the fields of a status file (thread-group id, state letter and
 * Vm sizes in bytes), one line of a maps file (the executable permission and an absolute path),
 * and the " (deleted)" suffix of a path. Inputs are a pointer and a size with no NUL expected. The
 * parsers reset their outputs before reading, so a field that is absent or malformed leaves its
 * default value.
 */
#include "internal/qelPlatformProcParsers.h"

#include "internal/qelAscii.h"

#include <cstring>

namespace QELLIB
{
namespace platform
{
namespace internal
{
namespace
{
// The whole range must be digits, and an empty range fails. The test rejects a digit before
// result*10+digit could pass UINT64_MAX.
bool parseDecimal(const char* begin, const char* end, uint64& value)
{
    if (begin == end)
    {
        return false;
    }
    uint64 result = 0;
    for (const char* at = begin; at != end; ++at)
    {
        if (!ascii::isDigit(*at))
        {
            return false;
        }
        uint64 digit = static_cast<uint64>(*at - '0');
        if (result > (UINT64_MAX - digit) / 10)
        {
            return false;
        }
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

const char* skipBlanks(const char* at, const char* end)
{
    while (at != end && ascii::isBlank(*at))
    {
        ++at;
    }
    return at;
}

const char* skipDigits(const char* at, const char* end)
{
    while (at != end && ascii::isDigit(*at))
    {
        ++at;
    }
    return at;
}

// "   1234 kB": the value in bytes.
bool parseKilobytes(const char* at, const char* end, uint64& bytes)
{
    at = skipBlanks(at, end);
    const char* digitsEnd = skipDigits(at, end);
    uint64 kilobytes = 0;
    // Rejecting values above UINT64_MAX/1024 keeps the multiplication below from wrapping.
    if (!parseDecimal(at, digitsEnd, kilobytes) || kilobytes > UINT64_MAX / 1024)
    {
        return false;
    }
    const char* unit = skipBlanks(digitsEnd, end);
    // Only the unit "kB" followed by blanks is accepted: "   1234 kB" gives 1263616 bytes.
    if (static_cast<size_t>(end - unit) < 2 || std::memcmp(unit, "kB", 2) != 0 || skipBlanks(unit + 2, end) != end)
    {
        return false;
    }
    bytes = kilobytes * 1024;
    return true;
}

// The key must equal the whole text before the colon, so "VmRSSx:" or "VmRSS :" does not match
// "VmRSS".
bool keyIs(const char* line, const char* colon, const char* key)
{
    size_t length = std::strlen(key);
    return static_cast<size_t>(colon - line) == length && std::memcmp(line, key, length) == 0;
}
} // namespace

bool parseProcessStatus(const char* text, std::size_t size, ProcessStatus& status)
{
    status = ProcessStatus();
    // The first line of each key decides, well-formed or not, so that a later line cannot change a
    // field (only the Name line holds text the owner chose, and the kernel escapes it).
    enum : unsigned
    {
        TGID = 1,
        STATE = 2,
        RSS = 4,
        HWM = 8,
        DATA = 16,
        STK = 32,
        PEAK = 64,
    };
    unsigned seen = 0;
    const char* end = text + size;
    for (const char* line = text; line < end;)
    {
        // The search is bounded by the size, since the text has no terminating NUL.
        const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        if (lineEnd == nullptr)
        {
            lineEnd = end;
        }
        const char* colon = static_cast<const char*>(std::memchr(line, ':', static_cast<size_t>(lineEnd - line)));
        // True for the first line of the key; marks it seen.
        auto firstOf = [&](const char* key, unsigned bit) {
            if (colon == nullptr || (seen & bit) != 0 || !keyIs(line, colon, key))
            {
                return false;
            }
            seen |= bit;
            return true;
        };
        if (colon != nullptr)
        {
            const char* value = colon + 1;
            if (firstOf("Tgid", TGID))
            {
                const char* at = skipBlanks(value, lineEnd);
                const char* digitsEnd = skipDigits(at, lineEnd);
                uint64 id = 0;
                if (parseDecimal(at, digitsEnd, id) && skipBlanks(digitsEnd, lineEnd) == lineEnd && id <= UINT32_MAX)
                {
                    status.hasTgid = true;
                    status.tgid = static_cast<uint32>(id);
                }
            }
            else if (firstOf("State", STATE))
            {
                const char* at = skipBlanks(value, lineEnd);
                // Only the first letter is kept: "State:\tS (sleeping)" gives 'S', and an empty
                // value gives 0.
                status.state = at != lineEnd ? *at : 0;
            }
            else if (firstOf("VmRSS", RSS))
            {
                // Only VmRSS sets hasMemory. The other sizes stay 0 when malformed, because
                // parseKilobytes writes nothing on failure.
                status.hasMemory = parseKilobytes(value, lineEnd, status.vmRss);
            }
            else if (firstOf("VmHWM", HWM))
            {
                parseKilobytes(value, lineEnd, status.vmHwm);
            }
            else if (firstOf("VmData", DATA))
            {
                parseKilobytes(value, lineEnd, status.vmData);
            }
            else if (firstOf("VmStk", STK))
            {
                parseKilobytes(value, lineEnd, status.vmStk);
            }
            else if (firstOf("VmPeak", PEAK))
            {
                parseKilobytes(value, lineEnd, status.vmPeak);
            }
        }
        // A last line without a newline ends here. After a trailing newline, the next start equals
        // end and the loop stops.
        if (lineEnd == end)
        {
            break;
        }
        line = lineEnd + 1;
    }
    // The parse succeeds with a valid Tgid or a non-empty State; the memory lines alone are not
    // enough.
    return status.hasTgid || status.state != 0;
}

namespace
{
// A run of hex digits at least one long, then the byte stop: at points past the stop, or null.
const char* skipHexThen(const char* at, const char* end, char stop)
{
    const char* begin = at;
    while (at != end && ascii::isHexDigit(*at))
    {
        ++at;
    }
    // A stop byte with no digits before it, or digits reaching the end, both fail.
    if (at == begin || at == end || *at != stop)
    {
        return nullptr;
    }
    return at + 1;
}
} // namespace

bool parseMapsLine(const char* line, std::size_t size, bool& executable, std::string& path)
{
    executable = false;
    path.clear();
    const char* end = line + size;
    // The kernel writes no NUL; a line holding one comes from somewhere else.
    if (size == 0 || std::memchr(line, '\0', size) != nullptr)
    {
        return false;
    }
    // start-end perms offset major:minor inode
    const char* at = skipHexThen(line, end, '-');
    // Shape expected: "7f00-7f10 r-xp 00000000 08:01 1234 /usr/lib/x.so".
    at = at != nullptr ? skipHexThen(at, end, ' ') : nullptr;
    // At least 5 bytes must remain, so perms[0] to perms[4] stay in range.
    if (at == nullptr || end - at < 5)
    {
        return false;
    }
    const char* perms = at;
    if ((perms[0] != 'r' && perms[0] != '-') || (perms[1] != 'w' && perms[1] != '-') ||
        (perms[2] != 'x' && perms[2] != '-') || (perms[3] != 'p' && perms[3] != 's') || perms[4] != ' ')
    {
        return false;
    }
    at = skipHexThen(perms + 5, end, ' ');
    at = at != nullptr ? skipHexThen(at, end, ':') : nullptr;
    at = at != nullptr ? skipHexThen(at, end, ' ') : nullptr;
    if (at == nullptr)
    {
        return false;
    }
    const char* inodeEnd = skipDigits(at, end);
    // The inode must end at the line's end or at a blank.
    if (inodeEnd == at || (inodeEnd != end && *inodeEnd != ' ' && *inodeEnd != '\t'))
    {
        return false;
    }
    // The path field: everything after the blanks that follow the inode, blanks inside included.
    const char* field = skipBlanks(inodeEnd, end);
    executable = perms[2] == 'x';
    // Only absolute paths are kept. Anonymous or bracketed mappings such as [heap] return true
    // with an empty path.
    if (field != end && *field == '/')
    {
        path.assign(field, static_cast<size_t>(end - field));
    }
    return true;
}

std::string withoutDeletedMark(const std::string& path)
{
    static const char kMark[] = " (deleted)";
    const size_t markLength = sizeof(kMark) - 1;
    // The path must be strictly longer than the mark, so "/tmp/a (deleted)" gives "/tmp/a", while
    // a path equal to " (deleted)" is returned unchanged.
    if (path.size() > markLength && path.compare(path.size() - markLength, markLength, kMark) == 0)
    {
        return path.substr(0, path.size() - markLength);
    }
    return path;
}
} // namespace internal
} // namespace platform
} // namespace QELLIB
