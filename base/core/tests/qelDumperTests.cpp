/*
 * Checks that the memory and file dumpers write each value as its bare little-endian bytes, with
 * no length, tag or terminator added. One shared table of cases drives both dumpers, so they must
 * produce identical bytes. Each case is a callback on the qelIDumper interface plus its expected
 * byte string. Memory results are read from the dumper's buffer; file results are reread from disk
 * once the dumper is destroyed. Further tests check that texts and buffers reach the byte-array
 * overload through the virtual table, that file dumpers stay silent on paths they cannot open and
 * drop dumps after closing, and that memory dumpers append to, and copy, their own buffer.
 */
#include "qelFileDumper.h"
#include "qelIDumper.h"
#include "qelMemoryBuffer.h"
#include "qelMemoryDumper.h"
#include "qelString.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace QELLIB;

namespace
{
// Narrows each int to char so values up to 255 give the matching byte; for example bytes({2, 1})
// is the two bytes 0x02 0x01.
std::string bytes(std::initializer_list<int> values)
{
    std::string result;
    for (int v : values)
    {
        result += static_cast<char>(v);
    }
    return result;
}

// The size check comes first, so the pointer of an empty buffer is never handed to the string
// constructor.
std::string held(const qelMemoryBuffer& buffer)
{
    return buffer.getSize() == 0 ? std::string()
                                 : std::string(reinterpret_cast<const char*>(buffer.getBuffer()), buffer.getSize());
}

// content.size() leaves out the string's terminating NUL, so bufferOf("xyz") holds exactly three
// bytes.
qelMemoryBuffer bufferOf(const std::string& content)
{
    qelMemoryBuffer buffer;
    buffer.set(reinterpret_cast<const uint8*>(content.data()), static_cast<uint32>(content.size()));
    return buffer;
}

// One table entry: a label for SCOPED_TRACE, the calls to make on any dumper, and the exact bytes
// they must produce.
struct DumpCase
{
    const char* what;
    std::function<void(qelIDumper&)> dump;
    std::string expected;
};

// The arrays are static, so the capture-free lambdas can still reach them after this function
// returns. Expected bytes are little-endian: uint32 258 is 0x00000102 and gives 02 01 00 00. Texts
// and buffers add no length, so the texts "ab" and "c" give the same "abc" as one text.
std::vector<DumpCase> dumpCases()
{
    static const float64 doubles[] = {1.0, -2.0};
    static const float32 floats[] = {1.0f};
    static const sint64 longs[] = {-1};
    static const sint32 ints[] = {-2, 3};
    static const sint16 shorts[] = {-1, 0x0102};
    static const sint8 chars[] = {'h', 'i'};
    static const uint64 ulongs[] = {0x0102030405060708ull};
    static const uint32 uints[] = {258, 1};
    static const uint16 ushorts[] = {1, 2};
    static const uint8 ubytes[] = {0xFF, 0, 7};
    static const bool bools[] = {true, false, true};
    static const qelString texts[] = {"ab", "c"};
    return {
        {"uint32 258", [](qelIDumper& d) { d.dump(uint32(258)); }, bytes({2, 1, 0, 0})},
        {"true", [](qelIDumper& d) { d.dump(true); }, bytes({1})},
        {"false", [](qelIDumper& d) { d.dump(false); }, bytes({0})},
        {"float32 1.0", [](qelIDumper& d) { d.dump(float32(1.0f)); }, bytes({0, 0, 0x80, 0x3F})},
        {"float64 1.0", [](qelIDumper& d) { d.dump(float64(1.0)); }, bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
        {"sint64 -2", [](qelIDumper& d) { d.dump(sint64(-2)); }, bytes({0xFE, 255, 255, 255, 255, 255, 255, 255})},
        {"sint32 -2", [](qelIDumper& d) { d.dump(sint32(-2)); }, bytes({0xFE, 255, 255, 255})},
        {"sint16 -2", [](qelIDumper& d) { d.dump(sint16(-2)); }, bytes({0xFE, 255})},
        {"sint8 -2", [](qelIDumper& d) { d.dump(sint8(-2)); }, bytes({0xFE})},
        {"uint64", [](qelIDumper& d) { d.dump(uint64(0x0102030405060708ull)); }, bytes({8, 7, 6, 5, 4, 3, 2, 1})},
        {"uint16", [](qelIDumper& d) { d.dump(uint16(0x0102)); }, bytes({2, 1})},
        {"uint8", [](qelIDumper& d) { d.dump(uint8(0x99)); }, bytes({0x99})},
        {"float64 array", [](qelIDumper& d) { d.dump(doubles, 2); },
         bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0})},
        {"float32 array", [](qelIDumper& d) { d.dump(floats, 1); }, bytes({0, 0, 0x80, 0x3F})},
        {"sint64 array", [](qelIDumper& d) { d.dump(longs, 1); }, std::string(8, '\xFF')},
        {"sint32 array", [](qelIDumper& d) { d.dump(ints, 2); }, bytes({0xFE, 255, 255, 255, 3, 0, 0, 0})},
        {"sint16 array", [](qelIDumper& d) { d.dump(shorts, 2); }, bytes({255, 255, 2, 1})},
        {"sint8 array", [](qelIDumper& d) { d.dump(chars, 2); }, "hi"},
        {"uint64 array", [](qelIDumper& d) { d.dump(ulongs, 1); }, bytes({8, 7, 6, 5, 4, 3, 2, 1})},
        {"uint32 array", [](qelIDumper& d) { d.dump(uints, 2); }, bytes({2, 1, 0, 0, 1, 0, 0, 0})},
        {"uint16 array {1, 2}", [](qelIDumper& d) { d.dump(ushorts, 2); }, bytes({1, 0, 2, 0})},
        {"uint8 array", [](qelIDumper& d) { d.dump(ubytes, 3); }, bytes({0xFF, 0, 7})},
        {"bool array", [](qelIDumper& d) { d.dump(bools, 3); }, bytes({1, 0, 1})},
        {"text abc", [](qelIDumper& d) { d.dump(qelString("abc")); }, "abc"},
        {"texts ab and c", [](qelIDumper& d) { d.dump(texts, 2); }, "abc"},
        {"text with a NUL inside",
         [](qelIDumper& d) {
             // The NUL is appended as a character, so the text holds four bytes; the expected
             // value shows the dump uses the text's length and does not stop at the NUL.
             qelString text("ab");
             text += '\0';
             text += 'c';
             d.dump(text);
         },
         bytes({'a', 'b', 0, 'c'})},
        {"buffer", [](qelIDumper& d) { d.dump(bufferOf("xyz")); }, "xyz"},
        {"buffers",
         [](qelIDumper& d) {
             // The empty middle buffer adds nothing, so the three buffers give "123".
             const qelMemoryBuffer buffers[] = {bufferOf("12"), qelMemoryBuffer(), bufferOf("3")};
             d.dump(buffers, 3);
         },
         "123"},
        {"empty buffer", [](qelIDumper& d) { d.dump(qelMemoryBuffer()); }, ""},
        {"empty text", [](qelIDumper& d) { d.dump(qelString()); }, ""},
        {"empty arrays",
         [](qelIDumper& d) {
             // A zero count writes nothing, even with a null pointer.
             d.dump(uints, 0);
             d.dump(bools, 0);
             d.dump(texts, 0);
             d.dump(static_cast<const uint8*>(nullptr), 0);
             d.dump(static_cast<const qelMemoryBuffer*>(nullptr), 0);
         },
         ""},
        {"a run of pieces",
         [](qelIDumper& d) {
             d.dump(uint8(7));
             d.dump(uint16(258));
             d.dump(qelString("z"));
         },
         bytes({7, 2, 1, 'z'})},
    };
}

