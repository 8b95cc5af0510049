// The INI file handler: file bytes to tree to saved bytes, lookups and changes, refusals of what
// would read back differently, and files that cannot be opened or written.

#include "qelIniFileHandler.h"
#include "qelTestText.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::config;

namespace
{
// A compact dump: global parameters "name=value|", then "[name]" and its parameters per section.
// Bytes outside printable ASCII, '|' and '\' show as \xHH.
std::string escaped(const qelString& text)
{
    std::string out;
    for (uint32 i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // '|' and '\' are escaped as well, so the dump's separators and the escape itself never
        // appear as raw data; for example a CR shows as \x0D.
        if (c < 0x20 || c >= 0x7F || c == '|' || c == '\\')
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
        else
        {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string dumpParams(const INISECTION& section)
{
    std::string out;
    for (uint32 i = 0; i < section.parameters.size(); ++i)
    {
        // Parameters are listed in list order, each as name=value|.
        out += escaped(section.parameters[i]->name) + "=" + escaped(section.parameters[i]->value) + "|";
    }
    return out;
}

// A null tree dumps as "(null)", so a failed load shows up as a mismatch rather than a crash.
std::string dump(const INIFILE* file)
{
    if (file == nullptr)
    {
        return "(null)";
    }
    // The INIFILE is passed where an INISECTION is expected: the file's own parameters list holds
    // the global parameters.
    std::string out = dumpParams(*file);
    for (uint32 i = 0; i < file->sections.size(); ++i)
    {
        out += "[" + escaped(file->sections[i]->name) + "]" + dumpParams(*file->sections[i]);
    }
    return out;
}

// A file that cannot be read is recorded as a failure naming the path, and the empty string is
// returned.
std::string fileBytes(const std::string& path)
{
    std::string bytes;
    EXPECT_TRUE(qeltest::readFileBytes(path, bytes)) << path;
    return bytes;
}

// stat succeeds for directories as well as files.
bool exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Every tree handed to keep is freed in TearDown by the fixture's handler. A tree freed elsewhere
// must not also be kept.
class IniFileHandlerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (INIFILE* file : mTrees)
        {
            mHandler.freeMem(file);
        }
    }

    INIFILE* keep(INIFILE* file)
    {
        mTrees.push_back(file);
        return file;
    }

    // Each call overwrites in.ini in the temporary directory before loading it. A failed load
    // keeps a null, which freeMem accepts.
    INIFILE* load(const std::string& bytes)
    {
        const std::string path = mDir.file("in.ini");
        EXPECT_TRUE(qeltest::writeFileBytes(path, bytes));
        return keep(mHandler.loadIni(path.c_str()));
    }

    qelIniFileHandler mHandler;
    qeltest::TempDir mDir;
    std::vector<INIFILE*> mTrees;
};

// name labels the case in SCOPED_TRACE, bytes is the file's content, and tree is the expected
// dump.
struct ReadCase
{
    std::string name;
    std::string bytes;
    std::string tree;
    std::string saved; // with LF; the file holds CR LF
};

// A plain char* would stop at the first NUL, so the size is given; for example 12 covers
// "a=1\0x=y\nb=2\n" without its terminator.
std::string S(const char* text, size_t size)
{
    return std::string(text, size);
}

// In the saved form, the global parameters come first and are followed by a blank line when there
// are any, then each section's header, its parameters and a blank line. An empty tree saves as no
// bytes, and every line ends in CR LF.
std::vector<ReadCase> readCases()
{
    // Case table rules: a line is a header only if its first byte is '[', and every bracket is
    // removed from the header's name ("[a]b[c]" gives "abc"). Other lines split at their first '='
    // without trimming, and a line with no '=' is dropped. A repeated header appends an empty
    // section, while its lines go to the first section of that name, or to the global one for
    // "[]". A repeated parameter replaces its value in place. 0x1A ends the file, NUL cuts the
    // rest of a line, and only the CR of a CR LF is removed.
    std::vector<ReadCase> cases = {
        {"global then section", "a=1\n[s]\nb=2\n", "a=1|[s]b=2|", "a=1\n\n[s]\nb=2\n\n"},
        {"no final line break", "a=1\n[s]\nb=2", "a=1|[s]b=2|", "a=1\n\n[s]\nb=2\n\n"},
        {"CR LF", "a=1\r\n[s]\r\nb=2\r\n", "a=1|[s]b=2|", "a=1\n\n[s]\nb=2\n\n"},
        {"lone CR stays in the line", "a=1\rb=2\n", "a=1\\x0Db=2|", "a=1\rb=2\n\n"},
        {"CR before CR LF", "a=1\r\r\n[s\r]\r\n", "a=1\\x0D|[s\\x0D]", "a=1\r\n\n[s\r]\n\n"},
        {"0x1A ends the file", "a=1\n\x1A" "b=2\n", "a=1|", "a=1\n\n"},
        {"0x1A inside a line", "a=1\x1A" "2\nb=3\n", "a=1|", "a=1\n\n"},
        {"NUL ends a line's text", S("a=1\0x=y\nb=2\n", 12), "a=1|b=2|", "a=1\nb=2\n\n"},
        {"NUL before the equals sign", S("a\0=1\nb=2", 8), "b=2|", "b=2\n\n"},
        {"NUL inside a header", S("[s\0t]\nc=3\n", 10), "[s]c=3|", "[s]\nc=3\n\n"},
        {"empty file", "", "", ""},
        {"blank lines only", "\n   \n\t\n\r\n", "", ""},
        {"byte-order mark before a header", "\xEF\xBB\xBF[s]\nb=2\n", "b=2|", "b=2\n\n"},
        {"byte-order mark before a parameter", "\xEF\xBB\xBF" "a=1\n", "\\xEF\\xBB\\xBFa=1|",
         "\xEF\xBB\xBF" "a=1\n\n"},
        {"repeated header", "[s]\na=1\n[s]\nb=2\n", "[s]a=1|b=2|[s]", "[s]\na=1\nb=2\n\n[s]\n\n"},
        {"empty header", "[]\nc=3\n", "c=3|[]", "c=3\n\n[]\n\n"},
        {"empty header after a section", "a=1\n[s]\nb=2\n[]\nc=3\n", "a=1|c=3|[s]b=2|[]",
         "a=1\nc=3\n\n[s]\nb=2\n\n[]\n\n"},
        {"brackets only", "[[]]\n[\nc=3\n", "c=3|[][]", "c=3\n\n[]\n\n[]\n\n"},
        {"blanks inside a header", "[ s ]\nk=v\n", "[ s ]k=v|", "[ s ]\nk=v\n\n"},
        {"text after a header", "[s]x\nk=v\n", "[sx]k=v|", "[sx]\nk=v\n\n"},
        {"brackets anywhere in a header", "[a]b[c]\n[s]=x\n", "[abc][s=x]", "[abc]\n\n[s=x]\n\n"},
        {"blank before a header", "[s]\na=1\n [t]\nb=2\n", "[s]a=1|b=2|", "[s]\na=1\nb=2\n\n"},
        {"closing bracket first", "]s[\nk=v\n", "k=v|", "k=v\n\n"},
        {"blanks around the equals sign", "key = value\n", "key = value|", "key = value\n\n"},
        {"further equals signs", "x=a=b\n", "x=a=b|", "x=a=b\n\n"},
        {"empty name and value", "=v\nk=\n=\n", "=|k=|", "=\nk=\n\n"},
        {"repeated parameter", "[s]\na=1\nb=2\na=3\n", "[s]a=3|b=2|", "[s]\na=3\nb=2\n\n"},
        {"no comment syntax", "; note\n# key=x\n;k=v\n", "# key=x|;k=v|", "# key=x\n;k=v\n\n"},
        {"empty sections", "[a]\n[b]\nk=1\n", "[a][b]k=1|", "[a]\n\n[b]\nk=1\n\n"},
        {"bytes of any code page", "k=Ma\xDF & Gr\xF6\xDF" "e\n", "k=Ma\\xDF & Gr\\xF6\\xDFe|",
         "k=Ma\xDF & Gr\xF6\xDF" "e\n\n"},
        {"tab and blanks kept", "\tk\t=\t v \n", "\\x09k\\x09=\\x09 v |", "\tk\t=\t v \n\n"},
    };

    // Decision of the project: a line is read whole, so a long value written by saveIni comes back.
    const std::string tail(998, 'z');
    // 2 + 1,998 + 2 + 998 gives exactly 3,000 bytes. The second '=' stays in the value because the
    // split is at the first one.
    const std::string line3000 = "k=" + std::string(1998, 'a') + "=y" + tail;
    cases.push_back({"3,000-character line", line3000 + "\n", line3000 + "|", line3000 + "\n\n"});
    // The long value ends in CR LF and is followed by a last line with no line feed.
    const std::string value(100000, 'v');
    cases.push_back({"100,000-character value", "[s]\nbefore=1\nlong=" + value + "\r\nafter=2",
                     "[s]before=1|long=" + value + "|after=2|", "[s]\nbefore=1\nlong=" + value + "\nafter=2\n\n"});

    // Lines across several read blocks.
    std::string many = "[big]\n";
    std::string manyTree = "[big]";
    std::string manySaved = "[big]\n";
    // 5,000 lines, alternating CR LF and LF, span several read blocks.
    for (int i = 0; i < 5000; ++i)
    {
        const std::string param = "key" + std::to_string(i) + "=value " + std::to_string(i * 7);
        many += param + (i % 2 == 0 ? "\r\n" : "\n");
        manyTree += param + "|";
        manySaved += param + "\n";
    }
    cases.push_back({"many lines", many, manyTree, manySaved + "\n"});

    // A line feed, or the file's end, on either side of the 64 KiB the handler reads at a time and
    // of the half of it beyond which an unfinished line grows the block.
    for (size_t edge : {size_t(32 * 1024), size_t(64 * 1024)})
    {
        // The sizes run from edge - 2 to edge + 2, so line feeds and file ends fall just before,
        // on and just after each boundary.
        for (size_t size = edge - 2; size <= edge + 2; ++size)
        {
            const std::string line = "a=" + std::string(size - 3, 'x'); // size bytes with its line feed
            cases.push_back({std::to_string(size) + "-byte first line", line + "\n[s]\nb=2\n",
                             line + "|[s]b=2|", line + "\n\n[s]\nb=2\n\n"});
            // This file is exactly size bytes with no line feed; for example 65,536 bytes end the
            // file exactly on a block boundary.
            const std::string whole = "a=" + std::string(size - 2, 'x');
            cases.push_back({std::to_string(size) + "-byte file without a line feed", whole, whole + "|",
                             whole + "\n\n"});
        }
    }
    return cases;
}

TEST_F(IniFileHandlerTest, ReadsTheTreeAndSavesItBack)
{
    for (const ReadCase& test : readCases())
    {
        SCOPED_TRACE(test.name);
        INIFILE* file = load(test.bytes);
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(test.tree, dump(file));
        // The root's own name is empty, which lets lookups of the empty section name find the file
        // itself.
        EXPECT_EQ(0u, file->name.size());

        const std::string saved = mDir.file("out.ini");
        ASSERT_TRUE(mHandler.saveIni(saved.c_str(), file));
        EXPECT_EQ(qeltest::withCrLf(test.saved), fileBytes(saved));

        // Saving what was read back changes nothing any more.
        INIFILE* again = keep(mHandler.loadIni(saved.c_str()));
        ASSERT_NE(nullptr, again);
        const std::string savedAgain = mDir.file("again.ini");
        ASSERT_TRUE(mHandler.saveIni(savedAgain.c_str(), again));
        EXPECT_EQ(fileBytes(saved), fileBytes(savedAgain));
    }
}

TEST_F(IniFileHandlerTest, LoadedValuesAreFoundByTheirExactNames)
{
    INIFILE* file = load("a=1\n[s]\nkey = value\nx=a=b\n[ s ]\nb=2\n[s]\nc=3\n");
    ASSERT_NE(nullptr, file);
    struct Lookup
    {
        const char* section;
        const char* name;
        bool found;
        const char* value;
    };
    // Names match byte for byte: case counts, blanks count ("key " holds " value"), " s " is its
    // own section, and the null section name means the global one. c from the repeated [s] header
    // is found under the first [s].
    const Lookup lookups[] = {
        {"", "a", true, "1"},          {nullptr, "a", true, "1"},  {"s", "key ", true, " value"},
        {"s", "key", false, ""},       {"s", "x", true, "a=b"},    {"s", "c", true, "3"},
        {" s ", "b", true, "2"},       {"s", "b", false, ""},      {"S", "x", false, ""},
        {"s", "X", false, ""},         {"t", "a", false, ""},      {"", "b", false, ""},
    };
    for (const Lookup& lookup : lookups)
    {
        SCOPED_TRACE(std::string(lookup.section == nullptr ? "(null)" : lookup.section) + "/" + lookup.name);
        // getParam writes out only when it finds the parameter, so "untouched" shows each miss.
        qelString out = "untouched";
        EXPECT_EQ(lookup.found, mHandler.getParam(lookup.section, lookup.name, file, out));
        EXPECT_EQ(std::string(lookup.found ? lookup.value : "untouched"), out.c_str());
    }
}

TEST_F(IniFileHandlerTest, LookupsFindTheFirstRecordOfAName)
{
    INIFILE* file = keep(mHandler.createFile());
    ASSERT_NE(nullptr, file);
    EXPECT_EQ("", dump(file));
    // The empty or null section name returns the file itself, which holds the global parameters.
    EXPECT_EQ(file, mHandler.findSection("", file));
    EXPECT_EQ(file, mHandler.findSection(nullptr, file));
    EXPECT_EQ(nullptr, mHandler.findSection("s", file));
    EXPECT_EQ(nullptr, mHandler.findSection("", nullptr));

    // createSection appends even a name that already exists, and findSection returns the first
    // record of that name.
    INISECTION* first = mHandler.createSection("ab", file);
    INISECTION* second = mHandler.createSection("ab", file);
    INISECTION* other = mHandler.createSection("bb", file);
    INISECTION* shorter = mHandler.createSection("a", file);
    ASSERT_TRUE(first != nullptr && second != nullptr && other != nullptr && shorter != nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first, mHandler.findSection("ab", file));
    EXPECT_EQ(other, mHandler.findSection("bb", file));
    EXPECT_EQ(shorter, mHandler.findSection("a", file));
    // Neither a prefix ("b"), a longer name ("abc") nor another case ("AB") matches.
    EXPECT_EQ(nullptr, mHandler.findSection("b", file));
    EXPECT_EQ(nullptr, mHandler.findSection("abc", file));
    EXPECT_EQ(nullptr, mHandler.findSection("AB", file));
    EXPECT_EQ(nullptr, mHandler.createSection("x", nullptr));

    // Duplicate parameter names are appended too. A null name and a null value create a record
    // with both empty, found by "" or by null.
    INIPARAM* p1 = mHandler.createParam("k1", "1", first);
    INIPARAM* p2 = mHandler.createParam("k1", "2", first);
    INIPARAM* p3 = mHandler.createParam("j1", "3", first);
    INIPARAM* p4 = mHandler.createParam(nullptr, nullptr, first);
    ASSERT_TRUE(p1 != nullptr && p2 != nullptr && p3 != nullptr && p4 != nullptr);
    EXPECT_EQ(p1, mHandler.findParam("k1", first));
    EXPECT_EQ(p3, mHandler.findParam("j1", first));
    EXPECT_EQ(p4, mHandler.findParam("", first));
    EXPECT_EQ(p4, mHandler.findParam(nullptr, first));
    EXPECT_EQ(nullptr, mHandler.findParam("k", first));
    EXPECT_EQ(nullptr, mHandler.findParam("k1", second));
    EXPECT_EQ(nullptr, mHandler.findParam("k1", nullptr));
    EXPECT_EQ(nullptr, mHandler.createParam("k", "v", nullptr));
    // The second "ab", "bb" and "a" sections hold nothing, and the record made from nulls dumps as
    // "=".
    EXPECT_EQ("[ab]k1=1|k1=2|j1=3|=|[ab][bb][a]", dump(file));

    // Records changed directly are found by their new names; a NUL byte in a record's name is part of it.
    p3->name = "renamed";
    EXPECT_EQ(p3, mHandler.findParam("renamed", first));
    // With a NUL appended, p1's name is no longer "k1", so the first record named "k1" is now p2.
    p1->name += '\0';
    EXPECT_EQ(p2, mHandler.findParam("k1", first));
}

// Names of every length up to 24, differing from the record's in one byte at each place in turn.
TEST_F(IniFileHandlerTest, NamesDifferingInAnyOneByteAreOtherNames)
{
    INIFILE* file = keep(mHandler.createFile());
    // The names run "a", "ab", "abc" and so on up to 24 bytes; each replaces one byte in turn with
    // '#'.
    for (size_t length = 1; length <= 24; ++length)
    {
        std::string name;
        for (size_t i = 0; i < length; ++i)
        {
            name += static_cast<char>('a' + i % 26);
        }
        // Each length gets its own section, named like its parameter. The earlier sections' names
        // are prefixes of the later names, so a match on a prefix alone would find the wrong
        // record.
        INISECTION* section = mHandler.createSection(name.c_str(), file);
        INIPARAM* param = mHandler.createParam(name.c_str(), "v", section);
        ASSERT_NE(nullptr, param);
        for (size_t place = 0; place < length; ++place)
        {
            SCOPED_TRACE("length " + std::to_string(length) + ", byte " + std::to_string(place));
            std::string other = name;
            other[place] = '#';
            EXPECT_EQ(nullptr, mHandler.findParam(other.c_str(), section));
            EXPECT_EQ(nullptr, mHandler.findSection(other.c_str(), file));
        }
        EXPECT_EQ(param, mHandler.findParam(name.c_str(), section));
        EXPECT_EQ(section, mHandler.findSection(name.c_str(), file));
    }
}

TEST_F(IniFileHandlerTest, SetParamChangesOrAppendsButNeverCreatesASection)
{
    INIFILE* file = keep(mHandler.createFile());
    ASSERT_NE(nullptr, file);
    ASSERT_NE(nullptr, mHandler.createSection("s", file));

    // setParam replaces the value of a parameter that exists or appends a new one. A null value is
    // stored as empty, and the empty section name writes a global parameter.
    EXPECT_TRUE(mHandler.setParam("", "g", file, "1"));
    EXPECT_TRUE(mHandler.setParam("s", "a", file, "1"));
    EXPECT_TRUE(mHandler.setParam("s", "b", file, "2"));
    EXPECT_TRUE(mHandler.setParam("s", "a", file, "3"));
    EXPECT_TRUE(mHandler.setParam("s", "c", file, nullptr));
    // An unknown section makes setParam fail without creating the section, and a null tree makes
    // it fail too.
    EXPECT_FALSE(mHandler.setParam("t", "a", file, "1"));
    EXPECT_FALSE(mHandler.setParam("s", "a", nullptr, "9"));
    EXPECT_EQ("g=1|[s]a=3|b=2|c=|", dump(file));

    qelString out = "untouched";
    EXPECT_FALSE(mHandler.getParam("s", "a", nullptr, out));
    EXPECT_FALSE(mHandler.getParam("t", "a", file, out));
    EXPECT_FALSE(mHandler.getParam("s", "d", file, out));
    EXPECT_EQ(std::string("untouched"), out.c_str());
    EXPECT_TRUE(mHandler.getParam("s", "a", file, out));
    EXPECT_EQ(std::string("3"), out.c_str());

    // freeMem accepts a null tree.
    mHandler.freeMem(nullptr);
}

// What would read back differently is refused by the operations and by saveIni.
TEST_F(IniFileHandlerTest, RefusesNamesAndValuesThatWouldReadBackDifferently)
{
    struct Case
    {
        const char* what;
        std::string paramName;
        std::string value;
        std::string sectionName;
        bool paramAllowed;
        bool sectionAllowed;
    };
    // Case table rules: no name or value may hold a line feed or 0x1A. A parameter name may not
    // hold '=' or begin with '['. A section name may hold no bracket at all. CR, '=', blanks and
    // empty texts are allowed.
    const Case cases[] = {
        {"a value that injects a section", "k", "v\n[evil]\nx=1", "s", false, true},
        {"line feed in a value", "k", "v\n", "s", false, true},
        {"0x1A in a value", "k", "a\x1A" "b", "s", false, true},
        {"line feed in names", "a\nb", "v", "a\nb", false, false},
        {"0x1A in names", "a\x1A", "v", "\x1A", false, false},
        {"equals sign in a parameter name", "a=b", "v", "a=b", false, true},
        {"parameter name beginning with a bracket", "[a", "v", "[a", false, false},
        {"brackets later in names", "a[", "v", "a[", true, false},
        {"closing bracket in names", "a]", "v", "]", true, false},
        {"brackets in a value", "k", "[x]", "s", true, true},
        {"CR, equals signs and blanks", "k\r", " =\r= ", " s\r", true, true},
        {"empty names and value", "", "", "", true, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        INIFILE* file = keep(mHandler.createFile());
        INISECTION* section = mHandler.createSection("s", file);
        ASSERT_NE(nullptr, section);
        const std::string before = dump(file);

        EXPECT_EQ(test.paramAllowed, mHandler.setParam("s", test.paramName.c_str(), file, test.value.c_str()));
        // The file is passed as a section here, so createParam targets the global parameters under
        // the same rules as setParam.
        EXPECT_EQ(test.paramAllowed, mHandler.createParam(test.paramName.c_str(), test.value.c_str(), file) != nullptr);
        INISECTION* created = mHandler.createSection(test.sectionName.c_str(), file);
        EXPECT_EQ(test.sectionAllowed, created != nullptr);
        if (!test.paramAllowed && !test.sectionAllowed)
        {
            // A refused call changes nothing: the dump equals the one taken before.
            EXPECT_EQ(before, dump(file));
        }

        // What was accepted reads back as it was.
        const std::string path = mDir.file("accepted.ini");
        ASSERT_TRUE(mHandler.saveIni(path.c_str(), file));
        if (test.paramAllowed)
        {
            // An accepted parameter must be found with its exact value both in s, written by
            // setParam, and among the globals, written by createParam.
            INIFILE* back = keep(mHandler.loadIni(path.c_str()));
            qelString out;
            EXPECT_TRUE(mHandler.getParam("s", test.paramName.c_str(), back, out));
            EXPECT_EQ(test.value, out.c_str());
            EXPECT_TRUE(mHandler.getParam("", test.paramName.c_str(), back, out));
            EXPECT_EQ(test.value, out.c_str());
        }
    }
}

TEST_F(IniFileHandlerTest, SaveIniChecksTheWholeTreeBeforeOpeningTheFile)
{
    struct Case
    {
        const char* what;
        void (*spoil)(INIFILE& file);
    };
    // Each spoil writes to the records directly, past the handler's checks. NUL is refused too,
    // because the loader cuts a line at NUL.
    const Case cases[] = {
        {"a value that injects a section",
         [](INIFILE& file) { file.sections[1]->parameters[0]->value = "v\n[evil]\nx=1"; }},
        {"0x1A in a global value", [](INIFILE& file) { file.parameters[0]->value = "a\x1A"; }},
        {"equals sign in a parameter name", [](INIFILE& file) { file.sections[1]->parameters[0]->name = "a=b"; }},
        {"parameter name beginning with a bracket", [](INIFILE& file) { file.parameters[0]->name = "[g"; }},
        {"bracket in the last section's name", [](INIFILE& file) { file.sections[1]->name = "t]"; }},
        {"line feed in a section name", [](INIFILE& file) { file.sections[0]->name = "s\n"; }},
        {"NUL inside a value", [](INIFILE& file) { file.sections[1]->parameters[0]->value += '\0'; }},
        {"NUL inside a section name", [](INIFILE& file) { file.sections[0]->name += '\0'; }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        INIFILE* file = keep(mHandler.createFile());
        ASSERT_TRUE(mHandler.setParam("", "g", file, "1"));
        ASSERT_NE(nullptr, mHandler.createSection("s", file));
        // The tree is g=1|[s][t]a=1|, so the spoils index sections[0] as s, sections[1] as t, and
        // t's parameters[0] as a.
        ASSERT_NE(nullptr, mHandler.createParam("a", "1", mHandler.createSection("t", file)));
        test.spoil(*file);

        const std::string existing = mDir.file("existing.ini");
        ASSERT_TRUE(qeltest::writeFileBytes(existing, "old=1\n"));
        // A refused tree must leave an existing file's bytes alone and must not create a missing
        // file.
        EXPECT_FALSE(mHandler.saveIni(existing.c_str(), file));
        EXPECT_EQ("old=1\n", fileBytes(existing));
        const std::string missing = mDir.file("missing.ini");
        EXPECT_FALSE(mHandler.saveIni(missing.c_str(), file));
        EXPECT_FALSE(exists(missing));
    }
}

TEST_F(IniFileHandlerTest, FilesThatCannotBeOpened)
{
    INIFILE* file = keep(mHandler.createFile());
    ASSERT_TRUE(mHandler.setParam("", "a", file, "1"));

    const std::string readOnly = mDir.file("readonly.ini");
    ASSERT_TRUE(qeltest::writeFileBytes(readOnly, "a=2\n"));
    ASSERT_EQ(0, ::chmod(readOnly.c_str(), 0444)); // refused by its mode bits, also to root
    // A directory, a path in a missing directory, the read-only file and the empty path must all
    // be refused.
    const std::string paths[] = {mDir.path(), mDir.file("missing/x.ini"), readOnly, ""};
    for (const std::string& path : paths)
    {
        SCOPED_TRACE(path);
        EXPECT_FALSE(mHandler.saveIni(path.c_str(), file));
    }
    EXPECT_EQ("a=2\n", fileBytes(readOnly));
    EXPECT_FALSE(mHandler.saveIni(nullptr, file));

    // The read-only file still reads.
    EXPECT_EQ("a=2|", dump(keep(mHandler.loadIni(readOnly.c_str()))));
    ::chmod(readOnly.c_str(), 0644);
    // loadIni returns null for a directory, a missing file or directory, and an empty or null
    // path.
    EXPECT_EQ(nullptr, mHandler.loadIni(mDir.path().c_str()));
    EXPECT_EQ(nullptr, mHandler.loadIni(mDir.file("missing.ini").c_str()));
    EXPECT_EQ(nullptr, mHandler.loadIni(mDir.file("missing/x.ini").c_str()));
    EXPECT_EQ(nullptr, mHandler.loadIni(""));
    EXPECT_EQ(nullptr, mHandler.loadIni(nullptr));

    const std::string untouched = mDir.file("null.ini");
    // A null tree is refused before any file is created.
    EXPECT_FALSE(mHandler.saveIni(untouched.c_str(), nullptr));
    EXPECT_FALSE(exists(untouched));
}

TEST_F(IniFileHandlerTest, SaveIniReportsWriteErrors)
{
    // /dev/full is only present on some systems, so the test is skipped where it is absent.
    if (!exists("/dev/full"))
    {
        GTEST_SKIP() << "no /dev/full";
    }
    // The one-line tree and the 5,000-parameter tree show failures reported from the flush and
    // from the writes, as the comments below state.
    INIFILE* small = keep(mHandler.createFile());
    ASSERT_TRUE(mHandler.setParam("", "a", small, "1"));
    INIFILE* large = keep(mHandler.createFile());
    INISECTION* section = mHandler.createSection("s", large);
    for (int i = 0; i < 5000; ++i)
    {
        ASSERT_NE(nullptr, mHandler.createParam(("key" + std::to_string(i)).c_str(), "some value", section));
    }
    INIFILE* empty = keep(mHandler.createFile());

    EXPECT_FALSE(mHandler.saveIni("/dev/full", small)); // only the flush fails
    EXPECT_FALSE(mHandler.saveIni("/dev/full", large)); // writes fail as well
    EXPECT_TRUE(mHandler.saveIni("/dev/full", empty));  // nothing to write
}

// The operations call each other through the virtual table.
class RecordingHandler : public qelIniFileHandler
{
public:
    // The section is created under an "x" prefix, so the log shows whether later calls look it up
    // by the created record's name or by the header's text.
    INISECTION* createSection(const char* name, INIFILE* file) override
    {
        log += std::string("createSection(") + name + ")";
        return qelIniFileHandler::createSection((std::string("x") + name).c_str(), file);
    }
    INISECTION* findSection(const char* name, INIFILE* file) override
    {
        log += std::string("findSection(") + name + ")";
        return qelIniFileHandler::findSection(name, file);
    }
    INIPARAM* findParam(const char* name, INISECTION* section) override
    {
        log += std::string("findParam(") + name + ")";
        return qelIniFileHandler::findParam(name, section);
    }
    INIPARAM* createParam(const char* name, const char* value, INISECTION* section) override
    {
        log += std::string("createParam(") + name + "," + value + ")";
        return qelIniFileHandler::createParam(name, value, section);
    }
    INIFILE* createFile() override
    {
        log += "createFile";
        return qelIniFileHandler::createFile();
    }

    std::string log;
};

TEST_F(IniFileHandlerTest, OperationsGoThroughTheVirtualTable)
{
    RecordingHandler handler;
    const std::string path = mDir.file("virtual.ini");
    ASSERT_TRUE(qeltest::writeFileBytes(path, "a=1\n[s]\nb=2\nb=3\n"));
    INIFILE* file = handler.loadIni(path.c_str());
    ASSERT_NE(nullptr, file);
    // The global line runs findSection(""), findParam and createParam. The header calls
    // createSection, and the lines after it look the section up as "xs". The second b is found, so
    // its value is replaced without createParam.
    EXPECT_EQ("createFilefindSection()findParam(a)createParam(a,1)createSection(s)findSection(xs)findParam(b)"
              "createParam(b,2)findSection(xs)findParam(b)",
              handler.log);
    EXPECT_EQ("a=1|[xs]b=3|", dump(file));

    handler.log.clear();
    qelString out;
    EXPECT_TRUE(handler.getParam("xs", "b", file, out));
    EXPECT_EQ("findSection(xs)findParam(b)", handler.log);

    // Copies of a handler are handlers as well.
    qelIniFileHandler copy(handler);
    qelIniFileHandler assigned;
    assigned = copy;
    EXPECT_TRUE(assigned.getParam("xs", "b", file, out));
    EXPECT_EQ(std::string("3"), out.c_str());
    // This tree was not kept, so it is freed here with the handler that loaded it.
    handler.freeMem(file);
}
// Adds nothing, but is another class: its loads go through setParam line by line, as any derived
// handler's do, instead of the handler's own shortcut.
class DerivedHandler : public qelIniFileHandler
{
};

TEST_F(IniFileHandlerTest, DerivedHandlersLoadTheSameTrees)
{
    std::vector<ReadCase> cases = readCases();
    // Case matters in names: [s] holds k=5 and K=4, [S] holds k=3, and the repeated [s] stays
    // empty. These cases leave saved empty, as only the trees are compared.
    cases.push_back({"case variants", "[s]\nk=1\nK=2\n[S]\nk=3\n[s]\nK=4\nk=5\n", "[s]k=5|K=4|[S]k=3|[s]", ""});
    cases.push_back({"repeated headers between parameters", "a=1\n[x]\nb=2\n[]\na=3\n[y]\n[x]\nb=4\nc=5\n[y]\nb=6\n",
                     "a=3|[x]b=4|c=5|[][y]b=6|[x][y]", ""});
    // 3,000 keys go into [d], then every seventh key is written again under a new [d] header.
    std::string dup;
    std::string dupTree = "[d]";
    for (int i = 0; i < 3000; ++i)
    {
        dup += (i == 0 ? "[d]\n" : "") + std::string("key") + std::to_string(i) + "=" + std::to_string(i) + "\n";
    }
    // i = 0, 7, … 2,996 gives 429 repeats; each goes to the first [d], replacing for example
    // key7's value with "again7".
    for (int i = 0; i < 3000; i += 7)
    {
        dup += "[d]\nkey" + std::to_string(i) + "=again" + std::to_string(i) + "\n";
    }
    for (int i = 0; i < 3000; ++i)
    {
        dupTree += "key" + std::to_string(i) + "=" + (i % 7 == 0 ? "again" : "") + std::to_string(i) + "|";
    }
    // Each repeated header also leaves an empty [d] section at the end.
    for (int i = 0; i < 3000; i += 7)
    {
        dupTree += "[d]";
    }
    cases.push_back({"many repeated headers and parameters", dup, dupTree, ""});

    DerivedHandler derived;
    for (const ReadCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        const std::string path = mDir.file("same.ini");
        ASSERT_TRUE(qeltest::writeFileBytes(path, test.bytes));
        INIFILE* own = keep(mHandler.loadIni(path.c_str()));
        INIFILE* other = keep(derived.loadIni(path.c_str()));
        ASSERT_TRUE(own != nullptr && other != nullptr);
        EXPECT_EQ(test.tree, dump(own));
        EXPECT_EQ(test.tree, dump(other));
    }
}

// The lookups written as the plain scans they stand for: the first record of the name, byte for byte.
bool named(const qelString& name, const std::string& text)
{
    // The std::string is built with the size, so NUL bytes inside a name are compared too.
    return std::string(name.c_str(), name.size()) == text;
}

INIPARAM* scanParam(const INISECTION& section, const std::string& name)
{
    // Null entries are skipped, and the first record in list order wins.
    for (uint32 i = 0; i < section.parameters.size(); ++i)
    {
        if (section.parameters[i] != nullptr && named(section.parameters[i]->name, name))
        {
            return section.parameters[i];
        }
    }
    return nullptr;
}

INISECTION* scanSection(INIFILE& file, const std::string& name)
{
    // The file's own name, which is empty after createFile or a load, is checked first, so ""
    // finds the global section.
    if (named(file.name, name))
    {
        return &file;
    }
    for (uint32 i = 0; i < file.sections.size(); ++i)
    {
        if (file.sections[i] != nullptr && named(file.sections[i]->name, name))
        {
            return file.sections[i];
        }
    }
    return nullptr;
}

// Takes the record at a position out of the list, kept in loose to be freed later.
void takeAt(qelListIniParamPtr& list, uint32 at, std::vector<INIPARAM*>& loose)
{
    // Reading through the const overload is not a change to the list; the erase that follows is
    // the change under test.
    loose.push_back(static_cast<const qelListIniParamPtr&>(list)[at]);
    EXPECT_TRUE(list.erase(qelListIniParamPtr::INDEX(at)));
}

// Each change to a section's list after its index was built, in a section that holds a name twice
// or more: lookups must find what a scan finds.
TEST_F(IniFileHandlerTest, ListChangesAreSeenByLookups)
{
    using List = qelListIniParamPtr;
    struct Case
    {
        const char* name;
        std::vector<const char*> names;
        void (*change)(List& list, std::vector<INIPARAM*>& loose);
    };
    const Case cases[] = {
        {"erase the first", {"a", "k", "k"}, [](List& l, std::vector<INIPARAM*>& o) { takeAt(l, 0, o); }},
        {"erase the first of two", {"k", "k", "x"}, [](List& l, std::vector<INIPARAM*>& o) { takeAt(l, 0, o); }},
        {"erase by value",
         {"a", "k", "k"},
         [](List& l, std::vector<INIPARAM*>& o) {
             o.push_back(static_cast<const List&>(l)[0]);
             l.erase(o.back());
         }},
        {"erase a range",
         {"a", "x", "k", "k"},
         [](List& l, std::vector<INIPARAM*>&) {
             // The first two records move to the end, so the first "k" is now first and the probes
             // for "a" and "x" move back.
             List front;
             l.subList(front, List::INDEX(0), 2);
             l.erase(List::INDEX(0), List::INDEX(2));
             l.add(front);
         }},
        {"erase then re-add at the end",
         {"k", "a", "k"},
         [](List& l, std::vector<INIPARAM*>& o) {
             // The first "k" goes to the end, so the other "k" becomes the first of that name.
             takeAt(l, 0, o);
             l.add(o.back());
             o.pop_back();
         }},
        {"insert before the first match",
         {"a", "k", "b"},
         [](List& l, std::vector<INIPARAM*>& o) {
             // The "k" record is inserted twice at index 1, giving a, k, k, b with the same
             // pointer twice. It is dropped from loose, because the list holds it.
             takeAt(l, 1, o);
             l.add(o.back(), List::INDEX(1));
             l.add(o.back(), List::INDEX(1));
             o.pop_back();
         }},
        {"reverse", {"a", "k", "b", "k", "k"}, [](List& l, std::vector<INIPARAM*>&) { l.reverse(); }},
        {"replace through []", {"a", "k", "k"}, [](List& l, std::vector<INIPARAM*>&) { std::swap(l[0], l[2]); }},
        {"replace through get",
         {"x", "k", "k"},
         [](List& l, std::vector<INIPARAM*>&) { std::swap(l.get(List::INDEX(0)), l.get(List::INDEX(2))); }},
        {"sort", {"k", "a", "k", "k", "x"}, [](List& l, std::vector<INIPARAM*>&) { l.sort(); }},
        {"randomize", {"k", "a", "k", "k", "x", "k"}, [](List& l, std::vector<INIPARAM*>&) { l.randomize(); }},
        {"unique",
         {"k", "a", "k"},
         [](List& l, std::vector<INIPARAM*>&) {
             // The first record is appended a second time, then unique removes the repeat.
             l.add(static_cast<const List&>(l)[0]);
             l.unique();
         }},
        {"clear and add back reversed",
         {"k", "a", "k"},
         [](List& l, std::vector<INIPARAM*>&) {
             // The copy holds the same pointers, which are added back last to first.
             List copy(l);
             l.clear();
             for (uint32 i = copy.size(); i > 0; --i)
             {
                 l.add(static_cast<const List&>(copy)[i - 1]);
             }
         }},
        {"assign a reversed copy",
         {"k", "a", "k"},
         [](List& l, std::vector<INIPARAM*>&) {
             List copy(l);
             copy.reverse();
             l = copy;
         }},
        {"add a list",
         {"a", "k", "k"},
         [](List& l, std::vector<INIPARAM*>& o) {
             // After "a" is taken out, the list is k1, k2. Adding front = [k2] at the start and at
             // the end gives k2, k1, k2, k2, and "a" then returns at the end.
             takeAt(l, 0, o);
             List front;
             front.add(static_cast<const List&>(l)[1]);
             l.add(front, List::INDEX(0));
             l.add(front);
             front.clear();
             front.add(o.back());
             l.add(front);
             o.pop_back();
         }},
        {"sub-list of itself",
         {"k", "a", "k", "x"},
         [](List& l, std::vector<INIPARAM*>& o) {
             // The first two records go to loose, and the list becomes its own sub-list of the two
             // from index 2, which is "k", "x".
             o.push_back(static_cast<const List&>(l)[0]);
             o.push_back(static_cast<const List&>(l)[1]);
             l.subList(l, List::INDEX(2), 2);
         }},
    };
    // "b" exists in only some cases, so it probes misses as well as hits.
    const std::vector<std::string> probes = {"k", "a", "x", "b"};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        INIFILE* file = keep(mHandler.createFile());
        INISECTION* section = mHandler.createSection("s", file);
        ASSERT_NE(nullptr, section);
        for (const char* name : test.names)
        {
            ASSERT_NE(nullptr, mHandler.createParam(name, name, section));
        }
        for (const std::string& name : probes)
        {
            mHandler.findParam(name.c_str(), section); // builds the index before the change
        }
        std::vector<INIPARAM*> loose;
        // The change goes straight to the section's list, past the handler.
        test.change(section->parameters, loose);
        for (const std::string& name : probes)
        {
            SCOPED_TRACE(name);
            EXPECT_EQ(scanParam(*section, name), mHandler.findParam(name.c_str(), section));
        }
        // Records added twice are freed once.
        section->parameters.unique();
        // The loose records go into the global list so that TearDown frees them.
        for (INIPARAM* param : loose)
        {
            file->parameters.add(param);
        }
    }
}

// A loaded tree changed only through the handler and through the records it returned (renamed in
// place, often to a name another record holds), checked after every step against a model the test
// keeps itself. The lists are never read, so lookups keep answering through their indexes.
TEST_F(IniFileHandlerTest, RecordsRenamedInPlaceAreFoundByTheirNewNames)
{
    struct Param
    {
        INIPARAM* record; // null until the handler returned it
        std::string name;
        std::string value;
    };
    struct Section
    {
        INISECTION* record;
        std::string name;
        std::vector<Param> params;
    };
    const std::vector<std::string> names = {"", "a", "b", "c", "k1", "k2", "key 17", "a name longer than sixteen"};
    // A fixed seed makes every run take the same steps.
    std::mt19937 random(20261216u);
    // pick returns a value from 0 to count - 1.
    auto pick = [&random](size_t count) { return static_cast<uint32>(random() % count); };
    // A running counter gives each written value a distinct text such as "v12", so a stale value
    // cannot pass for a new one.
    int values = 0;

    // The model's rules are the loader's: a header appends a section, and its lines go to the first
    // section of its name (the global one for the empty name), replacing a value or appending.
    Section global{nullptr, "", {}};
    std::vector<Section> sections;
    auto sectionNamed = [&](const std::string& name) -> Section* {
        if (name.empty())
        {
            return &global;
        }
        for (Section& section : sections)
        {
            if (section.name == name)
            {
                return &section;
            }
        }
        return nullptr;
    };
    auto paramNamed = [](Section& section, const std::string& name) -> Param* {
        for (Param& param : section.params)
        {
            if (param.name == name)
            {
                return &param;
            }
        }
        return nullptr;
    };
    // Like setParam, the model replaces the value of the first parameter of that name, or appends
    // one.
    auto setInModel = [&](Section& section, const std::string& name, const std::string& value) {
        Param* param = paramNamed(section, name);
        if (param != nullptr)
        {
            param->value = value;
        }
        else
        {
            section.params.push_back({nullptr, name, value});
        }
    };
    std::string text;
    Section* target = &global;
    // 400 lines, about one in eight of them a header. target is looked up again after each
    // push_back, because sections may move.
    for (int line = 0; line < 400; ++line)
    {
        if (pick(8) == 0)
        {
            const std::string name = names[pick(names.size())];
            text += "[" + name + "]\n";
            sections.push_back({nullptr, name, {}});
            target = sectionNamed(name);
            continue;
        }
        // Parameter lines never use names[0], the empty name.
        const std::string name = names[1 + pick(names.size() - 1)];
        const std::string value = "v" + std::to_string(values++);
        text += name + "=" + value + "\n";
        setInModel(*target, name, value);
    }
    INIFILE* file = load(text);
    ASSERT_NE(nullptr, file);
    global.record = file;

    std::vector<Section*> held;  // sections the handler returned
    std::vector<INIPARAM*> heldParams;
    // The first record returned for a model section is remembered, and the handler must return
    // that same record every time after.
    auto linkSection = [&](Section& section, INISECTION* record) {
        if (section.record == nullptr)
        {
            section.record = record;
            held.push_back(&section);
        }
        EXPECT_EQ(section.record, record) << "section [" << section.name << "]";
    };
    for (int step = 0; step < 2000; ++step)
    {
        const std::string sectionName = names[pick(names.size())];
        const std::string name = names[pick(names.size())];
        const uint32 operation = pick(6);
        SCOPED_TRACE("step " + std::to_string(step) + ", operation " + std::to_string(operation));
        Section* expected = sectionNamed(sectionName);
        switch (operation)
        {
        case 0: // findSection and findParam hand records out
        {
            INISECTION* section = mHandler.findSection(sectionName.c_str(), file);
            ASSERT_EQ(expected == nullptr, section == nullptr);
            if (expected == nullptr)
            {
                break;
            }
            // The global section's record is the file itself and is never held, so it is neither
            // linked nor renamed.
            if (expected != &global)
            {
                linkSection(*expected, section);
            }
            INIPARAM* param = mHandler.findParam(name.c_str(), section);
            Param* expectedParam = paramNamed(*expected, name);
            ASSERT_EQ(expectedParam == nullptr, param == nullptr);
            if (param != nullptr)
            {
                if (expectedParam->record == nullptr)
                {
                    expectedParam->record = param;
                    heldParams.push_back(param);
                }
                EXPECT_EQ(expectedParam->record, param);
            }
            break;
        }
        case 1: // a parameter it returned renamed in place
            // Renaming may give a name another record holds. The model keeps its records in list
            // order, so the first one of a name decides on both sides.
            if (!heldParams.empty())
            {
                INIPARAM* param = heldParams[pick(heldParams.size())];
                param->name = name.c_str();
                auto rename = [&](Section& section) {
                    for (Param& entry : section.params)
                    {
                        if (entry.record == param)
                        {
                            entry.name = name;
                        }
                    }
                };
                rename(global);
                for (Section& section : sections)
                {
                    rename(section);
                }
            }
            break;
        case 2: // a section it returned renamed in place
            if (!held.empty())
            {
                Section* section = held[pick(held.size())];
                // The record is renamed directly, and the model follows, so lookups by the old and
                // the new name must see it.
                section->record->name = sectionName.c_str();
                section->name = sectionName;
            }
            break;
        case 3:
        {
            const std::string value = "v" + std::to_string(values++);
            // setParam must succeed exactly when the model has a section of that name.
            EXPECT_EQ(expected != nullptr, mHandler.setParam(sectionName.c_str(), name.c_str(), file, value.c_str()));
            if (expected != nullptr)
            {
                setInModel(*expected, name, value);
            }
            break;
        }
        case 4:
            if (!held.empty())
            {
                Section* section = held[pick(held.size())];
                const std::string value = "v" + std::to_string(values++);
                // createParam appends even a name that already exists, so later lookups still find
                // the earlier record.
                INIPARAM* param = mHandler.createParam(name.c_str(), value.c_str(), section->record);
                ASSERT_NE(nullptr, param);
                section->params.push_back({param, name, value});
                heldParams.push_back(param);
            }
            break;
        default:
        {
            // createSection always appends, and the new record is linked at once.
            INISECTION* section = mHandler.createSection(sectionName.c_str(), file);
            ASSERT_NE(nullptr, section);
            sections.push_back({nullptr, sectionName, {}});
            // The vector may have moved: held pointers are taken anew.
            held.clear();
            for (Section& entry : sections)
            {
                if (entry.record != nullptr)
                {
                    held.push_back(&entry);
                }
            }
            linkSection(sections.back(), section);
            break;
        }
        }

        // After each step, every pair of section and parameter names is looked up through getParam
        // and compared with the model.
        for (const std::string& s : names)
        {
            Section* inModel = sectionNamed(s);
            for (const std::string& k : names)
            {
                Param* param = inModel == nullptr ? nullptr : paramNamed(*inModel, k);
                qelString out("untouched");
                ASSERT_EQ(param != nullptr, mHandler.getParam(s.c_str(), k.c_str(), file, out))
                    << "[" << s << "] " << k;
                EXPECT_STREQ(param == nullptr ? "untouched" : param->value.c_str(), out.c_str()) << "[" << s << "] " << k;
            }
        }
    }
}

// Random changes of every kind a tree can see (through the handler, through the lists, records
// renamed in place), each followed by every lookup compared with the scans. A record is renamed
// in place only to a name no other record holds.
TEST_F(IniFileHandlerTest, LookupsAgreeWithAScanThroughEveryChange)
{
    // The section names differ by case, by a trailing blank or by length.
    const std::vector<std::string> sectionNames = {"", "s", "S", "s ", "sec", "SEC", "a long section name 0123456789"};
    const std::vector<std::string> paramNames = {
        "", "k", "K", "k ", " k", "key", "Key", "KEY", "key1", "key2", "a", "a parameter name of 32 bytes...."};
    // probes and sectionProbes grow with each fresh name given by a rename.
    std::vector<std::string> probes = paramNames;
    std::vector<std::string> sectionProbes = sectionNames;

    INIFILE* file = keep(mHandler.createFile());
    ASSERT_NE(nullptr, file);
    const INIFILE& tree = *file; // read through const lists: a non-const [] counts as a change
    std::vector<INIPARAM*> looseParams;
    std::vector<INISECTION*> looseSections;
    std::mt19937 random(20240611u);
    auto pick = [&random](size_t count) { return static_cast<uint32>(random() % count); };
    // 0 picks the file's global section; k picks sections[k - 1], read through the const tree.
    auto anySection = [&]() -> INISECTION* {
        const uint32 k = pick(file->sections.size() + 1);
        return k == 0 ? static_cast<INISECTION*>(file) : tree.sections[k - 1];
    };
    int fresh = 0;
    // The thirteen names line up with the switch cases 0 to 11, and the last one with default.
    const char* const OPERATIONS[] = {"createSection",    "createParam",        "setParam",        "erase parameter",
                                      "re-add parameter", "reverse parameters", "swap parameters", "rename parameter",
                                      "NUL in a name",    "erase section",      "re-add section",  "rename section",
                                      "clear parameters"};
    for (int step = 0; step < 3000; ++step)
    {
        // The first 200 steps use only createSection, createParam and setParam, so a tree exists
        // before the lists are changed.
        const uint32 operation = pick(step < 200 ? 3 : std::size(OPERATIONS));
        SCOPED_TRACE("step " + std::to_string(step) + ": " + OPERATIONS[operation]);
        INISECTION* section = anySection();
        // params is a non-const reference, so using its [] counts as a change to the list.
        qelListIniParamPtr& params = section->parameters;
        const std::string value = std::to_string(step);
        switch (operation)
        {
        case 0:
            ASSERT_NE(nullptr, mHandler.createSection(sectionNames[pick(sectionNames.size())].c_str(), file));
            break;
        case 1:
            ASSERT_NE(nullptr,
                      mHandler.createParam(paramNames[pick(paramNames.size())].c_str(), value.c_str(), section));
            break;
        case 2:
        {
            const std::string name = paramNames[pick(paramNames.size())];
            const std::string sectionName = sectionNames[pick(sectionNames.size())];
            INISECTION* target = scanSection(*file, sectionName);
            const uint32 before = target == nullptr ? 0 : target->parameters.size();
            INIPARAM* existing = target == nullptr ? nullptr : scanParam(*target, name);
            // setParam must succeed exactly when the scan finds the section.
            EXPECT_EQ(target != nullptr, mHandler.setParam(sectionName.c_str(), name.c_str(), file, value.c_str()));
            if (target != nullptr)
            {
                // The count grows by one only for a new name, and the new record sits at index
                // before, the end of the list.
                EXPECT_EQ(before + (existing == nullptr ? 1 : 0), target->parameters.size());
                EXPECT_EQ(existing == nullptr ? target->parameters[before] : existing, scanParam(*target, name));
                EXPECT_EQ(value, scanParam(*target, name)->value.c_str());
            }
            break;
        }
        case 3:
            if (!params.empty())
            {
                const uint32 at = pick(params.size());
                // The record is read through the const overload and kept in loose before it is
                // erased.
                looseParams.push_back(static_cast<const qelListIniParamPtr&>(params)[at]);
                ASSERT_TRUE(params.erase(qelListIniParamPtr::INDEX(at)));
            }
            break;
        case 4:
            if (!looseParams.empty())
            {
                INIPARAM* param = looseParams.back();
                looseParams.pop_back();
                // A loose record returns either at the end or at a random index.
                ASSERT_TRUE(params.empty() || pick(2) == 0
                                ? params.add(param)
                                : params.add(param, qelListIniParamPtr::INDEX(pick(params.size()))));
            }
            break;
        case 5:
            params.reverse();
            break;
        case 6:
            if (params.size() >= 2)
            {
                // Both swap operands come through the non-const [], which counts as a change.
                std::swap(params[pick(params.size())], params[pick(params.size())]);
            }
            break;
        case 7:
            if (!params.empty())
            {
                // When more than eight extra probes have built up, the oldest one is dropped. Each
                // rename uses a fresh name that no other record holds.
                if (probes.size() > paramNames.size() + 8)
                {
                    probes.erase(probes.begin() + static_cast<std::ptrdiff_t>(paramNames.size()));
                }
                probes.push_back("renamed " + std::to_string(fresh++));
                params[pick(params.size())]->name = probes.back().c_str();
            }
            break;
        case 8:
            if (!params.empty())
            {
                // The appended NUL makes the name differ from every probe, and lookups must see
                // that.
                params[pick(params.size())]->name += '\0';
            }
            break;
        case 9:
            if (!file->sections.empty())
            {
                const uint32 at = pick(file->sections.size());
                // The section is read through the const tree, kept in loose, then erased.
                looseSections.push_back(tree.sections[at]);
                ASSERT_TRUE(file->sections.erase(qelListIniSectionPtr::INDEX(at)));
            }
            break;
        case 10:
            if (!looseSections.empty())
            {
                INISECTION* back = looseSections.back();
                looseSections.pop_back();
                ASSERT_TRUE(file->sections.empty() || pick(2) == 0
                                ? file->sections.add(back)
                                : file->sections.add(back, qelListIniSectionPtr::INDEX(pick(file->sections.size()))));
            }
            break;
        case 11:
            if (!file->sections.empty())
            {
                if (sectionProbes.size() > sectionNames.size() + 8)
                {
                    sectionProbes.erase(sectionProbes.begin() + static_cast<std::ptrdiff_t>(sectionNames.size()));
                }
                sectionProbes.push_back("renamed section " + std::to_string(fresh++));
                file->sections[pick(file->sections.size())]->name = sectionProbes.back().c_str();
            }
            break;
        default:
            // Every record is moved to loose before the list is cleared.
            for (uint32 i = 0; i < params.size(); ++i)
            {
                looseParams.push_back(static_cast<const qelListIniParamPtr&>(params)[i]);
            }
            params.clear();
            break;
        }

        // Every section name; the parameter names in the section just used, the global one and a few others.
        for (const std::string& name : sectionProbes)
        {
            ASSERT_EQ(scanSection(*file, name), mHandler.findSection(name.c_str(), file)) << "section [" << name << "]";
        }
        // The probes cover the global section, the section just used and three random ones.
        std::vector<INISECTION*> probed = {file, section};
        for (int k = 0; k < 3; ++k)
        {
            probed.push_back(anySection());
        }
        for (INISECTION* checked : probed)
        {
            for (const std::string& name : probes)
            {
                ASSERT_EQ(scanParam(*checked, name), mHandler.findParam(name.c_str(), checked))
                    << "section [" << checked->name.c_str() << "], parameter [" << name << "]";
            }
        }
    }

    // Back into the tree, so that freeMem frees them.
    for (INIPARAM* param : looseParams)
    {
        file->parameters.add(param);
    }
    for (INISECTION* section : looseSections)
    {
        file->sections.add(section);
    }
}

} // namespace
