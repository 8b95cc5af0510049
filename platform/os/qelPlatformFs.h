#pragma once
// Files: translation between the library's Windows-form paths and Linux paths, and the stdio
// stand-in that every fopen of the library goes through.
//
// Where Linux and Windows differ:
// - Inbound: every '\' becomes '/'; '/' passes unchanged, so native Linux paths also work.
// - Inbound: "C:" (any case) is the root file system; any other drive letter is a missing drive (ENOENT).
// - Inbound: "C:" alone is the root "/" (a folder split off "C:\name" stays usable).
// - Inbound: "C:rel" (drive-relative) is relative to the current folder, the only drive's current folder.
// - Inbound: a leading single '\' is the root; UNC forms ("\\server\share", "\\?\", "\\.\") are missing (ENOENT).
// - Inbound: two leading '/' are a native Linux path and pass; two leading separators with a '\' are UNC.
// - Inbound: a null path fails with EINVAL; an empty path translates to empty (the OS then answers ENOENT).
// - Outbound: an absolute Linux path becomes "C:\..." with backslashes; a relative one only swaps '/' for '\'.
// - A Linux name that contains '\' or starts with a letter and ':' cannot be named by a library path.
// - Folders are refused in every mode with EISDIR (Linux opens folders for reading).
// - A file whose owner-write bit is clear is read-only for everybody, root included: modes that write
//   (w, a, +) fail with EACCES before anything is truncated.
// - Text mode (the default, no 'b'): CR LF reads as LF (a lone CR stays), 0x1A ends reading until a
//   seek moves past it, LF writes as CR LF; "a+" drops one trailing 0x1A at open. Binary is unchanged.
// - tell() is the physical file offset, also in text mode; a pushed-back byte counts as one byte.
// - Reading and writing may follow each other without a seek or flush in between (C leaves it undefined).
// - End of file is not sticky (a file that grew can be read on), except after 0x1A in text mode.
// - Each call is atomic per file, as the Windows runtime locks each stream.
// - Descriptors are close-on-exec; a new file gets mode 0666 less the umask.
// - Opens join the in-process share registry (see qelPlatformFsHandle.h) with the access of the mode,
//   sharing read and write; a conflict fails with EBUSY before the file changes.
// - Errors set the thread's last error (errno values); open errors ENOTDIR -> ENOENT, EROFS/EPERM -> EACCES.
// - Open calls hold a forced end off: glibc may act on one after open() returned, leaving the descriptor open.

