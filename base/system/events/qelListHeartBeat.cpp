/*
 * Instantiates the value list of beats once, for the header's extern declaration; copy and
 * assignment forward to the template.
 */
#include "qelListHeartBeat.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListHeartBeat, qelHeartBeat>;

qelListHeartBeat::qelListHeartBeat()
{
}

qelListHeartBeat::qelListHeartBeat(const qelListHeartBeat& other) : qelListT(other)
{
}

qelListHeartBeat& qelListHeartBeat::operator=(const qelListHeartBeat& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
