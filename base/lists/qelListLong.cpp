/*
 * Holds the qelListLong instantiation of qelListT and its copy members.
 */
#include "qelListLong.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
// Separate from qelListSInt32's, because the first template argument differs.
template class qelListT<qelListLong, sint32>;

qelListLong::qelListLong(const qelListLong& other) : qelListT(other)
{
}

qelListLong& qelListLong::operator=(const qelListLong& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