#include "qelTypes.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace QELLIB
{
namespace platform
{
namespace internal
{
class ShareToken;
}

namespace fs
{
// Library path to native path. False (and nativePath empty) for a missing drive or a UNC path
// (ENOENT) or a null path (EINVAL).
QEL_API bool toNativePath(const char* libraryPath, std::string& nativePath);

// Native path to library path: "/" -> "C:\", "/home/x" -> "C:\home\x", "a/b" -> "a\b".
QEL_API std::string toLibraryPath(const std::string& nativePath);

// The stdio stand-in: a buffered file with the Windows C runtime's modes and text translation.
class QEL_API StdFile
{
public:
    enum class SeekOrigin
    {
        Begin,
        Current,
        End
    };

    static constexpr sint32 END_OF_FILE = -1;
    static constexpr size_t BUFFER_SIZE = 4096;

    // fopen: mode "r", "w" or "a", then '+', 'b' or 't' in any order (each once; not 'b' with 't'),
    // and 'x' with "w" (fail when the file exists). Null with the last error set when it fails.
    static std::unique_ptr<StdFile> open(const char* libraryPath, const char* mode);
    // open, where a file the call creates is the owner's only (0600, whatever the umask): for files
    // that may hold secrets. An existing file keeps its permissions.
    static std::unique_ptr<StdFile> open(const char* libraryPath, const char* mode, bool ownerOnly);
    // open for the entry name of an open folder (the tree unit's use); a link in the entry's place
    // is followed only with followLink (else ELOOP), and opening a pipe never blocks.
    static std::unique_ptr<StdFile> openAt(int folder, const char* name, const char* mode, bool followLink);

    // The standard streams: stdin reads, stdout and stderr write. One object each for the whole
    // process, never destroyed (threads may print while statics go at exit). They go through the C
    // runtime's own streams, so their bytes keep their place among the application's printf; bytes
    // pass unchanged (no CR before LF) and the C stream's buffering applies. close() flushes and
    // ends this object's use (later calls fail with EBADF); the C stream itself stays open.
    static StdFile& standardInput();
    static StdFile& standardOutput();
    static StdFile& standardError();

    ~StdFile(); // closes; use close() to learn whether buffered data reached the file

    StdFile(const StdFile&) = delete;
    StdFile& operator=(const StdFile&) = delete;

    // fread / fwrite with items of one byte: the number of bytes read or written.
    size_t read(void* buffer, size_t count);
    size_t write(const void* buffer, size_t count);
    // read from this file and write to out, up to count bytes: the number that reached out. Fewer
    // only at the end of this file (eof) or on an error, set on the file that failed. Binary files
    // with nothing buffered move inside the kernel where it can; else bytes pass through memory.
    size_t copyTo(StdFile& out, size_t count);

    // fgetc / ungetc: a byte 0..255 or END_OF_FILE. One byte can be pushed back.
    sint32 readByte();
    sint32 unreadByte(sint32 byte);

    // fgets: up to size - 1 bytes, through the first line feed, terminated. Null when nothing was
    // read before the end of the file, or on an error.
    char* readLine(char* buffer, sint32 size);

    // fputs: true when all of the text was written.
    bool writeText(const char* text);

    // fprintf / vfprintf: the number of characters formatted (before CR LF translation), or -1.
    sint32 print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    sint32 printList(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));

    // fseek (_fseeki64): clears end of file and drops a pushed-back byte.
    bool seek(sint64 offset, SeekOrigin origin);
    // ftell (_ftelli64): the physical offset; -1 on failure.
    sint64 tell();
    // _filelength of the open file, buffered writes included; -1 on failure.
    sint64 getSize();

    bool eof() const;
    bool error() const;
    void clearError(); // clearerr: end of file and error indicators

    bool flush();
    // fflush, then fsync: true when the data has reached the disk.
    bool sync();
    // The open file's device and inode (fstat).
    bool getIdentity(uint64& device, uint64& inode);
    // Whether the open file is a regular file, not a pipe, device, socket or folder (fstat).
    bool isRegularFile();
    // What a replacing rename would change about the open file (fstat).
    struct Status
    {
        uint64 device = 0;
        uint64 inode = 0;
        uint64 linkCount = 0;
        uint32 owner = 0; // user id
        uint32 group = 0; // group id
        uint32 mode = 0;  // permission bits, 07777
        bool regular = false;
    };
    bool getStatus(Status& status);
    // fchmod with the permission bits of mode (07777): the mode of a file only this handle reaches.
    bool setMode(uint32 mode);
    // _chsize_s: writes what is buffered, then cuts or extends the file to length bytes (zeros
    // added); the position stays where it was.
    bool truncate(sint64 length);
    // fclose: false when buffered data could not be written or the close failed. Later calls fail
    // with EBADF.
    bool close();

private:
    enum class State : uint8
    {
        Idle,
        Reading,
        Writing
    };

    StdFile(int descriptor, bool canRead, bool canWrite, bool text, internal::ShareToken&& share);
    static std::unique_ptr<StdFile> openNative(int folder, const std::string& nativePath, const char* mode,
                                               int extraFlags, uint32 permissions = 0666);
    static StdFile* overStream(std::FILE* stream, bool canRead, bool canWrite);

    // Inside the stream every step returns 0 or an errno value; the public calls set the last error.
    int readLocked(void* buffer, size_t count, size_t& done);
    int writeLocked(const void* buffer, size_t count, size_t& written);
    int copyLocked(StdFile& out, size_t count, size_t& moved);
    int copyThroughMemory(StdFile& out, size_t count, size_t& moved);
    int readByteLocked(sint32& byte);
    int beginRead();
    int beginWrite();
    int fillBuffer(bool& ended);
    int flushLocked();
    int dropReadBuffer();
    int writeAll(const char* data, size_t size, size_t& written);
    // Text mode, a write of BUFFER_SIZE bytes or more: translated and written in large blocks.
    int writeTextBlocks(const char* in, size_t count, size_t& written);
    int tellLocked(sint64& position);
    int closeLocked();
    int markFailed(int error);
    int readStream(char* out, size_t count, size_t& done);
    int writeStream(const char* in, size_t count, size_t& written);

    // A file's lock: its own mutex, or for a standard stream the stream's own lock (recursive), so
    // that the library's writes and the application's printf calls are ordered by one lock and a
    // write to standard output takes that one lock only.
    class Lock
    {
    public:
        void lock();
        void unlock();
        bool try_lock();
        // Set once, before the file is shared; unlike mStream it stays when the file is closed.
        void useStream(std::FILE* stream) { mStream = stream; }

    private:
        std::FILE* mStream = nullptr;
        std::mutex mMutex;
    };

    mutable Lock mLock;
    int mDescriptor;
    std::FILE* mStream = nullptr;                 // a standard stream: reads and writes go through it, unbuffered here
    std::unique_ptr<internal::ShareToken> mShare; // the open's entry in the share registry
    bool mCanRead;
    bool mCanWrite;
    bool mText;
    bool mEof = false;
    bool mError = false;
    bool mKernelCopy = true; // false once the kernel refused to copy from this file
    State mState = State::Idle;
    sint32 mPushedBack = END_OF_FILE;
    size_t mPos = 0; // Reading: next unconsumed byte; Writing: unused
    size_t mEnd = 0; // Reading: end of the bytes read; Writing: bytes waiting to be written
    char mBuffer[BUFFER_SIZE];
};

// A C FILE* over the stdio stand-in, for C libraries that take one (libpng, libjpeg): reads,
// writes, seeks and the close go to a StdFile opened with open(libraryPath, mode), so path
// translation, folder refusal, the read-only rule and the share registry apply. Binary modes only
// (a 'b' in mode; EINVAL otherwise). Null with the last error set when it fails. What the FILE
// hands on reaches the file at once, so a successful fflush means the bytes landed. fclose ends it:
// EOF when buffered data could not be written, a write failed before, or the close failed. Each
// failing call sets errno to the error as well.
QEL_API std::FILE* openCFile(const char* libraryPath, const char* mode);

} // namespace fs
} // namespace platform
} // namespace QELLIB
