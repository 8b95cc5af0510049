// The folder-tree walk and the tree's folders: walk order, what is read of each entry, links
// never followed or entered (also when swapped in during the walk), and the wildcard matcher
// that the folder search and the shell share.

#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "qelPlatformFsItems.h"
#include "qelPlatformFsTree.h"
#include "qelTestTempDir.h"
#include "internal/qelPlatformWildcards.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::platform;

namespace
{
const char* kindName(fs::EntryKind kind)
{
    switch (kind)
    {
    case fs::EntryKind::File:
        return "file";
    case fs::EntryKind::Folder:
        return "folder";
    case fs::EntryKind::Link:
        return "link";
    default:
        return "other";
    }
}

// Every visit and leave as a line: "relative kind depth", "leave relative".
class Recorder : public fs::TreeVisitor
{
public:
    std::vector<std::string> lines;
    std::vector<fs::TreeEntry> entries;
    std::function<fs::TreeStep(const fs::TreeEntry&)> decide;
    std::vector<int> failures;

    fs::TreeStep visit(const fs::TreeEntry& entry) override
    {
        lines.push_back(entry.relative + " " + kindName(entry.kind) + (entry.linkToFolder ? ">folder" : "") + " " +
                        std::to_string(entry.depth));
        entries.push_back(entry);
        return decide ? decide(entry) : fs::TreeStep::Enter;
    }
    fs::TreeStep leave(const fs::TreeEntry& folder) override
    {
        lines.push_back("leave " + folder.relative);
        return fs::TreeStep::Skip;
    }
    fs::TreeStep failed(const fs::TreeEntry& folder, int error) override
    {
        lines.push_back("failed " + folder.relative);
        failures.push_back(error);
        return fs::TreeStep::Skip;
    }
};

class qelPlatformFsTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(mDir.path().empty());
        for (const char* folder : {"T", "T/b", "T/b/c", "T/a b", "out"})
        {
            ASSERT_EQ(0, mkdir(mDir.file(folder).c_str(), 0755)) << folder;
        }
        for (const char* file : {"T/a", "T/b/c/d.txt", "T/.hidden", "T/b/x\\y", "out/o.txt"})
        {
            ASSERT_TRUE(qeltest::writeFileBytes(mDir.file(file), "12345")) << file;
        }
        ASSERT_EQ(0, symlink(mDir.file("out").c_str(), mDir.file("T/b/toOut").c_str()));
        ASSERT_EQ(0, symlink(mDir.file("out/o.txt").c_str(), mDir.file("T/toFile").c_str()));
        ASSERT_EQ(0, symlink("none", mDir.file("T/dangling").c_str()));
    }

    std::string lib(const std::string& relative) const { return fs::toLibraryPath(mDir.file(relative)); }

    qeltest::TempDir mDir;
};

TEST_F(qelPlatformFsTree, WalkIsDepthFirstInByteOrderAndNeverEntersLinks)
{
    Recorder recorder;
    ASSERT_TRUE(fs::walkTree(lib("T").c_str(), 0, recorder));
    // "x\y" is left out; "a b" < "b" and its subtree comes at once; the link to a folder is
    // reported as one but not entered.
    const std::vector<std::string> expected = {
        ".hidden file 0",     "a file 0",   "a b folder 0",           "leave a b", "b folder 0",      "b\\c folder 1",
        "b\\c\\d.txt file 2", "leave b\\c", "b\\toOut link>folder 1", "leave b",   "dangling link 0", "toFile link 0",
    };
    EXPECT_EQ(expected, recorder.lines);
    for (const fs::TreeEntry& entry : recorder.entries)
    {
        SCOPED_TRACE(entry.relative);
        EXPECT_EQ(lib("T") + "\\" + entry.relative, entry.path);
    }
}