// A fresh dumper per case, so each buffer holds only that case's bytes.
TEST(qelMemoryDumper, DumpsTheRawBytesOfEachKind)
{
    for (const DumpCase& c : dumpCases())
    {
        SCOPED_TRACE(c.what);
        qelMemoryDumper dumper;
        c.dump(dumper);
        EXPECT_EQ(c.expected, held(dumper.getBuffer()));
    }
}

TEST(qelFileDumper, DumpsTheRawBytesOfEachKind)
{
    qeltest::TempDir dir;
    for (const DumpCase& c : dumpCases())
    {
        SCOPED_TRACE(c.what);
        // Every case reuses one path, so matching only the current case's bytes also shows that
        // opening truncates the file.
        std::string path = dir.file("dump.bin");
        {
            // The inner scope destroys the dumper before the read, so its bytes are on disk by
            // then.
            qelFileDumper dumper(path.c_str());
            EXPECT_STREQ(path.c_str(), dumper.getFilePath());
            c.dump(dumper);
        }
        std::string content;
        ASSERT_TRUE(qeltest::readFileBytes(path, content));
        EXPECT_EQ(c.expected, content);
    }
}

// Texts and buffers reach the byte-array dump through the virtual table, one call per piece.
template <class Dumper>
class Recording : public Dumper
{
public:
    // Passes the constructor arguments through, so the same wrapper fits both the default memory
    // dumper and the path-taking file dumper.
    template <class... Args>
    explicit Recording(Args... args) : Dumper(args...)
    {
    }
    using Dumper::dump;
    // Records each piece, then hands it to the wrapped dumper so its output stays the same.
    void dump(const uint8* values, uint32 count) override
    {
        pieces.push_back(std::string(reinterpret_cast<const char*>(values), count));
        Dumper::dump(values, count);
    }
    std::vector<std::string> pieces;
};

