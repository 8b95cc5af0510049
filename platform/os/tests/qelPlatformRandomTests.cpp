// The system's random bytes.

#include "qelPlatform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

using namespace QELLIB;

TEST(qelPlatformRandom, FillsEveryByteAndNeverRepeats)
{
    // Sizes around the kernel's single-call limit for the blocking pool's chunks.
    const size_t sizes[] = {1, 16, 255, 256, 257, 65536, 1u << 20};
    for (size_t size : sizes)
    {
        SCOPED_TRACE(size);
        // Two draws: a byte left untouched would stay 0 in both, and equal draws mean no randomness.
        std::vector<unsigned char> first(size, 0);
        std::vector<unsigned char> second(size, 0);
        ASSERT_TRUE(platform::getRandomBytes(first.data(), size));
        ASSERT_TRUE(platform::getRandomBytes(second.data(), size));
        if (size >= 16)
        {
            EXPECT_NE(first, second);
            size_t zeroInBoth = 0;
            for (size_t i = 0; i < size; ++i)
            {
                zeroInBoth += first[i] == 0 && second[i] == 0;
            }
            EXPECT_LT(zeroInBoth, size / 1000 + 4);
        }
    }
    std::set<std::string> nonces;
    for (int i = 0; i < 1000; ++i)
    {
        unsigned char nonce[16];
        ASSERT_TRUE(platform::getRandomBytes(nonce, sizeof nonce));
        nonces.insert(std::string(reinterpret_cast<const char*>(nonce), sizeof nonce));
    }
    EXPECT_EQ(1000u, nonces.size());
}

TEST(qelPlatformRandom, NothingAskedIsNothingGiven)
{
    EXPECT_TRUE(platform::getRandomBytes(nullptr, 0));
    platform::setLastError(0);
    EXPECT_FALSE(platform::getRandomBytes(nullptr, 4));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
}
