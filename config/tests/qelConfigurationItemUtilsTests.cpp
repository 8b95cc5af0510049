/*
 * Tests that lists of configuration items are found, sorted and compared by name, written as
 * "name=value;" text and as XML elements, and read back by fromString and fromXml. Each test
 * builds its list with makeItem or twoItems and checks the outcome through values(), which turns
 * every item's value into its text. The case tables record which texts the readers accept and
 * which values are left behind when a read fails, since no earlier value is rolled back. They also
 * show how the order of the items and repeated names change the result. ThrowingAsserts switches
 * the assert manager to Exception mode for one test and restores the previous mode when it goes
 * out of scope.
 */
#include "qelAssertManager.h"
#include "qelConfigurationItem.h"
#include "qelConfigurationItemUtils.h"
#include "qelListConfigurationItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using QELLIB::qelAssertManager;
using QELLIB::qelString;
using QELLIB::qelVariant;
using QELLIB::sint32;
using QELLIB::config::qelConfigurationItem;
using QELLIB::config::qelConfigurationItemUtils;
using QELLIB::config::qelListConfigurationItem;
using Utils = QELLIB::config::qelConfigurationItemUtils;

namespace
{
// The variant is built from a qelString so that it holds a string, then setString puts in the
// wanted text, including the empty text some cases need.
qelVariant stringValue(const char* text)
{
    qelVariant value(qelString("placeholder"));
    value.setString(text);
    return value;
}

// The item is returned by value and handed to the list's add by the callers.
qelConfigurationItem makeItem(const char* name, const qelVariant& value)
{
    qelConfigurationItem item;
    item.setName(name);
    item.setValue(value);
    return item;
}

// a (SInt32 1), then b (String x).
qelListConfigurationItem twoItems()
{
    // Most cases start from this list, so an expected result of {"1", "x"} means no value was
    // changed by the read.
    qelListConfigurationItem items;
    items.add(makeItem("a", qelVariant(sint32(1))));
    items.add(makeItem("b", stringValue("x")));
    return items;
}

// Every value is read through getString, so an SInt32 value compares as its decimal text; for
// example 1 becomes "1", which is the form the tables use.
std::vector<std::string> values(const qelListConfigurationItem& items)
{
    std::vector<std::string> texts;
    for (QELLIB::uint32 k = 0; k < items.size(); ++k)
    {
        texts.push_back(items[k].getValue().getString().c_str());
    }
    return texts;
}

// All opening tags come first, then all closing tags; for example nested("n", 2) gives
// "<n><n></n></n>". It is used to reach a given nesting depth.
std::string nested(const char* name, int levels)
{
    std::string text;
    for (int k = 0; k < levels; ++k)
    {
        text += std::string("<") + name + ">";
    }
    for (int k = 0; k < levels; ++k)
    {
        text += std::string("</") + name + ">";
    }
    return text;
}

// Fails the test when an assertion fires: the manager throws in Exception mode.
class ThrowingAsserts
{
public:
    // The current mode is saved in mOld before the switch so that the destructor can put it back.
    // Copying is deleted so that the mode is restored only once.
    ThrowingAsserts() : mOld(qelAssertManager::getInstance().getMode())
    {
        qelAssertManager::getInstance().setMode(qelAssertManager::Mode::Exception);
    }
    ~ThrowingAsserts() { qelAssertManager::getInstance().setMode(mOld); }
    ThrowingAsserts(const ThrowingAsserts&) = delete;
    ThrowingAsserts& operator=(const ThrowingAsserts&) = delete;

private:
    qelAssertManager::Mode mOld;
};
} // namespace

// Lookups go by name only: "a" is found at index 1 (the insertion order is c, a, b) even though
// the probe's value is a string "other", and "b" is contained although its probe holds 9.
TEST(qelListConfigurationItem, findsSortsAndComparesByName)
{
    qelListConfigurationItem items;
    items.add(makeItem("c", qelVariant(sint32(3))));
    items.add(makeItem("a", qelVariant(sint32(1))));
    items.add(makeItem("b", qelVariant(sint32(2))));
    qelListConfigurationItem::INDEX found;
    EXPECT_TRUE(items.find(makeItem("a", stringValue("other")), found));
    EXPECT_EQ(1u, found.index);
    EXPECT_TRUE(items.contains(makeItem("b", qelVariant(sint32(9)))));
    // Sorting orders the items by name, and each value moves with its item, which gives 1, 2, 3.
    items.sort();
    EXPECT_STREQ("a", items[0].getName());
    EXPECT_STREQ("c", items[2].getName());
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), values(items));

    // The copy does not share values with items: setting copy[0] to 7 leaves items at "1", yet
    // copy == items still holds, since equality goes by names.
    qelListConfigurationItem copy(items);
    copy[0].getValue().setSInt32(7);
    EXPECT_EQ("1", values(items)[0]);
    EXPECT_TRUE(copy == items);
    // Erase finds "b" by name although the probe's variant is default-constructed.
    EXPECT_TRUE(copy.erase(makeItem("b", qelVariant())));
    EXPECT_EQ(2u, copy.size());
}

