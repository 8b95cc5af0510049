/*
 * qelFileSerializer is exercised moving raw bytes between typed values and a file opened in Read,
 * Write or ReadAndWrite mode. It keeps separate read and write positions, both 32-bit. Refusals
 * surface as a qelException with a fixed description, the source text .\\qelFileSerializer and a
 * line, all checked through expectThrown. Each fixture test works in its own temporary folder,
 * reads files back with plain reads, and uses POSIX calls to change files behind the serializer to
 * test reopening, growth, shrinking and files that cannot seek.
 */
#include "qelException.h"
#include "qelFileSerializer.h"
#include "qelMemoryBuffer.h"
#include "qelString.h"
#include "qelTestTempDir.h"
#include "qelTestThrown.h"

#include <gtest/gtest.h>

#include <algorithm>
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
using Mode = qelFileSerializer::FileMode;

using qeltest::thrownBy;

// Fills in the source text that every serializer error carries, so each check names only the
// description and the line.
void expectThrown(const qeltest::Thrown& t, const char* description, uint32 line)
{
    qeltest::expectThrown(t, description, ".\\qelFileSerializer", line);
}

// Builds a byte string from small ints, each cut to one char; for example {2, 1, 0, 0} is a uint32
// of 258.
std::string bytes(std::initializer_list<int> values)
{
    std::string result;
    for (int v : values)
    {
        result += static_cast<char>(v);
    }
    return result;
}

class qelFileSerializerTest : public testing::Test
{
protected:
    // Writes content to a file in the test folder and returns its path; a failed write is reported
    // but does not stop the test.
    std::string makeFile(const std::string& name, const std::string& content)
    {
        std::string path = mDir.file(name);
        EXPECT_TRUE(qeltest::writeFileBytes(path, content)) << path;
        return path;
    }

    static std::string contents(const std::string& path)
    {
        std::string result;
        EXPECT_TRUE(qeltest::readFileBytes(path, result)) << path;
        return result;
    }

    static bool exists(const std::string& path)
    {
        struct stat info;
        return ::stat(path.c_str(), &info) == 0;
    }

    qeltest::TempDir mDir;
};

// Both nested enum classes number their rows from 1, so a default object holds no row and prints
// an empty name.
TEST(qelFileSerializerEnums, RowsAndNames)
{
    EXPECT_EQ(1, Mode::Read);
    EXPECT_EQ(2, Mode::Write);
    EXPECT_EQ(3, Mode::ReadAndWrite);
    EXPECT_STREQ("ReadAndWrite", Mode(3).toString());
    EXPECT_STREQ("", Mode().toString());
    EXPECT_EQ(3, Mode().getNumValues());
    EXPECT_EQ(1, qelFileSerializer::Operation::Serialize);
    EXPECT_EQ(2, qelFileSerializer::Operation::Deserialize);
    EXPECT_STREQ("Deserialize", qelFileSerializer::Operation(2).toString());
    EXPECT_STREQ("", qelFileSerializer::Operation().toString());
}

TEST_F(qelFileSerializerTest, UnsupportedModeThrowsBeforeAnyFileIsTouched)
{
    std::string existing = makeFile("kept.bin", "abc");
    // Modes outside 1 to 3 throw from the constructor before any file is created or truncated: the
    // missing path stays absent and the existing file keeps abc.
    for (int mode : {0, 4, -1, 0x7fffffff})
    {
        SCOPED_TRACE(mode);
        std::string missing = mDir.file("never" + std::to_string(mode));
        for (const std::string& path : {missing, existing})
        {
            expectThrown(thrownBy([&] { qelFileSerializer s(path.c_str(), Mode(mode)); }), "Unsupported file mode",
                         128);
        }
        EXPECT_FALSE(exists(missing));
        EXPECT_EQ("abc", contents(existing));
    }
}

