/*
 * Tests qelHtmlParser, which setWorkingBuffer fills with a copy of the text and a list of tag
 * descriptors read from it; all later queries, upper-casing and printing work on these.
 * qelHtmlParserTestAccess reaches the parser's private descriptor list, buffer and parsing steps,
 * and the helpers flatten descriptors into comparable Tag values. The cases are table-driven edge
 * cases, private steps called alone, random byte strings checked against invariants, megabyte
 * inputs of bad shapes, and a comparison with Python's html.parser run as a separate process on
 * well-formed documents.
 */
#include "qelHtmlParser.h"
#include "qelListString.h"
#include "qelTestSpawn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using QELLIB::qelListUInt32;
using QELLIB::qelString;
using QELLIB::sint32;
using QELLIB::uint32;
using QELLIB::net::qelHtmlParser;
using QELLIB::net::qelHtmlTagDescriptor;
using namespace std::string_literals;

namespace QELLIB
{
namespace net
{
// The tests' view of a parser's privates: its descriptors and its steps.
class qelHtmlParserTestAccess
{
public:
    // Returns a reference to the live descriptor list, so tagsOf sees it as the parser left it,
    // including after a failed parse.
    static qelListHtmlTagDescriptor& tags(qelHtmlParser& parser) { return parser.mTags; }
    static const qelMemoryBuffer& buffer(qelHtmlParser& parser) { return parser.mBuffer; }
    // Each step takes a position in the working buffer and returns the number of bytes it
    // consumed, or 0 when it cannot read anything there.
    static uint32 parseString(qelHtmlParser& parser, uint32 position) { return parser.parseString(position); }
    static uint32 parseSpecialTag(qelHtmlParser& parser, uint32 position, qelHtmlTagDescriptor& tag,
                                  const char* opening, const char* closing)
    {
        return parser.parseSpecialTag(position, tag, opening, closing);
    }
    static uint32 parseTag(qelHtmlParser& parser, uint32 position, qelHtmlTagDescriptor& tag)
    {
        return parser.parseTag(position, tag);
    }
};
} // namespace net
} // namespace QELLIB

using QELLIB::net::qelHtmlParserTestAccess;

namespace
{
// Plain ints, so case tables can list types in braces and combine them with |; qelTagType(int)
// turns them back where the parser needs one.
const int OPENING = qelTagType::Opening;
const int CLOSING = qelTagType::Closing;
const int SINGLE = qelTagType::SingleLine;
const int SPECIAL = qelTagType::Special;

// A tag as the tests write it: parameters as "name=value", flags as they are.
struct Tag
{
    std::string name;
    int type;
    uint32 offset;
    uint32 length;
    std::vector<std::string> parameters;
    std::vector<std::string> flags;
};

// Lets gtest print Tag values, and vectors of them, in failure messages.
std::ostream& operator<<(std::ostream& out, const Tag& tag)
{
    out << "{" << tag.name << " type " << tag.type << " at " << tag.offset << "+" << tag.length << " parameters";
    for (const std::string& p : tag.parameters)
    {
        out << " [" << p << "]";
    }
    out << " flags";
    for (const std::string& f : tag.flags)
    {
        out << " [" << f << "]";
    }
    return out << "}";
}

bool operator==(const Tag& a, const Tag& b)
{
    return a.name == b.name && a.type == b.type && a.offset == b.offset && a.length == b.length &&
           a.parameters == b.parameters && a.flags == b.flags;
}

// Uses size() rather than stopping at the first NUL, so embedded NULs reach the comparison.
std::string text(const qelString& s)
{
    return std::string(s.c_str(), s.size());
}

std::vector<uint32> indexes(const qelListUInt32& list)
{
    std::vector<uint32> out;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        out.push_back(list[i]);
    }
    return out;
}

// The length is cast to sint32; the return value is the parse result, with false meaning the text
// was not fully read.
bool parse(qelHtmlParser& parser, const std::string& html)
{
    return parser.setWorkingBuffer(html.data(), static_cast<sint32>(html.size()));
}

// Flattens one descriptor, copying every parameter and flag in stored order.
Tag tagOf(qelHtmlTagDescriptor& descriptor)
{
    Tag tag{descriptor.getTagName(),
            descriptor.getType().getValue(),
            descriptor.getOffset(),
            descriptor.getLength(),
            {},
            {}};
    for (uint32 i = 0; i < descriptor.getParameters().size(); ++i)
    {
        const auto& parameter = descriptor.getParameters()[i];
        tag.parameters.push_back(text(parameter.getName()) + "=" + text(parameter.getValue()));
    }
    for (uint32 i = 0; i < descriptor.getFlags().size(); ++i)
    {
        tag.flags.push_back(text(descriptor.getFlags()[i]));
    }
    return tag;
}

std::vector<Tag> tagsOf(qelHtmlParser& parser)
{
    std::vector<Tag> tags;
    auto& list = qelHtmlParserTestAccess::tags(parser);
    for (uint32 i = 0; i < list.size(); ++i)
    {
        tags.push_back(tagOf(list[i]));
    }
    return tags;
}

// A zero size gives an empty string without reading getBuffer.
std::string bufferOf(qelHtmlParser& parser)
{
    const auto& buffer = qelHtmlParserTestAccess::buffer(parser);
    return buffer.getSize() == 0 ? std::string()
                                 : std::string(reinterpret_cast<const char*>(buffer.getBuffer()), buffer.getSize());
}
} // namespace

