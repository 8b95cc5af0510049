// The environment: setting, reading, listing in a fixed order and expanding variables.

#include "qelEnv.h"
#include "qelListString.h"
#include "qelPlatformEnv.h"
#include "qelTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

using namespace QELLIB;

namespace
{
// Turns the parallel name and value lists into pairs, in the order qelEnv gives them. The loop
// bound takes the shorter list, so a length mismatch is reported by the EXPECT_EQ above instead of
// reading past the end of either list.
std::vector<std::pair<std::string, std::string>> allVariables()
{
    qelListString names;
    qelListString values;
    qelEnv::getAllVariables(names, values);
    EXPECT_EQ(names.size(), values.size());
    std::vector<std::pair<std::string, std::string>> pairs;
    for (uint32 i = 0; i < names.size() && i < values.size(); ++i)
    {
        pairs.emplace_back(names[i].c_str(), values[i].c_str());
    }
    return pairs;
}

// True only when one listed entry matches both name and value byte for byte. The environment is
// listed again on every call, so each result reflects the state at that moment.
bool listed(const std::string& name, const std::string& value)
{
    for (const auto& pair : allVariables())
    {
        if (pair.first == name && pair.second == value)
        {
            return true;
        }
    }
    return false;
}

// Looks at names alone, with any value. It lets a test show that a variable the library can still
// read is left out of the listing.
bool namedAnywhere(const std::string& name)
{
    for (const auto& pair : allVariables())
    {
        if (pair.first == name)
        {
            return true;
        }
    }
    return false;
}

// Upper-cases ASCII letters only, so "qel_b" becomes "QEL_B". Bytes outside 'a'..'z', including
// those at 0x80 and above, stay as they are, which matches the ordering that the listing tests
// check.
std::string upper(std::string text)
{
    for (char& c : text)
    {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    return text;
}

// Replaces the whole environment for one test with entries of the test's choosing (bytes no
// setenv would write), and puts the process's own back afterwards. Single-threaded tests only.
class RawEnvironment
{
public:
    // The entries are copied into mEntries first, so that environ points into strings this object
    // owns. mPointers is filled completely before its data is handed over, so it never reallocates
    // while environ uses it. An empty entry gives a pointer to its own terminating NUL, and the
    // final null ends the array, as environ requires.
    explicit RawEnvironment(const std::vector<std::string>& entries) : mEntries(entries), mSaved(environ)
    {
        for (std::string& entry : mEntries)
        {
            mPointers.push_back(&entry[0]);
        }
        mPointers.push_back(nullptr);
        environ = mPointers.data();
    }
    // Only the saved pointer is put back; the process's own strings were never touched in the
    // meantime.
    ~RawEnvironment() { environ = mSaved; }

private:
    // These strings hold the bytes environ points into, so they must not change size while the
    // object lives.
    std::vector<std::string> mEntries;
    // One pointer per entry, followed by a null.
    std::vector<char*> mPointers;
    // The environ in place before construction.
    char** mSaved;
};
} // namespace

TEST(qelEnv, SetGetListAndExpand)
{
    const std::string name = qeltest::uniqueVariable("X");
    qeltest::VariableGuard guard(name);
    ASSERT_TRUE(qelEnv::setEnvVar(name.c_str(), "1"));
    qelString value;
    EXPECT_TRUE(qelEnv::getEnvVar(name.c_str(), value));
    EXPECT_STREQ("1", value.c_str());
    EXPECT_TRUE(listed(name, "1"));
    // Every %NAME% in the text is replaced, not only the first, which gives "a1b1".
    const std::string text = "a%" + name + "%b%" + name + "%";
    EXPECT_STREQ("a1b1", qelEnv::expand(text.c_str()).c_str());
    // Names are case-sensitive: another case is another (unset) variable.
    const std::string lower = "qel_x_" + std::to_string(::getpid());
    // The pid keeps the lower-case name apart from other runs; unsetting it guarantees the lookup
    // fails.
    qeltest::VariableGuard lowerGuard(lower);
    platform::env::unset(lower.c_str());
    EXPECT_FALSE(qelEnv::getEnvVar(lower.c_str(), value));
    // A pattern naming an unset variable is left in the text, percent signs and all.
    EXPECT_STREQ(("%" + lower + "%").c_str(), qelEnv::expand(("%" + lower + "%").c_str()).c_str());
}

TEST(qelEnv, GetEnvVarOfAMissingVariableEmptiesItsOutput)
{
    const std::string name = qeltest::uniqueVariable("MISSING");
    qeltest::VariableGuard guard(name);
    platform::env::unset(name.c_str());
    // The value starts non-empty, and is reset before each call, so that each failed lookup is
    // seen to clear it.
    qelString value("held text before");
    EXPECT_FALSE(qelEnv::getEnvVar(name.c_str(), value));
    EXPECT_STREQ("", value.c_str());
    value = "again";
    EXPECT_FALSE(qelEnv::getEnvVar(nullptr, value));
    EXPECT_STREQ("", value.c_str());
    value = "again";
    EXPECT_FALSE(qelEnv::getEnvVar("", value));
    EXPECT_STREQ("", value.c_str());
    value = "again";
    // A name containing '=' is not read as a lookup of the part before the '='.
    EXPECT_FALSE(qelEnv::getEnvVar((name + "=x").c_str(), value));
    EXPECT_STREQ("", value.c_str());
}

// A bad name is refused whole: "NAME=x" must not set NAME.
TEST(qelEnv, SetEnvVarRefusesBadNamesAndChangesNothing)
{
    const std::string name = qeltest::uniqueVariable("BAD");
    qeltest::VariableGuard guard(name);
    platform::env::unset(name.c_str());
    const std::string withValue = name + "=x";
    const std::string leading = "=" + name;
    const char* const names[] = {nullptr, "", "=", withValue.c_str(), leading.c_str()};
    const std::vector<std::string> before = platform::env::list();
    for (const char* bad : names)
    {
        // Each bad name is also tried with an empty and a null value. Either of these would
        // otherwise mean removal, so even a removal is refused for a bad name.
        for (const char* value : {"value", "", static_cast<const char*>(nullptr)})
        {
            SCOPED_TRACE(std::string(bad == nullptr ? "(null)" : bad) + " to " + (value == nullptr ? "(null)" : value));
            EXPECT_FALSE(qelEnv::setEnvVar(bad, value));
        }
    }
    EXPECT_EQ(before, platform::env::list());
    qelString value;
    EXPECT_FALSE(qelEnv::getEnvVar(name.c_str(), value));
}

// A null or empty value removes the variable, as the Windows runtime does.
TEST(qelEnv, AnEmptyOrNullValueRemovesTheVariable)
{
    const std::string name = qeltest::uniqueVariable("EMPTY");
    qeltest::VariableGuard guard(name);
    // Two rounds: the empty text, then null. Each round sets the variable to "1" again, so the
    // removal starts from a set variable.
    for (const char* empty : {"", static_cast<const char*>(nullptr)})
    {
        SCOPED_TRACE(empty == nullptr ? "(null)" : "\"\"");
        ASSERT_TRUE(qelEnv::setEnvVar(name.c_str(), "1"));
        EXPECT_TRUE(qelEnv::setEnvVar(name.c_str(), empty));
        qelString value("stale");
        EXPECT_FALSE(qelEnv::getEnvVar(name.c_str(), value));
        EXPECT_STREQ("", value.c_str());
        // Gone from the listing as well, not just from lookups.
        EXPECT_FALSE(namedAnywhere(name));
        // Removing what is not there succeeds too.
        EXPECT_TRUE(qelEnv::setEnvVar(name.c_str(), empty));
    }
}

TEST(qelEnv, ValuesAndNamesOfAnyBytes)
{
    const std::string name = qeltest::uniqueVariable("BYTES");
    qeltest::VariableGuard guard(name);
    std::string bytes;
    for (int c = 1; c < 256; ++c)
    {
        if (c != '=')
        {
            bytes += static_cast<char>(c);
        }
    }
    ASSERT_TRUE(qelEnv::setEnvVar(name.c_str(), bytes.c_str()));
    qelString value;
    ASSERT_TRUE(qelEnv::getEnvVar(name.c_str(), value));
    EXPECT_EQ(bytes, std::string(value.c_str()));
    EXPECT_TRUE(listed(name, bytes));
    const std::string odd = name + "\x01\x7F\xFF%";
    qeltest::VariableGuard oddGuard(odd);
    ASSERT_TRUE(qelEnv::setEnvVar(odd.c_str(), "odd"));
    EXPECT_TRUE(listed(odd, "odd"));
    // The match is against whole listed names. The '%' that ends this name therefore does not
    // close the pattern early: "[%NAME\x01\x7F\xFF%%]" becomes "[odd]".
    EXPECT_STREQ("[odd]", qelEnv::expand(("[%" + odd + "%]").c_str()).c_str());
}

// Entries that do not split into exactly two non-empty pieces are not listed, so not expanded.
TEST(qelEnv, OnlyEntriesOfTwoPiecesAreListed)
{
    const std::string equals = qeltest::uniqueVariable("EQUALS");
    const std::string empty = qeltest::uniqueVariable("EMPTYVALUE");
    qeltest::VariableGuard equalsGuard(equals);
    qeltest::VariableGuard emptyGuard(empty);
    // "B=C" gives an entry that splits into three pieces.
    ASSERT_TRUE(qelEnv::setEnvVar(equals.c_str(), "B=C"));
    // Set through the platform directly, because setEnvVar with "" would remove the variable
    // instead.
    ASSERT_TRUE(platform::env::set(empty.c_str(), ""));
    EXPECT_FALSE(namedAnywhere(equals));
    EXPECT_FALSE(namedAnywhere(empty));
    const std::string text = "%" + equals + "%";
    // The variable is found by getEnvVar below but is left unexpanded, because expansion only uses
    // listed variables.
    EXPECT_STREQ(text.c_str(), qelEnv::expand(text.c_str()).c_str());
    // Linux keeps a variable set to the empty text: it is found, though not listed.
    qelString value("stale");
    EXPECT_TRUE(qelEnv::getEnvVar(empty.c_str(), value));
    EXPECT_STREQ("", value.c_str());
    EXPECT_TRUE(qelEnv::getEnvVar(equals.c_str(), value));
    EXPECT_STREQ("B=C", value.c_str());
}

TEST(qelEnv, OddEntriesAreSplitOrSkippedNeverACrash)
{
    // Splitting drops empty pieces. So "=C:=C:\\data" gives C: and C:\data, "B==C" gives B and C,
    // and "TAIL=v=" gives TAIL and v. "A=", "=X", "=" and "==" give fewer than two pieces, and
    // "A=B=C" gives three, so all of them are skipped.
    const std::vector<std::string> entries = {
        "=C:=C:\\data", "NOEQUALS",          "A=",      "A=B=C",  "=",   "==",    "",      "=X",
        "B==C",         "\x01\xFF=\x80\x7F", "TAIL=v=", "Z=last", "M=m", "%P%=p", "P=%M%",
    };
    std::vector<std::pair<std::string, std::string>> pairs;
    qelString expanded;
    {
        // Both results are taken inside this block, because the environment is restored when raw
        // goes out of scope.
        RawEnvironment raw(entries);
        pairs = allVariables();
        // %A% and %NOEQUALS% stay, because no listed entry has those names.
        expanded = qelEnv::expand("%C:%|%P%|%%P%%|%Z%|%A%|%NOEQUALS%");
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"\x01\xFF", "\x80\x7F"},
        {"%P%", "p"},
        {"C:", "C:\\data"},
        {"B", "C"},
        {"M", "m"},
        {"P", "%M%"},
        {"TAIL", "v"},
        {"Z", "last"},
    };
    EXPECT_EQ(expected, pairs);
    // Names sort by their bytes upper-cased, "=C:" by its own: '%' < '=' < letters. %%P%% is the
    // pattern of the variable named %P%; M comes before P, so the "%M%" that P inserts stays.
    EXPECT_STREQ("C:\\data|%M%|p|last|%A%|%NOEQUALS%", expanded.c_str());
}