TEST_F(qelFileSerializerTest, PathsThatCannotBeOpenedThrow)
{
    std::string noFolder = mDir.file("missing/file.bin");
    std::string missing = mDir.file("missing.bin");
    struct Case
    {
        const char* what;
        const char* path;
        Mode mode;
    } cases[] = {
        {"Read of a missing file", missing.c_str(), Mode::Read},
        {"Read of a folder", mDir.path().c_str(), Mode::Read},
        {"Write in a folder", mDir.path().c_str(), Mode::Write},
        {"ReadAndWrite of a folder", mDir.path().c_str(), Mode::ReadAndWrite},
        {"Write below a missing folder", noFolder.c_str(), Mode::Write},
        {"ReadAndWrite below a missing folder", noFolder.c_str(), Mode::ReadAndWrite},
        {"Read of a null path", nullptr, Mode::Read},
        {"Write of a null path", nullptr, Mode::Write},
    };
    // Every failure to open gives the same description and line, whether the path is missing, a
    // folder, below a missing folder or null.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        expectThrown(thrownBy([&] { qelFileSerializer s(c.path, c.mode); }), "Unable to create file for serializer",
                     134);
    }
    EXPECT_FALSE(exists(missing));
}

TEST_F(qelFileSerializerTest, WriteModesEmptyAnExistingFileAndReadKeepsIt)
{
    // Both writing modes truncate at construction, so the size, the remaining size and the file's
    // content are all empty; Read keeps the 16 bytes of previous content, and reading 8 of them
    // leaves 8.
    for (Mode mode : {Mode(Mode::Write), Mode(Mode::ReadAndWrite)})
    {
        SCOPED_TRACE(mode.toString());
        std::string path = makeFile("old.bin", "previous content");
        qelFileSerializer s(path.c_str(), mode);
        EXPECT_EQ(0u, s.getSize());
        EXPECT_EQ(0u, s.getRemainingSize());
        EXPECT_EQ("", contents(path));
        EXPECT_STREQ(path.c_str(), s.getFilePath());
    }
    std::string path = makeFile("old.bin", "previous content");
    qelFileSerializer s(path.c_str(), Mode::Read);
    EXPECT_EQ(16u, s.getSize());
    EXPECT_EQ(16u, s.getRemainingSize());
    char text[9] = {};
    s.deserialize(reinterpret_cast<sint8*>(text), 8);
    EXPECT_STREQ("previous", text);
    EXPECT_EQ(8u, s.getRemainingSize());
}

TEST_F(qelFileSerializerTest, FileHoldsExactlyTheRawBytes)
{
    // 14 bytes: 4 for 258 stored low byte first (2, 1, 0, 0), one byte per bool, 4 for 1.0f (0, 0,
    // 0x80, 0x3F) and 2 per uint16 of the pair; a count of 0 adds nothing. The file is read only
    // after the serializer is destroyed, which must leave all 14 bytes on disk.
    std::string path = mDir.file("raw.bin");
    {
        qelFileSerializer s(path.c_str(), Mode::Write);
        s.serialize(uint32(258));
        s.serialize(true);
        s.serialize(false);
        s.serialize(float32(1.0f));
        const uint16 pair[] = {1, 2};
        s.serialize(pair, 2);
        s.serialize(pair, 0);
        EXPECT_EQ(14u, s.getSize()); // buffered bytes count
    }
    EXPECT_EQ(bytes({2, 1, 0, 0, 1, 0, 0, 0, 0x80, 0x3F, 1, 0, 2, 0}), contents(path));
}

TEST_F(qelFileSerializerTest, EveryTypeAndObjectReadsBackInReadAndWrite)
{
    // Values are read back in the order they were written, and a remaining size of 0 at the end
    // shows that each read took exactly as many bytes as its write.
    std::string path = mDir.file("types.bin");
    qelFileSerializer s(path.c_str(), Mode::ReadAndWrite);
    const sint32 ints[] = {-1, 7, MAX_SINT32};
    qelMemoryBuffer buffer;
    ASSERT_TRUE(buffer.set(reinterpret_cast<const uint8*>("xyz"), 3));
    s.serialize(float64(-2.5));
    s.serialize(float32(0.25f));
    s.serialize(MIN_SINT64);
    s.serialize(ints, 3);
    s.serialize(sint16(-300));
    s.serialize(sint8(-5));
    s.serialize(MAX_UINT64);
    s.serialize(uint32(0xDEADBEEF));
    s.serialize(uint16(65535));
    s.serialize(uint8(200));
    s.serialize(true);
    qelString("hello").serializeTo(s);
    buffer.serializeTo(s);

    float64 d = 0;
    float32 f = 0;
    sint64 i64 = 0;
    sint32 i32[3] = {};
    sint16 i16 = 0;
    sint8 i8 = 0;
    uint64 u64 = 0;
    uint32 u32 = 0;
    uint16 u16 = 0;
    uint8 u8 = 0;
    bool b = false;
    qelString text;
    qelMemoryBuffer readBuffer;
    s.deserialize(d);
    s.deserialize(f);
    s.deserialize(i64);
    s.deserialize(i32, 3);
    s.deserialize(i16);
    s.deserialize(i8);
    s.deserialize(u64);
    s.deserialize(u32);
    s.deserialize(u16);
    s.deserialize(u8);
    s.deserialize(b);
    text.deserializeFrom(s);
    readBuffer.deserializeFrom(s);
    EXPECT_EQ(-2.5, d);
    EXPECT_EQ(0.25f, f);
    EXPECT_EQ(MIN_SINT64, i64);
    EXPECT_EQ(0, std::memcmp(ints, i32, sizeof ints));
    EXPECT_EQ(-300, i16);
    EXPECT_EQ(-5, i8);
    EXPECT_EQ(MAX_UINT64, u64);
    EXPECT_EQ(0xDEADBEEFu, u32);
    EXPECT_EQ(65535, u16);
    EXPECT_EQ(200, u8);
    EXPECT_TRUE(b);
    EXPECT_STREQ("hello", text.c_str());
    EXPECT_TRUE(buffer == readBuffer);
    EXPECT_EQ(0u, s.getRemainingSize());
}

