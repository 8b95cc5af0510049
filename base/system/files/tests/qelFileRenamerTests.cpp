// The file renamer over real files in a temporary folder: pattern and replace rules, collisions,
// renaming with progress, failures midway, names that would leave the folder, assertions, and the
// wildcard match against a plain recursive transcription of its rule.

#include "qelAssertManager.h"
#include "qelException.h"
#include "qelFileRenamer.h"
#include "qelFileRenamerReference.h"
#include "qelFiles.h"
#include "qelListString.h"
#include "qelPlatformFs.h"
#include "qelPlatformUi.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <sys/stat.h>
#include <type_traits>
#include <utility>
#include <vector>

using namespace QELLIB;

namespace
{
typedef std::vector<std::string> Texts;

// The rules as written: qelFileRenamerReference.h.
using namespace qeltest::renamerref;

// ---- Helpers ----

qelListString toList(const Texts& texts)
{
    // Keeps order and repeats; setFiles decides what to do with repeated names.
    qelListString list;
    for (const std::string& text : texts)
    {
        list.add(qelString(text.c_str()));
    }
    return list;
}

Texts toTexts(const qelListString& list)
{
    Texts texts;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        texts.push_back(list[i].c_str());
    }
    return texts;
}

// lstat tests the entry itself, so a link counts as existing even when its target does not.
bool exists(const std::string& nativePath)
{
    struct stat info;
    return lstat(nativePath.c_str(), &info) == 0;
}

struct Call
{
    std::string oldName;
    std::string newName;
    double progress;
};

// Copies every onProgress call into a Call, in call order, for comparison after the rename.
class RecordingNotifier : public qelFileRenamer::IProgressNotifier
{
public:
    void onProgress(const char* oldName, const char* newName, double progress) override
    {
        calls.push_back({oldName, newName, progress});
    }

    std::vector<Call> calls;
};

// Restores the process's assertion mode and message box responder after each test.
class FileRenamerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(mDir.path().empty());
        // Saves the mode so TearDown can restore it for tests that switch the assertion mode.
        mPreviousMode = qelAssertManager::getInstance().getMode();
    }

    void TearDown() override { qelAssertManager::getInstance().setMode(mPreviousMode); }

    // The renamer takes library paths, while direct file checks use native() paths.
    std::string folder() const { return platform::fs::toLibraryPath(mDir.path()); }

    std::string native(const std::string& name) const { return mDir.file(name); }

    void makeFiles(const Texts& names) const
    {
        for (const std::string& name : names)
        {
            // Each content names its file, so after a rename the content tells which file was
            // moved where.
            ASSERT_TRUE(qeltest::writeFileBytes(native(name), "content of " + name)) << name;
        }
    }

    std::string content(const std::string& name) const
    {
        std::string bytes;
        return qeltest::readFileBytes(native(name), bytes) ? bytes : "<missing>";
    }

    // Every entry of the folder but "." and "..", in byte order.
    Texts listing() const
    {
        qelListString entries;
        qelFiles::getFiles(folder().c_str(), entries, false, false, nullptr);
        Texts names;
        for (const std::string& name : toTexts(entries))
        {
            // The listing holds the folder's "." and ".." entries, which are dropped here.
            if (name != "." && name != "..")
            {
                names.push_back(name);
            }
        }
        return names;
    }

    qeltest::TempDir mDir;
    qelAssertManager::Mode mPreviousMode;
};

enum RuleMode
{
    PATTERN,
    REPLACE
};

// Pattern mode uses only first; second is ignored.
void configure(qelFileRenamer& renamer, RuleMode mode, const std::string& first, const std::string& second)
{
    if (mode == PATTERN)
    {
        renamer.setPatternMode(first.c_str());
    }
    else
    {
        renamer.setReplaceMode(first.c_str(), second.c_str());
    }
}

// The names a preview gives, for names that need not exist; "<false>" when it refuses.
Texts previewNames(const std::string& folder, RuleMode mode, const std::string& first, const std::string& second,
                   const Texts& names)
{
    qelFileRenamer renamer;
    renamer.setFiles(folder.c_str(), toList(names));
    configure(renamer, mode, first, second);
    qelListString out;
    // Seeded so that a refusing preview shows whether it cleared the list or left it alone.
    out.add(qelString("left over"));
    bool collision = false;
    if (!renamer.preview(out, collision))
    {
        // On refusal "<false>" is put before whatever the list still holds: {"<false>", "left
        // over"} when the list was left alone, {"<false>"} when it was emptied.
        Texts refused = toTexts(out);
        refused.insert(refused.begin(), "<false>");
        return refused;
    }
    return toTexts(out);
}
} // namespace

