/*
 * Instantiates qelListT over qelTask pointers for qelListTaskPtr in this one place, as its
 * header's extern declaration expects; the members only forward to that base.
 */
#include "qelListTaskPtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListTaskPtr, qelTask*>;

qelListTaskPtr::qelListTaskPtr()
{
}

qelListTaskPtr::qelListTaskPtr(const qelListTaskPtr& other) : qelListT(other)
{
}

qelListTaskPtr::~qelListTaskPtr()
{
}

qelListTaskPtr& qelListTaskPtr::operator=(const qelListTaskPtr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
