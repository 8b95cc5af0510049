/*
 * Tests the library's file-system item functions against a real temporary folder: attributes,
 * searches, enterable folders, sizes and identities, creating, removing, renaming, replacing and
 * the current folder. Each test builds files, folders and symbolic links by relative name through
 * the fixture, calls the library with the drive-letter, backslash form of their paths, and checks
 * the outcome with lstat, file contents and the library's last error. Search tests run once for
 * each base folder from qeltest::listingBases() and are skipped when no temporary folder can be
 * made there. Tests that move the current folder hold a CurrentFolderGuard, which returns to the
 * saved folder when the test ends. Before a call whose error matters, a test sets the last error
 * to zero so that an earlier error cannot satisfy the check.
 */
#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "qelPlatformFsItems.h"
#include "qelTestFileSystems.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::platform::fs;

namespace
{
// Zero last error. A test stores it before a call, so a call that succeeds must leave it unchanged
// and a call that fails must set its own error.
const uint32 NO_ERROR = 0;
// Short aliases for the library's attribute bits, so the expected values in the case tables read
// as combinations such as LINK | DIR_ | HIDDEN.
const uint32 DIR_ = ATTRIBUTE_DIRECTORY;
const uint32 LINK = ATTRIBUTE_REPARSE_POINT;
const uint32 HIDDEN = ATTRIBUTE_HIDDEN;
const uint32 READONLY = ATTRIBUTE_READONLY;
const uint32 NORMAL = ATTRIBUTE_NORMAL;

// Converts an errno value to the unsigned form returned by platform::getLastError, so the two can
// be compared with EXPECT_EQ.
uint32 err(int error)
{
    return static_cast<uint32>(error);
}

// Uses lstat, so a symbolic link reports its own mode and not its target's. The 07777 mask keeps
// the permission, setuid, setgid and sticky bits and drops the file-type bits, so a regular file's
// 0100644 becomes 0644. If lstat fails, a test failure naming the path is recorded.
mode_t modeOf(const std::string& nativePath)
{
    struct stat status;
    EXPECT_EQ(0, ::lstat(nativePath.c_str(), &status)) << nativePath;
    return status.st_mode & 07777;
}

// Uses lstat, so a dangling link counts as existing. Tests use this to check that a link itself
// was removed or that no target was created.
bool exists(const std::string& nativePath)
{
    struct stat status;
    return ::lstat(nativePath.c_str(), &status) == 0;
}

// True only for an entry that is itself a symbolic link. A path whose lstat fails gives false.
bool isLink(const std::string& nativePath)
{
    struct stat status;
    return ::lstat(nativePath.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Keeps the order of findEntries' results, so tests can compare both the set of names and their
// sort order against the expected list.
std::vector<std::string> namesOf(const std::vector<FindEntry>& entries)
{
    std::vector<std::string> names;
    for (const FindEntry& entry : entries)
    {
        names.push_back(entry.name);
    }
    return names;
}

// A temporary folder with helpers that build entries in it by their relative names and give
// their library paths ("C:\tmp\qeltest.xyz\name").
class qelPlatformFsItems : public ::testing::Test
{
protected:
    // The default form lets TempDir pick its own location. The string form passes a listing base
    // to TempDir, and TempDir leaves its path empty when it cannot make a folder there.
    qelPlatformFsItems() = default;
    explicit qelPlatformFsItems(const std::string& base) : mDir(base) {}

    // native gives the entry's path in native form for POSIX calls. lib passes the same path
    // through toLibraryPath for the functions under test.
    std::string native(const std::string& name) const { return mDir.file(name); }
    std::string lib(const std::string& name) const { return toLibraryPath(mDir.file(name)); }
    std::string libDir() const { return toLibraryPath(mDir.path()); }

    // chmod runs after the write so the file ends with exactly the requested mode, whatever umask
    // applied at creation. This is how the read-only cases such as 0444 are made.
    void file(const std::string& name, const std::string& bytes = "data", mode_t mode = 0644)
    {
        ASSERT_TRUE(qeltest::writeFileBytes(native(name), bytes)) << name;
        ASSERT_EQ(0, ::chmod(native(name).c_str(), mode)) << name;
    }
    void folder(const std::string& name, mode_t mode = 0755)
    {
        // The folder is made with 0755 and then set with chmod, so its final mode, for example
        // 0555 for a read-only folder, does not depend on the umask.
        ASSERT_EQ(0, ::mkdir(native(name).c_str(), 0755)) << name;
        ASSERT_EQ(0, ::chmod(native(name).c_str(), mode)) << name;
    }
    void link(const std::string& name, const std::string& target)
    {
        // The target is stored as given. A relative target such as "folder" resolves against the
        // link's own folder, and a missing target leaves the link dangling.
        ASSERT_EQ(0, ::symlink(target.c_str(), native(name).c_str())) << name;
    }

    // Owns the temporary folder that every entry of a test is built in.
    qeltest::TempDir mDir;
};

// Searches, whose results may depend on the file system, run on each of qeltest::listingBases().
class qelPlatformFsItemsListing : public ::testing::WithParamInterface<std::string>, public qelPlatformFsItems
{
protected:
    // GetParam is the listing base for this instance. It is handed to the base fixture so the
    // temporary folder is made on that file system.
    qelPlatformFsItemsListing() : qelPlatformFsItems(GetParam()) {}

    void SetUp() override
    {
        // An empty path under a non-empty base means no folder could be made there, so the test is
        // skipped. With an empty base an empty path counts as a failure.
        if (mDir.path().empty() && !GetParam().empty())
        {
            GTEST_SKIP() << "no folder can be made in " << GetParam();
        }
        ASSERT_FALSE(mDir.path().empty());
    }
};

// Runs a test in another current folder and always comes back.
class CurrentFolderGuard
{
public:
    // Saves the current folder as an open descriptor, not as a path, so fchdir can return to it
    // even after path-based changes. O_CLOEXEC keeps the descriptor out of child processes.
    CurrentFolderGuard() : mSaved(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~CurrentFolderGuard()
    {
        // Runs when the test's scope ends, including after a failed ASSERT, so later tests start
        // in the original folder.
        EXPECT_EQ(0, ::fchdir(mSaved));
        ::close(mSaved);
    }
    // Copying is deleted so only one object owns the descriptor and closes it once.
    CurrentFolderGuard(const CurrentFolderGuard&) = delete;
    CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

private:
    int mSaved;
};
} // namespace

// Creates one instance of every TEST_P below for each listing base. baseLabel names the instances.
INSTANTIATE_TEST_SUITE_P(FileSystems, qelPlatformFsItemsListing, ::testing::ValuesIn(qeltest::listingBases()),
                         qeltest::baseLabel);

// ---------------------------------------------------------------------------------------------
// Attributes

TEST_F(qelPlatformFsItems, AttributesOfFilesFoldersHiddenReadOnlyAndLinks)
{
    // The default mode 0644 gives NORMAL, so any other bit in a case below comes from its name,
    // its mode or the entry's kind.
    file("plain.txt");
    file(".hidden");
    file("readonly.txt", "x", 0444);
    file("group-writable", "x", 0464); // the owner's write bit decides
    file("owner-writable", "x", 0600);
    folder("folder");
    folder(".hidden-folder");
    folder("ro-folder", 0555);
    // These links use absolute native targets. The last one uses a relative target to show that
    // resolution happens against the link's folder.
    link("to-file", native("plain.txt"));
    link("to-folder", native("folder"));
    link("to-readonly", native("readonly.txt"));
    link("dangling", native("missing"));
    link(".to-folder", "folder"); // relative target
    struct Case
    {
        std::string name;
        uint32 attributes;
    };
    // Each name is paired with the exact attribute set expected. The links show that DIR_ reflects
    // a folder target while READONLY comes from the link's own bits: to-readonly is LINK alone.
    // The separator cases show that "folder\\.." names the temporary folder itself, and that mixed
    // '/' and ".." still reach .hidden.
    const Case cases[] = {
        {"plain.txt", NORMAL},
        {".hidden", HIDDEN},
        {"readonly.txt", READONLY},
        {"group-writable", READONLY},
        {"owner-writable", NORMAL},
        {"folder", DIR_},
        {".hidden-folder", DIR_ | HIDDEN},
        {"ro-folder", DIR_ | READONLY},
        {"to-file", LINK},
        {"to-folder", LINK | DIR_},
        {"to-readonly", LINK}, // the link's own bits, not the target's
        {"dangling", LINK},
        {".to-folder", LINK | DIR_ | HIDDEN},
        // Trailing separators name the entry itself, never a link's target.
        {"folder\\", DIR_},
        {"folder\\\\", DIR_},
        {".hidden-folder\\", DIR_ | HIDDEN},
        {"to-folder\\", LINK | DIR_},
        {"folder\\.", DIR_},
        {"folder\\..", DIR_},
        {"folder/../.hidden", HIDDEN},
    };
    for (const Case& c : cases)
    {
        // Success must leave the last error untouched, so it is cleared before each call and
        // checked after.
        platform::setLastError(NO_ERROR);
        EXPECT_EQ(c.attributes, getAttributes(lib(c.name).c_str())) << c.name;
        EXPECT_EQ(NO_ERROR, platform::getLastError()) << c.name;
    }
    // Drive root, a bare drive, a bare separator and the two dot names all resolve to existing
    // folders that are neither hidden nor read-only.
    EXPECT_EQ(DIR_, getAttributes("C:\\"));
    EXPECT_EQ(DIR_, getAttributes("C:"));
    EXPECT_EQ(DIR_, getAttributes("\\"));
    EXPECT_EQ(DIR_, getAttributes("."));
    EXPECT_EQ(DIR_, getAttributes(".."));
}

TEST_F(qelPlatformFsItems, AttributesOfWhatIsNotThereFailWithEnoent)
{
    file("plain.txt");
    link("to-file", native("plain.txt"));
    // A trailing separator after a file or after a link to a file, or a component under a file or
    // under a missing name, names nothing. Each must give INVALID_ATTRIBUTES with ENOENT.
    const std::string cases[] = {"missing", "plain.txt\\", "plain.txt\\x", "missing\\x", "to-file\\"};
    for (const std::string& name : cases)
    {
        platform::setLastError(NO_ERROR);
        EXPECT_EQ(INVALID_ATTRIBUTES, getAttributes(lib(name).c_str())) << name;
        EXPECT_EQ(err(ENOENT), platform::getLastError()) << name;
    }
}

TEST_F(qelPlatformFsItems, SetAttributesChangesOnlyTheWriteBits)
{
    struct Case
    {
        mode_t before;
        uint32 request;
        mode_t after;
    };
    // Only the write bits follow READONLY. It clears all three write bits, while NORMAL or 0 sets
    // only the owner's bit. For example, 0464 with NORMAL becomes 0664, and 0400 with 0 becomes
    // 0600. HIDDEN, SYSTEM and ARCHIVE are ignored, and setuid stays: 04755 becomes 04555.
    const Case cases[] = {
        {0664, READONLY, 0444},
        {0666, READONLY | HIDDEN | ATTRIBUTE_SYSTEM, 0444},
        {0644, READONLY | ATTRIBUTE_ARCHIVE, 0444},
        {0444, NORMAL, 0644},
        {0400, 0, 0600},
        {0464, NORMAL, 0664},
        {0444, READONLY, 0444},
        {0644, NORMAL, 0644},
        {0640, HIDDEN | ATTRIBUTE_SYSTEM | ATTRIBUTE_ARCHIVE, 0640}, // ignored bits
        {04755, READONLY, 04555},                                    // other mode bits stay
    };
    int index = 0;
    for (const Case& c : cases)
    {
        // Each case gets a new file, f0, f1 and so on, so one case's mode cannot carry into the
        // next.
        const std::string name = "f" + std::to_string(index++);
        file(name, "x", c.before);
        EXPECT_TRUE(setAttributes(lib(name).c_str(), c.request)) << std::oct << c.before << " " << c.request;
        EXPECT_EQ(c.after, modeOf(native(name))) << std::oct << c.before << " " << c.request;
        // Reading back must agree with the owner write bit alone. For example, 0444 gives READONLY
        // and 0664 gives NORMAL.
        uint32 expected = (c.after & S_IWUSR) == 0 ? READONLY : NORMAL;
        EXPECT_EQ(expected, getAttributes(lib(name).c_str())) << name;
    }
}

TEST_F(qelPlatformFsItems, SetAttributesRoundTripsOnFilesAndFolders)
{
    file(".dot-file");
    folder("folder");
    for (const char* name : {".dot-file", "folder", "folder\\"})
    {
        // The value read back already holds HIDDEN for the dot file and DIR_ for the folders.
        // Setting it again must be accepted, and only READONLY may change.
        uint32 before = getAttributes(lib(name).c_str());
        ASSERT_TRUE(setAttributes(lib(name).c_str(), before | READONLY)) << name;
        EXPECT_EQ(before | READONLY, getAttributes(lib(name).c_str())) << name;
        ASSERT_TRUE(setAttributes(lib(name).c_str(), before)) << name;
        EXPECT_EQ(before, getAttributes(lib(name).c_str())) << name;
    }
}

TEST_F(qelPlatformFsItems, SetAttributesNeverChangesALinksTarget)
{
    file("writable", "x", 0644);
    file("readonly", "x", 0444);
    folder("folder", 0755);
    link("to-writable", native("writable"));
    link("to-readonly", native("readonly"));
    link("to-folder", native("folder"));
    link("dangling", native("missing"));
    struct Case
    {
        const char* link;
        uint32 request;
        const char* target;
        mode_t targetMode;
    };
    // Setting attributes through a link must leave the target's mode as it was, with or without a
    // trailing separator. For a dangling link, nothing may be created at the missing target.
    const Case cases[] = {
        {"to-writable", READONLY, "writable", 0644}, {"to-readonly", NORMAL, "readonly", 0444},
        {"to-folder", READONLY, "folder", 0755},     {"to-folder\\", READONLY, "folder", 0755},
        {"dangling", READONLY, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(setAttributes(lib(c.link).c_str(), c.request)) << c.link;
        if (c.target != nullptr)
        {
            EXPECT_EQ(c.targetMode, modeOf(native(c.target))) << c.link;
        }
        // Checked on every case, not only the dangling one, so any call that creates the missing
        // target is caught.
        EXPECT_FALSE(exists(native("missing"))) << c.link;
    }
}

TEST_F(qelPlatformFsItems, SetAttributesRefusesInvalidAttributesAndMissingPaths)
{
    file("f", "x", 0644);
    platform::setLastError(NO_ERROR);
    // INVALID_ATTRIBUTES is refused with EINVAL before the file is touched, so the mode must stay
    // 0644.
    EXPECT_FALSE(setAttributes(lib("f").c_str(), INVALID_ATTRIBUTES));
    EXPECT_EQ(err(EINVAL), platform::getLastError());
    EXPECT_EQ(0644u, modeOf(native("f")));

    platform::setLastError(NO_ERROR);
    EXPECT_FALSE(setAttributes(lib("missing").c_str(), READONLY));
    EXPECT_EQ(err(ENOENT), platform::getLastError());
    EXPECT_FALSE(exists(native("missing")));

    platform::setLastError(NO_ERROR);
    // A trailing separator after a file names no folder, so the call fails with ENOENT and the
    // file keeps its mode.
    EXPECT_FALSE(setAttributes(lib("f\\").c_str(), READONLY));
    EXPECT_EQ(err(ENOENT), platform::getLastError());
    EXPECT_EQ(0644u, modeOf(native("f")));
}

// ---------------------------------------------------------------------------------------------
// Bad paths: every function fails with the last error set

TEST_F(qelPlatformFsItems, BadPathsFailEverywhereWithTheLastErrorSet)
{
    file("existing");
    std::string tooLong = libDir();
    // Appends three characters at a time until the path is more than PATH_MAX + 100 long, so the
    // whole path, not any single name, is too long.
    while (tooLong.size() <= PATH_MAX + 100)
    {
        tooLong += "\\dd";
    }
    // A single component of NAME_MAX + 1 bytes inside a short path. It must fail on the name
    // length, with ENAMETOOLONG, rather than as a missing folder.
    std::string longName = libDir() + "\\" + std::string(NAME_MAX + 1, 'n') + "\\x";
    struct PathCase
    {
        const char* label;
        const char* path;
        uint32 error;
    };
    // Null fails with EINVAL. Empty paths and paths on another drive, a UNC share or a device
    // namespace all fail with ENOENT. Both length cases fail with ENAMETOOLONG.
    const PathCase paths[] = {
        {"null", nullptr, err(EINVAL)},
        {"empty", "", err(ENOENT)},
        {"other drive", "D:\\x", err(ENOENT)},
        {"UNC", "\\\\server\\share\\x", err(ENOENT)},
        {"device", "\\\\.\\pipe\\x", err(ENOENT)},
        {"beyond PATH_MAX", tooLong.c_str(), err(ENAMETOOLONG)},
        {"name beyond NAME_MAX", longName.c_str(), err(ENAMETOOLONG)},
    };
    // The existing file is the other end of both rename cases, so a bad path is tested as the
    // source and as the destination.
    const std::string existing = lib("existing");
    struct Function
    {
        const char* name;
        std::function<bool(const char*)> call; // true when the call reported success
    };
    const Function functions[] = {
        {"getAttributes", [](const char* p) { return getAttributes(p) != INVALID_ATTRIBUTES; }},
        {"setAttributes", [](const char* p) { return setAttributes(p, READONLY); }},
        {"isEnterableFolder", [](const char* p) { return isEnterableFolder(p); }},
        {"getStatusSize",
         [](const char* p) {
             uint64 size = 0;
             return getStatusSize(p, size);
         }},
        {"getIdentity",
         [](const char* p) {
             uint64 device = 0;
             uint64 inode = 0;
             return getIdentity(p, device, inode);
         }},
        {"getItemIdentity",
         [](const char* p) {
             uint64 device = 0;
             uint64 inode = 0;
             return getItemIdentity(p, device, inode);
         }},
        {"makeFolder", [](const char* p) { return makeFolder(p); }},
        {"removeFolder", [](const char* p) { return removeFolder(p); }},
        {"removeFile", [](const char* p) { return removeFile(p); }},
        {"renameItem from", [&existing](const char* p) { return renameItem(p, (existing + ".new").c_str()); }},
        {"renameItem to", [&existing](const char* p) { return renameItem(existing.c_str(), p); }},
        {"findEntries",
         [](const char* p) {
             // Starts with one element so the check below proves that a failed search also empties
             // the result vector.
             std::vector<FindEntry> entries(1);
             bool ok = findEntries(p, entries);
             EXPECT_TRUE(entries.empty());
             return ok;
         }},
    };
    // Every function is paired with every bad path. Each pair must fail and set exactly the listed
    // error.
    for (const Function& function : functions)
    {
        for (const PathCase& path : paths)
        {
            platform::setLastError(NO_ERROR);
            EXPECT_FALSE(function.call(path.path)) << function.name << " / " << path.label;
            EXPECT_EQ(path.error, platform::getLastError()) << function.name << " / " << path.label;
        }
    }
    // After all the failed calls, including setAttributes and both rename directions, the existing
    // file must still hold its bytes.
    std::string bytes;
    ASSERT_TRUE(qeltest::readFileBytes(native("existing"), bytes));
    EXPECT_EQ("data", bytes);
}

// ---------------------------------------------------------------------------------------------
// Folder search

TEST_P(qelPlatformFsItemsListing, SearchOrderAndWildcardMatching)
{
    // The names cover mixed case, a leading dot, no extension, two dots, bytes above 0x7F, a
    // leading tilde and a literal '*'.
    for (const char* name : {"a.txt", "B.txt", "b.txt", "ab", "abc.log", ".hidden", "noext", "x.tar.gz",
                             "\xC3\xA9t\xC3\xA9", "~tilde", "a*b"})
    {
        file(name);
    }
    folder("sub");
    struct Case
    {
        const char* pattern; // the last component
        std::vector<std::string> names;
    };
    // Results are sorted byte-wise with "." and ".." first. 'B' (0x42) sorts before 'a', "a*b"
    // sorts before "a.txt" because '*' (0x2A) is below '.' (0x2E), and the name with high bytes
    // comes last.
    const std::vector<std::string> all = {
        ".",       "..",    ".hidden", "B.txt", "a*b",      "a.txt",  "ab",
        "abc.log", "b.txt", "noext",   "sub",   "x.tar.gz", "~tilde", "\xC3\xA9t\xC3\xA9"};
    // "*.*" matches names without a dot too. "*.*.*" matches ".." because each '*' can be empty.
    // "?" matches only the one-byte name ".". "a*b" matches the literal "a*b" and "ab", with '*'
    // standing for nothing in "ab".
    const Case cases[] = {
        {"*", all},
        {"*.*", all},
        {"**", all},
        {"*.txt", {"B.txt", "a.txt", "b.txt"}},
        {"?.txt", {"B.txt", "a.txt", "b.txt"}},
        {"a*", {"a*b", "a.txt", "ab", "abc.log"}},
        {"a?", {"ab"}},
        {"*b*", {"a*b", "ab", "abc.log", "b.txt", "sub"}},
        {"a*b", {"a*b", "ab"}},
        {"*.*.*", {"..", "x.tar.gz"}},
        {".*", {".", "..", ".hidden"}},
        {"?", {"."}},
        {"??", {"..", "ab"}},
        {"*x*t*", {"B.txt", "a.txt", "b.txt", "noext", "x.tar.gz"}},
        {"*.gz", {"x.tar.gz"}},
        {"ab", {"ab"}}, // no wildcard: that one name
        {"a.txt", {"a.txt"}},
        {"..", {".."}},
        {"s?b", {"sub"}},
        {"\xC3\xA9*", {"\xC3\xA9t\xC3\xA9"}},
        {"\xC3\xA9t?", {}}, // '?' stands for one byte, not one character
        {"\xC3\xA9t??", {"\xC3\xA9t\xC3\xA9"}},
        {"AB", {}}, // byte-wise, case counts
        {"missing*", {}},
        {"", {}}, // a folder path alone matches nothing
        {"a.txt*x", {}},
    };
    for (const Case& c : cases)
    {
        // The pattern is the temporary folder plus one last component. Only that component holds
        // wildcards.
        const std::string pattern = libDir() + "\\" + c.pattern;
        std::vector<FindEntry> entries;
        platform::setLastError(NO_ERROR);
        bool ok = findEntries(pattern.c_str(), entries);
        // The search succeeds exactly when something matched. With no match it returns false,
        // leaves an empty list and sets ENOENT.
        EXPECT_EQ(!c.names.empty(), ok) << c.pattern;
        EXPECT_EQ(c.names, namesOf(entries)) << c.pattern;
        EXPECT_EQ(c.names.empty() ? err(ENOENT) : NO_ERROR, platform::getLastError()) << c.pattern;
    }
}

TEST_P(qelPlatformFsItemsListing, EntriesCarryTheAttributesAndSizesOfTheirItems)
{
    file("plain.txt", std::string(1234, 'p'));
    file("readonly.txt", "ro", 0444);
    file(".hidden", "");
    folder("sub");
    folder("ro-sub", 0555);
    link("to-file", "plain.txt");
    link("to-folder", "sub");
    link("dangling", "missing");
    std::vector<FindEntry> entries;
    ASSERT_TRUE(findEntries((libDir() + "\\*.*").c_str(), entries));
    // The ten entries in byte order are ".", "..", ".hidden", "dangling", "plain.txt",
    // "readonly.txt", "ro-sub", "sub", "to-file" and "to-folder". The fixed indices below rely on
    // this order.
    ASSERT_EQ(10u, entries.size());
    // Each entry as getAttributes and lstat see its item; folders have no size.
    for (const FindEntry& entry : entries)
    {
        const std::string path = libDir() + "\\" + entry.name;
        EXPECT_EQ(getAttributes(path.c_str()), entry.attributes) << entry.name;
        struct stat status;
        ASSERT_EQ(0, ::lstat(native(entry.name).c_str(), &status));
        // For a link, lstat's size is the length of its target text, so to-file, which points to
        // "plain.txt", must report 9. Entries with DIR_, including a link to a folder, must report
        // 0.
        uint64 size = (entry.attributes & DIR_) != 0 ? 0 : static_cast<uint64>(status.st_size);
        EXPECT_EQ(size, entry.size) << entry.name;
    }
    EXPECT_EQ(DIR_, entries[0].attributes);
    EXPECT_EQ(DIR_, entries[1].attributes);
    EXPECT_EQ(1234u, entries[4].size);             // plain.txt
    EXPECT_EQ(LINK | DIR_, entries[9].attributes); // to-folder
    EXPECT_EQ(0u, entries[9].size);
}

TEST_P(qelPlatformFsItemsListing, NamesHoldingABackslashAreLeftOut)
{
    // Natively, a backslash is an ordinary byte in a name. Such names, including one that would
    // read as "..\\escape" in library form, must not appear in results.
    file("back\\slash");
    file("..\\escape");
    file("kept");
    std::vector<FindEntry> entries;
    ASSERT_TRUE(findEntries((libDir() + "\\*").c_str(), entries));
    EXPECT_EQ((std::vector<std::string>{".", "..", "kept"}), namesOf(entries));

    platform::setLastError(NO_ERROR);
    // When the only match holds a backslash, the search fails with ENOENT and returns no entries.
    EXPECT_FALSE(findEntries((libDir() + "\\*slash").c_str(), entries));
    EXPECT_EQ(err(ENOENT), platform::getLastError());
    EXPECT_TRUE(entries.empty());
}

TEST_P(qelPlatformFsItemsListing, FolderPartForms)
{
    folder("sub");
    file("sub/a.txt");
    file("sub/b.log");
    file("top.txt");
    const std::vector<std::string> subAll = {".", "..", "a.txt", "b.log"};
    struct Case
    {
        std::string pattern;
        std::vector<std::string> names;
        uint32 error;
    };
    // Folder parts may use doubled separators, '/', native form or "..". A missing folder or a
    // file as the folder fails with ENOENT. A trailing separator leaves an empty name pattern,
    // which matches nothing. Paths on another drive or a UNC share also fail with ENOENT.
    const Case cases[] = {
        {libDir() + "\\sub\\*.*", subAll, NO_ERROR},
        {libDir() + "\\sub\\\\*.*", subAll, NO_ERROR}, // a doubled separator is accepted
        {libDir() + "\\sub/*.*", subAll, NO_ERROR},
        {mDir.path() + "/sub/*", subAll, NO_ERROR}, // native paths work too
        {libDir() + "\\sub\\..\\*.txt", {"top.txt"}, NO_ERROR},
        {libDir() + "\\missing\\*", {}, err(ENOENT)},
        {libDir() + "\\top.txt\\*", {}, err(ENOENT)}, // a file is no folder
        {libDir() + "\\sub\\", {}, err(ENOENT)},
        {"D:\\*", {}, err(ENOENT)},
        {"\\\\server\\share\\*", {}, err(ENOENT)},
    };
    for (const Case& c : cases)
    {
        std::vector<FindEntry> entries;
        platform::setLastError(NO_ERROR);
        EXPECT_EQ(!c.names.empty(), findEntries(c.pattern.c_str(), entries)) << c.pattern;
        EXPECT_EQ(c.names, namesOf(entries)) << c.pattern;
        EXPECT_EQ(c.error, platform::getLastError()) << c.pattern;
    }
}

TEST_P(qelPlatformFsItemsListing, PatternsWithoutAFolderSearchTheCurrentFolder)
{
    file("one.txt");
    file("two.log");
    // The guard is made before chdir, so the original folder is saved and restored even if a check
    // fails.
    CurrentFolderGuard guard;
    ASSERT_EQ(0, ::chdir(mDir.path().c_str()));
    struct Case
    {
        const char* pattern;
        std::vector<std::string> names;
    };
    // A pattern without a folder, or with only a drive and no separator, searches the current
    // folder. Another drive finds nothing, and a bare "C:" is an empty name pattern.
    const Case cases[] = {
        {"*.txt", {"one.txt"}},
        {"*", {".", "..", "one.txt", "two.log"}},
        {"C:*.log", {"two.log"}}, // the drive's current folder, not its root
        {"c:two.log", {"two.log"}},
        {".\\*.txt", {"one.txt"}},
        {"D:*.txt", {}},
        {"C:", {}}, // the current folder with an empty name pattern
    };
    for (const Case& c : cases)
    {
        std::vector<FindEntry> entries;
        EXPECT_EQ(!c.names.empty(), findEntries(c.pattern, entries)) << c.pattern;
        EXPECT_EQ(c.names, namesOf(entries)) << c.pattern;
    }
}

TEST(qelPlatformFsItemsSearch, RootFolderHasNoDotEntries)
{
    // The drive root, reached by "C:\\", "\\", "/" or "C:\\..", must list no dot entries, must
    // hold tmp, and must be sorted with no name twice. adjacent_find on a sorted list finds any
    // duplicate.
    for (const char* pattern : {"C:\\*", "c:\\*.*", "\\*", "C:\\..\\*", "/*"})
    {
        std::vector<FindEntry> entries;
        ASSERT_TRUE(findEntries(pattern, entries)) << pattern;
        std::vector<std::string> names = namesOf(entries);
        EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), ".")) << pattern;
        EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), "..")) << pattern;
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "tmp")) << pattern;
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << pattern;
        EXPECT_EQ(names.end(), std::adjacent_find(names.begin(), names.end())) << pattern;
    }
    std::vector<FindEntry> entries;
    platform::setLastError(NO_ERROR);
    // The root has no ".." entry to match, so a search for "C:\\.." fails with ENOENT.
    EXPECT_FALSE(findEntries("C:\\..", entries));
    EXPECT_EQ(err(ENOENT), platform::getLastError());
}

