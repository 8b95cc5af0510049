/*
 * Tests the handle layer of platform::fs. createFile takes access, share and disposition flags and
 * returns Handle values that readFile, writeFile, setFilePointer, getFileSize, flushFile and
 * platform::closeHandle act on. Every open is recorded in a ShareRegistry keyed by device and
 * inode, and a new open that conflicts with recorded ones is refused with EBUSY. StdFile opens
 * join the same registry, so handles and StdFile objects refuse one another. The tests check the
 * share rule, that registry entries are removed on every close path, the error codes of each
 * disposition, read and seek behaviour, concurrent opens and creation races, and close-on-exec
 * descriptors. Helpers convert native paths, count registry entries through stat, and close held
 * handles at scope end.
 */
#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "qelPlatformFsHandle.h"
#include "qelTestChild.h"
#include "qelTestInterrupter.h"
#include "qelTestTempDir.h"
#include "qelTestWorker.h"
#include "internal/qelPlatformShareRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::platform::fs;
using platform::Handle;
using platform::NULL_HANDLE;
using platform::internal::ShareRegistry;

namespace
{
// Short aliases keep the case tables readable. R, W and RW are access bits; SR, SW and SRW are
// share bits; SD is the delete-share bit, which the share cases show has no effect.
constexpr uint32 R = GENERIC_READ;
constexpr uint32 W = GENERIC_WRITE;
constexpr uint32 RW = GENERIC_READ | GENERIC_WRITE;
constexpr uint32 SR = FILE_SHARE_READ;
constexpr uint32 SW = FILE_SHARE_WRITE;
constexpr uint32 SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr uint32 SD = FILE_SHARE_DELETE;

uint32 lastError()
{
    return platform::getLastError();
}

std::string library(const std::string& nativePath)
{
    return toLibraryPath(nativePath);
}

// Every helper-made handle goes through the library form of the path. Raw POSIX calls in this file
// are written ::open because this helper takes the unqualified name.
Handle open(const std::string& nativePath, uint32 access, uint32 share, uint32 disposition)
{
    return createFile(library(nativePath).c_str(), access, share, disposition);
}

std::string fileBytes(const std::string& path)
{
    std::string bytes;
    EXPECT_TRUE(qeltest::readFileBytes(path, bytes)) << path;
    return bytes;
}

bool exists(const std::string& path)
{
    // lstat, so a name counts as existing even when it is a symbolic link, without following it.
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Opens of a file in the share registry.
uint32 opens(const std::string& path)
{
    // stat follows the name to the file it reaches. A missing name yields 0 opens instead of
    // failing, so a removed file reads as unheld.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
    {
        return 0;
    }
    // The registry is keyed by device and inode, so every name of one file reports the same count.
    return ShareRegistry::countOpens(static_cast<uint64>(info.st_dev), static_cast<uint64>(info.st_ino));
}

// The descriptor of this process that names path (one is expected), or -1.
int descriptorOf(const std::string& path)
{
    int found = -1;
    // Scans this process's descriptor links on Linux; when /proc is unavailable the answer is -1.
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr)
    {
        return -1;
    }
    while (dirent* entry = ::readdir(fds))
    {
        // readlink does not write a terminating zero, so the buffer is zeroed and the read is
        // limited to one byte less than its size.
        char target[PATH_MAX] = {};
        std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (::readlink(link.c_str(), target, sizeof(target) - 1) > 0 && path == target)
        {
            // Entries such as "." and ".." fail readlink and are skipped. If several descriptors
            // name the path, the last one listed wins.
            found = std::atoi(entry->d_name);
        }
    }
    ::closedir(fds);
    return found;
}

// Closes every collected handle when it goes out of scope, so an ASSERT that leaves a test or a
// loop body early still removes the registry entries. NULL_HANDLE entries are passed to
// closeHandle too, and its result is ignored.
struct Closer
{
    std::vector<Handle> handles;
    ~Closer()
    {
        for (Handle handle : handles)
        {
            platform::closeHandle(handle);
        }
    }
};

class qelPlatformFsHandle : public ::testing::Test
{
protected:
    qeltest::TempDir mDir;
    // Initialised from mDir, so it depends on mDir being declared first.
    std::string mPath = mDir.file("f.bin");

    // The 7-byte "content" is relied on later: sizes of 7, the zero-filled gap after offset 7, and
    // "Content" after one byte is overwritten.
    void SetUp() override { ASSERT_TRUE(qeltest::writeFileBytes(mPath, "content")); }
};
} // namespace

// ---------------------------------------------------------------------------------------------
// The share rule