// The tags found, each with its name, type, place, parameters and flags; the parse result.
TEST(qelHtmlParserParse, TagsOfEdgeCases)
{
    struct Case
    {
        std::string html;
        bool result;
        std::vector<Tag> tags;
    };
    const Case cases[] = {
        {"", true, {}},
        {"plain text, no tag", true, {}},
        {"<p class=\"x\">Hi</p>", true, {{"p", OPENING, 0, 13, {"class=x"}, {}}, {"p", CLOSING, 15, 4, {}, {}}}},
        {"<br/>", true, {{"br/", SINGLE, 0, 5, {}, {}}}},
        {"<br />", true, {{"br", SINGLE, 0, 6, {}, {"/"}}}},
        {"<a href=x>", true, {{"a", OPENING, 0, 10, {}, {"href", "=", "x"}}}},
        {"<!-- c --><p>", true, {{"!--", SPECIAL, 0, 10, {}, {}}, {"p", OPENING, 10, 3, {}, {}}}},
        {"<!---->", true, {{"!--", SPECIAL, 0, 7, {}, {}}}},
        {"<!-- a <b> c -->x", true, {{"!--", SPECIAL, 0, 16, {}, {}}}},
        {"<div><div></div></div>",
         true,
         {{"div", OPENING, 0, 5, {}, {}},
          {"div", OPENING, 5, 5, {}, {}},
          {"div", CLOSING, 10, 6, {}, {}},
          {"div", CLOSING, 16, 6, {}, {}}}},
        // Parameters: quoted values in either quote, spaces around "=", no space between them.
        {"<a x='1' y=\"2\">", true, {{"a", OPENING, 0, 15, {"x=1", "y=2"}, {}}}},
        {"<a x = \"1\">", true, {{"a", OPENING, 0, 11, {"x=1"}, {}}}},
        {"<a x=\"1\"y=\"2\">", true, {{"a", OPENING, 0, 14, {"x=1", "y=2"}, {}}}},
        {"<a x=\"\">", true, {{"a", OPENING, 0, 8, {"x="}, {}}}},
        {"<a x=\"it's\">", true, {{"a", OPENING, 0, 12, {"x=it's"}, {}}}},
        {"<p title=\"a>b\">", true, {{"p", OPENING, 0, 15, {"title=a>b"}, {}}}},
        {"<input type=\"text\" disabled>", true, {{"input", OPENING, 0, 28, {"type=text"}, {"disabled"}}}},
        // Words that make no parameter are flags; a quote drops what was collected before it.
        {"<a b\"c\">", true, {{"a", OPENING, 0, 8, {}, {"\"c\""}}}},
        {"<a \"q\">", true, {{"a", OPENING, 0, 7, {}, {"\"q\""}}}},
        {"<a x=>", true, {{"a", OPENING, 0, 6, {}, {"x", "="}}}},
        {"<a = \"v\">", true, {{"a", OPENING, 0, 9, {}, {"=", "\"v\""}}}},
        {"<a \"v\"w>", true, {{"a", OPENING, 0, 8, {}, {"\"v\"", "w"}}}},
        {"<a = = \"v\">", true, {{"a", OPENING, 0, 11, {"==v"}, {}}}},
        {"<\"x y\">", true, {{"\"x y\"", OPENING, 0, 7, {}, {}}}},
        // Only a space or "=" ends a word: tabs and line breaks join it.
        {"<a\tb\nc d>", true, {{"a\tb\nc", OPENING, 0, 9, {}, {"d"}}}},
        // Types: "/" at the start of a longer name closes, "/" before ">" stands alone and wins.
        {"</p/>", true, {{"/p/", SINGLE, 0, 5, {}, {}}}},
        {"</>", true, {{"/", SINGLE, 0, 3, {}, {}}}},
        {"</ p>", true, {{"/", OPENING, 0, 5, {}, {"p"}}}},
        {"<//a/b >", true, {{"ab", CLOSING, 0, 8, {}, {}}}},
        {"< p >", true, {{"p", OPENING, 0, 5, {}, {}}}},
        {"a<b>c<<d>", true, {{"b", OPENING, 1, 3, {}, {}}, {"<d", OPENING, 5, 4, {}, {}}}},
        // Failures: the tags before the unreadable one stay.
        {"<>", false, {}},
        {"< >", false, {}},
        {"<p><>", false, {{"p", OPENING, 0, 3, {}, {}}}},
        {"<p", false, {}},
        {"a < b", false, {}},
        {"<p><a href=\"x>", false, {{"p", OPENING, 0, 3, {}, {}}}},
        {"<a href='x\">", false, {}},
        {"<p><!-- never closed", false, {{"p", OPENING, 0, 3, {}, {}}}},
        {"<!-->", false, {}},
        {"<!--->", false, {}},
        // A NUL byte ends a word's text; a word of nothing but it counts as none.
        {"<a\0b c>"s, true, {{"a", OPENING, 0, 7, {}, {"c"}}}},
        {"<a x=\"1\0002\">"s, true, {{"a", OPENING, 0, 11, {"x=1"}, {}}}},
        {"<\0>"s, false, {}},
    };
    // A fresh parser per case. The buffer must equal the input whether or not parsing succeeds.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.html);
        qelHtmlParser parser;
        EXPECT_EQ(c.result, parse(parser, c.html));
        EXPECT_EQ(c.tags, tagsOf(parser));
        EXPECT_EQ(c.tags.size(), parser.getTagCount());
        EXPECT_EQ(c.html, bufferOf(parser));
    }
}

