/*
 * Unit tests fix the behaviour of the tag type flags, the HTML tag pattern class and the library
 * of predefined tags. The tag type tests confirm the bit values 1 Opening, 2 Closing, 4 SingleLine
 * and 8 Special, which the local TABLE uses for each tag's supported types. TABLE also lists every
 * predefined tag with its expected opening and closing patterns. The library tests walk TABLE
 * against both the static objects and the list returned by getTags, whose entries are copies of
 * those objects in the same order. Tag tests then show how a tag's name follows from its patterns
 * and types, and how tags compare and copy.
 */
#include "qelHtmlTag.h"
#include "qelHtmlTagLibrary.h"
#include "qelListHtmlTag.h"
#include "qelTagType.h"

#include "qelHtmlTestChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using QELLIB::qelString;
using QELLIB::uint32;
using QELLIB::net::qelHtmlTag;
using QELLIB::net::qelHtmlTagLibrary;
using QELLIB::net::qelListHtmlTag;
using tags = QELLIB::net::qelHtmlTagLibrary::tags;

namespace
{
using qelhtmltest::str;

// One expected row holds the static library object, a name used in traces and as the expected tag
// name, both patterns, and the raw supported-type bits. In the table, rows with an empty closing
// pattern carry types 1 or 5.
struct Row
{
    const qelHtmlTag* object;
    const char* name;
    const char* opening;
    const char* closing;
    int types;
};

// The table in its order.
const Row TABLE[] = {
    {&tags::comments, "comments", "<!--", "-->", 8},
    {&tags::doctype, "doctype", "<!doctype", "", 1},
    {&tags::a, "a", "<a", "</a", 3},
    {&tags::abbr, "abbr", "<abbr", "</abbr", 3},
    {&tags::acronym, "acronym", "<acronym", "</acronym", 3},
    {&tags::address, "address", "<address", "</address", 3},
    {&tags::applet, "applet", "<applet", "</applet", 3},
    {&tags::area, "area", "<area", "", 5},
    {&tags::b, "b", "<b", "</b", 3},
    {&tags::base, "base", "<base", "", 5},
    {&tags::basefont, "basefont", "<basefont", "", 5},
    {&tags::bdo, "bdo", "<bdo", "</bdo", 3},
    {&tags::big, "big", "<big", "</big", 3},
    {&tags::blockquote, "blockquote", "<blockquote", "</blockquote", 3},
    {&tags::body, "body", "<body", "</body", 3},
    {&tags::br, "br", "<br", "", 5},
    {&tags::button, "button", "<button", "</button", 3},
    {&tags::caption, "caption", "<caption", "</caption", 3},
    {&tags::center, "center", "<center", "</center", 3},
    {&tags::cite, "cite", "<cite", "</cite", 3},
    {&tags::code, "code", "<code", "</code", 3},
    {&tags::col, "col", "<col", "</col", 3},
    {&tags::colgroup, "colgroup", "<colgroup", "</colgroup", 3},
    {&tags::dd, "dd", "<dd", "</dd", 3},
    {&tags::del, "del", "<del", "</del", 3},
    {&tags::dfn, "dfn", "<dfn", "</dfn", 3},
    {&tags::dir, "dir", "<dir", "</dir", 3},
    {&tags::div, "div", "<div", "</div", 3},
    {&tags::dl, "dl", "<dl", "</dl", 3},
    {&tags::dt, "dt", "<dt", "</dt", 3},
    {&tags::em, "em", "<em", "</em", 3},
    {&tags::fieldset, "fieldset", "<fieldset", "</fieldset", 3},
    {&tags::font, "font", "<font", "</font", 3},
    {&tags::form, "form", "<form", "</form", 3},
    {&tags::frame, "frame", "<frame", "", 5},
    {&tags::frameset, "frameset", "<frameset", "</frameset", 3},
    {&tags::h1, "h1", "<h1", "</h1", 3},
    {&tags::h2, "h2", "<h2", "</h2", 3},
    {&tags::h3, "h3", "<h3", "</h3", 3},
    {&tags::h4, "h4", "<h4", "</h4", 3},
    {&tags::h5, "h5", "<h5", "</h5", 3},
    {&tags::h6, "h6", "<h6", "</h6", 3},
    {&tags::head, "head", "<head", "</head", 3},
    {&tags::hr, "hr", "<hr", "", 5},
    {&tags::html, "html", "<html", "</html", 3},
    {&tags::i, "i", "<i", "</i", 3},
    {&tags::iframe, "iframe", "<iframe", "</iframe", 3},
    {&tags::img, "img", "<img", "", 5},
    {&tags::input, "input", "<input", "", 5},
    {&tags::ins, "ins", "<ins", "</ins", 3},
    {&tags::isindex, "isindex", "<isindex", "", 1},
    {&tags::kbd, "kbd", "<kbd", "</kbd", 3},
    {&tags::label, "label", "<label", "</label", 3},
    {&tags::legend, "legend", "<legend", "</legend", 3},
    {&tags::li, "li", "<li", "</li", 3},
    {&tags::link, "link", "<link", "", 5},
    {&tags::map, "map", "<map", "</map", 3},
    {&tags::menu, "menu", "<menu", "</menu", 3},
    {&tags::meta, "meta", "<meta", "", 5},
    {&tags::noframes, "noframes", "<noframes", "</noframes", 3},
    {&tags::noscript, "noscript", "<noscript", "</noscript", 3},
    {&tags::object, "object", "<object", "</object", 3},
    {&tags::ol, "ol", "<ol", "</ol", 3},
    {&tags::optgroup, "optgroup", "<optgroup", "</optgroup", 3},
    {&tags::option, "option", "<option", "</option", 3},
    {&tags::p, "p", "<p", "</p", 3},
    {&tags::param, "param", "<param", "", 1},
    {&tags::pre, "pre", "<pre", "</pre", 3},
    {&tags::q, "q", "<q", "</q", 3},
    {&tags::s, "s", "<s", "</s", 3},
    {&tags::samp, "samp", "<samp", "</samp", 3},
    {&tags::script, "script", "<script", "</script", 3},
    {&tags::select, "select", "<select", "</select", 3},
    {&tags::small, "small", "<small", "</small", 3},
    {&tags::span, "span", "<span", "</span", 3},
    {&tags::strike, "strike", "<strike", "</strike", 3},
    {&tags::strong, "strong", "<strong", "</strong", 3},
    {&tags::style, "style", "<style", "</style", 3},
    {&tags::sub, "sub", "<sub", "</sub", 3},
    {&tags::sup, "sup", "<sup", "</sup", 3},
    {&tags::table, "table", "<table", "</table", 3},
    {&tags::tbody, "tbody", "<tbody", "</tbody", 3},
    {&tags::td, "td", "<td", "</td", 3},
    {&tags::textarea, "textarea", "<textarea", "</textarea", 3},
    {&tags::tfoot, "tfoot", "<tfoot", "</tfoot", 3},
    {&tags::th, "th", "<th", "</th", 3},
    {&tags::thead, "thead", "<thead", "</thead", 3},
    {&tags::title, "title", "<title", "</title", 3},
    {&tags::tr, "tr", "<tr", "</tr", 3},
    {&tags::tt, "tt", "<tt", "</tt", 3},
    {&tags::u, "u", "<u", "</u", 3},
    {&tags::ul, "ul", "<ul", "</ul", 3},
    {&tags::var, "var", "<var", "</var", 3},
};
} // namespace

