/*
 * Gives qelListString its list operations by instantiating qelListT here, after their definitions
 * are included, and defines constructors and assignment that forward.
 */
#include "qelListString.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListString, qelString>;

qelListString::qelListString()
{
}

qelListString::qelListString(const qelListString& other) : qelListT(other)
{
}

qelListString& qelListString::operator=(const qelListString& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