// toString joins name=value pairs with ';' and adds no trailing separator. toXml wraps each value
// in an element named after the item.
TEST(qelConfigurationItemUtils, writesBothForms)
{
    const qelListConfigurationItem items = twoItems();
    EXPECT_STREQ("a=1;b=x", Utils::toString(items).c_str());
    EXPECT_STREQ("<a>1</a><b>x</b>", Utils::toXml(items).c_str());
    const qelListConfigurationItem none;
    // An empty list gives the empty text in both forms.
    EXPECT_STREQ("", Utils::toString(none).c_str());
    EXPECT_STREQ("", Utils::toXml(none).c_str());
    qelListConfigurationItem escaped;
    escaped.add(makeItem("s", stringValue("a<b & c")));
    escaped.add(makeItem("t", stringValue("")));
    // '<' and '&' are written as entities, and an empty value becomes an empty element pair.
    EXPECT_STREQ("<s>a&lt;b &amp; c</s><t></t>", Utils::toXml(escaped).c_str());
}

TEST(qelConfigurationItemUtils, fromStringReadsTheListedItems)
{
    struct Case
    {
        const char* text;
        bool ok;
        std::vector<std::string> values;
    };
    // Case tables show that the order of pieces in the text does not matter, and that empty pieces
    // (";;", or a leading or trailing ';') are skipped. A failure also occurs whenever an item
    // finds no piece or a piece names no item. Values read before the failing item stay set.
    const Case cases[] = {
        {"a=2;b=y", true, {"2", "y"}},    {"b=y;a=2", true, {"2", "y"}}, {"a=2;;b=y", true, {"2", "y"}},
        {";a=2;b=y;", true, {"2", "y"}},  {"a=2", false, {"1", "x"}},    {"a=2;b=y;c=3", false, {"1", "x"}},
        {"a=2;c=y", false, {"1", "x"}},   {"", false, {"1", "x"}},       {nullptr, false, {"1", "x"}},
        {"a=2;b=", false, {"2", "x"}},    // no rollback: a has read its value
        {"a=z;b=y", false, {"1", "x"}},   // a fails first
        {"a=2;b=a=3", false, {"2", "x"}}, // a takes pieces 0 and 1, b then reads its own and fails
        {"ba=2;b=y", false, {"1", "x"}},  // "a=" inside another name hands a the wrong piece
        {"a=2;b=y=z", false, {"2", "x"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        // A fresh list for each case keeps one case's partial reads from leaking into the next.
        qelListConfigurationItem items = twoItems();
        EXPECT_EQ(c.ok, Utils::fromString(items, c.text));
        EXPECT_EQ(c.values, values(items));
        // Reading never adds or drops items, whether it succeeds or not.
        EXPECT_EQ(2u, items.size());
    }
}

TEST(qelConfigurationItemUtils, fromStringDependsOnTheOrderOfTheItems)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* text;
        bool ok;
        std::vector<std::string> values;
    };
    // An item looks for "name=" inside the pieces. With size listed first and the text
    // "fontsize=10;size=12", size matches inside "fontsize=10" and the read fails with both still
    // 0. With fontsize listed first, fontsize takes that piece and size then finds "size=12".
    const Case cases[] = {
        {"size", "fontsize", "fontsize=10;size=12", false, {"0", "0"}},
        {"fontsize", "size", "fontsize=10;size=12", true, {"10", "12"}},
        {"size", "fontsize", "size=12;fontsize=10", true, {"12", "10"}},
        {"fontsize", "size", "size=12;fontsize=10", true, {"10", "12"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.first) + "," + c.second + ": " + c.text);
        qelListConfigurationItem items;
        items.add(makeItem(c.first, qelVariant(sint32(0))));
        items.add(makeItem(c.second, qelVariant(sint32(0))));
        EXPECT_EQ(c.ok, Utils::fromString(items, c.text));
        EXPECT_EQ(c.values, values(items));
    }
}

