/*
 * Provides the descriptor-based folder primitives of the internal layer, and on top of them the
 * tree walk, whole-tree removal, TreeFolders and walkTree. walkTree opens the root as a readable
 * folder and hands it to walkFolder. walkFolder reads each folder into a sorted entry list, keeps
 * the open folders on an explicit stack of Level records, and calls the visitor's visit, leave and
 * failed as it goes; a folder is entered only when visit answers Enter. removeEntry empties a
 * folder by walking it with RemoveWalk, which unlinks files on visit and folders on leave.
 * TreeFolders holds one root descriptor and a chain of folders opened name by name without
 * following links, and reuses that chain for later paths that share the same leading folders.
 */
#include "qelPlatformFsTree.h"

#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "internal/qelPlatformAttributes.h"
#include "internal/qelPlatformErrors.h"
#include "internal/qelPlatformFolderNames.h"
#include "internal/qelPlatformFolderWalk.h"
#include "internal/qelPlatformFsErrors.h"
#include "internal/qelPlatformPaths.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <utility>

namespace QELLIB
{
namespace platform
{
namespace internal
{
namespace
{
// Compares the opened folder's device and inode with those of "/"; a failed status counts as not
// the root.
bool isFileSystemRoot(int folder)
{
    struct stat opened;
    struct stat root;
    return fstat(folder, &opened) == 0 && stat("/", &root) == 0 && sameItem(opened, root);
}

// text + '\' + name, where an empty text joins nothing and one ending in '\' no second one.
void joinInto(std::string& text, size_t keep, const std::string& name)
{
    // keep first cuts text back to the parent's length. For example, "C:\data\old" with keep 7 and
    // name "new" gives "C:\data\new", and keep 0 gives "new".
    text.resize(keep);
    if (!text.empty() && text.back() != '\\')
    {
        text.push_back('\\');
    }
    text.append(name);
}

// One folder being walked: its descriptor, its entries, and its own entry for leave().
struct Level
{
    // The descriptor for the *at calls. The walk's first level borrows the caller's descriptor;
    // deeper levels point into owned.
    int folder = -1;
    Descriptor owned;
    std::vector<FolderEntry> entries;
    // The index of the next entry to visit.
    size_t next = 0;
    bool root = false; // the file system's root: no "." and ".."
    // False for the first level, so the folder the walk started from gets no leave call.
    bool hasSelf = false;
    fs::TreeEntry self;
};

// Fills entry for the name read from folder; false when it is gone.
bool describe(int folder, const std::string& name, unsigned char type, uint32 reads, fs::TreeEntry& entry)
{
    const bool hidden = isHiddenName(name.c_str());
    entry.linkToFolder = false;
    entry.size = 0;
    entry.device = 0;
    entry.inode = 0;
    struct stat status;
    bool haveStatus = false;
    // The status is read only when asked for, when readdir gave no type, or for "." and "..". A
    // failure other than ENOENT falls back to readdir's type.
    if ((reads & fs::TREE_STATUS) != 0 || type == DT_UNKNOWN || isDotName(name.c_str()))
    {
        if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        {
            haveStatus = true;
        }
        else if (errno == ENOENT)
        {
            // The name has vanished since the folder was read; the caller skips it.
            return false;
        }
    }
    // Without a status, a DT_UNKNOWN entry is taken to be a file.
    if (haveStatus)
    {
        entry.kind = S_ISREG(status.st_mode)   ? fs::EntryKind::File
                     : S_ISDIR(status.st_mode) ? fs::EntryKind::Folder
                     : S_ISLNK(status.st_mode) ? fs::EntryKind::Link
                                               : fs::EntryKind::Other;
    }
    else
    {
        // A folder that can be read but not searched: the kind comes from the folder itself.
        entry.kind = type == DT_REG       ? fs::EntryKind::File
                     : type == DT_DIR     ? fs::EntryKind::Folder
                     : type == DT_LNK     ? fs::EntryKind::Link
                     : type == DT_UNKNOWN ? fs::EntryKind::File
                                          : fs::EntryKind::Other;
    }
    // The target is checked even without TREE_STATUS, so linkToFolder is set for every link; a
    // dangling link is not to a folder.
    if (entry.kind == fs::EntryKind::Link)
    {
        struct stat target;
        entry.linkToFolder = fstatat(folder, name.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode);
    }
    // Full attributes, size, device and inode need a status that was read for TREE_STATUS or a dot
    // name. A status read only because of DT_UNKNOWN leaves them at 0, and the attributes come
    // from the kind.
    if (haveStatus && ((reads & fs::TREE_STATUS) != 0 || isDotName(name.c_str())))
    {
        entry.attributes = attributesOf(status, entry.linkToFolder, hidden);
        entry.size = entry.kind == fs::EntryKind::Folder ? 0 : static_cast<uint64>(status.st_size);
        entry.device = static_cast<uint64>(status.st_dev);
        entry.inode = static_cast<uint64>(status.st_ino);
    }
    else
    {
        entry.attributes = attributesOfKind(entry.kind == fs::EntryKind::Folder, entry.kind == fs::EntryKind::Link,
                                            entry.linkToFolder, hidden);
    }
    return true;
}

// Lets the owner into a folder the caller made read-only. No report of its own: a folder left
// closed fails the removal that follows, which reports it.
void openUpFolder(int folder, const char* name)
{
    // 0700 replaces the whole mode, so group and others lose access to the folder while it is
    // emptied.
    [[maybe_unused]] const int ignored = fchmodat(folder, name, 0700, AT_SYMLINK_NOFOLLOW);
}

// Empties a folder; with openUp, opening up its read-only folders on the way.
class RemoveWalk : public fs::TreeVisitor
{
public:
    // removeEntry passes madeByCaller here, so only a tree the caller made gets its folders opened
    // up.
    explicit RemoveWalk(bool openUp) : mOpenUp(openUp) {}

