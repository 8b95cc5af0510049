// Existence, attributes, sizes and listings on real files in a temporary folder.

#include "qelFileCriteria.h"
#include "qelFileCriteriaAll.h"
#include "qelFileCriteriaDefault.h"
#include "qelFiles.h"
#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "qelPlatformFsHandle.h"
#include "qelTestFileSystems.h"
#include "qelTestTempDir.h"
#include "qelTestTexts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace QELLIB;

namespace
{
typedef std::vector<std::string> Texts;

// Attribute sets are kept as plain ints, as getValue returns them and as RecordingCriteria stores
// them.
const int NONE = qelFileAttributes::None;
const int FILE_ = NONE | qelFileAttributes::File;
const int FOLDER = NONE | qelFileAttributes::Folder;

// Records what a listing hands its filter; accepts all but the names it is told to reject.
class RecordingCriteria : public qelFileCriteria
{
public:
    // Names are matched on the last path part only, so "skip" rejects every entry of that name at
    // any depth.
    explicit RecordingCriteria(Texts rejected = {}) : mRejected(std::move(rejected)) {}

    // Every call is logged before it is judged, so calls holds each path offered, rejected ones
    // included, in listing order.
    bool accept(const char* path, qelFileAttributes attributes) override
    {
        calls.emplace_back(path, attributes.getValue());
        std::string name(path);
        // When the path holds no backslash, rfind gives npos, and npos + 1 wraps to 0, so the
        // whole path is compared.
        name = name.substr(name.rfind('\\') + 1);
        for (const std::string& rejected : mRejected)
        {
            if (name == rejected)
            {
                return false;
            }
        }
        return true;
    }

    std::vector<std::pair<std::string, int>> calls;

private:
    Texts mRejected;
};

// Each test gets a fresh temporary folder, which the TempDir removes. The base-taking constructor
// lets the parameterised fixture place that folder on another file system.
class qelFilesQuery : public testing::Test
{
protected:
    qelFilesQuery() = default;
    explicit qelFilesQuery(const std::string& base) : mDir(base) {}

    // Library path ("C:\tmp\...") of a name in the temporary folder; the folder itself for "".
    std::string lib(const std::string& name = "") const
    {
        // Library paths use backslashes, so names are joined with one even though native() uses
        // '/'.
        std::string root = platform::fs::toLibraryPath(mDir.path());
        return name.empty() ? root : root + "\\" + name;
    }

    std::string native(const std::string& name) const { return mDir.file(name); }

    // The writes take native paths, while qelFiles is always called with lib() paths.
    void makeFile(const std::string& name, const std::string& bytes = "")
    {
        ASSERT_TRUE(qeltest::writeFileBytes(native(name), bytes)) << name;
    }

    // Mode 0755 keeps folders searchable, which the listing tests need in order to enter them.
    void makeFolder(const std::string& name) { ASSERT_EQ(0, ::mkdir(native(name).c_str(), 0755)) << name; }

    // The target is stored as given, so a relative target such as ".." resolves from the link's
    // own folder.
    void makeLink(const std::string& target, const std::string& name)
    {
        ASSERT_EQ(0, ::symlink(target.c_str(), native(name).c_str())) << name;
    }

    // F holding a.txt and sub\b.txt: the tree of most listing tests.
    void makeTree()
    {
        // The sizes 10 and 5 are what the folder-size totals below add up.
        makeFolder("F");
        makeFile("F/a.txt", "0123456789");
        makeFolder("F/sub");
        makeFile("F/sub/b.txt", "01234");
    }

    qeltest::TempDir mDir;
};

// Listings whose results may depend on the file system run on each of qeltest::listingBases().
class qelFilesListing : public testing::WithParamInterface<std::string>, public qelFilesQuery
{
protected:
    // GetParam names the base folder the TempDir is made in; an empty parameter means the default
    // temporary location.
    qelFilesListing() : qelFilesQuery(GetParam()) {}

    void SetUp() override
    {
        // An empty path means no folder could be made. That is a skip for a named base, but a
        // failure for the default one, which the ASSERT below catches.
        if (mDir.path().empty() && !GetParam().empty())
        {
            GTEST_SKIP() << "no folder can be made in " << GetParam();
        }
        ASSERT_FALSE(mDir.path().empty());
    }
};
} // namespace