// Each position keeps its place while the other kind of transfer runs.
TEST_F(qelFileSerializerTest, InterleavedWritesAndReadsKeepTheirOwnPositions)
{
    // Trace: 8 bytes are written, 4 are read, and 2 more are written for a size of 10. The next
    // read continues at byte 5, not at the write position, and the remaining size is 10 minus 8,
    // which is 2.
    std::string path = mDir.file("rw.bin");
    qelFileSerializer s(path.c_str(), Mode::ReadAndWrite);
    const uint8 first[] = {1, 2, 3, 4, 5, 6, 7, 8};
    s.serialize(first, 8);
    uint8 got[4] = {};
    s.deserialize(got, 4);
    EXPECT_EQ(bytes({1, 2, 3, 4}), std::string(reinterpret_cast<char*>(got), 4));
    s.serialize(uint8(9));
    s.serialize(uint8(10));
    EXPECT_EQ(10u, s.getSize());
    s.deserialize(got, 4);
    EXPECT_EQ(bytes({5, 6, 7, 8}), std::string(reinterpret_cast<char*>(got), 4));
    EXPECT_EQ(10u, s.getSize());
    EXPECT_EQ(2u, s.getRemainingSize());
    s.flushFile();
    EXPECT_EQ(bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), contents(path));
}

