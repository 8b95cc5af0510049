// Path text, readable sizes and the two ready-made listing filters: no file system involved.

#include "qelFileCriteriaAll.h"
#include "qelFileCriteriaDefault.h"
#include "qelFiles.h"
#include "qelTestTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
typedef std::vector<std::string> Texts;
} // namespace

// The extension is the text after the last dot, with no stop at a separator. When the name holds
// no dot it is appended to what the output already held, so "README" over "x" gives "xREADME". A
// dot anywhere replaces the output, even when nothing follows it ("name." over "old" gives "").
TEST(qelFilesPath, FileExtentionIsTheTextAfterTheLastDot)
{
    struct Case
    {
        const char* name;
        const char* before;
        const char* expected;
    };
    // The backslash case shows the search ignores separators: the last dot in "C:\\data.d\\readme"
    // sits in the folder part, so the result is "d\\readme".
    const Case cases[] = {
        {"archive.tar.gz", "", "gz"},
        {"name.", "old", ""},
        {"README", "x", "xREADME"}, // no dot: appended to what was there
        {"README", "", "README"},
        {".bashrc", "x", "bashrc"},
        {"C:\\data.d\\readme", "", "d\\readme"}, // the walk does not stop at a backslash
        {"Photo.JPG", "", "JPG"},                // case unchanged
        {"", "keep", "keep"},
        {"a.b\\c.", "", ""},
    };
    for (const Case& c : cases)
    {
        qelString out(c.before);
        qelFiles::getFileExtention(c.name, out);
        EXPECT_STREQ(c.expected, out.c_str()) << c.name;
    }

    // A null name changes nothing: the earlier text stays.
    qelString out("keep");
    qelFiles::getFileExtention(nullptr, out);
    EXPECT_STREQ("keep", out.c_str());
}

// The output may share storage with the input. "abc" has no dot and is appended to itself, giving
// "abcabc", which only comes out right if the input is read before the output is changed.
TEST(qelFilesPath, FileExtentionMayReadItsOwnOutput)
{
    qelString text("report.txt");
    qelFiles::getFileExtention(text.c_str(), text);
    EXPECT_STREQ("txt", text.c_str());

    qelString plain("abc");
    qelFiles::getFileExtention(plain.c_str(), plain);
    EXPECT_STREQ("abcabc", plain.c_str());
}

// The folder keeps the last backslash and the name is what follows it. With no backslash at all
// the folder is ".\\". The parent equals the folder unless the name is empty; then one trailing
// backslash is dropped and the cut is made again. So "C:\\data\\" gives "C:\\data", then "C:\\",
// and "C:\\" gives "C:", then ".\\".
TEST(qelFilesPath, SplitPathsCutsAtTheLastBackslash)
{
    struct Case
    {
        const char* path;
        const char* folder;
        const char* name;
        const char* parent;
    };
    // Forward slashes are not separators here, so "a/b/c.txt" is one name in ".\\". A doubled
    // backslash stays inside the folder text.
    const Case cases[] = {
        {"C:\\data\\file.txt", "C:\\data\\", "file.txt", "C:\\data\\"},
        {"file.txt", ".\\", "file.txt", ".\\"},
        {"C:\\data\\", "C:\\data\\", "", "C:\\"},
        {"", ".\\", "", ".\\"},
        {"C:\\data\\logs\\", "C:\\data\\logs\\", "", "C:\\data\\"},
        {"C:\\data\\logs", "C:\\data\\", "logs", "C:\\data\\"},
        {"\\", "\\", "", ".\\"},
        {"\\\\", "\\\\", "", "\\"},
        {"C:", ".\\", "C:", ".\\"},
        {"C:\\", "C:\\", "", ".\\"},
        {"a/b/c.txt", ".\\", "a/b/c.txt", ".\\"}, // '/' is an ordinary character
        {"\\\\server\\share", "\\\\server\\", "share", "\\\\server\\"},
        {"a\\\\b", "a\\\\", "b", "a\\\\"},
    };
    for (const Case& c : cases)
    {
        // Both outputs start with old text, so each case also shows that splitPaths replaces them
        // rather than appending.
        qelString folder("old folder");
        qelString name("old name");
        qelFiles::splitPaths(c.path, folder, name);
        EXPECT_STREQ(c.folder, folder.c_str()) << c.path;
        EXPECT_STREQ(c.name, name.c_str()) << c.path;

        // One buffer is reused for all three getters. Each call must overwrite it, or the stale
        // "x" or the last result would leak into the next check.
        qelString only("x");
        qelFiles::getFolderName(c.path, only);
        EXPECT_STREQ(c.folder, only.c_str()) << c.path;
        qelFiles::getFileName(c.path, only);
        EXPECT_STREQ(c.name, only.c_str()) << c.path;
        qelFiles::getParentName(c.path, only);
        EXPECT_STREQ(c.parent, only.c_str()) << c.path;
    }
}