TEST(qelTagTypeTest, NamesTheFourFlagsOnly)
{
    struct Case
    {
        int value;
        const char* name;
    };
    // toString names only values that are exactly one of the four flags. Combinations such as 3 or
    // 5, zero, and values outside the set such as 16 or -1 give an empty string, while getValue
    // still returns the raw number.
    const Case cases[] = {
        {0, ""}, {1, "Opening"}, {2, "Closing"}, {3, ""},  {4, "SingleLine"}, {5, ""},  {6, ""},
        {7, ""}, {8, "Special"}, {9, ""},        {12, ""}, {15, ""},          {16, ""}, {-1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        const qelTagType type(c.value);
        EXPECT_EQ(std::string(c.name), type.toString());
        EXPECT_EQ(c.value, type.getValue());
    }
    EXPECT_EQ(0, qelTagType().getValue());
    // Assigning a flag's name sets the matching value.
    qelTagType named;
    named = "SingleLine";
    EXPECT_EQ(qelTagType::SingleLine, named.getValue());
}

TEST(qelTagTypeTest, WalksTheRowsInOrderAndActsAsFlags)
{
    qelTagType type;
    // getValues lists the four flags in ascending bit order, the order that next and previous
    // walk.
    ASSERT_EQ(4, type.getNumValues());
    const int order[] = {1, 2, 4, 8};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(order[i], type.getValues()[i]);
    }
    type = qelTagType::Opening;
    // next steps to the following flag and wraps after Special. Eight steps from Opening pass each
    // flag twice, so step n lands on order[n % 4].
    for (int step = 1; step <= 8; ++step)
    {
        SCOPED_TRACE(step);
        type.next();
        EXPECT_EQ(order[step % 4], type.getValue());
    }
    type = qelTagType::Opening;
    // previous wraps the other way, from the first flag to the last.
    type.previous();
    EXPECT_EQ(qelTagType::Special, type.getValue());

    // setFlags sets or clears single bits of the value: Opening plus SingleLine gives 1 | 4 = 5,
    // and clearing Opening leaves 4. isFlagsEnabled is true for the mask of both set bits and
    // false for the unset Closing bit.
    type = 0;
    type.setFlags(qelTagType::Opening, true);
    type.setFlags(qelTagType::SingleLine, true);
    EXPECT_EQ(5, type.getValue());
    EXPECT_TRUE(type.isFlagsEnabled(qelTagType::Opening | qelTagType::SingleLine));
    EXPECT_FALSE(type.isFlagsEnabled(qelTagType::Closing));
    type.setFlags(qelTagType::Opening, false);
    EXPECT_EQ(qelTagType::SingleLine, type.getValue());
}