TEST_F(qelPlatformFsTree, DotsStepsAndStop)
{
    struct Case
    {
        const char* what;
        uint32 reads;
        std::function<fs::TreeStep(const fs::TreeEntry&)> decide;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"dots in every folder walked",
         fs::TREE_DOTS,
         [](const fs::TreeEntry& entry) { return entry.name == "b" ? fs::TreeStep::Skip : fs::TreeStep::Enter; },
         {". folder 0", ".. folder 0", ".hidden file 0", "a file 0", "a b folder 0", "a b\\. folder 1",
          "a b\\.. folder 1", "leave a b", "b folder 0", "dangling link 0", "toFile link 0"}},
        {"stop ends the walk at once, without leaving",
         0,
         [](const fs::TreeEntry& entry) { return entry.name == "c" ? fs::TreeStep::Stop : fs::TreeStep::Enter; },
         {".hidden file 0", "a file 0", "a b folder 0", "leave a b", "b folder 0", "b\\c folder 1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Recorder recorder;
        recorder.decide = c.decide;
        EXPECT_TRUE(fs::walkTree(lib("T").c_str(), c.reads, recorder));
        EXPECT_EQ(c.expected, recorder.lines);
    }
}

// The read-only bit, sizes and identities cost an lstat per entry and come only when asked for;
// hidden names and kinds always.
TEST_F(qelPlatformFsTree, StatusIsReadOnlyWhenAskedFor)
{
    ASSERT_EQ(0, chmod(mDir.file("T/a").c_str(), 0444));
    struct stat a;
    ASSERT_EQ(0, lstat(mDir.file("T/a").c_str(), &a));
    for (uint32 reads : {0u, fs::TREE_STATUS})
    {
        SCOPED_TRACE(reads);
        Recorder recorder;
        recorder.decide = [](const fs::TreeEntry&) { return fs::TreeStep::Skip; };
        ASSERT_TRUE(fs::walkTree(lib("T").c_str(), reads, recorder));
        ASSERT_EQ(6u, recorder.entries.size());
        const fs::TreeEntry& hidden = recorder.entries[0];
        const fs::TreeEntry& file = recorder.entries[1];
        const fs::TreeEntry& folder = recorder.entries[2];
        const fs::TreeEntry& link = recorder.entries[3].name == "b" ? recorder.entries[5] : recorder.entries[4];
        EXPECT_NE(0u, hidden.attributes & fs::ATTRIBUTE_HIDDEN);
        EXPECT_EQ(fs::ATTRIBUTE_DIRECTORY, folder.attributes);
        EXPECT_EQ(fs::ATTRIBUTE_REPARSE_POINT, link.attributes);
        EXPECT_EQ(0u, folder.size);
        if (reads == fs::TREE_STATUS)
        {
            EXPECT_EQ(fs::ATTRIBUTE_READONLY, file.attributes);
            EXPECT_EQ(5u, file.size);
            EXPECT_EQ(static_cast<uint64>(a.st_ino), file.inode);
            EXPECT_EQ(static_cast<uint64>(a.st_dev), file.device);
        }
        else
        {
            EXPECT_EQ(fs::ATTRIBUTE_NORMAL, file.attributes);
            EXPECT_EQ(0u, file.size);
        }
    }
}

TEST_F(qelPlatformFsTree, RootsThatAreNoFolder)
{
    for (const std::string& root : {lib("missing"), lib("T\\a"), std::string(""), std::string("Q:\\")})
    {
        SCOPED_TRACE(root);
        Recorder recorder;
        setLastError(0);
        EXPECT_FALSE(fs::walkTree(root.c_str(), 0, recorder));
        EXPECT_EQ(static_cast<uint32>(ENOENT), getLastError());
        EXPECT_TRUE(recorder.lines.empty());
    }
    // The root's own link is followed, as a search of that folder would.
    ASSERT_EQ(0, symlink(mDir.file("T/b").c_str(), mDir.file("toB").c_str()));
    Recorder recorder;
    recorder.decide = [](const fs::TreeEntry&) { return fs::TreeStep::Skip; };
    ASSERT_TRUE(fs::walkTree(lib("toB").c_str(), 0, recorder));
    EXPECT_EQ((std::vector<std::string>{"c folder 0", "toOut link>folder 0"}), recorder.lines);
}

// A folder replaced by a link between its listing and its entry is not walked into: the visitor
// hears of it, and nothing of what the link leads to is met.
TEST_F(qelPlatformFsTree, FolderSwappedForALinkIsReportedNotEntered)
{
    Recorder recorder;
    recorder.decide = [this](const fs::TreeEntry& entry) {
        if (entry.relative == "b")
        {
            EXPECT_EQ(0, std::rename(mDir.file("T/b").c_str(), mDir.file("T/b.kept").c_str()));
            EXPECT_EQ(0, symlink(mDir.file("out").c_str(), mDir.file("T/b").c_str()));
        }
        return fs::TreeStep::Enter;
    };
    ASSERT_TRUE(fs::walkTree(lib("T").c_str(), 0, recorder));
    const std::vector<std::string> expected = {".hidden file 0", "a file 0", "a b folder 0",    "leave a b",
                                               "b folder 0",     "failed b", "dangling link 0", "toFile link 0"};
    EXPECT_EQ(expected, recorder.lines);
    ASSERT_EQ(1u, recorder.failures.size());
    EXPECT_TRUE(recorder.failures[0] == ELOOP || recorder.failures[0] == ENOTDIR) << recorder.failures[0];
}

// The tree's folders are opened name by name without following links: a link swapped in on the
// way fails the call, and one in the entry's own place is taken as itself.
TEST_F(qelPlatformFsTree, TreeFoldersNeverGoThroughALink)
{
    fs::TreeFolders folders;
    ASSERT_TRUE(folders.open(lib("T").c_str()));
    EXPECT_TRUE(folders.exists("b\\c\\d.txt"));
    ASSERT_EQ(0, std::rename(mDir.file("T/b").c_str(), mDir.file("T/b.kept").c_str()));
    ASSERT_EQ(0, symlink(mDir.file("T/b.kept").c_str(), mDir.file("T/b").c_str()));
    // The folder last used stays open: the same folder is still reached.
    EXPECT_TRUE(folders.exists("b\\c\\d.txt"));
    // A folder newly named on the way goes by name, and the link stops it.
    EXPECT_TRUE(folders.exists("a"));
    EXPECT_FALSE(folders.exists("b\\toOut"));
    EXPECT_FALSE(folders.removeFile("b\\toOut"));
    EXPECT_TRUE(qeltest::writeFileBytes(mDir.file("out/o.txt"), "12345"));

    // A wipe's open never follows the entry's own link; a plain read may.
    setLastError(0);
    EXPECT_EQ(nullptr, folders.openFile("toFile", "r+b", false));
    EXPECT_EQ(static_cast<uint32>(ELOOP), getLastError());
    EXPECT_NE(nullptr, folders.openFile("toFile", "rb", true));
    EXPECT_FALSE(folders.makeFolder("b")); // a link to a folder is no folder to copy into
    EXPECT_TRUE(folders.makeFolder("a b"));
    EXPECT_TRUE(folders.removeFolder("b")); // the link goes, its folder stays
    EXPECT_TRUE(folders.exists("b.kept\\c\\d.txt"));
    EXPECT_FALSE(folders.removeFolder("a")); // no folder
    EXPECT_EQ(static_cast<uint32>(ENOTDIR), getLastError());
    for (const char* bad : {"", ".", "..", "a b\\..\\a"})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(folders.exists(bad));
    }
}

// A pipe in a tree is opened without waiting for a writer.
TEST_F(qelPlatformFsTree, PipeOpensWithoutBlocking)
{
    ASSERT_EQ(0, mkfifo(mDir.file("T/pipe").c_str(), 0644));
    fs::TreeFolders folders;
    ASSERT_TRUE(folders.open(lib("T").c_str()));
    EXPECT_NE(nullptr, folders.openFile("pipe", "rb", true));
    EXPECT_TRUE(folders.removeFile("pipe"));
}

TEST(qelPlatformWildcards, OneMatcherForSearchAndShell)
{
    const struct
    {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.*", "noDot", true},     {"*.*", ".", true},    {"*", "", true},          {"*.txt", "a.txt", true},
        {"*.txt", "a.txt2", false}, {"a?c", "abc", true},  {"a?c", "ac", false},     {"?", "", false},
        {"a*", "a*b", true},        {"*b*", "aaab", true}, {"a*b*c", "axbyc", true}, {"a*b*c", "axbyd", false},
        {"abc", "ABC", false},      {"**", "x", true},     {"*.t?t", "x.tot", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(c.matches, internal::matchesWildcard(c.pattern, c.name));
    }
}
} // namespace
