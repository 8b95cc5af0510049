/*
 * Guards the process environment with one process-wide mutex. The exported get, set, unset and
 * list hold it around every getenv, setenv, unsetenv and walk of environ. Code elsewhere in the
 * layer reaches the same mutex through environmentLock or readEnvironment. Names are checked
 * before any lock is taken, and values leave only as copies.
 */
#include "qelPlatformEnv.h"

#include "internal/qelPlatformEnvLock.h"
#include "internal/qelPlatformErrors.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace QELLIB
{
namespace platform
{
namespace internal
{
namespace
{
// Constant-initialised and never destroyed in effect: usable from any static constructor or
// destructor.
std::mutex gEnvironmentLock;
} // namespace

// Hands out the mutex readEnvironment locks. It is a plain std::mutex, not recursive, so a holder
// must not call readEnvironment or the env functions.
std::mutex& environmentLock()
{
    return gEnvironmentLock;
}

// Neither checks the name nor sets the last error; an unset variable gives false with value
// cleared.
bool readEnvironment(const char* name, std::string& value)
{
    std::lock_guard<std::mutex> guard(gEnvironmentLock);
    const char* found = std::getenv(name);
    if (found == nullptr)
    {
        value.clear();
        return false;
    }
    value.assign(found);
    return true;
}
} // namespace internal

namespace env
{
namespace
{
bool validName(const char* name)
{
    return name != nullptr && name[0] != '\0' && std::strchr(name, '=') == nullptr;
}
} // namespace

bool get(const char* name, std::string& value)
{
    if (!validName(name))
    {
        value.clear();
        return internal::succeedOrSetLastError(EINVAL);
    }
    // A missing variable returns false and leaves the previous last error as it was.
    return internal::readEnvironment(name, value);
}

bool set(const char* name, const char* value)
{
    if (!validName(name))
    {
        return internal::succeedOrSetLastError(EINVAL);
    }
    int error = 0;
    {
        std::lock_guard<std::mutex> guard(internal::environmentLock());
        // errno is read inside the lock, right after setenv. The last error is set only after the
        // lock is released.
        if (::setenv(name, value != nullptr ? value : "", 1) != 0)
        {
            error = errno;
        }
    }
    return internal::succeedOrSetLastError(error);
}

bool unset(const char* name)
{
    if (!validName(name))
    {
        return internal::succeedOrSetLastError(EINVAL);
    }
    int error = 0;
    {
        std::lock_guard<std::mutex> guard(internal::environmentLock());
        if (::unsetenv(name) != 0)
        {
            error = errno;
        }
    }
    return internal::succeedOrSetLastError(error);
}

std::vector<std::string> list()
{
    std::vector<std::string> entries;
    std::lock_guard<std::mutex> guard(internal::environmentLock());
    // environ is checked for null before walking; list never sets the last error.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    {
        entries.emplace_back(*entry);
    }
    return entries;
}
} // namespace env
} // namespace platform
} // namespace QELLIB