// Inner texts, closing tags and raw texts of the edge cases.
TEST(qelHtmlParserQueries, InnerTextsAndClosingTags)
{
    struct Case
    {
        std::string html;
        uint32 index;
        bool hasClosing;
        uint32 closing;
        std::string inner;
        std::string raw;
    };
    const Case cases[] = {
        {"<p class=\"x\">Hi</p>", 0, true, 1, "Hi", "<p class=\"x\">"},
        {"<p class=\"x\">Hi</p>", 1, false, 0, "", "</p>"},
        {"<!-- c --><p>", 0, false, 0, " c ", "<!-- c -->"},
        {"<!-- c --><p>", 1, false, 0, "", "<p>"},
        {"<!---->", 0, false, 0, "", "<!---->"},
        {"<div><div></div></div>", 0, true, 3, "<div></div>", "<div>"},
        {"<div><div></div></div>", 1, true, 2, "", "<div>"},
        {"<div>a<div>b</div>c</div>", 0, true, 3, "a<div>b</div>c", "<div>"},
        {"<div><div/></div>", 0, true, 2, "<div/>", "<div>"},
        {"<div><div /></div>", 0, true, 2, "<div />", "<div>"},
        {"<div><div></div>", 0, false, 0, "", "<div>"},
        {"<div><div></div>", 1, true, 2, "", "<div>"},
        {"<a><b></a></b>", 0, true, 2, "<b>", "<a>"},
        {"<a><b></a></b>", 1, true, 3, "</a>", "<b>"},
        {"<a>x</A>", 0, false, 0, "", "<a>"},
        {"<br />", 0, false, 0, "", "<br />"},
        {"<td>1</td>", 1, false, 0, "", "</td>"},
        {"<p>a\0b</p>"s, 0, true, 1, "a", "<p>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.html + " #" + std::to_string(c.index));
        qelHtmlParser parser;
        ASSERT_TRUE(parse(parser, c.html));
        // 77 is a sentinel: when no closing tag is found, the output must be left untouched.
        uint32 closing = 77;
        EXPECT_EQ(c.hasClosing, parser.findClosingTag(c.index, closing));
        EXPECT_EQ(c.hasClosing ? c.closing : 77u, closing);
        // A stale value must be cleared when there is no inner text, not kept.
        qelString inner = "stale";
        parser.getTagInnerText(c.index, inner);
        EXPECT_EQ(c.inner, text(inner));
        qelString raw;
        EXPECT_TRUE(parser.getTag(c.index, raw));
        EXPECT_EQ(c.raw, text(raw));
    }
}

TEST(qelHtmlParserQueries, OutOfRangeIndexes)
{
    for (const std::string html : {"", "<p>x</p>"})
    {
        SCOPED_TRACE(html);
        qelHtmlParser parser;
        ASSERT_TRUE(parse(parser, html));
        const uint32 count = parser.getTagCount();
        // Includes the largest uint32, where index + 1 wraps to 0. All three queries must refuse
        // without writing closing and must empty inner.
        for (const uint32 index : {count, count + 1, 0xFFFFFFFFu})
        {
            SCOPED_TRACE(index);
            qelString raw = "kept";
            EXPECT_FALSE(parser.getTag(index, raw));
            uint32 closing = 5;
            EXPECT_FALSE(parser.findClosingTag(index, closing));
            EXPECT_EQ(5u, closing);
            qelString inner = "stale";
            parser.getTagInnerText(index, inner);
            EXPECT_TRUE(inner.empty());
        }
    }
}

// findTags trims "<" and ">", compares names case-sensitively and types exactly.
TEST(qelHtmlParserQueries, FindTags)
{
    // Tag indexes: table 0, tr 1, td 2, /td 3, td 4, /td 5, /tr 6, /table 7, br/ 8, br 9, p 10,
    // comment 11.
    const std::string html = "<table><tr><td>a</td><td>b</td></tr></table><br/><br /><p><!-- c -->";
    struct Case
    {
        const char* name;
        int type;
        std::vector<uint32> found;
    };
    // Closing tags are stored without the "/", so "/td" finds nothing. Types are compared exactly,
    // so OPENING | CLOSING finds nothing either.
    const Case cases[] = {
        {"<td>", OPENING, {2, 4}}, {"td", OPENING, {2, 4}},  {"<<td>>", OPENING, {2, 4}}, {"td>", OPENING, {2, 4}},
        {"TD", OPENING, {}},       {"td", CLOSING, {3, 5}},  {"/td", CLOSING, {}},        {"td", OPENING | CLOSING, {}},
        {"td", SINGLE, {}},        {"br/", SINGLE, {8}},     {"br", SINGLE, {9}},         {"br", OPENING, {}},
        {"!--", SPECIAL, {11}},    {"<!-->", SPECIAL, {11}}, {"table", OPENING, {0}},     {"", OPENING, {}},
        {nullptr, OPENING, {}},    {"<>", OPENING, {}},      {"x", OPENING, {}},
    };
    qelHtmlParser parser;
    ASSERT_TRUE(parse(parser, html));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name != nullptr ? c.name : "(null)") + " type " + std::to_string(c.type));
        EXPECT_EQ(c.found, indexes(parser.findTags(c.name, qelTagType(c.type))));
        // The one-argument findTags is expected to behave like a search for OPENING.
        if (c.type == OPENING)
        {
            EXPECT_EQ(c.found, indexes(parser.findTags(c.name)));
        }
    }
}

