/*
 * Tests the Linux platform file layer: translation between library paths of the "C:\..." form and
 * native paths, and StdFile, a buffered stream opened by library path that follows the Windows C
 * runtime. The areas covered are mode strings, creation permissions, text-mode CR LF and Ctrl-Z
 * handling, physical positions, flags and errors, threads, pipes under signals, truncation and
 * copyTo. Helpers open files through toLibraryPath, so every open also passes the inbound
 * translation. Whole contents are read in chunks or byte by byte, and named pipes are fed from
 * worker threads. translateText and withCrLf compute the expected text from raw bytes. Each test
 * works in its own qeltest::TempDir, and failure checks reset the last error first so the code
 * seen belongs to the call under test.
 */
#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "qelTestInterrupter.h"
#include "qelTestTempDir.h"
#include "qelTestText.h"
#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <future>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace QELLIB;
using platform::fs::StdFile;

namespace
{
// Written into the last error before a call, so that whatever getLastError returns afterwards can
// only have come from that call; successful translations must also leave it untouched.
const uint32 NO_ERROR = 0;

// Files are opened by their library path, so every test also goes through the inbound translation.
std::unique_ptr<StdFile> openNative(const std::string& nativePath, const char* mode)
{
    // The native path is turned into library form first, for example "/tmp/a" into "C:\tmp\a", and
    // StdFile::open translates it back. A null result means the open failed, and the reason is
    // left in getLastError.
    return StdFile::open(platform::fs::toLibraryPath(nativePath).c_str(), mode);
}

std::string fileBytes(const std::string& path)
{
    std::string bytes;
    // EXPECT rather than ASSERT: a failed read is recorded but still returns the string, so the
    // caller's comparison runs and fails too instead of the test stopping here.
    EXPECT_TRUE(qeltest::readFileBytes(path, bytes)) << path;
    return bytes;
}

std::string readAll(StdFile& file, size_t chunk)
{
    std::string all;
    std::vector<char> buffer(chunk);
    size_t got;
    // Stops only when read returns 0, which is both the end and a failure. Text translation can
    // hand back fewer bytes than asked before the end, so a short read must not end the loop.
    while ((got = file.read(buffer.data(), chunk)) > 0)
    {
        all.append(buffer.data(), got);
    }
    return all;
}

std::string readAllBytewise(StdFile& file)
{
    std::string all;
    // The value stays an sint32 until it has been compared with END_OF_FILE and only then narrows
    // to char, so the end marker cannot be confused with a data byte.
    for (sint32 c = file.readByte(); c != StdFile::END_OF_FILE; c = file.readByte())
    {
        all += static_cast<char>(c);
    }
    return all;
}

std::string readTextFile(const std::string& path, size_t chunk)
{
    // Mode "r" has neither b nor t, so it reads in text mode with CR LF and Ctrl-Z translation.
    std::unique_ptr<StdFile> file = openNative(path, "r");
    EXPECT_NE(nullptr, file);
    // On a failed open an empty string comes back instead of dereferencing null, and the EXPECT
    // above has already marked the failure.
    return file ? readAll(*file, chunk) : std::string();
}

// Writes data into a named pipe in pieces of 1,237 bytes, so that a reader meets short reads.
void feedPipe(const std::string& fifo, const std::string& data)
{
    // An O_WRONLY open of a FIFO without O_NONBLOCK waits until a reader opens the other end, so
    // the caller must already have a reader on its way.
    int descriptor = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    for (size_t at = 0; at < data.size();)
    {
        // Each piece is at most 1,237 bytes: 1,048,579 bytes take 847 full pieces and a last one
        // of 840.
        ssize_t put = ::write(descriptor, data.data() + at, std::min<size_t>(1237, data.size() - at));
        // Any zero or failed write ends the feeding; with SIGPIPE ignored, a reader that has
        // closed makes the write fail instead of killing the process.
        if (put <= 0)
        {
            break;
        }
        at += static_cast<size_t>(put);
    }
    ::close(descriptor);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Path translation

TEST(qelPlatformFsPaths, InboundTranslation)
{
    // One inbound case: the library path, whether translation succeeds, and the native path
    // expected on success.
    struct Case
    {
        const char* library;
        bool ok;
        const char* native; // expected path, or unused on failure
    };
    // Drive C in either case maps to the root, and both separators become '/'. "C:rel" loses only
    // its drive. Any other drive letter, and any prefix of two separators that mixes in a
    // backslash, is refused; "//tmp/x" is still accepted as a native path.
    const Case cases[] = {
        {"C:\\a\\b", true, "/a/b"},
        {"c:\\a\\b", true, "/a/b"},
        {"C:", true, "/"},
        {"c:", true, "/"},
        {"C:\\", true, "/"},
        {"C:/a/b", true, "/a/b"},
        {"C:\\a/b\\c", true, "/a/b/c"},
        {"C:rel\\x", true, "rel/x"}, // drive-relative: relative to the current folder
        {"\\", true, "/"},
        {"\\a\\b", true, "/a/b"},
        {"/tmp/x", true, "/tmp/x"},
        {"//tmp/x", true, "//tmp/x"}, // a native Linux path
        {"a\\b/c", true, "a/b/c"},
        {".\\a", true, "./a"},
        {"..\\a\\", true, "../a/"},
        {"name", true, "name"},
        {"", true, ""},
        {"D:\\a", false, ""},
        {"d:", false, ""},
        {"Z:rel", false, ""},
        {"\\\\server\\share\\x", false, ""},
        {"\\\\?\\C:\\a", false, ""},
        {"\\\\.\\pipe\\x", false, ""},
        {"\\/server/share", false, ""},
        {"/\\server\\share", false, ""},
        {"\\\\", false, ""},
    };
    for (const Case& c : cases)
    {
        // Cleared per case, so a success that left an error behind is caught by the NO_ERROR check
        // below.
        platform::setLastError(NO_ERROR);
        // Seeded with "stale" so that a success must overwrite the output, not append to it, and a
        // failure must empty it.
        std::string native = "stale";
        bool ok = platform::fs::toNativePath(c.library, native);
        EXPECT_EQ(c.ok, ok) << c.library;
        if (c.ok)
        {
            EXPECT_EQ(c.native, native) << c.library;
            EXPECT_EQ(NO_ERROR, platform::getLastError()) << c.library;
        }
        else
        {
            EXPECT_EQ("", native) << c.library;
            // Refused paths report ENOENT, the same as a file that does not exist, rather than
            // EINVAL.
            EXPECT_EQ(static_cast<uint32>(ENOENT), platform::getLastError()) << c.library;
        }
    }
}

// A null pointer is the one input reported as EINVAL, set even without a reset first, and the
// output is still emptied.
TEST(qelPlatformFsPaths, NullPathIsInvalid)
{
    std::string native = "stale";
    EXPECT_FALSE(platform::fs::toNativePath(nullptr, native));
    EXPECT_EQ("", native);
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
}

// Absolute native paths gain "C:" and backslashes, while relative ones stay driveless. The round
// trip restores the exact native form: "/home/x/" gives "C:\home\x\" and comes back as "/home/x/"
// with its trailing separator.
TEST(qelPlatformFsPaths, OutboundTranslationAndRoundTrip)
{
    struct Case
    {
        const char* native;
        const char* library;
    };
    const Case cases[] = {
        {"/", "C:\\"},
        {"/home/x", "C:\\home\\x"},
        {"/home/x/", "C:\\home\\x\\"},
        {"/tmp/a b/c.txt", "C:\\tmp\\a b\\c.txt"},
        {"rel/a", "rel\\a"}, // relative stays relative
        {"name", "name"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.library, platform::fs::toLibraryPath(c.native)) << c.native;
        std::string back;
        EXPECT_TRUE(platform::fs::toNativePath(platform::fs::toLibraryPath(c.native).c_str(), back));
        EXPECT_EQ(c.native, back) << c.native;
    }
}

// ---------------------------------------------------------------------------------------------
// Opening

TEST(qelPlatformFsOpen, ModesParseAsTheWindowsRuntime)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("f.txt");
    // The first letter is r, w or a, optionally followed by '+' and one of b or t in either order.
    // 'x' is accepted only with w, and in several positions: "wx", "wbx", "w+x", "wxb", "wx+".
    const char* valid[] = {"r",   "rb", "rt", "r+", "r+b", "rb+", "r+t", "rt+", "w",  "wb",  "wt",  "w+",  "w+b",
                           "wb+", "a",  "ab", "at", "a+",  "a+b", "ab+", "a+t", "wx", "wbx", "w+x", "wxb", "wx+"};
    for (const char* mode : valid)
    {
        // Rewritten on each pass so the r modes find a file; for the x modes it is then removed,
        // because exclusive creation fails with EEXIST on a file that is there.
        ASSERT_TRUE(qeltest::writeFileBytes(path, "data"));
        if (std::strchr(mode, 'x') != nullptr)
        {
            ::unlink(path.c_str());
        }
        // On failure the message carries getLastError, so the refused mode shows its reason.
        EXPECT_NE(nullptr, openNative(path, mode)) << mode << ": " << platform::getLastError();
    }

    const std::string untouched = dir.file("untouched.txt");
    // Refused: the empty string, unknown or uppercase letters, repeated letters, b with t, x with
    // r or a, a mode not starting with r, w or a, and a second '+' after the b.
    const char* invalid[] = {"",   "z",  "+",   "b",   "rw", "r++", "rbb", "rbt", "wtb",
                             "rx", "ax", "a+x", "wxx", "R",  "W",   "br",  "+r",  "w+b+"};
    for (const char* mode : invalid)
    {
        platform::setLastError(NO_ERROR);
        // Uses a path that is never created, so the check below shows that a refused mode fails
        // before anything touches the file system.
        EXPECT_EQ(nullptr, openNative(untouched, mode)) << '"' << mode << '"';
        EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError()) << '"' << mode << '"';
    }
    platform::setLastError(NO_ERROR);
    // A null mode is handled like a malformed one, with EINVAL.
    EXPECT_EQ(nullptr, openNative(untouched, nullptr));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
    EXPECT_NE(0, ::access(untouched.c_str(), F_OK)); // nothing was created
}

