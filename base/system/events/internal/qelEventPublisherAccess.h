#pragma once
// The publisher's lock, for the scheduler's thread: a pass holds it around the beat lock, so that
// every path takes the publisher's lock before the beat lock (a notifier of another thread's event
// that creates or deletes beats holds the publisher's lock already). Inside qelBase only.

#include "qelCriticalSection.h"
#include "qelEventPublisher.h"

namespace QELLIB
{
namespace internal
{
struct EventPublisherAccess
{
    static qelCriticalSection& lock(qelEventPublisher& publisher) { return publisher.mLock; }
};
} // namespace internal
} // namespace QELLIB
