#pragma once
// The usual observable: keeps its observers' pointers in registration order under a re-entrant
// lock, never owning them, and runs the notification. A derived observable adds its data and may
// refine the removal.
//
// Copies share the lock: a copy (or an object assigned from another) takes up its source's lock,
// so that locking either excludes the other; the lock is freed with the last object holding it.
// The list itself is copied (both then name the same observers). Assigning an object while
// another thread uses it is not supported, nor between its lock() and unlock().

#include "qelCriticalSection.h"
#include "qelIObservable.h"
#include "qelListIObserver.h"
#include "qelTypes.h"

#include <memory>

namespace QELLIB
{
class qelIObserver;

class QEL_API qelAbstractObservable : public virtual qelIObservable
{
public:
    qelAbstractObservable();
    // The source's list is copied under its lock.
    qelAbstractObservable(const qelAbstractObservable& other);
    ~qelAbstractObservable() override;
    qelAbstractObservable& operator=(const qelAbstractObservable& other);

    // Appends, null and duplicates included: an observer added twice is held and called twice.
    void addObserver(qelIObserver* observer) override;
    // Removes the first entry equal to observer.
    bool removeObserver(qelIObserver* observer) override;
    // Removes the first entry through removeObserver until none is left, so a derived class sees
    // every removal; stops with false at a call that returns false or leaves the list no shorter.
    bool removeObservers() override;
    qelListIObserver getObservers() override;
    // Under the lock, in list order, onNotify(this) of each observer. The size is read before
    // every step, so an observer may add or remove observers (itself included) on this thread:
    // one added is called in this pass, and removing an earlier entry makes the next one miss
    // it. Other threads wait.
    void notifyObservers() override;
    // Enter and leave the lock that guards the list (re-entrant).
    void lock() override;
    void unlock() override;

private:
    qelListIObserver mObservers;
    std::shared_ptr<qelCriticalSection> mLock; // shared with copies; never null
};
} // namespace QELLIB
