#pragma once
// One kind of HTML tag as the parser looks for it: the text that opens it ("<a"), the text that
// closes it ("</a", empty for a tag without a closing form) and the types it supports (flags of
// qelTagType). Equal tags have equal types and patterns; tags are ordered by opening pattern. A
// value: copies are deep.

#include "qelString.h"
#include "qelTagType.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
class QEL_API qelHtmlTag
{
public:
    // "<" + name, "</" + name, Opening | Closing. A null name reads as the empty text.
    qelHtmlTag(const char* name);
    qelHtmlTag(const char* openingPattern, const char* closingPattern, const qelTagType& supportedTypes);
    qelHtmlTag(const qelHtmlTag& other);
    virtual ~qelHtmlTag();

    virtual qelHtmlTag& operator=(const qelHtmlTag& other);
    virtual bool operator==(const qelHtmlTag& other) const; // equal types, opening and closing patterns
    virtual bool operator!=(const qelHtmlTag& other) const;
    virtual bool operator<(const qelHtmlTag& other) const; // smaller opening pattern

    const qelString& getOpeningPattern() const;
    const qelString& getClosingPattern() const;
    const qelTagType& getSupportedTypes() const;
    // By the supported types: 1, 3, 4 or 5 give the opening pattern without its "<"s ("a",
    // "!doctype"); 8 gives the opening pattern followed by the closing one ("<!---->"); any other
    // value gives "".
    qelString getName() const;
    // The Special flag is set.
    bool isSpecial() const;

private:
    qelString mOpeningPattern;
    qelString mClosingPattern;
    qelTagType mSupportedTypes;
};
} // namespace net
} // namespace QELLIB
