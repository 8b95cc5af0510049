/*
 * Tests that qelStringTokenizer splits text on a whole, possibly multi-character separator, and
 * that qelStringXmlTokenizer pulls out a named element with or without its tags. Each split case
 * runs through both the static split and a constructed tokenizer, so the two must agree. The
 * drained helper walks a tokenizer to its end, checking along the way that countTokens drops by
 * one per token and that an exhausted tokenizer yields an empty token. Other tests cover counting
 * after some tokens are taken, copying of the inputs at construction, copies and assignment, and
 * self-assignment.
 */
#include "qelStringTokenizer.h"
#include "qelStringXmlTokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace QELLIB;

static_assert(std::has_virtual_destructor<qelStringTokenizer>::value, "destroyed through its class");
static_assert(std::has_virtual_destructor<qelStringXmlTokenizer>::value, "destroyed through its class");
static_assert(std::is_copy_assignable<qelStringXmlTokenizer>::value, "copyable, with nothing to copy");

namespace
{
typedef std::vector<std::string> Texts;

// Converts a qelListString to a std::vector by index, so whole token lists compare with EXPECT_EQ
// and gtest prints both sides on failure.
Texts listed(const qelListString& list)
{
    Texts out;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        out.push_back(list.get(qelListString::INDEX(i)).c_str());
    }
    return out;
}

// Drains the tokenizer, checking that the count falls by one per token.
Texts drained(qelStringTokenizer& tokenizer)
{
    Texts out;
    while (tokenizer.hasMoreTokens())
    {
        const int before = tokenizer.countTokens();
        out.push_back(tokenizer.nextToken().c_str());
        EXPECT_EQ(before - 1, tokenizer.countTokens());
    }
    EXPECT_EQ(0, tokenizer.countTokens());
    // Asking past the end is not an error: it returns an empty token, and the count stays at zero.
    EXPECT_STREQ("", tokenizer.nextToken().c_str());
    return out;
}
} // namespace