// A read past the end throws nothing and fills only the bytes that came. With 2 bytes left, 0x55
// and 0x66 replace the low half of 0xAABBCCDD, giving 0xAABB6655 on a little-endian host, and an
// 8-byte read with nothing left leaves 42.
TEST_F(qelFileSerializerTest, ShortReadIsSilentAndFillsOnlyWhatCame)
{
    std::string path = makeFile("short.bin", bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
    qelFileSerializer s(path.c_str(), Mode::Read);
    uint32 skip = 0;
    s.deserialize(skip);
    EXPECT_EQ(2u, s.getRemainingSize());
    uint32 value = 0xAABBCCDD;
    s.deserialize(value);
    EXPECT_EQ(0xAABB6655u, value);
    EXPECT_EQ(0u, s.getRemainingSize());
    uint64 untouched = 42;
    s.deserialize(untouched);
    EXPECT_EQ(42u, untouched);
    EXPECT_EQ(0u, s.getRemainingSize());

    // A file grown behind the reader can be read on: end of file is not sticky.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(1, ::write(fd, "\x77", 1));
    ::close(fd);
    uint8 more = 0;
    s.deserialize(more);
    EXPECT_EQ(0x77, more);
}

TEST_F(qelFileSerializerTest, RemainingSizeIsZeroWhenTheFileShrankBelowTheReadPosition)
{
    // The read position is 8 over a file cut to 3 bytes, so the unsigned remaining size must be 0,
    // not 3 minus 8 wrapped around.
    std::string path = makeFile("shrink.bin", std::string(10, 'x'));
    qelFileSerializer s(path.c_str(), Mode::Read);
    uint8 got[8];
    s.deserialize(got, 8);
    ASSERT_EQ(0, ::truncate(path.c_str(), 3));
    EXPECT_EQ(3u, s.getSize());
    EXPECT_EQ(0u, s.getRemainingSize());
}

TEST_F(qelFileSerializerTest, GetSizeDoesNotDisturbTheNextTransfer)
{
    // getSize between two reads must not move the read position, so a gets bytes 1, 2 and b gets
    // bytes 3, 4. In ReadAndWrite the two writes leave bytes 02 01 04 03, which read back as
    // 0x03040102.
    std::string path = makeFile("between.bin", bytes({1, 2, 3, 4, 5, 6}));
    {
        qelFileSerializer s(path.c_str(), Mode::Read);
        uint16 a = 0;
        uint16 b = 0;
        s.deserialize(a);
        EXPECT_EQ(6u, s.getSize());
        s.deserialize(b);
        EXPECT_EQ(0x0201, a);
        EXPECT_EQ(0x0403, b);
    }
    qelFileSerializer s(path.c_str(), Mode::ReadAndWrite);
    s.serialize(uint16(0x0102));
    EXPECT_EQ(2u, s.getSize());
    s.serialize(uint16(0x0304));
    EXPECT_EQ(4u, s.getSize());
    uint32 all = 0;
    s.deserialize(all);
    EXPECT_EQ(0x03040102u, all);
}

TEST_F(qelFileSerializerTest, RefusedTransfersChangeNothing)
{
    // In Read mode a write throws and leaves the read position and the file as they were: 4 bytes
    // minus 1 read leaves 3, and the next byte read is 2.
    std::string path = makeFile("in.bin", bytes({1, 2, 3, 4}));
    {
        qelFileSerializer s(path.c_str(), Mode::Read);
        uint8 first = 0;
        s.deserialize(first);
        expectThrown(thrownBy([&] { s.serialize(uint32(258)); }), "Operation not allowed on serializer", 261);
        const uint8 run[] = {9, 9};
        expectThrown(thrownBy([&] { s.serialize(run, 2); }), "Operation not allowed on serializer", 261);
        EXPECT_EQ(3u, s.getRemainingSize());
        uint8 second = 0;
        s.deserialize(second);
        EXPECT_EQ(2, second);
    }
    EXPECT_EQ(bytes({1, 2, 3, 4}), contents(path));

    // In Write mode a read throws without touching value, and writing goes on after it.
    std::string out = mDir.file("out.bin");
    qelFileSerializer s(out.c_str(), Mode::Write);
    s.serialize(uint16(0x0201));
    uint16 value = 7;
    expectThrown(thrownBy([&] { s.deserialize(value); }), "Operation not allowed on serializer", 278);
    EXPECT_EQ(7, value);
    s.serialize(uint8(3));
    s.flushFile();
    EXPECT_EQ(bytes({1, 2, 3}), contents(out));
}

TEST_F(qelFileSerializerTest, LoadDataInReadModeReopensThenRefusesTheWrite)
{
    // loadData first reopens the file, which restarts reading, and only then refuses the write in
    // Read mode; the content stays 5, 6, 7.
    std::string path = makeFile("load.bin", bytes({5, 6, 7}));
    qelFileSerializer s(path.c_str(), Mode::Read);
    uint16 skip = 0;
    s.deserialize(skip);
    const uint8 data[] = {1, 2};
    expectThrown(thrownBy([&] { s.loadData(data, 2); }), "Operation not allowed on serializer", 261);
    EXPECT_EQ(bytes({5, 6, 7}), contents(path));
    EXPECT_EQ(3u, s.getRemainingSize()) << "reading starts again";
    uint8 first = 0;
    s.deserialize(first);
    EXPECT_EQ(5, first);
    // Nothing to write: only the reopening happens.
    s.loadData(nullptr, 2);
    s.loadData(data, 0);
    EXPECT_EQ(3u, s.getRemainingSize());
}

TEST_F(qelFileSerializerTest, LoadDataReplacesTheContentAndReadsFromItsStart)
{
    std::string path = makeFile("load.bin", "old old old");
    // loadData replaces what was written and restarts reading at byte 0: value reads 0x10, 0x20 as
    // 0x2010, the write of 0x40 lands after 0x30, and rest reads 0x30, 0x40 as 0x4030. Null data
    // or a count of 0 leaves an empty file.
    qelFileSerializer s(path.c_str(), Mode::ReadAndWrite);
    s.serialize(uint32(1));
    uint8 skip = 0;
    s.deserialize(skip);
    const uint8 data[] = {0x10, 0x20, 0x30};
    s.loadData(data, 3);
    EXPECT_EQ(3u, s.getSize());
    EXPECT_EQ(3u, s.getRemainingSize());
    uint16 value = 0;
    s.deserialize(value);
    EXPECT_EQ(0x2010, value);
    s.serialize(uint8(0x40)); // writing goes on after the loaded bytes
    uint16 rest = 0;
    s.deserialize(rest);
    EXPECT_EQ(0x4030, rest);

    s.loadData(nullptr, 5);
    EXPECT_EQ(0u, s.getSize());
    s.loadData(data, 0);
    EXPECT_EQ(0u, s.getSize());
}

TEST_F(qelFileSerializerTest, ClearDataRestartsAReadFileAndEmptiesAWrittenOne)
{
    // clearData in Read mode only restarts reading at the file's start; in ReadAndWrite it empties
    // the file, and both reading and writing start over from byte 0.
    std::string path = makeFile("clear.bin", bytes({1, 2, 3}));
    {
        qelFileSerializer s(path.c_str(), Mode::Read);
        uint16 skip = 0;
        s.deserialize(skip);
        s.clearData();
        EXPECT_EQ(3u, s.getRemainingSize());
        uint8 first = 0;
        s.deserialize(first);
        EXPECT_EQ(1, first);
    }
    qelFileSerializer s(path.c_str(), Mode::ReadAndWrite);
    s.serialize(uint32(0x01020304));
    uint8 skip = 0;
    s.deserialize(skip);
    s.clearData();
    EXPECT_EQ(0u, s.getSize());
    s.serialize(uint8(9));
    uint8 back = 0;
    s.deserialize(back);
    EXPECT_EQ(9, back);
}

TEST_F(qelFileSerializerTest, ClosedSerializerRefusesTransfersUntilCleared)
{
    std::string path = mDir.file("closed.bin");
    // Closing twice and flushing after close throw nothing. A closed serializer reports a size and
    // remaining size of 0 and refuses every transfer, even one of 0 bytes, until clearData reopens
    // it, here emptying the file because the mode is ReadAndWrite.
    qelFileSerializer s(path.c_str(), Mode::ReadAndWrite);
    s.serialize(uint32(0x01020304));
    s.closeFile();
    s.closeFile();
    s.flushFile();
    EXPECT_EQ(4u, contents(path).size());
    EXPECT_EQ(0u, s.getSize());
    EXPECT_EQ(0u, s.getRemainingSize());
    expectThrown(thrownBy([&] { s.serialize(uint8(1)); }), "Operation not allowed on serializer", 261);
    uint8 value = 0;
    expectThrown(thrownBy([&] { s.deserialize(value); }), "Operation not allowed on serializer", 278);
    uint8 none[1];
    expectThrown(thrownBy([&] { s.deserialize(none, 0); }), "Operation not allowed on serializer", 278);

    s.clearData();
    EXPECT_EQ("", contents(path));
    s.serialize(uint8(5));
    s.deserialize(value);
    EXPECT_EQ(5, value);
}

TEST_F(qelFileSerializerTest, FailedReopeningLeavesTheSerializerClosed)
{
    // With the file deleted, reopening in clearData throws and leaves the serializer closed, and
    // loadData fails the same way because it reopens first. Once the file exists again, clearData
    // reopens it and reading starts from its beginning.
    std::string path = makeFile("gone.bin", bytes({1, 2}));
    qelFileSerializer s(path.c_str(), Mode::Read);
    ASSERT_EQ(0, ::unlink(path.c_str()));
    expectThrown(thrownBy([&] { s.clearData(); }), "Unable to create file for serializer", 134);
    EXPECT_EQ(0u, s.getSize());
    uint8 value = 0;
    expectThrown(thrownBy([&] { s.deserialize(value); }), "Operation not allowed on serializer", 278);
    expectThrown(thrownBy([&] { s.loadData(nullptr, 0); }), "Unable to create file for serializer", 134);

    makeFile("gone.bin", bytes({7}));
    s.clearData();
    s.deserialize(value);
    EXPECT_EQ(7, value);
}

// A pipe cannot seek: switching from writing to reading must fail without moving anything.
TEST_F(qelFileSerializerTest, FailedCursorMoveRefusesTheTransfer)
{
    // value keeping 99 shows that nothing was read before the refusal.
    std::string path = mDir.file("pipe");
    ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600));
    qelFileSerializer s(path.c_str(), Mode::ReadAndWrite);
    s.serialize(uint32(1));
    uint32 value = 99;
    expectThrown(thrownBy([&] { s.deserialize(value); }), "Operation not allowed on serializer", 278);
    EXPECT_EQ(99u, value);
    s.serialize(uint32(2)); // still writing where it was
}

