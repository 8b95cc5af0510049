// Lines of /proc/self/mountinfo, read by the drive queries.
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
// One mount as a line of mountinfo describes it; the paths and the source with their octal escapes
// (\040 for a space, ...) undone.
struct MountInfo
{
    uint32 major = 0;
    uint32 minor = 0;
    std::string root;       // the mounted folder of the file system
    std::string mountPoint; // where it is mounted, as this process sees it
    std::string fileSystem; // its type ("ext4", "nfs4", "fuse.sshfs", ...)
    std::string source;     // the device or the remote share
};

// Parses one line (no line break): mount id, parent id, major:minor, root, mount point, options,
// optional fields up to a lone "-", type, source, super options (the last may be missing). False for
// anything else: fewer fields, numbers that are not decimal or overflow 32 bits, a NUL byte, no "-".
// Reads exactly size bytes of line.
QEL_API bool parseMountInfoLine(const char* line, std::size_t size, MountInfo& mount);

// The drive type (fs::DRIVE_*) that a file system type stands for.
QEL_API uint32 driveTypeOfFileSystem(const std::string& fileSystem);
} // namespace internal
} // namespace platform
} // namespace QELLIB