TEST(qelPlatformFsOpen, MissingFilesDrivesAndUncPathsFailWithEnoent)
{
    qeltest::TempDir dir;
    // Puts the regular file "plain" where a folder is expected. The layer reports ENOENT for this,
    // as the case comment below says, not the ENOTDIR that open(2) gives.
    const std::string missing = platform::fs::toLibraryPath(dir.file("missing.txt"));
    const std::string underFile = platform::fs::toLibraryPath(dir.file("plain")) + "\\x.txt";
    ASSERT_TRUE(qeltest::writeFileBytes(dir.file("plain"), "x"));
    struct Case
    {
        std::string path;
        const char* mode;
    };
    // Missing files in the r modes, other drives and UNC or extended-length prefixes even in the
    // creating "w" mode, and the file-as-folder path all give ENOENT.
    const Case cases[] = {
        {missing, "r"},
        {missing, "r+"},
        {"D:\\anything.txt", "r"},
        {"D:\\anything.txt", "w"},
        {"\\\\server\\share\\a.txt", "w"},
        {"\\\\?\\C:\\tmp\\a.txt", "w"},
        {underFile, "w"}, // a file used as a folder: path not found
    };
    for (const Case& c : cases)
    {
        platform::setLastError(NO_ERROR);
        EXPECT_EQ(nullptr, StdFile::open(c.path.c_str(), c.mode)) << c.path << " " << c.mode;
        EXPECT_EQ(static_cast<uint32>(ENOENT), platform::getLastError()) << c.path << " " << c.mode;
    }
    // No reset before this call; EINVAL overwrites whatever ENOENT the last case left.
    EXPECT_EQ(nullptr, StdFile::open(nullptr, "r"));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());

    // "w" creates; "C:" mapped to the root reaches the same file.
    EXPECT_NE(nullptr, StdFile::open(missing.c_str(), "w"));
    // Checked through the native path, so this proves that "w" on the "C:" library path created
    // the file inside the temporary folder.
    EXPECT_EQ(0, ::access(dir.file("missing.txt").c_str(), F_OK));
}

TEST(qelPlatformFsOpen, FoldersAreRefusedInEveryMode)
{
    qeltest::TempDir dir;
    const std::string folder = dir.file("folder");
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0755));
    const std::string library = platform::fs::toLibraryPath(folder);
    const char* modes[] = {"r", "rb", "r+", "r+b", "w", "wb", "w+", "a", "ab", "a+", "a+b", "wx", "w+bx"};
    // Both the bare folder path and one ending in a backslash are tried with every mode.
    for (const std::string& path : {library, library + "\\"})
    {
        for (const char* mode : modes)
        {
            platform::setLastError(NO_ERROR);
            EXPECT_EQ(nullptr, StdFile::open(path.c_str(), mode)) << path << " " << mode;
            // Even the truncating and creating modes report EISDIR rather than a permission or
            // existence error.
            EXPECT_EQ(static_cast<uint32>(EISDIR), platform::getLastError()) << path << " " << mode;
        }
    }
    // After the "w" and "wx" attempts the entry must still be a directory, so none of them
    // replaced or altered it.
    struct stat info;
    ASSERT_EQ(0, ::stat(folder.c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST(qelPlatformFsOpen, ReadOnlyFileRefusesWritingEvenForRootAndStaysIntact)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("readonly.txt");
    // The content holds a CR LF and a trailing Ctrl-Z, so the text read further down returns
    // "keep\nthis" and shows both translations applied to the untouched bytes.
    const std::string content = "keep\r\nthis\x1A";
    ASSERT_TRUE(qeltest::writeFileBytes(path, content));
    ASSERT_EQ(0, ::chmod(path.c_str(), 0444));
    // Every mode that needs write access, including "r+", which opens an existing file without
    // truncating it.
    const char* modes[] = {"w", "wb", "w+", "a", "ab", "a+", "r+", "r+b", "rb+"};
    for (const char* mode : modes)
    {
        platform::setLastError(NO_ERROR);
        EXPECT_EQ(nullptr, openNative(path, mode)) << mode;
        // Expected even when the test runs as root, for whom open(2) would allow writing, so the
        // refusal has to come from the file's mode bits.
        EXPECT_EQ(static_cast<uint32>(EACCES), platform::getLastError()) << mode;
        // The bytes are unchanged after each refusal: "w" must not truncate before the permission
        // check fails.
        EXPECT_EQ(content, fileBytes(path)) << mode;
    }
    // Reading works; the group and others' write bits do not make it writable.
    EXPECT_EQ("keep\nthis", readTextFile(path, 64));
    // 0466 gives group and others write access but leaves the owner read-only, and "a" is still
    // refused, so only the owner's write bit counts.
    ASSERT_EQ(0, ::chmod(path.c_str(), 0466));
    EXPECT_EQ(nullptr, openNative(path, "a"));
    // With the owner's write bit set, the same append open succeeds.
    ASSERT_EQ(0, ::chmod(path.c_str(), 0644));
    EXPECT_NE(nullptr, openNative(path, "a"));
}

TEST(qelPlatformFsOpen, ExclusiveCreateFailsOnAnExistingFile)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("x.txt");
    ASSERT_TRUE(qeltest::writeFileBytes(path, "old"));
    EXPECT_EQ(nullptr, openNative(path, "wx"));
    // The existing file is left with its old bytes, so exclusive creation neither truncates nor
    // writes on failure.
    EXPECT_EQ(static_cast<uint32>(EEXIST), platform::getLastError());
    EXPECT_EQ("old", fileBytes(path));

    ASSERT_EQ(0, ::unlink(path.c_str()));
    // With the file gone, "wx" creates it and, having no b, writes in text mode.
    std::unique_ptr<StdFile> file = openNative(path, "wx");
    ASSERT_NE(nullptr, file);
    EXPECT_TRUE(file->writeText("new\n"));
    EXPECT_TRUE(file->close());
    // close flushes the buffer, and the line feed reaches the disk as CR LF.
    EXPECT_EQ("new\r\n", fileBytes(path));
}

// Files that may hold secrets are created for the owner only, whatever the umask; a file that
// exists keeps its permissions, and the plain open still follows the umask.
TEST(qelPlatformFsOpen, OwnerOnlyCreationIgnoresTheUmask)
{
    qeltest::TempDir dir;
    // Sets the umask to 0 for the test and restores the previous one on destruction, also when an
    // ASSERT returns early, so any restriction in the result comes from the layer.
    struct UmaskZero
    {
        mode_t previous = ::umask(0);
        ~UmaskZero() { ::umask(previous); }
    } umaskZero;
    struct Case
    {
        const char* name;
        const char* mode;
        bool ownerOnly;
        bool exists;
        mode_t expected;
    };
    // New owner-only files get 0600 whether they are truncated, appended or exclusive. A plain
    // open under umask 0 gets 0666. An existing 0644 file keeps 0644 even when reopened owner-only
    // with "wb".
    const Case cases[] = {
        {"secret.log", "wb", true, false, 0600}, {"secret.txt", "a", true, false, 0600},
        {"plain.log", "wb", false, false, 0666}, {"kept.log", "wb", true, true, 0644},
        {"excl.log", "wxb", true, false, 0600},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        if (c.exists)
        {
            ASSERT_TRUE(qeltest::writeFileBytes(path, "x"));
            ASSERT_EQ(0, ::chmod(path.c_str(), 0644));
        }
        std::unique_ptr<StdFile> file = StdFile::open(path.c_str(), c.mode, c.ownerOnly);
        ASSERT_NE(nullptr, file);
        EXPECT_TRUE(file->close());
        struct stat info;
        ASSERT_EQ(0, ::stat(path.c_str(), &info));
        // The mask 0777 drops the file-type bits from st_mode and keeps only the permissions.
        EXPECT_EQ(c.expected, info.st_mode & 0777);
    }
}

TEST(qelPlatformFsOpen, WriteTruncatesOnlyAfterTheChecks)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("t.txt");
    ASSERT_TRUE(qeltest::writeFileBytes(path, "old content"));
    // This open must empty the existing file at once, and the read-only test shows the same mode
    // leaving the bytes alone when the open is refused.
    std::unique_ptr<StdFile> file = openNative(path, "w");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(0, file->getSize());
    // The file is already empty on disk before any write or close, so truncation happens at the
    // open itself, not at the first flush.
    EXPECT_EQ("", fileBytes(path));
}

