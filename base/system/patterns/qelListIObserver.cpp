/*
 * Instantiates the list template for observer pointers here, matching the header's extern
 * declaration; the copy constructor and assignment forward to the template's own.
 */
#include "qelListIObserver.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListIObserver, qelIObserver*>;

qelListIObserver::qelListIObserver()
{
}

qelListIObserver::qelListIObserver(const qelListIObserver& other) : qelListT(other)
{
}

qelListIObserver::~qelListIObserver()
{
}

qelListIObserver& qelListIObserver::operator=(const qelListIObserver& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