TEST_P(qelPlatformFsItemsListing, EntriesVanishingDuringTheSearchAreSkipped)
{
    // One thread removes the files while this one lists them, so entries read from the folder are
    // often gone before their status is read.
    constexpr int COUNT = 3000;
    for (int i = 0; i < COUNT; ++i)
    {
        char name[16];
        // Names are zero-padded to five digits, f00000 to f02999, so byte order matches numeric
        // order and the increasing-order check below holds.
        std::snprintf(name, sizeof(name), "f%05d", i);
        ASSERT_TRUE(qeltest::writeFileBytes(native(name), ""));
    }
    std::atomic<bool> done{false};
    std::thread remover([&] {
        for (int i = 0; i < COUNT; ++i)
        {
            char name[16];
            std::snprintf(name, sizeof(name), "f%05d", i);
            ::unlink(native(name).c_str());
        }
        done = true;
    });
    const std::string pattern = libDir() + "\\*";
    bool sound = true;
    // Stops at the first unsound listing, once a listing started after removal finished, or after
    // 1000 listings.
    for (int listing = 0; sound && listing < 1000; ++listing)
    {
        // done is read before the listing starts. If the remover had already finished, the listing
        // must show only "." and "..".
        bool last = done;
        std::vector<FindEntry> entries;
        sound = findEntries(pattern.c_str(), entries) && entries.size() >= 2 && entries[0].name == "." &&
                entries[1].name == "..";
        for (size_t i = 2; sound && i < entries.size(); ++i)
        {
            // Every remaining entry must be an empty NORMAL file in strictly increasing order. An
            // entry removed between reading the folder and reading its status must be left out,
            // not reported with other attributes.
            sound = entries[i].attributes == NORMAL && entries[i].size == 0 &&
                    (i == 2 || entries[i - 1].name < entries[i].name);
        }
        if (last)
        {
            sound = sound && entries.size() == 2;
            break;
        }
    }
    remover.join();
    EXPECT_TRUE(sound);
}

