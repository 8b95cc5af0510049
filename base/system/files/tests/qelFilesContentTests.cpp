// Whole-file loads, the line readers and the text search on real files.

#include "qelFiles.h"
#include "qelPlatformFs.h"
#include "qelTestTempDir.h"
#include "qelTestTexts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace QELLIB;

namespace
{
// Plain string lists, so expected lines compare with EXPECT_EQ against qeltest::textsOf and
// readerPieces.
typedef std::vector<std::string> Texts;

std::string bytesOf(const qelMemoryBuffer& buffer)
{
    // Copies exactly getSize bytes, so NULs inside the buffer survive the comparison.
    return std::string(reinterpret_cast<const char*>(buffer.getBuffer()), buffer.getSize());
}

class qelFilesContent : public testing::Test
{
protected:
    // Writes the bytes to a new file and gives its library path.
    std::string file(const std::string& bytes)
    {
        // mCount gives every file a fresh name, so cases in one test never overwrite each other's
        // files.
        std::string name = "f" + std::to_string(mCount++);
        EXPECT_TRUE(qeltest::writeFileBytes(mDir.file(name), bytes));
        return lib(name);
    }

    std::string lib(const std::string& name) const { return platform::fs::toLibraryPath(mDir.file(name)); }

    // A sparse file of the size with the given tail as its last bytes; empty when the temporary
    // file system refuses such a size.
    std::string sparseFile(long long size, const std::string& tail)
    {
        std::string name = "sparse" + std::to_string(mCount++);
        // ftruncate to the full size followed by writing only the tail leaves everything before
        // the tail unwritten; an empty return tells callers to skip.
        int fd = ::open(mDir.file(name).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        if (fd < 0)
        {
            return "";
        }
        // && stops at the first failure, so pwrite never runs on a file that could not be sized.
        bool ok = ::ftruncate(fd, size) == 0 &&
                  ::pwrite(fd, tail.data(), tail.size(), size - static_cast<long long>(tail.size())) ==
                      static_cast<ssize_t>(tail.size());
        ::close(fd);
        return ok ? lib(name) : "";
    }

    qeltest::TempDir mDir;
    int mCount = 0;
};

// Preset into output strings so a test can see that a failing call left the string unchanged.
const qelString UNTOUCHED("untouched");
} // namespace

TEST_F(qelFilesContent, LoadFileReadsEveryByte)
{
    std::string bytes;
    // 100,000 bytes whose pattern shifts every 256 bytes, enough to catch dropped or reordered
    // chunks.
    for (int i = 0; i < 100000; ++i)
    {
        bytes.push_back(static_cast<char>(i * 7 + (i >> 8)));
    }
    qelMemoryBuffer buffer;
    ASSERT_TRUE(qelFiles::loadFile(file(bytes).c_str(), buffer));
    EXPECT_EQ(bytes, bytesOf(buffer));

    // Binary: CR LF, NUL and 0x1A pass unchanged.
    const std::string raw("a\r\nb\0c\x1A"
                          "d",
                          8);
    // Loading into the same buffer again replaces the first contents entirely; loadFile applies no
    // text conversion.
    ASSERT_TRUE(qelFiles::loadFile(file(raw).c_str(), buffer));
    EXPECT_EQ(raw, bytesOf(buffer));
}

TEST_F(qelFilesContent, LoadFileFailsWithAnEmptyBuffer)
{
    ::mkdir(mDir.file("dir").c_str(), 0755);
    // An empty file, a missing path, a directory and the empty path all fail, and each time the
    // preallocated 16-byte buffer ends at size 0.
    for (const std::string& path : {file(""), lib("missing"), lib("dir"), std::string("")})
    {
        qelMemoryBuffer buffer(16);
        EXPECT_FALSE(qelFiles::loadFile(path.c_str(), buffer)) << path;
        EXPECT_EQ(0u, buffer.getSize()) << path;
    }
}

// A size of 4 GiB + 10 does not fit 32 bits and taken modulo 2^32 would be 10; every loader must
// refuse it: both buffers end empty and the string stays "untouched".
TEST_F(qelFilesContent, SizesBeyondThirtyTwoBitsAreRefusedNotCut)
{
    const std::string path = sparseFile((4LL << 30) + 10, "0123456789");
    if (path.empty())
    {
        GTEST_SKIP() << "the temporary file system refuses a sparse file of 4 GiB";
    }
    qelMemoryBuffer buffer(16);
    EXPECT_FALSE(qelFiles::loadFile(path.c_str(), buffer));
    EXPECT_EQ(0u, buffer.getSize());

    qelMemoryBuffer content(16);
    qelFiles::getTextFileContent(path.c_str(), content);
    EXPECT_EQ(0u, content.getSize());

    qelString text(UNTOUCHED);
    qelFiles::getTextFileContent(path.c_str(), text);
    EXPECT_EQ(UNTOUCHED, text);
}

// The string form reads the bytes raw, so CR LF and 0x1A survive, but it ends at the first NUL:
// "abc\0def" gives "abc", and a leading NUL gives the empty string.
TEST_F(qelFilesContent, TextIntoAStringStopsAtTheFirstNulAndKeepsLineBreaks)
{
    struct Case
    {
        std::string bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"line one\r\nline two\n", "line one\r\nline two\n"},
        {std::string("abc\0def", 7), "abc"},
        {std::string("\0abc", 4), ""},
        {"x", "x"},
        {"a\x1A"
         "b",
         "a\x1A"
         "b"}, // read as binary
    };
    for (const Case& c : cases)
    {
        qelString text(UNTOUCHED);
        qelFiles::getTextFileContent(file(c.bytes).c_str(), text);
        EXPECT_STREQ(c.expected, text.c_str());
        // Checking size as well as c_str catches a string that keeps hidden bytes after the NUL.
        EXPECT_EQ(std::string(c.expected).size(), text.size());
    }

