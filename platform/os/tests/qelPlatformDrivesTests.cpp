/*
 * Tests the parser of /proc/self/mountinfo lines, the mapping from file-system type to Windows
 * drive type, and the single drive C: that the drives layer reports for the root. The parser cases
 * check every field it fills, and the cases it refuses check that the output is not written. The
 * drive tests compare getDriveType with the type that the parser itself finds for "/" in this
 * process's own mountinfo, so they hold whatever file system the host's root uses.
 */
#include "qelPlatform.h"
#include "qelPlatformDrives.h"
#include "internal/qelPlatformMountInfo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

using namespace QELLIB;
using platform::internal::MountInfo;
using platform::internal::parseMountInfoLine;

namespace
{
// Passes the string's size, so the test lines that hold a NUL byte reach the parser whole.
bool parse(const std::string& line, MountInfo& mount)
{
    return parseMountInfoLine(line.data(), line.size(), mount);
}

// The type of the mount on top of "/", read here line by line as the kernel writes it.
bool rootFileSystem(std::string& type)
{
    // A missing file yields no lines and false. Lines that do not parse are skipped, and each
    // later line for "/" overwrites type, so the last one listed is taken.
    std::ifstream file("/proc/self/mountinfo");
    std::string line;
    bool found = false;
    while (std::getline(file, line))
    {
        MountInfo mount;
        if (parse(line, mount) && mount.mountPoint == "/")
        {
            type = mount.fileSystem;
            found = true;
        }
    }
    return found;
}
} // namespace

// Optional fields such as shared:1 or master:2 before the "-" are skipped, and the super options
// after the source are not returned.
TEST(qelPlatformMountInfo, ParsesTheKernelsLines)
{
    struct Case
    {
        std::string line;
        uint32 major, minor;
        std::string root, mountPoint, fileSystem, source;
    };
    // Escapes need three octal digits, so "\\04" and "\\9" stay as written. 4294967295 is the
    // largest major and minor that parses. Two blanks after the type give an empty source, though
    // an empty root or type is refused in the next test. The bytes \xff\x80 in the super options
    // do not stop the parse.
    const Case cases[] = {
        {"36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue", 98, 0, "/mnt1", "/mnt2",
         "ext3", "/dev/root"},
        {"22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw", 8, 1, "/", "/", "ext4", "/dev/sda1"},
        {"400 300 0:52 / / rw,relatime - overlay overlay rw,lowerdir=/a:/b", 0, 52, "/", "/", "overlay", "overlay"},
        {"1 0 0:1 / / rw shared:1 master:2 propagate_from:3 - nfs4 server:/export rw", 0, 1, "/", "/", "nfs4",
         "server:/export"},
        // Octal escapes for blanks, tabs, new lines and backslashes; other backslashes stay.
        {"5 1 0:2 /a\\040b /mnt/my\\011disk\\134x rw - fuse.sshfs me@host:/my\\040home rw", 0, 2, "/a b",
         "/mnt/my\tdisk\\x", "fuse.sshfs", "me@host:/my home"},
        {"5 1 0:2 /a\\04 /a\\9xy rw - tmpfs tmpfs", 0, 2, "/a\\04", "/a\\9xy", "tmpfs", "tmpfs"},
        // No super options.
        {"7 1 4294967295:4294967295 / /x rw - ramfs none", 4294967295u, 4294967295u, "/", "/x", "ramfs", "none"},
        // An empty source.
        {"7 1 0:3 / /y rw - tmpfs  rw", 0, 3, "/", "/y", "tmpfs", ""},
        {"7 1 0:3 / /z rw - iso9660 /dev/sr0 ro\xff\x80", 0, 3, "/", "/z", "iso9660", "/dev/sr0"},
    };
    // ASSERT_TRUE ends the test at the first refused line, since the field checks after it would
    // be meaningless.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        MountInfo mount;
        ASSERT_TRUE(parse(c.line, mount));
        EXPECT_EQ(c.major, mount.major);
        EXPECT_EQ(c.minor, mount.minor);
        EXPECT_EQ(c.root, mount.root);
        EXPECT_EQ(c.mountPoint, mount.mountPoint);
        EXPECT_EQ(c.fileSystem, mount.fileSystem);
        EXPECT_EQ(c.source, mount.source);
    }
}

