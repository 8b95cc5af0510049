#pragma once
// A listener of qelEventPublisher: applications derive from it and register the object with the
// publisher, which keeps a plain pointer to it. Unregister a notifier before destroying it.
//
// onEvent runs on the publishing thread while the publisher's lock is held: deliveries never
// overlap, and a notifier that waits for another thread that publishes or registers deadlocks.
// On its own thread it may register, unregister, copy the list and publish again.

#include "qelTypes.h"

namespace QELLIB
{
class qelEvent;

class QEL_API qelEventNotifier
{
public:
    qelEventNotifier() = default;
    qelEventNotifier(const qelEventNotifier&) = default;
    qelEventNotifier& operator=(const qelEventNotifier&) = default;
    virtual ~qelEventNotifier();

    // The event stays the publisher's caller's: never keep the pointer beyond this call. An
    // exception thrown here ends the delivery and reaches the caller of publishEvent.
    virtual void onEvent(qelEvent* event) = 0;
};
} // namespace QELLIB