    // Failures leave the string as it was.
    for (const std::string& path : {file(""), lib("missing")})
    {
        qelString text(UNTOUCHED);
        qelFiles::getTextFileContent(path.c_str(), text);
        EXPECT_EQ(UNTOUCHED, text) << path;
    }
}

// The buffer form keeps NUL and CR LF bytes, and a failed load empties the buffer instead of
// keeping the previous one.
TEST_F(qelFilesContent, TextIntoABufferIsTheLoadOrNothing)
{
    qelMemoryBuffer content(4);
    qelFiles::getTextFileContent(file(std::string("a\0b\r\n", 5)).c_str(), content);
    EXPECT_EQ(std::string("a\0b\r\n", 5), bytesOf(content));
    qelFiles::getTextFileContent(lib("missing").c_str(), content);
    EXPECT_EQ(0u, content.getSize());
}

// The list form first clears the list, then adds one string per piece: LF and CR LF end a line, a
// lone CR stays, 0x1A ends the text and a NUL cuts the rest of its piece. A line over 10,239
// characters splits, so 30,000 becomes 10,239 + 10,239 + 9,522.
TEST_F(qelFilesContent, TextIntoAListGivesOneStringPerLinePiece)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        Texts lines;
    };
    const std::string long20000(20000, 'x');
    const Case cases[] = {
        {"lf", "a\nb\n", {"a", "b"}},
        {"no final break", "a\nb", {"a", "b"}},
        {"cr lf", "a\r\nb\r\n", {"a", "b"}},
        {"lone cr stays", "a\rb\n", {"a\rb"}},
        {"empty lines", "\n\nx\n", {"", "", "x"}},
        {"ctrl-z ends the text",
         "a\nb\x1A"
         "c\nd\n",
         {"a", "b"}},
        {"ctrl-z before line feeds", "\x1A\n\n\n", {}},
        {"pieces past the line feeds",
         std::string(30000, 'y'),
         {std::string(10239, 'y'), std::string(10239, 'y'), std::string(9522, 'y')}},
        {"nul cuts the piece", std::string("ab\0cd\nef\n", 9), {"ab", "ef"}},
        {"empty file", "", {}},
        {"20,000 characters", long20000 + "\n", {std::string(10239, 'x'), std::string(9761, 'x')}},
    };
    for (const Case& c : cases)
    {
        qelListString lines;
        // The stale entry must be gone afterwards, even when the file is missing.
        lines.add(qelString("cleared"));
        qelFiles::getTextFileContent(file(c.bytes).c_str(), lines);
        EXPECT_EQ(c.lines, qeltest::textsOf(lines)) << c.what;
    }

    qelListString lines;
    lines.add(qelString("cleared"));
    qelFiles::getTextFileContent(lib("missing").c_str(), lines);
    EXPECT_EQ(0u, lines.size());
}

