#include "qelEventPublisher.h"

#include "qelEvent.h"
#include "qelEventNotifier.h"
#include "internal/qelScopeHold.h"

namespace QELLIB
{
using internal::SectionHold;

qelEventPublisher& qelEventPublisher::getInstance()
{
    // Defined here, in qelBase, so that every library reaches this one object.
    static qelEventPublisher instance;
    return instance;
}

qelEventPublisher::qelEventPublisher() : mNotifiers(), mLock()
{
}

qelEventPublisher::~qelEventPublisher()
{
}

void qelEventPublisher::publishEvent(qelEvent* event)
{
    if (event == nullptr)
    {
        return;
    }
    SectionHold hold(mLock);
    // By position, with the length read again before each call: notifiers may change the list on
    // this thread while it is walked.
    for (uint32 position = 0; position < mNotifiers.size(); ++position)
    {
        qelEventNotifier* notifier = mNotifiers[position];
        notifier->onEvent(event);
    }
}

void qelEventPublisher::registerNotifier(qelEventNotifier* notifier)
{
    if (notifier == nullptr)
    {
        return;
    }
    SectionHold hold(mLock);
    if (!mNotifiers.contains(notifier))
    {
        mNotifiers.add(notifier);
    }
}

void qelEventPublisher::unregisterNotifier(qelEventNotifier* notifier)
{
    SectionHold hold(mLock);
    mNotifiers.erase(notifier);
}

void qelEventPublisher::getNotifiers(qelListEventNotifierPtr& notifiers)
{
    SectionHold hold(mLock);
    notifiers = mNotifiers;
}
} // namespace QELLIB
