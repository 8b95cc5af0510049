// Published digests and the padding boundaries, on every path, as lower-case hex via toHex.

#include "qelTestHashSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

using namespace QELLIB;
using namespace qeltest;

namespace
{
// Each row pairs one input with its expected lower-case hex for every algorithm. The CRC-32 column
// has 8 hex digits.
struct KnownVector
{
    const char* label;
    std::vector<uint8> data;
    const char* crc32;
    const char* md5;
    const char* sha1;
};

// Concatenates text the given number of times, and a count of 0 gives an empty vector. For
// example, repeated("1234567890", 8) is 80 bytes.
std::vector<uint8> repeated(const std::string& text, size_t times)
{
    std::vector<uint8> bytes;
    bytes.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    return bytes;
}

// RFC 1321's suite, the FIPS 180 / RFC 3174 messages, the CRC-32 check value, and inputs around
// the 56- and 64-byte marks where the padding fits, spills into a second block or fills its own.
// Every row was computed independently (Python's hashlib and zlib).
const std::vector<KnownVector>& knownVectors()
{
    // The table is built once on first call and kept for the process, including the 1,000,000-byte
    // "million a" row. Pattern length 55 is the longest whose padding fits in one block (55 + 1
    // marker byte + 8 length bytes = 64), and 56 spills into a second block. Likewise 119 and 120
    // straddle the 128-byte mark.
    static const std::vector<KnownVector> table = {
        {"empty", {}, "00000000", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"a", repeated("a", 1), "e8b7be43", "0cc175b9c0f1b6a831c399e269772661",
         "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
        {"abc", repeated("abc", 1), "352441c2", "900150983cd24fb0d6963f7d28e17f72",
         "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"message digest", repeated("message digest", 1), "20159d7f", "f96b697d7cb7938d525a2f31aaf161d0",
         "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
        {"alphabet", repeated("abcdefghijklmnopqrstuvwxyz", 1), "4c2750bd", "c3fcd3d76192e4007dfb496cca67e13b",
         "32d10c7b8cf96570ca04ce37f2a19d84240d3a89"},
        {"alphanumeric", repeated("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 1), "1fc2e6d2",
         "d174ab98d277d9f5a5611c2c9f419d9f", "761c457bf73b14d27e9e9265c46f4b4dda11f940"},
        {"digits x8", repeated("1234567890", 8), "7ca94a72", "57edf4a22be3c955ac49da2e2107b67a",
         "50abf5706a150990a08b2c5ea40fa0e585554732"},
        {"check value", repeated("123456789", 1), "cbf43926", "25f9e794323b453885f5181f1b624d0b",
         "f7c3bc1d808e04732adf679965ccc34ca7ae3441"},
        {"448 bits", repeated("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1), "171a3f5f",
         "8215ef0796a20bcaaae116d3876c664a", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"896 bits",
         repeated(
             "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopq"
             "rstnopqrstu",
             1),
         "191f3349", "03dd8807a93175fb062dfb55dc7d359c", "a49b2446a02c645bf419f995b67091253a04a259"},
        {"01234567 x80", repeated("01234567", 80), "92f9045d", "ffeaeb581c29c85301f6d7252808fa3d",
         "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
        {"million a", repeated("a", 1000000), "dc25bfbc", "7707d6ae4e027c70eea2a935c2296f21",
         "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {"pattern 1", patternBytes(1), "a2681b02", "8bb6c17838643f9691cc6a4de6c51709",
         "8dc00598417d4eb788a77ac6ccef3cb484905d8b"},
        {"pattern 55", patternBytes(55), "c742a4bf", "842ed8128661dae35cb3cb5b0c07d6d7",
         "3d84c3d41a5d9467293b35c2d482a54b0c7e6321"},
        {"pattern 56", patternBytes(56), "52a0cae2", "251a5c39a87c0e7b7393e7c0f2f7c60b",
         "f36056022700dd2b5e5c7f24a335476f4a4d7d97"},
        {"pattern 57", patternBytes(57), "34331346", "fc32d2b021438ea01c81afcfead3a5c7",
         "5db4758d5753aafbcfc469f60277da8f3cc6c1b2"},
        {"pattern 63", patternBytes(63), "ea807fea", "a61935dd501abea9ec2ac5c2bda12801",
         "81fbba0a643eb228a7e36674fd5c959c0d4b74d2"},
        {"pattern 64", patternBytes(64), "0ae54428", "c1c827f7b8dc045454d705bf8bd8f538",
         "ce4471d85053732cf8c8fe241ba8c4275a78b9a4"},
        {"pattern 65", patternBytes(65), "0cb3940c", "d2bfa7297bf29916e2c3fc2de0eb614f",
         "58f95c57a74bc693e10dae1410097cf6e6475444"},
        {"pattern 119", patternBytes(119), "5b32b790", "d41ce0359baad0f4d3e9bd1529e81b0a",
         "84abd551ab1f81addab89ae59e7db7f36b4258dc"},
        {"pattern 120", patternBytes(120), "62894518", "8e5eae0c7eebdd8d901f405b1c34be28",
         "bacf5699f24672da05a643b1128a41d02a25a678"},
        {"pattern 127", patternBytes(127), "7a0e0df8", "07b27649074766259af48c3641ebfa80",
         "e8b79c0d519451aec26ecc99056c9d3357ad3ec2"},
        {"pattern 128", patternBytes(128), "8f10fa82", "95c7192cdcb6237c08b763f8c33d429d",
         "51a20f9cef470f5db9055e7fbc297a920bbbabd6"},
        {"pattern 129", patternBytes(129), "4ce96ad4", "9654995579c66e693478d8fa180d242b",
         "bee0cce1cfdc59199852de8e9e0b2d92ba2cb002"},
    };
    return table;
}

const char* expectedHex(const KnownVector& vector, HashAlgo algo)
{
    // Picks the column for algo. Any algo other than Crc32 or Md5 reads the sha1 column.
    return algo == HashAlgo::Crc32 ? vector.crc32 : algo == HashAlgo::Md5 ? vector.md5 : vector.sha1;
}

// The fixture is empty and exists only to give this suite its own name and instantiation.
class HashVectorTest : public HashPathTest
{
};

TEST_P(HashVectorTest, KnownDigestsAsLowerCaseHex)
{
    for (const KnownVector& vector : knownVectors())
    {
        SCOPED_TRACE(vector.label);
        const std::vector<uint8> digest = digestOf(algo(), vector.data);
        // The size is asserted first, so a wrong-length digest stops the test before its hex is
        // compared.
        ASSERT_EQ(digestSize(algo()), digest.size());
        EXPECT_EQ(expectedHex(vector, algo()), hexOf(digest));
    }
}

// Every length from 0 to 1100 bytes (all padding layouts over many blocks): the digests laid end to
// end, reduced by zlib's CRC-32 to one value computed independently.
TEST_P(HashVectorTest, EveryLengthUpTo1100)
{
    const std::vector<uint8> data = patternBytes(1100);
    std::vector<uint8> digests;
    // The loop covers 1101 lengths, 0 through 1100 inclusive, each hashing a prefix of the same
    // pattern through the pointer-and-length overload.
    for (size_t length = 0; length <= data.size(); ++length)
    {
        const std::vector<uint8> digest = digestOf(algo(), data.data(), length);
        ASSERT_EQ(digestSize(algo()), digest.size()) << "length " << length;
        digests.insert(digests.end(), digest.begin(), digest.end());
    }
    // One expected CRC-32 per algorithm covers the concatenation of all 1101 digests. Any wrong
    // digest changes it, but the failure does not name the length.
    const uLong expected = algo() == HashAlgo::Crc32 ? 0xe3a5f22eUL
                           : algo() == HashAlgo::Md5 ? 0x885a503aUL
                                                     : 0x8289c6c3UL;
    EXPECT_EQ(expected, crc32(0L, digests.data(), static_cast<uInt>(digests.size())));
}

INSTANTIATE_TEST_SUITE_P(Paths, HashVectorTest, testing::ValuesIn(allHashPaths()), hashPathName);

class Crc32VectorTest : public HashPathTest
{
};

TEST_P(Crc32VectorTest, CheckValueMostSignificantByteFirst)
{
    // The CRC value is laid out most significant byte first, so the table's "cbf43926" becomes the
    // bytes cb f4 39 26.
    const std::vector<uint8> digest = digestOf(HashAlgo::Crc32, bytesOf("123456789"));
    EXPECT_EQ((std::vector<uint8>{0xcb, 0xf4, 0x39, 0x26}), digest);
}

TEST_P(Crc32VectorTest, AgreesWithZlib)
{
    for (const KnownVector& vector : knownVectors())
    {
        SCOPED_TRACE(vector.label);
        // crc32(0L, Z_NULL, 0) yields zlib's initial value. The CRC is then computed over the
        // whole row and split into big-endian bytes for comparison.
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), vector.data.data(), static_cast<uInt>(vector.data.size()));
        const std::vector<uint8> expected = {static_cast<uint8>(crc >> 24), static_cast<uint8>(crc >> 16),
                                             static_cast<uint8>(crc >> 8), static_cast<uint8>(crc)};
        EXPECT_EQ(expected, digestOf(HashAlgo::Crc32, vector.data));
    }
}

// Only CRC-32 paths run this suite, covering the three flag combinations listed.
INSTANTIATE_TEST_SUITE_P(Paths, Crc32VectorTest,
                         testing::Values(HashPath{HashAlgo::Crc32, true}, HashPath{HashAlgo::Crc32, false},
                                         HashPath{HashAlgo::Crc32, false, true}),
                         hashPathName);
} // namespace