// Upper-casing changes the names and the buffer up to the first space or ">" of each tag.
TEST(qelHtmlParserQueries, MakeTagsUpperCase)
{
    struct Case
    {
        std::string html;
        std::string after;
        std::vector<std::string> names;
    };
    // In the buffer, "=" does not stop upper-casing, so "<a=\"b\">" becomes "<A=\"B\">", while the
    // name is "A". Bytes above 127 and comment text stay as they were, and a tab does not stop it.
    const Case cases[] = {
        {"<table><tr><td>a</td></tr></table>",
         "<TABLE><TR><TD>a</TD></TR></TABLE>",
         {"TABLE", "TR", "TD", "TD", "TR", "TABLE"}},
        {"<a href=\"x\">text</a>", "<A href=\"x\">text</A>", {"A", "A"}},
        {"<a=\"b\">", "<A=\"B\">", {"A"}},
        {"<!-- c --><br/>", "<!-- c --><BR/>", {"!--", "BR/"}},
        {"<\xe9g\xff>x", "<\xe9G\xff>x", {"\xe9G\xff"}},
        {"<a\tb c>", "<A\tB c>", {"A\tB"}},
        {"<p>\0<q>"s, "<P>\0<Q>"s, {"P", "Q"}},
        {"", "", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.html);
        qelHtmlParser parser;
        ASSERT_TRUE(parse(parser, c.html));
        const std::vector<Tag> before = tagsOf(parser);
        EXPECT_TRUE(parser.makeTagsUpperCase());
        EXPECT_EQ(c.after, bufferOf(parser));
        const std::vector<Tag> upper = tagsOf(parser);
        ASSERT_EQ(c.names.size(), upper.size());
        // Each tag's place, type, parameters and flags stay the same; only the name is replaced.
        for (std::size_t i = 0; i < upper.size(); ++i)
        {
            // Only the name changes.
            Tag expected = before[i];
            expected.name = c.names[i];
            EXPECT_EQ(expected, upper[i]);
        }
    }

    qelHtmlParser parser;
    ASSERT_TRUE(parse(parser, "<table><tr><td>a</td><td>b</td></tr></table>"));
    // The name search is case-sensitive, so after upper-casing only "TD" matches. Closing tags are
    // upper-cased too, so pairing still finds index 3.
    EXPECT_TRUE(parser.findTags("TD").empty());
    parser.makeTagsUpperCase();
    EXPECT_EQ((std::vector<uint32>{2, 4}), indexes(parser.findTags("TD")));
    EXPECT_TRUE(parser.findTags("td").empty());
    uint32 closing = 0;
    EXPECT_TRUE(parser.findClosingTag(2, closing));
    EXPECT_EQ(3u, closing);
}

// setWorkingBuffer refuses a negative length and a null text with a length, changing nothing.
TEST(qelHtmlParserBuffer, RefusedArgumentsChangeNothing)
{
    struct Case
    {
        const char* text;
        sint32 length;
        bool result;
        uint32 count;
    };
    // Null with length 0 is accepted as an empty text. A positive length shorter than the text
    // parses only that prefix: 3 bytes of "<a><b>" give one tag.
    const Case cases[] = {
        {nullptr, 1, false, 1}, {nullptr, 0x7FFFFFFF, false, 1},
        {"<a>", -1, false, 1},  {"<a>", -0x7FFFFFFF - 1, false, 1},
        {nullptr, 0, true, 0},  {"<a>", 0, true, 0},
        {"<a><b>", 3, true, 1}, {"<a><b>", 6, true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.length) + (c.text == nullptr ? " null" : " text"));
        qelHtmlParser parser;
        ASSERT_TRUE(parse(parser, "<p>x"));
        EXPECT_EQ(c.result, parser.setWorkingBuffer(c.text, c.length));
        EXPECT_EQ(c.count, parser.getTagCount());
        // On refusal the earlier "<p>x" and its one tag must survive; on success the buffer holds
        // exactly length bytes.
        if (!c.result)
        {
            EXPECT_EQ("<p>x", bufferOf(parser));
        }
        else
        {
            EXPECT_EQ(std::string(c.text != nullptr ? c.text : "", static_cast<std::size_t>(c.length)),
                      bufferOf(parser));
        }
    }

    // Each call replaces text and tags, also after a failed parse.
    qelHtmlParser parser;
    // The failed parse keeps the "<p>" read before "<>", and each later call starts over.
    EXPECT_FALSE(parse(parser, "<p><>"));
    EXPECT_EQ(1u, parser.getTagCount());
    EXPECT_TRUE(parse(parser, "<a><b><c>"));
    EXPECT_EQ(3u, parser.getTagCount());
    EXPECT_TRUE(parse(parser, "text"));
    EXPECT_EQ(0u, parser.getTagCount());

    // The parser's own text as the source.
    ASSERT_TRUE(parse(parser, "<a><b>"));
    const auto& buffer = qelHtmlParserTestAccess::buffer(parser);
    // The source points into the parser's own buffer at offset 3, so setWorkingBuffer must cope
    // with reading from memory it replaces.
    EXPECT_TRUE(parser.setWorkingBuffer(reinterpret_cast<const char*>(buffer.getBuffer()) + 3, 3));
    EXPECT_EQ("<b>", bufferOf(parser));
    EXPECT_EQ(1u, parser.getTagCount());
}

