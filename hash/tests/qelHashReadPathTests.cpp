// How hash() takes its input: a plain buffer stream in place from its position, any other stream
// (files, subclasses, odd sources) in large blocks. The CRC-32 must come out exact against a
// bitwise one whatever way the bytes arrive; MD5 and SHA-1 must agree with 64-byte reads.

#include "qelFileInputStream.h"
#include "qelTestHashSupport.h"
#include "qelTestTempDir.h"
#include "internal/qelHashReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace QELLIB;
using namespace qeltest;

namespace
{
// The block size the reader uses for streams it does not hash in place.
constexpr uint32 BLOCK = hash::internal::READ_SIZE;
constexpr uint32 ALIGN = hash::internal::READ_ALIGNMENT;

// Around the portable tail (16), the 128-bit (64) and 512-bit (256, 512) kernels, the block's
// alignment and the block itself.
const std::vector<uint32>& boundarySizes()
{
    // Each size sits just below, at or just above a boundary, so both sides of every boundary are
    // covered; the last is two blocks plus ALIGN plus 15, which lands on no boundary.
    static const std::vector<uint32> sizes = {0,
                                              1,
                                              15,
                                              16,
                                              17,
                                              63,
                                              64,
                                              65,
                                              255,
                                              256,
                                              257,
                                              511,
                                              512,
                                              513,
                                              1023,
                                              ALIGN - 1,
                                              ALIGN,
                                              ALIGN + 1,
                                              BLOCK - 1,
                                              BLOCK,
                                              BLOCK + 1,
                                              BLOCK + 255,
                                              2 * BLOCK + ALIGN + 15};
    return sizes;
}

// CRC-32: the bitwise value, most significant byte first. MD5, SHA-1: the digest of 64-byte reads.
std::vector<uint8> expectedDigest(HashAlgo algo, const uint8* data, size_t size)
{
    if (algo == HashAlgo::Crc32)
    {
        // Computed apart from the library's CRC code and laid out most significant byte first, the
        // order the CRC-32 digest is compared in here.
        const uint32 crc = qeltest::bitwiseCrc32(data, size);
        return {static_cast<uint8>(crc >> 24), static_cast<uint8>(crc >> 16), static_cast<uint8>(crc >> 8),
                static_cast<uint8>(crc)};
    }
    // A ScriptedInput rather than a buffer stream, so the expectation comes through 64-byte reads
    // and not through the in-place path being tested.
    ScriptedInput input(std::vector<uint8>(data, data + size), {64});
    return digestOf(algo, input);
}

std::vector<uint8> expectedDigest(HashAlgo algo, const std::vector<uint8>& bytes)
{
    return expectedDigest(algo, bytes.data(), bytes.size());
}

// A buffer stream whose own reads deliver at most 1000 bytes, each xored with 0x5A: hash() must
// take what these reads give, not the bytes the stream was built on.
class MaskingBufferInput : public qelBufferInputStream
{
public:
    using qelBufferInputStream::qelBufferInputStream;
    using qelBufferInputStream::read;

    uint32 read(uint8* buffer, uint32 count) override
    {
        // At most 1000 bytes per call, so filling a block takes several reads.
        const uint32 got = qelBufferInputStream::read(buffer, std::min(count, 1000u));
        for (uint32 i = 0; i < got; ++i)
        {
            // Each delivered byte is altered, so a digest of the underlying buffer would differ
            // from a digest of what the reads give.
            buffer[i] ^= 0x5A;
        }
        return got;
    }
};

// Reports at most one byte left while it holds more: the first size() understates the input.
class UnderstatingInput : public qelInputStream
{
public:
    explicit UnderstatingInput(std::vector<uint8> data) : mData(std::move(data)) {}

