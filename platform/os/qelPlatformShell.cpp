#include "qelPlatformShell.h"

#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "internal/qelPlatformFolderNames.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace shell
{
namespace
{
// ---------------------------------------------------------------------------------------------
// Confirmation hook

struct HookState
{
    std::mutex lock;
    ConfirmationHook hook;
};

// Never destroyed: a request may still run while static objects are being destroyed.
HookState& hookState()
{
    static HookState* instance = new HookState;
    return *instance;
}

bool confirm(const FileOperation& operation)
{
    ConfirmationHook hook;
    {
        std::lock_guard<std::mutex> guard(hookState().lock);
        hook = hookState().hook;
    }
    // Called without the lock, so a hook may install another hook.
    return hook && hook(operation);
}

// ---------------------------------------------------------------------------------------------
// Small POSIX helpers

class Descriptor
{
public:
    explicit Descriptor(int descriptor = -1) : mDescriptor(descriptor) {}
    ~Descriptor()
    {
        reset();
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const
    {
        return mDescriptor;
    }
    bool valid() const
    {
        return mDescriptor >= 0;
    }
    void reset(int descriptor = -1)
    {
        if (mDescriptor >= 0)
        {
            ::close(mDescriptor);
        }
        mDescriptor = descriptor;
    }
    // close() with its result, for files whose last data must have arrived.
    int close()
    {
        int descriptor = mDescriptor;
        mDescriptor = -1;
        return (descriptor >= 0 && ::close(descriptor) != 0 && errno != EINTR) ? errno : 0;
    }

private:
    int mDescriptor;
};

bool isFolder(const struct stat& info)
{
    return S_ISDIR(info.st_mode);
}

bool sameItem(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// lstat relative to a folder: 0, or the errno value.
int statEntry(int folder, const std::string& name, struct stat& info)
{
    return fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// A folder to name entries in (*at calls); the path's links are followed.
int openFolderPath(const std::string& path, Descriptor& folder)
{
    folder.reset(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folder.valid() ? 0 : errno;
}

// A folder entry opened for listing; a link is never followed.
int openFolderEntry(int parent, const std::string& name, Descriptor& folder)
{
    folder.reset(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return folder.valid() ? 0 : errno;
}

// The names of an open folder without "." and "..", in byte order.
int listFolder(int folder, std::vector<std::string>& names)
{
    names.clear();
    int copy = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
    {
        return errno;
    }
    DIR* stream = fdopendir(copy);
    if (stream == nullptr)
    {
        int error = errno;
        ::close(copy);
        return error;
    }
    rewinddir(stream);
    int error = 0;
    for (;;)
    {
        errno = 0;
        struct dirent* entry = readdir(stream);
        if (entry == nullptr)
        {
            error = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(stream);
    internal::sortByNameOnce(names);
    return error;
}

int renameNoReplace(int fromFolder, const std::string& from, int toFolder, const std::string& to, bool folder)
{
    if (renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0)
    {
        return 0;
    }
    int error = errno;
    if (error != EINVAL || folder)
    {
        return error;
    }
    // The file system refuses the flag: link + unlink still never replaces.
    if (linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0)
    {
        return errno;
    }
    if (unlinkat(fromFolder, from.c_str(), 0) != 0)
    {
        error = errno;
        unlinkat(toFolder, to.c_str(), 0);
        return error;
    }
    return 0;
}

// mkdir -p; the folders made get the given mode.
int makeFolders(const std::string& path, mode_t mode)
{
    for (size_t at = path.find('/', 1); ; at = path.find('/', at + 1))
    {
        std::string prefix = path.substr(0, at);
        if (!prefix.empty() && prefix.back() != '/' && mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
        {
            return errno;
        }
        if (at == std::string::npos)
        {
            break;
        }
    }
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
    {
        return errno;
    }
    return isFolder(info) ? 0 : ENOTDIR;
}

std::string canonicalPath(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
    {
        return std::string();
    }
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::string parentOf(const std::string& canonical)
{
    size_t slash = canonical.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : canonical.substr(0, slash);
}

// True when the canonical folder path is the item itself or lies inside it (compared by
// identity, so other spellings and bind mounts are seen through).
bool isWithin(const std::string& canonicalFolder, const struct stat& item)
{
    std::string path = canonicalFolder;
    for (;;)
    {
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && sameItem(info, item))
        {
            return true;
        }
        if (path == "/" || path.empty())
        {
            return false;
        }
        path = parentOf(path);
    }
}

// ---------------------------------------------------------------------------------------------
// Request input

std::vector<std::string> parseList(const char* list)
{
    std::vector<std::string> paths;
    if (list == nullptr)
    {
        return paths;
    }
    while (*list != '\0')
    {
        paths.emplace_back(list);
        list += paths.back().size() + 1;
    }
    return paths;
}

bool hasWildcard(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

// '*' any run of characters, '?' one character; "*.*" every name.
bool matchName(const std::string& pattern, const std::string& name)
{
    if (pattern == "*.*")
    {
        return true;
    }
    size_t p = 0;
    size_t n = 0;
    size_t starAt = std::string::npos;
    size_t resumeAt = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n]))
        {
            ++p;
            ++n;
        }
        else if (p < pattern.size() && pattern[p] == '*')
        {
            starAt = p++;
            resumeAt = n;
        }
        else if (starAt != std::string::npos)
        {
            p = starAt + 1;
            n = ++resumeAt;
        }
        else
        {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
    {
        ++p;
    }
    return p == pattern.size();
}

// A native path split into its folder and last name.
struct Location
{
    std::string folder;
    std::string name;
};

int toNative(const std::string& libraryPath, std::string& nativePath)
{
    if (!fs::toNativePath(libraryPath.c_str(), nativePath))
    {
        uint32 error = getLastError();
        return error != 0 ? static_cast<int>(error) : ENOENT;
    }
    return nativePath.empty() ? ENOENT : 0;
}

std::string withoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
    {
        path.pop_back();
    }
    return path;
}

// The root, "." and ".." name no item that could be copied, moved or deleted as such.
int toLocation(const std::string& nativePath, Location& location)
{
    std::string path = withoutTrailingSeparators(nativePath);
    size_t slash = path.rfind('/');
    location.name = slash == std::string::npos ? path : path.substr(slash + 1);
    location.folder = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
    if (location.name.empty() || location.name == "." || location.name == "..")
    {
        return EINVAL;
    }
    return 0;
}

struct Source
{
    Location where;
    struct stat info {};
};

// One listed source: its items after wildcard expansion.
struct SourceGroup
{
    bool wildcard = false;
    std::vector<Source> items;
};

int expandSource(const std::string& libraryPath, SourceGroup& group)
{
    std::string nativePath;
    int error = toNative(libraryPath, nativePath);
    Location location;
    if (error == 0)
    {
        error = toLocation(nativePath, location);
    }
    if (error != 0)
    {
        return error;
    }
    if (hasWildcard(location.folder))
    {
        return EINVAL;
    }
    Descriptor folder;
    error = openFolderPath(location.folder, folder);
    if (error != 0)
    {
        return error == ENOTDIR ? ENOENT : error;
    }
    group.wildcard = hasWildcard(location.name);
    std::vector<std::string> names;
    if (group.wildcard)
    {
        Descriptor listed;
        error = openFolderEntry(folder.get(), ".", listed);
        if (error == 0)
        {
            error = listFolder(listed.get(), names);
        }
        if (error != 0)
        {
            return error;
        }
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [&](const std::string& name) { return !matchName(location.name, name); }),
                    names.end());
    }
    else
    {
        names.push_back(location.name);
    }
    for (const std::string& name : names)
    {
        Source source;
        source.where.folder = location.folder;
        source.where.name = name;
        error = statEntry(folder.get(), name, source.info);
        if (error != 0)
        {
            return error == ENOTDIR ? ENOENT : error;
        }
        group.items.push_back(source);
    }
    return group.items.empty() ? ENOENT : 0;
}

// ---------------------------------------------------------------------------------------------
// Tree operations on (folder descriptor, name) pairs; links are never followed.

std::atomic<uint64> gTemporaryCounter{0};

// Makes a new entry under a fresh hidden name in the folder; make(name) gives 0 or errno.
template <class Make> int makeTemporary(int folder, std::string& name, Make make)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        name = ".qel-shell-" + std::to_string(getpid()) + "-" + std::to_string(gTemporaryCounter++) + ".tmp";
        int error = make(folder, name);
        if (error != EEXIST)
        {
            return error;
        }
    }
    return EEXIST;
}

// Gives a finished temporary entry its name; it replaces a present entry only when allowed.
int placeTemporary(int folder, const std::string& temporary, const std::string& name, bool replace)
{
    int error = 0;
    if (replace)
    {
        error = renameat(folder, temporary.c_str(), folder, name.c_str()) == 0 ? 0 : errno;
    }
    else
    {
        error = renameNoReplace(folder, temporary, folder, name, false);
    }
    if (error != 0)
    {
        unlinkat(folder, temporary.c_str(), 0);
    }
    return error;
}

int writeAll(int descriptor, const char* data, size_t size)
{
    while (size > 0)
    {
        ssize_t written = write(descriptor, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return errno;
        }
        if (written == 0)
        {
            return EIO;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

int copyData(int in, int out)
{
    bool kernelCopy = true;
    while (kernelCopy)
    {
        ssize_t copied = copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (copied > 0)
        {
            continue;
        }
        if (copied < 0 && errno == EINTR)
        {
            continue;
        }
        if (copied < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
            errno != EBADF && errno != EPERM)
        {
            return errno;
        }
        // End of file, or a file system without the call: read on from the current offset, which
        // also confirms the end where a file system reports 0 too early.
        kernelCopy = false;
    }
    std::vector<char> buffer(size_t(1) << 17);
    for (;;)
    {
        ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return errno;
        }
        if (got == 0)
        {
            return 0;
        }
        int error = writeAll(out, buffer.data(), static_cast<size_t>(got));
        if (error != 0)
        {
            return error;
        }
    }
}

int copyFile(int fromFolder, const std::string& from, const struct stat& source, int toFolder, const std::string& to,
             bool replace)
{
    Descriptor in(openat(fromFolder, from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in.valid())
    {
        return errno;
    }
    struct stat opened;
    if (fstat(in.get(), &opened) != 0)
    {
        return errno;
    }
    if (!sameItem(opened, source) || !S_ISREG(opened.st_mode))
    {
        return ESTALE; // swapped for something else since it was examined
    }
    Descriptor out;
    std::string temporary;
    int error = makeTemporary(toFolder, temporary, [&](int folder, const std::string& name) {
        out.reset(openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        return out.valid() ? 0 : errno;
    });
    if (error != 0)
    {
        return error;
    }
    error = copyData(in.get(), out.get());
    if (error == 0 && fchmod(out.get(), opened.st_mode & 07777) != 0)
    {
        error = errno;
    }
    if (error == 0)
    {
        const struct timespec times[2] = {opened.st_atim, opened.st_mtim};
        futimens(out.get(), times); // best effort, as the mode is what must survive
        error = out.close();
    }
    if (error != 0)
    {
        unlinkat(toFolder, temporary.c_str(), 0);
        return error;
    }
    return placeTemporary(toFolder, temporary, to, replace);
}

int copyLink(int fromFolder, const std::string& from, const struct stat& source, int toFolder, const std::string& to,
             bool replace)
{
    std::vector<char> target(static_cast<size_t>(source.st_size > 0 ? source.st_size : 64) + 1);
    for (;;)
    {
        ssize_t length = readlinkat(fromFolder, from.c_str(), target.data(), target.size());
        if (length < 0)
        {
            return errno;
        }
        if (static_cast<size_t>(length) < target.size())
        {
            target[static_cast<size_t>(length)] = '\0';
            break;
        }
        target.resize(target.size() * 2);
    }
    std::string temporary;
    int error = makeTemporary(toFolder, temporary, [&](int folder, const std::string& name) {
        return symlinkat(target.data(), folder, name.c_str()) == 0 ? 0 : errno;
    });
    if (error != 0)
    {
        return error;
    }
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    utimensat(toFolder, temporary.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return placeTemporary(toFolder, temporary, to, replace);
}

int copySpecial(const struct stat& source, int toFolder, const std::string& to, bool replace)
{
    std::string temporary;
    int error = makeTemporary(toFolder, temporary, [&](int folder, const std::string& name) {
        return mknodat(folder, name.c_str(), source.st_mode, source.st_rdev) == 0 ? 0 : errno;
    });
    return error != 0 ? error : placeTemporary(toFolder, temporary, to, replace);
}

// Folders a request has made. A copy never descends into one, so a tree changed since it was
// checked cannot make a copy chase its own output.
typedef std::set<std::pair<dev_t, ino_t>> MadeFolders;

int copyEntry(int fromFolder, const std::string& from, int toFolder, const std::string& to, bool replace,
              MadeFolders& made);

// A folder's tree; into a present folder it merges, replacing what the source also holds.
int copyFolder(int fromFolder, const std::string& from, const struct stat& source, int toFolder, const std::string& to,
               bool merge, MadeFolders& made)
{
    Descriptor in;
    int error = openFolderEntry(fromFolder, from, in);
    if (error != 0)
    {
        return error;
    }
    if (!merge && mkdirat(toFolder, to.c_str(), 0700) != 0)
    {
        return errno;
    }
    Descriptor out;
    error = openFolderEntry(toFolder, to, out);
    struct stat madeInfo;
    if (error == 0 && !merge)
    {
        error = fstat(out.get(), &madeInfo) == 0 ? 0 : errno;
        if (error == 0)
        {
            made.insert(std::make_pair(madeInfo.st_dev, madeInfo.st_ino));
        }
    }
    std::vector<std::string> names;
    if (error == 0)
    {
        error = listFolder(in.get(), names);
    }
    for (size_t i = 0; error == 0 && i < names.size(); ++i)
    {
        error = copyEntry(in.get(), names[i], out.get(), names[i], merge, made);
    }
    if (error == 0 && !merge && fchmod(out.get(), source.st_mode & 07777) != 0)
    {
        error = errno;
    }
    return error;
}

int copyEntry(int fromFolder, const std::string& from, int toFolder, const std::string& to, bool replace,
              MadeFolders& made)
{
    struct stat source;
    int error = statEntry(fromFolder, from, source);
    if (error != 0)
    {
        return error;
    }
    if (isFolder(source) && made.count(std::make_pair(source.st_dev, source.st_ino)) != 0)
    {
        return EINVAL; // the copy would go on inside itself
    }
    struct stat target;
    error = statEntry(toFolder, to, target);
    bool exists = error == 0;
    if (!exists && error != ENOENT)
    {
        return error;
    }
    if (exists)
    {
        if (!replace)
        {
            return EEXIST;
        }
        if (sameItem(source, target))
        {
            return EINVAL;
        }
        if (isFolder(source) != isFolder(target))
        {
            return EEXIST;
        }
    }
    if (isFolder(source))
    {
        return copyFolder(fromFolder, from, source, toFolder, to, exists, made);
    }
    if (S_ISREG(source.st_mode))
    {
        return copyFile(fromFolder, from, source, toFolder, to, exists);
    }
    if (S_ISLNK(source.st_mode))
    {
        return copyLink(fromFolder, from, source, toFolder, to, exists);
    }
    return copySpecial(source, toFolder, to, exists);
}

// Permanent deletion; an entry already gone counts as deleted.
int deleteEntry(int folder, const std::string& name)
{
    struct stat info;
    int error = statEntry(folder, name, info);
    if (error != 0)
    {
        return error == ENOENT ? 0 : error;
    }
    if (isFolder(info))
    {
        Descriptor inside;
        std::vector<std::string> names;
        error = openFolderEntry(folder, name, inside);
        if (error == 0)
        {
            error = listFolder(inside.get(), names);
        }
        for (size_t i = 0; error == 0 && i < names.size(); ++i)
        {
            error = deleteEntry(inside.get(), names[i]);
        }
        if (error != 0)
        {
            return error;
        }
    }
    if (unlinkat(folder, name.c_str(), isFolder(info) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
    {
        return errno;
    }
    return 0;
}

// Copies, then deletes the source only once the whole copy is in place.
int copyThenDelete(int fromFolder, const std::string& from, int toFolder, const std::string& to, bool replace,
                   MadeFolders& made)
{
    int error = copyEntry(fromFolder, from, toFolder, to, replace, made);
    return error != 0 ? error : deleteEntry(fromFolder, from);
}

int moveEntry(int fromFolder, const std::string& from, int toFolder, const std::string& to, bool replace,
              MadeFolders& made)
{
    struct stat source;
    int error = statEntry(fromFolder, from, source);
    if (error != 0)
    {
        return error;
    }
    struct stat target;
    error = statEntry(toFolder, to, target);
    if (error == ENOENT)
    {
        error = renameNoReplace(fromFolder, from, toFolder, to, isFolder(source));
        return error == EXDEV ? copyThenDelete(fromFolder, from, toFolder, to, false, made) : error;
    }
    if (error != 0)
    {
        return error;
    }
    if (!replace || isFolder(source) != isFolder(target))
    {
        return EEXIST;
    }
    if (sameItem(source, target))
    {
        return EINVAL;
    }
    if (!isFolder(source))
    {
        if (renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0)
        {
            return 0;
        }
        return errno == EXDEV ? copyThenDelete(fromFolder, from, toFolder, to, true, made) : errno;
    }
    // Folder into a present folder: merge entry by entry, then the emptied source goes.
    Descriptor in;
    Descriptor out;
    std::vector<std::string> names;
    error = openFolderEntry(fromFolder, from, in);
    if (error == 0)
    {
        error = openFolderEntry(toFolder, to, out);
    }
    if (error == 0)
    {
        error = listFolder(in.get(), names);
    }
    for (size_t i = 0; error == 0 && i < names.size(); ++i)
    {
        error = moveEntry(in.get(), names[i], out.get(), names[i], true, made);
    }
    if (error == 0 && unlinkat(fromFolder, from.c_str(), AT_REMOVEDIR) != 0)
    {
        error = errno;
    }
    return error;
}

// Before a merge changes anything: every clash below must be a like-for-like replacement.
int checkMerge(int fromFolder, const std::string& from, int toFolder, const std::string& to)
{
    Descriptor in;
    Descriptor out;
    std::vector<std::string> names;
    int error = openFolderEntry(fromFolder, from, in);
    if (error == 0)
    {
        error = openFolderEntry(toFolder, to, out);
    }
    if (error == 0)
    {
        error = listFolder(in.get(), names);
    }
    for (size_t i = 0; error == 0 && i < names.size(); ++i)
    {
        struct stat source;
        struct stat target;
        error = statEntry(in.get(), names[i], source);
        if (error != 0)
        {
            break;
        }
        error = statEntry(out.get(), names[i], target);
        if (error == ENOENT)
        {
            error = 0;
            continue;
        }
        if (error != 0)
        {
            break;
        }
        if (sameItem(source, target))
        {
            error = EINVAL;
        }
        else if (isFolder(source) != isFolder(target))
        {
            error = EEXIST;
        }
        else if (isFolder(source))
        {
            error = checkMerge(in.get(), names[i], out.get(), names[i]);
        }
    }
    return error;
}

// ---------------------------------------------------------------------------------------------
// Trash (the freedesktop.org trash layout, home trash only)

int trashFolder(std::string& path)
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
    {
        path = withoutTrailingSeparators(dataHome) + "/Trash";
        return 0;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
    {
        path = withoutTrailingSeparators(home) + "/.local/share/Trash";
        return 0;
    }
    return ENOENT;
}

// The device the trash is (or will be, once created) on.
int trashDevice(const std::string& trash, dev_t& device)
{
    std::string path = trash;
    for (;;)
    {
        struct stat info;
        if (stat(path.c_str(), &info) == 0)
        {
            device = info.st_dev;
            return 0;
        }
        if (errno != ENOENT)
        {
            return errno;
        }
        if (path == "/")
        {
            return ENOENT;
        }
        path = parentOf(path);
    }
}

std::string percentEncode(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : path)
    {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~' || c == '/')
        {
            encoded += static_cast<char>(c);
        }
        else
        {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 0x0F];
        }
    }
    return encoded;
}

std::string deletionDate()
{
    time_t now = time(nullptr);
    struct tm local;
    char text[32] = "";
    if (localtime_r(&now, &local) != nullptr)
    {
        strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    }
    return text;
}

// "name", then "name.2.ext"-style names; short enough for the ".trashinfo" record beside it.
std::string trashName(const std::string& name, int attempt)
{
    const size_t infoSuffix = std::strlen(".trashinfo");
    std::string stem = name;
    std::string extension;
    std::string counter = attempt > 1 ? "." + std::to_string(attempt) : std::string();
    size_t dot = name.rfind('.');
    if (!counter.empty() && dot != std::string::npos && dot > 0)
    {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    size_t limit = NAME_MAX - infoSuffix;
    if (stem.size() + counter.size() + extension.size() > limit)
    {
        if (extension.size() + counter.size() >= limit)
        {
            extension.clear();
        }
        stem.resize(limit - counter.size() - extension.size());
    }
    return stem + counter + extension;
}

int moveToTrash(const Source& item, const std::string& trash)
{
    int error = makeFolders(trash + "/files", 0700);
    if (error == 0)
    {
        error = makeFolders(trash + "/info", 0700);
    }
    Descriptor from;
    Descriptor files;
    Descriptor info;
    if (error == 0)
    {
        error = openFolderPath(item.where.folder, from);
    }
    if (error == 0)
    {
        error = openFolderPath(trash + "/files", files);
    }
    if (error == 0)
    {
        error = openFolderPath(trash + "/info", info);
    }
    if (error != 0)
    {
        return error;
    }
    std::string folder = canonicalPath(item.where.folder);
    if (folder.empty())
    {
        return errno;
    }
    std::string original = (folder == "/" ? folder : folder + "/") + item.where.name;
    std::string record = "[Trash Info]\nPath=" + percentEncode(original) + "\nDeletionDate=" + deletionDate() + "\n";
    for (int attempt = 1; attempt <= 10000; ++attempt)
    {
        std::string name = trashName(item.where.name, attempt);
        std::string recordName = name + ".trashinfo";
        // The record is written first and exclusively: it claims the name.
        Descriptor out(openat(info.get(), recordName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!out.valid())
        {
            if (errno == EEXIST)
            {
                continue;
            }
            return errno;
        }
        error = writeAll(out.get(), record.data(), record.size());
        if (error == 0)
        {
            error = out.close();
        }
        if (error == 0)
        {
            error = renameNoReplace(from.get(), item.where.name, files.get(), name, isFolder(item.info));
        }
        if (error == 0)
        {
            return 0;
        }
        unlinkat(info.get(), recordName.c_str(), 0);
        if (error != EEXIST)
        {
            return error; // EXDEV included: the item stays where it is
        }
    }
    return EEXIST;
}

// ---------------------------------------------------------------------------------------------
// Requests

struct Transfer
{
    Source source;
    std::string container; // native folder the item goes into
    bool createContainer = false;
    std::string name;      // its name there
    bool targetExists = false;
};

int planTransfer(const Source& source, const std::string& container, const std::string& canonicalContainer,
                 const std::string& name, bool createContainer, std::set<std::string>& destinations,
                 std::vector<Transfer>& plan)
{
    Transfer transfer;
    transfer.source = source;
    transfer.container = container;
    transfer.createContainer = createContainer;
    transfer.name = name;
    if (!destinations.insert(canonicalContainer + "/" + name).second)
    {
        return EINVAL; // two items would land on one name
    }
    if (isFolder(source.info) && isWithin(canonicalContainer, source.info))
    {
        return EINVAL; // a folder into its own subtree
    }
    if (!createContainer)
    {
        Descriptor folder;
        int error = openFolderPath(container, folder);
        struct stat target;
        if (error == 0)
        {
            error = statEntry(folder.get(), name, target);
        }
        if (error == 0)
        {
            transfer.targetExists = true;
            if (sameItem(source.info, target))
            {
                return EINVAL; // onto itself
            }
            if (isFolder(source.info) != isFolder(target))
            {
                return EEXIST;
            }
            if (isFolder(target))
            {
                std::string sourceFolder = canonicalPath(source.where.folder);
                if (sourceFolder.empty() || isWithin(sourceFolder, target))
                {
                    return EINVAL; // onto a folder that holds the item
                }
                Descriptor from;
                error = openFolderPath(source.where.folder, from);
                if (error == 0)
                {
                    error = checkMerge(from.get(), source.where.name, folder.get(), name);
                }
                if (error != 0)
                {
                    return error;
                }
            }
        }
        else if (error != ENOENT)
        {
            return error;
        }
    }
    plan.push_back(transfer);
    return 0;
}

// The canonical form of a folder that may still have to be made: its nearest present ancestor,
// canonical, with the missing names appended ("." and ".." among them are refused).
int canonicalFolder(const std::string& folder, std::string& canonical, bool& exists)
{
    std::string present = withoutTrailingSeparators(folder);
    std::vector<std::string> missing;
    for (;;)
    {
        struct stat info;
        if (stat(present.c_str(), &info) == 0)
        {
            if (!isFolder(info))
            {
                return ENOTDIR;
            }
            break;
        }
        if (errno != ENOENT)
        {
            return errno;
        }
        size_t slash = present.rfind('/');
        std::string name = slash == std::string::npos ? present : present.substr(slash + 1);
        if (name == "." || name == ".." || name.empty())
        {
            return EINVAL;
        }
        missing.push_back(name);
        present = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : present.substr(0, slash));
        present = withoutTrailingSeparators(present);
    }
    exists = missing.empty();
    canonical = canonicalPath(present);
    if (canonical.empty())
    {
        return errno != 0 ? errno : ENOENT;
    }
    for (auto name = missing.rbegin(); name != missing.rend(); ++name)
    {
        canonical += (canonical == "/" ? "" : "/") + *name;
    }
    return 0;
}

int planTransfers(const FileOperation& operation, const std::vector<SourceGroup>& groups,
                  const std::vector<std::string>& targets, std::vector<Transfer>& plan)
{
    bool multiple = (operation.flags & FOF_MULTIDESTFILES) != 0;
    std::set<std::string> destinations;
    for (size_t i = 0; i < groups.size(); ++i)
    {
        std::string target;
        int error = toNative(targets[multiple ? i : 0], target);
        if (error != 0)
        {
            return error;
        }
        if (hasWildcard(target))
        {
            return EINVAL;
        }
        bool into;
        if (multiple)
        {
            into = groups[i].wildcard;
        }
        else if (operation.function == FO_RENAME)
        {
            into = false;
        }
        else
        {
            struct stat info;
            into = groups.size() > 1 || groups[i].wildcard ||
                   (stat(target.c_str(), &info) == 0 && isFolder(info));
        }
        std::string container;
        std::string name;
        if (into)
        {
            container = withoutTrailingSeparators(target);
        }
        else
        {
            Location location;
            error = toLocation(target, location);
            if (error != 0)
            {
                return error;
            }
            container = location.folder;
            name = location.name;
        }
        std::string canonical;
        bool exists = false;
        error = canonicalFolder(container, canonical, exists);
        if (error != 0)
        {
            return error;
        }
        if (!exists && !into)
        {
            return ENOENT; // a new name goes into a folder that is there
        }
        for (const Source& source : groups[i].items)
        {
            error = planTransfer(source, container, canonical, into ? source.where.name : name, !exists,
                                 destinations, plan);
            if (error != 0)
            {
                return error;
            }
        }
    }
    return 0;
}

int runTransfers(const FileOperation& operation, const std::vector<Transfer>& plan)
{
    MadeFolders made;
    for (const Transfer& transfer : plan)
    {
        int error = transfer.createContainer ? makeFolders(transfer.container, 0777) : 0;
        Descriptor from;
        Descriptor to;
        if (error == 0)
        {
            error = openFolderPath(transfer.source.where.folder, from);
        }
        if (error == 0)
        {
            error = openFolderPath(transfer.container, to);
        }
        if (error == 0)
        {
            error = operation.function == FO_COPY
                        ? copyEntry(from.get(), transfer.source.where.name, to.get(), transfer.name,
                                    transfer.targetExists, made)
                        : moveEntry(from.get(), transfer.source.where.name, to.get(), transfer.name,
                                    transfer.targetExists, made);
        }
        if (error != 0)
        {
            return error;
        }
    }
    return 0;
}

int runDeletes(const FileOperation& operation, const std::vector<SourceGroup>& groups, const std::string& trash)
{
    for (const SourceGroup& group : groups)
    {
        for (const Source& item : group.items)
        {
            int error;
            if ((operation.flags & FOF_ALLOWUNDO) != 0)
            {
                error = moveToTrash(item, trash);
            }
            else
            {
                Descriptor folder;
                error = openFolderPath(item.where.folder, folder);
                if (error == 0)
                {
                    error = deleteEntry(folder.get(), item.where.name);
                }
            }
            if (error != 0)
            {
                return error;
            }
        }
    }
    return 0;
}

int checkShape(const FileOperation& operation, const std::vector<std::string>& sources,
               const std::vector<std::string>& targets)
{
    if (sources.empty())
    {
        return EINVAL;
    }
    bool multiple = (operation.flags & FOF_MULTIDESTFILES) != 0;
    switch (operation.function)
    {
    case FO_DELETE:
        return 0;
    case FO_COPY:
    case FO_MOVE:
        return targets.size() == (multiple ? sources.size() : 1) ? 0 : EINVAL;
    case FO_RENAME:
        for (const std::string& source : sources)
        {
            if (hasWildcard(source))
            {
                return EINVAL;
            }
        }
        if (multiple)
        {
            return targets.size() == sources.size() ? 0 : EINVAL;
        }
        return sources.size() == 1 && targets.size() == 1 ? 0 : EINVAL;
    default:
        return EINVAL;
    }
}

int run(FileOperation& operation)
{
    std::vector<std::string> sources = parseList(operation.from);
    std::vector<std::string> targets = parseList(operation.to);
    int error = checkShape(operation, sources, targets);
    if (error != 0)
    {
        return error;
    }
    // Every source is looked at before anything changes.
    std::vector<SourceGroup> groups(sources.size());
    for (size_t i = 0; i < sources.size(); ++i)
    {
        error = expandSource(sources[i], groups[i]);
        if (error != 0)
        {
            return error;
        }
    }
    std::vector<Transfer> plan;
    std::string trash;
    bool asks = operation.function == FO_DELETE;
    if (operation.function == FO_DELETE)
    {
        if ((operation.flags & FOF_ALLOWUNDO) != 0)
        {
            dev_t device = 0;
            error = trashFolder(trash);
            if (error == 0)
            {
                error = trashDevice(trash, device);
            }
            for (size_t i = 0; error == 0 && i < groups.size(); ++i)
            {
                for (const Source& item : groups[i].items)
                {
                    if (item.info.st_dev != device)
                    {
                        error = EXDEV; // never a permanent delete in place of the trash
                        break;
                    }
                }
            }
        }
    }
    else
    {
        error = planTransfers(operation, groups, targets, plan);
        for (const Transfer& transfer : plan)
        {
            asks = asks || transfer.targetExists;
        }
    }
    if (error != 0)
    {
        return error;
    }
    if (asks && (operation.flags & FOF_NOCONFIRMATION) == 0 && !confirm(operation))
    {
        operation.anyOperationsAborted = true;
        return ECANCELED;
    }
    return operation.function == FO_DELETE ? runDeletes(operation, groups, trash) : runTransfers(operation, plan);
}
} // namespace

int fileOperation(FileOperation& operation)
{
    operation.anyOperationsAborted = false;
    int error = run(operation);
    if (error != 0)
    {
        setLastError(static_cast<uint32>(error));
    }
    return error;
}

ConfirmationHook setConfirmationHook(ConfirmationHook hook)
{
    std::lock_guard<std::mutex> guard(hookState().lock);
    ConfirmationHook previous = std::move(hookState().hook);
    hookState().hook = std::move(hook);
    return previous;
}
} // namespace shell
} // namespace platform
} // namespace QELLIB