TEST_F(qelPlatformFsHandle, ShareRuleAsWindowsAppliesIt)
{
    // The rule these rows follow: a new open is allowed only if every existing open shares all the
    // access the new one asks for, and the new one shares all the access of every existing open.
    // For example, existing {R, SR} and new {W, SRW} is refused because writing is not shared.
    struct Open
    {
        uint32 access;
        uint32 share;
    };
    struct Case
    {
        std::vector<Open> existing;
        Open next;
        bool allowed;
    };
    const Case cases[] = {
        {{{R, SR}}, {R, SR}, true},
        {{{R, SR}}, {R, SRW}, true},
        {{{R, SR}}, {W, SRW}, false}, // the existing open does not share writing
        {{{R, 0}}, {R, SRW}, false},  // shares nothing
        {{{R, SRW}}, {R, 0}, false},  // the new open does not share the existing reading
        {{{R, SRW}}, {W, SR}, true},
        {{{R, SRW}}, {W, SW}, false},
        {{{W, SW}}, {W, SW}, true},
        {{{W, SW}}, {R, SRW}, false},
        {{{W, SRW}}, {R, SW}, true},
        {{{W, SRW}}, {R, SR}, false}, // the new open does not share the existing writing
        {{{RW, SRW}}, {RW, SRW}, true},
        {{{RW, SRW}}, {R, SR}, false},
        {{{RW, SR}}, {R, SRW}, true},
        {{{RW, SR}}, {RW, SRW}, false},
        {{{R, SD}}, {R, SR}, false}, // delete sharing plays no part
        {{{R, SRW | SD}}, {R, SRW | SD}, true},
        {{{R, SRW}, {W, SRW}}, {R, SR}, false}, // every existing open counts
        {{{R, SRW}, {W, SRW}}, {R, SRW}, true},
        {{{R, SR}, {R, SR}}, {R, SR}, true},
        {{{R, SRW}, {R, SR}}, {W, SRW}, false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(index++);
        // A fresh Closer for each row closes that row's handles at the end of the iteration, so
        // every row starts with no opens.
        Closer held;
        for (const Open& open_ : c.existing)
        {
            Handle handle = open(mPath, open_.access, open_.share, OPEN_EXISTING);
            ASSERT_NE(NULL_HANDLE, handle);
            held.handles.push_back(handle);
        }
        // Confirms that the existing opens of the row all coexist before the open under test.
        ASSERT_EQ(c.existing.size(), opens(mPath));
        // Cleared so that EBUSY can only come from this refusal.
        platform::setLastError(0);
        Handle next = open(mPath, c.next.access, c.next.share, OPEN_EXISTING);
        EXPECT_EQ(c.allowed, next != NULL_HANDLE);
        if (next != NULL_HANDLE)
        {
            held.handles.push_back(next);
            EXPECT_EQ(c.existing.size() + 1, opens(mPath));
        }
        else
        {
            EXPECT_EQ(static_cast<uint32>(EBUSY), lastError());
            EXPECT_EQ(c.existing.size(), opens(mPath)); // a refused open leaves nothing behind
        }
    }
    // Every open used OPEN_EXISTING, so the content must be untouched once all handles are closed.
    EXPECT_EQ(0u, opens(mPath));
    EXPECT_EQ("content", fileBytes(mPath));
}

TEST_F(qelPlatformFsHandle, ShareIsPerFileNotPerName)
{
    // A hard link and another spelling reach the same entry; another file is not affected.
    const std::string link = mDir.file("hard.bin");
    ASSERT_EQ(0, ::link(mPath.c_str(), link.c_str()));
    const std::string other = mDir.file("other.bin");
    ASSERT_TRUE(qeltest::writeFileBytes(other, "x"));
    Closer held;
    held.handles.push_back(open(mPath, R, 0, OPEN_EXISTING));
    ASSERT_NE(NULL_HANDLE, held.handles.back());
    // The hard link reaches the same inode, so the exclusive holder refuses it.
    EXPECT_EQ(NULL_HANDLE, open(link, R, SRW, OPEN_EXISTING));
    EXPECT_EQ(static_cast<uint32>(EBUSY), lastError());
    // A "." component in the library path is another spelling of f.bin and is refused the same
    // way.
    EXPECT_EQ(NULL_HANDLE, createFile((library(mDir.path()) + "\\.\\f.bin").c_str(), R, SRW, OPEN_EXISTING));
    // Another file is unaffected, even by an exclusive read-write open.
    held.handles.push_back(open(other, RW, 0, OPEN_EXISTING));
    EXPECT_NE(NULL_HANDLE, held.handles.back());
}

TEST_F(qelPlatformFsHandle, StdFileAndHandlesMeetInTheRegistry)
{
    // The stdio stand-in opens with the access of its mode and shares reading and writing.
    struct Case
    {
        // Which side opens first. A refused StdFile open must happen before any truncation, while
        // a refused handle meets a StdFile that is already open.
        bool handleFirst;
        uint32 access; // of the handle
        uint32 share;
        const char* mode; // of the StdFile
        bool allowed;
    };
    const Case cases[] = {
        {true, R, SR, "r", true},    {true, R, SR, "rb", true},
        {true, R, SR, "w", false}, // must not empty a file that is not shared for writing
        {true, R, SR, "a", false},   {true, R, SR, "r+", false},
        {true, R, 0, "r", false},    {true, W, SRW, "r", true},
        {true, W, SRW, "w", true},   {true, W, SW, "r", false},
        {true, RW, SRW, "a+", true}, {false, W, SRW, "r", true}, // "r" shares writing
        {false, R, SW, "r", false},                              // the handle does not share the file's reading
        {false, R, SR, "w", false},                              // ... nor its writing
        {false, R, SRW, "w", true},  {false, RW, SRW, "r+b", true},
        {false, R, SR, "r", true},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(index++) + " " + c.mode);
        // Rewritten every row because allowed "w" rows empty the file.
        ASSERT_TRUE(qeltest::writeFileBytes(mPath, "content"));
        Closer held;
        std::unique_ptr<StdFile> file;
        Handle handle = NULL_HANDLE;
        if (c.handleFirst)
        {
            handle = open(mPath, c.access, c.share, OPEN_EXISTING);
            ASSERT_NE(NULL_HANDLE, handle);
            held.handles.push_back(handle);
            file = StdFile::open(library(mPath).c_str(), c.mode);
            EXPECT_EQ(c.allowed, file != nullptr);
        }
        else
        {
            file = StdFile::open(library(mPath).c_str(), c.mode);
            ASSERT_NE(nullptr, file);
            handle = open(mPath, c.access, c.share, OPEN_EXISTING);
            EXPECT_EQ(c.allowed, handle != NULL_HANDLE);
            // On refusal NULL_HANDLE is pushed as well; Closer tolerates it.
            held.handles.push_back(handle);
        }
        if (!c.allowed)
        {
            EXPECT_EQ(static_cast<uint32>(EBUSY), lastError());
            EXPECT_EQ(1u, opens(mPath));
            // Only when the handle came first was the "w" StdFile the refused one. When the
            // StdFile came first, its "w" has already emptied the file.
            if (c.handleFirst)
            {
                EXPECT_EQ("content", fileBytes(mPath)); // the refused "w" truncated nothing
            }
        }
        else
        {
            EXPECT_EQ(2u, opens(mPath));
        }
        // Closes the StdFile before the row's handles, so the final count depends on both leaving.
        file.reset();
    }
    EXPECT_EQ(0u, opens(mPath));
}