TEST_P(qelPlatformFsItemsListing, NoNameTwiceWhileEntriesComeAndGo)
{
    const std::string pattern = libDir() + "\\*";
    // Runs 300 searches while qeltest::listWhileChurning changes the folder's entries. The checks
    // below require each search to succeed, no search to hold a name twice, and refused to stay
    // zero.
    qeltest::ChurnedListings seen = qeltest::listWhileChurning(mDir.path(), 300, [&](std::vector<std::string>& names) {
        std::vector<FindEntry> entries;
        bool found = findEntries(pattern.c_str(), entries);
        names = namesOf(entries);
        return found;
    });
    EXPECT_TRUE(seen.listed) << "listing " << seen.listings << " failed";
    EXPECT_EQ("", seen.repeated) << "listing " << seen.listings << " held it twice";
    EXPECT_EQ(0, seen.refused);
}

// ---------------------------------------------------------------------------------------------
// Enterable folders, sizes and identities

TEST_F(qelPlatformFsItems, EnterableFolders)
{
    file("file");
    folder("folder");
    link("to-folder", native("folder"));
    link("to-file", native("file"));
    link("dangling", native("missing"));
    struct Case
    {
        std::string path;
        bool enterable;
    };
    // Folders, links to folders, the dot names, the root, a bare drive and the temporary folder
    // are enterable. Files, links to files, dangling links, missing names and paths under a file
    // are not.
    const Case cases[] = {
        {lib("folder"), true},
        {lib("folder\\"), true},
        {lib("to-folder"), true},
        {lib("to-folder\\"), true},
        {".", true},
        {"..", true},
        {"C:\\", true},
        {"C:", true},
        {libDir(), true},
        {lib("file"), false},
        {lib("to-file"), false},
        {lib("dangling"), false},
        {lib("missing"), false},
        {lib("file\\x"), false},
    };
    for (const Case& c : cases)
    {
        platform::setLastError(NO_ERROR);
        EXPECT_EQ(c.enterable, isEnterableFolder(c.path.c_str())) << c.path;
        // A folder that cannot be entered always reports ENOENT, even for a file that exists.
        EXPECT_EQ(c.enterable ? NO_ERROR : err(ENOENT), platform::getLastError()) << c.path;
    }
}

