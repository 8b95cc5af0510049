/*
 * Answers the drive queries by treating C: as the root file system. Every exported call first
 * checks that "/" can be queried with statvfs. getDriveType classifies the file system type of the
 * topmost mountinfo line on "/", and getVolumeName matches the root's device against the links in
 * /dev/disk/by-label. The internal parsers turn one mountinfo line into a MountInfo, and rootMount
 * runs them over all of /proc/self/mountinfo. Helpers return bools or errno values; only the
 * exported functions set the last error.
 */
#include "qelPlatformDrives.h"

#include "internal/qelAscii.h"
#include "internal/qelPlatformErrors.h"
#include "internal/qelPlatformMountInfo.h"
#include "internal/qelPlatformRetry.h"
#include "internal/qelPlatformSmallFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace internal
{
namespace
{
// Splits at every single space, and i runs up to size so the last field is emitted too. Adjacent
// spaces give empty fields: "a  b" gives "a", "", "b".
std::vector<std::string> splitAtSpaces(const char* line, std::size_t size)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size; ++i)
    {
        if (i == size || line[i] == ' ')
        {
            fields.emplace_back(line + start, i - start);
            start = i + 1;
        }
    }
    return fields;
}

// Only 1 to 10 ASCII digits are taken, so the uint64 sum (at most 9999999999) cannot overflow. The
// range check then refuses anything above 4294967295, such as "4294967296".
bool parseDecimal(const std::string& text, uint32& value)
{
    if (text.empty() || text.size() > 10)
    {
        return false;
    }
    uint64 result = 0;
    for (char c : text)
    {
        if (!ascii::isDigit(c))
        {
            return false;
        }
        result = result * 10 + static_cast<uint64>(c - '0');
    }
    if (result > 0xFFFFFFFFu)
    {
        return false;
    }
    value = static_cast<uint32>(result);
    return true;
}

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

// Undoes the kernel's \ooo escapes; false when one stands for a NUL.
bool unescapeOctal(const std::string& text, std::string& plain)
{
    plain.clear();
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // i + 3 < size keeps all three octal digits in range; a backslash without three of them is
        // copied as it is.
        if (text[i] == '\\' && i + 3 < text.size() && isOctal(text[i + 1]) && isOctal(text[i + 2]) &&
            isOctal(text[i + 3]))
        {
            // For example "\012" gives 0*64 + 1*8 + 2 = 10, while "\777" gives 448 + 56 + 7 = 511,
            // which is refused.
            const int byte = (text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0');
            if (byte == 0 || byte > 0xFF)
            {
                return false;
            }
            plain += static_cast<char>(byte);
            i += 3;
        }
        else
        {
            plain += text[i];
        }
    }
    return true;
}
} // namespace

bool parseMountInfoLine(const char* line, std::size_t size, MountInfo& mount)
{
    // A line holding a NUL byte anywhere within size is refused outright.
    if (line == nullptr || std::find(line, line + size, '\0') != line + size)
    {
        return false;
    }
    const std::vector<std::string> fields = splitAtSpaces(line, size);
    // Optional fields lie between the six fixed fields and the "-" separator, so the search starts
    // at index 6. With fields "36 35 98:0 /a /b rw master:1 - ext3 /dev/x rw", the separator is at
    // 7, the type at 8 and the source at 9.
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-")
    {
        ++separator;
    }
    // When no "-" is found, separator equals fields.size() and this test fails as well.
    if (separator + 2 >= fields.size())
    {
        return false; // no "-", or no type and source after it
    }
    uint32 id = 0;
    uint32 parent = 0;
    const std::string& device = fields[2];
    // fields[2] is "major:minor"; both halves must parse, or the whole line is refused.
    const std::size_t colon = device.find(':');
    MountInfo result;
    if (!parseDecimal(fields[0], id) || !parseDecimal(fields[1], parent) || colon == std::string::npos ||
        !parseDecimal(device.substr(0, colon), result.major) || !parseDecimal(device.substr(colon + 1), result.minor))
    {
        return false;
    }
    if (!unescapeOctal(fields[3], result.root) || !unescapeOctal(fields[4], result.mountPoint) ||
        !unescapeOctal(fields[separator + 1], result.fileSystem) ||
        !unescapeOctal(fields[separator + 2], result.source))
    {
        return false;
    }
    // The source may be empty after unescaping, but the root, mount point and type may not.
    if (result.root.empty() || result.mountPoint.empty() || result.fileSystem.empty())
    {
        return false;
    }
    // mount is written only on success; on any failure the caller's MountInfo is left untouched.
    mount = std::move(result);
    return true;
}

// Strips one "fuse." prefix, so "fuse.sshfs" matches as "sshfs". Any type not in the lists,
// unknown ones included, ends as DRIVE_FIXED.
uint32 driveTypeOfFileSystem(const std::string& fileSystem)
{
    static const char* const REMOTE[] = {"nfs",  "nfs4",      "cifs",   "smb3",  "smbfs",    "sshfs",  "9p",
                                         "ceph", "glusterfs", "afs",    "ncpfs", "coda",     "lustre", "davfs",
                                         "s3fs", "gcsfuse",   "beegfs", "gpfs",  "orangefs", "ocfs2"};
    std::string type = fileSystem;
    if (type.compare(0, 5, "fuse.") == 0)
    {
        type.erase(0, 5);
    }
    for (const char* remote : REMOTE)
    {
        if (type == remote)
        {
            return fs::DRIVE_REMOTE;
        }
    }
    if (type == "iso9660" || type == "udf")
    {
        return fs::DRIVE_CDROM;
    }
    if (type == "tmpfs" || type == "ramfs")
    {
        return fs::DRIVE_RAMDISK;
    }
    return fs::DRIVE_FIXED;
}
} // namespace internal