// ---------------------------------------------------------------------------------------------
// Leaving the registry

TEST_F(qelPlatformFsHandle, EntriesLeaveOnEveryClosePath)
{
    // closeHandle.
    Handle handle = open(mPath, RW, 0, OPEN_EXISTING);
    ASSERT_NE(NULL_HANDLE, handle);
    EXPECT_EQ(1u, opens(mPath));
    EXPECT_TRUE(platform::closeHandle(handle));
    EXPECT_EQ(0u, opens(mPath));
    // The handle value is stale after its first close: a second close fails with EBADF.
    EXPECT_FALSE(platform::closeHandle(handle));
    EXPECT_EQ(static_cast<uint32>(EBADF), lastError());

    // A handle closed while another thread still uses the object leaves when that use ends.
    handle = open(mPath, RW, 0, OPEN_EXISTING);
    // lookupHandle returns a shared_ptr that keeps the HandleObject alive. Closing the handle
    // removes it from the table, but the registry entry stays until this last reference is
    // released.
    std::shared_ptr<platform::HandleObject> inUse = platform::lookupHandle(handle);
    EXPECT_TRUE(platform::closeHandle(handle));
    EXPECT_EQ(1u, opens(mPath));
    inUse.reset();
    EXPECT_EQ(0u, opens(mPath));

    // StdFile: close, destructor, and a close whose flush fails.
    std::unique_ptr<StdFile> file = StdFile::open(library(mPath).c_str(), "r+b");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(1u, opens(mPath));
    EXPECT_TRUE(file->close());
    EXPECT_EQ(0u, opens(mPath));
    // A second close of the same StdFile reports false.
    EXPECT_FALSE(file->close());
    file = StdFile::open(library(mPath).c_str(), "a");
    EXPECT_EQ(1u, opens(mPath));
    file.reset();
    EXPECT_EQ(0u, opens(mPath));
    // Only where /dev/full is writable. opens() stats the device node itself.
    if (::access("/dev/full", W_OK) == 0)
    {
        file = StdFile::open("/dev/full", "wb");
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(1u, opens("/dev/full"));
        // The 3 bytes are only buffered here, so the write succeeds and the failure appears at
        // close.
        EXPECT_EQ(3u, file->write("abc", 3));
        EXPECT_FALSE(file->close()); // the pending bytes cannot be written
        // Even a close that fails removes the registry entry.
        EXPECT_EQ(0u, opens("/dev/full"));
    }

    // Failed opens: refused by the registry, by the read-only bit, as a folder, as missing.
    Handle holder = open(mPath, R, 0, OPEN_EXISTING);
    ASSERT_NE(NULL_HANDLE, holder);
    EXPECT_EQ(NULL_HANDLE, open(mPath, R, SRW, OPEN_EXISTING));
    EXPECT_EQ(nullptr, StdFile::open(library(mPath).c_str(), "r"));
    // The registry refused both the handle and the StdFile, so only the holder is counted.
    EXPECT_EQ(1u, opens(mPath));
    EXPECT_TRUE(platform::closeHandle(holder));
    ASSERT_EQ(0, ::chmod(mPath.c_str(), 0444));
    EXPECT_EQ(NULL_HANDLE, open(mPath, W, SRW, OPEN_EXISTING));
    EXPECT_EQ(nullptr, StdFile::open(library(mPath).c_str(), "w"));
    // Opens refused for the read-only bit leave no entry.
    EXPECT_EQ(0u, opens(mPath));
    EXPECT_EQ(NULL_HANDLE, open(mDir.path(), R, SRW, OPEN_EXISTING));
    EXPECT_EQ(0u, opens(mDir.path()));

    // After all of it the file can be opened exclusively again.
    ASSERT_EQ(0, ::chmod(mPath.c_str(), 0644));
    handle = open(mPath, RW, 0, OPEN_EXISTING);
    EXPECT_NE(NULL_HANDLE, handle);
    EXPECT_TRUE(platform::closeHandle(handle));
}

// ---------------------------------------------------------------------------------------------
// Dispositions and refusals