TEST(qelPlatformFsOpen, DescriptorsAreCloseOnExec)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("cloexec.txt");
    const char* modes[] = {"r", "w", "a+b"};
    ASSERT_TRUE(qeltest::writeFileBytes(path, "x"));
    for (const char* mode : modes)
    {
        std::unique_ptr<StdFile> file = openNative(path, mode);
        ASSERT_NE(nullptr, file) << mode;
        int found = 0;
        // Each entry of /proc/self/fd is a link to what that descriptor has open. The opendir's
        // own descriptor points at the fd folder, and "." and ".." have no target, so neither is
        // counted.
        DIR* fds = ::opendir("/proc/self/fd");
        ASSERT_NE(nullptr, fds);
        while (dirent* entry = ::readdir(fds))
        {
            char target[PATH_MAX] = {};
            std::string link = std::string("/proc/self/fd/") + entry->d_name;
            // readlink does not add a terminator, so the buffer starts zeroed and at most PATH_MAX
            // - 1 bytes are read into it.
            if (::readlink(link.c_str(), target, sizeof(target) - 1) > 0 && path == target)
            {
                int fd = std::atoi(entry->d_name);
                EXPECT_NE(0, ::fcntl(fd, F_GETFD) & FD_CLOEXEC) << mode;
                ++found;
            }
        }
        ::closedir(fds);
        // Exactly one descriptor must refer to the file, so each open holds one descriptor and
        // every such descriptor carries FD_CLOEXEC.
        EXPECT_EQ(1, found) << mode;
    }
}

// ---------------------------------------------------------------------------------------------
// Text mode

TEST(qelPlatformFsText, ReadTranslatesLikeTheWindowsRuntime)
{
    struct Case
    {
        std::string raw;
        std::string text;
    };
    // CR LF becomes LF, while a CR not followed by LF stays, also at the end. "\r\r\n" keeps its
    // first CR and pairs the second. NUL bytes pass. The first Ctrl-Z ends the text even between a
    // CR and an LF: "\r\x1A\n" gives only "\r".
    const Case cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb", "a\rb"}, // a lone CR stays
        {"a\r", "a\r"},   // CR as the last byte
        {"\r\r\n", "\r\n"},
        {"a\n\nb", "a\n\nb"},
        {"\r\n\r\n", "\n\n"},
        {"ab\x1A"
         "cd",
         "ab"}, // 0x1A ends the file
        {"\r\x1A\n", "\r"},
        {"\x1A", ""},
        {"", ""},
        {std::string("a\0b\r\n", 5), std::string("a\0b\n", 4)},
    };
    qeltest::TempDir dir;
    const std::string path = dir.file("text.txt");
    for (const Case& c : cases)
    {
        ASSERT_TRUE(qeltest::writeFileBytes(path, c.raw));
        // A chunk of 1 makes every CR wait for a later call to learn what follows it; a chunk of 2
        // splits pairs at odd offsets.
        for (size_t chunk : {size_t(1), size_t(2), size_t(100)})
        {
            EXPECT_EQ(c.text, readTextFile(path, chunk)) << "chunk " << chunk;
        }
        std::unique_ptr<StdFile> file = openNative(path, "rt");
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(c.text, readAllBytewise(*file));
        // Reading to the end by bytes sets the end-of-file flag but not the error flag.
        EXPECT_TRUE(file->eof());
        EXPECT_FALSE(file->error());

        std::unique_ptr<StdFile> binary = openNative(path, "rb");
        ASSERT_NE(nullptr, binary);
        // The same bytes in "rb" come back unchanged, including anything after a Ctrl-Z.
        EXPECT_EQ(c.raw, readAll(*binary, 3));
    }
}

TEST(qelPlatformFsText, CarriageReturnAtTheBufferBoundary)
{
    // raw[edge] is the CR, so it lands on the last byte of the first buffer fill and whether it
    // pairs is known only after the next fill.
    const size_t edge = StdFile::BUFFER_SIZE - 1; // the CR is the buffer's last byte
    struct Case
    {
        std::string raw;
        std::string text;
    };
    const std::string xs(edge, 'x');
    // The CR at the boundary is tested followed by LF, by another byte, by the file's end and by
    // Ctrl-Z. In the last two cases, two pairs sit at a boundary, or one pair ends exactly on the
    // buffer's last byte while the next begins the following fill.
    const Case cases[] = {
        {xs + "\r\ny", xs + "\ny"},
        {xs + "\rz", xs + "\rz"},
        {xs + "\r", xs + "\r"},
        {xs + "\r\x1Az", xs + "\r"},
        {xs + "\r\n" + xs + "\r\n", xs + "\n" + xs + "\n"},
        {std::string(edge - 1, 'x') + "\r\n\r\n", std::string(edge - 1, 'x') + "\n\n"},
    };
    qeltest::TempDir dir;
    const std::string path = dir.file("edge.txt");
    for (const Case& c : cases)
    {
        ASSERT_TRUE(qeltest::writeFileBytes(path, c.raw));
        // Chunks of 1, 7, one buffer and three buffers cross the boundary at different places
        // within a call.
        for (size_t chunk : {size_t(1), size_t(7), StdFile::BUFFER_SIZE, StdFile::BUFFER_SIZE * 3})
        {
            EXPECT_EQ(c.text, readTextFile(path, chunk)) << "size " << c.raw.size() << " chunk " << chunk;
        }
        std::unique_ptr<StdFile> file = openNative(path, "r");
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(c.text, readAllBytewise(*file));
        const size_t ctrlZ = c.raw.find('\x1A');
        // After everything has been read, tell gives the physical offset: the raw size, or the
        // offset of the Ctrl-Z where reading stopped. For xs + "\r\x1Az" that is edge + 1, which
        // equals BUFFER_SIZE.
        EXPECT_EQ(static_cast<sint64>(ctrlZ == std::string::npos ? c.raw.size() : ctrlZ), file->tell());
    }
}

TEST(qelPlatformFsText, CtrlZEndsReadingUntilTheNextSeek)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("ctrlz.txt");
    ASSERT_TRUE(qeltest::writeFileBytes(path, "ab\x1A"
                                              "cd\r\n"));
    std::unique_ptr<StdFile> file = openNative(path, "r");
    ASSERT_NE(nullptr, file);
    char buffer[16];
    // Reading stops at the mark with 2 of the 16 bytes asked for and sets end of file, although
    // bytes follow.
    EXPECT_EQ(2u, file->read(buffer, sizeof(buffer)));
    EXPECT_TRUE(file->eof());
    EXPECT_EQ(2, file->tell()); // stands on the mark
    EXPECT_EQ(0u, file->read(buffer, sizeof(buffer)));
    // Clearing the flags leaves the stream on the mark, so the next readByte and readLine meet it
    // again and set end of file once more.
    file->clearError();
    EXPECT_FALSE(file->eof());
    EXPECT_EQ(StdFile::END_OF_FILE, file->readByte()); // clearing the flags does not pass the mark
    EXPECT_EQ(nullptr, file->readLine(buffer, sizeof(buffer)));
    EXPECT_TRUE(file->eof());

    // Offset 3 is one past the mark, and the seek clears end of file, so reading resumes and
    // "cd\r\n" comes back as "cd\n".
    ASSERT_TRUE(file->seek(3, StdFile::SeekOrigin::Begin));
    EXPECT_FALSE(file->eof());
    ASSERT_NE(nullptr, file->readLine(buffer, sizeof(buffer)));
    EXPECT_STREQ("cd\n", buffer);

    ASSERT_TRUE(file->seek(0, StdFile::SeekOrigin::Begin));
    EXPECT_EQ("ab", readAll(*file, 16)); // the mark stops again
}

TEST(qelPlatformFsText, WriteTurnsLineFeedsIntoCrLf)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("out.txt");
    std::unique_ptr<StdFile> file = openNative(path, "w");
    ASSERT_NE(nullptr, file);
    // The return value counts the caller's 5 bytes, not the 7 written. An LF already preceded by a
    // CR still gets its own CR, giving "b\r\r\n".
    EXPECT_EQ(5u, file->write("a\nb\r\n", 5));
    // Ctrl-Z is written as it is in text mode; only line feeds are expanded.
    EXPECT_TRUE(file->writeText("\n\x1A\n"));
    // 6 is the length of "42-zz\n" as formatted, without the CR that the translation adds.
    EXPECT_EQ(6, file->print("%d-%s\n", 42, "zz"));
    const std::string longLine(1000, 'L');
    EXPECT_EQ(1001, file->print("%s\n", longLine.c_str())); // beyond the formatter's stack buffer
    // An empty format result writes nothing and returns 0, not an error.
    EXPECT_EQ(0, file->print("%s", ""));
    EXPECT_TRUE(file->close());
    EXPECT_EQ("a\r\nb\r\r\n\r\n\x1A\r\n42-zz\r\n" + longLine + "\r\n", fileBytes(path));
}

TEST(qelPlatformFsText, LargeWritesTranslateAcrossBufferFlushes)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("large.txt");
    std::string text;
    std::string raw;
    // Lines of 0 to 12 'q's, each ending in an LF, until the text reaches three buffers, so the
    // translation runs across several flushes; raw holds the same lines with CR LF.
    for (int i = 0; text.size() < StdFile::BUFFER_SIZE * 3; ++i)
    {
        std::string line = std::string(static_cast<size_t>(i % 13), 'q') + "\n";
        text += line;
        raw += line.substr(0, line.size() - 1) + "\r\n";
    }
    std::unique_ptr<StdFile> file = openNative(path, "w+");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(text.size(), file->write(text.data(), text.size()));
    // The size and the position count the translated bytes, including those still in the buffer:
    // raw's length, not the text's.
    EXPECT_EQ(static_cast<sint64>(raw.size()), file->getSize()); // pending bytes count
    EXPECT_EQ(static_cast<sint64>(raw.size()), file->tell());
    // In "w+" a seek lets reading follow writing, and the pending bytes reach the file before they
    // are read back as text.
    ASSERT_TRUE(file->seek(0, StdFile::SeekOrigin::Begin));
    EXPECT_EQ(text, readAll(*file, 1000));
    EXPECT_TRUE(file->close());
    EXPECT_EQ(raw, fileBytes(path));
}

