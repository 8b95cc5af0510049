/*
 * Instantiates the list template once for notifier pointers, matching the header's extern
 * declaration; the class's own members only forward to the template's copy and assignment.
 */
#include "qelListEventNotifierPtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListEventNotifierPtr, qelEventNotifier*>;

qelListEventNotifierPtr::qelListEventNotifierPtr()
{
}

qelListEventNotifierPtr::qelListEventNotifierPtr(const qelListEventNotifierPtr& other) : qelListT(other)
{
}

qelListEventNotifierPtr::~qelListEventNotifierPtr()
{
}

qelListEventNotifierPtr& qelListEventNotifierPtr::operator=(const qelListEventNotifierPtr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