TEST(qelFileRenamer, ModeValuesAndNotifierSlots)
{
    // Pins the enum values and the virtual destructors, so the types stay usable through base
    // pointers.
    EXPECT_EQ(0, static_cast<int>(qelFileRenamer::Mode::Pattern));
    EXPECT_EQ(1, static_cast<int>(qelFileRenamer::Mode::Replace));
    EXPECT_TRUE(std::has_virtual_destructor<qelFileRenamer>::value);
    EXPECT_TRUE(std::has_virtual_destructor<qelFileRenamer::IProgressNotifier>::value);
    EXPECT_TRUE(std::is_abstract<qelFileRenamer::IProgressNotifier>::value);
}

TEST_F(FileRenamerTest, PreviewTable)
{
    struct Case
    {
        RuleMode mode;
        const char* first;
        const char* second;
        Texts names;
        Texts expected;
    };
    // 100000 '#' give "1" padded to 100000 digits, so runs of any length must work.
    const std::string many(100000, '#');
    const Case cases[] = {
        // Pattern: '?' copies, '|' skips, '#' runs number, anything else is written out.
        {PATTERN, "Photo_###.jpg", "", {"x", "y", "z"}, {"Photo_001.jpg", "Photo_002.jpg", "Photo_003.jpg"}},
        {PATTERN, "?\?-#", "", {"abcdef"}, {"ab-1"}},
        {PATTERN, "|||?", "", {"abcd"}, {"d"}},
        {PATTERN, "File##", "", {"a", "b", "c"}, {"File01", "File02", "File03"}},
        {PATTERN, "?????", "", {"ab"}, {"ab"}},
        {PATTERN, "||||||?x?", "", {"ab"}, {"x"}},
        {PATTERN, "|?|?|?", "", {"abcdef", "ab"}, {"bdf", "b"}},
        {PATTERN, "#-##", "", {"a", "b"}, {"1-02", "3-04"}},
        {PATTERN, "############", "", {"a"}, {"000000000001"}},
        {PATTERN, "", "", {"a"}, {""}},
        {PATTERN, "*.?", "", {"abc"}, {"*.a"}},
        {PATTERN, "?", "", {"a", "b", "a"}, {"a", "b"}},
        // Replace with wildcards.
        {REPLACE,
         "*.txt",
         "*.bak",
         {"report.txt", "notes.md", "x.TXT", ".txt"},
         {"report.bak", "notes.md", "x.TXT", ".bak"}},
        {REPLACE, "IMG_????.jpg", "photo-????.jpg", {"IMG_0042.jpg", "IMG_042.jpg"}, {"photo-0042.jpg", "IMG_042.jpg"}},
        {REPLACE, "*-*", "*_*", {"a-b-c", "abc"}, {"a-b_c", "abc"}},
        {REPLACE, "img_???", "pic???", {"img_123", "img_1234"}, {"pic123", "img_1234"}},
        {REPLACE, "*", "fixed", {"a", "b.c"}, {"fixed", "fixed"}},
        {REPLACE, "a*b", "<*>", {"ab", "axxb", "abab", "ba"}, {"<>", "<xx>", "<ba>", "ba"}},
        // The bound for a '*' counts the next wildcard: "xa" does not match "*a*", "xab" does.
        {REPLACE, "*a*", "*[*]", {"xa", "xab", "aab"}, {"xa", "x[b]", "a[b]"}},
        {REPLACE, "*?", "*", {"abc"}, {"ab"}},
        {REPLACE, "?*?", "?*?", {"ab", "a", "abc"}, {"ab", "a", "abc"}},
        {REPLACE, "*.txt", "new.txt", {"a.txt", "b.md"}, {"new.txt", "b.md"}},
        // Replace without wildcards: every occurrence, left to right, case-sensitive.
        {REPLACE, "old", "new", {"old_old.txt", "OLD.txt"}, {"new_new.txt", "OLD.txt"}},
        {REPLACE, "aa", "a", {"aaaa", "aaa"}, {"aa", "aa"}},
        {REPLACE, "", "x", {"abc"}, {"abc"}},
        {REPLACE, " ", " ", {"a b", "c"}, {"a b", "c"}},
        // Replace texts that do not fit: refused, list empty.
        {REPLACE, "*_*", "*", {"a_b"}, {"<false>"}},
        {REPLACE, "a?*", "*?", {"abc"}, {"<false>"}},
        {REPLACE, "?", "??", {"a"}, {"<false>"}},
        {REPLACE, "*?", "?", {"a"}, {"<false>"}},
        {REPLACE, "abc", "*", {"abc"}, {"<false>"}},
        // Runs of '#' of any length.
        {PATTERN, many.c_str(), "", {"a"}, {std::string(many.size() - 1, '0') + "1"}},
    };
    for (const Case& c : cases)
    {
        // The pattern is cut to 40 characters, since the long '#' case would flood the trace.
        SCOPED_TRACE(std::string(c.mode == PATTERN ? "pattern " : "replace ") + std::string(c.first).substr(0, 40) +
                     " -> " + c.second);
        EXPECT_EQ(c.expected, previewNames(folder(), c.mode, c.first, c.second, c.names));
    }
    // No file was touched.
    EXPECT_TRUE(listing().empty());
}

