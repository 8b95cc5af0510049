/*
 * Holds the qelListFloat32 instantiation of qelListT and its copy members.
 */
#include "qelListFloat32.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
// Separate from qelListFloat's, because the first template argument differs.
template class qelListT<qelListFloat32, float32>;

qelListFloat32::qelListFloat32(const qelListFloat32& other) : qelListT(other)
{
}

qelListFloat32& qelListFloat32::operator=(const qelListFloat32& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