// The private steps on their own: each returns the length it read, 0 when it cannot read one.
TEST(qelHtmlParserSteps, LengthsRead)
{
    qelHtmlParser parser;
    // Positions: the quotes at 1 and 4, a single quote at 5 and 9, an unclosed double quote at 11,
    // "<[[" at 17, "]]>" ending at 25, "<!--" at 27 and the final ">" at 36.
    parse(parser, "x\"ab\"'c\"d' \"open <[[ x ]]> <!-- y -->");
    struct StringCase
    {
        uint32 position;
        uint32 length;
    };
    // At 1 a quoted string is 4 bytes, quotes included. At 5 single quotes hold a double quote and
    // run 5 bytes. A non-quote start, an unclosed quote, or a position past the end gives 0.
    for (const StringCase& c : std::vector<StringCase>{{0, 0}, {1, 4}, {2, 0}, {5, 5}, {11, 0}, {36, 0}, {999, 0}})
    {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(c.length, qelHtmlParserTestAccess::parseString(parser, c.position));
    }
    struct SpecialCase
    {
        uint32 position;
        const char* opening;
        const char* closing;
        uint32 length;
        std::string name;
    };
    // The closing mark is searched after the opening: "!" first appears at 28, so 17 to 28 is 12
    // bytes. An opening that already covers the "-->" leaves no closing mark and gives 0. The name
    // is the opening without its "<".
    const SpecialCase specials[] = {
        {17, "<[[", "]]>", 9, "[["}, {17, "<[[", "!", 12, "[["},     {17, "<[[", "?", 0, ""},
        {16, "<[[", "]]>", 0, ""},   {27, "<!--", "-->", 10, "!--"}, {27, "<!-- y -->", "-->", 0, ""},
    };
    for (const SpecialCase& c : specials)
    {
        SCOPED_TRACE(std::to_string(c.position) + " " + c.opening + " " + c.closing);
        qelHtmlTagDescriptor tag;
        EXPECT_EQ(c.length, qelHtmlParserTestAccess::parseSpecialTag(parser, c.position, tag, c.opening, c.closing));
        if (c.length > 0)
        {
            EXPECT_EQ((Tag{c.name, SPECIAL, c.position, c.length, {}, {}}), tagOf(tag));
        }
    }
    qelHtmlTagDescriptor tag;
    // parseTag does not treat "<[[" as special: it is an ordinary opening tag with "x" and "]]" as
    // flags. "<!--" is read as SPECIAL.
    EXPECT_EQ(9u, qelHtmlParserTestAccess::parseTag(parser, 17, tag));
    EXPECT_EQ((Tag{"[[", OPENING, 17, 9, {}, {"x", "]]"}}), tagOf(tag));
    EXPECT_EQ(10u, qelHtmlParserTestAccess::parseTag(parser, 27, tag));
    EXPECT_EQ((Tag{"!--", SPECIAL, 27, 10, {}, {}}), tagOf(tag));
}

// printTags writes "TAG #<index>: " and each tag's characters on a line of its own.
TEST(qelHtmlParserPrint, PrintTagsAndPrintTag)
{
    struct Case
    {
        std::string html;
        std::string printed;
    };
    // Tags are printed byte for byte, tabs and NULs included; after a failed parse only the tags
    // read before the failure print.
    const Case cases[] = {
        {"", ""},
        {"<p class=\"x\">Hi</p><br/>", "TAG #0: <p class=\"x\">\nTAG #1: </p>\nTAG #2: <br/>\n"},
        {"<!-- c -->\n<a\tb>", "TAG #0: <!-- c -->\nTAG #1: <a\tb>\n"},
        {"<a\0b>"s, "TAG #0: <a\0b>\n"s},
        {"<a><>", "TAG #0: <a>\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.html);
        qelHtmlParser parser;
        parse(parser, c.html);
        testing::internal::CaptureStdout();
        parser.printTags();
        EXPECT_EQ(c.printed, testing::internal::GetCapturedStdout());
    }

    std::string many;
    std::string expected;
    // Indexes of 10 and 11 check that numbers are printed without padding.
    for (int i = 0; i < 12; ++i)
    {
        many += "<i>";
        expected += "TAG #" + std::to_string(i) + ": <i>\n";
    }
    qelHtmlParser parser;
    ASSERT_TRUE(parse(parser, many));
    testing::internal::CaptureStdout();
    parser.printTags();
    EXPECT_EQ(expected, testing::internal::GetCapturedStdout());

    // printTag prints the characters the descriptor names in the working buffer.
    qelHtmlTagDescriptor descriptor;
    // The name "x" is ignored: 3 and 5 select buffer positions 3 to 5, the second "<i>".
    descriptor.set({}, {}, "x", qelTagType(OPENING), 3, 5);
    testing::internal::CaptureStdout();
    parser.printTag(descriptor);
    EXPECT_EQ("<i>\n", testing::internal::GetCapturedStdout());
}

// Entities act on bytes as Latin-1; nbsp stands for a space; numeric forms stay as they are.
TEST(qelHtmlParserEntities, EncodeAndDecode)
{
    struct Case
    {
        std::string plain;
        std::string encoded;
    };
    // Each byte counts alone, so a two-byte sequence becomes two entities. The byte 160 and the
    // bytes 127 to 159 stay as they are, and "<", ">", "&" and quotes are not encoded.
    const Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"a \xe9", "a&nbsp;&eacute;"},
        {"  ", "&nbsp;&nbsp;"},
        // The byte 160 has no entity of its own: nbsp names the space.
        {"\xa0\xa1\xa9\xbf\xc0\xd7\xf7\xff", "\xa0&iexcl;&copy;&iquest;&Agrave;&times;&divide;&yuml;"},
        {"\xac", "&not;"},
        {"\xc3\xa9", "&Atilde;&copy;"},
        {"<a>&\"", "<a>&\""},
        {"\x7f\x80\x9f", "\x7f\x80\x9f"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.plain);
        qelString s;
        for (char ch : c.plain)
        {
            s += ch;
        }
        qelHtmlParser::encodeEntities(s);
        EXPECT_EQ(c.encoded, text(s));
        // Decoding must restore the plain text exactly, so each case also checks the round trip.
        qelHtmlParser::decodeEntities(s);
        EXPECT_EQ(c.plain, text(s));
    }

    struct DecodeCase
    {
        std::string encoded;
        std::string plain;
    };
    // Decoding needs the exact case and a ";" right after a known name. Numeric forms and amp, lt,
    // gt and quot are left alone, and "&notin;" is not read as "&not;" followed by "in;".
    const DecodeCase decodes[] = {
        {"&#233;&#xE9;", "&#233;&#xE9;"}, {"&amp;&lt;&gt;&quot;", "&amp;&lt;&gt;&quot;"},
        {"&eacute", "&eacute"},           {"&EACUTE;", "&EACUTE;"},
        {"&Eacute;&eacute;", "\xc9\xe9"}, {"&&nbsp;;", "& ;"},
        {"&not;&notin;", "\xac&notin;"},  {"x&nbsp;y&nbsp;", "x y "},
    };
    for (const DecodeCase& c : decodes)
    {
        SCOPED_TRACE(c.encoded);
        qelString s(c.encoded.c_str());
        qelHtmlParser::decodeEntities(s);
        EXPECT_EQ(c.plain, text(s));
    }
}