TEST_F(FileRenamerTest, NewRenamerKeepsEveryNameAndRenamesNothing)
{
    // A renamer with no mode set still visits every name and reports each one, with its name
    // unchanged.
    makeFiles({"b.txt", "a b.txt"});
    qelFileRenamer renamer;
    renamer.setFiles(folder().c_str(), toList({"b.txt", "a b.txt"}));
    qelListString out;
    bool collision = false;
    ASSERT_TRUE(renamer.preview(out, collision));
    EXPECT_EQ(Texts({"b.txt", "a b.txt"}), toTexts(out));
    EXPECT_FALSE(collision);
    RecordingNotifier notifier;
    ASSERT_TRUE(renamer.rename(&notifier));
    // Byte order puts "a b.txt" first, but the notifier sees names in setFiles order.
    EXPECT_EQ(Texts({"a b.txt", "b.txt"}), listing());
    ASSERT_EQ(2u, notifier.calls.size());
    EXPECT_EQ("a b.txt", notifier.calls[1].newName);
}

TEST_F(FileRenamerTest, SetFilesKeepsTheFirstOfRepeatedNames)
{
    // A space replaced by a space leaves names unchanged, so the output shows which names setFiles
    // kept. Only exact repeats are dropped: "B" stays.
    EXPECT_EQ(Texts({"b", "a"}), previewNames(folder(), REPLACE, " ", " ", {"b", "a", "b"}));
    EXPECT_EQ(Texts({"b", "a", "B"}), previewNames(folder(), REPLACE, " ", " ", {"b", "a", "b", "B", "a"}));
}

TEST_F(FileRenamerTest, EmptyFolderOrNamesRefuseAndLeaveTheListAlone)
{
    // An empty folder text or an empty list refuses and keeps "left over" in the list.
    EXPECT_EQ(Texts({"<false>", "left over"}), previewNames("", PATTERN, "x", "", {"a"}));
    EXPECT_EQ(Texts({"<false>", "left over"}), previewNames(folder(), PATTERN, "x", "", {}));
    makeFiles({"a"});
    qelFileRenamer renamer;
    renamer.setPatternMode("x");
    RecordingNotifier notifier;
    // No setFiles yet: rename refuses without calling the notifier.
    EXPECT_FALSE(renamer.rename(&notifier));
    renamer.setFiles("", toList({"a"}));
    EXPECT_FALSE(renamer.rename(&notifier));
    EXPECT_TRUE(notifier.calls.empty());
    EXPECT_EQ(Texts({"a"}), listing());
}

