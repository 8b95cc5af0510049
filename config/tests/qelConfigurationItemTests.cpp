/*
 * Google Test cases for qelConfigurationItem and, in one test, for the list reading of
 * qelConfigurationItemUtils. They cover the item's members and deep copies, ranges and choices,
 * name-only comparison, the "name=value" text form and how it is read back, and the XML form:
 * escaping on write, white-space condensing on read, the documents that are refused, the nesting
 * limit, byte-exact round trips and names written as given. The helpers in the anonymous namespace
 * build items and nested markup. Every refusal case also checks that the item's value is
 * unchanged, so a failed read must leave the item as it was.
 */
#include "qelConfigurationItem.h"
#include "qelConfigurationItemUtils.h"
#include "qelGuardedText.h"
#include "qelListConfigurationItem.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

using QELLIB::qelListString;
using QELLIB::qelString;
using QELLIB::qelVariant;
using QELLIB::qelVariantFormat;
using QELLIB::sint32;
using QELLIB::config::qelConfigurationItem;
using QELLIB::config::qelConfigurationItemUtils;
using QELLIB::config::qelListConfigurationItem;

namespace
{
// An item with only a name and a value set, returned by value; the other members keep their
// defaults.
qelConfigurationItem makeItem(const char* name, const qelVariant& value)
{
    qelConfigurationItem item;
    item.setName(name);
    item.setValue(value);
    return item;
}

// Starts from a qelString so the variant is in String format, which the EXPECT confirms, before
// the text is set; the format tests below depend on items starting as String.
qelVariant stringValue(const char* text)
{
    // setString would turn "true" or a time text into another format.
    qelVariant value(qelString("placeholder"));
    EXPECT_TRUE(value.getFormat() == qelVariantFormat::String);
    value.setString(text);
    return value;
}

// Copies the value's text into a std::string, so EXPECT_EQ compares contents rather than pointers.
std::string valueText(const qelConfigurationItem& item)
{
    return item.getValue().getString().c_str();
}

// Opening tags, the inner text, then as many closing tags; for example nested("v", 2, "x") gives
// "<v><v>x</v></v>".
std::string nested(const char* name, int levels, const char* inner)
{
    std::string text;
    for (int k = 0; k < levels; ++k)
    {
        text += std::string("<") + name + ">";
    }
    text += inner;
    for (int k = 0; k < levels; ++k)
    {
        text += std::string("</") + name + ">";
    }
    return text;
}
} // namespace

// ---- members ----

TEST(qelConfigurationItem, startsEmpty)
{
    const qelConfigurationItem item;
    EXPECT_STREQ("", item.getName());
    EXPECT_STREQ("", item.getDisplayName());
    EXPECT_STREQ("", item.getDescription());
    // A default item holds a default variant, so both its value and its format must equal a
    // default variant's.
    EXPECT_TRUE(item.getValue() == qelVariant());
    EXPECT_TRUE(item.getFormat() == qelVariant().getFormat());
    EXPECT_TRUE(item.getChoices().empty());
    EXPECT_FALSE(item.isList());
    EXPECT_FALSE(item.hasRanges());
}

TEST(qelConfigurationItem, settersAndDeepCopies)
{
    qelConfigurationItem item;
    item.setName("speed");
    item.setDisplayName("Speed");
    item.setDescription("how fast");
    item.setValue(qelVariant(sint32(12)));
    qelListString choices;
    choices.add(qelString("12"));
    choices.add(qelString("24"));
    item.setChoices(choices);
    item.setRanges(qelVariant(sint32(1)), qelVariant(sint32(99)));

    // Copy construction and assignment are both checked by the same loop, so either one sharing
    // state with the source would show up below.
    qelConfigurationItem copy(item);
    qelConfigurationItem assigned;
    assigned = item;
    for (const qelConfigurationItem* other : {&copy, &assigned})
    {
        EXPECT_STREQ("speed", other->getName());
        EXPECT_STREQ("Speed", other->getDisplayName());
        EXPECT_STREQ("how fast", other->getDescription());
        EXPECT_TRUE(other->getFormat() == qelVariantFormat::SInt32);
        EXPECT_EQ("12", valueText(*other));
        EXPECT_TRUE(other->isList());
        EXPECT_EQ(2u, other->getChoices().size());
        EXPECT_TRUE(other->hasRanges());
    }
    // Changes through the reference act on the item, not on its copies.
    item.getValue().setSInt32(7);
    // With its choices cleared the item is no longer a list, while the copy keeps both of its
    // choices.
    item.clearChoices();
    EXPECT_EQ("7", valueText(item));
    EXPECT_EQ("12", valueText(copy));
    EXPECT_FALSE(item.isList());
    EXPECT_TRUE(copy.isList());
}