// One instance of each qelFilesListing test runs per base from listingBases, named by baseLabel.
INSTANTIATE_TEST_SUITE_P(FileSystems, qelFilesListing, testing::ValuesIn(qeltest::listingBases()), qeltest::baseLabel);

// Existence here means the entry can be opened for reading as a file. Empty and read-only files
// count, and so does a link to a file. Folders, dangling links and a path that runs through a file
// do not.
TEST_F(qelFilesQuery, FileExistsOnlyForFilesThatOpenForReading)
{
    makeFile("a.txt", "x");
    makeFile("empty.txt");
    makeFile("locked.txt", "y");
    ASSERT_EQ(0, ::chmod(native("locked.txt").c_str(), 0444));
    makeFolder("dir");
    makeLink(native("a.txt"), "link.txt");
    makeLink(native("gone"), "dangling");

    EXPECT_TRUE(qelFiles::fileExists(lib("a.txt").c_str()));
    EXPECT_TRUE(qelFiles::fileExists(lib("empty.txt").c_str()));
    EXPECT_TRUE(qelFiles::fileExists(lib("locked.txt").c_str()));
    EXPECT_TRUE(qelFiles::fileExists(lib("link.txt").c_str()));
    EXPECT_FALSE(qelFiles::fileExists(lib("dir").c_str()));
    EXPECT_FALSE(qelFiles::fileExists(lib("missing").c_str()));
    EXPECT_FALSE(qelFiles::fileExists(lib("dangling").c_str()));
    EXPECT_FALSE(qelFiles::fileExists(""));
    EXPECT_FALSE(qelFiles::fileExists(nullptr));
    EXPECT_FALSE(qelFiles::fileExists((lib("a.txt") + "\\x").c_str()));
}

// The handle is opened with share mode 0. While it is held, the file neither opens for reading nor
// reports a size; once the handle is closed it counts as a file again.
TEST_F(qelFilesQuery, FileLockedAgainstReadingDoesNotExistUntilReleased)
{
    makeFile("held.txt", "x");
    platform::Handle held =
        platform::fs::createFile(lib("held.txt").c_str(), platform::fs::GENERIC_WRITE, 0, platform::fs::OPEN_EXISTING);
    ASSERT_NE(0u, held);
    EXPECT_FALSE(qelFiles::fileExists(lib("held.txt").c_str()));
    EXPECT_EQ(0u, qelFiles::getFileSize(lib("held.txt").c_str()));
    platform::closeHandle(held);
    EXPECT_TRUE(qelFiles::fileExists(lib("held.txt").c_str()));
}

// The working folder is read before and after, to show that existence checks never change it.
TEST_F(qelFilesQuery, FolderExistsForEnterableFoldersWithoutChangingTheCurrentOne)
{
    makeFolder("dir");
    makeFile("file.txt");
    makeLink(native("dir"), "dirlink");
    char before[4096];
    ASSERT_NE(nullptr, ::getcwd(before, sizeof(before)));

    EXPECT_TRUE(qelFiles::folderExists(lib("dir").c_str()));
    EXPECT_TRUE(qelFiles::folderExists((lib("dir") + "\\").c_str()));
    EXPECT_TRUE(qelFiles::folderExists(lib("dirlink").c_str()));
    EXPECT_TRUE(qelFiles::folderExists(lib().c_str()));
    EXPECT_TRUE(qelFiles::folderExists("."));
    // "C:\\" counts as an existing folder and "Q:\\" does not, so drive letters are handled by the
    // library path mapping.
    EXPECT_TRUE(qelFiles::folderExists("C:\\"));
    EXPECT_FALSE(qelFiles::folderExists(lib("file.txt").c_str()));
    EXPECT_FALSE(qelFiles::folderExists(lib("missing").c_str()));
    EXPECT_FALSE(qelFiles::folderExists("Q:\\"));
    EXPECT_FALSE(qelFiles::folderExists(""));
    EXPECT_FALSE(qelFiles::folderExists(nullptr));

    char after[4096];
    ASSERT_NE(nullptr, ::getcwd(after, sizeof(after)));
    EXPECT_STREQ(before, after);
}

