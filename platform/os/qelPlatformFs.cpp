/*
 * Translates library paths, which use a drive letter and backslashes, to native paths and back,
 * and implements StdFile, a buffered stream over a descriptor that behaves like the Windows C
 * runtime: text mode writes each LF as CR LF, reads CR LF back as LF and stops at a Ctrl-Z.
 * Opening parses the mode, translates the path, opens through the share registry, then truncates
 * or strips a trailing end-of-file mark. One buffer serves reading and writing; mState says which,
 * and switching flushes output or drops read-ahead. Most public methods take the file's Lock, call
 * a Locked helper that returns an errno value, and turn a nonzero one into the last error. The
 * standard stream wrappers route reads, writes and flushes through the runtime's FILE streams
 * instead of the buffer.
 */
#include "qelPlatformFs.h"

#include "qelPlatform.h"
#include "qelPlatformThread.h"
#include "internal/qelAscii.h"
#include "internal/qelPlatformErrors.h"
#include "internal/qelPlatformPaths.h"
#include "internal/qelPlatformRetry.h"
#include "internal/qelPlatformShareRegistry.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif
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
// The text-mode end-of-file mark: text reads stop at it, and opening with "a+" in text mode strips
// one from the file's end.
constexpr char CTRL_Z = 0x1A;

// Library paths may use either slash, so both count when a path's form is checked.
bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// An fopen-style mode string after parsing; parseMode sets each flag at most once.
struct OpenMode
{
    char kind = 0; // 'r', 'w' or 'a'
    bool plus = false;
    bool binary = false;
    bool text = false;
    bool exclusive = false;
};

// Accepts r, w or a, then any of +, b, t and x, each at most once: "rb+" and "wx" pass, while
// "rbb", "wbt", "ax" and "" fail. On false the caller sets EINVAL, and parsed may be partly
// filled.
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
        // A repeated letter such as the second b in "rbb" makes the whole mode invalid.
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
    // x (create, never open an existing file) only combines with w.
    if (parsed.exclusive && parsed.kind != 'w')
    {
        return false;
    }
    return true;
}

} // namespace
} // namespace fs

namespace internal
{
// Returns an errno value instead of setting the last error, so each caller decides how to report
// it. Examples: "C:\\tmp\\a" gives "/tmp/a", "c:" gives "/", "D:\\x" gives ENOENT, "dir\\f" gives
// "dir/f", and "\\\\host\\share" gives ENOENT.
int translatePath(const char* libraryPath, std::string& nativePath)
{
    // Cleared first so that every failing return leaves the output empty.
    nativePath.clear();
    if (libraryPath == nullptr)
    {
        return EINVAL;
    }
    const char* rest = libraryPath;
    // Reading rest[1] is safe: a letter in rest[0] means the string goes on at least to its
    // terminator.
    if (ascii::isLetter(rest[0]) && rest[1] == ':')
    {
        if (rest[0] != 'C' && rest[0] != 'c')
        {
            return ENOENT;
        }
        rest += 2;
        if (*rest == '\0')
        {
            nativePath = "/";
            return 0;
        }
        // "C:\x" keeps its leading separator and is absolute; "C:x" stays relative.
    }
    else if (fs::isSeparator(rest[0]) && fs::isSeparator(rest[1]) && (rest[0] == '\\' || rest[1] == '\\'))
    {
        return ENOENT; // UNC, device and long-path forms name no Linux file
    }
    // Whatever follows the drive keeps its leading separator, and every backslash becomes a slash:
    // "C:\\a\\b" turns into "/a/b".
    nativePath.assign(rest);
    std::replace(nativePath.begin(), nativePath.end(), '\\', '/');
    return 0;
}
} // namespace internal

namespace fs
{
// Same translation as translatePath, reported as false with the last error set.
bool toNativePath(const char* libraryPath, std::string& nativePath)
{
    return internal::succeedOrSetLastError(internal::translatePath(libraryPath, nativePath));
}

// The reverse translation cannot fail: "/tmp/a" becomes "C:\\tmp\\a", the relative "x/y" becomes
// "x\\y", and an empty path stays empty.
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
    return open(libraryPath, mode, false);
}

// The mode is checked before the path, so a bad mode reports EINVAL whatever the path. ownerOnly
// asks for 0600 instead of 0666, which matters only when the file is created.
std::unique_ptr<StdFile> StdFile::open(const char* libraryPath, const char* mode, bool ownerOnly)
{
    OpenMode parsed;
    if (!parseMode(mode, parsed))
    {
        setLastError(EINVAL);
        return nullptr;
    }
    std::string nativePath;
    if (!internal::succeedOrSetLastError(internal::translatePath(libraryPath, nativePath)))
    {
        return nullptr;
    }
    return openNative(AT_FDCWD, nativePath, mode, 0, ownerOnly ? 0600 : 0666);
}