    int error() const { return mError; }

    // Anything but a real folder, including a link to a folder, is unlinked at once. A folder is
    // entered, and leave removes it once it is empty.
    fs::TreeStep visit(const fs::TreeEntry& entry) override
    {
        if (entry.kind != fs::EntryKind::Folder)
        {
            return remove(entry, 0);
        }
        if (mOpenUp)
        {
            openUpFolder(entry.folder, entry.name.c_str());
        }
        return fs::TreeStep::Enter;
    }
    fs::TreeStep leave(const fs::TreeEntry& folder) override { return remove(folder, AT_REMOVEDIR); }
    // A folder that cannot be opened or read stops the walk, and its error is kept for
    // removeEntry.
    fs::TreeStep failed(const fs::TreeEntry&, int error) override
    {
        mError = error;
        return fs::TreeStep::Stop;
    }

private:
    fs::TreeStep remove(const fs::TreeEntry& entry, int flags)
    {
        // ENOENT counts as done because the entry is already gone; any other error is kept and
        // stops the walk.
        if (unlinkat(entry.folder, entry.name.c_str(), flags) != 0 && errno != ENOENT)
        {
            mError = errno;
            return fs::TreeStep::Stop;
        }
        return fs::TreeStep::Skip;
    }

    bool mOpenUp;
    int mError = 0;
};

// Opens and reads a folder entry into a new level.
int enter(int parent, const std::string& name, Level& level)
{
    // O_NOFOLLOW makes a link put in the folder's place fail to open instead of being entered.
    int error = openFolderEntry(parent, name, level.owned);
    if (error == 0)
    {
        level.folder = level.owned.get();
        error = readFolder(level.folder, level.entries);
    }
    if (error == 0)
    {
        // Decides whether "." and ".." are offered for this level.
        level.root = isFileSystemRoot(level.folder);
    }
    return error;
}
} // namespace

// The descriptor is cleared before close, so a second close does nothing. EINTR counts as success;
// any other failure returns its errno.
int Descriptor::close()
{
    thread::ForcedEndHeldOff heldOff; // the descriptor is forgotten before the call
    int descriptor = mDescriptor;
    mDescriptor = -1;
    return (descriptor >= 0 && ::close(descriptor) != 0 && errno != EINTR) ? errno : 0;
}

// Returns 0 or errno, with a link's own status.
int statEntry(int folder, const std::string& name, struct stat& info)
{
    return fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int openFolderPath(const std::string& nativePath, Descriptor& folder)
{
    // O_PATH gives a base for *at calls without read permission on the folder; links along
    // nativePath are followed.
    folder.reset(openDescriptor(::open, nativePath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folder.valid() ? 0 : errno;
}

int openReadableFolder(const std::string& nativePath, Descriptor& folder)
{
    // O_RDONLY, unlike openFolderPath, so the folder can be listed.
    folder.reset(openDescriptor(::open, nativePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    return folder.valid() ? 0 : errno;
}

int openFolderEntry(int parent, const std::string& name, Descriptor& folder)
{
    // O_NOFOLLOW makes an entry that is a link fail instead of opening its target.
    folder.reset(openDescriptor(::openat, parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return folder.valid() ? 0 : errno;
}

int openFolderPathEntry(int parent, const std::string& name, Descriptor& folder)
{
    // The O_PATH form of openFolderEntry: no read permission is needed, and links are refused.
    folder.reset(openDescriptor(::openat, parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return folder.valid() ? 0 : errno;
}

int readFolder(int folder, std::vector<FolderEntry>& entries)
{
    // Cleared here and again on a read error, so a failure never leaves a partial list.
    entries.clear();
    // A stream of its own: the descriptor stays usable for the *at calls and is read from the start.
    int copy = openDescriptor(::openat, folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0)
    {
        return errno;
    }
    DIR* stream = fdopendir(copy);
    if (stream == nullptr)
    {
        int error = errno;
        closeDescriptor(copy);
        return error;
    }
    int error = 0;
    for (;;)
    {
        // Cleared so a null from readdir can be told apart: errno 0 means the end of the folder.
        errno = 0;
        struct dirent* record = readdir(stream);
        if (record == nullptr)
        {
            error = errno;
            break;
        }
        // "." and ".." are never listed here; walkFolder adds them itself when asked.
        if (!isDotName(record->d_name))
        {
            entries.push_back(FolderEntry{record->d_name, record->d_type});
        }
    }
    // closedir also closes copy.
    closedir(stream);
    // Sorted by name so walks come out in a repeatable order.
    sortByNameOnce(entries, [](const FolderEntry& entry) -> const std::string& { return entry.name; });
    if (error != 0)
    {
        entries.clear();
    }
    return error;
}

// On a read error names is empty and the error is returned.
int listFolder(int folder, std::vector<std::string>& names)
{
    std::vector<FolderEntry> entries;
    int error = readFolder(folder, entries);
    names.clear();
    names.reserve(entries.size());
    for (FolderEntry& entry : entries)
    {
        names.push_back(std::move(entry.name));
    }
    return error;
}

// status must be the caller's lstat of name in folder; a link is unlinked itself.
int removeFileItem(int folder, const char* name, const struct stat& status)
{
    if (S_ISDIR(status.st_mode))
    {
        return EISDIR; // a file removal never takes a folder
    }
    return unlinkat(folder, name, 0) == 0 ? 0 : changeError(errno);
}

int removeFolderItem(int folder, const char* name, const struct stat& status)
{
    if (S_ISLNK(status.st_mode))
    {
        // The link goes, never what it leads to.
        return unlinkat(folder, name, 0) == 0 ? 0 : changeError(errno);
    }
    // Anything else that is not a folder is ENOTDIR.
    if (!S_ISDIR(status.st_mode))
    {
        return ENOTDIR;
    }
    if (unlinkat(folder, name, AT_REMOVEDIR) == 0)
    {
        return 0;
    }
    // rmdir reports a non-empty folder as EEXIST or ENOTEMPTY, both given as ENOTEMPTY. EINVAL,
    // which rmdir gives for a name ending in ".", becomes EACCES.
    return errno == EEXIST || errno == ENOTEMPTY ? ENOTEMPTY : (errno == EINVAL ? EACCES : changeError(errno));
}

// Returns only the error of reading the starting folder. Later failures go to visitor.failed, and
// a Stop from the visitor ends the walk with 0.
int walkFolder(int folder, const fs::TreeEntry& base, uint32 reads, fs::TreeVisitor& visitor)
{
    // An explicit stack of open folders instead of recursion, so a deep tree cannot exhaust the
    // thread's stack.
    std::vector<Level> stack;
    // The first level borrows folder: its owned descriptor stays empty, so the caller's descriptor
    // is left alone.
    stack.emplace_back();
    stack.back().folder = folder;
    int error = readFolder(folder, stack.back().entries);
    if (error != 0)
    {
        return error;
    }
    stack.back().root = isFileSystemRoot(folder);

    // entry starts as base, so its path and relative are the prefixes that every name is joined
    // to.
    fs::TreeEntry entry = base;
    // The lengths of path and relative at each level, so that a name replaces its sibling's.
    std::vector<std::pair<size_t, size_t>> lengths(1, std::make_pair(entry.path.size(), entry.relative.size()));

    // Fills entry for a name of the innermost folder; false when the name is gone.
    auto meet = [&](const Level& level, const std::string& name, unsigned char type) {
        entry.name = name;
        joinInto(entry.path, lengths.back().first, name);
        joinInto(entry.relative, lengths.back().second, name);
        // Entries of the starting folder have depth 0; those one folder down have depth 1.
        entry.depth = static_cast<uint32>(stack.size() - 1);
        // The folder that holds the entry, for the visitor's own *at calls.
        entry.folder = level.folder;
        return describe(level.folder, name, type, reads, entry);
    };
    auto visitDots = [&](const Level& level) {
        // Dots are offered only when TREE_DOTS is asked for and the folder is not the file system
        // root.
        if ((reads & fs::TREE_DOTS) == 0 || level.root)
        {
            return fs::TreeStep::Skip;
        }
        for (const char* dots : {".", ".."})
        {
            // describe stats dot names whatever type is passed. Any answer other than Stop is
            // ignored, so dots are never entered.
            if (meet(level, dots, DT_DIR) && visitor.visit(entry) == fs::TreeStep::Stop)
            {
                return fs::TreeStep::Stop;
            }
        }
        return fs::TreeStep::Skip;
    };

    if (visitDots(stack.back()) == fs::TreeStep::Stop)
    {
        return 0;
    }
    while (!stack.empty())
    {
        Level& level = stack.back();
        // With all entries done, the folder's own entry gets leave, then the level and its lengths
        // are popped.
        if (level.next == level.entries.size())
        {
            fs::TreeStep step = fs::TreeStep::Skip;
            if (level.hasSelf)
            {
                step = visitor.leave(level.self);
            }
            stack.pop_back();
            lengths.pop_back();
            if (step == fs::TreeStep::Stop)
            {
                return 0;
            }
            continue;
        }
        const FolderEntry& read = level.entries[level.next++];
        if (read.name.find('\\') != std::string::npos)
        {
            continue; // no library path can name it
        }
        if (!meet(level, read.name, read.type))
        {
            continue; // gone since the folder was read
        }
        const fs::TreeStep step = visitor.visit(entry);
        if (step == fs::TreeStep::Stop)
        {
            return 0;
        }
        // Only a real folder is entered; a link to a folder is visited but never followed.
        if (step != fs::TreeStep::Enter || entry.kind != fs::EntryKind::Folder)
        {
            continue;
        }
        Level inner;
        error = enter(level.folder, entry.name, inner);
        if (error != 0)
        {
            // The visitor's failed decides: Stop ends the walk with 0, and anything else goes on
            // with the next sibling.
            if (visitor.failed(entry, error) == fs::TreeStep::Stop)
            {
                return 0;
            }
            continue;
        }
        inner.hasSelf = true;
        // A copy of the folder's entry, handed to leave once its contents are done.
        inner.self = entry;
        // level is not used after this: the stack may move.
        stack.push_back(std::move(inner));
        // For example, entering "sub" under path "C:\data" with an empty relative pushes the
        // lengths of "C:\data\sub" and "sub".
        lengths.emplace_back(entry.path.size(), entry.relative.size());
        if (visitDots(stack.back()) == fs::TreeStep::Stop)
        {
            return 0;
        }
    }
    return 0;
}

// An entry that is already missing counts as removed. A folder is emptied by a walk without status
// or dots, then removed; the walk's first kept error is returned instead.
int removeEntry(int folder, const std::string& name, bool madeByCaller)
{
    struct stat info;
    int error = statEntry(folder, name, info);
    if (error != 0)
    {
        return error == ENOENT ? 0 : error;
    }
    const bool isFolder = S_ISDIR(info.st_mode);
    if (isFolder)
    {
        // Opening up the top folder first lets the walk list it.
        if (madeByCaller)
        {
            openUpFolder(folder, name.c_str());
        }
        Descriptor inside;
        RemoveWalk walk(madeByCaller);
        // O_NOFOLLOW refuses a link swapped in since statEntry.
        error = openFolderEntry(folder, name, inside);
        if (error == 0)
        {
            error = walkFolder(inside.get(), fs::TreeEntry(), 0, walk);
        }
        if (error == 0)
        {
            error = walk.error();
        }
        if (error != 0)
        {
            return error;
        }
    }
    // Removes the entry itself; one gone meanwhile counts as success.
    return unlinkat(folder, name.c_str(), isFolder ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT ? errno : 0;
}
} // namespace internal

namespace fs
{
TreeVisitor::~TreeVisitor()
{
}

// By default, leaving a folder does nothing and the walk goes on.
TreeStep TreeVisitor::leave(const TreeEntry&)
{
    return TreeStep::Skip;
}

TreeStep TreeVisitor::failed(const TreeEntry&, int)
{
    // By default, a folder that cannot be entered is passed over.
    return TreeStep::Skip;
}

struct TreeFolders::Folders
{
    // The root opened by open or openParent; every relative path starts here.
    internal::Descriptor root;
    std::vector<std::string> names;          // the folders open below the root, outermost first
    std::vector<internal::Descriptor> chain; // their descriptors

    // An entry found: the folder holding it, its name there, and its status when asked for.
    struct Item
    {
        int folder = -1;
        std::string name;
        // Zero-initialised, and filled only when find is asked for a status.
        struct stat status
        {
        };
    };
    enum Status
    {
        NONE,  // no status
        LINK,  // lstat: a link's own
        TARGET // stat: what a link leads to
    };

    // LINK reads the last name's own status, and TARGET follows it if it is a link; folders on the
    // way are never followed.
    int find(const std::string& relative, Item& item, Status status)
    {
        int error = parentOf(relative, item.folder, item.name);
        if (error == 0 && status != NONE)
        {
            const int flags = status == LINK ? AT_SYMLINK_NOFOLLOW : 0;
            error = fstatat(item.folder, item.name.c_str(), &item.status, flags) == 0 ? 0 : errno;
        }
        return error;
    }

    // The folder that holds the last name of relative, opened name by name from the root; name
    // receives that last name.
    int parentOf(const std::string& relative, int& folder, std::string& name)
    {
        // EBADF after open or openParent has failed.
        if (!root.valid())
        {
            return EBADF;
        }
        std::vector<std::string> path;
        size_t start = 0;
        // For example, "a\b\c.txt" gives path {"a", "b"} and name "c.txt"; "c.txt" gives an empty
        // path.
        for (size_t at = relative.find('\\'); at != std::string::npos; at = relative.find('\\', start))
        {
            path.push_back(relative.substr(start, at - start));
            start = at + 1;
        }
        name = relative.substr(start);
        if (name.empty() || name == "." || name == "..")
        {
            return EINVAL; // names no entry below the root
        }
        size_t kept = 0;
        // Keeps the cached folders the new path shares. For example, cached {a, x} and path {a, b}
        // keep a, drop x, and open b from a's descriptor.
        while (kept < names.size() && kept < path.size() && names[kept] == path[kept])
        {
            ++kept;
        }
        // names and chain always keep the same length, so chain.back() belongs to names.back().
        names.resize(kept);
        chain.resize(kept);
        for (size_t i = kept; i < path.size(); ++i)
        {
            const int parent = i == 0 ? root.get() : chain.back().get();
            internal::Descriptor next;
            // Each folder is opened by name with O_NOFOLLOW, so neither a link nor a dot name can
            // lead out of the root.
            const int error = path[i].empty() || path[i] == "." || path[i] == ".."
                                  ? EINVAL
                                  : internal::openFolderPathEntry(parent, path[i], next);
            if (error != 0)
            {
                // The folders opened before a failure stay cached for later calls.
                return error;
            }
            names.push_back(path[i]);
            chain.push_back(std::move(next));
        }
        // With no folder part, the entry lies in the root itself.
        folder = chain.empty() ? root.get() : chain.back().get();
        return 0;
    }
};

TreeFolders::TreeFolders() : mFolders(new Folders)
{
}

TreeFolders::~TreeFolders()
{
}

bool TreeFolders::open(const char* root)
{
    // A new Folders drops the previous root and every cached folder.
    mFolders.reset(new Folders);
    std::string native;
    int error = internal::translatePath(root, native);
    if (error == 0)
    {
        // An empty native path is ENOENT. The root is opened with O_PATH, following links in the
        // path.
        error = native.empty() ? ENOENT : internal::openFolderPath(native, mFolders->root);
    }
    return internal::succeedOrSetLastError(internal::lookupError(error));
}

bool TreeFolders::openParent(const char* path, std::string& name)
{
    mFolders.reset(new Folders);
    std::string native;
    int error = internal::translatePath(path, native);
    if (error != 0)
    {
        // A translation error is set as it is, not through lookupError.
        return internal::succeedOrSetLastError(error);
    }
    // A trailing separator leaves no name: a file is never named with one.
    const size_t slash = native.rfind('/');
    // For example, "/data/f.txt" gives the folder "/data" and the name "f.txt"; "/f.txt" gives the
    // folder "/"; a bare "f.txt" gives the folder ".".
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
    name = slash == std::string::npos ? native : native.substr(slash + 1);
    error = name.empty() || name == "." || name == ".." ? ENOENT : 0;
    if (error == 0)
    {
        error = internal::openFolderPath(folder, mFolders->root);
    }
    return internal::succeedOrSetLastError(internal::lookupError(error));
}

bool TreeFolders::exists(const std::string& relative)
{
    Folders::Item item;
    // LINK, so a dangling link still exists.
    return internal::succeedOrSetLastError(internal::lookupError(mFolders->find(relative, item, Folders::LINK)));
}

bool TreeFolders::removeFile(const std::string& relative)
{
    Folders::Item item;
    int error = internal::lookupError(mFolders->find(relative, item, Folders::LINK));
    if (error == 0)
    {
        // removeFileItem refuses a folder with EISDIR and unlinks a link itself.
        error = internal::removeFileItem(item.folder, item.name.c_str(), item.status);
    }
    return internal::succeedOrSetLastError(error);
}

bool TreeFolders::removeFolder(const std::string& relative)
{
    Folders::Item item;
    int error = internal::lookupError(mFolders->find(relative, item, Folders::LINK));
    if (error == 0)
    {
        // A link goes as a link; a real folder must be empty.
        error = internal::removeFolderItem(item.folder, item.name.c_str(), item.status);
    }
    return internal::succeedOrSetLastError(error);
}

bool TreeFolders::makeFolder(const std::string& relative)
{
    Folders::Item item;
    // No status is read: mkdirat decides whether the name is free.
    int error = mFolders->find(relative, item, Folders::NONE);
    if (error == 0 && mkdirat(item.folder, item.name.c_str(), 0777) != 0)
    {
        error = errno;
        // One that is there already will do; a link to a folder will not.
        if (error == EEXIST && internal::statEntry(item.folder, item.name, item.status) == 0 &&
            S_ISDIR(item.status.st_mode))
        {
            error = 0;
        }
    }
    // Lookup and creation errors alike go through changeError.
    return internal::succeedOrSetLastError(internal::changeError(error));
}

int TreeFolders::rootFolder() const
{
    // The root descriptor for callers' own *at calls; TakeBack::undo starts its removals from it.
    return mFolders->root.get();
}

bool TreeFolders::getIdentity(const std::string& relative, uint64& device, uint64& inode)
{
    Folders::Item item;
    // TARGET follows a final link, so the identity is that of what the link leads to.
    const int error = mFolders->find(relative, item, Folders::TARGET);
    if (error == 0)
    {
        device = static_cast<uint64>(item.status.st_dev);
        inode = static_cast<uint64>(item.status.st_ino);
    }
    return internal::succeedOrSetLastError(internal::lookupError(error));
}

std::unique_ptr<StdFile> TreeFolders::openFile(const std::string& relative, const char* mode, bool followLink)
{
    Folders::Item item;
    const int error = mFolders->find(relative, item, Folders::NONE);
    if (error != 0)
    {
        internal::succeedOrSetLastError(internal::lookupError(error));
        return nullptr;
    }
    // The name is opened relative to the folder found, so no path text is resolved again;
    // followLink is passed on to openAt.
    return StdFile::openAt(item.folder, item.name.c_str(), mode, followLink);
}

bool walkTree(const char* root, uint32 reads, TreeVisitor& visitor)
{
    // As a search of root's entries names them: the root with a separator after it.
    std::string folder(root != nullptr ? root : "");
    // For example, "C:\data" becomes "C:\data\"; a root already ending in '\' is kept as it is.
    if (folder.empty() || folder.back() != '\\')
    {
        folder.push_back('\\');
    }
    std::string native;
    // A null root stays null, so translatePath reports it.
    int error = internal::translatePath(root != nullptr ? folder.c_str() : nullptr, native);
    internal::Descriptor opened;
    if (error == 0)
    {
        // The empty path names no folder (with the separator added it would be the root).
        error = root[0] == '\0' || native.empty() ? ENOENT : internal::openReadableFolder(native, opened);
    }
    if (error == 0)
    {
        TreeEntry base;
        // base.path is root as given, without the added separator; joinInto adds one only where it
        // is missing.
        base.path = root;
        error = internal::walkFolder(opened.get(), base, reads, visitor);
    }
    // Only a failure to open or read the root is reported; a visitor's Stop still counts as
    // success.
    return internal::succeedOrSetLastError(internal::lookupError(error));
}
} // namespace fs
} // namespace platform
} // namespace QELLIB