TEST_F(qelPlatformFsItems, StatusSizesAndIdentitiesFollowLinks)
{
    file("file", std::string(25000, 'x'));
    folder("folder");
    link("to-file", "file");
    // A hard link to the same file, used below to show that it shares the file's identity.
    ASSERT_EQ(0, ::link(native("file").c_str(), native("hard").c_str()));
    uint64 size = 1;
    // getStatusSize follows links. The link to the file reports the file's 25000 bytes, and a
    // folder reports 0. size starts at 1 so the folder case proves the function writes 0.
    ASSERT_TRUE(getStatusSize(lib("file").c_str(), size));
    EXPECT_EQ(25000u, size);
    ASSERT_TRUE(getStatusSize(lib("to-file").c_str(), size));
    EXPECT_EQ(25000u, size);
    ASSERT_TRUE(getStatusSize(lib("folder").c_str(), size));
    EXPECT_EQ(0u, size);

    uint64 device = 0;
    uint64 inode = 0;
    ASSERT_TRUE(getIdentity(lib("file").c_str(), device, inode));
    // A symbolic link, a hard link and a path through "folder\\.." all reach the same device and
    // inode as the file.
    for (const char* other : {"to-file", "hard", "folder\\..\\file"})
    {
        uint64 otherDevice = 0;
        uint64 otherInode = 0;
        ASSERT_TRUE(getIdentity(lib(other).c_str(), otherDevice, otherInode)) << other;
        EXPECT_EQ(device, otherDevice) << other;
        EXPECT_EQ(inode, otherInode) << other;
    }
    uint64 folderDevice = 0;
    uint64 folderInode = 0;
    ASSERT_TRUE(getIdentity(lib("folder").c_str(), folderDevice, folderInode));
    EXPECT_NE(inode, folderInode);

    // The item's own identity: the same as the target's for the file and a hard link, the link's
    // own for a symbolic one, also with a trailing separator.
    struct Case
    {
        const char* path;
        const char* item;
        bool sameAsFile;
    } cases[] = {{"file", "file", true},
                 {"hard", "hard", true},
                 {"to-file", "to-file", false},
                 {"to-folder", "to-folder", false},
                 {"to-folder\\", "to-folder", false}};
    // The link is made after the table and before the loop, so it exists when its cases run.
    link("to-folder", "folder");
    for (const Case& c : cases)
    {
        uint64 itemDevice = 0;
        uint64 itemInode = 0;
        ASSERT_TRUE(getItemIdentity(lib(c.path).c_str(), itemDevice, itemInode)) << c.path;
        // getItemIdentity does not follow a symbolic link. Only the file itself and its hard link
        // share the file's identity.
        EXPECT_EQ(c.sameAsFile, itemDevice == device && itemInode == inode) << c.path;
        struct stat own;
        ASSERT_EQ(0, ::lstat(native(c.item).c_str(), &own)) << c.path;
        // The inode must be the one lstat reports for the named item, so "to-folder\\" gives the
        // link's own inode, not the folder's.
        EXPECT_EQ(static_cast<uint64>(own.st_ino), itemInode) << c.path;
    }
    EXPECT_FALSE(getItemIdentity(lib("missing").c_str(), device, inode));
}

