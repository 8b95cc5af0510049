/*
 * Implements the record of one tag found in a parsed text. set stores everything the parser read
 * in one call, and the getters hand it back, parameters and flags also by non-const reference so
 * they can be edited in place. The position is kept as the offset of the "<" and the index of the
 * tag's last character, both inclusive, from which getLength and getTag derive the tag's text.
 * Comparison uses the tag name only, so two tags of the same name at different places compare
 * equal.
 */
#include "qelHtmlTagDescriptor.h"

namespace QELLIB
{
namespace net
{
// Offset and end both 0 give a length of 1, not 0, before set is called.
qelHtmlTagDescriptor::qelHtmlTagDescriptor() : mParameters(), mFlags(), mTagName(), mType(), mOffset(0), mEnd(0)
{
}

qelHtmlTagDescriptor::qelHtmlTagDescriptor(const qelHtmlTagDescriptor& other)
    : mParameters(other.mParameters), mFlags(other.mFlags), mTagName(other.mTagName), mType(other.mType),
      mOffset(other.mOffset), mEnd(other.mEnd)
{
}

qelHtmlTagDescriptor::~qelHtmlTagDescriptor()
{
}

qelHtmlTagDescriptor& qelHtmlTagDescriptor::operator=(const qelHtmlTagDescriptor& other)
{
    if (this != &other)
    {
        mParameters = other.mParameters;
        mFlags = other.mFlags;
        mTagName = other.mTagName;
        mType = other.mType;
        mOffset = other.mOffset;
        mEnd = other.mEnd;
    }
    return *this;
}

bool qelHtmlTagDescriptor::operator==(const qelHtmlTagDescriptor& other) const
{
    return mTagName == other.mTagName;
}

bool qelHtmlTagDescriptor::operator!=(const qelHtmlTagDescriptor& other) const
{
    return !(*this == other);
}

bool qelHtmlTagDescriptor::operator<(const qelHtmlTagDescriptor& other) const
{
    return mTagName < other.mTagName;
}

void qelHtmlTagDescriptor::set(const qelListTagParameter& parameters, const qelListString& flags, const char* name,
                               const qelTagType& type, uint32 offset, uint32 end)
{
    mParameters = parameters;
    mFlags = flags;
    mTagName = name;
    mType = type;
    mOffset = offset;
    mEnd = end;
}

void qelHtmlTagDescriptor::setName(const char* name)
{
    mTagName = name;
}

qelTagType qelHtmlTagDescriptor::getType()
{
    return mType;
}

const char* qelHtmlTagDescriptor::getTagName() const
{
    return mTagName.c_str();
}

const qelListTagParameter& qelHtmlTagDescriptor::getParameters() const
{
    return mParameters;
}

qelListTagParameter& qelHtmlTagDescriptor::getParameters()
{
    return mParameters;
}

const qelListString& qelHtmlTagDescriptor::getFlags() const
{
    return mFlags;
}

qelListString& qelHtmlTagDescriptor::getFlags()
{
    return mFlags;
}

uint32 qelHtmlTagDescriptor::getOffset() const
{
    return mOffset;
}

uint32 qelHtmlTagDescriptor::getLength() const
{
    // Both ends count: "<br>" at offset 10 ends at 13, so its length is 13 - 10 + 1 = 4.
    return mEnd - mOffset + 1;
}

qelString qelHtmlTagDescriptor::getParameterValue(const char* name)
{
    const uint32 count = mParameters.size();
    // A linear scan that stops at the first match, so a parameter given twice yields its first
    // value.
    for (uint32 i = 0; i < count; ++i)
    {
        const qelTagParameter& parameter = mParameters.get(i);
        if (parameter.getName() == name)
        {
            return parameter.getValue();
        }
    }
    // An absent parameter and a parameter with an empty value both give "", so the result cannot
    // tell them apart.
    return qelString();
}

void qelHtmlTagDescriptor::getTag(const char* text, qelString& tag)
{
    // A null text gives an empty tag before the offset is used.
    if (text == nullptr)
    {
        tag.clear();
        return;
    }
    // text must be the same text the offset was taken from; the copy starts at the "<" and takes
    // getLength() bytes unless a NUL comes first.
    tag = qelString::extractString(text + mOffset, getLength());
}
} // namespace net
} // namespace QELLIB