TEST(qelStringTokenizer, SplitCases)
{
    const std::string longPiece(5000, 'p'); // longer than the reserved room of a token
    const std::string longText = longPiece + "," + longPiece + ",z";
    struct Case
    {
        const char* text;
        const char* separator;
        Texts tokens;
    };
    // Only non-empty pieces count as tokens, so leading, trailing and repeated separators add
    // nothing; null text or a null separator gives no tokens.
    const Case cases[] = {
        {"a b c", " ", {"a", "b", "c"}},
        {"a, b", ", ", {"a", "b"}},
        {"xxabyy", "ab", {"xx", "yy"}},
        {"aaab", "aa", {"ab"}}, // matched left to right, skipped whole
        {"aaaa", "aa", {}},
        {"ab", "abc", {"ab"}},   // separator longer than the text
        {"xaa", "aaa", {"xaa"}}, // separator running past the end does not match
        {"abcab", "abc", {"ab"}},
        // Separators whose beginning repeats inside them: the leftmost match wins each time.
        {"aabaabaaab", "aab", {"a"}},
        {"abababc", "ababc", {"ab"}},
        {"xabababy", "abab", {"x", "aby"}},
        {";;x;;y;", ";", {"x", "y"}}, // ends and runs give no empty tokens
        {"   ", " ", {}},
        {"a", "a", {}},
        {"", "x", {}},
        {"", "", {}},
        {"abc", "", {}}, // an empty separator matches everywhere
        {nullptr, ";", {}},
        {"abc", nullptr, {}},
        {"PATH=/usr/bin=x", "=", {"PATH", "/usr/bin", "x"}},
        {"C:\\dir\\\\file.txt", "\\", {"C:", "dir", "file.txt"}},
        {longText.c_str(), ",", {longPiece, longPiece, "z"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("text '") + std::string(c.text ? c.text : "(null)").substr(0, 40) + "' separator '" +
                     (c.separator ? c.separator : "(null)") + "'");
        // The same expected list has to come from split and from a fresh tokenizer, whether
        // counted first or walked one token at a time.
        EXPECT_EQ(c.tokens, listed(qelStringTokenizer::split(c.text, c.separator)));
        qelStringTokenizer tokenizer(c.text, c.separator);
        // The count is checked before any token is taken, so counting on an unconsumed tokenizer
        // is covered.
        EXPECT_EQ(static_cast<int>(c.tokens.size()), tokenizer.countTokens());
        EXPECT_EQ(c.tokens, drained(tokenizer));
    }
}

TEST(qelStringTokenizer, DefaultSeparatorIsOneBackslash)
{
    // The literal holds backslash-a-backslash-b-two backslashes-c-backslash: the leading, doubled
    // and trailing separators all drop out, leaving three tokens.
    qelStringTokenizer tokenizer("\\a\\b\\\\c\\");
    EXPECT_EQ((Texts{"a", "b", "c"}), drained(tokenizer));
}

TEST(qelStringTokenizer, WalkCountsDown)
{
    qelStringTokenizer tokenizer("a b c", " ");
    EXPECT_EQ(3, tokenizer.countTokens());
    EXPECT_STREQ("a", tokenizer.nextToken().c_str());
    EXPECT_EQ(2, tokenizer.countTokens());
    EXPECT_TRUE(tokenizer.hasMoreTokens());
    EXPECT_STREQ("b", tokenizer.nextToken().c_str());
    EXPECT_STREQ("c", tokenizer.nextToken().c_str());
    EXPECT_FALSE(tokenizer.hasMoreTokens());
    EXPECT_STREQ("", tokenizer.nextToken().c_str());
    EXPECT_EQ(0, tokenizer.countTokens());
}

TEST(qelStringTokenizer, CountsWhatIsLeftAfterAnyNumberTaken)
{
    struct Case
    {
        const char* text;
        const char* separator;
        Texts tokens;
    };
    const Case cases[] = {
        {";;a;;b;c;;", ";", {"a", "b", "c"}},
        {"xabyababzab", "ab", {"x", "y", "z"}},
        {"one", ";", {"one"}},
    };
    for (const Case& c : cases)
    {
        // Taken runs up to the full count, so the last pass checks that a fully consumed tokenizer
        // counts zero and drains to nothing.
        for (std::size_t taken = 0; taken <= c.tokens.size(); ++taken)
        {
            SCOPED_TRACE(std::string(c.text) + " after " + std::to_string(taken));
            // Pieces taken before anything counted them.
            qelStringTokenizer tokenizer(c.text, c.separator);
            for (std::size_t i = 0; i < taken; ++i)
            {
                EXPECT_EQ(c.tokens[i], tokenizer.nextToken().c_str());
            }
            // Example: ";;a;;b;c;;" after taking "a" must count 2, even though the count was never
            // asked for before that token was taken.
            EXPECT_EQ(static_cast<int>(c.tokens.size() - taken), tokenizer.countTokens());
            EXPECT_EQ(Texts(c.tokens.begin() + static_cast<std::ptrdiff_t>(taken), c.tokens.end()), drained(tokenizer));
        }
    }
}

TEST(qelStringTokenizer, TextAndSeparatorAreCopiedAtConstruction)
{
    char text[] = "one;two";
    char separator[] = ";";
    qelStringTokenizer tokenizer(text, separator);
    // The new text has the same number of characters or fewer, so it fits the buffer; the
    // tokenizer must still split the old text on the old separator.
    std::strcpy(text, "x-y-z");
    separator[0] = '-';
    EXPECT_EQ((Texts{"one", "two"}), drained(tokenizer));
}

TEST(qelStringTokenizer, CopiesAreIndependent)
{
    auto source = std::make_unique<qelStringTokenizer>("a;b;c;d", ";");
    EXPECT_STREQ("a", source->nextToken().c_str());

    // The copy and the assignment are made after "a" is taken, so both must resume at "b".
    qelStringTokenizer copied(*source);
    qelStringTokenizer assigned("x;y", ";");
    EXPECT_EQ(2, assigned.countTokens()); // parsed: its two tokens must go on assignment
    assigned = *source;
    // Advancing the source after copying must not move either copy.
    EXPECT_STREQ("b", source->nextToken().c_str());
    source.reset(); // destroys the source's remaining tokens

    EXPECT_EQ((Texts{"b", "c", "d"}), drained(copied));
    EXPECT_EQ((Texts{"b", "c", "d"}), drained(assigned));
}

TEST(qelStringTokenizer, CopiesOfAnUncutTokenizerCutTheirOwnText)
{
    qelStringTokenizer source("a;b", ";");
    qelStringTokenizer copied(source);
    qelStringTokenizer assigned("x;y;z", ";");
    // The assignment replaces a tokenizer holding three pieces with one that has not started, so
    // the target must start again at "a".
    assigned = source;
    EXPECT_EQ((Texts{"a", "b"}), drained(source));
    EXPECT_EQ((Texts{"a", "b"}), drained(copied));
    EXPECT_EQ((Texts{"a", "b"}), drained(assigned));
}

TEST(qelStringTokenizer, SelfAssignmentChangesNothing)
{
    qelStringTokenizer tokenizer("a;b;c", ";");
    tokenizer.nextToken();
    qelStringTokenizer& alias = tokenizer;
    // Assigning through a reference to the same object must keep the position reached after "a".
    tokenizer = alias;
    EXPECT_EQ((Texts{"b", "c"}), drained(tokenizer));
}

TEST(qelStringXmlTokenizer, ExtractCases)
{
    struct Case
    {
        const char* text;
        const char* name;
        bool inner;
        const char* expected;
    };
    // Inner gives the text between the opening and closing tags; outer includes both tags.
    // Matching is exact on the bare tag, with no attributes and no other case.
    const Case cases[] = {
        {"<r><a>1</a><a>2</a></r>", "a", true, "1"},
        {"<r><a>1</a><a>2</a></r>", "a", false, "<a>1</a>"},
        {"<r><a>1</a><a>2</a></r>", "r", false, "<r><a>1</a><a>2</a></r>"},
        {"<a><a>x</a></a>", "a", true, "<a>x"}, // the first closing tag wins
        {"<a></a>", "a", true, ""},
        {"<a></a>", "a", false, "<a></a>"},
        {"<a>x", "a", true, ""},         // no closing tag
        {"x</a>", "a", false, ""},       // no opening tag
        {"<a x=1>v</a>", "a", true, ""}, // attributes are not recognised
        {"<A>v</A>", "a", true, ""},     // nor another case
        {"<ab>v</ab>", "a", true, ""},
        {"", "a", true, ""},
        {"<>v</>", "", true, "v"},
        {"<a>v</a>", nullptr, true, ""},
        // The first closing tag before the first opening one.
        {"</a><a>rest", "a", true, "rest"},
        {"</a><a>rest", "a", false, ""},
        {"</a>mid<a>rest", "a", true, "rest"},
        {"</a>mid<a>rest", "a", false, "<a>rest"},
        {"</a>z<a>", "a", true, ""},
        {"</a>z<a>", "a", false, "<a>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " / " + (c.name ? c.name : "(null)") + (c.inner ? " inner" : " outer"));
        EXPECT_STREQ(c.expected, qelStringXmlTokenizer::extractXmlNode(c.text, c.name, c.inner).c_str());
    }
}

TEST(qelStringXmlTokenizer, ANameTooLongToFormatFindsNothing)
{
    // "<name>" fits the formatter's 10239 characters, "</name>" does not.
    const std::string name(10237, 'n');
    // The opening tag of the long name appears in the text, so only the length of the name decides
    // the empty result.
    const qelString text = ("<" + name + ">v</a>").c_str();
    EXPECT_STREQ("", qelStringXmlTokenizer::extractXmlNode(text, name.c_str(), true).c_str());
    EXPECT_STREQ("", qelStringXmlTokenizer::extractXmlNode(text, name.c_str(), false).c_str());
    // At 20000 characters, even the opening tag is past the formatter's limit.
    const std::string huge(20000, 'n');
    EXPECT_STREQ("", qelStringXmlTokenizer::extractXmlNode(text, huge.c_str(), true).c_str());
}