TEST(qelDumper, TextsAndBuffersGoThroughTheByteArrayDump)
{
    const qelString texts[] = {"ab", "c"};
    const qelMemoryBuffer buffers[] = {bufferOf("12"), bufferOf("3")};
    Recording<qelMemoryDumper> memory;
    memory.dump(texts, 2);
    memory.dump(buffers, 2);
    // Four pieces from two arrays show that each text and each buffer is its own call to the
    // byte-array dump.
    EXPECT_EQ((std::vector<std::string>{"ab", "c", "12", "3"}), memory.pieces);
    EXPECT_EQ("abc123", held(memory.getBuffer()));

    qeltest::TempDir dir;
    Recording<qelFileDumper> file(dir.file("r.bin").c_str());
    file.dump(qelString("xy"));
    file.dump(bufferOf("z"));
    EXPECT_EQ((std::vector<std::string>{"xy", "z"}), file.pieces);
}

TEST(qelFileDumper, UnopenablePathsAreSilent)
{
    qeltest::TempDir dir;
    std::string missingFolder = dir.file("missing/out.bin");
    // A folder that does not exist, a directory and null: each leaves the reported path empty, and
    // every later call returns quietly.
    for (const char* path : {missingFolder.c_str(), dir.path().c_str(), static_cast<const char*>(nullptr)})
    {
        SCOPED_TRACE(path == nullptr ? "null" : path);
        qelFileDumper dumper(path);
        EXPECT_STREQ("", dumper.getFilePath());
        dumper.dump(uint32(1));
        dumper.dump(qelString("text"));
        dumper.flushFile();
        dumper.closeFile();
    }
    struct stat info;
    // The missing folder must still not exist, so the dumper creates no folders.
    EXPECT_NE(0, ::stat(dir.file("missing").c_str(), &info));
}