// ---------------------------------------------------------------------------------------------
// Creating, removing and renaming

TEST_F(qelPlatformFsItems, MakeFolder)
{
    file("file");
    EXPECT_TRUE(makeFolder(lib("new").c_str()));
    EXPECT_EQ(DIR_, getAttributes(lib("new").c_str()));
    struct Case
    {
        std::string path;
        uint32 error;
    };
    // An existing folder, file or root fails with EEXIST. A missing parent, or a file where a
    // parent folder should be, fails with ENOENT.
    const Case cases[] = {
        {lib("new"), err(EEXIST)},     {lib("file"), err(EEXIST)}, {lib("missing\\x"), err(ENOENT)},
        {lib("file\\x"), err(ENOENT)}, {"C:\\", err(EEXIST)},
    };
    for (const Case& c : cases)
    {
        platform::setLastError(NO_ERROR);
        EXPECT_FALSE(makeFolder(c.path.c_str())) << c.path;
        EXPECT_EQ(c.error, platform::getLastError()) << c.path;
    }
}

TEST_F(qelPlatformFsItems, RemoveFileNeverRemovesAFolderOrALinksTarget)
{
    file("file");
    file("readonly", "x", 0444);
    folder("folder");
    folder("target");
    file("target/inside");
    link("to-folder", native("target"));
    link("to-file", native("file"));
    link("dangling", native("missing"));

    platform::setLastError(NO_ERROR);
    // A folder is refused with EISDIR, with or without a trailing separator, and must still exist
    // afterwards.
    EXPECT_FALSE(removeFile(lib("folder").c_str()));
    EXPECT_EQ(err(EISDIR), platform::getLastError());
    EXPECT_TRUE(exists(native("folder")));
    EXPECT_FALSE(removeFile(lib("folder\\").c_str()));
    EXPECT_EQ(err(EISDIR), platform::getLastError());
    EXPECT_TRUE(exists(native("folder")));

    // Links of every kind are removed as entries. The checks after the loop show that the linked
    // folder's content and the linked file are untouched.
    for (const char* name : {"to-folder", "to-file", "dangling"})
    {
        EXPECT_TRUE(removeFile(lib(name).c_str())) << name;
        EXPECT_FALSE(exists(native(name))) << name;
    }
    EXPECT_TRUE(exists(native("target/inside")));
    EXPECT_TRUE(exists(native("file")));

    EXPECT_TRUE(removeFile(lib("file").c_str()));
    EXPECT_FALSE(exists(native("file")));
    // A file without write permission is still removed.
    EXPECT_TRUE(removeFile(lib("readonly").c_str()));
    EXPECT_FALSE(exists(native("readonly")));

    platform::setLastError(NO_ERROR);
    // A second removal of the same file fails with ENOENT.
    EXPECT_FALSE(removeFile(lib("file").c_str()));
    EXPECT_EQ(err(ENOENT), platform::getLastError());
}

