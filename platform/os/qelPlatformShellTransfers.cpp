#include "internal/qelPlatformShellSteps.h"

#include "qelPlatformFsTakeBack.h"
#include "internal/qelPlatformRetry.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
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
std::atomic<uint64> gTemporaryCounter{0};

// Makes a new entry under a fresh hidden name in the folder; make(name) gives 0 or errno.
template <class Make>
int makeTemporary(int folder, std::string& name, Make make)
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

int copyData(int in, int out)
{
    bool kernelCopy = true;
    while (kernelCopy)
    {
        ssize_t copied = internal::retryOnInterrupt(copy_file_range, in, nullptr, out, nullptr, size_t(1) << 30, 0u);
        if (copied > 0)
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
        ssize_t got = internal::retryOnInterrupt(::read, in, buffer.data(), buffer.size());
        if (got < 0)
        {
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
    Descriptor in(
        internal::openDescriptor(::openat, fromFolder, from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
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
        out.reset(
            internal::openDescriptor(::openat, folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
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

// The entry to copy, examined: its status, and whether the target name is taken.
int examineCopy(int fromFolder, const std::string& from, int toFolder, const std::string& to, bool replace,
                const MadeFolders& made, struct stat& source, bool& exists)
{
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
    exists = error == 0;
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
    return 0;
}

// Anything but a folder.
int copyItem(int fromFolder, const std::string& from, const struct stat& source, int toFolder, const std::string& to,
             bool replace)
{
    if (S_ISREG(source.st_mode))
    {
        return copyFile(fromFolder, from, source, toFolder, to, replace);
    }
    if (S_ISLNK(source.st_mode))
    {
        return copyLink(fromFolder, from, source, toFolder, to, replace);
    }
    return copySpecial(source, toFolder, to, replace);
}

// The folder a copy goes into: made (and remembered) unless it merges into a present one.
// madeNow tells whether this call made it, even when opening it then failed.
int openCopyFolder(int toFolder, const std::string& to, bool merge, MadeFolders& made, Descriptor& out,
                   bool& madeNow)
{
    madeNow = false;
    if (!merge && mkdirat(toFolder, to.c_str(), 0700) != 0)
    {
        return errno;
    }
    madeNow = !merge;
    int error = openFolderEntry(toFolder, to, out);
    struct stat info;
    if (error == 0 && !merge)
    {
        error = fstat(out.get(), &info) == 0 ? 0 : errno;
        if (error == 0)
        {
            made.insert(std::make_pair(info.st_dev, info.st_ino));
        }
    }
    return error;
}

// The folders a walk of the source has entered, each with its counterpart on the target side.
class TargetWalk : public fs::TreeVisitor
{
public:
    int error() const { return mError; }

    fs::TreeStep failed(const fs::TreeEntry&, int error) override { return stop(error); }

protected:
    struct Target
    {
        Descriptor folder;
        bool merge = false;
        mode_t mode = 0;
    };

    explicit TargetWalk(Descriptor& root, bool merge = true)
    {
        mTargets.emplace_back();
        mTargets.back().folder = std::move(root);
        mTargets.back().merge = merge;
    }
    // The root goes back to its owner when the walk ends.
    Descriptor giveBack() { return std::move(mTargets.front().folder); }

    fs::TreeStep stop(int error)
    {
        mError = error;
        return fs::TreeStep::Stop;
    }
    fs::TreeStep result(int error) { return error != 0 ? stop(error) : fs::TreeStep::Skip; }
    // Walks into the entry with its counterpart; a folder only to the walk as to the status read.
    fs::TreeStep enter(const fs::TreeEntry& entry, Descriptor& counterpart, bool merge, mode_t mode)
    {
        if (entry.kind != fs::EntryKind::Folder)
        {
            return stop(ESTALE); // swapped for something else since it was read
        }
        mTargets.emplace_back();
        mTargets.back().folder = std::move(counterpart);
        mTargets.back().merge = merge;
        mTargets.back().mode = mode;
        return fs::TreeStep::Enter;
    }
    Target& current() { return mTargets.back(); }
    void leaveTarget() { mTargets.pop_back(); }

private:
    std::vector<Target> mTargets;
    int mError = 0;
};

class CopyWalk : public TargetWalk
{
public:
    CopyWalk(Descriptor& root, bool merge, MadeFolders& made) : TargetWalk(root, merge), mMade(made) {}
    using TargetWalk::giveBack;

    fs::TreeStep visit(const fs::TreeEntry& entry) override
    {
        const bool merge = current().merge;
        const int toFolder = current().folder.get();
        struct stat source;
        bool exists = false;
        int error = examineCopy(entry.folder, entry.name, toFolder, entry.name, merge, mMade, source, exists);
        if (error != 0)
        {
            return stop(error);
        }
        if (!isFolder(source))
        {
            error = copyItem(entry.folder, entry.name, source, toFolder, entry.name, exists);
            if (error == 0 && merge && !exists)
            {
                mTakeBack.add(entry.relative);
            }
            return result(error);
        }
        Descriptor out;
        bool madeNow = false;
        error = openCopyFolder(toFolder, entry.name, exists, mMade, out, madeNow);
        if (madeNow && merge)
        {
            mTakeBack.add(entry.relative);
        }
        if (error != 0)
        {
            return stop(error);
        }
        return enter(entry, out, exists, source.st_mode);
    }

    fs::TreeStep leave(const fs::TreeEntry&) override
    {
        // The mode comes last, so a read-only folder still takes its contents.
        const Target& made = current();
        int error = !made.merge && fchmod(made.folder.get(), made.mode & 07777) != 0 ? errno : 0;
        leaveTarget();
        return result(error);
    }

    // After a failure: takes away what the walk made inside folders that were there before.
    void undo(int root) const { mTakeBack.undoAt(root); }

private:
    MadeFolders& mMade;
    fs::TakeBack mTakeBack; // entries made in merged folders, below the root
};

// Takes away the folder the request made under the name, unless the name now holds another one.
void removeMadeFolder(int folder, const std::string& name, int made)
{
    struct stat named;
    struct stat opened;
    if (statEntry(folder, name, named) == 0 && fstat(made, &opened) == 0 && sameItem(named, opened))
    {
        removeEntry(folder, name, true);
    }
}

// Folder into a present folder: entry by entry, and each emptied source folder goes.
class MoveWalk : public TargetWalk
{
public:
    MoveWalk(Descriptor& root, MadeFolders& made) : TargetWalk(root), mMade(made) {}

    fs::TreeStep visit(const fs::TreeEntry& entry) override
    {
        const int toFolder = current().folder.get();
        struct stat source;
        int error = statEntry(entry.folder, entry.name, source);
        struct stat target;
        if (error == 0)
        {
            error = statEntry(toFolder, entry.name, target);
        }
        if (error == ENOENT)
        {
            return result(moveEntry(entry.folder, entry.name, toFolder, entry.name, true, mMade));
        }
        if (error != 0)
        {
            return stop(error);
        }
        if (isFolder(source) != isFolder(target))
        {
            return stop(EEXIST);
        }
        if (sameItem(source, target))
        {
            return stop(EINVAL);
        }
        if (!isFolder(source))
        {
            return result(moveEntry(entry.folder, entry.name, toFolder, entry.name, true, mMade));
        }
        Descriptor out;
        error = openFolderEntry(toFolder, entry.name, out);
        return error != 0 ? stop(error) : enter(entry, out, true, 0);
    }

    fs::TreeStep leave(const fs::TreeEntry& folder) override
    {
        leaveTarget();
        return result(unlinkat(folder.folder, folder.name.c_str(), AT_REMOVEDIR) != 0 ? errno : 0);
    }

private:
    MadeFolders& mMade;
};

class MergeCheck : public TargetWalk
{
public:
    explicit MergeCheck(Descriptor& root) : TargetWalk(root) {}

    fs::TreeStep visit(const fs::TreeEntry& entry) override
    {
        struct stat source;
        struct stat target;
        int error = statEntry(entry.folder, entry.name, source);
        if (error == 0)
        {
            error = statEntry(current().folder.get(), entry.name, target);
        }
        if (error == ENOENT)
        {
            return fs::TreeStep::Skip;
        }
        if (error != 0)
        {
            return stop(error);
        }
        if (sameItem(source, target))
        {
            return stop(EINVAL);
        }
        if (isFolder(source) != isFolder(target))
        {
            return stop(EEXIST);
        }
        if (!isFolder(source))
        {
            return fs::TreeStep::Skip;
        }
        Descriptor out;
        error = openFolderEntry(current().folder.get(), entry.name, out);
        return error != 0 ? stop(error) : enter(entry, out, true, 0);
    }

    fs::TreeStep leave(const fs::TreeEntry&) override
    {
        leaveTarget();
        return fs::TreeStep::Skip;
    }
};

// Walks the open folder with the visitor: the walk's error, else the visitor's.
template <class Walk>
int walkOpen(const Descriptor& in, Walk& walk)
{
    int error = internal::walkFolder(in.get(), fs::TreeEntry(), 0, walk);
    return error != 0 ? error : walk.error();
}

// Copies, then deletes the source only once the whole copy is in place; a copy that fails has
// taken away what it made, and the source is untouched.
int copyThenDelete(int fromFolder, const std::string& from, int toFolder, const std::string& to, bool replace,
                   MadeFolders& made)
{
    int error = copyEntry(fromFolder, from, toFolder, to, replace, made);
    return error != 0 ? error : deleteEntry(fromFolder, from);
}
} // namespace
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

int writeAll(int descriptor, const char* data, size_t size)
{
    while (size > 0)
    {
        ssize_t written = internal::retryOnInterrupt(::write, descriptor, data, size);
        if (written < 0)
        {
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

int copyEntry(int fromFolder, const std::string& from, int toFolder, const std::string& to, bool replace,
              MadeFolders& made)
{
    struct stat source;
    bool exists = false;
    int error = examineCopy(fromFolder, from, toFolder, to, replace, made, source, exists);
    if (error != 0)
    {
        return error;
    }
    if (!isFolder(source))
    {
        return copyItem(fromFolder, from, source, toFolder, to, exists);
    }
    // A folder's tree; into a present folder it merges, replacing what the source also holds.
    Descriptor in;
    Descriptor out;
    bool madeNow = false;
    error = openFolderEntry(fromFolder, from, in);
    if (error == 0)
    {
        error = openCopyFolder(toFolder, to, exists, made, out, madeNow);
    }
    if (error != 0)
    {
        if (madeNow)
        {
            unlinkat(toFolder, to.c_str(), AT_REMOVEDIR); // still empty: it could not be opened
        }
        return error;
    }
    CopyWalk walk(out, exists, made);
    error = walkOpen(in, walk);
    out = walk.giveBack();
    if (error == 0 && !exists && fchmod(out.get(), source.st_mode & 07777) != 0)
    {
        error = errno;
    }
    if (error != 0)
    {
        if (exists)
        {
            walk.undo(out.get());
        }
        else
        {
            removeMadeFolder(toFolder, to, out.get());
        }
    }
    return error;
}

int deleteEntry(int folder, const std::string& name)
{
    return removeEntry(folder, name, false);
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
    if (source.st_dev != target.st_dev)
    {
        // Across file systems the whole merge is copied before any of the source goes, so a
        // failure leaves the source whole.
        return copyThenDelete(fromFolder, from, toFolder, to, true, made);
    }
    Descriptor in;
    Descriptor out;
    error = openFolderEntry(fromFolder, from, in);
    if (error == 0)
    {
        error = openFolderEntry(toFolder, to, out);
    }
    if (error != 0)
    {
        return error;
    }
    MoveWalk walk(out, made);
    error = walkOpen(in, walk);
    if (error == 0 && unlinkat(fromFolder, from.c_str(), AT_REMOVEDIR) != 0)
    {
        error = errno;
    }
    return error;
}

int checkMerge(int fromFolder, const std::string& from, int toFolder, const std::string& to)
{
    Descriptor in;
    Descriptor out;
    int error = openFolderEntry(fromFolder, from, in);
    if (error == 0)
    {
        error = openFolderEntry(toFolder, to, out);
    }
    if (error != 0)
    {
        return error;
    }
    MergeCheck walk(out);
    return walkOpen(in, walk);
}
} // namespace shell
} // namespace platform
} // namespace QELLIB
