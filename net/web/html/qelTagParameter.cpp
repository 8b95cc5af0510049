/*
 * Stores a tag parameter's name and value as two strings and defines how parameters compare:
 * equality needs both to match, while ordering looks only at the name.
 */
#include "qelTagParameter.h"

namespace QELLIB
{
namespace net
{
qelTagParameter::qelTagParameter() : mName(), mValue()
{
}

qelTagParameter::qelTagParameter(const qelTagParameter& other) : mName(other.mName), mValue(other.mValue)
{
}

qelTagParameter::~qelTagParameter()
{
}

qelTagParameter& qelTagParameter::operator=(const qelTagParameter& other)
{
    // The self check avoids copying each string onto itself.
    if (this != &other)
    {
        mName = other.mName;
        mValue = other.mValue;
    }
    return *this;
}

bool qelTagParameter::operator==(const qelTagParameter& other) const
{
    return mName == other.mName && mValue == other.mValue;
}

bool qelTagParameter::operator!=(const qelTagParameter& other) const
{
    // Spelled out rather than written as !(==), but it gives the same answer: true when either
    // field differs.
    return mName != other.mName || mValue != other.mValue;
}

bool qelTagParameter::operator<(const qelTagParameter& other) const
{
    // Two parameters with one name and different values are neither less than each other, though
    // == finds them different.
    return mName < other.mName;
}

const qelString& qelTagParameter::getName() const
{
    return mName;
}

// The non-const getters let callers edit the strings in place.
qelString& qelTagParameter::getName()
{
    return mName;
}

const qelString& qelTagParameter::getValue() const
{
    return mValue;
}

qelString& qelTagParameter::getValue()
{
    return mValue;
}

void qelTagParameter::setName(const char* name)
{
    mName = name;
}

void qelTagParameter::setValue(const char* value)
{
    mValue = value;
}
} // namespace net
} // namespace QELLIB
