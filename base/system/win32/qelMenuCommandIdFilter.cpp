/*
 * Matches nodes on the command id that qelMenuTools wrote, after a run-time cast to qelMenu, so
 * findNodes can locate the item behind a built entry.
 */
#include "qelMenuCommandIdFilter.h"

#include "qelMenu.h"

namespace QELLIB
{
qelMenuCommandIdFilter::qelMenuCommandIdFilter(sint32 id) : qelNodeFilter(), mId(id)
{
}

qelMenuCommandIdFilter::qelMenuCommandIdFilter(const qelMenuCommandIdFilter& other)
    : qelNodeFilter(other), mId(other.mId)
{
}

qelMenuCommandIdFilter& qelMenuCommandIdFilter::operator=(const qelMenuCommandIdFilter& other)
{
    mId = other.mId;
    return *this;
}

qelMenuCommandIdFilter::~qelMenuCommandIdFilter()
{
}

bool qelMenuCommandIdFilter::matches(const qelNode* node) const
{
    const qelMenu* menu = dynamic_cast<const qelMenu*>(node);
    // dynamic_cast yields nullptr for null and for non-menu nodes, which ends the test before any
    // id is read.
    return menu != nullptr && menu->getCommandId() == mId;
}
} // namespace QELLIB