TEST_F(qelPlatformFsHandle, DispositionsAsCreateFile)
{
    struct Case
    {
        uint32 disposition;
        uint32 access;
        bool existsBefore;
        uint32 error; // 0: opens; the last error after a success is 0 or EEXIST
        bool existsAfter;
        const char* contentAfter;
    };
    const Case cases[] = {
        {CREATE_NEW, RW, true, EEXIST, true, "content"},
        {CREATE_NEW, W, false, 0, true, ""},
        {CREATE_ALWAYS, W, true, EEXIST, true, ""}, // opens: "already exists" with the success
        {CREATE_ALWAYS, R, true, EEXIST, true, ""}, // empties even without write access
        {CREATE_ALWAYS, RW, false, 0, true, ""},
        {OPEN_EXISTING, R, false, ENOENT, false, nullptr},
        {OPEN_EXISTING, RW, true, 0, true, "content"},
        {OPEN_ALWAYS, R, false, 0, true, ""},
        {OPEN_ALWAYS, W, true, EEXIST, true, "content"},
        {TRUNCATE_EXISTING, W, true, 0, true, ""},
        {TRUNCATE_EXISTING, W, false, ENOENT, false, nullptr},
        {TRUNCATE_EXISTING, R, true, EINVAL, true, "content"}, // truncating needs write access
        {0, RW, true, EINVAL, true, "content"},
        {6, RW, false, EINVAL, false, nullptr},
        {OPEN_ALWAYS, 0, false, EINVAL, false, nullptr},    // no access: not offered
        {OPEN_EXISTING, SD, true, EINVAL, true, "content"}, // no read or write bit
    };
    const std::string path = mDir.file("d.bin");
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(index++);
        ::unlink(path.c_str());
        if (c.existsBefore)
        {
            ASSERT_TRUE(qeltest::writeFileBytes(path, "content"));
        }
        // An arbitrary nonzero value, so a success must overwrite the last error with 0 or EEXIST
        // instead of leaving an old code.
        platform::setLastError(12345);
        Handle handle = open(path, c.access, SRW, c.disposition);
        // EEXIST is a failure only for CREATE_NEW. With CREATE_ALWAYS or OPEN_ALWAYS it
        // accompanies a handle; for example, CREATE_ALWAYS on an existing file returns a handle,
        // reports EEXIST and leaves the file empty.
        const bool opened = c.error == 0 || (c.error == EEXIST && c.disposition != CREATE_NEW);
        EXPECT_EQ(opened, handle != NULL_HANDLE);
        EXPECT_EQ(c.error, lastError());
        EXPECT_EQ(c.existsAfter, exists(path));
        if (c.contentAfter != nullptr)
        {
            EXPECT_EQ(c.contentAfter, fileBytes(path));
        }
        if (handle != NULL_HANDLE)
        {
            EXPECT_EQ(1u, opens(path));
            EXPECT_TRUE(platform::closeHandle(handle));
        }
        // Zero whether or not the open succeeded, so refused opens leave no entry behind.
        EXPECT_EQ(0u, opens(path));
    }
}

TEST_F(qelPlatformFsHandle, RefusalsLeaveContentAndExistenceUntouched)
{
    const std::string folder = mDir.file("folder");
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0755));
    const std::string readOnly = mDir.file("ro.bin");
    ASSERT_TRUE(qeltest::writeFileBytes(readOnly, "read only"));
    ASSERT_EQ(0, ::chmod(readOnly.c_str(), 0444));
    const std::string shared = mDir.file("shared.bin");
    ASSERT_TRUE(qeltest::writeFileBytes(shared, "held"));
    Closer held;
    held.handles.push_back(open(shared, R, SR, OPEN_EXISTING)); // shares reading only
    ASSERT_NE(NULL_HANDLE, held.handles.back());

    // Tries every disposition with every kind of access on three files that must each refuse in
    // their own way.
    const uint32 dispositions[] = {CREATE_NEW, CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS, TRUNCATE_EXISTING};
    for (uint32 disposition : dispositions)
    {
        SCOPED_TRACE(disposition);
        for (uint32 access : {R, W, RW})
        {
            SCOPED_TRACE(access);
            // A folder, also with a trailing separator: refused whatever is asked.
            for (const std::string& path : {library(folder), library(folder) + "\\"})
            {
                // Per the dispositions table, TRUNCATE_EXISTING with read access is rejected with
                // EINVAL before the path is examined.
                if (disposition == TRUNCATE_EXISTING && access == R)
                {
                    continue; // invalid before the path matters
                }
                // EISDIR even for CREATE_NEW, with or without a trailing separator.
                EXPECT_EQ(NULL_HANDLE, createFile(path.c_str(), access, SRW, disposition));
                EXPECT_EQ(static_cast<uint32>(EISDIR), lastError());
            }
            struct stat info;
            ASSERT_EQ(0, ::stat(folder.c_str(), &info));
            EXPECT_TRUE(S_ISDIR(info.st_mode));

            // The read-only file refuses what writes (CREATE_ALWAYS writes by emptying it).
            const bool writes = access != R || disposition == CREATE_ALWAYS;
            // CREATE_NEW is left out because a taken name answers EEXIST, checked further on. A
            // read-only open of an existing file does not write and is allowed, as shown below.
            if (disposition != CREATE_NEW && writes && !(disposition == TRUNCATE_EXISTING && access == R))
            {
                EXPECT_EQ(NULL_HANDLE, open(readOnly, access, SRW, disposition));
                EXPECT_EQ(static_cast<uint32>(EACCES), lastError());
            }
            EXPECT_EQ("read only", fileBytes(readOnly));

            // The held file refuses writing (not shared) and any open that does not share reading.
            if (disposition != CREATE_NEW && !(disposition == TRUNCATE_EXISTING && access == R))
            {
                // The held open is {R, SR}. A read open that shares only writing fails to share
                // the held reading, and any write fails because the holder does not share writing,
                // so every combination here is refused.
                EXPECT_EQ(NULL_HANDLE, open(shared, access, access == R ? SW : SRW, disposition));
                EXPECT_EQ(static_cast<uint32>(EBUSY), lastError());
            }
            EXPECT_EQ("held", fileBytes(shared));
            // Still exactly one entry, the held handle: refused opens left none.
            EXPECT_EQ(1u, opens(shared));
        }
    }
    // Emptying needs the file shared for writing, whatever access the handle asks.
    EXPECT_EQ(NULL_HANDLE, open(shared, R, SRW, CREATE_ALWAYS));
    EXPECT_EQ(static_cast<uint32>(EBUSY), lastError());
    EXPECT_EQ("held", fileBytes(shared));

    // Reading the read-only file is fine; so is CREATE_NEW's answer on a taken name.
    Handle reader = open(readOnly, R, SRW, OPEN_EXISTING);
    EXPECT_NE(NULL_HANDLE, reader);
    EXPECT_TRUE(platform::closeHandle(reader));
    EXPECT_EQ(NULL_HANDLE, open(readOnly, R, SRW, CREATE_NEW));
    EXPECT_EQ(static_cast<uint32>(EEXIST), lastError());

    // Refused creations leave nothing: a missing folder, a missing drive, a file used as a folder.
    const std::string missingFolder = mDir.file("no/such.bin");
    // A path through a regular file is reported as ENOENT, like a missing folder.
    const std::string underFile = readOnly + "/x.bin";
    for (uint32 disposition : {CREATE_NEW, CREATE_ALWAYS, OPEN_ALWAYS})
    {
        EXPECT_EQ(NULL_HANDLE, open(missingFolder, RW, SRW, disposition));
        EXPECT_EQ(static_cast<uint32>(ENOENT), lastError());
        EXPECT_EQ(NULL_HANDLE, open(underFile, RW, SRW, disposition));
        EXPECT_EQ(static_cast<uint32>(ENOENT), lastError());
        EXPECT_EQ(NULL_HANDLE, createFile("D:\\x.bin", RW, SRW, disposition));
        EXPECT_EQ(static_cast<uint32>(ENOENT), lastError());
        EXPECT_EQ(NULL_HANDLE, createFile(nullptr, RW, SRW, disposition));
        EXPECT_EQ(static_cast<uint32>(EINVAL), lastError());
    }
    // No refused creation made the missing parent folder.
    EXPECT_FALSE(exists(mDir.file("no")));
}

