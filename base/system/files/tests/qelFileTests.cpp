/*
 * Exercises qelFile against real files in a per-fixture temporary directory. Each test sets up
 * files through the native path, hands qelFile the library form of the same path, and checks
 * results both through the object and by reading the bytes back natively. The cases fix the open
 * rules per access mode: only READ and WRITE create a missing file, nothing truncates, reopening
 * closes first, and a failure leaves the object closed in READ mode. Further cases cover the
 * sharing rule between handles, positions and sizes past the end and beyond 32 bits, and the no-op
 * behaviour of a closed object. A READ-then-WRITE probe detects whether any handle still holds a
 * file.
 */
#include "qelFile.h"
#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace QELLIB;

namespace
{
// Owns a TempDir for the test's lifetime; its helpers turn a bare name into either the native
// path, used for setup and inspection, or the library path given to qelFile.
class qelFileTest : public testing::Test
{
protected:
    std::string native(const std::string& name) const { return mDir.file(name); }
    // Converts through platform::fs::toLibraryPath, so qelFile sees the very file the native
    // helpers write and read.
    std::string lib(const std::string& name) const { return platform::fs::toLibraryPath(mDir.file(name)); }

    // A failed native write is a non-fatal expectation; the library path is returned so the test
    // can construct a qelFile at once.
    std::string makeFile(const std::string& name, const std::string& bytes)
    {
        EXPECT_TRUE(qeltest::writeFileBytes(native(name), bytes)) << name;
        return lib(name);
    }

    // A failed read is reported and yields the empty string, which callers then compare as the
    // file's content.
    std::string contents(const std::string& name) const
    {
        std::string bytes;
        EXPECT_TRUE(qeltest::readFileBytes(native(name), bytes)) << name;
        return bytes;
    }

    // lstat counts a path as present whether file, directory or link, without opening it, so
    // creation is checked without going through qelFile.
    bool present(const std::string& name) const
    {
        struct stat status;
        return lstat(native(name).c_str(), &status) == 0;
    }

    // True when no handle holds the file: a READ open is refused beside any handle that writes,
    // a WRITE open beside any that reads.
    static bool unheld(const std::string& path)
    {
        qelFile probe(path.c_str());
        // Both opens use one probe object, so the WRITE open also reopens it; && skips the WRITE
        // attempt when READ is already refused.
        return probe.open(qelFile::READ) && probe.open(qelFile::WRITE);
    }

