/*
 * Compiles the float64* list's template code and out-of-line members in this unit.
 */
#include "qelListFloat64Ptr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
// Separate from qelListDoublePtr's, because the first template argument differs.
template class qelListT<qelListFloat64Ptr, float64*>;

qelListFloat64Ptr::qelListFloat64Ptr()
{
}

qelListFloat64Ptr::qelListFloat64Ptr(const qelListFloat64Ptr& other) : qelListT(other)
{
}

qelListFloat64Ptr& qelListFloat64Ptr::operator=(const qelListFloat64Ptr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