namespace fs
{
namespace
{
// The || tests stop early, so each byte is read only after the one before it matched. This keeps
// short strings from being overrun.
bool isDriveC(const char* rootPath)
{
    if (rootPath == nullptr || (rootPath[0] != 'C' && rootPath[0] != 'c') || rootPath[1] != ':')
    {
        return false;
    }
    return rootPath[2] == '\0' || ((rootPath[2] == '\\' || rootPath[2] == '/') && rootPath[3] == '\0');
}

// statvfs's results are discarded; only 0 or errno, retried on interrupt, tells whether the root
// can be queried.
int queryRoot()
{
    struct statvfs info;
    return internal::retryOnInterrupt(::statvfs, "/", &info) == 0 ? 0 : errno;
}

// mountinfo is small; a file beyond this is not read whole.
constexpr std::size_t MOUNT_INFO_LIMIT = 64u << 20;

// The mount on top of "/": false when mountinfo cannot be read or lists none.
bool rootMount(internal::MountInfo& mount)
{
    std::string bytes;
    if (internal::readSmallFile("/proc/self/mountinfo", MOUNT_INFO_LIMIT, bytes) != 0)
    {
        return false;
    }
    bool found = false;
    std::size_t start = 0;
    // Lines that fail to parse are skipped. Each later line on "/" replaces the earlier one, so
    // the last line, the mount on top, wins.
    while (start < bytes.size())
    {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
        {
            end = bytes.size();
        }
        internal::MountInfo line;
        if (internal::parseMountInfoLine(bytes.data() + start, end - start, line) && line.mountPoint == "/")
        {
            mount = std::move(line);
            found = true;
        }
        // After the last line, end + 1 passes size and ends the loop.
        start = end + 1;
    }
    return found;
}

// udev writes unsafe bytes of a label as \xNN.
std::string unescapeLabel(const std::string& name)
{
    // For example "\x41" gives 4*16 + 1 = 65. A "\x" not followed by two hex digits is kept as it
    // is.
    std::string label;
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && ascii::isHexDigit(name[i + 2]) &&
            ascii::isHexDigit(name[i + 3]))
        {
            label += static_cast<char>(ascii::hexValue(name[i + 2]) * 16 + ascii::hexValue(name[i + 3]));
            i += 3;
        }
        else
        {
            label += name[i];
        }
    }
    return label;
}

std::string canonical(const std::string& path)
{
    // realpath resolves every link. Failure gives the empty string, which never equals a non-empty
    // source.
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

std::string rootLabel()
{
    internal::MountInfo mount;
    if (!rootMount(mount))
    {
        return std::string();
    }
    static const char* const LABELS = "/dev/disk/by-label";
    DIR* folder = ::opendir(LABELS);
    if (folder == nullptr)
    {
        return std::string();
    }
    // Sorting makes the alphabetically first label win when several point to the root's device,
    // whatever order readdir returns. Names starting with '.' are skipped.
    std::vector<std::string> names;
    while (const struct dirent* entry = ::readdir(folder))
    {
        if (entry->d_name[0] != '.')
        {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(folder);
    std::sort(names.begin(), names.end());
    const dev_t device = makedev(mount.major, mount.minor);
    // The path comparison is used only when the source is an absolute path; it covers devices
    // whose numbers differ from st_rdev.
    const std::string source = mount.source.empty() || mount.source[0] != '/' ? std::string() : canonical(mount.source);
    for (const std::string& name : names)
    {
        const std::string link = std::string(LABELS) + "/" + name;
        struct stat info;
        // stat follows the link; entries that cannot be stat'd or are not block devices are
        // skipped.
        if (internal::retryOnInterrupt(::stat, link.c_str(), &info) != 0 || !S_ISBLK(info.st_mode))
        {
            continue;
        }
        if (info.st_rdev == device || (!source.empty() && canonical(link) == source))
        {
            return unescapeLabel(name);
        }
    }
    return std::string();
}
} // namespace

uint32 getLogicalDrives()
{
    const int error = queryRoot();
    if (error != 0)
    {
        internal::succeedOrSetLastError(error);
        return 0;
    }
    // Bit 2, so 0x4; on failure the result is 0 with the last error taken from statvfs.
    return 1u << ('C' - 'A');
}

// A bad root path and a failed statvfs both return without setting the last error. Unreadable
// mountinfo falls back to DRIVE_FIXED.
uint32 getDriveType(const char* rootPath)
{
    if (!isDriveC(rootPath))
    {
        return DRIVE_NO_ROOT_DIR;
    }
    if (queryRoot() != 0)
    {
        return DRIVE_UNKNOWN;
    }
    internal::MountInfo mount;
    return rootMount(mount) ? internal::driveTypeOfFileSystem(mount.fileSystem) : DRIVE_FIXED;
}

bool getVolumeName(const char* rootPath, std::string& name)
{
    // Cleared first, so every failure path leaves name empty.
    name.clear();
    if (!isDriveC(rootPath))
    {
        return internal::succeedOrSetLastError(ENOENT);
    }
    const int error = queryRoot();
    if (error != 0)
    {
        return internal::succeedOrSetLastError(error);
    }
    // A missing label is not an error: name stays empty and the call succeeds.
    name = rootLabel();
    return true;
}
} // namespace fs
} // namespace platform
} // namespace QELLIB
