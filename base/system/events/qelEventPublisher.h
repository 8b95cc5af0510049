#pragma once
// The one process-wide event publisher, shared by every library of qelLib. Code that wants to
// report something publishes an event; every registered notifier receives it in registration
// order, synchronously, on the publishing thread.
//
//     class Progress : public qelEventNotifier { void onEvent(qelEvent* e) override { ... } };
//     Progress progress;
//     qelEventPublisher::getInstance().registerNotifier(&progress);
//     ... qelFiles::copyFile(...) ...                 // progress.onEvent runs in here
//     qelEventPublisher::getInstance().unregisterNotifier(&progress); // before progress goes
//
// One re-entrant lock guards the list and is held for a whole delivery: deliveries from different
// threads never overlap, and a thread that registers, unregisters or copies the list meanwhile
// waits for the delivery to end. On the delivering thread a notifier may do all of that, and
// publish again (the inner delivery completes before the outer one goes on).
//
// Delivery walks the list by position, re-reading its length before every call, not a copy of it:
// a notifier registered during a delivery receives the same event at the end of it; one that
// unregisters itself (or an earlier notifier) during a delivery moves the later ones up a place,
// so the one right after it misses that event.
//
// An exception thrown by a notifier ends the delivery (later notifiers miss the event) and reaches
// the caller of publishEvent; the lock is released on the way and the publisher stays usable.
//
// The publisher lives until the process ends. A process-wide object that may still publish while
// it is destroyed at exit (the scheduler's thread) calls getInstance() in its own constructor, so
// that the publisher is destroyed after it.

#include "qelCriticalSection.h"
#include "qelListEventNotifierPtr.h"
#include "qelTypes.h"

namespace QELLIB
{
class qelEvent;
class qelEventNotifier;
namespace internal
{
struct EventPublisherAccess;
}

class QEL_API qelEventPublisher
{
public:
    // Made, with no notifier, by the first call, also when that call comes from several threads at
    // once.
    static qelEventPublisher& getInstance();

    // Leaves the notifiers still registered as they are.
    virtual ~qelEventPublisher();

    qelEventPublisher(const qelEventPublisher&) = delete;
    qelEventPublisher& operator=(const qelEventPublisher&) = delete;

    // Calls onEvent(event) on every registered notifier in order and returns after the last one.
    // The event is neither copied, kept nor deleted. A null event is handed to nobody.
    virtual void publishEvent(qelEvent* event);
    // Appends the notifier unless it is registered already (then nothing changes); a null one is
    // not registered. The publisher never deletes a notifier.
    virtual void registerNotifier(qelEventNotifier* notifier);
    // Removes the notifier; nothing changes when it is not registered.
    virtual void unregisterNotifier(qelEventNotifier* notifier);
    // Replaces the content of notifiers with the registered notifiers, in registration order.
    virtual void getNotifiers(qelListEventNotifierPtr& notifiers);

private:
    friend struct internal::EventPublisherAccess; // the scheduler's thread takes mLock first

    qelEventPublisher();

    qelListEventNotifierPtr mNotifiers; // registration order, each at most once, not owned
    qelCriticalSection mLock;           // around mNotifiers and every whole delivery
};
} // namespace QELLIB