TEST(qelPlatformFsText, BinaryModePassesBytesUnchanged)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("bin.dat");
    // The length is given because the literal holds a NUL; its LF, CR LF, Ctrl-Z and 0xFF bytes
    // must all pass unchanged in binary mode.
    std::string bytes("a\nb\r\n\x1A"
                      "c\r\0\xff",
                      10);
    std::string big(StdFile::BUFFER_SIZE * 2 + 5, '\n');
    std::unique_ptr<StdFile> file = openNative(path, "wb");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(bytes.size(), file->write(bytes.data(), bytes.size()));
    EXPECT_EQ(big.size(), file->write(big.data(), big.size()));
    // In binary mode print adds no CR: "\r\n\n" is 3 bytes.
    EXPECT_EQ(3, file->print("%s\n", "\r\n"));
    EXPECT_TRUE(file->close());
    EXPECT_EQ(bytes + big + "\r\n\n", fileBytes(path));

    file = openNative(path, "rb");
    ASSERT_NE(nullptr, file);
    std::string all(bytes.size() + big.size() + 3, '?');
    // Ten bytes more than the file holds are asked for; read returns the exact count available and
    // sets end of file.
    EXPECT_EQ(all.size(), file->read(&all[0], all.size() + 10));
    EXPECT_EQ(bytes + big + "\r\n\n", all);
    EXPECT_TRUE(file->eof());
}

TEST(qelPlatformFsText, AppendPlusDropsOneTrailingCtrlZ)
{
    struct Case
    {
        const char* mode;
        std::string before;
        std::string after; // after appending "z"
    };
    // Only "a+" in text mode, whether t is given or implied, drops a single Ctrl-Z, and only when
    // it is the file's last byte. "a" and "a+b" keep it. "r+" writes at offset 0, so "z" replaces
    // the 'a' and the mark stays.
    const Case cases[] = {
        {"a+", "ab\x1A", "abz"},
        {"a+t", "ab\x1A", "abz"},
        {"a+", "ab\x1A\x1A", "ab\x1Az"}, // only one
        {"a+",
         "a\x1A"
         "b",
         "a\x1A"
         "bz"}, // only a trailing one
        {"a+", "\x1A", "z"},
        {"a+", "", "z"},
        {"a", "ab\x1A", "ab\x1Az"},   // plain append keeps it
        {"a+b", "ab\x1A", "ab\x1Az"}, // binary keeps it
        {"r+", "ab\x1A", "zb\x1A"},
    };
    qeltest::TempDir dir;
    const std::string path = dir.file("append.txt");
    for (const Case& c : cases)
    {
        ASSERT_TRUE(qeltest::writeFileBytes(path, c.before));
        std::unique_ptr<StdFile> file = openNative(path, c.mode);
        ASSERT_NE(nullptr, file) << c.mode;
        EXPECT_EQ(1u, file->write("z", 1)) << c.mode;
        EXPECT_TRUE(file->close()) << c.mode;
        EXPECT_EQ(c.after, fileBytes(path)) << c.mode << " on " << c.before.size() << " bytes";
    }

    // What was appended can be read back in text mode.
    ASSERT_TRUE(qeltest::writeFileBytes(path, "one\r\n\x1A"));
    std::unique_ptr<StdFile> file = openNative(path, "a+");
    ASSERT_NE(nullptr, file);
    EXPECT_TRUE(file->writeText("two\n"));
    ASSERT_TRUE(file->seek(0, StdFile::SeekOrigin::Begin));
    EXPECT_EQ("one\ntwo\n", readAll(*file, 64));
}

// The file is "one\r\ntwo\r\nthree", 15 bytes: tell and seek count raw bytes even though text
// reads return fewer characters.
TEST(qelPlatformFsText, SeekAndTellUsePhysicalOffsets)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("seek.txt");
    ASSERT_TRUE(qeltest::writeFileBytes(path, "one\r\ntwo\r\nthree"));
    std::unique_ptr<StdFile> file = openNative(path, "r");
    ASSERT_NE(nullptr, file);
    char line[32];
    EXPECT_EQ(0, file->tell());
    ASSERT_NE(nullptr, file->readLine(line, sizeof(line)));
    EXPECT_STREQ("one\n", line);
    // readLine returned the 4 characters "one\n" but consumed 5 bytes, so tell gives 5.
    EXPECT_EQ(5, file->tell());
    EXPECT_EQ('t', file->readByte());
    EXPECT_EQ(6, file->tell());
    // Seeking back one byte from 6 lands on the 't' again and drops whatever the buffer had read
    // ahead.
    ASSERT_TRUE(file->seek(-1, StdFile::SeekOrigin::Current));
    EXPECT_EQ(5, file->tell());
    ASSERT_NE(nullptr, file->readLine(line, sizeof(line)));
    EXPECT_STREQ("two\n", line);
    EXPECT_EQ(10, file->tell());
    // Two before the end of 15 bytes is offset 13, where "ee" remains.
    ASSERT_TRUE(file->seek(-2, StdFile::SeekOrigin::End));
    EXPECT_EQ(13, file->tell());
    EXPECT_EQ("ee", readAll(*file, 8));
    EXPECT_TRUE(file->eof());
    EXPECT_EQ(15, file->getSize());

    platform::setLastError(NO_ERROR);
    // A seek before the start, one before the start from the end, or with an unknown origin fails
    // with EINVAL.
    EXPECT_FALSE(file->seek(-1, StdFile::SeekOrigin::Begin));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
    EXPECT_FALSE(file->seek(-100, StdFile::SeekOrigin::End));
    EXPECT_FALSE(file->seek(1, static_cast<StdFile::SeekOrigin>(7)));
    // The failed seeks leave the position at 15 and set no error flag, so they need no clearError
    // afterwards.
    EXPECT_EQ(15, file->tell()); // a failed seek moves nothing
    EXPECT_FALSE(file->error()); // and is not a stream error

    // Writing in text mode: tell counts the CR the translation added.
    file = openNative(path, "w+");
    ASSERT_NE(nullptr, file);
    EXPECT_TRUE(file->writeText("a\nb"));
    // "a\nb" is written as "a\r\nb", so the position is 4, not 3.
    EXPECT_EQ(4, file->tell());
}

TEST(qelPlatformFsText, ReadLineBehavesAsFgets)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("lines.txt");
    ASSERT_TRUE(qeltest::writeFileBytes(path, "one\r\ntwo\rthree\r\n\r\nlast"));
    std::unique_ptr<StdFile> file = openNative(path, "r");
    ASSERT_NE(nullptr, file);
    char line[64];
    // The lone CR in "two\rthree" stays inside the line, the empty line is a single LF, and the
    // last line comes without one.
    const char* expected[] = {"one\n", "two\rthree\n", "\n", "last"};
    for (const char* text : expected)
    {
        // On success readLine returns the caller's buffer, as fgets does.
        ASSERT_EQ(line, file->readLine(line, sizeof(line)));
        EXPECT_STREQ(text, line);
    }
    EXPECT_TRUE(file->eof());
    EXPECT_EQ(nullptr, file->readLine(line, sizeof(line)));
    EXPECT_FALSE(file->error());

    // A short buffer splits the line; a CR LF split by the buffer size still becomes one LF.
    ASSERT_TRUE(qeltest::writeFileBytes(path, "abcdef\r\nxy"));
    file = openNative(path, "r");
    ASSERT_NE(nullptr, file);
    char small[4];
    // A buffer of 4 holds 3 characters and the terminator, so the line comes in pieces.
    ASSERT_NE(nullptr, file->readLine(small, sizeof(small)));
    EXPECT_STREQ("abc", small);
    ASSERT_NE(nullptr, file->readLine(small, sizeof(small)));
    EXPECT_STREQ("def", small);
    // The CR LF is split across calls by the buffer size yet still comes back as a single LF.
    ASSERT_NE(nullptr, file->readLine(small, sizeof(small)));
    EXPECT_STREQ("\n", small);
    // Size 1 leaves room only for the terminator: an empty string is returned as a success and
    // nothing is consumed.
    ASSERT_NE(nullptr, file->readLine(small, 1));
    EXPECT_STREQ("", small);
    platform::setLastError(NO_ERROR);
    // Size 0 and a null buffer fail, the former with EINVAL, and consume nothing, so "xy" is still
    // read in full afterwards.
    EXPECT_EQ(nullptr, file->readLine(small, 0));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
    EXPECT_EQ(nullptr, file->readLine(nullptr, 4));
    ASSERT_NE(nullptr, file->readLine(small, sizeof(small)));
    EXPECT_STREQ("xy", small);
}

