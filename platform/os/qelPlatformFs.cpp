#include "qelPlatformFs.h"

#include "internal/qelPlatformShareRegistry.h"
#include "qelPlatform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace fs
{
namespace
{
constexpr char CTRL_Z = 0x1A;

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

struct OpenMode
{
    char kind = 0; // 'r', 'w' or 'a'
    bool plus = false;
    bool binary = false;
    bool text = false;
    bool exclusive = false;
};

bool parseMode(const char* mode, OpenMode& parsed)
{
    if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a'))
    {
        return false;
    }
    parsed.kind = mode[0];
    for (const char* c = mode + 1; *c != '\0'; ++c)
    {
        bool* flag = nullptr;
        switch (*c)
        {
        case '+':
            flag = &parsed.plus;
            break;
        case 'b':
            flag = &parsed.binary;
            break;
        case 't':
            flag = &parsed.text;
            break;
        case 'x':
            flag = &parsed.exclusive;
            break;
        default:
            return false;
        }
        if (*flag)
        {
            return false;
        }
        *flag = true;
    }
    if (parsed.binary && parsed.text)
    {
        return false;
    }
    if (parsed.exclusive && parsed.kind != 'w')
    {
        return false;
    }
    return true;
}

} // namespace

bool toNativePath(const char* libraryPath, std::string& nativePath)
{
    nativePath.clear();
    if (libraryPath == nullptr)
    {
        setLastError(EINVAL);
        return false;
    }
    const char* rest = libraryPath;
    if (isAsciiLetter(rest[0]) && rest[1] == ':')
    {
        if (rest[0] != 'C' && rest[0] != 'c')
        {
            setLastError(ENOENT);
            return false;
        }
        rest += 2;
        if (*rest == '\0')
        {
            nativePath = "/";
            return true;
        }
        // "C:\x" keeps its leading separator and is absolute; "C:x" stays relative.
    }
    else if (isSeparator(rest[0]) && isSeparator(rest[1]) && (rest[0] == '\\' || rest[1] == '\\'))
    {
        setLastError(ENOENT); // UNC, device and long-path forms name no Linux file
        return false;
    }
    nativePath.assign(rest);
    std::replace(nativePath.begin(), nativePath.end(), '\\', '/');
    return true;
}

std::string toLibraryPath(const std::string& nativePath)
{
    std::string libraryPath;
    if (!nativePath.empty() && nativePath[0] == '/')
    {
        libraryPath = "C:";
    }
    libraryPath += nativePath;
    std::replace(libraryPath.begin(), libraryPath.end(), '/', '\\');
    return libraryPath;
}

std::unique_ptr<StdFile> StdFile::open(const char* libraryPath, const char* mode)
{
    OpenMode parsed;
    if (!parseMode(mode, parsed))
    {
        setLastError(EINVAL);
        return nullptr;
    }
    std::string nativePath;
    if (!toNativePath(libraryPath, nativePath))
    {
        return nullptr;
    }
    const bool reads = parsed.kind == 'r' || parsed.plus;
    const bool writes = parsed.kind != 'r' || parsed.plus;
    int flags = O_CLOEXEC | O_NOCTTY | (parsed.plus ? O_RDWR : (writes ? O_WRONLY : O_RDONLY));
    if (parsed.kind == 'a')
    {
        flags |= O_APPEND;
    }
    internal::CreateMode create = parsed.exclusive ? internal::CreateMode::New
                                  : parsed.kind == 'r' ? internal::CreateMode::Never
                                                       : internal::CreateMode::IfMissing;
    // As the Windows runtime: the access of the mode, sharing reading and writing. Nothing is
    // truncated before the checks (folder, read-only, share): "w" must not empty a refused file.
    internal::SharedOpen opened;
    if (!internal::openShared(nativePath, flags, create, (reads ? internal::SHARE_READ : 0) |
                                                             (writes ? internal::SHARE_WRITE : 0),
                              internal::SHARE_READ | internal::SHARE_WRITE, opened))
    {
        return nullptr;
    }
    const struct stat& info = opened.info;
    const int descriptor = opened.descriptor;
    bool regular = S_ISREG(info.st_mode);
    if (parsed.kind == 'w' && regular && info.st_size > 0 && ftruncate(descriptor, 0) != 0)
    {
        setLastError(static_cast<uint32>(errno));
        return nullptr; // opened closes and leaves the registry
    }
    bool text = !parsed.binary;
    if (parsed.kind == 'a' && parsed.plus && text && regular && info.st_size > 0)
    {
        // The runtime drops an end-of-file mark so that appended text can be read back.
        char last = 0;
        if (pread(descriptor, &last, 1, info.st_size - 1) == 1 && last == CTRL_Z &&
            ftruncate(descriptor, info.st_size - 1) != 0)
        {
            setLastError(static_cast<uint32>(errno));
            return nullptr;
        }
    }
    std::unique_ptr<StdFile> file(new StdFile(descriptor, reads, writes, text, std::move(opened.token)));
    opened.takeDescriptor();
    return file;
}
StdFile::StdFile(int descriptor, bool canRead, bool canWrite, bool text, internal::ShareToken&& share)
    : mDescriptor(descriptor), mShare(new internal::ShareToken(std::move(share))), mCanRead(canRead),
      mCanWrite(canWrite), mText(text)
{
}

StdFile::~StdFile()
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mDescriptor >= 0)
    {
        uint32 lastError = getLastError();
        closeLocked();
        setLastError(lastError);
    }
}