// The order is the upper-cased names', whatever order the variables were set in, so a value that
// names another variable expands the same way every time.
TEST(qelEnv, ListedInTheOrderOfUpperCasedNames)
{
    const std::string pid = std::to_string(::getpid());
    const std::string first = "QEL_ORDER_" + pid + "_A";
    const std::string second = "qel_order_" + pid + "_b";
    const std::string third = "QEL_ORDER_" + pid + "_C";
    qeltest::VariableGuard firstGuard(first);
    qeltest::VariableGuard secondGuard(second);
    qeltest::VariableGuard thirdGuard(third);
    const std::string text = "%" + first + "%";
    // Three setting orders, to show that the listing order does not follow the order of setting.
    const std::vector<std::vector<std::string>> orders = {
        {first, second, third}, {third, second, first}, {second, third, first}};
    for (const std::vector<std::string>& order : orders)
    {
        SCOPED_TRACE(order[0] + ", " + order[1] + ", " + order[2]);
        for (const std::string& name : {first, second, third})
        {
            // Each round starts with all three unset.
            platform::env::unset(name.c_str());
        }
        for (const std::string& name : order)
        {
            // first holds "<%second%>" and second holds "(%third%)". In listing order, %first%
            // becomes "<%second%>", then "<(%third%)>", then "<(c)>".
            const std::string value = name == first ? "<%" + second + "%>" : name == second ? "(%" + third + "%)" : "c";
            ASSERT_TRUE(qelEnv::setEnvVar(name.c_str(), value.c_str()));
        }
        EXPECT_STREQ("<(c)>", qelEnv::expand(text.c_str()).c_str());
        const std::vector<std::pair<std::string, std::string>> pairs = allVariables();
        std::vector<std::string> ours;
        for (const auto& pair : pairs)
        {
            // The upper-cased 10-character prefix matches both "QEL_ORDER_" and "qel_order_". The
            // pid leaves out variables from other runs.
            if (upper(pair.first).compare(0, 10, "QEL_ORDER_") == 0 && pair.first.find(pid) != std::string::npos)
            {
                ours.push_back(pair.first);
            }
        }
        EXPECT_EQ((std::vector<std::string>{first, second, third}), ours);
        for (size_t i = 1; i < pairs.size(); ++i)
        {
            const std::string a = upper(pairs[i - 1].first);
            const std::string b = upper(pairs[i].first);
            // Across the whole list, the upper-cased names never decrease; names that tie are
            // ordered by their raw bytes.
            EXPECT_TRUE(a < b || (a == b && pairs[i - 1].first <= pairs[i].first))
                << pairs[i - 1].first << " before " << pairs[i].first;
        }
    }
}