TEST(qelPlatformFsText, UnreadBytePushesOneByteBack)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("unread.txt");
    ASSERT_TRUE(qeltest::writeFileBytes(path, "ab"));
    std::unique_ptr<StdFile> file = openNative(path, "r");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ('a', file->readByte());
    // The pushed byte need not match the one read; the file itself is not changed.
    EXPECT_EQ('Q', file->unreadByte('Q'));
    // Only one byte can be pushed back at a time: the second push fails.
    EXPECT_EQ(StdFile::END_OF_FILE, file->unreadByte('R')); // one byte only
    // Pushing back after reading one byte moves the position back to 0.
    EXPECT_EQ(0, file->tell());
    EXPECT_EQ("Qb", readAll(*file, 8));
    EXPECT_TRUE(file->eof());
    EXPECT_EQ('b', file->unreadByte('b'));
    // A successful push after the end clears end of file, so the byte can be read again.
    EXPECT_FALSE(file->eof()); // pushing back clears end of file
    EXPECT_EQ('b', file->readByte());
    // Pushing END_OF_FILE fails, while 0xFF is accepted as a byte.
    EXPECT_EQ(StdFile::END_OF_FILE, file->unreadByte(StdFile::END_OF_FILE));
    EXPECT_EQ(0xFF, file->unreadByte(0xFF));
    // A seek discards the pushed 0xFF, so reading resumes from the file's own 'a'.
    ASSERT_TRUE(file->seek(0, StdFile::SeekOrigin::Begin)); // a seek drops it
    EXPECT_EQ('a', file->readByte());
}

// ---------------------------------------------------------------------------------------------
// Positions, switching, errors

TEST(qelPlatformFsStream, ReadingAndWritingFollowEachOtherWithoutASeek)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("rw.txt");
    ASSERT_TRUE(qeltest::writeFileBytes(path, "abcdefgh"));
    std::unique_ptr<StdFile> file = openNative(path, "r+b");
    ASSERT_NE(nullptr, file);
    char two[2];
    // The 8-byte file is now wholly in the buffer, while the logical position is 2.
    ASSERT_EQ(2u, file->read(two, 2)); // the buffer has read ahead to the end
    // The write goes to the logical position 2, not to the end of what the buffer read ahead.
    EXPECT_EQ(2u, file->write("XY", 2));
    EXPECT_EQ(4, file->tell());
    // The pending "XY" is written out before reading resumes at offset 4.
    EXPECT_EQ("efgh", readAll(*file, 16)); // pending bytes go out before reading
    EXPECT_TRUE(file->close());
    EXPECT_EQ("abXYefgh", fileBytes(path));

    // Append mode writes at the end whatever the position.
    file = openNative(path, "a");
    ASSERT_NE(nullptr, file);
    // With "a" the seek to 0 succeeds, but the write still goes to the end, so tell reports 9.
    ASSERT_TRUE(file->seek(0, StdFile::SeekOrigin::Begin));
    EXPECT_EQ(1u, file->write("Z", 1));
    EXPECT_EQ(9, file->tell());
    EXPECT_TRUE(file->close());
    EXPECT_EQ("abXYefghZ", fileBytes(path));
}

TEST(qelPlatformFsStream, WrongDirectionAndClosedFilesFailWithEbadf)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("dir.txt");
    ASSERT_TRUE(qeltest::writeFileBytes(path, "data"));
    char buffer[8];

    std::unique_ptr<StdFile> reader = openNative(path, "r");
    ASSERT_NE(nullptr, reader);
    platform::setLastError(NO_ERROR);
    // Writing to a read-only stream writes nothing, sets the error flag and leaves EBADF.
    EXPECT_EQ(0u, reader->write("x", 1));
    EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
    EXPECT_TRUE(reader->error());
    EXPECT_FALSE(reader->writeText(""));
    EXPECT_EQ(-1, reader->print("x"));
    // After clearError the stream reads all 4 bytes, so the refused write moved nothing.
    reader->clearError();
    EXPECT_FALSE(reader->error());
    EXPECT_EQ(4u, reader->read(buffer, sizeof(buffer)));

    std::unique_ptr<StdFile> writer = openNative(path, "a");
    ASSERT_NE(nullptr, writer);
    platform::setLastError(NO_ERROR);
    EXPECT_EQ(0u, writer->read(buffer, sizeof(buffer)));
    EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
    EXPECT_TRUE(writer->error());
    // readByte on a write-only stream gives END_OF_FILE, so a caller cannot tell it from the end
    // without error().
    EXPECT_EQ(StdFile::END_OF_FILE, writer->readByte());

    EXPECT_TRUE(writer->close());
    platform::setLastError(NO_ERROR);
    // A second close fails with EBADF, and each call below then fails without touching the file: 0
    // bytes, -1 positions, false.
    EXPECT_FALSE(writer->close());
    EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
    EXPECT_EQ(0u, writer->write("x", 1));
    EXPECT_EQ(-1, writer->tell());
    EXPECT_EQ(-1, writer->getSize());
    EXPECT_FALSE(writer->seek(0, StdFile::SeekOrigin::Begin));
    EXPECT_FALSE(writer->flush());
    // None of the refused writes and none of the calls on the closed stream changed the file.
    EXPECT_EQ("data", fileBytes(path));
}

TEST(qelPlatformFsStream, WriteErrorsAreReported)
{
    // The full device accepts the open and fails every write with ENOSPC.
    if (::access("/dev/full", W_OK) != 0)
    {
        GTEST_SKIP() << "no /dev/full here";
    }
    // The library path "C:\dev\full" maps to /dev/full.
    std::unique_ptr<StdFile> file = StdFile::open("C:\\dev\\full", "w");
    ASSERT_NE(nullptr, file);
    // The write only fills the buffer, so it reports success; the failure shows at the flush.
    EXPECT_EQ(3u, file->write("abc", 3)); // buffered
    platform::setLastError(NO_ERROR);
    EXPECT_FALSE(file->flush());
    EXPECT_EQ(static_cast<uint32>(ENOSPC), platform::getLastError());
    EXPECT_TRUE(file->error());

    std::string big(StdFile::BUFFER_SIZE * 2, '\n');
    // A write larger than two buffers reaches the device and returns fewer bytes than requested.
    EXPECT_LT(file->write(big.data(), big.size()), big.size());
    // A small write is only buffered again and reports full success despite the earlier failure.
    EXPECT_EQ(1u, file->write("x", 1));
    platform::setLastError(NO_ERROR);
    // close fails because the buffered 'x' cannot be written, and reports ENOSPC.
    EXPECT_FALSE(file->close()); // buffered data that never arrived
    EXPECT_EQ(static_cast<uint32>(ENOSPC), platform::getLastError());
}

TEST(qelPlatformFsStream, DestructorWritesPendingData)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("pending.txt");
    {
        std::unique_ptr<StdFile> file = openNative(path, "w");
        ASSERT_NE(nullptr, file);
        EXPECT_TRUE(file->writeText("left\n"));
        // The text is still buffered; the destructor at the end of the scope writes it out as
        // "left\r\n".
        EXPECT_EQ("", fileBytes(path)); // still buffered
    }
    EXPECT_EQ("left\r\n", fileBytes(path));
}

TEST(qelPlatformFsStream, PositionsAndSizesAre64Bit)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("sparse.dat");
    // Positions past 4 GiB: seeking beyond the end and writing one byte leaves a hole that reads
    // as zeros.
    const sint64 far = 5000000000LL; // beyond 32 bits; the file stays sparse
    std::unique_ptr<StdFile> file = openNative(path, "w+b");
    ASSERT_NE(nullptr, file);
    ASSERT_TRUE(file->seek(far, StdFile::SeekOrigin::Begin));
    EXPECT_EQ(far, file->tell());
    EXPECT_EQ(1u, file->write("x", 1));
    EXPECT_EQ(far + 1, file->tell());
    EXPECT_EQ(far + 1, file->getSize());
    // The seek also switches the stream from writing to reading, so readByte finds the 'x' just
    // written.
    ASSERT_TRUE(file->seek(-1, StdFile::SeekOrigin::End));
    EXPECT_EQ('x', file->readByte());
    // After readByte the position is far + 1, and moving back by far gives 1.
    ASSERT_TRUE(file->seek(-far, StdFile::SeekOrigin::Current));
    EXPECT_EQ(1, file->tell());
    // 1 + MAX_SINT64 would overflow, so the seek must fail rather than wrap.
    EXPECT_FALSE(file->seek(MAX_SINT64, StdFile::SeekOrigin::Current));
}

TEST(qelPlatformFsStream, EachCallIsAtomicAcrossThreads)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("threads.txt");
    std::unique_ptr<StdFile> file = openNative(path, "w");
    ASSERT_NE(nullptr, file);
    const int linesPerThread = 2000;
    // Each line is six copies of the mark, a space, five digits and an LF: 13 characters in text.
    auto writer = [&](char mark) {
        for (int i = 0; i < linesPerThread; ++i)
        {
            file->print("%c%c%c%c%c%c %05d\n", mark, mark, mark, mark, mark, mark, i);
        }
    };
    std::thread first(writer, 'a');
    std::thread second(writer, 'b');
    first.join();
    second.join();
    ASSERT_TRUE(file->close());

    file = openNative(path, "r");
    ASSERT_NE(nullptr, file);
    char line[64];
    int counts[2] = {0, 0};
    while (file->readLine(line, sizeof(line)) != nullptr)
    {
        // The CR the text write added is removed on reading, so each whole line is 13 characters
        // long.
        ASSERT_EQ(13u, std::strlen(line)) << line;
        ASSERT_TRUE(line[0] == 'a' || line[0] == 'b') << line;
        // Six equal marks show that no line holds bytes from both threads, so each print went out
        // as one unit.
        EXPECT_EQ(std::string(6, line[0]), std::string(line, 6)) << line;
        EXPECT_EQ('\n', line[12]);
        ++counts[line[0] - 'a'];
    }
    EXPECT_EQ(linesPerThread, counts[0]);
    EXPECT_EQ(linesPerThread, counts[1]);
}

// ---------------------------------------------------------------------------------------------
// Text mode across reads, interrupted transfers, sharing, sync and identity

