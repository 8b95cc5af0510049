// The share registry of internal/qelPlatformShareRegistry.h (built here: the library's sources
// are the .cpp files of this folder).
#include "internal/qelPlatformShareRegistry.h"

#include "internal/qelPlatformDescriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace internal
{
namespace
{
constexpr uint32 SHARE_BITS = SHARE_READ | SHARE_WRITE;

struct FileKey
{
    uint64 device;
    uint64 inode;

    bool operator==(const FileKey& other) const { return device == other.device && inode == other.inode; }
};

struct FileKeyHash
{
    size_t operator()(const FileKey& key) const
    {
        return std::hash<uint64>()(key.inode * 0x9E3779B97F4A7C15ull ^ key.device);
    }
};

struct Entry
{
    uint64 id;
    uint32 access;
    uint32 share;
};

struct Registry
{
    // Re-entrant: a creator holds it across its creation and its own entry.
    std::recursive_mutex lock;
    std::unordered_map<FileKey, std::vector<Entry>, FileKeyHash> files;
    uint64 nextId = 1;
};

Registry& registry()
{
    // Never destroyed: files may be closed by static destructors of other libraries.
    static Registry* instance = new Registry;
    return *instance;
}

void leave(uint64 device, uint64 inode, uint64 id)
{
    Registry& files = registry();
    std::lock_guard<std::recursive_mutex> guard(files.lock);
    auto it = files.files.find(FileKey{device, inode});
    if (it == files.files.end())
    {
        return;
    }
    std::vector<Entry>& entries = it->second;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i].id == id)
        {
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (entries.empty())
    {
        files.files.erase(it);
    }
}

int openRetrying(int folder, const std::string& path, int flags, uint32 permissions = 0666)
{
    return openDescriptor(::openat, folder, path.c_str(), flags, static_cast<mode_t>(permissions));
}

// The error Windows reports for a failed open, from the Linux one.
int openError(int error, int folder, const std::string& nativePath, bool exclusive)
{
    switch (error)
    {
    case ENOTDIR:
        return ENOENT; // a file used as a folder: the path was not found
    case EROFS:
    case EPERM:
        return EACCES;
    case EEXIST:
        if (exclusive)
        {
            struct stat info;
            if (fstatat(folder, nativePath.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode))
            {
                return EISDIR; // folders are refused whatever the disposition
            }
        }
        return EEXIST;
    default:
        return error;
    }
}
} // namespace

ShareToken::~ShareToken()
{
    release();
}

ShareToken::ShareToken(ShareToken&& other) noexcept : mDevice(other.mDevice), mInode(other.mInode), mId(other.mId)
{
    other.mId = 0;
}

ShareToken& ShareToken::operator=(ShareToken&& other) noexcept
{
    if (this != &other)
    {
        release();
        mDevice = other.mDevice;
        mInode = other.mInode;
        mId = other.mId;
        other.mId = 0;
    }
    return *this;
}

void ShareToken::release()
{
    if (mId != 0)
    {
        leave(mDevice, mInode, mId);
        mId = 0;
    }
}

int ShareRegistry::join(uint64 device, uint64 inode, uint32 access, uint32 share, ShareToken& token)
{
    access &= SHARE_BITS;
    share &= SHARE_BITS;
    Registry& files = registry();
    std::lock_guard<std::recursive_mutex> guard(files.lock);
    std::vector<Entry>& entries = files.files[FileKey{device, inode}];
    for (const Entry& entry : entries)
    {
        if ((access & ~entry.share) != 0 || (entry.access & ~share) != 0)
        {
            return EBUSY;
        }
    }
    entries.push_back(Entry{files.nextId, access, share});
    token.release(); // after the push: the token may have held an entry of this very file
    token.mDevice = device;
    token.mInode = inode;
    token.mId = files.nextId++;
    return 0;
}

uint32 ShareRegistry::countOpens(uint64 device, uint64 inode)
{
    Registry& files = registry();
    std::lock_guard<std::recursive_mutex> guard(files.lock);
    auto it = files.files.find(FileKey{device, inode});
    return it == files.files.end() ? 0 : static_cast<uint32>(it->second.size());
}