// fileSystem is preset to "kept" so each refused line also proves that a failed parse writes
// nothing. The cases cover a missing separator, empty fields from doubled blanks, ids above 32
// bits such as 4294967296, an escaped NUL (\\000) and a raw NUL byte.
TEST(qelPlatformMountInfo, RefusesWhatIsNotALine)
{
    // The array keeps its embedded NUL, and the string below is built with an explicit length
    // (sizeof less the terminator) so that it is not cut there.
    static const char WITH_NUL[] = "22 1 8:1 / /\0x rw - ext4 /dev/sda1 rw";
    const std::string cases[] = {
        "",
        " ",
        "-",
        "22 1 8:1 / / rw",                    // no separator
        "22 1 8:1 / / rw ext4 /dev/sda1 rw",  // no separator either
        "22 1 8:1 / / - ext4 /dev/sda1",      // "-" where the options belong
        "22 1 8:1 / / rw -",                  // nothing after it
        "22 1 8:1 / / rw - ext4",             // no source
        "x 1 8:1 / / rw - ext4 /dev/sda1 rw", // ids are decimal
        "22 -1 8:1 / / rw - ext4 /dev/sda1 rw",
        "22 1 8-1 / / rw - ext4 /dev/sda1 rw", // major:minor
        "22 1 8: / / rw - ext4 /dev/sda1 rw",
        "22 1 :1 / / rw - ext4 /dev/sda1 rw",
        "22 1 4294967296:1 / / rw - ext4 /dev/sda1 rw", // above 32 bits
        "99999999999 1 8:1 / / rw - ext4 /dev/sda1 rw",
        "22 1 8:1 /\\000 / rw - ext4 /dev/sda1 rw", // an escaped NUL
        "22  1 8:1 / / rw - ext4 /dev/sda1 rw",     // two blanks make an empty field
        "22 1 8:1  / rw - ext4 /dev/sda1 rw",       // empty root
        "22 1 8:1 / / rw -  /dev/sda1 rw",          // empty type
        std::string(WITH_NUL, sizeof WITH_NUL - 1), // a NUL byte
    };
    for (const std::string& line : cases)
    {
        SCOPED_TRACE(line);
        MountInfo mount;
        mount.fileSystem = "kept";
        EXPECT_FALSE(parse(line, mount));
        EXPECT_EQ("kept", mount.fileSystem);
    }
    MountInfo mount;
    // A null pointer with size 0 is refused rather than read.
    EXPECT_FALSE(parseMountInfoLine(nullptr, 0, mount));
    // Only size bytes are read: the line stops before the type.
    const std::string line = "22 1 8:1 / / rw - ext4 /dev/sda1 rw";
    // The bytes past size are still in memory, so success here would mean the parser read beyond
    // its bound.
    EXPECT_FALSE(parseMountInfoLine(line.data(), line.find("ext4"), mount));
}