namespace
{
// What the text-mode line reader gives, piece by piece, each up to its first NUL and without its
// line feed: the lines of a text file by definition.
Texts readerPieces(const std::string& libraryPath)
{
    // Reads in 10,240-byte chunks, so each piece holds at most 10,239 characters plus its
    // terminator; building the string from the char pointer stops at the first NUL, and only a
    // trailing LF is dropped.
    Texts pieces;
    std::unique_ptr<platform::fs::StdFile> file = platform::fs::StdFile::open(libraryPath.c_str(), "r");
    if (file == nullptr)
    {
        return pieces;
    }
    std::vector<char> piece(10240);
    // readLine gives null at end of file or on error, which ends the loop.
    while (file->readLine(piece.data(), 10240) != nullptr)
    {
        std::string text(piece.data());
        if (!text.empty() && text.back() == '\n')
        {
            text.pop_back();
        }
        pieces.push_back(text);
    }
    return pieces;
}

// Lines of every kind, cycling: short and long, CR LF, LF, lone CR, NUL, empty.
std::string mixedText(size_t size)
{
    // The eight kinds cycle by i % 8; every 97th entry is prefixed by a run of 10,236 to 10,242
    // letters, so some lines straddle the 10,239-character piece limit.
    const std::string kinds[] = {"plain line\r\n",
                                 "lf only\n",
                                 "lone\rcr\r\n",
                                 "\r\n",
                                 "\n",
                                 "cr cr lf\r\r\n",
                                 std::string("nul\0cut\r\n", 9),
                                 "\r"};
    std::string text;
    for (size_t i = 0; text.size() < size; ++i)
    {
        const std::string& kind = kinds[i % 8];
        text += i % 97 == 0 ? std::string(10236 + i % 7, static_cast<char>('a' + i % 26)) + kind : kind;
    }
    // The text is cut to the exact size, possibly in the middle of a kind, so a file can end on
    // any byte.
    text.resize(size);
    return text;
}
} // namespace

// Each case is checked against both the expected list and readerPieces, so the list form and the
// text-mode reader are held to agree. For example, 10,238 characters and CR LF make one piece,
// while 10,239 leave an empty second piece.
TEST_F(qelFilesContent, TextIntoAListKeepsTheEdgesOfLinesAndPieces)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        Texts lines;
    };
    const std::string x10238(10238, 'x');
    const std::string x10239(10239, 'x');
    const Case cases[] = {
        {"cr cr lf leaves one cr", "a\r\r\nb", {"a\r", "b"}},
        {"lone cr at the end stays", "a\nb\r", {"a", "b\r"}},
        {"only a cr", "\r", {"\r"}},
        {"only cr lf", "\r\n", {""}},
        {"cr before ctrl-z stays", "a\r\x1A\n", {"a\r"}},
        {"nul at the start", std::string("\0a\r\nb", 6), {"", "b"}},
        {"nul in a later piece", x10239 + std::string("y\0z\n", 4), {x10239, "y"}},
        {"10,238 and cr lf fit one piece", x10238 + "\r\n", {x10238}},
        {"10,239 and cr lf take an empty piece", x10239 + "\r\n", {x10239, ""}},
        {"cr ending a full piece stays", x10238 + "\ry\n", {x10238 + "\r", "y"}},
        {"full piece at the end", x10239, {x10239}},
        {"full piece and a lone cr", x10239 + "\r", {x10239, "\r"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = file(c.bytes);
        qelListString lines;
        qelFiles::getTextFileContent(path.c_str(), lines);
        EXPECT_EQ(c.lines, qeltest::textsOf(lines));
        EXPECT_EQ(readerPieces(path), c.lines);
    }
}

// The file is read in blocks of 64 KiB: whatever stands at a block's end, the lines are those the
// line reader gives.
TEST_F(qelFilesContent, TextIntoAListIsTheLineReadersAcrossBlocks)
{
    // Each case places a CR LF split, a lone CR, a NUL, a 0x1A or a long line at the 65,536-byte
    // boundary; the expected lines always come from readerPieces, never written out by hand.
    const size_t block = size_t(1) << 16;
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"cr lf split by the block's end", mixedText(block - 1) + "\r\nx\n"},
        {"lone cr at the block's end", mixedText(block - 1) + "\ry"},
        {"cr as the block's last byte and the file's", mixedText(block - 1) + "\r"},
        {"line feed as the block's first byte", mixedText(block) + "\nz"},
        {"ctrl-z in the second block", mixedText(block + 5) + "\x1A"
                                                              "after\n"},
        {"nul at the block's end", mixedText(block - 1) + std::string("\0tail\n", 6)},
        {"long line over the block's end", mixedText(block - 100) + std::string(30000, 'q') + "\r\nend"},
        {"full piece ending in cr over the block's end", mixedText(block - 10) + std::string(10238, 'p') + "\r\n"},
        {"cr lf after 10,238 bytes split by the block's end",
         mixedText(block - 10240) + "\n" + std::string(10238, 'p') + "\r\nend"},
        {"10,239 bytes and a line feed in the next block",
         mixedText(block - 10240) + "\n" + std::string(10239, 'p') + "\nend"},
        {"several blocks", mixedText(3 * block + 12345)},
        {"many blocks", mixedText(40 * block + 777)},
        {"exactly two blocks", mixedText(2 * block)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = file(c.bytes);
        qelListString lines;
        qelFiles::getTextFileContent(path.c_str(), lines);
        const Texts expected = readerPieces(path);
        // Requiring over 100 pieces makes sure each case compares a large mixed sample, not a
        // near-empty list.
        EXPECT_GT(expected.size(), 100u);
        // EXPECT_TRUE with the two counts keeps a failure message short instead of printing both
        // full lists.
        EXPECT_TRUE(expected == qeltest::textsOf(lines)) << expected.size() << " pieces, " << lines.size() << " lines";
    }
}