ShareRegistry::CreationLock::CreationLock()
{
    registry().lock.lock();
}

ShareRegistry::CreationLock::~CreationLock()
{
    registry().lock.unlock();
}

SharedOpen::~SharedOpen()
{
    thread::ForcedEndHeldOff heldOff;
    token.release(); // before the close: the file must not be freed while it is still entered
    if (descriptor >= 0)
    {
        ::close(descriptor);
    }
}

int SharedOpen::takeDescriptor()
{
    int taken = descriptor;
    descriptor = -1;
    return taken;
}

int openSharedFile(const std::string& nativePath, int flags, CreateMode create, uint32 access, uint32 share,
                   SharedOpen& result)
{
    return openSharedFileAt(AT_FDCWD, nativePath, flags, create, access, share, result);
}

int openSharedFileAt(int folder, const std::string& nativePath, int flags, CreateMode create, uint32 access,
                     uint32 share, SharedOpen& result, uint32 permissions)
{
    flags &= ~(O_CREAT | O_EXCL | O_TRUNC);
    // Held from a creation until the creator is entered, so nobody enters the new file first.
    std::unique_ptr<ShareRegistry::CreationLock> creating;
    int descriptor = -1;
    bool created = false;
    if (create == CreateMode::New)
    {
        creating.reset(new ShareRegistry::CreationLock);
        descriptor = openRetrying(folder, nativePath, flags | O_CREAT | O_EXCL, permissions);
        if (descriptor < 0)
        {
            return openError(errno, folder, nativePath, true);
        }
        created = true;
    }
    else
    {
        // Open what exists; create only what is missing, exclusively, to know that this call made
        // it. A second round covers a file that came and went in between.
        for (int round = 0; descriptor < 0; ++round)
        {
            descriptor = openRetrying(folder, nativePath, flags);
            if (descriptor >= 0)
            {
                break;
            }
            if (errno != ENOENT || create == CreateMode::Never)
            {
                return openError(errno, folder, nativePath, false);
            }
            creating.reset(new ShareRegistry::CreationLock);
            descriptor = openRetrying(folder, nativePath, flags | O_CREAT | O_EXCL, permissions);
            if (descriptor >= 0)
            {
                created = true;
                break;
            }
            if (errno != EEXIST)
            {
                return openError(errno, folder, nativePath, false);
            }
            creating.reset();
            if (round == 1)
            {
                // The name exists but opens as missing: a dangling link. Create its target, as
                // fopen does; whether this call made it cannot be told, so it is never removed.
                descriptor = openRetrying(folder, nativePath, flags | O_CREAT, permissions);
                if (descriptor < 0)
                {
                    return openError(errno, folder, nativePath, false);
                }
            }
        }
    }

    struct stat info = {};
    int error = 0;
    bool known = fstat(descriptor, &info) == 0;
    if (!known)
    {
        error = errno;
    }
    else if (S_ISDIR(info.st_mode))
    {
        error = EISDIR;
    }
    else if ((flags & O_ACCMODE) != O_RDONLY && !created && (info.st_mode & S_IWUSR) == 0)
    {
        error = EACCES; // read-only for everybody, root included
    }
    else
    {
        error = ShareRegistry::join(static_cast<uint64>(info.st_dev), static_cast<uint64>(info.st_ino), access, share,
                                    result.token);
    }
    if (error != 0)
    {
        if (created)
        {
            // Take away only what this call made (the name may have been reused meanwhile).
            struct stat named;
            if (!known || (fstatat(folder, nativePath.c_str(), &named, 0) == 0 && named.st_dev == info.st_dev &&
                           named.st_ino == info.st_ino))
            {
                ::unlinkat(folder, nativePath.c_str(), 0);
            }
        }
        closeDescriptor(descriptor);
        return error;
    }
    result.descriptor = descriptor;
    result.created = created;
    result.info = info;
    return 0;
}
} // namespace internal
} // namespace platform
} // namespace QELLIB
