#pragma once
// An observable: it keeps the observers registered with it, without owning them, and calls each
// when it notifies. lock() and unlock() guard what the implementer chooses, at least its list.

#include "qelListIObserver.h"
#include "qelTypes.h"

namespace QELLIB
{
class qelIObserver;

class QEL_API qelIObservable
{
public:
    qelIObservable() = default;
    qelIObservable(const qelIObservable&) = default;
    qelIObservable& operator=(const qelIObservable&) = default;
    virtual ~qelIObservable();

    // Registers observer; the observable never owns it.
    virtual void addObserver(qelIObserver* observer) = 0;
    // True when an entry equal to observer was removed.
    virtual bool removeObserver(qelIObserver* observer) = 0;
    // True when every observer was removed.
    virtual bool removeObservers() = 0;
    // A copy: changing it does not change the observable.
    virtual qelListIObserver getObservers() = 0;
    // Calls onNotify(this) of each observer.
    virtual void notifyObservers() = 0;
    // Re-entrant; leave as often as entered.
    virtual void lock() = 0;
    virtual void unlock() = 0;
};
} // namespace QELLIB
