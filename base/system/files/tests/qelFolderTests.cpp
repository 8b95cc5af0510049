/*
 * Checks qelFolder's exists and getFiles against real folders made in a temporary directory with
 * POSIX calls; each path is built natively and handed to qelFolder in library form through
 * toLibraryPath. The fixture can build a chain of 200-character folders past PATH_MAX by working
 * relative to open descriptors, and TearDown removes that chain the same way through removeTree.
 * The cases cover folders, files, symbolic links, trailing backslashes and empty paths, the byte
 * order of a listing and its full replacement, a list left untouched on failure, and paths beyond
 * a fixed buffer and beyond the system limit.
 */
#include "qelFolder.h"
#include "qelListString.h"
#include "qelPlatformFs.h"
#include "qelTestTempDir.h"
#include "qelTestTexts.h"

#include <gtest/gtest.h>

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace QELLIB;

namespace
{
// Removes a tree by descriptors, so that paths longer than PATH_MAX go too.
void removeTree(int parent, const char* name)
{
    // O_NOFOLLOW makes a symbolic link fail here like a plain file, so the link itself is unlinked
    // below and its target is never entered.
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        unlinkat(parent, name, 0);
        return;
    }
    // On success the DIR takes over fd, so only the failure branch closes it by hand.
    DIR* dir = fdopendir(fd);
    if (dir == nullptr)
    {
        close(fd);
        return;
    }
    // Names are gathered before any removal so that readdir never walks a folder whose entries are
    // changing under it.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
    {
        const std::string entryName = entry->d_name;
        if (entryName != "." && entryName != "..")
        {
            names.push_back(entryName);
        }
    }
    for (const std::string& entryName : names)
    {
        // Each child is opened relative to this folder's descriptor, so no call ever needs the
        // full path.
        removeTree(dirfd(dir), entryName.c_str());
    }
    closedir(dir);
    // The folder is empty by now, and it is removed through its parent's descriptor for the same
    // reason.
    unlinkat(parent, name, AT_REMOVEDIR);
}

bool touchAt(int folder, const char* name)
{
    const int fd = openat(folder, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    // True only when both the create and the close succeed; the file is left empty.
    return fd >= 0 && close(fd) == 0;
}

class qelFolderTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Only the DEEP_NAME chain is removed here, through descriptors, since its full path can
        // exceed what path-based calls accept; a failed open skips the cleanup silently.
        const int root = open(mDir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root >= 0)
        {
            removeTree(root, DEEP_NAME.c_str());
            close(root);
        }
    }

    std::string native(const std::string& name) const { return mDir.file(name); }
    // The cases below append "\\" to these library paths and still expect the folder to be found.
    std::string lib(const std::string& name) const { return platform::fs::toLibraryPath(mDir.file(name)); }

    void makeFile(const std::string& name) { ASSERT_TRUE(qeltest::writeFileBytes(native(name), "x")) << name; }

    void makeFolder(const std::string& name) { ASSERT_EQ(0, mkdir(native(name).c_str(), 0700)) << name; }

    // A chain of folders named DEEP_NAME until the native path is longer than length; every
    // level holds outer.txt except the last, which holds inner.txt. Returns the last's native path.
    std::string makeDeepFolder(size_t length)
    {
        // Each pass adds "/" plus 200 characters, 201 bytes, so the loop stops at the first level
        // whose path is longer than length.
        std::string path = mDir.path();
        int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        while (fd >= 0 && path.size() <= length)
        {
            // The temporary root gets no outer.txt; only levels of the chain do.
            if (path != mDir.path())
            {
                EXPECT_TRUE(touchAt(fd, "outer.txt"));
            }
            // A failed mkdirat shows up as a failed openat, which ends the loop with fd below zero
            // and fails the check after it.
            mkdirat(fd, DEEP_NAME.c_str(), 0700);
            const int next = openat(fd, DEEP_NAME.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            // The parent is closed once the child is open, so only one descriptor is held at any
            // depth.
            close(fd);
            fd = next;
            path += "/" + DEEP_NAME;
        }
        EXPECT_GE(fd, 0);
        if (fd >= 0)
        {
            EXPECT_TRUE(touchAt(fd, "inner.txt"));
            close(fd);
        }
        return path;
    }

    // 200 characters keeps each name within the usual 255-byte limit on a single name.
    const std::string DEEP_NAME = std::string(200, 'd');
    qeltest::TempDir mDir;
};