namespace
{
// The Windows runtime's text reading, applied literally to the whole content.
std::string translateText(const std::string& raw)
{
    std::string text;
    // Copies up to the first Ctrl-Z and drops each CR whose next byte is an LF. For "\r\r\n" the
    // first CR stays and the second goes, giving "\r\n"; a CR followed by Ctrl-Z is kept.
    for (size_t i = 0; i < raw.size() && raw[i] != '\x1A'; ++i)
    {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
        {
            continue; // the LF that follows is taken instead
        }
        text += raw[i];
    }
    return text;
}
} // namespace

TEST(qelPlatformFsText, MixedReadKindsAcrossTheBufferBoundary)
{
    // Each step is a read of a given size, a readByte (size 0) or a readLine into a buffer of
    // -size bytes; whatever mix reaches the CR at the buffer's end, the text is the same.
    const size_t edge = StdFile::BUFFER_SIZE - 1;
    // 'b' sits at edge - 1 and the CR LF straddles the first fill. "cd\r\r\n\re" adds a lone CR, a
    // pair and another lone CR. The second run ends in a pair and a lone CR as the very last byte.
    const std::string raw = std::string(edge - 2, 'x') + "ab\r\ncd\r\r\n\re" + std::string(edge, 'y') + "\r\n\r";
    // After a plan's own steps, every further step reads 97 bytes. A readLine buffer of -size
    // bytes holds one character less, so -3 gives two characters.
    const std::vector<std::vector<int>> plans = {
        {static_cast<int>(edge)},              // read up to the CR, then on
        {static_cast<int>(edge) - 1, 0, 0, 0}, // readByte over the CR LF
        {static_cast<int>(edge) - 1, -3, -3},  // readLine: "b\n" ends the line
        {static_cast<int>(edge) + 1},          // one read across
        {-5000},                               // readLine through the line feed
        {1, 4094, 1, -2, 7},
    };
    qeltest::TempDir dir;
    const std::string path = dir.file("mixed.txt");
    ASSERT_TRUE(qeltest::writeFileBytes(path, raw));
    const std::string expected = translateText(raw);
    for (size_t p = 0; p < plans.size(); ++p)
    {
        std::unique_ptr<StdFile> file = openNative(path, "r");
        ASSERT_NE(nullptr, file);
        std::string got;
        // The step limit stops a reader that never reaches the expected size instead of looping
        // forever; each kind of read also breaks on the end.
        for (size_t step = 0; got.size() < expected.size() && step < 100000; ++step)
        {
            const std::vector<int>& plan = plans[p];
            int size = step < plan.size() ? plan[step] : 97;
            if (size == 0)
            {
                sint32 c = file->readByte();
                if (c == StdFile::END_OF_FILE)
                {
                    break;
                }
                got += static_cast<char>(c);
            }
            else if (size < 0)
            {
                std::vector<char> line(static_cast<size_t>(-size));
                if (file->readLine(line.data(), -size) == nullptr)
                {
                    break;
                }
                got += line.data();
            }
            else
            {
                std::vector<char> buffer(static_cast<size_t>(size));
                size_t n = file->read(buffer.data(), buffer.size());
                got.append(buffer.data(), n);
                if (n == 0)
                {
                    break;
                }
            }
        }
        // Compared with == so a mismatch reports only the two sizes rather than printing strings
        // of several thousand bytes.
        EXPECT_TRUE(got == expected) << "plan " << p << ": " << got.size() << " of " << expected.size();
    }
}

TEST(qelPlatformFsText, CarriageReturnAtTheEndOfWhatAPipeHadStillPairs)
{
    // The reader's fill ends on the CR; its LF arrives only after the reader has seen the byte
    // before it, so the pair is split across two fills for certain.
    qeltest::TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
    std::promise<void> firstSeen;
    std::future<void> firstSeenBy = firstSeen.get_future();
    // The writer's first write holds only "a\r", and it waits for the reader to have taken the 'a'
    // before sending the rest.
    qeltest::Worker writer([&] {
        int descriptor = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_EQ(2, ::write(descriptor, "a\r", 2));
        EXPECT_EQ(std::future_status::ready, firstSeenBy.wait_for(std::chrono::seconds(5)));
        EXPECT_EQ(6, ::write(descriptor, "\nb\r\rc\r", 6));
        ::close(descriptor);
    });
    // Opening the FIFO waits until the writer thread has opened its end.
    std::unique_ptr<StdFile> file = openNative(fifo, "r");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ('a', file->readByte());
    firstSeen.set_value();
    // The pair becomes "\n". The CR followed by a CR and the CR followed by 'c' are kept, and so
    // is the final CR, since the pipe then closes.
    EXPECT_EQ("\nb\r\rc\r", readAll(*file, 16));
    // The writer must have finished within the limit, so the future was released and the pipe
    // closed.
    EXPECT_TRUE(writer.doneWithin(5000));
}

namespace
{

std::string patternBytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
    {
        // Byte i is the low eight bits of (i * 7919) >> 3: i = 1 gives 989, stored as 221; i = 8
        // gives 7919, stored as 239.
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    }
    return bytes;
}
} // namespace

TEST(qelPlatformFsStream, InterruptedAndShortTransfersAreLooped)
{
    // Through a pipe that the peer drains or fills in small steps while signals interrupt the
    // stand-in's calls: every byte arrives once, in order, in both directions and both modes.
    qeltest::TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
    const std::string data = patternBytes(1024 * 1024 + 3);
    struct sigaction oldPipe = {};
    struct sigaction ignorePipe = {};
    ignorePipe.sa_handler = SIG_IGN;
    // Restored at the end of the test.
    sigaction(SIGPIPE, &ignorePipe, &oldPipe); // a peer that stops early fails the test, not the run

    for (const char* mode : {"wb", "w"})
    {
        SCOPED_TRACE(mode);
        std::string received;
        // Reads the pipe in 999-byte pieces until the writer closes, retrying after EINTR and
        // giving up on any other error.
        qeltest::Worker reader([&] {
            int descriptor = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
            char chunk[999];
            ssize_t got;
            while ((got = ::read(descriptor, chunk, sizeof(chunk))) != 0)
            {
                if (got < 0 && errno != EINTR)
                {
                    break;
                }
                // A negative count interrupted by a signal adds nothing.
                received.append(chunk, got > 0 ? static_cast<size_t>(got) : 0);
            }
            ::close(descriptor);
        });
        {
            // Active only for the open, the write and the close, so the reader check below runs
            // without it.
            qeltest::Interrupter interrupter(pthread_self());
            std::unique_ptr<StdFile> file = openNative(fifo, mode);
            ASSERT_NE(nullptr, file);
            // A single write of 1 MiB and 3 bytes into a pipe must report the full size, despite
            // partial writes and signals.
            EXPECT_EQ(data.size(), file->write(data.data(), data.size()));
            EXPECT_TRUE(file->close());
        }
        EXPECT_TRUE(reader.doneWithin(5000));
        std::string expected = data;
        // In "w" each LF gains a CR before it, matching what the reader receives.
        if (mode[1] != 'b')
        {
            expected.clear();
            for (char c : data)
            {
                if (c == '\n')
                {
                    expected += '\r';
                }
                expected += c;
            }
        }
        EXPECT_TRUE(received == expected) << received.size() << " of " << expected.size();
    }

    for (const char* mode : {"rb", "r"})
    {
        SCOPED_TRACE(mode);
        qeltest::Worker writer([&] { feedPipe(fifo, data); });
        std::string got;
        {
            qeltest::Interrupter interrupter(pthread_self());
            std::unique_ptr<StdFile> file = openNative(fifo, mode);
            ASSERT_NE(nullptr, file);
            // One byte more than the data is asked for, so read must keep going through short
            // reads and interruptions until the end, and then report the true count.
            got.resize(data.size() + 1);
            got.resize(file->read(&got[0], got.size()));
            EXPECT_FALSE(file->error());
        }
        EXPECT_TRUE(writer.doneWithin(5000));
        // In text mode the first Ctrl-Z ends the read; the writer then fails on the closed pipe,
        // which the ignored SIGPIPE turns into an error.
        const std::string expected = mode[1] == 'b' ? data : translateText(data);
        EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size();
    }
    sigaction(SIGPIPE, &oldPipe, nullptr);
}

TEST(qelPlatformFsStream, StdFilesShareReadingAndWritingWithEachOther)
{
    // As the Windows runtime: any two stdio opens of a file meet, whatever their modes.
    qeltest::TempDir dir;
    const std::string path = dir.file("shared.txt");
    ASSERT_TRUE(qeltest::writeFileBytes(path, "old"));
    std::unique_ptr<StdFile> reader = openNative(path, "rb");
    ASSERT_NE(nullptr, reader);
    // Neither the truncating open nor the appending open below is refused while the reader has the
    // file open.
    std::unique_ptr<StdFile> writer = openNative(path, "wb"); // truncates under the reader
    ASSERT_NE(nullptr, writer);
    std::unique_ptr<StdFile> appender = openNative(path, "a+b");
    ASSERT_NE(nullptr, appender);
    EXPECT_EQ(3u, writer->write("new", 3));
    EXPECT_TRUE(writer->flush());
    char buffer[8];
    // The reader had read nothing before the truncation, so its first read sees only the new
    // bytes.
    EXPECT_EQ(3u, reader->read(buffer, sizeof(buffer)));
    EXPECT_EQ("new", std::string(buffer, 3));
}

