/*
 * Tests the file input and output streams against real files in a temporary folder. They cover
 * construction that throws on paths that cannot be opened, reads and skips that stop at the
 * remaining size, bytes that pass unchanged, files that change after opening, the 32-bit size
 * limit using sparse files, and output that counts only the bytes written. Each test gets its own
 * fixture, so its folder and helpers are fresh.
 */
#include "qelBufferOutputStream.h"
#include "qelException.h"
#include "qelFileInputStream.h"
#include "qelFileOutputStream.h"
#include "qelPlatformFs.h"
#include "qelStreamUtils.h"
#include "qelTestTempDir.h"
#include "qelTestThrown.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace QELLIB;

namespace
{
class qelFileStream : public testing::Test
{
protected:
    // Writes the bytes to a file in the test folder and returns its path. A failed write is
    // reported but does not stop the test.
    std::string makeFile(const std::string& name, const std::string& bytes)
    {
        std::string path = mDir.file(name);
        EXPECT_TRUE(qeltest::writeFileBytes(path, bytes)) << path;
        return path;
    }

    std::string contents(const std::string& path)
    {
        std::string bytes;
        EXPECT_TRUE(qeltest::readFileBytes(path, bytes)) << path;
        return bytes;
    }

    qeltest::TempDir mDir;
};

void expectInputThrows(const char* path)
{
    // Constructing the stream must throw. The message and the other arguments go to expectThrown
    // exactly as given.
    qeltest::expectThrown(qeltest::thrownBy([path] { qelFileInputStream stream(path); }),
                          "Unable to create file input stream!", ".\\qelFileInputStream", 24);
}

void expectOutputThrows(const char* path)
{
    qeltest::expectThrown(qeltest::thrownBy([path] { qelFileOutputStream stream(path); }),
                          "Unable to create file output stream!", ".\\qelFileOutputStream", 26);
}

// Counts the open descriptors from 0 to 1023 that fcntl accepts. Descriptors at 1024 or above are
// not counted. Comparing two counts shows whether a failed constructor left a file open.
size_t openDescriptors()
{
    size_t count = 0;
    for (int fd = 0; fd < 1024; ++fd)
    {
        if (fcntl(fd, F_GETFD) != -1)
        {
            ++count;
        }
    }
    return count;
}

// A sparse file of the given size with a marker byte in its last position; false when the file
// system refuses the size.
bool makeSparseFile(const std::string& path, off_t size, char marker)
{
    // O_TRUNC makes a reused path start empty, so the file's length comes only from ftruncate.
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    if (fd < 0)
    {
        return false;
    }
    // ftruncate extends the file with holes, and pwrite puts the marker in the last byte so that
    // byte is real data. The descriptor is closed whichever step fails.
    bool ok = ftruncate(fd, size) == 0 && pwrite(fd, &marker, 1, size - 1) == 1;
    ::close(fd);
    return ok;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Opening

TEST_F(qelFileStream, InputRefusesPathsItCannotRead)
{
    const std::string folder = mDir.file("folder");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    const std::string file = makeFile("file", "abc");
    const std::string paths[] = {
        mDir.file("missing"),
        mDir.file("missing/file"),
        folder, // Linux would open it for reading
        platform::fs::toLibraryPath(folder),
        file + "/below", // a file used as a folder
        "D:\\any",
        "",
    };
    // Taken before any attempt, so descriptors left open by any of the refused paths would change
    // the later count.
    size_t before = openDescriptors();
    for (const std::string& path : paths)
    {
        SCOPED_TRACE(path);
        expectInputThrows(path.c_str());
    }
    SCOPED_TRACE("null");
    // A null path must throw as well, not crash.
    expectInputThrows(nullptr);
    EXPECT_EQ(before, openDescriptors()); // nothing is left open
}

TEST_F(qelFileStream, OutputRefusesPathsItCannotWrite)
{
    const std::string folder = mDir.file("folder");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    const std::string readOnly = makeFile("readonly", "keep");
    // Makes the file read-only, so opening it for output must fail.
    ASSERT_EQ(0, chmod(readOnly.c_str(), 0444));
    const std::string paths[] = {folder, mDir.file("missing/file"), readOnly, "D:\\any", ""};
    for (const std::string& path : paths)
    {
        SCOPED_TRACE(path);
        expectOutputThrows(path.c_str());
    }
    SCOPED_TRACE("null");
    expectOutputThrows(nullptr);
    // If the constructor truncated before refusing, this file would be empty.
    EXPECT_EQ("keep", contents(readOnly)); // refused before anything was truncated
}

TEST_F(qelFileStream, LibraryAndNativePathsNameTheSameFile)
{
    const std::string path = makeFile("named", "xyz");
    qelFileInputStream native(path.c_str());
    qelFileInputStream library(platform::fs::toLibraryPath(path).c_str());
    // The same three bytes are measured through both path forms.
    EXPECT_EQ(3u, native.size());
    EXPECT_EQ(3u, library.size());
    EXPECT_EQ('x', library.read());
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST_F(qelFileStream, EmptyFile)
{
    qelFileInputStream stream(makeFile("empty", "").c_str());
    uint8 buffer[8] = {};
    EXPECT_FALSE(stream.isClosed());
    EXPECT_EQ(0u, stream.size());
    // read() on an exhausted stream returns 0, which looks like a real 0 byte. Callers must
    // therefore check size() first.
    EXPECT_EQ(0, stream.read());
    EXPECT_EQ(0u, stream.read(buffer, 8));
    EXPECT_EQ(0u, stream.skip(1));
}

TEST_F(qelFileStream, SkipsAreClippedAtTheMeasuredSize)
{
    qelFileInputStream stream(makeFile("ten", "0123456789").c_str());
    EXPECT_EQ(10u, stream.size());
    // size() is the number of bytes left. It starts at 10, drops to 6 after this skip and to 5
    // after one read. Then skip(100) is cut to 5, leaving 0.
    EXPECT_EQ(4u, stream.skip(4));
    EXPECT_EQ(6u, stream.size());
    EXPECT_EQ('4', stream.read());
    EXPECT_EQ(0u, stream.skip(0));
    EXPECT_EQ(5u, stream.size());
    EXPECT_EQ(5u, stream.skip(100));
    EXPECT_EQ(0u, stream.size());
    EXPECT_EQ(0u, stream.skip(1));
    EXPECT_EQ(0, stream.read());
}

// The position plus a large count would wrap in 32 bits and seek backwards.
TEST_F(qelFileStream, SkipNeverWraps)
{
    qelFileInputStream stream(makeFile("ten", "0123456789").c_str());
    EXPECT_EQ(3u, stream.skip(3));
    // From position 3, adding MAX_UINT32 would wrap to 2 in 32 bits. The skip must instead stop at
    // the 7 bytes left.
    EXPECT_EQ(7u, stream.skip(MAX_UINT32));
    EXPECT_EQ(0u, stream.size());
    EXPECT_EQ(0u, stream.skip(MAX_UINT32 - 2));
    EXPECT_EQ(0, stream.read());
    uint8 buffer[4];
    EXPECT_EQ(0u, stream.read(buffer, 4));
}

TEST_F(qelFileStream, BytesPassUntranslatedBothWays)
{
    // CR LF, a lone LF, 0x1A and 0 would all change or end the data in text mode.
    std::string all;
    // Every byte value, followed by the sequences that text mode would rewrite or treat as an end.
    for (int i = 0; i < 256; ++i)
    {
        all += static_cast<char>(i);
    }
    all += "\r\n\n\x1A\r";
    const std::string path = mDir.file("binary");
    {
        qelFileOutputStream output(path.c_str());
        const uint8* data = reinterpret_cast<const uint8*>(all.data());
        // write returns the number of bytes it accepted. The inner scope closes the output before
        // the file is read back.
        EXPECT_EQ(all.size(), output.write(data, static_cast<uint32>(all.size())));
    }
    EXPECT_EQ(all, contents(path));

    // Byte by byte, the way readers loop on size().
    qelFileInputStream input(path.c_str());
    std::string read;
    // read() returns an int, so each value is narrowed back to a char.
    while (input.size() != 0)
    {
        read += static_cast<char>(input.read());
    }
    EXPECT_EQ(all, read);
}

TEST_F(qelFileStream, ReadsAreClippedAtTheEndOfTheFile)
{
    // The values repeat every 253 bytes, so a block placed at the wrong offset would not match.
    std::string bytes(25000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        bytes[i] = static_cast<char>(i % 253);
    }
    qelFileInputStream stream(makeFile("big", bytes).c_str());
    std::vector<uint8> buffer(30000);
    EXPECT_EQ(1u, stream.read(buffer.data(), 1));
    // Reading 1 byte and then 20000 leaves 4999. The next request for 9000 is cut to those 4999,
    // and a read after that gets 0.
    EXPECT_EQ(20000u, stream.read(buffer.data() + 1, 20000));
    EXPECT_EQ(4999u, stream.size());
    EXPECT_EQ(4999u, stream.read(buffer.data() + 20001, 9000));
    EXPECT_EQ(0u, stream.read(buffer.data(), 10));
    EXPECT_EQ(bytes, std::string(buffer.begin(), buffer.begin() + 25000));
}

// ---------------------------------------------------------------------------------------------
// Files that change after opening

TEST_F(qelFileStream, ShortenedFileEndsReadsAndCopies)
{
    const std::string path = makeFile("shrinks", std::string(100, 'a'));
    qelFileInputStream stream(path.c_str());
    // The file shrinks after the size was measured, so only 20 of the 100 reported bytes can still
    // be read.
    ASSERT_EQ(0, truncate(path.c_str(), 20));
    uint8 buffer[50];
    EXPECT_EQ(100u, stream.size()); // measured at opening
    EXPECT_EQ(10u, stream.read(buffer, 10));
    EXPECT_EQ(90u, stream.size());
    // 50 are asked for, but only bytes 10 to 19 still exist.
    EXPECT_EQ(10u, stream.read(buffer, 50));
    EXPECT_EQ(80u, stream.size());
    EXPECT_EQ(0u, stream.read(buffer, 50));

    // The bytes reported can no longer be read: the copy ends instead of looping.
    std::vector<uint8> area(100);
    qelBufferOutputStream output(area.data(), 100);
    // size() still reports 80 bytes that read cannot deliver. copyStream returns false and copies
    // nothing, instead of looping forever.
    EXPECT_FALSE(qelStreamUtils::copyStream(&stream, &output));
    EXPECT_EQ(0u, output.size());

    qelFileInputStream emptied(path.c_str());
    // Truncated after opening: size() keeps the 20 measured at construction, but nothing can be
    // read.
    ASSERT_EQ(0, truncate(path.c_str(), 0));
    EXPECT_EQ(20u, emptied.size());
    EXPECT_FALSE(qelStreamUtils::copyStream(&emptied, &output));
}

TEST_F(qelFileStream, GrownFileReportsNothingPastTheMeasuredSize)
{
    const std::string path = makeFile("grows", "0123456789");
    qelFileInputStream stream(path.c_str());
    // Rewrites the file with 20 bytes while the stream measured 10.
    ASSERT_TRUE(qeltest::writeFileBytes(path, "0123456789abcdefghij"));

    uint8 buffer[40];
    // 10 minus 20 would wrap around in 32 bits. The remaining count is kept at 0 instead.
    EXPECT_EQ(20u, stream.read(buffer, 40)); // reads what is there now
    EXPECT_EQ(0u, stream.size());            // not the wrapped 10 - 20
    EXPECT_EQ(0u, stream.skip(5));

    qelFileInputStream second(path.c_str());
    EXPECT_EQ(20u, second.size());
}

// ---------------------------------------------------------------------------------------------
// The 32-bit limit, with sparse files

TEST_F(qelFileStream, LargestFileIsExactAndOneByteMoreIsRefused)
{
    const std::string largest = mDir.file("largest");
    // MAX_UINT32 bytes is the largest size that fits in 32 bits. The test is skipped where the
    // file system refuses such a file.
    if (!makeSparseFile(largest, static_cast<off_t>(MAX_UINT32), 'z'))
    {
        GTEST_SKIP() << "the temporary file system refuses a 4 GiB sparse file: " << strerror(errno);
    }
    {
        qelFileInputStream stream(largest.c_str());
        EXPECT_EQ(MAX_UINT32, stream.size());
        // This skip leaves exactly 5 bytes, which the next skip(10) may take but not go past.
        EXPECT_EQ(MAX_UINT32 - 5, stream.skip(MAX_UINT32 - 5));
        EXPECT_EQ(5u, stream.size());
        // 4294967290 + 10 wraps to 4 in 32 bits, which would seek backwards.
        EXPECT_EQ(5u, stream.skip(10));
        EXPECT_EQ(0u, stream.size());
        EXPECT_EQ(0u, stream.skip(MAX_UINT32));
    }
    {
        qelFileInputStream stream(largest.c_str());
        // Two bytes are left: the hole before the marker reads as 0, and the marker is the last
        // byte.
        EXPECT_EQ(MAX_UINT32 - 2, stream.skip(MAX_UINT32 - 2));
        uint8 tail[4] = {9, 9, 9, 9};
        EXPECT_EQ(2u, stream.read(tail, 4));
        EXPECT_EQ(0, tail[0]);
        EXPECT_EQ('z', tail[1]);
    }

    const std::string larger = mDir.file("larger");
    // One byte past the 32-bit limit must be refused, not cut down to 0.
    ASSERT_TRUE(makeSparseFile(larger, static_cast<off_t>(MAX_UINT32) + 1, 'z'));
    expectInputThrows(larger.c_str());
    const std::string huge = mDir.file("huge");
    ASSERT_TRUE(makeSparseFile(huge, (static_cast<off_t>(1) << 33) + 10, 'z')); // 10 once cut to 32 bits
    expectInputThrows(huge.c_str());
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST_F(qelFileStream, OutputCountsWhatWasWritten)
{
    const std::string path = makeFile("out", "old contents, longer than the new");
    qelFileOutputStream stream(path.c_str());
    // A file output reports MAX_UINT32 as available, both while it is open and after it is closed.
    EXPECT_EQ(MAX_UINT32, stream.available());
    EXPECT_EQ(0u, stream.size());
    // Opening for output empties the existing file straight away.
    EXPECT_EQ("", contents(path)); // truncated at opening

    const uint8 bytes[5] = {'a', 'b', 'c', 'd', 'e'};
    EXPECT_EQ(3u, stream.write(bytes, 3));
    EXPECT_EQ(5u, stream.write(bytes, 5));
    EXPECT_EQ(8u, stream.size());
    // The single-byte write counts as 1.
    EXPECT_EQ(1u, stream.write(uint8('!')));
    EXPECT_EQ(0u, stream.write(bytes, 0));
    // Null data writes nothing and leaves the count at 9.
    EXPECT_EQ(0u, stream.write(nullptr, 3));
    EXPECT_EQ(9u, stream.size());

    stream.flush();
    EXPECT_EQ("abcabcde!", contents(path)); // flushed bytes are in the file before close

    stream.close();
    EXPECT_EQ(MAX_UINT32, stream.available());
    // After close, writes return 0 and neither the count nor the file changes.
    EXPECT_EQ(0u, stream.write(bytes, 5));
    EXPECT_EQ(9u, stream.size());
    EXPECT_EQ("abcabcde!", contents(path));
}

TEST_F(qelFileStream, DestroyingTheOutputWritesWhatIsBuffered)
{
    const std::string path = mDir.file("buffered");
    {
        // Opened through the library path form. The bytes reach the file only when the destructor
        // runs at the end of the scope.
        qelFileOutputStream stream(platform::fs::toLibraryPath(path).c_str());
        EXPECT_EQ(2u, stream.write(reinterpret_cast<const uint8*>("hi"), 2));
    }
    EXPECT_EQ("hi", contents(path));
}

TEST_F(qelFileStream, OutputCountsOnlyWhatTheRuntimeTook)
{
    // On Linux, /dev/full accepts opening for writing but refuses every write for lack of space.
    if (access("/dev/full", W_OK) != 0)
    {
        GTEST_SKIP() << "no /dev/full here";
    }
    qelFileOutputStream stream("/dev/full");
    std::vector<uint8> bytes(8192, 1);
    // The runtime took none of the bytes, so neither write nor size() counts them.
    EXPECT_EQ(0u, stream.write(bytes.data(), 8192));
    EXPECT_EQ(0u, stream.size());
}