TEST_F(qelFolderTest, ExistsOnlyForFolders)
{
    makeFolder("sub");
    makeFile("file.txt");
    // Links to a folder and to a file show that exists follows links and goes by the target's
    // kind.
    ASSERT_EQ(0, symlink(native("sub").c_str(), native("toSub").c_str()));
    ASSERT_EQ(0, symlink(native("file.txt").c_str(), native("toFile").c_str()));
    struct Case
    {
        std::string path;
        bool exists;
    };
    // A trailing backslash and "." still count as folders; a file, a link to a file, a missing
    // name and the empty string do not.
    const Case cases[] = {
        {lib("sub"), true},       {lib("sub") + "\\", true}, {lib("toSub"), true},   {".", true},
        {lib("file.txt"), false}, {lib("toFile"), false},    {lib("absent"), false}, {"", false},
    };
    for (const Case& c : cases)
    {
        qelFolder folder(c.path.c_str());
        EXPECT_EQ(c.exists, folder.exists()) << c.path;
    }
    // A default-constructed qelFolder names no folder.
    EXPECT_FALSE(qelFolder().exists());
}

TEST_F(qelFolderTest, GetFilesListsEveryEntryInByteOrder)
{
    makeFolder("box");
    // b.txt is made before a.txt, so a sorted result shows byte order rather than creation order.
    makeFile("box/b.txt");
    makeFile("box/a.txt");
    const std::vector<std::string> twoFiles = {".", "..", "a.txt", "b.txt"};
    for (const std::string& path : {lib("box"), lib("box") + "\\"})
    {
        qelListString list;
        // The stale entry must be gone after a successful call: getFiles replaces the list instead
        // of appending to it.
        list.add(qelString("stale"));
        EXPECT_TRUE(qelFolder(path.c_str()).getFiles(list)) << path;
        EXPECT_EQ(twoFiles, qeltest::textsOf(list)) << path;
    }

    // A subfolder is listed by its name alone; its own contents do not appear.
    makeFolder("box/sub");
    makeFile("box/sub/inside.txt");
    qelListString list;
    EXPECT_TRUE(qelFolder(lib("box").c_str()).getFiles(list));
    EXPECT_EQ((std::vector<std::string>{".", "..", "a.txt", "b.txt", "sub"}), qeltest::textsOf(list));

    makeFolder("empty");
    // The list still holds five names from the call above, and only "." and ".." remain
    // afterwards.
    EXPECT_TRUE(qelFolder(lib("empty").c_str()).getFiles(list));
    EXPECT_EQ((std::vector<std::string>{".", ".."}), qeltest::textsOf(list));
}

TEST_F(qelFolderTest, GetFilesOfNoFolderLeavesTheListAlone)
{
    makeFile("file.txt");
    // A missing path, a file and an empty path all fail without touching the list.
    for (const std::string& path : {lib("absent"), lib("file.txt"), std::string()})
    {
        qelListString list;
        list.add(qelString("keep"));
        EXPECT_FALSE(qelFolder(path.c_str()).getFiles(list)) << path;
        EXPECT_EQ(std::vector<std::string>{"keep"}, qeltest::textsOf(list)) << path;
    }
}

TEST_F(qelFolderTest, LongPathsListTheirOwnFolder)
{
    // Beyond the 2,048 bytes a fixed pattern buffer would hold, within PATH_MAX.
    const std::string longPath = makeDeepFolder(3000);
    const std::string longLibrary = platform::fs::toLibraryPath(longPath);
    ASSERT_GT(longLibrary.size(), 3000u);
    // The native path, with a little margin, stays under PATH_MAX, so only the length past a fixed
    // buffer is under test here.
    ASSERT_LT(longPath.size() + 10, static_cast<size_t>(PATH_MAX));
    qelListString list;
    EXPECT_TRUE(qelFolder(longLibrary.c_str()).getFiles(list));
    EXPECT_EQ((std::vector<std::string>{".", "..", "inner.txt"}), qeltest::textsOf(list));
}

TEST_F(qelFolderTest, PathsBeyondTheSystemLimitNeverListAnotherFolder)
{
    // The chain is built past PATH_MAX, so opening it by full path may fail on the platform.
    const std::string tooLong = platform::fs::toLibraryPath(makeDeepFolder(PATH_MAX + 100));
    qelListString list;
    list.add(qelString("keep"));
    qelFolder folder(tooLong.c_str());
    // Either outcome is accepted, but a success must list the deepest folder's own entries, and a
    // failure may leave the list only as it was or empty.
    if (folder.getFiles(list))
    {
        EXPECT_EQ((std::vector<std::string>{".", "..", "inner.txt"}), qeltest::textsOf(list));
    }
    else
    {
        const std::vector<std::string> entries = qeltest::textsOf(list);
        EXPECT_TRUE(entries == std::vector<std::string>{"keep"} || entries.empty());
    }
}
} // namespace