TEST(qelConfigurationItem, rangesAreReportedOnlyWhileInForce)
{
    qelConfigurationItem item;
    // Sentinels that differ from each other and from every range set below, so any write by
    // getRanges would show.
    qelVariant low(sint32(-5));
    qelVariant high(sint32(-6));
    item.getRanges(low, high);
    EXPECT_EQ("-5", std::string(low.getString().c_str()));

    item.setRanges(qelVariant(sint32(1)), qelVariant(sint32(9)));
    item.getRanges(low, high);
    EXPECT_EQ("1", std::string(low.getString().c_str()));
    EXPECT_EQ("9", std::string(high.getString().c_str()));

    // After clearRanges, getRanges must leave both outputs alone; the sentinels are reset first
    // because the call before wrote 1 and 9 into them.
    item.clearRanges();
    EXPECT_FALSE(item.hasRanges());
    low = sint32(-5);
    high = sint32(-6);
    item.getRanges(low, high);
    EXPECT_EQ("-5", std::string(low.getString().c_str()));
    EXPECT_EQ("-6", std::string(high.getString().c_str()));

    // Ranges can be put in force again after being cleared.
    item.setRanges(qelVariant(sint32(2)), qelVariant(sint32(3)));
    item.getRanges(low, high);
    EXPECT_EQ("2", std::string(low.getString().c_str()));
    EXPECT_EQ("3", std::string(high.getString().c_str()));
}

TEST(qelConfigurationItem, setTakesChoicesAndRangesOnlyWhenGiven)
{
    qelListString choices;
    choices.add(qelString("a"));
    const qelVariant low(sint32(1));
    const qelVariant high(sint32(2));

    qelConfigurationItem item;
    item.setDescription("old");
    // A null description clears the old one to empty, while the non-null choices and both bounds
    // are taken.
    item.set("n", "N", qelVariant(sint32(4)), nullptr, &choices, &low, &high);
    EXPECT_STREQ("n", item.getName());
    EXPECT_STREQ("N", item.getDisplayName());
    EXPECT_STREQ("", item.getDescription());
    EXPECT_EQ("4", valueText(item));
    EXPECT_EQ(1u, item.getChoices().size());
    EXPECT_TRUE(item.hasRanges());

    struct Case
    {
        const qelVariant* minimum;
        const qelVariant* maximum;
    };
    // Each case lacks at least one bound, and the ranges are expected to be dropped whenever
    // either bound is null. The null choices pointer at the set call keeps the single choice from
    // before.
    const Case cases[] = {{nullptr, nullptr}, {&low, nullptr}, {nullptr, &high}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.minimum ? "min " : "") + (c.maximum ? "max" : ""));
        // The ranges are put back before each case, so the dropping is seen separately for each
        // case.
        item.setRanges(low, high);
        item.set("m", "M", qelVariant(sint32(5)), "d", nullptr, c.minimum, c.maximum);
        EXPECT_STREQ("d", item.getDescription());
        EXPECT_EQ(1u, item.getChoices().size()); // a null list keeps the choices
        EXPECT_FALSE(item.hasRanges());
    }
}