TEST_F(qelPlatformFsHandle, ANewFileIsWritableForItsCreatorWhateverTheUmask)
{
    // With the owner-write bit masked out the new file is read-only, but only for later opens, as a
    // file created with the read-only attribute on Windows.
    const mode_t old = ::umask(0277);
    const std::string path = mDir.file("masked.bin");
    Handle handle = open(path, RW, 0, CREATE_NEW);
    const std::string stdPath = mDir.file("masked.txt");
    std::unique_ptr<StdFile> file = StdFile::open(library(stdPath).c_str(), "w");
    ::umask(old);
    ASSERT_NE(NULL_HANDLE, handle);
    uint32 done = 0;
    // The creator's handle writes although the file's mode lacks owner write.
    EXPECT_TRUE(writeFile(handle, "abc", 3, done));
    EXPECT_TRUE(platform::closeHandle(handle));
    EXPECT_EQ("abc", fileBytes(path));
    // A later open for writing is refused by the mode the umask produced.
    EXPECT_EQ(NULL_HANDLE, open(path, W, SRW, OPEN_EXISTING));
    EXPECT_EQ(static_cast<uint32>(EACCES), lastError());

    ASSERT_NE(nullptr, file);
    EXPECT_TRUE(file->writeText("x\n"));
    EXPECT_TRUE(file->close());
    // The text-mode "w" StdFile writes "\n" as "\r\n".
    EXPECT_EQ("x\r\n", fileBytes(stdPath));
}

// ---------------------------------------------------------------------------------------------
// Reading, writing, positions

TEST_F(qelPlatformFsHandle, ReadWritePositionAndSizeRoundTrip)
{
    Handle handle = open(mDir.file("rw.bin"), RW, 0, CREATE_NEW);
    ASSERT_NE(NULL_HANDLE, handle);
    // Preset to 99 so the check shows that writeFile sets the count.
    uint32 done = 99;
    EXPECT_TRUE(writeFile(handle, "0123456789", 10, done));
    EXPECT_EQ(10u, done);
    uint64 position = 0;
    // A zero move from Current reports the position without changing it.
    EXPECT_TRUE(setFilePointer(handle, 0, MoveMethod::Current, position));
    EXPECT_EQ(10u, position);
    uint64 size = 0;
    EXPECT_TRUE(getFileSize(handle, size));
    EXPECT_EQ(10u, size);

    EXPECT_TRUE(setFilePointer(handle, 0, MoveMethod::Begin, position));
    EXPECT_EQ(0u, position);
    char buffer[20] = {};
    EXPECT_TRUE(readFile(handle, buffer, sizeof(buffer), done));
    EXPECT_EQ(10u, done);
    EXPECT_EQ("0123456789", std::string(buffer, done));
    // Reading at the end of the file is a success with a count of 0, not an error.
    EXPECT_TRUE(readFile(handle, buffer, sizeof(buffer), done)); // at the end: true, nothing
    EXPECT_EQ(0u, done);

    // Counts of 0 are fine, also with no buffer.
    EXPECT_TRUE(readFile(handle, nullptr, 0, done));
    EXPECT_EQ(0u, done);
    EXPECT_TRUE(writeFile(handle, nullptr, 0, done));
    EXPECT_EQ(0u, done);
    // A count without a buffer is refused with EINVAL.
    EXPECT_FALSE(readFile(handle, nullptr, 1, done));
    EXPECT_EQ(static_cast<uint32>(EINVAL), lastError());

    // From the end, back from the current position.
    EXPECT_TRUE(setFilePointer(handle, -3, MoveMethod::End, position));
    EXPECT_EQ(7u, position);
    EXPECT_TRUE(setFilePointer(handle, -2, MoveMethod::Current, position));
    EXPECT_EQ(5u, position);
    EXPECT_TRUE(readFile(handle, buffer, 2, done));
    EXPECT_EQ("56", std::string(buffer, done));
    EXPECT_TRUE(flushFile(handle));
    EXPECT_TRUE(platform::closeHandle(handle));
    EXPECT_EQ("0123456789", fileBytes(mDir.file("rw.bin")));
}