TEST_F(qelPlatformFsItems, RemoveFolderRemovesLinksNeverTheirTargets)
{
    folder("target");
    file("target/inside");
    file("file");
    link("to-folder", native("target"));
    link("to-folder-2", native("target"));
    link("to-file", native("file"));
    link("dangling", native("missing"));
    // removeFolder removes a link itself, whether its target is a folder, a file or missing, and
    // also when the path has a trailing separator.
    for (const char* name : {"to-folder", "to-folder-2\\", "to-file", "dangling"})
    {
        EXPECT_TRUE(removeFolder(lib(name).c_str())) << name;
        // The trailing separator is dropped to get the entry's native name for the existence
        // check.
        std::string bare(name);
        if (bare.back() == '\\')
        {
            bare.pop_back();
        }
        EXPECT_FALSE(exists(native(bare))) << name;
    }
    EXPECT_TRUE(exists(native("target/inside")));
    EXPECT_TRUE(exists(native("file")));
}

TEST_F(qelPlatformFsItems, RemoveFolderRefusals)
{
    folder("full");
    file("full/inside");
    folder("empty");
    file("file");
    struct Case
    {
        std::string path;
        uint32 error;
    };
    // A folder with content fails with ENOTEMPTY, and a file fails with ENOTDIR. A file with a
    // trailing separator, or a missing name, fails with ENOENT.
    const Case cases[] = {
        {lib("full"), err(ENOTEMPTY)},
        {lib("file"), err(ENOTDIR)},
        {lib("file\\"), err(ENOENT)},
        {lib("missing"), err(ENOENT)},
    };
    for (const Case& c : cases)
    {
        platform::setLastError(NO_ERROR);
        EXPECT_FALSE(removeFolder(c.path.c_str())) << c.path;
        EXPECT_EQ(c.error, platform::getLastError()) << c.path;
    }
    EXPECT_TRUE(exists(native("full/inside")));
    EXPECT_TRUE(exists(native("file")));
    // An empty folder is removed even when named with a trailing separator.
    EXPECT_TRUE(removeFolder(lib("empty\\").c_str()));
    EXPECT_FALSE(exists(native("empty")));
}