TEST(qelHtmlTagLibraryTest, TableHasEveryRowInOrder)
{
    // The count of 93 is checked on TABLE first, so a row added to or dropped from the table fails
    // here before the list comparison.
    ASSERT_EQ(93u, sizeof TABLE / sizeof TABLE[0]);
    const qelListHtmlTag& list = qelHtmlTagLibrary::getTags();
    ASSERT_EQ(93u, list.size());
    for (uint32 n = 0; n < 93; ++n)
    {
        const Row& row = TABLE[n];
        const qelHtmlTag& tag = *row.object;
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.opening, str(tag.getOpeningPattern()));
        EXPECT_EQ(row.closing, str(tag.getClosingPattern()));
        EXPECT_EQ(row.types, tag.getSupportedTypes().getValue());
        EXPECT_EQ(row.types == 8, tag.isSpecial());
        // Special rows are skipped because their name is built from both patterns, as the naming
        // test shows. doctype, at index 1, keeps the ! of its pattern in its name.
        if (row.types != 8)
        {
            // Every element's name is its identifier.
            EXPECT_EQ(n == 1 ? "!doctype" : row.name, str(tag.getName()));
        }

        // The list holds copies: each sits at another address than its static object yet compares
        // equal to it.
        const qelHtmlTag& held = list.get(n);
        EXPECT_NE(&tag, &held);
        EXPECT_TRUE(held == tag);
        EXPECT_EQ(row.opening, str(held.getOpeningPattern()));
    }
    EXPECT_EQ("<!--", str(list.get(0).getOpeningPattern()));
    EXPECT_EQ("<!doctype", str(list.get(1).getOpeningPattern()));
}

TEST(qelHtmlTagLibraryTest, EveryCallHandsOutTheSameList)
{
    qelhtmltest::expectOneList(&qelHtmlTagLibrary::getTags);
    const qelListHtmlTag* first = &qelHtmlTagLibrary::getTags();

    // The library object itself holds nothing.
    qelHtmlTagLibrary library;
    // Copying and assigning the library and the tags holder are exercised, and getTags reached
    // through a copy still returns the address seen before.
    qelHtmlTagLibrary copy(library);
    copy = library;
    tags holder;
    holder = tags();
    EXPECT_EQ(first, &copy.getTags());
}

