/*
 * Matches nodes on the application's own unique id, after a run-time cast to qelMenu; the builder
 * never changes this id.
 */
#include "qelMenuUniqueIdFilter.h"

#include "qelMenu.h"

namespace QELLIB
{
qelMenuUniqueIdFilter::qelMenuUniqueIdFilter(sint32 id) : qelNodeFilter(), mId(id)
{
}

qelMenuUniqueIdFilter::qelMenuUniqueIdFilter(const qelMenuUniqueIdFilter& other) : qelNodeFilter(other), mId(other.mId)
{
}

qelMenuUniqueIdFilter& qelMenuUniqueIdFilter::operator=(const qelMenuUniqueIdFilter& other)
{
    mId = other.mId;
    return *this;
}

qelMenuUniqueIdFilter::~qelMenuUniqueIdFilter()
{
}

bool qelMenuUniqueIdFilter::matches(const qelNode* node) const
{
    const qelMenu* menu = dynamic_cast<const qelMenu*>(node);
    // dynamic_cast yields nullptr for null and for non-menu nodes, which ends the test before any
    // id is read.
    return menu != nullptr && menu->getUniqueId() == mId;
}
} // namespace QELLIB
