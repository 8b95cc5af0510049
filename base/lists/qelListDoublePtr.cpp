/*
 * Compiles the float64* list's template code and its out-of-line members in this unit.
 */
#include "qelListDoublePtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
// Other units reach this code through the header's extern template declaration.
template class qelListT<qelListDoublePtr, float64*>;

qelListDoublePtr::qelListDoublePtr()
{
}

qelListDoublePtr::qelListDoublePtr(const qelListDoublePtr& other) : qelListT(other)
{
}

qelListDoublePtr& qelListDoublePtr::operator=(const qelListDoublePtr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