TEST(qelEnv, NamesEqualButForCaseAreOrderedByTheirBytes)
{
    // All four names upper-case to "PATH", so only the tie-break by raw bytes orders them.
    // Upper-case letters have lower byte values, which gives PATH, PATh, Path, path.
    const std::vector<std::string> entries = {"path=lower", "Path=mixed", "PATH=upper", "PATh=x"};
    std::vector<std::pair<std::string, std::string>> pairs;
    qelString expanded;
    {
        RawEnvironment raw(entries);
        pairs = allVariables();
        expanded = qelEnv::expand("%PATH%%Path%%path%%PATH");
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"PATH", "upper"}, {"PATh", "x"}, {"Path", "mixed"}, {"path", "lower"}};
    EXPECT_EQ(expected, pairs);
    // The final "%PATH" has no closing '%' and stays as it is.
    EXPECT_STREQ("uppermixedlower%PATH", expanded.c_str());
}

TEST(qelEnv, ExpandLeavesEverythingElseAlone)
{
    const std::string name = qeltest::uniqueVariable("EXP");
    qeltest::VariableGuard guard(name);
    ASSERT_TRUE(qelEnv::setEnvVar(name.c_str(), "v%"));
    const std::string unset = qeltest::uniqueVariable("NOT_SET");
    platform::env::unset(unset.c_str());
    struct Case
    {
        std::string text;
        std::string expected;
    };
    // The value "v%" contains a percent sign, to show what inserted text does. "%%NAME%%" becomes
    // "%" + "v%" + "%", which is "%v%%". In "%NAME%NAME%", the first match becomes "v%", and the
    // "%NAME%" formed with the inserted '%' is not expanded again.
    const Case cases[] = {
        {"%" + unset + "%", "%" + unset + "%"},
        {"100%", "100%"},
        {"", ""},
        {"%%", "%%"},
        {"%" + name, "%" + name},
        {name + "%", name + "%"},
        {"%%" + name + "%%", "%v%%"},
        {"%" + name + "%" + name + "%", "v%" + name + "%"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(c.expected.c_str(), qelEnv::expand(c.text.c_str()).c_str());
    }
    // A null text expands to the empty string.
    EXPECT_STREQ("", qelEnv::expand(nullptr).c_str());
}