TEST_F(qelPlatformFsItems, RenameItemNeverReplaces)
{
    file("source", "source bytes");
    file("taken", "taken bytes");
    folder("folder");
    folder("other-folder");
    file("other-folder/inside", "inside");
    link("to-file", native("taken"));
    struct Case
    {
        const char* from;
        const char* to;
    };
    // Any existing destination is refused with EEXIST: a file, a folder, a link, or the source
    // itself. The checks after the loop show that no data moved.
    const Case refused[] = {
        {"source", "taken"},        {"source", "folder"},  {"folder", "taken"},
        {"folder", "other-folder"}, {"source", "to-file"}, {"source", "source"},
    };
    for (const Case& c : refused)
    {
        platform::setLastError(NO_ERROR);
        EXPECT_FALSE(renameItem(lib(c.from).c_str(), lib(c.to).c_str())) << c.from << " -> " << c.to;
        EXPECT_EQ(err(EEXIST), platform::getLastError()) << c.from << " -> " << c.to;
    }
    std::string bytes;
    ASSERT_TRUE(qeltest::readFileBytes(native("source"), bytes));
    EXPECT_EQ("source bytes", bytes);
    ASSERT_TRUE(qeltest::readFileBytes(native("taken"), bytes));
    EXPECT_EQ("taken bytes", bytes);
    EXPECT_TRUE(exists(native("other-folder/inside")));
    EXPECT_TRUE(isLink(native("to-file")));

    // A missing source, a missing destination folder, or a file used as the destination folder
    // fails with ENOENT.
    const Case missing[] = {{"missing", "new"}, {"source", "missing\\new"}, {"source", "taken\\new"}};
    for (const Case& c : missing)
    {
        platform::setLastError(NO_ERROR);
        EXPECT_FALSE(renameItem(lib(c.from).c_str(), lib(c.to).c_str())) << c.from << " -> " << c.to;
        EXPECT_EQ(err(ENOENT), platform::getLastError()) << c.from << " -> " << c.to;
    }

    // A move into another folder under a new name succeeds. The bytes arrive and the source is
    // gone.
    EXPECT_TRUE(renameItem(lib("source").c_str(), lib("folder\\moved").c_str()));
    ASSERT_TRUE(qeltest::readFileBytes(native("folder/moved"), bytes));
    EXPECT_EQ("source bytes", bytes);
    EXPECT_FALSE(exists(native("source")));
    EXPECT_TRUE(renameItem(lib("other-folder").c_str(), lib("renamed-folder").c_str()));
    EXPECT_TRUE(exists(native("renamed-folder/inside")));
    // A link moves as itself; its target stays.
    EXPECT_TRUE(renameItem(lib("to-file").c_str(), lib("link-moved").c_str()));
    EXPECT_TRUE(isLink(native("link-moved")));
    ASSERT_TRUE(qeltest::readFileBytes(native("taken"), bytes));
    EXPECT_EQ("taken bytes", bytes);
}

