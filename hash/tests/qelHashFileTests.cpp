// Real files through qelFileInputStream, against coreutils md5sum / sha1sum run on the same file
// and zlib's crc32 over its bytes.

#include "qelBufferOutputStream.h"
#include "qelFileInputStream.h"
#include "qelTestHashSupport.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace QELLIB;
using namespace qeltest;

namespace
{
// One file the test hashes, with its reference digests computed once in SetUpTestSuite; an empty
// reference string means the tool or the read failed.
struct ReferenceFile
{
    std::string label;
    std::string path;
    std::string crc32; // lower-case hex, as the digests below
    std::string md5;
    std::string sha1;
};

// Wraps text in single quotes for a POSIX shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen), so a name such as forty mib 'random'.bin reaches the tool as one
// argument.
std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
    {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The first word a coreutils digest tool prints for the file; empty if it failed. timeout bounds it.
std::string coreutilsDigest(const std::string& tool, const std::string& path)
{
    // The -- ends option parsing, so a path starting with a dash is taken as a file name; stderr
    // is discarded so only the digest line is read.
    const std::string command = "timeout 60 " + tool + " -b -- " + shellQuoted(path) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        return std::string();
    }
    std::string output;
    char chunk[256];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), pipe)) > 0)
    {
        output.append(chunk, got);
    }
    // A nonzero status, from the tool failing or from timeout stopping it, gives an empty result
    // even if some output had arrived.
    if (pclose(pipe) != 0)
    {
        return std::string();
    }
    // The digest is the text before the first space; with no space, find gives npos and the whole
    // output is kept.
    return output.substr(0, output.find(' '));
}

std::string zlibCrcHex(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        return std::string();
    }
    // crc32(0, Z_NULL, 0) yields zlib's starting value, which each chunk then updates in turn.
    uLong crc = crc32(0L, Z_NULL, 0);
    std::vector<char> chunk(1 << 20);
    // A short last read sets failbit but leaves gcount above zero, so the tail chunk is still
    // folded in; the read after it gives gcount 0 and ends the loop.
    while (file.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || file.gcount() > 0)
    {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(file.gcount()));
    }
    char text[9];
    // uLong can be wider than 32 bits, so the mask keeps only the low word; %08lx pads with zeros,
    // so 0x1a2b becomes 00001a2b.
    std::snprintf(text, sizeof(text), "%08lx", crc & 0xFFFFFFFFUL);
    return text;
}

// 40 MiB from a xorshift generator: no run a block-level shortcut could exploit.
std::string pseudoRandomBytes(size_t size)
{
    std::string bytes(size, '\0');
    uint64 state = 0x9E3779B97F4A7C15ULL;
    for (size_t i = 0; i < size; ++i)
    {
        // One 64-bit xorshift step for every 8 bytes; byte i takes byte i % 8 of the state, low
        // byte first.
        if (i % 8 == 0)
        {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
        }
        bytes[i] = static_cast<char>(state >> (8 * (i % 8)));
    }
    return bytes;
}

class HashFileTest : public HashPathTest
{
protected:
    static void SetUpTestSuite()
    {
        sDir = new TempDir();
        sFiles = new std::vector<ReferenceFile>();
        const std::string big = sDir->file("forty mib 'random'.bin"); // a space and quotes for the shell
        const std::string empty = sDir->file("empty.bin");
        // If either write fails, the suite returns with no entries, and the test's size check then
        // reports it.
        if (!writeFileBytes(big, pseudoRandomBytes(40u << 20)) || !writeFileBytes(empty, std::string()))
        {
            return;
        }
        std::error_code error;
        // The running test binary is the third reference file; if canonical fails, it returns an
        // empty path, and the resulting empty reference digests fail the test.
        const std::string self = std::filesystem::canonical("/proc/self/exe", error).string();
        for (const auto& named :
             {std::make_pair("40 MiB", big), std::make_pair("empty", empty), std::make_pair("test program", self)})
        {
            ReferenceFile file;
            file.label = named.first;
            file.path = named.second;
            file.crc32 = zlibCrcHex(file.path);
            file.md5 = coreutilsDigest("md5sum", file.path);
            file.sha1 = coreutilsDigest("sha1sum", file.path);
            sFiles->push_back(file);
        }
    }

    static void TearDownTestSuite()
    {
        delete sFiles;
        sFiles = nullptr;
        delete sDir;
        sDir = nullptr;
    }

    // Picks the reference string for the parameter's algorithm; any algorithm other than CRC-32
    // and MD5 takes the SHA-1 one.
    const std::string& expected(const ReferenceFile& file) const
    {
        return algo() == HashAlgo::Crc32 ? file.crc32 : algo() == HashAlgo::Md5 ? file.md5 : file.sha1;
    }

    static TempDir* sDir;
    static std::vector<ReferenceFile>* sFiles;
};

// Null until SetUpTestSuite runs; TearDownTestSuite deletes both and resets them to null.
TempDir* HashFileTest::sDir = nullptr;
std::vector<ReferenceFile>* HashFileTest::sFiles = nullptr;

TEST_P(HashFileTest, FileDigestMatchesTheReferenceTools)
{
    ASSERT_EQ(3u, sFiles->size()) << "could not write the test files";
    for (const ReferenceFile& file : *sFiles)
    {
        SCOPED_TRACE(file.label + ": " + file.path);
        // A hex reference has two characters per digest byte, so any other length means the tool
        // or the read produced nothing usable.
        ASSERT_EQ(2 * digestSize(algo()), expected(file).size()) << "no reference digest";

        qelFileInputStream input(file.path.c_str());
        // Taken before hashing, so it can be checked against the file's length and, after hash(),
        // against 0.
        const uint32 size = input.size();
        // 32 bytes leaves room beyond a 20-byte SHA-1 digest; the size check below catches a write
        // that is too long or too short.
        uint8 buffer[32] = {};
        qelBufferOutputStream output(buffer, sizeof(buffer));
        auto function = makeHashFunction(algo());
        function->setInputStream(&input);
        function->setOutputStream(&output);
        function->hash();

        EXPECT_EQ(std::filesystem::file_size(file.path), size);
        EXPECT_EQ(0u, input.size()) << "the file is read to its end";
        ASSERT_EQ(digestSize(algo()), output.size());
        EXPECT_EQ(expected(file), hexOf(std::vector<uint8>(buffer, buffer + output.size())));
        // hash() reads the file to its end but leaves the stream open.
        EXPECT_FALSE(input.isClosed());
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, HashFileTest, testing::ValuesIn(allHashPaths()), hashPathName);
} // namespace
