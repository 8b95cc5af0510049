#pragma once
// A list of heartbeats, held by value: the list keeps copies of its own (name, interval and the
// mark of the last due time). Equality, find, contains, erase by value and unique() compare names
// only; beats have no order, so sort() may leave them in any order. A class of its own, as every
// list is (qelListT.h describes the design).

#include "qelHeartBeat.h"
#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListHeartBeat;
extern template class qelListT<qelListHeartBeat, qelHeartBeat>;

class QEL_API qelListHeartBeat : public qelListT<qelListHeartBeat, qelHeartBeat>
{
public:
    qelListHeartBeat();
    qelListHeartBeat(const qelListHeartBeat& other);
    ~qelListHeartBeat() override = default;
    qelListHeartBeat& operator=(const qelListHeartBeat& other);
};
} // namespace QELLIB
