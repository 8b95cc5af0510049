/*
 * Wraps a platform mutex handle: a constructor creates the mutex, or opens it when the name
 * already exists, then hold() takes the handle's mutex object once and keeps it in mHeld for the
 * object's life. reserve() and release() work only through mHeld, so a mutex whose handle could
 * not be made leaves both doing nothing. The destructor releases once, then lets go of mHeld and
 * closes the handle, in that order.
 */
#include "qelMutex.h"

#include "qelPlatform.h"
#include "qelPlatformSync.h"
#include "qelPlatformThread.h"

#include <cerrno>

namespace QELLIB
{
namespace
{
const char* const kCreateFailed = "CreateMutex() call failed. Unable to create a new mutex";
const char* const kCreateOrOpenFailed = "CreateMutex() call failed. Unable to create or open the mutex";
const char* const kNotSupported = "Not supported";
} // namespace

// Creation failure is not thrown here: a null handle makes hold() skip, and mHeld stays null.
qelMutex::qelMutex() : mHandle(platform::sync::createMutex(nullptr)), mHeld(nullptr)
{
    hold();
}

qelMutex::qelMutex(const char* name) : mHandle(platform::NULL_HANDLE), mHeld(nullptr)
{
    mHandle = platform::sync::createMutex(name);
    if (mHandle == platform::NULL_HANDLE)
    {
        // EEXIST is ERROR_ALREADY_EXISTS: the name is there but no handle came back, so open it.
        if (platform::getLastError() != EEXIST)
        {
            // Only EEXIST leads on to openMutex; any other error throws before a second attempt.
            throw kCreateFailed;
        }
        mHandle = platform::sync::openMutex(name);
        if (mHandle == platform::NULL_HANDLE)
        {
            throw kCreateOrOpenFailed;
        }
    }
    hold();
}

qelMutex::qelMutex(const qelMutex&) : mHandle(platform::NULL_HANDLE), mHeld(nullptr)
{
    throw kNotSupported;
}

qelMutex::~qelMutex()
{
    // Lives until the destructor returns, covering release, unhold and close.
    platform::thread::ForcedEndHeldOff heldOff;
    // Release comes before unholdMutex, because mHeld must still point at the object while it is
    // released.
    release();
    if (mHandle != platform::NULL_HANDLE)
    {
        if (mHeld != nullptr)
        {
            platform::sync::unholdMutex(mHandle);
            mHeld = nullptr;
        }
        platform::closeHandle(mHandle);
        mHandle = platform::NULL_HANDLE;
    }
}

void qelMutex::hold()
{
    if (mHandle != platform::NULL_HANDLE)
    {
        // holdMutex may overwrite the last error, so it is restored afterwards; a caller of the
        // constructor can then still read the creation's result, such as EEXIST for an existing
        // name.
        const uint32 error = platform::getLastError(); // the creation's result stays readable
        mHeld = platform::sync::holdMutex(mHandle);
        platform::setLastError(error);
    }
}

void qelMutex::reserve()
{
    if (mHeld != nullptr)
    {
        // Blocks until the mutex is obtained, and its result is dropped.
        platform::sync::waitForHeldMutex(static_cast<platform::sync::MutexObject*>(mHeld), platform::sync::INFINITE);
    }
}

void qelMutex::release()
{
    if (mHeld != nullptr)
    {
        platform::sync::releaseHeldMutex(static_cast<platform::sync::MutexObject*>(mHeld));
    }
}

bool qelMutex::exist(const char* name)
{
    // The handle is closed at once, so the check keeps no mutex alive.
    platform::Handle handle = platform::sync::openMutex(name);
    if (handle == platform::NULL_HANDLE)
    {
        return false;
    }
    platform::closeHandle(handle);
    return true;
}
} // namespace QELLIB
