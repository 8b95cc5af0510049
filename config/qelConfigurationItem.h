#pragma once
// One named setting of an application: a name that identifies it, a display name and a
// description for a user interface, a typed value, optional choices and an optional range. Only
// the name and the value travel in the text form ("name=value") and the XML form
// ("<name>value</name>"); choices and range are stored for the application and never checked.
// Comparisons look at the names only, byte-wise and case-sensitive.
//
// Reading parses the text in the value's current format and changes the value only when the
// whole read succeeds; the name never changes. Copies are deep. Not safe for concurrent use.

#include "qelListString.h"
#include "qelString.h"
#include "qelTypes.h"
#include "qelVariant.h"
#include "qelVariantFormat.h"

namespace QELLIB
{
namespace config
{
class QEL_API qelConfigurationItem
{
public:
    qelConfigurationItem();
    qelConfigurationItem(const qelConfigurationItem& other);
    qelConfigurationItem& operator=(const qelConfigurationItem& other);
    virtual ~qelConfigurationItem();

    void setName(const char* name);
    const char* getName() const;
    void setDisplayName(const char* displayName);
    const char* getDisplayName() const;
    void setDescription(const char* description);
    const char* getDescription() const;

    // A copy, format included.
    void setValue(const qelVariant& value);
    // The stored value itself.
    const qelVariant& getValue() const;
    qelVariant& getValue();
    const qelVariantFormat& getFormat() const;

    void setChoices(const qelListString& choices);
    const qelListString& getChoices() const;
    void clearChoices();
    // True when there is at least one choice.
    bool isList() const;

    // Stores both bounds and puts them in force.
    void setRanges(const qelVariant& minimum, const qelVariant& maximum);
    // Copies the bounds out while they are in force; otherwise leaves both arguments alone.
    void getRanges(qelVariant& minimum, qelVariant& maximum) const;
    bool hasRanges() const;
    // Takes the bounds out of force; they stay stored.
    void clearRanges();

    // Null description: the empty text. Null choices: the choices stay. The bounds are set only
    // when both are given; otherwise they are taken out of force.
    void set(const char* name, const char* displayName, const qelVariant& value, const char* description,
             const qelListString* choices, const qelVariant* minimum, const qelVariant* maximum);

    // "name=value", value as qelVariant::getString gives it, nothing escaped.
    qelString toString() const;
    // Exactly two non-empty "="-separated pieces, the first the name; the second is read in the
    // value's format.
    bool fromString(const char* text);
    // "<name>value</name>", the value escaped once (every '&' as "&amp;"), the name as it is.
    qelString toXml() const;
    // One element of the item's name; its text, white space condensed, read in the value's
    // format. Malformed or too deeply nested XML is refused.
    bool fromXml(const char* text);

    bool operator==(const qelConfigurationItem& other) const;
    bool operator!=(const qelConfigurationItem& other) const;
    bool operator<(const qelConfigurationItem& other) const;
    bool operator<=(const qelConfigurationItem& other) const;
    bool operator>(const qelConfigurationItem& other) const;
    bool operator>=(const qelConfigurationItem& other) const;

private:
    qelString mName;
    qelString mDisplayName;
    qelString mDescription;
    qelVariant mValue;
    qelListString mChoices;
    bool mHasRanges;
    qelVariant mMinimum;
    qelVariant mMaximum;
};
} // namespace config
} // namespace QELLIB