    // Reports 1 while any byte remains and 0 at the end, so a reader that trusted size() would
    // stop after one byte.
    uint32 size() override { return mPosition < mData.size() ? 1 : 0; }
    void close() override {}
    bool isClosed() override { return false; }
    uint32 read(uint8* buffer, uint32 count) override
    {
        // Clamps the request to the bytes remaining; at the end it copies nothing and returns 0.
        const uint32 n = std::min(count, static_cast<uint32>(mData.size()) - mPosition);
        std::copy(mData.begin() + mPosition, mData.begin() + mPosition + n, buffer);
        mPosition += n;
        return n;
    }
    // Returns 0 once past the end.
    uint8 read() override { return mPosition < mData.size() ? mData[mPosition++] : 0; }
    uint32 skip(uint32 count) override
    {
        // Skips only as far as the end and returns the count actually skipped.
        const uint32 n = std::min(count, static_cast<uint32>(mData.size()) - mPosition);
        mPosition += n;
        return n;
    }

private:
    std::vector<uint8> mData;
    uint32 mPosition = 0;
};

using HashReadPathTest = HashPathTest;

TEST_P(HashReadPathTest, BufferStreamIsHashedFromItsPosition)
{
    // Offsets up to 300 move the start off any alignment and past the first 64 and 256 bytes.
    const std::vector<uint32> offsets = {0, 1, 7, 64, 300};
    for (uint32 size : boundarySizes())
    {
        for (uint32 offset : offsets)
        {
            SCOPED_TRACE(testing::Message() << size << " bytes after " << offset);
            // One byte more than the stream covers: never a null buffer, which would be a closed stream.
            const std::vector<uint8> bytes = patternBytes(offset + size + 1);
            // The stream covers offset + size bytes of a buffer one byte longer.
            qelBufferInputStream input(bytes.data(), offset + size);
            // Moved on by both ways a caller can: a read, then a skip.
            std::vector<uint8> head(offset / 2 + 1);
            // For offset 7, a read of 3 bytes and then a skip of 4 leave the position at 7.
            ASSERT_EQ(offset / 2, input.read(head.data(), offset / 2));
            ASSERT_EQ(offset - offset / 2, input.skip(offset - offset / 2));

            // Only the size bytes after the position may enter the digest.
            EXPECT_EQ(expectedDigest(algo(), bytes.data() + offset, size), digestOf(algo(), input));
            EXPECT_EQ(0u, input.size());
            // Hashing consumes the stream but does not close it.
            EXPECT_FALSE(input.isClosed());
        }
    }
}

TEST_P(HashReadPathTest, BufferStreamWithNothingLeftGivesTheEmptyDigest)
{
    const std::vector<uint8> bytes = patternBytes(500);
    // The digest of no bytes from the reference computation: a bitwise CRC over nothing, or
    // 64-byte reads of an empty input.
    const std::vector<uint8> empty = expectedDigest(algo(), nullptr, 0);
    for (int state = 0; state < 3; ++state)
    {
        SCOPED_TRACE(testing::Message() << "state " << state);
        // State 0 builds the stream on a null buffer, state 1 closes a valid one and state 2 skips
        // all 500 bytes; each must hash like empty input.
        qelBufferInputStream input(state == 0 ? nullptr : bytes.data(), static_cast<uint32>(bytes.size()));
        if (state == 1)
        {
            input.close();
        }
        else if (state == 2)
        {
            ASSERT_EQ(bytes.size(), input.skip(static_cast<uint32>(bytes.size())));
        }
        EXPECT_EQ(empty, digestOf(algo(), input));
        EXPECT_EQ(0u, input.size());
    }
}

TEST_P(HashReadPathTest, SubclassOfTheBufferStreamIsReadThroughItsOwnReads)
{
    // 999 bytes fit in one capped read, 5000 need several, and BLOCK + 3 spans more than one
    // block.
    for (uint32 size : {0u, 999u, 5000u, BLOCK + 3})
    {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        const std::vector<uint8> bytes = patternBytes(size);
        // The expectation is built from the masked bytes, as the stream's reads deliver them.
        std::vector<uint8> masked = bytes;
        for (uint8& byte : masked)
        {
            byte ^= 0x5A;
        }
        MaskingBufferInput input(bytes.data(), size);
        EXPECT_EQ(expectedDigest(algo(), masked), digestOf(algo(), input));
        EXPECT_EQ(0u, input.size());
    }
}

TEST_P(HashReadPathTest, ReadsOfOddSizesGiveTheExactDigest)
{
    struct Script
    {
        const char* label;
        std::vector<uint32> sizes;
    };
    // Each script lists the read sizes ScriptedInput gives, chosen to straddle the alignment, the
    // kernel widths and the block size.
    const std::vector<Script> scripts = {
        {"1", {1}},
        {"15,17", {15, 17}},
        {"align-1", {ALIGN - 1}},
        {"255,257,513", {255, 257, 513}},
        {"block-1,3", {BLOCK - 1, 3}},
        {"block+1", {BLOCK + 1}},
        {"7,align,131", {7, ALIGN, 131}},
    };
    // Input sizes around one block and past two, so the scripted reads cross block boundaries.
    for (uint32 size : {BLOCK - 1, BLOCK, BLOCK + 1, 2 * BLOCK + ALIGN + 15})
    {
        const std::vector<uint8> bytes = patternBytes(size);
        const std::vector<uint8> expected = expectedDigest(algo(), bytes);
        for (const Script& script : scripts)
        {
            SCOPED_TRACE(testing::Message() << size << " bytes, reads of " << script.label);
            ScriptedInput input(bytes, script.sizes);
            EXPECT_EQ(expected, digestOf(algo(), input));
            // The scripted input must be drained completely.
            EXPECT_EQ(0u, input.bytesLeft());
        }
    }
}

TEST_P(HashReadPathTest, InputThatUnderstatesItsSizeIsReadToItsEnd)
{
    // Every size above 1 is larger than what size() first reports, so the digest is right only if
    // the input is read until it runs out.
    for (uint32 size : {1u, 100u, ALIGN + 1, BLOCK + 1})
    {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        const std::vector<uint8> bytes = patternBytes(size);
        UnderstatingInput input(bytes);
        EXPECT_EQ(expectedDigest(algo(), bytes), digestOf(algo(), input));
        EXPECT_EQ(0u, input.size());
    }
}

TEST_P(HashReadPathTest, FileIsHashedFromItsPosition)
{
    TempDir dir;
    // An empty path means the temporary directory could not be created.
    ASSERT_FALSE(dir.path().empty());
    const std::vector<uint32> offsets = {0, 1, ALIGN + 3};
    for (uint32 size : boundarySizes())
    {
        const std::vector<uint8> bytes = patternBytes(size);
        const std::string path = dir.file("data " + std::to_string(size) + ".bin");
        ASSERT_TRUE(writeFileBytes(path, std::string(bytes.begin(), bytes.end())));
        for (uint32 offset : offsets)
        {
            // Skips offsets past the file's end, such as offset 1 on the empty file.
            if (offset > size)
            {
                continue;
            }
            SCOPED_TRACE(testing::Message() << size << " bytes from " << offset);
            qelFileInputStream input(path.c_str());
            // The skip moves the file position before hashing, and the digest must cover only what
            // follows it.
            ASSERT_EQ(offset, input.skip(offset));
            EXPECT_EQ(expectedDigest(algo(), bytes.data() + offset, size - offset), digestOf(algo(), input));
            EXPECT_EQ(0u, input.size());
            // The file stream stays open after being read to its end.
            EXPECT_FALSE(input.isClosed());
        }
    }
}

// One instance per path in allHashPaths(), each named by hashPathName.
INSTANTIATE_TEST_SUITE_P(Paths, HashReadPathTest, testing::ValuesIn(allHashPaths()), hashPathName);
} // namespace
