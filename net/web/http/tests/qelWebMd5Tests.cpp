// The HTTP client's own MD5 and Base64.

#include "internal/qelWebAuth.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::net::web;

namespace
{
// Each byte becomes two lowercase hex digits, high nibble first, so 0x9a gives "9a" and a 16-byte
// digest gives 32 characters, the form the expected digests are written in.
std::string toHex(const unsigned char digest[16])
{
    static const char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i)
    {
        text += DIGITS[digest[i] >> 4];
        text += DIGITS[digest[i] & 15];
    }
    return text;
}

// The digest of the bytes fed in slices of at most sliceSize bytes.
std::string md5Hex(const unsigned char* data, uint32 size, uint32 sliceSize)
{
    // init must come before any update, and final is called once after the last update to write
    // the 16 digest bytes.
    WebMd5Context md5;
    md5.init();
    for (uint32 done = 0; done < size;)
    {
        // take is the smaller of what remains and sliceSize; 57 bytes in slices of 56 go in as 56
        // and then 1, so the second update starts a new 64-byte block with a single byte.
        const uint32 take = size - done < sliceSize ? size - done : sliceSize;
        md5.update(data + done, take);
        done += take;
    }
    unsigned char digest[16];
    md5.final(digest);
    return toHex(digest);
}

// The slice size is one more than the length, so a text goes in with a single update call; for the
// empty text the loop never runs and no update happens at all.
std::string md5Hex(const std::string& text)
{
    return md5Hex(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32>(text.size()),
                  static_cast<uint32>(text.size()) + 1);
}

// Byte i is (i * 7 + 3) truncated to 8 bits, so i = 0 gives 3, i = 1 gives 10 and i = 37 gives 262
// - 256 = 6; the bytes are the same on every run.
std::vector<unsigned char> patternBytes(uint32 size)
{
    std::vector<unsigned char> bytes(size);
    for (uint32 i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    return bytes;
}

// size counts 4 characters per started group of 3 bytes plus the terminator: 4 bytes give 4 * 2 +
// 1 = 9, and the vector holds 10 with a '#' guard at index 9.
std::string base64(const std::string& bytes)
{
    // One byte past the promised size must stay as it was.
    const size_t size = 4 * ((bytes.size() + 2) / 3) + 1;
    std::vector<char> out(size + 1, '#');
    webBase64Encode(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<uint32>(bytes.size()));
    EXPECT_EQ('#', out[size]);
    EXPECT_EQ('\0', out[size - 1]);
    // The string stops at the first NUL, which the checks above place at size - 1.
    return std::string(out.data());
}
} // namespace

// Each message goes in with one update, and its hex digest must equal the listed one.
TEST(WebMd5Tests, RfcTestSuite)
{
    const struct
    {
        const char* message;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.digest, md5Hex(c.message));
    }
}

// Lengths around the padding's edge (55/56 bytes of the last block) and whole blocks, fed whole and
// in slices that straddle the block boundary in every way.
TEST(WebMd5Tests, PaddingEdgesInAnySlices)
{
    const struct
    {
        uint32 size;
        const char* digest;
    } cases[] = {
        {55, "52c0e574e1198de5fe3f8f11440dcb1b"},  {56, "46c9907fc908ee68b1e7b8e71286a518"},
        {57, "1c805dd236c35cab25fcb1bc73802c51"},  {63, "a62f6d59e837867693f042f5b8f5a236"},
        {64, "7160b8fb5e9e4023d549c3971fbaeead"},  {65, "70bd662e7aefbda85a0f7244167b7897"},
        {119, "e84905d4214f4d1ca56c2cdcc152b143"}, {120, "e3eb5a6c8669ea01a8c185b8abc8a5dc"},
        {127, "acce2474d6cc8302120d09c818d17ef7"}, {128, "10b2da1a82f16d99a81a7203fe9f02cb"},
        {129, "03fefbbcebe2959cf2270241aafe0250"}, {1000, "10046f077f2082ac19676b8079f1cb1a"},
    };
    // One byte at a time, odd sizes that straddle blocks unevenly, sizes around 55, 56 and 64, and
    // 100000, which is larger than every case and so feeds each length whole.
    const uint32 sliceSizes[] = {1, 3, 7, 55, 56, 63, 64, 65, 100000};
    for (const auto& c : cases)
    {
        // The bytes are built once per length, and every slicing of them must give the same
        // digest.
        const std::vector<unsigned char> bytes = patternBytes(c.size);
        for (uint32 sliceSize : sliceSizes)
        {
            SCOPED_TRACE(testing::Message() << c.size << " bytes in slices of " << sliceSize);
            EXPECT_EQ(c.digest, md5Hex(bytes.data(), c.size, sliceSize));
        }
    }
}

// Zero-length updates, one with an empty literal and one with nullptr, sit between real ones; the
// result must still be the digest of "abc".
TEST(WebMd5Tests, EmptyUpdatesChangeNothing)
{
    WebMd5Context md5;
    md5.init();
    md5.update("", 0);
    md5.update("ab", 2);
    md5.update(nullptr, 0);
    md5.update("c", 1);
    unsigned char digest[16];
    md5.final(digest);
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", toHex(digest));
}

// bitCount holds the message length in bits as a low word and a high word.
TEST(WebMd5Tests, BitCountCarriesIntoHighWord)
{
    WebMd5Context md5;
    md5.init();
    md5.bitCount[0] = 0xFFFFFFF8u; // one byte short of 2^32 bits, at a block boundary
    md5.update("x", 1);
    // 0xFFFFFFF8 + 8 bits wraps the low word to 0, and the carry must raise the high word from 0
    // to 1.
    EXPECT_EQ(0u, md5.bitCount[0]);
    EXPECT_EQ(1u, md5.bitCount[1]);

    // init resets both words, so a single byte counts as 8 bits with nothing carried.
    md5.init();
    md5.update("x", 1);
    EXPECT_EQ(8u, md5.bitCount[0]);
    EXPECT_EQ(0u, md5.bitCount[1]);
}

TEST(WebBase64Tests, RfcVectorsAndAlphabetEnds)
{
    const struct
    {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
        {std::string("\xfb\xff", 2), "+/8="},
        {std::string("\xff\xff\xff", 3), "////"},
        {std::string("\0\0\0\0", 4), "AAAAAA=="},
        {std::string("\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51\x55\x97\x61\x96\x9b\x71"
                     "\xd7\x9f\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf\xc3\x1c\xb3\xd3\x5d\xb7\xe3\x9e"
                     "\xbb\xf3\xdf\xbf",
                     48),
         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"},
    };
    // The cases cover every padding length (0, 1 and 2 leftover bytes, ending in "==", "=" or
    // nothing), the empty input giving the empty text, and inputs that reach both ends of the
    // alphabet.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The helper also checks that the encoder writes the terminator exactly at its computed
        // place and nothing past it.
        EXPECT_EQ(c.text, base64(c.bytes));
    }
}
