#include "qelMutex.h"

#include "qelPlatform.h"
#include "qelPlatformSync.h"

#include <cerrno>

namespace QELLIB
{
namespace
{
const char* const kCreateFailed = "CreateMutex() call failed. Unable to create a new mutex";
const char* const kCreateOrOpenFailed = "CreateMutex() call failed. Unable to create or open the mutex";
const char* const kNotSupported = "Not supported";
} // namespace

qelMutex::qelMutex() : mHandle(platform::sync::createMutex(nullptr))
{
}

qelMutex::qelMutex(const char* name) : mHandle(platform::NULL_HANDLE)
{
    mHandle = platform::sync::createMutex(name);
    if (mHandle == platform::NULL_HANDLE)
    {
        // EEXIST is ERROR_ALREADY_EXISTS: the name is there but no handle came back, so open it.
        if (platform::getLastError() != EEXIST)
        {
            throw kCreateFailed;
        }
        mHandle = platform::sync::openMutex(name);
        if (mHandle == platform::NULL_HANDLE)
        {
            throw kCreateOrOpenFailed;
        }
    }
}

qelMutex::qelMutex(const qelMutex&) : mHandle(platform::NULL_HANDLE)
{
    throw kNotSupported;
}

qelMutex::~qelMutex()
{
    release();
    if (mHandle != platform::NULL_HANDLE)
    {
        platform::closeHandle(mHandle);
        mHandle = platform::NULL_HANDLE;
    }
}

void qelMutex::reserve()
{
    if (mHandle != platform::NULL_HANDLE)
    {
        platform::sync::waitForMutex(mHandle, platform::sync::INFINITE);
    }
}

void qelMutex::release()
{
    if (mHandle != platform::NULL_HANDLE)
    {
        platform::sync::releaseMutex(mHandle);
    }
}

bool qelMutex::exist(const char* name)
{
    platform::Handle handle = platform::sync::openMutex(name);
    if (handle == platform::NULL_HANDLE)
    {
        return false;
    }
    platform::closeHandle(handle);
    return true;
}
} // namespace QELLIB