TEST(qelHtmlTagTest, NamesFollowTheSupportedTypes)
{
    struct Case
    {
        qelHtmlTag tag;
        const char* name;
        bool special;
    };
    // A name exists only for types 1, 3, 4 and 5, and is the opening pattern with every < removed,
    // so <<a<b< gives ab and <!doctype gives !doctype. Type exactly 8 joins the opening and
    // closing patterns, so <!-- and --> give <!---->. Among these cases isSpecial is true for 8, 9
    // and 12, the values with the 8 bit set. Types 0, 2, 6, 7, 9, 12 and 16 get no name, and null
    // patterns give an empty one.
    const Case cases[] = {
        {tags::comments, "<!---->", true},
        {tags::doctype, "!doctype", false},
        {tags::br, "br", false},
        {tags::a, "a", false},
        {tags::param, "param", false},
        {qelHtmlTag("<x", "</x", 1), "x", false},
        {qelHtmlTag("<x", "</x", 2), "", false},
        {qelHtmlTag("<x", "</x", 3), "x", false},
        {qelHtmlTag("<x", "", 4), "x", false},
        {qelHtmlTag("<x", "", 5), "x", false},
        {qelHtmlTag("<<a<b<", "", 1), "ab", false},
        {qelHtmlTag("<x", "</x", 0), "", false},
        {qelHtmlTag("<x", "</x", 6), "", false},
        {qelHtmlTag("<x", "</x", 7), "", false},
        {qelHtmlTag("<x", "-x", 8), "<x-x", true},
        {qelHtmlTag("<x", "</x", 9), "", true},
        {qelHtmlTag("<x", "</x", 12), "", true},
        {qelHtmlTag("<x", "</x", 16), "", false},
        {qelHtmlTag(nullptr, nullptr, 1), "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(str(c.tag.getOpeningPattern()) + " " + std::to_string(c.tag.getSupportedTypes().getValue()));
        EXPECT_EQ(c.name, str(c.tag.getName()));
        EXPECT_EQ(c.special, c.tag.isSpecial());
    }
}

TEST(qelHtmlTagTest, NameConstructorOpensAndCloses)
{
    struct Case
    {
        const char* name;
        const char* opening;
        const char* closing;
    };
    // The one-argument constructor puts < and </ in front of the name and supports Opening and
    // Closing (3). An empty or null name leaves the bare prefixes.
    const Case cases[] = {
        {"a", "<a", "</a"},
        {"col", "<col", "</col"},
        {"", "<", "</"},
        {nullptr, "<", "</"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.opening);
        const qelHtmlTag tag(c.name);
        EXPECT_EQ(c.opening, str(tag.getOpeningPattern()));
        EXPECT_EQ(c.closing, str(tag.getClosingPattern()));
        EXPECT_EQ(3, tag.getSupportedTypes().getValue());
    }
}

TEST(qelHtmlTagTest, ComparesTypesAndPatternsAndOrdersByOpeningPattern)
{
    struct Case
    {
        qelHtmlTag left;
        qelHtmlTag right;
        bool equal;
        bool less;
        bool greater;
    };
    // Equality needs the opening pattern, closing pattern and types all to match, while the order
    // uses the opening pattern alone, compared by byte. So <br follows <body since r follows o,
    // and <!-- precedes <!doctype since - precedes d. Cases that differ only in types or closing
    // pattern are therefore unequal yet unordered.
    const Case cases[] = {
        {qelHtmlTag("a"), tags::a, true, false, false},
        {qelHtmlTag("<a", "</a", 1), tags::a, false, false, false},
        {qelHtmlTag("<a", "", 3), tags::a, false, false, false},
        {qelHtmlTag("<b", "</a", 3), tags::a, false, false, true},
        // The closing pattern takes no part in the order.
        {qelHtmlTag("<a", "</z", 3), qelHtmlTag("<b", "</a", 3), false, true, false},
        {tags::br, tags::body, false, false, true},
        {tags::comments, tags::doctype, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(str(c.left.getOpeningPattern()) + " " + str(c.right.getOpeningPattern()));
        qelhtmltest::expectOrder(c.left, c.right, c.equal, c.less, c.greater);
    }
}

TEST(qelHtmlTagTest, CopiesAreDeep)
{
    qelHtmlTag source("<x", "</x", 5);
    const qelHtmlTag copy(source);
    qelHtmlTag assigned("y");
    assigned = source;
    // Reassigning the source to the comments tag must leave both copies with <x, </x and 5.
    source = tags::comments;
    const qelHtmlTag* held[] = {&copy, &assigned};
    for (const qelHtmlTag* tag : held)
    {
        EXPECT_EQ("<x", str(tag->getOpeningPattern()));
        EXPECT_EQ("</x", str(tag->getClosingPattern()));
        EXPECT_EQ(5, tag->getSupportedTypes().getValue());
    }
    EXPECT_TRUE(source == tags::comments);
    // Self-assignment must keep the closing pattern intact.
    const qelHtmlTag& self = assigned;
    assigned = self;
    EXPECT_EQ("</x", str(assigned.getClosingPattern()));
}
