/*
 * Instantiates the pointer list of beats once, for the header's extern declaration; copy and
 * assignment forward to the template and copy only the pointers.
 */
#include "qelListHeartBeatPtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListHeartBeatPtr, qelHeartBeat*>;

qelListHeartBeatPtr::qelListHeartBeatPtr()
{
}

qelListHeartBeatPtr::qelListHeartBeatPtr(const qelListHeartBeatPtr& other) : qelListT(other)
{
}

qelListHeartBeatPtr& qelListHeartBeatPtr::operator=(const qelListHeartBeatPtr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
