/*
 * Checks the shared-memory layer: regions are rounded up to whole pages of zeroes, and a name
 * created twice in one process yields the same Object with its first size. Each create is paired
 * with a release; after the last release the backing file is gone and opening fails with ENOENT.
 */
#include "qelPlatform.h"
#include "qelPlatformShm.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace QELLIB;
namespace shm = QELLIB::platform::shm;

namespace
{
// Callback for create that returns true for whatever arguments it gets.
bool keep(void*, uint64)
{
    return true;
}

// Uses lstat, so a symbolic link counts as present without being followed.
bool fileExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}
} // namespace

TEST(qelPlatformShm, PageSizeIsTheSystems)
{
    EXPECT_EQ(static_cast<uint64>(sysconf(_SC_PAGESIZE)), shm::pageSize());
}

TEST(qelPlatformShm, MemoryRegionsAreWholePagesOfZeroes)
{
    const uint64 page = shm::pageSize();
    struct Case
    {
        uint64 asked;
        uint64 region;
    };
    // Sizes round up to whole pages: with 4096-byte pages, 4097 gives 8192 and 5*4096-3 gives
    // 20480.
    const Case cases[] = {{1, page}, {page, page}, {page + 1, 2 * page}, {5 * page - 3, 5 * page}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.asked);
        std::string name = qeltest::uniqueName("qelShmRegion");
        // Set to true first, so the check below proves that create cleared it.
        bool existed = true;
        shm::Object* object = shm::create({shm::Kind::Memory, c.asked, false}, name, keep, existed);
        ASSERT_NE(nullptr, object);
        EXPECT_FALSE(existed);
        EXPECT_EQ(c.asked, shm::payloadSize(object));
        EXPECT_EQ(c.region, shm::regionSize(object));
        const uint8* bytes = static_cast<const uint8*>(shm::payload(object));
        uint64 nonZero = 0;
        // Scans the whole region, not just the payload, so the padding past the asked size must be
        // zero too.
        for (uint64 i = 0; i < c.region; ++i)
        {
            nonZero += bytes[i] != 0;
        }
        EXPECT_EQ(0u, nonZero);
        shm::release(object);
        EXPECT_FALSE(fileExists(shm::filePath(shm::Kind::Memory, name)));
    }
}

TEST(qelPlatformShm, AnExistingMemoryKeepsItsSizeUnlessAnExactOneIsAsked)
{
    const uint64 page = shm::pageSize();
    std::string name = qeltest::uniqueName("qelShmKeep");
    bool existed = true;
    shm::Object* first = shm::create({shm::Kind::Memory, 100, false}, name, keep, existed);
    ASSERT_NE(nullptr, first);
    EXPECT_FALSE(existed);

    // Asks for three pages, yet the existing 100-byte object keeps its payload size and its single
    // page.
    shm::Object* second = shm::create({shm::Kind::Memory, 3 * page, false}, name, keep, existed);
    ASSERT_EQ(first, second); // one mapping per object and process
    EXPECT_TRUE(existed);
    EXPECT_EQ(100u, shm::payloadSize(second));
    EXPECT_EQ(page, shm::regionSize(second));

    // The last field set to true demands the exact size, so three pages against the existing 100
    // bytes fails.
    EXPECT_EQ(nullptr, shm::create({shm::Kind::Memory, 3 * page, true}, name, keep, existed));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());

    // A mutex of the same name is another object.
    EXPECT_EQ(nullptr, shm::open({shm::Kind::Mutex, 1, false}, name));
    EXPECT_NE(shm::filePath(shm::Kind::Mutex, name), shm::filePath(shm::Kind::Memory, name));

    shm::release(second);
    shm::release(first);
    EXPECT_EQ(nullptr, shm::open({shm::Kind::Memory, 1, false}, name));
    EXPECT_EQ(static_cast<uint32>(ENOENT), platform::getLastError());
}