void StdFile::fail(int error)
{
    mError = true;
    setLastError(static_cast<uint32>(error));
}

bool StdFile::beginRead()
{
    if (mDescriptor < 0 || !mCanRead)
    {
        fail(EBADF);
        return false;
    }
    if (mState == State::Writing)
    {
        if (!flushLocked())
        {
            return false;
        }
        mPos = 0;
        mEnd = 0;
    }
    mState = State::Reading;
    return true;
}

bool StdFile::beginWrite()
{
    if (mDescriptor < 0 || !mCanWrite)
    {
        fail(EBADF);
        return false;
    }
    if (mState == State::Reading && !dropReadBuffer())
    {
        return false;
    }
    mState = State::Writing;
    return true;
}

// Puts the descriptor back where the reader stands, so a following write lands there.
bool StdFile::dropReadBuffer()
{
    if (mEnd > mPos || mPushedBack != END_OF_FILE)
    {
        sint64 position = tellLocked();
        if (position < 0)
        {
            mError = true; // tellLocked set the last error
            return false;
        }
        if (lseek(mDescriptor, position, SEEK_SET) < 0)
        {
            fail(errno);
            return false;
        }
    }
    mPos = 0;
    mEnd = 0;
    mPushedBack = END_OF_FILE;
    mState = State::Idle;
    return true;
}