// Positions stay 32-bit over a 64-bit file: the size stops at 4294967295 and a transfer that would
// carry a position past it is refused before anything moves.
TEST_F(qelFileSerializerTest, SizeOfASparseFileOver4GiBStopsAtTheLimit)
{
    // The file is 5 GiB plus 3 bytes, made sparse with ftruncate, so its bytes read as zero and
    // the clamped size leaves MAX_UINT32 - 2 after a 2-byte read.
    std::string path = mDir.file("sparse.bin");
    {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(0, ::ftruncate(fd, (off_t(5) << 30) + 3));
        ::close(fd);
    }
    qelFileSerializer s(path.c_str(), Mode::Read);
    EXPECT_EQ(MAX_UINT32, s.getSize());
    EXPECT_EQ(MAX_UINT32, s.getRemainingSize());
    uint16 first = 1;
    s.deserialize(first);
    EXPECT_EQ(0, first);
    EXPECT_EQ(MAX_UINT32 - 2, s.getRemainingSize());
}

// Pieces that stay in the cache keep the 4 GiB transfers below a second.
const uint32 PIECE = 1u << 20;

// Reads from /dev/zero up to MAX_UINT32 - 2 in pieces of at most PIECE, the last one shorter. From
// there, 3 bytes would end at 4294967296, past the limit, so they are refused and three stays
// untouched. 2 bytes end exactly at 4294967295 and are read as zeros. A 0-byte read passes, and
// any further byte is refused until clearData moves the position back to 0.
TEST_F(qelFileSerializerTest, ReadPositionStopsAt4GiB)
{
    qelFileSerializer s("/dev/zero", Mode::Read);
    std::vector<uint8> buffer(PIECE);
    for (uint32 done = 0; done < MAX_UINT32 - 2;)
    {
        uint32 n = std::min(PIECE, MAX_UINT32 - 2 - done);
        s.deserialize(buffer.data(), n);
        done += n;
    }
    uint8 three[3] = {1, 1, 1};
    expectThrown(thrownBy([&] { s.deserialize(three, 3); }), "Operation not allowed on serializer", 278);
    EXPECT_EQ(bytes({1, 1, 1}), std::string(reinterpret_cast<char*>(three), 3));
    s.deserialize(three, 2);
    EXPECT_EQ(bytes({0, 0, 1}), std::string(reinterpret_cast<char*>(three), 3));
    s.deserialize(three, 0);
    expectThrown(thrownBy([&] { s.deserialize(three[0]); }), "Operation not allowed on serializer", 278);
    s.clearData();
    s.deserialize(three, 3);
}