// A megabyte of spaces, or of bytes with entities, is encoded and decoded in one pass per entity.
TEST(qelHtmlParserEntities, HugeTexts)
{
    for (const char byte : {' ', '\xe9'})
    {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(byte)));
        const std::string form = byte == ' ' ? "&nbsp;" : "&eacute;";
        // 1 << 20 bytes, each growing to a 6-byte "&nbsp;" or an 8-byte "&eacute;", so the encoded
        // size is 6 or 8 MiB.
        const std::string plain(1 << 20, byte);
        qelString s(plain.c_str());
        qelHtmlParser::encodeEntities(s);
        ASSERT_EQ(plain.size() * form.size(), s.size());
        EXPECT_EQ(form + form, text(s).substr(0, 2 * form.size()));
        EXPECT_EQ(form, text(s).substr(s.size() - form.size()));
        qelHtmlParser::decodeEntities(s);
        EXPECT_EQ(plain, text(s));
    }
}

// Copies own their text and tags: what happens to one never shows in the other.
TEST(qelHtmlParserCopies, CopiesAreDeep)
{
    const std::string html = "<p class=\"x\">Hi</p>";
    qelHtmlParser original;
    ASSERT_TRUE(parse(original, html));
    const std::vector<Tag> tags = tagsOf(original);

    qelHtmlParser copied(original);
    qelHtmlParser assigned;
    parse(assigned, "<a><b>");
    // Assignment must discard the two tags parsed before it. The alias assigns the parser to
    // itself, which must leave its text and tags intact.
    assigned = original;
    qelHtmlParser self;
    parse(self, html);
    qelHtmlParser& alias = self;
    self = alias;

    // Changing and reparsing the original after the copies were made must show in none of them.
    original.makeTagsUpperCase();
    parse(original, "<other>");
    for (qelHtmlParser* parser : {&copied, &assigned, &self})
    {
        EXPECT_EQ(tags, tagsOf(*parser));
        EXPECT_EQ(html, bufferOf(*parser));
        qelString inner;
        parser->getTagInnerText(0, inner);
        EXPECT_EQ("Hi", text(inner));
        EXPECT_EQ((std::vector<uint32>{0}), indexes(parser->findTags("p")));
    }
    // Upper-casing one copy must not reach the other copy or the original.
    copied.makeTagsUpperCase();
    EXPECT_EQ(html, bufferOf(assigned));
    EXPECT_EQ("<other>", bufferOf(original));

    const qelHtmlParser empty;
    qelHtmlParser fromEmpty(empty);
    EXPECT_EQ(0u, fromEmpty.getTagCount());
    assigned = empty;
    EXPECT_EQ(0u, assigned.getTagCount());
}

