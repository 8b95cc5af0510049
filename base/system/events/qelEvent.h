#pragma once
// The base of every event handed to the notifiers by qelEventPublisher. An event carries no data
// of its own here: a notifier reads getType() and then treats the event as the class that type
// stands for (qelEventTypes: a CancelAction event is a qelCancelActionEvent, and so on).
//
// An event belongs to the code that publishes it, usually an object on its stack; a notifier may
// use it only during its onEvent call.

#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelEvent
{
public:
    qelEvent() = default;
    qelEvent(const qelEvent&) = default;
    qelEvent& operator=(const qelEvent&) = default;
    virtual ~qelEvent();

    // A value of qelEventTypes; events of applications use Custom (32768) and above.
    virtual uint64 getType() const = 0;
};
} // namespace QELLIB