// Keeps the unconsumed bytes at the front and reads more behind them: 1 when bytes came, 0 at the
// end of the file, -1 on an error.
sint32 StdFile::fillBuffer()
{
    size_t kept = mEnd - mPos;
    if (kept > 0 && mPos > 0)
    {
        std::memmove(mBuffer, mBuffer + mPos, kept);
    }
    mPos = 0;
    mEnd = kept;
    ssize_t got;
    do
    {
        got = ::read(mDescriptor, mBuffer + kept, BUFFER_SIZE - kept);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
    {
        fail(errno);
        return -1;
    }
    mEnd += static_cast<size_t>(got);
    return got > 0 ? 1 : 0;
}

size_t StdFile::readLocked(void* buffer, size_t count)
{
    if (count == 0)
    {
        return 0;
    }
    if (buffer == nullptr)
    {
        fail(EINVAL);
        return 0;
    }
    if (!beginRead())
    {
        return 0;
    }
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    if (mPushedBack != END_OF_FILE)
    {
        out[done++] = static_cast<char>(mPushedBack);
        mPushedBack = END_OF_FILE;
    }
    while (done < count)
    {
        if (mPos == mEnd)
        {
            if (!mText && count - done >= BUFFER_SIZE)
            {
                ssize_t got;
                do
                {
                    got = ::read(mDescriptor, out + done, count - done);
                } while (got < 0 && errno == EINTR);
                if (got < 0)
                {
                    fail(errno);
                    break;
                }
                if (got == 0)
                {
                    mEof = true;
                    break;
                }
                done += static_cast<size_t>(got);
                continue;
            }
            sint32 filled = fillBuffer();
            if (filled <= 0)
            {
                mEof = filled == 0;
                break;
            }
        }
        if (!mText)
        {
            size_t take = std::min(count - done, mEnd - mPos);
            std::memcpy(out + done, mBuffer + mPos, take);
            mPos += take;
            done += take;
            continue;
        }
        char c = mBuffer[mPos];
        if (c == CTRL_Z)
        {
            // Left unconsumed: every later read ends here too, until a seek moves the position.
            mEof = true;
            break;
        }
        if (c == '\r')
        {
            if (mPos + 1 == mEnd && fillBuffer() < 0)
            {
                break;
            }
            // mBuffer[mPos] is still the CR; a byte after it exists unless the file ends here.
            if (mPos + 1 < mEnd && mBuffer[mPos + 1] == '\n')
            {
                ++mPos;
                c = '\n';
            }
        }
        ++mPos;
        out[done++] = c;
    }
    return done;
}

sint32 StdFile::readByteLocked()
{
    // Fast path for the plain byte; everything else goes the long way.
    if (mState == State::Reading && mPushedBack == END_OF_FILE && mPos < mEnd)
    {
        char c = mBuffer[mPos];
        if (!mText || (c != '\r' && c != CTRL_Z))
        {
            ++mPos;
            return static_cast<uint8>(c);
        }
    }
    char c;
    return readLocked(&c, 1) == 1 ? static_cast<uint8>(c) : END_OF_FILE;
}

size_t StdFile::writeAll(const char* data, size_t size)
{
    size_t written = 0;
    while (written < size)
    {
        ssize_t result = ::write(mDescriptor, data + written, size - written);
        if (result < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            fail(errno);
            break;
        }
        if (result == 0)
        {
            fail(ENOSPC); // nothing moved and no reason given: do not spin
            break;
        }
        written += static_cast<size_t>(result);
    }
    return written;
}

bool StdFile::flushLocked()
{
    if (mState != State::Writing || mEnd == 0)
    {
        return true;
    }
    size_t size = mEnd;
    mEnd = 0; // what failed to go out is lost, as with the C runtime
    return writeAll(mBuffer, size) == size;
}

size_t StdFile::writeLocked(const void* buffer, size_t count)
{
    if (count == 0)
    {
        return 0;
    }
    if (buffer == nullptr)
    {
        fail(EINVAL);
        return 0;
    }
    if (!beginWrite())
    {
        return 0;
    }
    const char* in = static_cast<const char*>(buffer);
    if (!mText)
    {
        if (mEnd + count > BUFFER_SIZE && !flushLocked())
        {
            return 0;
        }
        if (count >= BUFFER_SIZE)
        {
            return writeAll(in, count);
        }
        std::memcpy(mBuffer + mEnd, in, count);
        mEnd += count;
        return count;
    }
    // Bytes of this call known to be in the file: a failed flush loses the rest.
    size_t confirmed = 0;
    for (size_t done = 0; done < count; ++done)
    {
        if (BUFFER_SIZE - mEnd < 2)
        {
            if (!flushLocked())
            {
                return confirmed;
            }
            confirmed = done;
        }
        if (in[done] == '\n')
        {
            mBuffer[mEnd++] = '\r';
        }
        mBuffer[mEnd++] = in[done];
    }
    return count;
}

sint64 StdFile::tellLocked()
{
    if (mDescriptor < 0)
    {
        setLastError(EBADF);
        return -1;
    }
    // Flushing first also gives the right answer in append mode, where the write moves to the end.
    if (!flushLocked())
    {
        return -1;
    }
    off_t position = lseek(mDescriptor, 0, SEEK_CUR);
    if (position < 0)
    {
        setLastError(static_cast<uint32>(errno));
        return -1;
    }
    if (mState == State::Reading)
    {
        position -= static_cast<off_t>(mEnd - mPos);
    }
    if (mPushedBack != END_OF_FILE && position > 0)
    {
        --position;
    }
    return position;
}

bool StdFile::closeLocked()
{
    if (mDescriptor < 0)
    {
        setLastError(EBADF);
        return false;
    }
    bool ok = flushLocked();
    uint32 flushError = getLastError();
    mShare->release(); // before the close, so the file cannot be freed while still entered
    if (::close(mDescriptor) != 0)
    {
        setLastError(static_cast<uint32>(errno));
        ok = false;
    }
    else if (!ok)
    {
        setLastError(flushError);
    }
    mDescriptor = -1;
    mState = State::Idle;
    mPos = 0;
    mEnd = 0;
    mPushedBack = END_OF_FILE;
    return ok;
}

size_t StdFile::read(void* buffer, size_t count)
{
    std::lock_guard<std::mutex> guard(mLock);
    return readLocked(buffer, count);
}

size_t StdFile::write(const void* buffer, size_t count)
{
    std::lock_guard<std::mutex> guard(mLock);
    return writeLocked(buffer, count);
}

sint32 StdFile::readByte()
{
    std::lock_guard<std::mutex> guard(mLock);
    return readByteLocked();
}

sint32 StdFile::unreadByte(sint32 byte)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (byte == END_OF_FILE || mPushedBack != END_OF_FILE || !beginRead())
    {
        return END_OF_FILE;
    }
    mPushedBack = static_cast<uint8>(byte);
    mEof = false;
    return mPushedBack;
}