// name is a native name relative to the open folder descriptor and is not translated; without
// followLink, O_NOFOLLOW makes a symbolic link as the last component fail to open.
std::unique_ptr<StdFile> StdFile::openAt(int folder, const char* name, const char* mode, bool followLink)
{
    // O_NONBLOCK: a pipe in a tree must not hold the walk; it changes nothing for files.
    return openNative(folder, name, mode, O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
}

// Maps the mode to open flags: "r" gives O_RDONLY and never creates, "w" gives O_WRONLY and
// creates if missing, "a+" gives O_RDWR with O_APPEND, and "wx" creates a new file only.
std::unique_ptr<StdFile> StdFile::openNative(int folder, const std::string& nativePath, const char* mode,
                                             int extraFlags, uint32 permissions)
{
    OpenMode parsed;
    if (!parseMode(mode, parsed))
    {
        setLastError(EINVAL);
        return nullptr;
    }
    // A plus adds the direction the letter lacks, so "r+" both reads and writes.
    const bool reads = parsed.kind == 'r' || parsed.plus;
    const bool writes = parsed.kind != 'r' || parsed.plus;
    int flags = O_CLOEXEC | O_NOCTTY | extraFlags | (parsed.plus ? O_RDWR : (writes ? O_WRONLY : O_RDONLY));
    if (parsed.kind == 'a')
    {
        flags |= O_APPEND;
    }
    internal::CreateMode create = parsed.exclusive     ? internal::CreateMode::New
                                  : parsed.kind == 'r' ? internal::CreateMode::Never
                                                       : internal::CreateMode::IfMissing;
    // As the Windows runtime: the access of the mode, sharing reading and writing. Nothing is
    // truncated before the checks (folder, read-only, share): "w" must not empty a refused file.
    internal::SharedOpen opened;
    // The shared open performs the folder, read-only and share checks; the access requested
    // follows reads and writes, and others may always read and write.
    if (!internal::succeedOrSetLastError(
            internal::openSharedFileAt(folder, nativePath, flags, create,
                                       (reads ? internal::SHARE_READ : 0) | (writes ? internal::SHARE_WRITE : 0),
                                       internal::SHARE_READ | internal::SHARE_WRITE, opened, permissions)))
    {
        return nullptr;
    }
    const struct stat& info = opened.info;
    const int descriptor = opened.descriptor;
    bool regular = S_ISREG(info.st_mode);
    // Only a nonempty regular file is emptied, and only after every check has passed, so a pipe or
    // device opened with "w" stays untouched.
    if (parsed.kind == 'w' && regular && info.st_size > 0 && ftruncate(descriptor, 0) != 0)
    {
        setLastError(static_cast<uint32>(errno));
        return nullptr; // opened closes and leaves the registry
    }
    bool text = !parsed.binary;
    // Only text "a+" needs this: pread looks at the last byte without moving the offset, and just
    // a failing ftruncate aborts the open.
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
    // The StdFile takes the descriptor and share token before opened gives up its descriptor, so
    // opened keeps ownership until the new object holds it.
    std::unique_ptr<StdFile> file(new StdFile(descriptor, reads, writes, text, std::move(opened.token)));
    opened.takeDescriptor();
    return file;
}

// The thread sanitizer does not see the runtime's stream locks: what they order is told to it.
void StdFile::Lock::lock()
{
    // Without a stream the Lock is a plain mutex. Over a runtime stream it takes that stream's own
    // lock, so the application's stdio calls on the stream and this object's calls exclude each
    // other.
    if (mStream == nullptr)
    {
        mMutex.lock();
        return;
    }
    flockfile(mStream);
#if defined(__SANITIZE_THREAD__)
    // Marked after the lock is taken, and released before funlockfile, so the sanitizer sees
    // everything between as ordered.
    __tsan_acquire(mStream);
#endif
}

void StdFile::Lock::unlock()
{
    if (mStream == nullptr)
    {
        mMutex.unlock();
        return;
    }
#if defined(__SANITIZE_THREAD__)
    __tsan_release(mStream);
#endif
    funlockfile(mStream);
}

// try_lock lets std::lock in copyTo take two files' locks together.
bool StdFile::Lock::try_lock()
{
    if (mStream == nullptr)
    {
        return mMutex.try_lock();
    }
    if (ftrylockfile(mStream) != 0)
    {
        return false;
    }
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(mStream);
#endif
    return true;
}

// The share token moves into a heap object that closeLocked releases before closing the
// descriptor.
StdFile::StdFile(int descriptor, bool canRead, bool canWrite, bool text, internal::ShareToken&& share)
    : mDescriptor(descriptor), mShare(new internal::ShareToken(std::move(share))), mCanRead(canRead),
      mCanWrite(canWrite), mText(text)
{
}

// The wrapper is marked binary because the runtime stream does its own work, and setting mStream
// sends reads, writes, flushes and seeks through stdio; useStream switches the Lock to the
// stream's lock.
StdFile* StdFile::overStream(std::FILE* stream, bool canRead, bool canWrite)
{
    // Outside the share registry: the runtime's streams were never opened through it.
    StdFile* file = new StdFile(fileno(stream), canRead, canWrite, false, internal::ShareToken());
    file->mStream = stream;
    file->mLock.useStream(stream);
    file->mKernelCopy = false; // the C stream buffers: its descriptor's offset does not say where it stands
    return file;
}

StdFile& StdFile::standardInput()
{
    // A function-local static, so the wrapper is made once, on first use, even with several
    // threads; the shown code never deletes it.
    static StdFile* const file = overStream(stdin, true, false);
    return *file;
}

StdFile& StdFile::standardOutput()
{
    static StdFile* const file = overStream(stdout, false, true);
    return *file;
}

StdFile& StdFile::standardError()
{
    static StdFile* const file = overStream(stderr, false, true);
    return *file;
}

StdFile::~StdFile()
{
    // A forced end of this thread cannot act while the descriptor is being closed.
    thread::ForcedEndHeldOff heldOff;
    std::lock_guard<Lock> guard(mLock);
    if (mDescriptor >= 0)
    {
        closeLocked(); // a failure has nobody left to hear it: close() is the way to learn it
    }
}

// Sets the stream's error indicator (ferror) and passes the error on.
int StdFile::markFailed(int error)
{
    // Every failing path passes through here, so error() stays true until clearError.
    mError = true;
    return error;
}

// The C stream's end of file and error flags are cleared after each call: ours say what happened,
// and end of file is not sticky here.
int StdFile::readStream(char* out, size_t count, size_t& done)
{
    // fread may stop short: without the stream's error flag that means end of file, EINTR goes
    // around again, and any other failure returns its errno, or EIO when fread left errno at 0.
    while (done < count)
    {
        // Cleared so that a stale errno from an earlier call is not taken as the cause of this
        // one.
        errno = 0;
        size_t got = fread_unlocked(out + done, 1, count - done, mStream);
        done += got;
        if (done == count)
        {
            break;
        }
        const int error = errno;
        const bool failed = std::ferror(mStream) != 0;
        std::clearerr(mStream);
        if (!failed)
        {
            mEof = true;
            break;
        }
        if (error != EINTR)
        {
            return markFailed(error != 0 ? error : EIO);
        }
    }
    return 0;
}

int StdFile::writeStream(const char* in, size_t count, size_t& written)
{
    // Writing has no end-of-file case: a short write fails unless it was EINTR, and written keeps
    // the bytes the stream did accept.
    while (written < count)
    {
        errno = 0;
        written += fwrite_unlocked(in + written, 1, count - written, mStream);
        if (written == count)
        {
            break;
        }
        const int error = errno;
        std::clearerr(mStream);
        if (error != EINTR)
        {
            return markFailed(error != 0 ? error : EIO);
        }
    }
    return 0;
}

int StdFile::beginRead()
{
    if (mDescriptor < 0 || !mCanRead)
    {
        return markFailed(EBADF);
    }
    // The buffer holds pending output while writing, so that output must go out before the buffer
    // is reused for read-ahead.
    if (mState == State::Writing)
    {
        int error = flushLocked();
        if (error != 0)
        {
            return error;
        }
        mPos = 0;
        mEnd = 0;
    }
    mState = State::Reading;
    return 0;
}

int StdFile::beginWrite()
{
    if (mDescriptor < 0 || !mCanWrite)
    {
        return markFailed(EBADF);
    }
    // Read-ahead moved the descriptor past the reader's position; dropping it seeks back so the
    // write lands where the reader stopped.
    if (mState == State::Reading)
    {
        int error = dropReadBuffer();
        if (error != 0)
        {
            return error;
        }
    }
    mState = State::Writing;
    return 0;
}

// Puts the descriptor back where the reader stands, so a following write lands there.
int StdFile::dropReadBuffer()
{
    // The kernel offset differs from the logical position only while read-ahead or a pushed-back
    // byte exists. Example: reading 10 bytes filled 4096, so the offset is 4096, tellLocked says
    // 10, and lseek goes back to 10.
    if (mEnd > mPos || mPushedBack != END_OF_FILE)
    {
        sint64 position = 0;
        int error = tellLocked(position);
        if (error != 0)
        {
            return markFailed(error);
        }
        if (lseek(mDescriptor, position, SEEK_SET) < 0)
        {
            return markFailed(errno);
        }
    }
    mPos = 0;
    mEnd = 0;
    mPushedBack = END_OF_FILE;
    mState = State::Idle;
    return 0;
}

// Keeps the unconsumed bytes at the front and reads more behind them; ended tells that none came
// because the file ends.
int StdFile::fillBuffer(bool& ended)
{
    // Called with at most one unconsumed byte, a CR at the buffer's end: with mPos 4095 and mEnd
    // 4096 that CR moves to index 0 and the read fills the rest.
    ended = false;
    size_t kept = mEnd - mPos;
    if (kept > 0 && mPos > 0)
    {
        std::memmove(mBuffer, mBuffer + mPos, kept);
    }
    mPos = 0;
    mEnd = kept;
    ssize_t got = internal::retryOnInterrupt(::read, mDescriptor, mBuffer + kept, BUFFER_SIZE - kept);
    if (got < 0)
    {
        return markFailed(errno);
    }
    mEnd += static_cast<size_t>(got);
    ended = got == 0;
    return 0;
}

// A pushed-back byte comes first, then either the runtime stream or the buffer; binary reads copy
// spans, text reads go byte by byte, turning CR LF into LF and stopping at Ctrl-Z.
int StdFile::readLocked(void* buffer, size_t count, size_t& done)
{
    done = 0;
    // A read of zero bytes succeeds before any check, even on a closed file.
    if (count == 0)
    {
        return 0;
    }
    if (buffer == nullptr)
    {
        return markFailed(EINVAL);
    }
    int error = beginRead();
    if (error != 0)
    {
        return error;
    }
    char* out = static_cast<char*>(buffer);
    if (mPushedBack != END_OF_FILE)
    {
        out[done++] = static_cast<char>(mPushedBack);
        mPushedBack = END_OF_FILE;
    }
    if (mStream != nullptr)
    {
        return readStream(out, count, done);
    }
    while (done < count)
    {
        if (mPos == mEnd)
        {
            // Only an empty buffer may be bypassed, so bytes still come in file order; a binary
            // read of at least a buffer's worth goes straight into the caller's memory.
            if (!mText && count - done >= BUFFER_SIZE)
            {
                ssize_t got = internal::retryOnInterrupt(::read, mDescriptor, out + done, count - done);
                if (got < 0)
                {
                    return markFailed(errno);
                }
                if (got == 0)
                {
                    mEof = true;
                    break;
                }
                done += static_cast<size_t>(got);
                continue;
            }
            bool ended;
            error = fillBuffer(ended);
            if (error != 0 || ended)
            {
                // ended true records end of file; a failed fill returns its error with mEof false.
                mEof = ended; // a failed read clears it
                return error;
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
        // A CR at the buffer's end needs the next byte: if the file goes on with "\n..." that byte
        // lands at index 1 and the pair becomes one LF; if the file ends there the CR passes
        // through as it is.
        if (c == '\r')
        {
            if (mPos + 1 == mEnd)
            {
                bool ended;
                error = fillBuffer(ended);
                if (error != 0)
                {
                    return error;
                }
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
    return 0;
}

// Returns a byte from 0 to 255, or END_OF_FILE when none came; in text mode a CR or Ctrl-Z takes
// the full readLocked path.
int StdFile::readByteLocked(sint32& byte)
{
    // Fast path for the plain byte; everything else goes the long way.
    if (mState == State::Reading && mPushedBack == END_OF_FILE && mPos < mEnd)
    {
        char c = mBuffer[mPos];
        if (!mText || (c != '\r' && c != CTRL_Z))
        {
            ++mPos;
            byte = static_cast<uint8>(c);
            return 0;
        }
    }
    char c;
    size_t done = 0;
    int error = readLocked(&c, 1, done);
    byte = done == 1 ? static_cast<uint8>(c) : END_OF_FILE;
    return error;
}

// Loops over short writes; on failure written still counts the bytes the kernel accepted.
int StdFile::writeAll(const char* data, size_t size, size_t& written)
{
    written = 0;
    while (written < size)
    {
        ssize_t result = internal::retryOnInterrupt(::write, mDescriptor, data + written, size - written);
        if (result < 0)
        {
            return markFailed(errno);
        }
        if (result == 0)
        {
            return markFailed(ENOSPC); // nothing moved and no reason given: do not spin
        }
        written += static_cast<size_t>(result);
    }
    return 0;
}

// For a runtime stream the whole stream is flushed, whatever state this object is in.
int StdFile::flushLocked()
{
    if (mStream != nullptr)
    {
        // The application's own printf may have left bytes there too: flush whatever the stream holds.
        while (mCanWrite && std::fflush(mStream) != 0)
        {
            const int error = errno;
            std::clearerr(mStream);
            if (error != EINTR)
            {
                return markFailed(error != 0 ? error : EIO);
            }
        }
        return 0;
    }
    // While reading, the buffer holds read-ahead rather than output, so there is nothing to flush.
    if (mState != State::Writing || mEnd == 0)
    {
        return 0;
    }
    size_t size = mEnd;
    mEnd = 0; // what failed to go out is lost, as with the C runtime
    size_t written = 0;
    return writeAll(mBuffer, size, written);
}

// Binary writes are buffered, with writes of a buffer's size or more sent straight out; text
// writes turn each LF into CR LF, and large ones go through writeTextBlocks.
int StdFile::writeLocked(const void* buffer, size_t count, size_t& written)
{
    written = 0;
    if (count == 0)
    {
        return 0;
    }
    if (buffer == nullptr)
    {
        return markFailed(EINVAL);
    }
    int error = beginWrite();
    if (error != 0)
    {
        return error;
    }
    const char* in = static_cast<const char*>(buffer);
    if (mStream != nullptr)
    {
        return writeStream(in, count, written);
    }
    if (!mText)
    {
        // Example with a 4096-byte buffer: 4000 bytes pending and 200 more do not fit, so the
        // pending bytes go out first and the 200 then start an empty buffer.
        if (mEnd + count > BUFFER_SIZE)
        {
            error = flushLocked();
            if (error != 0)
            {
                return error;
            }
        }
        if (count >= BUFFER_SIZE)
        {
            return writeAll(in, count, written);
        }
        std::memcpy(mBuffer + mEnd, in, count);
        mEnd += count;
        written = count;
        return 0;
    }
    if (count >= BUFFER_SIZE)
    {
        return writeTextBlocks(in, count, written);
    }
    // Bytes of this call known to be in the file: a failed flush loses the rest.
    for (size_t done = 0; done < count; ++done)
    {
        // At least two free bytes must remain so that an LF and the CR added before it always fit
        // together.
        if (BUFFER_SIZE - mEnd < 2)
        {
            error = flushLocked();
            if (error != 0)
            {
                return error;
            }
            // After a successful flush every byte before done is in the file, so written can move
            // up to it.
            written = done;
        }
        if (in[done] == '\n')
        {
            mBuffer[mEnd++] = '\r';
        }
        mBuffer[mEnd++] = in[done];
    }
    written = count;
    return 0;
}

// Flushes first so earlier output stays in front. Each 64 KiB of input becomes at most 128 KiB,
// when every byte is an LF, so the reserved block never grows; written moves only by whole blocks,
// so a failed block counts none of its bytes.
int StdFile::writeTextBlocks(const char* in, size_t count, size_t& written)
{
    // A large write goes out in large translated blocks rather than through the 4 KiB buffer.
    int error = flushLocked();
    if (error != 0)
    {
        return error;
    }
    constexpr size_t BLOCK = 64 * 1024;
    std::vector<char> block;
    block.reserve(2 * BLOCK);
    for (size_t done = 0; done < count;)
    {
        const size_t take = std::min(BLOCK, count - done);
        block.clear();
        const char* from = in + done;
        const char* const end = from + take;
        while (from < end)
        {
            const char* lineFeed = static_cast<const char*>(std::memchr(from, '\n', static_cast<size_t>(end - from)));
            const char* stop = lineFeed != nullptr ? lineFeed : end;
            block.insert(block.end(), from, stop);
            if (lineFeed != nullptr)
            {
                block.push_back('\r');
                block.push_back('\n');
                ++stop;
            }
            from = stop;
        }
        size_t out = 0;
        error = writeAll(block.data(), block.size(), out);
        if (error != 0)
        {
            return error;
        }
        done += take;
        written = done;
    }
    return 0;
}

// Moves up to 16 KiB per round and writes whatever the read returned, even when the read failed,
// so bytes taken from this file are not lost; a write error is reported before a read error, and a
// short read ends the copy.
int StdFile::copyThroughMemory(StdFile& out, size_t count, size_t& moved)
{
    char block[4 * BUFFER_SIZE];
    while (moved < count)
    {
        size_t got = 0;
        const size_t want = std::min(count - moved, sizeof block);
        int error = readLocked(block, want, got);
        size_t written = 0;
        int writeError = out.writeLocked(block, got, written);
        moved += written;
        if (writeError != 0)
        {
            return writeError;
        }
        if (error != 0 || got < want)
        {
            return error;
        }
    }
    return 0;
}

// Continues from moved, so the memory path picks up where a partial kernel copy stopped; once
// count bytes are moved, copyThroughMemory returns at once.
int StdFile::copyLocked(StdFile& out, size_t count, size_t& moved)
{
    moved = 0;
    if (count == 0)
    {
        return 0;
    }
    int error = beginRead();
    if (error == 0)
    {
        error = out.beginWrite();
    }
    if (error == 0)
    {
        // out.beginWrite has already dropped out's read-ahead, so out's descriptor stands at its
        // logical position.
        error = out.flushLocked(); // pending writes go before the copied bytes
    }
    if (error != 0)
    {
        return error;
    }
    // Only with nothing buffered on either side do the descriptors' offsets tell where the data stands.
    if (mKernelCopy && out.mStream == nullptr && !mText && !out.mText && mPushedBack == END_OF_FILE && mPos == mEnd)
    {
        while (moved < count)
        {
            ssize_t got = internal::retryOnInterrupt(::copy_file_range, mDescriptor, nullptr, out.mDescriptor, nullptr,
                                                     count - moved, 0u);
            if (got <= 0)
            {
                // Refused (another file system, a pipe, append mode) or failed: the read and
                // write below say which file failed. Zero may be the end, or a file whose
                // size the kernel does not know: reading tells.
                mKernelCopy = got == 0;
                break;
            }
            moved += static_cast<size_t>(got);
        }
    }
    return copyThroughMemory(out, count, moved);
}

// Logical position is the kernel offset minus unread read-ahead, minus one for a pushed-back byte.
// Example: offset 4096 with mPos 10 and mEnd 4096 gives 10, or 9 with a byte pushed back.
int StdFile::tellLocked(sint64& position)
{
    if (mDescriptor < 0)
    {
        return EBADF;
    }
    // Flushing first also gives the right answer in append mode, where the write moves to the end.
    int error = flushLocked();
    if (error != 0)
    {
        return error;
    }
    off_t offset = mStream != nullptr ? ftello(mStream) : lseek(mDescriptor, 0, SEEK_CUR);
    if (offset < 0)
    {
        return errno;
    }
    if (mState == State::Reading)
    {
        offset -= static_cast<off_t>(mEnd - mPos);
    }
    // offset above 0 keeps a byte pushed back at the start from giving a negative position.
    if (mPushedBack != END_OF_FILE && offset > 0)
    {
        --offset;
    }
    position = offset;
    return 0;
}

// Returns the flush error unless close itself fails; afterwards every call on this object reports
// EBADF.
int StdFile::closeLocked()
{
    if (mDescriptor < 0)
    {
        return EBADF;
    }
    int error = flushLocked();
    if (mStream != nullptr)
    {
        // Only this object is detached: the standard stream wrappers keep living, answering EBADF
        // from then on.
        mStream = nullptr; // the runtime's stream stays open for the application
        mDescriptor = -1;
        mState = State::Idle;
        mPushedBack = END_OF_FILE;
        return error;
    }
    mShare->release(); // before the close, so the file cannot be freed while still entered
    {
        // A forced end acting just after close() returned would leave the number here, for the
        // destructor to close again once another file may have it.
        thread::ForcedEndHeldOff heldOff;
        if (::close(mDescriptor) != 0)
        {
            error = errno; // never retried: the descriptor is gone whatever close answers
        }
        mDescriptor = -1;
    }
    mState = State::Idle;
    mPos = 0;
    mEnd = 0;
    mPushedBack = END_OF_FILE;
    return error;
}

// Returns the bytes actually read, which may be fewer than asked; the reason is left in the last
// error, error() and eof().
size_t StdFile::read(void* buffer, size_t count)
{
    std::lock_guard<Lock> guard(mLock);
    size_t done = 0;
    internal::succeedOrSetLastError(readLocked(buffer, count, done));
    return done;
}

size_t StdFile::write(const void* buffer, size_t count)
{
    std::lock_guard<Lock> guard(mLock);
    size_t written = 0;
    internal::succeedOrSetLastError(writeLocked(buffer, count, written));
    return written;
}

size_t StdFile::copyTo(StdFile& out, size_t count)
{
    // Copying a file to itself is refused with EINVAL and sets the error flag.
    if (&out == this)
    {
        std::lock_guard<Lock> guard(mLock);
        internal::succeedOrSetLastError(markFailed(EINVAL));
        return 0;
    }
    // std::lock takes both locks without deadlock when two threads copy between the same files in
    // opposite directions.
    std::lock(mLock, out.mLock);
    std::lock_guard<Lock> mine(mLock, std::adopt_lock);
    std::lock_guard<Lock> theirs(out.mLock, std::adopt_lock);
    size_t moved = 0;
    internal::succeedOrSetLastError(copyLocked(out, count, moved));
    return moved;
}

sint32 StdFile::readByte()
{
    std::lock_guard<Lock> guard(mLock);
    sint32 byte;
    internal::succeedOrSetLastError(readByteLocked(byte));
    return byte;
}

// Holds one byte only: a second push-back, END_OF_FILE or a file that cannot read returns
// END_OF_FILE. Only the low eight bits are kept, so 0x141 is stored and returned as 0x41.
sint32 StdFile::unreadByte(sint32 byte)
{
    std::lock_guard<Lock> guard(mLock);
    if (byte == END_OF_FILE || mPushedBack != END_OF_FILE || !internal::succeedOrSetLastError(beginRead()))
    {
        return END_OF_FILE;
    }
    mPushedBack = static_cast<uint8>(byte);
    mEof = false;
    return mPushedBack;
}

// Stores at most size - 1 bytes, stops after an LF and ends with a terminator; size 1 yields an
// empty string. The error flag is cleared for the call to tell whether this call failed, then
// combined with its earlier value.
char* StdFile::readLine(char* buffer, sint32 size)
{
    if (buffer == nullptr || size <= 0)
    {
        setLastError(EINVAL);
        return nullptr;
    }
    std::lock_guard<Lock> guard(mLock);
    bool errorBefore = mError;
    mError = false;
    sint32 stored = 0;
    int error = 0;
    while (stored < size - 1)
    {
        // Copies runs of plain bytes in one memcpy, up to an LF, a byte of text mode's special
        // ones, the space left, or the buffer's end.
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
        sint32 c;
        error = readByteLocked(c);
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
    internal::succeedOrSetLastError(error);
    bool failed = mError;
    mError = mError || errorBefore;
    // A failure returns null even when bytes were stored, and so does end of file before any byte.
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
    std::lock_guard<Lock> guard(mLock);
    size_t length = std::strlen(text);
    if (length == 0)
    {
        // Nothing to write, yet a stream that cannot write fails all the same.
        return internal::succeedOrSetLastError(mDescriptor < 0 || !mCanWrite ? markFailed(EBADF) : 0);
    }
    size_t written = 0;
    return internal::succeedOrSetLastError(writeLocked(text, length, written));
}

sint32 StdFile::print(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    sint32 result = printList(format, arguments);
    va_end(arguments);
    return result;
}

// Formats into a 512-byte stack buffer first; a longer result is formatted again into a heap
// buffer of its exact size, 601 bytes for 600 characters, using the copy because the first
// vsnprintf used up the arguments. Formatting happens before the lock is taken.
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
    std::lock_guard<Lock> guard(mLock);
    int error;
    if (length == 0)
    {
        error = mDescriptor < 0 || !mCanWrite ? markFailed(EBADF) : 0;
    }
    else
    {
        size_t written = 0;
        error = writeLocked(text, static_cast<size_t>(length), written);
    }
    // Returns the formatted length on success and -1 on any failure.
    return internal::succeedOrSetLastError(error) ? length : -1;
}

bool StdFile::seek(sint64 offset, SeekOrigin origin)
{
    std::lock_guard<Lock> guard(mLock);
    if (mDescriptor < 0)
    {
        setLastError(EBADF);
        return false;
    }
    int whence = SEEK_SET;
    sint64 target = offset;
    // Current becomes an absolute target from the logical position: at 10 with offset -3 the
    // target is 7. End is left to the kernel with SEEK_END.
    switch (origin)
    {
    case SeekOrigin::Begin:
        break;
    case SeekOrigin::Current:
    {
        sint64 here = 0;
        if (!internal::succeedOrSetLastError(tellLocked(here)))
        {
            return false;
        }
        // Refuses a target beyond MAX_SINT64: at MAX_SINT64 - 1 an offset of 5 gives EINVAL.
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
    if (!internal::succeedOrSetLastError(flushLocked()))
    {
        return false;
    }
    if (mStream != nullptr ? fseeko(mStream, target, whence) != 0 : lseek(mDescriptor, target, whence) < 0)
    {
        setLastError(static_cast<uint32>(errno));
        return false;
    }
    // Any successful seek drops read-ahead, the pushed-back byte and end of file.
    mState = State::Idle;
    mPos = 0;
    mEnd = 0;
    mPushedBack = END_OF_FILE;
    mEof = false;
    return true;
}

sint64 StdFile::tell()
{
    std::lock_guard<Lock> guard(mLock);
    sint64 position = 0;
    return internal::succeedOrSetLastError(tellLocked(position)) ? position : -1;
}

sint64 StdFile::getSize()
{
    std::lock_guard<Lock> guard(mLock);
    if (mDescriptor < 0)
    {
        setLastError(EBADF);
        return -1;
    }
    // Flushed first so that bytes still in the buffer count toward the size.
    if (!internal::succeedOrSetLastError(flushLocked()))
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
    std::lock_guard<Lock> guard(mLock);
    return mEof;
}

bool StdFile::error() const
{
    std::lock_guard<Lock> guard(mLock);
    return mError;
}

void StdFile::clearError()
{
    std::lock_guard<Lock> guard(mLock);
    mEof = false;
    mError = false;
    if (mStream != nullptr)
    {
        std::clearerr(mStream);
    }
}

bool StdFile::flush()
{
    std::lock_guard<Lock> guard(mLock);
    if (mDescriptor < 0)
    {
        setLastError(EBADF);
        return false;
    }
    return internal::succeedOrSetLastError(flushLocked());
}

bool StdFile::sync()
{
    std::lock_guard<Lock> guard(mLock);
    if (mDescriptor < 0)
    {
        setLastError(EBADF);
        return false;
    }
    if (!internal::succeedOrSetLastError(flushLocked()))
    {
        return false;
    }
    if (internal::retryOnInterrupt(fsync, mDescriptor) != 0)
    {
        // A failed fsync sets the last error but not the error flag.
        setLastError(static_cast<uint32>(errno)); // the stream itself has not failed
        return false;
    }
    return true;
}

namespace
{
// The status of an open file's descriptor; false with the last error set.
bool statusOf(int descriptor, struct stat& info)
{
    // Shared by the status queries: a closed file gives EBADF, a failing fstat its errno.
    if (descriptor < 0)
    {
        setLastError(EBADF);
        return false;
    }
    if (fstat(descriptor, &info) != 0)
    {
        setLastError(static_cast<uint32>(errno));
        return false;
    }
    return true;
}
} // namespace

bool StdFile::getIdentity(uint64& device, uint64& inode)
{
    std::lock_guard<Lock> guard(mLock);
    struct stat info;
    if (!statusOf(mDescriptor, info))
    {
        return false;
    }
    device = static_cast<uint64>(info.st_dev);
    inode = static_cast<uint64>(info.st_ino);
    return true;
}

bool StdFile::isRegularFile()
{
    std::lock_guard<Lock> guard(mLock);
    struct stat info;
    return statusOf(mDescriptor, info) && S_ISREG(info.st_mode);
}

bool StdFile::getStatus(Status& status)
{
    std::lock_guard<Lock> guard(mLock);
    struct stat info;
    if (!statusOf(mDescriptor, info))
    {
        return false;
    }
    status.device = static_cast<uint64>(info.st_dev);
    status.inode = static_cast<uint64>(info.st_ino);
    status.linkCount = static_cast<uint64>(info.st_nlink);
    status.owner = static_cast<uint32>(info.st_uid);
    status.group = static_cast<uint32>(info.st_gid);
    // Keeps the permission bits with setuid, setgid and sticky and drops the file type, which
    // regular reports.
    status.mode = static_cast<uint32>(info.st_mode & 07777);
    status.regular = S_ISREG(info.st_mode);
    return true;
}

bool StdFile::setMode(uint32 mode)
{
    std::lock_guard<Lock> guard(mLock);
    if (mDescriptor < 0)
    {
        setLastError(EBADF);
        return false;
    }
    // Only the low twelve bits are applied, so file type bits in mode are ignored.
    if (internal::retryOnInterrupt(::fchmod, mDescriptor, static_cast<mode_t>(mode & 07777)) != 0)
    {
        setLastError(static_cast<uint32>(errno));
        return false;
    }
    return true;
}

bool StdFile::truncate(sint64 length)
{
    std::lock_guard<Lock> guard(mLock);
    if (mDescriptor < 0)
    {
        setLastError(EBADF);
        return false;
    }
    if (!mCanWrite || length < 0)
    {
        // A file without write access gives EBADF and a negative length EINVAL.
        setLastError(mCanWrite ? EINVAL : EBADF); // no write access, as for a write
        return false;
    }
    // Pending output goes out first so a later flush cannot lengthen the file past the new end.
    if (!internal::succeedOrSetLastError(flushLocked()))
    {
        return false;
    }
    if (internal::retryOnInterrupt(::ftruncate, mDescriptor, static_cast<off_t>(length)) != 0)
    {
        setLastError(static_cast<uint32>(errno)); // the stream itself has not failed
        return false;
    }
    return true;
}

bool StdFile::close()
{
    std::lock_guard<Lock> guard(mLock);
    // A second close returns false with EBADF.
    return internal::succeedOrSetLastError(closeLocked());
}
} // namespace fs
} // namespace platform
} // namespace QELLIB
