/*
 * Tests platform::shell::fileOperation, which copies, moves, renames and deletes items named by
 * double-NUL path lists, and sends deletions to a freedesktop trash when FOF_ALLOWUNDO is set. The
 * fixture rebuilds a small tree under a temporary folder and installs a confirmation hook that
 * counts its calls and answers with mAnswer; the previous hook is put back in TearDown. run()
 * turns relative paths into library paths and lists, and each check compares snapshot() of the
 * folder with BASE_TREE plus or minus the lines a case expects. Tests that use wildcards or whole
 * trees run once per base folder from qeltest::listingBases().
 */
#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "qelPlatformShell.h"
#include "qelTestFileSystems.h"
#include "qelTestTempDir.h"
#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <regex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::platform::shell;

namespace
{
namespace stdfs = std::filesystem;

typedef std::vector<std::string> Lines;

// "a\0b\0\0": the double-NUL list of the given paths.
std::string pathList(const Lines& paths)
{
    std::string list;
    for (const std::string& path : paths)
    {
        list += path;
        list += '\0';
    }
    // The last NUL ends the list: {"a", "b"} gives "a\0b\0\0", and no paths at all give a single
    // "\0", an empty list.
    list += '\0';
    return list;
}

// A folder tree as sorted lines: "dir/", "file=content", "link->target".
Lines snapshot(const std::string& root)
{
    Lines lines;
    std::error_code error;
    // Errors end the walk instead of throwing, so a missing root gives an empty snapshot.
    for (stdfs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
    {
        std::string relative = it->path().lexically_relative(root).string();
        // symlink_status reads the link itself; the iterator does not enter linked folders, so a
        // link to a folder is one "->" line and its target is not listed.
        stdfs::file_status status = it->symlink_status();
        if (stdfs::is_symlink(status))
        {
            lines.push_back(relative + "->" + stdfs::read_symlink(it->path()).string());
        }
        else if (stdfs::is_directory(status))
        {
            lines.push_back(relative + "/");
        }
        else
        {
            std::string bytes;
            // The read's result is not checked: an unreadable file shows with whatever was read,
            // usually empty content.
            qeltest::readFileBytes(it->path().string(), bytes);
            lines.push_back(relative + "=" + bytes);
        }
    }
    // Sorted so the comparison does not depend on the order the directory returns entries in.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The base tree with some lines taken away ("-line") and some added ("+line").
Lines applyChanges(Lines lines, const Lines& changes)
{
    for (const std::string& change : changes)
    {
        // The first character is the sign and must be present; anything but '-' adds the rest of
        // the line.
        std::string line = change.substr(1);
        if (change[0] == '-')
        {
            auto found = std::find(lines.begin(), lines.end(), line);
            // A removal of a line that is not there fails the test but the remaining changes are
            // still applied.
            EXPECT_NE(lines.end(), found) << "not in the base tree: " << line;
            if (found != lines.end())
            {
                lines.erase(found);
            }
        }
        else
        {
            lines.push_back(line);
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

mode_t modeOf(const std::string& path)
{
    struct stat info;
    EXPECT_EQ(0, lstat(path.c_str(), &info)) << path;
    // Keeps the permission, setuid, setgid and sticky bits and drops the file type; lstat reports
    // a link's own mode.
    return info.st_mode & 07777;
}

bool exists(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a dangling link counts as existing.
    return lstat(path.c_str(), &info) == 0;
}

// Sets or clears an environment variable for one test and restores it afterwards.
class EnvironmentGuard
{
public:
    // Records whether the variable was set and its value, so the destructor can put back exactly
    // that state.
    explicit EnvironmentGuard(const char* name) : mName(name)
    {
        const char* value = std::getenv(name);
        mHad = value != nullptr;
        // mHad tells an unset variable from one set to the empty string; only the first is unset
        // again on restore.
        mValue = mHad ? value : "";
    }
    ~EnvironmentGuard()
    {
        if (mHad)
        {
            ::setenv(mName.c_str(), mValue.c_str(), 1);
        }
        else
        {
            ::unsetenv(mName.c_str());
        }
    }
    void set(const std::string& value) { ::setenv(mName.c_str(), value.c_str(), 1); }
    void clear() { ::unsetenv(mName.c_str()); }

private:
    std::string mName;
    bool mHad;
    std::string mValue;
};

// A temporary folder in /dev/shm, usually another file system than the temp folder.
class ShmDir
{
public:
    ShmDir()
    {
        std::string pattern = "/dev/shm/qeltest.XXXXXX";
        // mkdtemp fills in the Xs in place; on failure mPath stays empty, which the tests assert
        // before using it.
        if (mkdtemp(&pattern[0]) != nullptr)
        {
            mPath = pattern;
        }
    }
    ~ShmDir()
    {
        std::error_code error;
        if (!mPath.empty())
        {
            // The error_code overload keeps the destructor from throwing when removal fails.
            stdfs::remove_all(mPath, error);
        }
    }
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

bool sameDevice(const std::string& a, const std::string& b)
{
    struct stat first;
    struct stat second;
    // Equal st_dev means both paths are on one file system; if either stat fails the result is
    // false.
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

// The sorted snapshot of what buildTree makes; "out/" sorts first, which
// ReplacesAndMergesWithoutConfirmation relies on when it skips the first line.
const Lines BASE_TREE = {"out/",     "src/",           "src/a.txt=A",           "src/b.txt=B",    "src/c.log=C",
                         "src/dir/", "src/dir/inner/", "src/dir/inner/y.txt=Y", "src/dir/x.txt=X"};

// A request on paths relative to the test's folder ("" in a target list: no target list at all).
struct Request
{
    // One of FO_COPY, FO_MOVE, FO_RENAME, FO_DELETE, or any other number to test refusals.
    uint32 function;
    Lines from;
    // An empty vector makes run pass a null target pointer instead of an empty list.
    Lines to;
    uint16 flags;
};

// Every test gets the base tree in a fresh folder and a recording confirmation hook.
class qelPlatformShell : public ::testing::Test
{
protected:
    qelPlatformShell() = default;
    // Lets the listing suite put the temporary folder under a given base.
    explicit qelPlatformShell(const std::string& base) : mDir(base) {}

    void SetUp() override
    {
        // An empty path means no folder could be made; stopping here keeps buildTree from writing
        // elsewhere.
        ASSERT_FALSE(mDir.path().empty());
        buildTree();
        // setConfirmationHook returns the hook it replaces, kept for TearDown; this hook counts
        // the questions, records the function asked about and answers with mAnswer so a test can
        // decline.
        mPrevious = setConfirmationHook([this](const FileOperation& operation) {
            ++mAsked;
            mAskedFunction = operation.function;
            return mAnswer;
        });
    }

    // The base tree, made afresh (whatever a previous case left is removed first).
    void buildTree()
    {
        std::error_code error;
        for (const char* top : {"out", "src"})
        {
            // Only out and src are removed; other folders a test made beside them, such as
            // "outside", survive a rebuild.
            stdfs::remove_all(mDir.file(top), error);
        }
        for (const char* folder : {"out", "src", "src/dir", "src/dir/inner"})
        {
            // mkdir fails on an existing folder, so a rebuild also checks that the removal above
            // worked.
            ASSERT_EQ(0, mkdir(mDir.file(folder).c_str(), 0755));
        }
        for (const char* file : {"a.txt=A", "b.txt=B", "c.log=C", "dir/x.txt=X", "dir/inner/y.txt=Y"})
        {
            std::string line = file;
            size_t equals = line.find('=');
            // Each entry is split at its first '=' into a name under src and its content.
            ASSERT_TRUE(qeltest::writeFileBytes(mDir.file("src/" + line.substr(0, equals)), line.substr(equals + 1)));
        }
    }

    // Restores the hook found in SetUp so this fixture's hook, which captures this, does not
    // outlive the test.
    void TearDown() override { setConfirmationHook(mPrevious); }

    std::string lib(const std::string& relative) const
    {
        std::string path = mDir.path() + "/" + relative;
        return platform::fs::toLibraryPath(path);
    }

    Lines libs(const Lines& relatives) const
    {
        Lines paths;
        for (const std::string& relative : relatives)
        {
            paths.push_back(lib(relative));
        }
        return paths;
    }

    int run(const Request& request)
    {
        // The list strings must stay alive for the call, since mOperation holds only pointers into
        // them.
        std::string from = pathList(libs(request.from));
        std::string to = pathList(libs(request.to));
        // A fresh operation so anyOperationsAborted from an earlier run cannot carry over.
        mOperation = FileOperation();
        mOperation.function = request.function;
        mOperation.from = from.c_str();
        mOperation.to = request.to.empty() ? nullptr : to.c_str();
        mOperation.flags = request.flags;
        int result = fileOperation(mOperation);
        // The pointers are cleared because from and to die on return; tests read only
        // anyOperationsAborted afterwards.
        mOperation.from = nullptr;
        mOperation.to = nullptr;
        return result;
    }

    Lines tree() const { return snapshot(mDir.path()); }

    qeltest::TempDir mDir;
    FileOperation mOperation;
    int mAsked = 0;
    // Holds the function of the last operation the hook was asked about.
    uint32 mAskedFunction = 0;
    // The hook's answer: false makes a request that needs a question end with ECANCELED.
    bool mAnswer = true;
    ConfirmationHook mPrevious;
};

// Requests that list folders (wildcards, whole trees) run on each of qeltest::listingBases().
class qelPlatformShellListing : public ::testing::WithParamInterface<std::string>, public qelPlatformShell
{
protected:
    qelPlatformShellListing() : qelPlatformShell(GetParam()) {}

    void SetUp() override
    {
        // Skips only when a base was named but no folder could be made in it; with an empty
        // parameter the base SetUp's assert reports the failure.
        if (mDir.path().empty() && !GetParam().empty())
        {
            GTEST_SKIP() << "no folder can be made in " << GetParam();
        }
        qelPlatformShell::SetUp();
    }
};
} // namespace

// qeltest::baseLabel names each instance after its base.
INSTANTIATE_TEST_SUITE_P(FileSystems, qelPlatformShellListing, ::testing::ValuesIn(qeltest::listingBases()),
                         qeltest::baseLabel);

// ---------------------------------------------------------------------------------------------
// Main paths

TEST_P(qelPlatformShellListing, CopyMoveRenameDelete)
{
    struct Case
    {
        const char* name;
        Request request;
        Lines changes; // against the base tree
    };
    // Every case passes FOF_NOCONFIRMATION, so none of them may reach the hook.
    const uint16 yes = FOF_NOCONFIRMATION;
    const Lines dirCopy = {"+out/dir/", "+out/dir/x.txt=X", "+out/dir/inner/", "+out/dir/inner/y.txt=Y"};
    const Lines dirGone = {"-src/dir/", "-src/dir/x.txt=X", "-src/dir/inner/", "-src/dir/inner/y.txt=Y"};
    // Concatenates change lists, e.g. a folder move is the removals under src joined with the
    // additions under out.
    auto join = [](Lines a, const Lines& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Some cases pin down matching: "*.*" also matches the dot-less "dir", "?" stands for one
    // character, a missing target folder is created with every level above it, FOF_MULTIDESTFILES
    // pairs each source with the target at the same position, and an item named twice is deleted
    // once without error.
    const Case cases[] = {
        {"copy file into folder", {FO_COPY, {"src/a.txt"}, {"out"}, yes}, {"+out/a.txt=A"}},
        {"copy file into folder named with a trailing separator",
         {FO_COPY, {"src/a.txt"}, {"out\\"}, yes},
         {"+out/a.txt=A"}},
        {"copy file to new name", {FO_COPY, {"src/a.txt"}, {"out/new.txt"}, yes}, {"+out/new.txt=A"}},
        {"copy folder into folder", {FO_COPY, {"src/dir"}, {"out"}, yes}, dirCopy},
        {"copy folder to new name",
         {FO_COPY, {"src/dir"}, {"out/copy"}, yes},
         {"+out/copy/", "+out/copy/x.txt=X", "+out/copy/inner/", "+out/copy/inner/y.txt=Y"}},
        {"copy *.txt", {FO_COPY, {"src/*.txt"}, {"out"}, yes}, {"+out/a.txt=A", "+out/b.txt=B"}},
        {"copy ?.log", {FO_COPY, {"src/?.log"}, {"out"}, yes}, {"+out/c.log=C"}},
        {"copy *.* into a missing folder",
         {FO_COPY, {"src/*.*"}, {"out/all"}, yes},
         {"+out/all/", "+out/all/a.txt=A", "+out/all/b.txt=B", "+out/all/c.log=C", "+out/all/dir/",
          "+out/all/dir/x.txt=X", "+out/all/dir/inner/", "+out/all/dir/inner/y.txt=Y"}},
        {"copy several into missing folders",
         {FO_COPY, {"src/a.txt", "src/c.log"}, {"out/new/deeper"}, yes},
         {"+out/new/", "+out/new/deeper/", "+out/new/deeper/a.txt=A", "+out/new/deeper/c.log=C"}},
        {"copy to several targets",
         {FO_COPY, {"src/a.txt", "src/b.txt"}, {"out/one.txt", "src/two.txt"}, yes | FOF_MULTIDESTFILES},
         {"+out/one.txt=A", "+src/two.txt=B"}},
        {"move file into folder", {FO_MOVE, {"src/a.txt"}, {"out"}, yes}, {"-src/a.txt=A", "+out/a.txt=A"}},
        {"move folder into folder", {FO_MOVE, {"src/dir"}, {"out"}, yes}, join(dirGone, dirCopy)},
        {"move folder to new name",
         {FO_MOVE, {"src/dir"}, {"out/moved"}, yes},
         join(dirGone, {"+out/moved/", "+out/moved/x.txt=X", "+out/moved/inner/", "+out/moved/inner/y.txt=Y"})},
        {"move *.txt",
         {FO_MOVE, {"src/*.txt"}, {"out"}, yes},
         {"-src/a.txt=A", "-src/b.txt=B", "+out/a.txt=A", "+out/b.txt=B"}},
        {"rename file", {FO_RENAME, {"src/a.txt"}, {"src/renamed.txt"}, yes}, {"-src/a.txt=A", "+src/renamed.txt=A"}},
        {"rename folder to a full path elsewhere",
         {FO_RENAME, {"src/dir"}, {"out/dir2"}, yes},
         join(dirGone, {"+out/dir2/", "+out/dir2/x.txt=X", "+out/dir2/inner/", "+out/dir2/inner/y.txt=Y"})},
        {"rename several (move to several targets)",
         {FO_MOVE, {"src/a.txt", "src/b.txt"}, {"src/1.txt", "out/2.txt"}, yes | FOF_MULTIDESTFILES},
         {"-src/a.txt=A", "-src/b.txt=B", "+src/1.txt=A", "+out/2.txt=B"}},
        {"rename several with FO_RENAME",
         {FO_RENAME, {"src/a.txt", "src/b.txt"}, {"src/1.txt", "src/2.txt"}, yes | FOF_MULTIDESTFILES},
         {"-src/a.txt=A", "-src/b.txt=B", "+src/1.txt=A", "+src/2.txt=B"}},
        {"delete file", {FO_DELETE, {"src/a.txt"}, {}, yes}, {"-src/a.txt=A"}},
        {"delete folder tree", {FO_DELETE, {"src/dir"}, {}, yes}, dirGone},
        {"delete *.txt", {FO_DELETE, {"src/*.txt"}, {}, yes}, {"-src/a.txt=A", "-src/b.txt=B"}},
        {"delete the same item twice",
         {FO_DELETE, {"src/a.txt", "src/*.txt"}, {}, yes},
         {"-src/a.txt=A", "-src/b.txt=B"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        buildTree();
        // Asserted so a failed rebuild stops the loop instead of blaming the next case.
        ASSERT_EQ(BASE_TREE, tree());
        EXPECT_EQ(0, run(c.request));
        EXPECT_FALSE(mOperation.anyOperationsAborted);
        EXPECT_EQ(applyChanges(BASE_TREE, c.changes), tree());
        EXPECT_EQ(0, mAsked);
    }
}

TEST_F(qelPlatformShell, ReplacesAndMergesWithoutConfirmation)
{
    // out already holds a file of the same name, and a folder "dir" with one clash, one file of its
    // own and the inner folder.
    ASSERT_TRUE(qeltest::writeFileBytes(mDir.file("out/a.txt"), "old"));
    ASSERT_EQ(0, mkdir(mDir.file("out/dir").c_str(), 0755));
    ASSERT_EQ(0, mkdir(mDir.file("out/dir/inner").c_str(), 0755));
    ASSERT_TRUE(qeltest::writeFileBytes(mDir.file("out/dir/x.txt"), "old"));
    ASSERT_TRUE(qeltest::writeFileBytes(mDir.file("out/dir/keep.txt"), "K"));
    const Lines merged = {"out/",           "out/a.txt=A",           "out/dir/",
                          "out/dir/inner/", "out/dir/inner/y.txt=Y", "out/dir/keep.txt=K",
                          "out/dir/x.txt=X"};

    EXPECT_EQ(0, run({FO_COPY, {"src/a.txt", "src/dir"}, {"out"}, FOF_NOCONFIRMATION}));
    Lines expected = merged;
    // Skips "out/", which merged already holds, and adds the untouched src lines.
    expected.insert(expected.end(), BASE_TREE.begin() + 1, BASE_TREE.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, tree());

    // The copy left src in place and replaced the "old" files; writing them again makes the move
    // replace them too.
    ASSERT_TRUE(qeltest::writeFileBytes(mDir.file("out/a.txt"), "old"));
    ASSERT_TRUE(qeltest::writeFileBytes(mDir.file("out/dir/x.txt"), "old"));
    EXPECT_EQ(0, run({FO_MOVE, {"src/a.txt", "src/dir"}, {"out"}, FOF_NOCONFIRMATION}));
    expected = merged;
    // After the move src keeps only the items that were not moved.
    expected.insert(expected.end(), {"src/", "src/b.txt=B", "src/c.log=C"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, tree());
    EXPECT_EQ(0, mAsked);
}

TEST_F(qelPlatformShell, CopyKeepsModeBitsAndLinks)
{
    // chmod sets bits that creation under a umask would drop, so keeping them shows the copy takes
    // the source's mode.
    ASSERT_EQ(0, chmod(mDir.file("src/a.txt").c_str(), 0777)); // more than the usual umask lets through
    ASSERT_EQ(0, chmod(mDir.file("src/dir/x.txt").c_str(), 0604));
    ASSERT_EQ(0, chmod(mDir.file("src/dir").c_str(), 0705));
    ASSERT_EQ(0, symlink("../a.txt", mDir.file("src/dir/relative").c_str()));
    ASSERT_EQ(0, symlink("/nonexistent/target", mDir.file("src/dir/dangling").c_str()));

    // No flags and no clash: nothing is replaced, so no question is asked.
    EXPECT_EQ(0, run({FO_COPY, {"src/a.txt", "src/dir"}, {"out"}, 0}));
    EXPECT_EQ(0777u, modeOf(mDir.file("out/a.txt")));
    EXPECT_EQ(0604u, modeOf(mDir.file("out/dir/x.txt")));
    EXPECT_EQ(0705u, modeOf(mDir.file("out/dir")));
    const Lines expected = {
        "dir/",       "dir/dangling->/nonexistent/target", "dir/inner/", "dir/inner/y.txt=Y", "dir/relative->../a.txt",
        "dir/x.txt=X"};
    Lines copied = snapshot(mDir.file("out"));
    // a.txt is dropped so the comparison covers only the folder; both links keep their text, the
    // dangling one too.
    copied.erase(std::remove(copied.begin(), copied.end(), "a.txt=A"), copied.end());
    EXPECT_EQ(expected, copied);
}

// ---------------------------------------------------------------------------------------------
// Refusals: nothing changes, nobody is asked

TEST_F(qelPlatformShell, RefusedRequestsChangeNothing)
{
    struct Case
    {
        const char* name;
        Request request;
        int error;
    };
    const uint16 multi = FOF_MULTIDESTFILES;
    // Every case leaves the tree as it was and asks nothing, even where the first source is fine,
    // so the whole request is checked before any change; wildcards are allowed only in the last
    // part of a source.
    const Case cases[] = {
        {"empty source list", {FO_COPY, {}, {"out"}, 0}, EINVAL},
        {"empty source list, delete", {FO_DELETE, {}, {}, 0}, EINVAL},
        {"unknown function 0", {0, {"src/a.txt"}, {"out"}, 0}, EINVAL},
        {"unknown function 5", {5, {"src/a.txt"}, {"out"}, 0}, EINVAL},
        {"copy without target", {FO_COPY, {"src/a.txt"}, {}, 0}, EINVAL},
        {"copy to two targets", {FO_COPY, {"src/a.txt"}, {"out", "src"}, 0}, EINVAL},
        {"several targets, count differs", {FO_COPY, {"src/a.txt", "src/b.txt"}, {"out/1"}, multi}, EINVAL},
        {"rename of two without several targets",
         {FO_RENAME, {"src/a.txt", "src/b.txt"}, {"out/1", "out/2"}, 0},
         EINVAL},
        {"rename with a wildcard", {FO_RENAME, {"src/*.txt"}, {"out/x"}, 0}, EINVAL},
        {"copy, second source missing", {FO_COPY, {"src/a.txt", "src/missing.txt"}, {"out"}, 0}, ENOENT},
        {"move, second source missing", {FO_MOVE, {"src/a.txt", "src/missing.txt"}, {"out"}, 0}, ENOENT},
        {"delete, second source missing", {FO_DELETE, {"src/a.txt", "src/missing.txt"}, {}, 0}, ENOENT},
        {"source in a missing folder", {FO_DELETE, {"src/a.txt", "nowhere/a.txt"}, {}, 0}, ENOENT},
        {"source below a file", {FO_DELETE, {"src/a.txt/x"}, {}, 0}, ENOENT},
        {"pattern matching nothing", {FO_MOVE, {"src/a.txt", "src/*.none"}, {"out"}, 0}, ENOENT},
        {"wildcard in a folder name", {FO_DELETE, {"src/d*/x.txt"}, {}, 0}, EINVAL},
        {"wildcard in a target", {FO_COPY, {"src/a.txt"}, {"out/*.txt"}, 0}, EINVAL},
        {"source names a parent", {FO_DELETE, {"src/dir/.."}, {}, 0}, EINVAL},
        {"new name in a missing folder", {FO_COPY, {"src/a.txt"}, {"nowhere/x.txt"}, 0}, ENOENT},
        {"several sources into a file", {FO_COPY, {"src/a.txt", "src/b.txt"}, {"src/c.log"}, 0}, ENOTDIR},
        {"copy onto itself", {FO_COPY, {"src/a.txt"}, {"src/a.txt"}, 0}, EINVAL},
        {"copy into its own folder", {FO_COPY, {"src/a.txt"}, {"src"}, 0}, EINVAL},
        {"move onto itself, other spelling", {FO_MOVE, {"src/a.txt"}, {"src/dir/../a.txt"}, 0}, EINVAL},
        {"rename folder onto itself", {FO_RENAME, {"src/dir"}, {"src/dir"}, 0}, EINVAL},
        {"copy folder into itself", {FO_COPY, {"src/dir"}, {"src/dir"}, 0}, EINVAL},
        {"copy folder into its subtree", {FO_COPY, {"src/dir"}, {"src/dir/inner"}, 0}, EINVAL},
        {"move folder to a new name in itself", {FO_MOVE, {"src/dir"}, {"src/dir/new"}, 0}, EINVAL},
        {"rename folder deep into itself", {FO_RENAME, {"src/dir"}, {"src/dir/inner/deeper"}, 0}, EINVAL},
        {"copy *.* into a missing folder inside a match", {FO_COPY, {"src/*.*"}, {"src/dir/new/more"}, 0}, EINVAL},
        {"rename folder onto the folder holding it",
         {FO_RENAME, {"src/dir/inner"}, {"src/dir"}, FOF_NOCONFIRMATION},
         EINVAL},
        {"two items onto one name", {FO_COPY, {"src/a.txt", "src/dir/../a.txt"}, {"out"}, 0}, EINVAL},
        {"file onto a folder", {FO_COPY, {"src/a.txt"}, {"src/dir"}, FOF_NOCONFIRMATION | multi}, EEXIST},
        {"folder onto a file", {FO_RENAME, {"src/dir"}, {"src/a.txt"}, FOF_NOCONFIRMATION}, EEXIST},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mAsked = 0;
        EXPECT_EQ(c.error, run(c.request));
        // The error returned is also the one getLastError reports.
        EXPECT_EQ(static_cast<uint32>(c.error), platform::getLastError());
        EXPECT_FALSE(mOperation.anyOperationsAborted);
        EXPECT_EQ(BASE_TREE, tree());
        EXPECT_EQ(0, mAsked);
    }

    // With only the function set and no source list given, the request is refused.
    FileOperation noList;
    noList.function = FO_DELETE;
    EXPECT_EQ(EINVAL, fileOperation(noList));
}

TEST_F(qelPlatformShell, ClashesDeepInAMergeAreFoundBeforeAnyChange)
{
    // out/dir/x.txt would be replaced, but out/dir/inner is a file where the source has a folder.
    ASSERT_EQ(0, mkdir(mDir.file("out/dir").c_str(), 0755));
    ASSERT_TRUE(qeltest::writeFileBytes(mDir.file("out/dir/x.txt"), "old"));
    ASSERT_TRUE(qeltest::writeFileBytes(mDir.file("out/dir/inner"), "file"));
    // and a hard link of src/a.txt is out/same.txt: copying onto it is a copy onto itself.
    ASSERT_EQ(0, link(mDir.file("src/a.txt").c_str(), mDir.file("out/same.txt").c_str()));
    const Lines before = tree();
    struct Case
    {
        Request request;
        int error;
    };
    const Case cases[] = {
        {{FO_COPY, {"src/dir"}, {"out"}, FOF_NOCONFIRMATION}, EEXIST},
        {{FO_MOVE, {"src/a.txt", "src/dir"}, {"out"}, FOF_NOCONFIRMATION}, EEXIST},
        {{FO_COPY, {"src/a.txt"}, {"out/same.txt"}, FOF_NOCONFIRMATION}, EINVAL},
        {{FO_MOVE, {"src/a.txt"}, {"out/same.txt"}, FOF_NOCONFIRMATION}, EINVAL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request.function);
        EXPECT_EQ(c.error, run(c.request));
        EXPECT_EQ(before, tree());
    }
}

// ---------------------------------------------------------------------------------------------
// Confirmation

TEST_F(qelPlatformShell, AsksOnceBeforeDeletingOrReplacing)
{
    ASSERT_TRUE(qeltest::writeFileBytes(mDir.file("out/a.txt"), "old"));
    ASSERT_TRUE(qeltest::writeFileBytes(mDir.file("out/b.txt"), "old"));
    ASSERT_EQ(0, mkdir(mDir.file("out/dir").c_str(), 0755));
    // Each request deletes or replaces something, so each one needs a question.
    const Request asking[] = {
        {FO_DELETE, {"src/a.txt"}, {}, 0},
        {FO_COPY, {"src/a.txt"}, {"out"}, 0},
        {FO_COPY, {"src/*.txt"}, {"out"}, FOF_NOERRORUI},  // two replacements, one question
        {FO_MOVE, {"src/dir"}, {"out"}, 0},                // merge into a present folder
        {FO_MOVE, {"src/c.log", "src/a.txt"}, {"out"}, 0}, // the second one replaces
        {FO_RENAME, {"src/a.txt"}, {"src/b.txt"}, 0},
        {FO_MOVE, {"src/c.log", "src/a.txt"}, {"src/x.log", "out/b.txt"}, FOF_MULTIDESTFILES},
    };
    const Lines before = tree();
    for (const Request& request : asking)
    {
        SCOPED_TRACE(request.function);
        // Declined, and with no hook at all: aborted, nothing changed.
        mAsked = 0;
        mAnswer = false;
        EXPECT_EQ(ECANCELED, run(request));
        EXPECT_TRUE(mOperation.anyOperationsAborted);
        // One question per request, even where two files would be replaced.
        EXPECT_EQ(1, mAsked);
        EXPECT_EQ(request.function, mAskedFunction);
        EXPECT_EQ(before, tree());

        // An empty hook counts as declined; mAsked stays at 1 since the fixture's hook is not
        // installed.
        ConfirmationHook mine = setConfirmationHook(ConfirmationHook());
        EXPECT_EQ(ECANCELED, run(request));
        EXPECT_TRUE(mOperation.anyOperationsAborted);
        EXPECT_EQ(before, tree());
        // Puts the fixture's hook back for the next request and for TearDown.
        setConfirmationHook(mine);
        EXPECT_EQ(1, mAsked);
    }

    // Accepted: asked once, then done.
    mAnswer = true;
    mAsked = 0;
    // Accepted: a.txt and b.txt replace the "old" files, and out/dir, which no source names,
    // stays.
    EXPECT_EQ(0, run({FO_COPY, {"src/*.txt"}, {"out"}, 0}));
    EXPECT_FALSE(mOperation.anyOperationsAborted);
    EXPECT_EQ(1, mAsked);
    Lines copied = snapshot(mDir.file("out"));
    EXPECT_EQ((Lines{"a.txt=A", "b.txt=B", "dir/"}), copied);
    mAsked = 0;
    // Deleting the whole out folder is one question too.
    EXPECT_EQ(0, run({FO_DELETE, {"out"}, {}, 0}));
    EXPECT_EQ(1, mAsked);
    EXPECT_FALSE(exists(mDir.file("out")));
}

TEST_F(qelPlatformShell, NoQuestionWithoutDeletingOrReplacing)
{
    // Declining would cancel any request that asks, so success of all three shows none asked.
    mAnswer = false;
    const Request requests[] = {
        {FO_COPY, {"src/a.txt", "src/dir"}, {"out"}, 0},
        {FO_MOVE, {"src/b.txt"}, {"out/b2.txt"}, 0},
        {FO_RENAME, {"src/c.log"}, {"src/c2.log"}, 0},
    };
    for (const Request& request : requests)
    {
        EXPECT_EQ(0, run(request));
    }
    EXPECT_EQ(0, mAsked);
}

TEST_F(qelPlatformShell, HookRunsWithoutTheLockHeld)
{
    // A hook that installs another hook would deadlock if it were called under the hook's lock.
    std::promise<int> done;
    // The call runs on its own thread so a hang can be caught by the timeout below.
    std::thread worker([&] {
        setConfirmationHook([](const FileOperation&) {
            // Replacing and restoring a hook from inside the hook is what would block if the call
            // held the hook's lock.
            ConfirmationHook self = setConfirmationHook([](const FileOperation&) { return false; });
            setConfirmationHook(self);
            return true;
        });
        FileOperation operation;
        std::string from = pathList({platform::fs::toLibraryPath(mDir.file("src/a.txt"))});
        operation.function = FO_DELETE;
        operation.from = from.c_str();
        done.set_value(fileOperation(operation));
    });
    std::future<int> result = done.get_future();
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
    {
        // Detached because joining a hung thread would block the test run forever.
        worker.detach();
        FAIL() << "the hook's call hung";
    }
    worker.join();
    EXPECT_EQ(0, result.get());
    EXPECT_FALSE(exists(mDir.file("src/a.txt")));
}

// ---------------------------------------------------------------------------------------------
// Links

TEST_F(qelPlatformShell, LinksAreNeverFollowed)
{
    qeltest::TempDir outside;
    ASSERT_TRUE(qeltest::writeFileBytes(outside.file("keep.txt"), "K"));
    ASSERT_EQ(0, mkdir(outside.file("folder").c_str(), 0755));
    ASSERT_TRUE(qeltest::writeFileBytes(outside.file("folder/inside.txt"), "I"));
    // Taken before the links are made, to prove at the end that nothing outside was changed.
    const Lines outsideTree = snapshot(outside.path());
    ASSERT_EQ(0, symlink(outside.file("folder").c_str(), mDir.file("src/dir/to-folder").c_str()));
    ASSERT_EQ(0, symlink(outside.file("keep.txt").c_str(), mDir.file("src/dir/to-file").c_str()));
    ASSERT_EQ(0, symlink(outside.file("folder").c_str(), mDir.file("src/top-link").c_str()));
    // out/a.txt is a link to a file outside the test folder.
    ASSERT_EQ(0, symlink(outside.file("keep.txt").c_str(), mDir.file("out/a.txt").c_str()));

    // A file copied onto a link replaces the link, not the linked file.
    EXPECT_EQ(0, run({FO_COPY, {"src/a.txt"}, {"out"}, FOF_NOCONFIRMATION}));
    // Only a.txt=A remains: the link itself was replaced, and keep.txt is checked unchanged at the
    // end.
    EXPECT_EQ((Lines{"a.txt=A"}), snapshot(mDir.file("out")));
    // Copies and moves take links as links.
    EXPECT_EQ(0, run({FO_COPY, {"src/top-link"}, {"out"}, 0}));
    // Copies and moves keep the link's absolute target text.
    EXPECT_EQ(outside.file("folder"), stdfs::read_symlink(mDir.file("out/top-link")).string());
    EXPECT_EQ(0, run({FO_MOVE, {"out/top-link"}, {"out/moved-link"}, 0}));
    EXPECT_EQ(outside.file("folder"), stdfs::read_symlink(mDir.file("out/moved-link")).string());
    // Deleting a tree with links in it, a link to a folder, and links through a wildcard.
    EXPECT_EQ(0, run({FO_DELETE, {"src/dir", "src/top-link", "out/*-link"}, {}, FOF_NOCONFIRMATION}));
    // Deleting removed the links, while the snapshot below shows their targets are intact.
    EXPECT_FALSE(exists(mDir.file("src/dir")));
    EXPECT_FALSE(exists(mDir.file("src/top-link")));
    EXPECT_FALSE(exists(mDir.file("out/moved-link")));
    EXPECT_EQ(outsideTree, snapshot(outside.path()));
}

// ---------------------------------------------------------------------------------------------
// Moves between file systems

// A thread puts links in the places of a folder and of a file of the tree and takes them away
// again while a copy and a delete go through it: nothing the links lead to is copied, entered or
// removed. The outside folder holds files of the same names as the swapped folder.
TEST_F(qelPlatformShell, LinksSwappedInDuringACopyAndADeleteAreNeverFollowed)
{
    constexpr int ROUNDS = 20;
    constexpr int FILES = 20;
    ASSERT_EQ(0, mkdir(mDir.file("outside").c_str(), 0755));
    for (int i = 0; i < FILES; ++i)
    {
        // outside/f0 to f19 share names with the files written into src/dir/inner, so following
        // the folder link would hit them.
        ASSERT_TRUE(qeltest::writeFileBytes(mDir.file("outside/f" + std::to_string(i)), "outside"));
    }
    const Lines outside = snapshot(mDir.file("outside"));
    for (int round = 0; round < ROUNDS; ++round)
    {
        SCOPED_TRACE(round);
        buildTree();
        for (int i = 0; i < FILES; ++i)
        {
            ASSERT_TRUE(qeltest::writeFileBytes(mDir.file("src/dir/inner/f" + std::to_string(i)), "inside"));
        }
        std::atomic<bool> stop{false};
        {
            // Each loop swaps the real folder and file aside, puts links in their places, removes
            // the links and puts the originals back.
            qeltest::Worker swapper([&] {
                const std::string folder = mDir.file("src/dir/inner");
                const std::string file = mDir.file("src/dir/x.txt");
                while (!stop)
                {
                    // Failures are part of the race: the tree may be half gone.
                    std::rename(folder.c_str(), (folder + ".kept").c_str());
                    std::rename(file.c_str(), (file + ".kept").c_str());
                    // Links in the places of the folder and the file, leading outside the tree.
                    symlink(mDir.file("outside").c_str(), folder.c_str());
                    symlink(mDir.file("outside/f0").c_str(), file.c_str());
                    unlink(folder.c_str());
                    unlink(file.c_str());
                    std::rename((folder + ".kept").c_str(), folder.c_str());
                    std::rename((file + ".kept").c_str(), file.c_str());
                }
            });
            // The results are not checked: the race can make either call fail; only what the links
            // lead to and what was copied are checked.
            run({FO_COPY, {"src/dir"}, {"out"}, FOF_NOCONFIRMATION});
            run({FO_DELETE, {"src/dir"}, {}, FOF_NOCONFIRMATION});
            stop = true;
            // Waits for the swapper before the tree is rebuilt for the next round.
            EXPECT_TRUE(swapper.doneWithin(5000));
        }
        EXPECT_EQ(outside, snapshot(mDir.file("outside")));
        // Links are copied as links, so the copy holds none of the outside's files.
        for (const std::string& line : snapshot(mDir.file("out")))
        {
            // A "=outside" line would mean a file was read through a swapped-in link and copied.
            EXPECT_EQ(std::string::npos, line.find("=outside")) << line;
        }
    }
}

TEST_F(qelPlatformShell, MoveAcrossFileSystemsCopiesThenDeletes)
{
    ShmDir other;
    ASSERT_FALSE(other.path().empty());
    // On one file system the move could be a plain rename, so the copy-then-delete path would not
    // be tested.
    if (sameDevice(other.path(), mDir.path()))
    {
        GTEST_SKIP() << "/dev/shm is on the temp folder's file system";
    }
    ASSERT_EQ(0, mkdir((other.path() + "/tree").c_str(), 0750));
    // chmod after mkdir so the umask cannot lower the mode the move is checked to keep.
    ASSERT_EQ(0, chmod((other.path() + "/tree").c_str(), 0750)); // the mode the move must keep, whatever the umask
    ASSERT_EQ(0, mkdir((other.path() + "/tree/sub").c_str(), 0755));
    ASSERT_TRUE(qeltest::writeFileBytes(other.path() + "/tree/sub/f.txt", "F"));
    ASSERT_EQ(0, symlink("sub/f.txt", (other.path() + "/tree/link").c_str()));
    ASSERT_TRUE(qeltest::writeFileBytes(other.path() + "/single.txt", "S"));
    std::string from = pathList({platform::fs::toLibraryPath(other.path() + "/tree"),
                                 platform::fs::toLibraryPath(other.path() + "/single.txt")});
    std::string to = pathList({lib("out")});
    FileOperation operation;
    operation.function = FO_MOVE;
    operation.from = from.c_str();
    operation.to = to.c_str();
    EXPECT_EQ(0, fileOperation(operation));
    EXPECT_EQ((Lines{"single.txt=S", "tree/", "tree/link->sub/f.txt", "tree/sub/", "tree/sub/f.txt=F"}),
              snapshot(mDir.file("out")));
    // The moved folder keeps the 0750 of its source.
    EXPECT_EQ(0750u, modeOf(mDir.file("out/tree")));
    // The source items are gone; the shm folder itself stays empty.
    EXPECT_EQ(Lines(), snapshot(other.path()));
}

// ---------------------------------------------------------------------------------------------
// Trash

namespace
{
class qelPlatformShellTrash : public qelPlatformShell
{
protected:
    void SetUp() override
    {
        qelPlatformShell::SetUp();
        // Points XDG_DATA_HOME into the test folder so the trash goes to xdg/Trash there.
        mDataHome.set(mDir.file("xdg"));
        mTrash = mDir.file("xdg/Trash");
    }

    // The start of a .trashinfo record, up to where the deletion date begins.
    std::string recordPrefix(const std::string& native) const
    {
        return "[Trash Info]\nPath=" + native + "\nDeletionDate=";
    }

    std::string canonical(const std::string& relative) const
    {
        // Records hold the canonical path, so any link in the temporary folder's path must be
        // resolved before comparing.
        return stdfs::canonical(mDir.path()).string() + "/" + relative;
    }

    // Both guards restore their variables when the fixture is destroyed; mHome is held even by
    // tests that do not change HOME.
    EnvironmentGuard mDataHome{"XDG_DATA_HOME"};
    EnvironmentGuard mHome{"HOME"};
    std::string mTrash;
};

std::string fileText(const std::string& path)
{
    std::string bytes;
    EXPECT_TRUE(qeltest::readFileBytes(path, bytes)) << path;
    return bytes;
}
} // namespace

TEST_F(qelPlatformShellTrash, MovesItemsToTheTrashWithRecords)
{
    const uint16 undo = FOF_ALLOWUNDO | FOF_NOCONFIRMATION;
    EXPECT_EQ(0, run({FO_DELETE, {"src/a.txt", "src/dir"}, {}, undo}));
    EXPECT_EQ(snapshot(mTrash + "/files"),
              (Lines{"a.txt=A", "dir/", "dir/inner/", "dir/inner/y.txt=Y", "dir/x.txt=X"}));
    EXPECT_EQ((Lines{"a.txt.trashinfo", "dir.trashinfo"}), [&] {
        Lines names;
        for (const auto& entry : stdfs::directory_iterator(mTrash + "/info"))
        {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }());
    // The trash folders are created with owner-only access.
    EXPECT_EQ(0700u, modeOf(mTrash + "/files"));
    EXPECT_EQ(0700u, modeOf(mTrash + "/info"));
    EXPECT_FALSE(exists(mDir.file("src/a.txt")));
    EXPECT_FALSE(exists(mDir.file("src/dir")));

    // A record is exactly three lines: the header, the path, and the date as YYYY-MM-DDThh:mm:ss
    // with no zone.
    const std::regex record("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    std::smatch match;
    std::string text = fileText(mTrash + "/info/a.txt.trashinfo");
    ASSERT_TRUE(std::regex_match(text, match, record)) << text;
    EXPECT_EQ(canonical("src/a.txt"), match[1].str());
    text = fileText(mTrash + "/info/dir.trashinfo");
    ASSERT_TRUE(std::regex_match(text, match, record)) << text;
    EXPECT_EQ(canonical("src/dir"), match[1].str());

    // The same name again gets a name of its own; odd characters are percent-encoded.
    ASSERT_TRUE(qeltest::writeFileBytes(mDir.file("src/a.txt"), "again"));
    // A name with a space, a percent sign and non-ASCII bytes.
    const std::string odd = "my file%\xC3\xBC.txt";
    ASSERT_TRUE(qeltest::writeFileBytes(mDir.file("src/" + odd), "odd"));
    EXPECT_EQ(0, run({FO_DELETE, {"src/a.txt", "src/" + odd}, {}, undo}));
    // The second a.txt gets the free name a.2.txt, with its own record; the first stays as a.txt.
    EXPECT_EQ("again", fileText(mTrash + "/files/a.2.txt"));
    EXPECT_EQ("A", fileText(mTrash + "/files/a.txt"));
    EXPECT_EQ(0u, fileText(mTrash + "/info/a.2.txt.trashinfo").find(recordPrefix(canonical("src/a.txt"))));
    EXPECT_EQ("odd", fileText(mTrash + "/files/" + odd));
    // The file keeps its raw name in files/, while the record's path is percent-encoded: space
    // becomes %20, '%' becomes %25 and each non-ASCII byte is written as %XX.
    EXPECT_EQ(
        0u,
        fileText(mTrash + "/info/" + odd + ".trashinfo").find(recordPrefix(canonical("src/my%20file%25%C3%BC.txt"))));
}

TEST_F(qelPlatformShellTrash, HomeTrashWithoutDataHome)
{
    // Without XDG_DATA_HOME the trash is looked for under HOME/.local/share.
    mDataHome.clear();
    mHome.set(mDir.file("home"));
    EXPECT_EQ(0, run({FO_DELETE, {"src/b.txt"}, {}, FOF_ALLOWUNDO | FOF_NOCONFIRMATION}));
    EXPECT_EQ("B", fileText(mDir.file("home/.local/share/Trash/files/b.txt")));
    EXPECT_TRUE(exists(mDir.file("home/.local/share/Trash/info/b.txt.trashinfo")));
    EXPECT_FALSE(exists(mDir.file("src/b.txt")));
}

TEST_F(qelPlatformShellTrash, RecycleWithoutHookIsDeclined)
{
    setConfirmationHook(ConfirmationHook());
    const Lines before = tree();
    // FOF_ALLOWUNDO without FOF_NOCONFIRMATION asks, and with no hook that counts as declined.
    EXPECT_EQ(ECANCELED, run({FO_DELETE, {"src/a.txt"}, {}, FOF_ALLOWUNDO}));
    EXPECT_TRUE(mOperation.anyOperationsAborted);
    EXPECT_EQ(before, tree());
    // A declined request does not even create the trash folder.
    EXPECT_FALSE(exists(mTrash));
}

TEST_F(qelPlatformShellTrash, OtherFileSystemKeepsTheItem)
{
    ShmDir other;
    ASSERT_FALSE(other.path().empty());
    if (sameDevice(other.path(), mDir.path()))
    {
        GTEST_SKIP() << "/dev/shm is on the temp folder's file system";
    }
    ASSERT_TRUE(qeltest::writeFileBytes(other.path() + "/far.txt", "F"));
    // The trash is reached first for a near item: the request still fails as a whole.
    std::string from = pathList({lib("src/a.txt"), platform::fs::toLibraryPath(other.path() + "/far.txt")});
    FileOperation operation;
    operation.function = FO_DELETE;
    operation.from = from.c_str();
    operation.flags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION;
    const Lines before = tree();
    EXPECT_EQ(EXDEV, fileOperation(operation));
    EXPECT_EQ("F", fileText(other.path() + "/far.txt"));
    // The near item is not moved either: the tree is as before and far.txt gets no record.
    EXPECT_EQ(before, tree());
    EXPECT_FALSE(exists(mTrash + "/info/far.txt.trashinfo"));
}

// There is no URL download service: the stand-in fails and creates nothing.
TEST_F(qelPlatformShell, UrlDownloadAlwaysFails)
{
    const std::string target = mDir.file("downloaded");
    // A loopback port that nothing listens on, an empty string and a null pointer all give
    // E_FAIL_RESULT and create no file.
    const char* urls[] = {"http://127.0.0.1:1/", "", nullptr};
    for (const char* url : urls)
    {
        SCOPED_TRACE(url == nullptr ? "null" : url);
        EXPECT_EQ(platform::shell::E_FAIL_RESULT,
                  platform::shell::urlDownloadToFile(url, platform::fs::toLibraryPath(target).c_str()));
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}