char* StdFile::readLine(char* buffer, sint32 size)
{
    if (buffer == nullptr || size <= 0)
    {
        setLastError(EINVAL);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(mLock);
    bool errorBefore = mError;
    mError = false;
    sint32 stored = 0;
    while (stored < size - 1)
    {
        if (mState == State::Reading && mPushedBack == END_OF_FILE && mPos < mEnd)
        {
            // Plain bytes go straight from the buffer, up to the first one that needs a closer look.
            const char* start = mBuffer + mPos;
            const size_t available = std::min(mEnd - mPos, static_cast<size_t>(size - 1 - stored));
            size_t span = 0;
            while (span < available && start[span] != '\n' &&
                   (!mText || (start[span] != '\r' && start[span] != CTRL_Z)))
            {
                ++span;
            }
            std::memcpy(buffer + stored, start, span);
            stored += static_cast<sint32>(span);
            mPos += span;
            if (span < available && start[span] == '\n')
            {
                buffer[stored++] = '\n';
                ++mPos;
                break;
            }
            if (span > 0)
            {
                continue;
            }
        }
        sint32 c = readByteLocked();
        if (c == END_OF_FILE)
        {
            break;
        }
        buffer[stored++] = static_cast<char>(c);
        if (c == '\n')
        {
            break;
        }
    }
    bool failed = mError;
    mError = mError || errorBefore;
    if (failed || (stored == 0 && size > 1))
    {
        return nullptr;
    }
    buffer[stored] = '\0';
    return buffer;
}

bool StdFile::writeText(const char* text)
{
    if (text == nullptr)
    {
        setLastError(EINVAL);
        return false;
    }
    std::lock_guard<std::mutex> guard(mLock);
    size_t length = std::strlen(text);
    if (length == 0)
    {
        if (mDescriptor < 0 || !mCanWrite)
        {
            fail(EBADF);
            return false;
        }
        return true;
    }
    return writeLocked(text, length) == length;
}

sint32 StdFile::print(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    sint32 result = printList(format, arguments);
    va_end(arguments);
    return result;
}

sint32 StdFile::printList(const char* format, va_list arguments)
{
    if (format == nullptr)
    {
        setLastError(EINVAL);
        return -1;
    }
    char small[512];
    va_list again;
    va_copy(again, arguments);
    int length = vsnprintf(small, sizeof(small), format, arguments);
    const char* text = small;
    std::vector<char> large;
    if (length >= static_cast<int>(sizeof(small)))
    {
        large.resize(static_cast<size_t>(length) + 1);
        vsnprintf(large.data(), large.size(), format, again);
        text = large.data();
    }
    va_end(again);
    if (length < 0)
    {
        setLastError(EINVAL);
        return -1;
    }
    std::lock_guard<std::mutex> guard(mLock);
    if (length == 0)
    {
        if (mDescriptor < 0 || !mCanWrite)
        {
            fail(EBADF);
            return -1;
        }
        return 0;
    }
    return writeLocked(text, static_cast<size_t>(length)) == static_cast<size_t>(length) ? length : -1;
}

bool StdFile::seek(sint64 offset, SeekOrigin origin)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mDescriptor < 0)
    {
        setLastError(EBADF);
        return false;
    }
    int whence = SEEK_SET;
    sint64 target = offset;
    switch (origin)
    {
    case SeekOrigin::Begin:
        break;
    case SeekOrigin::Current:
    {
        sint64 here = tellLocked();
        if (here < 0)
        {
            return false;
        }
        if (offset > 0 && here > MAX_SINT64 - offset)
        {
            setLastError(EINVAL);
            return false;
        }
        target = here + offset;
        break;
    }
    case SeekOrigin::End:
        whence = SEEK_END;
        break;
    default:
        setLastError(EINVAL);
        return false;
    }
    if (!flushLocked())
    {
        return false;
    }
    if (lseek(mDescriptor, target, whence) < 0)
    {
        setLastError(static_cast<uint32>(errno));
        return false;
    }
    mState = State::Idle;
    mPos = 0;
    mEnd = 0;
    mPushedBack = END_OF_FILE;
    mEof = false;
    return true;
}

