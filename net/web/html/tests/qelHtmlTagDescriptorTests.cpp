/*
 * Unit tests pin down how a tag parameter (a name and value pair) and an HTML tag descriptor
 * store, copy, compare and look up their data. Local helpers build parameters, parameter lists and
 * flag lists from literals. Other helpers join lists back into space-separated text, so a whole
 * list is checked with one comparison. The anchor helper gives one shared descriptor whose
 * parameters repeat a name in two letter cases, so lookups can show which match wins. Descriptors
 * are filled through set, whose end position is inclusive, and read back through getters that hand
 * out the descriptor's own lists.
 */
#include "qelHtmlTagDescriptor.h"
#include "qelListHtmlTagDescriptor.h"
#include "qelListString.h"
#include "qelListTagParameter.h"
#include "qelTagParameter.h"
#include "qelTagType.h"

#include "qelHtmlTestChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using QELLIB::qelListString;
using QELLIB::qelString;
using QELLIB::uint32;
using QELLIB::net::qelHtmlTagDescriptor;
using QELLIB::net::qelListHtmlTagDescriptor;
using QELLIB::net::qelListTagParameter;
using QELLIB::net::qelTagParameter;

namespace
{
using qelhtmltest::str;

// Builds a parameter through its two setters, so every test starts from the same two-field value.
qelTagParameter parameter(const char* name, const char* value)
{
    qelTagParameter made;
    made.setName(name);
    made.setValue(value);
    return made;
}

// Keeps the pairs in the given order, duplicate names included, which the first-match lookup tests
// depend on.
qelListTagParameter parametersOf(const std::vector<std::pair<const char*, const char*>>& pairs)
{
    qelListTagParameter list;
    for (const auto& pair : pairs)
    {
        list.add(parameter(pair.first, pair.second));
    }
    return list;
}

// Each word becomes one list entry as given, so "=" stays a flag word of its own and is not split
// or parsed.
qelListString flagsOf(const std::vector<const char*>& words)
{
    qelListString list;
    for (const char* word : words)
    {
        list.add(qelString(word));
    }
    return list;
}

// "name=value name=value", the parameters as held.
std::string texts(const qelListTagParameter& list)
{
    // The first entry gets no leading space, and an empty list joins to "".
    std::string out;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        out += (i > 0 ? " " : "") + str(list.get(i).getName()) + "=" + str(list.get(i).getValue());
    }
    return out;
}

std::string texts(const qelListString& list)
{
    // Same joining rule as the parameter version, applied to plain strings.
    std::string out;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        out += (i > 0 ? " " : "") + str(list.get(i));
    }
    return out;
}

// <a href="x.html" b=c selected>: offset 3, end 34.
qelHtmlTagDescriptor anchor()
{
    qelHtmlTagDescriptor tag;
    // The parameters hold href twice around an upper-case HREF, and the flags hold b, = and c as
    // three separate words; offset 3 and end 34 give a length of 34 - 3 + 1 = 32.
    tag.set(parametersOf({{"href", "x.html"}, {"HREF", "upper"}, {"href", "second"}}), flagsOf({"b", "=", "c"}), "a",
            qelTagType::Opening, 3, 34);
    return tag;
}
} // namespace

TEST(qelTagParameterTest, HoldsNameAndValue)
{
    qelTagParameter empty;
    EXPECT_EQ("", str(empty.getName()));
    EXPECT_EQ("", str(empty.getValue()));

    qelTagParameter item = parameter("href", "x.html");
    EXPECT_EQ("href", str(item.getName()));
    EXPECT_EQ("x.html", str(item.getValue()));
    // getName and getValue return references to the held strings, so editing through them changes
    // the parameter: href += lang gives hreflang.
    item.getName() += "lang";
    item.getValue() = "en";
    const qelTagParameter& view = item;
    EXPECT_EQ("hreflang", str(view.getName()));
    EXPECT_EQ("en", str(view.getValue()));
    // A null pointer clears each field to empty rather than keeping the old text.
    item.setName(nullptr);
    item.setValue(nullptr);
    EXPECT_EQ("", str(view.getName()));
    EXPECT_EQ("", str(view.getValue()));
}