// Arbitrary bytes, NULs included: whatever the result, the tags lie in the text in order, each from
// a "<" to a ">", every query answers within the text, and text between tags holds no "<".
TEST(qelHtmlParserBadInput, ArbitraryBytes)
{
    // A fixed seed makes every failing input reproducible. The alphabet holds the bytes the parser
    // reacts to, plus NUL, a high byte, a tab and a line break.
    const char alphabet[] = {'<', '>', '"', '\'', ' ', '=', '/', '!', '-', 'a', 'B', '\0', '\xff', '\t', '\n'};
    std::mt19937 random(27);
    for (int round = 0; round < 2000; ++round)
    {
        std::string html;
        const std::size_t size = random() % 64;
        for (std::size_t i = 0; i < size; ++i)
        {
            html += alphabet[random() % sizeof(alphabet)];
        }
        SCOPED_TRACE(testing::PrintToString(html));
        qelHtmlParser parser;
        const bool result = parse(parser, html);
        const std::vector<Tag> tags = tagsOf(parser);
        uint32 next = 0;
        for (std::size_t i = 0; i < tags.size(); ++i)
        {
            const Tag& tag = tags[i];
            // Widened to 64 bits, so offset + length cannot wrap before the comparison.
            ASSERT_LE(uint64_t{tag.offset} + tag.length, html.size());
            ASSERT_EQ(std::string::npos, html.substr(next, tag.offset - next).find('<'));
            ASSERT_EQ('<', html[tag.offset]);
            ASSERT_EQ('>', html[tag.offset + tag.length - 1]);
            next = tag.offset + tag.length;
            qelString raw;
            ASSERT_TRUE(parser.getTag(static_cast<uint32>(i), raw));
            // The expected string is cut at its first NUL, so getTag's text must stop there too.
            ASSERT_EQ(html.substr(tag.offset, tag.length).c_str(), text(raw));
            uint32 closing = 0;
            if (parser.findClosingTag(static_cast<uint32>(i), closing))
            {
                // A reported closing tag comes later in the list, is CLOSING, and has the same
                // name.
                ASSERT_GT(closing, i);
                ASSERT_EQ(CLOSING, tags[closing].type);
                ASSERT_EQ(tag.name, tags[closing].name);
            }
            qelString inner;
            parser.getTagInnerText(static_cast<uint32>(i), inner);
            ASSERT_LE(inner.size(), html.size());
            // findTags trims "<" and ">" from the name it is given: names without them at an end are found.
            const bool findable = !tag.name.empty() && tag.name.front() != '<' && tag.name.front() != '>' &&
                                  tag.name.back() != '<' && tag.name.back() != '>';
            if (findable)
            {
                const std::vector<uint32> found = indexes(parser.findTags(tag.name.c_str(), qelTagType(tag.type)));
                ASSERT_NE(found.end(), std::find(found.begin(), found.end(), static_cast<uint32>(i)));
            }
        }
        // Success means every "<" began a tag.
        if (result)
        {
            ASSERT_EQ(std::string::npos, html.find('<', next));
        }
        // These must run to completion on every input; the printed output is discarded.
        parser.makeTagsUpperCase();
        testing::internal::CaptureStdout();
        parser.printTags();
        testing::internal::GetCapturedStdout();
    }
}

// Big texts parse in time proportional to their size, whatever their shape.
TEST(qelHtmlParserBadInput, HugeTexts)
{
    const std::size_t mib = 1 << 20;
    struct Case
    {
        std::string name;
        std::string html;
        bool result;
        uint32 count;
    };
    // Cases aim at repeated rescanning: many unclosed openings, quotes and comments, one tag
    // spanning half a megabyte, and many words inside one tag.
    const Case cases[] = {
        {"spaces", std::string(mib, ' '), true, 0},
        {"opening brackets", std::string(mib, '<'), false, 0},
        {"one long tag", std::string(mib / 2, '<') + std::string(mib / 2, '>'), true, 1},
        {"unclosed comments",
         [&] {
             std::string s;
             while (s.size() < mib)
             {
                 s += "<!--";
             }
             return s;
         }(),
         false, 0},
        {"unclosed quote", "<a \"" + std::string(mib, 'x'), false, 0},
        {"many quotes", "<a " + std::string(mib, '"') + ">", true, 1},
        {"many words",
         [&] {
             std::string s = "<a";
             while (s.size() < mib)
             {
                 s += " x=\"1\" y";
             }
             return s + ">";
         }(),
         true, 1},
        {"many tags",
         [&] {
             std::string s;
             while (s.size() < mib / 4)
             {
                 s += "<b>";
             }
             return s;
         }(),
         true, static_cast<uint32>((mib / 4 + 2) / 3)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qelHtmlParser parser;
        EXPECT_EQ(c.result, parse(parser, c.html));
        EXPECT_EQ(c.count, parser.getTagCount());
    }
}

namespace
{
struct Reading
{
    std::vector<Tag> tags;
    std::vector<std::string> kinds;
};

// Python's html.parser on each text, in one run of the reference script (next to this file).
std::vector<Reading> pythonReadings(const std::vector<std::string>& documents)
{
    std::string script = __FILE__;
    script = script.substr(0, script.find_last_of('/') + 1) + "qelHtmlParserReference.py";
    // -I isolates the interpreter from the environment and user site packages, and -S skips the
    // site module; each document follows as one argument.
    std::vector<std::string> line = {"python3", "-I", "-S", script};
    line.insert(line.end(), documents.begin(), documents.end());
    qeltest::SpawnedProgram python(line);
    EXPECT_TRUE(python.started()) << "python3 did not start";
    std::string output;
    python.readToEnd(output);
    EXPECT_TRUE(python.exitedCleanly()) << output;
    // The first reading is open before any output, and each "--" line starts the next.
    std::vector<Reading> readings(1);
    std::istringstream lines(output);
    std::string row;
    while (std::getline(lines, row))
    {
        if (row == "--")
        {
            readings.emplace_back();
            continue;
        }
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Fields are tab-separated: kind, offset, length, name, then name and value pairs.
        for (std::size_t tab = row.find('\t'); tab != std::string::npos; tab = row.find('\t', start))
        {
            fields.push_back(row.substr(start, tab - start));
            start = tab + 1;
        }
        fields.push_back(row.substr(start));
        Tag tag{fields.at(3),
                0,
                static_cast<uint32>(std::stoul(fields.at(1))),
                static_cast<uint32>(std::stoul(fields.at(2))),
                {},
                {}};
        const std::string& kind = fields[0];
        // Any kind not named here, such as a start tag or a declaration, counts as OPENING.
        tag.type = kind == "end" ? CLOSING : kind == "single" ? SINGLE : kind == "comment" ? SPECIAL : OPENING;
        for (std::size_t i = 4; i + 1 < fields.size(); i += 2)
        {
            // The literal two characters backslash and zero mark a value-less attribute, which
            // this parser keeps as a flag.
            if (fields[i + 1] == "\\0")
            {
                tag.flags.push_back(fields[i]);
            }
            else
            {
                tag.parameters.push_back(fields[i] + "=" + fields[i + 1]);
            }
        }
        readings.back().tags.push_back(tag);
        readings.back().kinds.push_back(kind);
    }
    readings.pop_back(); // what follows the last "--"
    return readings;
}
// About size bytes of well-formed HTML: nested elements with quoted parameters, text, comments
// and tags that stand alone.
std::string generatedDocument(std::size_t size, unsigned seed)
{
    const char* const elements[] = {"div", "p", "span", "a", "ul", "li", "table", "td", "em"};
    const char* const parameters[] = {"class", "id", "href", "title", "data-index"};
    const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "elit"};
    std::mt19937 random(seed);
    std::string html = "<html><body>\n";
    std::vector<std::string> open;
    while (html.size() < size)
    {
        // Out of 16 draws, 0 to 4 open a tag, 5 to 8 close one, 9 to 13 add a word, 14 adds a
        // comment and 15 a tag that stands alone. At depth 10 an open draw falls through to
        // closing, and with nothing open a close draw falls through to a word.
        const unsigned choice = random() % 16;
        if (choice < 5 && open.size() < 10)
        {
            open.push_back(elements[random() % 9]);
            html += "<" + open.back();
            for (unsigned n = random() % 4; n > 0; --n)
            {
                const char quote = random() % 4 == 0 ? '\'' : '"';
                html += " "s + parameters[random() % 5] + "=" + quote + words[random() % 6] + " " +
                        words[random() % 6] + quote;
            }
            html += ">";
        }
        else if (choice < 9 && !open.empty())
        {
            html += "</" + open.back() + ">";
            open.pop_back();
        }
        else if (choice < 14)
        {
            html += words[random() % 6] + " "s;
        }
        else if (choice == 14)
        {
            html += "<!-- "s + words[random() % 6] + " -->\n";
        }
        else
        {
            html += random() % 2 == 0 ? "<br />" : "<img src=\"x.png\" alt=\"a picture\" />";
        }
    }
    // Closes every element still open, innermost first, so the document is well formed.
    for (; !open.empty(); open.pop_back())
    {
        html += "</" + open.back() + ">";
    }
    return html + "</body></html>\n";
}
} // namespace