sint64 StdFile::tell()
{
    std::lock_guard<std::mutex> guard(mLock);
    return tellLocked();
}

sint64 StdFile::getSize()
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mDescriptor < 0)
    {
        setLastError(EBADF);
        return -1;
    }
    if (!flushLocked())
    {
        return -1;
    }
    struct stat info;
    if (fstat(mDescriptor, &info) != 0)
    {
        setLastError(static_cast<uint32>(errno));
        return -1;
    }
    return info.st_size;
}

bool StdFile::eof() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mEof;
}

bool StdFile::error() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mError;
}

void StdFile::clearError()
{
    std::lock_guard<std::mutex> guard(mLock);
    mEof = false;
    mError = false;
}

bool StdFile::flush()
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mDescriptor < 0)
    {
        setLastError(EBADF);
        return false;
    }
    return flushLocked();
}

bool StdFile::sync()
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mDescriptor < 0)
    {
        setLastError(EBADF);
        return false;
    }
    if (!flushLocked())
    {
        return false;
    }
    int result;
    do
    {
        result = fsync(mDescriptor);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
    {
        setLastError(static_cast<uint32>(errno)); // the stream itself has not failed
        return false;
    }
    return true;
}

bool StdFile::getIdentity(uint64& device, uint64& inode)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mDescriptor < 0)
    {
        setLastError(EBADF);
        return false;
    }
    struct stat info;
    if (fstat(mDescriptor, &info) != 0)
    {
        setLastError(static_cast<uint32>(errno));
        return false;
    }
    device = static_cast<uint64>(info.st_dev);
    inode = static_cast<uint64>(info.st_ino);
    return true;
}

bool StdFile::close()
{
    std::lock_guard<std::mutex> guard(mLock);
    return closeLocked();
}
} // namespace fs
} // namespace platform
} // namespace QELLIB
