#pragma once
// A list of texts, held by value: the list owns a copy of every string. Equality is the text, byte
// for byte; sort() orders by qelString's <. A class of its own, as every list is (qelListT.h
// describes the design).

#include "qelListT.h"
#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListString;
extern template class qelListT<qelListString, qelString>;

class QEL_API qelListString : public qelListT<qelListString, qelString>
{
public:
    qelListString();
    qelListString(const qelListString& other);
    ~qelListString() override = default;
    qelListString& operator=(const qelListString& other);
};
} // namespace QELLIB
