#include "qelPlatformFsHandle.h"

#include "qelPlatformFs.h"
#include "qelPlatformThread.h"
#include "internal/qelPlatformErrors.h"
#include "internal/qelPlatformFileHandles.h"
#include "internal/qelPlatformRetry.h"
#include "internal/qelPlatformShareRegistry.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace QELLIB
{
namespace platform
{
namespace fs
{
namespace
{
// Access rights beside the generic ones that map onto reading and writing.
constexpr uint32 FILE_READ_DATA = 0x1;
constexpr uint32 FILE_WRITE_DATA = 0x2;
constexpr uint32 GENERIC_ALL = 0x10000000u;

// Transfers stay below the kernel's per-call cap, so one call never has to be split by it.
constexpr size_t MAX_TRANSFER = 0x7FFFF000;

class FileObject : public HandleObject
{
public:
    FileObject(int descriptor, internal::ShareToken token, bool canRead, bool canWrite, bool regular)
        : mDescriptor(descriptor), mToken(std::move(token)), mCanRead(canRead), mCanWrite(canWrite), mRegular(regular)
    {
    }

    ~FileObject() override
    {
        thread::ForcedEndHeldOff heldOff;
        mToken.release(); // leaves the registry before the file can go
        ::close(mDescriptor);
    }

    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    int descriptor() const { return mDescriptor; }
    bool canRead() const { return mCanRead; }
    bool canWrite() const { return mCanWrite; }
    bool regular() const { return mRegular; }

private:
    int mDescriptor;
    internal::ShareToken mToken;
    bool mCanRead;
    bool mCanWrite;
    bool mRegular;
};

enum class Direction
{
    Any,
    Read,
    Write
};

// The file behind a handle that can move data that way: 0, EBADF (also for the null handle) or
// EACCES when it cannot.
int lookupFile(Handle file, Direction direction, std::shared_ptr<FileObject>& object)
{
    object = lookupHandleAs<FileObject>(file);
    if (!object)
    {
        return EBADF;
    }
    if ((direction == Direction::Read && !object->canRead()) || (direction == Direction::Write && !object->canWrite()))
    {
        object.reset();
        return EACCES;
    }
    return 0;
}

// Reads until count bytes came, the file ends, or (on a pipe or device) one read answered.
int readAll(const FileObject& object, char* out, uint32 count, uint32& done)
{
    while (done < count)
    {
        size_t want = count - done;
        ssize_t got = internal::retryOnInterrupt(::read, object.descriptor(), out + done,
                                                 want < MAX_TRANSFER ? want : MAX_TRANSFER);
        if (got < 0)
        {
            return errno;
        }
        if (got == 0)
        {
            break; // end of the file
        }
        done += static_cast<uint32>(got);
        if (!object.regular())
        {
            break; // a pipe or device answers with what it has, as ReadFile on it does
        }
    }
    return 0;
}

int writeAll(const FileObject& object, const char* in, uint32 count, uint32& done)
{
    while (done < count)
    {
        size_t want = count - done;
        ssize_t put = internal::retryOnInterrupt(::write, object.descriptor(), in + done,
                                                 want < MAX_TRANSFER ? want : MAX_TRANSFER);
        if (put < 0)
        {
            return errno;
        }
        if (put == 0)
        {
            return ENOSPC; // nothing moved and no reason given: do not spin
        }
        done += static_cast<uint32>(put);
    }
    return 0;
}
} // namespace

Handle createFile(const char* path, uint32 access, uint32 share, uint32 disposition)
{
    const bool reads = (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0;
    const bool writes = (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA)) != 0;
    if (!reads && !writes)
    {
        setLastError(EINVAL); // an open for attributes only is not offered
        return NULL_HANDLE;
    }
    internal::CreateMode create;
    switch (disposition)
    {
    case CREATE_NEW:
        create = internal::CreateMode::New;
        break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
        create = internal::CreateMode::IfMissing;
        break;
    case OPEN_EXISTING:
        create = internal::CreateMode::Never;
        break;
    case TRUNCATE_EXISTING:
        if (!writes)
        {
            setLastError(EINVAL); // Windows asks for write access to truncate
            return NULL_HANDLE;
        }
        create = internal::CreateMode::Never;
        break;
    default:
        setLastError(EINVAL);
        return NULL_HANDLE;
    }
    std::string nativePath;
    if (!toNativePath(path, nativePath))
    {
        return NULL_HANDLE;
    }
    // CREATE_ALWAYS empties the file whatever the access asked: that is a write, so the read-only
    // check applies and the registry enters it as writing; the handle itself keeps the access asked.
    const bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    const bool descriptorWrites = writes || truncates;
    int flags = O_CLOEXEC | O_NOCTTY | (reads && descriptorWrites ? O_RDWR : (descriptorWrites ? O_WRONLY : O_RDONLY));
    uint32 shareAccess = (reads ? internal::SHARE_READ : 0) | (descriptorWrites ? internal::SHARE_WRITE : 0);
    uint32 shareMode = share & (FILE_SHARE_READ | FILE_SHARE_WRITE);

    internal::SharedOpen opened;
    if (!internal::succeedOrSetLastError(
            internal::openSharedFile(nativePath, flags, create, shareAccess, shareMode, opened)))
    {
        return NULL_HANDLE;
    }
    const bool regular = S_ISREG(opened.info.st_mode);
    if (truncates && regular && opened.info.st_size > 0 && ftruncate(opened.descriptor, 0) != 0)
    {
        setLastError(static_cast<uint32>(errno));
        return NULL_HANDLE; // opened closes the descriptor and leaves the registry
    }
    std::shared_ptr<FileObject> object =
        std::make_shared<FileObject>(opened.descriptor, std::move(opened.token), reads, writes, regular);
    opened.takeDescriptor();
    Handle handle = registerHandle(object);
    // As Windows: success with an existing file under CREATE_ALWAYS or OPEN_ALWAYS says "already exists".
    bool existed = !opened.created && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    setLastError(existed ? EEXIST : 0);
    return handle;
}

bool readFile(Handle file, void* buffer, uint32 count, uint32& done)
{
    done = 0;
    std::shared_ptr<FileObject> object;
    if (!internal::succeedOrSetLastError(lookupFile(file, Direction::Read, object)))
    {
        return false;
    }
    if (count == 0)
    {
        return true;
    }
    if (buffer == nullptr)
    {
        setLastError(EINVAL);
        return false;
    }
    return internal::succeedOrSetLastError(readAll(*object, static_cast<char*>(buffer), count, done));
}

bool writeFile(Handle file, const void* buffer, uint32 count, uint32& done)
{
    done = 0;
    std::shared_ptr<FileObject> object;
    if (!internal::succeedOrSetLastError(lookupFile(file, Direction::Write, object)))
    {
        return false;
    }
    if (count == 0)
    {
        return true;
    }
    if (buffer == nullptr)
    {
        setLastError(EINVAL);
        return false;
    }
    return internal::succeedOrSetLastError(writeAll(*object, static_cast<const char*>(buffer), count, done));
}

bool setFilePointer(Handle file, sint64 distance, MoveMethod method, uint64& position)
{
    std::shared_ptr<FileObject> object;
    if (!internal::succeedOrSetLastError(lookupFile(file, Direction::Any, object)))
    {
        return false;
    }
    int whence;
    switch (method)
    {
    case MoveMethod::Begin:
        whence = SEEK_SET;
        break;
    case MoveMethod::Current:
        whence = SEEK_CUR;
        break;
    case MoveMethod::End:
        whence = SEEK_END;
        break;
    default:
        setLastError(EINVAL);
        return false;
    }
    static_assert(sizeof(off_t) == 8, "positions are 64-bit");
    off_t reached = lseek(object->descriptor(), static_cast<off_t>(distance), whence);
    if (reached < 0)
    {
        // A negative target is refused by the kernel with EINVAL and the position stays.
        setLastError(static_cast<uint32>(errno));
        return false;
    }
    position = static_cast<uint64>(reached);
    return true;
}

bool getFileSize(Handle file, uint64& size)
{
    std::shared_ptr<FileObject> object;
    if (!internal::succeedOrSetLastError(lookupFile(file, Direction::Any, object)))
    {
        return false;
    }
    struct stat info;
    if (fstat(object->descriptor(), &info) != 0)
    {
        setLastError(static_cast<uint32>(errno));
        return false;
    }
    size = static_cast<uint64>(info.st_size);
    return true;
}

bool flushFile(Handle file)
{
    // FlushFileBuffers needs write access.
    std::shared_ptr<FileObject> object;
    if (!internal::succeedOrSetLastError(lookupFile(file, Direction::Write, object)))
    {
        return false;
    }
    if (internal::retryOnInterrupt(fsync, object->descriptor()) != 0)
    {
        setLastError(static_cast<uint32>(errno));
        return false;
    }
    return true;
}
} // namespace fs
} // namespace platform
} // namespace QELLIB

namespace QELLIB
{
namespace platform
{
namespace internal
{
int writableFileDescriptor(Handle file, std::shared_ptr<HandleObject>& keeper, int& descriptor)
{
    keeper.reset();
    descriptor = -1;
    std::shared_ptr<fs::FileObject> object;
    if (fs::lookupFile(file, fs::Direction::Write, object) != 0)
    {
        return EBADF;
    }
    descriptor = object->descriptor();
    keeper = std::move(object);
    return 0;
}
} // namespace internal
} // namespace platform
} // namespace QELLIB
