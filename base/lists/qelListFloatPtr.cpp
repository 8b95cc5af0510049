/*
 * Compiles the float32* list's template code and its out-of-line members in this unit.
 */
#include "qelListFloatPtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
// Other units reach this code through the header's extern template declaration.
template class qelListT<qelListFloatPtr, float32*>;

qelListFloatPtr::qelListFloatPtr()
{
}

qelListFloatPtr::qelListFloatPtr(const qelListFloatPtr& other) : qelListT(other)
{
}

qelListFloatPtr& qelListFloatPtr::operator=(const qelListFloatPtr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