    qeltest::TempDir mDir;
};

std::string readString(qelFile& file, uint32 count)
{
    // One sentinel byte 0xEE past count catches any read that writes beyond its count; only the
    // got bytes form the result, e.g. count 20 on a 10-byte file returns 10 characters.
    std::vector<uint8> buffer(count + 1, 0xEE);
    const uint32 got = file.read(buffer.data(), count);
    EXPECT_EQ(0xEE, buffer[count]) << "read past its count";
    return std::string(buffer.begin(), buffer.begin() + got);
}

uint32 writeString(qelFile& file, const std::string& bytes)
{
    // Returns the count qelFile::write reports, which tests compare with the string's length.
    return file.write(reinterpret_cast<const uint8*>(bytes.data()), static_cast<uint32>(bytes.size()));
}

const char* modeName(qelFile::ACCESS_MODE mode)
{
    // Values outside the three enumerators fall through the switch to "other" for failure
    // messages.
    switch (mode)
    {
    case qelFile::READ:
        return "READ";
    case qelFile::WRITE:
        return "WRITE";
    case qelFile::READ_WRITE:
        return "READ_WRITE";
    }
    return "other";
}

TEST_F(qelFileTest, DefaultFileIsClosedAndCannotOpen)
{
    // A default object has an empty path, so every query answers the closed defaults and no mode
    // can open it.
    qelFile file;
    EXPECT_STREQ("", file.getPath());
    EXPECT_FALSE(file.isOpened());
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(0u, file.getSize());
    EXPECT_EQ(qelFile::READ, file.getMode());
    for (qelFile::ACCESS_MODE mode : {qelFile::READ, qelFile::WRITE, qelFile::READ_WRITE})
    {
        EXPECT_FALSE(file.open(mode)) << modeName(mode);
        EXPECT_FALSE(file.isOpened());
    }
}

// On a path that does not exist, READ and WRITE create an empty file; READ_WRITE and out-of-range
// modes fail, create nothing and leave a nonzero last error.
TEST_F(qelFileTest, OpenOfMissingPathCreatesOnlyForReadAndWrite)
{
    struct Case
    {
        qelFile::ACCESS_MODE mode;
        bool opens; // and creates an empty file
    };
    const Case cases[] = {
        {qelFile::READ, true},
        {qelFile::WRITE, true},
        {qelFile::READ_WRITE, false},
        {static_cast<qelFile::ACCESS_MODE>(3), false},
        {static_cast<qelFile::ACCESS_MODE>(-1), false},
        {static_cast<qelFile::ACCESS_MODE>(0x7FFFFFFF), false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        // Each case gets its own name, so a file created by an earlier case cannot make a later
        // one look present.
        const std::string name = "missing" + std::to_string(index++) + ".bin";
        qelFile file(lib(name).c_str());
        EXPECT_EQ(c.opens, file.open(c.mode)) << name;
        EXPECT_EQ(c.opens, file.isOpened()) << name;
        // A failed open must report READ, not the mode that was asked for.
        EXPECT_EQ(c.opens ? c.mode : qelFile::READ, file.getMode()) << name;
        EXPECT_EQ(c.opens, present(name)) << name;
        if (c.opens)
        {
            EXPECT_EQ(0u, file.getSize()) << name;
            EXPECT_EQ("", contents(name)) << name;
        }
        else
        {
            EXPECT_NE(0u, platform::getLastError()) << name;
        }
    }
}

TEST_F(qelFileTest, OpenKeepsContentsAndCloseResetsMode)
{
    for (qelFile::ACCESS_MODE mode : {qelFile::READ, qelFile::WRITE, qelFile::READ_WRITE})
    {
        // keep.txt is rewritten each round, so a round that altered bytes could not hide behind
        // the previous one.
        const std::string path = makeFile("keep.txt", "hello");
        qelFile file(path.c_str());
        ASSERT_TRUE(file.open(mode)) << modeName(mode);
        EXPECT_TRUE(file.isOpened());
        EXPECT_EQ(mode, file.getMode());
        EXPECT_EQ(5u, file.getSize());
        EXPECT_EQ(0u, file.getPosition());
        file.close();
        EXPECT_FALSE(file.isOpened());
        EXPECT_EQ(qelFile::READ, file.getMode());
        // Opening in any mode, WRITE included, leaves all five bytes intact.
        EXPECT_EQ("hello", contents("keep.txt")) << modeName(mode);
        file.close(); // a second close does nothing
        EXPECT_FALSE(file.isOpened());
    }
}

// One shared position: 10 bytes written leave it at 10, a 20-byte read from 0 returns just the 10
// there, and "abc" written at 4 turns "0123456789" into "0123abc789", so 6 bytes from 2 read
// "23abc7".
TEST_F(qelFileTest, WriteThenReadBack)
{
    const std::string path = makeFile("ten.bin", "");
    qelFile file(path.c_str());
    ASSERT_TRUE(file.open(qelFile::READ_WRITE));
    EXPECT_EQ(10u, writeString(file, "0123456789"));
    EXPECT_EQ(10u, file.getPosition());
    EXPECT_EQ(10u, file.getSize());
    ASSERT_TRUE(file.setPosition(0));
    EXPECT_EQ("0123456789", readString(file, 20));
    EXPECT_EQ(10u, file.getPosition());
    EXPECT_EQ("", readString(file, 20)); // at the end
    ASSERT_TRUE(file.setPosition(4));
    EXPECT_EQ(3u, writeString(file, "abc"));
    ASSERT_TRUE(file.setPosition(2));
    EXPECT_EQ("23abc7", readString(file, 6));
    file.close();
    EXPECT_EQ("0123abc789", contents("ten.bin"));
}

TEST_F(qelFileTest, WriteOpensWithoutTruncatingAndOverwritesInPlace)
{
    const std::string path = makeFile("hello.txt", "hello");
    qelFile file(path.c_str());
    ASSERT_TRUE(file.open(qelFile::WRITE));
    EXPECT_EQ(1u, writeString(file, "J"));
    file.close();
    // WRITE starts at position 0 without truncating, so one byte replaces "h" and the other four
    // remain.
    EXPECT_EQ("Jello", contents("hello.txt"));
}

TEST_F(qelFileTest, AccessFollowsTheMode)
{
    const std::string path = makeFile("data.txt", "abcdef");
    qelFile file(path.c_str());

    ASSERT_TRUE(file.open(qelFile::READ));
    // A READ handle refuses writes and reports 0 written.
    EXPECT_EQ(0u, writeString(file, "XY"));
    // The refused write did not move the position, so the read still begins at "a".
    EXPECT_EQ("abc", readString(file, 3));

    // Reopening as WRITE starts at 0 again; reads there give nothing while "XY" overwrites "ab".
    ASSERT_TRUE(file.open(qelFile::WRITE));
    EXPECT_EQ("", readString(file, 3));
    EXPECT_EQ(2u, writeString(file, "XY"));
    file.close();
    EXPECT_EQ("XYcdef", contents("data.txt"));
}

TEST_F(qelFileTest, ClosedFileDoesNothing)
{
    const std::string path = makeFile("closed.txt", "abc");
    qelFile file(path.c_str());
    // Both before any open and after an open, setPosition and close, a closed object moves no
    // bytes and cannot seek, yet size and exists still answer from the path.
    for (int round = 0; round < 2; ++round) // never opened, then opened and closed
    {
        uint8 buffer[4] = {7, 7, 7, 7};
        EXPECT_EQ(0u, file.read(buffer, 4));
        // The failed read must not touch the caller's buffer.
        EXPECT_EQ(7, buffer[0]);
        EXPECT_EQ(0u, file.write(buffer, 4));
        EXPECT_FALSE(file.setPosition(1));
        EXPECT_EQ(0u, file.getPosition());
        EXPECT_EQ(3u, file.getSize());
        EXPECT_TRUE(file.exists());
        EXPECT_EQ("abc", contents("closed.txt"));
        ASSERT_TRUE(file.open(qelFile::READ_WRITE));
        // Seeking to 2 before closing checks that close drops the position, since the next round
        // expects 0.
        ASSERT_TRUE(file.setPosition(2));
        file.close();
    }
}

TEST_F(qelFileTest, ReopeningClosesTheFileFirst)
{
    const std::string path = makeFile("reopen.txt", "abc");
    qelFile file(path.c_str());
    ASSERT_TRUE(file.open(qelFile::READ));
    // READ shares reading only: this would conflict with the object's own first handle.
    ASSERT_TRUE(file.open(qelFile::WRITE));
    EXPECT_EQ(qelFile::WRITE, file.getMode());
    // The new handle starts at 0, so "X" overwrites the first byte.
    EXPECT_EQ(0u, file.getPosition());
    EXPECT_EQ(1u, writeString(file, "X"));
    file.close();
    EXPECT_EQ("Xbc", contents("reopen.txt"));
}

// Each case holds a WRITE handle, points the object at another path and fails an open; that
// failure must still have released the first handle, which unheld checks on the original path.
TEST_F(qelFileTest, FailedOpenLeavesThePreviousFileClosed)
{
    const std::string path = makeFile("previous.txt", "abc");
    struct Case
    {
        const char* what;
        std::string path;
        qelFile::ACCESS_MODE mode;
    };
    const Case cases[] = {
        {"unknown mode", path, static_cast<qelFile::ACCESS_MODE>(7)},
        {"missing file", lib("absent.txt"), qelFile::READ_WRITE},
    };
    for (const Case& c : cases)
    {
        qelFile file(path.c_str());
        ASSERT_TRUE(file.open(qelFile::WRITE)) << c.what;
        file.setPath(c.path.c_str());
        EXPECT_FALSE(file.open(c.mode)) << c.what;
        EXPECT_FALSE(file.isOpened()) << c.what;
        EXPECT_EQ(qelFile::READ, file.getMode()) << c.what;
        EXPECT_TRUE(unheld(path)) << c.what;
    }
    // The failed READ_WRITE attempt must not have created the absent file.
    EXPECT_FALSE(present("absent.txt"));
}

// A directory refuses every mode and a 0444 file admits only READ; refused opens of the file set
// EACCES and its bytes stay "keep".
TEST_F(qelFileTest, RefusalsChangeNothing)
{
    ASSERT_EQ(0, mkdir(native("folder").c_str(), 0700));
    const std::string readOnly = makeFile("readonly.txt", "keep");
    ASSERT_EQ(0, chmod(native("readonly.txt").c_str(), 0444));

    struct Case
    {
        std::string path;
        qelFile::ACCESS_MODE mode;
        bool opens;
    };
    const Case cases[] = {
        {lib("folder"), qelFile::READ, false},       {lib("folder"), qelFile::WRITE, false},
        {lib("folder"), qelFile::READ_WRITE, false}, {readOnly, qelFile::READ, true},
        {readOnly, qelFile::WRITE, false},           {readOnly, qelFile::READ_WRITE, false},
    };
    for (const Case& c : cases)
    {
        qelFile file(c.path.c_str());
        EXPECT_EQ(c.opens, file.open(c.mode)) << c.path << " " << modeName(c.mode);
        if (!c.opens && c.path == readOnly)
        {
            EXPECT_EQ(static_cast<uint32>(EACCES), platform::getLastError());
        }
    }
    EXPECT_EQ("keep", contents("readonly.txt"));
}

// A second open of the same file succeeds only with the same mode as the first; otherwise it fails
// with EBUSY, and closing the first lets the same second open succeed.
TEST_F(qelFileTest, ShareModesBetweenTwoObjects)
{
    const qelFile::ACCESS_MODE R = qelFile::READ, W = qelFile::WRITE, RW = qelFile::READ_WRITE;
    struct Case
    {
        qelFile::ACCESS_MODE first;
        qelFile::ACCESS_MODE second;
        bool shared;
    };
    const Case cases[] = {
        {R, R, true},   {R, W, false},  {R, RW, false}, {W, R, false},  {W, W, true},
        {W, RW, false}, {RW, R, false}, {RW, W, false}, {RW, RW, true},
    };
    const std::string path = makeFile("shared.txt", "abc");
    for (const Case& c : cases)
    {
        const std::string what = std::string(modeName(c.first)) + " then " + modeName(c.second);
        // Both objects live for one iteration only, so their destructors release the handles
        // before the next case.
        qelFile first(path.c_str());
        qelFile second(path.c_str());
        ASSERT_TRUE(first.open(c.first)) << what;
        EXPECT_EQ(c.shared, second.open(c.second)) << what;
        EXPECT_EQ(c.shared, second.isOpened()) << what;
        if (!c.shared)
        {
            EXPECT_EQ(static_cast<uint32>(EBUSY), platform::getLastError()) << what;
            first.close();
            EXPECT_TRUE(second.open(c.second)) << what << ": once the first is closed";
        }
    }
    EXPECT_EQ("abc", contents("shared.txt"));
}

// Two READ handles keep separate positions: after one takes "abcd" and two takes "ab", one
// continues from 4 and of its 9 requested bytes gets only "ef".
TEST_F(qelFileTest, SharedReadersKeepTheirOwnPositions)
{
    const std::string path = makeFile("readers.txt", "abcdef");
    qelFile one(path.c_str());
    qelFile two(path.c_str());
    ASSERT_TRUE(one.open(qelFile::READ));
    ASSERT_TRUE(two.open(qelFile::READ));
    EXPECT_EQ("abcd", readString(one, 4));
    EXPECT_EQ("ab", readString(two, 2));
    EXPECT_EQ("ef", readString(one, 9));
}

TEST_F(qelFileTest, DestructorReleasesTheHandle)
{
    const std::string path = makeFile("scoped.txt", "abc");
    {
        qelFile file(path.c_str());
        ASSERT_TRUE(file.open(qelFile::READ));
        // Inside the scope the READ handle still blocks the probe's WRITE open.
        EXPECT_FALSE(unheld(path));
    }
    EXPECT_TRUE(unheld(path));
}

// setPosition accepts 100 on a 10-byte file; reading there gives nothing, but one byte written at
// 100 grows the file to 101, with the 90 bytes in between reading back as zeros.
TEST_F(qelFileTest, PositionsPastTheEnd)
{
    const std::string path = makeFile("short.bin", "0123456789");
    qelFile file(path.c_str());
    ASSERT_TRUE(file.open(qelFile::READ_WRITE));
    EXPECT_TRUE(file.setPosition(100));
    EXPECT_EQ(100u, file.getPosition());
    EXPECT_EQ("", readString(file, 5));
    EXPECT_EQ(10u, file.getSize()); // moving alone does not grow the file
    EXPECT_EQ(1u, writeString(file, "!"));
    EXPECT_EQ(101u, file.getPosition());
    EXPECT_EQ(101u, file.getSize());
    file.close();
    EXPECT_EQ("0123456789" + std::string(90, '\0') + "!", contents("short.bin"));
}

// Writing 10 bytes from MAX_UINT32 makes the file 2^32 + 9 bytes long; getPosition keeps only the
// low 32 bits, (2^32 + 9) mod 2^32 = 9, while getSize gives the full 64-bit value.
TEST_F(qelFileTest, PositionsBeyondFourGibibytesShowTheirLow32Bits)
{
    const std::string path = makeFile("sparse.bin", "");
    qelFile file(path.c_str());
    ASSERT_TRUE(file.open(qelFile::READ_WRITE));
    ASSERT_TRUE(file.setPosition(MAX_UINT32));
    EXPECT_EQ(MAX_UINT32, file.getPosition());
    // A short write means the file system will not hold the sparse size, so the test is skipped,
    // not failed.
    if (writeString(file, "0123456789") != 10u)
    {
        GTEST_SKIP() << "the temporary file system refuses a sparse file of 4 GiB";
    }
    const uint64 size = 4294967295ull + 10;
    EXPECT_EQ(9u, file.getPosition()); // 2^32 + 9
    EXPECT_EQ(size, file.getSize());
    ASSERT_TRUE(file.setPosition(3));
    EXPECT_EQ(3u, file.getPosition());
    // Byte 3 lies in the never-written region, so it reads as zero.
    EXPECT_EQ(std::string(3, '\0'), readString(file, 3));
    file.close();
    EXPECT_EQ(size, file.getSize()); // closed: from the file's status
}

// exists and getSize on unopened paths: a directory, with or without a trailing backslash, exists
// with size 0, while an absent path and the empty path neither exist nor have a size.
TEST_F(qelFileTest, ExistsAndSizeOfOtherItems)
{
    ASSERT_EQ(0, mkdir(native("folder").c_str(), 0700));
    struct Case
    {
        std::string path;
        bool exists;
        uint64 size;
    };
    const Case cases[] = {
        {lib("folder"), true, 0},
        {lib("folder") + "\\", true, 0},
        {lib("absent"), false, 0},
        {makeFile("three.txt", "abc"), true, 3},
        {"", false, 0},
    };
    for (const Case& c : cases)
    {
        qelFile file(c.path.c_str());
        EXPECT_EQ(c.exists, file.exists()) << c.path;
        EXPECT_EQ(c.size, file.getSize()) << c.path;
    }
}

// Unlinking an opened file removes its name but not the handle: exists, size and the bytes stay
// available until close, then both queries fall back to the missing path.
TEST_F(qelFileTest, OpenFileExistsUntilClosed)
{
    const std::string path = makeFile("gone.txt", "abc");
    qelFile file(path.c_str());
    ASSERT_TRUE(file.open(qelFile::READ));
    ASSERT_EQ(0, unlink(native("gone.txt").c_str()));
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(3u, file.getSize()); // from the handle
    EXPECT_EQ("abc", readString(file, 3));
    file.close();
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(0u, file.getSize());
}

TEST_F(qelFileTest, SizeWhileOpenSeesEveryWrite)
{
    const std::string path = lib("growing.bin");
    qelFile file(path.c_str());
    // WRITE creates the missing file, and each two-byte write shows in getSize at once: 2, 4, 6.
    ASSERT_TRUE(file.open(qelFile::WRITE));
    for (uint32 round = 1; round <= 3; ++round)
    {
        EXPECT_EQ(2u, writeString(file, "ab"));
        EXPECT_EQ(2u * round, file.getSize());
    }
    // An empty path answers 0 even while a file is open.
    file.setPath("");
    EXPECT_EQ(0u, file.getSize());
    // Clearing the path leaves the handle open.
    EXPECT_TRUE(file.isOpened());
}

TEST_F(qelFileTest, LargeTransfersMoveTheWholeCount)
{
    // 3 MiB + 17 bytes in a single call each way; the pattern changes every byte and shifts every
    // 512, so misplaced blocks would not compare equal.
    const uint32 count = 3u * 1024 * 1024 + 17;
    std::vector<uint8> out(count);
    for (uint32 i = 0; i < count; ++i)
    {
        out[i] = static_cast<uint8>(i * 31 + (i >> 9));
    }
    const std::string path = makeFile("large.bin", "");
    qelFile file(path.c_str());
    ASSERT_TRUE(file.open(qelFile::READ_WRITE));
    EXPECT_EQ(count, file.write(out.data(), count));
    ASSERT_TRUE(file.setPosition(0));
    std::vector<uint8> in(count + 100);
    // Asking for 100 bytes more than exist must still return exactly count.
    EXPECT_EQ(count, file.read(in.data(), count + 100));
    in.resize(count);
    EXPECT_TRUE(in == out);
}

TEST_F(qelFileTest, FailedWriteReportsNothingWritten)
{
    // If the device path the skip message names cannot be opened, the test is skipped; once open,
    // every write must report 0 and leave ENOSPC as the last error.
    qelFile file("C:\\dev\\full");
    if (!file.open(qelFile::WRITE))
    {
        GTEST_SKIP() << "/dev/full cannot be opened here";
    }
    EXPECT_EQ(0u, writeString(file, "abc"));
    EXPECT_EQ(static_cast<uint32>(ENOSPC), platform::getLastError());
}
} // namespace
