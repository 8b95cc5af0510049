#pragma once
// Drives (GetLogicalDrives, GetDriveTypeA, GetVolumeInformationA's volume name).
//
// Decisions:
// - Linux has one tree of folders, so there is one drive, C:, standing for the root file system
//   (library paths map C: to "/"). Every other letter is a missing drive.
// - The kind of C: comes from the file system mounted on "/" as /proc/self/mountinfo lists it (the
//   last such line, which is the one on top): network file systems (nfs, nfs4, cifs, smb3, smbfs,
//   sshfs, 9p, ceph, glusterfs, afs, lustre, ... also as fuse.<type>) are DRIVE_REMOTE, iso9660 and
//   udf DRIVE_CDROM, tmpfs and ramfs DRIVE_RAMDISK, anything else DRIVE_FIXED. When mountinfo cannot
//   be read or lists no mount on "/" (a chroot), C: is DRIVE_FIXED. Nothing is ever DRIVE_REMOVABLE:
//   the root is not ejected.
// - The volume name of C: is the label of the root's device: the name of the link in
//   /dev/disk/by-label whose target is that device (by device number, or by path for file systems
//   such as btrfs whose device numbers are their own), with udev's \xNN escapes undone. No such link
//   (a container, an overlay root, an unlabelled disk) gives the empty name with success, as Windows
//   gives for a volume without a label.
// - Root paths are accepted as Windows takes them: "C:\", "C:" or "c:\" for C:; anything else is a
//   missing drive (DRIVE_NO_ROOT_DIR, or ENOENT for the volume name).

#include "qelTypes.h"

#include <string>

namespace QELLIB
{
namespace platform
{
namespace fs
{
constexpr uint32 DRIVE_UNKNOWN = 0;
constexpr uint32 DRIVE_NO_ROOT_DIR = 1;
constexpr uint32 DRIVE_REMOVABLE = 2;
constexpr uint32 DRIVE_FIXED = 3;
constexpr uint32 DRIVE_REMOTE = 4;
constexpr uint32 DRIVE_CDROM = 5;
constexpr uint32 DRIVE_RAMDISK = 6;

// GetLogicalDrives: bit n for the letter 'A' + n; C: only (0x4), or 0 (last error set) when the
// root cannot be queried.
QEL_API uint32 getLogicalDrives();
// GetDriveTypeA(rootPath): one of the DRIVE_* values above; DRIVE_UNKNOWN when the root cannot be
// queried.
QEL_API uint32 getDriveType(const char* rootPath);
// GetVolumeInformationA's volume name: true with the label (possibly empty); false with the last
// error and name empty for a missing drive or a root that cannot be queried.
QEL_API bool getVolumeName(const char* rootPath, std::string& name);
} // namespace fs
} // namespace platform
} // namespace QELLIB
