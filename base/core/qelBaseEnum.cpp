/*
 * Holds the table-driven steps shared by every enum class: each reads the table through the
 * object's own virtual getValues and getNumValues, and the macro-generated members pass their
 * value in and store the result.
 */
#include "qelBaseEnum.h"

#include "qelString.h"

namespace QELLIB
{
qelBaseEnum::qelBaseEnum()
{
}

qelBaseEnum::qelBaseEnum(const qelBaseEnum&)
{
}

qelBaseEnum& qelBaseEnum::operator=(const qelBaseEnum&)
{
    return *this;
}

qelBaseEnum::~qelBaseEnum()
{
}

int qelBaseEnum::valueOfName(const char* name, const char* (*nameOf)(int)) const
{
    if (name == nullptr)
    {
        // A null name gives 0, the same as no match, also where 0 is no row.
        return 0;
    }
    const int* values = getValues();
    const int count = getNumValues();
    if (values == nullptr)
    {
        return 0;
    }
    for (int i = 0; i < count; ++i)
    {
        if (qelString::equals(nameOf(values[i]), name))
        {
            return values[i];
        }
    }
    // Only the row name is raised: a text in all capitals is accepted, any other spelling that
    // differs from the name is not.
    for (int i = 0; i < count; ++i)
    {
        qelString upper(nameOf(values[i]));
        upper.makeUpper();
        if (qelString::equals(upper.c_str(), name))
        {
            return values[i];
        }
    }
    return 0;
}

int qelBaseEnum::nextValue(int value) const
{
    const int* values = getValues();
    const int count = getNumValues();
    if (values == nullptr || count <= 0)
    {
        return value;
    }
    for (int i = 0; i < count; ++i)
    {
        if (values[i] == value)
        {
            // The modulo wraps the last row to the first: with values {1,2,4}, next of 4 is at
            // index (2+1)%3 = 0, giving 1.
            return values[(i + 1) % count];
        }
    }
    // A value found in no row goes to the first row.
    return values[0];
}

int qelBaseEnum::previousValue(int value) const
{
    const int* values = getValues();
    const int count = getNumValues();
    if (values == nullptr || count <= 0)
    {
        return value;
    }
    for (int i = 0; i < count; ++i)
    {
        if (values[i] == value)
        {
            return values[i > 0 ? i - 1 : count - 1];
        }
    }
    return values[0];
}

bool qelBaseEnum::flagsEnabled(int value, int flags)
{
    return (value & flags) == flags;
}

int qelBaseEnum::withFlags(int value, int flags, bool enable)
{
    // Clearing uses the complement: value 7 with flags 2 disabled gives 7 & ~2 = 5.
    return enable ? (value | flags) : (value & ~flags);
}
} // namespace QELLIB
