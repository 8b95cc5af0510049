#pragma once
// A list of pointers to heartbeats, as the scheduler's thread keeps its beats. It holds the
// pointers only: adding, removing, copying and destroying never touch the beats. Equality is
// identity of address; sort() orders by address. A class of its own, as every list is (qelListT.h
// describes the design).

#include "qelHeartBeat.h"
#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListHeartBeatPtr;
extern template class qelListT<qelListHeartBeatPtr, qelHeartBeat*>;

class QEL_API qelListHeartBeatPtr : public qelListT<qelListHeartBeatPtr, qelHeartBeat*>
{
public:
    qelListHeartBeatPtr();
    qelListHeartBeatPtr(const qelListHeartBeatPtr& other);
    ~qelListHeartBeatPtr() override = default;
    qelListHeartBeatPtr& operator=(const qelListHeartBeatPtr& other);
};
} // namespace QELLIB