// The folder result is written into the string whose text is being split, and getParentName
// likewise reads and writes one string.
TEST(qelFilesPath, SplitPathsMayWriteIntoItsOwnInput)
{
    qelString path("C:\\data\\file.txt");
    qelString name;
    qelFiles::splitPaths(path.c_str(), path, name);
    EXPECT_STREQ("C:\\data\\", path.c_str());
    EXPECT_STREQ("file.txt", name.c_str());

    qelString parent("C:\\a\\b\\");
    qelFiles::getParentName(parent.c_str(), parent);
    EXPECT_STREQ("C:\\a\\", parent.c_str());
}

// Pieces are appended after the existing "kept" entry. Empty pieces from doubled or leading
// backslashes are dropped: "\\\\\\" adds nothing, and "C:\\a\\\\b\\" adds three. A null path adds
// nothing.
TEST(qelFilesPath, SplitPathsIntoPiecesAppendsTheNonEmptyOnes)
{
    struct Case
    {
        const char* path;
        Texts pieces;
    };
    const Case cases[] = {
        {"C:\\a\\\\b\\", {"C:", "a", "b"}},
        {"\\\\server\\share\\x", {"server", "share", "x"}},
        {"", {}},
        {"\\\\\\", {}},
        {"name", {"name"}},
        {"a/b\\c", {"a/b", "c"}},
    };
    for (const Case& c : cases)
    {
        qelListString pieces;
        pieces.add(qelString("kept"));
        qelFiles::splitPaths(c.path, pieces);
        Texts expected = {"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(expected, qeltest::textsOf(pieces)) << c.path;
    }
    qelListString none;
    qelFiles::splitPaths(nullptr, none);
    EXPECT_EQ(0u, none.size());
}

// One backslash goes between the two texts unless the first already ends in one. The second text
// is never trimmed, so "\\x.txt" yields a doubled separator. An empty or null first text yields
// the second alone, and a null second counts as empty, so "a" gives "a\\". The check compares both
// the output-parameter overload and the returning overload.
TEST(qelFilesPath, ConcatAddsOneSeparatorWhereNeeded)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\data", "x.txt", "C:\\data\\x.txt"},
        {"C:\\data\\", "x.txt", "C:\\data\\x.txt"},
        {"C:\\data\\\\", "x.txt", "C:\\data\\\\x.txt"},
        {"C:\\data", "\\x.txt", "C:\\data\\\\x.txt"}, // the second text is taken as it is
        {"C:\\data", "", "C:\\data\\"},
        {"C:/data", "x", "C:/data\\x"},
        // An empty first path gives the second text alone (no root-relative "\x").
        {"", "x.txt", "x.txt"},
        {nullptr, "x.txt", "x.txt"},
        {"", "", ""},
        {"a", nullptr, "a\\"},
    };
    for (const Case& c : cases)
    {
        qelString out("old");
        qelFiles::concat(c.first, c.second, out);
        EXPECT_STREQ(c.expected, out.c_str()) << (c.first ? c.first : "(null)");
        EXPECT_STREQ(c.expected, qelFiles::concat(c.first, c.second).c_str());
    }
}

// Both inputs alias the output, so the text must be read in full before it is overwritten.
TEST(qelFilesPath, ConcatMayWriteIntoItsOwnInput)
{
    qelString path("C:\\data");
    qelFiles::concat(path.c_str(), path.c_str(), path);
    EXPECT_STREQ("C:\\data\\C:\\data", path.c_str());
}

// Only '*' and '?' make a wildcard; a bracket group does not, and an empty or null path is not
// one.
TEST(qelFilesPath, WildcardPathsHoldAStarOrAQuestionMark)
{
    EXPECT_TRUE(qelFiles::isWildcardPath("C:\\*.txt"));
    EXPECT_TRUE(qelFiles::isWildcardPath("a?.log"));
    EXPECT_TRUE(qelFiles::isWildcardPath("*"));
    EXPECT_FALSE(qelFiles::isWildcardPath("C:\\a.txt"));
    EXPECT_FALSE(qelFiles::isWildcardPath("[ab].txt"));
    EXPECT_FALSE(qelFiles::isWildcardPath(""));
    EXPECT_FALSE(qelFiles::isWildcardPath(nullptr));
}

// Only the first '[' and the first ']' after it form a group. Each character between them gives
// one result, appended after "kept". In "a[[b]c" the group is "[b", giving "a[c" and "abc". An
// empty group gives no result. A pattern with no closed group after a '[' comes back unchanged,
// and so does an empty pattern.
TEST(qelFilesPath, ExpandReplacesTheFirstBracketGroupByEachOfItsCharacters)
{
    struct Case
    {
        const char* pattern;
        Texts results;
    };
    const Case cases[] = {
        {"log[123].txt", {"log1.txt", "log2.txt", "log3.txt"}},
        {"f[]", {}},
        {"f[ab", {"f[ab"}},
        {"f]a[", {"f]a["}},
        {"[a-c]", {"a", "-", "c"}},       // no ranges
        {"[xy][12]", {"x[12]", "y[12]"}}, // only the first group
        {"a[[b]c", {"a[c", "abc"}},       // the first ']' after the first '['
        {"plain.txt", {"plain.txt"}},
        {"", {""}},
        {"[ab]]", {"a]", "b]"}},
    };
    for (const Case& c : cases)
    {
        qelListString results;
        results.add(qelString("kept"));
        qelFiles::expand(c.pattern, results);
        Texts expected = {"kept"};
        expected.insert(expected.end(), c.results.begin(), c.results.end());
        EXPECT_EQ(expected, qeltest::textsOf(results)) << c.pattern;
    }
}