TEST_F(FileRenamerTest, PatternCounterRestartsAtEveryPreviewAndCopiesAreDeep)
{
    qelFileRenamer renamer;
    renamer.setFiles(folder().c_str(), toList({"a", "b", "c"}));
    renamer.setPatternMode("File##");
    qelListString out;
    bool collision = false;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        // The same preview twice gives File01 again, so the '#' counter starts over on every
        // preview.
        ASSERT_TRUE(renamer.preview(out, collision));
        EXPECT_EQ(Texts({"File01", "File02", "File03"}), toTexts(out));
    }
    // The copy and the assigned renamer must keep their own names and rule after the source is
    // changed below.
    qelFileRenamer copy(renamer);
    qelFileRenamer assigned;
    assigned = renamer;
    renamer.setFiles(folder().c_str(), toList({"z"}));
    renamer.setReplaceMode("*", "y*");
    for (qelFileRenamer* other : {&copy, &assigned})
    {
        ASSERT_TRUE(other->preview(out, collision));
        EXPECT_EQ(Texts({"File01", "File02", "File03"}), toTexts(out));
    }
    ASSERT_TRUE(renamer.preview(out, collision));
    EXPECT_EQ(Texts({"yz"}), toTexts(out));
    // The last setter decides the mode.
    renamer.setPatternMode("p#");
    ASSERT_TRUE(renamer.preview(out, collision));
    EXPECT_EQ(Texts({"p1"}), toTexts(out));
}

TEST_F(FileRenamerTest, CollisionTable)
{
    struct Case
    {
        const char* title;
        Texts files;
        RuleMode mode;
        const char* first;
        const char* second;
        Texts names;
        bool preset;
        bool expected;
    };
    // "f2,f3" become "f1,f2": f2 is renamed to f1 before f3 needs the name f2, so no clash. In the
    // swap, f2 needs f1 while f1 is still there. "." and "..", a sub-folder, and a name differing
    // only in letter case show that any existing entry counts, compared exactly.
    const Case cases[] = {
        {"new name is an existing file", {"a.txt", "a.bak"}, REPLACE, "*.txt", "*.bak", {"a.txt"}, false, true},
        {"no clash", {"a.txt", "b.txt"}, REPLACE, "*.txt", "*.bak", {"a.txt", "b.txt"}, false, false},
        {"two names, one new name", {"a", "b"}, PATTERN, "same", "", {"a", "b"}, false, true},
        {"a to b, c to a: a has left", {"f2", "f3"}, PATTERN, "f#", "", {"f2", "f3"}, false, false},
        {"swap: b is still there", {"f1", "f2"}, PATTERN, "f#", "", {"f2", "f1"}, false, true},
        {"unchanged names never clash", {"a", "b"}, REPLACE, "x", "y", {"a", "b"}, false, false},
        {"flag already set stays set", {"a"}, REPLACE, "a", "b", {"a"}, true, true},
        {"letter case differs", {"a.txt", "A.bak"}, REPLACE, "*.txt", "*.bak", {"a.txt"}, false, false},
        {"the folder's '..' entry", {"a"}, PATTERN, "..", "", {"a"}, false, true},
        {"the folder's '.' entry", {"a"}, PATTERN, ".", "", {"a"}, false, true},
        {"a sub-folder", {"a"}, PATTERN, "sub", "", {"a"}, false, true},
        {"names that do not exist", {}, PATTERN, "n#", "", {"x", "y"}, false, false},
    };
    ASSERT_EQ(0, mkdir(native("sub").c_str(), 0700));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        // A fresh folder for each case, with its own "sub", keeps cases from seeing each other's
        // files.
        qeltest::TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        ASSERT_EQ(0, mkdir((dir.path() + "/sub").c_str(), 0700));
        for (const std::string& name : c.files)
        {
            ASSERT_TRUE(qeltest::writeFileBytes(dir.file(name), name));
        }
        qelFileRenamer renamer;
        renamer.setFiles(platform::fs::toLibraryPath(dir.path()).c_str(), toList(c.names));
        configure(renamer, c.mode, c.first, c.second);
        qelListString out;
        // preview only raises the flag, so a preset true must survive a case without a clash.
        bool collision = c.preset;
        ASSERT_TRUE(renamer.preview(out, collision));
        EXPECT_EQ(c.expected, collision);
        // A collision does not shorten the list: every name still gets its new name.
        EXPECT_EQ(c.names.size(), out.size());
    }
}

