// What a failed copy takes back: the entries listed and all below them, nothing else, never
// through a link swapped in on the way, and the copy's last error left in place.

#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "qelPlatformFsTakeBack.h"
#include "qelPlatformFsTree.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace QELLIB;
using namespace QELLIB::platform;

namespace
{
class qelPlatformFsTakeBack : public ::testing::Test
{
protected:
    // R is the folder a copy merged into: "keep.txt" and "old" were there, the rest it made.
    void SetUp() override
    {
        ASSERT_FALSE(mDir.path().empty());
        for (const char* folder : {"R", "R/old", "R/old/sub", "R/old/sub/deeper", "R/new", "R/new/inner"})
        {
            ASSERT_EQ(0, mkdir(mDir.file(folder).c_str(), 0755)) << folder;
        }
        for (const char* file : {"R/keep.txt", "R/old/f.txt", "R/old/sub/deeper/g.txt", "R/new/inner/h.txt"})
        {
            ASSERT_TRUE(qeltest::writeFileBytes(mDir.file(file), "12345")) << file;
        }
    }

    bool there(const std::string& relative) const
    {
        struct stat info;
        return lstat(mDir.file(relative).c_str(), &info) == 0;
    }

    qeltest::TempDir mDir;
};

TEST_F(qelPlatformFsTakeBack, ListedEntriesGoWholeAndNothingElse)
{
    fs::TakeBack made;
    for (const char* relative : {"new", "old\\f.txt", "old\\sub", "never made"})
    {
        made.add(relative);
    }
    fs::TreeFolders folders;
    ASSERT_TRUE(folders.open(fs::toLibraryPath(mDir.file("R")).c_str()));
    setLastError(EDQUOT); // the copy's failure
    made.undo(folders);
    EXPECT_EQ(static_cast<uint32>(EDQUOT), getLastError());

    for (const char* gone : {"R/new", "R/old/f.txt", "R/old/sub"})
    {
        SCOPED_TRACE(gone);
        EXPECT_FALSE(there(gone));
    }
    for (const char* kept : {"R/keep.txt", "R/old"})
    {
        SCOPED_TRACE(kept);
        EXPECT_TRUE(there(kept));
    }
}

TEST_F(qelPlatformFsTakeBack, NeverGoesThroughALinkSwappedIn)
{
    fs::TakeBack made;
    made.add("old\\f.txt");
    fs::TreeFolders folders;
    ASSERT_TRUE(folders.open(fs::toLibraryPath(mDir.file("R")).c_str()));
    ASSERT_EQ(0, std::rename(mDir.file("R/old").c_str(), mDir.file("R/elsewhere").c_str()));
    ASSERT_EQ(0, symlink(mDir.file("R/elsewhere").c_str(), mDir.file("R/old").c_str()));
    made.undo(folders);
    EXPECT_TRUE(there("R/elsewhere/f.txt"));
    EXPECT_TRUE(there("R/old"));
}
} // namespace
