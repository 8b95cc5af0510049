#include "qelAbstractObservable.h"

#include "internal/qelScopeHold.h"

namespace QELLIB
{
using internal::SectionHold;

qelAbstractObservable::qelAbstractObservable() : mLock(std::make_shared<qelCriticalSection>())
{
}

qelAbstractObservable::qelAbstractObservable(const qelAbstractObservable& other)
    : qelIObservable(other), mLock(other.mLock)
{
    SectionHold hold(mLock);
    mObservers = other.mObservers;
}

qelAbstractObservable::~qelAbstractObservable()
{
}

qelAbstractObservable& qelAbstractObservable::operator=(const qelAbstractObservable& other)
{
    if (this == &other)
    {
        return *this;
    }
    // One lock at a time: two threads assigning two objects to each other must not deadlock.
    qelListIObserver observers;
    {
        SectionHold hold(other.mLock);
        observers = other.mObservers;
    }
    SectionHold hold(mLock);
    mObservers = observers;
    mLock = other.mLock;
    return *this;
}

void qelAbstractObservable::addObserver(qelIObserver* observer)
{
    SectionHold hold(mLock);
    mObservers.add(observer);
}

bool qelAbstractObservable::removeObserver(qelIObserver* observer)
{
    SectionHold hold(mLock);
    for (uint32 i = 0; i < mObservers.size(); ++i)
    {
        if (mObservers.get(i) == observer)
        {
            return mObservers.erase(qelListIObserver::INDEX(i));
        }
    }
    return false;
}

bool qelAbstractObservable::removeObservers()
{
    SectionHold hold(mLock);
    while (!mObservers.empty())
    {
        const uint32 before = mObservers.size();
        qelIObserver* const first = mObservers.get(0);
        // A removal that refuses, or that leaves the list as long, would be asked again forever.
        if (!removeObserver(first) || mObservers.size() >= before)
        {
            return false;
        }
    }
    return true;
}

qelListIObserver qelAbstractObservable::getObservers()
{
    SectionHold hold(mLock);
    return mObservers;
}

void qelAbstractObservable::notifyObservers()
{
    SectionHold hold(mLock);
    // Once: reaching the interface goes through the virtual base's offset.
    qelIObservable* const self = this;
    for (uint32 i = 0; i < mObservers.size(); ++i)
    {
        // By value: the observer may grow the list, which moves its storage.
        qelIObserver* const observer = mObservers.get(i);
        observer->onNotify(self);
    }
}

void qelAbstractObservable::lock()
{
    mLock->enter();
}

void qelAbstractObservable::unlock()
{
    mLock->leave();
}
} // namespace QELLIB