TEST_F(FileRenamerTest, RenameTellsTheNotifierOfEveryFile)
{
    makeFiles({"a.txt", "b.md", "c.txt"});
    qelFileRenamer renamer;
    renamer.setFiles(folder().c_str(), toList({"a.txt", "b.md", "c.txt"}));
    renamer.setReplaceMode("*.txt", "*.bak");
    RecordingNotifier notifier;
    ASSERT_TRUE(renamer.rename(&notifier));
    EXPECT_EQ(Texts({"a.bak", "b.md", "c.bak"}), listing());
    EXPECT_EQ("content of a.txt", content("a.bak"));
    EXPECT_EQ("content of c.txt", content("c.bak"));
    ASSERT_EQ(3u, notifier.calls.size());
    // Progress is the share of names done, i/n, including the name that keeps its name.
    const Call expected[] = {{"a.txt", "a.bak", 1.0 / 3}, {"b.md", "b.md", 2.0 / 3}, {"c.txt", "c.bak", 1.0}};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].oldName, notifier.calls[i].oldName);
        EXPECT_EQ(expected[i].newName, notifier.calls[i].newName);
        EXPECT_DOUBLE_EQ(expected[i].progress, notifier.calls[i].progress);
    }
    // The names stay the old ones: a second rename finds no a.txt.
    notifier.calls.clear();
    // The renamer still holds the old names, which no longer exist, so it fails on the first name
    // before any notification.
    EXPECT_FALSE(renamer.rename(&notifier));
    EXPECT_TRUE(notifier.calls.empty());
    // Without a notifier.
    makeFiles({"a.txt"});
    renamer.setFiles(folder().c_str(), toList({"a.txt"}));
    renamer.setReplaceMode("*.txt", "*.old");
    EXPECT_TRUE(renamer.rename(nullptr));
    // The earlier results stay, and only the new a.txt becomes a.old.
    EXPECT_EQ(Texts({"a.bak", "a.old", "b.md", "c.bak"}), listing());
}