TEST(qelPlatformFsStream, SyncWritesThroughAndIdentityNamesTheFile)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("sync.txt");
    const std::string link = dir.file("link.txt");
    std::unique_ptr<StdFile> file = openNative(path, "w");
    ASSERT_NE(nullptr, file);
    EXPECT_TRUE(file->writeText("a\n"));
    EXPECT_EQ("", fileBytes(path)); // still buffered
    // sync writes out the buffered "a\n" as "a\r\n", which plain reading of the path then sees.
    EXPECT_TRUE(file->sync());
    EXPECT_EQ("a\r\n", fileBytes(path));

    struct stat info;
    ASSERT_EQ(0, ::stat(path.c_str(), &info));
    ASSERT_EQ(0, ::link(path.c_str(), link.c_str()));
    uint64 device = 0;
    uint64 inode = 0;
    // The pair matches stat's device and inode, and opening through the hard link yields the same
    // pair, so the identity names the file, not the path.
    ASSERT_TRUE(file->getIdentity(device, inode));
    EXPECT_EQ(static_cast<uint64>(info.st_dev), device);
    EXPECT_EQ(static_cast<uint64>(info.st_ino), inode);
    std::unique_ptr<StdFile> viaLink = openNative(link, "r");
    ASSERT_NE(nullptr, viaLink);
    uint64 linkDevice = 0;
    uint64 linkInode = 0;
    ASSERT_TRUE(viaLink->getIdentity(linkDevice, linkInode));
    EXPECT_EQ(device, linkDevice);
    EXPECT_EQ(inode, linkInode);

    // A sync whose flush fails says so; a closed file has neither.
    if (::access("/dev/full", W_OK) == 0)
    {
        // Opened by its native path: a path starting with '/' passes the inbound translation
        // unchanged.
        std::unique_ptr<StdFile> full = StdFile::open("/dev/full", "wb");
        ASSERT_NE(nullptr, full);
        EXPECT_EQ(1u, full->write("x", 1));
        platform::setLastError(NO_ERROR);
        // The buffered 'x' cannot be written, so sync fails with the flush's ENOSPC.
        EXPECT_FALSE(full->sync());
        EXPECT_EQ(static_cast<uint32>(ENOSPC), platform::getLastError());
    }
    EXPECT_TRUE(file->close());
    platform::setLastError(NO_ERROR);
    EXPECT_FALSE(file->sync());
    EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
    // Set beforehand to show that a failed getIdentity leaves its outputs as they were.
    device = 7;
    EXPECT_FALSE(file->getIdentity(device, inode));
    EXPECT_EQ(7u, device);
}

TEST(qelPlatformFsStream, TruncateCutsOrExtendsAndKeepsThePosition)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("data");
    const std::string data = patternBytes(20000);
    struct Case
    {
        const char* name;
        sint64 length;
        std::string expected;
    };
    // "pending" is written at 7000 and still buffered, so the cut keeps it, zero length drops
    // everything, and growing to 20010 adds ten NUL bytes after the original 20000.
    const std::vector<Case> cases = {
        {"cut", 12345, data.substr(0, 7000) + "pending" + data.substr(7007, 12345 - 7007)},
        {"to nothing", 0, ""},
        {"extended with zeros", 20010, data.substr(0, 7000) + "pending" + data.substr(7007) + std::string(10, '\0')},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(qeltest::writeFileBytes(path, data));
        std::unique_ptr<StdFile> file = openNative(path, "r+b");
        ASSERT_NE(nullptr, file);
        ASSERT_TRUE(file->seek(7000, StdFile::SeekOrigin::Begin));
        // The write is only buffered, and truncate must write it out first, or the cut file would
        // lack it and a later flush would extend the file again.
        EXPECT_EQ(7u, file->write("pending", 7)); // buffered: it goes before the cut
        EXPECT_TRUE(file->truncate(c.length));
        // The position stays at 7007, even when the file is cut to 0 bytes and the position lies
        // beyond its end.
        EXPECT_EQ(7007, file->tell());
        EXPECT_EQ(c.length, file->getSize());
        EXPECT_FALSE(file->error());
        EXPECT_TRUE(file->close());
        EXPECT_TRUE(fileBytes(path) == c.expected);
    }

    // Refusals leave the file as it is.
    ASSERT_TRUE(qeltest::writeFileBytes(path, data));
    std::unique_ptr<StdFile> reader = openNative(path, "rb");
    ASSERT_NE(nullptr, reader);
    platform::setLastError(NO_ERROR);
    // A stream opened only for reading cannot truncate: EBADF.
    EXPECT_FALSE(reader->truncate(10));
    EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
    std::unique_ptr<StdFile> writer = openNative(path, "r+b");
    ASSERT_NE(nullptr, writer);
    // A negative length gives EINVAL, set without a reset, over the previous EBADF.
    EXPECT_FALSE(writer->truncate(-1));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
    EXPECT_TRUE(writer->close());
    EXPECT_FALSE(writer->truncate(10));
    EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
    // None of the refusals changed the file.
    EXPECT_TRUE(fileBytes(path) == data);
}

TEST(qelPlatformFsStream, RegularFilesAreToldFromDevicesAndPipes)
{
    qeltest::TempDir dir;
    ASSERT_TRUE(qeltest::writeFileBytes(dir.file("data"), "x"));
    std::unique_ptr<StdFile> file = openNative(dir.file("data"), "rb");
    std::unique_ptr<StdFile> device = StdFile::open("/dev/null", "rb");
    ASSERT_NE(nullptr, file);
    ASSERT_NE(nullptr, device);
    EXPECT_TRUE(file->isRegularFile());
    EXPECT_FALSE(device->isRegularFile());
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
    // As the existing note says, "r+b" opens both ends of the FIFO, so no peer thread is needed.
    std::unique_ptr<StdFile> pipe = openNative(fifo, "r+b"); // both ends: the open does not wait
    ASSERT_NE(nullptr, pipe);
    EXPECT_FALSE(pipe->isRegularFile());
    ASSERT_TRUE(file->close());
    platform::setLastError(NO_ERROR);
    // On a closed stream the answer is false with EBADF, so false alone does not mean the file is
    // not regular.
    EXPECT_FALSE(file->isRegularFile());
    EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
}

namespace
{
// copyTo in steps of the given size until one comes short: what the steps moved in all.
size_t copyAll(StdFile& in, StdFile& out, size_t step)
{
    size_t total = 0;
    for (;;)
    {
        // The loop ends at the first step that moves less than asked, including 0. For 100,007
        // bytes in steps of 10,240, nine full steps move 92,160 and the tenth moves 7,847, for
        // 100,007 in all.
        const size_t moved = in.copyTo(out, step);
        total += moved;
        if (moved < step)
        {
            return total;
        }
    }
}

std::string withCrLf(const std::string& raw)
{
    std::string text;
    for (char c : raw)
    {
        if (c == '\n')
        {
            // A CR is added before each LF, even one already preceded by a CR.
            text += '\r';
        }
        text += c;
    }
    return text;
}
} // namespace

