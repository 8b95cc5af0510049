#pragma once
// Finds the tags of an HTML text and answers questions about them: how many there are, the raw text
// of each, the tags of a given name and kind, the closing tag that belongs to an opening tag, the
// text between them and the text inside a comment. It builds no tree and does not check names
// against the tag table: any name between "<" and ">" makes a tag.
//
// The parser works on its own copy of the text (the working buffer, not NUL-terminated); every
// offset refers to it. Parsing stops at the first tag it cannot read ("<>", a quote or comment that
// never ends, a "<" without ">") and reports false; the tags before it stay. Queries never change
// the tag list; out-of-range queries answer false or leave their output empty. Nothing throws or
// logs. Texts taken from the buffer end at their first NUL byte, as the library's texts do.
//
// Inside a tag only a space or "=" ends a word (tabs and line breaks join it); a parameter is a
// word, "=" and a quoted value, so an unquoted value gives three flags. Entities act on bytes as
// Latin-1, and nbsp stands for a plain space.
//
// Not safe for concurrent use: a parser that is being changed must not be used elsewhere.

#include "qelHtmlTagDescriptor.h"
#include "qelListHtmlTagDescriptor.h"
#include "qelListUInt32.h"
#include "qelMemoryBuffer.h"
#include "qelString.h"
#include "qelTagType.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
class qelHtmlParserTestAccess;

class QEL_API qelHtmlParser
{
public:
    qelHtmlParser();                           // no tags, empty buffer
    qelHtmlParser(const qelHtmlParser& other); // deep copy of tags and buffer
    virtual ~qelHtmlParser();
    qelHtmlParser& operator=(const qelHtmlParser& other); // deep copy of tags and buffer

    // Copies length bytes of text and parses them. False, with nothing copied or changed, for a
    // negative length, a null text with a length above 0 or a failed copy; otherwise the result of
    // parsing (false at the first unreadable tag).
    bool setWorkingBuffer(const char* text, sint32 length);
    // The number of tags in the working buffer (up to the first unreadable one); 0 before any text.
    uint32 getTagCount();
    // The raw text of the tag (up to its first NUL byte); false for an index out of range.
    bool getTag(uint32 index, qelString& tag);
    // Indexes of the opening tags of that name.
    qelListUInt32 findTags(const char* name);
    // Indexes of the tags whose type is exactly type and whose name is name with "<" and ">"
    // trimmed from its ends (case-sensitive); empty for a null or empty name.
    qelListUInt32 findTags(const char* name, const qelTagType& type);
    // The index of the closing tag of an opening tag, nested tags of the same name counted; false
    // when the index is out of range, the tag is not exactly Opening or no closing tag matches.
    bool findClosingTag(uint32 index, uint32& closing);
    // The text between an opening tag and its closing tag, or inside a special tag (a comment);
    // empty for any other tag, an opening tag without closing tag or an index out of range.
    void getTagInnerText(uint32 index, qelString& text);
    // Upper-cases (ASCII letters) each tag's name in the buffer (up to its first space or ">") and
    // in its descriptor; always true.
    bool makeTagsUpperCase();
    // "TAG #<index>: " and the tag's text for every tag, on standard output.
    void printTags();
    // The tag's characters from the working buffer and a line end, on standard output.
    void printTag(const qelHtmlTagDescriptor& tag);

    // Replaces every character that an entity stands for by the entity's form ("&eacute;"), one
    // entity after the other in table order.
    static void encodeEntities(qelString& text);
    // Replaces every entity form by its character, in the same order; numeric forms stay.
    static void decodeEntities(qelString& text);

private:
    friend class qelHtmlParserTestAccess; // the tests read the descriptors and call the steps

    // Reads the whole buffer; false at the first tag that cannot be read.
    bool parse();
    // Each step takes the position of a "<" and returns the length of the tag it read, 0 when it
    // cannot read one.
    uint32 parseTag(uint32 position, qelHtmlTagDescriptor& tag);
    uint32 parseSpecialTag(uint32 position, qelHtmlTagDescriptor& tag, const char* opening, const char* closing);
    uint32 parseUnknownTag(uint32 position, qelHtmlTagDescriptor& tag);
    // The length of the quoted text at position, both quotes included; 0 when there is no quote
    // there or it is never closed.
    uint32 parseString(uint32 position);

    qelListHtmlTagDescriptor mTags; // in text order
    qelMemoryBuffer mBuffer;        // the parser's copy of the text
};
} // namespace net
} // namespace QELLIB