TEST(qelTagParameterTest, ComparesNameAndValueAndOrdersByName)
{
    struct Case
    {
        qelTagParameter left;
        qelTagParameter right;
        bool equal;
        bool less;
        bool greater;
    };
    // Equality needs both name and value, while the order looks at names alone: a=1 and a=2 are
    // unequal yet neither is less. Names compare by byte, so B sorts before a and A after a, and a
    // default parameter equals one with two empty strings.
    const Case cases[] = {
        {parameter("a", "1"), parameter("a", "1"), true, false, false},
        {parameter("a", "1"), parameter("a", "2"), false, false, false},
        {parameter("a", "1"), parameter("b", "1"), false, true, false},
        {parameter("a", "9"), parameter("b", "1"), false, true, false},
        {parameter("B", "1"), parameter("a", "1"), false, true, false},
        {parameter("a", "1"), parameter("A", "1"), false, false, true},
        {qelTagParameter(), parameter("", ""), true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(str(c.left.getName()) + "=" + str(c.left.getValue()) + " " + str(c.right.getName()) + "=" +
                     str(c.right.getValue()));
        qelhtmltest::expectOrder(c.left, c.right, c.equal, c.less, c.greater);
    }
}

TEST(qelTagParameterTest, CopiesAreDeep)
{
    qelTagParameter source = parameter("href", "x.html");
    const qelTagParameter copy(source);
    qelTagParameter assigned;
    assigned = source;
    // The source changes through both its reference and its setter after copying, so any shared
    // storage would show in the copies.
    source.getName() = "src";
    source.setValue("y.png");
    const qelTagParameter* held[] = {&copy, &assigned};
    for (const qelTagParameter* item : held)
    {
        EXPECT_EQ("href", str(item->getName()));
        EXPECT_EQ("x.html", str(item->getValue()));
    }
    // Assigning an object to itself must leave its value intact.
    const qelTagParameter& self = assigned;
    assigned = self;
    EXPECT_EQ("x.html", str(assigned.getValue()));
}

TEST(qelHtmlTagDescriptorTest, StartsEmpty)
{
    qelHtmlTagDescriptor tag;
    EXPECT_EQ(0u, tag.getParameters().size());
    EXPECT_EQ(0u, tag.getFlags().size());
    EXPECT_EQ(std::string(""), tag.getTagName());
    EXPECT_EQ(0, tag.getType().getValue());
    EXPECT_EQ(0u, tag.getOffset());
    // With offset and end both zero the inclusive length is 1, not 0, and the type value starts at
    // 0.
    EXPECT_EQ(1u, tag.getLength());
}

TEST(qelHtmlTagDescriptorTest, SetCopiesEverythingIn)
{
    qelListTagParameter parameters = parametersOf({{"href", "x.html"}});
    qelListString flags = flagsOf({"selected"});
    qelHtmlTagDescriptor tag;
    tag.set(parameters, flags, "a", qelTagType::Opening, 3, 34);
    // Emptying and editing the caller's lists after set shows that set took its own copies.
    parameters.clear();
    flags.get(0) = "changed";
    EXPECT_EQ("href=x.html", texts(tag.getParameters()));
    EXPECT_EQ("selected", texts(tag.getFlags()));
    EXPECT_EQ(std::string("a"), tag.getTagName());
    EXPECT_EQ(qelTagType::Opening, tag.getType().getValue());
    EXPECT_EQ(3u, tag.getOffset());
    // End 34 is inclusive: 34 - 3 + 1 = 32.
    EXPECT_EQ(32u, tag.getLength());

    // getType hands out a copy; the lists are the descriptor's own.
    tag.getType().setFlags(qelTagType::Closing, true);
    EXPECT_EQ(qelTagType::Opening, tag.getType().getValue());
    tag.getParameters().add(parameter("title", "t"));
    tag.getFlags().add(qelString("hidden"));
    const qelHtmlTagDescriptor& view = tag;
    EXPECT_EQ("href=x.html title=t", texts(view.getParameters()));
    EXPECT_EQ("selected hidden", texts(view.getFlags()));

    tag.setName("img");
    EXPECT_EQ(std::string("img"), tag.getTagName());
    // A null name clears the tag name to empty.
    tag.setName(nullptr);
    EXPECT_EQ(std::string(""), tag.getTagName());
    // A null name with offset and end both 7 gives an empty name, no parameters and a
    // one-character length.
    tag.set(qelListTagParameter(), qelListString(), nullptr, qelTagType::Closing, 7, 7);
    EXPECT_EQ(std::string(""), tag.getTagName());
    EXPECT_EQ("", texts(tag.getParameters()));
    EXPECT_EQ(1u, tag.getLength());
}

TEST(qelHtmlTagDescriptorTest, FindsTheFirstParameterOfAName)
{
    qelHtmlTagDescriptor tag = anchor();
    struct Case
    {
        const char* name;
        const char* value;
    };
    // Lookup is by exact, case-sensitive name and returns the first match, so href yields x.html
    // rather than second. A mere prefix, a flag word such as b, or an absent name gives an empty
    // value. A null name finds nothing here because no parameter has an empty name.
    const Case cases[] = {
        {"href", "x.html"}, {"HREF", "upper"}, {"Href", ""}, {"hre", ""}, {"b", ""}, {"", ""}, {nullptr, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name == nullptr ? "null" : c.name);
        EXPECT_EQ(c.value, str(tag.getParameterValue(c.name)));
    }
    qelHtmlTagDescriptor unnamed;
    // A null name does match a parameter whose name is empty.
    unnamed.getParameters().add(parameter("", "v"));
    EXPECT_EQ("v", str(unnamed.getParameterValue(nullptr)));
    // A lower-case name is not found in upper case.
    qelHtmlTagDescriptor lower;
    lower.getParameters().add(parameter("src", "v"));
    EXPECT_EQ("", str(lower.getParameterValue("SRC")));
}

TEST(qelHtmlTagDescriptorTest, TagIsItsTextFromTheOffset)
{
    const char text[] = "xx <a href=\"x.html\"> yy";
    struct Case
    {
        const char* text;
        uint32 offset;
        uint32 end;
        std::string tag;
    };
    // The copied span runs from offset through end inclusive: offset 3 and end 19 give 17
    // characters, the whole tag. Copying also stops at the first NUL, so an end past the text or
    // an embedded terminator shortens the result, and a null text gives an empty string.
    const Case cases[] = {
        {text, 3, 19, "<a href=\"x.html\">"},
        {text, 0, 0, "x"},
        {text, 3, 3, "<"},
        // Stops at the terminator of the text.
        {text, 20, 40, " yy"},
        {"<a\0b>", 0, 4, "<a"},
        {nullptr, 0, 4, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag);
        qelHtmlTagDescriptor tag;
        tag.set(qelListTagParameter(), qelListString(), "a", qelTagType::Opening, c.offset, c.end);
        // Starting from old shows that getTag replaces the output instead of appending to it.
        qelString out("old");
        tag.getTag(c.text, out);
        EXPECT_EQ(c.tag, str(out));
    }
}

TEST(qelHtmlTagDescriptorTest, ComparesTagNamesOnly)
{
    qelHtmlTagDescriptor first = anchor();
    qelHtmlTagDescriptor second;
    // second differs from anchor in parameters, flags, type and position but shares the name a, so
    // the two compare equal.
    second.set(qelListTagParameter(), flagsOf({"x"}), "a", qelTagType::Closing, 50, 53);
    qelHtmlTagDescriptor other;
    other.setName("b");
    qelHtmlTagDescriptor upper;
    upper.setName("A");
    struct Case
    {
        const qelHtmlTagDescriptor* left;
        const qelHtmlTagDescriptor* right;
        bool equal;
        bool less;
        bool greater;
    };
    // Tag names compare case-sensitively by byte, so A sorts before a and a before b.
    const Case cases[] = {
        {&first, &second, true, false, false},
        {&first, &other, false, true, false},
        {&other, &first, false, false, true},
        {&upper, &first, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.left->getTagName()) + " " + c.right->getTagName());
        EXPECT_EQ(c.equal, *c.left == *c.right);
        EXPECT_EQ(!c.equal, *c.left != *c.right);
        EXPECT_EQ(c.less, *c.left < *c.right);
        EXPECT_EQ(c.greater, *c.right < *c.left);
    }
}

