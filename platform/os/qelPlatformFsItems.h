#pragma once
// Files and folders as items: attributes, folder search, and the primitives that create, remove
// and rename them (GetFileAttributesA, SetFileAttributesA, FindFirstFileA/FindNextFileA/FindClose,
// _mkdir, _rmdir, remove, rename, _getcwd, _stat). Paths are library paths (see qelPlatformFs.h).
//
// Where Linux and Windows differ:
// - Attributes come from lstat: DIRECTORY for a folder, and for a link to a folder (with
//   REPARSE_POINT, which marks every symbolic link); READONLY when the owner-write bit is clear;
//   HIDDEN when the last name starts with '.' (not "." or ".."); ARCHIVE and SYSTEM never. A file
//   with none of these reports NORMAL.
// - Setting READONLY clears every write bit, clearing it adds the owner's; HIDDEN, SYSTEM and
//   ARCHIVE are ignored. A link's target is never changed (the call succeeds and does nothing).
// - Folder search lists "." and ".." first (when they match), then the entries in byte order, so
//   listings are deterministic. A Linux name holding '\' cannot be a library path and is left out.
//   The pattern's last component may hold '*' and '?'; "*.*" and "*" match every name.
// - removeFile never removes a folder (unlink); on a link it removes the link. removeFolder
//   removes an empty folder, or a link (to a folder or not) itself, never its target.
// - renameItem never replaces an existing target (RENAME_NOREPLACE; where the file system refuses
//   the flag, a file falls back to link + unlink, never to a plain rename).
// - Errors set the thread's last error: ENOENT missing, EEXIST taken target, EISDIR a folder where
//   a file must be, EACCES refused,
//   ENOTEMPTY folder not empty, EINVAL null path.

#include "qelTypes.h"

#include <string>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace fs
{
constexpr uint32 ATTRIBUTE_READONLY = 0x1;
constexpr uint32 ATTRIBUTE_HIDDEN = 0x2;
constexpr uint32 ATTRIBUTE_SYSTEM = 0x4;
constexpr uint32 ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32 ATTRIBUTE_ARCHIVE = 0x20;
constexpr uint32 ATTRIBUTE_NORMAL = 0x80;
constexpr uint32 ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr uint32 INVALID_ATTRIBUTES = 0xFFFFFFFF;

// GetFileAttributesA: the bits above, or INVALID_ATTRIBUTES (last error set).
QEL_API uint32 getAttributes(const char* path);
// SetFileAttributesA.
QEL_API bool setAttributes(const char* path, uint32 attributes);

// A folder the process could make its current folder (a folder, or a link to one, with search
// permission), tested without changing the current folder.
QEL_API bool isEnterableFolder(const char* path);
// _stat's size (following links); false when the status cannot be read.
QEL_API bool getStatusSize(const char* path, uint64& size);
// The identity of the file a path names (following links): device and inode.
QEL_API bool getIdentity(const char* path, uint64& device, uint64& inode);
// The identity of the item a path names itself (lstat): a link's own, not its target's.
QEL_API bool getItemIdentity(const char* path, uint64& device, uint64& inode);
// _getcwd, as a library path ("C:\..."); empty when the current folder cannot be read.
QEL_API std::string getCurrentFolder();

QEL_API bool makeFolder(const char* path);
QEL_API bool removeFolder(const char* path);
QEL_API bool removeFile(const char* path);
QEL_API bool renameItem(const char* from, const char* to);
// MoveFileEx(MOVEFILE_REPLACE_EXISTING) of a file: rename(2), which replaces an existing target file
// in one step (never a folder: EISDIR). False with the last error.
QEL_API bool replaceItem(const char* from, const char* to);

struct FindEntry
{
    std::string name;      // the entry's own name, no folder part
    uint32 attributes = 0; // as getAttributes gives them for the entry
    uint64 size = 0;       // lstat size; 0 for folders
};

// FindFirstFileA .. FindClose in one step: every entry of the pattern's folder whose name matches
// the pattern's last component, in search order. False (last error set) when the folder cannot be
// searched or nothing matches (ENOENT); the entries are those present when the search ran.
QEL_API bool findEntries(const char* pattern, std::vector<FindEntry>& entries);
} // namespace fs
} // namespace platform
} // namespace QELLIB