// The same pointer comes back from every call, so the text is stored once and is not built per
// call.
TEST(qelFilesPath, InvalidCharactersAreTheTenOfWindowsNames)
{
    EXPECT_STREQ("<>\\:\"*?|\r\n", qelFiles::getFileInvalidCharacters());
    EXPECT_EQ(qelFiles::getFileInvalidCharacters(), qelFiles::getFileInvalidCharacters());
}

// Bytes are shown up to 1023. Each larger unit is used until the value reaches 1000 of it (1024000
// bytes still shows 0.97 MB), and terabytes have no ceiling. Hundredths are cut, not rounded:
// 1023999 / 1024 = 999.999 shows as "999.99 KB", and MAX_UINT64 gives 16777215.99 TB.
TEST(qelFilesPath, UserFriendlySizePicksAUnitAtAThousandOfTheSmallerOne)
{
    struct Case
    {
        uint64 size;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0 bytes"},
        {1, "1 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1023999, "999.99 KB"},
        {1024000, "0.97 MB"},
        {1048576, "1.00 MB"},
        {1048575999, "999.99 MB"},
        {1048576000, "0.97 GB"},
        {1073741824, "1.00 GB"},
        {1073741824000ULL, "0.97 TB"},
        {1099511627776ULL, "1.00 TB"},
        {1099511627776ULL * 2048, "2048.00 TB"},
        {MAX_UINT64, "16777215.99 TB"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.expected, qelFiles::getUserFriendlySize(c.size).c_str()) << c.size;
    }
}

// The forced unit also cuts to hundredths: 1023 / 1024 = 0.999 shows as "0.99 KB", and 1536 bytes
// is "0.00 MB". A unit value outside the enumeration (5, -1) gives "0.00" with no unit text.
TEST(qelFilesPath, UserFriendlySizeInAGivenUnitCutsToHundredths)
{
    struct Case
    {
        uint64 size;
        int unit;
        const char* expected;
    };
    const Case cases[] = {
        {1536, qelFileSizeUnit::Bytes, "1536 bytes"},
        {1536, qelFileSizeUnit::Megabytes, "0.00 MB"},
        {1536, qelFileSizeUnit::Kilobytes, "1.50 KB"},
        {1023, qelFileSizeUnit::Kilobytes, "0.99 KB"},
        {5 * 1048576ULL + 1048575, qelFileSizeUnit::Megabytes, "5.99 MB"},
        {1073741824, qelFileSizeUnit::Megabytes, "1024.00 MB"},
        {1073741823, qelFileSizeUnit::Gigabytes, "0.99 GB"},
        {0, qelFileSizeUnit::Terabytes, "0.00 TB"},
        {MAX_UINT64, qelFileSizeUnit::Bytes, "18446744073709551615 bytes"},
        {1536, 5, "0.00"},
        {1536, -1, "0.00"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.expected, qelFiles::getUserFriendlySize(c.size, qelFileSizeUnit(c.unit)).c_str())
            << c.size << " in unit " << c.unit;
    }
}

// The default filter accepts an entry only if it is a file or a folder and not "." or "..". Other
// flags, such as Hidden or ReadOnly, neither help nor hurt. The "all" filter accepts every
// attribute set, even None.
TEST(qelFilesPath, DefaultCriteriaTakeFilesAndFoldersButNotDotEntries)
{
    struct Case
    {
        int attributes;
        bool expected;
    };
    const int none = qelFileAttributes::None;
    const Case cases[] = {
        {none | qelFileAttributes::File, true},
        {none | qelFileAttributes::File | qelFileAttributes::Hidden | qelFileAttributes::ReadOnly, true},
        {none | qelFileAttributes::Folder, true},
        {none | qelFileAttributes::Folder | qelFileAttributes::CurrentFolder, false},
        {none | qelFileAttributes::Folder | qelFileAttributes::ParentFolder, false},
        {none, false},
        {none | qelFileAttributes::Hidden, false},
        {0, false},
    };
    qelFileCriteriaDefault byDefault;
    qelFileCriteriaAll all;
    // A copy, called through a base reference, must judge as the original does. This checks that
    // copying keeps the behaviour and that accept dispatches virtually.
    qelFileCriteriaDefault copy(byDefault);
    qelFileCriteria& asBase = copy;
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, byDefault.accept("C:\\x", qelFileAttributes(c.attributes))) << c.attributes;
        EXPECT_EQ(c.expected, asBase.accept("C:\\x", qelFileAttributes(c.attributes))) << c.attributes;
        EXPECT_TRUE(all.accept("C:\\x", qelFileAttributes(c.attributes))) << c.attributes;
    }
}