TEST(qelHtmlTagDescriptorTest, CopiesAreDeep)
{
    qelHtmlTagDescriptor source = anchor();
    const qelHtmlTagDescriptor copy(source);
    qelHtmlTagDescriptor assigned;
    assigned = source;
    qelListHtmlTagDescriptor list;
    // Adding to the list stores a copy, checked alongside the copy constructor and assignment.
    list.add(source);
    source.getParameters().get(0).setValue("changed");
    source.getFlags().clear();
    // Changing a parameter, clearing the flags and then resetting the source must reach none of
    // the three held descriptors.
    source.set(qelListTagParameter(), qelListString(), "p", qelTagType::Closing, 0, 0);
    const qelHtmlTagDescriptor* held[] = {&copy, &assigned, &list.get(0)};
    for (const qelHtmlTagDescriptor* tag : held)
    {
        EXPECT_EQ("href=x.html HREF=upper href=second", texts(tag->getParameters()));
        EXPECT_EQ("b = c", texts(tag->getFlags()));
        EXPECT_EQ(std::string("a"), tag->getTagName());
        EXPECT_EQ(3u, tag->getOffset());
        EXPECT_EQ(32u, tag->getLength());
    }
    EXPECT_EQ(qelTagType::Opening, list.get(0).getType().getValue());
    // Self-assignment must keep the flag list intact.
    const qelHtmlTagDescriptor& self = assigned;
    assigned = self;
    EXPECT_EQ("b = c", texts(assigned.getFlags()));
}
