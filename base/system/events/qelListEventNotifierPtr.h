#pragma once
// A list of pointers to event notifiers, as qelEventPublisher keeps and copies out. It holds the
// pointers only: adding, removing, copying and destroying never touch the notifiers, which their
// owner keeps and frees. Equality is identity of address; sort() orders by address. A class of its
// own, as every list is (qelListT.h describes the design).

#include "qelEventNotifier.h"
#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListEventNotifierPtr;
extern template class qelListT<qelListEventNotifierPtr, qelEventNotifier*>;

class QEL_API qelListEventNotifierPtr : public qelListT<qelListEventNotifierPtr, qelEventNotifier*>
{
public:
    qelListEventNotifierPtr();
    qelListEventNotifierPtr(const qelListEventNotifierPtr& other);
    ~qelListEventNotifierPtr() override;
    qelListEventNotifierPtr& operator=(const qelListEventNotifierPtr& other);
};
} // namespace QELLIB
