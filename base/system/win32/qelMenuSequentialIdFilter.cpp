/*
 * Matches nodes on the pre-order sequential id from qelMenuTools, after a run-time cast to
 * qelMenu; this tells apart items that share other ids.
 */
#include "qelMenuSequentialIdFilter.h"

#include "qelMenu.h"

namespace QELLIB
{
qelMenuSequentialIdFilter::qelMenuSequentialIdFilter(sint32 id) : qelNodeFilter(), mId(id)
{
}

qelMenuSequentialIdFilter::qelMenuSequentialIdFilter(const qelMenuSequentialIdFilter& other)
    : qelNodeFilter(other), mId(other.mId)
{
}

qelMenuSequentialIdFilter& qelMenuSequentialIdFilter::operator=(const qelMenuSequentialIdFilter& other)
{
    mId = other.mId;
    return *this;
}

qelMenuSequentialIdFilter::~qelMenuSequentialIdFilter()
{
}

bool qelMenuSequentialIdFilter::matches(const qelNode* node) const
{
    const qelMenu* menu = dynamic_cast<const qelMenu*>(node);
    // dynamic_cast yields nullptr for null and for non-menu nodes, which ends the test before any
    // id is read.
    return menu != nullptr && menu->getSequentialId() == mId;
}
} // namespace QELLIB