TEST_F(FileRenamerTest, RenameStopsAtTheFirstFileThatCannotTakeItsName)
{
    struct Case
    {
        const char* title;
        Texts files;
        RuleMode mode;
        const char* first;
        const char* second;
        Texts names;
        Texts after;
        size_t calls;
    };
    // calls is the number of names handled before the stop, and earlier renames are not undone.
    // With two names and one new name, a becomes "same" and then b is refused. In the swap, f2 is
    // refused at once because f1 exists. A missing second file leaves c.txt untouched.
    const Case cases[] = {
        {"second target exists",
         {"a.txt", "b.txt", "b.bak"},
         REPLACE,
         "*.txt",
         "*.bak",
         {"a.txt", "b.txt", "c.txt"},
         {"a.bak", "b.bak", "b.txt"},
         1},
        {"second file missing",
         {"a.txt", "c.txt"},
         REPLACE,
         "*.txt",
         "*.bak",
         {"a.txt", "b.txt", "c.txt"},
         {"a.bak", "c.txt"},
         1},
        {"two names, one new name", {"a", "b"}, PATTERN, "same", "", {"a", "b"}, {"b", "same"}, 1},
        {"swap", {"f1", "f2"}, PATTERN, "f#", "", {"f2", "f1"}, {"f1", "f2"}, 0},
        {"new name empty", {"a"}, PATTERN, "", "", {"a"}, {"a"}, 0},
        {"replace texts do not fit", {"a_b"}, REPLACE, "*_*", "*", {"a_b"}, {"a_b"}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        qeltest::TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        for (const std::string& name : c.files)
        {
            ASSERT_TRUE(qeltest::writeFileBytes(dir.file(name), name));
        }
        qelFileRenamer renamer;
        renamer.setFiles(platform::fs::toLibraryPath(dir.path()).c_str(), toList(c.names));
        configure(renamer, c.mode, c.first, c.second);
        RecordingNotifier notifier;
        EXPECT_FALSE(renamer.rename(&notifier));
        EXPECT_EQ(c.calls, notifier.calls.size());
        qelListString entries;
        qelFiles::getFiles(platform::fs::toLibraryPath(dir.path()).c_str(), entries, false, false, nullptr);
        Texts after = toTexts(entries);
        // Every name here starts with a letter, which sorts after '.' in byte order, so "." and
        // ".." lead the listing.
        after.erase(after.begin(), after.begin() + 2); // "." and ".."
        EXPECT_EQ(c.after, after);
        // Nothing was overwritten or lost: the files hold the contents they started with.
        Texts contents;
        for (const std::string& name : after)
        {
            std::string bytes;
            ASSERT_TRUE(qeltest::readFileBytes(dir.file(name), bytes)) << name;
            contents.push_back(bytes);
        }
        // Both sides are sorted because renames change names but must not change or lose any
        // content.
        Texts started = c.files;
        std::sort(started.begin(), started.end());
        std::sort(contents.begin(), contents.end());
        EXPECT_EQ(started, contents);
    }
}

TEST_F(FileRenamerTest, NamesThatWouldLeaveTheFolderStopTheRename)
{
    struct Case
    {
        const char* title;
        const char* from;
        const char* to;
        Texts names;
        Texts after; // of the folder, "sub" and its content listed as "sub/x"
        size_t calls;
    };
    // "aQ" is renamed first; the second name is the bad one.
    const Case cases[] = {
        {"new name '.'", "Q", ".", {"aQ", "Q"}, {"Q", "a.", "keep", "sub", "sub/x"}, 1},
        {"new name '..'", "Q", "..", {"aQ", "Q"}, {"Q", "a..", "keep", "sub", "sub/x"}, 1},
        {"new name empty", "Q", "", {"aQ", "Q"}, {"Q", "a", "keep", "sub", "sub/x"}, 1},
        {"new name with '\\'", "Q", "sub\\y", {"keep", "Q"}, {"Q", "aQ", "keep", "sub", "sub/x"}, 1},
        {"new name with '/'", "Q", "sub/y", {"keep", "Q"}, {"Q", "aQ", "keep", "sub", "sub/x"}, 1},
        {"old name with '\\'", "x", "y", {"keep", "sub\\x"}, {"Q", "aQ", "keep", "sub", "sub/x"}, 1},
        {"old name with '/'", "x", "y", {"keep", "sub/x"}, {"Q", "aQ", "keep", "sub", "sub/x"}, 1},
        {"old name '..'", ".", "d", {"keep", ".."}, {"Q", "aQ", "keep", "sub", "sub/x"}, 1},
        {"old name '.'", ".", "d", {"keep", "."}, {"Q", "aQ", "keep", "sub", "sub/x"}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        qeltest::TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        ASSERT_EQ(0, mkdir((dir.path() + "/sub").c_str(), 0700));
        for (const char* name : {"aQ", "Q", "keep", "sub/x"})
        {
            ASSERT_TRUE(qeltest::writeFileBytes(dir.file(name), name));
        }
        const std::string libFolder = platform::fs::toLibraryPath(dir.path());
        qelFileRenamer renamer;
        renamer.setFiles(libFolder.c_str(), toList(c.names));
        renamer.setReplaceMode(c.from, c.to);
        RecordingNotifier notifier;
        EXPECT_FALSE(renamer.rename(&notifier));
        EXPECT_EQ(c.calls, notifier.calls.size());
        Texts after;
        // Probes every name that a case could leave or create, including the ones that must not
        // appear.
        for (const char* name : {"Q", "a", "a.", "a..", "aQ", "keep", "sub", "sub/x", "sub/y", "d", "dd", "y"})
        {
            if (exists(dir.file(name)))
            {
                after.push_back(name);
            }
        }
        EXPECT_EQ(c.after, after);
        // The parent folder and the folder itself keep their names.
        EXPECT_TRUE(exists(dir.path()));
        // preview is not concerned: it shows the names.
        qelListString out;
        bool collision = false;
        // preview does not apply the path rules that rename applies: it still gives one new name
        // per old name.
        EXPECT_TRUE(renamer.preview(out, collision));
        EXPECT_EQ(c.names.size(), out.size());
    }
    // An empty old name would stand for the folder itself.
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    qelFileRenamer renamer;
    // Neither the folder nor a file x may result from an empty old name.
    renamer.setFiles(platform::fs::toLibraryPath(dir.path()).c_str(), toList({""}));
    renamer.setPatternMode("x");
    EXPECT_FALSE(renamer.rename(nullptr));
    EXPECT_TRUE(exists(dir.path()));
    EXPECT_FALSE(exists(dir.file("x")));
}

TEST_F(FileRenamerTest, NamesHoldingWildcardsReachTheAssertions)
{
    const std::string line101 = "qelAssertion failed: (hasWildcardCharacters(expandedFrom.c_str()) == false), "
                                "file .\\qelFileRenamer, line 101\n";
    const std::string line102 = "qelAssertion failed: (hasWildcardCharacters(expandedTo.c_str()) == false), "
                                "file .\\qelFileRenamer, line 102\n";
    qelFileRenamer renamer;
    // "a*.txt" makes '*' capture text that itself holds a wildcard, which trips the checks on the
    // expanded texts.
    renamer.setFiles(folder().c_str(), toList({"a*.txt", "b.txt"}));
    renamer.setReplaceMode("*.txt", "*.bak");
    qelListString out;
    bool collision = false;

    qelAssertManager::getInstance().setMode(qelAssertManager::Mode::Exception);
    try
    {
        // In Exception mode the first failed check throws, so only the first check's message is
        // seen.
        renamer.preview(out, collision);
        ADD_FAILURE() << "no exception";
    }
    catch (const qelException& e)
    {
        EXPECT_EQ(line101, e.getDescription());
    }

    // Message mode, answered Yes: both checks report, and the preview goes on.
    std::vector<std::string> boxes;
    // The responder answers Yes to every box, so each failed check lets the preview go on.
    platform::ui::MessageBoxResponder previous =
        platform::ui::setMessageBoxResponder([&boxes](const char* text, const char*, uint32) {
            boxes.push_back(text);
            return platform::ui::IDYES;
        });
    qelAssertManager::getInstance().setMode(qelAssertManager::Mode::Message);
    const bool done = renamer.preview(out, collision);
    // Restored before any ASSERT can leave the test early, so later tests get the previous
    // responder.
    platform::ui::setMessageBoxResponder(previous);
    EXPECT_TRUE(done);
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ(0u, boxes[0].find(line101));
    EXPECT_EQ(0u, boxes[1].find(line102));

    // Default mode: silent; the name's expanded from is the name itself, so the expanded to is used.
    qelAssertManager::getInstance().setMode(qelAssertManager::Mode::Default);
    ASSERT_TRUE(renamer.preview(out, collision));
    EXPECT_EQ(Texts({"a*.bak", "b.bak"}), toTexts(out));
    // With "?*.txt" on "a*.txt", '?' takes "a" and '*' takes "*", so the expanded from equals the
    // name and it becomes "a*.bak".
    EXPECT_EQ(Texts({"a*.bak", "a.bak"}), previewNames(folder(), REPLACE, "?*.txt", "?*.bak", {"a*.txt", "a.txt"}));
    // Here the captured '?' takes the next capture's place: the expanded from "ab?" is not the name.
    EXPECT_EQ("a?b", refReplaceName("*?*", "*-?*", "a?b"));
    EXPECT_EQ(Texts({"a?b"}), previewNames(folder(), REPLACE, "*?*", "*-?*", {"a?b"}));
}

TEST_F(FileRenamerTest, LongPatternsFinishAndAgreeWithTheRule)
{
    struct Case
    {
        const char* title;
        std::string from;
        std::string to;
        std::string name;
        std::string expected;
    };
    // The reference matcher is exponential here, so the expected names are written out by hand.
    const std::string stars(5000, '*');
    std::string alternating;
    for (int i = 0; i < 1500; ++i)
    {
        alternating += "*a";
    }
    // These cases fail only at the end or need long shares, so an implementation that tries every
    // split would not finish.
    const Case cases[] = {
        {"thousands of '*' then a suffix", stars + ".txt", stars + ".bak", "abc.txt", "abc.bak"},
        {"thousands of '*' alone", stars, stars + "!", "name", "name!"},
        {"thousands of '*' fail at the last character", stars + "b", stars + "c", std::string(3000, 'a'),
         std::string(3000, 'a')},
        {"'*a' pairs fail late on a long name", alternating + "*c", alternating + "*d", std::string(3000, 'a') + "b",
         std::string(3000, 'a') + "b"},
        {"'*a' pairs match a long name", alternating, alternating, std::string(3000, 'a'), std::string(3000, 'a')},
        {"thousands of '?'", std::string(3000, '?'), std::string(3000, '?') + "x", std::string(3000, 'q'),
         std::string(3000, 'q') + "x"},
        {"long literal tail", "*" + std::string(4000, 'z'), "*y", "w" + std::string(4000, 'z'), "wy"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Texts({c.expected}), previewNames(folder(), REPLACE, c.from, c.to, {c.name}));
    }
}

TEST_F(FileRenamerTest, ReplaceAgreesWithTheRecursiveRuleOnATable)
{
    struct Case
    {
        const char* from;
        const char* name;
    };
    const Case cases[] = {
        {"*-*", "a-b-c"},
        {"*-*", "-"},
        {"*-*", "a-"},
        {"*a*", "xa"},
        {"*a*", "aaa"},
        {"*?*", "abc"},
        {"*?*", "a"},
        {"**", "abc"},
        {"**x", "abcx"},
        {"*?", ""},
        {"?", ""},
        {"*", ""},
        {"a*", "a"},
        {"*a", "a"},
        {"*.*", "a.b.c"},
        {"*.*.*", "a.b.c.d"},
        {"?*?*?", "abcde"},
        {"*ab*ab*", "abab"},
        {"*ab*ab*", "xabyabz"},
        {"*?.t?t", "ab.txt"},
        {"?*", "abc"},
        {"*?*?*", "abcdef"},
        {"a?c*", "abc"},
        {"a?c*", "abd"},
        {"*b?", "abbbc"},
        {"x*y*z", "xyz"},
        {"x*y*z", "xayyzbz"},
        {"*.txt", ".txt"},
        {"*.txt", "a.txt.txt"},
        {"???", "ab"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.from) + " on " + c.name);
        // Every wildcard of from shows in to, so the new name spells out the captures in order.
        std::string to = "<";
        for (const char* p = c.from; *p != '\0'; ++p)
        {
            if (*p == '*' || *p == '?')
            {
                to += *p;
                to += '|';
            }
        }
        to += '>';
        std::vector<RefCapture> caps;
        const bool matched = refMatchPattern(c.from, c.name, caps);
        const std::string expected = refReplaceName(c.from, to, c.name);
        // An empty name expands from to the empty text, which replaces nothing.
        if (matched && *c.name != '\0')
        {
            std::string spelled = "<";
            for (const RefCapture& cap : caps)
            {
                spelled += cap.text + "|";
            }
            spelled += ">";
            EXPECT_EQ(spelled, expected);
        }
        // The renamer must give exactly the reference's name, whether or not the pattern matched.
        EXPECT_EQ(Texts({expected}), previewNames(folder(), REPLACE, c.from, to, {c.name}));
    }
}

TEST_F(FileRenamerTest, ReplaceAgreesWithTheRecursiveRuleOnRandomTexts)
{
    // A fixed seed makes every run draw the same texts, so a failure can be reproduced.
    std::mt19937 random(20261215u);
    const char patternChars[] = "ab.*?";
    const char nameChars[] = "ab.";
    auto draw = [&random](const char* alphabet, size_t alphabetSize, size_t maxLength) {
        std::string text;
        // Lengths run from 0 up to maxLength, so empty texts are drawn too.
        const size_t length = random() % (maxLength + 1);
        for (size_t i = 0; i < length; ++i)
        {
            text += alphabet[random() % alphabetSize];
        }
        return text;
    };
    for (int round = 0; round < 3000; ++round)
    {
        // Patterns of at most 7 characters keep the exponential reference fast.
        const std::string from = draw(patternChars, 5, 7);
        std::string to;
        switch (round % 3)
        {
        // Same wildcards in the same order, so refValid always accepts these texts.
        case 0: // the wildcards of from, spelled out
            to = "[";
            for (char c : from)
            {
                if (c == '*' || c == '?')
                {
                    to += c;
                    to += '|';
                }
            }
            to += "]";
            break;
        case 1: // from with its other characters changed
            to = from;
            for (char& c : to)
            {
                // Only letters change, so the wildcard groups stay equal and the pair stays valid
                // while the literal parts differ.
                c = c == 'a' ? 'b' : (c == 'b' ? 'x' : c);
            }
            break;
        // A free to may break the group rules, which tests the refusals as well.
        default: // anything
            to = draw(patternChars, 5, 5);
            break;
        }
        Texts names;
        Texts expected;
        for (int i = 0; i < 4; ++i)
        {
            names.push_back(draw(nameChars, 3, 8));
        }
        Texts unique;
        // Drops repeats and keeps the first, as setFiles does, so expected lines up with the
        // preview.
        for (const std::string& name : names)
        {
            if (std::find(unique.begin(), unique.end(), name) == unique.end())
            {
                unique.push_back(name);
                expected.push_back(refReplaceName(from, to, name));
            }
        }
        if (!refValid(from, to))
        {
            // Invalid texts make the preview refuse with an emptied list.
            expected = {"<false>"};
        }
        SCOPED_TRACE("from '" + from + "' to '" + to + "'");
        ASSERT_EQ(expected, previewNames(folder(), REPLACE, from, to, names));
    }
}
