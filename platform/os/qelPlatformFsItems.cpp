/*
 * Carries out the item-level calls of qelPlatformFsItems.h on Linux. Each library path is turned
 * into a native one (translatePath or toNativePath), examined with lstat or stat, and acted on
 * with the matching POSIX call. lstatItem is the shared lookup: it strips trailing separators and
 * keeps a link as itself, so getAttributes, setAttributes, getItemIdentity, removeFolder and
 * removeFile act on a link rather than on its target. Failures found here reach the thread's last
 * error through fail or succeedOrSetLastError, with errno mapped through lookupError or
 * changeError. findEntries reads one folder with a DIR stream, filters the names by wildcard, and
 * returns them sorted with "." and ".." first.
 */
#include "qelPlatformFsItems.h"

#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "internal/qelAscii.h"
#include "internal/qelPlatformAttributes.h"
#include "internal/qelPlatformDescriptors.h"
#include "internal/qelPlatformErrors.h"
#include "internal/qelPlatformFolderNames.h"
#include "internal/qelPlatformFolderWalk.h"
#include "internal/qelPlatformFsErrors.h"
#include "internal/qelPlatformPaths.h"
#include "internal/qelPlatformWildcards.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
// The kernel flag that makes renameat2 fail with EEXIST instead of replacing the target; it is
// defined here for C library headers that lack the name.
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace QELLIB
{
namespace platform
{
namespace fs
{
namespace
{
using internal::attributesOf;
using internal::changeError;
using internal::isDotName;
using internal::isHiddenName;
using internal::lookupError;

// The public edge: the error becomes the thread's last error.
void fail(int error)
{
    // The bool result is dropped: callers pass a nonzero error and return their own failure value
    // right after.
    internal::succeedOrSetLastError(error);
}

// Hidden from the last name of a native path without trailing separators.
bool isHiddenPath(const std::string& item)
{
    // Only '/' is looked for because item is already native. For example, "/data/.cache" tests
    // ".cache", and a path with no slash is tested as a whole.
    size_t slash = item.rfind('/');
    return isHiddenName(item.c_str() + (slash == std::string::npos ? 0 : slash + 1));
}

// lstat of the item a library path names, trailing separators aside: "dir\" names the folder
// and "link\" the link itself (Linux would follow it there), while "file\" is not found. item is
// the native path without those separators.
int lstatItem(const char* path, std::string& item, struct stat& status)
{
    // A translation error is returned as it stands, without lookupError.
    int error = internal::translatePath(path, item);
    if (error != 0)
    {
        return error;
    }
    bool trailing = false;
    // Requiring a size above 1 keeps "/" itself. For example, "/data/dir//" becomes "/data/dir"
    // with trailing set.
    while (item.size() > 1 && item.back() == '/')
    {
        item.pop_back();
        trailing = true;
    }
    // lstat does not follow a final link, so status describes the link itself when item is one.
    if (lstat(item.c_str(), &status) != 0)
    {
        return lookupError(errno);
    }
    // With a trailing separator only a folder, or a link whose target is a folder, is accepted.
    // status stays the link's own lstat, so callers act on the link.
    if (trailing && !S_ISDIR(status.st_mode))
    {
        struct stat target;
        if (!S_ISLNK(status.st_mode) || stat(item.c_str(), &target) != 0 || !S_ISDIR(target.st_mode))
        {
            return ENOENT;
        }
    }
    return 0;
}

// Closes the DIR stream on scope exit, which also closes the descriptor that fdopendir took over;
// a ForcedEndHeldOff is held across closedir.
class DirectoryCloser
{
public:
    explicit DirectoryCloser(DIR* directory) : mDirectory(directory) {}
    ~DirectoryCloser()
    {
        thread::ForcedEndHeldOff heldOff;
        closedir(mDirectory);
    }
    // Not copyable, so closedir runs once for each stream.
    DirectoryCloser(const DirectoryCloser&) = delete;
    DirectoryCloser& operator=(const DirectoryCloser&) = delete;

private:
    DIR* mDirectory;
};

// Returns 0, or -1 with errno, like rename. glibc 2.28 and later has a wrapper; older C libraries
// go to the system call directly, and a kernel without it gives ENOSYS.
int renameNoReplace(const char* from, const char* to)
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
    return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
#endif
}
} // namespace

// The attributes are those of the item itself. For a link, a following stat decides whether the
// target is a folder; a dangling link has no folder target.
uint32 getAttributes(const char* path)
{
    std::string item;
    struct stat status;
    // A failed lookup leaves its error as the last error and reports INVALID_ATTRIBUTES.
    if (!internal::succeedOrSetLastError(lstatItem(path, item, status)))
    {
        return INVALID_ATTRIBUTES;
    }
    bool folderTarget = false;
    if (S_ISLNK(status.st_mode))
    {
        struct stat target;
        folderTarget = stat(item.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    }
    return attributesOf(status, folderTarget, isHiddenPath(item));
}

// Only ATTRIBUTE_READONLY changes anything; the other bits are ignored.
bool setAttributes(const char* path, uint32 attributes)
{
    if (attributes == INVALID_ATTRIBUTES)
    {
        fail(EINVAL);
        return false;
    }
    std::string item;
    struct stat status;
    if (!internal::succeedOrSetLastError(lstatItem(path, item, status)))
    {
        return false;
    }
    if (S_ISLNK(status.st_mode))
    {
        return true; // the target is never changed through a link
    }
    // Keeps the permission, set-id and sticky bits of the current mode.
    mode_t mode = status.st_mode & 07777;
    // For example, 0664 with READONLY becomes 0444, 0444 without it becomes 0644, and 0755 without
    // it stays 0755.
    mode_t wanted = (attributes & ATTRIBUTE_READONLY) != 0 ? mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)
                                                           : mode | S_IWUSR;
    // Nothing to change, so no call is made; a caller without the right to chmod can still set
    // what is already there.
    if (wanted == mode)
    {
        return true;
    }
    // No-follow, so a link put in the file's place since the lstat is not followed either.
    if (fchmodat(AT_FDCWD, item.c_str(), wanted, AT_SYMLINK_NOFOLLOW) == 0)
    {
        return true;
    }
    int error = errno;
    // fchmodat reports EOPNOTSUPP when it cannot honour AT_SYMLINK_NOFOLLOW. A fresh lstat tells
    // whether the item has become a link, which is then left alone.
    if (error == EOPNOTSUPP)
    {
        if (lstat(item.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
        {
            return true;
        }
        // Without /proc the C library cannot chmod without following; the lstat above saw no link.
        if (chmod(item.c_str(), wanted) == 0)
        {
            return true;
        }
        error = errno;
    }
    // Reports the first error, or the fallback chmod's error, mapped through changeError.
    fail(changeError(error));
    return false;
}

// Follows links through stat. AT_EACCESS checks search permission for the effective ids, and a
// refusal reports faccessat's errno.
bool isEnterableFolder(const char* path)
{
    std::string native;
    if (!toNativePath(path, native))
    {
        return false;
    }
    struct stat status;
    if (stat(native.c_str(), &status) != 0)
    {
        fail(lookupError(errno));
        return false;
    }
    if (!S_ISDIR(status.st_mode))
    {
        fail(ENOENT); // _chdir to a file: no such folder
        return false;
    }
    if (faccessat(AT_FDCWD, native.c_str(), X_OK, AT_EACCESS) != 0)
    {
        fail(errno);
        return false;
    }
    return true;
}

// stat follows a final link, so the size is the target's; a dangling link fails with the lookup
// error.
bool getStatusSize(const char* path, uint64& size)
{
    std::string native;
    if (!toNativePath(path, native))
    {
        return false;
    }
    struct stat status;
    if (stat(native.c_str(), &status) != 0)
    {
        fail(lookupError(errno));
        return false;
    }
    // _stat gives folders no size.
    size = S_ISDIR(status.st_mode) ? 0 : static_cast<uint64>(status.st_size);
    return true;
}

// Follows links, unlike getItemIdentity, which goes through lstatItem and also honours trailing
// separators.
bool getIdentity(const char* path, uint64& device, uint64& inode)
{
    std::string native;
    if (!toNativePath(path, native))
    {
        return false;
    }
    struct stat status;
    if (stat(native.c_str(), &status) != 0)
    {
        fail(lookupError(errno));
        return false;
    }
    device = static_cast<uint64>(status.st_dev);
    inode = static_cast<uint64>(status.st_ino);
    return true;
}

bool getItemIdentity(const char* path, uint64& device, uint64& inode)
{
    std::string item;
    struct stat status;
    if (!internal::succeedOrSetLastError(lstatItem(path, item, status)))
    {
        return false;
    }
    device = static_cast<uint64>(status.st_dev);
    inode = static_cast<uint64>(status.st_ino);
    return true;
}

std::string getCurrentFolder()
{
    // No PATH_MAX limit: the C library walks up the tree when the kernel cannot give the path.
    constexpr size_t LIMIT = size_t(1) << 26;
    // getcwd needs room for the whole path, so on ERANGE the buffer doubles: 256, 512, and so on
    // up to 2^26 bytes after eighteen doublings. Past that, the error becomes ENAMETOOLONG.
    std::string buffer(256, '\0');
    for (;;)
    {
        if (getcwd(&buffer[0], buffer.size()) != nullptr)
        {
            // The buffer was filled with NULs, so strlen finds where the path ends.
            buffer.resize(std::strlen(buffer.c_str()));
            if (buffer.empty() || buffer[0] != '/')
            {
                fail(ENOENT); // an unreachable folder has no library path
                return std::string();
            }
            return toLibraryPath(buffer);
        }
        if (errno != ERANGE || buffer.size() >= LIMIT)
        {
            fail(errno == ERANGE ? ENAMETOOLONG : errno);
            return std::string();
        }
        buffer.assign(buffer.size() * 2, '\0');
    }
}

bool makeFolder(const char* path)
{
    std::string native;
    if (!toNativePath(path, native))
    {
        return false;
    }
    // The new folder gets 0777 less the process umask. An existing item of any kind reports EEXIST
    // as it is; other errors go through changeError.
    if (mkdir(native.c_str(), 0777) != 0)
    {
        int error = errno;
        fail(error == EEXIST ? EEXIST : changeError(error));
        return false;
    }
    return true;
}

// Goes through lstatItem, so "link" and "link\" both remove the link itself, never the folder it
// leads to.
bool removeFolder(const char* path)
{
    std::string item;
    struct stat status;
    int error = lstatItem(path, item, status);
    if (error == 0)
    {
        error = internal::removeFolderItem(AT_FDCWD, item.c_str(), status);
    }
    return internal::succeedOrSetLastError(error);
}

// removeFileItem refuses a folder with EISDIR; a link is unlinked itself.
bool removeFile(const char* path)
{
    std::string item;
    struct stat status;
    int error = lstatItem(path, item, status);
    if (error == 0)
    {
        error = internal::removeFileItem(AT_FDCWD, item.c_str(), status);
    }
    return internal::succeedOrSetLastError(error);
}

// Never replaces anything: a taken target leaves EEXIST as the last error.
bool renameItem(const char* from, const char* to)
{
    std::string nativeFrom;
    std::string nativeTo;
    if (!toNativePath(from, nativeFrom) || !toNativePath(to, nativeTo))
    {
        return false;
    }
    if (renameNoReplace(nativeFrom.c_str(), nativeTo.c_str()) == 0)
    {
        return true;
    }
    int error = errno;
    if (error == EINVAL || error == ENOSYS)
    {
        // The file system refuses the flag (or the kernel lacks the call). A file can still move
        // without replacing anything: link fails on a taken target. A folder cannot.
        struct stat status;
        // lstat, so a link source counts as a file; on Linux, link then makes a new name for the
        // link itself.
        if (lstat(nativeFrom.c_str(), &status) != 0)
        {
            fail(lookupError(errno));
            return false;
        }
        if (!S_ISDIR(status.st_mode))
        {
            // link fails with EEXIST on a taken target, which keeps the no-replace rule.
            if (link(nativeFrom.c_str(), nativeTo.c_str()) != 0)
            {
                fail(changeError(errno));
                return false;
            }
            // If the old name cannot go, the new name is removed again so the file keeps only its
            // old name, and the unlink error is reported.
            if (unlink(nativeFrom.c_str()) != 0)
            {
                error = errno;
                unlink(nativeTo.c_str());
                fail(changeError(error));
                return false;
            }
            return true;
        }
    }
    // Reached on any other renameat2 error, and for a folder whose file system refuses the flag,
    // where EINVAL or ENOSYS goes through changeError. EEXIST and ENOTEMPTY both mean a taken
    // target.
    fail(error == EEXIST || error == ENOTEMPTY ? EEXIST : changeError(error));
    return false;
}

bool replaceItem(const char* from, const char* to)
{
    std::string nativeFrom;
    std::string nativeTo;
    if (!toNativePath(from, nativeFrom) || !toNativePath(to, nativeTo))
    {
        return false;
    }
    struct stat status;
    // lstat, so a link source is moved as the link itself; a folder source is refused before
    // anything moves.
    if (lstat(nativeFrom.c_str(), &status) != 0)
    {
        fail(lookupError(errno));
        return false;
    }
    if (S_ISDIR(status.st_mode))
    {
        fail(EISDIR);
        return false;
    }
    if (rename(nativeFrom.c_str(), nativeTo.c_str()) != 0)
    {
        fail(changeError(errno));
        return false;
    }
    return true;
}

// entries is emptied first, so it holds nothing on every false return.
bool findEntries(const char* pattern, std::vector<FindEntry>& entries)
{
    entries.clear();
    if (pattern == nullptr)
    {
        fail(EINVAL);
        return false;
    }
    if (pattern[0] == '\0')
    {
        fail(ENOENT);
        return false;
    }
    // The folder part keeps its last separator, so "\*" is the root; without any separator the
    // pattern names entries of the current folder ("C:*.txt" of the drive's current folder).
    const char* end = pattern + std::strlen(pattern);
    const char* lastSeparator = nullptr;
    for (const char* c = pattern; c != end; ++c)
    {
        if (*c == '\\' || *c == '/')
        {
            lastSeparator = c;
        }
    }
    std::string folder;
    std::string namePattern;
    if (lastSeparator != nullptr)
    {
        // For example, "C:\data\*.txt" gives the folder "C:\data\" and the pattern "*.txt".
        folder.assign(pattern, lastSeparator + 1);
        namePattern.assign(lastSeparator + 1, end);
    }
    else if (ascii::isLetter(pattern[0]) && pattern[1] == ':')
    {
        // For example, "C:*.txt" gives the folder "C:." and the pattern "*.txt".
        folder.assign(pattern, 2);
        folder += '.';
        namePattern.assign(pattern + 2, end);
    }
    else
    {
        folder = ".";
        namePattern.assign(pattern, end);
    }
    std::string native;
    if (!toNativePath(folder.c_str(), native))
    {
        return false;
    }
    // O_DIRECTORY makes a file given as the folder fail before any listing.
    int descriptor = internal::openDescriptor(::open, native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
    {
        fail(lookupError(errno));
        return false;
    }
    // On success the stream owns descriptor, so it is closed here only on failure.
    DIR* directory = fdopendir(descriptor);
    if (directory == nullptr)
    {
        int error = errno;
        internal::closeDescriptor(descriptor);
        fail(error);
        return false;
    }
    DirectoryCloser closer(directory);

    // Windows lists no "." and ".." in the root folder.
    bool root = false;
    struct stat folderStatus;
    struct stat rootStatus;
    // Compares device and inode with those of "/". If either status fails, root stays false and
    // the dots are listed.
    if (fstat(descriptor, &folderStatus) == 0 && stat("/", &rootStatus) == 0)
    {
        root = folderStatus.st_dev == rootStatus.st_dev && folderStatus.st_ino == rootStatus.st_ino;
    }
    // "*" and "*.*" match every name, including names without a dot. A pattern without '*' or '?'
    // must equal the name byte for byte.
    bool everything = namePattern == "*" || namePattern == "*.*";
    bool hasWildcards = internal::hasWildcard(namePattern);

    FindEntry dot;
    FindEntry dotDot;
    bool haveDot = false;
    bool haveDotDot = false;
    for (;;)
    {
        // readdir returns null both at the end and on failure; clearing errno first tells them
        // apart.
        errno = 0;
        struct dirent* record = readdir(directory);
        if (record == nullptr)
        {
            if (errno != 0)
            {
                int error = errno;
                // A failed read discards the partial listing.
                entries.clear();
                fail(error);
                return false;
            }
            break;
        }
        const char* name = record->d_name;
        bool dotName = isDotName(name);
        if (dotName && root)
        {
            continue;
        }
        if (std::strchr(name, '\\') != nullptr)
        {
            continue; // no library path can name it
        }
        if (!everything && !(hasWildcards ? internal::matchesWildcard(namePattern, name) : namePattern == name))
        {
            continue;
        }
        struct stat status;
        uint32 attributes;
        uint64 size = 0;
        // Relative to the open folder and not following a final link, so a link's own status gives
        // the attributes.
        if (fstatat(descriptor, name, &status, AT_SYMLINK_NOFOLLOW) == 0)
        {
            bool folderTarget = false;
            if (S_ISLNK(status.st_mode))
            {
                struct stat target;
                folderTarget = fstatat(descriptor, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
            }
            attributes = attributesOf(status, folderTarget, isHiddenName(name));
            // Only non-folders carry a size; a link reports its own lstat size.
            if ((attributes & ATTRIBUTE_DIRECTORY) == 0)
            {
                size = static_cast<uint64>(status.st_size);
            }
        }
        else if (errno == ENOENT)
        {
            continue; // gone since the folder was read
        }
        else
        {
            // A folder that can be read but not searched: the kind comes from the folder itself.
            attributes = internal::attributesOfKind(record->d_type == DT_DIR, record->d_type == DT_LNK, false,
                                                    isHiddenName(name));
        }
        // "." and ".." are held aside so the sort cannot move them; a NUL at name[1] tells "."
        // from "..".
        if (dotName)
        {
            FindEntry& slot = name[1] == '\0' ? dot : dotDot;
            (name[1] == '\0' ? haveDot : haveDotDot) = true;
            slot.name = name;
            slot.attributes = attributes;
            slot.size = size;
            continue;
        }
        entries.push_back(FindEntry());
        FindEntry& entry = entries.back();
        entry.name = name;
        entry.attributes = attributes;
        entry.size = size;
    }
    internal::sortByNameOnce(entries, [](const FindEntry& entry) -> const std::string& { return entry.name; });
    size_t dots = (haveDot ? 1 : 0) + (haveDotDot ? 1 : 0);
    if (dots > 0)
    {
        // Makes room at the front. With both present, "." takes slot 0 and ".." slot 1; with only
        // one, it takes slot 0.
        entries.insert(entries.begin(), dots, FindEntry());
        size_t slot = 0;
        if (haveDot)
        {
            entries[slot++] = std::move(dot);
        }
        if (haveDotDot)
        {
            entries[slot] = std::move(dotDot);
        }
    }
    // No match at all, or only dots that were skipped in the root, is ENOENT.
    if (entries.empty())
    {
        fail(ENOENT);
        return false;
    }
    return true;
}
} // namespace fs
} // namespace platform
} // namespace QELLIB
