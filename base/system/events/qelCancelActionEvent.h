#pragma once
// The question "shall I stop?" that a long operation publishes. The operation makes its own event,
// publishes it and reads isCancel() when publishEvent returns; a notifier that wants the
// operation stopped calls cancelAction() on the event it was handed. The other notifiers are
// still called for that publication. The operation may publish the same event again: a set flag
// stays set.

#include "qelEvent.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelCancelActionEvent : public qelEvent
{
public:
    // Not cancelled.
    qelCancelActionEvent();
    // Both copy the flag, so a copy of a cancelled event is cancelled (and assigning a fresh event
    // over a cancelled one makes it fresh again).
    qelCancelActionEvent(const qelCancelActionEvent& other);
    qelCancelActionEvent& operator=(const qelCancelActionEvent& other);
    ~qelCancelActionEvent() override;

    // qelEventTypes::CancelAction (5).
    uint64 getType() const override;
    virtual void cancelAction();
    virtual bool isCancel() const;

private:
    bool mCancel;
};
} // namespace QELLIB
