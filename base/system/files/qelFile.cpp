/*
 * Carries out qelFile's calls on the platform's handle-based file functions. The private
 * HandleState keeps the handle and the mode of the last successful open; each read, write and
 * positioning call first tests the handle and returns 0 or false when there is none. open always
 * closes first and fills the state only when createFile returns a handle. Copying goes through
 * qelFileItem and so copies only the path, while the destructor and assignment close this object's
 * own handle.
 */
#include "qelFile.h"

#include "qelPlatform.h"
#include "qelPlatformFsHandle.h"
#include "qelPlatformFsItems.h"
#include "qelPlatformThread.h"

namespace QELLIB
{
namespace fs = platform::fs;

struct qelFile::HandleState
{
    ACCESS_MODE mode = READ;
    platform::Handle handle = platform::NULL_HANDLE;
};

qelFile::qelFile() : mState(new HandleState)
{
}

qelFile::qelFile(const char* path) : qelFileItem(path), mState(new HandleState)
{
}

// A new HandleState, not other's: the copy starts closed and no handle is ever held by two
// objects.
qelFile::qelFile(const qelFile& other) : qelFileItem(other), mState(new HandleState)
{
}

qelFile::~qelFile()
{
    platform::thread::ForcedEndHeldOff heldOff;
    close();
}

qelFile& qelFile::operator=(const qelFile& other)
{
    if (this != &other)
    {
        // Closing before the path changes keeps a handle from staying open under a path it was not
        // opened for.
        close();
        qelFileItem::operator=(other);
    }
    return *this;
}

bool qelFile::exists()
{
    if (mState->handle != platform::NULL_HANDLE)
    {
        return true;
    }
    return fs::getAttributes(getPath()) != fs::INVALID_ATTRIBUTES;
}

uint64 qelFile::getSize()
{
    const char* path = getPath();
    // Tested before the handle, so an empty path gives 0 even while a handle is held.
    if (*path == '\0')
    {
        return 0;
    }
    uint64 size = 0;
    if (mState->handle != platform::NULL_HANDLE)
    {
        return fs::getFileSize(mState->handle, size) ? size : 0;
    }
    // Linux gives a folder the size of its entry table; Windows reports 0.
    const uint32 attributes = fs::getAttributes(path);
    if (attributes == fs::INVALID_ATTRIBUTES || (attributes & fs::ATTRIBUTE_DIRECTORY) != 0)
    {
        return 0;
    }
    return fs::getStatusSize(path, size) ? size : 0;
}

bool qelFile::isOpened()
{
    return mState->handle != platform::NULL_HANDLE;
}

bool qelFile::open(const ACCESS_MODE& mode)
{
    close();
    // Unknown modes still reach the platform, which refuses them and sets the last error.
    uint32 access = 0;
    uint32 share = 0;
    uint32 disposition = 0;
    switch (mode)
    {
    case READ:
        access = fs::GENERIC_READ;
        share = fs::FILE_SHARE_READ;
        disposition = fs::OPEN_ALWAYS;
        break;
    case WRITE:
        access = fs::GENERIC_WRITE;
        share = fs::FILE_SHARE_WRITE;
        disposition = fs::OPEN_ALWAYS;
        break;
    case READ_WRITE:
        access = fs::GENERIC_READ | fs::GENERIC_WRITE;
        share = fs::FILE_SHARE_READ | fs::FILE_SHARE_WRITE;
        disposition = fs::OPEN_EXISTING;
        break;
    }
    const platform::Handle handle = fs::createFile(getPath(), access, share, disposition);
    if (handle == platform::NULL_HANDLE)
    {
        return false;
    }
    // Stored only on success, so a failed open keeps the closed state that close just set.
    mState->handle = handle;
    mState->mode = mode;
    return true;
}

void qelFile::close()
{
    if (mState->handle != platform::NULL_HANDLE)
    {
        platform::closeHandle(mState->handle);
    }
    mState->handle = platform::NULL_HANDLE;
    // Reset even when nothing was open, so getMode reports READ for every closed object.
    mState->mode = READ;
}

qelFile::ACCESS_MODE qelFile::getMode()
{
    return mState->mode;
}

uint32 qelFile::read(uint8* buffer, uint32 count)
{
    if (mState->handle == platform::NULL_HANDLE)
    {
        return 0;
    }
    // A failure after part of the count moved still reports that part: the position moved by it.
    uint32 done = 0;
    fs::readFile(mState->handle, buffer, count, done);
    return done;
}

uint32 qelFile::write(const uint8* buffer, uint32 count)
{
    if (mState->handle == platform::NULL_HANDLE)
    {
        return 0;
    }
    uint32 done = 0;
    fs::writeFile(mState->handle, buffer, count, done);
    return done;
}

bool qelFile::setPosition(uint32 position)
{
    if (mState->handle == platform::NULL_HANDLE)
    {
        return false;
    }
    uint64 reached = 0;
    // A call that succeeds but reports a position other than the one asked for still counts as a
    // failure.
    return fs::setFilePointer(mState->handle, position, fs::MoveMethod::Begin, reached) && reached == position;
}

uint32 qelFile::getPosition()
{
    if (mState->handle == platform::NULL_HANDLE)
    {
        return 0;
    }
    uint64 position = 0;
    if (!fs::setFilePointer(mState->handle, 0, fs::MoveMethod::Current, position))
    {
        return MAX_UINT32;
    }
    // Cut to the low 32 bits: 4294967306 (4 GiB plus 10) comes back as 10.
    return static_cast<uint32>(position);
}
} // namespace QELLIB