TEST(qelConfigurationItemUtils, failingItemKeepsTheValuesReadBeforeIt)
{
    qelListConfigurationItem items;
    items.add(makeItem("a", qelVariant(sint32(1))));
    items.add(makeItem("c", qelVariant(sint32(3))));
    // c fails on "zz" after a has already read 2, so a keeps 2 and c keeps 3.
    EXPECT_FALSE(Utils::fromString(items, "a=2;c=zz"));
    EXPECT_EQ((std::vector<std::string>{"2", "3"}), values(items));
    // The list is rebuilt so that the XML half starts from the same values.
    items = qelListConfigurationItem();
    items.add(makeItem("a", qelVariant(sint32(1))));
    items.add(makeItem("c", qelVariant(sint32(3))));
    EXPECT_FALSE(Utils::fromXml(items, "<a>2</a><c>zz</c>"));
    EXPECT_EQ((std::vector<std::string>{"2", "3"}), values(items));
}

TEST(qelConfigurationItemUtils, duplicateNames)
{
    qelListConfigurationItem items;
    items.add(makeItem("a", qelVariant(sint32(0))));
    items.add(makeItem("a", qelVariant(sint32(0))));
    // fromString gives each duplicate its own piece in order, so the values become 1 then 2.
    EXPECT_TRUE(Utils::fromString(items, "a=1;a=2"));
    EXPECT_EQ((std::vector<std::string>{"1", "2"}), values(items));
    // Both read the first element of their name.
    EXPECT_TRUE(Utils::fromXml(items, "<a>5</a><a>6</a>"));
    EXPECT_EQ((std::vector<std::string>{"5", "5"}), values(items));
}

TEST(qelConfigurationItemUtils, emptyListReadsTheEmptyText)
{
    qelListConfigurationItem items;
    // With no items, empty or null text, and text made only of separators, all count as success.
    EXPECT_TRUE(Utils::fromString(items, ""));
    EXPECT_TRUE(Utils::fromString(items, nullptr));
    EXPECT_TRUE(Utils::fromString(items, ";;"));
    EXPECT_TRUE(Utils::fromXml(items, ""));
    EXPECT_TRUE(Utils::fromXml(items, nullptr));
    // A comment alone is valid XML with nothing to read.
    EXPECT_TRUE(Utils::fromXml(items, "<!-- nothing -->"));
    // Any named piece or element fails, because no item takes it, and the list stays empty.
    EXPECT_FALSE(Utils::fromString(items, "a=1"));
    EXPECT_FALSE(Utils::fromXml(items, "<a>1</a>"));
    EXPECT_TRUE(items.empty());
}

TEST(qelConfigurationItemUtils, fromXmlValidatesThenReadsCutPieces)
{
    // 50,000 nested levels must be refused, leaving every value unchanged.
    const std::string deep = nested("a", 50000);
    struct Case
    {
        std::string text;
        bool ok;
        std::vector<std::string> values;
    };
    // Case table: a malformed text, an unknown or missing element, attributes, blanks inside tags
    // or self-closing tags leave {"1", "x"}, so nothing is read. A value that fails only once
    // reading has begun ("<b/>", or the attribute on b) keeps a's 2. Outer blanks are trimmed and
    // inner runs of them become one, as in "y  z" giving "y z".
    const Case cases[] = {
        {"<a>2</a><b>y</b>", true, {"2", "y"}},
        {"<b>y</b><a>2</a>", true, {"2", "y"}},
        {" <a> 2 </a>\n<b>y  z</b> ", true, {"2", "y z"}},
        {"<a>2</a><!-- note --><b>y</b>", true, {"2", "y"}},
        {"<a>2</a><b>a&lt;b &amp; c</b>", true, {"2", "a<b & c"}},
        {"<a>2</a><b>y</b><c>3</c>", false, {"1", "x"}},
        {"<a>2</a>", false, {"1", "x"}},
        {"<a>2</a><c>y</c>", false, {"1", "x"}},
        {"<a>2</a><b>y</b><!-- ", false, {"1", "x"}},
        {"<a>2</a><b>y</sped>", false, {"1", "x"}},
        {"<a>2</a><b>y", false, {"1", "x"}},
        {"<a>2</a><b>y</b", false, {"1", "x"}},
        {"<a>2</a><b>y</b></root><root>", true, {"2", "y"}}, // one element is parsed, not what follows
        {"text<a>2</a><b>y</b>", true, {"2", "y"}},
        {"<a x='1'>2</a><b>y</b>", false, {"1", "x"}},
        {"<a >2</a ><b>y</b>", false, {"1", "x"}},
        {"<a/><b>y</b>", false, {"1", "x"}},
        {"<a>2</a><b/>", false, {"2", "x"}},
        {"<a>2</a><b x='1'>y</b>", false, {"2", "x"}},
        {"<a>zz</a><b>y</b>", false, {"1", "x"}},
        {deep, false, {"1", "x"}},
        {"<a>2</a><b>" + nested("n", 30) + "</b>", true, {"2", ""}}, // the wrapper is level 1
        {"<a>2</a><b>" + nested("n", 31) + "</b>", false, {"1", "x"}},
        {nested("a", 3) + "<b>y</b>", false, {"1", "x"}}, // a's cut piece ends at the first closing tag
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 60));
        // Each case starts from "1" and "x", so {"1", "x"} in the table means nothing was written.
        qelListConfigurationItem items = twoItems();
        EXPECT_EQ(c.ok, Utils::fromXml(items, c.text.c_str()));
        EXPECT_EQ(c.values, values(items));
    }
}