TEST_F(qelFileSerializerTest, WritePositionStopsAt4GiB)
{
    // The same limit holds for writing into /dev/null: 3 bytes past MAX_UINT32 - 2 are refused and
    // 2 are accepted, then even a 1-byte bool is refused until clearData.
    qelFileSerializer s("/dev/null", Mode::Write);
    std::vector<uint8> buffer(PIECE);
    for (uint32 done = 0; done < MAX_UINT32 - 2;)
    {
        uint32 n = std::min(PIECE, MAX_UINT32 - 2 - done);
        s.serialize(buffer.data(), n);
        done += n;
    }
    const uint8 three[3] = {};
    expectThrown(thrownBy([&] { s.serialize(three, 3); }), "Operation not allowed on serializer", 261);
    s.serialize(three, 2);
    s.serialize(three, 0);
    expectThrown(thrownBy([&] { s.serialize(true); }), "Operation not allowed on serializer", 261);
    s.clearData();
    s.serialize(three, 3);
}

TEST_F(qelFileSerializerTest, LibraryPathFormIsKeptAsGiven)
{
    // Given a path in the library's C: form with backslashes, the serializer reports that text
    // unchanged, while the byte lands in the file at the native path.
    std::string native = mDir.file("lib.bin");
    std::string library = "C:" + native;
    std::replace(library.begin(), library.end(), '/', '\\');
    {
        qelFileSerializer s(library.c_str(), Mode::Write);
        EXPECT_EQ(library, s.getFilePath());
        s.serialize(sint8('L'));
    }
    EXPECT_EQ("L", contents(native));
}
} // namespace
