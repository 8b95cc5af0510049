#pragma once
// One parameter of an HTML tag: a name and its value ("href" and "x.html"). Equal parameters have
// equal names and values; parameters are ordered by name. A value: copies are deep.

#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
class QEL_API qelTagParameter
{
public:
    qelTagParameter(); // empty name and value
    qelTagParameter(const qelTagParameter& other);
    virtual ~qelTagParameter();

    virtual qelTagParameter& operator=(const qelTagParameter& other);
    virtual bool operator==(const qelTagParameter& other) const; // equal names and values
    virtual bool operator!=(const qelTagParameter& other) const; // names or values differ
    virtual bool operator<(const qelTagParameter& other) const;  // smaller name

    const qelString& getName() const;
    qelString& getName();
    const qelString& getValue() const;
    qelString& getValue();
    void setName(const char* name);   // null: the empty text
    void setValue(const char* value); // null: the empty text

private:
    qelString mName;
    qelString mValue;
};
} // namespace net
} // namespace QELLIB