TEST(qelConfigurationItem, comparesNamesOnly)
{
    struct Case
    {
        const char* left;
        const char* right;
        int order;
    };
    // Names compare byte-wise: "B" (0x42) sorts before "a" (0x61), "" before "a", and a prefix
    // before the longer name.
    const Case cases[] = {{"a", "a", 0}, {"a", "b", -1}, {"b", "a", 1}, {"B", "a", -1}, {"a", "ab", -1}, {"", "a", -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        qelConfigurationItem left = makeItem(c.left, qelVariant(sint32(1)));
        // The right-hand item gets a different value, format and display name, so only the names
        // can decide the order.
        qelConfigurationItem right = makeItem(c.right, stringValue("other"));
        right.setDisplayName("different");
        EXPECT_EQ(c.order == 0, left == right);
        EXPECT_EQ(c.order != 0, left != right);
        EXPECT_EQ(c.order < 0, left < right);
        EXPECT_EQ(c.order <= 0, left <= right);
        EXPECT_EQ(c.order > 0, left > right);
        EXPECT_EQ(c.order >= 0, left >= right);
    }
}

// ---- text form ----

TEST(qelConfigurationItem, textFormIsNameEqualsValue)
{
    struct Case
    {
        qelVariant value;
        const char* text;
    };
    // The text form is the name, '=' and the value's text, with nothing escaped, as the "a b<&"
    // case shows.
    const Case cases[] = {
        {qelVariant(sint32(12)), "speed=12"},
        {qelVariant(true), "speed=true"},
        {stringValue("a b<&"), "speed=a b<&"},
        {stringValue(""), "speed="},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(std::string(c.text), makeItem("speed", c.value).toString().c_str());
    }
}

TEST(qelConfigurationItem, fromStringChecksPiecesNameAndFormat)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* value;
    };
    // Going by these cases, the text splits at '=' with empty pieces dropped and must leave
    // exactly two pieces: "speed==12", "=speed=12" and "speed=12=" pass, "speed=1=2" and "speed="
    // fail. The name must match exactly ("Speed" and "sp" fail), and the value must read in the
    // item's SInt32 format and print back the same, so "012" and "abc" fail while "-7" passes. On
    // failure the value stays 5, and the name and format never change.
    const Case cases[] = {
        {"speed=12", true, "12"},  {"Speed=12", false, "5"},  {"speed==12", true, "12"}, {"=speed=12", true, "12"},
        {"speed=12=", true, "12"}, {"speed=", false, "5"},    {"speed", false, "5"},     {"", false, "5"},
        {nullptr, false, "5"},     {"speed=1=2", false, "5"}, {"speed=abc", false, "5"}, {"speed=012", false, "5"},
        {"speed=-7", true, "-7"},  {"sp=12", false, "5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        qelConfigurationItem item = makeItem("speed", qelVariant(sint32(5)));
        EXPECT_EQ(c.ok, item.fromString(c.text));
        EXPECT_EQ(std::string(c.value), valueText(item));
        EXPECT_STREQ("speed", item.getName());
        EXPECT_TRUE(item.getFormat() == qelVariantFormat::SInt32);
    }
}

TEST(qelConfigurationItem, textsThatCannotComeBackFromTheTextForm)
{
    // "x=a=b=c" splits into more than two pieces and "x=" into only one, so neither text is read
    // back by fromString.
    const char* const values[] = {"a=b=c", ""};
    for (const char* value : values)
    {
        SCOPED_TRACE(value);
        qelConfigurationItem item = makeItem("x", stringValue(value));
        const qelString text = item.toString();
        // A different value is set first, so any partial write by the refused read would show.
        item.getValue().setString("kept");
        EXPECT_FALSE(item.fromString(text.c_str()));
        EXPECT_EQ("kept", valueText(item));
    }
}

