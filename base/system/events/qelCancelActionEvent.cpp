/*
 * Implements the cancel flag: false at construction, set only by cancelAction(), cleared only by
 * assigning from an uncancelled event, and read back by isCancel().
 */
#include "qelCancelActionEvent.h"

#include "qelEventTypes.h"

namespace QELLIB
{
qelCancelActionEvent::qelCancelActionEvent() : qelEvent(), mCancel(false)
{
}

qelCancelActionEvent::qelCancelActionEvent(const qelCancelActionEvent& other) : qelEvent(other), mCancel(other.mCancel)
{
}

qelCancelActionEvent& qelCancelActionEvent::operator=(const qelCancelActionEvent& other)
{
    qelEvent::operator=(other);
    mCancel = other.mCancel;
    return *this;
}

qelCancelActionEvent::~qelCancelActionEvent()
{
}

uint64 qelCancelActionEvent::getType() const
{
    // The fixed type value a notifier tests before treating the event as this class.
    return static_cast<uint64>(qelEventTypes::CancelAction);
}

void qelCancelActionEvent::cancelAction()
{
    mCancel = true;
}

bool qelCancelActionEvent::isCancel() const
{
    return mCancel;
}
} // namespace QELLIB
