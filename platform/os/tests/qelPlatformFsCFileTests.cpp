/*
 * Tests platform::fs::openCFile, which opens a std::FILE from a library-form path and checks that
 * the stream it returns behaves like an ordinary binary stdio stream. Covered: a byte-exact round
 * trip, seeking and updating in place, refusals that set the platform last error, write failures
 * reported at flush or close, and bytes becoming visible to other readers after fflush. Each test
 * writes in a fresh temporary folder. It keeps native paths for the qeltest helpers and chmod, and
 * converts them with libraryPath only at the openCFile call.
 */
#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>

using namespace QELLIB;

namespace
{
std::string libraryPath(const std::string& nativePath)
{
    return platform::fs::toLibraryPath(nativePath);
}

// Reads the whole file through its native path, independently of any open stream. A failed read is
// recorded as a non-fatal failure naming the path, and the empty string is returned so the
// comparison that follows fails too.
std::string fileBytes(const std::string& path)
{
    std::string bytes;
    EXPECT_TRUE(qeltest::readFileBytes(path, bytes)) << path;
    return bytes;
}
} // namespace

TEST(qelPlatformFsCFile, WritesReadsAndSeeksThroughTheStandIn)
{
    qeltest::TempDir dir;
    const std::string path = dir.path() + "/data.bin";
    // Bytes a text mode would change: the stream is binary.
    const std::string bytes("a\r\nb\n\x1A"
                            "c\0d",
                            9);
    // The stream is checked only through fwrite's count and fclose's result; the bytes are then
    // compared after reading the file back separately.
    std::FILE* out = platform::fs::openCFile(libraryPath(path).c_str(), "wb");
    ASSERT_NE(nullptr, out);
    ASSERT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), out));
    EXPECT_EQ(0, std::fclose(out));
    EXPECT_EQ(bytes, fileBytes(path));

    std::FILE* in = platform::fs::openCFile(libraryPath(path).c_str(), "rb");
    ASSERT_NE(nullptr, in);
    char buffer[32] = {};
    // Asks for 32 bytes but only 9 exist, so fread returns 9 and sets the end-of-file indicator
    // checked next.
    EXPECT_EQ(bytes.size(), std::fread(buffer, 1, sizeof(buffer), in));
    EXPECT_EQ(bytes, std::string(buffer, bytes.size()));
    EXPECT_TRUE(std::feof(in));
    // A successful fseek clears the end-of-file indicator left by the full read. Offset 4 is the
    // lone '\n' after 'b' (a, \r, \n, b, \n ...).
    ASSERT_EQ(0, std::fseek(in, 4, SEEK_SET));
    EXPECT_EQ(4, std::ftell(in));
    EXPECT_EQ('\n', std::fgetc(in));
    // The size is 9, so two back from the end is offset 7: the embedded zero byte, returned as a
    // character, not as an end marker.
    ASSERT_EQ(0, std::fseek(in, -2, SEEK_END));
    EXPECT_EQ(static_cast<long>(bytes.size()) - 2, std::ftell(in));
    EXPECT_EQ('\0', std::fgetc(in));
    std::rewind(in);
    EXPECT_EQ('a', std::fgetc(in));
    EXPECT_EQ(0, std::fclose(in));

    // "r+b" opens for update without truncating. Writing one byte at offset 2 replaces the '\n' of
    // "\r\n" and keeps the length at 9.
    std::FILE* update = platform::fs::openCFile(libraryPath(path).c_str(), "r+b");
    ASSERT_NE(nullptr, update);
    ASSERT_EQ(0, std::fseek(update, 2, SEEK_SET));
    ASSERT_EQ(1u, std::fwrite("X", 1, 1, update));
    EXPECT_EQ(0, std::fclose(update));
    std::string changed = bytes;
    changed[2] = 'X';
    EXPECT_EQ(changed, fileBytes(path));
}

TEST(qelPlatformFsCFile, RefusalsSetTheLastError)
{
    qeltest::TempDir dir;
    const std::string readOnly = dir.path() + "/read-only";
    ASSERT_TRUE(qeltest::writeFileBytes(readOnly, "keep"));
    ASSERT_EQ(0, ::chmod(readOnly.c_str(), 0444));
    struct Case
    {
        const char* name;
        std::string path;
        const char* mode;
        uint32 error;
    };
    const Case cases[] = {
        {"folder", libraryPath(dir.path()), "rb", EISDIR},
        {"missing file", libraryPath(dir.path() + "/missing"), "rb", ENOENT},
        {"missing drive", "Q:\\file", "rb", ENOENT},
        {"read-only file for writing", libraryPath(readOnly), "wb", EACCES},
        {"text mode", libraryPath(readOnly), "r", EINVAL},
        {"no mode letter", libraryPath(readOnly), "b", EINVAL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared before each case so a code left by the previous case cannot satisfy the check.
        platform::setLastError(0);
        EXPECT_EQ(nullptr, platform::fs::openCFile(c.path.c_str(), c.mode));
        EXPECT_EQ(c.error, platform::getLastError());
    }
    // A null path is refused with EINVAL. A null mode is only required to give nullptr; no error
    // code is checked for it.
    EXPECT_EQ(nullptr, platform::fs::openCFile(nullptr, "rb"));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
    EXPECT_EQ(nullptr, platform::fs::openCFile(libraryPath(readOnly).c_str(), nullptr));
    // None of the refusals, including the "wb" on the read-only file, emptied or changed it.
    EXPECT_EQ("keep", fileBytes(readOnly));
}

TEST(qelPlatformFsCFile, FlushAndCloseReportAWriteThatNeverLanded)
{
    // /dev/full takes the open and refuses every byte: a buffered write fails when it is flushed.
    for (const bool flushFirst : {true, false})
    {
        SCOPED_TRACE(flushFirst ? "fflush, then fclose" : "fclose alone");
        std::FILE* full = platform::fs::openCFile("/dev/full", "wb");
        if (full == nullptr)
        {
            GTEST_SKIP() << "/dev/full cannot be opened here";
        }
        // fwrite reports all 3 bytes because they are only buffered; the failure comes when the
        // buffer is pushed out.
        EXPECT_EQ(3u, std::fwrite("abc", 1, 3, full));
        if (flushFirst)
        {
            // errno is cleared so that ENOSPC must have come from this flush.
            errno = 0;
            EXPECT_EQ(EOF, std::fflush(full));
            EXPECT_EQ(ENOSPC, errno);
            EXPECT_NE(0, std::ferror(full));
        }
        errno = 0;
        // On both passes fclose must still report EOF, whether or not a flush already failed.
        EXPECT_EQ(EOF, std::fclose(full));
    }
}

TEST(qelPlatformFsCFile, FlushPutsTheBytesInTheFile)
{
    qeltest::TempDir dir;
    const std::string path = dir.path() + "/flushed.bin";
    std::FILE* out = platform::fs::openCFile(libraryPath(path).c_str(), "wb");
    ASSERT_NE(nullptr, out);
    ASSERT_EQ(5u, std::fwrite("12345", 1, 5, out));
    // Success here means the 5 buffered bytes reached the file before fclose.
    EXPECT_EQ(0, std::fflush(out));
    // Read by another open while this one stays open.
    EXPECT_EQ("12345", fileBytes(path));
    EXPECT_EQ(0, std::fclose(out));
}