// Well-formed documents (lower-case names, quoted values, "<x />" for tags that stand alone, no
// tab or line break inside a tag): names, types, offsets, lengths, parameters and valueless
// parameters as Python's html.parser reads them.
TEST(qelHtmlParserReference, SameTagsAsPythonHtmlParser)
{
    const std::vector<std::string> documents = {
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />\n<title>A page</title>\n"
        "<link rel=\"stylesheet\" href=\"style.css\" />\n</head>\n<body class=\"main wide\">\n"
        "<!-- navigation -->\n<div id=\"nav\"><ul><li><a href=\"/\">Home</a></li>"
        "<li><a href='/about' title=\"About us\">About</a></li></ul></div>\n"
        "<div id=\"content\"><div class=\"inner\"><p>Text with <b>bold</b> and <i>italic</i> words.<br />"
        "A line.</p><img src=\"a.png\" alt=\"\" /></div></div>\n"
        "<form action=\"/send\" method=\"post\"><input type=\"text\" name=\"q\" disabled />"
        "<input type=\"checkbox\" checked><select><option value=\"1\" selected>One</option></select></form>\n"
        "<table border=\"1\"><tr><th>H</th></tr><tr><td>1</td><td>2</td></tr></table>\n"
        "<!-- a <b>comment</b> with tags -->\n</body>\n</html>\n",
        "<p>one</p><p>two</p><p>three &amp; four</p>",
        "<div><div><div><span>deep</span></div></div></div><!---->",
        "text before <em>x</em> text after",
        "<a data-x=\"1\" data-y='two words' hidden>link</a>\n\n<hr />",
        generatedDocument(20000, 1),
        generatedDocument(20000, 2),
    };
    const std::vector<Reading> readings = pythonReadings(documents);
    ASSERT_EQ(documents.size(), readings.size());
    for (std::size_t d = 0; d < documents.size(); ++d)
    {
        const std::string& html = documents[d];
        SCOPED_TRACE(html);
        std::vector<Tag> expected = readings[d].tags;
        // An empty reading would mean the script failed for this document, and the comparison
        // would prove nothing.
        ASSERT_FALSE(expected.empty());
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            // The two readings differ in the words of a tag in known ways only: a declaration's
            // words and the "/" of "<x />" are flags here.
            if (readings[d].kinds[i] == "decl")
            {
                expected[i].flags.push_back("html");
            }
            if (readings[d].kinds[i] == "single")
            {
                expected[i].flags.push_back("/");
            }
        }
        qelHtmlParser parser;
        ASSERT_TRUE(parse(parser, html));
        EXPECT_EQ(expected, tagsOf(parser));
    }
}
