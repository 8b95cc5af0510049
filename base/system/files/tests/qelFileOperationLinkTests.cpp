// Symbolic links in deletions, wipes and copies: a link goes, what it points to stays; a tree is
// never left through a link, and a cycle of links cannot hang an operation.

#include "qelFileOperationTests.h"
#include "qelFiles.h"
#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace QELLIB;
using namespace qeltest;

namespace
{
class FileOperationLinkTest : public FileOperationFixture
{
protected:
    void SetUp() override
    {
        FileOperationFixture::SetUp();
        // Outside the trees: a folder with a file, and a file.
        ASSERT_TRUE(makeFolder("out"));
        ASSERT_TRUE(write("out/o.txt", "outside"));
        ASSERT_TRUE(write("outfile", "outside file"));
    }

    bool link(const std::string& target, const std::string& name) const
    {
        return symlink(native(target).c_str(), native(name).c_str()) == 0;
    }

    bool isLink(const std::string& name) const
    {
        struct stat info;
        return lstat(native(name).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    }

    void expectOutsideIntact() const
    {
        EXPECT_EQ("outside", read("out/o.txt"));
        EXPECT_EQ("outside file", read("outfile"));
    }

    // A tree T holding a file, links out of the tree to a folder and to a file, and a link back to
    // T itself (a cycle).
    void makeTree()
    {
        ASSERT_TRUE(makeFolder("T"));
        ASSERT_TRUE(makeFolder("T/sub"));
        ASSERT_TRUE(write("T/sub/f.txt", "inside"));
        ASSERT_TRUE(link("out", "T/sub/toFolder"));
        ASSERT_TRUE(link("outfile", "T/toFile"));
        ASSERT_TRUE(link("T", "T/sub/cycle"));
    }
};

TEST_F(FileOperationLinkTest, DeleteFolderOfALinkRemovesTheLinkOnly)
{
    for (const char* suffix : {"", "\\"})
    {
        SCOPED_TRACE(suffix);
        ASSERT_TRUE(link("out", "L"));
        events().clear();
        const std::string path = lib("L") + suffix;
        EXPECT_TRUE(qelFiles::deleteFolder(path.c_str(), true));
        // The link is taken as an empty folder.
        EXPECT_EQ((Recording{
                      cancelEvent(),
                      cancelEvent(),
                      folderDelete(path, 0.0),
                      folderDelete(lib("L"), 0.0),
                      folderDelete(lib("L"), 1.0),
                      folderDelete(path, 1.0),
                  }),
                  events());
        EXPECT_FALSE(exists("L"));
        expectOutsideIntact();
    }
}

TEST_F(FileOperationLinkTest, DeleteFolderNeverLeavesTheTree)
{
    for (bool wipe : {false, true})
    {
        SCOPED_TRACE(wipe ? "wipe" : "no wipe");
        makeTree();
        ASSERT_TRUE(link("none", "T/dangling"));
        EXPECT_TRUE(qelFiles::deleteFolder(lib("T").c_str(), wipe));
        EXPECT_FALSE(exists("T"));
        expectOutsideIntact();
        EXPECT_TRUE(isFolder("out"));
    }
}

TEST_F(FileOperationLinkTest, WipeOfALinkRemovesTheLinkAndNotTheContent)
{
    ASSERT_TRUE(link("outfile", "L"));
    EXPECT_TRUE(qelFiles::deleteFile(lib("L").c_str(), true));
    EXPECT_EQ((Recording{fileDelete(lib("L"), 0.0), cancelEvent(), fileDelete(lib("L"), 1.0)}), events());
    EXPECT_FALSE(exists("L"));
    expectOutsideIntact();
}

// Links to folders become empty folders in the copy; the copy ends although the tree holds a cycle.
TEST_F(FileOperationLinkTest, CopyFolderStaysInTheTree)
{
    makeTree();
    ASSERT_TRUE(makeFolder("dst"));
    EXPECT_TRUE(qelFiles::copyFolder(lib("T").c_str(), lib("dst").c_str()));
    EXPECT_EQ("inside", read("dst/T/sub/f.txt"));
    EXPECT_EQ("outside file", read("dst/T/toFile"));
    EXPECT_FALSE(isLink("dst/T/toFile"));
    EXPECT_TRUE(isFolder("dst/T/sub/cycle"));
    EXPECT_TRUE(isFolder("dst/T/sub/toFolder"));
    EXPECT_FALSE(exists("dst/T/sub/cycle/sub"));
    EXPECT_FALSE(exists("dst/T/sub/toFolder/o.txt"));
    expectOutsideIntact();

    // A dangling link is no folder and cannot be read: the copy fails.
    ASSERT_TRUE(link("none", "T/dangling"));
    EXPECT_FALSE(qelFiles::copyFolder(lib("T").c_str(), lib("dst\\T").c_str()));
}

// A thread puts links in the places of a folder and of a file of the tree and takes them away
// again, while a copy and a wiping delete go through the tree. Whatever the operations meet,
// nothing outside the tree is entered, written or removed: the outside folder holds files of the
// same names as the tree's folder, which a deletion through the link would remove.
TEST_F(FileOperationLinkTest, LinksSwappedInDuringACopyAndADeleteAreNeverFollowed)
{
    constexpr int ROUNDS = 20;
    constexpr int FILES = 20;
    for (int i = 0; i < FILES; ++i)
    {
        ASSERT_TRUE(write("out/f" + std::to_string(i), "outside"));
    }
    const std::filesystem::path out(native("out"));
    const size_t outsideCount = std::distance(std::filesystem::directory_iterator(out), {});
    for (int round = 0; round < ROUNDS; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(makeFolder("T"));
        ASSERT_TRUE(makeFolder("T/sub"));
        for (int i = 0; i < FILES; ++i)
        {
            ASSERT_TRUE(write("T/sub/f" + std::to_string(i), "inside"));
            ASSERT_TRUE(write("T/v" + std::to_string(i), "inside"));
        }
        const std::string copy = "copy" + std::to_string(round);
        ASSERT_TRUE(makeFolder(copy));

        std::atomic<bool> stop{false};
        {
            qeltest::Worker swapper([&] {
                const std::string sub = native("T/sub");
                const std::string file = native("T/v0");
                while (!stop)
                {
                    // Failures are part of the race: the tree may be half gone.
                    std::rename(sub.c_str(), (sub + ".kept").c_str());
                    std::rename(file.c_str(), (file + ".kept").c_str());
                    symlink(native("out").c_str(), sub.c_str());
                    symlink(native("outfile").c_str(), file.c_str());
                    unlink(sub.c_str());
                    unlink(file.c_str());
                    std::rename((sub + ".kept").c_str(), sub.c_str());
                    std::rename((file + ".kept").c_str(), file.c_str());
                }
            });
            qelFiles::copyFolder(lib("T").c_str(), lib(copy).c_str());
            qelFiles::deleteFolder(lib("T").c_str(), true);
            stop = true;
            EXPECT_TRUE(swapper.doneWithin(5000));
        }

        expectOutsideIntact();
        EXPECT_EQ(outsideCount, static_cast<size_t>(std::distance(std::filesystem::directory_iterator(out), {})));
        for (int i = 0; i < FILES; ++i)
        {
            EXPECT_EQ("outside", read("out/f" + std::to_string(i)));
        }
        // The copy never took the outside folder's content for the tree's.
        for (const auto& item : std::filesystem::recursive_directory_iterator(native(copy)))
        {
            EXPECT_NE("o.txt", item.path().filename()) << item.path();
            EXPECT_FALSE(item.is_symlink()) << item.path();
        }
        std::filesystem::remove_all(native("T"));
    }
}
} // namespace
