#pragma once
// A list of pointers to observers, as an observable keeps and copies out. It holds the pointers
// only: adding, removing, copying and destroying never touch the observers, which their owner keeps
// and frees. Equality is identity of address; sort() orders by address. A class of its own, as
// every list is (qelListT.h says why).

#include "qelIObserver.h"
#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListIObserver;
extern template class qelListT<qelListIObserver, qelIObserver*>;

class QEL_API qelListIObserver : public qelListT<qelListIObserver, qelIObserver*>
{
public:
    qelListIObserver();
    qelListIObserver(const qelListIObserver& other);
    ~qelListIObserver() override;
    qelListIObserver& operator=(const qelListIObserver& other);
};
} // namespace QELLIB
