/*
 * Stores an item's strings, value, choices and bounds, and gives the item text and XML round trips
 * that carry only the name and the value. toString and toXml write mName followed by
 * mValue.getString(). fromString and fromXml first check that the incoming name equals mName and
 * then hand only the value text to mValue.fromString, so a read can change nothing but the value.
 * escapeText escapes every '&' so that the XML form reads back as the same value text. Choices and
 * bounds are stored but never consulted, and comparisons use mName alone.
 */
#include "qelConfigurationItem.h"

#include "qelStringConverter.h"
#include "qelStringTokenizer.h"
#include "internal/qelConfigXml.h"

#include <cstring>

namespace QELLIB
{
namespace config
{
namespace
{
// The converter's escaping, except that every '&' becomes "&amp;": the converter lets a
// hexadecimal reference through, which would read back as the character it names.
qelString escapeText(const char* text)
{
    qelString escaped;
    const char* p = text;
    for (;;)
    {
        // The text between p and the next '&' goes through the converter, so the converter never
        // sees an '&' at all.
        const char* ampersand = std::strchr(p, '&');
        if (ampersand == nullptr)
        {
            escaped += qelStringConverter::toXML(p);
            return escaped;
        }
        // The length is the distance to the ampersand. For p = "ab&c" that is 2, which escapes
        // "ab", then appends "&amp;", then carries on with "c". Two '&' in a row give an empty
        // piece and two "&amp;".
        escaped += qelStringConverter::toXML(qelString::extractString(p, static_cast<uint32>(ampersand - p)));
        escaped += "&amp;";
        p = ampersand + 1;
    }
}
} // namespace

qelConfigurationItem::qelConfigurationItem()
    : mName(), mDisplayName(), mDescription(), mValue(), mChoices(), mHasRanges(false), mMinimum(), mMaximum()
{
}

qelConfigurationItem::qelConfigurationItem(const qelConfigurationItem& other)
    : mName(other.mName), mDisplayName(other.mDisplayName), mDescription(other.mDescription), mValue(other.mValue),
      mChoices(other.mChoices), mHasRanges(other.mHasRanges), mMinimum(other.mMinimum), mMaximum(other.mMaximum)
{
}

qelConfigurationItem& qelConfigurationItem::operator=(const qelConfigurationItem& other)
{
    // Self-assignment is skipped; every member is a plain copy otherwise.
    if (this != &other)
    {
        mName = other.mName;
        mDisplayName = other.mDisplayName;
        mDescription = other.mDescription;
        mValue = other.mValue;
        mChoices = other.mChoices;
        mHasRanges = other.mHasRanges;
        mMinimum = other.mMinimum;
        mMaximum = other.mMaximum;
    }
    return *this;
}

qelConfigurationItem::~qelConfigurationItem()
{
}

void qelConfigurationItem::setName(const char* name)
{
    mName = name;
}

const char* qelConfigurationItem::getName() const
{
    return mName.c_str();
}

void qelConfigurationItem::setDisplayName(const char* displayName)
{
    mDisplayName = displayName;
}

const char* qelConfigurationItem::getDisplayName() const
{
    return mDisplayName.c_str();
}

void qelConfigurationItem::setDescription(const char* description)
{
    mDescription = description;
}

const char* qelConfigurationItem::getDescription() const
{
    return mDescription.c_str();
}

void qelConfigurationItem::setValue(const qelVariant& value)
{
    mValue = value;
}

const qelVariant& qelConfigurationItem::getValue() const
{
    return mValue;
}

qelVariant& qelConfigurationItem::getValue()
{
    return mValue;
}

const qelVariantFormat& qelConfigurationItem::getFormat() const
{
    return mValue.getFormat();
}

void qelConfigurationItem::setChoices(const qelListString& choices)
{
    mChoices = choices;
}

const qelListString& qelConfigurationItem::getChoices() const
{
    return mChoices;
}

void qelConfigurationItem::clearChoices()
{
    mChoices.clear();
}

bool qelConfigurationItem::isList() const
{
    return !mChoices.empty();
}

void qelConfigurationItem::setRanges(const qelVariant& minimum, const qelVariant& maximum)
{
    mMinimum = minimum;
    mMaximum = maximum;
    mHasRanges = true;
}

void qelConfigurationItem::getRanges(qelVariant& minimum, qelVariant& maximum) const
{
    // When no bounds are in force, both outputs keep whatever the caller passed, so callers should
    // check hasRanges first or preset them.
    if (mHasRanges)
    {
        minimum = mMinimum;
        maximum = mMaximum;
    }
}

bool qelConfigurationItem::hasRanges() const
{
    return mHasRanges;
}

void qelConfigurationItem::clearRanges()
{
    // The stored bounds survive, and a later setRanges overwrites them.
    mHasRanges = false;
}

void qelConfigurationItem::set(const char* name, const char* displayName, const qelVariant& value,
                               const char* description, const qelListString* choices, const qelVariant* minimum,
                               const qelVariant* maximum)
{
    mName = name;
    mDisplayName = displayName;
    mValue = value;
    mDescription = description;
    if (choices != nullptr)
    {
        // Null choices keep the current list rather than clearing it.
        mChoices = *choices;
    }
    // Giving only one bound is treated the same as giving none: the bounds are taken out of force.
    if (minimum != nullptr && maximum != nullptr)
    {
        setRanges(*minimum, *maximum);
    }
    else
    {
        mHasRanges = false;
    }
}

qelString qelConfigurationItem::toString() const
{
    qelString text(mName);
    text += "=";
    text += mValue.getString();
    return text;
}

bool qelConfigurationItem::fromString(const char* text)
{
    // "port=80" splits into two pieces and is accepted. "port=a=b" splits into three and is
    // refused, so a value holding '=' cannot be read this way.
    const qelListString pieces = qelStringTokenizer::split(text == nullptr ? "" : text, "=");
    if (pieces.size() != 2 || pieces[0] != mName)
    {
        return false;
    }
    return mValue.fromString(pieces[1].c_str());
}

qelString qelConfigurationItem::toXml() const
{
    qelString xml("<");
    xml += mName;
    xml += ">";
    // Only the value is escaped; the name is written as the tag unchanged.
    xml += escapeText(mValue.getString().c_str());
    xml += "</";
    xml += mName;
    xml += ">";
    return xml;
}

bool qelConfigurationItem::fromXml(const char* text)
{
    internal::ConfigXmlElement element;
    // A parse failure or a different element name returns before the value is touched.
    if (!element.parse(text) || element.getName() != mName)
    {
        return false;
    }
    return mValue.fromString(element.getText().c_str());
}

bool qelConfigurationItem::operator==(const qelConfigurationItem& other) const
{
    // Two items with the same name but different values compare equal, and the other operators
    // likewise order by name only.
    return mName == other.mName;
}

bool qelConfigurationItem::operator!=(const qelConfigurationItem& other) const
{
    return mName != other.mName;
}

bool qelConfigurationItem::operator<(const qelConfigurationItem& other) const
{
    return mName < other.mName;
}

bool qelConfigurationItem::operator<=(const qelConfigurationItem& other) const
{
    return mName <= other.mName;
}

bool qelConfigurationItem::operator>(const qelConfigurationItem& other) const
{
    return mName > other.mName;
}

bool qelConfigurationItem::operator>=(const qelConfigurationItem& other) const
{
    return mName >= other.mName;
}
} // namespace config
} // namespace QELLIB