TEST(qelConfigurationItemUtils, stepFiveFindsEveryElementStepFourChecked)
{
    // Assertions throw for the rest of this test, so any assertion raised inside fromXml fails
    // EXPECT_NO_THROW.
    ThrowingAsserts asserts;
    qelListConfigurationItem items = twoItems();
    EXPECT_NO_THROW(EXPECT_TRUE(Utils::fromXml(items, "<b>y</b><a>2</a>")));
    // An unknown element c must make fromXml return false without raising an assertion.
    EXPECT_NO_THROW(EXPECT_FALSE(Utils::fromXml(items, "<b>y</b><c>2</c>")));
}

TEST(qelConfigurationItemUtils, longListsRoundTrip)
{
    qelListConfigurationItem items;
    // 1,000 integer items plus one 9,000-character value make each written form longer than 20,000
    // characters.
    for (int k = 0; k < 1000; ++k)
    {
        items.add(makeItem(("item" + std::to_string(k)).c_str(), qelVariant(sint32(k))));
    }
    items.add(makeItem("long", stringValue(std::string(9000, 'x').c_str())));
    const qelString xml = Utils::toXml(items);
    const qelString text = Utils::toString(items);
    ASSERT_GT(xml.size(), 20000u);
    ASSERT_GT(text.size(), 20000u);
    for (QELLIB::uint32 k = 0; k < items.size(); ++k)
    {
        // Every value is overwritten before the read, so a match afterwards proves the read wrote
        // it. The last item gets a string variant, because an integer item fails on non-numeric
        // text, like "zz" above.
        items[k].getValue() = k + 1 == items.size() ? qelVariant(qelString("y")) : qelVariant(sint32(-1));
    }
    EXPECT_TRUE(Utils::fromXml(items, xml.c_str()));
    EXPECT_EQ("999", values(items)[999]);
    EXPECT_EQ(std::string(9000, 'x'), values(items)[1000]);
    // The values are overwritten again so that the text form also has to restore both ends of the
    // list.
    items[0].getValue() = sint32(-1);
    items[1000].getValue().setString("y");
    EXPECT_TRUE(Utils::fromString(items, text.c_str()));
    EXPECT_EQ("0", values(items)[0]);
    EXPECT_EQ(std::string(9000, 'x'), values(items)[1000]);

    // One value of 20,000 characters.
    qelListConfigurationItem one;
    one.add(makeItem("v", stringValue(std::string(20000, 'z').c_str())));
    const qelString oneXml = Utils::toXml(one);
    // The short text replaces the long value, so the equality below can only come from the XML.
    one[0].getValue().setString("short");
    EXPECT_TRUE(Utils::fromXml(one, oneXml.c_str()));
    EXPECT_EQ(std::string(20000, 'z'), values(one)[0]);
}

TEST(qelConfigurationItemUtils, everyByteOfTheValuesAndNamesComesBack)
{
    // Names and values contain bytes above 0x7F together with '&' and '<', which the XML form has
    // to carry through byte for byte.
    const char* const texts[] = {
        "Ma\xDF & Gr\xF6\xDF"
        "e",
        "\xE9<\xE8",
        "caf\xE9",
        "x\xEF\x9F\xA9y",
    };
    for (const char* value : texts)
    {
        SCOPED_TRACE(value);
        qelListConfigurationItem items;
        items.add(makeItem("gr\xF6\xDF", stringValue(value)));
        items.add(makeItem("caf\xE9", stringValue(value)));
        items.add(makeItem("n\xEF\x9F\xA9", stringValue(value)));
        const qelString xml = Utils::toXml(items);
        for (QELLIB::uint32 k = 0; k < items.size(); ++k)
        {
            // Every value is overwritten before the read, so the equality below comes from the
            // XML.
            items[k].getValue().setString("changed");
        }
        EXPECT_TRUE(Utils::fromXml(items, xml.c_str()));
        EXPECT_EQ((std::vector<std::string>{value, value, value}), values(items));
    }
}