TEST_F(qelPlatformFsHandle, PositionsPastTheEndAndNegativeOnes)
{
    Handle handle = open(mPath, RW, 0, OPEN_EXISTING);
    ASSERT_NE(NULL_HANDLE, handle);
    uint64 position = 0;
    // Past the end: accepted; the size changes only with a write, which fills the gap with zeros.
    EXPECT_TRUE(setFilePointer(handle, 10, MoveMethod::Begin, position));
    EXPECT_EQ(10u, position);
    uint64 size = 0;
    EXPECT_TRUE(getFileSize(handle, size));
    EXPECT_EQ(7u, size);
    char buffer[4];
    uint32 done = 9;
    // done is preset to 9 to show that a read past the end sets it to 0.
    EXPECT_TRUE(readFile(handle, buffer, sizeof(buffer), done));
    EXPECT_EQ(0u, done);
    EXPECT_TRUE(writeFile(handle, "!", 1, done));
    // Writing at 10 fills offsets 7 to 9 with zeros, giving 11 bytes.
    EXPECT_EQ(std::string("content\0\0\0!", 11), fileBytes(mPath));

    // Beyond 4 GiB: 64-bit positions (a sparse file).
    const sint64 far = 5LL * 1024 * 1024 * 1024;
    EXPECT_TRUE(setFilePointer(handle, far, MoveMethod::Begin, position));
    EXPECT_EQ(static_cast<uint64>(far), position);
    EXPECT_TRUE(writeFile(handle, "z", 1, done));
    EXPECT_TRUE(getFileSize(handle, size));
    EXPECT_EQ(static_cast<uint64>(far + 1), size);
    // The size is far + 1, so -1 from the end lands on the single byte written there.
    EXPECT_TRUE(setFilePointer(handle, -1, MoveMethod::End, position));
    EXPECT_EQ(static_cast<uint64>(far), position);
    EXPECT_TRUE(readFile(handle, buffer, sizeof(buffer), done));
    EXPECT_EQ("z", std::string(buffer, done));

    // Negative results are refused and the position stays.
    EXPECT_TRUE(setFilePointer(handle, 3, MoveMethod::Begin, position));
    struct Case
    {
        sint64 distance;
        MoveMethod method;
    };
    // Every row lands before 0 or overflows. For example, -4 from position 3 gives -1, and -far -
    // 2 from a size of far + 1 gives -1.
    const Case refused[] = {
        {-1, MoveMethod::Begin},           {-4, MoveMethod::Current},     {-far - 2, MoveMethod::End},
        {MIN_SINT64, MoveMethod::Current}, {MAX_SINT64, MoveMethod::End}, // beyond the largest position
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.distance);
        // Preset to 77 to show that a failed move does not write its output.
        uint64 untouched = 77;
        EXPECT_FALSE(setFilePointer(handle, c.distance, c.method, untouched));
        EXPECT_EQ(77u, untouched);
        EXPECT_NE(0u, lastError());
        EXPECT_TRUE(setFilePointer(handle, 0, MoveMethod::Current, position));
        EXPECT_EQ(3u, position);
    }
    EXPECT_FALSE(setFilePointer(handle, -1, MoveMethod::Begin, position));
    EXPECT_EQ(static_cast<uint32>(EINVAL), lastError());
    EXPECT_FALSE(setFilePointer(handle, 0, static_cast<MoveMethod>(7), position));
    EXPECT_EQ(static_cast<uint32>(EINVAL), lastError());
    EXPECT_TRUE(platform::closeHandle(handle));
}

TEST_F(qelPlatformFsHandle, AccessAndStaleHandlesAreChecked)
{
    Handle reader = open(mPath, R, SRW, OPEN_EXISTING);
    Handle writer = open(mPath, W, SRW, OPEN_EXISTING);
    ASSERT_NE(NULL_HANDLE, reader);
    ASSERT_NE(NULL_HANDLE, writer);
    char buffer[8];
    uint32 done = 5;
    EXPECT_FALSE(writeFile(reader, "x", 1, done));
    EXPECT_EQ(static_cast<uint32>(EACCES), lastError());
    // done was preset to 5 and is reset to 0 even though the write failed.
    EXPECT_EQ(0u, done);
    EXPECT_FALSE(flushFile(reader));
    EXPECT_EQ(static_cast<uint32>(EACCES), lastError());
    EXPECT_FALSE(readFile(writer, buffer, sizeof(buffer), done));
    EXPECT_EQ(static_cast<uint32>(EACCES), lastError());
    // The writer's position starts at 0, so "C" replaces the first byte. The reader, with its own
    // position still at 0, then reads all of "Content".
    EXPECT_TRUE(writeFile(writer, "C", 1, done));
    EXPECT_TRUE(flushFile(writer));
    EXPECT_TRUE(readFile(reader, buffer, sizeof(buffer), done)); // each handle has its own position
    EXPECT_EQ("Content", std::string(buffer, done));

    EXPECT_TRUE(platform::closeHandle(reader));
    EXPECT_TRUE(platform::closeHandle(writer));
    uint64 value = 0;
    // A closed handle, NULL_HANDLE, and a value never returned by createFile: each of the five
    // calls must answer EBADF.
    for (Handle stale : {reader, NULL_HANDLE, Handle(0xFFFFFFF0u)})
    {
        EXPECT_FALSE(readFile(stale, buffer, sizeof(buffer), done));
        EXPECT_EQ(static_cast<uint32>(EBADF), lastError());
        EXPECT_FALSE(writeFile(stale, "x", 1, done));
        EXPECT_EQ(static_cast<uint32>(EBADF), lastError());
        EXPECT_FALSE(setFilePointer(stale, 0, MoveMethod::Begin, value));
        EXPECT_EQ(static_cast<uint32>(EBADF), lastError());
        EXPECT_FALSE(getFileSize(stale, value));
        EXPECT_EQ(static_cast<uint32>(EBADF), lastError());
        EXPECT_FALSE(flushFile(stale));
        EXPECT_EQ(static_cast<uint32>(EBADF), lastError());
    }
    EXPECT_EQ("Content", fileBytes(mPath));
}

