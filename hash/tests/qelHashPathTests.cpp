// Random data at every start offset and with random read sizes: each path against the portable
// code, and the block functions called directly on misaligned buffers.

#include "qelTestHashSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace QELLIB;
using namespace qeltest;
using QELLIB::hash::internal::crc32Update;
using QELLIB::hash::internal::md5Blocks;
using QELLIB::hash::internal::sha1Blocks;

namespace
{
// Fixed seeds make every random case reproducible, and each failure trace names its seed and
// round.
const uint32 kSeeds[] = {1, 7, 20240611};

// Plain byte-wise CRC-32 of the reflected polynomial, no table: the register in, the register out.
uint32 crcBitwise(uint32 crc, const uint8* data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
        {
            // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is xored in only after a 1 bit is shifted out; no complement is applied
            // on entry or exit.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return crc;
}

std::vector<uint8> randomBytes(std::mt19937& rng, size_t size)
{
    std::vector<uint8> bytes(size);
    for (uint8& byte : bytes)
    {
        // Only the low byte of each 32-bit draw is kept, so each byte uses one draw.
        byte = static_cast<uint8>(rng());
    }
    return bytes;
}

// The bytes copied to exactly offset+size heap bytes, starting at offset: a read past the end
// lands in the sanitizer's red zone.
class PlacedBytes
{
public:
    PlacedBytes(const std::vector<uint8>& bytes, size_t offset)
        : mStorage(new uint8[offset + bytes.size()]), mOffset(offset)
    {
        // The bytes before offset get a fixed fill, so no part of the allocation is left
        // uninitialised.
        std::memset(mStorage.get(), 0xA5, offset);
        // memcpy needs valid pointers even for zero bytes, and an empty vector's data() may be
        // null.
        if (!bytes.empty())
        {
            std::memcpy(mStorage.get() + offset, bytes.data(), bytes.size());
        }
    }
    const uint8* data() const { return mStorage.get() + mOffset; }

private:
    std::unique_ptr<uint8[]> mStorage;
    size_t mOffset;
};

class HashRandomTest : public HashPathTest
{
};

TEST_P(HashRandomTest, RandomReadSizesAgreeWithPortableWholeReads)
{
    for (uint32 seed : kSeeds)
    {
        std::mt19937 rng(seed);
        for (int round = 0; round < 40; ++round)
        {
            const size_t length = rng() % 4097;
            const size_t offset = rng() % 16;
            const std::vector<uint8> data = randomBytes(rng, length);
            // Lengths are 0 to 4096 and offsets 0 to 15; the script has one to six read sizes,
            // each 1 to 70, or 1 to 700 in about a quarter of the draws.
            std::vector<uint32> sizes(1 + rng() % 6);
            for (uint32& size : sizes)
            {
                // Mostly under a block, some spanning several.
                size = 1 + (rng() % 4 == 0 ? rng() % 700 : rng() % 70);
            }
            SCOPED_TRACE(testing::Message()
                         << "seed " << seed << " round " << round << " length " << length << " offset " << offset);

            std::vector<uint8> expected;
            {
                // The scope covers only the computation of expected, so the reads below go through
                // the path the test parameter selects.
                PortableScope portable;
                expected = digestOf(algo(), data);
            }
            ScriptedInput scripted(data, sizes);
            if (round % 2 == 1)
            {
                // Sizes drawn as the reads come, up to the whole request now and then.
                std::mt19937 sizer(seed * 1000 + round);
                // sizer is captured by value and mutable, so its sequence advances across all the
                // reads of this one stream; about one read in eight gets the whole request and the
                // others get 1 to 300 bytes.
                scripted.setSizeFunction([sizer](uint32, uint32 asked) mutable {
                    return sizer() % 8 == 0 ? asked : 1 + static_cast<uint32>(sizer() % 300);
                });
            }
            EXPECT_EQ(expected, digestOf(algo(), scripted));
            // The stream must have been read to its end.
            EXPECT_EQ(0u, scripted.bytesLeft());

            const PlacedBytes placed(data, offset);
            // Hashing the placed bytes directly exercises the in-memory path at a misaligned
            // start, with the allocation ending exactly at the last byte.
            EXPECT_EQ(expected, digestOf(algo(), placed.data(), length));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, HashRandomTest, testing::ValuesIn(allHashPaths()), hashPathName);

class Crc32BlockTest : public HashPathTest
{
};

TEST_P(Crc32BlockTest, MisalignedAgainstBytewiseZlibAndPortable)
{
    for (uint32 seed : kSeeds)
    {
        std::mt19937 rng(seed);
        for (int round = 0; round < 60; ++round)
        {
            const size_t length = rng() % 4097;
            const size_t offset = rng() % 16;
            // Every third round starts from all ones and the others from a random register, so
            // crc32Update is checked as a function of any register value.
            const uint32 start = round % 3 == 0 ? 0xFFFFFFFFu : static_cast<uint32>(rng());
            const std::vector<uint8> data = randomBytes(rng, length);
            SCOPED_TRACE(testing::Message()
                         << "seed " << seed << " round " << round << " length " << length << " offset " << offset);
            const PlacedBytes placed(data, offset);

            const uint32 expected = crcBitwise(start, data.data(), length);
            EXPECT_EQ(expected, crc32Update(start, placed.data(), length));
            // zlib complements on entry and exit.
            EXPECT_EQ(expected,
                      ~static_cast<uint32>(crc32(~start & 0xFFFFFFFFu, placed.data(), static_cast<uInt>(length))));
            {
                PortableScope portable;
                // The portable code reads the aligned vector rather than the placed copy and must
                // give the same register.
                EXPECT_EQ(expected, crc32Update(start, data.data(), length));
            }

            // Two calls over a split give the register of one call.
            const size_t split = length == 0 ? 0 : rng() % (length + 1);
            // split can be anywhere from 0 to length; the first call's register fed into the
            // second must match one call over all bytes (for length 10 and split 3, bytes 0 to 2
            // and then 3 to 9).
            EXPECT_EQ(expected,
                      crc32Update(crc32Update(start, placed.data(), split), placed.data() + split, length - split));
        }
    }
}

TEST_P(Crc32BlockTest, NoBytesLeaveTheRegister)
{
    const uint8 byte = 0x5A;
    // A zero length leaves both an arbitrary register and all ones unchanged, even with a readable
    // byte at the pointer.
    EXPECT_EQ(0x12345678u, crc32Update(0x12345678u, &byte, 0));
    EXPECT_EQ(0xFFFFFFFFu, crc32Update(0xFFFFFFFFu, &byte, 0));
}

// Every length across the fold widths (16, 64 and 256 bytes) at every start offset within 64 bytes,
// and larger odd sizes at a few, against the byte-wise CRC: the register comes out bit-identical
// on every path.
TEST_P(Crc32BlockTest, LengthsAroundTheFoldWidthsAtEveryOffset)
{
    std::vector<size_t> lengths;
    // Every length from 0 to 300 covers each remainder around the 16-, 64- and 256-byte widths.
    for (size_t length = 0; length <= 300; ++length)
    {
        lengths.push_back(length);
    }
    for (size_t length :
         {319u, 320u, 321u, 511u, 512u, 513u, 767u, 1023u, 1025u, 4095u, 4111u, 65535u, 65537u, 1048577u})
    {
        lengths.push_back(length);
    }
    std::mt19937 rng(kSeeds[2]);
    // The list ends with its largest length, so one source of lengths.back() bytes supplies every
    // prefix.
    const std::vector<uint8> source = randomBytes(rng, lengths.back());
    for (size_t length : lengths)
    {
        const std::vector<uint8> data(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(length));
        // Even lengths start from all ones and odd ones from a random register.
        const uint32 start = length % 2 == 0 ? 0xFFFFFFFFu : static_cast<uint32>(rng());
        const uint32 expected = crcBitwise(start, data.data(), length);
        // Lengths up to 300 are tried at offsets 0 to 63; longer ones only at 0, 21, 42 and 63.
        const size_t offsets = length <= 300 ? 64 : 4;
        for (size_t step = 0; step < offsets; ++step)
        {
            const size_t offset = length <= 300 ? step : step * 21;
            SCOPED_TRACE(testing::Message() << "length " << length << " offset " << offset);
            const PlacedBytes placed(data, offset);
            // ASSERT stops the test at the first mismatching length and offset instead of
            // reporting every later one.
            ASSERT_EQ(expected, crc32Update(start, placed.data(), length));
        }
    }
}

// Only CRC-32 paths are instantiated, since crc32Update is the function under test.
INSTANTIATE_TEST_SUITE_P(Paths, Crc32BlockTest,
                         testing::Values(HashPath{HashAlgo::Crc32, true}, HashPath{HashAlgo::Crc32, false},
                                         HashPath{HashAlgo::Crc32, false, true}),
                         hashPathName);

// md5Blocks and sha1Blocks from a random state on misaligned whole blocks, against the portable
// code on an aligned copy.
class BlockFunctionTest : public HashPathTest
{
protected:
    // MD5 keeps four state words and SHA-1 five; the arrays below hold five so one buffer serves
    // both, and only the first words() are compared.
    size_t words() const { return algo() == HashAlgo::Md5 ? 4 : 5; }

    void run(uint32* state, const uint8* data, size_t blocks) const
    {
        if (algo() == HashAlgo::Md5)
        {
            md5Blocks(state, data, blocks);
        }
        else
        {
            sha1Blocks(state, data, blocks);
        }
    }
};

TEST_P(BlockFunctionTest, MisalignedAgainstPortable)
{
    for (uint32 seed : kSeeds)
    {
        std::mt19937 rng(seed);
        for (int round = 0; round < 40; ++round)
        {
            // Zero to 64 whole 64-byte blocks, so a call with no blocks is among the cases.
            const size_t blocks = rng() % 65;
            const size_t offset = rng() % 16;
            const std::vector<uint8> data = randomBytes(rng, blocks * 64);
            // A random starting state rather than the standard initial words, so the block
            // functions are checked on any chained state.
            uint32 initial[5];
            for (uint32& word : initial)
            {
                word = static_cast<uint32>(rng());
            }
            SCOPED_TRACE(testing::Message()
                         << "seed " << seed << " round " << round << " blocks " << blocks << " offset " << offset);

            uint32 expected[5];
            std::memcpy(expected, initial, sizeof(initial));
            {
                PortableScope portable;
                // The expected state comes from the portable code on the aligned vector.
                run(expected, data.data(), blocks);
            }
            const PlacedBytes placed(data, offset);
            uint32 state[5];
            std::memcpy(state, initial, sizeof(initial));
            run(state, placed.data(), blocks);
            EXPECT_TRUE(std::equal(expected, expected + words(), state));

            // Block by block gives the same state as all at once.
            std::memcpy(state, initial, sizeof(initial));
            for (size_t block = 0; block < blocks; ++block)
            {
                // One block per call, from the same misaligned start, must chain to the same state
                // as one call over every block.
                run(state, placed.data() + block * 64, 1);
            }
            EXPECT_TRUE(std::equal(expected, expected + words(), state));
        }
    }
}

TEST_P(BlockFunctionTest, NoBlocksLeaveTheState)
{
    const uint8 block[64] = {};
    uint32 state[5] = {1, 2, 3, 4, 5};
    run(state, block, 0);
    // All five words are checked, including the one MD5 does not use, and each must come back
    // unchanged.
    EXPECT_EQ((std::vector<uint32>{1, 2, 3, 4, 5}), std::vector<uint32>(state, state + 5));
}

// MD5 is instantiated on one path and SHA-1 on two.
INSTANTIATE_TEST_SUITE_P(Paths, BlockFunctionTest,
                         testing::Values(HashPath{HashAlgo::Md5, false}, HashPath{HashAlgo::Sha1, true},
                                         HashPath{HashAlgo::Sha1, false}),
                         hashPathName);
} // namespace
