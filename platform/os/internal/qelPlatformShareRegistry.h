// The in-process registry of open files with their access and share modes, and the open protocol
// that both file stand-ins (StdFile, handle-based files) go through so that every refusal comes
// before the file changes.
//
// The Windows rule: a new open of a file is allowed only when, for every open of the same file
// (device, inode) already in the registry, the existing share mode includes the new access and
// the new share mode includes the existing access. Delete sharing plays no part. Access and share
// bits use one encoding: SHARE_READ for reading, SHARE_WRITE for writing.
#pragma once

#include "qelTypes.h"

#include <string>
#include <sys/stat.h>

namespace QELLIB
{
namespace platform
{
namespace internal
{
constexpr uint32 SHARE_READ = 0x1;  // FILE_SHARE_READ; as an access: reading
constexpr uint32 SHARE_WRITE = 0x2; // FILE_SHARE_WRITE; as an access: writing

// One open in the registry; it leaves when the token is released or destroyed, so no close path
// can forget it. Movable, not copyable.
class QEL_API ShareToken
{
public:
    ShareToken() = default;
    ~ShareToken();
    ShareToken(ShareToken&& other) noexcept;
    ShareToken& operator=(ShareToken&& other) noexcept;
    ShareToken(const ShareToken&) = delete;
    ShareToken& operator=(const ShareToken&) = delete;

    bool held() const { return mId != 0; }
    void release();

private:
    friend class ShareRegistry;
    uint64 mDevice = 0;
    uint64 mInode = 0;
    uint64 mId = 0; // 0: nothing held
};

class QEL_API ShareRegistry
{
public:
    // Enters an open of the file with its access and share bits (other bits are ignored): 0, or
    // EBUSY with the token untouched when it conflicts with an open already there. A token that
    // already holds an entry releases it first.
    static int join(uint64 device, uint64 inode, uint32 access, uint32 share, ShareToken& token);
    // The number of opens of a file in the registry.
    static uint32 countOpens(uint64 device, uint64 inode);

    // Holds the registry while a new file is created and entered, so no other open can enter the
    // file between its creation and its creator's entry (the creator would be refused). Re-entrant.
    class QEL_API CreationLock
    {
    public:
        CreationLock();
        ~CreationLock();
        CreationLock(const CreationLock&) = delete;
        CreationLock& operator=(const CreationLock&) = delete;
    };
};

// How an open treats a missing or existing file.
enum class CreateMode
{
    Never,     // the file must exist
    IfMissing, // open an existing file, create a missing one
    New        // create; an existing file fails with EEXIST
};

struct SharedOpen
{
    int descriptor = -1;
    bool created = false;  // the file did not exist before this open
    struct stat info = {}; // of the open file
    ShareToken token;

    SharedOpen() = default;
    ~SharedOpen(); // closes a descriptor still held (token first)
    SharedOpen(const SharedOpen&) = delete;
    SharedOpen& operator=(const SharedOpen&) = delete;
    // Hands the descriptor to its new owner, who closes it.
    int takeDescriptor();
};

// Opens a native path with flags (O_ACCMODE part, O_APPEND, O_CLOEXEC, ...; never O_CREAT,
// O_EXCL or O_TRUNC: create says what to do), refuses a folder (EISDIR), refuses to open an
// existing file whose owner-write bit is clear for writing (EACCES; a file this call creates is
// writable for it whatever the umask), then enters the registry with access and share (EBUSY).
// Nothing is truncated here, and a file this call created is removed again when the open fails
// afterwards. 0 or the errno value as Windows reports it (ENOTDIR is ENOENT, EROFS/EPERM are
// EACCES, and EEXIST for a folder under CreateMode::New is EISDIR); the last error is not touched.
QEL_API int openSharedFile(const std::string& nativePath, int flags, CreateMode create, uint32 access, uint32 share,
                           SharedOpen& result);
// openSharedFile for a path relative to an open folder (AT_FDCWD: the current folder). A file the
// call creates gets permissions less the umask.
QEL_API int openSharedFileAt(int folder, const std::string& nativePath, int flags, CreateMode create, uint32 access,
                             uint32 share, SharedOpen& result, uint32 permissions = 0666);
} // namespace internal
} // namespace platform
} // namespace QELLIB