TEST_F(qelPlatformFsHandle, WriteFileMovesTheWholeCountThroughInterruptions)
{
    // A pipe drained slowly makes the writer block again and again while signals arrive.
    const std::string fifo = mDir.file("fifo");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
    // 2 MiB is enough for the writer to block on the pipe many times. The varying pattern makes
    // lost or reordered bytes show in the comparison.
    std::string data(2 * 1024 * 1024, '\0');
    for (size_t i = 0; i < data.size(); ++i)
    {
        data[i] = static_cast<char>(i * 131 / 7);
    }
    std::string received;
    // Opening the FIFO for reading blocks until the writer opens it. The worker then drains it in
    // 1000-byte chunks, retrying after EINTR, until end of file when the writer closes.
    qeltest::Worker reader([&] {
        int descriptor = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        char chunk[1000];
        ssize_t got;
        while ((got = ::read(descriptor, chunk, sizeof(chunk))) != 0)
        {
            if (got > 0)
            {
                received.append(chunk, static_cast<size_t>(got));
            }
            else if (errno != EINTR)
            {
                break;
            }
        }
        ::close(descriptor);
    });
    uint32 done = 0;
    bool ok = false;
    {
        // The interrupter targets this thread for this block only, so interruptions can arrive
        // during the blocking writes.
        qeltest::Interrupter interrupter(pthread_self());
        Handle handle = open(fifo, W, SRW, OPEN_EXISTING);
        ASSERT_NE(NULL_HANDLE, handle);
        // Must report the full count despite partial writes and interrupted calls.
        ok = writeFile(handle, data.data(), static_cast<uint32>(data.size()), done);
        EXPECT_TRUE(platform::closeHandle(handle));
    }
    EXPECT_TRUE(reader.doneWithin(5000));
    EXPECT_TRUE(ok);
    EXPECT_EQ(data.size(), done);
    // Compared with == inside EXPECT_TRUE so a failure does not print both 2 MiB strings.
    EXPECT_TRUE(received == data);
}

TEST_F(qelPlatformFsHandle, ReadFileLoopsOnFilesAndAnswersWithWhatAPipeHas)
{
    // A regular file: the whole count, through interruptions.
    std::string data(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < data.size(); ++i)
    {
        data[i] = static_cast<char>(i % 251);
    }
    ASSERT_TRUE(qeltest::writeFileBytes(mPath, data));
    // Ten bytes larger than the file, so the returned count shows the read stopped at end of file
    // rather than filling the buffer.
    std::string back(data.size() + 10, '\0');
    uint32 done = 0;
    {
        qeltest::Interrupter interrupter(pthread_self());
        Handle handle = open(mPath, R, SR, OPEN_EXISTING);
        ASSERT_NE(NULL_HANDLE, handle);
        EXPECT_TRUE(readFile(handle, &back[0], static_cast<uint32>(back.size()), done));
        EXPECT_TRUE(platform::closeHandle(handle));
    }
    EXPECT_EQ(data.size(), done);
    EXPECT_TRUE(back.substr(0, done) == data);

    // A pipe: the bytes there are, without waiting for the whole count.
    const std::string fifo = mDir.file("fifo");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
    // The writer keeps its end of the pipe open until the reader signals, so the 5-byte answer
    // below comes from what the pipe holds and not from end of file.
    std::promise<void> readerDone;
    std::future<void> readerDoneSeen = readerDone.get_future();
    qeltest::Worker writer([&] {
        int descriptor = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_EQ(5, ::write(descriptor, "hello", 5));
        // Keeps the pipe open (no end of file) until the reader is done, 5 s at most.
        EXPECT_EQ(std::future_status::ready, readerDoneSeen.wait_for(std::chrono::seconds(5)));
        ::close(descriptor);
    });
    Handle handle = open(fifo, R, SRW, OPEN_EXISTING);
    ASSERT_NE(NULL_HANDLE, handle);
    char buffer[64];
    // Asks for 64 bytes but returns the 5 available without waiting for more.
    EXPECT_TRUE(readFile(handle, buffer, sizeof(buffer), done));
    readerDone.set_value();
    EXPECT_EQ("hello", std::string(buffer, done));
    EXPECT_TRUE(writer.doneWithin(5000));
    // After the writer closes, a read is a success with a count of 0.
    EXPECT_TRUE(readFile(handle, buffer, sizeof(buffer), done));
    EXPECT_EQ(0u, done);
    EXPECT_TRUE(platform::closeHandle(handle));
}

// ---------------------------------------------------------------------------------------------
// Threads and processes