TEST(qelFileDumper, TruncatesFlushesAndDropsDumpsAfterClosing)
{
    qeltest::TempDir dir;
    std::string path = dir.file("out.bin");
    ASSERT_TRUE(qeltest::writeFileBytes(path, "previous content"));
    // Constructing the dumper alone empties a file that already exists.
    qelFileDumper dumper(path.c_str());
    std::string content;
    ASSERT_TRUE(qeltest::readFileBytes(path, content));
    EXPECT_EQ("", content);

    dumper.dump(qelString("kept"));
    dumper.flushFile();
    ASSERT_TRUE(qeltest::readFileBytes(path, content));
    EXPECT_EQ("kept", content);

    // Closing twice is harmless; dumps and flushes after closing change nothing, yet getFilePath
    // still reports the path.
    dumper.closeFile();
    dumper.closeFile();
    dumper.dump(qelString("lost"));
    dumper.dump(uint64(1));
    dumper.flushFile();
    EXPECT_STREQ(path.c_str(), dumper.getFilePath());
    ASSERT_TRUE(qeltest::readFileBytes(path, content));
    EXPECT_EQ("kept", content);
}

TEST(qelFileDumper, LibraryPathForm)
{
    qeltest::TempDir dir;
    std::string native = dir.file("lib.bin");
    // A path with a drive prefix and backslashes still writes the native file, while getFilePath
    // returns the string exactly as given.
    std::string library = "C:" + native;
    for (char& c : library)
    {
        c = c == '/' ? '\\' : c;
    }
    {
        qelFileDumper dumper(library.c_str());
        EXPECT_EQ(library, dumper.getFilePath());
        dumper.dump(uint8('L'));
    }
    std::string content;
    ASSERT_TRUE(qeltest::readFileBytes(native, content));
    EXPECT_EQ("L", content);
}

TEST(qelMemoryDumper, AppendsToWhatTheCallerLeftInTheBuffer)
{
    qelMemoryDumper dumper;
    EXPECT_EQ(0u, dumper.getBuffer().getSize());
    dumper.dump(uint8(7));
    dumper.dump(uint16(258));
    EXPECT_EQ(bytes({7, 2, 1}), held(dumper.getBuffer()));

    // getBuffer returns the dumper's own buffer, so clearing or setting it changes where later
    // dumps append.
    dumper.getBuffer().clear();
    dumper.dump(uint8(9));
    EXPECT_EQ(bytes({9}), held(dumper.getBuffer()));
    dumper.getBuffer().set(reinterpret_cast<const uint8*>("ab"), 2);
    dumper.dump(qelString("c"));
    EXPECT_EQ("abc", held(dumper.getBuffer()));

    // The dumper's own bytes dumped into itself double them.
    dumper.dump(dumper.getBuffer());
    EXPECT_EQ("abcabc", held(dumper.getBuffer()));
    const qelMemoryDumper& constant = dumper;
    // The const overload returns the very same buffer object.
    EXPECT_EQ(&dumper.getBuffer(), &constant.getBuffer());
}

TEST(qelMemoryDumper, CopiesHoldSeparateBytes)
{
    qelMemoryDumper original;
    original.dump(qelString("one"));
    qelMemoryDumper copy(original);
    qelMemoryDumper assigned;
    assigned.dump(qelString("old"));
    // Copy construction and assignment each take their own bytes, so later dumps into one never
    // show up in another; self-assignment keeps the content.
    assigned = original;
    original.dump(qelString("two"));
    copy.dump(uint8('!'));
    EXPECT_EQ("onetwo", held(original.getBuffer()));
    EXPECT_EQ("one!", held(copy.getBuffer()));
    EXPECT_EQ("one", held(assigned.getBuffer()));
    assigned = assigned;
    EXPECT_EQ("one", held(assigned.getBuffer()));
}

TEST(qelMemoryDumper, NullArrayWithACountDumpsNothing)
{
    qelMemoryDumper dumper;
    dumper.dump(uint8(1));
    // A null array with a nonzero count writes nothing, for bytes and for wider types alike.
    dumper.dump(static_cast<const uint8*>(nullptr), 4);
    dumper.dump(static_cast<const uint32*>(nullptr), 4);
    EXPECT_EQ(bytes({1}), held(dumper.getBuffer()));
}
} // namespace