// getLinesInFile counts the list form's pieces: 20,000 characters give 10,239 + 9,761, two pieces
// with or without a final LF, 20,478 is exactly 2 × 10,239, and 20,479 needs a third.
TEST_F(qelFilesContent, LinesInFileCountPiecesOfAtMost10239Characters)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        uint32 lines;
    };
    const Case cases[] = {
        {"a, lf, b", "a\nb", 2},
        {"empty", "", 0},
        {"one line of 20,000", std::string(20000, 'x'), 2},
        {"one line of 20,000 with its break", std::string(20000, 'x') + "\n", 2},
        {"10,238 and lf fit one piece", std::string(10238, 'x') + "\n", 1},
        {"10,238 and cr lf fit one piece", std::string(10238, 'x') + "\r\n", 1},
        {"10,239 and lf take two", std::string(10239, 'x') + "\n", 2},
        {"20,478 exactly two pieces", std::string(20478, 'x'), 2},
        {"20,479 takes three", std::string(20479, 'x'), 3},
        {"lone cr is no break", "a\rb\rc", 1},
        {"three breaks", "\n\n\n", 3},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.lines, qelFiles::getLinesInFile(file(c.bytes).c_str())) << c.what;
    }
    // A missing file counts 0 lines.
    EXPECT_EQ(0u, qelFiles::getLinesInFile(lib("missing").c_str()));
}

// find returns the first match at or after start, counting each line break as one character and
// each piece of a long line as its length plus one; no match crosses a piece. In "abc\r\nxyz\r\n"
// from 5, which is "x", the answer is 5 + 2 = 7.
TEST_F(qelFilesContent, FindCountsEachLineBreakAsOneCharacter)
{
    const std::string lf = file("abc\nxyz\n");
    const std::string crlf = file("abc\r\nxyz\r\n");
    const std::string longLine = file(std::string(10239, 'a') + "bc\n");
    struct Case
    {
        std::string path;
        uint32 start;
        const char* text;
        uint32 expected;
    };
    const Case cases[] = {
        {lf, 0, "xy", 4},
        {lf, 0, "abc", 0}, // a match at offset 0 looks like "not found"
        {lf, 0, "q", 0},
        {lf, 0, "c", 2},
        {lf, 0, "c\nx", 0}, // a match spread over two lines is not found
        {lf, 0, "", 0},     // the empty text matches at the start of the scan
        {lf, 4, "z", 6},
        {lf, 4, "", 4},
        {lf, 5, "z", 6},
        {lf, 100, "a", 0},  // past the end
        {crlf, 0, "xy", 4}, // CR LF is one character
        {crlf, 0, "z", 6},
        {crlf, 5, "z", 7},          // the offset is physical, the count after it is not
        {longLine, 0, "ab", 0},     // split between the two pieces of a long line
        {longLine, 0, "bc", 10240}, // the first piece counts its length plus one
        {lib("missing"), 0, "a", 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, qelFiles::find(c.path.c_str(), c.start, c.text))
            << c.path << " from " << c.start << " for '" << c.text << "'";
        // With start 0 the two-argument overload must give the same answer.
        if (c.start == 0)
        {
            EXPECT_EQ(c.expected, qelFiles::find(c.path.c_str(), c.text));
        }
    }
    // A null text acts like the empty text and matches at the start of the scan: 0 from the
    // beginning, 4 when the scan starts at 4.
    EXPECT_EQ(0u, qelFiles::find(lf.c_str(), nullptr));
    EXPECT_EQ(4u, qelFiles::find(lf.c_str(), 4, nullptr));
}
