/*
 * Holds the qelListFloat64 instantiation of qelListT and its copy members.
 */
#include "qelListFloat64.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
// Separate from qelListDouble's, because the first template argument differs.
template class qelListT<qelListFloat64, float64>;

qelListFloat64::qelListFloat64(const qelListFloat64& other) : qelListT(other)
{
}

qelListFloat64& qelListFloat64::operator=(const qelListFloat64& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