TEST_F(qelFilesQuery, ItemAttributesOfEachKindOfEntry)
{
    makeFile("plain.txt", "x");
    makeFile(".hidden", "x");
    makeFile("ro.txt", "x");
    ASSERT_EQ(0, ::chmod(native("ro.txt").c_str(), 0444));
    makeFolder("dir");
    makeFolder(".hiddendir");
    makeLink(native("dir"), "dirlink");
    makeLink(native("plain.txt"), "filelink");
    makeLink(native("gone"), "dangling");

    struct Case
    {
        std::string path;
        int expected;
    };
    // Names with a leading dot are Hidden, and links take the kind of their target. A dangling
    // link and a missing name both give None, as does an empty path.
    const Case cases[] = {
        {lib("plain.txt"), FILE_},
        {lib(".hidden"), FILE_ | qelFileAttributes::Hidden},
        {lib("ro.txt"), FILE_ | qelFileAttributes::ReadOnly},
        {lib("dir"), FOLDER},
        {lib(".hiddendir"), FOLDER | qelFileAttributes::Hidden},
        {lib("dirlink"), FOLDER}, // a link to a folder is a folder
        {lib("filelink"), FILE_},
        {lib("dangling"), NONE},
        {lib("missing"), NONE},
        {".", FOLDER | qelFileAttributes::CurrentFolder},
        {"..", FOLDER | qelFileAttributes::ParentFolder},
        // The whole path is compared with "." and "..", not its last name.
        {lib("dir") + "\\.", FOLDER},
        {lib("dir") + "\\..", FOLDER},
        {"", NONE},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, qelFiles::getItemAttributes(c.path.c_str()).getValue()) << c.path;
    }
    EXPECT_EQ(NONE, qelFiles::getItemAttributes(nullptr).getValue());
}

TEST_F(qelFilesQuery, SetFileAttributesSetsAndClearsReadOnly)
{
    makeFile("a.txt", "x");
    const std::string path = lib("a.txt");

    // Setting ReadOnly must clear all three write bits (0222) of the mode.
    ASSERT_TRUE(qelFiles::setFileAttributes(path.c_str(), qelFileAttributes(NONE | qelFileAttributes::ReadOnly)));
    EXPECT_EQ(FILE_ | qelFileAttributes::ReadOnly, qelFiles::getItemAttributes(path.c_str()).getValue());
    struct stat status;
    ASSERT_EQ(0, ::stat(native("a.txt").c_str(), &status));
    EXPECT_EQ(0u, status.st_mode & 0222);

    // Archive, hidden and system cannot be kept on Linux; asking for them is not an error.
    ASSERT_TRUE(qelFiles::setFileAttributes(
        path.c_str(),
        qelFileAttributes(NONE | qelFileAttributes::Archive | qelFileAttributes::Hidden | qelFileAttributes::System)));
    // The second set replaces the first, so ReadOnly is gone. None of the three requested flags
    // survive, leaving a plain file.
    EXPECT_EQ(FILE_, qelFiles::getItemAttributes(path.c_str()).getValue());

    EXPECT_FALSE(qelFiles::setFileAttributes(lib("missing").c_str(), qelFileAttributes(NONE)));
    EXPECT_FALSE(qelFiles::setFileAttributes(nullptr, qelFileAttributes(NONE)));
}

// The call succeeds on the link, but the file it points to keeps its write bits.
TEST_F(qelFilesQuery, SetFileAttributesOnALinkLeavesItsTargetAlone)
{
    makeFile("target.txt", "x");
    makeLink(native("target.txt"), "link");
    EXPECT_TRUE(
        qelFiles::setFileAttributes(lib("link").c_str(), qelFileAttributes(NONE | qelFileAttributes::ReadOnly)));
    EXPECT_EQ(FILE_, qelFiles::getItemAttributes(lib("target.txt").c_str()).getValue());
}

TEST_F(qelFilesQuery, CurrentFolderIsTheProcessOneAsALibraryPath)
{
    char current[4096];
    ASSERT_NE(nullptr, ::getcwd(current, sizeof(current)));
    EXPECT_EQ(platform::fs::toLibraryPath(current), qelFiles::getCurrentFolder().c_str());
}