TEST(qelConfigurationItem, readingFollowsTheVariant)
{
    // A String item that reads "true" becomes a Bool; "TRUE" prints back otherwise and is refused.
    struct Case
    {
        const char* text;
        bool ok;
        const char* value;
        bool becomesBool;
    };
    // Only the lower-case spellings turn a String item into a Bool; the other cases keep the
    // format String, and the refused ones keep "word". The text form and the XML form must agree
    // on every case.
    const Case cases[] = {
        {"true", true, "true", true},   {"false", true, "false", true},  {"TRUE", false, "word", false},
        {"True", false, "word", false}, {"other", true, "other", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        qelConfigurationItem byText = makeItem("flag", stringValue("word"));
        EXPECT_EQ(c.ok, byText.fromString((std::string("flag=") + c.text).c_str()));
        qelConfigurationItem byXml = makeItem("flag", stringValue("word"));
        EXPECT_EQ(c.ok, byXml.fromXml((std::string("<flag>") + c.text + "</flag>").c_str()));
        for (const qelConfigurationItem* item : {&byText, &byXml})
        {
            EXPECT_EQ(std::string(c.value), valueText(*item));
            EXPECT_EQ(c.becomesBool, item->getFormat() == qelVariantFormat::Bool);
        }
    }
}

// ---- XML form ----

TEST(qelConfigurationItem, xmlFormEscapesOnceAndReadsBack)
{
    struct Case
    {
        const char* value;
        const char* xml;
    };
    // Each special character is escaped once; '&' is escaped even where it starts a reference, and
    // a tab becomes "&#x09;". Reading the XML back must restore the exact value.
    const Case cases[] = {
        {"12", "<v>12</v>"},
        {"", "<v></v>"},
        {"a<b & c", "<v>a&lt;b &amp; c</v>"},
        {"&#x41;", "<v>&amp;#x41;</v>"},
        {"&amp;", "<v>&amp;amp;</v>"},
        {"a\tb", "<v>a&#x09;b</v>"},
        {"<", "<v>&lt;</v>"},
        {"x>'\"", "<v>x&gt;&apos;&quot;</v>"},
        {"&#65;&", "<v>&amp;#65;&amp;</v>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        qelConfigurationItem item = makeItem("v", stringValue(c.value));
        const qelString xml = item.toXml();
        EXPECT_EQ(std::string(c.xml), xml.c_str());
        item.getValue().setString("changed");
        EXPECT_TRUE(item.fromXml(xml.c_str()));
        EXPECT_EQ(std::string(c.value), valueText(item));
    }
}

TEST(qelConfigurationItem, fromXmlCondensesWhiteSpace)
{
    struct Case
    {
        const char* xml;
        const char* value;
    };
    // Runs of white space become one space and the ends are trimmed; content held in a child
    // element reads as empty, and white space before the root is allowed.
    const Case cases[] = {
        {"<v>two  words</v>", "two words"},
        {"<v> lead</v>", "lead"},
        {"<v>trail \r\n</v>", "trail"},
        {"<v>a\t\n b</v>", "a b"},
        {"<v>   </v>", ""},
        {"<v/>", ""},
        {"<v><w>x</w></v>", ""},
        {"  <v>x</v>", "x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        qelConfigurationItem item = makeItem("v", stringValue("before"));
        EXPECT_TRUE(item.fromXml(c.xml));
        EXPECT_EQ(std::string(c.value), valueText(item));
    }
    // What the item writes comes back condensed.
    qelConfigurationItem item = makeItem("v", stringValue(" x  y "));
    const qelString xml = item.toXml();
    EXPECT_TRUE(item.fromXml(xml.c_str()));
    EXPECT_EQ("x y", valueText(item));
}

TEST(qelConfigurationItem, fromXmlRefusesWhatItCannotRead)
{
    // 50000 nested levels, far past the nesting limit tested below.
    const std::string deep = nested("v", 50000, "1");
    // Every text here must be refused: null, empty, or not an element; mismatched or unclosed
    // tags; an unclosed comment or CDATA section; a name of different case or length; a value that
    // does not read as SInt32; a duplicate attribute; markup before the root; or markup nested too
    // deep.
    const char* const texts[] = {
        nullptr,
        "",
        "12",
        "<speed>12</sped>",
        "<speed>12",
        "<speed>12</speed",
        "<speed>1",
        "<speed",
        "<speed><!-- 12</speed>",
        "<speed><![CDATA[12</speed>",
        "<Speed>12</Speed>",
        "<speed2>12</speed2>",
        "<speed>twelve</speed>",
        "<speed>012</speed>",
        "<speed a='1' a='2'>12</speed>",
        "<!-- c --><speed>12</speed>",
        "<",
        "<  ",
        "< 1speed>12</1speed>",
        deep.c_str(),
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text ? std::string(text).substr(0, 40) : "(null)");
        qelConfigurationItem item = makeItem("speed", qelVariant(sint32(5)));
        EXPECT_FALSE(item.fromXml(text));
        EXPECT_EQ("5", valueText(item));
    }
}

TEST(qelConfigurationItem, fromXmlTakesParserForms)
{
    struct Case
    {
        const char* xml;
        const char* value;
    };
    // Forms the parser accepts: a space inside either tag, leading bytes before the root, markup
    // inside a quoted attribute, a trailing comment, CDATA and a numeric reference. A comment
    // inside the text ends the value read, so only "1" is taken.
    const Case cases[] = {
        {"<speed>12</speed >", "12"},
        {" \n< speed>12</speed>", "12"},
        {"\xEF\xBB\xBF<speed>12</speed>", "12"},
        {"<speed a='<b>'>12</speed>", "12"},
        {"<speed>12</speed><!-- after the element", "12"},
        {"<speed><![CDATA[12]]></speed>", "12"},
        {"<speed>&#x31;2</speed>", "12"},
        {"<speed>1<!-- <a><a> -->2</speed>", "1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        qelConfigurationItem item = makeItem("speed", qelVariant(sint32(5)));
        EXPECT_TRUE(item.fromXml(c.xml));
        EXPECT_EQ(std::string(c.value), valueText(item));
    }
}

TEST(qelConfigurationItem, nestingOver32LevelsIsRefused)
{
    struct Case
    {
        std::string xml;
        bool ok;
    };
    // Tags inside a comment, a CDATA section or an attribute value do not count toward the depth,
    // nor do flat siblings that are each closed again.
    const std::string inComment = "<v><!--" + nested("a", 40, "") + "--></v>";
    const std::string inSection = "<v><![CDATA[" + nested("a", 40, "") + "]]></v>";
    const std::string inQuotes = "<v a='" + nested("a", 40, "") + "'>x</v>";
    const std::string closedEach = "<v>" + std::string(200, ' ') + [] {
        std::string flat;
        for (int k = 0; k < 100; ++k)
        {
            flat += "<a><b/></a>";
        }
        return flat;
    }() + "</v>";
    // The root counts as one level, so 32 levels in all pass and 33 are refused. Closing tags
    // inside a processing instruction or an "<!" declaration do not lower the count, and a numeric
    // reference running to the next ';' can hide markup from it.
    const Case cases[] = {
        {nested("v", 32, "x"), true},
        {nested("v", 33, "x"), false},
        {nested("v", 50000, "x"), false},
        {"< v>" + nested("v", 31, "x") + "</v>", true},
        {"< v>" + nested("v", 32, "x") + "</v>", false},
        {"\xEF\xBB\xBF<\xEF\xBF\xBFv>" + nested("v", 31, "x") + "</v>", true},
        {"\xEF\xBB\xBF<\xEF\xBF\xBFv>" + nested("v", 32, "x") + "</v>", false},
        {"<v><a \xEF\xBB\xBF/>" + nested("v", 31, "x") + "</v>", true},
        {"<v>" + nested("a", 31, "<?xml version='></a></a></a>'?>") + "</v>", true},
        {"<v><?xml version='></a></a></a>'?>" + nested("a", 32, "") + "</v>", false},
        {"<v><!x </a></a>>" + nested("a", 32, "") + "</v>", false},
        // A numeric reference runs to the first ';' and may span markup.
        {"<v>&#x<!--&#x;" + nested("a", 31, "") + "</v>", true},
        {"<v>&#x<!--&#x;" + nested("a", 32, "") + "</v>", false},
        {"<v b='&#x'&#x;'>" + nested("a", 32, "") + "</v>", false},
        {"<v>" + nested("a", 31, "") + "</v>", true},
        {"<v>" + nested("a", 32, "") + "</v>", false},
        {inComment, true},
        {inSection, true},
        {inQuotes, true},
        {closedEach, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml.substr(0, 60));
        qelConfigurationItem item = makeItem("v", stringValue("keep"));
        EXPECT_EQ(c.ok, item.fromXml(c.xml.c_str()));
        // Only refusals are checked for an unchanged value; accepted texts may change it.
        if (!c.ok)
        {
            EXPECT_EQ("keep", valueText(item));
        }
    }
}

TEST(qelConfigurationItem, everyByteOfAValueComesBack)
{
    // Each value must come back byte for byte from the XML the item writes, including the byte
    // sequences that the comment below says the parser treats as white space.
    const char* const values[] = {
        "Ma\xDF & Gr\xF6\xDF"
        "e",
        "\xE9<\xE8 & \xE0",
        "caf\xE9",
        "x\xEF\x9F\xA9y",
        "\xEF\x9E\x80\xEF\x9F\xBF",
        "Gr\xC3\xB6\xC3\x9F"
        "e \xE2\x82\xAC",
        "\xC3",
        "\xF0\x9F\x98",
        "\x80\x81\xFF\xFE",
        "\xED\xA0\x80",
        // TinyXML skips these like white space at a text's start, and takes vertical tab and form
        // feed for white space.
        "\xEF\xBB\xBFwo v",
        "\xEF\xBF\xBE"
        "12",
        "\xEF\xBF\xBF\xEF\xBB\xBFx",
        "a\xEF\xBB\xBF",
        "\x0C x \x0B",
    };
    for (const char* value : values)
    {
        SCOPED_TRACE(value);
        qelConfigurationItem item = makeItem("v", stringValue(value));
        const qelString xml = item.toXml();
        item.getValue().setString("changed");
        EXPECT_TRUE(item.fromXml(xml.c_str()));
        EXPECT_EQ(std::string(value), valueText(item));

        // The same value is also written under a name made of non-ASCII bytes, picked from two by
        // the value's first byte, so names of that kind must round-trip too.
        qelConfigurationItem named =
            makeItem(value[0] == '\xE9' || value[0] == '\xC3' ? "\xE9t\xE9" : "gr\xF6\xDF", stringValue(value));
        const qelString namedXml = named.toXml();
        named.getValue().setString("changed");
        EXPECT_TRUE(named.fromXml(namedXml.c_str()));
        EXPECT_EQ(std::string(value), valueText(named));
    }
    // A valid UTF-8 text reaches the parser unchanged: its reference decodes to UTF-8.
    qelConfigurationItem item = makeItem("v", stringValue("old"));
    EXPECT_TRUE(item.fromXml("<v>&#xE9;</v>"));
    EXPECT_EQ("\xC3\xA9", valueText(item));
}

TEST(qelConfigurationItem, readsNothingPastTheEndOfTheText)
{
    qeltest::GuardedText guard;
    ASSERT_TRUE(guard.ready());
    // Each text breaks off inside a byte sequence, a reference, a CDATA section, a comment, an
    // attribute or a tag. Each one must be refused, and the value must stay "keep".
    const char* const endings[] = {
        "<v>ab\xD7", "<v>\xF0",        "<v>x\xF4\x8F",     "<v>\xEF\xBB", "<v>&",      "<v>&#",  "<v>&#x",  "<v>&#x41",
        "<v>&am",    "<v><![CDATA[ab", "<v><![CDATA[ab]]", "<v><!--",     "<v><!-- -", "<v a='", "<v a=",   "<v",
        "<",         "<v>\xC3",        "<v>x</v",          "<v>x</",      "<v>x<",     "<\xE9",  "<v>\xE9",
    };
    for (const char* ending : endings)
    {
        SCOPED_TRACE(ending);
        qelConfigurationItem item = makeItem("v", stringValue("keep"));
        EXPECT_FALSE(item.fromXml(guard.placeText(ending)));
        EXPECT_EQ("keep", valueText(item));

        // The list form of fromXml must refuse the same texts and keep the listed item's value.
        // The fromString calls after it run over the same placed texts, with their results
        // ignored.
        qelListConfigurationItem items;
        items.add(makeItem("v", stringValue("keep")));
        EXPECT_FALSE(qelConfigurationItemUtils::fromXml(items, guard.placeText(ending)));
        EXPECT_EQ("keep", valueText(items[0]));
        (void)qelConfigurationItemUtils::fromString(items, guard.placeText(ending));
        (void)item.fromString(guard.placeText(ending));
    }
}

TEST(qelConfigurationItem, namesAreWrittenAsTheyAre)
{
    struct Case
    {
        const char* name;
        const char* xml;
        bool readsBack;
    };
    // toXml writes the name unchanged as the tag name, even when it is not a valid XML name; such
    // output does not read back, so the value stays 2. Only "n.1" round-trips.
    const Case cases[] = {
        {"a b", "<a b>1</a b>", false},
        {"a&b", "<a&b>1</a&b>", false},
        {"", "<>1</>", false},
        {"n.1", "<n.1>1</n.1>", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qelConfigurationItem item = makeItem(c.name, qelVariant(sint32(1)));
        EXPECT_EQ(std::string(c.xml), item.toXml().c_str());
        item.getValue().setSInt32(2);
        EXPECT_EQ(c.readsBack, item.fromXml(c.xml));
        EXPECT_EQ(c.readsBack ? "1" : "2", valueText(item));
    }
}
