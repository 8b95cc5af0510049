#pragma once
// Handle-based files (CreateFileA, ReadFile, WriteFile, SetFilePointerEx, GetFileSizeEx; closed
// with platform::closeHandle) and the share registry that both they and the stdio stand-in join.
//
// Where Linux and Windows differ:
// - Share modes are kept in an in-process registry by (device, inode) and follow the Windows rule:
//   an open is refused (EBUSY) unless every open of the same file shares the new access and the
//   new open shares each existing one's access. Across processes share modes are not enforced.
//   The stdio stand-in joins the registry with the access of its mode, sharing read and write.
// - Folders are refused (EISDIR); a file whose owner-write bit is clear refuses write access
//   (EACCES), root included; refusals come before anything is truncated or created.
// - ReadFile and WriteFile loop over short transfers (EINTR, the kernel's per-call cap) as the
//   Windows calls move the whole count unless the file ends or fails.
// - Descriptors are close-on-exec; a new file gets mode 0666 less the umask, and stays writable
//   for the open that created it whatever the umask (as a read-only creation on Windows).
// - Access: GENERIC_READ/GENERIC_WRITE, also FILE_READ_DATA (1), FILE_WRITE_DATA (2) and
//   GENERIC_ALL; access with neither reading nor writing (attributes only on Windows) is EINVAL.
//   CREATE_ALWAYS counts as writing (it empties the file).
// - After a successful CREATE_ALWAYS or OPEN_ALWAYS on an existing file the last error is EEXIST,
//   otherwise 0 (as Windows reports it).
// - A call in a direction the handle lacks fails with EACCES; pipes and devices return what one
//   read gives; a write that moves nothing fails with ENOSPC instead of retrying forever.

#include "qelPlatform.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace platform
{
namespace fs
{
constexpr uint32 GENERIC_READ = 0x80000000u;
constexpr uint32 GENERIC_WRITE = 0x40000000u;
constexpr uint32 FILE_SHARE_READ = 0x1;
constexpr uint32 FILE_SHARE_WRITE = 0x2;
constexpr uint32 FILE_SHARE_DELETE = 0x4;
constexpr uint32 CREATE_NEW = 1;
constexpr uint32 CREATE_ALWAYS = 2;
constexpr uint32 OPEN_EXISTING = 3;
constexpr uint32 OPEN_ALWAYS = 4;
constexpr uint32 TRUNCATE_EXISTING = 5;

enum class MoveMethod
{
    Begin,
    Current,
    End
};

// CreateFileA: a handle, or 0 with the last error set (EBUSY share conflict, EISDIR folder, EACCES
// read-only, ENOENT missing, EEXIST for CREATE_NEW, EINVAL no access or an unknown disposition).
QEL_API Handle createFile(const char* path, uint32 access, uint32 share, uint32 disposition);
// ReadFile: true unless the read failed; done is the count read (0 at the end of the file).
QEL_API bool readFile(Handle file, void* buffer, uint32 count, uint32& done);
// WriteFile: true when the whole count was written; done is the count written.
QEL_API bool writeFile(Handle file, const void* buffer, uint32 count, uint32& done);
// SetFilePointerEx: the new position from the origin; positions past the end are accepted,
// negative ones refused (EINVAL).
QEL_API bool setFilePointer(Handle file, sint64 distance, MoveMethod method, uint64& position);
// GetFileSizeEx.
QEL_API bool getFileSize(Handle file, uint64& size);
// FlushFileBuffers (fsync).
QEL_API bool flushFile(Handle file);
} // namespace fs
} // namespace platform
} // namespace QELLIB