// Matching is exact and case-sensitive: "NFS", "nfsd", "fuse" and "fuse." are DRIVE_FIXED like the
// empty or an unknown type, while "fuse.sshfs" and "fuse.glusterfs" are remote as sshfs and
// glusterfs are.
TEST(qelPlatformMountInfo, FileSystemTypesGiveDriveTypes)
{
    struct Case
    {
        const char* type;
        uint32 drive;
    };
    const Case cases[] = {
        {"ext4", platform::fs::DRIVE_FIXED},       {"btrfs", platform::fs::DRIVE_FIXED},
        {"overlay", platform::fs::DRIVE_FIXED},    {"xfs", platform::fs::DRIVE_FIXED},
        {"", platform::fs::DRIVE_FIXED},           {"nfs", platform::fs::DRIVE_REMOTE},
        {"nfs4", platform::fs::DRIVE_REMOTE},      {"cifs", platform::fs::DRIVE_REMOTE},
        {"smb3", platform::fs::DRIVE_REMOTE},      {"smbfs", platform::fs::DRIVE_REMOTE},
        {"sshfs", platform::fs::DRIVE_REMOTE},     {"fuse.sshfs", platform::fs::DRIVE_REMOTE},
        {"9p", platform::fs::DRIVE_REMOTE},        {"ceph", platform::fs::DRIVE_REMOTE},
        {"glusterfs", platform::fs::DRIVE_REMOTE}, {"fuse.glusterfs", platform::fs::DRIVE_REMOTE},
        {"iso9660", platform::fs::DRIVE_CDROM},    {"udf", platform::fs::DRIVE_CDROM},
        {"tmpfs", platform::fs::DRIVE_RAMDISK},    {"ramfs", platform::fs::DRIVE_RAMDISK},
        {"NFS", platform::fs::DRIVE_FIXED},        {"fuse.", platform::fs::DRIVE_FIXED},
        {"fuse", platform::fs::DRIVE_FIXED},       {"nfsd", platform::fs::DRIVE_FIXED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(c.drive, platform::internal::driveTypeOfFileSystem(c.type));
    }
}

TEST(qelPlatformDrives, OneDriveCForTheRoot)
{
    // Bit 2 of the mask is drive C (bit 0 is A), and no other bit is set.
    EXPECT_EQ(1u << 2, platform::fs::getLogicalDrives());
    std::string type;
    // The expected type follows the root's real mount, or DRIVE_FIXED when mountinfo gives no line
    // for "/".
    const uint32 expected =
        rootFileSystem(type) ? platform::internal::driveTypeOfFileSystem(type) : platform::fs::DRIVE_FIXED;
    // Upper or lower case, with or without a separator, and a forward slash all name the same
    // drive.
    for (const char* root : {"C:\\", "C:", "c:\\", "c:", "C:/"})
    {
        SCOPED_TRACE(root);
        EXPECT_EQ(expected, platform::fs::getDriveType(root));
        std::string name = "stale";
        // The last error is cleared first, so a 0 afterwards means that getVolumeName set no error
        // itself.
        platform::setLastError(0);
        EXPECT_TRUE(platform::fs::getVolumeName(root, name));
        EXPECT_EQ(0u, platform::getLastError());
        EXPECT_EQ(std::string::npos, name.find('\0'));
    }
}

TEST(qelPlatformDrives, OtherRootsAreMissingDrives)
{
    // Other letters, a path below the root, a doubled separator, a bare letter, the empty string,
    // "\\", "/" and two-letter drives all count as no drive.
    for (const char* root : {"D:\\", "A:", "Z:\\", "C:\\Windows", "C:\\\\", "C", "", "\\", "/", "CC:\\"})
    {
        SCOPED_TRACE(root);
        EXPECT_EQ(platform::fs::DRIVE_NO_ROOT_DIR, platform::fs::getDriveType(root));
        std::string name = "stale";
        platform::setLastError(0);
        EXPECT_FALSE(platform::fs::getVolumeName(root, name));
        EXPECT_EQ(static_cast<uint32>(ENOENT), platform::getLastError());
        // A failed getVolumeName empties name rather than leaving "stale".
        EXPECT_EQ("", name);
    }
    // A null root behaves like a missing drive for both calls.
    EXPECT_EQ(platform::fs::DRIVE_NO_ROOT_DIR, platform::fs::getDriveType(nullptr));
    std::string name;
    EXPECT_FALSE(platform::fs::getVolumeName(nullptr, name));
}
