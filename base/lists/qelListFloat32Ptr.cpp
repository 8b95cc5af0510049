/*
 * Compiles the float32* list's template code and out-of-line members in this unit.
 */
#include "qelListFloat32Ptr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
// Separate from qelListFloatPtr's, because the first template argument differs.
template class qelListT<qelListFloat32Ptr, float32*>;

qelListFloat32Ptr::qelListFloat32Ptr()
{
}

qelListFloat32Ptr::qelListFloat32Ptr(const qelListFloat32Ptr& other) : qelListT(other)
{
}

qelListFloat32Ptr& qelListFloat32Ptr::operator=(const qelListFloat32Ptr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