TEST_F(qelPlatformFsHandle, RegistryHoldsTheRuleUnderConcurrentOpens)
{
    // Writers open exclusively, readers share reading (handles and StdFile "rb"). While a writer
    // is counted no reader may be, and never two writers.
    const std::string lib = library(mPath);
    // The writers and readers counters change only while an open is held, so any overlap the
    // registry should prevent shows up as a violation.
    std::atomic<int> writers{0};
    std::atomic<int> readers{0};
    std::atomic<int> violations{0};
    std::atomic<int> writerOpens{0};
    std::atomic<int> readerOpens{0};
    std::atomic<int> otherErrors{0};
    // Each thread goes on until it has held the file a number of times (bounded in attempts), so
    // every kind meets the others and none starves the test of its own opens.
    const int wanted = 25;
    // Kind 0 opens for writing with no sharing, kind 1 is a handle sharing reading, and kind 2 is
    // a StdFile "rb" that is released when the file goes out of scope at the end of each
    // iteration.
    auto body = [&](int kind) {
        int held = 0;
        for (int i = 0; i < 200000 && held < wanted; ++i)
        {
            if (kind == 0)
            {
                Handle handle = createFile(lib.c_str(), W, 0, OPEN_EXISTING);
                if (handle == NULL_HANDLE)
                {
                    // Refusals other than EBUSY are counted as errors.
                    otherErrors += lastError() != EBUSY;
                    continue;
                }
                if (++writers != 1 || readers.load() != 0)
                {
                    ++violations;
                }
                ++writerOpens;
                ++held;
                --writers;
                platform::closeHandle(handle);
            }
            else
            {
                Handle handle = NULL_HANDLE;
                std::unique_ptr<StdFile> file;
                if (kind == 1)
                {
                    handle = createFile(lib.c_str(), R, SR, OPEN_EXISTING);
                }
                else
                {
                    file = StdFile::open(lib.c_str(), "rb");
                }
                if (handle == NULL_HANDLE && !file)
                {
                    otherErrors += lastError() != EBUSY;
                    continue;
                }
                ++readers;
                if (writers.load() != 0)
                {
                    ++violations;
                }
                ++readerOpens;
                ++held;
                --readers;
                if (handle != NULL_HANDLE)
                {
                    platform::closeHandle(handle);
                }
            }
        }
    };
    {
        std::vector<std::unique_ptr<qeltest::Worker>> workers;
        // t % 3 gives two threads of each kind, so the expected totals are 2 * wanted writer opens
        // and 4 * wanted reader opens from kinds 1 and 2. These hold only if every thread reached
        // wanted within its attempt limit.
        for (int t = 0; t < 6; ++t)
        {
            workers.emplace_back(new qeltest::Worker([&body, t] { body(t % 3); }));
        }
        for (auto& worker : workers)
        {
            EXPECT_TRUE(worker->doneWithin(5000));
        }
    }
    EXPECT_EQ(0, violations.load());
    EXPECT_EQ(0, otherErrors.load());
    EXPECT_EQ(2 * wanted, writerOpens.load());
    EXPECT_EQ(4 * wanted, readerOpens.load());
    EXPECT_EQ(0u, opens(mPath));
}

TEST_F(qelPlatformFsHandle, ACreatorIsNeverRefusedTheFileItMade)
{
    // Threads race to create a missing file with no sharing: exactly one wins, and the file it
    // holds is the one the name shows (a creator refused after creating would take it away).
    const std::string path = mDir.file("race.bin");
    const std::string lib = library(path);
    const int threads = 4;
    for (int round = 0; round < 150; ++round)
    {
        ::unlink(path.c_str());
        std::atomic<int> ready{0};
        std::vector<Handle> handles(threads, NULL_HANDLE);
        std::vector<uint32> errors(threads, 0);
        {
            std::vector<std::unique_ptr<qeltest::Worker>> workers;
            for (int t = 0; t < threads; ++t)
            {
                workers.emplace_back(new qeltest::Worker([&, t] {
                    ++ready;
                    while (ready.load() < threads)
                    {
                        std::this_thread::yield(); // a start line, so the opens meet
                    }
                    // Exclusive OPEN_ALWAYS: the first open creates and holds the file, and each
                    // later one must be refused with EBUSY.
                    handles[t] = createFile(lib.c_str(), RW, 0, OPEN_ALWAYS);
                    errors[t] = lastError();
                }));
            }
        }
        int winners = 0;
        for (int t = 0; t < threads; ++t)
        {
            if (handles[t] != NULL_HANDLE)
            {
                ++winners;
            }
            else
            {
                EXPECT_EQ(static_cast<uint32>(EBUSY), errors[t]);
            }
        }
        ASSERT_EQ(1, winners) << "round " << round;
        ASSERT_TRUE(exists(path)) << "round " << round;
        // A single registered open on the inode the name now shows, so the winner holds the file
        // that exists.
        ASSERT_EQ(1u, opens(path)) << "round " << round;
        for (Handle handle : handles)
        {
            if (handle != NULL_HANDLE)
            {
                platform::closeHandle(handle);
            }
        }
    }
}

QEL_TEST_CHILD_ROLE(p2DescriptorTarget)
{
    // args: descriptor number; answers with what it names here, or "closed".
    char target[PATH_MAX] = {};
    // Without an argument, "-1" names no descriptor, so readlink fails and the child answers
    // "closed".
    std::string link = "/proc/self/fd/" + (args.empty() ? std::string("-1") : args[0]);
    ssize_t length = ::readlink(link.c_str(), target, sizeof(target) - 1);
    qeltest::sendToParent(length > 0 ? std::string(target, static_cast<size_t>(length)) : "closed");
    return 0;
}

TEST_F(qelPlatformFsHandle, DescriptorsAreNotInherited)
{
    Handle handle = open(mPath, RW, SRW, OPEN_EXISTING);
    ASSERT_NE(NULL_HANDLE, handle);
    const int descriptor = descriptorOf(mPath);
    ASSERT_GE(descriptor, 0);
    // Descriptors created by createFile carry close-on-exec.
    EXPECT_NE(0, ::fcntl(descriptor, F_GETFD) & FD_CLOEXEC);
    // The same file through a duplicate without close-on-exec shows that a child would see it.
    const int inherited = ::dup(descriptor);
    ASSERT_GE(inherited, 0);
    for (int fd : {descriptor, inherited})
    {
        qeltest::ChildProcess child("p2DescriptorTarget", {std::to_string(fd)});
        ASSERT_TRUE(child.started());
        std::string line;
        ASSERT_TRUE(child.readLine(line, 60000));
        // Only the duplicate may name the file in the child; the original must read as "closed".
        EXPECT_EQ(fd == inherited, line == mPath) << fd << " -> " << line;
        int code = -1;
        EXPECT_TRUE(child.wait(60000, &code));
        EXPECT_EQ(0, code);
    }
    ::close(inherited);
    EXPECT_TRUE(platform::closeHandle(handle));
}