// Sizes follow links; a folder, a missing path and null give 0.
TEST_F(qelFilesQuery, FileSizeIsTheSixtyFourBitLengthOrZero)
{
    makeFile("ten.txt", "0123456789");
    makeFile("empty.txt");
    makeFolder("dir");
    makeLink(native("ten.txt"), "link");

    EXPECT_EQ(10u, qelFiles::getFileSize(lib("ten.txt").c_str()));
    EXPECT_EQ(10u, qelFiles::getFileSize(lib("link").c_str()));
    EXPECT_EQ(0u, qelFiles::getFileSize(lib("empty.txt").c_str()));
    EXPECT_EQ(0u, qelFiles::getFileSize(lib("dir").c_str()));
    EXPECT_EQ(0u, qelFiles::getFileSize(lib("missing").c_str()));
    EXPECT_EQ(0u, qelFiles::getFileSize(nullptr));

    // A sparse file beyond 4 GiB keeps its full 64-bit size.
    int fd = ::open(native("big").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // (4LL << 30) + 10 is 4294967306, just past what 32 bits hold. If the file system cannot make
    // it, the check below is skipped.
    bool sparse = ::ftruncate(fd, (4LL << 30) + 10) == 0;
    ::close(fd);
    if (sparse)
    {
        EXPECT_EQ((4ULL << 30) + 10, qelFiles::getFileSize(lib("big").c_str()));
    }
}

// Folder links count as entries but are never entered: 4 direct entries (a.txt, alias.txt, out,
// sub), and 6 with sub's b.txt and up added.
TEST_F(qelFilesQuery, FolderSizeAndCountStayInTheTreeThroughLinksAndCycles)
{
    makeTree();
    makeFolder("outside");
    makeFile("outside/big.bin", std::string(1000, 'x'));
    makeLink(native("outside"), "F/out");
    makeLink("..", "F/sub/up"); // a relative cycle
    makeLink(native("F/a.txt"), "F/alias.txt");

    const std::string f = lib("F");
    // a.txt 10, alias.txt 10 (a link to a file counts its target), sub\b.txt 5; folder links 0.
    EXPECT_EQ(25u, qelFiles::getFolderSize(f.c_str()));
    EXPECT_EQ(4u, qelFiles::getNumFilesInFolder(f.c_str(), false));
    EXPECT_EQ(6u, qelFiles::getNumFilesInFolder(f.c_str(), true));

    EXPECT_EQ(0u, qelFiles::getFolderSize(lib("missing").c_str()));
    EXPECT_EQ(0u, qelFiles::getFolderSize(lib("F/a.txt").c_str()));
    EXPECT_EQ(0u, qelFiles::getNumFilesInFolder(lib("missing").c_str(), true));
    EXPECT_EQ(0u, qelFiles::getFolderSize(""));
    EXPECT_EQ(0u, qelFiles::getNumFilesInFolder("", true));
}

// F\out (call 3) and sub\cycle (call 8) are offered to the filter as folders, but neither
// outside\big.bin nor a repeat of F shows up. Each subfolder's contents come right after the
// subfolder itself.
TEST_F(qelFilesQuery, RecursiveListingReportsFolderLinksButNeverEntersThem)
{
    makeTree();
    makeFolder("outside");
    makeFile("outside/big.bin", "x");
    makeLink(native("outside"), "F/out");
    makeLink(native("F"), "F/sub/cycle");

    const std::string f = lib("F");
    RecordingCriteria criteria;
    qelListString list;
    qelFiles::getFiles(f.c_str(), list, true, true, &criteria);

    const Texts expected = {f + "\\.",      f + "\\..",      f + "\\a.txt",      f + "\\out",       f + "\\sub",
                            f + "\\sub\\.", f + "\\sub\\..", f + "\\sub\\b.txt", f + "\\sub\\cycle"};
    EXPECT_EQ(expected, qeltest::textsOf(list));
    ASSERT_EQ(expected.size(), criteria.calls.size());
    EXPECT_EQ(FOLDER, criteria.calls[3].second);
    EXPECT_EQ(FOLDER, criteria.calls[8].second);
}

// The two-argument overload clears the list first, so "cleared" is gone. Names sort by byte: '.' <
// 'A' (65) < '_' (95) < 'a' (97).
TEST_F(qelFilesQuery, ListingWithoutFilterGivesDotEntriesThenNamesInByteOrder)
{
    makeFolder("L");
    for (const char* name : {"b", "A", "a", "_", "B.txt", ".hidden"})
    {
        makeFile(std::string("L/") + name);
    }
    makeFolder("L/dir");

    qelListString names;
    names.add(qelString("cleared"));
    qelFiles::getFiles(lib("L").c_str(), names);
    EXPECT_EQ((Texts{".", "..", ".hidden", "A", "B.txt", "_", "a", "b", "dir"}), qeltest::textsOf(names));

    // A trailing separator doubles it in the pattern, which still names the folder.
    qelFiles::getFiles((lib("L") + "\\").c_str(), names);
    // Nine again rather than eighteen: this call cleared the list too.
    EXPECT_EQ(9u, names.size());
}

TEST_P(qelFilesListing, NoNameTwiceWhileEntriesComeAndGo)
{
    const std::string folder = lib();
    // The lambda lists the folder while entries are made and removed. Returning true marks a
    // listing that gave names; seen collects repeats and refusals.
    qeltest::ChurnedListings seen = qeltest::listWhileChurning(mDir.path(), 300, [&](std::vector<std::string>& names) {
        qelListString list;
        qelFiles::getFiles(folder.c_str(), list);
        names = qeltest::textsOf(list);
        return !names.empty(); // "." and ".." at least
    });
    EXPECT_TRUE(seen.listed) << "listing " << seen.listings << " gave nothing";
    EXPECT_EQ("", seen.repeated) << "listing " << seen.listings << " held it twice";
    EXPECT_EQ(0, seen.refused);
}

TEST_F(qelFilesQuery, ListingOfOneFileGivesThreeNames)
{
    makeFolder("one");
    makeFile("one/only.txt");
    qelListString names;
    qelFiles::getFiles(lib("one").c_str(), names);
    EXPECT_EQ((Texts{".", "..", "only.txt"}), qeltest::textsOf(names));
}

// The five-argument overload appends after "kept". With names only, repeated names from different
// folders (such as "." twice) both stay.
TEST_F(qelFilesQuery, ListingWithFlagsAndFilters)
{
    makeTree();
    const std::string f = lib("F");
    struct Case
    {
        const char* what;
        bool recursive;
        bool fullPaths;
        int filter; // 0 none, 1 default, 2 all
        Texts expected;
    };
    const Case cases[] = {
        {"default, recursive, full", true, true, 1, {f + "\\a.txt", f + "\\sub", f + "\\sub\\b.txt"}},
        {"default, recursive, names", true, false, 1, {"a.txt", "sub", "b.txt"}},
        {"default, flat, full", false, true, 1, {f + "\\a.txt", f + "\\sub"}},
        {"default, flat, names", false, false, 1, {"a.txt", "sub"}},
        {"none, recursive, full",
         true,
         true,
         0,
         {f + "\\.", f + "\\..", f + "\\a.txt", f + "\\sub", f + "\\sub\\.", f + "\\sub\\..", f + "\\sub\\b.txt"}},
        {"none, recursive, names", true, false, 0, {".", "..", "a.txt", "sub", ".", "..", "b.txt"}},
        {"all, flat, names", false, false, 2, {".", "..", "a.txt", "sub"}},
    };
    for (const Case& c : cases)
    {
        qelFileCriteriaDefault byDefault;
        qelFileCriteriaAll all;
        // Filter 0 passes null, which keeps dot entries, as the "none" rows show.
        qelFileCriteria* filter = c.filter == 1   ? static_cast<qelFileCriteria*>(&byDefault)
                                  : c.filter == 2 ? static_cast<qelFileCriteria*>(&all)
                                                  : nullptr;
        qelListString list;
        list.add(qelString("kept"));
        qelFiles::getFiles(f.c_str(), list, c.recursive, c.fullPaths, filter);
        Texts expected = {"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(expected, qeltest::textsOf(list)) << c.what;
    }
}

// The filter always gets full paths, even when the list holds names only. Rejecting "skip" keeps
// its contents from ever being offered, and rejecting "." drops the dot entry of every folder.
TEST_F(qelFilesQuery, FilterSeesFullPathsAndAttributesAndARejectedFolderIsNotEntered)
{
    makeTree();
    makeFolder("F/skip");
    makeFile("F/skip/hidden.txt");
    makeFile("F/sub/.dot");
    const std::string f = lib("F");

    RecordingCriteria criteria({"skip", "."});
    qelListString list;
    qelFiles::getFiles(f.c_str(), list, true, false, &criteria);
    EXPECT_EQ((Texts{"..", "a.txt", "sub", "..", ".dot", "b.txt"}), qeltest::textsOf(list));

    const std::vector<std::pair<std::string, int>> expected = {
        {f + "\\.", FOLDER | qelFileAttributes::CurrentFolder},
        {f + "\\..", FOLDER | qelFileAttributes::ParentFolder},
        {f + "\\a.txt", FILE_},
        {f + "\\skip", FOLDER},
        {f + "\\sub", FOLDER},
        {f + "\\sub\\.", FOLDER | qelFileAttributes::CurrentFolder},
        {f + "\\sub\\..", FOLDER | qelFileAttributes::ParentFolder},
        {f + "\\sub\\.dot", FILE_ | qelFileAttributes::Hidden},
        {f + "\\sub\\b.txt", FILE_},
    };
    EXPECT_EQ(expected, criteria.calls);
}

TEST_F(qelFilesQuery, ListingOfMissingOrUnsearchableFoldersLeavesTheListAlone)
{
    makeFile("file.txt");
    // A missing folder, a file, an unknown drive and a share path all list nothing. The appending
    // overload leaves "kept", and the clearing overload leaves the list empty.
    for (const std::string& path :
         {lib("missing"), lib("file.txt"), std::string("Q:\\"), std::string("\\\\server\\share")})
    {
        qelListString list;
        list.add(qelString("kept"));
        qelFiles::getFiles(path.c_str(), list, true, true, nullptr);
        EXPECT_EQ((Texts{"kept"}), qeltest::textsOf(list)) << path;
        qelFiles::getFiles(path.c_str(), list);
        EXPECT_EQ(0u, list.size()) << path;
    }
}

TEST_F(qelFilesQuery, EmptyPathListsNothingNotTheCurrentFolder)
{
    qelListString list;
    list.add(qelString("kept"));
    // An empty or null path is not taken as the current folder.
    qelFiles::getFiles("", list, false, false, nullptr);
    qelFiles::getFiles(nullptr, list, true, true, nullptr);
    EXPECT_EQ((Texts{"kept"}), qeltest::textsOf(list));
    qelFiles::getFiles("", list);
    EXPECT_EQ(0u, list.size());
    list.add(qelString("x"));
    qelFiles::getFiles(nullptr, list);
    EXPECT_EQ(0u, list.size());
}

// Names holding a backslash would read as separators in a library path, so listings skip them. The
// sum over what remains, one empty file, is 0.
TEST_F(qelFilesQuery, NamesHoldingABackslashNeverAppear)
{
    makeFolder("B");
    makeFile("B/plain.txt");
    makeFile("B/..\\escape.txt");
    makeFolder("B/x\\y");
    makeFile("B/x\\y/inner.txt");

    qelListString names;
    qelFiles::getFiles(lib("B").c_str(), names);
    EXPECT_EQ((Texts{".", "..", "plain.txt"}), qeltest::textsOf(names));

    qelListString all;
    qelFiles::getFiles(lib("B").c_str(), all, true, true, nullptr);
    EXPECT_EQ((Texts{lib("B") + "\\.", lib("B") + "\\..", lib("B") + "\\plain.txt"}), qeltest::textsOf(all));
    EXPECT_EQ(0u, qelFiles::getFolderSize(lib("B").c_str()));
}

TEST_F(qelFilesQuery, LongFolderPathsAreListedWholeNeverCut)
{
    // A library path far past 2,048 bytes (each level 200 bytes), still within the system's limit.
    std::string relative;
    // Fourteen levels of 199 letters plus a '/' each take the library path past 2800 bytes.
    for (int level = 0; level < 14; ++level)
    {
        relative += (level == 0 ? "" : "/") + std::string(199, static_cast<char>('a' + level));
        makeFolder(relative);
    }
    makeFile(relative + "/deep.txt", "abc");
    std::string path = lib(relative);
    // Native separators become backslashes so the path matches what the listing reports.
    for (char& c : path)
    {
        c = c == '/' ? '\\' : c;
    }
    ASSERT_GT(path.size(), 2800u);

    qelListString names;
    qelFiles::getFiles(path.c_str(), names);
    EXPECT_EQ((Texts{".", "..", "deep.txt"}), qeltest::textsOf(names));
    qelListString full;
    qelFiles::getFiles(path.c_str(), full, false, true, nullptr);
    EXPECT_EQ((Texts{path + "\\.", path + "\\..", path + "\\deep.txt"}), qeltest::textsOf(full));
    // The size, summed from the top level, reaches deep.txt's 3 bytes at the bottom.
    EXPECT_EQ(3u, qelFiles::getFolderSize(lib(relative.substr(0, 199)).c_str()));

    // Beyond what the system takes: nothing, and no other folder.
    std::string tooLong = path + "\\" + std::string(200, 'z') + std::string(3000, '\\');
    qelFiles::getFiles(tooLong.c_str(), names);
    EXPECT_EQ(0u, names.size());
}
