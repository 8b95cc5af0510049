#include "qelPlatformFs.h"

#include "qelPlatform.h"
#include "qelPlatformThread.h"
#include "internal/qelPlatformErrors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace QELLIB
{
namespace platform
{
namespace fs
{
namespace
{
// The cookie callbacks are the stand-in's callers: its public calls have set the last error,
// which C callers of the FILE see as errno.
void passErrorToErrno()
{
    const uint32 error = getLastError();
    errno = error != 0 ? static_cast<int>(error) : EIO;
}

ssize_t readCookie(void* cookie, char* buffer, size_t size)
{
    StdFile* file = static_cast<StdFile*>(cookie);
    const size_t done = file->read(buffer, size);
    if (done == 0 && file->error())
    {
        passErrorToErrno();
        return -1;
    }
    return static_cast<ssize_t>(done);
}

// The FILE buffers already: what it hands over goes on to the file at once, so that fflush and
// ferror tell whether the bytes landed.
ssize_t writeCookie(void* cookie, const char* buffer, size_t size)
{
    StdFile* file = static_cast<StdFile*>(cookie);
    const size_t done = file->write(buffer, size);
    if (done < size || !file->flush())
    {
        // Nothing of what is still buffered is known to have landed.
        passErrorToErrno();
        return -1;
    }
    return static_cast<ssize_t>(done);
}

int seekCookie(void* cookie, off64_t* offset, int whence)
{
    StdFile* file = static_cast<StdFile*>(cookie);
    StdFile::SeekOrigin origin;
    switch (whence)
    {
    case SEEK_SET:
        origin = StdFile::SeekOrigin::Begin;
        break;
    case SEEK_CUR:
        origin = StdFile::SeekOrigin::Current;
        break;
    case SEEK_END:
        origin = StdFile::SeekOrigin::End;
        break;
    default:
        errno = EINVAL;
        return -1;
    }
    if (!file->seek(*offset, origin))
    {
        passErrorToErrno();
        return -1;
    }
    const sint64 position = file->tell();
    if (position < 0)
    {
        passErrorToErrno();
        return -1;
    }
    *offset = position;
    return 0;
}

int closeCookie(void* cookie)
{
    // fclose frees the FILE whatever this answers: cut short, the file would be left behind.
    thread::ForcedEndHeldOff heldOff;
    // A write that failed before leaves the file short: the close says so too.
    StdFile* file = static_cast<StdFile*>(cookie);
    const bool failedBefore = file->error();
    const bool closed = file->close() && !failedBefore;
    if (!closed)
    {
        passErrorToErrno();
    }
    delete file;
    return closed ? 0 : -1;
}
} // namespace

std::FILE* openCFile(const char* libraryPath, const char* mode)
{
    if (mode == nullptr || std::strchr(mode, 'b') == nullptr)
    {
        internal::succeedOrSetLastError(EINVAL);
        return nullptr;
    }
    std::unique_ptr<StdFile> file = StdFile::open(libraryPath, mode);
    if (!file)
    {
        return nullptr;
    }
    // The FILE's own flags come from the mode's letter and '+'; the stand-in has checked the rest.
    char cookieMode[3] = {mode[0], '\0', '\0'};
    if (std::strchr(mode, '+') != nullptr)
    {
        cookieMode[1] = '+';
    }
    const cookie_io_functions_t functions = {readCookie, writeCookie, seekCookie, closeCookie};
    std::FILE* stream = fopencookie(file.get(), cookieMode, functions);
    if (stream == nullptr)
    {
        internal::succeedOrSetLastError(errno != 0 ? errno : ENOMEM);
        return nullptr;
    }
    file.release();
    return stream;
}
} // namespace fs
} // namespace platform
} // namespace QELLIB
