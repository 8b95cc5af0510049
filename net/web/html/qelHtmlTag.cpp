/*
 * Implements the value type that describes one kind of tag by three fields: the text that opens
 * it, the text that closes it and its flags of supported types. The one-name constructor derives
 * both patterns from the name, while the three-argument constructor takes them as given. Equality
 * checks all three fields but ordering looks at the opening pattern alone, so two tags that share
 * an opening pattern and differ in closing pattern or types are unequal yet neither is smaller.
 * getName derives a name from the patterns, chosen by the exact flag value.
 */
#include "qelHtmlTag.h"

namespace QELLIB
{
namespace net
{
// The name follows the "<" and "</" prefixes, so "a" gives "<a" and "</a"; the types are always
// Opening | Closing, whatever the name.
qelHtmlTag::qelHtmlTag(const char* name)
    : mOpeningPattern("<"), mClosingPattern("</"), mSupportedTypes(qelTagType::Opening | qelTagType::Closing)
{
    mOpeningPattern += name;
    mClosingPattern += name;
}

qelHtmlTag::qelHtmlTag(const char* openingPattern, const char* closingPattern, const qelTagType& supportedTypes)
    : mOpeningPattern(openingPattern), mClosingPattern(closingPattern), mSupportedTypes(supportedTypes)
{
}

qelHtmlTag::qelHtmlTag(const qelHtmlTag& other)
    : mOpeningPattern(other.mOpeningPattern), mClosingPattern(other.mClosingPattern),
      mSupportedTypes(other.mSupportedTypes)
{
}

qelHtmlTag::~qelHtmlTag()
{
}

qelHtmlTag& qelHtmlTag::operator=(const qelHtmlTag& other)
{
    if (this != &other)
    {
        mOpeningPattern = other.mOpeningPattern;
        mClosingPattern = other.mClosingPattern;
        mSupportedTypes = other.mSupportedTypes;
    }
    return *this;
}

bool qelHtmlTag::operator==(const qelHtmlTag& other) const
{
    // The flags are compared as raw values, so the same set of flags is equal whichever way it was
    // built.
    return mSupportedTypes.getValue() == other.mSupportedTypes.getValue() && mOpeningPattern == other.mOpeningPattern &&
           mClosingPattern == other.mClosingPattern;
}

bool qelHtmlTag::operator!=(const qelHtmlTag& other) const
{
    return !(*this == other);
}

bool qelHtmlTag::operator<(const qelHtmlTag& other) const
{
    // Only the opening pattern decides the order, so "<a" comes before "<abbr" and the closing
    // pattern and types play no part.
    return mOpeningPattern < other.mOpeningPattern;
}

const qelString& qelHtmlTag::getOpeningPattern() const
{
    return mOpeningPattern;
}

const qelString& qelHtmlTag::getClosingPattern() const
{
    return mClosingPattern;
}

const qelTagType& qelHtmlTag::getSupportedTypes() const
{
    return mSupportedTypes;
}

qelString qelHtmlTag::getName() const
{
    // The switch needs the exact flag value: Closing alone, or Opening | Closing | SingleLine,
    // falls to the default and gives an empty name.
    switch (mSupportedTypes.getValue())
    {
    case qelTagType::Opening:
    case qelTagType::Opening | qelTagType::Closing:
    case qelTagType::SingleLine:
    case qelTagType::Opening | qelTagType::SingleLine:
    {
        qelString name(mOpeningPattern);
        // Dropping the "<" turns "<a" into "a" and "<!doctype" into "!doctype"; the "!" stays.
        name.replace("<", "");
        return name;
    }
    case qelTagType::Special:
    {
        // A special tag's name is both patterns joined, so "<!--" and "-->" give "<!---->".
        qelString name(mOpeningPattern);
        name += mClosingPattern;
        return name;
    }
    default:
        return qelString();
    }
}

bool qelHtmlTag::isSpecial() const
{
    // This tests one flag, so it is true for any value that has Special set, while getName only
    // treats the value 8 as special.
    return mSupportedTypes.isFlagsEnabled(qelTagType::Special);
}
} // namespace net
} // namespace QELLIB