TEST(qelPlatformFsCopy, BufferedStateAndModesOfBothFilesAreKept)
{
    // Whatever either file holds in its buffer, and whether the kernel or memory moves the bytes,
    // the target gets what a read and a write of the same steps would give it.
    qeltest::TempDir dir;
    const std::string data = patternBytes(100000 + 7);
    const std::string source = dir.file("source");
    const std::string target = dir.file("target");
    ASSERT_TRUE(qeltest::writeFileBytes(source, data));
    struct Case
    {
        const char* name;
        const char* sourceMode;
        const char* targetMode;
        // The target is rewritten with these bytes before each open, so read-ahead and append
        // cases start from known content.
        std::string before;                                   // the target's bytes before it opens
        std::function<void(StdFile& in, StdFile& out)> first; // done before the copy
        std::string expected;
        // The count is in bytes taken from the source as a read would return them: the translated
        // length for a text source, and data's size for a text target even though more bytes reach
        // the disk.
        size_t moved; // the steps' sum
    };
    const std::string text = translateText(data);
    // The cases: reading ahead, a pushed-back byte that must be copied first, a source whose last
    // action was a write, target bytes still pending, a target that read ahead and is overwritten
    // from offset 1, append, and a text source or text target.
    const std::vector<Case> cases = {
        {"plain", "rb", "wb", "", [](StdFile&, StdFile&) {}, data, data.size()},
        {"source read ahead", "rb", "wb", "",
         [](StdFile& in, StdFile&) {
             char head[100];
             EXPECT_EQ(sizeof head, in.read(head, sizeof head));
         },
         data.substr(100), data.size() - 100},
        {"byte pushed back", "rb", "wb", "",
         [](StdFile& in, StdFile&) {
             const sint32 byte = in.readByte();
             EXPECT_EQ(byte, in.unreadByte(byte));
         },
         data, data.size()},
        {"source written last", "r+b", "wb", "", [](StdFile& in, StdFile&) { EXPECT_EQ(3u, in.write("abc", 3)); },
         data.substr(3), data.size() - 3},
        {"target writes pending", "rb", "wb", "", [](StdFile&, StdFile& out) { EXPECT_EQ(4u, out.write("head", 4)); },
         "head" + data, data.size()},
        {"target read ahead", "rb", "r+b", "0123456789", [](StdFile&, StdFile& out) { EXPECT_EQ('0', out.readByte()); },
         "0" + data, data.size()},
        {"target appends", "rb", "ab", "tail", [](StdFile&, StdFile&) {}, "tail" + data, data.size()},
        {"text source", "r", "wb", "", [](StdFile&, StdFile&) {}, text, text.size()},
        {"text target", "rb", "w", "", [](StdFile&, StdFile&) {}, withCrLf(data), data.size()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(qeltest::writeFileBytes(source, data));
        ASSERT_TRUE(qeltest::writeFileBytes(target, c.before));
        std::unique_ptr<StdFile> in = openNative(source, c.sourceMode);
        std::unique_ptr<StdFile> out = openNative(target, c.targetMode);
        ASSERT_NE(nullptr, in);
        ASSERT_NE(nullptr, out);
        c.first(*in, *out);
        // The third step of 1 MiB is larger than the whole file, so a single step moves everything
        // and comes short.
        for (size_t step : {size_t(10240), size_t(1000), size_t(1) << 20})
        {
            SCOPED_TRACE(step);
            // For the later steps the source goes back to 0 and the target is reopened from its
            // starting bytes, with the same first action, so each step size starts from the same
            // state.
            if (step != 10240)
            {
                // Again from the start, into an emptied target.
                ASSERT_TRUE(in->seek(0, StdFile::SeekOrigin::Begin));
                ASSERT_TRUE(out->close());
                ASSERT_TRUE(qeltest::writeFileBytes(target, c.before));
                out = openNative(target, c.targetMode);
                ASSERT_NE(nullptr, out);
                c.first(*in, *out);
            }
            EXPECT_EQ(c.moved, copyAll(*in, *out, step));
            // Finishing the copy sets end of file on the source and no error flag on either side.
            EXPECT_TRUE(in->eof());
            EXPECT_FALSE(in->error());
            EXPECT_FALSE(out->error());
            // A copy at the end moves nothing and does not turn into an error.
            EXPECT_EQ(0u, in->copyTo(*out, step)); // the end again
            EXPECT_FALSE(in->error());
        }
        EXPECT_TRUE(out->close());
        EXPECT_TRUE(fileBytes(target) == c.expected) << fileBytes(target).size() << " of " << c.expected.size();
    }
}

TEST(qelPlatformFsCopy, StepsLeaveBothFilesWhereReadAndWriteWould)
{
    // A part of the file, then plain reads and writes go on from where the copy stopped.
    qeltest::TempDir dir;
    const std::string data = patternBytes(50000);
    ASSERT_TRUE(qeltest::writeFileBytes(dir.file("source"), data));
    std::unique_ptr<StdFile> in = openNative(dir.file("source"), "rb");
    std::unique_ptr<StdFile> out = openNative(dir.file("target"), "w+b");
    ASSERT_NE(nullptr, in);
    ASSERT_NE(nullptr, out);
    // Copying part of the file leaves the source at 20000 without end of file and the target at
    // 20000, so plain reads and writes continue from there.
    EXPECT_EQ(20000u, in->copyTo(*out, 20000));
    EXPECT_FALSE(in->eof());
    EXPECT_EQ(20000, in->tell());
    EXPECT_EQ(20000, out->tell());
    EXPECT_EQ(7u, out->write("-marker", 7));
    EXPECT_EQ(data.substr(20000), readAll(*in, 4096));
    ASSERT_TRUE(out->seek(0, StdFile::SeekOrigin::Begin));
    // The marker follows the copied bytes directly, so the target's position and size after the
    // copy agree.
    EXPECT_EQ(data.substr(0, 20000) + "-marker", readAll(*out, 4096));
}

TEST(qelPlatformFsCopy, SpecialAndForeignSourcesGoThroughMemory)
{
    // The kernel refuses these, or may: the bytes still arrive, and the end still shows as eof.
    qeltest::TempDir dir;
    const std::string data = patternBytes(300000 + 1);
    {
        SCOPED_TRACE("zero device");
        std::unique_ptr<StdFile> in = StdFile::open("/dev/zero", "rb");
        std::unique_ptr<StdFile> out = openNative(dir.file("zeros"), "wb");
        ASSERT_NE(nullptr, in);
        ASSERT_NE(nullptr, out);
        // The zero device never ends: each step moves exactly what was asked and end of file stays
        // clear.
        EXPECT_EQ(50000u, in->copyTo(*out, 50000));
        EXPECT_EQ(30000u, in->copyTo(*out, 30000));
        EXPECT_FALSE(in->eof());
        EXPECT_TRUE(out->close());
        EXPECT_TRUE(fileBytes(dir.file("zeros")) == std::string(80000, '\0'));
    }
    {
        SCOPED_TRACE("pipe");
        const std::string fifo = dir.file("fifo");
        ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
        qeltest::Worker writer([&] { feedPipe(fifo, data); });
        std::unique_ptr<StdFile> in = openNative(fifo, "rb");
        std::unique_ptr<StdFile> out = openNative(dir.file("fromPipe"), "wb");
        ASSERT_NE(nullptr, in);
        ASSERT_NE(nullptr, out);
        // The pipe delivers its bytes in pieces of at most 1,237, and the copy still moves all
        // 300,001.
        EXPECT_EQ(data.size(), copyAll(*in, *out, 10240));
        EXPECT_TRUE(in->eof());
        EXPECT_FALSE(in->error());
        EXPECT_TRUE(writer.doneWithin(5000));
        EXPECT_TRUE(out->close());
        EXPECT_TRUE(fileBytes(dir.file("fromPipe")) == data);
    }
    struct stat info;
    // Tried only where /dev/shm exists as a writable folder.
    if (::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && ::access("/dev/shm", W_OK) == 0)
    {
        SCOPED_TRACE("another file system");
        qeltest::TempDir shm("/dev/shm");
        ASSERT_TRUE(qeltest::writeFileBytes(shm.file("source"), data));
        std::unique_ptr<StdFile> in = openNative(shm.file("source"), "rb");
        std::unique_ptr<StdFile> out = openNative(dir.file("fromShm"), "wb");
        ASSERT_NE(nullptr, in);
        ASSERT_NE(nullptr, out);
        EXPECT_EQ(data.size(), copyAll(*in, *out, 10240));
        EXPECT_TRUE(in->eof());
        EXPECT_TRUE(out->close());
        EXPECT_TRUE(fileBytes(dir.file("fromShm")) == data);
    }
}

TEST(qelPlatformFsCopy, FailuresMarkTheFileThatFailed)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("data");
    ASSERT_TRUE(qeltest::writeFileBytes(path, patternBytes(30000)));
    ASSERT_TRUE(qeltest::writeFileBytes(dir.file("other"), "x"));
    struct Case
    {
        const char* name;
        const char* sourceMode;
        const char* targetMode;
        bool sourceFails;
    };
    // A target opened only for reading and a source opened only for appending: in each case only
    // the stream that cannot do its part gets the error flag.
    const std::vector<Case> cases = {
        {"target not writable", "rb", "rb", false},
        {"source not readable", "ab", "wb", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<StdFile> in = openNative(path, c.sourceMode);
        std::unique_ptr<StdFile> out = openNative(dir.file("other"), c.targetMode);
        ASSERT_NE(nullptr, in);
        ASSERT_NE(nullptr, out);
        platform::setLastError(NO_ERROR);
        EXPECT_EQ(0u, in->copyTo(*out, 10240));
        EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
        EXPECT_EQ(c.sourceFails, in->error());
        EXPECT_EQ(!c.sourceFails, out->error());
        // A failure is not an end: no end of file is set on the source in either case.
        EXPECT_FALSE(in->eof());
    }
    std::unique_ptr<StdFile> file = openNative(path, "r+b");
    ASSERT_NE(nullptr, file);
    platform::setLastError(NO_ERROR);
    // Copying a stream into itself fails with EINVAL and moves nothing.
    EXPECT_EQ(0u, file->copyTo(*file, 10));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
    std::unique_ptr<StdFile> out = openNative(dir.file("closed"), "wb");
    ASSERT_NE(nullptr, out);
    ASSERT_TRUE(file->close());
    // A closed source fails with EBADF, even though the target is open and writable.
    EXPECT_EQ(0u, file->copyTo(*out, 10));
    EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
}

TEST(qelPlatformFsText, LargeWritesTranslateEveryLineFeed)
{
    qeltest::TempDir dir;
    // A native path, built directly without a translation.
    const std::string path = dir.path() + "/large.txt";
    // Around the buffer's size and the large writes' 64 KiB blocks, with line feeds on both sides of
    // each block edge.
    const size_t sizes[] = {4095, 4096, 4097, 65535, 65536, 65537, 200003};
    for (size_t size : sizes)
    {
        SCOPED_TRACE(size);
        std::string text(size, 'x');
        for (size_t i = 0; i < size; ++i)
        {
            // An LF at every index 3 mod 7, and at each multiple of 65536 and the index just
            // before it. For size 65537, indices 0, 65535 and 65536 are all line feeds.
            if (i % 7 == 3 || i % 65536 == 0 || i % 65536 == 65535)
            {
                text[i] = '\n';
            }
        }
        std::unique_ptr<StdFile> file = openNative(path, "w");
        ASSERT_NE(nullptr, file);
        // These two bytes are still buffered when the large write starts; they must reach the file
        // first, and they shift the text relative to the file's offsets.
        ASSERT_EQ(2u, file->write("a\n", 2)); // buffered bytes go first
        ASSERT_EQ(size, file->write(text.data(), size));
        EXPECT_TRUE(file->close());
        // Every line feed, including those at the block edges, must come out as CR LF, and the
        // buffered "a\n" must come first.
        EXPECT_EQ(qeltest::withCrLf("a\n" + text), fileBytes(path));
    }
}