// ---------------------------------------------------------------------------------------------
// Current folder

TEST_F(qelPlatformFsItems, CurrentFolderIsALibraryPath)
{
    CurrentFolderGuard guard;
    folder("sub dir");
    // The folder name holds a space, so the conversion must keep spaces intact.
    ASSERT_EQ(0, ::chdir(native("sub dir").c_str()));
    char buffer[PATH_MAX];
    ASSERT_NE(nullptr, ::getcwd(buffer, sizeof(buffer)));
    const std::string current = getCurrentFolder();
    EXPECT_EQ(toLibraryPath(buffer), current);
    EXPECT_EQ(0u, current.rfind("C:\\", 0)) << current;
    EXPECT_EQ(std::string::npos, current.find('/')) << current;
    // The result must end with "\\sub dir", whose 8 characters start at size() - 8.
    EXPECT_EQ(current.size() - 8, current.rfind("\\sub dir")) << current;
    EXPECT_TRUE(isEnterableFolder(current.c_str()));

    ASSERT_EQ(0, ::chdir("/"));
    // The native root "/" maps to the drive root "C:\\".
    EXPECT_EQ("C:\\", getCurrentFolder());
}

TEST_F(qelPlatformFsItems, CurrentFolderDeeperThanPathMax)
{
    CurrentFolderGuard guard;
    ASSERT_EQ(0, ::chdir(mDir.path().c_str()));
    const std::string name(200, 'd');
    std::string expected = libDir();
    int depth = 0;
    bool built = true;
    // Each level adds 201 characters, a separator plus the 200-byte name, so depth grows until the
    // expected path is longer than PATH_MAX + 500. With a PATH_MAX of 4096, that point is past
    // 4596 characters.
    while (built && expected.size() <= PATH_MAX + 500)
    {
        built = ::mkdir(name.c_str(), 0755) == 0;
        // If the new level cannot be entered, it is removed at once so the clean-up below only has
        // to climb the levels that were entered.
        if (built && ::chdir(name.c_str()) != 0)
        {
            ::rmdir(name.c_str());
            built = false;
        }
        if (built)
        {
            expected += "\\" + name;
            ++depth;
        }
    }
    // The path is compared only when every level was built. A build failure is reported by the
    // last check.
    if (built)
    {
        EXPECT_EQ(expected, getCurrentFolder());
    }
    // The temporary folder's clean-up cannot reach this deep: climb out removing each level.
    for (int level = 0; level < depth; ++level)
    {
        EXPECT_EQ(0, ::chdir(".."));
        ::rmdir(name.c_str());
    }
    EXPECT_TRUE(built);
}

TEST_F(qelPlatformFsItems, CurrentFolderThatWasRemovedGivesEmpty)
{
    CurrentFolderGuard guard;
    folder("gone");
    ASSERT_EQ(0, ::chdir(native("gone").c_str()));
    ASSERT_EQ(0, ::rmdir(native("gone").c_str()));
    platform::setLastError(NO_ERROR);
    // Once the current folder is removed, the current folder is an empty string with ENOENT set.
    EXPECT_EQ("", getCurrentFolder());
    EXPECT_EQ(err(ENOENT), platform::getLastError());
}

// ---------------------------------------------------------------------------------------------
// Replacing rename

TEST_F(qelPlatformFsItems, ReplaceItemReplacesAFileAndNothingElse)
{
    file("new", "new bytes");
    file("old", "old bytes", 0444);
    folder("folder");
    file("folder/inside", "inside");

    // A read-only destination file is still replaced. It ends with the source's bytes, and the
    // source name is gone.
    ASSERT_TRUE(replaceItem(lib("new").c_str(), lib("old").c_str()));
    std::string bytes;
    ASSERT_TRUE(qeltest::readFileBytes(native("old"), bytes));
    EXPECT_EQ("new bytes", bytes);
    EXPECT_FALSE(exists(native("new")));

    // A target that is not there is made; a folder is never the source, and never replaced.
    file("second", "second bytes");
    // A destination that does not exist is created by the move.
    EXPECT_TRUE(replaceItem(lib("second").c_str(), lib("fresh").c_str()));
    ASSERT_TRUE(qeltest::readFileBytes(native("fresh"), bytes));
    EXPECT_EQ("second bytes", bytes);

    struct Case
    {
        const char* from;
        const char* to;
        int error;
    };
    // A folder as source or destination is refused with EISDIR. A missing source, or a missing
    // destination folder, fails with ENOENT.
    const Case refused[] = {
        {"folder", "old", EISDIR},
        {"old", "folder", EISDIR},
        {"missing", "old", ENOENT},
        {"old", "missing\\new", ENOENT},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        platform::setLastError(NO_ERROR);
        EXPECT_FALSE(replaceItem(lib(c.from).c_str(), lib(c.to).c_str()));
        EXPECT_EQ(err(c.error), platform::getLastError());
    }
    // After the refused calls, old still holds the bytes from the first replacement and the folder
    // keeps its content.
    ASSERT_TRUE(qeltest::readFileBytes(native("old"), bytes));
    EXPECT_EQ("new bytes", bytes);
    EXPECT_TRUE(exists(native("folder/inside")));
}
